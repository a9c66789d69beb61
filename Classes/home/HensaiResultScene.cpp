/*
 * Plays the dialogue that follows a repayment day, driven by a queue of lines and the saved
 * result. init reads the result, fills the queue and shows the first line; after that each
 * accepted tap calls showNextMessage, which takes one line or, when the queue is empty, calls
 * endDialogue. endDialogue either leaves the scene or queues more lines and starts the dialogue
 * again, with wifeRequested, upgradeAnswered and upgraded recording how far it has got.
 * messageBusy blocks taps while a line is fresh, while the move offer is open and while the scene
 * is leaving.
 */
#include "home/HensaiResultScene.h"

#include <cstdio>
#include <new>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "HttpRequest.h"
#include "Label.h"
#include "Log.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/Screens.h"
#include "home/HomeKit.h"
#include "home/RoomScene.h"
#include "home/StoryScene.h"
#include "home/UpgradeLayer.h"

namespace {


// The wife's lines by house level 1 to 9: opener, move request, declined, moved, locked.
const char* const kWifeTalks[9][5] = {
    {"喂！", "去像樣點的\n地方住啊", "嗯。。！", "啊啊。。\n還好還好。。", "嗯。。！"},
    {"話說。。", "我真的受不了這裡了", "真的求你了。。", "能不能住到\n正常的地方。。", "真的求你了。。"},
    {"你啊", "一直過這樣的生活\n真的好嗎？", "你啊！", "終於啊。", "你啊！"},
    {"親愛的。。", "想要回到之前的地方。。", "不忍耐的話。。", "想要回到有好廚房的地方！", "不忍耐的話。。"},
    {"啊，親愛的", "去不去稍微好一點的房子？", "這樣啊。。", "得趕緊收拾行李！", "這樣啊。。"},
    {"親愛的", "為了孩子\n想住到好一點的房子裡呢。", "還要再努力一下。。", "小博！\n真好呢！", "鎖定。。？"},
    {"話說。。", "我找到了\n更好的房子呢！", "為什麼啊。。", "好。\n是要鎖定到什麼時候啊！", "是要鎖定到什麼時候啊！"},
    {"親愛的～", "這房子有點小了呢。", "超小氣的男人。", "好漂亮的房子\n期待在這裡的生活～",
     "搞什麼鬼啊！\n怎麼還是沒有解鎖的啊！"},
    {"話說。。", "你看這個房子\n是不是很適合我？", "你是弱智吧？", "親愛的～愛死你了！", "快點還完就能解鎖了！"},
};

// The pattern must hold exactly one int conversion; a result longer than 63 bytes is cut off.
std::string format(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

// The clear count that unlocks the level above a house level.
int clearsForNextLevel(int level) {
    switch (level) {
    case 6: return 1;
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    // For the other levels 0 is returned, so a clear count of 0 or more is never too low and a
    // refusal in upgradeEnd gets the "declined" line, not the "locked" one.
    default: return 0;
    }
}

} // namespace

eng::Scene* HensaiResultScene::createScene() { return Util::createSceneWith(HensaiResultScene::create(), "HensaiResultScene"); }

HensaiResultScene* HensaiResultScene::create() {
    return eng::createWith(new (std::nothrow) HensaiResultScene(), &HensaiResultScene::init);
}

HensaiResultScene::~HensaiResultScene() = default;

std::string HensaiResultScene::wifeLine(int level, int column) {
    // Levels count from 1 and columns from 0: level 3, column 1 reads kWifeTalks[2][1]. Levels
    // outside the table, such as 0 or 10, are turned away here before they can index past it.
    if (level < 1 || level > 9 || column < 0 || column > 4) return "";
    return kWifeTalks[level - 1][column];
}

bool HensaiResultScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();

    upgraded = upgradeAnswered = gameOver = wifeRequested = false;
    // Taps are ignored until the first line has been up for its waiting time.
    messageBusy = true;
    messageCount = 0;
    // Kept because a move may change the saved level, while the wife's answer in upgradeEnd has to
    // match the house she asked from.
    startLevel = Util::getLevel();
    spriteSheets = {"hensai1.plist", "hensai2.plist"};
    // Loaded before the balloon is created, which takes its picture from the frame cache.
    Util::loadSpriteFrame(spriteSheets);
    if (Util::getUserDefaultInt(keys::kTutorial36) == 0) Util::setUserDefaultInt(keys::kTutorial36, 1);

    eng::Sprite* background = eng::Sprite::create("bg_none.png");
    if (!background) {
        // A plain sprite of the window's size stands in for the missing picture, so that the
        // dialogue still has a parent and a size to be laid out by.
        background = eng::Sprite::create();
        background->setTextureRect(eng::Rect(0, 0, v.width, v.height));
    }
    background->setPosition(origin + eng::Vec2(v.width / 2, v.height / 2));
    background->setColor(eng::Color3B(0, 0, 0));
    addChild(background, 0, kTagBackground);
    const eng::Size B = background->getContentSize();

    eng::UserDefault* store = eng::UserDefault::getInstance();
    // A result that was never stored reads as -1, the failed repayment.
    resultType = store->getIntegerForKey(keys::kHensaiResult, -1);
    repaidAmount = store->getIntegerForKey(keys::kHensaiMoney, 0);
    // Cleared as soon as it is read, so a later visit to this screen does not report the same
    // amount again.
    store->setIntegerForKey(keys::kHensaiMoney, 0);
    store->flush();

    float pictureY = B.height / 2;
    float pictureH = 0;
    if (eng::Sprite* picture = eng::Sprite::create(resultType == -1 ? "hensai_failed.png" : "hensai_success.png")) {
        pictureH = picture->getContentSize().height;
        pictureY = B.height / 2 + pictureH / 4;
        picture->setPosition(B.width / 2, pictureY);
        background->addChild(picture, 1);
    }
    if (eng::Sprite* balloon = Util::createFrameSprite("ending_pop.png")) {
        // The balloon hangs under the picture and overlaps it by 10: with a background height of
        // 1136, a picture of 400 and a balloon of 120, the picture's centre is at 668 and its
        // lower edge at 468; the balloon's centre is at 418 and its top at 478.
        balloon->setPosition(B.width / 2, pictureY - pictureH / 2 - balloon->getContentSize().height / 2 + 10);
        background->addChild(balloon, 3, kTagBalloon);
        popPosition = balloon->getPosition();
    }

    auto* touch = eng::EventListenerTouchOneByOne::create();
    // The touch has to be claimed here, or onTouchEnded would not be delivered for it.
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touch->onTouchEnded = [this](eng::Touch*, eng::Event*) {
        if (!messageBusy) showNextMessage();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    // Must come before the first line is shown: it fills the queue and also settles gameOver,
    // which showNextMessage and endDialogue read.
    queueCollectorLines();
    showNextMessage();
    sendHistory();
    return true;
}

void HensaiResultScene::queueCollectorLines() {
    // Tests the saved debt without subtracting repaidAmount, so the repayment has to be booked
    // before this scene is built.
    const bool paidOff = Util::getSyakin() <= 0;
    const char* const paidOffEnd[] = {"這樣你的債務就算\n還清了。", "將來需要錢的時候\n記得再來找我們啊。", "再見。"};
    // Cases 1, 2 and 3 match the kinds cash, borrowed and gold wing of HensaiRecord; a failed
    // repayment ends up in the default branch.
    switch (resultType) {
    case 1:
        messageQueue = {"多謝惠顧"};
        if (paidOff) {
            messageQueue.insert(messageQueue.end(), std::begin(paidOffEnd), std::end(paidOffEnd));
        } else {
            messageQueue.insert(messageQueue.end(), {"只要定期按時還款\n就不會把你怎麼樣。", "可別忘記下個還款日。"});
        }
        break;
    case 2:
        messageQueue = {"哎唷，不錯喔。", "看來你認識的人還不錯。"};
        if (paidOff) {
            messageQueue.insert(messageQueue.end(), std::begin(paidOffEnd), std::end(paidOffEnd));
        } else {
            messageQueue.push_back("可別忘記下個還款日。");
        }
        break;
    case 3:
        messageQueue = {"啊啊，好。。", "這玩意不錯唷。"};
        if (paidOff) {
            messageQueue.insert(messageQueue.end(), std::begin(paidOffEnd), std::end(paidOffEnd));
        } else {
            messageQueue.insert(messageQueue.end(),
                                {"恩，好吧。。既然有這個\n今天就先網開一面好了。", "下個還款日要好好還錢！"});
        }
        break;
    default:
        // The saved level is already the lowered one: failing in house 2 leaves 1 and leads to the
        // move to a cheaper house, failing in house 1 leaves 0 and ends the game.
        if (Util::getLevel() > 0) {
            messageQueue = {"什麼？沒有錢！？", "你在開什麼玩笑！？", "既然你還不上錢\n那就要你老婆來帮忙還債了。",
                            "喂！\n把這女的帶走。", "還有啊！", "你都沒錢還債\n還住這麼好的房子！？",
                            "快點給我滾到便宜的房子裡去！\n你這個禿頭！！！"};
        } else {
            gameOver = true;
            messageQueue = {"什麼？沒有錢！？", "你啊，這樣是不行的。", "完蛋了吶。", "三個人都過來這邊一下！"};
        }
        break;
    }
}

void HensaiResultScene::showNextMessage() {
    eng::Node* background = getChildByTag(kTagBackground);
    eng::Node* balloon = background ? background->getChildByTag(kTagBalloon) : nullptr;
    if (!balloon) return;
    // Counts calls, starting with the one from init, so during the collector's lines it equals the
    // number of the line about to be shown. The wife's appearance below depends on this.
    ++messageCount;

    if (resultType == -1 && !gameOver) {
        const int house = Util::getLevel() + 1;   // the house of the failure
        // The third line of a failure says that the wife must work off the debt, so this is where
        // she appears.
        if (messageCount == 3) {
            const std::string first = format("level%d_wife_3.png", house);
            const std::string second = format("level%d_wife_4.png", house);
            if (eng::Sprite* wife = Util::createFrameSprite(first)) {
                wife->setPosition(background->getContentSize().width / 2, background->getContentSize().height / 2);
                background->addChild(wife, 2, kTagWife);
                // Switches between the two pictures every 0.375 s, a full cycle of 0.75 s, until
                // the next line stops it. The file names are captured by value because the
                // callbacks outlive this call.
                wife->runAction(eng::RepeatForever::create(eng::Sequence::create(
                    eng::DelayTime::create(0.375f),
                    eng::CallFuncN::create([second](eng::Node* n) {
                        Util::replaceSpriteImageFromCache(dynamic_cast<eng::Sprite*>(n), second);
                    }),
                    eng::DelayTime::create(0.375f), eng::CallFuncN::create([first](eng::Node* n) {
                        Util::replaceSpriteImageFromCache(dynamic_cast<eng::Sprite*>(n), first);
                    }))));
            }
        } else if (messageCount == 4) {
            if (auto* wife = background->getChildByTag<eng::Sprite>(kTagWife)) {
                // The endless picture switch has to stop first, or it would soon replace the new
                // picture. She then stays for 2 s, fades for 1.5 s and removes herself.
                wife->stopAllActions();
                Util::replaceSpriteImageFromCache(wife, format("level%d_wife_5.png", house));
                wife->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::FadeOut::create(1.5f),
                                                      eng::RemoveSelf::create()));
            }
            // A running job's later end, the flag and the end of forced labour: one write.
            Util::startForceWork(300);
        }
    }

    // No line is left, so endDialogue decides what follows; it may queue new lines and call back
    // into this method.
    if (messageQueue.empty()) {
        endDialogue();
        return;
    }
    // Copied out before the erase, which destroys the queue's own string.
    const std::string line = messageQueue.front();
    messageQueue.erase(messageQueue.begin());
    // The old label goes before the new one takes over the same tag; otherwise both texts would
    // lie on top of each other.
    background->removeChildByTag(kTagLine);
    const eng::Size b = balloon->getContentSize();
    // The width is fixed and the height of 0 leaves it free, so a long line wraps inside the
    // balloon.
    eng::Label* label = eng::Label::createWithSystemFont(line, HomeKit::kFont, 16, eng::Size(b.width - 20, 0),
                                                         eng::TextHAlignment::LEFT, eng::TextVAlignment::TOP);
    label->setTextColor(eng::Color4B::BLACK);
    // The label is placed by its centre, so adding half its width keeps the left edge at 35 for
    // any line length: a width of 280 gives x = 175.
    label->setPosition(label->getContentSize().width / 2 + 35, balloon->getPositionY() + b.height / 2 - 35);

    if (resultType == -1) {
        // A shake lasts 10 x 4 x 0.025 = 1 s but taps are accepted after 0.75 s, so the last one
        // may still be running. It is stopped and the balloon put back, or two shakes would pull
        // at it together.
        balloon->stopAllActions();
        balloon->setPosition(popPosition);
        const float x = popPosition.x, y = popPosition.y;
        balloon->runAction(eng::Repeat::create(
            eng::Sequence::create(eng::MoveTo::create(0.025f, eng::Vec2(x - 15, y)), eng::MoveTo::create(0.025f, eng::Vec2(x, y)),
                                  eng::MoveTo::create(0.025f, eng::Vec2(x + 15, y)), eng::MoveTo::create(0.025f, eng::Vec2(x, y))),
            10));
    }
    background->addChild(label, 5, kTagLine);
    messageBusy = true;
    // Gives each line at least 0.75 s on screen before a tap can replace it.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.75f), eng::CallFunc::create([this] { messageBusy = false; })));
}

void HensaiResultScene::endDialogue() {
    // Stays set on the paths that leave the scene, so a tap during the fade cannot run this method
    // again.
    messageBusy = true;
    Util::unloadSpriteFrame(spriteSheets);
    eng::Director* director = eng::Director::getInstance();
    eng::Node* background = getChildByTag(kTagBackground);
    const float height = background ? background->getContentSize().height : 0;

    if (resultType == -1 && gameOver) {
        // Stored and flushed before the switch to the story screen is started.
        eng::UserDefault::getInstance()->setBoolForKey(keys::kIsGameOver, true);
        eng::UserDefault::getInstance()->flush();
        Screens::replaceWithFade(screen::kStory, 1.0f);
        return;
    }
    if (resultType == -1) {
        // Slides the picture down and out: with a height of 1136 its centre ends at -1136 and its
        // top edge at -568. The delay of 1 s passed to goHome matches the length of this move.
        if (background) background->runAction(eng::MoveTo::create(1.0f, eng::Vec2(background->getPositionX(), -height)));
        goHome(1.0f, 0.5f);
        return;
    }
    // With the debt cleared the story screen follows, whichever way it was paid, and no move is
    // offered.
    if (Util::getSyakin() <= 0) {
        Screens::replaceWithFade(screen::kStory, 1.0f);
        return;
    }
    const int level = Util::getLevel();
    // The wife asks to move only from the houses 1 to 9 (her lines exist for those).
    if (resultType != 1 || level < 1 || level > 9) {
        goHome(0, 2.0f);
        return;
    }
    if (!wifeRequested) {
        // Set before the lines are queued, so the next time the queue runs empty the code goes on
        // to the offer and does not ask again.
        wifeRequested = true;
        messageQueue.push_back(wifeLine(level, 0));
        messageQueue.push_back(wifeLine(level, 1));
        eng::Node* balloon = background ? background->getChildByTag(kTagBalloon) : nullptr;
        if (eng::Sprite* wife = Util::createFrameSprite(format("level%d_wife.png", level))) {
            if (balloon) {
                const eng::Size w = wife->getContentSize();
                wife->setScale(0.8f);
                // Scaled to 0.8, she stands 2 above the balloon's lower edge: a picture 100 high
                // is centred at 42 and reaches from 2 to 82. The x uses the unscaled half width,
                // which leaves a tenth of her width free on the right.
                wife->setPosition(balloon->getContentSize().width - w.width / 2, w.height * 0.8f / 2 + 2);
                balloon->addChild(wife);
            }
        }
        // Shows her first line at once; without this call messageBusy would stay set and taps
        // would do nothing.
        showNextMessage();
        return;
    }
    if (!upgradeAnswered) {
        UpgradeLayer* offer = UpgradeLayer::create();
        if (!offer) {
            // Without the offer the player would wait for good: it counts as closed.
            eng::log("the move offer could not be built");
            upgradeEnd(false);
            return;
        }
        // Over the visible window, which the 1136-px background overhangs in the 960-px frame.
        const eng::Size v = director->getVisibleSize();
        offer->setPosition(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2));
        // The dialogue now rests: messageBusy is still set, so taps on the scene do nothing until
        // upgradeEnd is called.
        addChild(offer, 4, kTagUpgrade);
        return;
    }
    // Reached after the answer's line has been read; without a move there is no slide to wait for.
    if (!upgraded) {
        goHome(0, 0.5f);
        return;
    }
    // After a move the picture leaves upwards, the opposite way to a failure.
    if (background) background->runAction(eng::MoveTo::create(1.0f, eng::Vec2(background->getPositionX(), 2 * height)));
    goHome(1.0f, 0.5f);
}

void HensaiResultScene::goHome(float delay, float fade) {
    // The fade time is captured by value because the callback may run after this method has
    // returned.
    auto leave = [fade] {
        Screens::replaceWithFade(screen::kRoom, fade);
        AppPlatform::showInterstitialAd();
    };
    // Without a delay the change happens within this call, not in a later frame.
    if (delay <= 0) {
        leave();
        return;
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::CallFunc::create(leave)));
}

void HensaiResultScene::upgradeEnd(bool moved) {
    // Set before the next line is shown, so that when the queue runs empty again endDialogue goes
    // past the offer and does not open a second one.
    upgradeAnswered = true;
    // There is no such child when endDialogue calls this because the offer could not be built.
    if (eng::Node* offer = getChildByTag(kTagUpgrade)) {
        offer->setVisible(false);
        offer->removeFromParentAndCleanup(true);
    }
    if (moved) {
        messageQueue.push_back(wifeLine(startLevel, 3));
        upgraded = true;
    } else {
        // Tells a locked house from a refusal: from house 7 the next level needs 2 cleared debts,
        // so with 1 she uses the "locked" line in column 4 and with 2 the "declined" line in
        // column 2.
        messageQueue.push_back(wifeLine(startLevel, Util::getClearCount() < clearsForNextLevel(startLevel) ? 4 : 2));
    }
    showNextMessage();
}

void HensaiResultScene::dissmissInterstitial() { scheduleOnce(&HensaiResultScene::changeScene, 0.2f); }

void HensaiResultScene::changeScene(float) {}

// ---- the repayment history ------------------------------------------------------------------------

std::string HensaiResultScene::historyBody(int uno, int money, int level, int repaid, int debt, int clears, int wings,
                                           int paid, const std::string& sid) {
    // The eight numbers stand in the same order in which sendHistory signs them, and the signature
    // comes last. Values are inserted as they are, without URL encoding.
    return "uno=" + std::to_string(uno) + "&m=" + std::to_string(money) + "&l=" + std::to_string(level) +
           "&h=" + std::to_string(repaid) + "&s=" + std::to_string(debt) + "&cl=" + std::to_string(clears) +
           "&g=" + std::to_string(wings) + "&ih=" + std::to_string(paid) + "&sid=" + sid;
}

void HensaiResultScene::sendHistory() {
    // Runs at the end of init, so the record shows the state before any move the player makes in
    // this scene.
    const int uno = Util::getUserNo();
    const int money = Util::getMoney();
    const int level = Util::getLevel();
    const int debt = Util::getSyakin();
    const int clears = Util::getClearCount();
    const int wings = Util::getGoldWing();
    // Cash, loan and gold wing alike are sent as 1; a failure is sent as 0.
    const int paid = resultType == -1 ? 0 : 1;
    // Signed with the configured constant (never logged); without a signature the record is not sent.
    const std::string sid = Util::requestSignature({uno, money, level, repaidAmount, debt, clears, wings, paid});
    if (sid.empty()) return;
    // The reply goes to an empty callback, so the dialogue neither waits for the server nor
    // changes when the request fails.
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/history_upload.php",
                      eng::HttpRequest::Type::POST,
                      historyBody(uno, money, level, repaidAmount, debt, clears, wings, paid, sid), "send score",
                      [](eng::HttpClient*, eng::HttpResponse*) {}, true);
}

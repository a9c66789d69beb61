// KyabaFloorScene: the gifts (the menu, the confirmation, the payment and the score upload), her thanks,
// the reward and sharing.
#include "cabaret/KyabaFloorScene.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "Audio.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ParticleSystem.h"
#include "RenderTexture.h"
#include "SafeText.h"
#include "Sprite.h"
#include "TextureCache.h"
#include "cabaret/KyabaFloorSceneInternal.h"
#include "cabaret/KyabaKit.h"
#include "core/AppPlatform.h"
#include "core/ItemData.h"
#include "core/KyabaData.h"
#include "core/KyabaGoodsData.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"

using namespace kyaba_floor;

namespace {

// Tint laid over the gifts that are switched off while the lesson gift is the only one offered.
const eng::Color3B kGrey(100, 100, 100);
const eng::Color4B kBlue(0, 0, 255, 255);
const eng::Color3B kRed3(255, 0, 0);
// showThanks writes the picture under this bare name, while the cache cleanup and the share post
// put the writable path in front of it. All of them must go on naming the same file.
const char* const kCapture = "capture.png";
// Told in the gift's confirmation when the save did not take the gift.
const char* const kGiftNotSaved = "送禮失敗，\n現金沒有扣除。";

// Builds the frame name of a hostess's cut-in, so hostess 3 at thanks level 5 gives
// "kyaba3_cutin5.png". Two full-width ints still fit in the 64 bytes.
std::string cutInFrame(int kyabaNo, int thanksLevel) {
    char name[64];
    std::snprintf(name, sizeof(name), "kyaba%d_cutin%d.png", kyabaNo, thanksLevel);
    return name;
}

} // namespace

// ---- gifts ---------------------------------------------------------------------------------------

KyabaFloorScene::GiftEffect KyabaFloorScene::giftEffect(const KyabaData& girl, int goodsNo) {
    if (goodsNo == girl.getLike1stNo()) return {30, 5};
    if (goodsNo == girl.getLike2ndNo()) return {20, 4};
    if (goodsNo == girl.getLike3rdNo()) return {10, 3};
    return {5, Util::getRand(1, 2)};
}

// Each full 100 points count as one satisfaction and the remainder is carried over. With 85 points
// held, a gift worth 30 makes 115, so times is 1 and points is 15; with 40 held it makes 70, so
// times is 0 and points is 70. Negative inputs count as 0, and the sum is taken in long long so
// that two large ints cannot overflow.
KyabaFloorScene::Satisfaction KyabaFloorScene::addPoints(int points, int added) {
    long long sum = static_cast<long long>(std::max(0, points)) + std::max(0, added);
    Satisfaction s;
    s.times = static_cast<int>(std::min<long long>(INT_MAX, sum / 100));
    s.points = static_cast<int>(sum % 100);
    return s;
}

// Builds the gift menu as a popup holding up to three rows of three buttons. A tap on a gift goes
// to confirmGoodsPresent, which opens the confirmation above this menu; the menu itself stays
// until the gift is paid or it is closed.
void KyabaFloorScene::showGoodsMenu(int level) {
    if (!hostess) return;
    eng::Node* overlay = addOverlay(13, kTagPopup, true);
    if (!overlay) return;
    const eng::Size o = overlay->getContentSize();
    eng::Node* panel = KyabaKit::pictureNineSlice("kyaba_menu.png");
    const eng::Size p = panel->getContentSize();
    // The panel starts above the overlay's top edge, and the slide brings it down to the centre.
    panel->setPosition(o.width / 2, o.height + p.height);
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(KyabaKit::slide(eng::Vec2(o.width / 2, o.height / 2)));

    eng::Label* title = KyabaKit::label("點選要贈送給公關小姐的商品", 16, eng::Color4B::BLACK);
    title->setPosition(p.width / 2, p.height - (3.5f * title->getContentSize().height + 4));
    panel->addChild(title);

    const bool tutorial = Util::getUserDefaultInt(keys::kTutorial26) == 0;
    if (tutorial) {
        // The delay hangs on the overlay, so closing the menu within the half second also cancels
        // the tutorial message.
        after(overlay, 0.5f, [this] {
            if (eng::Node* bg = background()) bg->removeChildByTag(kTagArrow);
            dropMessage(keys::kTutorial26, 0);
        });
    }

    // The goods in this array are owned here and released after the rows are built. The button
    // callbacks therefore capture the gift's number and never the pointer.
    std::vector<KyabaGoodsData*> goods = Util::getKyabaGoodsDataArray(level);
    if (goods.size() < 9) eng::log("cabaret: club %d sells %zu gifts", level, goods.size());
    const int lesson = hostess->getLike2ndNo();
    // The lesson gift alone is active only while the player can pay for it: otherwise every gift is.
    bool onlyLesson = false;
    // The tutorial singles out her second favourite. If that gift is not sold here or costs more
    // than the player has, onlyLesson stays false and the whole menu remains usable, so the player
    // is not left with nothing to choose.
    if (tutorial) {
        for (KyabaGoodsData* g : goods) {
            if (g->getNo() == lesson && Util::getMoney() >= g->getPrice()) onlyLesson = true;
        }
    }
    // Heights of the three rows, top to bottom. On a panel 400 high they lie at 280, 200 and 120:
    // a quarter of the height from the middle, drawn in by 20.
    const float rowY[3] = {p.height / 2 + p.height / 4 - 20, p.height / 2, p.height / 2 - p.height / 4 + 20};
    for (int row = 0; row < 3; ++row) {
        eng::Menu* menu = eng::Menu::create();
        // Row 1 takes the goods at indices 3 to 5, for example. The check against the size leaves
        // a row short or empty when fewer than nine gifts are sold, and gifts past the ninth get
        // no button.
        for (size_t i = row * 3; i < goods.size() && i < static_cast<size_t>(row * 3 + 3); ++i) {
            const int no = goods[i]->getNo();
            const std::string frameName = KyabaKit::format("kyaba_goods_%d.png", no);
            eng::MenuItemSprite* cell = Util::createFrameButton(frameName, [this, no](eng::Ref*) {
                Util::playSE("infl.mp3");
                confirmGoodsPresent(no);
            });
            if (onlyLesson && no != lesson) {
                cell->getNormalImage()->setColor(kGrey);
                cell->setEnabled(false);
            } else if (onlyLesson) {
                // The arrow picture points up, so it is turned by 180 degrees and set above the
                // button to point down at the lesson gift.
                eng::Sprite* arrow = KyabaKit::tutorialArrow(0);
                arrow->setRotation(180);
                const eng::Size c = cell->getContentSize();
                arrow->setPosition(c.width / 2, c.height + arrow->getContentSize().height / 2);
                cell->addChild(arrow, 6, kTagArrow);
            }
            menu->addChild(cell, 0, no);
        }
        menu->alignItemsHorizontallyWithPadding(5);
        menu->setPosition(p.width / 2, rowY[row]);
        panel->addChild(menu, 2, 4 + row);
    }
    for (KyabaGoodsData* g : goods) g->release();

    eng::MenuItemSprite* close = Util::createFrameButton("button4.png", [this](eng::Ref*) { closeOverlay(kTagPopup); });
    eng::Menu* closeMenu = KyabaKit::menu({{close, 1}});
    closeMenu->setPosition(p.width / 2, close->getContentSize().height);
    panel->addChild(closeMenu, 2, 7);
}

void KyabaFloorScene::confirmGoodsPresent(int goodsNo) { showGoodsConfirm(goodsNo, nullptr); }

// Shows one gift with its picture and price, then one of three lines: the question, the shortage
// of cash, or the notice passed in. A null notice means the normal case. Any notice forces the
// form with a single close button, so the gift cannot be bought from a popup that reports a
// failure.
void KyabaFloorScene::showGoodsConfirm(int goodsNo, const char* notice) {
    KyabaGoodsData* goods = Util::getKyabaGoodsData(goodsNo);
    if (!goods) {
        eng::log("cabaret: no gift %d in the master data", goodsNo);
        return;
    }
    eng::Node* overlay = addOverlay(14, kTagConfirm, false);
    if (!overlay) {
        // The gift is held by this method, so this early return has to release it too; the normal
        // path releases it once the name and price have been read.
        goods->release();
        return;
    }
    const eng::Size o = overlay->getContentSize();
    eng::Node* panel = ScreenKit::popupPanel(overlay, o, 1.0f, 1.3f, 1, kTagPanel);
    const eng::Size p = panel->getContentSize();
    panel->runAction(KyabaKit::slide(eng::Vec2(o.width / 2, o.height / 2)));

    eng::Label* name = KyabaKit::label(goods->getName(), 16, kBlue);
    name->setPosition(p.width / 2, p.height - name->getContentSize().height - 10);
    panel->addChild(name);
    eng::Sprite* picture = Util::createFrameSprite(KyabaKit::format("kyaba_goods_%d.png", goodsNo));
    picture->setPosition(p.width / 2, p.height / 2 + picture->getContentSize().height / 2);
    panel->addChild(picture);
    eng::Label* price = KyabaKit::label(KyabaKit::format("%s元", Util::formatNumber(goods->getPrice())), 16, kBlue);
    price->setPosition(p.width / 2, p.height / 2 - 10 - price->getContentSize().height / 2);
    panel->addChild(price);

    // Worked out before the release below, because the price is still needed. This only decides
    // which buttons appear: presentGoods and payGift each compare the cash again.
    const bool affordable = !notice && Util::getMoney() >= goods->getPrice();
    goods->release();
    const char* line = notice ? notice : affordable ? "要選這個嗎？" : "現金不足";
    eng::Label* question = KyabaKit::label(line, 16, eng::Color4B::BLACK);
    question->setPosition(p.width / 2, price->getPositionY() - price->getContentSize().height / 2 - 10 -
                                           question->getContentSize().height / 2);
    panel->addChild(question);

    eng::Menu* menu = nullptr;
    auto close = [this](eng::Ref*) { closeOverlay(kTagConfirm); };
    if (affordable) {
        eng::MenuItemSprite* yes =
            Util::createFrameButton("button1.png", [this, goodsNo](eng::Ref*) { presentGoods(goodsNo); });
        menu = KyabaKit::menu({{yes, 1}, {Util::createFrameButton("button2.png", close), 2}});
        menu->alignItemsHorizontallyWithPadding(20);
    } else {
        menu = KyabaKit::menu({{Util::createFrameButton("button4.png", close), 1}});
    }
    // This sprite is made only to measure it. Both button layouts then sit at the same height,
    // whichever pictures they use.
    menu->setPosition(p.width / 2, Util::createFrameSprite("button4.png")->getContentSize().height);
    panel->addChild(menu, 2, 4);
}

// Runs when the player accepts the confirmation. It checks the gift and the cash again, lets
// payGift store everything in one transaction, and only after that updates the screen, uploads the
// score and starts the thanks. A failure before or in payGift leads back to a popup or closes the
// confirmation, and no thanks are shown.
void KyabaFloorScene::presentGoods(int goodsNo) {
    Util::playSE("infl.mp3");
    eng::Node* bg = background();
    eng::Node* confirm = bg ? bg->getChildByTag(kTagConfirm) : nullptr;
    if (!confirm || !hostess) return;
    // Comes before any payment work, so a second tap on the same popup cannot pay for the gift
    // twice.
    KyabaKit::disableButtons(confirm);

    KyabaGoodsData* goods = Util::getKyabaGoodsData(goodsNo);
    if (!goods) {
        eng::log("cabaret: no gift %d in the master data", goodsNo);
        closeOverlay(kTagConfirm);
        return;
    }
    const int price = goods->getPrice();
    goods->release();
    // A negative price is refused as well, since subtracting it would add cash.
    if (price < 0 || Util::getMoney() < price) {
        // The cash changed since the confirmation opened: it tells the shortfall instead.
        eng::log("cabaret: the cash no longer covers gift %d", goodsNo);
        // The old confirmation has to go first because the new one uses the same tag.
        bg->removeChildByTag(kTagConfirm);
        confirmGoodsPresent(goodsNo);
        return;
    }
    const int no = hostess->getNo();
    const GiftEffect effect = giftEffect(*hostess, goodsNo);
    // Filled by payGift only when it succeeds, so it is read only past the failure branch below.
    Satisfaction result;
    if (!payGift(no, hostess->getItemNo(), price, effect.points, &result)) {
        eng::log("cabaret: gift %d could not be saved: nothing was paid", goodsNo);
        bg->removeChildByTag(kTagConfirm);
        showGoodsConfirm(goodsNo, kGiftNotSaved);
        return;
    }
    const bool satisfied = result.times > 0;

    Util::setOnlyButton(button_id::kAll);
    // Her regular talk stops here so that it does not replace the thanks bubble. showThanks
    // schedules it again on the paths that lead back to normal talk.
    unschedule(&KyabaFloorScene::talkKayabaTimer);
    updateMitsugiLabel();
    // The score sent is the price paid. The upload comes after the commit, so a failed request
    // does not undo the gift.
    sendMitsuguScore(hostess->getLevel(), no, price);

    bg->removeChildByTag(kTagPopup);
    eng::Node* panel = confirm->getChildByTag(kTagPanel);
    const int thanks = effect.thanksLevel;
    const int rewards = result.times;
    if (!panel) {
        // Without a panel there is nothing to slide out, and slideOut would return on null without
        // calling its callback, so the thanks are started directly.
        showGiftCutIn(satisfied, thanks, rewards);
        return;
    }
    KyabaKit::slideOut(panel, [this, satisfied, thanks, rewards] { showGiftCutIn(satisfied, thanks, rewards); });
}

// Stores the whole effect of a gift through one SaveTransaction: cash, tutorial flags,
// satisfaction, reward items and the last gift's date and receiver. With 1200 in cash, a price of
// 500, 85 points held and 30 added, the cash becomes 700, rate becomes 15, and the satisfaction
// count and the item count each rise by one. Returns false when a read, a check or the commit
// fails.
bool KyabaFloorScene::payGift(int kyabaNo, int itemNo, int price, int added, Satisfaction* out) {
    SaveTransaction save;
    const int money = save.readInt("SELECT money FROM user_status");
    const int points = save.readInt("SELECT rate FROM user_kyaba_manzoku_rate WHERE kyaba_no=?", {kyabaNo});
    const int times =
        std::max(0, save.readInt("SELECT level FROM user_kyaba_manzoku_rate WHERE kyaba_no=?", {kyabaNo}));
    // The cash is compared here with the value read inside the transaction, so the amount written
    // below cannot turn negative, whatever the caller saw before.
    if (!save.ok() || price < 0 || money < price) return false;
    const Satisfaction result = addPoints(points, added);
    save.write("UPDATE user_status SET money=?", {money - price});
    // Paying for a gift also completes these tutorial steps. Flags that are no longer 0 are left
    // as they are. Among them is kTutorial26, which showGoodsMenu tests, so later menus open
    // without the lesson.
    for (const char* key :
         {keys::kTutorial10, keys::kTutorial11, keys::kTutorial12, keys::kTutorial14, keys::kTutorial26}) {
        if (save.readKey(key) == 0) save.writeKey(key, 1);
    }
    // Reward and count change only when a hundred was reached. One gift can bring several rewards
    // if the stored points were already high: 250 held plus 30 gives 2 rewards and leaves 80.
    if (result.times > 0) {
        save.write("UPDATE user_kyaba_manzoku_rate SET level=? WHERE kyaba_no=?",
                   {Util::heldSum(times, result.times), kyabaNo});
        const int stock = std::max(0, save.readInt("SELECT num FROM user_item WHERE item_no=?", {itemNo}));
        // The row itself is looked for, because a stock of 0 does not tell whether the item has a
        // row to update or needs a new one.
        if (save.hasRow("SELECT no FROM user_item WHERE item_no=?", {itemNo}))
            save.write("UPDATE user_item SET num=? WHERE item_no=?", {Util::heldSum(stock, result.times), itemNo});
        else
            save.write("INSERT INTO user_item (item_no, num) VALUES(?,?)", {itemNo, result.times});
        const std::string flag = KyabaKit::format(keys::kItemObtainedFormat, itemNo);
        if (save.readKey(flag) == 0) save.writeKey(flag, 1);
    }
    // Written for each gift, satisfied or not, since the carried points change either way.
    save.write("UPDATE user_kyaba_manzoku_rate SET rate=? WHERE kyaba_no=?", {result.points, kyabaNo});
    save.writeKey(keys::kLastMitsugiDate, Util::getDateInteger(0));
    save.writeKey(keys::kLastMitsugiGirlNo, kyabaNo);
    // The result is handed out only after the commit, so a caller that gets false finds its own
    // value untouched.
    if (!save.commit()) return false;
    *out = result;
    return true;
}

// Posts one gift to the game server. The signature covers the same four values, in the same order,
// as the body, so a change to one must be made to the other. Without a signature nothing is sent.
void KyabaFloorScene::sendMitsuguScore(int level, int kyabaNo, int score) {
    const int uno = Util::getUserNo();
    const std::string sid = Util::requestSignature({uno, level, kyabaNo, score});
    if (sid.empty()) {
        eng::log("send kyaba score: not sent");
        return;
    }
    char body[256];
    std::snprintf(body, sizeof(body), "uno=%d&level=%d&gno=%d&score=%d&sid=%s", uno, level, kyabaNo, score,
                  sid.c_str());
    eng::log("post %s", body);
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/kyaba_money_upload.php",
                      eng::HttpRequest::Type::POST, body, "send score", &KyabaFloorScene::onMitsuguScoreResponse, true);
}

// Only logs the outcome and leaves the scene and the save alone, because the gift was already
// stored before the request went out. logReply copes with a null response, which is why it may run
// before the check.
void KyabaFloorScene::onMitsuguScoreResponse(eng::HttpClient*, eng::HttpResponse* response) {
    KyabaKit::logReply(response);
    if (!response) return;
    if (!response->isSucceed()) {
        eng::log("send kyaba score ret=> server error");
        return;
    }
    std::string body = response->getResponseDataString();
    if (body == "-999") {
        eng::log("send kyaba score ret=> server maintenance");
        return;
    }
    eng::log("ret message => >>%s<<", eng::loggableText(body).c_str());
}

// ---- thanks, reward and sharing ------------------------------------------------------------------

void KyabaFloorScene::showGiftCutIn(bool satisfied, int thanksLevel, int rewards) {
    eng::Node* bg = background();
    if (!bg || !hostess) return;
    bg->removeChildByTag(kTagPopup);
    bg->removeChildByTag(kTagConfirm);
    bg->removeChildByTag(kTagArrow);
    if (thanksLevel < 3) {
        showThanks(thanksLevel, satisfied, rewards);
        return;
    }
    eng::Node* overlay = addOverlay(13, kTagPopup, true);
    if (!overlay) {
        showThanks(thanksLevel, satisfied, rewards);
        return;
    }
    const eng::Size o = overlay->getContentSize();
    eng::Sprite* back = KyabaKit::picture(KyabaKit::format("kyaba_cutin%d.png", thanksLevel));
    back->setPosition(o.width / 2, o.height / 2);
    overlay->addChild(back);
    const eng::Size pic = back->getContentSize();
    eng::Sprite* cut = Util::createFrameSprite(cutInFrame(hostess->getNo(), thanksLevel));
    const eng::Size c = cut->getContentSize();
    // Placed beyond the right edge of the back picture. The sequence below slides it in until it
    // lies flush with the left edge, holds it for 1.5 seconds and sends it out on the left.
    cut->setPosition(pic.width + c.width, c.height / 2);
    back->addChild(cut, 2);

    eng::Audio::pauseBackgroundMusic();
    Util::playSE("kyaba_cutin.mp3");
    if (eng::ParticleSystem* particle = eng::ParticleSystem::create("kyaba.plist")) {
        particle->setAutoRemoveOnFinish(true);
        const eng::Size b = bg->getContentSize();
        // The emitter is a child of the scene, but its place is reckoned in the background's
        // coordinates, so the point is converted through world space.
        particle->setPosition(convertToNodeSpace(
            bg->convertToWorldSpace(eng::Vec2(b.width - particle->getContentSize().width / 2, b.height / 2))));
        addChild(particle, 13);
    } else {
        eng::log("cabaret: no particle kyaba.plist: left out");
    }

    cut->runAction(eng::Sequence::create(
        ScreenKit::backSlide(eng::Vec2(c.width / 2, c.height / 2)),
        eng::DelayTime::create(1.5f),
        ScreenKit::backSlide(eng::Vec2(-c.width, c.height / 2), 0.25f)));
    if (thanksLevel == 5) {
        // The top level also gets a rose, which starts as the first slide ends. It has order 1 and
        // the cut-in 2, so it opens behind her.
        after(back, 0.5f, [back, pic] {
            eng::Sprite* rose = KyabaKit::picture("kyaba_cutin_bara.png");
            rose->setPosition(pic.width - rose->getContentSize().width / 2, rose->getContentSize().height / 2);
            rose->setOpacity(0);
            rose->setScale(0.1f);
            back->addChild(rose, 1);
            rose->runAction(eng::Spawn::create(eng::FadeIn::create(0.5f), eng::ScaleTo::create(0.5f, 1.0f)));
        });
    }
    // Adds up the cut-in's steps: 0.5 in, 1.5 held, 0.25 out and a 0.2 margin, 2.45 seconds in
    // all. If the sequence above changes, this sum must change with it, or the overlay goes too
    // early or lingers.
    after(overlay, 0.5f + 1.5f + 0.25f + 0.2f, [this, overlay, thanksLevel, satisfied, rewards] {
        // The music was paused for the cut-in's sound; it comes back only if the player has music
        // switched on.
        if (Util::isBGM()) eng::Audio::resumeBackgroundMusic();
        overlay->removeFromParentAndCleanup(true);
        showThanks(thanksLevel, satisfied, rewards);
    });
}

// Takes the picture used for sharing, shows her thanks with hearts, and then picks one of three
// endings: the reward, the return tutorial, or back to normal talk. Each ending removes the
// blocker placed here, which keeps the screen from taking taps meanwhile.
void KyabaFloorScene::showThanks(int thanksLevel, bool satisfied, int rewards) {
    eng::Node* bg = background();
    if (!bg || !hostess) return;
    if (ModalLayer* blocker = ModalLayer::create()) {
        // Fully transparent, so it neither dims the screen nor shows in the picture taken below.
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 13, kTagBlocker);
    }

    const std::string capture = eng::FileUtils::getInstance()->getWritablePath() + kCapture;
    // Each gift overwrites the same file, so a texture cached under that path would still show the
    // earlier picture.
    if (eng::FileUtils::getInstance()->isFileExist(capture))
        eng::TextureCache::getInstance()->removeTextureForKey(capture);
    const eng::Size v = ScreenKit::visibleSize();
    // The scene is drawn before the bubble and the hearts are added, so the shared picture does
    // not contain them.
    if (eng::RenderTexture* picture =
            eng::RenderTexture::create(static_cast<int>(v.width), static_cast<int>(v.height))) {
        picture->setPosition(ScreenKit::visibleCentre());
        picture->begin();
        picture->renderNode(this);
        picture->end();
        if (!picture->saveToFile(kCapture)) eng::log("cabaret: the capture could not be saved");
    }

    std::vector<std::string> lines = Util::getKyabaThanks(hostess->getNo(), thanksLevel);
    if (lines.empty()) {
        showFukidashi("謝謝！");
    } else {
        eng::log("みつぎレベル %d", thanksLevel);
        for (const std::string& line : lines) eng::log("お礼コメント「%s」", line.c_str());
        // The empty list was handled above, so the range from 0 to size - 1 holds at least one
        // index.
        const std::string& line = lines[Util::getRand(0, static_cast<int>(lines.size()) - 1)];
        eng::log("ランダムコメント => %s", line.c_str());
        showFukidashi(line);
        eng::log("吹き出しOK");
    }
    kyabaHeartAction(3);

    // Satisfaction goes first: her comment comes after 2 seconds and the reward popup 2.5 seconds
    // later, 4.5 in all. The return tutorial is then put off, since its flag stays 0 until a gift
    // that does not satisfy her.
    if (satisfied) {
        after(this, 2.0f, [this, rewards] {
            if (hostess) showFukidashi(hostess->getPresentComment());
            schedule(&KyabaFloorScene::talkKayabaTimer, kTalkInterval);
            after(this, 2.5f, [this, rewards] { showSatisfactionReward(rewards); });
        });
    } else if (Util::getUserDefaultInt(keys::kTutorial27) == 0) {
        after(this, 1.5f, [this] { tutorial27Step(); });
    } else {
        after(this, 1.0f, [this] {
            removeChildByTag(kTagBlocker);
            schedule(&KyabaFloorScene::talkKayabaTimer, kTalkInterval);
        });
    }
}

// Points the player to the return button. The blocker goes first so that the button can be tapped.
void KyabaFloorScene::tutorial27Step() {
    removeChildByTag(kTagBlocker);
    eng::Node* bg = background();
    if (!bg) return;
    bg->removeChildByTag(kTagArrow);
    dropMessage(keys::kTutorial27, 0);
    if (eng::Node* back = bg->getChildByTag(kTagReturn)) {
        eng::Node* item = back->getChildByTag(1);
        const float h = item ? item->getContentSize().height : 0;
        eng::Sprite* arrow = KyabaKit::tutorialArrow(1.0f);
        // The arrow points up, so it is set below the button. With the button at y 300 and 40 high
        // and an arrow 20 high, it lands at 270.
        arrow->setPosition(back->getPositionX(), back->getPositionY() - h / 2 - arrow->getContentSize().height / 2);
        bg->addChild(arrow, 6, kTagArrow);
    }
    // Set last, so if the background is gone and the method returns early, the step is shown after
    // a later gift.
    Util::setUserDefaultInt(keys::kTutorial27, 1);
}

// Shows hearts one after another by calling itself with a smaller count when each has gone. The
// count is the number still to follow, so showThanks's 3 gives four hearts, about 3 seconds in
// all.
void KyabaFloorScene::kyabaHeartAction(int more) {
    eng::Node* bg = background();
    eng::Node* girl = bg ? bg->getChildByTag(kTagHostess) : nullptr;
    if (!girl) return;
    eng::log("heart action start");
    eng::Sprite* heart = Util::createFrameSprite("kyabaheart.png");
    const eng::Size g = girl->getContentSize();
    const eng::Size h = heart->getContentSize();
    heart->setPosition(g.width, g.height - h.height);
    girl->addChild(heart, 5);
    heart->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::ScaleTo::create(0.5f, 1.03f), eng::ScaleTo::create(0.5f, 0.75f), eng::ScaleTo::create(0.5f, 1.0f))));
    // Runs beside the endless pulse and decides the heart's life: after 0.75 seconds it is
    // removed, which also ends the pulse halfway through its 1.5 second cycle.
    heart->runAction(eng::Sequence::create(eng::MoveBy::create(0.75f, eng::Vec2(h.width / 4, h.height / 4)),
                                           eng::CallFunc::create([this, heart, more] {
                                               heart->removeFromParentAndCleanup(true);
                                               if (more > 0) kyabaHeartAction(more - 1);
                                           })));
}

// Announces what payGift has already stored; nothing is granted here. An item missing from the
// master data costs only its name line, and the popup still opens.
void KyabaFloorScene::showSatisfactionReward(int rewards) {
    removeChildByTag(kTagBlocker);
    if (!hostess) return;
    const int itemNo = hostess->getItemNo();
    char text[512];
    std::snprintf(text, sizeof(text), "成功讓公關小姐%s感到滿足\n獲得了 %d個", hostess->getName().c_str(), rewards);
    std::string announcement = text;
    if (ItemData* item = Util::getItemData(itemNo)) {
        // The square brackets are there for showInfoPopup, whose colourBracketed call picks out
        // the item's name in red.
        announcement += "\n[" + item->getName() + "]！";
        item->release();
    } else {
        eng::log("cabaret: no item %d in the master data: its line is left out", itemNo);
    }
    showInfoPopup(announcement);
    // showInfoPopup returns nothing, so its panel is found again through the two tags in order to
    // add the item's picture.
    eng::Node* bg = background();
    eng::Node* overlay = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    eng::Sprite* picture = Util::createFrameSprite(KyabaKit::format("item%d.png", itemNo));
    const eng::Size p = panel->getContentSize();
    picture->setScale(0.7f);
    picture->setPosition(p.width / 2, p.height / 2 + picture->getContentSize().height / 5);
    panel->addChild(picture, 1);
}

const char* KyabaFloorScene::shareText() { return "讓公關小姐滿足了呢。\n已經深深地愛上我了。\n　#Dunmoor \n "; }

void KyabaFloorScene::showInfoPopup(const std::string& text) {
    eng::Node* overlay = addOverlay(13, kTagPopup, true);
    if (!overlay || !hostess) return;
    const eng::Size o = overlay->getContentSize();
    eng::Node* panel = ScreenKit::popupPanel(overlay, o, 1.5f, 1.3f, 3, kTagPanel);
    const eng::Size p = panel->getContentSize();
    const int no = hostess->getNo();
    // The rose and the girl are added once the slide has ended, because their places are worked
    // out from where the panel came to rest. They overlap its top edge by 30 and belong to the
    // overlay, not to the panel.
    panel->runAction(eng::Sequence::create(
        KyabaKit::slide(eng::Vec2(o.width / 2, o.height / 2 - 50)), eng::CallFunc::create([overlay, panel, p, no] {
            const float top = panel->getPositionY() + p.height / 2;
            eng::Sprite* rose = KyabaKit::picture("kyaba_cutin_bara.png");
            rose->setPosition(panel->getPositionX(), top - 30 + rose->getContentSize().height / 2);
            rose->setOpacity(0);
            rose->setScale(0.1f);
            overlay->addChild(rose, 1);
            rose->runAction(eng::Spawn::create(eng::FadeIn::create(0.5f), eng::ScaleTo::create(0.5f, 1.0f)));
            // Uses her level 5 picture whichever gift brought the satisfaction.
            eng::Sprite* girl = Util::createFrameSprite(cutInFrame(no, 5));
            girl->setPosition(panel->getPositionX(), top - 30 + girl->getContentSize().height / 2);
            overlay->addChild(girl, 2);
        })));

    eng::Label* label = KyabaKit::label(text, 16, eng::Color4B::BLACK, eng::TextHAlignment::CENTER);
    label->setPosition(p.width / 2, p.height - 10 - label->getContentSize().height / 2);
    ScreenKit::colourBracketed(label, kRed3);
    panel->addChild(label, 2);

    // Makes the callback for either share button, which differ only in the network number. The
    // attached picture is the one showThanks saved for this gift.
    auto share = [this](int network) {
        return [this, network](eng::Ref*) {
            Util::playSE("infl.mp3");
            eng::log("m_sns_message => %s", shareText());
            AppPlatform::snsPost(this, network, shareText(), platform::AppConfig::current().gameServer() + "/store.php",
                                 eng::FileUtils::getInstance()->getWritablePath() + kCapture);
        };
    };
    eng::MenuItemSprite* tw = Util::createFrameButton("tw_icon.png", share(1));
    eng::Menu* shares = KyabaKit::menu({{tw, 1}, {Util::createFrameButton("fb_icon.png", share(2)), 2}});
    shares->alignItemsHorizontallyWithPadding(10);
    shares->setPosition(p.width / 2, p.height / 2 - (tw->getContentSize().height / 2 + 20));
    panel->addChild(shares, 2, 4);

    eng::MenuItemSprite* close = Util::createFrameButton("button4.png", [this](eng::Ref*) { closeOverlay(kTagPopup); });
    eng::Menu* closeMenu = KyabaKit::menu({{close, 1}});
    closeMenu->setPosition(p.width / 2, close->getContentSize().height);
    panel->addChild(closeMenu, 2, 5);
}

void KyabaFloorScene::shareOK() {}

void KyabaFloorScene::shareCancel() {}

void KyabaFloorScene::dissmissInterstitial() { scheduleOnce(&KyabaFloorScene::changeScene, 0.2f); }

void KyabaFloorScene::changeScene(float) {}

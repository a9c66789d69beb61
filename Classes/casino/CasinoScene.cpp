/*
 * Builds the gambling hub and takes the player from it to the races, the slot machines or the
 * lottery. init lays out the background first, because the title, the entries and the tutorial
 * hang on it, and the bars before the tutorial, which finds them by tag. A tap runs onEntry, which
 * blocks input, bounces the button and then calls the static opener given with the entry; the
 * opener's result decides whether the block is lifted. Once per new date init also counts the day
 * and registers onStoreIntent, a static handler that needs no CasinoScene object.
 */
#include "casino/CasinoScene.h"

#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "casino/CasinoParts.h"
#include "casino/SlotScene.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "Director.h"
#include "FileUtils.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Platform.h"
#include "Scene.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "Value.h"

#include "casino/KeibaScene.h"

using eng::Vec2;

namespace {

// Looks only at the start of the text and is case-sensitive: an upper-case scheme, another scheme
// and an empty text all give false.
bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The false for a null scene passes through the openers to onEntry, which then lifts its tap
// block.
bool replaceWith(eng::Scene* scene) {
    if (!scene) return false;
    eng::Director::getInstance()->replaceScene(scene);
    return true;
}

} // namespace

eng::Scene* CasinoScene::createScene() { return Util::createSceneWith(CasinoScene::create(), "CasinoScene"); }

CasinoScene* CasinoScene::create() { return eng::createWith(new (std::nothrow) CasinoScene(), &CasinoScene::init); }

bool CasinoScene::init() {
    if (!eng::LayerColor::initWithColor(eng::Color4B(255, 255, 255, 255))) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const float W = visible.width, H = visible.height;

    Util::setCurrentScene(scene_id::kCasino);

    eng::Sprite* background = CasinoParts::addBackground(this, "gamblingbg.png", 120, kTagBackground, "casino");

    HeaderMenuLayer* header = HeaderMenuLayer::addTo(this, 4, kTagHeader);

    if (eng::Sprite* titleBar = Util::createFrameSprite("titlebar.png")) {
        // The header is placed by its centre, so half its height is taken off to find its lower
        // edge; without a header the window's top is used. With a header centred at 460 and 40
        // high the edge is 440, and a title bar 30 high gets its centre at 440 - 10 - 15 = 415.
        const float headerY = header ? header->getPositionY() - header->getContentSize().height / 2 : H;
        const float y = headerY - 10 - titleBar->getContentSize().height / 2;
        titleBar->setPosition(background->convertToNodeSpace(Vec2(W / 2, y)));
        background->addChild(titleBar, 5, kTagTitleBar);
        if (eng::Label* title = CasinoParts::label("賭博", 18, eng::Color3B(0, 0, 0))) {
            title->setPosition(titleBar->getContentSize().width / 2, titleBar->getContentSize().height / 2);
            titleBar->addChild(title);
        }
    }

    // The three entries.
    auto entry = [this, background](const char* frame, int tag, int gate, bool (*open)(),
                                    eng::Sprite* normal, eng::Sprite* pressed) -> eng::Node* {
        // init may pass images it has already decorated; a null one is made here from the frame.
        // When either is still missing the entry is left out and null is returned, so the result
        // has to be tested before it is positioned.
        if (!normal) normal = Util::createFrameSprite(frame);
        if (!pressed) pressed = Util::createFrameSprite(frame, true);
        if (!normal || !pressed) return nullptr;
        eng::MenuItemSprite* button = eng::MenuItemSprite::create(normal, pressed, [this, gate, open](eng::Ref* s) {
            onEntry(static_cast<eng::Node*>(s), gate, open);
        });
        button->setTag(tag);
        eng::Menu* menu = eng::Menu::create({button});
        menu->setPosition(0, 0);
        background->addChild(menu, 0, tag);
        return button;
    };

    eng::Node* keiba = entry("gambling1.png", kTagKeibaEntry, 0, &CasinoScene::openKeibaScene, nullptr, nullptr);
    if (keiba) {
        const eng::Size size = keiba->getContentSize();
        keiba->setPosition(size.width / 2 + 10, H / 2 + size.height / 2 + 10);
    }

    eng::Sprite* slotNormal = Util::createFrameSprite("gambling2.png");
    // The girl hangs on the normal image alone, so she disappears while the button is held down.
    if (slotNormal && Util::isSlotFeverDay()) {
        if (eng::Sprite* girl = Util::createFrameSprite("slot_gal1.png")) {
            if (eng::Action* loop = ScreenKit::twoPictureLoop("slot_gal1.png", "slot_gal2.png", 0.375f, false))
                girl->runAction(loop);
            girl->setPosition(slotNormal->getContentSize().width / 2, girl->getContentSize().height / 2);
            slotNormal->addChild(girl);
        }
    }
    if (eng::Node* slot = entry("gambling2.png", kTagSlotEntry, button_id::kCasinoSlot, &CasinoScene::openSlotScene,
                                slotNormal, nullptr)) {
        slot->setPosition(W - slot->getContentSize().width / 2 - 4, H / 2);
    }

    eng::Sprite* lotteryNormal = Util::createFrameSprite("gambling3.png");
    eng::Sprite* lotteryPressed = Util::createFrameSprite("gambling3.png", true);
    // The badge shows when a draw is waiting or at least one scratch ticket is left. Both images
    // carry it, so it stays in view while the button is pressed.
    if (lotteryNormal && lotteryPressed && (!Util::getWaitKuji().empty() || Util::getScratchRmainNum() >= 1)) {
        for (eng::Sprite* image : {lotteryNormal, lotteryPressed}) {
            if (eng::Sprite* badge = Util::createFrameSprite("budge.png")) {
                badge->setPosition(badge->getContentSize().width, badge->getContentSize().height);
                image->addChild(badge);
            }
        }
    }
    if (eng::Node* lottery = entry("gambling3.png", kTagLotteryEntry, button_id::kCasinoKuji,
                                   &CasinoScene::openLottery, lotteryNormal, lotteryPressed)) {
        const eng::Size size = lottery->getContentSize();
        lottery->setPosition(size.width / 2 + 10, H / 2 - size.height / 2 - 30);
    }

    FooterMenuLayer::addTo(this, 3, kTagFooter);

    showTutorial(background, keiba, H);

    eng::UserDefault* store = eng::UserDefault::getInstance();
    // The stored date must be smaller than today's, not merely different: after the device clock
    // is set back nothing runs until the date has passed the stored one. A first start reads 0 and
    // runs.
    if (store->getIntegerForKey(keys::kLastDateMessageCheck, 0) < Util::getDateInteger(0)) runOnceADay();
    return true;
}

void CasinoScene::runOnceADay() {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // The date is flushed before the count is raised, so an interruption between the two can lose
    // a day's count but not count the day twice.
    store->setIntegerForKey(keys::kLastDateMessageCheck, Util::getDateInteger(0));
    store->flush();
    const int count = store->getIntegerForKey(keys::kLoginCount, 0) + 1;
    store->setIntegerForKey(keys::kLoginCount, count);
    store->flush();
    platform::PushService& push = platform::Platform::push();
    push.setTag(keys::kLoginCount, std::to_string(count));
    // The old handlers are cleared first; otherwise each further day in the same run would add
    // another set of them.
    push.clearIntentHandlers();
    push.addNoOpIntentHandler();
    push.addUrlIntentHandler();
    push.addIntentHandler(&CasinoScene::onStoreIntent);
    push.trackEvent("casinoPage");
}

void CasinoScene::showTutorial(eng::Node* background, eng::Node* keibaEntry, float H) {
    const char* step = nullptr;
    // One step is shown per visit, and step 10 has its turn only once step 2 is done.
    if (Util::getUserDefaultInt(keys::kTutorial2) == 0) step = keys::kTutorial2;
    else if (Util::getUserDefaultInt(keys::kTutorial10) == 0) step = keys::kTutorial10;
    if (!step) return;
    if (MessageLayer* message = MessageLayer::create()) {
        message->setTutorial(step);
        message->setPosition(background->getContentSize().width / 2,
                             background->getContentSize().height + message->getContentSize().height);
        background->addChild(message, 6);
        message->runAction(CasinoParts::dropTo(Vec2(message->getPositionX(), H / 2)));
    }
    eng::Sprite* arrow = Util::createFrameSprite("arrow_up.png");
    if (!arrow) return;
    const eng::Size arrowSize = arrow->getContentSize();
    // This compares pointers, not text, which works because step was assigned from this very
    // constant above.
    if (step == keys::kTutorial2) {
        if (!keibaEntry) return;
        // The entry's place on the background: its menu stands at the background's origin.
        arrow->setPosition(keibaEntry->getPositionX(), keibaEntry->getPositionY() - arrowSize.height);
    } else {
        arrow->setRotation(180);
        eng::Node* footer = getChildByTag(kTagFooter);
        const float footerTop = footer ? footer->getPositionY() + footer->getContentSize().height / 2 : 0;
        const Vec2 place = background->convertToNodeSpace(Vec2(0, footerTop + arrowSize.height / 2));
        arrow->setPosition(3.3f * arrowSize.width, place.y);
        if (eng::Node* header = getChildByTag(kTagHeader)) {
            if (eng::Sprite* tap = Util::createFrameSprite("tap_arrow_down.png")) {
                tap->setRotation(180);
                tap->setPosition(1.5f * tap->getContentSize().width, tap->getContentSize().height);
                header->addChild(tap, 10);
                tap->runAction(CasinoParts::blinkForever(0.25f));
            }
        }
    }
    background->addChild(arrow, 7);
    CasinoParts::showLaterAndBlink(arrow);
}

void CasinoScene::onEntry(eng::Node* button, int gate, bool (*open)()) {
    // Gate 0, used by the horse races, skips the button check.
    if (gate != 0 && !Util::isOnlyButton(gate)) return;
    Util::playSE("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    if (blocker) {
        addChild(blocker);
        blocker->setBackgroundOpacity(0);
    }
    // The opener runs only after the bounce, and the blocker keeps further taps out until then. On
    // success the blocker goes away with the replaced scene, so it is removed by hand only when
    // the opener returns false.
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([blocker, open]() {
                                                // A screen that could not be opened leaves the hub usable.
                                                if (!open() && blocker) blocker->removeFromParentAndCleanup(true);
                                            })));
}

bool CasinoScene::openKeibaScene() {
    return replaceWith(Screens::createScene(screen::kKeiba));
}

bool CasinoScene::openSlotScene() { return replaceWith(Screens::createScene(screen::kSlotChoice)); }

bool CasinoScene::openLottery() {
    // A waiting draw goes before the kiosk, so it is settled before new tickets can be reached
    // from here.
    if (!Util::getWaitKuji().empty()) {
        return replaceWith(Screens::createScene(screen::kPrizeDraw));
    }
    return replaceWith(Screens::createScene(screen::kKuji));
}

bool CasinoScene::onStoreIntent(const platform::PushMessage& message) {
    for (const auto& pair : message) {
        eng::log("key is %s, value is %s", pair.first.c_str(), pair.second.c_str());
    }
    auto text = [&message](const char* key) {
        auto found = message.find(key);
        return found == message.end() ? std::string() : found->second;
    };
    if (text("action") != "MoveStore") return true;

    eng::ValueMap offer;
    for (const char* key : {"appId", "reward", "value", "limit"}) offer[key] = eng::Value(text(key));
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string path = files->getWritablePath() + "rewardInfo.svd";
    // The previous offer is deleted first, so that a failed write leaves no old offer behind to be
    // taken for the new one.
    if (files->isFileExist(path)) files->removeFile(path);
    if (files->writeValueMapToFile(offer, path)) {
        eng::log("データを%sに書き出しました。", path.c_str());
    } else {
        eng::log("Ops!");
    }
    const std::string url = text("url");
    if (isWebAddress(url)) {
        AppPlatform::openURL(url);
    } else {
        eng::log("casino: a store message without a web address is not opened");
    }
    // The flag is set whatever came of the file and the address above.
    eng::UserDefault::getInstance()->setBoolForKey(keys::kIsAppDL, true);
    eng::UserDefault::getInstance()->flush();
    return true;
}

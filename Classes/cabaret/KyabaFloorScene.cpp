// KyabaFloorScene: building the floor, the visit (her walk, welcome and talk, the satisfaction gauge,
// leaving) and the floor's popup layer. The gifts, her thanks and the reward are in
// KyabaFloorSceneGifts.cpp beside this one.
#include "cabaret/KyabaFloorScene.h"

#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "cabaret/KyabaFloorSceneInternal.h"
#include "cabaret/KyabaKit.h"
#include "core/AppPlatform.h"
#include "core/KyabaData.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using namespace kyaba_floor;

namespace {

// Builds and runs one visit to a hostess, from the handed-over number to the fade back to the
// entrance. The init step consumes that number, loads her record and lays out the picture, after
// which timers drive the visit: showFloor brings in the two figures, the end of her walk calls
// showWelcome, and that starts the repeating talk. The steps find each other's nodes by tag on the
// background node and return quietly when one is absent. The hostess record is the shared state,
// holding the talk lines still to be spoken, while satisfaction is read again from the save each
// time it is drawn.
const char* clubMusic(int level) {
    if (level == 2) return "nightbird.mp3";
    if (level == 3) return "swan.mp3";
    return "kanaria2.mp3";
}

} // namespace

eng::Scene* KyabaFloorScene::createScene() {
    // A null scene here means init refused the visit, so the player lands on the entrance rather
    // than on an empty screen.
    if (eng::Scene* floor = Util::createSceneWith(KyabaFloorScene::create(), "KyabaFloorScene")) return floor;
    eng::log("cabaret: back to the entrance");
    return Screens::createScene(screen::kKyaba);
}

KyabaFloorScene* KyabaFloorScene::create() {
    return eng::createWith(new (std::nothrow) KyabaFloorScene(), &KyabaFloorScene::init);
}

KyabaFloorScene::~KyabaFloorScene() {
    // The loader hands over the record with one reference that is not autoreleased, so the floor
    // owns it and gives it back here. It is null when init failed to find a hostess.
    if (hostess) hostess->release();
    AppPlatform::clearShareDelegate(this);
}

// Tags are unique only among the children of one parent: 2 is the touch blocker on this layer but
// the popup on the background. Look up floor items through this node, not through the layer.
eng::Node* KyabaFloorScene::background() const { return getChildByTag(kTagBackground); }

bool KyabaFloorScene::init() {
    if (!eng::Layer::init()) return false;
    const eng::Size v = ScreenKit::visibleSize();

    eng::UserDefault* store = eng::UserDefault::getInstance();
    const int no = store->getIntegerForKey(keys::kKyabaNo, 0);
    // The number is good for one visit. Clearing and flushing it at once means a later entry
    // without a new handover reads 0 instead of reopening the floor for the same hostess.
    store->setIntegerForKey(keys::kKyabaNo, 0);
    store->flush();
    hostess = Util::getKyabaData(no);
    if (!hostess) {
        eng::log("cabaret: no hostess %d to visit", no);
        return false;
    }
    // The list is kept as a member because leaveFloor must unload exactly the sheets loaded here.
    sheets.push_back("kyaba_goods1.plist");
    Util::loadSpriteFrame(sheets);
    const int level = hostess->getLevel();

    eng::Sprite* bg = KyabaKit::picture(KyabaKit::format("kyababg%d.png", level));
    bg->setPosition(ScreenKit::visibleCentre());
    addChild(bg, 0, kTagBackground);
    const eng::Size b = bg->getContentSize();

    HeaderMenuLayer* header = HeaderMenuLayer::addTo(this, 11, kTagHeader);
    eng::Audio::stopBackgroundMusic(false);
    Util::setBackgroundMusic(clubMusic(level));
    Util::doAction();

    eng::Sprite* titleBar = Util::createFrameSprite("titlebar.png");
    const eng::Size t = titleBar->getContentSize();
    // The bar hangs 10 below the status bar, or below the top of the visible area when there is
    // none. With a header bottom at 900 and a bar 40 high, its centre is 900 - 10 - 20 = 870, then
    // converted because the bar is a child of the background.
    const float headerBottom = header ? header->getPositionY() - header->getContentSize().height / 2 : v.height;
    titleBar->setPosition(bg->convertToNodeSpace(eng::Vec2(ScreenKit::visibleCentre().x, headerBottom - 10 - t.height / 2)));
    eng::Label* name = KyabaKit::label(hostess->getName(), 18, eng::Color4B::BLACK);
    name->setPosition(t.width / 2, t.height / 2);
    titleBar->addChild(name);
    bg->addChild(titleBar, 6, kTagTitleBar);
    // The bar is hidden after 3 seconds, not removed.
    titleBar->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::Hide::create()));

    Util::initKyabaData(no);

    eng::Node* panel = Util::createFrameNineSlice("menuuebg.png");
    panel->setContentSize(eng::Size(panel->getContentSize().width * 0.7f, panel->getContentSize().height * 1.3f));
    panel->setOpacity(200);
    panel->setPosition(b.width / 2, b.height / 4);
    bg->addChild(panel, 4);

    eng::Label* satisfaction = KyabaKit::label(
        KyabaKit::format("滿足次數 %s次 ", Util::formatNumber(std::max(0, Util::getKyabaManzokuLevel(no)))), 14,
        eng::Color4B::BLACK);
    satisfaction->setPosition(b.width / 2, panel->getPositionY() + 2 * satisfaction->getContentSize().height);
    bg->addChild(satisfaction, 5, kTagSatisfaction);

    eng::Sprite* gaugeFrame = Util::createFrameSprite("gauge_frame.png");
    gaugeFrame->setPosition(panel->getPosition());
    bg->addChild(gaugeFrame, 5, kTagGaugeFrame);
    const int points = Util::getKyabaManzokuRate(no);
    eng::log("mitsugi_rate => %f", static_cast<double>(points));
    // The label and the gauge frame must already be on the background, since updateMitsugiLabel
    // finds both by tag. At 0 points no gauge is made and the frame stays empty.
    if (points > 0) updateMitsugiLabel();

    eng::MenuItemSprite* gift = Util::createFrameButton("button6.png", [this](eng::Ref*) {
        Util::playSE("infl.mp3");
        if (hostess) showGoodsMenu(hostess->getLevel());
    });
    eng::Menu* giftMenu = KyabaKit::menu({{gift, 1}});
    const float frameBottom = gaugeFrame->getPositionY() - gaugeFrame->getContentSize().height / 2;
    giftMenu->setPosition(b.width / 2, frameBottom - 6 - gift->getContentSize().height / 2);
    bg->addChild(giftMenu, 9, kTagGiftButton);

    ScreenKit::claimTouches(this, false);

    scheduleOnce(&KyabaFloorScene::showFloor, 1.0f);

    if (Util::getUserDefaultInt(keys::kTutorial14) == 0) {
        // Her walk starts at 1 second and takes 2, so she greets at about 3 seconds; the 4 second
        // delay lets the greeting come before the tutorial window.
        dropMessage(keys::kTutorial14, 4.0f);
        eng::Sprite* arrow = KyabaKit::tutorialArrow(6.0f);
        arrow->setPosition(giftMenu->getPositionX(), giftMenu->getPositionY() - gift->getContentSize().height / 2 -
                                                         arrow->getContentSize().height / 2);
        bg->addChild(arrow, 9, kTagArrow);
    }

    eng::MenuItemSprite* back = Util::createFrameButton("button_return.png", [this](eng::Ref* sender) {
        // Disabled on the first tap, so that a second one during the fade cannot unload the sheets
        // and replace the scene again.
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        leaveFloor();
    });
    eng::Menu* backMenu = KyabaKit::menu({{back, 1}});
    backMenu->setPosition(back->getContentSize().width / 2 + 10, titleBar->getPositionY());
    bg->addChild(backMenu, 8, kTagReturn);   // over the title bar of the first seconds and her balloon
    return true;
}

void KyabaFloorScene::dropMessage(const char* key, float delay) {
    eng::Node* bg = background();
    MessageLayer* window = bg ? MessageLayer::create() : nullptr;
    if (!window) return;
    window->setTutorial(key);
    const eng::Size b = bg->getContentSize();
    // The window waits above the top edge: on a background 960 high, a window 200 high starts at y
    // 1160 and slides down to the visible centre.
    window->setPosition(b.width / 2, b.height + window->getContentSize().height);
    bg->addChild(window, 13);
    const float middle = bg->convertToNodeSpace(ScreenKit::visibleCentre()).y;
    window->runAction(
        eng::Sequence::create(eng::DelayTime::create(delay), KyabaKit::slide(eng::Vec2(b.width / 2, middle))));
}

// ---- the visit -----------------------------------------------------------------------------------

void KyabaFloorScene::showFloor(float) {
    eng::Node* bg = background();
    if (!bg || !hostess) return;
    const eng::Vec2 c(bg->getContentSize().width / 2, bg->getContentSize().height / 2);
    const int houseLevel = Util::getLevel();
    const std::string still = KyabaKit::format("level%d_oyaji_4.png", houseLevel);
    const std::string moving = KyabaKit::format("level%d_oyaji_5.png", houseLevel);

    eng::Sprite* player = Util::createFrameSprite(still);
    const eng::Size p = player->getContentSize();
    player->setPosition(c.x - p.width / 2, c.y - 20 + p.height / 2);
    bg->addChild(player, 1, kTagPlayer);
    // One round lasts 3 seconds: still for 1, moving for 1, still for 1. The action belongs to the
    // player sprite, so the captured pointer is not used after the sprite is gone.
    player->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::DelayTime::create(1.0f),
        eng::CallFunc::create([player, moving] { Util::replaceSpriteImageFromCache(player, moving); }),
        eng::DelayTime::create(1.0f),
        eng::CallFunc::create([player, still] { Util::replaceSpriteImageFromCache(player, still); }),
        eng::DelayTime::create(1.0f))));

    eng::Sprite* table = Util::createFrameSprite(KyabaKit::format("kyabatable%d.png", hostess->getLevel()));
    table->setPosition(c.x, c.y - 90 + table->getContentSize().height / 2);
    bg->addChild(table, 3);

    eng::Sprite* girl = Util::createFrameSprite(KyabaKit::format("kyabajou%d_1.png", hostess->getNo()));
    const float w = girl->getContentSize().width;
    // She starts one full width right of the centre and stops with her left edge 20 right of it.
    // For a width of 100 she walks from centre + 100 to centre + 70.
    girl->setPosition(c.x + w, player->getPositionY());
    bg->addChild(girl, 2, kTagHostess);
    girl->runAction(eng::Sequence::create(eng::MoveTo::create(2.0f, eng::Vec2(c.x + 20 + w / 2, girl->getPositionY())),
                                          eng::CallFunc::create([this] { showWelcome(); })));
}

void KyabaFloorScene::showWelcome() {
    eng::Node* bg = background();
    auto* girl = bg ? bg->getChildByTag<eng::Sprite>(kTagHostess) : nullptr;
    if (!girl || !hostess) return;
    Util::replaceSpriteImageFromCache(girl, KyabaKit::format("kyabajou%d_2.png", hostess->getNo()));
    std::vector<std::string> welcomes = hostess->getWelcomes();
    // Blank greetings are dropped first, so the random pick cannot open an empty balloon and the
    // upper index below is not -1.
    welcomes.erase(std::remove(welcomes.begin(), welcomes.end(), std::string()), welcomes.end());
    if (!welcomes.empty()) {
        const std::string& line = welcomes[Util::getRand(0, static_cast<int>(welcomes.size()) - 1)];
        showFukidashi(line);
        eng::log("kyaba welcomes=> %s", line.c_str());
    }
    // Scheduled only after the greeting, so the first talk line comes a full interval later.
    schedule(&KyabaFloorScene::talkKayabaTimer, kTalkInterval);
}

void KyabaFloorScene::talkKayabaTimer(float) {
    eng::Node* bg = background();
    // While a popup is open the tick is skipped without using up a line; the timer itself keeps
    // running.
    if (!bg || !hostess || bg->getChildByTag(kTagPopup)) return;
    std::vector<std::string> deck = hostess->getTalks();
    // The remaining lines live in the hostess record and are reshuffled only when used up. With
    // three lines, each is spoken once in three ticks and the fourth tick draws a new order.
    if (deck.empty()) {
        deck = Util::getKyabaTalk(hostess->getNo());
        std::random_device source;
        std::mt19937 engine(source());
        std::shuffle(deck.begin(), deck.end(), engine);
    }
    // Keeps front() valid when she has no talk lines at all.
    if (deck.empty()) deck.push_back("喝點什麼嗎？");
    // Copied, not referenced, because the erase below would invalidate a reference into the deck.
    const std::string line = deck.front();
    deck.erase(deck.begin());
    hostess->setTalks(deck);
    showFukidashi(line);
}

void KyabaFloorScene::showFukidashi(const std::string& text) {
    eng::Node* bg = background();
    eng::Node* girl = bg ? bg->getChildByTag(kTagHostess) : nullptr;
    if (!girl) return;
    // Only one balloon is shown at a time, so the lookup by tag below stays unambiguous.
    bg->removeChildByTag(kTagBalloon);
    eng::Node* balloon = Util::createFrameNineSlice("fukidashi_left.png");
    eng::Size s = balloon->getContentSize();
    s.width *= 1.1f;
    balloon->setContentSize(s);
    balloon->setPosition(girl->getPositionX() - 20 - s.width / 2, girl->getPositionY() + 30 + s.height / 2);
    bg->addChild(balloon, 7, kTagBalloon);
    eng::Label* label = KyabaKit::label(text, 14, eng::Color4B::BLACK, eng::TextHAlignment::LEFT);
    // The text wraps 15 short of the balloon's width; the minimum of 1 keeps that width positive
    // for a very narrow frame.
    label->setDimensions(std::max(1.0f, s.width - 15), 0);
    label->setPosition(s.width / 2 + 5, s.height / 2);
    balloon->addChild(label);
    // The balloon is looked up again when the delay ends, since it may have been removed or
    // replaced by then.
    after(bg, 3.0f, [bg] {
        if (bg->getChildByTag(kTagBalloon)) {
            eng::log("remove old fukidashi");
            bg->removeChildByTag(kTagBalloon);
        }
    });
}

void KyabaFloorScene::updateMitsugiLabel() {
    eng::Node* bg = background();
    auto* label = bg ? bg->getChildByTag<eng::Label>(kTagSatisfaction) : nullptr;
    eng::Node* frame = bg ? bg->getChildByTag(kTagGaugeFrame) : nullptr;
    if (!label || !frame || !hostess) return;
    // The old gauge goes first, otherwise each update would stack another one under the same tag.
    frame->removeChildByTag(kTagGauge);
    const int no = hostess->getNo();
    label->setString(
        KyabaKit::format("滿足次數 %s次 ", Util::formatNumber(std::max(0, Util::getKyabaManzokuLevel(no)))));
    const int points = Util::getKyabaManzokuRate(no);
    eng::log("mitsugi_rate => %f", static_cast<double>(points));
    const eng::Size f = frame->getContentSize();
    eng::Node* gauge = Util::createFrameNineSlice("gauge.png");
    // The width is the percentage of the frame: 45 points in a frame 200 wide give 90. The left
    // anchor set next makes the gauge grow rightwards from a fixed edge.
    gauge->setContentSize(eng::Size(f.width * points / 100.0f, gauge->getContentSize().height));
    gauge->setAnchorPoint(eng::Vec2(0, 0.5f));
    gauge->setPosition(3, f.height / 2);
    frame->addChild(gauge, 1, kTagGauge);
}

void KyabaFloorScene::leaveFloor() {
    Util::playSE("infl.mp3");
    Util::unloadSpriteFrame(sheets);
    // If no entrance can be built, the current scene stays in place.
    if (eng::Scene* entrance = Screens::createScene(screen::kKyaba))
        eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(2.5f, entrance));
    if (Util::getUserDefaultInt(keys::kTutorial28) == 1) AppPlatform::showInterstitialAd();
}

// ---- popups --------------------------------------------------------------------------------------

eng::Node* KyabaFloorScene::addOverlay(int z, int tag, bool dark) {
    eng::Node* bg = background();
    ModalLayer* overlay = bg ? ModalLayer::create() : nullptr;
    if (!overlay) return nullptr;
    // Only the dimming is dropped; the layer is still a modal one.
    if (!dark) overlay->setBackgroundOpacity(0);
    overlay->setPosition(bg->convertToNodeSpace(ScreenKit::visibleCentre()));
    bg->addChild(overlay, z, tag);
    return overlay;
}

// The first tap on a closing button disables every button of the popup, slides its panel off the top and
// removes the popup.
void KyabaFloorScene::closeOverlay(int tag) {
    Util::playSE("infl.mp3");
    eng::Node* bg = background();
    eng::Node* overlay = bg ? bg->getChildByTag(tag) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    // Without the tagged panel nothing is closed, so every popup using this function must put its
    // panel on the overlay under that tag.
    if (!panel) return;
    KyabaKit::disableButtons(overlay);
    // The overlay keeps its tag until the slide ends, so with the popup tag her talk stays paused
    // until the panel is gone.
    KyabaKit::slideOut(panel, [overlay] { overlay->removeFromParentAndCleanup(true); });
}

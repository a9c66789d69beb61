/*
 * Runs the debt roulette: the clear count picks a wheel and its ten amounts, the wheel turns in
 * steps of 36 degrees, and STOP turns the current entry into the new debt. The counter and the
 * wheel's rotation are separate state that must stay in step, since the amount is read through the
 * counter and not from the angle. Each step starts the next one until the stopped flag is set.
 * STOP saves the new cycle first, and the closing message then reads the debt back from the save.
 * Both messages share one popup routine, which runs a given last step after its panel has left.
 */
#include "home/SyakkinRoulletScene.h"

#include <cstdio>
#include <functional>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/HensaiRecord.h"
#include "home/HomeKit.h"
#include "home/RoomScene.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

namespace {


// Two frames at 0.375 s, back to the first, for ever.
void animateTwoFrames(eng::Node* sprite, const std::string& first, const std::string& second) {
    eng::Animation* animation = eng::Animation::create();
    animation->addSpriteFrameWithName(first);
    animation->addSpriteFrameWithName(second);
    // With fewer than two frames there is nothing to alternate, so the sprite keeps its still
    // picture.
    if (animation->getFrames().size() < 2) return;
    // One pass takes 2 x 0.375 = 0.75 s.
    animation->setDelayPerUnit(0.375f);
    animation->setRestoreOriginalFrame(true);
    if (eng::Animate* animate = eng::Animate::create(animation)) sprite->runAction(eng::RepeatForever::create(animate));
}

} // namespace

eng::Scene* SyakkinRoulletScene::createScene() { return Util::createSceneWith(SyakkinRoulletScene::create(), "SyakkinRoulletScene"); }

SyakkinRoulletScene* SyakkinRoulletScene::create() {
    return eng::createWith(new (std::nothrow) SyakkinRoulletScene(), &SyakkinRoulletScene::init);
}

// The bounds must match those in wheelValues: the picture shows the amounts and the other function
// supplies them, so a shift in one alone would show one debt and charge another. The groups are 0,
// 1 to 2, 3 to 5, and 6 or more clears; a negative count falls into the first.
std::string SyakkinRoulletScene::wheelPicture(int clearCount) {
    if (clearCount <= 0) return "syakkin_roulette1.png";
    if (clearCount <= 2) return "syakkin_roulette2.png";
    if (clearCount <= 5) return "syakkin_roulette3.png";
    return "syakkin_roulette4.png";
}

// The order matters, because m_roulette_counter indexes this array directly and the picture's
// segments are tied to it by the angle set in init. Amounts are in units of 10,000: 15 means a
// debt of 150,000.
std::array<int, 10> SyakkinRoulletScene::wheelValues(int clearCount) {
    if (clearCount <= 0) return {15, 12, 12, 10, 10, 7, 12, 12, 10, 10};
    if (clearCount <= 2) return {37, 32, 32, 27, 27, 25, 32, 32, 27, 27};
    if (clearCount <= 5) return {90, 70, 70, 50, 50, 40, 70, 70, 50, 50};
    return {225, 200, 200, 150, 150, 100, 175, 175, 125, 125};
}

bool SyakkinRoulletScene::init() {
    if (!initWithColor(eng::Color4B(0, 0, 0, 0))) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();

    eng::Sprite* background = eng::Sprite::create("syakkin.png");
    if (!background) {
        background = eng::Sprite::create();
        background->setTextureRect(eng::Rect(0, 0, v.width, v.height));
    }
    background->setPosition(origin + eng::Vec2(v.width / 2, v.height / 2));
    background->setOpacity(120);
    addChild(background, 0, kTagBackground);
    const eng::Size B = background->getContentSize();

    const int clears = Util::getClearCount();
    m_roulette_values = wheelValues(clears);
    if (eng::Sprite* wheel = eng::Sprite::create(wheelPicture(clears))) {
        wheel->setPosition(B.width / 2, B.height - 150);
        background->addChild(wheel, 2, kTagWheel);
    }
    if (eng::Sprite* father = Util::createFrameSprite("oyaji_roulette1.png")) {
        father->setPosition(B.width / 2, B.height - 353);
        background->addChild(father, 3);
        animateTwoFrames(father, "oyaji_roulette1.png", "oyaji_roulette2.png");
    }
    if (eng::Sprite* left = Util::createFrameSprite("syakkintori_roulette1.png")) {
        left->setPosition(B.width / 2 - B.width / 4, B.height - 353 - 40);
        background->addChild(left, 3);
    }
    if (eng::Sprite* right = Util::createFrameSprite("syakkintori_roulette2_1.png")) {
        right->setPosition(B.width / 2 + B.width / 4, B.height - 353 - 40);
        background->addChild(right, 3);
        animateTwoFrames(right, "syakkintori_roulette2_1.png", "syakkintori_roulette2_2.png");
    }

    m_roulette_counter = 0;
    eng::Menu* stop = eng::Menu::create();
    if (eng::MenuItemSprite* button = Util::createFrameButton("button_stop_syakkin.png", [this](eng::Ref*) { stopRoulette(); }))
        stop->addChild(button, 0, 1);
    stop->setPosition(v.width / 2, B.height / 2 - B.height / 3);
    background->addChild(stop, 4, kTagButtons);

    // A random start of r segments turns the wheel back by 36 x r degrees, and entry (r + 5) % 10
    // belongs to that angle. For r = 3 the angle is -108 and the counter 8; one step later they
    // are -72 and 7, which is again the pair for r = 2. Changing the offset 5, the sign or the
    // step in one place only would break this pairing.
    const int r = Util::getRand(0, 9);
    m_roulette_counter = (r + 5) % 10;
    if (eng::Node* wheel = background->getChildByTag(kTagWheel)) wheel->setRotation(-36.0f * r);

    // Cleared before the first step, because the end of each step reads it to decide whether to go
    // on.
    m_roulette_stopped = false;
    routate_roulette();
    showStartMessage();
    return true;
}

// Turns the wheel by one segment and chains the next step from its end. The counter changes before
// the turn, so during a step it already names the entry the wheel will come to rest on. Without a
// wheel sprite nothing moves and the counter stays as it is.
void SyakkinRoulletScene::routate_roulette() {
    eng::Node* background = getChildByTag(kTagBackground);
    eng::Node* wheel = background ? background->getChildByTag(kTagWheel) : nullptr;
    if (!wheel) return;
    m_roulette_counter -= 1;
    // Wraps below zero, so the entries run 1, 0, 9, 8 and the index stays within the ten values.
    if (m_roulette_counter < 0) m_roulette_counter = 9;
    eng::log("m_roulette_counter = %d", m_roulette_counter);
    // Ten steps of 0.05 s make a full turn in half a second. The flag is checked only after the
    // rotation, so STOP never cuts a step short and the wheel rests on a whole segment.
    wheel->runAction(eng::Sequence::create(eng::RotateBy::create(0.05f, 36.0f), eng::CallFunc::create([this] {
        if (!m_roulette_stopped) routate_roulette();
    })));
}

void SyakkinRoulletScene::stopRoulette() {
    Util::playSE("infl.mp3");
    // A further press still clicks but cannot start another cycle.
    if (m_roulette_stopped) return;
    m_roulette_stopped = true;
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background || !background->getChildByTag(kTagWheel)) return;
    if (m_roulette_counter < 0) m_roulette_counter = 9;
    const int value = m_roulette_values[static_cast<size_t>(m_roulette_counter)];
    eng::log("roulette no => %d", value);
    // Read before the save below replaces the cash. Integer division drops the remainder: 12,345
    // carries over 1,234.
    const int carry = Util::getMoney() / 10;

    // The new cycle, its carry-over, no job, no forced labour and the new week, as one save step.
    if (!HensaiRecord::startNewCycle(value * 10000, carry)) {
        eng::log("the new debt cycle could not be recorded");
        m_roulette_stopped = false;
        routate_roulette();
        return;
    }
    // The step in progress has at most 0.05 s left, so the wheel is at rest well before the
    // message comes.
    runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFunc::create([this] { showEndMessage(); })));
}

// Drops a panel in from above and runs lastStep once OK has sent it out again. If the overlay or
// the panel cannot be made, lastStep runs at once, so the flow goes on without a popup. The
// overlay is not removed here; lastStep has to do that.
void SyakkinRoulletScene::showMessage(const std::string& text, const std::function<void()>& lastStep) {
    ModalLayer* overlay = ModalLayer::create();
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!overlay || !panel) {
        if (lastStep) lastStep();
        return;
    }
    addChild(overlay, 5, kTagOverlay);
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    panel->setContentSize(eng::Size(panel->getOriginalSize().width, panel->getOriginalSize().height * 1.2f));
    const eng::Size p = panel->getContentSize();
    // Starts out of sight: with a height of 960 and a panel of 300 the centre is at 1260, so the
    // lower edge is 150 above the top.
    panel->setPosition(v.width / 2, v.height + p.height);
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, eng::Vec2(v.width / 2, v.height / 2))));

    if (eng::Sprite* thug = Util::createFrameSprite("chinpira_1.png")) {
        const eng::Size t = thug->getContentSize();
        thug->setScale(0.8f);
        // The vertical position allows for the 0.8 scale: a picture 100 high is centred at 42 and
        // spans 2 to 82. The horizontal one uses the unscaled width, which leaves a tenth of it
        // free at the right edge.
        thug->setPosition(p.width - t.width / 2, t.height * 0.8f / 2 + 2);
        panel->addChild(thug);
    }
    // Height 0 lets the text wrap and grow downwards; the resulting height then places its top 10
    // below the panel's edge.
    eng::Label* label = eng::Label::createWithSystemFont(text, HomeKit::kFont, 16, eng::Size(p.width - 20, 0),
                                                         eng::TextHAlignment::LEFT);
    label->setTextColor(eng::Color4B::BLACK);
    label->setPosition(p.width / 2, p.height - 10 - label->getContentSize().height / 2);
    panel->addChild(label);

    eng::Menu* menu = eng::Menu::create();
    // lastStep is captured by value, since the caller's reference is gone when the tap comes.
    // Disabling the menu first keeps a second tap during the slide from running lastStep twice.
    eng::MenuItemSprite* ok = Util::createFrameButton("button1.png", [menu, panel, overlay, lastStep](eng::Ref*) {
        Util::playSE("infl.mp3");
        menu->setEnabled(false);
        const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
        panel->runAction(eng::Sequence::create(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, out)),
                                               eng::CallFunc::create([lastStep] {
                                                   if (lastStep) lastStep();
                                               })));
    });
    if (ok) menu->addChild(ok, 0, 1);
    menu->alignItemsHorizontallyWithPadding(10);
    eng::Sprite* measure = Util::createFrameSprite("button4.png");
    menu->setPosition(p.width / 2, measure ? measure->getContentSize().height : 40);
    panel->addChild(menu, 0, kTagButtons);
}

void SyakkinRoulletScene::showStartMessage() {
    showMessage("現在來選擇這次負債的金額\n快按STOP鍵！\n\n小心點選擇負債額喔。", [this] {
        if (eng::Node* overlay = getChildByTag(kTagOverlay)) overlay->removeFromParentAndCleanup(true);
    });
}

void SyakkinRoulletScene::showEndMessage() {
    // The new week began with the cycle itself (saved by STOP).
    const int debt = Util::getSyakin();
    char text[160];
    std::snprintf(text, sizeof(text), "恭喜你這次的負債是\n%d萬元。\n\n還不錯。\n就等你慢慢還了。", debt / 10000);
    showMessage(text, [this] {
        // Once only, also when the message could not be shown.
        if (leaving) return;
        leaving = true;
        Screens::replaceWithFade(screen::kRoom, 2.5f);
        if (eng::Node* overlay = getChildByTag(kTagOverlay)) overlay->removeFromParentAndCleanup(true);
    });
}

/*
 * Asks whether to buy gold wings when they run short, on a panel over a fully transparent layer
 * that swallows touches. Both buttons follow the same path: the buttons are disabled, a sound
 * plays, the panel slides out and the layer removes itself at the end of the slide. Buying also
 * pushes the purchase scene before the slide starts. Further methods format a remaining time and
 * show it on a label.
 */
#include "shop/GoldWingAskLayer.h"

#include <cstdio>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/Screens.h"
#include "shop/BuyScene.h"
#include "shop/ShopKit.h"

GoldWingAskLayer* GoldWingAskLayer::create() {
    return eng::createWith(new (std::nothrow) GoldWingAskLayer(), &GoldWingAskLayer::init);
}

bool GoldWingAskLayer::init() {
    if (!initWithColor(eng::Color4B(0, 0, 0, 0))) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Claiming every touch, together with swallowing, keeps the screen underneath from reacting
    // while the popup is up.
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchMoved = [](eng::Touch*, eng::Event*) {};
    listener->onTouchEnded = [](eng::Touch*, eng::Event*) {};
    listener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    windowSize = eng::Director::getInstance()->getWinSize();

    setContentSize(windowSize);
    eng::Scale9Sprite* panel = ShopKit::dropPanel(this, 1.1f, 1.0f, kTagPanel);
    if (!panel) {
        // Without its panel the popup would only block the screen: it goes at once.
        scheduleOnce([this](float) { removeGoldWingAsk(); }, 0, "remove");
        // Success is reported so that the layer lives until the scheduled removal. Removing it
        // right here would have no effect, as it has no parent yet during init.
        return true;
    }
    const eng::Size p = panel->getContentSize();

    // Stays at the panel's top edge if the icon is missing; otherwise the text lines up with the
    // icon.
    float lineY = p.height;
    if (eng::Sprite* icon = ShopKit::frame("icon_gold.png")) {
        const eng::Size i = icon->getContentSize();
        // Two icon widths left of the middle and three icon heights below the top: with a panel
        // 240 high and an icon 30 high, y is 150.
        icon->setPosition(p.width / 2 - 2 * i.width, p.height - 3 * i.height);
        panel->addChild(icon);
        lineY = icon->getPositionY();
    }
    eng::Label* shortText = ShopKit::label("不足", 18, eng::Color4B::BLACK);
    shortText->setPosition(p.width / 2 + 10, lineY);
    panel->addChild(shortText);
    eng::Label* question = ShopKit::label("要購買嗎？", 18, eng::Color4B::BLACK);
    const float firstBottom = lineY - shortText->getContentSize().height / 2;
    question->setPosition(p.width / 2, firstBottom - question->getContentSize().height);
    panel->addChild(question);

    eng::Menu* buttons = eng::Menu::create({ShopKit::button("button1.png", "購買", [this](eng::Ref*) { openBuyScene(); }),
                                            ShopKit::button("button11.png", "關閉", [this](eng::Ref*) { closeGoldWingAsk(); })});
    buttons->alignItemsHorizontallyWithPadding(20);
    // This sprite is never added to the panel; it only lends its height to place the button row,
    // with 40 used if the frame is missing.
    eng::Sprite* measure = Util::createFrameSprite("button4.png");
    buttons->setPosition(p.width / 2, measure ? measure->getContentSize().height : 40);
    panel->addChild(buttons);
    return true;
}

void GoldWingAskLayer::update(float) {}

void GoldWingAskLayer::openBuyScene() {
    // Disabled first, so that a quick second tap cannot push the purchase scene twice or start a
    // second slide.
    ShopKit::disableButtons(this);
    Util::playSE("infl.mp3");
    if (eng::Scene* scene = Screens::createScene(screen::kGoldWingBuy)) eng::Director::getInstance()->pushScene(scene);
    // The popup leaves whether or not a scene could be made.
    slideOut();
}

void GoldWingAskLayer::closeGoldWingAsk() {
    ShopKit::disableButtons(this);
    Util::playSE("infl.mp3");
    slideOut();
}

void GoldWingAskLayer::slideOut() {
    eng::Node* panel = getChildByTag(kTagPanel);
    // With no panel to animate, no end of slide would ever trigger the removal, so it is done
    // directly.
    if (!panel) {
        removeGoldWingAsk();
        return;
    }
    ShopKit::slideOut(panel, [this] { removeGoldWingAsk(); });
}

void GoldWingAskLayer::removeGoldWingAsk() { removeFromParentAndCleanup(true); }

std::string GoldWingAskLayer::convertSecToHour(int seconds) {
    // Zero and negative times both give a plain "0", without units.
    if (seconds < 1) return "0";
    const int h = seconds / 3600;
    const int m = (seconds % 3600) / 60;
    const int s = seconds % 60;
    char text[64];
    // Hours appear only when there are any, and without padding: 125 gives "02分05秒" and 3725 gives
    // "1時間02分05秒".
    if (h == 0) {
        std::snprintf(text, sizeof(text), "%02d分%02d秒", m, s);
    } else {
        std::snprintf(text, sizeof(text), "%d時間%02d分%02d秒", h, m, s);
    }
    return text;
}

void GoldWingAskLayer::updateSnsPostRemain(float) {
    eng::Node* panel = getChildByTag(kTagPanel);
    if (!panel) return;
    auto* waiting = panel->getChildByTag<eng::Label>(3);
    eng::Node* ready = panel->getChildByTag(4);
    // Both the label tagged 3 and the node tagged 4 must be on the panel; if either is absent,
    // nothing is changed.
    if (!waiting || !ready) return;
    const int remain = Util::getSnsPostRemainTime();
    // The two nodes are shown in turn, never together: under one second left counts as ready,
    // anything more shows the countdown.
    if (remain < 1) {
        ready->setVisible(true);
        waiting->setVisible(false);
        return;
    }
    ready->setVisible(false);
    waiting->setVisible(true);
    waiting->setString("あと" + convertSecToHour(remain) + "後\nにできます");
}

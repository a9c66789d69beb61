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
#include "shop/BuyScene.h"

namespace {

const char* const kFont = "HiraKakuProN-W6";

eng::MenuItemSprite* button(const std::string& frame, const eng::MenuCallback& callback) {
    eng::Sprite* normal = Util::createFrameSprite(frame);
    eng::Sprite* pressed = Util::createFrameSprite(frame, true);
    if (!normal || !pressed) return nullptr;
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

eng::Label* blackLabel(const std::string& text) {
    eng::Label* label = eng::Label::createWithSystemFont(text, kFont, 18);
    label->setTextColor(eng::Color4B::BLACK);
    return label;
}

} // namespace

GoldWingAskLayer* GoldWingAskLayer::create() {
    return eng::createWith(new (std::nothrow) GoldWingAskLayer(), &GoldWingAskLayer::init);
}

bool GoldWingAskLayer::init() {
    if (!initWithColor(eng::Color4B(0, 0, 0, 0))) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchMoved = [](eng::Touch*, eng::Event*) {};
    listener->onTouchEnded = [](eng::Touch*, eng::Event*) {};
    listener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    windowSize = eng::Director::getInstance()->getWinSize();

    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) {
        // Without its panel the popup would only block the screen: it goes at once.
        eng::log("GoldWingAskLayer: no popup panel");
        scheduleOnce([this](float) { removeGoldWingAsk(); }, 0, "remove");
        return true;
    }
    const eng::Size original = panel->getOriginalSize();
    panel->setContentSize(eng::Size(original.width * 1.1f, original.height));
    const eng::Size p = panel->getContentSize();
    panel->setPosition(windowSize.width / 2, windowSize.height + p.height);
    addChild(panel, 1, kTagPanel);
    panel->runAction(eng::EaseBackInOut::create(
        eng::MoveTo::create(0.5f, eng::Vec2(windowSize.width / 2, windowSize.height / 2))));

    float lineY = p.height;
    if (eng::Sprite* icon = Util::createFrameSprite("icon_gold.png")) {
        const eng::Size i = icon->getContentSize();
        icon->setPosition(p.width / 2 - 2 * i.width, p.height - 3 * i.height);
        panel->addChild(icon);
        lineY = icon->getPositionY();
    }
    eng::Label* shortText = blackLabel("不足");
    shortText->setPosition(p.width / 2 + 10, lineY);
    panel->addChild(shortText);
    eng::Label* question = blackLabel("要購買嗎？");
    const float firstBottom = lineY - shortText->getContentSize().height / 2;
    question->setPosition(p.width / 2, firstBottom - question->getContentSize().height);
    panel->addChild(question);

    buttons = eng::Menu::create({button("button1.png", [this](eng::Ref*) { openBuyScene(); }),
                                 button("button11.png", [this](eng::Ref*) { closeGoldWingAsk(); })});
    buttons->alignItemsHorizontallyWithPadding(20);
    eng::Sprite* measure = Util::createFrameSprite("button4.png");
    buttons->setPosition(p.width / 2, measure ? measure->getContentSize().height : 40);
    panel->addChild(buttons);
    return true;
}

void GoldWingAskLayer::update(float) {}

void GoldWingAskLayer::openBuyScene() {
    if (buttons) buttons->setEnabled(false);
    Util::playSE("infl.mp3");
    if (eng::Scene* scene = BuyScene::createScene()) eng::Director::getInstance()->pushScene(scene);
    slideOut();
}

void GoldWingAskLayer::closeGoldWingAsk() {
    if (buttons) buttons->setEnabled(false);
    Util::playSE("infl.mp3");
    slideOut();
}

void GoldWingAskLayer::slideOut() {
    eng::Node* panel = getChildByTag(kTagPanel);
    if (!panel) {
        removeGoldWingAsk();
        return;
    }
    const eng::Vec2 to(panel->getPositionX(), windowSize.height + panel->getContentSize().height);
    panel->runAction(eng::Sequence::create(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, to)),
                                           eng::CallFunc::create([this] { removeGoldWingAsk(); })));
}

void GoldWingAskLayer::removeGoldWingAsk() { removeFromParentAndCleanup(true); }

std::string GoldWingAskLayer::convertSecToHour(int seconds) {
    if (seconds < 1) return "0";
    const int h = seconds / 3600;
    const int m = (seconds % 3600) / 60;
    const int s = seconds % 60;
    char text[64];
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
    if (!waiting || !ready) return;
    const int remain = Util::getSnsPostRemainTime();
    if (remain < 1) {
        ready->setVisible(true);
        waiting->setVisible(false);
        return;
    }
    ready->setVisible(false);
    waiting->setVisible(true);
    waiting->setString("あと" + convertSecToHour(remain) + "後\nにできます");
}

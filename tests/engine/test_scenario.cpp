// A small screen driven end to end: a menu button opens a popup that slides in with back-in-out easing
// over a modal blocker; the popup's button fades to a second screen. State is checked at exact times.
#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Harness.h"
#include "Label.h"
#include "Layer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Transition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

using eng::Vec2;
using testing_support::Harness;

namespace {

enum Tag { kBackground = 1, kOpenMenu = 2, kBlocker = 3, kPanel = 4, kPanelMenu = 5, kTitle = 6, kSecondLabel = 7 };

// A screen that tells when it is destroyed.
class Screen : public eng::Scene {
public:
    static Screen* create(bool* destroyed) {
        Screen* s = new (std::nothrow) Screen();
        s->_destroyed = destroyed;
        if (s->init()) {
            s->autorelease();
            return s;
        }
        delete s;
        return nullptr;
    }
    ~Screen() override {
        if (_destroyed) *_destroyed = true;
    }
    void onEnter() override {
        eng::Scene::onEnter();
        ++enters;
    }
    int enters = 0;

private:
    bool* _destroyed = nullptr;
};

// A full-window layer that claims and swallows every touch.
eng::LayerColor* makeBlocker(int* touches) {
    auto* blocker = eng::LayerColor::create(eng::Color4B(0, 0, 0, 100));
    auto listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [touches](eng::Touch*, eng::Event*) { ++*touches; return true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, blocker);
    return blocker;
}

eng::MenuItemSprite* frameButton(const char* frame, const eng::MenuCallback& callback) {
    auto* normal = eng::Sprite::createWithSpriteFrameName(frame);
    auto* pressed = eng::Sprite::createWithSpriteFrameName(frame);
    pressed->setColor(eng::Color3B(100, 100, 100));
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

class MenuScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts1.plist"));
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pre_parts.plist"));
        first = Screen::create(&firstDestroyed);
        auto* background = eng::Layer::create();
        first->addChild(background, 0, kBackground);
        auto below = eng::EventListenerTouchOneByOne::create();
        below->onTouchBegan = [this](eng::Touch*, eng::Event*) { ++backgroundTouches; return true; };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, background);

        auto* open = frameButton("button14.png", [this](eng::Ref*) { ++openTaps; showPopup(); });
        auto* menu = eng::Menu::create({open});
        menu->setPosition(Vec2(160, 100));
        background->addChild(menu, 1, kOpenMenu);
        h.run(first);
    }

    void showPopup() {
        auto* background = first->getChildByTag(kBackground);
        auto* blocker = makeBlocker(&blockerTouches);
        background->addChild(blocker, 5, kBlocker);
        auto* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
        ph = panel->getContentSize().height;
        panel->setPosition(Vec2(160, 480 + ph));
        blocker->addChild(panel, 1, kPanel);
        panel->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, Vec2(160, 240))));
        auto* title = eng::Label::createWithSystemFont("要退出遊戲嗎？", "HiraKakuProN-W6", 16);
        title->setPosition(Vec2(panel->getContentSize().width / 2, ph * 0.75f));
        panel->addChild(title, 1, kTitle);
        auto* go = frameButton("pre_button_ok.png", [this](eng::Ref*) {
            ++goTaps;
            second = Screen::create(nullptr);
            auto* label = eng::Label::createWithSystemFont("second", "Helvetica", 20);
            label->setPosition(Vec2(160, 240));
            second->addChild(label, 0, kSecondLabel);
            eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, second));
        });
        auto* menu = eng::Menu::create({go});
        menu->setPosition(Vec2(panel->getContentSize().width / 2, ph / 4));
        panel->addChild(menu, 1, kPanelMenu);
    }

    static double backInOut(double t) {
        const double o = 1.70158 * 1.525;
        double x = t * 2;
        if (x < 1) return x * x * ((o + 1) * x - o) / 2;
        x -= 2;
        return x * x * ((o + 1) * x + o) / 2 + 1;
    }

    Harness h;
    Screen* first = nullptr;
    Screen* second = nullptr;
    bool firstDestroyed = false;
    float ph = 0;
    int backgroundTouches = 0, blockerTouches = 0, openTaps = 0, goTaps = 0;
};

TEST_F(MenuScenarioTest, PopupOverABlockerThenAFadeToTheSecondScreen) {
    // The screen as built.
    ASSERT_NE(nullptr, h.find({kBackground, kOpenMenu}));
    EXPECT_EQ(nullptr, h.find({kBackground, kBlocker}));
    std::string dump = h.dump();
    EXPECT_NE(std::string::npos, dump.find("Menu tag=2 z=1 pos=(160,100)")) << dump;
    EXPECT_NE(std::string::npos, dump.find("frame=\"button14.png\"")) << dump;

    // The button opens the popup.
    auto* openItem = h.find({kBackground, kOpenMenu})->getChildren().at(0);
    h.tap(openItem);
    ASSERT_EQ(1, openTaps);
    EXPECT_EQ(0, backgroundTouches);
    eng::Node* panel = h.find({kBackground, kBlocker, kPanel});
    ASSERT_NE(nullptr, panel);
    ASSERT_GT(ph, 0);
    const float startY = 480 + ph;
    EXPECT_FLOAT_EQ(startY, panel->getPositionY());
    EXPECT_EQ("要退出遊戲嗎？", h.labelText({kBackground, kBlocker, kPanel, kTitle}));

    // The slide: back-in-out first rises above its start, then crosses the middle at half time.
    h.step(6);   // 0.1 s
    EXPECT_NEAR(startY + (240 - startY) * backInOut(0.2), panel->getPositionY(), 1e-3);
    EXPECT_GT(panel->getPositionY(), startY);
    h.step(9);   // 0.25 s
    EXPECT_NEAR((startY + 240) / 2, panel->getPositionY(), 1e-3);
    h.step(9);   // 0.4 s: overshoots below its end before settling
    EXPECT_LT(panel->getPositionY(), 240);
    h.step(6);   // 0.5 s
    EXPECT_FLOAT_EQ(240, panel->getPositionY());
    EXPECT_EQ(0u, panel->getNumberOfRunningActions());

    // The blocker takes every touch: the button under it and the bare background get nothing.
    EXPECT_TRUE(h.tapWhere(openItem));
    h.tap(Vec2(10, 470));
    EXPECT_EQ(1, openTaps);
    EXPECT_EQ(0, backgroundTouches);
    EXPECT_EQ(2, blockerTouches);

    // The popup's button fades to the second screen: 1 s; the second screen enters at once and shows from
    // half time, the first leaves at the end.
    h.tap(h.find({kBackground, kBlocker, kPanel, kPanelMenu})->getChildren().at(0));
    ASSERT_EQ(1, goTaps);
    EXPECT_EQ(first, h.scene());   // takes effect at the next frame
    h.step();
    EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
    EXPECT_EQ(1, second->enters);
    EXPECT_TRUE(first->isRunning());

    h.tap(Vec2(10, 470));   // no touch reaches a scene during the fade
    EXPECT_EQ(2, blockerTouches);

    auto* fade = dynamic_cast<eng::TransitionFade*>(h.scene());
    ASSERT_NE(nullptr, fade);
    h.step(28);   // 29 frames into the fade: the first screen still shows
    EXPECT_FALSE(fade->isInSceneShown());
    h.step();     // 30 frames, half time: the second screen shows, the first still runs behind the cover
    EXPECT_TRUE(fade->isInSceneShown());
    EXPECT_EQ(1, second->enters);
    EXPECT_TRUE(first->isRunning());
    EXPECT_FALSE(firstDestroyed);   // released only when the fade ends

    h.step(29);   // 59 frames
    EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
    EXPECT_FALSE(firstDestroyed);
    h.step();     // 60 frames: the fade is over
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
    EXPECT_EQ(second, h.scene());
    EXPECT_EQ("second", h.labelText({kSecondLabel}));
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(1, second->enters);
}

} // namespace

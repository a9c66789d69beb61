// A small screen as the game builds them: a button with the press bounce behind an input blocker, a popup
// that slides in with back-in-out easing over a modal backdrop, and a fade to a second screen; the state
// is checked at exact times.
#include "test_node_fixture.h"

using namespace eng;
using scenetest::ProbeScene;
using scenetest::SceneTest;

namespace {

constexpr int kBlockerTag = 7;
constexpr int kPopupTag = 13;
constexpr int kPanelTag = 10;

// A full-window layer that claims and swallows every touch.
LayerColor* makeBlocker(uint8_t opacity) {
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, opacity));
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
    return layer;
}

// Claims touches that begin inside the node; calls `action` when they end.
void makeTappable(Node* node, std::function<void()> action) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch* touch, Event* event) {
        Node* target = event->getCurrentTarget();
        Vec2 local = target->convertToNodeSpace(touch->getLocation());
        Size size = target->getContentSize();
        return Rect(0, 0, size.width, size.height).containsPoint(local);
    };
    listener->onTouchEnded = [action](Touch*, Event*) { action(); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

FiniteTimeAction* pressBounce() {
    auto once = [] {
        return Sequence::create(ScaleTo::create(0.1f, 1.03f), ScaleTo::create(0.1f, 0.97f), ScaleTo::create(0.1f, 1.0f));
    };
    return Sequence::create(once(), once());
}

class DirectorScenarioTest : public SceneTest {
protected:
    void tapAt(const Vec2& point) {
        dispatcher()->touchBegan(1, point);
        dispatcher()->touchEnded(1, point);
    }
};

} // namespace

TEST_F(DirectorScenarioTest, ButtonPopupAndFadeAtExactTimes) {
    int firstDestroyed = 0;
    ProbeScene* first = ProbeScene::create(&firstDestroyed);
    Layer* screen = Layer::create();
    first->addChild(screen);
    LayerColor* button = LayerColor::create(Color4B::WHITE, 100, 40);
    button->setIgnoreAnchorPointForPosition(false);
    button->setPosition(160, 100);
    screen->addChild(button, 5);
    ProbeScene* second = nullptr;

    int presses = 0, popupTaps = 0;
    makeTappable(button, [&] {
        ++presses;
        screen->addChild(makeBlocker(0), 999, kBlockerTag);
        button->runAction(Sequence::create(pressBounce(), CallFunc::create([&] {
            LayerColor* popup = makeBlocker(100);
            screen->addChild(popup, 1000, kPopupTag);
            LayerColor* panel = LayerColor::create(Color4B::WHITE, 200, 100);
            panel->setIgnoreAnchorPointForPosition(false);
            panel->setPosition(160, 568 + 100);
            popup->addChild(panel, 1, kPanelTag);
            panel->runAction(EaseBackInOut::create(MoveTo::create(0.5f, Vec2(160, 284))));
            makeTappable(panel, [&] {
                ++popupTaps;
                second = ProbeScene::create();
                director()->replaceScene(TransitionFade::create(1.0f, second));
            });
            screen->removeChildByTag(kBlockerTag);
        })));
    });

    director()->runWithScene(first);
    step();
    tapAt(Vec2(160, 100));
    EXPECT_EQ(presses, 1);
    ASSERT_NE(screen->getChildByTag(kBlockerTag), nullptr);

    advance(0.15);   // half-way into the second step of the bounce
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-3f);
    tapAt(Vec2(160, 100));   // swallowed by the blocker
    EXPECT_EQ(presses, 1);

    advance(0.45 - 1.0 / 60.0);
    EXPECT_EQ(screen->getChildByTag(kPopupTag), nullptr);
    step();   // 0.6 s: the bounce is over, the popup opens
    EXPECT_EQ(button->getScale(), 1.0f);
    EXPECT_EQ(screen->getChildByTag(kBlockerTag), nullptr);
    Node* popup = screen->getChildByTag(kPopupTag);
    ASSERT_NE(popup, nullptr);
    Node* panel = popup->getChildByTag(kPanelTag);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPositionY(), 668);

    advance(0.25);   // half-way the back-in-out passes the middle of the way
    EXPECT_NEAR(panel->getPositionY(), (668.0f + 284.0f) / 2, 1e-3f);
    tapAt(Vec2(160, 100));   // the backdrop takes the tap meant for the button below
    EXPECT_EQ(presses, 1);
    advance(0.25);   // 1.1 s after the tap: arrived
    EXPECT_EQ(panel->getPosition(), Vec2(160, 284));
    EXPECT_EQ(panel->getNumberOfRunningActions(), 0u);

    tapAt(Vec2(160, 284));   // on the panel
    EXPECT_EQ(popupTaps, 1);
    ASSERT_NE(second, nullptr);
    step();   // the fade takes over: the second screen enters now, the first still shows
    EXPECT_TRUE(director()->isInTransition());
    EXPECT_TRUE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    auto* fade = static_cast<TransitionFade*>(director()->getRunningScene());
    advance(0.5 - 2.0 / 60.0);
    EXPECT_FALSE(fade->isInSceneShown());
    step();   // 0.5 s into the fade: black, the second screen shows from here
    EXPECT_TRUE(fade->isInSceneShown());
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(firstDestroyed, 0);
    advance(0.5 - 1.0 / 60.0);
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(firstDestroyed, 0);
    step();   // 1 s: the first screen leaves and goes
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_EQ(second->transitionFinished, 1);
    EXPECT_EQ(firstDestroyed, 1);
}

// Touches as a person makes them: a finger lands on the visible screen only, and a finger put on a node
// touches the centre of its part on the screen, only where the node is shown on top and takes the touch.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ClippingNode.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Finger.h"
#include "Harness.h"
#include "test_touch_fixture.h"
#include "Label.h"
#include "Layer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"

using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Rect;
using eng::Sprite;
using eng::Vec2;
using testing_support::Harness;

namespace {

Sprite* box(float w, float h) { return touchtest::plainBox(w, h); }

// A 320 x 480 screen: a background that hears every touch without swallowing it (like a room's own
// listener), and a menu whose button (80 x 40) sits at (100, 100).
class FingerTest : public ::testing::Test {
public:
    void SetUp() override { build(); }
    // Runs from SetUp and again for each row of the table below, since gtest calls SetUp only once
    // per test. It zeroes the counters and replaces the scene, so a button moved or a layer added
    // by one row cannot affect the next.
    void build() {
        fired = backgroundTouches = 0;
        scene = eng::Scene::create();
        background = eng::Layer::create();
        scene->addChild(background, 0);
        auto* hears = eng::EventListenerTouchOneByOne::create();
        // Returning true claims the touch. The count lets a test tell a touch that was never sent,
        // or was swallowed above, from one that reached the bottom of the scene.
        hears->onTouchBegan = [this](eng::Touch*, eng::Event*) { ++backgroundTouches; return true; };
        events()->addEventListenerWithSceneGraphPriority(hears, background);
        button = MenuItemSprite::create(box(80, 40), nullptr, [this](eng::Ref*) { ++fired; });
        button->setPosition(Vec2(100, 100));
        menu = Menu::create({button});
        // With the menu at the origin, a button's position is also its position on the screen,
        // which the expected points and the 320 x 480 limits below rely on.
        menu->setPosition(Vec2(0, 0));
        scene->addChild(menu, 1);
        h.run(scene);
    }
    static eng::EventDispatcher* events() { return eng::Director::getInstance()->getEventDispatcher(); }
    eng::LayerColor* blocker(float x, float y, float w, float hgt) {
        return touchtest::touchTaker(scene, Rect(x, y, w, hgt), 5, Node::INVALID_TAG);
    }

    Harness h;
    eng::Scene* scene = nullptr;
    eng::Layer* background = nullptr;
    Menu* menu = nullptr;
    MenuItemSprite* button = nullptr;
    int fired = 0, backgroundTouches = 0;
};

TEST_F(FingerTest, ATouchOnANodeLandsOnlyWhereAPersonCouldMakeIt) {
    // One row: setUp alters the freshly built scene and returns the node to touch. A null refusal
    // means the tap must succeed and fire the button once; otherwise the tap must fail with a
    // reason containing that text.
    struct Case {
        const char* what;
        std::function<Node*(FingerTest&)> setUp;   // returns the node to touch
        const char* refusal;                       // part of the reason; null: the touch is made
        Vec2 at;                                   // where a made touch lands
    };
    const Case cases[] = {
        {"a button on the screen", [](FingerTest& t) { return t.button; }, nullptr, Vec2(100, 100)},
        {"a button partly off the screen: the middle of its part on it",
         [](FingerTest& t) { t.button->setPosition(Vec2(300, 100)); return t.button; }, nullptr, Vec2(290, 100)},
        {"a button under a text", [](FingerTest& t) {
             // The label lies over the button's centre, yet it neither takes the touch nor counts
             // as hiding the button, unlike the opaque picture in a later row.
             auto* text = eng::Label::createWithSystemFont("ABC", "Helvetica", 30);
             text->setPosition(Vec2(100, 100));
             t.scene->addChild(text, 5);
             return t.button;
         }, nullptr, Vec2(100, 100)},
        {"a button under a clear layer that takes no touch", [](FingerTest& t) {
             t.scene->addChild(eng::LayerColor::create(eng::Color4B(0, 0, 0, 0)), 5);
             return t.button;
         }, nullptr, Vec2(100, 100)},
        {"a picture inside the button", [](FingerTest& t) {
             // The button is 80 x 40, so (40, 20) is its middle and the mark's centre falls on
             // (100, 100). The mark has no callback of its own; touching it has to fire the button
             // around it.
             Sprite* mark = box(20, 20);
             mark->setPosition(Vec2(40, 20));
             t.button->addChild(mark, 1);
             return static_cast<Node*>(mark);
         }, nullptr, Vec2(100, 100)},
        {"a button off the screen", [](FingerTest& t) { t.button->setPosition(Vec2(400, 100)); return t.button; },
         "lies outside the screen (0,0)-(320,480)", Vec2()},
        {"a button under a blocker", [](FingerTest& t) { t.blocker(0, 0, 320, 480); return t.button; },
         "the touch was taken by LayerColor", Vec2()},
        {"a button under an opaque picture", [](FingerTest& t) {
             // The bar spans 40..160 x 90..110 and the button 60..140 x 80..120. Strips of the
             // button stay visible above and below, but its centre is covered, and that is where
             // the finger would land.
             Sprite* bar = box(120, 20);
             bar->setPosition(Vec2(100, 100));
             t.scene->addChild(bar, 5, 44);
             return t.button;
         }, "hidden under Sprite 44", Vec2()},
        {"a hidden button", [](FingerTest& t) { t.button->setVisible(false); return t.button; }, "not shown",
         Vec2()},
        {"a button under another button of its menu", [](FingerTest& t) {
             // Both buttons belong to one menu, so knowing which menu takes the touch is not
             // enough: the refusal must come from which item lies on top.
             auto* other = MenuItemSprite::create(box(80, 40), nullptr, [](eng::Ref*) {});
             other->setPosition(Vec2(100, 100));
             t.menu->addChild(other, 1);
             return t.button;
         }, "hidden under Sprite", Vec2()},
        {"a button under a bare touch area of its menu", [](FingerTest& t) {
             // A plain MenuItem with only a size shows no picture, so it cannot hide the button,
             // but it does take the touch. Hence the reason says "taken by" and not "hidden
             // under".
             auto* area = eng::MenuItem::create([](eng::Ref*) {});
             area->setContentSize(eng::Size(80, 40));
             area->setPosition(Vec2(100, 100));
             area->setTag(9);
             t.menu->addChild(area, 1);
             return t.button;
         }, "the touch was taken by MenuItem [1]/9", Vec2()},
        {"a button clipped away", [](FingerTest& t) {
             // The clip leaves y 200..300 visible while the button spans y 80..120, so no part of
             // it remains to be touched, although it lies within the screen.
             auto* clip = eng::ClippingRectangleNode::create(Rect(0, 200, 320, 100));
             // Removing the menu drops the scene's reference to it. The extra retain keeps it
             // alive until the clipping node holds it, and the release below gives that extra
             // reference back.
             t.menu->retain();
             t.menu->removeFromParentAndCleanup(false);
             clip->addChild(t.menu);
             t.menu->release();
             t.scene->addChild(clip, 1);
             return t.button;
         }, "lies outside the area it is clipped to (0,200)-(320,300)", Vec2()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        Node* target = c.setUp(*this);
        h.step();
        std::string why;
        const bool made = eng::finger::tap(target, 0, why);
        if (!c.refusal) {
            EXPECT_TRUE(made) << why;
            EXPECT_EQ(1, fired);
            // Each row uses touch id 0, so a finger still down here would disturb the next row.
            EXPECT_EQ(0u, events()->getActiveTouchCount());
            continue;
        }
        EXPECT_FALSE(made);
        EXPECT_NE(std::string::npos, why.find(c.refusal)) << why;
        EXPECT_EQ(0, fired);
        EXPECT_EQ(0u, events()->getActiveTouchCount());   // no finger left down
    }
}

TEST_F(FingerTest, TheTouchLandsInTheMiddleOfThePartOnTheScreen) {
    // The screen cuts the box to 260..320 x 450..480, whose middle is (290, 465). The button's own
    // centre, (300, 470), would be a different point, so the test tells the two rules apart.
    button->setPosition(Vec2(300, 470));   // its box 260..340 x 450..490
    Vec2 at;
    std::string why;
    ASSERT_TRUE(eng::finger::putDown(button, 0, at, why)) << why;
    EXPECT_EQ(Vec2(290, 465), at);
    // putDown leaves the finger down and reports its point in at. The touch must be ended with the
    // same id, and only that release fires the button.
    events()->touchEnded(0, at);
    EXPECT_EQ(1, fired);
}

TEST_F(FingerTest, TheHarnessFailsATestThatTouchesWhereNoFingerCan) {
    // EXPECT_NONFATAL_FAILURE passes only if the statement raises exactly one non-fatal failure
    // containing the text, so the harness's own complaint is what is being tested here.
    EXPECT_NONFATAL_FAILURE(h.tap(Vec2(330, 10)), "the point (330,10) lies outside the screen (0,0)-(320,480)");
    EXPECT_NONFATAL_FAILURE(h.drag(Vec2(10, 10), Vec2(10, 500)), "the point (10,500) lies outside the screen");
    // The refused drag starts at (10, 10), a valid point. A count of zero shows that its far end
    // was checked before any finger went down.
    EXPECT_EQ(0, backgroundTouches);
    blocker(0, 0, 320, 480);
    h.step();
    // Starts as true so that the false expected below can only come from the call.
    bool made = true;
    EXPECT_NONFATAL_FAILURE(made = h.tap(button), "taken by LayerColor");
    EXPECT_FALSE(made);
    EXPECT_EQ(0, fired);
    // Where the button lies, a finger lands on the blocker.
    EXPECT_TRUE(h.tapWhere(button));
    EXPECT_EQ(0, fired);
    // The background hears touches that nothing above swallows, so zero shows that the blocker
    // kept this one to itself.
    EXPECT_EQ(0, backgroundTouches);
}

TEST_F(FingerTest, ThePressAndTheDragOfANodeFollowTheRuleToo) {
    button->setPosition(Vec2(400, 100));
    bool made = true;
    EXPECT_NONFATAL_FAILURE(made = h.press(button), "lies outside the screen");
    EXPECT_FALSE(made);
    EXPECT_EQ(0u, events()->getActiveTouchCount());
    button->setPosition(Vec2(100, 100));
    // The second argument is an offset, not a target: (100, 100) + (0, 400) gives (100, 500),
    // above the screen's top at 480.
    EXPECT_NONFATAL_FAILURE(made = h.dragFrom(button, Vec2(0, 400)), "the point (100,500) lies outside the screen");
    EXPECT_FALSE(made);
    // The drag ends at (105, 105), still inside the button's 60..140 x 80..120, so letting go
    // fires it. The total of one also shows that the refused attempts fired nothing.
    EXPECT_TRUE(h.dragFrom(button, Vec2(5, 5)));
    EXPECT_EQ(1, fired);
}

TEST(TouchProbe, MenusEditBoxesAndPlainListenersSayWhoWouldTakeATouch) {
    Harness h;
    auto* scene = eng::Scene::create();
    auto* layer = eng::Layer::create();
    scene->addChild(layer);
    int began = 0;
    auto* plain = eng::EventListenerTouchOneByOne::create();
    plain->onTouchBegan = [&began](eng::Touch*, eng::Event*) { ++began; return true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(plain, layer);
    auto* item = MenuItemSprite::create(box(80, 40), nullptr, [](eng::Ref*) {});
    item->setPosition(Vec2(100, 100));
    auto* menu = Menu::create({item});
    menu->setPosition(Vec2(0, 0));
    scene->addChild(menu, 1);
    h.run(scene);
    auto* events = eng::Director::getInstance()->getEventDispatcher();
    // On the item: the menu would take it and swallow it.
    auto offers = events->probeTouch(Vec2(100, 100));
    // The layer's listener is absent from the list because the menu in front would swallow the
    // touch before it got there. ASSERT also guards the indexing that follows.
    ASSERT_EQ(1u, offers.size());
    EXPECT_EQ(menu, offers[0].listener->getAssociatedNode());
    EXPECT_TRUE(offers[0].claims);
    // Beside it: the menu would not, the layer would.
    offers = events->probeTouch(Vec2(250, 300));
    // Offers run from front to back, and a listener that declines is still listed. The menu
    // therefore comes first with claims false, and the layer behind it second.
    ASSERT_EQ(2u, offers.size());
    EXPECT_FALSE(offers[0].claims);
    EXPECT_EQ(layer, offers[1].listener->getAssociatedNode());
    EXPECT_TRUE(offers[1].claims);
    EXPECT_EQ(0, began);   // nothing was delivered
    EXPECT_EQ(nullptr, menu->getSelectedItem());
    // A touch that is down names its claimers.
    events->touchBegan(3, Vec2(250, 300));
    ASSERT_EQ(1u, events->getTouchClaimers(3).size());
    EXPECT_EQ(plain, events->getTouchClaimers(3)[0]);
    events->touchEnded(3, Vec2(250, 300));
    EXPECT_TRUE(events->getTouchClaimers(3).empty());
}

} // namespace

// Menus of sprite items: which touches a menu claims, what the items show, when they fire, layout.
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Harness.h"
#include "test_touch_fixture.h"
#include "Label.h"
#include "Log.h"
#include "Layer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Rect;
using eng::Sprite;
using eng::Vec2;
using testing_support::Harness;

namespace {

Sprite* box(float w, float h) { return touchtest::plainBox(w, h); }

// Fixture for the touch tests. A background listener under the menu counts the touches that get
// past it, and `fired` records the sender of an item's callback, so a test tells the outcomes
// apart: claimed and fired, claimed but not fired, or passed on to the background.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        // A listener below the menu that claims everything: shows whether the menu swallowed a touch.
        auto below = eng::EventListenerTouchOneByOne::create();
        // Returning true claims the touch, but what the tests read is the counter: it rises just
        // when nothing above took the touch first.
        below->onTouchBegan = [this](eng::Touch*, eng::Event*) { ++belowBegan; return true; };
        background = eng::Layer::create();
        scene->addChild(background, 0);
        // The listener takes its place in the touch order from `background`, which sits at z 0.
        // The menu goes in at z 1 and so is asked first; with the two swapped, `belowBegan` would
        // count touches on the item too.
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, background);

        normal = box(40, 20);
        selected = box(40, 20);
        disabled = box(40, 20);
        item = MenuItemSprite::create(normal, selected, disabled, [this](eng::Ref* sender) { fired.push_back(sender); });
        menu = Menu::create({item});
        menu->setPosition(Vec2(100, 100));   // the item's centre: (100, 100), its box 80..120 x 90..110
        scene->addChild(menu, 1);
        h.run(scene);
    }

    // The harness is constructed with the fixture, so it is there before SetUp creates any node.
    // The node pointers below it are plain observers and own nothing.
    Harness h;
    eng::Scene* scene = nullptr;
    eng::Layer* background = nullptr;
    Menu* menu = nullptr;
    MenuItemSprite* item = nullptr;
    Sprite* normal = nullptr;
    Sprite* selected = nullptr;
    Sprite* disabled = nullptr;
    // Senders are compared by address and not dereferenced, so an entry may outlive its item or be
    // null.
    std::vector<eng::Ref*> fired;
    int belowBegan = 0;
};

TEST_F(MenuTest, TapOnItemFiresWithTheItemAndIsSwallowed) {
    h.tap(Vec2(100, 100));
    ASSERT_EQ(1u, fired.size());
    EXPECT_EQ(item, fired[0]);
    EXPECT_EQ(0, belowBegan);
}

TEST_F(MenuTest, TouchOutsideEveryItemIsNotClaimed) {
    // The item's right edge is x = 120, so 121.5 misses it by 1.5 points while staying at its mid
    // height.
    h.tap(Vec2(121.5f, 100));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(1, belowBegan);
}

TEST_F(MenuTest, ItemEdgesCount) {
    // The two taps hit opposite corners, lower left and upper right, which together cover all four
    // edges. A strict comparison on any one side would lose a tap.
    h.tap(Vec2(80, 90));
    h.tap(Vec2(120, 110));
    EXPECT_EQ(2u, fired.size());
}

TEST_F(MenuTest, SelectedImageShowsOnlyWhileTheFingerIsOnTheItem) {
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(selected->isVisible());
    EXPECT_FALSE(disabled->isVisible());

    h.press(Vec2(100, 100));
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(selected->isVisible());
    EXPECT_FALSE(normal->isVisible());

    h.touchMove(Vec2(200, 200));   // off the item
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(normal->isVisible());

    h.touchMove(Vec2(105, 101));   // back on it
    EXPECT_TRUE(selected->isVisible());
    // The last move left the finger at (105, 101), inside the box, so this release fires despite
    // the earlier trip outside. Leaving the item does not end the touch.
    h.release();
    EXPECT_EQ(1u, fired.size());
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(normal->isVisible());
}

TEST_F(MenuTest, ReleaseOffTheItemDoesNotFire) {
    h.press(Vec2(100, 100));
    h.touchMove(Vec2(200, 200));
    h.touchUp(Vec2(200, 200));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(0, belowBegan);   // the touch stayed the menu's
}

TEST_F(MenuTest, CancelUnselectsWithoutFiring) {
    h.press(Vec2(100, 100));
    ASSERT_TRUE(item->isSelected());
    // The finger is still over the item here, so it is the cancel itself, not the position, that
    // keeps the callback from running.
    h.cancel();
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(normal->isVisible());
    EXPECT_TRUE(fired.empty());
}

TEST_F(MenuTest, DisabledItemIsNotClaimedAndShowsItsDisabledImage) {
    item->setEnabled(false);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(normal->isVisible());
    h.tap(Vec2(100, 100));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(1, belowBegan);

    // The item drops its disabled image, so the fixture's `disabled` pointer must not be used from
    // here on.
    item->setDisabledImage(nullptr);   // without a disabled image the normal one stands in
    EXPECT_TRUE(normal->isVisible());
    item->setEnabled(true);
    h.tap(Vec2(100, 100));
    // The count is one, not two: the tap made while the item was disabled has not been stored up.
    EXPECT_EQ(1u, fired.size());
}

TEST_F(MenuTest, HiddenMenuAncestorOrItemClaimsNothing) {
    struct Case { const char* what; Node* node; };
    Node* holder = Node::create();
    // This reference keeps the menu alive between its two parents. It has to leave the scene
    // first, because addChild refuses a child that already has a parent; once `holder` owns it,
    // the extra reference is given back.
    menu->retain();
    menu->removeFromParentAndCleanup(false);
    holder->addChild(menu);
    menu->release();
    scene->addChild(holder, 1);   // holder runs, and the menu with it
    // Each row hides one node, taps the same point and shows the node again, so a row tests one
    // hidden node at a time. `belowBegan` restarts per row; `fired` need not, as it must stay
    // empty until the final tap.
    for (Case c : {Case{"menu", menu}, Case{"ancestor", holder}, Case{"item", item}}) {
        SCOPED_TRACE(c.what);
        belowBegan = 0;
        c.node->setVisible(false);
        h.tap(Vec2(100, 100));
        EXPECT_TRUE(fired.empty());
        EXPECT_EQ(1, belowBegan);
        c.node->setVisible(true);
    }
    h.tap(Vec2(100, 100));
    EXPECT_EQ(1u, fired.size());
}

TEST_F(MenuTest, DisabledMenuClaimsNothing) {
    // The item itself stays enabled and visible, so the menu's own flag alone must turn the touch
    // away.
    menu->setEnabled(false);
    h.tap(Vec2(100, 100));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(1, belowBegan);
}

TEST_F(MenuTest, ChildrenOfAnImageShowAndHideWithIt) {
    auto* badge = box(5, 5);
    normal->addChild(badge);
    h.press(Vec2(100, 100));
    // The badge keeps its own flag; what hides it is its image.
    EXPECT_FALSE(normal->isVisible());
    // isVisible() answers for the node's own flag and not for its ancestors, so true here does not
    // mean the badge is drawn.
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(normal, badge->getParent());
    h.release();
    EXPECT_TRUE(normal->isVisible());
}

TEST_F(MenuTest, ReplacedImageKeepsTheItemWorking) {
    auto* other = box(60, 30);
    normal->retain();   // the item lets its old image go
    item->setNormalImage(other);
    EXPECT_EQ(other, item->getNormalImage());
    EXPECT_EQ(nullptr, normal->getParent());
    normal->release();
    EXPECT_FLOAT_EQ(60, item->getContentSize().width);
    // The old box ended at x = 120, so a tap at 129 fires only if the hit test uses the size taken
    // from the new image.
    h.tap(Vec2(129, 100));   // inside the wider item: 70..130
    EXPECT_EQ(1u, fired.size());
}

TEST_F(MenuTest, CallbackMayRemoveItsOwnMenu) {
    // The callback removes the menu that is calling it, then goes on to use its captured `this`.
    // The item and its stored function must therefore last until the call returns. It records null
    // because nothing needs the sender afterwards.
    item->setCallback([this](eng::Ref*) { menu->removeFromParentAndCleanup(true); fired.push_back(nullptr); });
    h.tap(Vec2(100, 100));
    h.step();
    EXPECT_EQ(1u, fired.size());
    EXPECT_EQ(1u, scene->getChildrenCount());   // only the background is left
    // With the menu gone this tap reaches the background. `belowBegan` ends at 1 because the first
    // tap was still swallowed.
    h.tap(Vec2(100, 100));
    EXPECT_EQ(1u, fired.size());
    EXPECT_EQ(1, belowBegan);
}

TEST_F(MenuTest, ScaledItemIsHitOnItsScaledBox) {
    item->setScale(2.0f);   // 80 x 40 around (100, 100)
    // The scaled box spans 60..140 x 80..120. The point lies one unit inside its upper right
    // corner and well outside the unscaled 80..120 x 90..110.
    h.tap(Vec2(139, 119));
    EXPECT_EQ(1u, fired.size());
}

TEST_F(MenuTest, TopmostOfOverlappingItemsWins) {
    std::vector<int> order;
    auto* first = MenuItemSprite::create(box(40, 40), nullptr, [&](eng::Ref*) { order.push_back(1); });
    auto* second = MenuItemSprite::create(box(40, 40), nullptr, [&](eng::Ref*) { order.push_back(2); });
    // Both items sit at the menu's origin with equal z, so the one added later is on top. The
    // result {2} also shows that the item beneath does not fire as well.
    Menu* m = Menu::create({first, second});
    m->setPosition(Vec2(200, 300));
    scene->addChild(m, 2);
    h.step();
    h.tap(Vec2(200, 300));
    EXPECT_EQ(std::vector<int>({2}), order);
}

TEST(MenuLayout, DefaultPositionIsTheMiddleOfTheWindow) {
    Harness h;
    Menu* m = Menu::create();
    // Half of the harness's 320 x 480 window. As the menu ignores its anchor, this point is the
    // origin its items are placed around.
    EXPECT_EQ(Vec2(160, 240), m->getPosition());
    EXPECT_TRUE(m->isIgnoreAnchorPointForPosition());
}

TEST(MenuLayout, AlignInARowOrAColumnAroundTheOrigin) {
    Harness h;
    auto* a = MenuItemSprite::create(box(40, 20), nullptr);
    auto* b = MenuItemSprite::create(box(60, 30), nullptr);
    Menu* m = Menu::create({a, b});

    // The row starts at -55: a's centre is -55 + 20 = -35, b starts at -55 + 40 + 10 = -5, and its
    // centre is -5 + 30 = 25.
    m->alignItemsHorizontallyWithPadding(10);   // 40 + 10 + 60 = 110 wide, centred on 0
    EXPECT_EQ(Vec2(-35, 0), a->getPosition());
    EXPECT_EQ(Vec2(25, 0), b->getPosition());

    // The column starts at the top, y = 30: a's centre is 30 - 10 = 20, b's top is 30 - 20 - 10 =
    // 0, and its centre is -15. The x values of the earlier row must be reset to 0.
    m->alignItemsVerticallyWithPadding(10);     // 20 + 10 + 30 = 60 high, first on top
    EXPECT_EQ(Vec2(0, 20), a->getPosition());
    EXPECT_EQ(Vec2(0, -15), b->getPosition());

    m->alignItemsHorizontally();                // default padding 5
    EXPECT_EQ(Vec2(-32.5f, 0), a->getPosition());
    EXPECT_EQ(Vec2(22.5f, 0), b->getPosition());
}

TEST(MenuItemSpriteTest, NeedsANormalImage) {
    Harness h;
    // A selected image does not make up for the missing normal one: create() returns null instead
    // of an item without a size.
    EXPECT_EQ(nullptr, MenuItemSprite::create(nullptr, box(1, 1)));
}

TEST(MenuItemSpriteTest, ItemTakesTheNormalImagesSizeAndCentresOnItsPosition) {
    Harness h;
    auto* item = MenuItemSprite::create(box(40, 20), nullptr);
    EXPECT_FLOAT_EQ(40, item->getContentSize().width);
    EXPECT_FLOAT_EQ(20, item->getContentSize().height);
    EXPECT_EQ(Vec2(0.5f, 0.5f), item->getAnchorPoint());
    EXPECT_EQ(Vec2(0, 0), item->getNormalImage()->getPosition());
    // Without a selected image the normal one shows while selected.
    item->selected();
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_EQ(item->getNormalImage(), item->getShownImage());
}

} // namespace

namespace {

TEST_F(MenuTest, SecondFingerIsRefusedWhileOneIsHeld) {
    h.touchDown(Vec2(100, 100), 0);
    // This point is on the item as well, so the refusal comes from the touch already held, not
    // from a miss.
    h.touchDown(Vec2(101, 101), 1);
    EXPECT_EQ(1, belowBegan);   // the second finger went past the menu
    // Lifting a finger the menu never claimed must neither fire the item nor end the first
    // finger's touch.
    h.touchUp(Vec2(101, 101), 1);
    EXPECT_TRUE(fired.empty());
    h.touchUp(Vec2(100, 100), 0);
    EXPECT_EQ(1u, fired.size());
}

TEST(MenuItemImageTest, ImagesFromPictureFiles) {
    Harness h;
    auto* item = eng::MenuItemImage::create("title.png", "title.png");
    ASSERT_NE(nullptr, item);
    EXPECT_NE(nullptr, item->getSelectedImage());
    EXPECT_EQ(nullptr, item->getDisabledImage());
    // The capture starts after the successful create, so the message it finds belongs to the
    // failing call. A missing normal picture gives a null item and a log line naming the file.
    eng::LogCapture logs;
    EXPECT_EQ(nullptr, eng::MenuItemImage::create("no_such_button.png", "title.png"));
    EXPECT_TRUE(logs.contains("no_such_button.png"));
}

} // namespace

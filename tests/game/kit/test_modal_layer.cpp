// ModalLayer: geometry on both screen heights, touch rules (swallowing, hide, remove, callback), the
// narrowed backdrop opacity and the fade in and out.
#include <gtest/gtest.h>

#include <vector>

#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Harness.h"
#include "Layer.h"
#include "kit/ModalLayer.h"
#include "Scene.h"

using eng::Vec2;
using testing_support::Harness;

namespace {

// Puts a ModalLayer over a scene whose lower layer counts touches, and checks what the modal
// swallows, hides, removes and calls back. ModalScreen builds that scene and addModal adds a
// tagged modal to it. Tests look the modal up by this tag, so they can tell whether it is still
// attached without touching a pointer that may be dead. The tests run at both frame heights, and
// the last one follows the backdrop's fade frame by frame.
constexpr int kModalTag = 50;

// A scene with a full-window layer below that counts the touches it receives.
struct ModalScreen {
    eng::Scene* scene = nullptr;
    eng::Layer* below = nullptr;
    int belowTouches = 0;

    explicit ModalScreen(Harness& harness) {
        scene = eng::Scene::create();
        below = eng::Layer::create();
        scene->addChild(below, 0);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        // Returning true claims the touch. The lambda holds this, so the ModalScreen must stay in
        // place as long as the listener can fire.
        listener->onTouchBegan = [this](eng::Touch*, eng::Event*) { ++belowTouches; return true; };
        // With scene graph priority the node drawn on top is asked first, so a touch gets here
        // only if the modal lets it pass.
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);
        harness.run(scene);
    }
};

class ModalLayerTest : public ::testing::TestWithParam<float> {
protected:
    // Members are built in the order declared, and that order matters: the harness sets up the
    // frame size, the screen runs its scene on the harness, and the window size is read last.
    Harness harness{640, GetParam()};
    ModalScreen screen{harness};
    eng::Size win = eng::Director::getInstance()->getWinSize();

    ModalLayer* addModal() {
        ModalLayer* modal = ModalLayer::create();
        EXPECT_NE(modal, nullptr);
        // No z order is given, so the modal goes in at its own default, 999.
        screen.scene->addChild(modal);
        modal->setTag(kModalTag);
        harness.step();
        return modal;
    }
};

INSTANTIATE_TEST_SUITE_P(BothHeights, ModalLayerTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ModalLayerTest, CoversTheWindowAboveItsParentsChildren) {
    ModalLayer* modal = addModal();
    EXPECT_FLOAT_EQ(win.height, GetParam() > 960 ? 568.0f : 480.0f);
    EXPECT_EQ(modal->getLocalZOrder(), 999);
    EXPECT_FALSE(modal->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(modal->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(modal->getPosition(), Vec2(win.width / 2, win.height / 2));
    EXPECT_EQ(modal->getContentSize(), win);
    EXPECT_EQ(modal->getOpacity(), 0);
    EXPECT_FALSE(modal->isTouchHide());
    EXPECT_FALSE(modal->isTouchRemove());

    eng::Sprite* backdrop = modal->getBackdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getParent(), modal);
    EXPECT_EQ(backdrop->getContentSize(), win);
    EXPECT_EQ(backdrop->getPosition(), Vec2(win.width / 2, win.height / 2));
    EXPECT_EQ(backdrop->getOpacity(), 100);
    EXPECT_EQ(backdrop->getColor(), eng::Color3B(0, 0, 0));
}

TEST_P(ModalLayerTest, ParentsZOrderReplacesTheDefault) {
    ModalLayer* modal = ModalLayer::create();
    screen.scene->addChild(modal, 5);
    EXPECT_EQ(modal->getLocalZOrder(), 5);
}

TEST_P(ModalLayerTest, SwallowsEveryTouchAndStaysByDefault) {
    // Opacity 0 is included because a backdrop that cannot be seen must still swallow touches.
    for (int opacity : {100, 0}) {
        ModalLayer* modal = addModal();
        modal->setBackgroundOpacity(opacity);
        for (Vec2 point : {Vec2(1, 1), Vec2(win.width / 2, win.height / 2), Vec2(win.width - 1, win.height - 1)}) {
            harness.tap(point);
        }
        harness.step();
        EXPECT_EQ(screen.belowTouches, 0) << "opacity " << opacity;
        EXPECT_EQ(screen.scene->getChildByTag(kModalTag), modal);
        EXPECT_TRUE(modal->isVisible());
        // Clears the scene for the next round, so that the lookup by tag cannot find an older
        // modal.
        modal->removeFromParent();
    }
    // With both modals gone the count rises to 1, which shows that the zeros above came from
    // swallowing and not from a dead listener.
    harness.tap(Vec2(10, 10));
    EXPECT_EQ(screen.belowTouches, 1);
}

TEST_P(ModalLayerTest, HideWinsOverRemove) {
    ModalLayer* modal = addModal();
    int calls = 0;
    modal->setTouchHide(true);
    modal->setTouchRemove(true);
    modal->setRemoveCB(nullptr, [&calls](eng::Ref*) { ++calls; });
    harness.tap(Vec2(20, 20));
    harness.step();
    // Both flags are set, yet the modal stays attached and merely turns invisible, and the
    // callback for removal does not run.
    EXPECT_EQ(screen.scene->getChildByTag(kModalTag), modal);
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(calls, 0);
    // Hidden, it still holds its listener.
    harness.tap(Vec2(20, 20));
    EXPECT_EQ(screen.belowTouches, 0);
}

TEST_P(ModalLayerTest, RemoveOnTouchAnywhereWithoutCallback) {
    // The pointer is not kept, because the layer may be freed once the tap removes it.
    addModal()->setTouchRemove(true);
    harness.tap(Vec2(win.width - 2, 2));
    harness.step();
    EXPECT_EQ(screen.scene->getChildByTag(kModalTag), nullptr);
    EXPECT_EQ(screen.belowTouches, 0);
}

TEST_P(ModalLayerTest, RemoveCallsBackWithStoredTargetAfterTheLayerWent) {
    ModalLayer* modal = addModal();
    modal->setTouchRemove(true);
    eng::Ref* received = nullptr;
    // Starts as true, so the check below also fails if the callback never runs.
    bool stillAttached = true;
    eng::Scene* scene = screen.scene;
    modal->setRemoveCB(screen.below, [&](eng::Ref* target) {
        received = target;
        stillAttached = scene->getChildByTag(kModalTag) != nullptr;
    });
    harness.tap(Vec2(win.width / 2, win.height / 2));
    // Checked before any further step: removal and callback both happen within the tap itself.
    EXPECT_EQ(received, screen.below);
    EXPECT_FALSE(stillAttached);
    harness.step();
}

TEST_P(ModalLayerTest, CancelledTouchNeitherHidesNorRemoves) {
    // Removal is on in both rounds, so the cancelled touch is tried once with remove alone and
    // once with hide as well.
    for (bool hide : {false, true}) {
        ModalLayer* modal = addModal();
        modal->setTouchHide(hide);
        modal->setTouchRemove(true);
        harness.cancelAt(Vec2(30, 30));
        harness.step();
        EXPECT_EQ(screen.scene->getChildByTag(kModalTag), modal);
        EXPECT_TRUE(modal->isVisible());
        modal->removeFromParent();
    }
}

TEST_P(ModalLayerTest, BackgroundOpacityIsNarrowedToEightBits) {
    ModalLayer* modal = addModal();
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {100, 100}, {200, 200}, {250, 250},
                                                    {255, 255}, {256, 0}, {300, 44}};
    for (const auto& c : cases) {
        modal->setBackgroundOpacity(c.first);
        EXPECT_EQ(modal->getBackdrop()->getOpacity(), c.second) << c.first;
    }
}

TEST_P(ModalLayerTest, FadeInOutThenRemovesItself) {
    ModalLayer* modal = addModal();
    // The layer removes itself during the loop, which still reads its backdrop in that frame, so
    // the test holds a reference until the end.
    modal->retain();
    modal->fade_in_out();
    // The fade starts from clear at once, replacing the usual backdrop opacity of 100.
    EXPECT_EQ(modal->getBackdrop()->getOpacity(), 0);
    int peak = 0;
    double peakAt = 0;
    double removedAt = -1;
    // The limit of 150 frames is 2.5 s, so a layer that never leaves ends the loop with removedAt
    // still at -1 and fails the check.
    for (int frame = 1; frame <= 150 && removedAt < 0; ++frame) {
        harness.step();
        int opacity = modal->getBackdrop()->getOpacity();
        // The strict comparison keeps the first frame that reached the peak; frame 60 would give
        // 60 / 60.0 = 1.0 s.
        if (opacity > peak) {
            peak = opacity;
            peakAt = frame / 60.0;
        }
        if (screen.scene->getChildByTag(kModalTag) == nullptr) removedAt = frame / 60.0;
    }
    EXPECT_EQ(peak, 255);
    EXPECT_NEAR(peakAt, 1.0, 0.05);
    // The tolerance of 0.1 s is 6 frames, room for the removal to come a little after the fade out
    // ends.
    EXPECT_NEAR(removedAt, 2.0, 0.1);
    modal->release();
}

} // namespace

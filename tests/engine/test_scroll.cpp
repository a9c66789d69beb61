// Scroll views: offsets and their limits, touch scrolling, touches left to the nodes below, clipping.
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Harness.h"
#include "Layer.h"
#include "Renderer.h"
#include "Scene.h"
#include "ScrollView.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using eng::Rect;
using eng::ScrollView;
using eng::Size;
using eng::Vec2;
using testing_support::Harness;

namespace {

// Checks a vertical ScrollView whose 320 x 600 container moves behind a 320 x 320 window. The
// fixture puts the view on a background layer that has its own touch listener, runs the scene and
// lets each test set offsets or drag through the Harness. The offset is the container's position
// in the window, so y may go from 320 - 600 = -280 (first row at the top) to 0 (last row at the
// bottom). The recorder serves the clipping test alone: it notes each clip call and passes it on
// to the null renderer.
struct ClipRecorder : eng::NullRenderer {
    std::vector<Rect> clips;
    int pops = 0;
    void pushClipRect(const Rect& rect) override { clips.push_back(rect); eng::NullRenderer::pushClipRect(rect); }
    void popClipRect() override { ++pops; eng::NullRenderer::popClipRect(); }
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        background = eng::Layer::create();
        scene->addChild(background);
        auto below = eng::EventListenerTouchOneByOne::create();
        // Returns true to claim the touch, and counts it. The background is the view's parent and
        // lies beneath it, so the count rises only when the view has let the touch through.
        below->onTouchBegan = [this](eng::Touch*, eng::Event*) { ++belowBegan; return true; };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, background);

        container = eng::LayerColor::create(eng::Color4B(0, 0, 255, 0), 320, 600);
        view = ScrollView::create(Size(320, 320), container);
        view->setPosition(Vec2(0, 80));   // window 0..320 x 80..400
        // Sets the container's size, not the view's: the window stays 320 x 320.
        view->setContentSize(container->getContentSize());
        view->setDirection(ScrollView::Direction::VERTICAL);
        // Without bounce an offset out of range is pulled back when it is set. Tests that need to
        // go past the ends switch bounce on themselves.
        view->setBounceable(false);
        background->addChild(view, 0, 6);
        h.run(scene);
    }

    Harness h;
    eng::Scene* scene = nullptr;
    eng::Layer* background = nullptr;
    eng::LayerColor* container = nullptr;
    ScrollView* view = nullptr;
    int belowBegan = 0;
};

// A size of 320 x 700 must reach the container while both sizes of the view stay at 320 x 320.
TEST_F(ScrollViewTest, ContentSizeIsTheContainersAndTheViewKeepsItsOwn) {
    view->setContentSize(Size(320, 700));
    EXPECT_EQ(Size(320, 700), container->getContentSize());
    EXPECT_EQ(Size(320, 700), view->getContainerSize());
    EXPECT_EQ(Size(320, 320), view->getViewSize());
    EXPECT_EQ(Size(320, 320), view->getContentSize());
    EXPECT_EQ(container, view->getContainer());
}

TEST_F(ScrollViewTest, OffsetsAreClampedWhenTheViewDoesNotBounce) {
    struct Case { Vec2 asked; Vec2 kept; };
    const Case cases[] = {
        {Vec2(0, -600), Vec2(0, -280)},   // the first row at the top: min = 320 - 600
        {Vec2(0, 50), Vec2(0, 0)},
        {Vec2(0, -100), Vec2(0, -100)},
        {Vec2(30, -10), Vec2(0, -10)},     // as wide as the view: no horizontal room
    };
    for (const Case& c : cases) {
        view->setContentOffset(c.asked);
        EXPECT_EQ(c.kept, view->getContentOffset()) << c.asked.x << "," << c.asked.y;
    }
}

// With 100 of content in a window of 320, the lower limit 320 - 100 = 220 lies above 0. Only one
// offset is left then, so the list hangs from the top edge.
TEST_F(ScrollViewTest, ShortContainerSitsAtTheTop) {
    view->setContentSize(Size(320, 100));
    view->setContentOffset(Vec2(0, -100));
    EXPECT_EQ(Vec2(0, 220), view->getContentOffset());   // its top at the view's top
}

TEST_F(ScrollViewTest, TheOffsetIsClampedWhenTheSizesOrTheBounceChange) {
    // However a list is put together, asking for (0, -container height) opens it at its first row.
    const struct {
        const char* name;
        std::function<void(ScrollView*)> build;
        Vec2 kept;
    } cases[] = {
        {"offset set while bouncing, then bounce off",
         [](ScrollView* v) {
             // While bouncing, the view may hold -600. Switching bounce off has to clamp the
             // offset already set, to 320 - 600 = -280.
             v->setBounceable(true);
             v->setContentOffset(Vec2(0, -600));
             v->setBounceable(false);
         },
         Vec2(0, -280)},
        {"the container shrinks below the view",
         [](ScrollView* v) {
             // Without bounce this is kept as -280. The smaller container then moves it to 320 -
             // 100 = 220.
             v->setContentOffset(Vec2(0, -600));
             v->setContentSize(Size(320, 100));
         },
         Vec2(0, 220)},
        {"the view grows",
         [](ScrollView* v) {
             v->setContentOffset(Vec2(0, -600));
             // The taller window leaves less to scroll: 500 - 600 = -100, so the old -280 is out
             // of range.
             v->setViewSize(Size(320, 500));
         },
         Vec2(0, -100)},
        {"a bouncing view whose container shrinks",
         [](ScrollView* v) {
             v->setBounceable(true);
             v->setContentOffset(Vec2(0, -280));
             // The limit becomes 320 - 400 = -80. A change of size clamps even while bounce is on,
             // unlike setContentOffset().
             v->setContentSize(Size(320, 400));
         },
         Vec2(0, -80)},
    };
    for (const auto& c : cases) {
        // The cases share one view and may leave bounce on or other sizes behind, so each starts
        // from the fixture's values.
        view->setBounceable(false);
        view->setViewSize(Size(320, 320));
        view->setContentSize(Size(320, 600));
        c.build(view);
        EXPECT_EQ(c.kept, view->getContentOffset()) << c.name;
    }
}

TEST_F(ScrollViewTest, DragScrollsAlongTheDirectionAndLeavesTheTouchToOthers) {
    view->setContentOffset(Vec2(0, -280));
    h.drag(Vec2(160, 200), Vec2(190, 260), 3);   // up 60 and right 30
    EXPECT_EQ(Vec2(0, -220), view->getContentOffset());
    EXPECT_EQ(1, belowBegan);   // not swallowed: the listener below was offered the touch too
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, DragStopsAtTheEnds) {
    view->setContentOffset(Vec2(0, -10));
    // The finger moves up 100, which would give -10 + 100 = 90, and the offset stops at 0.
    h.drag(Vec2(160, 200), Vec2(160, 300));
    EXPECT_EQ(Vec2(0, 0), view->getContentOffset());
}

TEST_F(ScrollViewTest, BouncingViewGoesBackInsideOnRelease) {
    view->setBounceable(true);
    view->setContentOffset(Vec2(0, -10));
    h.press(Vec2(160, 200));
    // -10 + 50 = 40 is past the limit of 0 and is kept only while the finger is down.
    h.touchMove(Vec2(160, 250));
    EXPECT_EQ(Vec2(0, 40), view->getContentOffset());   // past the end while held
    h.release();
    EXPECT_EQ(Vec2(0, 0), view->getContentOffset());
}

TEST_F(ScrollViewTest, TouchOutsideTheWindowOrOnAHiddenViewDoesNotScroll) {
    view->setContentOffset(Vec2(0, -100));
    // The drag ends at y 100, inside the window, but starts at 40, below its edge at 80. The
    // starting point decides.
    h.drag(Vec2(160, 40), Vec2(160, 100));   // below the window
    EXPECT_EQ(Vec2(0, -100), view->getContentOffset());
    // Hides the parent, not the view, so the view has to look at its ancestors before it takes a
    // touch.
    background->setVisible(false);
    h.drag(Vec2(160, 200), Vec2(160, 260));
    EXPECT_EQ(Vec2(0, -100), view->getContentOffset());
}

TEST_F(ScrollViewTest, HorizontalAndFixedDirections) {
    // A width of 640 gives x a range of -320 to 0. Without it the horizontal drag would have no
    // room to move.
    view->setContentSize(Size(640, 600));
    view->setContentOffset(Vec2(-100, -100));
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    h.drag(Vec2(160, 200), Vec2(190, 260));
    // The finger went 30 right and 60 up. Only x follows: -100 + 30 = -70.
    EXPECT_EQ(Vec2(-70, -100), view->getContentOffset());
    view->setDirection(ScrollView::Direction::NONE);
    h.drag(Vec2(160, 200), Vec2(190, 260));
    EXPECT_EQ(Vec2(-70, -100), view->getContentOffset());
}

TEST_F(ScrollViewTest, ChildrenAreClippedToTheWindow) {
    ClipRecorder recorder;
    eng::Director::getInstance()->setRenderer(&recorder);
    h.step();
    // Detaches the recorder, which lives on this stack frame, before the assertion below can leave
    // the test.
    eng::Director::getInstance()->setRenderer(nullptr);
    ASSERT_EQ(1u, recorder.clips.size());
    EXPECT_EQ(Rect(0, 80, 320, 320), recorder.clips[0]);
    EXPECT_EQ(1, recorder.pops);
}

TEST(ScrollViewAnchor, CentredOnItsParentWhenUsingTheAnchor) {
    Harness h;
    ScrollView* view = ScrollView::create(Size(320, 320), nullptr);
    // Placed by its anchor, the view has its centre at (160,240), which puts its lower left corner
    // at (0,80). In the fixture the position itself is that corner.
    view->setIgnoreAnchorPointForPosition(false);
    view->setAnchorPoint(Vec2(0.5f, 0.5f));
    view->setPosition(Vec2(160, 240));
    EXPECT_EQ(Rect(0, 80, 320, 320), view->getViewRect());
    ASSERT_NE(nullptr, view->getContainer());   // an empty container of its own
}

} // namespace

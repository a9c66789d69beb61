// The scratch cell: the cover erased under the finger, read back from the render texture, and the
// swept-box rule for a fully scratched cell.
#include "LotteryFixture.h"

#include "Log.h"

namespace {

// Each test builds a screen with one cell through placeCell, drives it with touches and then reads
// two things: the flags on the cell and single pixels of its cover. Points are given in the cell's
// own coordinates and turned into screen points by world, while scratch takes offsets from the
// cell's centre. Flags change as soon as a move is delivered, but the tests let a frame pass
// before they read erased pixels. The suite runs at two screen heights, so the same points have to
// work wherever the cell lands.
class ScratchCellTest : public ScratchTest {
protected:
    ScratchLayer* placeCell() {
        // makeScreen comes first because the cell is hung under host, and the scene is run only
        // once the cell is in it. Tests that call placeCell again get a fresh, unscratched cell on
        // another screen.
        eng::Scene* scene = makeScreen();
        ScratchLayer* c = ScratchLayer::create();
        c->setBackgroundImage("scratch_mark1.png");
        c->setPosition(160, winHeight() / 2);
        c->setTag(1003);
        host->addChild(c);
        harness.run(scene);
        return c;
    }
    // The cover's pixel under a point of the cell (in points).
    uint32_t coverAt(ScratchLayer* c, float x, float y) {
        // The cover is read in pixels while the tests think in points: at a scale of 2, point 20
        // reads pixel 40. The cast cuts fractions off, and nothing here checks the bounds, so
        // callers must stay inside the cell.
        const float scale = eng::Director::getInstance()->getContentScaleFactor();
        return c->getCover()->getPixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, ScratchCellTest, ::testing::Values(960.0f, 1136.0f));

// The alpha is the lowest byte: FF here is opaque, and the same grey ending in 00 is an erased
// pixel.
constexpr uint32_t kGrey = 0xA6A6A6FFu;

TEST_P(ScratchCellTest, ANewCellIsTheMarkSizeUnderAnOpaqueGreyCover) {
    ScratchLayer* c = placeCell();
    EXPECT_EQ(c->getContentSize(), eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("scratch_mark2.png")
                                       ->getOriginalSize());
    EXPECT_FALSE(c->getScratched());
    EXPECT_FALSE(c->getAtari());
    EXPECT_FALSE(c->getAllScratched());
    EXPECT_EQ(c->getKind(), 0);
    ASSERT_NE(c->getCover(), nullptr);
    EXPECT_EQ(c->getCover()->getLocalZOrder(), 5);
    const eng::Size s = c->getContentSize();
    // Nine samples, kept one point inside the edges, because a sample at the full width or height
    // would already lie outside the cover.
    for (float x : {1.0f, s.width / 2, s.width - 1}) {
        for (float y : {1.0f, s.height / 2, s.height - 1}) EXPECT_EQ(coverAt(c, x, y), kGrey) << x << "," << y;
    }
}

TEST_P(ScratchCellTest, TheBrushClearsOnlyTheAlphaUnderItFromTheFirstMove) {
    ScratchLayer* c = placeCell();
    const eng::Size s = c->getContentSize();
    // Down on the centre: nothing erased yet.
    harness.touchDown(world(c, eng::Vec2(s.width / 2, s.height / 2)));
    harness.step();
    EXPECT_FALSE(c->getScratched());
    EXPECT_EQ(coverAt(c, s.width / 2, s.height / 2), kGrey);
    // The brush reaches 15 points to each side of (20, 20), so it covers 5 to 35 both ways: (6, 6)
    // is erased and (20, 36) is not.
    harness.touchMove(world(c, eng::Vec2(20, 20)));
    EXPECT_TRUE(c->getScratched());
    harness.step();
    EXPECT_EQ(coverAt(c, 20, 20), 0xA6A6A600u);           // transparent, its colour kept
    EXPECT_EQ(coverAt(c, 6, 6), 0xA6A6A600u);             // inside the 30 x 30 square
    EXPECT_EQ(coverAt(c, 20, 36), kGrey);                 // just beyond it
    // In a 60 x 60 cell this is (46, 46), just past the 15 to 45 that a brush on the touch-down
    // point would cover.
    EXPECT_EQ(coverAt(c, s.width / 2 + 16, s.height / 2 + 16), kGrey);
    harness.touchUp(world(c, eng::Vec2(20, 20)));
    // A new touch erases at its starting point from the next frame on.
    harness.touchDown(world(c, eng::Vec2(s.width - 10, s.height - 10)));
    harness.step();
    EXPECT_EQ(coverAt(c, s.width - 10, s.height - 10), 0xA6A6A600u);
}

TEST_P(ScratchCellTest, ATouchBegunOutsideTheMarkOrATapScratchesNothing) {
    ScratchLayer* c = placeCell();
    const eng::Size s = c->getContentSize();
    // The touch starts 20 points left of the mark, and moving it onto the centre afterwards does
    // not make it count.
    harness.touchDown(world(c, eng::Vec2(-20, s.height / 2)));
    harness.touchMove(world(c, eng::Vec2(s.width / 2, s.height / 2)));
    harness.step();
    harness.touchUp(world(c, eng::Vec2(s.width / 2, s.height / 2)));
    EXPECT_FALSE(c->getScratched());
    // A tap is a press and a release with no move between them; the three frames that follow give
    // a late erasure time to show.
    harness.tap(world(c, eng::Vec2(s.width / 2, s.height / 2)));
    harness.step(3);
    EXPECT_FALSE(c->getScratched());
    EXPECT_EQ(coverAt(c, s.width / 2, s.height / 2), kGrey);
}

TEST_P(ScratchCellTest, FullyScratchedOnceTheSweptBoxIs1Point2TimesTheCellBothWays) {
    struct Case {
        float dx, dy;   // the second move, from the first at the centre
        bool all;
    };
    // The first move starts a 30 x 30 box; the cell is 60 x 60: 72 is 1.2 times.
    const Case cases[] = {
        {42, 42, true},   {41.9f, 42, false}, {42, 41.9f, false}, {-42, -42, true},
        {120, 120, true}, {42, 0, false},     {0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy);
        ScratchLayer* c = placeCell();
        // The distances in the table only mean what they say for a 60-point cell, so another size
        // stops the test here.
        ASSERT_FLOAT_EQ(c->getContentSize().width, 60);
        scratch(c, {eng::Vec2(0, 0), eng::Vec2(k.dx, k.dy)});
        EXPECT_TRUE(c->getScratched());
        EXPECT_EQ(c->getAllScratched(), k.all);
    }
}

TEST_P(ScratchCellTest, OneMoveNeverMakesItFullAndAHorizontalSwipeStaysThirtyHigh) {
    ScratchLayer* c = placeCell();
    // A single move leaves a 30 x 30 box wherever it lands, well short of 72. This one lies
    // outside the cell and still sets the scratched flag.
    scratch(c, {eng::Vec2(140, 140)});   // far, yet on the screen
    EXPECT_TRUE(c->getScratched());
    EXPECT_FALSE(c->getAllScratched());
    // Over several touches along one line: the box is 30 high however wide.
    c = placeCell();
    for (int i = 0; i < 3; ++i) scratch(c, {eng::Vec2(-100, 0), eng::Vec2(100, 0)});
    EXPECT_FLOAT_EQ(c->getSweptBox().size.height, 30);
    // From -100 to 100 plus 15 at either end makes 230 wide; repeating the line adds nothing to
    // the height.
    EXPECT_GT(c->getSweptBox().size.width, 200);
    EXPECT_FALSE(c->getAllScratched());
}

TEST_P(ScratchCellTest, ADisabledCellStopsAtOnceAndKeepsWhatWasErased) {
    ScratchLayer* c = placeCell();
    const eng::Size s = c->getContentSize();
    scratch(c, {eng::Vec2(-10, -10)}, false);   // the finger stays down
    EXPECT_EQ(coverAt(c, s.width / 2 - 10, s.height / 2 - 10), 0xA6A6A600u);
    // The capture has to exist before the call whose message it should catch; 1003 is the tag set
    // in placeCell.
    eng::LogCapture logs;
    c->setDisableTouch();
    EXPECT_TRUE(logs.contains(" 1003 is disabled"));
    // This continues the touch that was already down when the cell was disabled; the touch further
    // down begins afterwards. Neither may erase anything.
    harness.touchMove(world(c, eng::Vec2(s.width - 8, s.height - 8)));
    harness.step(2);
    harness.touchUp(world(c, eng::Vec2(s.width - 8, s.height - 8)));
    EXPECT_EQ(coverAt(c, s.width - 8, s.height - 8), kGrey);
    EXPECT_EQ(coverAt(c, s.width / 2 - 10, s.height / 2 - 10), 0xA6A6A600u);
    harness.touchDown(world(c, eng::Vec2(s.width / 2, s.height / 2)));
    harness.touchMove(world(c, eng::Vec2(s.width - 8, 8)));
    harness.step(2);
    harness.touchUp(world(c, eng::Vec2(s.width - 8, 8)));
    EXPECT_EQ(coverAt(c, s.width - 8, 8), kGrey);
}

TEST_P(ScratchCellTest, ChangingThePictureKeepsTheHolesAndTheValues) {
    ScratchLayer* c = placeCell();
    scratch(c, {eng::Vec2(5, 5)});
    c->setKind(3);
    c->changeBackgroundImage("scratch_mark4.png");
    auto* mark = dynamic_cast<eng::Sprite*>(c->getChildByTag(ScratchLayer::kTagMark));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->getSpriteFrame()->getName(), "scratch_mark4.png");
    EXPECT_TRUE(c->getScratched());
    EXPECT_EQ(c->getKind(), 3);
    const eng::Size s = c->getContentSize();
    // The hole made at 5 points from the centre is still there, so the new picture went under the
    // old cover.
    EXPECT_EQ(coverAt(c, s.width / 2 + 5, s.height / 2 + 5), 0xA6A6A600u);
}

} // namespace

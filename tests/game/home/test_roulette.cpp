// The debt roulette: the wheel by clear count, the spin's counter and rest angles, the STOP that saves
// the new cycle once (one transaction), the carry-over keys, the end message and the way home.
#include <array>
#include <cmath>
#include <string>

#include "RoomTestSupport.h"
#include "home/SyakkinRoulletScene.h"

using room_test::RoomTest;

namespace {

// Plays the debt roulette in the test harness and compares the wheel on screen, the scene's
// counter and values, and the saved player data. openRoulette makes a new scene the running one;
// wheel and panel search the node tree again on each call, so they return the nodes of the current
// scene. The start message covers STOP, so tapOk has to come before a tap on that button.
class RouletteTest : public RoomTest {
protected:
    SyakkinRoulletScene* openRoulette() {
        harness.run(SyakkinRoulletScene::createScene());
        return runningLayer<SyakkinRoulletScene>();
    }
    eng::Node* wheel() {
        return harness.find({-1, SyakkinRoulletScene::kTagBackground, SyakkinRoulletScene::kTagWheel});
    }
    eng::Node* panel() { return harness.find({-1, SyakkinRoulletScene::kTagOverlay, SyakkinRoulletScene::kTagPanel}); }
    eng::MenuItemSprite* stopButton() {
        return findButton(harness.find({-1, SyakkinRoulletScene::kTagBackground}), "button_stop_syakkin.png");
    }
    // The waits let the message become ready for the tap and go away after it. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    void tapOk() {
        harness.advance(0.55);
        ASSERT_TRUE(harness.tap(findButton(panel(), "button1.png")));
        harness.advance(0.55);
    }
    // Brings a rotation into one turn. std::fmod keeps the sign of its first argument: counter 9
    // gives 180 - 324 = -144, which becomes 216.
    static float restAngle(float rotation) {
        float a = std::fmod(rotation, 360.0f);
        return a < 0 ? a + 360.0f : a;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, RouletteTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(RouletteTest, TheWheelFollowsTheClearCount) {
    struct Case {
        int clears;
        const char* picture;
        std::array<int, 10> values;
    };
    // The rows lie around the changes of wheel: 2 and 3 clears differ, 3 and 5 share one, and -1
    // is treated like 0.
    const Case cases[] = {
        {-1, "syakkin_roulette1.png", {15, 12, 12, 10, 10, 7, 12, 12, 10, 10}},
        {0, "syakkin_roulette1.png", {15, 12, 12, 10, 10, 7, 12, 12, 10, 10}},
        {2, "syakkin_roulette2.png", {37, 32, 32, 27, 27, 25, 32, 32, 27, 27}},
        {3, "syakkin_roulette3.png", {90, 70, 70, 50, 50, 40, 70, 70, 50, 50}},
        {5, "syakkin_roulette3.png", {90, 70, 70, 50, 50, 40, 70, 70, 50, 50}},
        {6, "syakkin_roulette4.png", {225, 200, 200, 150, 150, 100, 175, 175, 125, 125}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyakkinRoulletScene::wheelPicture(c.clears), c.picture) << c.clears;
        EXPECT_EQ(SyakkinRoulletScene::wheelValues(c.clears), c.values) << c.clears;
    }
}

TEST_P(RouletteTest, EachStepEndsWithItsEntryUnderThePointer) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Util::randomEngine().seed(seed);
        SyakkinRoulletScene* roulette = openRoulette();
        ASSERT_NE(wheel(), nullptr);
        for (int step = 0; step < 25; ++step) {
            harness.advance(0.05);
            // Between steps (just after one ended) the rotation is that of the counter.
            const int c = roulette->getCounter();
            const float expected = restAngle(180.0f - 36.0f * c);
            const float actual = restAngle(wheel()->getRotation());
            const float off = std::fabs(actual - expected);
            // The sample may fall within a step, so a little over one entry of 36 degrees is
            // allowed. The second bound is the same allowance across zero: 350 against 0 is only
            // 10 degrees away.
            EXPECT_TRUE(off < 36.5f || off > 323.5f) << seed << " " << step << " " << actual << " " << expected;
        }
    }
}

TEST_P(RouletteTest, StopSavesTheNewCycleOnceAndTheEndMessageTellsTheDebt) {
    // The final 9 shows that the carry-over is cut, not rounded: a tenth of 123459 is saved as
    // 12345.
    Util::setMoney(123459);
    Util::setClearCount(0);
    Util::setLevel(8);
    store()->setIntegerForKey(keys::kCurrentWork, 3);
    Util::setForceWork(true);
    Util::setActionCount(7);
    SyakkinRoulletScene* roulette = openRoulette();
    // Covered by the start message: STOP cannot be tapped.
    harness.tapWhere(stopButton());
    EXPECT_FALSE(roulette->isStopped());
    tapOk();
    EXPECT_EQ(harness.find({-1, SyakkinRoulletScene::kTagOverlay}), nullptr);
    harness.advance(0.33);
    ASSERT_TRUE(harness.tap(stopButton()));
    ASSERT_TRUE(roulette->isStopped());
    const int entry = roulette->getCounter();
    const int value = roulette->getValues()[entry];
    // The wheel counts in units of 10000, so an entry of 15 is a debt of 150000.
    EXPECT_EQ(Util::getSyakin(), value * 10000);
    EXPECT_EQ(Util::getLevel(), 5);
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getClearCount(), 1);
    EXPECT_EQ(Util::getCurrentWorkNo(), 0);
    EXPECT_FALSE(Util::isForceWork());
    eng::UserDefault::getInstance()->reload();   // flushed
    EXPECT_TRUE(store()->getBoolForKey("goRoomFromClear", false));
    EXPECT_EQ(store()->getIntegerForKey("kurikoshi_money", 0), 12345);
    EXPECT_EQ(Util::getActionCount(), 0);   // the new week is saved with the new cycle

    // A second STOP changes nothing; the wheel comes to rest on the applied entry.
    Util::setSyakin(1);
    // The debt of 1 set above is a marker: a second save would overwrite it with the wheel's
    // value.
    harness.tap(stopButton());
    EXPECT_EQ(Util::getSyakin(), 1);
    Util::setSyakin(value * 10000);
    harness.advance(0.1);
    EXPECT_NEAR(restAngle(wheel()->getRotation()), restAngle(180.0f - 36.0f * entry), 0.01);

    harness.advance(1.0);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(Util::getActionCount(), 0);
    EXPECT_TRUE(hasText(panel(), "恭喜你這次的負債是\n" + std::to_string(value) + "萬元。\n\n還不錯。\n就等你慢慢還了。"));
    tapOk();
    harness.advance(2.6);
    EXPECT_TRUE(shows<RoomScene>());
}

TEST_P(RouletteTest, FreshCashIs35000AfterMoreThanTwoClears) {
    for (int clears : {2, 3}) {
        Util::setClearCount(clears);
        SyakkinRoulletScene* roulette = openRoulette();
        tapOk();
        roulette->stopRoulette();
        // The count before the spin decides: 2 clears give 15000, although the count is 3
        // afterwards.
        EXPECT_EQ(Util::getMoney(), clears > 2 ? 35000 : 15000) << clears;
        EXPECT_EQ(Util::getClearCount(), clears + 1);
    }
}

TEST_P(RouletteTest, ANewCycleThatCannotBeWrittenWholeWritesNothingAndTheWheelGoesOn) {
    Util::setMoney(50000);
    Util::setSyakin(0);
    Util::setLevel(8);
    // SQLite now aborts an UPDATE of the debt column. Level, cash and clear count must keep their
    // old values with it, and the wheel must accept another STOP.
    saveSql("CREATE TRIGGER refuse BEFORE UPDATE OF syakin ON user_status BEGIN SELECT RAISE(ABORT, 'full'); END;");
    SyakkinRoulletScene* roulette = openRoulette();
    tapOk();
    roulette->stopRoulette();
    EXPECT_EQ(Util::getLevel(), 8);
    EXPECT_EQ(Util::getMoney(), 50000);
    EXPECT_EQ(Util::getClearCount(), 0);
    EXPECT_FALSE(store()->getBoolForKey("goRoomFromClear", false));
    EXPECT_FALSE(roulette->isStopped());
    saveSql("DROP TRIGGER refuse;");
    roulette->stopRoulette();
    EXPECT_EQ(Util::getClearCount(), 1);
}

} // namespace

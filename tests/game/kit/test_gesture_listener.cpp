// EventListenerGesture: tap, long tap, the four swipes and their thresholds, a second finger, cancel,
// threshold setters, clone and the hold timer's lifetime. The wall clock moves with the frames.
#include <gtest/gtest.h>

#include <vector>

#include "Clock.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "kit/EventListenerGesture.h"
#include "Harness.h"
#include "Layer.h"
#include "Log.h"
#include "Scene.h"
#include "Scheduler.h"
#include "Touch.h"

using eng::Vec2;
using Dir = EventListenerGesture::SwipeDirection;
using testing_support::Harness;

namespace {

// Feeds touches to a gesture listener and checks which of its four callbacks ran. SetUp() makes
// each callback append to a vector, so a test reads both what was reported and how often. hold()
// moves a manual wall clock and the engine's frames together, because a long tap is decided by a
// repeating scheduler timer while the finger rests. Most touches go through the harness and the
// dispatcher, but the clone and lifetime tests call the listener's handlers directly.
constexpr const char* kHoldTimerKey = "EventListenerGesture::_updateInTouch";
const Vec2 kStart(160, 240);

// Owns the clock and the result vectors that the listener's callbacks write into; the callbacks
// capture this fixture, so a clone of the listener reports here too.
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.setSeconds(1700000000);
        // Installed before any touch, so that the start of a touch and the later polls are
        // measured on the same clock.
        eng::clock::setWallClock(&clock);
        auto* scene = eng::Scene::create();
        auto* layer = eng::Layer::create();
        scene->addChild(layer);
        gesture = EventListenerGesture::create();
        ASSERT_NE(gesture, nullptr);
        gesture->onTap = [this](Vec2 delta) { taps.push_back(delta); };
        gesture->onLongTap = [this](Vec2 at) { longTaps.push_back(at); };
        gesture->onLongTapEnd = [this](Vec2 delta) { longTapEnds.push_back(delta); };
        gesture->onSwipe = [this](Dir direction) { swipes.push_back(direction); };
        // Registration comes before a frame is stepped: a step drains the autorelease pool, and
        // the fixture keeps no reference of its own to the listener.
        ASSERT_TRUE(eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            gesture, layer));
        harness.run(scene);
    }
    // The engine holds a plain pointer to this fixture's clock, so it is taken back before the
    // clock is destroyed.
    void TearDown() override { eng::clock::setWallClock(nullptr); }

    // Frames of 1/60 s, the wall clock moving along.
    void hold(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just below a whole number loses
        // none: 0.1 s gives 6 frames and 0.95 s gives 57.
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the frame runs, so a poll in that frame already sees the new
            // time.
            clock.advanceSeconds(1.0 / 60);
            harness.step();
        }
    }
    // The scheduler finds a timer by key and target together, so the key text must equal the one
    // the listener uses.
    bool timerRunning() const {
        return eng::Director::getInstance()->getScheduler()->isScheduled(kHoldTimerKey, gesture);
    }
    // The total over all four callbacks. Comparing it with 1 or 0 shows that no other callback ran
    // beside the expected one.
    size_t calls() const { return taps.size() + longTaps.size() + longTapEnds.size() + swipes.size(); }

    Harness harness;
    eng::ManualClock clock;
    EventListenerGesture* gesture = nullptr;
    std::vector<Vec2> taps, longTaps, longTapEnds;
    std::vector<Dir> swipes;
};

TEST_F(GestureTest, QuickTapCallsOnTapOnce) {
    harness.touchDown(kStart);
    hold(1.0 / 60);
    harness.touchUp(kStart);
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(calls(), 1u);
    EXPECT_FALSE(timerRunning());
}

struct SwipeCase {
    Vec2 by;
    // As the table shows, 1 is up, 2 down, 3 left and 4 right, with y growing upwards.
    int direction;   // 0: no swipe (the touch ends as a tap)
};

TEST_F(GestureTest, SwipeClassificationAndDefaultThreshold) {
    // The default threshold is 10 points. A move of 10 or 10.9 is no swipe but 11 is. The longer
    // axis gives the direction, and a tie such as (11,11) counts as horizontal.
    const std::vector<SwipeCase> cases = {
        {{-11, 0}, 3}, {{11, 0}, 4},    {{0, 11}, 1},      {{0, -11}, 2},  {{-10, 0}, 0},
        {{10.9f, 0}, 0}, {{0, -10.9f}, 0}, {{11, 11}, 4}, {{-11, -11}, 3}, {{5, -20}, 2},
        {{-20, 19.5f}, 3}, {{3, 12}, 1},
    };
    for (const SwipeCase& c : cases) {
        taps.clear();
        swipes.clear();
        harness.touchDown(kStart);
        harness.touchMove(kStart + c.by);
        // After a swipe, further moves decide nothing more; short of one, the touch stays undecided.
        const Vec2 further = kStart + (c.direction ? c.by * 3 : c.by * 0.5f);
        harness.touchMove(further);
        harness.touchUp(further);
        if (c.direction) {
            ASSERT_EQ(swipes.size(), 1u) << c.by.x << "," << c.by.y;
            EXPECT_EQ(static_cast<int>(swipes[0]), c.direction) << c.by.x << "," << c.by.y;
            EXPECT_TRUE(taps.empty());
        } else {
            EXPECT_TRUE(swipes.empty()) << c.by.x << "," << c.by.y;
            EXPECT_EQ(taps.size(), 1u);
        }
    }
    EXPECT_TRUE(longTaps.empty());
    EXPECT_TRUE(longTapEnds.empty());
}

TEST_F(GestureTest, HeldStillBecomesOneLongTapAtTheFirstPollAfterTheThreshold) {
    harness.touchDown(kStart);
    hold(0.1);
    EXPECT_TRUE(longTaps.empty());   // 0.1 s is not more than 0.1 s
    // Four more frames bring the touch to 10 frames, about 0.167 s, so the poll at 0.15 s is the
    // first to see more than 0.1 s.
    hold(4.0 / 60);                  // past the poll at 0.15 s
    ASSERT_EQ(longTaps.size(), 1u);
    EXPECT_EQ(longTaps[0], kStart);
    hold(0.05);
    EXPECT_FALSE(timerRunning());   // stopped at the run after the decision
    EXPECT_EQ(longTaps.size(), 1u);
    harness.touchMove(kStart + Vec2(-50, 0));   // a long tap never turns into a swipe
    hold(0.5);
    // Lifting the finger after a long tap reports its end and no tap.
    harness.touchUp(kStart + Vec2(-50, 0));
    EXPECT_EQ(longTaps.size(), 1u);
    EXPECT_EQ(longTapEnds.size(), 1u);
    EXPECT_TRUE(taps.empty());
    EXPECT_TRUE(swipes.empty());
}

TEST_F(GestureTest, LongTapReportsWhereTheFingerIsNow) {
    harness.touchDown(kStart);
    // 4 and 3 points are below the swipe threshold, so the touch stays undecided and can still
    // become a long tap at the new place.
    harness.touchMove(kStart + Vec2(4, 3));
    hold(0.2);
    ASSERT_EQ(longTaps.size(), 1u);
    EXPECT_EQ(longTaps[0], kStart + Vec2(4, 3));
}

TEST_F(GestureTest, BettingScreenThresholds) {
    gesture->setLongTapThreshouldSeconds(1.0f);
    gesture->setSwipeThreshouldDistance(70.0f);
    harness.touchDown(kStart);
    hold(0.95);
    // Exactly 70 points does not pass a threshold of 70, so the touch stays undecided and turns
    // into a long tap once 1.0 s is passed.
    harness.touchMove(kStart + Vec2(70, 0));
    EXPECT_TRUE(longTaps.empty());
    EXPECT_TRUE(swipes.empty());
    hold(0.15);
    EXPECT_EQ(longTaps.size(), 1u);
    harness.touchUp(kStart + Vec2(70, 0));

    harness.touchDown(kStart);
    harness.touchMove(kStart + Vec2(-71, 0));
    harness.touchUp(kStart + Vec2(-71, 0));
    EXPECT_EQ(swipes, std::vector<Dir>{Dir::LEFT});
}

TEST_F(GestureTest, SecondFingerIsIgnored) {
    harness.touchDown(kStart, 0);
    harness.touchDown(Vec2(10, 10), 1);
    // 90 points would be a swipe to the right if this finger were followed.
    harness.touchMove(Vec2(100, 10), 1);
    harness.touchUp(Vec2(100, 10), 1);
    EXPECT_EQ(calls(), 0u);
    harness.touchUp(kStart, 0);
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(calls(), 1u);
}

TEST_F(GestureTest, CancelCallsNothingAndTheNextTouchStartsFresh) {
    harness.touchDown(kStart);
    hold(0.05);
    harness.touchCancel(kStart);
    EXPECT_FALSE(timerRunning());
    // Far longer than the long tap threshold, so a timer that outlived the cancel would have
    // reported by now.
    hold(0.5);
    EXPECT_EQ(calls(), 0u);

    // A cancel after a long tap calls no end either.
    harness.touchDown(kStart);
    hold(0.2);
    ASSERT_EQ(longTaps.size(), 1u);
    harness.touchCancel(kStart);
    EXPECT_TRUE(longTapEnds.empty());

    harness.touchDown(kStart);
    harness.touchUp(kStart);
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(GestureTest, ThresholdsOfZeroOrLessAreRefusedWithOneLogLine) {
    struct Case {
        bool longTap;
        float value;
    };
    for (const Case& c : {Case{true, 0.0f}, Case{true, -1.0f}, Case{false, 0.0f}, Case{false, -5.0f}}) {
        // A new capture for each row, so the count of 1 belongs to this call alone.
        eng::LogCapture logs;
        if (c.longTap) {
            gesture->setLongTapThreshouldSeconds(c.value);
        } else {
            gesture->setSwipeThreshouldDistance(c.value);
        }
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.lines()[0],
                  c.longTap ? "setLongTapThreshouldSeconds : EventListenerGesture::LongTapThreshouldTime can set over 0.0f!"
                            : "setSwipeThreshouldDistance : EventListenerGesture::setSwipeThreshouldDistance can set over 0.0f!");
    }
    // The refused calls left the defaults of 0.1 s and 10 points in place.
    EXPECT_FLOAT_EQ(gesture->getLongTapThreshouldSeconds(), 0.1f);
    EXPECT_FLOAT_EQ(gesture->getSwipeThreshouldDistance(), 10.0f);
}

TEST_F(GestureTest, CloneCopiesCallbacksAndThresholdsWithAFreshTouchState) {
    gesture->setSwipeThreshouldDistance(30.0f);
    gesture->setLongTapThreshouldSeconds(0.5f);
    harness.touchDown(kStart);   // the original is mid-touch
    EventListenerGesture* copy = gesture->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getSwipeThreshouldDistance(), 30.0f);
    EXPECT_FLOAT_EQ(copy->getLongTapThreshouldSeconds(), 0.5f);
    eng::Touch touch(5, Vec2(0, 0));
    // The copy is not registered with the dispatcher, so its handlers are called by hand. It
    // accepts a touch although the original is in the middle of one.
    ASSERT_TRUE(copy->onTouchBegan(&touch, nullptr));   // not touching yet
    touch.moveTo(Vec2(0, -31));
    copy->onTouchMoved(&touch, nullptr);
    copy->onTouchEnded(&touch, nullptr);
    EXPECT_EQ(swipes, std::vector<Dir>{Dir::DOWN});   // the original's callback
    EXPECT_TRUE(copy->checkAvailable());
    harness.touchUp(kStart);
}

TEST_F(GestureTest, WithoutBeganHandlerItIsRefused) {
    EventListenerGesture* broken = EventListenerGesture::create();
    broken->onTouchBegan = nullptr;
    eng::LogCapture logs;
    EXPECT_FALSE(broken->checkAvailable());
    EXPECT_FALSE(eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(broken, 1));
    bool logged = false;
    // The message may be on any captured line, as both calls above write to the same capture.
    for (const std::string& line : logs.lines()) logged |= line.find("Invalid EventListenerGesture!") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(GestureTest, DestroyingTheListenerStopsItsHoldTimer) {
    EventListenerGesture* loose = EventListenerGesture::create();
    // Our own reference. Without it the step below, which drains the autorelease pool, would
    // destroy the listener too early for this test.
    loose->retain();
    int longTapsOfLoose = 0;
    loose->onLongTap = [&longTapsOfLoose](Vec2) { ++longTapsOfLoose; };
    eng::Touch touch(3, kStart);
    ASSERT_TRUE(loose->onTouchBegan(&touch, nullptr));
    eng::Scheduler* scheduler = eng::Director::getInstance()->getScheduler();
    EXPECT_TRUE(scheduler->isScheduled(kHoldTimerKey, loose));
    harness.step();   // drains the autorelease pool; our reference keeps it
    // Keeps the address for the lookup after the release. From then on it serves purely as a key
    // and is not dereferenced.
    const void* key = loose;
    loose->release();
    EXPECT_FALSE(scheduler->isScheduled(kHoldTimerKey, key));
    hold(0.3);
    EXPECT_EQ(longTapsOfLoose, 0);
}

} // namespace

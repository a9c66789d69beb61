// Scheduler: interval timers, per-frame updates, pausing, long frames.
#include "test_node_fixture.h"

using namespace eng;
using scenetest::kFrame;
using scenetest::ProbeNode;
using scenetest::SceneTest;

namespace {
// A plain (non-node) target, like a listener that polls while a finger is down.
struct PlainTarget {
    int calls = 0;
};
} // namespace

using SchedulerTest = SceneTest;

// At 60 frames a second 0.5 s is 30 frames, so frame 29 must still be silent. The callback is
// given the interval, not the length of the frame it runs in.
TEST_F(SchedulerTest, FirstCallComesOneIntervalAfterScheduling) {
    Scene* scene = runScene();
    std::vector<float> args;
    scene->schedule([&](float dt) { args.push_back(dt); }, 0.5f, "tick");
    step(29);
    EXPECT_TRUE(args.empty());
    step(1);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_FLOAT_EQ(args[0], 0.5f);
    step(29);
    EXPECT_EQ(args.size(), 1u);
    step(1);
    EXPECT_EQ(args.size(), 2u);
}

TEST_F(SchedulerTest, IntervalZeroRunsEveryFrameWithTheFrameDelta) {
    Scene* scene = runScene();
    std::vector<float> args;
    scene->schedule([&](float dt) { args.push_back(dt); }, "frame");
    step(3);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_FLOAT_EQ(args[2], kFrame);
}

// The order is that of the schedule calls, whatever the node: "b1" comes before "a" although a
// joined the scene first, and "b2" isn't grouped with "b1".
TEST_F(SchedulerTest, TimersOfEqualIntervalFireInTheOrderScheduled) {
    Scene* scene = runScene();
    std::vector<std::string> order;
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    b->schedule([&](float) { order.push_back("b1"); }, 0.1f, "t");
    a->schedule([&](float) { order.push_back("a"); }, 0.1f, "t");
    b->schedule([&](float) { order.push_back("b2"); }, 0.1f, "u");
    advance(0.2);
    EXPECT_EQ(order, (std::vector<std::string>{"b1", "a", "b2", "b1", "a", "b2"}));
}

// The callback removes its own timer while the scheduler is running it. The timer scheduled after
// it must not lose a call over this: 1 s at 0.1 s makes ten.
TEST_F(SchedulerTest, UnscheduleFromInsideTheCallbackStopsIt) {
    Scene* scene = runScene();
    int calls = 0, other = 0;
    scene->schedule(
        [&](float) {
            ++calls;
            scene->unschedule("self");
        },
        0.1f, "self");
    scene->schedule([&](float) { ++other; }, 0.1f, "other");
    advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other, 10);
    EXPECT_FALSE(scene->isScheduled("self"));
}

TEST_F(SchedulerTest, SchedulingAnExistingKeyChangesItsIntervalInsteadOfAddingOne) {
    Scene* scene = runScene();
    int calls = 0;
    auto tick = [&](float) { ++calls; };
    scene->schedule(tick, 0.5f, "tick");
    advance(0.25);
    scene->schedule(tick, 0.3f, "tick");   // 0.25 s already waited: next call 0.05 s later
    EXPECT_EQ(scheduler()->getTimerCount(), 1u);
    advance(0.05);
    EXPECT_EQ(calls, 1);
    // After the call at 0.3 s the new interval applies in full, so the second call is due at 0.6
    // s.
    advance(0.3);
    EXPECT_EQ(calls, 2);
}

TEST_F(SchedulerTest, SchedulingAnExistingKeyAgainKeepsItsCallbackRepeatAndDelay) {
    // A poll scheduled again (a second press) only gets the new interval.
    const struct {
        const char* name;
        std::function<void(Node*, const Node::ScheduleCallback&)> first;
        double againAfter;
        float newInterval;
        // Worked out for the last row: 24 frames (0.4 s) have passed when the interval shrinks to
        // 6 frames. The overdue call comes once, in frame 25, not once for each 0.1 s waited, and
        // later calls count from frame 24: 30, 36, 42 and so on. In the rows with a delay, the
        // delay still ends at frame 60, and only the calls after it use the new interval.
        std::vector<int> callFrames;   // frames (of 1/60 s since the first schedule) the first callback runs in
    } cases[] = {
        {"once after a delay", [](Node* n, const Node::ScheduleCallback& cb) { n->scheduleOnce(cb, 1.0f, "poll"); },
         0.25, 0.5f, {60}},
        {"three calls", [](Node* n, const Node::ScheduleCallback& cb) { n->schedule(cb, 0.5f, 2, 0.0f, "poll"); },
         0.2, 0.25f, {15, 30, 45}},
        {"a delay, then forever",
         [](Node* n, const Node::ScheduleCallback& cb) { n->schedule(cb, 0.5f, Scheduler::REPEAT_FOREVER, 1.0f, "poll"); },
         0.5, 0.25f, {60, 75, 90, 105}},
        {"shortened below the time waited", [](Node* n, const Node::ScheduleCallback& cb) { n->schedule(cb, 0.5f, "poll"); },
         0.4, 0.1f, {25, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 102, 108}},
    };
    for (const auto& c : cases) {
        Scene* scene = runScene();
        std::vector<int> calls;
        int replacementCalls = 0;
        int frame = 0;
        c.first(scene, [&](float) { calls.push_back(frame); });
        // Rounded, because a product such as 0.2 * 60 need not be exactly 12 and a plain cast
        // would cut off a frame. The frame number goes up before the step, so the callback records
        // the frame it runs in.
        for (; frame < static_cast<int>(std::lround(c.againAfter * 60));) {
            ++frame;
            step();
        }
        // A different callback under the same key: if it took the place of the first,
        // replacementCalls would show it.
        scene->schedule([&](float) { ++replacementCalls; }, c.newInterval, "poll");
        EXPECT_EQ(scheduler()->getTimerCount(), 1u) << c.name;
        while (frame < 110) {
            ++frame;
            step();
        }
        EXPECT_EQ(calls, c.callFrames) << c.name;
        EXPECT_EQ(replacementCalls, 0) << c.name;
        // The callbacks refer to this round's local variables, and the next round expects a single
        // timer, so the director is reset before the round ends.
        director()->reset();
    }
}

TEST_F(SchedulerTest, ScheduleOnceAndRepeatCounts) {
    Scene* scene = runScene();
    int once = 0, thrice = 0;
    scene->scheduleOnce([&](float) { ++once; }, 0.2f, "once");
    // The repeat count comes on top of the first call: 2 means three calls.
    scene->schedule([&](float) { ++thrice; }, 0.1f, 2, 0.0f, "thrice");
    advance(0.1);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(thrice, 1);
    advance(0.1);
    EXPECT_EQ(once, 1);
    advance(2);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(thrice, 3);
    // A timer that has made its last call is removed without an unschedule.
    EXPECT_EQ(scheduler()->getTimerCount(), 0u);
}

TEST_F(SchedulerTest, DelayComesBeforeTheFirstCall) {
    Scene* scene = runScene();
    std::vector<double> times;
    int frame = 0;
    // The delay stands in for the first interval and isn't added to it: the calls come at 1.0, 1.5
    // and 2.0 s, not from 1.5 s on. The callback reads the loop's own frame counter by reference.
    scene->schedule([&](float) { times.push_back(frame / 60.0); }, 0.5f, Scheduler::REPEAT_FOREVER, 1.0f, "d");
    for (frame = 1; frame <= 120; ++frame) step();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 1.0, 1e-9);
    EXPECT_NEAR(times[1], 1.5, 1e-9);
    EXPECT_NEAR(times[2], 2.0, 1e-9);
}

TEST_F(SchedulerTest, UnscheduleAllOfATargetLeavesOthers) {
    Scene* scene = runScene();
    Node* a = Node::create();
    scene->addChild(a);
    int aCalls = 0, sceneCalls = 0;
    a->schedule([&](float) { ++aCalls; }, 0.1f, "x");
    a->schedule([&](float) { ++aCalls; }, 0.2f, "y");
    a->scheduleUpdate();
    // The same key as one of a's timers: keys belong to their target, so clearing a must leave
    // this one running.
    scene->schedule([&](float) { ++sceneCalls; }, 0.1f, "x");
    a->unscheduleAllCallbacks();
    advance(1);
    EXPECT_EQ(aCalls, 0);
    EXPECT_EQ(sceneCalls, 10);
    // The per-frame update goes together with the keyed timers.
    EXPECT_FALSE(scheduler()->isUpdateScheduled(a));
}

TEST_F(SchedulerTest, PlainTargetsUseKeysAndCanBePaused) {
    PlainTarget target;
    scheduler()->schedule([&](float) { ++target.calls; }, &target, 0.05f, false, "hold");
    advance(0.5);
    EXPECT_EQ(target.calls, 10);
    scheduler()->pauseTarget(&target);
    advance(1);
    EXPECT_EQ(target.calls, 10);
    scheduler()->resumeTarget(&target);
    // Time spent paused doesn't count and isn't made up: after a whole second of pause, one
    // interval brings one call, not twenty.
    advance(0.05);
    EXPECT_EQ(target.calls, 11);
    EXPECT_TRUE(scheduler()->isScheduled("hold", &target));
    scheduler()->unschedule("hold", &target);
    advance(1);
    EXPECT_EQ(target.calls, 11);
}

// 1.2 s holds four intervals of 0.25 s with 0.2 s left over. However the frames are cut, each call
// gets 0.25 as its argument, and the rest must not be lost.
TEST_F(SchedulerTest, ALongFrameFiresOncePerElapsedIntervalAndCarriesTheRest) {
    // The same 1.2 s cut into frames in different ways gives the same calls.
    const std::vector<std::vector<float>> splits = {
        {1.2f},
        {0.5f, 0.7f},
        {0.05f, 0.3f, 0.05f, 0.8f},
        std::vector<float>(72, kFrame),
    };
    for (const auto& frames : splits) {
        SCOPED_TRACE(frames.size());
        director()->reset();
        Scene* scene = runScene();
        std::vector<float> args;
        scene->schedule([&](float dt) { args.push_back(dt); }, 0.25f, "tick");
        for (float dt : frames) director()->mainLoop(dt);
        ASSERT_EQ(args.size(), 4u);
        for (float a : args) EXPECT_FLOAT_EQ(a, 0.25f);
        // The remaining 0.2 s count toward the fifth call.
        director()->mainLoop(0.05f);
        // 0.2 s carried over and 0.05 s from this frame complete the fifth interval.
        EXPECT_EQ(args.size(), 5u);
    }
}

// Within the 0.35 s frame "fast" is due at 0.1, 0.2 and 0.3 s and "slow" at 0.25 s. Running one
// timer to its end before the other would give another order.
TEST_F(SchedulerTest, CallsOfALongFrameRunInTheOrderOfTheirDueTimes) {
    Scene* scene = runScene();
    std::vector<std::string> order;
    scene->schedule([&](float) { order.push_back("slow"); }, 0.25f, "slow");
    scene->schedule([&](float) { order.push_back("fast"); }, 0.1f, "fast");
    director()->mainLoop(0.35f);
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "fast", "slow", "fast"}));
}

TEST_F(SchedulerTest, ATimerScheduledDuringAFrameStartsCountingAtTheNextFrame) {
    Scene* scene = runScene();
    int inner = 0;
    // The outer timer fires in the first step and adds a timer with no interval. That one must
    // wait for the second step, or a callback that keeps scheduling could hold up the frame.
    scene->scheduleOnce(
        [&](float) { scene->schedule([&](float) { ++inner; }, "inner"); }, 0.0f, "outer");
    step();
    EXPECT_EQ(inner, 0);
    step();
    EXPECT_EQ(inner, 1);
}

TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityBeforeTimers) {
    Scene* scene = runScene();
    std::vector<std::string> order;
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    // Scheduled first and yet run last: updates come before timers, and among updates the lower
    // priority number goes first, -5 before 5.
    scheduler()->schedule([&](float) { order.push_back("timer"); }, a, 0.0f, false, "t");
    scheduler()->scheduleUpdate([&](float) { order.push_back("b"); }, b, 5, false);
    scheduler()->scheduleUpdate([&](float) { order.push_back("a"); }, a, -5, false);
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "timer"}));
}

TEST_F(SchedulerTest, NodeUpdateRunsOnlyWhileTheNodeRuns) {
    Scene* scene = runScene();
    ProbeNode* n = ProbeNode::create();
    // The node has no parent at first and loses it again later, so the test holds its own
    // reference until the release at the end.
    n->retain();
    n->scheduleUpdate();
    step(3);
    EXPECT_EQ(n->updates, 0);
    scene->addChild(n);
    step(3);
    EXPECT_EQ(n->updates, 3);
    EXPECT_NEAR(n->updateTime, 3 * kFrame, 1e-6);
    // Without cleanup the update stays scheduled but rests while the node is out of the scene.
    // Adding the node again wakes it with no second scheduleUpdate.
    n->removeFromParentAndCleanup(false);
    step(3);
    EXPECT_EQ(n->updates, 3);
    scene->addChild(n);
    step(1);
    EXPECT_EQ(n->updates, 4);
    n->release();
}

TEST_F(SchedulerTest, RefusesEmptyCallbacksTargetsAndKeysWithALogLine) {
    LogCapture capture;
    PlainTarget target;
    // Each call has one thing wrong, in turn the callback, the target and the key, so each refusal
    // is tested alone and logs its own line.
    scheduler()->schedule(nullptr, &target, 1, false, "k");
    scheduler()->schedule([](float) {}, nullptr, 1, false, "k");
    scheduler()->schedule([](float) {}, &target, 1, false, "");
    EXPECT_EQ(scheduler()->getTimerCount(), 0u);
    EXPECT_EQ(capture.count("Scheduler::schedule"), 3u);
}

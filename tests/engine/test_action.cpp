// Actions: exact timing, end states, composites carrying overshoot, instants, tags, reverse and clone.
#include "test_node_fixture.h"

using namespace eng;
using scenetest::kFrame;
using scenetest::SceneTest;

namespace {

// Gives each test a running scene with a single node in it. gtest builds a new fixture object for
// every TEST_F, so no node or action carries over from one test to the next.
class ActionTest : public SceneTest {
protected:
    // This override replaces the base SetUp(), which therefore has to be called by name before the
    // scene is asked for.
    void SetUp() override {
        SceneTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    Scene* scene = nullptr;
    // The scene's only child when a test begins, which is why removing it must bring the scene's
    // child count to 0.
    Node* node = nullptr;
};

// One row of the state table: prepare sets the start values, make builds the action, the node is
// stepped by frames, then check reads the result. Both prepare and check take the node as an
// argument, so rows need no access to the fixture.
struct StateCase {
    const char* name;
    std::function<void(Node*)> prepare;
    // A factory rather than a ready action, so the action is created only when its own row runs.
    std::function<Action*()> make;
    int frames;   // of 1/60 s
    std::function<void(Node*)> check;
};

} // namespace

TEST_F(ActionTest, ActionsReachTheirStatesAtExactTimes) {
    // Rows stopped part way expect interpolated values: FadeIn at 0.5 s gives 255 * 0.5 = 127.5,
    // read as 128, and RotateTo from 350 to 10 goes up by 20, so half way is 360. Blink::create(1,
    // 2) has two blinks of 0.5 s, each hidden first: frame 12 (0.2 s) is hidden, frame 20 (0.33 s)
    // is shown. End rows mostly compare with EXPECT_EQ, because a finished action must land on its
    // target with no float residue.
    const std::vector<StateCase> cases = {
        {"MoveTo half way", [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveTo::create(1, Vec2(70, 80)); }, 30,
         [](Node* n) { EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(40, 50))); }},
        {"MoveTo end", [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveTo::create(1, Vec2(70.3f, 80.7f)); }, 60,
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(70.3f, 80.7f)); }},
        {"MoveBy end", [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveBy::create(0.5f, Vec2(-10, 5)); }, 30,
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0, 25)); }},
        {"ScaleTo", [](Node* n) { n->setScale(1); }, [] { return ScaleTo::create(0.5f, 3, 2); }, 15,
         [](Node* n) {
             // 15 of 30 frames is half way from 1 to (3, 2), so x is 2 and y is 1.5; each axis has
             // its own target.
             EXPECT_NEAR(n->getScaleX(), 2.0f, 1e-4f);
             EXPECT_NEAR(n->getScaleY(), 1.5f, 1e-4f);
         }},
        {"ScaleBy multiplies", [](Node* n) { n->setScale(2); }, [] { return ScaleBy::create(0.5f, 1.5f); }, 30,
         [](Node* n) { EXPECT_EQ(n->getScale(), 3.0f); }},
        {"RotateBy", [](Node* n) { n->setRotation(10); }, [] { return RotateBy::create(1, 360); }, 60,
         [](Node* n) { EXPECT_EQ(n->getRotation(), 370.0f); }},
        {"RotateTo turns the short way", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(1, 10); }, 30,
         [](Node* n) { EXPECT_NEAR(n->getRotation(), 360.0f, 1e-3f); }},
        {"RotateTo ends at the given angle", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(1, 10); }, 60, [](Node* n) { EXPECT_EQ(n->getRotation(), 10.0f); }},
        {"FadeIn", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(1); }, 30,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 128); }},
        {"FadeOut end", [](Node* n) { n->setOpacity(200); }, [] { return FadeOut::create(0.3f); }, 18,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"FadeTo", [](Node* n) { n->setOpacity(0); }, [] { return FadeTo::create(0.5f, 100); }, 30,
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 100); }},
        {"TintTo", [](Node* n) { n->setColor(Color3B(0, 0, 0)); }, [] { return TintTo::create(1, 200, 100, 50); },
         30, [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(100, 50, 25)); }},
        {"JumpBy top of the hop", [](Node* n) { n->setPosition(0, 0); },
         [] { return JumpBy::create(1, Vec2(100, 0), 40, 1); }, 30,
         [](Node* n) { EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(50, 40), 1e-3f)); }},
        {"JumpTo end", [](Node* n) { n->setPosition(5, 5); },
         [] { return JumpTo::create(0.5f, Vec2(100, 50), 40, 3); }, 30,
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 50)); }},
        {"Blink first half hidden", [](Node* n) { n->setVisible(true); }, [] { return Blink::create(1, 2); }, 12,
         [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
        {"Blink second half shown", [](Node* n) { n->setVisible(true); }, [] { return Blink::create(1, 2); }, 20,
         [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"Blink restores visibility", [](Node* n) { n->setVisible(false); }, [] { return Blink::create(1, 2); },
         60, [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one node, and some stop before their action ends. Without this call a
        // half-done MoveTo would go on moving the node during the next row. Properties are not
        // reset here, so each prepare must set the one its check reads.
        node->stopAllActions();
        c.prepare(node);
        node->runAction(c.make());
        step(c.frames);
        c.check(node);
    }
}

TEST_F(ActionTest, AnActionIsDoneExactlyAtItsDuration) {
    struct Case {
        float duration;
        int framesBeforeDone;
    };
    // The second number is one less than the duration in frames: 0.5 s is 30 frames, so the action
    // still runs after 29 and is gone after one more. The zero duration row shows that runAction()
    // itself finishes nothing; even an empty delay stays until the next step.
    for (const Case& c : std::vector<Case>{{0.5f, 29}, {1.0f, 59}, {0.1f, 5}, {2.5f, 149}, {0.0f, 0}}) {
        SCOPED_TRACE(c.duration);
        node->runAction(DelayTime::create(c.duration));
        step(c.framesBeforeDone);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        step(1);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, SequenceCarriesTheOvershootIntoTheNextPart) {
    node->setPosition(0, 0);
    node->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(100, 0)), MoveBy::create(0.1f, Vec2(0, 100))));
    // 0.07 s of a 0.1 s move over 100 gives x = 70.
    director()->mainLoop(0.07f);
    EXPECT_NEAR(node->getPositionX(), 70, 1e-3);
    director()->mainLoop(0.07f);   // 0.03 s left of the first part, 0.04 s into the second
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_NEAR(node->getPositionY(), 40, 1e-3);
    // The three frames add up to 0.2 s, the exact length of both parts. If the 0.04 s left over
    // from the first move were dropped, the second would have had only 0.06 s by now and y would
    // be 60.
    director()->mainLoop(0.06f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ChainsEndAtTheSumOfTheirDurations) {
    // The press bounce of the buttons: 0.1 s each, twice.
    auto bounce = [] {
        // Called once per bounce, so the outer sequence gets separate action objects for its two
        // rounds instead of the same one twice.
        return Sequence::create(ScaleTo::create(0.1f, 1.03f), ScaleTo::create(0.1f, 0.97f), ScaleTo::create(0.1f, 1.0f));
    };
    int called = 0;
    node->runAction(Sequence::create(bounce(), bounce(), CallFunc::create([&] { ++called; })));
    // Six scalings of 0.1 s make 0.6 s, or 36 frames. The callback has no length of its own, so it
    // must fire in frame 36, the same frame that ends the last scaling, and not one frame later.
    step(35);
    EXPECT_EQ(called, 0);
    step(1);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->getScale(), 1.0f);
}

TEST_F(ActionTest, InstantPartsRunAtTheirMomentInTheSequence) {
    std::vector<std::string> events;
    int frame = 0;
    // frame is captured by reference so that the label holds the frame in which the callback runs,
    // not the one in which it was built. what is copied, because the parameter is gone once mark()
    // returns.
    auto mark = [&](const char* what) {
        return CallFunc::create([&events, &frame, what] { events.push_back(std::string(what) + "@" + std::to_string(frame)); });
    };
    node->runAction(Sequence::create(mark("start"), DelayTime::create(0.5f), mark("mid"), Hide::create(),
                                     DelayTime::create(0.25f), Show::create(), mark("end")));
    // Uses the outer frame variable, raised before each step, so callbacks see the number of the
    // frame being run, counted from 1.
    for (frame = 1; frame <= 60; ++frame) {
        step();
        // Frame 31 lies between Hide at frame 30 and Show at frame 45.
        if (frame == 31) {
            EXPECT_FALSE(node->isVisible());
        }
    }
    // Even the leading instant waits for the first step, hence "start@1". The delay counts that
    // first frame in full: 0.5 s ends at frame 30, and 0.25 s more at frame 45.
    EXPECT_EQ(events, (std::vector<std::string>{"start@1", "mid@30", "end@45"}));
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestPart) {
    node->setPosition(0, 0);
    node->setOpacity(255);
    node->runAction(Spawn::create(MoveBy::create(1, Vec2(60, 0)), FadeOut::create(0.5f)));
    step(30);
    // The fade is complete at 0.5 s, yet the spawn stays in the running list because the move has
    // another 0.5 s to go.
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step(30);
    EXPECT_EQ(node->getPositionX(), 60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatAndRepeatForeverCountRoundsAcrossLongFrames) {
    int rounds = 0, forever = 0;
    node->runAction(Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++rounds; })), 3));
    Node* other = Node::create();
    scene->addChild(other);
    other->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++forever; }))));
    // One frame of 0.25 s holds two whole rounds of 0.1 s and half of a third, so the callback has
    // to fire twice within a single update.
    director()->mainLoop(0.25f);
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(forever, 2);
    director()->mainLoop(0.25f);
    // The total is now 1.0 s. The repeat stopped at its limit of 3, while the endless one reached
    // 10; its tenth round ends right at the end of this frame and must still count.
    director()->mainLoop(0.5f);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(forever, 10);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, RepeatForeverOfAMoveRestartsFromTheCurrentPlace) {
    node->setPosition(0, 0);
    node->runAction(RepeatForever::create(MoveBy::create(0.5f, Vec2(10, 0))));
    // 2.25 s is four and a half rounds of 10 each, so x = 45. If each round went back to the first
    // start position, x would be 5.
    advance(2.25);
    EXPECT_NEAR(node->getPositionX(), 45, 1e-3);
}

TEST_F(ActionTest, CallFuncNReceivesTheNodeAndFlipAndRemoveSelfAct) {
    Node* seen = nullptr;
    node->runAction(Sequence::create(CallFuncN::create([&](Node* n) { seen = n; }), FlipX::create(true),
                                     FlipY::create(true)));
    // Instants take no time, so a single step runs all three parts.
    step();
    EXPECT_EQ(seen, node);
    EXPECT_TRUE(node->isFlippedX());
    EXPECT_TRUE(node->isFlippedY());
    node->runAction(Sequence::create(DelayTime::create(0.2f), RemoveSelf::create()));
    advance(0.2);
    // Only the scene is asked after the removal. Nothing in this test retains node, so it is not
    // touched again.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ActionTest, TagsFindAndStopActions) {
    Action* a = MoveBy::create(1, Vec2(1, 0));
    // Tags need not be unique: a and b share 5, which lets the test tell a lookup of the first
    // match from one of all matches.
    a->setTag(5);
    Action* b = FadeOut::create(1);
    b->setTag(5);
    Action* c = DelayTime::create(1);
    c->setTag(6);
    node->runAction(a);
    node->runAction(b);
    node->runAction(c);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(node->getActionByTag(5), a);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    // Stops one match only, the action added first, so the same tag then finds b.
    node->stopActionByTag(5);
    EXPECT_EQ(node->getActionByTag(5), b);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    // runAction() returns the action it started, so a tag can still be set afterwards. This makes
    // a second action with tag 6 beside c, and the next call must stop both, leaving b alone.
    node->runAction(MoveBy::create(1, Vec2(1, 0)))->setTag(6);
    node->stopAllActionsByTag(6);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAction(b);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ReversesAndClones) {
    node->setPosition(0, 0);
    Sequence* there = Sequence::create(MoveBy::create(0.5f, Vec2(30, 0)), MoveBy::create(0.5f, Vec2(0, 30)));
    // Reversing a sequence flips the order as well as each part: back moves by (0, -30) first and
    // then by (-30, 0). That is why the node is at (30, 0) after 1.5 s rather than at (0, 30).
    Sequence* back = there->reverse();
    ASSERT_NE(back, nullptr);
    node->runAction(Sequence::create(there, back));
    // (The frames overshoot each boundary by a few nanoseconds, which the next part receives.)
    advance(1);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(30, 30)));
    advance(0.5);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(30, 0)));
    advance(0.5);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(0, 0)));

    // The results are checked by type, since these reverses are a different class from the action
    // they came from.
    EXPECT_NE(dynamic_cast<FadeOut*>(FadeIn::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<FadeIn*>(FadeOut::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseBackOut*>(EaseBackIn::create(MoveBy::create(1, Vec2(1, 1)))->reverse()), nullptr);

    // A FadeTo reverses to the opacity it started from.
    node->setOpacity(40);
    FadeTo* fade = FadeTo::create(0.5f, 200);
    fade->retain();   // the node lets go of it when it ends
    node->runAction(fade);
    advance(0.5);
    EXPECT_EQ(node->getOpacity(), 200);
    // Taken after fade has run, so the opacity it started from, 40, is already known.
    FadeTo* fadeBack = fade->reverse();
    // Balances the retain() above. It comes before fadeBack runs, so the reverse must work without
    // this test keeping fade alive.
    fade->release();
    ASSERT_NE(fadeBack, nullptr);
    node->runAction(fadeBack);
    advance(0.5);
    EXPECT_EQ(node->getOpacity(), 40);

    // A clone runs on its own.
    MoveBy* move = MoveBy::create(0.5f, Vec2(10, 0));
    Node* other = Node::create();
    scene->addChild(other);
    node->setPosition(0, 0);
    node->runAction(move);
    // The clone is taken after move has started on node. It must bring neither that node nor its
    // progress along, so both nodes travel their own 10.
    other->runAction(move->clone());
    advance(0.5);
    EXPECT_EQ(node->getPositionX(), 10);
    EXPECT_EQ(other->getPositionX(), 10);
}

TEST_F(ActionTest, ActionsWithoutAReverseSayNull) {
    LogCapture capture;
    EXPECT_EQ(MoveTo::create(1, Vec2(1, 1))->reverse(), nullptr);
    EXPECT_EQ(TintTo::create(1, Color3B::RED)->reverse(), nullptr);
    // One part without a reverse is enough to make the whole sequence irreversible, although the
    // MoveBy could be reversed by itself.
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2(1, 1)), MoveTo::create(1, Vec2(1, 1)))->reverse(), nullptr);
    // A lower bound, which leaves room for the sequence to log more than one line.
    EXPECT_GE(capture.lines().size(), 3u);
}

TEST_F(ActionTest, InvalidCompositesAreRefusedWithALogLine) {
    LogCapture capture;
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{DelayTime::create(1), nullptr}), nullptr);
    // RepeatForever fits in a list of FiniteTimeAction pointers, so the compiler does not stop
    // this; the refusal has to happen at run time.
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{RepeatForever::create(DelayTime::create(1))}), nullptr);
    EXPECT_EQ(Blink::create(1, 0), nullptr);
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    // Five refusals and five lines in total: each reports once, and the valid DelayTime parts log
    // nothing.
    EXPECT_EQ(capture.lines().size(), 5u);
}

TEST_F(ActionTest, EasingsMapProgress) {
    struct Case {
        const char* name;
        // Wraps the inner action in the easing under test. The curve is then read straight from
        // ease(), with no node and no frames involved.
        std::function<ActionEase*(ActionInterval*)> make;
        float t, expected;
    };
    const double o = 1.70158, oo = 1.70158 * 1.525;
    // Works out the expected value separately from the engine. t is stretched to 0..2; below 1 the
    // pull-back half applies, above it the mirrored half. For 0.25 the result is about -0.0997 and
    // for 0.75 about 1.0997, so progress leaves 0..1 on both sides.
    auto backInOut = [oo](double t) {
        t *= 2;
        if (t < 1) return (t * t * ((oo + 1) * t - oo)) / 2;
        t -= 2;
        return (t * t * ((oo + 1) * t + oo)) / 2 + 1;
    };
    // Rate 2 means squaring on the way in and a square root on the way out: 0.5 gives 0.25, and
    // 0.25 gives 0.5. In-out squares the doubled time and halves it, so 0.25 gives 0.125, and 0.75
    // mirrors that to 0.875.
    const std::vector<Case> cases = {
        {"back in-out 0.25", [](ActionInterval* a) { return EaseBackInOut::create(a); }, 0.25f,
         static_cast<float>(backInOut(0.25))},
        {"back in-out 0.75", [](ActionInterval* a) { return EaseBackInOut::create(a); }, 0.75f,
         static_cast<float>(backInOut(0.75))},
        {"back in-out overshoots", [](ActionInterval* a) { return EaseBackInOut::create(a); }, 0.9f, 1.0f},
        {"back in", [](ActionInterval* a) { return EaseBackIn::create(a); }, 0.5f,
         static_cast<float>(0.25 * ((o + 1) * 0.5 - o))},
        {"back out", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.5f,
         static_cast<float>(0.25 * ((o + 1) * -0.5 + o) + 1)},
        {"ease in 2", [](ActionInterval* a) { return EaseIn::create(a, 2); }, 0.5f, 0.25f},
        {"ease out 2", [](ActionInterval* a) { return EaseOut::create(a, 2); }, 0.25f, 0.5f},
        {"ease in-out 2", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.25f, 0.125f},
        {"ease in-out 2 late", [](ActionInterval* a) { return EaseInOut::create(a, 2); }, 0.75f, 0.875f},
        {"sine in", [](ActionInterval* a) { return EaseSineIn::create(a); }, 0.5f,
         static_cast<float>(1 - std::cos(3.14159265358979 / 4))},
        {"sine out", [](ActionInterval* a) { return EaseSineOut::create(a); }, 0.5f,
         static_cast<float>(std::sin(3.14159265358979 / 4))},
        {"sine in-out", [](ActionInterval* a) { return EaseSineInOut::create(a); }, 0.5f, 0.5f},
        {"bounce out", [](ActionInterval* a) { return EaseBounceOut::create(a); }, 0.2f,
         static_cast<float>(7.5625 * 0.04)},
        {"elastic out", [](ActionInterval* a) { return EaseElasticOut::create(a); }, 0.5f,
         static_cast<float>(std::pow(2, -5) * std::sin((0.5 - 0.075) * 2 * 3.14159265358979 / 0.3) + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionEase* ease = c.make(MoveBy::create(1, Vec2(1, 0)));
        // This row's expected value is a bound, not a result: at 0.9 the curve is near 1.04 and
        // only has to exceed 1. The row is picked by its name, so renaming it means changing this
        // text too.
        if (std::string(c.name) == "back in-out overshoots") {
            EXPECT_GT(ease->ease(c.t), c.expected);
        } else {
            EXPECT_NEAR(ease->ease(c.t), c.expected, 1e-5f);
        }
        // An ease bends progress but must keep the length of the action inside it.
        EXPECT_FLOAT_EQ(ease->getDuration(), 1.0f);
    }
}

TEST_F(ActionTest, APopupSlidesInWithBackInOutAndArrivesExactly) {
    // The popup panel: from above the screen to the middle in 0.5 s.
    node->setPosition(160, 568 + 100);
    node->runAction(EaseBackInOut::create(MoveTo::create(0.5f, Vec2(160, 284))));
    float highest = node->getPositionY();
    float lowest = node->getPositionY();
    // Covers 29 of the 30 frames, leaving out the last one so that it can be checked alone for the
    // exact landing.
    for (int i = 0; i < 29; ++i) {
        step();
        highest = std::max(highest, node->getPositionY());
        lowest = std::min(lowest, node->getPositionY());
    }
    // The way is 384 down, and progress dips to about -0.1, which lifts the panel some 38 above
    // its start. The mirrored overshoot takes it about as far below 284.
    EXPECT_GT(highest, 668.0f);   // pulls back first
    EXPECT_LT(lowest, 284.0f);    // then overshoots
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    step();
    EXPECT_EQ(node->getPosition(), Vec2(160, 284));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AnEaseCanDriveASequence) {
    int called = 0;
    node->setPosition(0, 0);
    // The ease hands the sequence a bent progress value instead of plain time, so the sequence has
    // to find the current part from that value.
    node->runAction(EaseIn::create(
        Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++called; }),
                         MoveBy::create(0.5f, Vec2(0, 10))),
        2));
    advance(0.5);   // eased progress 0.25: a quarter of the way, inside the first move
    // A quarter of the 1 s sequence is 0.25 s, half of the first move, so x is 5 and the callback
    // behind that move is not yet due.
    EXPECT_NEAR(node->getPositionX(), 5, 1e-3);
    EXPECT_EQ(called, 0);
    advance(0.5);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
}

TEST_F(ActionTest, AnActionAddedFromACallbackStartsOnTheNextFrame) {
    node->setPosition(0, 0);
    // The callback adds to the node's actions while those same actions are being updated.
    node->runAction(CallFunc::create([this] { node->runAction(MoveBy::create(0.5f, Vec2(30, 0))); }));
    step();
    // The new move gets no share of the frame that added it. Its time starts with the next one, so
    // 0.25 s later it is exactly half way, at 15.
    EXPECT_EQ(node->getPositionX(), 0);
    advance(0.25);
    EXPECT_NEAR(node->getPositionX(), 15, 1e-3);
}

TEST_F(ActionTest, StoppingAllActionsFromACallbackEndsTheSequence) {
    int later = 0;
    // The callback stops the very sequence that is calling it. Both instants would fall in the
    // same frame, so the sequence must notice the stop before it goes on to its next part.
    node->runAction(Sequence::create(CallFunc::create([this] { node->stopAllActions(); }),
                                     CallFunc::create([&] { ++later; })));
    step(3);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// ---- wait, then repeat for ever ----

// The tutorial pointer: hidden for its first second, then shown and blinking for ever (a fade out in 0.5 s
// and that fade's reverse), all in one action.
TEST_F(ActionTest, ADelayedForeverBlinkShowsAfterItsDelayAndKeepsBlinking) {
    node->setVisible(false);
    FadeTo* fadeOut = FadeTo::create(0.5f, 0);
    // The plain pointer is kept for the checks and the stop below. It stays usable because this
    // sequence never ends, so the node does not let go of it.
    Action* pointer = node->runAction(Sequence::create(
        DelayTime::create(1), Show::create(),
        RepeatForever::create(Sequence::create(fadeOut, fadeOut->reverse()))));
    ASSERT_NE(pointer, nullptr);
    // After the 60 frames of delay, one blink lasts 60 frames: 30 down and 30 up. Frame 630 is 60
    // + 9 * 60 + 30, the dark point of the tenth blink, which shows that the timing does not drift
    // over many rounds. Half way the opacity is 127.5, hence the tolerance of 1 below.
    const struct {
        int frame;   // of 1/60 s since the action started
        bool visible;
        int opacity;
    } timeline[] = {
        {59, false, 255}, {60, true, 255},  {75, true, 128}, {90, true, 0},  {105, true, 128},
        {120, true, 255}, {150, true, 0},   {180, true, 255}, {630, true, 0}, {660, true, 255},
    };
    int at = 0;
    for (const auto& moment : timeline) {
        // Frames in the table count from the start, so only the difference to the previous row is
        // stepped. Rows must therefore stay in rising order.
        step(moment.frame - at);
        at = moment.frame;
        EXPECT_EQ(node->isVisible(), moment.visible) << moment.frame;
        EXPECT_NEAR(node->getOpacity(), moment.opacity, 1) << moment.frame;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);   // never done
    EXPECT_FALSE(pointer->isDone());

    step(15);
    node->stopAction(pointer);   // stops the blink where it is
    const int stopped = node->getOpacity();
    step(30);
    EXPECT_EQ(node->getOpacity(), stopped);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, AFadeReversedBeforeItStartsFadesBackToWhereItStarted) {
    node->setOpacity(40);
    FadeTo* there = FadeTo::create(0.5f, 200);
    // At this point there has no start opacity yet. The reverse can learn the 40 only once there
    // has begun to run, which happens before back gets its turn in the sequence.
    FadeTo* back = there->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 0.5f);
    node->runAction(Sequence::create(there, back));
    advance(0.5);
    EXPECT_EQ(node->getOpacity(), 200);
    advance(0.25);
    // Half way from 200 back to 40.
    EXPECT_NEAR(node->getOpacity(), 120, 1);
    advance(0.25);
    EXPECT_EQ(node->getOpacity(), 40);

    // The reverse of a fade that never ran goes back to full opacity.
    Node* other = Node::create();
    scene->addChild(other);
    // 10 is neither end of the opacity range, so the 255 read later can only come from the
    // reversed fade.
    other->setOpacity(10);
    other->runAction(FadeTo::create(0.5f, 0)->reverse());
    advance(0.5);
    EXPECT_EQ(other->getOpacity(), 255);
}

TEST_F(ActionTest, AForeverActionIsRefusedEverywhereButLastInASequence) {
    auto forever = [] { return RepeatForever::create(DelayTime::create(0.5f)); };
    // A valid sequence that is nevertheless endless. Wrappers must look past the outer type and
    // see that its last part never finishes.
    auto delayedForever = [&] { return Sequence::create(DelayTime::create(1), forever()); };
    const struct {
        const char* name;
        std::function<Action*()> make;
    } refused[] = {
        {"first in a sequence", [&] { return Sequence::create(forever(), DelayTime::create(1)); }},
        {"a delayed forever not last", [&] { return Sequence::create(delayedForever(), DelayTime::create(1)); }},
        {"in a spawn", [&] { return Spawn::create(DelayTime::create(1), delayedForever()); }},
        {"repeated", [&] { return Repeat::create(delayedForever(), 2); }},
        {"repeated for ever", [&] { return RepeatForever::create(delayedForever()); }},
        {"eased", [&] { return EaseIn::create(delayedForever(), 2); }},
    };
    for (const auto& c : refused) {
        // A new capture for each case keeps the counts apart. Exactly one line also shows that
        // building the valid inner sequence logged nothing.
        LogCapture capture;
        EXPECT_EQ(c.make(), nullptr) << c.name;
        EXPECT_EQ(capture.lines().size(), 1u) << c.name;
    }
    // A delayed forever may itself be the last part of a sequence.
    int rounds = 0;
    // The two delays add up to 1.0 s through the nesting, so no round is complete at that moment.
    // The next 1.0 s holds four rounds of 0.25 s.
    node->runAction(Sequence::create(DelayTime::create(0.5f),
                                     Sequence::create(DelayTime::create(0.5f),
                                                      RepeatForever::create(Sequence::create(
                                                          DelayTime::create(0.25f),
                                                          CallFunc::create([&] { ++rounds; }))))));
    advance(1.0);
    EXPECT_EQ(rounds, 0);
    advance(1.0);
    EXPECT_EQ(rounds, 4);
}

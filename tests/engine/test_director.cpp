// Director: geometry, the frame, the scene stack and the fade transition.
#include "test_node_fixture.h"

#include "MainThread.h"

using namespace eng;
using scenetest::kFrame;
using scenetest::ProbeNode;
using scenetest::ProbeScene;
using scenetest::RecordingRenderer;
using scenetest::SceneTest;

using DirectorTest = SceneTest;

// The fixture starts with a 640x1136 frame over a 320x568 design, so both axes scale by 2 until
// the frame height changes.
TEST_F(DirectorTest, GeometryWithExactFit) {
    EXPECT_EQ(director()->getFrameSize(), Size(640, 1136));
    EXPECT_EQ(director()->getWinSize(), Size(320, 568));
    EXPECT_EQ(director()->getVisibleSize(), Size(320, 568));
    EXPECT_EQ(director()->getVisibleOrigin(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(director()->getScaleX(), 2.0f);
    // Exact fit scales each axis on its own.
    director()->setFrameSize(640, 960);
    // 960 / 568 is about 1.69 while x stays at 640 / 320 = 2. The visible size remains the whole
    // design, since exact fit stretches and cuts nothing off.
    EXPECT_FLOAT_EQ(director()->getScaleY(), 960.0f / 568.0f);
    EXPECT_EQ(director()->getVisibleSize(), Size(320, 568));
    // Window pixels: origin top left, y down.
    EXPECT_TRUE(director()->convertToGL(Vec2(0, 0)).fuzzyEquals(Vec2(0, 568)));
    // x: 320 / 2 = 160. y: 480 / (960 / 568) = 284, then 568 - 284 = 284. The centre maps to
    // itself whether or not y is flipped, so it tests the scaling, and the corner before it tests
    // the flip.
    EXPECT_TRUE(director()->convertToGL(Vec2(320, 480)).fuzzyEquals(Vec2(160, 284)));
    EXPECT_TRUE(director()->convertToUI(Vec2(160, 284)).fuzzyEquals(Vec2(320, 480)));
    director()->setContentScaleFactor(2);
    // Design size times the content scale factor: 320 x 2 by 568 x 2. The frame is 640x960 by now,
    // so the result cannot have come from it.
    EXPECT_EQ(director()->getWinSizeInPixels(), Size(640, 1136));
}

TEST_F(DirectorTest, TheFrameSizeCountsUntilADesignSizeIsSet) {
    director()->reset();
    director()->setFrameSize(480, 800);
    EXPECT_EQ(director()->getWinSize(), Size(480, 800));
    EXPECT_EQ(director()->getVisibleSize(), Size(480, 800));
    director()->setDesignResolutionSize(320, 480, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(director()->getWinSize(), Size(320, 480));
    EXPECT_FLOAT_EQ(director()->getScaleX(), 1.5f);
    LogCapture capture;
    // A zero or negative side is refused: the old size stays and one line is logged for each of
    // the two calls. The capture begins just before them, so it counts nothing else.
    director()->setFrameSize(0, 10);
    director()->setDesignResolutionSize(-1, 10, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(director()->getFrameSize(), Size(480, 800));
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST_F(DirectorTest, TheFrameRunsPostedWorkStepsDrawsAndDrains) {
    std::vector<std::string> order;
    ProbeScene* scene = ProbeScene::create();
    director()->runWithScene(scene);
    // Waits in a queue until the next main loop, which runs it ahead of the scheduler.
    mainthread::post([&] { order.push_back("posted"); });
    scene->schedule([&](float) { order.push_back("scheduler"); }, "s");
    director()->mainLoop(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "scheduler"}));
    EXPECT_EQ(director()->getTotalFrames(), 1u);

    int destroyed = 0;
    ProbeNode::create(&destroyed);   // nobody keeps it
    // The node has no parent and no retain, so the autorelease pool holds the last reference;
    // draining it in this frame destroys the node.
    director()->mainLoop(kFrame);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(DirectorTest, AStoppedAnimationFreezesTheFrame) {
    auto* renderer = new RecordingRenderer();
    director()->setRenderer(renderer);
    Scene* scene = runScene();
    LayerColor* layer = LayerColor::create(Color4B::RED, 10, 10);
    scene->addChild(layer);
    layer->runAction(MoveBy::create(1, Vec2(60, 0)));
    int posted = 0;
    director()->stopAnimation();
    // Work posted while stopped is kept, not lost: the count is still 0 after a frozen second and
    // 1 after the restart.
    mainthread::post([&] { ++posted; });
    renderer->quads.clear();
    advance(1);
    EXPECT_EQ(layer->getPositionX(), 0);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(renderer->quads.empty());
    director()->startAnimation();
    advance(0.5);
    EXPECT_EQ(posted, 1);
    // 60 points in 1 s give 30 in half a second. The frozen second is not made up for, or the
    // action would already be at its end.
    EXPECT_NEAR(layer->getPositionX(), 30, 1e-3);
    EXPECT_EQ(renderer->quads.size(), 1u);
    director()->setRenderer(nullptr);
    delete renderer;
}

TEST_F(DirectorTest, ASceneChangeTakesEffectAtTheNextFrame) {
    ProbeScene* first = ProbeScene::create();
    director()->runWithScene(first);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    step();
    EXPECT_EQ(director()->getRunningScene(), first);
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(first->transitionFinished, 1);

    ProbeScene* second = ProbeScene::create();
    director()->replaceScene(second);
    // Until the frame runs, the old scene stays current and running, so code that asks for a
    // change can go on using it.
    EXPECT_EQ(director()->getRunningScene(), first);
    EXPECT_TRUE(first->isRunning());
    step();
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_TRUE(second->isRunning());
}

TEST_F(DirectorTest, AReplacedScenesDestructorRuns) {
    int destroyed = 0;
    ProbeScene* first = ProbeScene::create(&destroyed);
    director()->runWithScene(first);
    step();
    int childGone = 0;
    first->addChild(ProbeNode::create(&childGone));
    director()->replaceScene(Scene::create());
    step();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(childGone, 1);
    EXPECT_EQ(director()->getSceneCount(), 1u);
}

TEST_F(DirectorTest, APushedOverScenePausesAndResumesUnchangedOnPop) {
    int destroyedTop = 0;
    ProbeScene* base = ProbeScene::create(&destroyedBase);
    director()->runWithScene(base);
    step();
    Node* mover = Node::create();
    base->addChild(mover);
    mover->runAction(MoveBy::create(1, Vec2(60, 0)));
    int ticks = 0;
    mover->schedule([&](float) { ++ticks; }, 0.25f, "t");
    advance(0.5);
    EXPECT_EQ(ticks, 2);

    ProbeScene* top = ProbeScene::create(&destroyedTop);
    director()->pushScene(top);
    step();
    EXPECT_EQ(director()->getRunningScene(), top);
    EXPECT_FALSE(base->isRunning());
    EXPECT_EQ(base->exits, 1);
    float frozenAt = mover->getPositionX();
    advance(3);
    EXPECT_EQ(mover->getPositionX(), frozenAt);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(destroyedBase, 0);

    director()->popScene();
    step();
    EXPECT_EQ(destroyedTop, 1);
    EXPECT_EQ(director()->getRunningScene(), base);
    // The base enters a second time on its return, so whatever a scene does on entering must bear
    // being repeated.
    EXPECT_EQ(base->enters, 2);
    // Picks up where it stopped (0.5 s); the frame of the pop counts.
    EXPECT_NEAR(frozenAt, 30, 1e-3);
    EXPECT_NEAR(mover->getPositionX(), frozenAt + 1, 1e-3);
    // The pop's frame has used 1/60 s of the remaining half second, so this ends at 1 s of running
    // time. The end position is set exactly, hence no tolerance.
    advance(0.5 - 1.0 / 60.0);
    EXPECT_EQ(mover->getPositionX(), 60);
}

TEST_F(DirectorTest, ChangesApplyInOrderAndUnrunScenesAreReleased) {
    director()->runWithScene(ProbeScene::create(&destroyed));
    step();
    Scene* base = director()->getRunningScene();
    // Both requests come between two frames and are applied in turn. If only the latest were kept,
    // the pop would take the base away and leave no scene.
    director()->pushScene(ProbeScene::create(&destroyed));
    director()->popScene();
    step();
    EXPECT_EQ(director()->getRunningScene(), base);
    EXPECT_EQ(destroyed, 1);   // pushed and popped without ever running
    EXPECT_EQ(director()->getSceneCount(), 1u);
}

TEST_F(DirectorTest, PoppingTheLastSceneOrEndingDropsEveryScene) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    for (const Case& c : std::vector<Case>{{"end", [] { director()->end(); }},
                                           {"pop the last", [] { director()->popScene(); }}}) {
        SCOPED_TRACE(c.name);
        director()->reset();
        int destroyed = 0;
        director()->runWithScene(ProbeScene::create(&destroyed));
        director()->pushScene(ProbeScene::create(&destroyed));
        step();
        // The last scene can only be popped once the other is gone, so this case removes the top
        // first. In the other case both are still stacked and the one call has to drop them.
        if (std::string(c.name) == "pop the last") {
            director()->popScene();
            step();
            EXPECT_EQ(destroyed, 1);
        }
        LogCapture capture;
        c.act();
        step();
        EXPECT_TRUE(director()->hasEnded());
        EXPECT_EQ(director()->getRunningScene(), nullptr);
        EXPECT_EQ(destroyed, 2);
    }
}

TEST_F(DirectorTest, RunWithSceneTwiceIsRefused) {
    runScene();
    LogCapture capture;
    director()->runWithScene(Scene::create());
    EXPECT_TRUE(capture.contains("runWithScene"));
    step();
    EXPECT_EQ(director()->getSceneCount(), 1u);
}

TEST_F(DirectorTest, ResetDropsScenesTimersActionsAndListeners) {
    int destroyed = 0;
    director()->runWithScene(ProbeScene::create(&destroyed));
    step();
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    // Neither this fixed-priority listener nor the timer below, keyed to a plain int, belongs to a
    // node. They would outlive the scenes, so the reset must remove them itself.
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    int plain = 0;
    scheduler()->schedule([&](float) { ++plain; }, &plain, 0.1f, false, "p");
    director()->reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dispatcher()->getListenerCount(), 0u);
    EXPECT_EQ(scheduler()->getTimerCount(), 0u);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    // The action manager still runs after a reset.
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    advance(0.5);
    EXPECT_EQ(n->getPositionX(), 10);
}

// ---- fade transition ----

TEST_F(DirectorTest, AFadeEntersTheIncomingSceneAtItsStartShowsItFromTheHalfAndExitsTheOutgoingAtTheEnd) {
    int outDestroyed = 0;
    ProbeScene* out = ProbeScene::create(&outDestroyed);
    director()->runWithScene(out);
    step();
    ProbeScene* in = ProbeScene::create();
    Node* inMover = Node::create();
    in->addChild(inMover);
    inMover->runAction(MoveBy::create(0.5f, Vec2(30, 0)));   // counts from the start of the fade
    int ticks = 0;
    // Scheduled before the scene runs; the delay counts from the first frame of the fade, not from
    // the moment the scene is shown.
    in->scheduleOnce([&](float) { ++ticks; }, 0.25f, "once");

    auto* fade = TransitionFade::create(1.0f, in);
    director()->replaceScene(fade);
    step();   // the transition takes over: the incoming scene runs from this frame, as a direct change would
    EXPECT_TRUE(director()->isInTransition());
    EXPECT_TRUE(out->isRunning());
    EXPECT_TRUE(in->isRunning());
    EXPECT_EQ(in->enters, 1);
    EXPECT_FALSE(fade->isInSceneShown());
    EXPECT_FLOAT_EQ(inMover->getPositionX(), 1);   // one frame of 30 frames

    // The take-over was frame 1, so 14 more make 15 frames, or 0.25 s.
    advance(0.25 - 1.0 / 60.0);   // 0.25 s
    EXPECT_EQ(ticks, 1);

    std::vector<int> opacities;
    // Frames 16 to 29 are the rest of the first half, where the cover may only grow darker; frame
    // 30 is exactly half-way and is checked by itself.
    for (int frame = 16; frame <= 29; ++frame) {
        step();
        opacities.push_back(fade->getCoverOpacity());
    }
    EXPECT_TRUE(std::is_sorted(opacities.begin(), opacities.end()));
    EXPECT_FALSE(fade->isInSceneShown());
    step();   // 0.5 s: black, the incoming scene is shown from here; its action is done
    EXPECT_EQ(fade->getCoverOpacity(), 255);
    EXPECT_TRUE(fade->isInSceneShown());
    EXPECT_EQ(inMover->getPositionX(), 30);
    EXPECT_TRUE(out->isRunning());
    EXPECT_EQ(out->exits, 0);

    // 29 more frames lead to frame 59, the last one in which the outgoing scene still runs.
    advance(0.5 - 1.0 / 60.0);
    EXPECT_TRUE(director()->isInTransition());
    EXPECT_TRUE(out->isRunning());
    EXPECT_EQ(in->transitionFinished, 0);
    out->retain();   // to look at it after the fade has let it go
    step();          // 1.0 s
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_FALSE(out->isRunning());
    EXPECT_EQ(out->exits, 1);
    // Exited but alive, thanks to the extra retain; the release brings the count to zero, which
    // shows that the fade and the director hold it no longer.
    EXPECT_EQ(outDestroyed, 0);
    out->release();
    EXPECT_EQ(outDestroyed, 1);
    EXPECT_EQ(director()->getRunningScene(), in);
    EXPECT_EQ(in->enters, 1);
    EXPECT_EQ(in->transitionFinished, 1);
    EXPECT_EQ(director()->getSceneCount(), 1u);
    EXPECT_EQ(ticks, 1);
}

TEST_F(DirectorTest, NoTouchOrKeyReachesAnySceneDuringAFade) {
    Scene* out = runScene();
    int outBegan = 0, outCancelled = 0, inBegan = 0, keys = 0;
    auto* outListener = EventListenerTouchOneByOne::create();
    // The comma counts the touch and then returns true, which claims it, so the touch can later be
    // cancelled.
    outListener->onTouchBegan = [&](Touch*, Event*) { return ++outBegan, true; };
    outListener->onTouchCancelled = [&](Touch*, Event*) { ++outCancelled; };
    dispatcher()->addEventListenerWithSceneGraphPriority(outListener, out);
    auto* keyListener = EventListenerKeyboard::create();
    keyListener->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    dispatcher()->addEventListenerWithFixedPriority(keyListener, 1);

    Scene* in = Scene::create();
    auto* inListener = EventListenerTouchOneByOne::create();
    inListener->onTouchBegan = [&](Touch*, Event*) { return ++inBegan, true; };
    dispatcher()->addEventListenerWithSceneGraphPriority(inListener, in);

    dispatcher()->touchBegan(1, Vec2(10, 10));   // held across the start of the fade
    director()->replaceScene(TransitionFade::create(0.5f, in));
    step();
    EXPECT_EQ(outCancelled, 1);
    // Each tap and key press here comes before the frame that completes the 0.5 s. The key
    // listener has a fixed priority and no scene, so input has to be held back for the dispatcher
    // as a whole.
    for (int i = 0; i < 29; ++i) {
        dispatcher()->touchBegan(2, Vec2(20, 20));
        dispatcher()->touchEnded(2, Vec2(20, 20));
        dispatcher()->keyPressAndRelease(EventKeyboard::KeyCode::KEY_BACK);
        step();
    }
    dispatcher()->touchEnded(1, Vec2(10, 10));
    EXPECT_EQ(outBegan, 1);
    EXPECT_EQ(inBegan, 0);
    EXPECT_EQ(keys, 0);
    step();   // 0.5 s: finished
    EXPECT_FALSE(director()->isInTransition());
    dispatcher()->touchBegan(3, Vec2(20, 20));
    EXPECT_EQ(inBegan, 1);
}

TEST_F(DirectorTest, APushThroughAFadeKeepsTheSceneBelow) {
    ProbeScene* base = ProbeScene::create(&destroyed);
    director()->runWithScene(base);
    step();
    Scene* top = Scene::create();
    director()->pushScene(TransitionFade::create(0.2f, top));
    advance(0.2 + 1.0 / 60.0);
    EXPECT_EQ(director()->getRunningScene(), top);
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(base->isRunning());
    // The fade itself takes no lasting place in the stack: what remains is the base and the scene
    // it led to.
    EXPECT_EQ(director()->getSceneCount(), 2u);
    director()->popScene();
    step();
    EXPECT_EQ(director()->getRunningScene(), base);
    EXPECT_TRUE(base->isRunning());
}

TEST_F(DirectorTest, ChangesAskedForDuringAFadeWaitForItsEnd) {
    runScene();
    Scene* in = Scene::create();
    director()->replaceScene(TransitionFade::create(0.5f, in));
    step();
    Scene* next = Scene::create();
    director()->replaceScene(next);
    advance(0.25);
    EXPECT_TRUE(director()->isInTransition());
    advance(0.25 - 1.0 / 60.0);   // the frame of the take-over counts: 0.5 s now
    EXPECT_FALSE(director()->isInTransition());
    // The waiting change is not applied in the frame that ends the fade, so the incoming scene is
    // the running one for at least a frame.
    EXPECT_EQ(director()->getRunningScene(), in);
    step();
    EXPECT_EQ(director()->getRunningScene(), next);
}

TEST_F(DirectorTest, ResetDuringAFadeReleasesBothScenes) {
    int destroyed = 0;
    director()->runWithScene(ProbeScene::create(&destroyed));
    step();
    director()->replaceScene(TransitionFade::create(1.0f, ProbeScene::create(&destroyed)));
    advance(0.75);   // both scenes have been shown
    director()->reset();
    // No frame follows the reset, so the pool is drained by hand to free what only it still holds.
    AutoreleasePool::drainCurrent();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(DirectorTest, TheFadeDrawsTheShownSceneUnderTheCover) {
    RecordingRenderer renderer;
    director()->setRenderer(&renderer);
    Scene* out = runScene();
    LayerColor* outLayer = LayerColor::create(Color4B::RED, 10, 10);
    out->addChild(outLayer);
    Scene* in = Scene::create();
    LayerColor* inLayer = LayerColor::create(Color4B::BLUE, 10, 10);
    in->addChild(inLayer);
    auto* fade = TransitionFade::create(1.0f, in);
    director()->replaceScene(fade);
    advance(0.25);
    // Drawing order is bottom to top: the scene first, then the fade's cover with its current
    // opacity. ASSERT, because the indexes below need both quads.
    ASSERT_EQ(renderer.quads.size(), 2u);
    EXPECT_EQ(renderer.quads[0].node, outLayer);
    EXPECT_EQ(renderer.quads[1].node, fade);
    EXPECT_EQ(renderer.quads[1].color.a, fade->getCoverOpacity());
    EXPECT_EQ(renderer.quads[1].color.r, 0);
    // 0.75 s in, past the half: the cover is still drawn, but over the incoming scene.
    advance(0.5);
    ASSERT_EQ(renderer.quads.size(), 2u);
    EXPECT_EQ(renderer.quads[0].node, inLayer);
    advance(0.5);
    ASSERT_EQ(renderer.quads.size(), 1u);
    EXPECT_EQ(renderer.quads[0].node, inLayer);
    director()->setRenderer(nullptr);
}

// Nodes: children order, tags, geometry, colour, life cycle, removal and drawing order.
#include "test_node_fixture.h"

using namespace eng;
using scenetest::ProbeNode;
using scenetest::RecordingRenderer;
using scenetest::SceneTest;

namespace {

// Reads the tags in the order the parent stores its children. No frame is stepped first, so the
// tests using it require that order to be right as soon as a child is added or moved.
std::vector<int> tagsOf(const Node* parent) {
    std::vector<int> tags;
    for (Node* child : parent->getChildren()) tags.push_back(child->getTag());
    return tags;
}

// The z given here counts only until an addChild that passes its own z replaces it.
Node* taggedNode(int tag, int z = 0) {
    Node* n = Node::create();
    n->setTag(tag);
    n->setLocalZOrder(z);
    return n;
}

} // namespace

using NodeTest = SceneTest;

TEST_F(NodeTest, ChildrenAreOrderedByZThenArrival) {
    Node* parent = Node::create();
    parent->addChild(taggedNode(1), 5);
    parent->addChild(taggedNode(2), -1);
    parent->addChild(taggedNode(3), 5);
    parent->addChild(taggedNode(4), 0);
    parent->addChild(taggedNode(5), -1);
    // Grouped by z: -1 holds 2 then 5, 0 holds 4, and 5 holds 1 then 3. Within a group the earlier
    // arrival comes first.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 5, 4, 1, 3}));

    // A reorder is a new arrival among its equals.
    parent->getChildByTag(1)->setLocalZOrder(5);
    // Tag 1 already had z 5, yet setting the same value moves it behind 3. Skipping the call when
    // z is unchanged would break this.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 5, 4, 3, 1}));
    parent->reorderChild(parent->getChildByTag(2), 10);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{5, 4, 3, 1, 2}));
}

TEST_F(NodeTest, AddChildKeepsOrReplacesTheChildsOwnZAndTag) {
    struct Case {
        const char* name;
        // Each row calls a different addChild overload on a fresh pair, so the overloads are
        // checked against the same starting values.
        std::function<void(Node* parent, Node* child)> add;
        int expectedZ;
        int expectedTag;
    };
    const std::vector<Case> cases = {
        {"no z keeps the child's z", [](Node* p, Node* c) { p->addChild(c); }, 999, 7},
        {"a z replaces it", [](Node* p, Node* c) { p->addChild(c, 8); }, 8, 7},
        {"z and tag replace both", [](Node* p, Node* c) { p->addChild(c, 3, 13); }, 3, 13},
        {"a name keeps the tag", [](Node* p, Node* c) { p->addChild(c, 2, std::string("n")); }, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        Node* child = Node::create();
        // Values unlike the usual defaults, so an overload that resets z or the tag instead of
        // keeping it shows up.
        child->setLocalZOrder(999);
        child->setTag(7);
        c.add(parent, child);
        EXPECT_EQ(child->getLocalZOrder(), c.expectedZ);
        EXPECT_EQ(child->getTag(), c.expectedTag);
        EXPECT_EQ(child->getParent(), parent);
    }
}

TEST_F(NodeTest, GetChildByTagFindsTheFirstInChildOrderAndFollowsTagChanges) {
    Node* parent = Node::create();
    Node* high = taggedNode(4);
    Node* low = taggedNode(4);
    parent->addChild(high, 10);
    parent->addChild(low, 1);
    // `low` was added second but has z 1 against 10, so it comes first among the children. The
    // search follows child order, not the order of arrival.
    EXPECT_EQ(parent->getChildByTag(4), low);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    // The tag changes while the node is already a child, so a lookup may not rely on tags noted at
    // the time of adding.
    low->setTag(5);
    EXPECT_EQ(parent->getChildByTag(4), high);
    EXPECT_EQ(parent->getChildByTag(5), low);
    parent->addChild(taggedNode(6), 0, std::string("named"));
    ASSERT_NE(parent->getChildByName("named"), nullptr);
    EXPECT_EQ(parent->getChildByName("named")->getTag(), 6);
}

// Each refused call must leave the tree as it was and log once. The capture is made before the
// first call so that all three messages are counted.
TEST_F(NodeTest, AddChildRefusesNullOwnedOrCyclicChildren) {
    LogCapture capture;
    Node* a = Node::create();
    Node* b = Node::create();
    a->addChild(nullptr);
    a->addChild(b);
    Node* c = Node::create();
    c->addChild(b);   // b already has a parent
    EXPECT_EQ(b->getParent(), a);
    // Accepting this would make each node the other's ancestor, and a walk up or down the tree
    // would never end.
    b->addChild(a);   // a is b's parent
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getChildrenCount(), 0u);
    // One message each for the null child, the child owned by `a`, and the cycle. The valid
    // a->addChild(b) logs nothing.
    EXPECT_EQ(capture.count("Node::addChild"), 3u);
}

TEST_F(NodeTest, BoundingBoxInParentSpace) {
    struct Case {
        const char* name;
        Vec2 position, anchor;
        Size size;
        float scaleX, scaleY, rotation;
        bool ignoreAnchor;
        Rect expected;
    };
    // Scaled row: 30 x 40 becomes 60 x 20 around (100, 100), so the corner is (100 - 30, 100 - 10)
    // = (70, 90). Ignoring the anchor at scale 2, the anchor stays at (15, 20) and the corner
    // moves to (15 - 30, 20 - 40) = (-15, -20). The quarter turn maps (x, y) to (y, -x), so 10 x
    // 20 covers x 0..20 and y -10..0.
    const std::vector<Case> cases = {
        {"plain", {10, 20}, {0, 0}, {30, 40}, 1, 1, 0, false, {10, 20, 30, 40}},
        {"centred", {100, 100}, {0.5f, 0.5f}, {30, 40}, 1, 1, 0, false, {85, 80, 30, 40}},
        {"scaled about the anchor", {100, 100}, {0.5f, 0.5f}, {30, 40}, 2, 0.5f, 0, false, {70, 90, 60, 20}},
        {"ignore anchor puts the corner", {100, 100}, {0.5f, 0.5f}, {30, 40}, 1, 1, 0, true, {100, 100, 30, 40}},
        {"ignore anchor scales about it", {0, 0}, {0.5f, 0.5f}, {30, 40}, 2, 2, 0, true, {-15, -20, 60, 80}},
        {"quarter turn clockwise", {0, 0}, {0, 0}, {10, 20}, 1, 1, 90, false, {0, -10, 20, 10}},
        {"half turn about the centre", {50, 50}, {0.5f, 0.5f}, {10, 20}, 1, 1, 180, false, {45, 40, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        n->setContentSize(c.size);
        n->setAnchorPoint(c.anchor);
        n->setPosition(c.position);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        // The comparison has a tolerance because the rotated rows go through sine and cosine,
        // which do not give exact zeros and ones in floats.
        EXPECT_TRUE(n->getBoundingBox().fuzzyEquals(c.expected, 1e-3f))
            << n->getBoundingBox().origin.x << "," << n->getBoundingBox().origin.y << " "
            << n->getBoundingBox().size.width << "x" << n->getBoundingBox().size.height;
    }
}

TEST_F(NodeTest, RotationIsClockwise) {
    Node* n = Node::create();
    n->setRotation(90);
    // The node's x axis points down the screen after a clockwise quarter turn.
    EXPECT_TRUE(n->convertToWorldSpace(Vec2(10, 0)).fuzzyEquals(Vec2(0, -10)));
    // The second axis fixes the direction and rules out a mirror image: the y axis, which pointed
    // up, now points right.
    EXPECT_TRUE(n->convertToWorldSpace(Vec2(0, 10)).fuzzyEquals(Vec2(10, 0)));
}

TEST_F(NodeTest, BoundingBoxContainsItsEdges) {
    Rect box(10, 20, 30, 40);
    EXPECT_TRUE(box.containsPoint(Vec2(10, 20)));
    // The far corner is (10 + 30, 20 + 40) = (40, 60) and still counts as inside, so two
    // rectangles sharing an edge both contain the points on it.
    EXPECT_TRUE(box.containsPoint(Vec2(40, 60)));
    EXPECT_FALSE(box.containsPoint(Vec2(40.01f, 60)));
    EXPECT_FALSE(box.containsPoint(Vec2(9.99f, 30)));
}

TEST_F(NodeTest, ConvertsBetweenNodeAndWorldSpaceThroughNestedParents) {
    Node* root = Node::create();
    root->setPosition(100, 50);
    root->setScale(2);
    Node* mid = Node::create();
    mid->setContentSize(Size(40, 40));
    mid->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    mid->setPosition(10, 10);
    mid->setRotation(90);
    root->addChild(mid);
    Node* leaf = Node::create();
    leaf->setPosition(5, 0);
    mid->addChild(leaf);

    Vec2 world = leaf->convertToWorldSpace(Vec2(1, 2));
    // The round trip alone would pass with two matching errors, so the world point is also checked
    // against a value worked out by hand.
    EXPECT_TRUE(leaf->convertToNodeSpace(world).fuzzyEquals(Vec2(1, 2), 1e-3f));
    // mid's (0,0) is its bottom-left corner; centred at root (10,10) turned clockwise.
    // leaf (1,2) -> mid (6,2) -> relative to the centre (-14,-18) -> turned (-18,14) -> root (-8,24)
    // -> world (100 - 16, 50 + 48).
    EXPECT_TRUE(world.fuzzyEquals(Vec2(84, 98), 1e-3f)) << world.x << "," << world.y;
    // The AR variants measure from the anchor, which sits at mid's position whatever its rotation:
    // (100 + 2 * 10, 50 + 2 * 10) = (120, 70).
    EXPECT_TRUE(mid->convertToWorldSpaceAR(Vec2::ZERO).fuzzyEquals(Vec2(120, 70), 1e-3f));
    EXPECT_TRUE(mid->convertToNodeSpaceAR(Vec2(120, 70)).fuzzyEquals(Vec2::ZERO, 1e-3f));
}

TEST_F(NodeTest, OpacityAndColourDoNotCascadeUnlessEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(100);
    parent->setColor(Color3B(100, 200, 50));
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);

    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 200, 50));
    child->setOpacity(127);
    EXPECT_EQ(child->getOpacity(), 127);
    // Integer arithmetic: 127 * 100 / 255 = 12700 / 255, cut down to 49. The child's own opacity
    // stays 127; only the displayed value is scaled.
    EXPECT_EQ(child->getDisplayedOpacity(), 127 * 100 / 255);

    Node* late = Node::create();
    parent->addChild(late);
    // A child added after cascading was switched on must take over the parent's value on being
    // added, without a further setOpacity.
    EXPECT_EQ(late->getDisplayedOpacity(), 100);

    parent->setCascadeOpacityEnabled(false);
    // Switching off gives the child its own value back, so the displayed opacity must be worked
    // out again from 127 rather than from the scaled 49.
    EXPECT_EQ(child->getDisplayedOpacity(), 127);
}

TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
    Scene* scene = runScene();
    ProbeNode* parent = ProbeNode::create();
    ProbeNode* child = ProbeNode::create();
    parent->addChild(child);
    // Adding a child to a parent that is not running does not enter it. The whole subtree enters
    // later, when the parent joins the running scene.
    EXPECT_FALSE(parent->isRunning());
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(child->enters, 1);

    ProbeNode* late = ProbeNode::create();
    // Here the parent is already running, so the child enters within addChild, and just once.
    parent->addChild(late);
    EXPECT_TRUE(late->isRunning());
    EXPECT_EQ(late->enters, 1);

    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    // No frame or pool drain comes between creating these nodes and reading them, so the
    // autorelease references from create() still keep them alive after the removal.
    EXPECT_EQ(child->exits, 1);
    EXPECT_EQ(late->exits, 1);
}

TEST_F(NodeTest, RemovalWithCleanupStopsTheSubtreesActionsSchedulesAndListeners) {
    Scene* scene = runScene();
    struct Case {
        const char* name;
        // The function gets both nodes because some removals are asked of the holder and others of
        // the node itself. `cleanup` is the expected effect; the calls that don't mention it are
        // expected to clean up.
        std::function<void(Node* holder, Node* parent)> remove;
        bool cleanup;
    };
    const std::vector<Case> cases = {
        {"from parent", [](Node*, Node* p) { p->removeFromParent(); }, true},
        {"by tag", [](Node* h, Node*) { h->removeChildByTag(77); }, true},
        {"by node", [](Node* h, Node* p) { h->removeChild(p); }, true},
        {"all children", [](Node* h, Node*) { h->removeAllChildren(); }, true},
        {"without cleanup", [](Node*, Node* p) { p->removeFromParentAndCleanup(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* holder = Node::create();
        scene->addChild(holder);
        Node* parent = Node::create();
        // Removal drops the holder's reference. This one keeps `parent`, and through it `child`,
        // alive for the checks below.
        parent->retain();
        Node* child = Node::create();
        parent->addChild(child);
        holder->addChild(parent, 0, 77);
        // The action, the schedule and the listener all go on the child while the removal hits its
        // parent, so cleanup has to reach down the subtree. Ten seconds is long enough for the
        // action not to end by itself.
        child->runAction(MoveBy::create(10, Vec2(100, 0)));
        child->schedule([](float) {}, 0.1f, "tick");
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](Touch*, Event*) { return true; };
        dispatcher()->addEventListenerWithSceneGraphPriority(listener, child);

        c.remove(holder, parent);
        EXPECT_EQ(parent->getParent(), nullptr);
        // Without cleanup the action is kept, as are the schedule and the listener, so a node can
        // be moved to another parent and carry on.
        EXPECT_EQ(child->getNumberOfRunningActions(), c.cleanup ? 0u : 1u);
        EXPECT_EQ(child->isScheduled("tick"), !c.cleanup);
        EXPECT_EQ(listener->isRegistered(), !c.cleanup);
        parent->release();
        holder->removeFromParent();
    }
}

TEST_F(NodeTest, ActionsAndSchedulesOnANodeThatIsNotRunningWaitUntilItRuns) {
    Scene* scene = runScene();
    Node* n = Node::create();
    n->runAction(MoveBy::create(0.5f, Vec2(60, 0)));
    int calls = 0;
    n->schedule([&](float) { ++calls; }, 0.25f, "tick");
    // 120 frames pass, far more than the move and the timer need, and none of that time may be
    // credited to them later.
    advance(2.0);
    EXPECT_EQ(n->getPositionX(), 0.0f);
    EXPECT_EQ(calls, 0);

    scene->addChild(n);
    advance(0.25);
    // Half of the 0.5 s move: 60 * 0.25 / 0.5 = 30. The timer's first 0.25 s ends at the same
    // moment.
    EXPECT_NEAR(n->getPositionX(), 30.0f, 1e-3f);
    EXPECT_EQ(calls, 1);
    advance(0.25);
    // An exact comparison, unlike the one at the halfway point: a finished move must land on its
    // end value with no leftover rounding error.
    EXPECT_EQ(n->getPositionX(), 60.0f);
    EXPECT_EQ(calls, 2);
}

TEST_F(NodeTest, PauseAndResumeStopTheNodesOwnActionsAndSchedules) {
    Scene* scene = runScene();
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveBy::create(1, Vec2(60, 0)));
    int calls = 0;
    n->schedule([&](float) { ++calls; }, 0.5f, "tick");
    advance(0.25);
    n->pause();
    advance(5);
    // The move had run 0.25 s of 1 s, so it stands at 15, and five seconds of pause add nothing.
    EXPECT_NEAR(n->getPositionX(), 15.0f, 1e-3f);
    EXPECT_EQ(calls, 0);
    n->resume();
    advance(0.25);
    EXPECT_NEAR(n->getPositionX(), 30.0f, 1e-3f);
    // The timer keeps what it had gathered before the pause: 0.25 + 0.25 reaches the 0.5 s
    // interval. Restarting it on resume would leave the count at 0.
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeTest, ANodeMayRemoveItselfFromItsOwnActionCallback) {
    Scene* scene = runScene();
    // A local counter is enough, as the node must be gone before the test returns. It hides the
    // fixture's member of the same name, which serves scenes that live until TearDown.
    int destroyed = 0;
    ProbeNode* n = ProbeNode::create(&destroyed);
    scene->addChild(n);
    bool laterPartRan = false;
    n->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([n]() {
                                      // This gives up the scene's reference while the node's own
                                      // sequence is still running, so something else must hold the
                                      // node until the callback returns.
                                      n->removeFromParent();
                                      // Still alive inside its own callback.
                                      n->setPosition(1, 1);
                                  }),
                                  CallFunc::create([&]() { laterPartRan = true; })));
    advance(0.1);
    // The node's life is only extended, not leaked: by the end of these six frames it has been
    // destroyed.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(laterPartRan);   // its actions were stopped with it
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(NodeTest, ANodeMayRemoveItselfFromItsOwnScheduleAndRemoveSelfAction) {
    Scene* scene = runScene();
    int destroyed = 0;
    ProbeNode* a = ProbeNode::create(&destroyed);
    scene->addChild(a);
    a->scheduleOnce([a](float) { a->removeFromParent(); }, 0.1f, "bye");
    // Both nodes share one counter. Their delays of 0.1 s and 0.2 s make it go to 1 and then 2, so
    // each way of removal is seen on its own.
    ProbeNode* b = ProbeNode::create(&destroyed);
    scene->addChild(b);
    b->runAction(Sequence::create(DelayTime::create(0.2f), RemoveSelf::create()));
    advance(0.1);
    EXPECT_EQ(destroyed, 1);
    advance(0.1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(NodeTest, LayersAndScenesIgnoreTheAnchorAndFillTheWindow) {
    Layer* layer = Layer::create();
    Scene* scene = Scene::create();
    LayerColor* colour = LayerColor::create(Color4B(10, 20, 30, 40));
    LayerColor* sized = LayerColor::create(Color4B::RED, 50, 60);
    for (Node* n : std::vector<Node*>{layer, scene, colour}) {
        EXPECT_TRUE(n->isIgnoreAnchorPointForPosition());
        // This is the fixture's design size, not the 640 x 1136 frame. The middle anchor is stored
        // even while positioning ignores it.
        EXPECT_EQ(n->getContentSize(), Size(320, 568));
        EXPECT_EQ(n->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);
    }
    EXPECT_EQ(sized->getContentSize(), Size(50, 60));
    // The four-part colour is split: red, green and blue become the node's colour, and alpha
    // becomes its opacity.
    EXPECT_EQ(colour->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(colour->getOpacity(), 40);
    // Not ignoring the anchor any more: positioned by its middle.
    colour->setIgnoreAnchorPointForPosition(false);
    colour->setPosition(160, 284);
    // The middle at (160, 284) less half of 320 x 568 puts the corner back at (0, 0).
    EXPECT_TRUE(colour->getBoundingBox().fuzzyEquals(Rect(0, 0, 320, 568)));
}

TEST_F(NodeTest, DrawingVisitsChildrenBelowThenTheNodeThenAboveAndSkipsHiddenSubtrees) {
    RecordingRenderer renderer;
    // The recorder clears its list at the start of each frame, so after step() it holds the quads
    // of that last frame alone.
    director()->setRenderer(&renderer);
    Scene* scene = runScene();
    LayerColor* base = LayerColor::create(Color4B::WHITE, 10, 10);
    LayerColor* below = LayerColor::create(Color4B::RED, 10, 10);
    LayerColor* above = LayerColor::create(Color4B::BLUE, 10, 10);
    LayerColor* hidden = LayerColor::create(Color4B::GREEN, 10, 10);
    LayerColor* underHidden = LayerColor::create(Color4B::GREEN, 10, 10);
    LayerColor* transparent = LayerColor::create(Color4B(0, 0, 0, 0), 10, 10);
    scene->addChild(base);
    base->addChild(above, 1);
    base->addChild(below, -1);
    base->addChild(hidden, 2);
    // `underHidden` keeps its own visible flag, so what keeps it from being drawn is that the
    // visit stops at its hidden parent.
    hidden->addChild(underHidden);
    hidden->setVisible(false);
    base->addChild(transparent, 3);
    base->setPosition(100, 200);
    step();
    // Six layers were made but three are drawn: the hidden one, its child and the one with zero
    // alpha add no quad.
    ASSERT_EQ(renderer.quads.size(), 3u);
    EXPECT_EQ(renderer.quads[0].node, below);
    EXPECT_EQ(renderer.quads[1].node, base);
    EXPECT_EQ(renderer.quads[2].node, above);
    EXPECT_TRUE(renderer.quads[1].corners[0].fuzzyEquals(Vec2(100, 200)));
    // Corner 0 is the lower left and corner 3 the upper right: (100 + 10, 200 + 10). The quads
    // thus carry positions with the node's transform applied.
    EXPECT_TRUE(renderer.quads[1].corners[3].fuzzyEquals(Vec2(110, 210)));
    EXPECT_EQ(renderer.quads[0].color, Color4B::RED);
}

TEST_F(NodeTest, UserObjectIsRetained) {
    int destroyed = 0;
    Node* n = Node::create();
    // The drain below would destroy `n` too without this reference, and the user object would go
    // with it.
    n->retain();
    ProbeNode* object = ProbeNode::create(&destroyed);
    n->setUserObject(object);
    // After the drain the node's reference is the last one on `object`, so the count of 0 proves
    // that setUserObject retained it. Setting null then drops it and destroys the object at once.
    AutoreleasePool::drainCurrent();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(n->getUserObject(), object);
    n->setUserObject(nullptr);
    EXPECT_EQ(destroyed, 1);
    n->release();
}

TEST_F(NodeTest, MemberFunctionSchedulesAreKeyedByTheMember) {
    struct Ticker : Node {
        int a = 0, b = 0;
        void tickA(float) { ++a; }
        void tickB(float) { ++b; }
    };
    Scene* scene = runScene();
    // Ticker has no create() of its own, and the inherited one would make a plain Node, so the
    // object is built and handed to the autorelease pool by hand.
    auto* t = new Ticker();
    t->autorelease();
    scene->addChild(t);
    // No name is passed: the member function serves as the key, which lets two schedules live side
    // by side on one node and be stopped separately.
    t->schedule(&Ticker::tickA, 0.5f);
    t->schedule(&Ticker::tickB, 0.25f);
    EXPECT_TRUE(t->isScheduled(&Ticker::tickA));
    advance(1);
    EXPECT_EQ(t->a, 2);
    EXPECT_EQ(t->b, 4);
    t->unschedule(&Ticker::tickB);
    EXPECT_FALSE(t->isScheduled(&Ticker::tickB));
    advance(1);
    EXPECT_EQ(t->a, 4);
    // In the second second tickA runs twice more while tickB stays at 4, so unscheduling one
    // member leaves the other's timer alone.
    EXPECT_EQ(t->b, 4);
}

// Input: one-by-one touch listeners, priorities, claims and swallowing, several touches, keys.
#include "test_node_fixture.h"

using namespace eng;
using scenetest::SceneTest;

namespace {

// Records what a listener saw, as "name:event".
struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& name, const char* event) { lines.push_back(name + ":" + event); }
};

// Builds a listener that writes its four touch events to the journal and answers the began event
// with claim. The handlers hold the journal by reference, so it must outlive any dispatch to them,
// but hold name by value because callers pass temporaries.
EventListenerTouchOneByOne* recorder(Journal& journal, const std::string& name, bool claim, bool swallow) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    l->onTouchBegan = [&journal, name, claim](Touch*, Event*) {
        journal.add(name, "began");
        return claim;
    };
    l->onTouchMoved = [&journal, name](Touch*, Event*) { journal.add(name, "moved"); };
    l->onTouchEnded = [&journal, name](Touch*, Event*) { journal.add(name, "ended"); };
    l->onTouchCancelled = [&journal, name](Touch*, Event*) { journal.add(name, "cancelled"); };
    return l;
}

class InputTest : public SceneTest {
protected:
    // The scene is already running when a test body starts, so listeners on nodes added to it hear
    // touches without further steps.
    void SetUp() override {
        SceneTest::SetUp();
        scene = runScene();
    }
    // The returned pointer is borrowed: the parent holds the node, so it must not be used after
    // the node is removed unless something else retains it.
    Node* addNode(Node* parent, int z = 0) {
        Node* n = Node::create();
        parent->addChild(n, z);
        return n;
    }
    // A press and release at one point, with no move between. A recorder that claims adds two
    // lines for it, one that refuses adds just "began".
    void tap(const Vec2& at, int id = 1) {
        dispatcher()->touchBegan(id, at);
        dispatcher()->touchEnded(id, at);
    }
    Scene* scene = nullptr;
    Journal journal;
};

// A listener that refuses registration and copies itself with its own clone().
class PickyListener : public EventListenerTouchOneByOne {
public:
    // The new listener is handed to the autorelease pool, so a caller that wants to keep it must
    // register or retain it.
    static PickyListener* create(bool available) {
        auto* l = new PickyListener();
        l->init();
        l->available = available;
        l->autorelease();
        return l;
    }
    bool checkAvailable() override { return available && EventListenerTouchOneByOne::checkAvailable(); }
    // copyInto() brings over the handlers and common settings. The fields declared in this class
    // have to be carried by hand: available goes through create(), threshold is assigned. A field
    // added to this class needs a line here too, or clones silently start with its default.
    // Returning PickyListener* spares callers a cast.
    PickyListener* clone() override {
        PickyListener* copy = create(available);
        copyInto(copy);
        copy->threshold = threshold;
        return copy;
    }
    bool available = true;
    float threshold = 10;
};

} // namespace

TEST_F(InputTest, ClaimsAndSwallowingDecideWhoSeesATouch) {
    struct Case {
        const char* name;
        bool topClaims, topSwallows;
        std::vector<std::string> expected;
    };
    // Swallowing takes effect only together with a claim. In the last case top would swallow but
    // its began handler returns false, so bottom is asked as well, and top gets no "ended" because
    // it never claimed the touch.
    const std::vector<Case> cases = {
        {"swallowing claim hides it from below", true, true, {"top:began", "top:ended"}},
        {"claim without swallowing shares it", true, false,
         {"top:began", "bottom:began", "top:ended", "bottom:ended"}},
        {"no claim passes it on", false, true, {"top:began", "bottom:began", "bottom:ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one journal, so lines left from the case before would spoil the
        // comparison.
        journal.lines.clear();
        // bottom is registered first but has the lower z, so the expected lines also show that
        // drawing order decides, not registration order.
        Node* bottom = addNode(scene, 1);
        Node* top = addNode(scene, 2);
        dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "bottom", true, true), bottom);
        dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "top", c.topClaims, c.topSwallows),
                                                             top);
        tap(Vec2(10, 10));
        EXPECT_EQ(journal.lines, c.expected);
        // Removing the nodes takes their listeners along. Left in place, they would also record
        // the next case's tap.
        top->removeFromParent();
        bottom->removeFromParent();
    }
}

TEST_F(InputTest, MovedEndedAndCancelledGoOnlyToClaimers) {
    Node* a = addNode(scene);
    Node* b = addNode(scene);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "a", true, false), a);
    // Both nodes have z 0, so b, added later, is drawn on top and is asked first. It refuses the
    // touch, which is why "b:began" is the one line it writes.
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "b", false, false), b);
    dispatcher()->touchBegan(1, Vec2(1, 1));
    dispatcher()->touchMoved(1, Vec2(2, 2));
    dispatcher()->touchCancelled(1, Vec2(2, 2));
    dispatcher()->touchMoved(1, Vec2(3, 3));   // over: nothing more
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"b:began", "a:began", "a:moved", "a:cancelled"}));
    // A cancelled touch is dropped from the active ones just as an ended one would be.
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
}

TEST_F(InputTest, SceneGraphOrderIsTopmostDrawnFirstBetweenFixedPriorities) {
    // Drawn from back to front the nodes come as back, childBelow, parent, childAbove, front: a
    // child with negative z is drawn before its own parent. Touches go through that list in
    // reverse. No listener here claims, so the touch travels through all eight of them and the
    // journal shows the whole order.
    Node* back = addNode(scene, -1);
    Node* parent = addNode(scene, 0);
    Node* childAbove = addNode(parent, 0);
    Node* childBelow = addNode(parent, -5);
    Node* front = addNode(scene, 3);
    for (auto& entry : std::vector<std::pair<std::string, Node*>>{
             {"back", back}, {"parent", parent}, {"childAbove", childAbove}, {"childBelow", childBelow},
             {"front", front}}) {
        dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, entry.first, false, false),
                                                             entry.second);
    }
    // Negative fixed priorities come before the scene graph listeners and positive ones after
    // them, in rising order: -9, -1, the nodes, then 1. They are added in another order to show
    // that the numbers decide.
    dispatcher()->addEventListenerWithFixedPriority(recorder(journal, "fixed+1", false, false), 1);
    dispatcher()->addEventListenerWithFixedPriority(recorder(journal, "fixed-1", false, false), -1);
    dispatcher()->addEventListenerWithFixedPriority(recorder(journal, "fixed-9", false, false), -9);
    dispatcher()->touchBegan(1, Vec2(0, 0));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"fixed-9:began", "fixed-1:began", "front:began",
                                                       "childAbove:began", "parent:began", "childBelow:began",
                                                       "back:began", "fixed+1:began"}));
}

TEST_F(InputTest, AListenerOnAHiddenNodeStillReceivesTouches) {
    Node* hidden = addNode(scene);
    // Visibility plays no part in choosing listeners, not even that of a parent. A handler that
    // should ignore touches while its node is hidden has to check this itself.
    hidden->setVisible(false);
    Node* child = addNode(hidden);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "child", true, true), child);
    tap(Vec2(5, 5));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"child:began", "child:ended"}));
}

TEST_F(InputTest, ListenersWaitForTheirNodeToRunAndPauseWithIt) {
    Node* loose = Node::create();
    // The node has no parent yet, so this reference keeps it alive independently of the pool and
    // the scene. The release at the end of the test pairs with it.
    loose->retain();
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "loose", true, true), loose);
    tap(Vec2(1, 1));
    // Registration has succeeded, but the node is not running, so the tap is not delivered, nor is
    // it kept for later.
    EXPECT_TRUE(journal.lines.empty());
    scene->addChild(loose);
    tap(Vec2(1, 1));
    // Each tap that gets through adds two lines, began and ended, so the counts 2, 4 and 6 below
    // mean one, two and three delivered taps. An unchanged count means the tap was not heard.
    EXPECT_EQ(journal.lines.size(), 2u);

    // Under a pushed scene the listener is paused; it comes back with its scene.
    director()->pushScene(Scene::create());
    step();
    tap(Vec2(1, 1));
    EXPECT_EQ(journal.lines.size(), 2u);
    director()->popScene();
    step();
    tap(Vec2(1, 1));
    EXPECT_EQ(journal.lines.size(), 4u);

    // Pausing the node alone silences its listener too, while its scene keeps running. resume()
    // brings it back without a new registration.
    loose->pause();
    tap(Vec2(1, 1));
    EXPECT_EQ(journal.lines.size(), 4u);
    loose->resume();
    tap(Vec2(1, 1));
    EXPECT_EQ(journal.lines.size(), 6u);
    loose->release();
}

TEST_F(InputTest, RegistrationIsRefusedForUnavailableOrAlreadyRegisteredListeners) {
    // Must exist before the first refusal to catch the messages. Four calls below are turned down:
    // no began handler, not available, already registered, and priority zero. Hence at least four
    // lines.
    LogCapture capture;
    Node* n = addNode(scene);
    auto* noBegan = EventListenerTouchOneByOne::create();
    EXPECT_FALSE(dispatcher()->addEventListenerWithSceneGraphPriority(noBegan, n));
    PickyListener* picky = PickyListener::create(false);
    picky->onTouchBegan = [](Touch*, Event*) { return true; };
    EXPECT_FALSE(dispatcher()->addEventListenerWithSceneGraphPriority(picky, n));
    auto* fine = recorder(journal, "fine", true, true);
    EXPECT_TRUE(dispatcher()->addEventListenerWithSceneGraphPriority(fine, n));
    // Another node makes no difference: a registered listener cannot be added again. The first
    // registration stays in force, which is why the count below is 1.
    EXPECT_FALSE(dispatcher()->addEventListenerWithSceneGraphPriority(fine, addNode(scene)));
    // Zero is not a valid fixed priority. Negative values run before the scene graph listeners and
    // positive ones after them, so zero has no place of its own.
    EXPECT_FALSE(dispatcher()->addEventListenerWithFixedPriority(recorder(journal, "zero", true, true), 0));
    EXPECT_EQ(dispatcher()->getListenerCount(), 1u);
    EXPECT_GE(capture.lines().size(), 4u);
}

TEST_F(InputTest, ACloneCopiesHandlersAndSettings) {
    PickyListener* original = PickyListener::create(true);
    original->threshold = 70;
    original->setSwallowTouches(true);
    int began = 0;
    // The handler refers to the local counter, and a copied handler refers to the same one, so
    // calls through the original and through the clone add up in began.
    original->onTouchBegan = [&](Touch*, Event*) { return ++began, true; };
    PickyListener* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->threshold, 70);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isRegistered());
    Node* a = addNode(scene);
    Node* b = addNode(scene);
    EXPECT_TRUE(dispatcher()->addEventListenerWithSceneGraphPriority(original, a));
    EXPECT_TRUE(dispatcher()->addEventListenerWithSceneGraphPriority(copy, b));
    // b is on top, so the clone is asked first. With swallowing still on, its claim would hide the
    // touch from the original and began would stop at 1. Changing the setting after registration
    // still takes effect, and touches only the clone.
    copy->setSwallowTouches(false);
    tap(Vec2(1, 1));
    EXPECT_EQ(began, 2);
}

TEST_F(InputTest, SeveralTouchesAtOnceAreFollowedSeparately) {
    Node* n = addNode(scene);
    std::vector<std::string> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        seen.push_back("began" + std::to_string(t->getId()));
        return t->getId() != 3;   // the third finger is not claimed
    };
    l->onTouchMoved = [&](Touch* t, Event*) { seen.push_back("moved" + std::to_string(t->getId())); };
    l->onTouchEnded = [&](Touch* t, Event*) { seen.push_back("ended" + std::to_string(t->getId())); };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    // Two touches go in with one dispatch, yet the handler is called once for each, in the order
    // given.
    dispatcher()->dispatchTouches(EventTouch::EventCode::BEGAN, {{1, Vec2(1, 1)}, {2, Vec2(2, 2)}});
    dispatcher()->touchBegan(3, Vec2(3, 3));
    // Three fingers are down but the listener refused the third, and a touch nobody claims is not
    // counted as active.
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 2u);
    // Touch 3 moves too, but without a claim its move reaches nobody, so "moved2" is the only line
    // from this dispatch.
    dispatcher()->dispatchTouches(EventTouch::EventCode::MOVED, {{2, Vec2(5, 5)}, {3, Vec2(6, 6)}});
    dispatcher()->touchEnded(1, Vec2(1, 1));
    dispatcher()->touchEnded(2, Vec2(5, 5));
    EXPECT_EQ(seen, (std::vector<std::string>{"began1", "began2", "began3", "moved2", "ended1", "ended2"}));
}

TEST_F(InputTest, TouchLocationsAreDesignPointsWithPreviousAndDelta) {
    Node* n = addNode(scene);
    std::vector<Vec2> locations, previous, deltas;
    auto* l = EventListenerTouchOneByOne::create();
    // The vectors are held by reference, so the handlers are usable only while this test's locals
    // live.
    auto note = [&](Touch* t) {
        locations.push_back(t->getLocation());
        previous.push_back(t->getPreviousLocation());
        deltas.push_back(t->getDelta());
    };
    l->onTouchBegan = [&](Touch* t, Event*) { return note(t), true; };
    l->onTouchMoved = [&](Touch* t, Event*) { note(t); };
    l->onTouchEnded = [&](Touch* t, Event*) { note(t); };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    // Window pixels (640x1136 frame, origin top left) become design points (320x568, origin bottom left).
    director()->handleTouchesInPixels(EventTouch::EventCode::BEGAN, {{7, Vec2(100, 1136)}});
    // Pixels are halved and y is turned over. The start (100, 1136) gives x 100 / 2 = 50 and y
    // (1136 - 1136) / 2 = 0. The move to (140, 1036) gives x 70 and y (1136 - 1036) / 2 = 50. The
    // delta is therefore (20, 50), positive in y although the pixel y went down.
    director()->handleTouchesInPixels(EventTouch::EventCode::MOVED, {{7, Vec2(140, 1036)}});
    director()->handleTouchesInPixels(EventTouch::EventCode::ENDED, {{7, Vec2(140, 1036)}});
    ASSERT_EQ(locations.size(), 3u);
    EXPECT_TRUE(locations[0].fuzzyEquals(Vec2(50, 0)));
    // At the start of a touch there is no earlier place, so the previous location equals the
    // current one and the delta is zero.
    EXPECT_TRUE(deltas[0].fuzzyEquals(Vec2(0, 0)));
    EXPECT_TRUE(locations[1].fuzzyEquals(Vec2(70, 50)));
    EXPECT_TRUE(previous[1].fuzzyEquals(Vec2(50, 0)));
    EXPECT_TRUE(deltas[1].fuzzyEquals(Vec2(20, 50)));
    // The end comes at the place of the last move, and the previous location has caught up with
    // it, so the earlier delta is not reported a second time.
    EXPECT_TRUE(deltas[2].fuzzyEquals(Vec2(0, 0)));
}

TEST_F(InputTest, EventsNameTheListenersNode) {
    Node* n = addNode(scene);
    Node* target = nullptr;
    auto* l = EventListenerTouchOneByOne::create();
    // The comma stores the target and then returns true to claim the touch. The target is the node
    // the listener was registered with.
    l->onTouchBegan = [&](Touch*, Event* e) { return target = e->getCurrentTarget(), true; };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    tap(Vec2(0, 0));
    EXPECT_EQ(target, n);
}

TEST_F(InputTest, AHandlerMayRemoveItsOwnNode) {
    // A full-window blocker that removes itself when the touch ends.
    int destroyedHere = 0;
    // The counter rises when the probe node is destroyed, which shows that the removal below
    // really drops the last reference.
    auto* blocker = scenetest::ProbeNode::create(&destroyedHere);
    scene->addChild(blocker, 999);
    Node* below = addNode(scene);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "below", true, true), below);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchEnded = [](Touch*, Event* e) {
        // This takes the node from its only holder in the scene. The dispatch keeps it alive until
        // the handler returns, so the second call may still use it, and it is destroyed before
        // tap() is over.
        e->getCurrentTarget()->removeFromParent();
        e->getCurrentTarget()->setVisible(false);   // still alive during the handler
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, blocker);
    step();   // only the scene holds it now
    tap(Vec2(5, 5));
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(destroyedHere, 1);
    // The blocker's listener went away with its node, so the second tap gets through to the node
    // below.
    tap(Vec2(5, 5));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"below:began", "below:ended"}));
}

TEST_F(InputTest, AClaimerRemovedDuringATouchGetsNothingMore) {
    Node* a = addNode(scene, 2);
    Node* b = addNode(scene, 1);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "a", true, false), a);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder(journal, "b", true, false), b);
    dispatcher()->touchBegan(1, Vec2(0, 0));
    // Neither listener swallows, so both have claimed touch 1 by now. Removing a in the middle of
    // it drops a from the claimers, with no "cancelled" sent, while b still gets its end.
    a->removeFromParent();
    dispatcher()->touchEnded(1, Vec2(0, 0));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a:began", "b:began", "b:ended"}));
}

TEST_F(InputTest, TheBackKeyReachesEveryKeyboardListener) {
    Node* bar = addNode(scene);
    Node* other = addNode(scene);
    std::vector<std::string> got;
    auto keyListener = [&](const std::string& name) {
        auto* l = EventListenerKeyboard::create();
        // The name is captured by value because the handler runs long after keyListener() has
        // returned. Escape reaches the handler as KEY_BACK.
        l->onKeyReleased = [&got, name](EventKeyboard::KeyCode code, Event*) {
            if (code == EventKeyboard::KeyCode::KEY_BACK) got.push_back(name);
        };
        return l;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(keyListener("bar"), bar);
    dispatcher()->addEventListenerWithSceneGraphPriority(keyListener("other"), other);
    dispatcher()->addEventListenerWithFixedPriority(keyListener("fixed"), 5);
    director()->handleKey(EventKeyboard::KeyCode::KEY_ESCAPE, true);
    EXPECT_TRUE(got.empty());   // only the release counts for these listeners
    director()->handleKey(EventKeyboard::KeyCode::KEY_ESCAPE, false);
    // Keys are not claimed or swallowed: all three listeners get the release, in the same order as
    // touches, topmost node first and the positive fixed priority last.
    EXPECT_EQ(got, (std::vector<std::string>{"other", "bar", "fixed"}));
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK), 6);

    // A paused scene's listeners hear nothing.
    got.clear();
    director()->pushScene(Scene::create());
    step();
    dispatcher()->keyPressAndRelease(EventKeyboard::KeyCode::KEY_BACK);
    // A listener with a fixed priority belongs to no node, so pausing a scene does not silence it.
    EXPECT_EQ(got, (std::vector<std::string>{"fixed"}));
    // Without a key handler a keyboard listener is refused, as a touch listener without a began
    // handler is.
    EXPECT_FALSE(dispatcher()->addEventListenerWithFixedPriority(EventListenerKeyboard::create(), 3));
}

TEST_F(InputTest, NodeCleanupRemovesItsListenersAndReleasesThem) {
    Node* n = addNode(scene);
    auto* l = recorder(journal, "n", true, true);
    l->retain();
    dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    step();   // the pool lets go of its reference
    // One reference is the test's own from retain(), the other the dispatcher's. Removing the node
    // gives back the dispatcher's, leaving 1 for the final release.
    EXPECT_EQ(l->getReferenceCount(), 2u);
    n->removeFromParent();
    EXPECT_FALSE(l->isRegistered());
    EXPECT_EQ(l->getReferenceCount(), 1u);
    EXPECT_EQ(dispatcher()->getListenerCount(), 0u);
    l->release();
}

/*
 * Implements the scene tree: child ownership and order, transforms, inherited colour, life cycle,
 * drawing, and the shortcuts to the Director's services. A parent holds one reference on each
 * child and keeps its list sorted by z-order, then arrival, and both drawing and lookup rely on
 * that order. Entering a running tree resumes a node and leaving it pauses the node, along with
 * its schedules, actions and listeners. Handlers may change the tree while it is being walked, so
 * the life cycle methods loop over retained copies and check each child's parent or state again
 * where it matters.
 */
#include "Node.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Action.h"
#include "ActionManager.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "Log.h"
#include "Renderer.h"
#include "Scheduler.h"
#include "Touch.h"

namespace eng {

namespace {
// Each add or reorder takes the next number, so among siblings of equal z-order the latest one is
// drawn on top.
uint64_t g_orderOfArrival = 1;

// Keeps a node alive for the duration of a callback.
class KeepAlive {
public:
    // Code run under the guard may drop the last other reference, in which case the guard's
    // release deletes the node. Declare it first in a method, so that it is destroyed last and no
    // member is touched afterwards.
    explicit KeepAlive(Node* node) : _node(node) { _node->retain(); }
    ~KeepAlive() { _node->release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Node* _node;
};

// A copy of a child list whose entries stay alive while the copy exists.
class RetainedList {
public:
    explicit RetainedList(const std::vector<Node*>& nodes) : _nodes(nodes) {
        // The copy lets handlers add or remove children without invalidating the loop, and the
        // references keep removed entries valid until the walk ends.
        for (Node* n : _nodes) n->retain();
    }
    ~RetainedList() {
        for (Node* n : _nodes) n->release();
    }
    RetainedList(const RetainedList&) = delete;
    RetainedList& operator=(const RetainedList&) = delete;
    const std::vector<Node*>& nodes() const { return _nodes; }

private:
    std::vector<Node*> _nodes;
};
} // namespace

Node::Node() = default;

Node* Node::create() { return createWith(new (std::nothrow) Node(), &Node::init); }

bool Node::init() { return true; }

Node::~Node() {
    // Children first: they no longer have a parent.
    for (Node* child : _children) {
        // A child retained elsewhere outlives this node, so its parent pointer is cleared before
        // the release.
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    // The services file their entries under this node's address, so these must be gone before the
    // memory is.
    Director* director = Director::getInstance();
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getScheduler()->unscheduleAllForTarget(this);
    director->getEventDispatcher()->removeEventListenersForTarget(this);
    safeRelease(_userObject);
}

// ---- children -------------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    addChildHelper(child, child->_localZOrder, child->_tag, child->_name, false);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    addChildHelper(child, localZOrder, child->_tag, child->_name, false);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    addChildHelper(child, localZOrder, tag, child->_name, true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    child->setName(name);
    addChildHelper(child, localZOrder, child->_tag, name, false);
}

// The common end of the addChild overloads. It refuses a child that has a parent, so a node is
// moved by removing it first, while holding a reference. The tag is written only for the overload
// that takes one.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string&, bool setTagToo) {
    if (child->_parent) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    if (child == this) {
        log("Node::addChild: a node cannot be its own child");
        return;
    }
    // A cycle would make every walk up the parents endless and visit() recurse without end. The
    // walk can start at the parent because the node itself was ruled out above.
    for (Node* p = _parent; p; p = p->_parent) {
        if (p == child) {
            log("Node::addChild: the child is an ancestor of the parent");
            return;
        }
    }
    // This is the list's own reference; detachChild or the destructor gives it back.
    child->retain();
    child->_localZOrder = localZOrder;
    if (setTagToo) child->setTag(tag);
    child->_orderOfArrival = g_orderOfArrival++;
    child->_parent = this;
    insertChildSorted(child);

    // The child may have computed its displayed values without a parent, so they are worked out
    // again before it enters.
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);

    // Comes last, so that onEnter finds the child attached, sorted and coloured. During a
    // transition only onEnter is sent; the second call then reaches the child through this node's
    // own onEnterTransitionDidFinish.
    if (_running) {
        child->onEnter();
        if (_transitionFinished) child->onEnterTransitionDidFinish();
    }
}

void Node::insertChildSorted(Node* child) {
    // A binary search that depends on the list already being sorted. With z-orders 0, 0, 1 in the
    // list, a new child with z 0 has the highest arrival number and lands third, just before the
    // 1.
    auto it = std::upper_bound(_children.begin(), _children.end(), child, [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _children.insert(it, child);
}

Node* Node::getChildByTag(int tag) const {
    // With duplicate tags the first in draw order wins, so a reorder can change which child is
    // found.
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

// Without cleanup the node keeps its actions, schedules and listeners, paused if it was running,
// ready to be added elsewhere. A caller that wants to keep the node needs its own reference, as
// the parent's is released.
void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    if (std::find(_children.begin(), _children.end(), child) == _children.end()) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // The handlers below may remove the child themselves, which would release the list's reference
    // while it is still in use here.
    KeepAlive keep(child);
    // Leave the tree first, so that the child's onExit sees itself still attached and nothing it does can
    // make us erase the wrong entry.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit handlers may have changed the list.
    auto it = std::find(_children.begin(), _children.end(), child);
    // If a handler has already removed the child, its reference is gone too, and a second release
    // would be one too many.
    if (it == _children.end()) return;
    _children.erase(it);
    child->_parent = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (!child) {
        log("Node::removeChildByTag(%d): no such child", tag);
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    Node* child = getChildByName(name);
    if (!child) {
        log("Node::removeChildByName(%s): no such child", name.c_str());
        return;
    }
    removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    RetainedList children(_children);
    for (Node* child : children.nodes()) {
        // An exit handler of an earlier child may have removed this one or moved it to another
        // parent, which must then keep it.
        if (child->_parent == this) removeChild(child, cleanup);
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) {
        log("Node::reorderChild: not a child");
        return;
    }
    // Taken out before its sort keys change, since the search in insertChildSorted needs a sorted
    // list. The list's reference is neither released nor taken again. Even with an unchanged
    // z-order the child moves on top of its equals.
    _children.erase(it);
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = g_orderOfArrival++;
    insertChildSorted(child);
}

void Node::setLocalZOrder(int localZOrder) {
    // With a parent, the change has to go through its sorted list. Without one the value is just
    // stored, and addChild(child) uses it later.
    if (_parent) {
        _parent->reorderChild(this, localZOrder);
    } else {
        _localZOrder = localZOrder;
    }
}

// ---- geometry -------------------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) { _position = position; }

void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

void Node::setAnchorPoint(const Vec2& anchor) { _anchorPoint = anchor; }

Vec2 Node::getAnchorPointInPoints() const {
    return Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height);
}

void Node::setContentSize(const Size& size) { _contentSize = size; }

void Node::setIgnoreAnchorPointForPosition(bool ignore) { _ignoreAnchorPointForPosition = ignore; }

void Node::setScale(float scale) {
    _scaleX = scale;
    _scaleY = scale;
}

void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
}

void Node::setScaleX(float scaleX) { _scaleX = scaleX; }
void Node::setScaleY(float scaleY) { _scaleY = scaleY; }
void Node::setRotation(float degrees) { _rotation = degrees; }

// ---- transforms -----------------------------------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
    // The matrix scales, then rotates about the anchor, then moves the anchor to the position. For
    // size 100x40, anchor (0.5,0.5), scale 2 and position (200,100), the anchor is (50,20), so tx
    // = 200 - 100 = 100 and ty = 100 - 40 = 60; the anchor maps back to (200,100).
    Vec2 anchor = getAnchorPointInPoints();
    Vec2 place = _position;
    // The position now means the lower left corner of the unscaled, unrotated node, while scale
    // and rotation still turn about the anchor.
    if (_ignoreAnchorPointForPosition) place += anchor;
    double radians = static_cast<double>(_rotation) * 3.14159265358979323846 / 180.0;
    double cosr = 1.0, sinr = 0.0;
    // An unrotated node gets exact 1 and 0 and skips the trigonometry.
    if (_rotation != 0.0f) {
        cosr = std::cos(radians);
        sinr = std::sin(radians);
    }
    // Clockwise rotation in a y-up space: x' = x cos + y sin, y' = -x sin + y cos.
    double a = cosr * _scaleX;
    double b = -sinr * _scaleX;
    double c = sinr * _scaleY;
    double d = cosr * _scaleY;
    double tx = place.x - (a * anchor.x + c * anchor.y);
    double ty = place.y - (b * anchor.x + d * anchor.y);
    return AffineTransform(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                           static_cast<float>(d), static_cast<float>(tx), static_cast<float>(ty));
}

AffineTransform Node::getParentToNodeTransform() const { return getNodeToParentTransform().invert(); }

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // The order matters: the node's own transform applies first, then each parent's outwards. A
    // child at (10,0) under a parent at (100,50) with scale 2 and a zero anchor has its origin at
    // world (120,50).
    for (const Node* p = _parent; p; p = p->_parent) t = t.concat(p->getNodeToParentTransform());
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().invert(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measures from the anchor instead of the lower left corner: with size 100x40 and a centred
    // anchor, node point (60,20) becomes (10,0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    if (!touch) return Vec2::ZERO;
    return convertToNodeSpace(touch->getLocation());
}

Rect Node::getBoundingBox() const {
    // The result is in the parent's coordinates, not in world coordinates.
    return getNodeToParentTransform().applyToRect(Rect(0, 0, _contentSize.width, _contentSize.height));
}

// ---- colour ---------------------------------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    // The node's own value is stored apart from the displayed one, so a parent's fade can be
    // undone without loss. A parent that does not cascade counts as fully opaque, 255.
    _realOpacity = opacity;
    uint8_t parentOpacity = 255;
    if (_parent && _parent->_cascadeOpacityEnabled) parentOpacity = _parent->_displayedOpacity;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Multiplies as fractions of 255 and rounds down: 128 under a parent showing 128 gives 16384 /
    // 255 = 64, while a parent at 255 leaves 128 unchanged. Cascading children then multiply by
    // the 64, not by the parent's 128.
    _displayedOpacity = static_cast<uint8_t>(static_cast<unsigned>(_realOpacity) * parentOpacity / 255u);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setColor(const Color3B& color) {
    _realColor = color;
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->_cascadeColorEnabled) parentColor = _parent->_displayedColor;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Same product as for opacity, per channel; a white parent changes nothing.
    _displayedColor.r = static_cast<uint8_t>(static_cast<unsigned>(_realColor.r) * parentColor.r / 255u);
    _displayedColor.g = static_cast<uint8_t>(static_cast<unsigned>(_realColor.g) * parentColor.g / 255u);
    _displayedColor.b = static_cast<uint8_t>(static_cast<unsigned>(_realColor.b) * parentColor.b / 255u);
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    // Switching off passes 255, which returns the children to their own opacity instead of leaving
    // the last inherited value in place.
    for (Node* child : _children) child->updateDisplayedOpacity(enabled ? _displayedOpacity : 255);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    for (Node* child : _children) child->updateDisplayedColor(enabled ? _displayedColor : Color3B::WHITE);
}

// ---- life cycle -----------------------------------------------------------------------------------------

void Node::onEnter() {
    KeepAlive keep(this);
    _transitionFinished = false;
    // Set before any child is entered: a child added by a handler is then entered by
    // addChildHelper, and the running check below keeps a child from being entered twice.
    _running = true;
    resume();
    RetainedList children(_children);
    for (Node* child : children.nodes()) {
        if (child->_parent == this && !child->_running) child->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    KeepAlive keep(this);
    // Set before the loop, so that a child added by a handler gets this call from addChildHelper;
    // it is not in the copied list.
    _transitionFinished = true;
    RetainedList children(_children);
    for (Node* child : children.nodes()) {
        if (child->_parent == this) child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    KeepAlive keep(this);
    RetainedList children(_children);
    for (Node* child : children.nodes()) {
        if (child->_parent == this) child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    KeepAlive keep(this);
    // Cleared first, so that a child added by an exit handler is not entered into a tree that is
    // being left.
    _running = false;
    pause();
    RetainedList children(_children);
    for (Node* child : children.nodes()) {
        if (child->_parent == this && child->_running) child->onExit();
    }
}

void Node::cleanup() {
    KeepAlive keep(this);
    // Drops this node's actions, schedules and listeners for good, then does the same down the
    // whole subtree; pause() by contrast keeps them for a later resume().
    stopAllActions();
    unscheduleAllCallbacks();
    getEventDispatcher()->removeEventListenersForTarget(this);
    RetainedList children(_children);
    for (Node* child : children.nodes()) child->cleanup();
}

void Node::pause() {
    _paused = true;
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
    getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    _paused = false;
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
    getEventDispatcher()->resumeEventListenersForTarget(this);
}

// ---- drawing --------------------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Hiding a node hides its whole subtree, whatever the children's own flags say.
    if (!_visible) return;
    AffineTransform toWorld = getNodeToParentTransform().concat(parentToWorld);
    size_t i = 0;
    // The sorted list lets one index split the children: those with negative z-order lie behind
    // the node, the rest in front. For z-orders -1, 0 and 2 the sequence is -1, the node itself,
    // 0, 2.
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i) _children[i]->visit(renderer, toWorld);
    draw(renderer, toWorld);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, toWorld);
}

void Node::draw(Renderer&, const AffineTransform&) {}

// Follows the order of visit() but includes hidden nodes. It walks the live lists by index, so the
// function must not add, remove or reorder children.
void Node::walkInDrawOrder(const std::function<void(Node*)>& fn) {
    size_t i = 0;
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i) _children[i]->walkInDrawOrder(fn);
    fn(this);
    for (; i < _children.size(); ++i) _children[i]->walkInDrawOrder(fn);
}

// ---- actions --------------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction: null action");
        return nullptr;
    }
    // Passing the pause flag makes an action started on a paused node wait for resume(), which
    // onEnter calls.
    getActionManager()->addAction(action, this, _paused);
    return action;
}

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) {
    if (action) getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) { getActionManager()->removeAllActionsByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return getActionManager()->getActionByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const { return getActionManager()->getNumberOfRunningActionsInTarget(this); }

// ---- schedules ------------------------------------------------------------------------------------------

void Node::schedule(const ScheduleCallback& callback, const std::string& key) {
    schedule(callback, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const ScheduleCallback& callback, float interval, const std::string& key) {
    schedule(callback, interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const ScheduleCallback& callback, float interval, unsigned int repeat, float delay,
                    const std::string& key) {
    if (!callback) {
        log("Node::schedule(%s): empty callback", key.c_str());
        return;
    }
    Node* self = this;
    // The callback may remove its own node, so the node is held until it returns. The wrapper
    // stores only a plain pointer, since a lasting reference would keep the node from being
    // destroyed; the destructor unschedules whatever is left.
    ScheduleCallback guarded = [self, callback](float dt) {
        KeepAlive keep(self);
        callback(dt);
    };
    getScheduler()->schedule(guarded, this, interval, repeat, delay, _paused, key);
}

void Node::scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key) {
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { getScheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return getScheduler()->isScheduled(key, this); }

void Node::unscheduleAllCallbacks() { getScheduler()->unscheduleAllForTarget(this); }

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    Node* self = this;
    getScheduler()->scheduleUpdate(
        [self](float dt) {
            // Guards update() in the same way, as an override may remove the node.
            KeepAlive keep(self);
            self->update(dt);
        },
        this, priority, _paused);
}

void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }

void Node::update(float) {}

// ---- user data ------------------------------------------------------------------------------------------

void Node::setUserObject(Ref* object) {
    // Retained before the old one is released, so setting the same object again cannot destroy it
    // in between.
    if (object) object->retain();
    safeRelease(_userObject);
    _userObject = object;
}

// ---- services -------------------------------------------------------------------------------------------

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }
EventDispatcher* Node::getEventDispatcher() const { return Director::getInstance()->getEventDispatcher(); }

} // namespace eng

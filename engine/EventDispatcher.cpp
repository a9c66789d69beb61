/*
 * Keeps the registered listeners and delivers touches and keys to them in priority order. When a
 * touch begins, it is offered down the ordered list and the listeners that claim it are remembered
 * under its id; later events for that id go only to them. Handlers may add or remove listeners, so
 * dispatch works on retained copies, and removal only marks a listener while any dispatch is under
 * way. The marked ones are released when the outermost dispatch ends. Nothing is delivered while a
 * scene transition runs, except cancellations through cancelAllTouches.
 */
#include "EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "Director.h"
#include "Log.h"
#include "Node.h"
#include "Scene.h"
#include "Touch.h"

namespace eng {

// One finger from its beginning to its end. It is held through shared pointers, so a handler that
// causes its entry in _touches to be erased does not destroy the touch being delivered.
struct EventDispatcher::ActiveTouch {
    Touch* touch = nullptr;                  // retained
    std::vector<EventListener*> claimers;    // retained, in the order they claimed
    ~ActiveTouch() {
        for (EventListener* l : claimers) l->release();
        if (touch) touch->release();
    }
};

namespace {
// Keeps refs alive while a list of them is served.
template <typename T>
class RetainAll {
public:
    // Retains its own copy of the list, so the destructor releases exactly the same items even if
    // the caller's vector has changed meanwhile.
    explicit RetainAll(const std::vector<T*>& items) : _items(items) {
        for (T* item : _items) item->retain();
    }
    ~RetainAll() {
        for (T* item : _items) item->release();
    }
    // A copy would release the items a second time without having retained them.
    RetainAll(const RetainAll&) = delete;
    RetainAll& operator=(const RetainAll&) = delete;

private:
    std::vector<T*> _items;
};
} // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() { reset(); }

// On success the dispatcher holds one reference to the listener until it is purged; on refusal it
// takes none. The node is stored without a reference, so its listeners must be removed before it
// dies.
bool EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: listener or node is null");
        return false;
    }
    if (listener->_registered) {
        log("EventDispatcher: the listener is already registered; register a clone()");
        return false;
    }
    if (!listener->checkAvailable()) {
        log("EventDispatcher: the listener is not available");
        return false;
    }
    listener->retain();
    listener->_registered = true;
    listener->_node = node;
    // Takes over the node's present state, so a listener added to a paused node waits until its
    // listeners are resumed.
    listener->_paused = node->isPaused();
    // Zero marks a listener as belonging to the scene graph; isActive and listenersInOrder tell
    // the two kinds apart by it.
    listener->_fixedPriority = 0;
    listener->_order = _nextOrder++;
    _listeners.push_back(listener);
    return true;
}

// Negative priorities are served before the scene graph and positive ones after it, smaller
// numbers first. Such a listener has no node, so pausing or leaving a scene does not silence it.
bool EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) {
        log("EventDispatcher: listener is null");
        return false;
    }
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for the scene graph");
        return false;
    }
    if (listener->_registered) {
        log("EventDispatcher: the listener is already registered; register a clone()");
        return false;
    }
    if (!listener->checkAvailable()) {
        log("EventDispatcher: the listener is not available");
        return false;
    }
    listener->retain();
    listener->_registered = true;
    listener->_node = nullptr;
    listener->_paused = false;
    listener->_fixedPriority = fixedPriority;
    // Numbers only grow, so listeners of equal priority are served in the order they were
    // registered.
    listener->_order = _nextOrder++;
    _listeners.push_back(listener);
    return true;
}

// Outside a dispatch this can destroy the listener, so callers must not use it afterwards. During
// one, the listener stays in _listeners unmarked as registered, and the loops skip it. A second
// call does nothing.
void EventDispatcher::unregister(EventListener* listener) {
    if (!listener->_registered) return;
    listener->_registered = false;
    listener->_node = nullptr;
    // Forget it as a claimer; the touches go on for the others.
    for (auto& entry : _touches) {
        auto& claimers = entry.second->claimers;
        auto it = std::find(claimers.begin(), claimers.end(), listener);
        if (it != claimers.end()) {
            claimers.erase(it);
            // Drops only the reference taken when it claimed the touch; the one held for
            // _listeners remains until purgeRemoved.
            listener->release();
        }
    }
    if (_dispatching == 0) purgeRemoved();
}

// Must run only when no dispatch is under way. The stable partition keeps the rest in registration
// order, which listenersInOrder relies on: A, B, C with B removed becomes A, C.
void EventDispatcher::purgeRemoved() {
    std::vector<EventListener*> removed;
    auto it = std::stable_partition(_listeners.begin(), _listeners.end(),
                                    [](EventListener* l) { return l->_registered; });
    removed.assign(it, _listeners.end());
    _listeners.erase(it, _listeners.end());
    // Released last, when _listeners is already consistent, because a release can run a destructor
    // that calls back into the dispatcher.
    for (EventListener* l : removed) l->release();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // Compares pointers without reading through them, so a listener that is not in the list is
    // simply ignored.
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) return;
    unregister(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    // Loops over a copy because unregister may erase from _listeners at once.
    for (EventListener* l : std::vector<EventListener*>(_listeners)) {
        if (l->_registered && l->_node == node) unregister(l);
    }
    if (recursive) {
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : std::vector<EventListener*>(_listeners)) unregister(l);
}

// Sets a flag on the listeners and leaves the registrations and claimed touches alone. A paused
// claimer misses moves but still gets the end or cancellation of its touch.
void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    for (EventListener* l : _listeners)
        if (l->_registered && l->_node == node) l->_paused = true;
    if (recursive) {
        for (Node* child : node->getChildren()) pauseEventListenersForTarget(child, true);
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    for (EventListener* l : _listeners)
        if (l->_registered && l->_node == node) l->_paused = false;
    if (recursive) {
        for (Node* child : node->getChildren()) resumeEventListenersForTarget(child, true);
    }
}

size_t EventDispatcher::getListenerCount() const {
    size_t n = 0;
    // Listeners removed during a dispatch may still be in the list, waiting to be purged, and are
    // not counted.
    for (const EventListener* l : _listeners)
        if (l->_registered) ++n;
    return n;
}

std::vector<EventListener*> EventDispatcher::getListenersForTarget(const Node* node) const {
    std::vector<EventListener*> result;
    for (EventListener* l : _listeners)
        if (l->_registered && l->_node == node) result.push_back(l);
    return result;
}

bool EventDispatcher::isActive(const EventListener* listener) const {
    if (!listener->_registered || !listener->isEnabled() || listener->_paused) return false;
    if (listener->_fixedPriority != 0) return true;
    // A scene-graph listener waits while its node is not in the running scene.
    Node* node = listener->_node;
    return node && node->isRunning();
}

// Returns the active listeners of one type: negative priorities, then the scene graph from the
// topmost node down, then positive priorities. With priorities 5 and -1 and nodes A and B, B drawn
// last, the order is -1, B, A, 5. The pointers are not retained; callers that run handlers must do
// that.
std::vector<EventListener*> EventDispatcher::listenersInOrder(EventListener::Type type) const {
    std::vector<EventListener*> below, graph, above;
    std::unordered_map<const Node*, std::vector<EventListener*>> byNode;
    for (EventListener* l : _listeners) {
        if (l->getType() != type || !isActive(l)) continue;
        if (l->_fixedPriority < 0) {
            below.push_back(l);
        } else if (l->_fixedPriority > 0) {
            above.push_back(l);
        } else {
            byNode[l->_node].push_back(l);
        }
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->_fixedPriority != b->_fixedPriority) return a->_fixedPriority < b->_fixedPriority;
        // The tie-break makes the order definite, since std::sort does not keep equal elements in
        // place.
        return a->_order < b->_order;
    };
    std::sort(below.begin(), below.end(), byPriority);
    std::sort(above.begin(), above.end(), byPriority);

    // The scene is walked only when some node has an active listener of this type.
    if (!byNode.empty()) {
        Scene* scene = Director::getInstance()->getRunningScene();
        if (scene) {
            std::vector<Node*> drawOrder;
            scene->walkInDrawOrder([&](Node* n) {
                if (byNode.count(n)) drawOrder.push_back(n);
            });
            // Reversed because what is drawn last lies on top and should be asked first.
            for (auto it = drawOrder.rbegin(); it != drawOrder.rend(); ++it) {
                auto& list = byNode[*it];   // already in registration order
                graph.insert(graph.end(), list.begin(), list.end());
            }
        }
    }
    std::vector<EventListener*> result;
    result.reserve(below.size() + graph.size() + above.size());
    result.insert(result.end(), below.begin(), below.end());
    result.insert(result.end(), graph.begin(), graph.end());
    result.insert(result.end(), above.begin(), above.end());
    return result;
}

bool EventDispatcher::blockedByTransition() const { return Director::getInstance()->isInTransition(); }

void EventDispatcher::dispatchTouches(EventTouch::EventCode code, const std::vector<TouchPoint>& touches) {
    if (!_enabled || touches.empty()) return;
    if (blockedByTransition()) {
        // Forget touches that end during a transition; they were cancelled when it started.
        if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
            for (const TouchPoint& p : touches) _touches.erase(p.id);
        }
        // A touch that begins during a transition gets no entry, so its later events are ignored
        // even after the transition has finished.
        return;
    }
    // A depth count, not a flag: a handler may start another dispatch, and only the outermost one
    // may purge.
    ++_dispatching;
    EventTouch event;
    event.setEventCode(code);
    // The touches are handled one at a time, each with a fresh listener order, so a change made by
    // a handler for the first already counts for the second.
    for (const TouchPoint& point : touches) {
        if (code == EventTouch::EventCode::BEGAN) {
            touchBeganOne(point, event);
        } else {
            touchFollowOne(code, point, event);
        }
    }
    --_dispatching;
    if (_dispatching == 0) purgeRemoved();
}

void EventDispatcher::touchBeganOne(const TouchPoint& point, EventTouch& event) {
    auto existing = _touches.find(point.id);
    if (existing != _touches.end()) {
        log("EventDispatcher: touch %d began again before it ended; the old one is cancelled", point.id);
        touchFollowOne(EventTouch::EventCode::CANCELLED, {point.id, existing->second->touch->getLocation()}, event);
        // The cancellation above changed the code of the shared event, so it is set back before
        // the new touch is offered.
        event.setEventCode(EventTouch::EventCode::BEGAN);
    }
    auto active = std::make_shared<ActiveTouch>();
    active->touch = new Touch(point.id, point.location);
    // Entered before the handlers run, so that unregister and cancelAllTouches can find the touch
    // from inside them.
    _touches[point.id] = active;
    event.setTouches({active->touch});

    std::vector<EventListener*> listeners = listenersInOrder(EventListener::Type::TOUCH_ONE_BY_ONE);
    RetainAll<EventListener> keep(listeners);
    for (EventListener* l : listeners) {
        if (!isActive(l)) continue;   // an earlier handler may have removed or paused it
        auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
        if (!listener->onTouchBegan) continue;
        Node* node = listener->getAssociatedNode();
        // The handler may remove the node from the scene; the reference keeps it alive while it is
        // the event's current target.
        if (node) node->retain();
        event.setCurrentTarget(node);
        bool claimed = listener->onTouchBegan(active->touch, &event);
        event.setCurrentTarget(nullptr);
        if (node) node->release();
        // A listener that removed itself inside its handler gets no claim and does not swallow the
        // touch, so the next one is still asked.
        if (claimed && listener->isRegistered()) {
            listener->retain();
            active->claimers.push_back(listener);
            if (listener->isSwallowTouches()) break;
        }
    }
    // Nobody claimed it: nothing will follow it.
    auto it = _touches.find(point.id);
    // The entry is compared with this touch because a handler may have cancelled it or begun
    // another one under the same id.
    if (it != _touches.end() && it->second == active && active->claimers.empty()) _touches.erase(it);
}

// Delivers a move, an end or a cancellation to the claimers in the order they claimed. Listeners
// added since the touch began never see it.
void EventDispatcher::touchFollowOne(EventTouch::EventCode code, const TouchPoint& point, EventTouch& event) {
    auto it = _touches.find(point.id);
    if (it == _touches.end()) return;   // a touch nobody claimed, or one cancelled by a transition
    std::shared_ptr<ActiveTouch> active = it->second;
    bool last = code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED;
    // Erased before the handlers run, so a nested cancellation cannot end the same touch twice;
    // the local shared pointer keeps it alive.
    if (last) _touches.erase(it);
    active->touch->moveTo(point.location);
    event.setEventCode(code);
    event.setTouches({active->touch});

    // Copied because unregister removes entries from the touch's own list while the handlers run.
    std::vector<EventListener*> claimers = active->claimers;
    RetainAll<EventListener> keep(claimers);
    for (EventListener* l : claimers) {
        if (!l->isRegistered()) continue;
        // Moves go only to active listeners, but an end or cancellation also reaches a paused one,
        // so it can drop the state it set up when the touch began.
        if (!last && !isActive(l)) continue;
        auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
        const EventListenerTouchOneByOne::Handler* handler = nullptr;
        switch (code) {
        case EventTouch::EventCode::MOVED: handler = &listener->onTouchMoved; break;
        case EventTouch::EventCode::ENDED: handler = &listener->onTouchEnded; break;
        case EventTouch::EventCode::CANCELLED: handler = &listener->onTouchCancelled; break;
        case EventTouch::EventCode::BEGAN: break;
        }
        if (!handler || !*handler) continue;
        EventListenerTouchOneByOne::Handler call = *handler;   // the handler may replace itself
        Node* node = listener->getAssociatedNode();
        if (node) node->retain();
        event.setCurrentTarget(node);
        call(active->touch, &event);
        event.setCurrentTarget(nullptr);
        if (node) node->release();
    }
}

std::vector<EventListenerTouchOneByOne*> EventDispatcher::getTouchClaimers(int id) const {
    std::vector<EventListenerTouchOneByOne*> result;
    auto it = _touches.find(id);
    if (it == _touches.end()) return result;
    // An unknown id gives an empty list. The pointers are not retained.
    for (EventListener* l : it->second->claimers)
        if (l->isRegistered()) result.push_back(static_cast<EventListenerTouchOneByOne*>(l));
    return result;
}

namespace {
// Whether a listener without its own claimsAt would claim a touch at the point: on its node's box,
// anywhere for a fixed-priority listener or a node without a size.
bool claimsByDefault(const EventListenerTouchOneByOne* listener, const Vec2& location) {
    const Node* node = listener->getAssociatedNode();
    if (!node) return true;
    const Size& size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return true;
    // The test uses the upright rectangle that results from transforming the node's box into world
    // coordinates.
    return node->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height)).containsPoint(location);
}
} // namespace

// Asks who would take a touch without calling onTouchBegan, so no touch is created. The answer is
// right only if a listener's claimsAt agrees with its onTouchBegan.
std::vector<EventDispatcher::TouchOffer> EventDispatcher::probeTouch(const Vec2& location, bool all) const {
    std::vector<TouchOffer> offers;
    if (!_enabled || blockedByTransition()) return offers;
    for (EventListener* l : listenersInOrder(EventListener::Type::TOUCH_ONE_BY_ONE)) {
        auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
        if (!listener->onTouchBegan) continue;
        TouchOffer offer;
        offer.listener = listener;
        offer.claims = listener->claimsAt ? listener->claimsAt(location) : claimsByDefault(listener, location);
        offers.push_back(offer);
        // Stops where a real touch would. If A claims without swallowing, B claims and swallows
        // and C lies below, the offers are A and B; with all set, C is listed too.
        if (!all && offer.claims && listener->isSwallowTouches()) break;
    }
    return offers;
}

void EventDispatcher::cancelAllTouches() {
    if (_touches.empty()) return;
    ++_dispatching;
    EventTouch event;
    std::vector<TouchPoint> points;
    // Collected first because touchFollowOne erases from _touches. Each touch is cancelled at its
    // last known location, and one that a handler has already ended is no longer found and is
    // passed over.
    for (auto& entry : _touches) points.push_back({entry.first, entry.second->touch->getLocation()});
    for (const TouchPoint& p : points) touchFollowOne(EventTouch::EventCode::CANCELLED, p, event);
    --_dispatching;
    if (_dispatching == 0) purgeRemoved();
}

// Keys have no claims: every active keyboard listener with a handler for this direction gets the
// event, in the common order.
void EventDispatcher::dispatchKey(EventKeyboard::KeyCode code, bool pressed) {
    if (!_enabled || blockedByTransition()) return;
    ++_dispatching;
    EventKeyboard event(code, pressed);
    std::vector<EventListener*> listeners = listenersInOrder(EventListener::Type::KEYBOARD);
    RetainAll<EventListener> keep(listeners);
    for (EventListener* l : listeners) {
        // Checked again because an earlier handler may have removed or paused this listener.
        if (!isActive(l)) continue;
        auto* listener = static_cast<EventListenerKeyboard*>(l);
        // A copy, so the handler can be replaced while it is running.
        EventListenerKeyboard::Handler call = pressed ? listener->onKeyPressed : listener->onKeyReleased;
        if (!call) continue;
        Node* node = listener->getAssociatedNode();
        if (node) node->retain();
        event.setCurrentTarget(node);
        call(code, &event);
        event.setCurrentTarget(nullptr);
        if (node) node->release();
    }
    --_dispatching;
    if (_dispatching == 0) purgeRemoved();
}

// Drops everything without calling a handler, so touches in progress get no cancellation; use
// cancelAllTouches first where the claimers must be told.
void EventDispatcher::reset() {
    _touches.clear();
    for (EventListener* l : _listeners) {
        l->_registered = false;
        l->_node = nullptr;
    }
    std::vector<EventListener*> listeners;
    // The list is emptied before the releases, so a destructor that calls back finds no listeners
    // left, and each reference is dropped once.
    listeners.swap(_listeners);
    for (EventListener* l : listeners) l->release();
}

} // namespace eng

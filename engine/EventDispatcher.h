#pragma once
// Delivers touches and keys to the registered listeners.
//
// Order for a touch: fixed-priority listeners below 0 (lowest first), then scene-graph listeners (the node
// drawn last first, i.e. reverse draw order of the running scene; several listeners of one node in the
// order they were registered), then fixed-priority listeners above 0. Scene-graph listeners take part
// only while their node is running and not paused; node visibility does not matter. Listeners registered
// or unregistered while an event is delivered take effect with the next event.
// While the director runs a scene transition no touch and no key is delivered; touches claimed before the
// transition are cancelled when it starts.
//
// Injection: the window (or a test) reports touches in design points, origin bottom left, y up
// (Director::handleTouches* converts window pixels). Several touches may be down at once, told apart by id.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "EventListenerKeyboard.h"
#include "EventListenerTouch.h"
#include "Geometry.h"
#include "Ref.h"

namespace eng {

class Node;
class Touch;

struct TouchPoint {
    int id = 0;
    Vec2 location;
};

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // The listener is retained until it is removed. Refused (false, with a log line) when null, already
    // registered, without a node, or when checkAvailable() says no.
    bool addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0 (0 is the scene graph's place).
    bool addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);   // fixed ones are unaffected
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    size_t getListenerCount() const;
    std::vector<EventListener*> getListenersForTarget(const Node* node) const;

    // ---- touch injection (design points) ----
    void dispatchTouches(EventTouch::EventCode code, const std::vector<TouchPoint>& touches);
    void touchBegan(int id, const Vec2& location) { dispatchTouches(EventTouch::EventCode::BEGAN, {{id, location}}); }
    void touchMoved(int id, const Vec2& location) { dispatchTouches(EventTouch::EventCode::MOVED, {{id, location}}); }
    void touchEnded(int id, const Vec2& location) { dispatchTouches(EventTouch::EventCode::ENDED, {{id, location}}); }
    void touchCancelled(int id, const Vec2& location) {
        dispatchTouches(EventTouch::EventCode::CANCELLED, {{id, location}});
    }
    // Cancels every touch that is down (claimers get onTouchCancelled).
    void cancelAllTouches();
    size_t getActiveTouchCount() const { return _touches.size(); }
    // The listeners that claimed the touch with this id while it is down, in the order they claimed it;
    // empty when no such touch is down.
    std::vector<EventListenerTouchOneByOne*> getTouchClaimers(int id) const;

    // ---- probes: who would take a touch, without delivering one ----
    struct TouchOffer {
        EventListenerTouchOneByOne* listener = nullptr;
        bool claims = false;   // as EventListenerTouchOneByOne::claimsAt says (or its default)
    };
    // The listeners a touch beginning now at the point would be offered, in dispatch order, up to the
    // first swallowing one that would claim it (every active one when `all`). Empty while a scene
    // transition runs or when disabled.
    std::vector<TouchOffer> probeTouch(const Vec2& location, bool all = false) const;

    // ---- keys ----
    void dispatchKey(EventKeyboard::KeyCode code, bool pressed);
    // A full press: pressed, then released.
    void keyPressAndRelease(EventKeyboard::KeyCode code) { dispatchKey(code, true); dispatchKey(code, false); }

    // Forget every listener and touch (for a reset).
    void reset();

private:
    struct ActiveTouch;
    std::vector<EventListener*> listenersInOrder(EventListener::Type type) const;
    bool isActive(const EventListener* listener) const;
    void unregister(EventListener* listener);
    void purgeRemoved();
    void touchBeganOne(const TouchPoint& point, EventTouch& event);
    void touchFollowOne(EventTouch::EventCode code, const TouchPoint& point, EventTouch& event);
    bool blockedByTransition() const;

    std::vector<EventListener*> _listeners;               // retained, in registration order
    std::map<int, std::shared_ptr<ActiveTouch>> _touches;  // by touch id
    uint64_t _nextOrder = 0;
    int _dispatching = 0;
    bool _enabled = true;
};

} // namespace eng

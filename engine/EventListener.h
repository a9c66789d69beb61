#pragma once
// Events and the listener base class. Listeners are registered with the EventDispatcher either bound to a
// node (scene-graph priority: served topmost drawn node first; they live, pause and die with the node)
// or with a fixed priority.
#include <cstdint>
#include <string>

#include "Ref.h"

namespace eng {

class Node;

class Event : public Ref {
public:
    enum class Type { TOUCH, KEYBOARD };
    explicit Event(Type type) : _type(type) {}
    Type getType() const { return _type; }
    // The node of the listener being served (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* node) { _currentTarget = node; }
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }

private:
    Type _type;
    Node* _currentTarget = nullptr;
    bool _stopped = false;
};

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD };

    Type getType() const { return _type; }
    // Asked by the dispatcher before it accepts the listener; false refuses the registration.
    virtual bool checkAvailable() = 0;
    // A new listener with the same handlers and settings (autoreleased), e.g. to bind to another node.
    virtual EventListener* clone() = 0;

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // Set by the dispatcher.
    bool isRegistered() const { return _registered; }
    Node* getAssociatedNode() const { return _node; }
    int getFixedPriority() const { return _fixedPriority; }
    bool isPaused() const { return _paused; }

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    friend class EventDispatcher;
    Type _type;
    bool _enabled = true;
    bool _registered = false;
    bool _paused = false;          // follows the node's pause()/resume()
    Node* _node = nullptr;         // scene-graph priority
    int _fixedPriority = 0;        // 0 means scene-graph priority
    uint64_t _order = 0;           // registration order
};

} // namespace eng

#pragma once
// Touch events and the one-by-one touch listener.
//
// Each touch is offered, on its "began", to the listeners in priority order; a listener claims it by
// returning true from onTouchBegan. Moved, ended and cancelled go only to the listeners that claimed that
// touch. A claimer that swallows touches hides the touch from every listener after it; a claim without
// swallowing lets the following listeners be offered it too.
#include <functional>
#include <vector>

#include "EventListener.h"
#include "Geometry.h"

namespace eng {

class Touch;

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    EventTouch() : Event(Type::TOUCH) {}
    EventCode getEventCode() const { return _code; }
    void setEventCode(EventCode code) { _code = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _code = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    using BeganHandler = std::function<bool(Touch*, Event*)>;
    using Handler = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne();
    ~EventListenerTouchOneByOne() override;
    virtual bool init();

    // Needs onTouchBegan; logs and refuses otherwise.
    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    void setSwallowTouches(bool swallow) { _swallowTouches = swallow; }
    bool isSwallowTouches() const { return _swallowTouches; }

    BeganHandler onTouchBegan;
    // For probes that ask, without delivering a touch, who would take one (EventDispatcher::probeTouch):
    // true when onTouchBegan would claim a touch beginning at the point (design points). Unset, the
    // listener counts as claiming every touch on its node's box, and anywhere when it has a fixed
    // priority or its node has no size.
    std::function<bool(const Vec2&)> claimsAt;
    Handler onTouchMoved;
    Handler onTouchEnded;
    Handler onTouchCancelled;

protected:
    // Copies handlers and settings into a listener made by a subclass's clone().
    void copyInto(EventListenerTouchOneByOne* other) const;

private:
    bool _swallowTouches = false;
};

} // namespace eng

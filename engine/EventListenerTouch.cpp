/*
 * Builds, checks and duplicates one-by-one touch listeners, with the copying of settings kept
 * apart from creation so that subclasses can reuse it.
 */
#include "EventListenerTouch.h"

#include <new>

#include "Log.h"

namespace eng {

EventListenerTouchOneByOne::EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createWith(new (std::nothrow) EventListenerTouchOneByOne(), &EventListenerTouchOneByOne::init);
}

bool EventListenerTouchOneByOne::init() { return true; }

bool EventListenerTouchOneByOne::checkAvailable() {
    if (!onTouchBegan) {
        log("Invalid EventListenerTouchOneByOne: onTouchBegan is not set");
        return false;
    }
    return true;
}

// A setting added to the class must be added here too, or clones silently lose it. Registration
// state is left out, so the copy can be bound to another node.
void EventListenerTouchOneByOne::copyInto(EventListenerTouchOneByOne* other) const {
    other->onTouchBegan = onTouchBegan;
    other->claimsAt = claimsAt;
    other->onTouchMoved = onTouchMoved;
    other->onTouchEnded = onTouchEnded;
    other->onTouchCancelled = onTouchCancelled;
    other->_swallowTouches = _swallowTouches;
    other->setEnabled(isEnabled());
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (copy) copyInto(copy);
    return copy;
}

} // namespace eng

/*
 * Builds, checks and duplicates keyboard listeners; a copy starts out unregistered and has to be
 * added to a dispatcher on its own.
 */
#include "EventListenerKeyboard.h"

#include <new>

#include "Log.h"

namespace eng {

EventListenerKeyboard::EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
EventListenerKeyboard::~EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createWith(new (std::nothrow) EventListenerKeyboard(), &EventListenerKeyboard::init);
}

bool EventListenerKeyboard::init() { return true; }

bool EventListenerKeyboard::checkAvailable() {
    if (!onKeyPressed && !onKeyReleased) {
        log("Invalid EventListenerKeyboard: no key handler is set");
        return false;
    }
    return true;
}

// Only the handlers and the enabled flag carry over; node, priority and paused state belong to a
// registration and stay at their defaults.
EventListenerKeyboard* EventListenerKeyboard::clone() {
    EventListenerKeyboard* copy = create();
    if (copy) {
        copy->onKeyPressed = onKeyPressed;
        copy->onKeyReleased = onKeyReleased;
        copy->setEnabled(isEnabled());
    }
    return copy;
}

} // namespace eng

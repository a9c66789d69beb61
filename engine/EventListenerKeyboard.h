#pragma once
// Key events. Every active keyboard listener receives every key (nothing swallows a key).
#include <functional>

#include "EventListener.h"

namespace eng {

class EventKeyboard : public Event {
public:
    enum class KeyCode {
        KEY_NONE = 0,
        KEY_ESCAPE = 6,
        KEY_BACK = KEY_ESCAPE,   // the phone's back key arrives as escape
    };
    EventKeyboard(KeyCode code, bool pressed) : Event(Type::KEYBOARD), _code(code), _pressed(pressed) {}
    KeyCode getKeyCode() const { return _code; }
    bool isPressed() const { return _pressed; }

private:
    KeyCode _code;
    bool _pressed;
};

class EventListenerKeyboard : public EventListener {
public:
    using Handler = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();
    EventListenerKeyboard();
    ~EventListenerKeyboard() override;
    virtual bool init();

    // Needs at least one handler; logs and refuses otherwise.
    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    Handler onKeyPressed;
    Handler onKeyReleased;
};

} // namespace eng

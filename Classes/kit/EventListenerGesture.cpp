/*
 * Sorts one touch at a time into a gesture with a small state. The began handler records time and
 * place and starts a repeating timer; the move handler and that timer then race to leave the
 * undecided state, and the first one settles the gesture. The end handler picks its callback from
 * the state and resets it for the next touch. The timer's callback holds a plain pointer to this
 * listener, so it has to be unscheduled before the listener goes away.
 */
#include "kit/EventListenerGesture.h"

#include <cstdlib>
#include <new>

#include "Clock.h"
#include "Director.h"
#include "Log.h"
#include "Scheduler.h"
#include "Touch.h"

namespace {

constexpr float kHoldPollSeconds = 0.05f;
constexpr const char* kHoldTimerKey = "EventListenerGesture::_updateInTouch";

eng::Scheduler* scheduler() { return eng::Director::getInstance()->getScheduler(); }

} // namespace

EventListenerGesture* EventListenerGesture::create() {
    return eng::createWith(new (std::nothrow) EventListenerGesture(), &EventListenerGesture::init);
}

EventListenerGesture::~EventListenerGesture() { stopHoldTimer(); }

bool EventListenerGesture::init() {
    if (!eng::EventListenerTouchOneByOne::init()) {
        return false;
    }
    onTouchBegan = [this](eng::Touch* touch, eng::Event*) { return touchBegan(touch); };
    onTouchMoved = [this](eng::Touch* touch, eng::Event*) { touchMoved(touch); };
    onTouchEnded = [this](eng::Touch* touch, eng::Event*) { touchEnded(touch); };
    onTouchCancelled = [this](eng::Touch*, eng::Event*) { touchCancelled(); };
    return true;
}

bool EventListenerGesture::checkAvailable() {
    if (!onTouchBegan) {
        eng::log("Invalid EventListenerGesture!");
        return false;
    }
    return true;
}

EventListenerGesture* EventListenerGesture::clone() {
    EventListenerGesture* copy = create();
    if (!copy) {
        return nullptr;
    }
    // Only callbacks and thresholds are copied. The touch handlers were already bound to the copy
    // by its own init; copying them would make the copy drive this listener's state.
    copy->onTap = onTap;
    copy->onLongTap = onLongTap;
    copy->onLongTapEnd = onLongTapEnd;
    copy->onSwipe = onSwipe;
    copy->longTapThreshouldSeconds = longTapThreshouldSeconds;
    copy->swipeThreshouldDistance = swipeThreshouldDistance;
    return copy;
}

void EventListenerGesture::setLongTapThreshouldSeconds(const float& seconds) {
    if (seconds > 0.0f) {
        longTapThreshouldSeconds = seconds;
    } else {
        eng::log("%s : %s", "setLongTapThreshouldSeconds",
                 "EventListenerGesture::LongTapThreshouldTime can set over 0.0f!");
    }
}

void EventListenerGesture::setSwipeThreshouldDistance(const float& distance) {
    if (distance > 0.0f) {
        swipeThreshouldDistance = distance;
    } else {
        eng::log("%s : %s", "setSwipeThreshouldDistance",
                 "EventListenerGesture::setSwipeThreshouldDistance can set over 0.0f!");
    }
}

bool EventListenerGesture::touchBegan(eng::Touch* touch) {
    // Claiming a second touch would overwrite the start point and time of the one in progress.
    if (isTouching) {
        return false;
    }
    isTouching = true;
    touchBeganTime = eng::clock::unixMicros();
    touchBeganLocation = touch->getLocation();
    touchCurrentLocation = touchBeganLocation;
    scheduler()->schedule([this](float delta) { _updateInTouch(delta); }, this, kHoldPollSeconds,
                          eng::Scheduler::REPEAT_FOREVER, 0.0f, false, kHoldTimerKey);
    return true;
}

void EventListenerGesture::touchMoved(eng::Touch* touch) {
    if (gestureState != kUndecided) {
        return;
    }
    touchCurrentLocation = touch->getLocation();
    const float dx = touchCurrentLocation.x - touchBeganLocation.x;
    const float dy = touchCurrentLocation.y - touchBeganLocation.y;
    // The fraction is dropped before comparing: with a threshold of 10, a move of 10.9 counts as
    // 10 and is no swipe yet, while dx 3.2 and dy -14.7 give 3 and 14, a swipe DOWN.
    const int ax = std::abs(static_cast<int>(dx));
    const int ay = std::abs(static_cast<int>(dy));

    int direction = 0;
    if (ax < ay) {
        if (ay > swipeThreshouldDistance) {
            direction = dy >= 0 ? static_cast<int>(SwipeDirection::UP) : static_cast<int>(SwipeDirection::DOWN);
        }
    } else if (ax > swipeThreshouldDistance) {
        direction = dx >= 0 ? static_cast<int>(SwipeDirection::RIGHT) : static_cast<int>(SwipeDirection::LEFT);
    }
    if (direction != 0) {
        gestureState = kSwipe;
        if (onSwipe) {
            onSwipe(static_cast<SwipeDirection>(direction));
        }
    }
}

void EventListenerGesture::_updateInTouch(float) {
    // The tick that decides a long tap leaves the timer running; the next tick stops it here,
    // unless the touch ends first.
    if (gestureState != kUndecided) {
        stopHoldTimer();
        return;
    }
    const float held = static_cast<float>(eng::clock::unixMicros() - touchBeganTime) / 1000000.0f;
    if (held > longTapThreshouldSeconds) {
        gestureState = kLongTap;
        if (onLongTap) {
            onLongTap(touchCurrentLocation);
        }
    }
}

void EventListenerGesture::touchEnded(eng::Touch* touch) {
    if (gestureState == kUndecided) {
        if (onTap) {
            onTap(touch->getDelta());
        }
    } else if (gestureState == kLongTap) {
        if (onLongTapEnd) {
            onLongTapEnd(touch->getDelta());
        }
    }
    // A swipe matches neither branch above and only gets this reset. The reset follows the
    // callbacks, so they still run with isTouching true.
    stopHoldTimer();
    gestureState = kUndecided;
    isTouching = false;
}

// Resets without a callback, even after onLongTap has run, so a user of onLongTap can't count on
// onLongTapEnd following.
void EventListenerGesture::touchCancelled() {
    stopHoldTimer();
    gestureState = kUndecided;
    isTouching = false;
}

void EventListenerGesture::stopHoldTimer() {
    if (eng::Director::getInstance()->getScheduler()) {
        scheduler()->unschedule(kHoldTimerKey, this);
    }
}

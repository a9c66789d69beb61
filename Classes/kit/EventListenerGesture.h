#pragma once
// EventListenerGesture: a one-by-one touch listener that turns one finger into a tap, a long tap (and
// its end) or a swipe in one of four directions. Register it like any touch listener.
//
//   - A touch that ends undecided is a tap (onTap, with the touch's last delta).
//   - A touch held longer than the long-tap threshold (checked every 0.05 s against the wall clock) is a
//     long tap: onLongTap once with the current location, onLongTapEnd at its end.
//   - A touch that moves farther than the swipe threshold along one axis (whole points, the larger axis
//     wins, a tie counts as horizontal) is a swipe: onSwipe once; nothing at its end.
//   - A second finger is not claimed. A cancelled touch calls nothing.
#include <cstdint>
#include <functional>

#include "EventListenerTouch.h"
#include "Geometry.h"

class EventListenerGesture : public eng::EventListenerTouchOneByOne {
public:
    enum class SwipeDirection { UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4 };

    static EventListenerGesture* create();
    ~EventListenerGesture() override;
    bool checkAvailable() override;
    EventListenerGesture* clone() override;
    bool init() override;

    // Refused (logged, old value kept) unless greater than 0.
    void setLongTapThreshouldSeconds(const float& seconds);
    void setSwipeThreshouldDistance(const float& distance);
    float getLongTapThreshouldSeconds() const { return longTapThreshouldSeconds; }
    float getSwipeThreshouldDistance() const { return swipeThreshouldDistance; }

    // The hold timer, run every 0.05 s while a touch is held.
    void _updateInTouch(float delta);

    std::function<void(eng::Vec2)> onTap;
    std::function<void(eng::Vec2)> onLongTap;
    std::function<void(eng::Vec2)> onLongTapEnd;
    std::function<void(SwipeDirection)> onSwipe;

private:
    enum GestureState { kUndecided = 0, kLongTap = 2, kSwipe = 3 };

    bool touchBegan(eng::Touch* touch);
    void touchMoved(eng::Touch* touch);
    void touchEnded(eng::Touch* touch);
    void touchCancelled();
    void stopHoldTimer();

    float longTapThreshouldSeconds = 0.1f;
    float swipeThreshouldDistance = 10.0f;
    int64_t touchBeganTime = 0;
    eng::Vec2 touchBeganLocation;
    eng::Vec2 touchCurrentLocation;
    int gestureState = kUndecided;
    bool isTouching = false;
};

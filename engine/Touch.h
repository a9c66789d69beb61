#pragma once
// One finger on the screen. Locations are design points (origin bottom left, y up).
#include "Geometry.h"
#include "Ref.h"

namespace eng {

class Touch : public Ref {
public:
    Touch(int id, const Vec2& location);

    int getId() const { return _id; }
    Vec2 getLocation() const { return _location; }
    Vec2 getPreviousLocation() const { return _previous; }
    Vec2 getStartLocation() const { return _start; }
    Vec2 getDelta() const { return _location - _previous; }   // movement since the previous event

    // The dispatcher moves the touch: the old location becomes the previous one.
    void moveTo(const Vec2& location);

private:
    int _id;
    Vec2 _start;
    Vec2 _previous;
    Vec2 _location;
};

} // namespace eng

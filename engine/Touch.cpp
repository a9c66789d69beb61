/*
 * Tracks a finger by three locations that start out equal, so a new touch has no delta.
 */
#include "Touch.h"

namespace eng {

Touch::Touch(int id, const Vec2& location) : _id(id), _start(location), _previous(location), _location(location) {}

void Touch::moveTo(const Vec2& location) {
    // Must come before the overwrite, or every delta would be zero.
    _previous = _location;
    _location = location;
}

} // namespace eng

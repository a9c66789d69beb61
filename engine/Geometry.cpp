/*
 * Does the arithmetic for the points, rectangles, colours and affine maps declared in the header,
 * and defines their named constants. The tolerance comparisons all come down to nearlyEqual on one
 * component at a time. The transform builders each make a small matrix and hand it to concat, so
 * the order of composition is settled in that one place. Results are returned by value and no
 * mutable state is kept between calls.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace eng {

// The end values return early because from + (to - from) can miss `to` after rounding: from 1e20
// to 1 the sum gives 0. t is not clamped, so 0 to 10 at t = 1.5 gives 15.
float lerpf(float from, float to, float t) {
    if (t == 1.0f) return to;
    if (t == 0.0f) return from;
    return static_cast<float>(static_cast<double>(from) + (static_cast<double>(to) - from) * t);
}

// The tolerance is absolute and inclusive. Near 10000 neighbouring floats lie about 0.001 apart,
// so the default 1e-4 accepts only equal values there. NaN is never nearly equal to anything.
bool nearlyEqual(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// ---- Vec2 ----
const Vec2 Vec2::ZERO(0, 0);
const Vec2 Vec2::ONE(1, 1);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0, 0);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0, 1);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1, 0);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1, 1);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0);

float Vec2::length() const { return std::sqrt(x * x + y * y); }

Vec2 Vec2::getNormalized() const {
    float len = length();
    // A zero vector has no direction and comes back unchanged, which avoids 0 / 0. Otherwise (3,
    // 4) has length 5 and gives (0.6, 0.8).
    if (len <= 0.0f) return *this;
    return Vec2(x / len, y / len);
}

bool Vec2::fuzzyEquals(const Vec2& o, float tolerance) const {
    return nearlyEqual(x, o.x, tolerance) && nearlyEqual(y, o.y, tolerance);
}

// ---- Size ----
const Size Size::ZERO(0, 0);

bool Size::fuzzyEquals(const Size& o, float tolerance) const {
    return nearlyEqual(width, o.width, tolerance) && nearlyEqual(height, o.height, tolerance);
}

// ---- Rect ----
const Rect Rect::ZERO(0, 0, 0, 0);

// Expects a size that is not negative: with a negative width the minimum exceeds the maximum and
// no point passes. A rectangle of zero size still contains its own origin.
bool Rect::containsPoint(const Vec2& p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& o) const {
    // Looks for a gap on either axis and negates the answer. The strict < makes touching edges
    // count: x ranges 0..10 and 10..15 have no gap.
    return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
             o.getMaxY() < getMinY());
}

// Empty rectangles are not skipped. Joining Rect::ZERO with (5, 5, 10, 10) gives (0, 0, 15, 15),
// so a running union should start from the first real rectangle.
Rect Rect::unionWithRect(const Rect& o) const {
    float minX = std::min(getMinX(), o.getMinX());
    float minY = std::min(getMinY(), o.getMinY());
    float maxX = std::max(getMaxX(), o.getMaxX());
    float maxY = std::max(getMaxY(), o.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool Rect::fuzzyEquals(const Rect& o, float tolerance) const {
    return origin.fuzzyEquals(o.origin, tolerance) && size.fuzzyEquals(o.size, tolerance);
}

// ---- colours ----
namespace {
uint8_t toByte(float v) {
    // Clamping comes before the cast, since a value above 255 would not fit the byte. 0.5 scales
    // to 127.5, which lround takes to 128.
    float scaled = clampf(v, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint8_t>(std::lround(scaled));
}
} // namespace

Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}
Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}
Color4F::Color4F(const Color3B& c, float aa) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}
// Dividing by 255 is undone by toByte's scaling and rounding, so a byte colour survives the trip
// to floats and back.
Color4F::Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1, 1, 1, 1);
const Color4F Color4F::BLACK(0, 0, 0, 1);
const Color4F Color4F::RED(1, 0, 0, 1);
const Color4F Color4F::GREEN(0, 1, 0, 1);
const Color4F Color4F::BLUE(0, 0, 1, 1);
const Color4F Color4F::YELLOW(1, 1, 0, 1);
const Color4F Color4F::MAGENTA(1, 0, 1, 1);
// Converts to green 128, not the 127 of Color4B::ORANGE, so the two do not compare equal after
// conversion. GRAY does match: 0.65 x 255 = 165.75 rounds to 166.
const Color4F Color4F::ORANGE(1, 0.5f, 0, 1);
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1);

// ---- AffineTransform ----
const AffineTransform AffineTransform::IDENTITY(1, 0, 0, 1, 0, 0);

Vec2 AffineTransform::apply(const Vec2& p) const {
    // Products and sums are formed in double and rounded to float once, which keeps more digits
    // when a large product cancels against the translation.
    return Vec2(static_cast<float>(static_cast<double>(a) * p.x + static_cast<double>(c) * p.y + tx),
                static_cast<float>(static_cast<double>(b) * p.x + static_cast<double>(d) * p.y + ty));
}

Vec2 AffineTransform::applyToVector(const Vec2& v) const { return Vec2(a * v.x + c * v.y, b * v.x + d * v.y); }

Rect AffineTransform::applyToRect(const Rect& r) const {
    // All four corners are mapped because a rotation can make any of them the extreme. A quarter
    // turn anticlockwise takes (0, 0, 4, 2) to (-2, 0, 2, 4).
    Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                 apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Order matters: scaling by 2 and then moving by 10 takes x = 1 to 12, while moving first gives
// 22. That is why this transform's tx and ty also pass through o's matrix.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    // o(this(p))
    return AffineTransform(o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d,
                           o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty);
}

AffineTransform AffineTransform::invert() const {
    double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
    // Guards the divisions below. Only an exact zero is caught; a nearly flat transform is still
    // inverted and gives very large entries.
    if (det == 0.0) return IDENTITY;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The inverse translation must cancel tx and ty after they pass through the inverse matrix.
    // For scale 2 and tx = 10, ia is 0.5 and itx is -5, so 12 maps back to 1.
    double itx = -(ia * tx + ic * ty);
    double ity = -(ib * tx + id * ty);
    return AffineTransform(static_cast<float>(ia), static_cast<float>(ib), static_cast<float>(ic),
                           static_cast<float>(id), static_cast<float>(itx), static_cast<float>(ity));
}

// The new step runs before this transform and so works in its local coordinates: on a scale of 2,
// translate(10, 0) sends the origin to x = 20.
AffineTransform AffineTransform::translate(float x, float y) const {
    return AffineTransform(1, 0, 0, 1, x, y).concat(*this);
}

AffineTransform AffineTransform::scale(float sx, float sy) const {
    return AffineTransform(sx, 0, 0, sy, 0, 0).concat(*this);
}

AffineTransform AffineTransform::rotate(float radians) const {
    float s = std::sin(radians), co = std::cos(radians);
    // (co, s) is where the x axis lands and (-s, co) where the y axis lands; a quarter turn sends
    // (1, 0) to about (0, 1).
    return AffineTransform(co, s, -s, co, 0, 0).concat(*this);
}

bool AffineTransform::isIdentity() const { return *this == IDENTITY; }

bool AffineTransform::operator==(const AffineTransform& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
}

bool AffineTransform::fuzzyEquals(const AffineTransform& o, float tol) const {
    return nearlyEqual(a, o.a, tol) && nearlyEqual(b, o.b, tol) && nearlyEqual(c, o.c, tol) &&
           nearlyEqual(d, o.d, tol) && nearlyEqual(tx, o.tx, tol) && nearlyEqual(ty, o.ty, tol);
}

} // namespace eng

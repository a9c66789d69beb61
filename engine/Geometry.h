/*
 * Supplies small value types for positions, extents, colours and 2D transforms, with the simple
 * operators inline. A Rect is built from a Vec2 and a Size, and a Size turns into a Vec2 by
 * itself, while changes between colour types have to be written out. Points pass through an
 * AffineTransform, and transforms are combined into new ones instead of being changed in place.
 * Fields are public and nothing derived from them is cached, so they can be assigned directly at
 * any time.
 */
#pragma once
// Plain geometry and colour types of the scene graph.
// Coordinates are design points with the origin at the bottom left and y growing upwards.
#include <cstdint>

namespace eng {

// Math helpers.
constexpr float kPi = 3.14159265358979323846f;
// The gap between 1 and the next float. It does not grow with the values compared, so it is too
// small as a tolerance for large coordinates.
constexpr float kFloatEpsilon = 1.192092896e-07f;
inline float degreesToRadians(float degrees) { return degrees * (kPi / 180.0f); }
inline float radiansToDegrees(float radians) { return radians * (180.0f / kPi); }
// Expects lo <= hi. NaN fails both comparisons and is returned as it is.
inline float clampf(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }
// Linear interpolation that returns exactly `to` at t == 1 and exactly `from` at t == 0.
float lerpf(float from, float to, float t);
bool nearlyEqual(float a, float b, float tolerance = 1e-4f);

struct Size;

// Serves for positions and for directions alike. Point is only an alias, so the compiler cannot
// tell them apart and the caller must choose between AffineTransform's apply and applyToVector.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    // The divisor is not checked; dividing by 0 gives infinities or NaN under the usual float
    // rules.
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison. Values that went through arithmetic are better compared with fuzzyEquals.
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    float length() const;
    // Saves the square root when only comparing distances: (3, 4) gives 25, to be held against a
    // squared radius.
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    Vec2 getNormalized() const;
    Vec2 lerp(const Vec2& to, float t) const { return Vec2(lerpf(x, to.x, t), lerpf(y, to.y, t)); }
    bool fuzzyEquals(const Vec2& o, float tolerance = 1e-4f) const;

    // Declared here and defined in the .cpp because the type is still incomplete inside its own
    // body. The constexpr constructors let these constants be initialised at compile time, so
    // initialisers of other globals can read them.
    static const Vec2 ZERO;
    static const Vec2 ONE;
    // Anchor points.
    static const Vec2 ANCHOR_MIDDLE;
    // Anchors are fractions of a box, with y = 1 at the top because y grows upwards. The top left
    // of a 100 x 40 box is thus (0, 1), or (0, 40) in points.
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};
// A free function, since the left operand is a float. A Size on the right converts to Vec2, so
// 2.0f * size yields a Vec2 while size * 2.0f stays a Size.
inline Vec2 operator*(float s, const Vec2& v) { return v * s; }
using Point = Vec2;

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    // Explicit, so that only the opposite conversion happens silently. As a result Vec2 + Size
    // compiles and gives a Vec2, but Size + Vec2 does not compile.
    explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    // A size used as a point: (width, height), e.g. setPosition(visibleSize / 2).
    operator Vec2() const { return Vec2(width, height); }

    Size operator+(const Size& o) const { return Size(width + o.width, height + o.height); }
    Size operator-(const Size& o) const { return Size(width - o.width, height - o.height); }
    Size operator*(float s) const { return Size(width * s, height * s); }
    Size operator/(float s) const { return Size(width / s, height / s); }
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
    bool equals(const Size& o) const { return *this == o; }
    bool fuzzyEquals(const Size& o, float tolerance = 1e-4f) const;

    static const Size ZERO;
};

// The origin is the bottom left corner as long as the size is not negative; the getMin and getMax
// methods do not sort the edges.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges count as inside.
    bool containsPoint(const Vec2& p) const;
    bool intersectsRect(const Rect& o) const;
    Rect unionWithRect(const Rect& o) const;
    bool equals(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator==(const Rect& o) const { return equals(o); }
    bool operator!=(const Rect& o) const { return !equals(o); }
    bool fuzzyEquals(const Rect& o, float tolerance = 1e-4f) const;

    static const Rect ZERO;
};

struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r = 0, g = 0, b = 0;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Explicit because the alpha is dropped.
    explicit Color3B(const Color4B& c);
    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, MAGENTA, ORANGE, GRAY;
};

struct Color4B {
    // The default is fully transparent black, which differs from BLACK with its alpha of 255.
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    Color4B(const Color3B& c, uint8_t aa) : r(c.r), g(c.g), b(c.b), a(aa) {}
    // Explicit because it loses detail: channels are clamped to 0..1 and rounded to whole bytes.
    explicit Color4B(const Color4F& c);
    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, MAGENTA, ORANGE, GRAY;
};

struct Color4F {
    // Channels may lie outside 0..1 here; they are limited only on conversion to Color4B.
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Color3B carries no alpha, so the result is opaque unless aa is given.
    explicit Color4F(const Color3B& c, float aa = 1.0f);
    explicit Color4F(const Color4B& c);
    bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4F& o) const { return !(*this == o); }

    static const Color4F WHITE, BLACK, RED, GREEN, BLUE, YELLOW, MAGENTA, ORANGE, GRAY;
};

// A 2D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    // The defaults form the identity. (a, b) is the image of the x unit vector, (c, d) that of the
    // y unit vector, and (tx, ty) that of the origin.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float x, float y)
        : a(aa), b(bb), c(cc), d(dd), tx(x), ty(y) {}

    Vec2 apply(const Vec2& p) const;
    Vec2 applyToVector(const Vec2& v) const;   // without translation
    Rect applyToRect(const Rect& r) const;     // the bounding box of the mapped rectangle
    // this then other: result(p) = other(this(p)).
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform invert() const;            // identity when not invertible
    // This and the next two return a new transform, so a call whose result is ignored does
    // nothing. In a chain the last call acts on the point first: IDENTITY.translate(10,
    // 0).rotate(kPi / 2) turns (1, 0) to (0, 1), then moves it to (10, 1).
    AffineTransform translate(float x, float y) const;  // translate first, then this
    AffineTransform scale(float sx, float sy) const;    // scale first, then this
    AffineTransform rotate(float radiansAntiClockwise) const;
    bool isIdentity() const;
    bool operator==(const AffineTransform& o) const;
    bool operator!=(const AffineTransform& o) const { return !(*this == o); }
    // One tolerance covers matrix entries and translation alike, though they weigh differently: an
    // error of 1e-4 in a shifts a point at x = 1000 by 0.1.
    bool fuzzyEquals(const AffineTransform& o, float tolerance = 1e-4f) const;

    static const AffineTransform IDENTITY;
};

} // namespace eng

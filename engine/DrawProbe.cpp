/*
 * Records the quads of a frame instead of painting them, then answers questions about where they
 * lie and how opaque they are. A capture has the director draw through the probe, whose callbacks
 * store each quad with the clip area in force at that moment. The static queries need only such a
 * stored quad, so they can run after the frame, but its texture is a plain pointer and must still
 * be alive.
 */
#include "DrawProbe.h"

#include <algorithm>
#include <cmath>

#include "Director.h"

namespace eng {

// Rectangles that only share an edge count as overlapping and give a zero width or height. The
// edges are worked out before out is written, so out may be the same object as a, as in boundsOf.
bool intersectRects(const Rect& a, const Rect& b, Rect& out) {
    const float left = std::max(a.getMinX(), b.getMinX()), right = std::min(a.getMaxX(), b.getMaxX());
    const float bottom = std::max(a.getMinY(), b.getMinY()), top = std::min(a.getMaxY(), b.getMaxY());
    if (right < left || top < bottom) return false;
    out = Rect(left, bottom, right - left, top - bottom);
    return true;
}

void DrawProbe::capture() {
    _quads.clear();
    _clips.clear();
    Director::getInstance()->drawFrame(*this);
}

void DrawProbe::beginFrame(const Size&, const Size&) {
    _quads.clear();
    _clips.clear();
}

void DrawProbe::drawQuad(const QuadCommand& command) {
    Quad quad;
    quad.node = command.node;
    for (int i = 0; i < 4; ++i) {
        quad.corners[i] = command.corners[i];
        quad.texCoords[i] = command.texCoords[i];
    }
    quad.texture = command.texture;
    quad.alpha = command.color.a / 255.0f;
    quad.additive = command.blendFunc.dst == blend::ONE;
    if (!_clips.empty()) {
        quad.clipped = true;
        quad.clip = _clips.back();
    }
    _quads.push_back(quad);
}

void DrawProbe::pushClipRect(const Rect& rect) {
    Rect clip = rect;
    // A clip disjoint from the one below it becomes an empty rectangle instead of being skipped,
    // so each push still has its matching pop.
    if (!_clips.empty() && !intersectRects(_clips.back(), rect, clip)) clip = Rect(rect.origin.x, rect.origin.y, 0, 0);
    _clips.push_back(clip);
}

void DrawProbe::popClipRect() {
    if (!_clips.empty()) _clips.pop_back();
}

float DrawProbe::opacityAt(const Quad& quad, const Vec2& point) {
    if (quad.additive || quad.alpha <= 0) return 0;
    if (quad.clipped && !quad.clip.containsPoint(point)) return 0;
    // The point as (u, v) along the quad's two edges from its bottom left corner.
    const Vec2 origin = quad.corners[0];
    const Vec2 e1 = quad.corners[1] - origin, e2 = quad.corners[2] - origin, d = point - origin;
    const float det = e1.x * e2.y - e1.y * e2.x;
    // A flat quad has no solution for u and v. With edges (10, 0) and (0, 10) det is 100, and an
    // offset of (5, 2) gives u = 0.5 and v = 0.2.
    if (std::fabs(det) < 1e-6f) return 0;
    const float u = (d.x * e2.y - d.y * e2.x) / det;
    const float v = (e1.x * d.y - e1.y * d.x) / det;
    if (u < 0 || u > 1 || v < 0 || v > 1) return 0;
    if (!quad.texture) return quad.alpha;
    const int w = quad.texture->getPixelsWide(), h = quad.texture->getPixelsHigh();
    const uint8_t* pixels = quad.texture->getRGBAPixels();
    if (!pixels || w <= 0 || h <= 0) return 0;
    const Vec2 t = quad.texCoords[0] + (quad.texCoords[1] - quad.texCoords[0]) * u +
                   (quad.texCoords[2] - quad.texCoords[0]) * v;
    // The clamp keeps a coordinate of exactly 1 inside the picture: with w = 4, floor(1 * 4) = 4
    // becomes column 3.
    const int x = std::clamp(static_cast<int>(std::floor(t.x * static_cast<float>(w))), 0, w - 1);
    const int y = std::clamp(static_cast<int>(std::floor(t.y * static_cast<float>(h))), 0, h - 1);
    return quad.alpha * pixels[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] /
           255.0f;
}

Rect DrawProbe::boundsOf(const Quad& quad) {
    float left = quad.corners[0].x, right = left, bottom = quad.corners[0].y, top = bottom;
    for (const Vec2& c : quad.corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        bottom = std::min(bottom, c.y);
        top = std::max(top, c.y);
    }
    Rect bounds(left, bottom, right - left, top - bottom);
    if (quad.clipped && !intersectRects(bounds, quad.clip, bounds)) return Rect(left, bottom, 0, 0);
    return bounds;
}

} // namespace eng

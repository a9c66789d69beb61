/*
 * Numbers texture sources, turns node rectangles into window quads, and counts frames and quads
 * for headless runs, with a frame's count starting at beginFrame and published by endFrame.
 */
#include "Renderer.h"

#include <atomic>

namespace eng {

namespace {
// Atomic, so sources made on different threads still get different numbers.
std::atomic<uint64_t> nextSourceId{1};
}

TextureSource::TextureSource() : _sourceId(nextSourceId++) {}
TextureSource::TextureSource(const TextureSource&) : _sourceId(nextSourceId++) {}

const BlendFunc BlendFunc::DISABLE{blend::ONE, blend::ZERO};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{blend::ONE, blend::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{blend::SRC_ALPHA, blend::ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ADDITIVE{blend::SRC_ALPHA, blend::ONE};

// Texture, texture coordinates and blend function keep their QuadCommand defaults; the caller
// replaces them where needed.
QuadCommand Renderer::makeQuad(const Rect& rect, const AffineTransform& nodeToWorld, const Color4B& color,
                               const Node* node) {
    QuadCommand quad;
    quad.corners[0] = nodeToWorld.apply(Vec2(rect.getMinX(), rect.getMinY()));
    quad.corners[1] = nodeToWorld.apply(Vec2(rect.getMaxX(), rect.getMinY()));
    quad.corners[2] = nodeToWorld.apply(Vec2(rect.getMinX(), rect.getMaxY()));
    quad.corners[3] = nodeToWorld.apply(Vec2(rect.getMaxX(), rect.getMaxY()));
    quad.color = color;
    quad.node = node;
    return quad;
}

void NullRenderer::beginFrame(const Size&, const Size&) { _currentFrameQuads = 0; }

void NullRenderer::drawQuad(const QuadCommand&) {
    ++_quads;
    ++_currentFrameQuads;
}

void NullRenderer::pushClipRect(const Rect&) { ++_clipDepth; }

void NullRenderer::popClipRect() {
    // A pop without a push leaves the depth at 0.
    if (_clipDepth > 0) --_clipDepth;
}

void NullRenderer::endFrame() {
    ++_frames;
    // Until this point getLastFrameQuadCount still reports the previous frame.
    _lastFrameQuads = _currentFrameQuads;
}

} // namespace eng

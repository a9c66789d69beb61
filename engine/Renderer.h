#pragma once
// The drawing interface. Nodes describe themselves to a Renderer while the frame loop visits the running
// scene (Node::visit -> Node::draw); a backend turns the descriptions into pixels. Headless runs use the
// NullRenderer, which only counts what it was given.
//
// Every coordinate handed to a renderer is in design points of the window (origin bottom left, y up);
// the backend maps design points to frame pixels.
#include <cstdint>

#include "Geometry.h"

namespace eng {

class Node;

// Blend factors, numbered as the usual graphics APIs number them.
namespace blend {
constexpr uint32_t ZERO = 0;
constexpr uint32_t ONE = 1;
constexpr uint32_t SRC_COLOR = 0x0300;
constexpr uint32_t ONE_MINUS_SRC_COLOR = 0x0301;
constexpr uint32_t SRC_ALPHA = 0x0302;
constexpr uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr uint32_t DST_ALPHA = 0x0304;
constexpr uint32_t ONE_MINUS_DST_ALPHA = 0x0305;
constexpr uint32_t DST_COLOR = 0x0306;
constexpr uint32_t ONE_MINUS_DST_COLOR = 0x0307;
} // namespace blend

struct BlendFunc {
    uint32_t src = blend::ONE;
    uint32_t dst = blend::ONE_MINUS_SRC_ALPHA;
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    static const BlendFunc DISABLE;                  // ONE, ZERO
    static const BlendFunc ALPHA_PREMULTIPLIED;      // ONE, ONE_MINUS_SRC_ALPHA
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;  // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
    static const BlendFunc ADDITIVE;                 // SRC_ALPHA, ONE
};

// What a backend needs of a texture: its pixels. Texture classes implement it.
class TextureSource {
public:
    TextureSource();
    TextureSource(const TextureSource&);
    TextureSource& operator=(const TextureSource&) { return *this; }   // keeps its own identity
    virtual ~TextureSource() = default;
    // Unique among every texture source the process ever made (a copy gets its own), so a backend can
    // cache what it derived from the pixels under (sourceId, version) without confusing a texture with
    // a later one at the same address.
    uint64_t getSourceId() const { return _sourceId; }
    virtual int getPixelsWide() const = 0;
    virtual int getPixelsHigh() const = 0;
    // Straight (not premultiplied) RGBA, 4 bytes a pixel, rows from the top; null when there are none.
    virtual const uint8_t* getRGBAPixels() const = 0;
    // Changes whenever the pixels change, so a backend knows when to upload them again.
    virtual uint64_t getPixelsVersion() const = 0;

private:
    uint64_t _sourceId;
};

// One textured or plain quad.
struct QuadCommand {
    // Corners in design points of the window: bottom left, bottom right, top left, top right.
    Vec2 corners[4];
    // Texture coordinates of the same corners, 0..1, (0, 0) the top left of the texture.
    Vec2 texCoords[4] = {Vec2(0, 1), Vec2(1, 1), Vec2(0, 0), Vec2(1, 0)};
    const TextureSource* texture = nullptr;   // null: a plain quad of `color`
    Color4B color = Color4B::WHITE;           // multiplies the texture; alpha is the node's opacity
    BlendFunc blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const Node* node = nullptr;               // who drew it (for debugging backends)
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // frameSize in pixels, designSize in points (exact fit: the design rectangle fills the frame).
    virtual void beginFrame(const Size& frameSize, const Size& designSize) = 0;
    virtual void drawQuad(const QuadCommand& quad) = 0;
    // Clipping: only what lies inside the rectangle (window design points) is drawn until the matching pop.
    virtual void pushClipRect(const Rect& rect) = 0;
    virtual void popClipRect() = 0;
    virtual void endFrame() = 0;

    // Helper for nodes: a quad covering `rect` in the node's space under `nodeToWorld`.
    static QuadCommand makeQuad(const Rect& rect, const AffineTransform& nodeToWorld, const Color4B& color,
                                const Node* node = nullptr);
};

// Draws nothing; counts frames and quads so headless tests can see that drawing happened.
class NullRenderer : public Renderer {
public:
    void beginFrame(const Size& frameSize, const Size& designSize) override;
    void drawQuad(const QuadCommand& quad) override;
    void pushClipRect(const Rect& rect) override;
    void popClipRect() override;
    void endFrame() override;

    uint64_t getFrameCount() const { return _frames; }
    uint64_t getQuadCount() const { return _quads; }          // in all frames
    uint64_t getLastFrameQuadCount() const { return _lastFrameQuads; }
    int getClipDepth() const { return _clipDepth; }

private:
    uint64_t _frames = 0;
    uint64_t _quads = 0;
    uint64_t _currentFrameQuads = 0;
    uint64_t _lastFrameQuads = 0;
    int _clipDepth = 0;
};

} // namespace eng

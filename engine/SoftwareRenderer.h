#pragma once
// A drawing backend that rasterises into an RGBA picture of the frame size, without any display: the
// desktop window shows its picture, headless runs save it as a screenshot.
//
// Geometry: quads arrive in design points (origin bottom left, y up); with the exact fit the design
// rectangle fills the frame, each axis scaled on its own. The picture's rows run from the top, like
// any eng::Image, so design point (0, 0) lands on the bottom-left pixel.
//
// Drawing: a quad covers the pixels whose centres lie inside it (any parallelogram: rotation, skew and
// flips come through its corners and texture coordinates). Textures are sampled at the nearest texel and
// multiplied by the quad's colour (tint, opacity as alpha). The quad's blend function combines source and
// frame per channel. The frame is a screen: it has no alpha of its own, so it stays opaque (alpha 255)
// and destination alpha reads as 1.
//
// Each frame starts cleared to the clear colour (opaque black unless set). Clip rectangles nest: a quad
// is drawn only where every pushed rectangle covers the pixel centre.
//
// Speed: quads that keep their sides along the axes (every sprite, label and colour layer that is not
// rotated or skewed), untinted and blended in one of the usual ways (non-premultiplied or premultiplied
// alpha, additive), are composited by pixman's fast paths, from a premultiplied copy of each texture
// kept while it is in use (by texture identity and pixel version; dropped after some frames unused).
// The rest (rotations, skews, tints, other blend factors) go through the general loop below.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Image.h"
#include "Renderer.h"

namespace eng {

class SoftwareRenderer : public Renderer {
public:
    SoftwareRenderer();
    ~SoftwareRenderer() override;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    void beginFrame(const Size& frameSize, const Size& designSize) override;
    void drawQuad(const QuadCommand& quad) override;
    void pushClipRect(const Rect& rect) override;
    void popClipRect() override;
    void endFrame() override;

    void setClearColor(uint8_t r, uint8_t g, uint8_t b) { _clear[0] = r; _clear[1] = g; _clear[2] = b; }

    // The picture of the last frame (or of the one being drawn); empty before the first frame.
    const Image& getImage() const { return _image; }
    // 0xRRGGBBAA of a pixel, (0, 0) at the top left; transparent black outside the picture.
    uint32_t getPixel(int x, int y) const { return _image.getPixel(x, y); }
    // Writes the picture as PNG to the path as given; false (logged) without a picture or when writing fails.
    bool saveToFile(const std::string& fullPath) const;

    uint64_t getFrameCount() const { return _frames; }
    int getClipDepth() const { return static_cast<int>(_clips.size()); }

    // Off: every quad goes through the general loop (tests compare the two ways of drawing).
    void setFastPaths(bool on) { _fastPaths = on; }
    size_t getCachedTextureCount() const;   // premultiplied copies held

private:
    struct PixelRect {
        float x0, y0, x1, y1;   // pixel coordinates, y down; a pixel centre c is inside when x0 <= c < x1
    };
    PixelRect toPixels(const Rect& rect) const;
    struct Fast;   // pixman's images: the frame and the textures' premultiplied copies
    bool drawAxisAligned(const QuadCommand& quad, const float px[4], const float py[4], int x0, int x1, int y0,
                         int y1);
    void drawGeneral(const QuadCommand& quad, const float px[4], const float py[4], int x0, int x1, int y0,
                     int y1);

    Image _image;
    float _scaleX = 1.0f, _scaleY = 1.0f;   // frame pixels per design point
    std::vector<PixelRect> _clips;          // each already cut by the ones below it
    uint8_t _clear[3] = {0, 0, 0};
    uint64_t _frames = 0;
    bool _fastPaths = true;
    std::unique_ptr<Fast> _fast;
};

} // namespace eng

/*
 * Draws node trees into a pixel buffer on the CPU and shows that buffer through a child sprite.
 * renderNode passes the canvas to the node's visit as its renderer, and each quad that comes back
 * is scaled to pixels, clipped, sampled, blended and written at once. Canvas, sprite and render
 * texture share one texture, so drawing, clearing and reading all meet in the same image. Drawing
 * nodes needs begin() first; clearing and reading do not. Points run upwards while image rows run
 * downwards, so drawQuad and getPixel both flip y.
 */
#include "RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Director.h"
#include "FileUtils.h"
#include "Log.h"
#include "Sprite.h"
#include "Texture2D.h"

namespace eng {

namespace {

// Known factors come out in 0..1 because src and dst lie there, which leaves -1 free as a marker
// that drawQuad can test for.
float factorValue(uint32_t factor, const float src[4], const float dst[4]) {
    switch (factor) {
        case blend::ZERO: return 0.0f;
        case blend::ONE: return 1.0f;
        case blend::SRC_ALPHA: return src[3];
        case blend::ONE_MINUS_SRC_ALPHA: return 1.0f - src[3];
        case blend::DST_ALPHA: return dst[3];
        case blend::ONE_MINUS_DST_ALPHA: return 1.0f - dst[3];
        default: return -1.0f;   // a per-channel factor, handled by the caller
    }
}

// Tries the factors that differ by channel first, so a negative result from here means neither
// switch knows the factor.
float channelFactor(uint32_t factor, int channel, const float src[4], const float dst[4]) {
    switch (factor) {
        case blend::SRC_COLOR: return src[channel];
        case blend::ONE_MINUS_SRC_COLOR: return 1.0f - src[channel];
        case blend::DST_COLOR: return dst[channel];
        case blend::ONE_MINUS_DST_COLOR: return 1.0f - dst[channel];
        default: return factorValue(factor, src, dst);
    }
}

uint8_t toByte(float v) {
    // Blended sums can pass 1: with ADDITIVE, 0.8 + 0.4 = 1.2 would become 306 and wrap to 50 in a
    // byte. Clamped first, it becomes 255.
    v = std::min(1.0f, std::max(0.0f, v));
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

} // namespace

// Rasterises quads into the picture. Points map to pixels by the content scale; clip rectangles are
// in the same points.
class RenderTexture::Canvas : public Renderer {
public:
    Canvas(Texture2D* texture, float scale) : _texture(texture), _scale(scale) {}

    void beginFrame(const Size&, const Size&) override {}
    void endFrame() override {}
    void pushClipRect(const Rect& rect) override {
        Rect clip = rect;
        // Each entry is stored already cut by the one below it, so drawQuad needs to look only at
        // the top of the stack.
        if (!_clips.empty()) clip = intersect(_clips.back(), rect);
        _clips.push_back(clip);
    }
    void popClipRect() override {
        if (!_clips.empty()) _clips.pop_back();
    }
    void drawQuad(const QuadCommand& quad) override;

    // In the order r, g, b, a. begin() and end() do not reset it, so a mask stays until
    // setColorMask is called again.
    bool mask[4] = {true, true, true, true};

private:
    static Rect intersect(const Rect& a, const Rect& b) {
        float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
        float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
        // Rectangles that do not meet would give negative sizes here; they become zero instead.
        return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    Texture2D* _texture;   // its pixels are the picture; asking for them marks them changed
    float _scale;
    std::vector<Rect> _clips;
};

// Works backwards: it walks the pixel box around the quad and asks where each pixel lies on the
// quad, so rotation and skew need no special case. Corners 0, 1 and 2 define that mapping and
// corner 3 only widens the box, so the quad is taken to be a parallelogram, which is what an
// affine transform makes of a rectangle.
void RenderTexture::Canvas::drawQuad(const QuadCommand& quad) {
    Image& image = _texture->getMutableImage();
    const int width = image.getWidth(), height = image.getHeight();
    if (width <= 0 || height <= 0) return;
    // Corners in pixels, y up.
    Vec2 p0 = quad.corners[0] * _scale, p1 = quad.corners[1] * _scale, p2 = quad.corners[2] * _scale;
    Vec2 p3 = quad.corners[3] * _scale;
    Vec2 u = p1 - p0, v = p2 - p0;
    float det = u.x * v.y - u.y * v.x;
    // det is the signed area of the quad in pixels and the divisor below, so a collapsed quad must
    // leave here. A mirrored quad has a negative det and still works, because the signs cancel in
    // s and t.
    if (std::fabs(det) < 1e-9f) return;
    float minX = std::min({p0.x, p1.x, p2.x, p3.x}), maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    float minY = std::min({p0.y, p1.y, p2.y, p3.y}), maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    if (!_clips.empty()) {
        const Rect& c = _clips.back();
        minX = std::max(minX, c.getMinX() * _scale);
        maxX = std::min(maxX, c.getMaxX() * _scale);
        minY = std::max(minY, c.getMinY() * _scale);
        maxY = std::min(maxY, c.getMaxY() * _scale);
    }
    // Rounded outwards and then limited to the picture, which keeps the pixel index below in
    // range. A quad wholly outside gives a first index above the last, and the loops do not run.
    int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    int x1 = std::min(width - 1, static_cast<int>(std::ceil(maxX)));
    int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    int y1 = std::min(height - 1, static_cast<int>(std::ceil(maxY)));

    const uint8_t* texels = quad.texture ? quad.texture->getRGBAPixels() : nullptr;
    int tw = quad.texture ? quad.texture->getPixelsWide() : 0;
    int th = quad.texture ? quad.texture->getPixelsHigh() : 0;
    // A texture without pixels drops the quad; going on would paint it as a plain rectangle of its
    // tint.
    if (quad.texture && (!texels || tw <= 0 || th <= 0)) return;
    const float tint[4] = {quad.color.r / 255.0f, quad.color.g / 255.0f, quad.color.b / 255.0f,
                           quad.color.a / 255.0f};
    std::vector<uint8_t>& pixels = image.getData();

    for (int py = y0; py <= y1; ++py) {
        for (int px = x0; px <= x1; ++px) {
            // Pixel centre in quad coordinates s (along bottom edge) and t (along left edge), 0..1.
            Vec2 d(px + 0.5f - p0.x, py + 0.5f - p0.y);
            // Solves d = s * u + t * v by Cramer's rule. With p0 = (0, 0), u = (10, 0) and v = (0,
            // 20), det is 200; pixel (2, 5) has d = (2.5, 5.5), so s = 50 / 200 = 0.25 and t = 55
            // / 200 = 0.275.
            float s = (d.x * v.y - d.y * v.x) / det;
            float t = (u.x * d.y - u.y * d.x) / det;
            // The far edges are left out, so a pixel centre on the border of two adjoining quads
            // is blended by one of them, not by both.
            if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
            float src[4] = {tint[0], tint[1], tint[2], tint[3]};
            if (texels) {
                Vec2 tc = quad.texCoords[0] + (quad.texCoords[1] - quad.texCoords[0]) * s +
                          (quad.texCoords[2] - quad.texCoords[0]) * t;
                // Takes the nearest texel without filtering. The clamp matters at the borders: a
                // tc.x of 1 gives tw, one past the last column.
                int tx = std::min(tw - 1, std::max(0, static_cast<int>(std::floor(tc.x * tw))));
                int ty = std::min(th - 1, std::max(0, static_cast<int>(std::floor(tc.y * th))));
                const uint8_t* texel = texels + (static_cast<size_t>(ty) * tw + tx) * 4;
                for (int k = 0; k < 4; ++k) src[k] *= texel[k] / 255.0f;
            }
            // Flips y: in a picture 100 pixels high, py = 0 is written to row 99.
            uint8_t* out = &pixels[(static_cast<size_t>(height - 1 - py) * width + px) * 4];
            // A copy of the old pixel, so the factors of later channels do not see channels
            // already written.
            float dst[4] = {out[0] / 255.0f, out[1] / 255.0f, out[2] / 255.0f, out[3] / 255.0f};
            for (int k = 0; k < 4; ++k) {
                if (!mask[k]) continue;
                float fs = channelFactor(quad.blendFunc.src, k, src, dst);
                float fd = channelFactor(quad.blendFunc.dst, k, src, dst);
                if (fs < 0) fs = 1.0f;   // unknown factors act as ONE / ZERO
                if (fd < 0) fd = 0.0f;
                // Alpha takes the same path as colour: with ALPHA_NON_PREMULTIPLIED, a source
                // alpha of 0.5 over an opaque pixel gives 0.5 * 0.5 + 1 * 0.5 = 0.75, stored as
                // 191.
                out[k] = toByte(src[k] * fs + dst[k] * fd);
            }
        }
    }
}

// ---- RenderTexture ----

RenderTexture* RenderTexture::create(int width, int height) {
    return createWith(new (std::nothrow) RenderTexture(), &RenderTexture::initWithSize, width, height);
}

RenderTexture::~RenderTexture() {
    // The canvas only borrows the texture; the reference released next is the one taken in
    // initWithSize.
    delete _canvas;
    safeRelease(_texture);
}

bool RenderTexture::initWithSize(int width, int height) {
    if (!Node::init()) return false;
    float scale = Director::getInstance()->getContentScaleFactor();
    if (scale <= 0) scale = 1.0f;
    // Fractions are cut off: 101 points at a scale of 1.5 make 151 pixels, while the canvas goes
    // on using 1.5.
    int pw = static_cast<int>(width * scale), ph = static_cast<int>(height * scale);
    Image blank;
    if (width < 1 || height < 1 || !blank.initWithSize(pw, ph, 0, 0, 0, 0)) {
        log("RenderTexture: cannot make a picture of %d x %d points", width, height);
        return false;
    }
    _texture = Texture2D::createWithImage(blank);
    if (!_texture) return false;
    _texture->retain();
    _canvas = new (std::nothrow) Canvas(_texture, scale);
    if (!_canvas) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    _sprite = Sprite::createWithTexture(_texture);
    if (!_sprite) return false;
    // The picture's rows start at the top like any texture: shown upright.
    _sprite->setPosition(Vec2(width / 2.0f, height / 2.0f));
    _sprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    addChild(_sprite);
    return true;
}

// Calls do not nest: a second begin() only logs, and one end() closes both. The earlier picture is
// kept, so drawing can be continued.
void RenderTexture::begin() {
    if (_drawing) log("RenderTexture: begin() while already drawing");
    _drawing = true;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    clear(r, g, b, a);
}

// Only lowers the flag. renderNode has already written its pixels, so nothing is waiting to be
// flushed.
void RenderTexture::end() {
    if (!_drawing) {
        log("RenderTexture: end() without begin()");
        return;
    }
    _drawing = false;
}

void RenderTexture::clear(float r, float g, float b, float a) {
    Image& image = _texture->getMutableImage();
    // Goes to the image directly, so clip rectangles have no effect either. Components outside
    // 0..1 are clamped by toByte; 0.5 becomes 128.
    image.fillRect(0, 0, image.getWidth(), image.getHeight(), toByte(r), toByte(g), toByte(b), toByte(a));
}

bool RenderTexture::renderNode(Node* node) {
    if (!node) return false;
    if (!_drawing) {
        log("RenderTexture: renderNode() outside begin() and end()");
        return false;
    }
    // The clip stack lives in the canvas and outlasts this call, so each push made during the
    // visit needs its pop, or later nodes are clipped too.
    node->visit(*_canvas, AffineTransform::IDENTITY);
    return true;
}

void RenderTexture::setColorMask(bool red, bool green, bool blue, bool alpha) {
    _canvas->mask[0] = red;
    _canvas->mask[1] = green;
    _canvas->mask[2] = blue;
    _canvas->mask[3] = alpha;
}

const Image& RenderTexture::getImage() const { return _texture->getImage(); }

uint32_t RenderTexture::getPixel(int x, int y) const {
    const Image& image = getImage();
    return image.getPixel(x, image.getHeight() - 1 - y);
}

bool RenderTexture::saveToFile(const std::string& fileName, Format format, bool isRGBA) {
    if (format != Format::PNG) {
        log("RenderTexture: only PNG can be saved (asked for \"%s\")", fileName.c_str());
        return false;
    }
    // The name is appended to the writable path as it stands, so a separator or a dot name could
    // point outside that folder.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
        fileName == "." || fileName == "..") {
        log("RenderTexture: refused to save under the name \"%s\"", fileName.c_str());
        return false;
    }
    std::string path = FileUtils::getInstance()->getWritablePath() + fileName;
    if (isRGBA) return getImage().saveToFile(path);
    // Works on a copy, so the picture keeps its alpha. Only every fourth byte changes: a fully
    // transparent pixel is saved opaque in whatever colour it holds.
    Image opaque = getImage();
    std::vector<uint8_t>& data = opaque.getData();
    for (size_t i = 3; i < data.size(); i += 4) data[i] = 255;
    return opaque.saveToFile(path);
}

} // namespace eng

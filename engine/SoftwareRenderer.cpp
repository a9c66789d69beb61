#include "SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Log.h"

namespace eng {

namespace {

// A blend factor for one channel; src and dst are 0..1. Unknown factors act as ONE (source) / ZERO
// (destination), so a mistyped function still shows the picture.
float factor(uint32_t f, int channel, const float src[4], const float dst[4], bool isSource) {
    switch (f) {
        case blend::ZERO: return 0.0f;
        case blend::ONE: return 1.0f;
        case blend::SRC_COLOR: return src[channel];
        case blend::ONE_MINUS_SRC_COLOR: return 1.0f - src[channel];
        case blend::SRC_ALPHA: return src[3];
        case blend::ONE_MINUS_SRC_ALPHA: return 1.0f - src[3];
        case blend::DST_ALPHA: return dst[3];
        case blend::ONE_MINUS_DST_ALPHA: return 1.0f - dst[3];
        case blend::DST_COLOR: return dst[channel];
        case blend::ONE_MINUS_DST_COLOR: return 1.0f - dst[channel];
        default: return isSource ? 1.0f : 0.0f;
    }
}

uint8_t toByte(float v) {
    v = std::min(1.0f, std::max(0.0f, v));
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// x / 255 rounded to the nearest, for x in 0..65535, without a division.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// First and last pixel index whose centre lies in [lo, hi), clamped to 0..count-1; first > last when none.
void pixelSpan(float lo, float hi, int count, int& first, int& last) {
    first = std::max(0, static_cast<int>(std::ceil(lo - 0.5f)));
    last = std::min(count - 1, static_cast<int>(std::ceil(hi - 0.5f)) - 1);
}

} // namespace

SoftwareRenderer::PixelRect SoftwareRenderer::toPixels(const Rect& rect) const {
    const float h = static_cast<float>(_image.getHeight());
    PixelRect r;
    r.x0 = rect.getMinX() * _scaleX;
    r.x1 = rect.getMaxX() * _scaleX;
    r.y0 = h - rect.getMaxY() * _scaleY;
    r.y1 = h - rect.getMinY() * _scaleY;
    return r;
}

void SoftwareRenderer::beginFrame(const Size& frameSize, const Size& designSize) {
    const int w = static_cast<int>(std::lround(frameSize.width));
    const int h = static_cast<int>(std::lround(frameSize.height));
    if (!_clips.empty()) {
        log("SoftwareRenderer: %d clip rectangle(s) left open by the last frame, dropped",
            static_cast<int>(_clips.size()));
        _clips.clear();
    }
    if (w != _image.getWidth() || h != _image.getHeight()) {
        if (!_image.initWithSize(w, h, _clear[0], _clear[1], _clear[2], 255)) {
            log("SoftwareRenderer: cannot make a frame of %d x %d pixels", w, h);
            _image = Image();
        }
    } else if (w > 0 && h > 0) {
        // The first row pixel by pixel, the others copied from it.
        std::vector<uint8_t>& pixels = _image.getData();
        const size_t row = static_cast<size_t>(w) * 4;
        for (size_t i = 0; i < row; i += 4) {
            pixels[i] = _clear[0];
            pixels[i + 1] = _clear[1];
            pixels[i + 2] = _clear[2];
            pixels[i + 3] = 255;
        }
        for (int y = 1; y < h; ++y) std::memcpy(&pixels[row * static_cast<size_t>(y)], pixels.data(), row);
    }
    const bool hasDesign = designSize.width > 0 && designSize.height > 0;
    _scaleX = hasDesign ? frameSize.width / designSize.width : 1.0f;
    _scaleY = hasDesign ? frameSize.height / designSize.height : 1.0f;
}

void SoftwareRenderer::endFrame() {
    if (!_clips.empty()) {
        log("SoftwareRenderer: frame ended with %d clip rectangle(s) open", static_cast<int>(_clips.size()));
        _clips.clear();
    }
    ++_frames;
}

void SoftwareRenderer::pushClipRect(const Rect& rect) {
    PixelRect r = toPixels(rect);
    if (!_clips.empty()) {
        const PixelRect& outer = _clips.back();
        r.x0 = std::max(r.x0, outer.x0);
        r.y0 = std::max(r.y0, outer.y0);
        r.x1 = std::min(r.x1, outer.x1);
        r.y1 = std::min(r.y1, outer.y1);
    }
    _clips.push_back(r);
}

void SoftwareRenderer::popClipRect() {
    if (_clips.empty()) {
        log("SoftwareRenderer: popClipRect without a matching push");
        return;
    }
    _clips.pop_back();
}

void SoftwareRenderer::drawQuad(const QuadCommand& quad) {
    const int width = _image.getWidth(), height = _image.getHeight();
    if (width <= 0 || height <= 0) return;
    if (quad.color.a == 0 && quad.blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED) return;

    const uint8_t* texels = nullptr;
    int tw = 0, th = 0;
    if (quad.texture) {
        texels = quad.texture->getRGBAPixels();
        tw = quad.texture->getPixelsWide();
        th = quad.texture->getPixelsHigh();
        if (!texels || tw <= 0 || th <= 0) return;   // a texture without pixels draws nothing
    }

    // Corners in pixels, y down.
    const float h = static_cast<float>(height);
    Vec2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = Vec2(quad.corners[i].x * _scaleX, h - quad.corners[i].y * _scaleY);
    const Vec2 u = p[1] - p[0], v = p[2] - p[0];
    const float det = u.x * v.y - u.y * v.x;
    if (std::fabs(det) < 1e-9f) return;

    float minX = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), maxX = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    float minY = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), maxY = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    if (!_clips.empty()) {
        const PixelRect& c = _clips.back();
        minX = std::max(minX, c.x0);
        maxX = std::min(maxX, c.x1);
        minY = std::max(minY, c.y0);
        maxY = std::min(maxY, c.y1);
    }
    int x0, x1, y0, y1;
    pixelSpan(minX, maxX, width, x0, x1);
    pixelSpan(minY, maxY, height, y0, y1);
    if (x0 > x1 || y0 > y1) return;

    // s runs along the bottom edge (corner 0 -> 1), t along the left edge (corner 0 -> 2), both 0..1.
    const float dsdx = v.y / det, dtdx = -u.y / det;
    const Vec2 tc0 = quad.texCoords[0];
    const Vec2 tcS = quad.texCoords[1] - quad.texCoords[0];
    const Vec2 tcT = quad.texCoords[2] - quad.texCoords[0];

    const uint32_t tint[4] = {quad.color.r, quad.color.g, quad.color.b, quad.color.a};
    const bool alphaBlend = quad.blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const bool premultiplied = quad.blendFunc == BlendFunc::ALPHA_PREMULTIPLIED;
    const bool opaque = quad.blendFunc == BlendFunc::DISABLE;
    std::vector<uint8_t>& pixels = _image.getData();

    for (int py = y0; py <= y1; ++py) {
        const float dy = py + 0.5f - p[0].y;
        const float dx0 = x0 + 0.5f - p[0].x;
        float s = (dx0 * v.y - dy * v.x) / det;
        float t = (u.x * dy - u.y * dx0) / det;
        uint8_t* out = &pixels[(static_cast<size_t>(py) * width + x0) * 4];
        for (int px = x0; px <= x1; ++px, s += dsdx, t += dtdx, out += 4) {
            if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f) continue;
            uint32_t src[4] = {tint[0], tint[1], tint[2], tint[3]};
            if (texels) {
                const float tx = tc0.x + tcS.x * s + tcT.x * t;
                const float ty = tc0.y + tcS.y * s + tcT.y * t;
                const int ix = std::min(tw - 1, std::max(0, static_cast<int>(std::floor(tx * tw))));
                const int iy = std::min(th - 1, std::max(0, static_cast<int>(std::floor(ty * th))));
                const uint8_t* texel = texels + (static_cast<size_t>(iy) * tw + ix) * 4;
                for (int k = 0; k < 4; ++k) src[k] = div255(src[k] * texel[k]);
            }
            if (alphaBlend || premultiplied) {
                const uint32_t a = src[3], keep = 255 - a;
                if (a == 255) {
                    out[0] = static_cast<uint8_t>(src[0]);
                    out[1] = static_cast<uint8_t>(src[1]);
                    out[2] = static_cast<uint8_t>(src[2]);
                } else if (alphaBlend) {
                    if (a == 0) continue;
                    for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(div255(src[k] * a + out[k] * keep));
                } else {
                    for (int k = 0; k < 3; ++k)
                        out[k] = static_cast<uint8_t>(std::min<uint32_t>(255, src[k] + div255(out[k] * keep)));
                }
            } else if (opaque) {
                out[0] = static_cast<uint8_t>(src[0]);
                out[1] = static_cast<uint8_t>(src[1]);
                out[2] = static_cast<uint8_t>(src[2]);
            } else {
                const float fs[4] = {src[0] / 255.0f, src[1] / 255.0f, src[2] / 255.0f, src[3] / 255.0f};
                const float fd[4] = {out[0] / 255.0f, out[1] / 255.0f, out[2] / 255.0f, 1.0f};
                for (int k = 0; k < 3; ++k) {
                    const float a = factor(quad.blendFunc.src, k, fs, fd, true);
                    const float b = factor(quad.blendFunc.dst, k, fs, fd, false);
                    out[k] = toByte(fs[k] * a + fd[k] * b);
                }
            }
            out[3] = 255;
        }
    }
}

bool SoftwareRenderer::saveToFile(const std::string& fullPath) const {
    if (!_image.isValid()) {
        log("SoftwareRenderer: no frame drawn yet, nothing to save to %s", fullPath.c_str());
        return false;
    }
    return _image.saveToFile(fullPath);
}

} // namespace eng

#include "SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <pixman.h>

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

// ---- pixman's fast paths ----------------------------------------------------------------------------------

// Every operation used is done channel by channel, so red and blue may trade places as long as frame,
// textures and colours agree: the frame's R, G, B, A bytes are handed to pixman as its a8r8g8b8 (B, G, R,
// A in memory), whose fast paths are the most complete, and plain colours give their red as pixman's blue.
constexpr pixman_format_code_t kPixmanFormat = PIXMAN_a8r8g8b8;

struct SoftwareRenderer::Fast {
    struct Copy {
        uint64_t version = 0;
        uint64_t lastFrame = 0;
        std::vector<uint32_t> pixels;   // premultiplied, in the frame's byte order
        pixman_image_t* image = nullptr;
        bool opaque = false;            // every texel's alpha is 255
    };
    pixman_image_t* frame = nullptr;
    const uint8_t* frameData = nullptr;
    int frameW = 0, frameH = 0;
    std::unordered_map<uint64_t, Copy> copies;   // by texture source id

    ~Fast() {
        if (frame) pixman_image_unref(frame);
        for (auto& entry : copies)
            if (entry.second.image) pixman_image_unref(entry.second.image);
    }

    // The frame as a pixman image, made again when its pixels moved.
    pixman_image_t* frameImage(Image& image) {
        std::vector<uint8_t>& data = image.getData();
        if (!frame || frameData != data.data() || frameW != image.getWidth() || frameH != image.getHeight()) {
            if (frame) pixman_image_unref(frame);
            frameW = image.getWidth();
            frameH = image.getHeight();
            frameData = data.data();
            frame = pixman_image_create_bits(kPixmanFormat, frameW, frameH,
                                             reinterpret_cast<uint32_t*>(data.data()), frameW * 4);
        }
        return frame;
    }

    // The premultiplied copy of a texture's pixels, made again when they changed.
    pixman_image_t* premultiplied(const TextureSource& texture, uint64_t frameNo, bool& opaque) {
        Copy& copy = copies[texture.getSourceId()];
        opaque = false;
        copy.lastFrame = frameNo;
        const uint64_t version = texture.getPixelsVersion();
        const int w = texture.getPixelsWide(), h = texture.getPixelsHigh();
        if (copy.image && copy.version == version && pixman_image_get_width(copy.image) == w &&
            pixman_image_get_height(copy.image) == h) {
            opaque = copy.opaque;
            return copy.image;
        }
        const uint8_t* texels = texture.getRGBAPixels();
        if (!texels) return nullptr;
        if (copy.image) pixman_image_unref(copy.image);
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        copy.pixels.resize(count);
        uint8_t* out = reinterpret_cast<uint8_t*>(copy.pixels.data());
        uint32_t allAlpha = 255;
        for (size_t i = 0; i < count * 4; i += 4) {
            const uint32_t a = texels[i + 3];
            allAlpha &= a;
            out[i] = static_cast<uint8_t>(div255(texels[i] * a));
            out[i + 1] = static_cast<uint8_t>(div255(texels[i + 1] * a));
            out[i + 2] = static_cast<uint8_t>(div255(texels[i + 2] * a));
            out[i + 3] = static_cast<uint8_t>(a);
        }
        copy.version = version;
        copy.opaque = allAlpha == 255;
        opaque = copy.opaque;
        copy.image = pixman_image_create_bits(kPixmanFormat, w, h, copy.pixels.data(), w * 4);
        if (copy.image) {
            pixman_image_set_filter(copy.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_set_repeat(copy.image, PIXMAN_REPEAT_PAD);
        }
        return copy.image;
    }

    // Copies not drawn for a while are let go, so textures that are gone do not keep their pixels here.
    void dropUnused(uint64_t frameNo) {
        constexpr uint64_t kKeepFrames = 120;
        for (auto it = copies.begin(); it != copies.end();) {
            if (frameNo - it->second.lastFrame > kKeepFrames) {
                if (it->second.image) pixman_image_unref(it->second.image);
                it = copies.erase(it);
            } else {
                ++it;
            }
        }
    }
};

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
    _fast->dropUnused(_frames);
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
    if (quad.texture) {
        if (!quad.texture->getRGBAPixels() || quad.texture->getPixelsWide() <= 0 ||
            quad.texture->getPixelsHigh() <= 0)
            return;   // a texture without pixels draws nothing
    }

    // Corners in pixels, y down.
    const float h = static_cast<float>(height);
    float px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        px[i] = quad.corners[i].x * _scaleX;
        py[i] = h - quad.corners[i].y * _scaleY;
    }
    const float ux = px[1] - px[0], uy = py[1] - py[0], vx = px[2] - px[0], vy = py[2] - py[0];
    if (std::fabs(ux * vy - uy * vx) < 1e-9f) return;

    float minX = std::min({px[0], px[1], px[2], px[3]}), maxX = std::max({px[0], px[1], px[2], px[3]});
    float minY = std::min({py[0], py[1], py[2], py[3]}), maxY = std::max({py[0], py[1], py[2], py[3]});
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

    if (_fastPaths && uy == 0.0f && vx == 0.0f && drawAxisAligned(quad, px, py, x0, x1, y0, y1)) return;
    drawGeneral(quad, px, py, x0, x1, y0, y1);
}

SoftwareRenderer::SoftwareRenderer() : _fast(std::make_unique<Fast>()) {}
SoftwareRenderer::~SoftwareRenderer() = default;
size_t SoftwareRenderer::getCachedTextureCount() const { return _fast->copies.size(); }

bool SoftwareRenderer::drawAxisAligned(const QuadCommand& quad, const float px[4], const float py[4], int x0,
                                       int x1, int y0, int y1) {
    const BlendFunc& bf = quad.blendFunc;
    const bool straight = bf == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const bool premultipliedBlend = bf == BlendFunc::ALPHA_PREMULTIPLIED;
    const bool additive = bf == BlendFunc::ADDITIVE;
    if (!straight && !premultipliedBlend && !additive) return false;
    const Color4B& c = quad.color;
    const pixman_op_t op = additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
    pixman_image_t* frame = _fast->frameImage(_image);
    if (!frame) return false;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;

    if (!quad.texture) {
        // A plain quad: its colour, premultiplied unless the blend says it already is.
        const uint32_t a = c.a;
        const bool scale = straight || additive;
        const uint32_t r = scale ? div255(c.r * a) : c.r, g = scale ? div255(c.g * a) : c.g,
                       b = scale ? div255(c.b * a) : c.b;
        pixman_color_t colour{static_cast<uint16_t>(std::min<uint32_t>(255, b) * 257),
                              static_cast<uint16_t>(std::min<uint32_t>(255, g) * 257),
                              static_cast<uint16_t>(std::min<uint32_t>(255, r) * 257),
                              static_cast<uint16_t>(a * 257)};
        pixman_image_t* fill = pixman_image_create_solid_fill(&colour);
        if (!fill) return false;
        const pixman_op_t fillOp = (op == PIXMAN_OP_OVER && a == 255) ? PIXMAN_OP_SRC : op;
        pixman_image_composite32(fillOp, fill, nullptr, frame, 0, 0, 0, 0, x0, y0, w, h);
        pixman_image_unref(fill);
        return true;
    }

    if (c.r != 255 || c.g != 255 || c.b != 255) return false;   // tints go through the general loop
    const TextureSource& texture = *quad.texture;
    const int tw = texture.getPixelsWide(), th = texture.getPixelsHigh();
    pixman_image_t* source = nullptr;
    bool wrapped = false, opaque = false;
    if (premultipliedBlend) {
        // The texels are taken as premultiplied already: drawn as they are.
        source = pixman_image_create_bits(kPixmanFormat, tw, th,
                                          reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(texture.getRGBAPixels())),
                                          tw * 4);
        if (source) {
            pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
        }
        wrapped = true;
    } else {
        source = _fast->premultiplied(texture, _frames, opaque);
    }
    if (!source) return false;

    // Frame pixel (x, y) -> texel: s = (x - p0.x) / u.x along the bottom edge, t = (y - p0.y) / v.y up
    // the left one, then the texture coordinates of the corners, in texels.
    const float ux = px[1] - px[0], vy = py[2] - py[0];
    const Vec2 tc0 = quad.texCoords[0];
    const Vec2 tcS = quad.texCoords[1] - quad.texCoords[0];
    const Vec2 tcT = quad.texCoords[2] - quad.texCoords[0];
    pixman_f_transform f;
    f.m[0][0] = tw * tcS.x / ux;
    f.m[0][1] = tw * tcT.x / vy;
    f.m[0][2] = tw * (tc0.x - tcS.x * px[0] / ux - tcT.x * py[0] / vy);
    f.m[1][0] = th * tcS.y / ux;
    f.m[1][1] = th * tcT.y / vy;
    f.m[1][2] = th * (tc0.y - tcS.y * px[0] / ux - tcT.y * py[0] / vy);
    // An opaque texture drawn fully opaque replaces what is under it.
    pixman_op_t textureOp = op;
    if (op == PIXMAN_OP_OVER && opaque && c.a == 255) textureOp = PIXMAN_OP_SRC;
    pixman_image_t* mask = nullptr;
    bool ok = true;
    if (c.a != 255) {
        pixman_color_t opacity{0, 0, 0, static_cast<uint16_t>(c.a * 257)};
        mask = pixman_image_create_solid_fill(&opacity);
        ok = mask != nullptr;
    }
    // One texel a pixel, unturned: a plain copy from an offset (pixman's fastest paths).
    const double offX = f.m[0][2], offY = f.m[1][2];
    const bool oneToOne = std::fabs(f.m[0][0] - 1) < 1e-6 && std::fabs(f.m[1][1] - 1) < 1e-6 &&
                          std::fabs(f.m[0][1]) < 1e-9 && std::fabs(f.m[1][0]) < 1e-9;
    const double roundX = std::floor(offX + 0.5), roundY = std::floor(offY + 0.5);
    if (ok && oneToOne && std::fabs(offX - roundX) < 1e-3 && std::fabs(offY - roundY) < 1e-3 &&
        x0 + roundX >= 0 && y0 + roundY >= 0 && x0 + roundX + w <= tw && y0 + roundY + h <= th) {
        pixman_image_composite32(textureOp, source, mask, frame, x0 + static_cast<int>(roundX),
                                 y0 + static_cast<int>(roundY), 0, 0, x0, y0, w, h);
    } else if (ok) {
        // pixman's nearest sample takes the texel below a point that falls exactly on a texel edge; the
        // general loop takes the one above. One fixed-point step makes them agree.
        f.m[0][2] += 1.0 / 65536.0;
        f.m[1][2] += 1.0 / 65536.0;
        f.m[2][0] = 0;
        f.m[2][1] = 0;
        f.m[2][2] = 1;
        pixman_transform t;
        ok = pixman_transform_from_pixman_f_transform(&t, &f) && pixman_image_set_transform(source, &t);
        if (ok) pixman_image_composite32(textureOp, source, mask, frame, x0, y0, 0, 0, x0, y0, w, h);
        if (!wrapped) pixman_image_set_transform(source, nullptr);
    }
    if (mask) pixman_image_unref(mask);
    if (wrapped) pixman_image_unref(source);
    return ok;
}

void SoftwareRenderer::drawGeneral(const QuadCommand& quad, const float px[4], const float py[4], int x0, int x1,
                                   int y0, int y1) {
    const int width = _image.getWidth();
    const uint8_t* texels = nullptr;
    int tw = 0, th = 0;
    if (quad.texture) {
        texels = quad.texture->getRGBAPixels();
        tw = quad.texture->getPixelsWide();
        th = quad.texture->getPixelsHigh();
    }
    const float ux = px[1] - px[0], uy = py[1] - py[0], vx = px[2] - px[0], vy = py[2] - py[0];
    const float det = ux * vy - uy * vx;

    // s runs along the bottom edge (corner 0 -> 1), t along the left edge (corner 0 -> 2), both 0..1.
    const float dsdx = vy / det, dtdx = -uy / det;
    const Vec2 tc0 = quad.texCoords[0];
    const Vec2 tcS = quad.texCoords[1] - quad.texCoords[0];
    const Vec2 tcT = quad.texCoords[2] - quad.texCoords[0];

    const uint32_t tint[4] = {quad.color.r, quad.color.g, quad.color.b, quad.color.a};
    const bool alphaBlend = quad.blendFunc == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const bool premultiplied = quad.blendFunc == BlendFunc::ALPHA_PREMULTIPLIED;
    const bool opaque = quad.blendFunc == BlendFunc::DISABLE;
    std::vector<uint8_t>& pixels = _image.getData();

    // The columns of a row where a linear value v0 + dv * (x - x0) lies in [0, 1): a range one pixel wider
    // on each side than the exact one, so rounding never loses a pixel (each pixel is still tested).
    auto narrow = [x0, x1](float v0, float dv, int& first, int& last) {
        if (dv == 0.0f) {
            if (v0 < 0.0f || v0 >= 1.0f) last = first - 1;
            return;
        }
        float a = (0.0f - v0) / dv, b = (1.0f - v0) / dv;
        if (a > b) std::swap(a, b);
        first = std::max(first, x0 + static_cast<int>(std::floor(a)) - 1);
        last = std::min(last, x0 + static_cast<int>(std::ceil(b)) + 1);
    };

    for (int py_ = y0; py_ <= y1; ++py_) {
        const float dy = py_ + 0.5f - py[0];
        const float dx0 = x0 + 0.5f - px[0];
        const float s0 = (dx0 * vy - dy * vx) / det;
        const float t0 = (ux * dy - uy * dx0) / det;
        int first = x0, last = x1;
        narrow(s0, dsdx, first, last);
        narrow(t0, dtdx, first, last);
        if (first > last) continue;
        float s = s0 + dsdx * static_cast<float>(first - x0);
        float t = t0 + dtdx * static_cast<float>(first - x0);
        uint8_t* out = &pixels[(static_cast<size_t>(py_) * width + first) * 4];
        for (int x = first; x <= last; ++x, s += dsdx, t += dtdx, out += 4) {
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

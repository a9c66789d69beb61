/*
 * Draws the engine's quads, textured or plain, through an SDL renderer. A frame is beginFrame,
 * then drawQuad calls with clip rectangles pushed and popped around them, then endFrame;
 * presenting it is left to the caller. beginFrame sets the scale and frame height with which quads
 * and clips are turned from design points, origin bottom left, into pixels, origin top left.
 * textureFor uploads pixels on first use and again when their version or size changes, and
 * endFrame frees textures that have gone unused.
 */
#include "SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "Log.h"

namespace desktop {

namespace {

// A factor without a case clears known and yields ONE.
SDL_BlendFactor sdlFactor(uint32_t f, bool& known) {
    known = true;
    switch (f) {
        case eng::blend::ZERO: return SDL_BLENDFACTOR_ZERO;
        case eng::blend::ONE: return SDL_BLENDFACTOR_ONE;
        case eng::blend::SRC_COLOR: return SDL_BLENDFACTOR_SRC_COLOR;
        case eng::blend::ONE_MINUS_SRC_COLOR: return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case eng::blend::SRC_ALPHA: return SDL_BLENDFACTOR_SRC_ALPHA;
        case eng::blend::ONE_MINUS_SRC_ALPHA: return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        // The frame has no alpha of its own (it reads as 1), as in the software renderer.
        case eng::blend::DST_ALPHA: return SDL_BLENDFACTOR_ONE;
        case eng::blend::ONE_MINUS_DST_ALPHA: return SDL_BLENDFACTOR_ZERO;
        case eng::blend::DST_COLOR: return SDL_BLENDFACTOR_DST_COLOR;
        case eng::blend::ONE_MINUS_DST_COLOR: return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        default: known = false; return SDL_BLENDFACTOR_ONE;
    }
}

// How many frames a texture may go unused before endFrame frees it, two seconds at 60 frames a
// second.
constexpr uint64_t kKeepFrames = 120;

} // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : _renderer(renderer) {}

// Only the textures are owned here. The SDL renderer they were made with must still exist at this
// point.
SdlRenderer::~SdlRenderer() {
    for (auto& entry : _textures)
        if (entry.second.texture) SDL_DestroyTexture(entry.second.texture);
}

void SdlRenderer::beginFrame(const eng::Size& frameSize, const eng::Size& designSize) {
    // Without a usable design size the scale is 1, which avoids a division by zero. Each axis has
    // its own scale: a design of 640 x 960 on a frame of 320 x 960 gives 0.5 and 1.
    const bool hasDesign = designSize.width > 0 && designSize.height > 0;
    _scaleX = hasDesign ? frameSize.width / designSize.width : 1.0f;
    _scaleY = hasDesign ? frameSize.height / designSize.height : 1.0f;
    _frameH = frameSize.height;
    if (!_clips.empty()) {
        eng::log("SdlRenderer: %d clip rectangle(s) left open by the last frame, dropped", static_cast<int>(_clips.size()));
        _clips.clear();
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    SDL_RenderClear(_renderer);
}

void SdlRenderer::endFrame() {
    if (!_clips.empty()) {
        eng::log("SdlRenderer: frame ended with %d clip rectangle(s) open", static_cast<int>(_clips.size()));
        _clips.clear();
        SDL_RenderSetClipRect(_renderer, nullptr);
    }
    ++_frames;
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A texture drawn while the count was 10 is freed when the count reaches 131, after 120
        // further frames without use. If it is needed again, textureFor uploads it anew.
        if (_frames - it->second.lastFrame > kKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Finds or makes the cache entry for the source's id and marks it as used in this frame. The cache
// keeps ownership of the result. An entry may hold no texture when there were no pixels or
// creation failed, so code walking the map must test for null.
SDL_Texture* SdlRenderer::textureFor(const eng::TextureSource& source) {
    Uploaded& up = _textures[source.getSourceId()];
    up.lastFrame = _frames;
    const int w = source.getPixelsWide(), h = source.getPixelsHigh();
    const uint64_t version = source.getPixelsVersion();
    if (up.texture && up.version == version && up.width == w && up.height == h) return up.texture;
    const uint8_t* pixels = source.getRGBAPixels();
    if (!pixels || w <= 0 || h <= 0) return nullptr;
    // A texture's size is fixed, so a new size needs a new texture; a new version of the same size
    // only overwrites the pixels. After a failed creation the pointer is null and the next call
    // tries again.
    if (!up.texture || up.width != w || up.height != h) {
        if (up.texture) SDL_DestroyTexture(up.texture);
        up.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!up.texture) {
            eng::log("SdlRenderer: cannot make a texture of %d x %d (%s)", w, h, SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureScaleMode(up.texture, SDL_ScaleModeNearest);
        up.width = w;
        up.height = h;
    }
    // Rows are read as four bytes a pixel with no padding between them.
    SDL_UpdateTexture(up.texture, nullptr, pixels, w * 4);
    up.version = version;
    return up.texture;
}

// Sets the mode on the texture, or on the renderer for a plain quad, because SDL takes the mode
// from there when no texture is given. Returns false when the wanted mode was refused and plain
// alpha blending was set instead.
bool SdlRenderer::applyBlend(SDL_Texture* texture, const eng::BlendFunc& blend) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (blend == eng::BlendFunc::DISABLE) {
        mode = SDL_BLENDMODE_NONE;
    } else if (blend != eng::BlendFunc::ALPHA_NON_PREMULTIPLIED) {
        bool knownSrc = true, knownDst = true;
        const SDL_BlendFactor src = sdlFactor(blend.src, knownSrc);
        const SDL_BlendFactor dst = sdlFactor(blend.dst, knownDst);
        // The frame's alpha stays as it is (opaque).
        mode = SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE,
                                          SDL_BLENDOPERATION_ADD);
    }
    const int rc = texture ? SDL_SetTextureBlendMode(texture, mode) : SDL_SetRenderDrawBlendMode(_renderer, mode);
    // SDL backends differ in the composed modes they accept, so a refusal is expected on some and
    // is logged once, not for every quad.
    if (rc == 0) return true;
    if (!_reportedBlend) {
        eng::log("SdlRenderer: this renderer lacks a blend mode (%s); drawing with plain alpha blending", SDL_GetError());
        _reportedBlend = true;
    }
    if (texture)
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    else
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    return false;
}

void SdlRenderer::drawQuad(const eng::QuadCommand& quad) {
    // With plain alpha blending a fully transparent quad changes nothing. Other modes may still
    // add its colour, so they are not skipped.
    if (quad.color.a == 0 && quad.blendFunc == eng::BlendFunc::ALPHA_NON_PREMULTIPLIED) return;
    SDL_Texture* texture = nullptr;
    if (quad.texture) {
        texture = textureFor(*quad.texture);
        if (!texture) return;   // a texture without pixels draws nothing
    }
    applyBlend(texture, quad.blendFunc);
    const SDL_Color colour{quad.color.r, quad.color.g, quad.color.b, quad.color.a};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position.x = quad.corners[i].x * _scaleX;
        // Flips the vertical axis: at frame height 480 and scale 0.5, a corner at y 100 lands on
        // row 430.
        v[i].position.y = _frameH - quad.corners[i].y * _scaleY;
        v[i].color = colour;
        v[i].tex_coord.x = quad.texCoords[i].x;
        v[i].tex_coord.y = quad.texCoords[i].y;
    }
    // Corners: bottom left, bottom right, top left, top right.
    static const int kIndices[6] = {0, 1, 2, 2, 1, 3};
    // The indices form two triangles that share the edge from bottom right to top left.
    if (SDL_RenderGeometry(_renderer, texture, v, 4, kIndices, 6) != 0 && !_reportedBlend) {
        eng::log("SdlRenderer: cannot draw (%s)", SDL_GetError());
        _reportedBlend = true;
    }
}

void SdlRenderer::pushClipRect(const eng::Rect& rect) {
    ClipRect r;
    // A pixel belongs to the clip when its centre does: a left edge at 10.4 starts at pixel 10
    // (centre 10.5), one at 10.6 at pixel 11. x1 and y1 are exclusive, so rectangles that share an
    // edge neither overlap nor leave a gap.
    r.x0 = static_cast<int>(std::ceil(rect.getMinX() * _scaleX - 0.5f));
    r.x1 = static_cast<int>(std::ceil(rect.getMaxX() * _scaleX - 0.5f));
    r.y0 = static_cast<int>(std::ceil(_frameH - rect.getMaxY() * _scaleY - 0.5f));
    r.y1 = static_cast<int>(std::ceil(_frameH - rect.getMinY() * _scaleY - 0.5f));
    // Each stored rectangle is already cut to those around it, so cutting to the top one is
    // enough. Rectangles that do not meet leave x1 below x0, which applyClip treats as empty.
    if (!_clips.empty()) {
        const ClipRect& o = _clips.back();
        r.x0 = std::max(r.x0, o.x0);
        r.y0 = std::max(r.y0, o.y0);
        r.x1 = std::min(r.x1, o.x1);
        r.y1 = std::min(r.y1, o.y1);
    }
    _clips.push_back(r);
    applyClip();
}

// Brings back the enclosing rectangle; a pop on an empty stack is logged and changes nothing.
void SdlRenderer::popClipRect() {
    if (_clips.empty()) {
        eng::log("SdlRenderer: popClipRect without a matching push");
        return;
    }
    _clips.pop_back();
    applyClip();
}

// Must follow every change of the stack, as SDL knows only the one rectangle set last.
void SdlRenderer::applyClip() {
    if (_clips.empty()) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    const ClipRect& c = _clips.back();
    // An empty rectangle would switch clipping off in SDL: a one-pixel one off the frame clips everything.
    SDL_Rect r{c.x0, c.y0, std::max(0, c.x1 - c.x0), std::max(0, c.y1 - c.y0)};
    // Clips of 0..10 and 20..30 meet in x0 20 and x1 10, a width limited to 0, and so end up here.
    if (r.w == 0 || r.h == 0) r = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(_renderer, &r);
}

} // namespace desktop

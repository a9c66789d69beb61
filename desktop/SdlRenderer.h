#pragma once
// A drawing backend on SDL2's renderer: the window's frame drawn by the graphics card where the machine
// has one (or by SDL's own renderers). Quads are textured, tinted triangles (SDL_RenderGeometry) in frame
// pixels; textures are uploaded once per pixel version and kept by texture identity while they are drawn
// (let go after some frames unused); blend functions map to SDL's custom blend modes (a renderer that lacks
// one falls back to plain alpha blending, logged once); clip rectangles nest as in the software renderer.
// Sampling is nearest, as the software renderer samples.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Renderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {

class SdlRenderer : public eng::Renderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(const eng::Size& frameSize, const eng::Size& designSize) override;
    void drawQuad(const eng::QuadCommand& quad) override;
    void pushClipRect(const eng::Rect& rect) override;
    void popClipRect() override;
    void endFrame() override;

    size_t getTextureCount() const { return _textures.size(); }

private:
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    struct ClipRect {
        int x0, y0, x1, y1;   // frame pixels, y down, x1/y1 exclusive
    };
    SDL_Texture* textureFor(const eng::TextureSource& source);
    void applyClip();
    bool applyBlend(SDL_Texture* texture, const eng::BlendFunc& blend);

    SDL_Renderer* _renderer;
    std::unordered_map<uint64_t, Uploaded> _textures;   // by texture source id
    std::vector<ClipRect> _clips;
    float _scaleX = 1, _scaleY = 1, _frameH = 0;
    uint64_t _frames = 0;
    bool _reportedBlend = false;
};

} // namespace desktop

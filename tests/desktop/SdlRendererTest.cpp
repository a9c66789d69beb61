// The window's drawing backend on SDL's renderer, drawn off screen (SDL's software renderer on a surface,
// no display needed): the same scene lands in the same pixels as with the software renderer; textures are
// uploaded again when their pixels change and let go when no longer drawn; clips nest.
#include "SdlRenderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "ClippingNode.h"
#include "Director.h"
#include "Harness.h"
#include "Image.h"
#include "Layer.h"
#include "Scene.h"
#include "SoftwareRenderer.h"
#include "Sprite.h"
#include "Texture2D.h"

namespace {

// A 640 x 960 surface with its renderer; the frame is read back as 0xRRGGBBAA.
class OffScreen {
public:
    OffScreen() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
    }
    ~OffScreen() {
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    uint32_t pixel(int x, int y) const {
        const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | 0xFFu;
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
};

eng::Texture2D* quadrants() {
    eng::Image image;
    image.initWithSize(20, 20);
    image.fillRect(0, 0, 10, 10, 255, 0, 0, 255);
    image.fillRect(10, 0, 10, 10, 0, 255, 0, 255);
    image.fillRect(0, 10, 10, 10, 0, 0, 255, 255);
    image.fillRect(10, 10, 10, 10, 255, 255, 255, 128);
    return eng::Texture2D::createWithImage(image);
}

TEST(SdlRenderer, DrawsTheSceneAsTheSoftwareRendererDoes) {
    testing_support::Harness h;   // 640 x 960, design 320 x 480
    OffScreen screen;
    ASSERT_NE(screen.sdl, nullptr) << SDL_GetError();
    auto* scene = eng::Scene::create();
    scene->addChild(eng::LayerColor::create(eng::Color4B(30, 60, 90, 255)));
    scene->addChild(eng::LayerColor::create(eng::Color4B(200, 0, 0, 128), 100, 100));
    eng::Sprite* sprite = eng::Sprite::createWithTexture(quadrants());
    sprite->setPosition(eng::Vec2(160, 240));
    sprite->setScale(4);
    scene->addChild(sprite);
    auto* clip = eng::ClippingRectangleNode::create(eng::Rect(0, 0, 50, 40));
    clip->setPosition(eng::Vec2(200, 300));   // pixels 400..500, rows 280..360
    clip->addChild(eng::LayerColor::create(eng::Color4B(0, 255, 0, 255)));
    scene->addChild(clip);
    h.run(scene);

    desktop::SdlRenderer gpu(screen.sdl);
    eng::SoftwareRenderer soft;
    eng::Director::getInstance()->drawFrame(gpu);
    SDL_RenderFlush(screen.sdl);
    eng::Director::getInstance()->drawFrame(soft);

    // Away from edges, where the two rasterisers may round a pixel differently.
    const std::pair<int, int> points[] = {{20, 20},   {100, 900}, {150, 850},  {300, 450}, {340, 450},
                                          {300, 500}, {340, 500}, {420, 320},  {480, 300}, {520, 320}, {600, 100}};
    for (auto p : points) {
        const uint32_t a = screen.pixel(p.first, p.second), b = soft.getPixel(p.first, p.second);
        for (int shift = 8; shift < 32; shift += 8)
            EXPECT_NEAR(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), 2)
                << p.first << "," << p.second << std::hex << " sdl " << a << " software " << b;
    }
}

TEST(SdlRenderer, UploadsChangedPixelsAndLetsUnusedTexturesGo) {
    testing_support::Harness h;
    OffScreen screen;
    ASSERT_NE(screen.sdl, nullptr) << SDL_GetError();
    eng::Texture2D* texture = quadrants();
    auto* scene = eng::Scene::create();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    sprite->setPosition(eng::Vec2(160, 240));
    sprite->setScale(10);
    scene->addChild(sprite);
    h.run(scene);
    desktop::SdlRenderer gpu(screen.sdl);
    eng::Director::getInstance()->drawFrame(gpu);
    SDL_RenderFlush(screen.sdl);
    EXPECT_EQ(0xFF0000FFu, screen.pixel(250, 400));   // top-left quadrant: red
    EXPECT_EQ(1u, gpu.getTextureCount());

    texture->getMutableImage().fillRect(0, 0, 10, 10, 0, 0, 255, 255);
    eng::Director::getInstance()->drawFrame(gpu);
    SDL_RenderFlush(screen.sdl);
    EXPECT_EQ(0x0000FFFFu, screen.pixel(250, 400));

    sprite->setVisible(false);
    for (int i = 0; i < 200; ++i) eng::Director::getInstance()->drawFrame(gpu);
    EXPECT_EQ(0u, gpu.getTextureCount());
}

} // namespace

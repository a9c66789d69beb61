// The software renderer: what lands in which pixel for plain and textured quads, blending, clipping,
// and the screenshot file; then the same through scene nodes.
#include "SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClippingNode.h"
#include "Director.h"
#include "Harness.h"
#include "Image.h"
#include "Layer.h"
#include "Log.h"
#include "Scene.h"
#include "Sprite.h"
#include "TempDir.h"
#include "Texture2D.h"

using eng::Color4B;
using eng::QuadCommand;
using eng::Rect;
using eng::Size;
using eng::SoftwareRenderer;
using eng::Vec2;

namespace {

constexpr uint32_t RED = 0xFF0000FF, GREEN = 0x00FF00FF, BLUE = 0x0000FFFF, WHITE = 0xFFFFFFFF,
                   BLACK = 0x000000FF;

// A 2 x 2 picture: red, green over blue, white (rows from the top).
class Checker : public eng::TextureSource {
public:
    int getPixelsWide() const override { return 2; }
    int getPixelsHigh() const override { return 2; }
    const uint8_t* getRGBAPixels() const override { return pixels; }
    uint64_t getPixelsVersion() const override { return 1; }
    uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
};

class NoPixels : public Checker {
public:
    const uint8_t* getRGBAPixels() const override { return nullptr; }
};

QuadCommand quadOver(const Rect& r, const Color4B& color = Color4B::WHITE) {
    return SoftwareRenderer::makeQuad(r, eng::AffineTransform::IDENTITY, color);
}

// Frame 40 x 40 pixels for a 20 x 20 design: 2 pixels a point, design y up, pixel rows down.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { r.beginFrame(Size(40, 40), Size(20, 20)); }
    SoftwareRenderer r;
    Checker checker;
};

TEST_F(RendererTest, PlainQuadCoversItsPixelsWithDesignYUp) {
    r.drawQuad(quadOver(Rect(0, 0, 10, 5), Color4B(255, 0, 0, 255)));   // bottom left: pixels x 0..19, y 30..39
    EXPECT_EQ(RED, r.getPixel(0, 39));
    EXPECT_EQ(RED, r.getPixel(19, 30));
    EXPECT_EQ(BLACK, r.getPixel(20, 39));   // right of it
    EXPECT_EQ(BLACK, r.getPixel(0, 29));    // above it
    EXPECT_EQ(BLACK, r.getPixel(39, 0));
}

TEST_F(RendererTest, TextureCornersFlipsAndQuarterTurn) {
    struct Case {
        const char* name;
        Vec2 texCoords[4];   // bottom left, bottom right, top left, top right
        bool turned;         // corners turned a quarter clockwise
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"upright", {Vec2(0, 1), Vec2(1, 1), Vec2(0, 0), Vec2(1, 0)}, false, RED, GREEN, BLUE, WHITE},
        {"flipped x", {Vec2(1, 1), Vec2(0, 1), Vec2(1, 0), Vec2(0, 0)}, false, GREEN, RED, WHITE, BLUE},
        {"flipped y", {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)}, false, BLUE, WHITE, RED, GREEN},
        {"turned clockwise", {Vec2(0, 1), Vec2(1, 1), Vec2(0, 0), Vec2(1, 0)}, true, BLUE, RED, WHITE, GREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.beginFrame(Size(40, 40), Size(20, 20));
        QuadCommand q = quadOver(Rect(0, 0, 10, 10));   // pixels x 0..19, y 20..39
        if (c.turned) {
            // (x, y) -> (5 + (y - 5), 5 - (x - 5)) about the centre (5, 5).
            for (Vec2& p : q.corners) p = Vec2(p.y, 10 - p.x);
        }
        for (int i = 0; i < 4; ++i) q.texCoords[i] = c.texCoords[i];
        q.texture = &checker;
        r.drawQuad(q);
        EXPECT_EQ(c.topLeft, r.getPixel(5, 25));
        EXPECT_EQ(c.topRight, r.getPixel(15, 25));
        EXPECT_EQ(c.bottomLeft, r.getPixel(5, 35));
        EXPECT_EQ(c.bottomRight, r.getPixel(15, 35));
        EXPECT_EQ(BLACK, r.getPixel(25, 25));
    }
}

TEST_F(RendererTest, TintAndOpacityMultiplyTheTexture) {
    QuadCommand q = quadOver(Rect(0, 0, 10, 10), Color4B(255, 0, 0, 128));
    q.texture = &checker;
    r.drawQuad(q);
    EXPECT_EQ(0x800000FFu, r.getPixel(5, 25));   // red texel, half opacity over black
    EXPECT_EQ(BLACK, r.getPixel(15, 25));        // green texel tinted red: nothing left
    EXPECT_EQ(0x800000FFu, r.getPixel(15, 35));  // white texel
}

TEST_F(RendererTest, BlendFunctions) {
    struct Case {
        const char* name;
        eng::BlendFunc blend;
        Color4B first, second;
        uint32_t expected;
    };
    const Case cases[] = {
        {"alpha over", eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(0, 0, 200, 255), Color4B(200, 0, 0, 64),
         0x320096FF},   // 200*64/255 = 50 red, 200*191/255 = 150 blue; opaque frame
        {"additive", eng::BlendFunc::ADDITIVE, Color4B(100, 0, 0, 255), Color4B(100, 50, 0, 255), 0xC83200FF},
        {"replace", eng::BlendFunc::DISABLE, Color4B(100, 100, 100, 255), Color4B(10, 20, 30, 0), 0x0A141EFF},
        {"multiply", {eng::blend::DST_COLOR, eng::blend::ZERO}, Color4B(200, 100, 0, 255),
         Color4B(128, 255, 255, 255), 0x646400FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.beginFrame(Size(40, 40), Size(20, 20));
        r.drawQuad(quadOver(Rect(0, 0, 20, 20), c.first));
        QuadCommand q = quadOver(Rect(0, 0, 20, 20), c.second);
        q.blendFunc = c.blend;
        r.drawQuad(q);
        uint32_t got = r.getPixel(10, 10);
        // Allow one step of rounding per channel; alpha stays opaque.
        for (int shift = 8; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>((c.expected >> shift) & 0xFF), static_cast<int>((got >> shift) & 0xFF), 1)
                << std::hex << got;
        EXPECT_EQ(0xFFu, got & 0xFF);
    }
}

TEST_F(RendererTest, NestedClipRectanglesIntersect) {
    r.pushClipRect(Rect(0, 0, 10, 20));    // left half: pixels x 0..19
    r.pushClipRect(Rect(5, 10, 15, 10));   // cut to x 10..19, y 0..19 (the top half)
    r.drawQuad(quadOver(Rect(0, 0, 20, 20), Color4B(0, 255, 0, 255)));
    EXPECT_EQ(GREEN, r.getPixel(10, 0));
    EXPECT_EQ(GREEN, r.getPixel(19, 19));
    EXPECT_EQ(BLACK, r.getPixel(9, 10));
    EXPECT_EQ(BLACK, r.getPixel(20, 10));
    EXPECT_EQ(BLACK, r.getPixel(15, 20));
    r.popClipRect();
    r.drawQuad(quadOver(Rect(0, 0, 20, 20), Color4B(255, 0, 0, 255)));
    EXPECT_EQ(RED, r.getPixel(0, 39));
    EXPECT_EQ(BLACK, r.getPixel(20, 39));
    r.popClipRect();
    EXPECT_EQ(0, r.getClipDepth());
    eng::LogCapture logs;
    r.popClipRect();   // one too many: logged, nothing breaks
    EXPECT_FALSE(logs.lines().empty());
    r.drawQuad(quadOver(Rect(0, 0, 20, 20), Color4B(0, 0, 255, 255)));
    EXPECT_EQ(BLUE, r.getPixel(39, 39));
}

TEST_F(RendererTest, NothingDrawnForDegenerateQuadsOrMissingPixels) {
    NoPixels none;
    QuadCommand q = quadOver(Rect(0, 0, 20, 20));
    q.texture = &none;
    r.drawQuad(q);
    r.drawQuad(quadOver(Rect(0, 0, 20, 0), Color4B(255, 0, 0, 255)));   // no height
    QuadCommand outside = quadOver(Rect(-50, -50, 10, 10), Color4B(255, 0, 0, 255));
    r.drawQuad(outside);
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 40; x += 13) EXPECT_EQ(BLACK, r.getPixel(x, y));
}

TEST_F(RendererTest, EveryFrameStartsClearedAndSizedToTheFrame) {
    r.drawQuad(quadOver(Rect(0, 0, 20, 20), Color4B(255, 0, 0, 255)));
    r.endFrame();
    r.setClearColor(0, 0, 255);
    r.beginFrame(Size(30, 10), Size(30, 10));
    EXPECT_EQ(30, r.getImage().getWidth());
    EXPECT_EQ(10, r.getImage().getHeight());
    EXPECT_EQ(BLUE, r.getPixel(29, 9));
    r.endFrame();
    EXPECT_EQ(2u, r.getFrameCount());
}

TEST(RendererScreenshot, WritesThePictureAsPng) {
    testing_support::TempDir dir;
    SoftwareRenderer r;
    eng::LogCapture logs;
    EXPECT_FALSE(r.saveToFile(dir.file("before.png")));   // no frame yet
    r.beginFrame(Size(8, 4), Size(8, 4));
    r.drawQuad(quadOver(Rect(0, 0, 4, 4), Color4B(255, 0, 0, 255)));
    r.endFrame();
    ASSERT_TRUE(r.saveToFile(dir.file("shot.png")));
    eng::Image back;
    ASSERT_TRUE(back.initWithImageFile(dir.file("shot.png")));
    EXPECT_EQ(8, back.getWidth());
    EXPECT_EQ(4, back.getHeight());
    EXPECT_EQ(RED, back.getPixel(0, 0));
    EXPECT_EQ(BLACK, back.getPixel(7, 3));
    EXPECT_FALSE(r.saveToFile(dir.file("no/such/folder/shot.png")));
}

// Through the scene graph: frame 640 x 960, design 320 x 480, 2 pixels a point.
class SceneDrawTest : public ::testing::Test {
protected:
    void SetUp() override { eng::Director::getInstance()->setRenderer(&r); }
    void TearDown() override { eng::Director::getInstance()->setRenderer(nullptr); }

    // A 20 x 20 pixel picture (10 x 10 points): quadrants red, green over blue, white.
    eng::Texture2D* quadrants() {
        eng::Image image;
        image.initWithSize(20, 20);
        image.fillRect(0, 0, 10, 10, 255, 0, 0, 255);
        image.fillRect(10, 0, 10, 10, 0, 255, 0, 255);
        image.fillRect(0, 10, 10, 10, 0, 0, 255, 255);
        image.fillRect(10, 10, 10, 10, 255, 255, 255, 255);
        return eng::Texture2D::createWithImage(image);
    }

    testing_support::Harness h;   // first: it resets the director
    SoftwareRenderer r;
};

TEST_F(SceneDrawTest, RedColourLayerFillsTheFrame) {
    auto* scene = eng::Scene::create();
    scene->addChild(eng::LayerColor::create(Color4B(255, 0, 0, 255)));
    h.run(scene);
    ASSERT_EQ(640, r.getImage().getWidth());
    ASSERT_EQ(960, r.getImage().getHeight());
    for (auto p : {std::make_pair(0, 0), std::make_pair(639, 959), std::make_pair(320, 480), std::make_pair(639, 0)})
        EXPECT_EQ(RED, r.getPixel(p.first, p.second));
}

TEST_F(SceneDrawTest, SpriteOpacityTintFlipAndRotation) {
    auto* scene = eng::Scene::create();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(quadrants());
    ASSERT_NE(nullptr, sprite);
    sprite->setPosition(Vec2(100, 100));   // covers 95..105 points: pixels 190..209, rows 750..769
    scene->addChild(sprite);
    h.run(scene);
    const int left = 195, right = 205, top = 755, bottom = 765;
    EXPECT_EQ(RED, r.getPixel(left, top));
    EXPECT_EQ(WHITE, r.getPixel(right, bottom));
    EXPECT_EQ(BLACK, r.getPixel(185, top));

    sprite->setFlippedX(true);
    h.step();
    EXPECT_EQ(GREEN, r.getPixel(left, top));
    EXPECT_EQ(BLUE, r.getPixel(right, bottom));

    sprite->setFlippedX(false);
    sprite->setRotation(90);   // a quarter clockwise: the left column goes to the top
    h.step();
    EXPECT_EQ(BLUE, r.getPixel(left, top));
    EXPECT_EQ(RED, r.getPixel(right, top));
    EXPECT_EQ(GREEN, r.getPixel(right, bottom));

    sprite->setRotation(0);
    sprite->setColor(eng::Color3B(0, 255, 0));
    sprite->setOpacity(128);
    h.step();
    EXPECT_EQ(0x008000FFu, r.getPixel(right, bottom));   // white tinted green, half over black
    EXPECT_EQ(BLACK, r.getPixel(left, top));               // red tinted green
}

TEST_F(SceneDrawTest, ClippingNodeLimitsItsChildren) {
    auto* scene = eng::Scene::create();
    auto* clip = eng::ClippingRectangleNode::create(Rect(0, 0, 50, 40));
    clip->setPosition(Vec2(100, 200));   // points 100..150 x 200..240
    clip->addChild(eng::LayerColor::create(Color4B(0, 255, 0, 255), 320, 480));
    scene->addChild(clip);
    h.run(scene);
    EXPECT_EQ(GREEN, r.getPixel(200, 960 - 401));   // just inside the bottom left
    EXPECT_EQ(GREEN, r.getPixel(299, 960 - 479));   // just inside the top right
    EXPECT_EQ(BLACK, r.getPixel(199, 960 - 401));
    EXPECT_EQ(BLACK, r.getPixel(300, 960 - 450));
    EXPECT_EQ(BLACK, r.getPixel(250, 960 - 481));
    EXPECT_EQ(0, r.getClipDepth());
}

} // namespace

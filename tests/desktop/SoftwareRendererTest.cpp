// The software renderer: what lands in which pixel for plain and textured quads, blending, clipping,
// and the screenshot file; then the same through scene nodes.
#include "SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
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

namespace {

// A picture with every alpha and colour mix: each texel differs from its neighbours.
class Gradient : public eng::TextureSource {
public:
    Gradient(int w, int h) : _w(w), _h(h), _pixels(static_cast<size_t>(w) * h * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &_pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(x * 37 + y * 11);
                p[1] = static_cast<uint8_t>(x * 5 + y * 71);
                p[2] = static_cast<uint8_t>(255 - x * 13);
                p[3] = static_cast<uint8_t>((x + y) % 3 == 0 ? 255 : (x * 29 + y * 53) % 256);
            }
    }
    int getPixelsWide() const override { return _w; }
    int getPixelsHigh() const override { return _h; }
    const uint8_t* getRGBAPixels() const override { return _pixels.data(); }
    uint64_t getPixelsVersion() const override { return _version; }
    void change() {
        for (auto& v : _pixels) v = static_cast<uint8_t>(255 - v);
        ++_version;
    }

private:
    int _w, _h;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
};

// A background that is not flat, so blending shows.
void drawBackground(SoftwareRenderer& r) {
    for (int i = 0; i < 8; ++i)
        r.drawQuad(quadOver(Rect(i * 5.0f, 0, 5, 40), Color4B(static_cast<uint8_t>(i * 30), 90,
                                                          static_cast<uint8_t>(200 - i * 20), 255)));
}

// Pixels whose channels differ by more than one step of rounding.
int differingPixels(const eng::Image& a, const eng::Image& b) {
    int count = 0;
    for (size_t i = 0; i < a.getData().size(); i += 4) {
        bool differs = false;
        for (size_t k = i; k < i + 4; ++k) differs |= std::abs(int(a.getData()[k]) - int(b.getData()[k])) > 1;
        count += differs;
    }
    return count;
}

} // namespace

// The fast paths draw what the general loop draws (within one step of rounding) for every kind of quad
// they take: sub-rectangles of a sheet, flips, scaling up and down, opacity, each blend they handle,
// plain colours, and clip rectangles; tinted quads keep going through the loop.
TEST(RendererFastPaths, DrawWhatTheGeneralLoopDraws) {
    Gradient sheet(16, 12);
    struct Case {
        const char* name;
        Rect rect;                 // design points, 2 pixels a point
        Vec2 tc[4];                // bottom left, bottom right, top left, top right
        Color4B color;
        eng::BlendFunc blend;
        bool textured;
        bool clip;
    };
    const Vec2 whole[4] = {Vec2(0, 1), Vec2(1, 1), Vec2(0, 0), Vec2(1, 0)};
    const Vec2 sub[4] = {Vec2(0.25f, 0.75f), Vec2(0.75f, 0.75f), Vec2(0.25f, 0.25f), Vec2(0.75f, 0.25f)};
    const Vec2 flipped[4] = {Vec2(1, 1), Vec2(0, 1), Vec2(1, 0), Vec2(0, 0)};
    const Vec2 rotatedFrame[4] = {Vec2(0, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1)};   // a sheet's turned frame
    auto tcs = [](const Vec2* from, Vec2* to) { std::copy(from, from + 4, to); };
    std::vector<Case> cases;
    auto add = [&](const char* name, Rect rect, const Vec2* tc, Color4B color, eng::BlendFunc blend, bool textured,
                   bool clip = false) {
        Case c{name, rect, {}, color, blend, textured, clip};
        tcs(tc, c.tc);
        cases.push_back(c);
    };
    add("one texel a pixel", Rect(2, 3, 8, 6), whole, Color4B::WHITE, eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    add("scaled up", Rect(1.13f, 1.27f, 17.31f, 13.07f), whole, Color4B::WHITE, eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    add("scaled down", Rect(3.13f, 2.21f, 5.37f, 4.33f), whole, Color4B::WHITE, eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    add("sub-rectangle", Rect(4.1f, 4.2f, 9.3f, 7.1f), sub, Color4B::WHITE, eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    add("flipped", Rect(0.6f, 2.3f, 12.1f, 9.2f), flipped, Color4B::WHITE, eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    add("turned frame", Rect(3.1f, 3.2f, 6.1f, 8.3f), rotatedFrame, Color4B::WHITE, eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    add("half opacity", Rect(2.1f, 2.2f, 14.1f, 14.3f), whole, Color4B(255, 255, 255, 128), eng::BlendFunc::ALPHA_NON_PREMULTIPLIED,
        true);
    add("premultiplied", Rect(2.1f, 2.2f, 14.1f, 14.3f), whole, Color4B::WHITE, eng::BlendFunc::ALPHA_PREMULTIPLIED, true);
    add("additive", Rect(2.1f, 2.2f, 14.1f, 14.3f), whole, Color4B(255, 255, 255, 200), eng::BlendFunc::ADDITIVE, true);
    add("tinted", Rect(2.1f, 2.2f, 14.1f, 14.3f), whole, Color4B(200, 100, 50, 255), eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    add("clipped", Rect(0.13f, 0.21f, 19.37f, 19.11f), whole, Color4B::WHITE, eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, true, true);
    add("plain opaque", Rect(1.25f, 3, 7, 9.5f), whole, Color4B(10, 200, 30, 255), eng::BlendFunc::ALPHA_NON_PREMULTIPLIED,
        false);
    add("plain translucent", Rect(1, 1, 15, 12), whole, Color4B(250, 20, 130, 77),
        eng::BlendFunc::ALPHA_NON_PREMULTIPLIED, false, true);
    add("plain additive", Rect(1, 1, 15, 12), whole, Color4B(100, 20, 130, 150), eng::BlendFunc::ADDITIVE, false);

    // Nearest sampling may take either texel where a pixel centre falls on a texel edge (or, scaled, within
    // the fixed-point precision of one): the sizes and places keep centres off the edges, and a scaled quad
    // may differ in a few such pixels, never in a whole row or column.
    for (const Case& c : cases) {
        eng::Image drawn[2];
        for (int fast = 0; fast < 2; ++fast) {
            SoftwareRenderer r;
            r.setFastPaths(fast == 1);
            r.beginFrame(Size(40, 40), Size(20, 20));
            drawBackground(r);
            if (c.clip) r.pushClipRect(Rect(3, 4, 9, 7));
            QuadCommand q = quadOver(c.rect, c.color);
            std::copy(c.tc, c.tc + 4, q.texCoords);
            q.blendFunc = c.blend;
            if (c.textured) q.texture = &sheet;
            r.drawQuad(q);
            if (c.clip) r.popClipRect();
            r.endFrame();
            drawn[fast] = r.getImage();
        }
        const bool scaled = std::string(c.name).find("scaled") != std::string::npos || c.clip;
        EXPECT_LE(differingPixels(drawn[0], drawn[1]), scaled ? 8 : 0) << c.name;
        for (size_t i = 3; i < drawn[1].getData().size(); i += 4) ASSERT_EQ(255, drawn[1].getData()[i]) << c.name;
    }
}

// A texture's new pixels are drawn after a change, and a texture made later at the same address as a
// gone one is not mistaken for it; copies of textures no longer drawn are let go.
TEST(RendererFastPaths, CopiesFollowTheTexturesPixelsAndIdentity) {
    SoftwareRenderer r;
    auto drawOnce = [&r](const eng::TextureSource& t) {
        r.beginFrame(Size(16, 12), Size(16, 12));
        QuadCommand q = quadOver(Rect(0, 0, 16, 12));
        q.texture = &t;
        r.drawQuad(q);
        r.endFrame();
        return r.getPixel(3, 3);
    };
    auto expected = [](const Gradient& g, int x, int y) {
        const uint8_t* p = g.getRGBAPixels() + (y * 16 + x) * 4;
        auto over = [p](int k) { return static_cast<uint32_t>((p[k] * p[3] + 127) / 255); };
        return (over(0) << 24) | (over(1) << 16) | (over(2) << 8) | 0xFFu;
    };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 8; shift < 32; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
        return true;
    };
    {
        Gradient g(16, 12);
        EXPECT_TRUE(near(expected(g, 3, 3), drawOnce(g)));
        g.change();
        EXPECT_TRUE(near(expected(g, 3, 3), drawOnce(g)));
    }
    for (int i = 0; i < 3; ++i) {
        // Same size, maybe the same address, version 1 again: still its own pixels.
        auto g = std::make_unique<Gradient>(16, 12);
        if (i % 2) g->change();
        EXPECT_TRUE(near(expected(*g, 3, 3), drawOnce(*g))) << i;
    }
    EXPECT_GE(r.getCachedTextureCount(), 1u);
    for (int i = 0; i < 200; ++i) {
        r.beginFrame(Size(16, 12), Size(16, 12));
        r.endFrame();
    }
    EXPECT_EQ(0u, r.getCachedTextureCount());
}

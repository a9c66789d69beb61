// Clipping nodes, particle effects, render textures and web views.
#include "ClippingNode.h"
#include "Director.h"
#include "FileUtils.h"
#include "Harness.h"
#include "Image.h"
#include "Layer.h"
#include "Log.h"
#include "ParticleSystem.h"
#include "RenderTexture.h"
#include "Renderer.h"
#include "Scene.h"
#include "Sprite.h"
#include "Texture2D.h"
#include "WebView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using eng::Rect;
using eng::Size;
using eng::Vec2;
using testing_support::Harness;

namespace {

// Keeps each pushed clip rectangle and the clip depth at the latest quad, where -1 means that
// nothing was drawn. Both overrides forward to the base, so its own clip depth and quad count,
// which the tests also read, stay right.
struct ClipRecorder : eng::NullRenderer {
    std::vector<Rect> clips;
    int depthAtQuad = -1;
    void pushClipRect(const Rect& rect) override { clips.push_back(rect); eng::NullRenderer::pushClipRect(rect); }
    void drawQuad(const eng::QuadCommand& quad) override {
        depthAtQuad = getClipDepth();
        eng::NullRenderer::drawQuad(quad);
    }
};

// Gives an untextured sprite a size through its texture rectangle, so it draws as a solid block of
// the colour. Its position is its centre: 10 x 10 at (15, 5) covers 10..20 x 0..10.
eng::Sprite* plain(float w, float h, const eng::Color3B& color = eng::Color3B::WHITE) {
    eng::Sprite* s = eng::Sprite::create();
    s->setTextureRect(Rect(0, 0, w, h));
    s->setColor(color);
    return s;
}

// ---- clipping ----

TEST(ClippingNodeTest, ClipsChildrenToTheStencilsBoxAndRecordsIt) {
    Harness h;
    auto* scene = eng::Scene::create();
    auto* stencil = plain(100, 50);
    stencil->setPosition(Vec2(50, 25));          // covers 0..100 x 0..50 of the clipping node
    auto* clip = eng::ClippingNode::create(stencil);
    clip->setPosition(Vec2(10, 20));
    clip->addChild(plain(300, 300));
    scene->addChild(clip);
    Rect recorded;
    // No clip rectangle exists until the node has been drawn once.
    EXPECT_FALSE(clip->getLastClipRect(&recorded));

    ClipRecorder recorder;
    eng::Director::getInstance()->setRenderer(&recorder);
    h.run(scene);
    // The recorder lives on this stack frame, so it is detached before the first ASSERT, which
    // could leave the test early with the director still pointing at it.
    eng::Director::getInstance()->setRenderer(nullptr);
    ASSERT_TRUE(clip->getLastClipRect(&recorded));
    // The stencil's box starts at (0, 0) in the clipping node, so the node's position (10, 20)
    // becomes the origin in world points.
    EXPECT_EQ(Rect(10, 20, 100, 50), recorded);
    ASSERT_EQ(1u, recorder.clips.size());
    EXPECT_EQ(recorded, recorder.clips[0]);
    EXPECT_EQ(1, recorder.depthAtQuad);        // the child drew inside the clip
    EXPECT_EQ(0, recorder.getClipDepth());     // and the clip was popped
    EXPECT_EQ(1u, recorder.getLastFrameQuadCount());   // the stencil itself is not drawn
    EXPECT_EQ(stencil, clip->getStencil());
}

TEST(ClippingNodeTest, RectangleClippingAndSwitchingItOff) {
    Harness h;
    auto* scene = eng::Scene::create();
    auto* clip = eng::ClippingRectangleNode::create(Rect(5, 5, 40, 30));
    clip->setPosition(Vec2(100, 100));
    clip->setScale(2);
    scene->addChild(clip);
    ClipRecorder recorder;
    eng::Director::getInstance()->setRenderer(&recorder);
    h.run(scene);
    // run() has already drawn one clipped frame. The step after this draws a second one, which
    // must add no clip, so the count stays 1.
    clip->setClippingEnabled(false);
    h.step();
    eng::Director::getInstance()->setRenderer(nullptr);
    ASSERT_EQ(1u, recorder.clips.size());
    // The rectangle goes through the node's transform: origin 100 + 5 x 2 = 110 on both axes, size
    // 40 x 2 by 30 x 2.
    EXPECT_EQ(Rect(110, 110, 80, 60), recorder.clips[0]);
}

// ---- particles ----

class ParticleTest : public ::testing::Test {
protected:
    // Writes a minimal effect with just the three timing values and returns its full path. The
    // stream closes when the function returns, so the file is complete before the caller loads it.
    std::string particleFile(const char* name, double duration, double life, double variance) {
        std::string path = h.writablePath() + name;
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>duration</key><real>" << duration << "</real>"
            << "<key>particleLifespan</key><real>" << life << "</real>"
            << "<key>particleLifespanVariance</key><real>" << variance << "</real>"
            << "</dict></plist>\n";
        return path;
    }
    // The scene is already running when a test adds its effect, so h.step() moves the effect's
    // time from then on.
    void SetUp() override {
        scene = eng::Scene::create();
        h.run(scene);
    }
    Harness h;
    eng::Scene* scene = nullptr;
};

TEST_F(ParticleTest, MissingFileGivesNullAndNamesIt) {
    eng::LogCapture logs;
    EXPECT_EQ(nullptr, eng::ParticleSystem::create("nothing_here.plist"));
    EXPECT_TRUE(logs.contains("nothing_here.plist"));
}

TEST_F(ParticleTest, PackagedEffectLoadsFromTheParticleFolder) {
    auto* rain = eng::ParticleSystemQuad::create("rain.plist");
    ASSERT_NE(nullptr, rain);
    EXPECT_FLOAT_EQ(3.0f, rain->getDuration());
    // The name is kept as the caller passed it, not as the path it was found under.
    EXPECT_EQ("rain.plist", rain->getFileName());
}

TEST_F(ParticleTest, EmitsForItsDurationThenAutoRemovesWhenTheLastParticleDies) {
    // 0.5 s of emission, particles live up to 0.25 + 0.0833 s: finished after 50 frames.
    auto* fx = eng::ParticleSystem::create(particleFile("burst.plist", 0.5, 0.25, 1.0 / 12));
    ASSERT_NE(nullptr, fx);
    fx->setAutoRemoveOnFinish(true);
    fx->setPosition(Vec2(160, 240));
    fx->setScale(0.5f);
    scene->addChild(fx, 13, 29);
    EXPECT_EQ(Size(0, 0), fx->getContentSize());

    // At 60 frames a second, 29 frames are 0.483 s, one frame short of the 0.5 s of emission.
    h.step(29);
    EXPECT_TRUE(fx->isActive());
    h.step(1);   // 30 frames = 0.5 s
    EXPECT_FALSE(fx->isActive());
    EXPECT_EQ(fx, scene->getChildByTag(29));
    // Frame 49 is 0.817 s, still below the longest possible end of 0.5 + 0.333 = 0.833 s, so the
    // node must stay although emission is over.
    h.step(19);
    EXPECT_EQ(fx, scene->getChildByTag(29));
    h.step(1);   // 50 frames
    EXPECT_EQ(nullptr, scene->getChildByTag(29));
}

TEST_F(ParticleTest, TimeCountsOnlyWhileRunning) {
    auto* fx = eng::ParticleSystem::create(particleFile("wait.plist", 0.5, 0, 0));
    fx->setAutoRemoveOnFinish(true);
    // create() hands back an autoreleased object, which would be gone after the first frames
    // without this reference.
    fx->retain();   // kept outside the tree across frames
    h.step(60);     // not in the scene yet
    scene->addChild(fx, 0, 5);
    // The scene holds its own reference now, so the test's one can go; otherwise the effect would
    // outlive its removal.
    fx->release();
    // The 60 frames outside the scene would have used up the 0.5 s twice over. They must not
    // count, so the effect lasts until frame 30 after it was added. With a lifespan of 0 it goes
    // as soon as emission ends.
    h.step(29);
    EXPECT_EQ(fx, scene->getChildByTag(5));
    h.step(1);
    EXPECT_EQ(nullptr, scene->getChildByTag(5));
}

TEST_F(ParticleTest, StopSystemEndsAnEndlessEmitter) {
    // A duration of -1 means no end: the emitter is still active after 600 frames, or 10 s.
    auto* fx = eng::ParticleSystem::create(particleFile("fever.plist", -1, 0.5, 0));
    fx->setAutoRemoveOnFinish(true);
    scene->addChild(fx, 13, 30);
    h.step(600);
    EXPECT_TRUE(fx->isActive());
    fx->stopSystem();
    EXPECT_FALSE(fx->isActive());
    // Stopping ends emission at once, but particles already out live on for up to 0.5 s. The node
    // therefore stays for 29 frames and goes on the 30th.
    h.step(29);
    EXPECT_EQ(fx, scene->getChildByTag(30));
    h.step(1);
    EXPECT_EQ(nullptr, scene->getChildByTag(30));
}

TEST_F(ParticleTest, WithoutAutoRemoveAFinishedEffectStays) {
    auto* fx = eng::ParticleSystem::create(particleFile("stay.plist", 0.1, 0, 0));
    scene->addChild(fx, 0, 7);
    // Emission ends after 6 frames, so 60 leave ample time for a removal that must not happen by
    // default.
    h.step(60);
    EXPECT_TRUE(fx->isFinished());
    EXPECT_EQ(fx, scene->getChildByTag(7));
}

// ---- render texture ----

class RenderTextureTest : public ::testing::Test {
protected:
    Harness h;   // content scale 2: one point is 2 x 2 pixels
};

TEST_F(RenderTextureTest, SizeInPointsPixelsByContentScale) {
    auto* rt = eng::RenderTexture::create(60, 40);
    ASSERT_NE(nullptr, rt);
    EXPECT_EQ(120, rt->getPixelsWide());
    EXPECT_EQ(80, rt->getPixelsHigh());
    EXPECT_EQ(Size(60, 40), rt->getContentSize());
    ASSERT_NE(nullptr, rt->getSprite());
    EXPECT_EQ(Size(60, 40), rt->getSprite()->getContentSize());
    eng::LogCapture logs;
    // A zero side gives null and a log line instead of an empty texture.
    EXPECT_EQ(nullptr, eng::RenderTexture::create(0, 10));
    EXPECT_TRUE(logs.contains("RenderTexture"));
}

TEST_F(RenderTextureTest, ClearAndDrawASpriteWhereItsTransformPutsIt) {
    auto* rt = eng::RenderTexture::create(60, 40);
    rt->beginWithClear(0, 0, 0, 1);
    auto* red = plain(10, 10, eng::Color3B(255, 0, 0));
    red->setPosition(Vec2(15, 5));   // covers points 10..20 x 0..10
    EXPECT_TRUE(rt->renderNode(red));
    rt->end();
    // Pixels read as 0xRRGGBBAA, with rows counted from the bottom like points. Points 10..20 x
    // 0..10 become pixels 20..39 x 0..19.
    EXPECT_EQ(0xFF0000FFu, rt->getPixel(20, 0));    // point (10, 0)
    EXPECT_EQ(0xFF0000FFu, rt->getPixel(39, 19));   // just inside (20, 10)
    // Column 40 and, below, row 20 are the first pixels past the sprite, so they keep the opaque
    // black of the clear.
    EXPECT_EQ(0x000000FFu, rt->getPixel(40, 0));
    EXPECT_EQ(0x000000FFu, rt->getPixel(20, 20));
    EXPECT_FALSE(rt->renderNode(red));   // outside begin / end
}

TEST_F(RenderTextureTest, BrushErasesAlphaOnlyUnderIt) {
    // The scratch cover: opaque grey, then a red brush with (zero, one minus source alpha), alpha only.
    auto* rt = eng::RenderTexture::create(40, 40);
    rt->beginWithClear(0, 0, 0, 1);
    auto* grey = plain(40, 40, eng::Color3B(166, 166, 166));
    grey->setPosition(Vec2(20, 20));
    rt->renderNode(grey);
    rt->end();
    // 166 is 0xA6, and the grey sprite covers the whole texture, so even the corner pixel has it.
    ASSERT_EQ(0xA6A6A6FFu, rt->getPixel(0, 0));

    auto* brush = plain(10, 10, eng::Color3B(255, 0, 0));
    // The brush is opaque, so the factor for the existing pixel is 1 - 1 = 0, and its own factor
    // is zero too: every channel it may write becomes 0.
    brush->setBlendFunc(eng::BlendFunc{eng::blend::ZERO, eng::blend::ONE_MINUS_SRC_ALPHA});
    brush->setPosition(Vec2(20, 20));   // points 15..25
    // Plain begin() keeps the pixels already there; beginWithClear() would wipe the grey cover.
    rt->begin();
    // Only alpha may be written, so the zero result leaves the grey in the colour channels.
    rt->setColorMask(false, false, false, true);
    rt->renderNode(brush);
    // Colour writing is switched back on before the pass ends, since the last pass of this test
    // needs all four channels.
    rt->setColorMask(true, true, true, true);
    rt->end();
    EXPECT_EQ(0xA6A6A600u, rt->getPixel(40, 40));   // colour kept, alpha gone
    // Points 15..25 are pixels 30..49, so 30 is the first erased pixel; column 29 and row 50 lie
    // just outside.
    EXPECT_EQ(0xA6A6A600u, rt->getPixel(30, 30));
    EXPECT_EQ(0xA6A6A6FFu, rt->getPixel(29, 40));   // just outside the brush
    EXPECT_EQ(0xA6A6A6FFu, rt->getPixel(40, 50));

    // Without the mask the same brush clears the colour too.
    rt->begin();
    rt->renderNode(brush);
    rt->end();
    EXPECT_EQ(0x00000000u, rt->getPixel(40, 40));
}

TEST_F(RenderTextureTest, SourceOverBlendsWithTheNodesOpacity) {
    auto* rt = eng::RenderTexture::create(10, 10);
    rt->beginWithClear(0, 0, 1, 1);
    auto* red = plain(10, 10, eng::Color3B(255, 0, 0));
    red->setPosition(Vec2(5, 5));
    red->setOpacity(128);
    rt->renderNode(red);
    rt->end();
    uint32_t p = rt->getPixel(5, 5);
    // Opacity 128 of 255 over opaque blue leaves about 128 of red (top byte) and 255 - 128 = 127
    // of blue (third byte). The tolerance of 1 allows for rounding.
    EXPECT_NEAR(128, static_cast<int>(p >> 24), 1);
    EXPECT_NEAR(127, static_cast<int>((p >> 8) & 0xFF), 1);
}

TEST_F(RenderTextureTest, TexturedSpriteIsSampled) {
    eng::Image image;
    ASSERT_TRUE(image.initWithSize(4, 4, 0, 255, 0, 255));
    image.fillRect(0, 0, 2, 4, 0, 0, 255, 255);   // left half blue (rows from the top)
    eng::Texture2D* texture = eng::Texture2D::createWithImage(image);   // 2 x 2 points at scale 2
    auto* sprite = eng::Sprite::createWithTexture(texture);
    ASSERT_NE(nullptr, sprite);
    // The sprite's centre is the middle of the 2 x 2 point target, so each of the 4 x 4 image
    // pixels lands on one target pixel: columns 0 and 1 blue, 2 and 3 green.
    sprite->setPosition(Vec2(1, 1));
    auto* rt = eng::RenderTexture::create(2, 2);
    rt->beginWithClear(0, 0, 0, 0);
    rt->renderNode(sprite);
    rt->end();
    EXPECT_EQ(0x0000FFFFu, rt->getPixel(0, 0));
    EXPECT_EQ(0x0000FFFFu, rt->getPixel(1, 3));
    EXPECT_EQ(0x00FF00FFu, rt->getPixel(2, 0));
    EXPECT_EQ(0x00FF00FFu, rt->getPixel(3, 3));
}

TEST_F(RenderTextureTest, ScreenOfNodesIsCapturedAtWindowPoints) {
    auto* floor = eng::Layer::create();
    auto* spot = plain(20, 20, eng::Color3B(0, 255, 0));
    spot->setPosition(Vec2(300, 460));   // 290..310 x 450..470
    floor->addChild(spot);
    auto* rt = eng::RenderTexture::create(320, 480);
    rt->beginWithClear(0, 0, 0, 0);
    // Rendering the layer draws its children as well; the layer adds no pixels of its own, so the
    // rest stays transparent.
    rt->renderNode(floor);
    rt->end();
    // Point (300, 460) doubled is the middle of the spot. Column 560 is point 280, left of its
    // edge at 290.
    EXPECT_EQ(0x00FF00FFu, rt->getPixel(600, 920));
    EXPECT_EQ(0x00000000u, rt->getPixel(560, 920));
}

TEST_F(RenderTextureTest, SavesAPngIntoTheWritablePath) {
    auto* rt = eng::RenderTexture::create(10, 5);
    // clear() works without a begin/end pair. Alpha 0.5 is stored as 128, hence the 0x80 read back
    // from the file.
    rt->clear(1, 0, 0, 0.5f);
    ASSERT_TRUE(rt->saveToFile("capture.png", eng::RenderTexture::Format::PNG, true));
    eng::Image back;
    ASSERT_TRUE(back.initWithImageFile(h.writablePath() + "capture.png"));
    EXPECT_EQ(20, back.getWidth());
    EXPECT_EQ(10, back.getHeight());
    EXPECT_EQ(0xFF000080u, back.getPixel(3, 3));

    // With the last argument false the file is written opaque: alpha becomes 0xFF and the red
    // stays at full strength.
    ASSERT_TRUE(rt->saveToFile("opaque.png", eng::RenderTexture::Format::PNG, false));
    ASSERT_TRUE(back.initWithImageFile(h.writablePath() + "opaque.png"));
    EXPECT_EQ(0xFF0000FFu, back.getPixel(3, 3));
}

TEST_F(RenderTextureTest, RefusesNamesOutsideTheWritablePathAndOtherFormats) {
    auto* rt = eng::RenderTexture::create(4, 4);
    eng::LogCapture logs;
    // Only a bare file name is accepted: parent steps, absolute paths, subfolders and an empty
    // name all fail.
    for (const char* name : {"../escape.png", "/tmp/abs.png", "", "sub/x.png", ".."}) {
        EXPECT_FALSE(rt->saveToFile(name)) << name;
    }
    // The name is fine here, so the refusal comes from the format.
    EXPECT_FALSE(rt->saveToFile("x.jpg", eng::RenderTexture::Format::JPEG));
    EXPECT_FALSE(std::filesystem::exists(h.writablePath() + "../escape.png"));
}

TEST_F(RenderTextureTest, ShownThroughItsSpriteWithTheDrawnPixels) {
    auto* scene = eng::Scene::create();
    auto* rt = eng::RenderTexture::create(10, 10);
    rt->setPosition(Vec2(100, 100));
    scene->addChild(rt);
    h.run(scene);
    uint64_t before = rt->getSprite()->getTexture()->getPixelsVersion();
    rt->clear(0, 1, 0, 1);
    // Drawing must change the version number, which tells users of the texture that its pixels are
    // new.
    EXPECT_NE(before, rt->getSprite()->getTexture()->getPixelsVersion());
    EXPECT_EQ(0x00FF00FFu, rt->getSprite()->getTexture()->getImage().getPixel(0, 0));
    // The inner sprite is centred on the render texture's own position.
    EXPECT_EQ(Vec2(100, 100), testing_support::Harness::centreOf(rt->getSprite()));
}

// ---- web view ----

TEST(WebViewTest, RecordsTheAddressesItLoads) {
    Harness h;
    auto* web = eng::WebView::create();
    ASSERT_NE(nullptr, web);
    EXPECT_EQ(Vec2(0.5f, 0.5f), web->getAnchorPoint());
    EXPECT_EQ("", web->getURL());
    EXPECT_TRUE(web->loadURL("https://example.test/support/rule.html"));
    EXPECT_TRUE(web->loadURL("https://example.test/support/policy_android.html"));
    EXPECT_EQ("https://example.test/support/policy_android.html", web->getURL());
    EXPECT_EQ(2u, web->getLoadedURLs().size());
    eng::LogCapture logs;
    // An empty address is refused and not recorded, so the list still holds the two earlier loads.
    EXPECT_FALSE(web->loadURL(""));
    EXPECT_EQ(2u, web->getLoadedURLs().size());
}

} // namespace

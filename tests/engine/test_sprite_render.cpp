// Pictures and text in the running scene: what sprites, nine-slices and labels hand to the renderer,
// and frame animations driven by the frame loop.
#include "ActionInterval.h"
#include "Animation.h"
#include "Director.h"
#include "FileUtils.h"
#include "Font.h"
#include "Label.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using eng::Director;
using eng::Vec2;

namespace {

// Runs real scenes with the game's own pictures and keeps the quads that nodes hand to the
// renderer, so tests can compare corners, texture coordinates, colours and pixels. The fixture
// sets up the Director, the file lookup and the sheets, installs this recorder and starts an empty
// scene. A test adds its node, calls frame() and asks of() for that node's quads. As beginFrame()
// clears the list, it holds the last frame only, and results have to be fetched again after each
// frame. Animations advance through the same frame loop.
class RecordingRenderer : public eng::Renderer {
public:
    void beginFrame(const eng::Size&, const eng::Size&) override { quads.clear(); }
    void drawQuad(const eng::QuadCommand& quad) override { quads.push_back(quad); }
    void pushClipRect(const eng::Rect&) override {}
    void popClipRect() override {}
    void endFrame() override {}
    // Finds a node's quads by its pointer, in the order they were drawn. It returns copies, which
    // stay valid when the next frame clears the list.
    std::vector<eng::QuadCommand> of(const eng::Node* node) const {
        std::vector<eng::QuadCommand> out;
        for (const auto& q : quads)
            if (q.node == node) out.push_back(q);
        return out;
    }
    std::vector<eng::QuadCommand> quads;
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director* d = Director::getInstance();
        d->reset();
        d->setFrameSize(640, 1136);
        d->setContentScaleFactor(2.0f);
        // 640 / 320 and 1136 / 568 are both 2, so the exact fit does not distort, and one point is
        // two pixels, like the content scale above.
        d->setDesignResolutionSize(320, 568, eng::ResolutionPolicy::EXACT_FIT);
        d->setRenderer(&renderer);
        eng::FileUtils::getInstance()->reset();
        eng::FileUtils::getInstance()->setResourceRoot(DEBTGAME_RESOURCES_DIR);
        eng::FileUtils::getInstance()->setSearchResolutionsOrder({"HD", "moc", "sound/bgm", "sound/se", "particle"});
        eng::FontLibrary::getInstance().reset();
        // Has to follow the search folders set above, through which the sheets and their pictures
        // are found.
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pre_parts.plist"));
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts2.plist"));
        scene = eng::Scene::create();
        d->runWithScene(scene);
        // Runs one frame with the empty scene before a test adds its nodes.
        frame();
    }
    void TearDown() override {
        Director* d = Director::getInstance();
        // The recorder is a member of the fixture and is destroyed soon after this, so the
        // Director must let go of it first.
        d->setRenderer(nullptr);
        d->reset();
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::FileUtils::getInstance()->reset();
        eng::FontLibrary::getInstance().reset();
    }
    // A fixed step of 1/60 s, so a test can count time in frames: 15 of them are 0.25 s.
    static void frame() { Director::getInstance()->mainLoop(1.0f / 60); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    RecordingRenderer renderer;
    eng::Scene* scene = nullptr;
};

TEST_F(RenderTest, ASpriteDrawsItsFrameRectangleCentredOnItsPosition) {
    // "button14.png" is 200 x 80 pixels: 100 x 40 points.
    eng::Sprite* button = eng::Sprite::createWithSpriteFrameName("button14.png");
    ASSERT_NE(nullptr, button);
    button->setPosition(Vec2(160, 100));
    scene->addChild(button);
    frame();
    auto quads = renderer.of(button);
    ASSERT_EQ(1u, quads.size());
    // Corner 0 is the lower left one and corner 3 the upper right. A 100 x 40 sprite centred on
    // (160,100) reaches from (110,80) to (210,120).
    EXPECT_TRUE(quads[0].corners[0].fuzzyEquals(Vec2(110, 80)));
    EXPECT_TRUE(quads[0].corners[3].fuzzyEquals(Vec2(210, 120)));
    EXPECT_EQ(button->getTexture(), quads[0].texture);

    // Texture coordinates are the frame's pixel rectangle divided by the size of the whole
    // texture. They count from the top, so the top corner takes origin.y, while the corners on the
    // screen count upwards.
    const eng::Rect px = button->getSpriteFrame()->getRectInPixels();
    const float tw = static_cast<float>(button->getTexture()->getPixelsWide());
    const float th = static_cast<float>(button->getTexture()->getPixelsHigh());
    EXPECT_TRUE(quads[0].texCoords[2].fuzzyEquals(Vec2(px.origin.x / tw, px.origin.y / th)));   // top left
    EXPECT_TRUE(quads[0].texCoords[1].fuzzyEquals(Vec2(px.getMaxX() / tw, px.getMaxY() / th)));  // bottom right

    button->setFlippedX(true);
    frame();
    quads = renderer.of(button);
    ASSERT_EQ(1u, quads.size());
    // A flip leaves the corners alone and swaps the horizontal texture coordinates: the top left
    // corner now takes the right edge of the frame.
    EXPECT_TRUE(quads[0].texCoords[2].fuzzyEquals(Vec2(px.getMaxX() / tw, px.origin.y / th)));
}

TEST_F(RenderTest, ASpriteWithoutTextureDrawsAPlainQuadInItsColour) {
    eng::Sprite* block = eng::Sprite::create();
    block->setTextureRect(eng::Rect(0, 0, 20, 10));
    block->setColor(eng::Color3B(10, 20, 30));
    block->setOpacity(128);
    block->setPosition(Vec2(10, 5));
    scene->addChild(block);
    frame();
    auto quads = renderer.of(block);
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ(nullptr, quads[0].texture);
    // The opacity arrives as the alpha of the quad's colour.
    EXPECT_EQ(eng::Color4B(10, 20, 30, 128), quads[0].color);
    EXPECT_TRUE(quads[0].corners[3].fuzzyEquals(Vec2(20, 10)));
}

TEST_F(RenderTest, ANineSliceDrawsNineQuadsThatFillItsSize) {
    eng::Scale9Sprite* gauge = eng::Scale9Sprite::createWithSpriteFrameName("pre_popup.png");
    ASSERT_NE(nullptr, gauge);
    const eng::Size original = gauge->getOriginalSize();
    EXPECT_FLOAT_EQ(230, original.width);   // 460 pixels in "HD"
    gauge->setContentSize(eng::Size(original.width * 1.3f, original.height * 1.5f));
    gauge->setPosition(Vec2(160, 284));
    scene->addChild(gauge);
    frame();
    auto quads = renderer.of(gauge);
    ASSERT_EQ(9u, quads.size());
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& q : quads) {
        minX = std::min(minX, q.corners[0].x);
        maxX = std::max(maxX, q.corners[3].x);
    }
    // Half of 1.3 is 0.65. With a width of 230 the panel is 299 wide and reaches from 10.5 to
    // 309.5 around its centre at 160.
    EXPECT_NEAR(160 - original.width * 0.65f, minX, 1e-3);
    EXPECT_NEAR(160 + original.width * 0.65f, maxX, 1e-3);
}

TEST_F(RenderTest, LabelPixelsShowTheTextInItsColoursAtTheContentScale) {
    eng::Label* label = eng::Label::createWithSystemFont("[藍]黑", "HiraKakuProN-W6", 20);
    ASSERT_NE(nullptr, label);
    label->setTextColor(eng::Color4B(0, 0, 0, 255));
    // Letters are counted from 0 and the bracket is one of them, so index 1 is the character
    // between the brackets. The others stay black.
    label->setLetterColor(1, eng::Color3B(0, 0, 255));
    label->setPosition(Vec2(160, 284));
    scene->addChild(label);
    frame();
    auto quads = renderer.of(label);
    ASSERT_EQ(1u, quads.size());
    ASSERT_NE(nullptr, quads[0].texture);
    const eng::TextureSource* text = quads[0].texture;
    // Two pixels for each point, rounded up, because a texture has a whole number of pixels.
    EXPECT_EQ(static_cast<int>(std::ceil(label->getContentSize().width * 2)), text->getPixelsWide());
    const uint8_t* pixels = text->getRGBAPixels();
    ASSERT_NE(nullptr, pixels);
    int blue = 0, black = 0;
    for (int i = 0; i < text->getPixelsWide() * text->getPixelsHigh(); ++i) {
        const uint8_t* p = pixels + i * 4;
        // Skips empty pixels and the faint edges of the letters. An empty pixel may hold zeros and
        // would otherwise be counted as black.
        if (p[3] < 128) continue;
        if (p[2] == 255 && p[0] == 0) ++blue;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++black;
    }
    // Low limits on purpose: they prove that both colours are there without depending on the exact
    // shapes of the font.
    EXPECT_GT(blue, 20);
    EXPECT_GT(black, 40);

    const uint64_t version = text->getPixelsVersion();
    // The new text must change the version on the same texture object, with no frame run in
    // between.
    label->setString("changed");
    EXPECT_NE(version, text->getPixelsVersion());
}

TEST_F(RenderTest, AForeverAnimateRestoresAtEachRoundAndFreezesOnItsFrameWhenStopped) {
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName("gauge.png");
    ASSERT_NE(nullptr, sprite);
    scene->addChild(sprite);
    eng::Animation* animation = eng::Animation::create();
    // Three frames of 0.25 s make a round of 0.75 s, or 45 runs of the frame loop.
    for (const char* name : {"button_main1_1.png", "button_main1_2.png", "button_main1_3.png"})
        ASSERT_TRUE(animation->addSpriteFrameWithName(name));
    animation->setDelayPerUnit(0.25f);
    animation->setRestoreOriginalFrame(true);
    eng::Animate* animate = eng::Animate::create(animation);
    ASSERT_NE(nullptr, animate);
    animate->setTag(3);
    sprite->runAction(eng::RepeatForever::create(animate));

    frame();
    // The first run of the loop already replaces "gauge.png" with the first frame of the
    // animation.
    EXPECT_EQ("button_main1_1.png", sprite->getResourceName());
    EXPECT_FLOAT_EQ(75, sprite->getContentSize().width);
    frames(13);   // 14 frames: just before 0.25 s
    EXPECT_EQ("button_main1_1.png", sprite->getResourceName());
    frame();      // 0.25 s
    EXPECT_EQ("button_main1_2.png", sprite->getResourceName());
    frames(15);   // 0.5 s
    EXPECT_EQ("button_main1_3.png", sprite->getResourceName());
    frames(15);   // 0.75 s: the next round
    // The restore at the end of a round and the start of the next fall into the same run of the
    // loop, so "gauge.png" does not show between rounds.
    EXPECT_EQ("button_main1_1.png", sprite->getResourceName());
    // 65 frames in all: 1.08 - 0.75 = 0.33 s into the second round, between 0.25 and 0.5 s.
    frames(20);   // 1.08 s: the second frame of the second round
    EXPECT_EQ("button_main1_2.png", sprite->getResourceName());
    sprite->stopAllActions();   // a losing horse stops where it is
    EXPECT_EQ("button_main1_2.png", sprite->getResourceName());
    EXPECT_FLOAT_EQ(75, sprite->getContentSize().width);
}

} // namespace

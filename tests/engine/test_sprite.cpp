// Sprites, nine-slice sprites and frame animations over small pictures made by the test.
#include "ActionInterval.h"
#include "Animation.h"
#include "Director.h"
#include "FileUtils.h"
#include "Image.h"
#include "Log.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TempDir.h"
#include "TextureCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using eng::Rect;
using eng::Scale9Sprite;
using eng::Size;
using eng::Sprite;
using eng::SpriteFrame;
using eng::SpriteFrameCache;
using eng::TextureCache;
using eng::Vec2;

namespace {

// Writes small pictures and a sprite sheet into a temporary folder, then checks what sprites,
// nine-slice sprites and animations make of them without running the frame loop. SetUp() points
// the file lookup at the folder and loads the sheet, so tests can ask for pictures by file name or
// by frame name. The file lookup and both caches are singletons shared by the whole program, so
// TearDown() has to empty them for the next test. Actions are started, stepped and stopped by hand
// through run(), which keeps the time under the test's control.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->reset();
        eng::FileUtils::getInstance()->setResourceRoot(root.path());
        // The pictures are written to "HD" only, so a plain name such as "pic.png" resolves to
        // "HD/pic.png".
        eng::FileUtils::getInstance()->setSearchResolutionsOrder({"HD", "moc"});
        std::filesystem::create_directories(root.file("HD"));
        std::filesystem::create_directories(root.file("moc"));
        picture("HD/pic.png", 40, 20);
        picture("HD/other.png", 10, 30);
        picture("HD/sheet.png", 64, 64);
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before the sheet is loaded below. Frame "f2.png" is the trimmed one: 12 x 12 pixels in
        // the sheet, cut from a 16 x 14 source.
        std::ofstream(root.file("HD/sheet.plist"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>"
            << frame("f1.png", "{{0,0},{20,10}}", "{20,10}") << frame("f2.png", "{{20,0},{12,12}}", "{16,14}")
            << frame("f3.png", "{{40,0},{8,8}}", "{8,8}") << frame("panel.png", "{{0,20},{30,30}}", "{30,30}")
            << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
               "<string>sheet.png</string></dict></dict></plist>\n";
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    }
    // Frames and textures go while the folder still exists: the members are destroyed only after
    // this has run.
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        eng::FileUtils::getInstance()->reset();
    }
    // Every pixel gets the colour (10,20,30,255), which a later test reads back as 0x0A141EFF. A
    // failing ASSERT_TRUE leaves only this helper, not SetUp().
    void picture(const std::string& relative, int w, int h) {
        eng::Image image;
        ASSERT_TRUE(image.initWithSize(w, h, 10, 20, 30, 255));
        ASSERT_TRUE(image.saveToFile(root.file(relative)));
    }
    // Makes one sheet entry, unrotated and with no offset. rect is the area in the sheet and
    // source the size before trimming, both in pixels and in the "{...}" notation of the file.
    static std::string frame(const std::string& name, const std::string& rect, const std::string& source) {
        return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
               "<key>sourceSize</key><string>" + source + "</string></dict>";
    }
    static SpriteFrame* cached(const char* name) { return SpriteFrameCache::getInstance()->getSpriteFrameByName(name); }

    testing_support::TempDir root;
    // Declared after root and therefore destroyed before it. Both are still there while TearDown()
    // runs.
    eng::AutoreleasePool pool;
};

// The four calls use different names because one capture collects all the log lines. With a shared
// name, an earlier message could satisfy a later check.
TEST_F(SpriteTest, MissingPicturesAndFramesGiveNullAndTheLogNamesThem) {
    eng::LogCapture capture;
    EXPECT_EQ(nullptr, Sprite::create("nothere.png"));
    EXPECT_TRUE(capture.contains("nothere.png"));
    EXPECT_EQ(nullptr, Sprite::createWithSpriteFrameName("noframe.png"));
    EXPECT_TRUE(capture.contains("noframe.png"));
    EXPECT_EQ(nullptr, Scale9Sprite::createWithSpriteFrameName("nopanel.png"));
    EXPECT_TRUE(capture.contains("nopanel.png"));
    EXPECT_EQ(nullptr, Scale9Sprite::create("nofile.png"));
    EXPECT_TRUE(capture.contains("nofile.png"));
}

TEST_F(SpriteTest, SpritesFromFilesAndFramesAreCentredAndRememberTheirName) {
    Sprite* file = Sprite::create("pic.png");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("pic.png", file->getResourceName());
    EXPECT_FALSE(file->isFromSpriteFrame());
    EXPECT_FLOAT_EQ(0.5f, file->getAnchorPoint().x);
    EXPECT_FLOAT_EQ(0.5f, file->getAnchorPoint().y);
    // The texture's pixels per point. Dividing by it keeps the expected sizes right whatever scale
    // the pictures were loaded at.
    const float s = file->getTexture()->getContentScale();
    EXPECT_FLOAT_EQ(40 / s, file->getContentSize().width);

    Sprite* framed = Sprite::createWithSpriteFrameName("f2.png");
    ASSERT_NE(nullptr, framed);
    EXPECT_EQ("f2.png", framed->getResourceName());
    EXPECT_TRUE(framed->isFromSpriteFrame());
    EXPECT_FLOAT_EQ(16 / s, framed->getContentSize().width);   // the untrimmed size
    // The drawn rectangle is the trimmed 12 pixels, while the content size above counts all 16 of
    // the source.
    EXPECT_FLOAT_EQ(12 / s, framed->getTextureRect().size.width);
    EXPECT_FLOAT_EQ(0.5f, framed->getAnchorPoint().x);
}

TEST_F(SpriteTest, HdPicturesAreMeasuredInPoints) {
    eng::Director::getInstance()->setContentScaleFactor(2.0f);
    // SetUp() loaded the sheet before the scale was changed. Both caches are emptied and the sheet
    // is read again so that the new scale applies to it.
    TextureCache::getInstance()->removeAllTextures();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    Sprite* file = Sprite::create("pic.png");
    Sprite* framed = Sprite::createWithSpriteFrameName("f1.png");
    // Put back before the first assertion that can leave the test, or a failure would hand scale 2
    // on to later tests. The sprites keep the sizes they got when created: 40 x 20 pixels are 20 x
    // 10 points.
    eng::Director::getInstance()->setContentScaleFactor(1.0f);
    ASSERT_TRUE(file && framed);
    EXPECT_FLOAT_EQ(20, file->getContentSize().width);
    EXPECT_FLOAT_EQ(10, file->getContentSize().height);
    EXPECT_FLOAT_EQ(10, framed->getContentSize().width);
    EXPECT_FLOAT_EQ(5, framed->getContentSize().height);
    // The frame still knows its size in pixels, 20, next to the 10 points of the sprite.
    EXPECT_FLOAT_EQ(20, framed->getSpriteFrame()->getRectInPixels().size.width);
}

TEST_F(SpriteTest, ASpriteWithoutTextureFillsItsRectWithItsColour) {
    Sprite* block = Sprite::create();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(nullptr, block->getTexture());
    // With no picture to measure, the rectangle alone gives the sprite its size.
    block->setTextureRect(Rect(0, 0, 320, 50));
    block->setColor(eng::Color3B(0, 0, 0));
    EXPECT_FLOAT_EQ(320, block->getContentSize().width);
    EXPECT_FLOAT_EQ(50, block->getContentSize().height);
    EXPECT_EQ("", block->getResourceName());
    EXPECT_EQ(nullptr, block->getSpriteFrame());
}

TEST_F(SpriteTest, ANewPictureKeepsPositionTagChildrenAndActions) {
    Sprite* sprite = Sprite::create("pic.png");
    ASSERT_NE(nullptr, sprite);
    sprite->setPosition(Vec2(12, 34));
    sprite->setTag(77);
    sprite->addChild(eng::Node::create(), 1, 5);
    sprite->runAction(eng::MoveBy::create(1.0f, Vec2(10, 0)));
    // Run after each way of changing the picture. The step name tells in a failure which change
    // lost a property. The running action is counted but not stepped, so the position has to stay
    // at (12,34).
    const auto check = [&](const char* step) {
        EXPECT_FLOAT_EQ(12, sprite->getPosition().x) << step;
        EXPECT_FLOAT_EQ(34, sprite->getPosition().y) << step;
        EXPECT_EQ(77, sprite->getTag()) << step;
        EXPECT_NE(nullptr, sprite->getChildByTag(5)) << step;
        EXPECT_EQ(1u, static_cast<size_t>(sprite->getNumberOfRunningActions())) << step;
    };
    Sprite* other = Sprite::create("other.png");
    sprite->setTexture(other->getTexture());
    sprite->setTextureRect(Rect(0, 0, 5, 5));
    check("texture");
    EXPECT_FLOAT_EQ(5, sprite->getContentSize().width);
    sprite->setSpriteFrame(cached("f3.png"));
    check("frame");
    EXPECT_EQ("f3.png", sprite->getResourceName());
    EXPECT_TRUE(sprite->isFrameDisplayed(cached("f3.png")));
    sprite->setSpriteFrame("no-such-frame.png");   // stays as it was
    EXPECT_EQ("f3.png", sprite->getResourceName());
}

TEST_F(SpriteTest, TextureAndRectFromAFrameOrAFileNameThePictureShown) {
    Sprite* sprite = Sprite::create("pic.png");
    ASSERT_NE(nullptr, sprite);
    // Another frame's texture and rectangle, as a screen swaps a button's picture.
    SpriteFrame* f2 = cached("f2.png");
    sprite->setTexture(f2->getTexture());
    // The frames of the sheet share one texture, so the rectangle is what identifies "f2.png". The
    // name is right only once both calls are made.
    sprite->setTextureRect(f2->getRect());
    EXPECT_EQ("f2.png", sprite->getResourceName());
    EXPECT_TRUE(sprite->isFromSpriteFrame());
    // A picture file through a temporary sprite's frame.
    Sprite* temporary = Sprite::create("other.png");
    ASSERT_NE(nullptr, temporary);
    // A sprite made from a file has a frame too, named after the file, so both kinds of picture
    // can be passed on in the same way.
    SpriteFrame* frame = temporary->getSpriteFrame();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ("other.png", frame->getName());
    sprite->setTexture(frame->getTexture());
    sprite->setTextureRect(frame->getRect());
    EXPECT_EQ("other.png", sprite->getResourceName());
    // The answer follows the picture now shown: it was true for "f2.png" and turns false with a
    // picture that is a file of its own.
    EXPECT_FALSE(sprite->isFromSpriteFrame());
    const float s = frame->getTexture()->getContentScale();
    EXPECT_FLOAT_EQ(30 / s, sprite->getContentSize().height);
}

TEST_F(SpriteTest, TexturesRemovedFromTheCacheStayWithTheSprite) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("f1.png");
    Sprite* file = Sprite::create("pic.png");
    ASSERT_TRUE(sprite && file);
    // Emptying the caches must not take the pictures from sprites that still show them.
    TextureCache::getInstance()->removeAllTextures();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    ASSERT_NE(nullptr, sprite->getTexture());
    EXPECT_EQ(64, sprite->getTexture()->getImage().getWidth());
    // (39,19) is the last pixel of the 40 x 20 picture. Its value is the fill colour of picture()
    // as red, green, blue and alpha bytes.
    EXPECT_EQ(0x0A141EFFu, file->getTexture()->getImage().getPixel(39, 19));
}

TEST_F(SpriteTest, BlendFunctionAndFlipsAreKept) {
    Sprite* sprite = Sprite::create("pic.png");
    ASSERT_NE(nullptr, sprite);
    // With these factors the sprite adds no colour of its own and what lies below is multiplied by
    // 1 - alpha, so its opaque parts erase.
    const eng::BlendFunc erase{eng::blend::ZERO, eng::blend::ONE_MINUS_SRC_ALPHA};
    sprite->setBlendFunc(erase);
    EXPECT_EQ(erase.src, sprite->getBlendFunc().src);
    EXPECT_EQ(erase.dst, sprite->getBlendFunc().dst);
    sprite->setFlippedX(true);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
}

TEST_F(SpriteTest, NineSliceSpritesReadTheirOriginalSizeAndTakeAnySize) {
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("panel.png");
    ASSERT_NE(nullptr, panel);
    const float s = cached("panel.png")->getTexture()->getContentScale();
    const Size original = panel->getOriginalSize();
    EXPECT_FLOAT_EQ(30 / s, original.width);
    EXPECT_FLOAT_EQ(original.width, panel->getContentSize().width);
    EXPECT_FLOAT_EQ(0.5f, panel->getAnchorPoint().x);
    EXPECT_EQ("panel.png", panel->getResourceName());
    EXPECT_EQ(9u, panel->computeSlices().size());

    // Without given insets the picture is cut into equal thirds: 10 of the 30 pixels for each
    // column.
    const float cap = original.width / 3;
    panel->setContentSize(Size(original.width * 1.3f, original.height * 1.5f));
    EXPECT_FLOAT_EQ(original.width * 1.3f, panel->getContentSize().width);
    for (const auto& slice : panel->computeSlices()) {
        // Picks the slices of the left column by where they start in the sheet. These keep their
        // width while the panel grows to 1.3 times its own.
        if (slice.source.origin.x == cached("panel.png")->getRect().origin.x) {
            EXPECT_FLOAT_EQ(cap, slice.destination.size.width);   // left column keeps its width
        }
        // The small margin allows for rounding when the columns are added up.
        EXPECT_LE(slice.destination.origin.x + slice.destination.size.width, original.width * 1.3f + 1e-3);
    }

    // A width of zero leaves nothing to draw, so there are no slices, but the original size can
    // still be read.
    panel->setContentSize(Size(0, original.height));
    EXPECT_FLOAT_EQ(0, panel->getContentSize().width);
    EXPECT_TRUE(panel->computeSlices().empty());
    EXPECT_FLOAT_EQ(30 / s, panel->getOriginalSize().width);

    panel->setContentSize(Size(cap, original.height));   // narrower than both caps: they shrink
    // The right edge of the slice that reaches furthest. It must equal the panel's width: the two
    // caps of 10 pixels each have to fit into 10 together.
    float widest = 0;
    for (const auto& slice : panel->computeSlices())
        widest = std::max(widest, slice.destination.origin.x + slice.destination.size.width);
    EXPECT_FLOAT_EQ(cap, widest);

    Scale9Sprite* fromFile = Scale9Sprite::create("pic.png");
    ASSERT_NE(nullptr, fromFile);
    EXPECT_FLOAT_EQ(40 / s, fromFile->getOriginalSize().width);
    EXPECT_EQ("pic.png", fromFile->getResourceName());
}

// Drives an action by hand in steps of dt seconds.
void run(eng::Action* action, float seconds, float dt = 1.0f / 60) {
    // Taking 1e-6 off the end prevents an extra step when the sum of the steps falls a little
    // short of it through rounding. For example, 0.25 s at 1/60 s takes 15 steps.
    for (float t = 0; t < seconds - 1e-6f; t += dt) action->step(dt);
}

TEST_F(SpriteTest, AnimateShowsEachFrameForItsDelayAndCanRestoreTheFirst) {
    eng::Animation* animation = eng::Animation::create();
    ASSERT_TRUE(animation->addSpriteFrameWithName("f1.png"));
    ASSERT_TRUE(animation->addSpriteFrameWithName("f2.png"));
    ASSERT_TRUE(animation->addSpriteFrameWithFile("other.png"));
    eng::LogCapture capture;
    // A missing frame is refused and logged and adds nothing: the duration below is still 3 x 0.5
    // = 1.5 s.
    EXPECT_FALSE(animation->addSpriteFrameWithName("nope.png"));
    EXPECT_TRUE(capture.contains("nope.png"));
    animation->setDelayPerUnit(0.5f);
    animation->setRestoreOriginalFrame(true);
    EXPECT_FLOAT_EQ(1.5f, animation->getDuration());

    Sprite* sprite = Sprite::createWithSpriteFrameName("f3.png");
    ASSERT_NE(nullptr, sprite);
    eng::Animate* animate = eng::Animate::create(animation);
    ASSERT_NE(nullptr, animate);
    EXPECT_FLOAT_EQ(1.5f, animate->getDuration());
    // No sprite runs this action, so the test holds its own reference while it steps the action by
    // hand, and gives it back at the end.
    animate->retain();
    animate->startWithTarget(sprite);
    run(animate, 0.25f);
    EXPECT_EQ("f1.png", sprite->getResourceName());
    run(animate, 0.5f);    // 0.75 s
    EXPECT_EQ("f2.png", sprite->getResourceName());
    run(animate, 0.5f);    // 1.25 s
    EXPECT_EQ("other.png", sprite->getResourceName());
    // 1.25 + 0.3 = 1.55 s passes the end at 1.5 s. Only a finished animation restores the first
    // picture when it is stopped.
    run(animate, 0.3f);
    EXPECT_TRUE(animate->isDone());
    animate->stop();
    EXPECT_EQ("f3.png", sprite->getResourceName());   // restored
    animate->release();
}

TEST_F(SpriteTest, AnimateStoppedBeforeItsEndKeepsItsFrameEvenWithRestore) {
    // Each frame lasts 0.1 s, so the first run stops in "f1.png" and the second in "f2.png", both
    // before the end at 0.2 s.
    for (float played : {0.05f, 0.15f}) {
        eng::Animation* animation =
            eng::Animation::createWithSpriteFrames({cached("f1.png"), cached("f2.png")}, 0.1f);
        animation->setRestoreOriginalFrame(true);
        Sprite* sprite = Sprite::createWithSpriteFrameName("f3.png");
        eng::Animate* animate = eng::Animate::create(animation);
        ASSERT_TRUE(animate && sprite);
        animate->retain();
        animate->startWithTarget(sprite);
        run(animate, played);
        // Copied before stop(), which must leave this picture in place although restoring is
        // switched on.
        const std::string shown = sprite->getResourceName();
        EXPECT_NE("f3.png", shown);
        EXPECT_FALSE(animate->isDone());
        animate->stop();
        EXPECT_EQ(shown, sprite->getResourceName()) << played;
        animate->release();
    }
}

TEST_F(SpriteTest, AnimateWithoutRestoreKeepsTheLastFrame) {
    eng::Animation* animation = eng::Animation::createWithSpriteFrames({cached("f1.png"), cached("f2.png")}, 0.1f);
    Sprite* sprite = Sprite::createWithSpriteFrameName("f3.png");
    eng::Animate* animate = eng::Animate::create(animation);
    ASSERT_TRUE(animate && sprite);
    animate->retain();
    animate->startWithTarget(sprite);
    run(animate, 0.25f);
    EXPECT_TRUE(animate->isDone());
    animate->stop();
    EXPECT_EQ("f2.png", sprite->getResourceName());
    animate->release();
    eng::LogCapture capture;
    // An animation without frames has nothing to show, so no action is made from it.
    EXPECT_EQ(nullptr, eng::Animate::create(eng::Animation::create()));
}

} // namespace

namespace {

TEST_F(SpriteTest, AnimationLoopsPlayTheFramesAgain) {
    eng::Animation* animation =
        eng::Animation::createWithSpriteFrames({cached("f1.png"), cached("f2.png")}, 0.25f, 2);
    Sprite* sprite = Sprite::createWithSpriteFrameName("f3.png");
    eng::Animate* animate = eng::Animate::create(animation);
    ASSERT_TRUE(animate && sprite);
    EXPECT_FLOAT_EQ(1.0f, animate->getDuration());
    animate->retain();
    animate->startWithTarget(sprite);
    // The seconds are added to the time already played. The checks fall at 0.1, 0.3, 0.55, 0.8 and
    // 1.1 s, away from the moments when the frame changes. The last is past the end and still
    // shows "f2.png".
    const struct {
        float seconds;
        const char* frame;
    } steps[] = {{0.1f, "f1.png"}, {0.2f, "f2.png"}, {0.25f, "f1.png"}, {0.25f, "f2.png"}, {0.3f, "f2.png"}};
    for (const auto& s : steps) {
        run(animate, s.seconds, 0.05f);
        EXPECT_EQ(s.frame, sprite->getResourceName()) << animate->getElapsed();
    }
    EXPECT_TRUE(animate->isDone());
    animate->stop();
    animate->release();
}

} // namespace

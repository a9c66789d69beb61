// Texture cache and sprite-frame cache: loading, lookup, removal, and textures that outlive the cache.
#include "FileUtils.h"
#include "Image.h"
#include "Log.h"
#include "SpriteFrameCache.h"
#include "TempDir.h"
#include "TextureCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using eng::Rect;
using eng::SpriteFrame;
using eng::SpriteFrameCache;
using eng::Texture2D;
using eng::TextureCache;

namespace {

// Both caches and the file utilities are single shared instances, so the fixture gives them a
// fresh temporary resource root and empties them again afterwards. Without that, a name such as
// a.png loaded by one test could still answer in the next, from a folder that is gone.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->reset();
        eng::FileUtils::getInstance()->setResourceRoot(root.path());
        // The order matters to the tests: a picture present in both folders must come from HD, and
        // one missing there is looked for in moc.
        eng::FileUtils::getInstance()->setSearchResolutionsOrder({"HD", "moc"});
        std::filesystem::create_directories(root.file("HD"));
        std::filesystem::create_directories(root.file("moc"));
    }
    void TearDown() override {
        // Tests may leave loaded sheets and pictures behind; clearing here also runs when an
        // ASSERT ended the test early.
        frames()->removeSpriteFrames();
        textures()->removeAllTextures();
        eng::FileUtils::getInstance()->reset();
    }
    static TextureCache* textures() { return TextureCache::getInstance(); }
    static SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }

    // Fills the picture with one colour, which getPixel packs as red, green, blue, alpha: 200,
    // 100, 50, 255 is C8, 64, 32, FF, hence the 0xC86432FF checked below. A failed ASSERT in here
    // returns from this helper only; the calling test is marked failed but runs on.
    void picture(const std::string& relative, int w, int h) {
        eng::Image image;
        ASSERT_TRUE(image.initWithSize(w, h, 200, 100, 50, 255));
        ASSERT_TRUE(image.saveToFile(root.file(relative)));
    }
    // Binary mode keeps the line ends as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before a loader opens it.
    void text(const std::string& relative, const std::string& content) {
        std::ofstream(root.file(relative), std::ios::binary) << content;
    }
    // The body goes inside the top-level dict unescaped, so callers must pass finished key and
    // value elements.
    static std::string plist(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
               "</dict>\n</plist>\n";
    }
    // Builds one frame entry in the layout that goes with the format number 2 written by sheet().
    // Rectangles are texts of the form {{x,y},{w,h}}, offsets and sizes {x,y}, all in pixels of
    // the sheet's picture.
    static std::string frame2(const std::string& name, const std::string& rect, const std::string& offset,
                              const std::string& source, bool rotated) {
        return "<key>" + name + "</key><dict><key>frame</key><string>" + rect + "</string><key>offset</key><string>" +
               offset + "</string><key>rotated</key>" + (rotated ? "<true/>" : "<false/>") +
               "<key>sourceSize</key><string>" + source + "</string></dict>";
    }
    // The frame entries are simply joined, so several frame2() results can be added together. The
    // texture name is stored without a folder, such as a.png for HD/a.png, which leaves finding
    // the picture to the loader.
    void sheet(const std::string& relative, const std::string& texture, const std::string& frameDicts) {
        text(relative, plist("<key>frames</key><dict>" + frameDicts +
                             "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                             "<key>textureFileName</key><string>" + texture + "</string></dict>"));
    }

    // Sheets <first>.plist and <second>.plist, each with a frame of its own, 4 pixels wide, and both with
    // the frame `shared`: 4 pixels wide in the first, 2 in the second.
    void twoSheetsSharing(const std::string& first, const std::string& firstOwn, const std::string& second,
                          const std::string& secondOwn, const std::string& shared) {
        // 16 by 16 is large enough for the rectangles below, the farthest of which ends at x = 8 +
        // 2 = 10.
        picture("HD/" + first + ".png", 16, 16);
        picture("HD/" + second + ".png", 16, 16);
        sheet("HD/" + first + ".plist", first + ".png",
              frame2(firstOwn, "{{0,0},{4,4}}", "{0,0}", "{4,4}", false) +
                  frame2(shared, "{{4,0},{4,4}}", "{0,0}", "{4,4}", false));
        // The different width of the repeated frame is what lets a test tell which sheet currently
        // supplies it: 4 means the first, 2 the second.
        sheet("HD/" + second + ".plist", second + ".png",
              frame2(secondOwn, "{{0,0},{4,4}}", "{0,0}", "{4,4}", false) +
                  frame2(shared, "{{8,0},{2,2}}", "{0,0}", "{2,2}", false));
    }

    // As a member it is created before SetUp and destroyed after TearDown, so the files are there
    // for as long as the caches may refer to them.
    testing_support::TempDir root;
};

TEST_F(CacheTest, MissingPictureGivesNullAndTheLogNamesIt) {
    // This file is found by name, so its failure comes from the content, while nothere.png fails
    // in the search already.
    text("HD/notapng.png", "plain text");
    eng::LogCapture capture;
    EXPECT_EQ(nullptr, textures()->addImage("nothere.png"));
    EXPECT_TRUE(capture.contains("nothere.png"));
    EXPECT_EQ(nullptr, textures()->addImage("notapng.png"));
    EXPECT_TRUE(capture.contains("notapng.png"));
    // A failed load must leave no empty entry behind in the cache.
    EXPECT_EQ(0u, textures()->getTextureCount());
}

TEST_F(CacheTest, PicturesAreFoundInSearchOrderAndCachedOnce) {
    // a.png exists in the second folder alone, so finding it shows that the search goes on after
    // HD. Its sides differ, so a swapped width and height would show.
    picture("moc/a.png", 4, 6);
    picture("HD/b.png", 2, 2);
    picture("moc/b.png", 8, 8);
    Texture2D* a = textures()->addImage("a.png");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, textures()->addImage("a.png"));
    EXPECT_EQ(a, textures()->getTextureForKey("a.png"));
    // The short name and the full path of the file it resolved to must lead to the same cached
    // texture.
    EXPECT_EQ(a, textures()->getTextureForKey(root.file("moc/a.png")));
    EXPECT_EQ(4, a->getPixelsWide());
    EXPECT_EQ(6, a->getPixelsHigh());
    // b.png lies in both folders with different sizes, 2 in HD and 8 in moc, so the width tells
    // which file was taken.
    Texture2D* b = textures()->addImage("b.png");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(2, b->getPixelsWide());   // "HD" comes before "moc"
    // Three addImage calls but two entries, because the repeated a.png was answered from the
    // cache.
    EXPECT_EQ(2u, textures()->getTextureCount());
}

TEST_F(CacheTest, PixelsAreDecodedOnFirstUse) {
    picture("HD/a.png", 3, 3);
    Texture2D* a = textures()->addImage("a.png");
    ASSERT_NE(nullptr, a);
    // This has to be asked before getImage(), since that call is what triggers the decoding.
    EXPECT_FALSE(a->isDecoded());
    EXPECT_EQ(0xC86432FFu, a->getImage().getPixel(1, 1));
    EXPECT_TRUE(a->isDecoded());
}

TEST_F(CacheTest, RemovingTexturesKeepsThoseStillInUse) {
    picture("HD/a.png", 4, 4);
    picture("HD/b.png", 4, 4);
    picture("HD/c.png", 4, 4);
    // The frame is made from a file name and keeps its own hold on the texture, which is what the
    // removals below put to the test.
    SpriteFrame* frame = SpriteFrame::create("a.png", Rect(0, 0, 4, 4));
    ASSERT_NE(nullptr, frame);
    // The test takes a reference of its own on the frame, and on b below, and gives both back at
    // the end. c.png gets none, so it serves as the picture nobody uses.
    frame->retain();
    Texture2D* b = textures()->addImage("b.png");
    b->retain();
    textures()->addImage("c.png");

    textures()->removeTextureForKey("a.png");
    EXPECT_EQ(nullptr, textures()->getTextureForKey("a.png"));
    // Removal by pointer has to drop the entry found under the name as well.
    textures()->removeTexture(b);
    EXPECT_EQ(nullptr, textures()->getTextureForKey("b.png"));
    // Of the three pictures, c.png is the one left.
    EXPECT_EQ(1u, textures()->getTextureCount());
    textures()->removeAllTextures();
    EXPECT_EQ(0u, textures()->getTextureCount());

    ASSERT_NE(nullptr, frame->getTexture());
    // The pixels are first asked for after the cache was emptied, so decoding on first use must
    // work for a texture the cache no longer knows.
    EXPECT_EQ(0xC86432FFu, frame->getTexture()->getImage().getPixel(2, 2));
    EXPECT_EQ(0xC86432FFu, b->getImage().getPixel(0, 0));
    // Loading again makes a new cached texture; the old one lives on in the frame.
    Texture2D* again = textures()->addImage("a.png");
    ASSERT_NE(nullptr, again);
    // The old texture is still alive in the frame, so a new one cannot sit at the same address;
    // different pointers therefore prove a new load.
    EXPECT_NE(frame->getTexture(), again);
    frame->release();
    b->release();
}

TEST_F(CacheTest, SheetFramesCarryRectOffsetOriginalSizeAndRotation) {
    picture("HD/sheet.png", 64, 32);
    // The values of two.png differ between fields, with a rectangle of 8 by 12 and an original
    // size of 12 by 16, so a mix-up of the two or of their sides would fail below.
    sheet("HD/sheet.plist", "sheet.png",
          frame2("one.png", "{{0,0},{20,10}}", "{0,0}", "{20,10}", false) +
              frame2("two.png", "{{22,2},{8,12}}", "{1,-2}", "{12,16}", true));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("sheet.plist"));
    SpriteFrame* two = frames()->getSpriteFrameByName("two.png");
    ASSERT_NE(nullptr, two);
    // The sheet gives pixels while these getters answer in points, so expected values are divided
    // by the texture's scale. At a scale of 2, for example, x = 22 would read 11.
    const float s = two->getTexture()->getContentScale();
    EXPECT_FLOAT_EQ(22 / s, two->getRect().origin.x);
    EXPECT_FLOAT_EQ(2 / s, two->getRect().origin.y);
    // Although the frame is rotated, its width and height come back in the order the sheet lists
    // them, not exchanged.
    EXPECT_FLOAT_EQ(8 / s, two->getRect().size.width);
    EXPECT_FLOAT_EQ(12 / s, two->getRect().size.height);
    EXPECT_FLOAT_EQ(1 / s, two->getOffset().x);
    EXPECT_FLOAT_EQ(-2 / s, two->getOffset().y);
    EXPECT_FLOAT_EQ(12 / s, two->getOriginalSize().width);
    EXPECT_FLOAT_EQ(16 / s, two->getOriginalSize().height);
    EXPECT_TRUE(two->isRotated());
    EXPECT_EQ("two.png", two->getName());
    SpriteFrame* one = frames()->getSpriteFrameByName("one.png");
    ASSERT_NE(nullptr, one);
    EXPECT_FALSE(one->isRotated());
    // Frames of one sheet share a single texture object instead of loading the picture again.
    EXPECT_EQ(one->getTexture(), two->getTexture());
    EXPECT_EQ(nullptr, frames()->getSpriteFrameByName("three.png"));
}

TEST_F(CacheTest, OtherSheetFormatsAreRead) {
    picture("HD/s0.png", 32, 32);
    picture("HD/s3.png", 32, 32);
    // Format 0 spells out each number under its own key instead of using texts in braces, and this
    // sheet names no texture at all.
    text("HD/s0.plist", plist("<key>frames</key><dict><key>old.png</key><dict><key>x</key><integer>2</integer>"
                              "<key>y</key><integer>4</integer><key>width</key><integer>6</integer>"
                              "<key>height</key><integer>8</integer><key>offsetX</key><real>0</real>"
                              "<key>offsetY</key><real>0</real><key>originalWidth</key><integer>6</integer>"
                              "<key>originalHeight</key><integer>8</integer></dict></dict>"
                              "<key>metadata</key><dict><key>format</key><integer>0</integer></dict>"));
    // Format 3 has other key names again and allows aliases, further names under which the same
    // frame can be fetched.
    text("HD/s3.plist",
         plist("<key>frames</key><dict><key>new.png</key><dict><key>aliases</key><array><string>alias.png</string>"
               "</array><key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>{10,12}</string>"
               "<key>spriteSourceSize</key><string>{10,12}</string><key>textureRect</key>"
               "<string>{{1,2},{10,12}}</string><key>textureRotated</key><false/></dict></dict>"
               "<key>metadata</key><dict><key>format</key><integer>3</integer><key>textureFileName</key>"
               "<string>s3.png</string></dict>"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("s0.plist"));   // texture named after the sheet
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("s3.plist"));
    SpriteFrame* old = frames()->getSpriteFrameByName("old.png");
    ASSERT_NE(nullptr, old);
    // Pixel rectangles are compared here, so no content scale comes into it.
    EXPECT_FLOAT_EQ(8, old->getRectInPixels().size.height);
    EXPECT_FLOAT_EQ(2, old->getRectInPixels().origin.x);
    ASSERT_NE(nullptr, frames()->getSpriteFrameByName("new.png"));
    ASSERT_NE(nullptr, frames()->getSpriteFrameByName("alias.png"));
    EXPECT_FLOAT_EQ(12, frames()->getSpriteFrameByName("alias.png")->getRectInPixels().size.height);
    // Unloading must take the aliases along with the real names; otherwise alias.png would stay
    // behind.
    frames()->removeSpriteFramesFromFile("s3.plist");
    EXPECT_EQ(nullptr, frames()->getSpriteFrameByName("alias.png"));
}

TEST_F(CacheTest, RemovingASheetRemovesOnlyItsOwnFrames) {
    twoSheetsSharing("a", "a1.png", "b", "b1.png", "shared.png");
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("a.plist"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("a.plist"));   // a second load changes nothing
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("b.plist"));
    // The two sheets list four frames, but shared.png is one name, which leaves a1.png, b1.png and
    // shared.png.
    EXPECT_EQ(3u, frames()->getSpriteFrameCount());
    EXPECT_TRUE(frames()->isSpriteFramesWithFileLoaded("a.plist"));

    SpriteFrame* kept = frames()->getSpriteFrameByName("a1.png");
    // Taken before the sheet goes, since the cache may hold the last other reference to the frame.
    kept->retain();
    frames()->removeSpriteFramesFromFile("a.plist");
    EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded("a.plist"));
    EXPECT_EQ(nullptr, frames()->getSpriteFrameByName("a1.png"));
    ASSERT_NE(nullptr, frames()->getSpriteFrameByName("shared.png"));   // b's copy replaced a's
    // Width 2 is that of b's frame, so removing a has not touched the entry that b took over.
    EXPECT_FLOAT_EQ(2, frames()->getSpriteFrameByName("shared.png")->getRectInPixels().size.width);
    EXPECT_NE(nullptr, frames()->getSpriteFrameByName("b1.png"));

    // The whole texture cache emptied as well: the frame still in use keeps its texture.
    textures()->removeAllTextures();
    ASSERT_NE(nullptr, kept->getTexture());
    // 16 is the width of the whole picture, not of the 4 pixel frame, and it is read after both
    // caches let go.
    EXPECT_EQ(16, kept->getTexture()->getImage().getWidth());
    kept->release();

    // And the sheet can be loaded again.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("a.plist"));
    // Unloading has to clear the loaded mark too, or this second load would be skipped and a1.png
    // would stay missing.
    EXPECT_NE(nullptr, frames()->getSpriteFrameByName("a1.png"));
}

TEST_F(CacheTest, UnloadingAScreenSheetGivesARepeatedNameBackToTheSharedSheet) {
    twoSheetsSharing("shared", "popup.png", "screen", "reel.png", "arrow_up.png");
    // Gives -1 for an unknown name, a width no frame here has, so one call can check both presence
    // and which sheet's frame is showing.
    auto width = [](const char* name) {
        SpriteFrame* f = frames()->getSpriteFrameByName(name);
        return f ? f->getRectInPixels().size.width : -1.0f;
    };
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("shared.plist"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("screen.plist"));
    EXPECT_FLOAT_EQ(2, width("arrow_up.png"));   // the later sheet shows its own while it is loaded
    // popup.png, reel.png and arrow_up.png: a name held by two sheets counts once.
    EXPECT_EQ(3u, frames()->getSpriteFrameCount());

    // The later sheet covered the earlier frame without discarding it, so taking it away uncovers
    // the width of 4.
    frames()->removeSpriteFramesFromFile("screen.plist");
    EXPECT_FLOAT_EQ(4, width("arrow_up.png"));   // the shared sheet's frame again
    EXPECT_EQ("arrow_up.png", frames()->getSpriteFrameByName("arrow_up.png")->getName());
    EXPECT_EQ(-1, width("reel.png"));
    EXPECT_TRUE(frames()->isSpriteFramesWithFileLoaded("shared.plist"));
    // popup.png and arrow_up.png remain.
    EXPECT_EQ(2u, frames()->getSpriteFrameCount());
    frames()->removeSpriteFramesFromFile("screen.plist");   // twice: nothing more goes
    EXPECT_FLOAT_EQ(4, width("arrow_up.png"));

    // Unloading the sheet below leaves the one on top; unloading both removes the name.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("screen.plist"));
    // Now the covered sheet goes first. Its arrow_up.png must vanish from underneath, so that it
    // cannot return when the screen's sheet is unloaded later.
    frames()->removeSpriteFramesFromFile("shared.plist");
    EXPECT_FLOAT_EQ(2, width("arrow_up.png"));
    EXPECT_EQ(-1, width("popup.png"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("shared.plist"));   // now above the screen's
    // The order of loading decides which frame shows, not the sheet's name: screen was loaded
    // before shared this time, so 4 covers 2.
    EXPECT_FLOAT_EQ(4, width("arrow_up.png"));
    frames()->removeSpriteFramesFromFile("shared.plist");
    EXPECT_FLOAT_EQ(2, width("arrow_up.png"));
    frames()->removeSpriteFramesFromFile("screen.plist");
    EXPECT_EQ(-1, width("arrow_up.png"));
    EXPECT_EQ(0u, frames()->getSpriteFrameCount());

    // A frame added by hand replaces the sheets' and outlives them.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("shared.plist"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("screen.plist"));
    // A clone is a separate object from any sheet's frame, so the pointer comparison at the end
    // can identify it.
    SpriteFrame* own = frames()->getSpriteFrameByName("popup.png")->clone();
    frames()->addSpriteFrame(own, "arrow_up.png");
    frames()->removeSpriteFramesFromFile("screen.plist");
    frames()->removeSpriteFramesFromFile("shared.plist");
    // Neither unload may remove this entry, since it belongs to no sheet, even though both sheets
    // list the same name.
    EXPECT_EQ(own, frames()->getSpriteFrameByName("arrow_up.png"));
    EXPECT_EQ(1u, frames()->getSpriteFrameCount());
}

TEST_F(CacheTest, BrokenSheetsFailWithTheirNameInTheLog) {
    picture("HD/ok.png", 8, 8);
    // The sheet itself is well formed, but the picture it names does not exist.
    sheet("HD/notexture.plist", "gone.png", frame2("x.png", "{{0,0},{4,4}}", "{0,0}", "{4,4}", false));
    // A readable plist without a frames entry is refused as well, not taken for an empty sheet.
    text("HD/noframes.plist", plist("<key>metadata</key><dict></dict>"));
    eng::LogCapture capture;
    EXPECT_FALSE(frames()->addSpriteFramesWithFile("nosheet.plist"));
    EXPECT_TRUE(capture.contains("nosheet.plist"));
    EXPECT_FALSE(frames()->addSpriteFramesWithFile("notexture.plist"));
    // For a missing texture the log has to name the picture, as that is the file to look for.
    EXPECT_TRUE(capture.contains("gone.png"));
    EXPECT_FALSE(frames()->addSpriteFramesWithFile("noframes.plist"));
    EXPECT_TRUE(capture.contains("noframes.plist"));
    EXPECT_EQ(0u, frames()->getSpriteFrameCount());
    // A failed sheet must not count as loaded, or a later attempt could be passed over.
    EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded("notexture.plist"));
}

} // namespace

// The stand-in assets the build generates from Resources/assets-manifest.txt: every entry exists in
// the folder the game searches, and loads through the engine's caches with the listed size.
#include "FileUtils.h"
#include "Log.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// One manifest name after its braces are expanded, so one line can give several entries. Values
// the line's kind doesn't carry keep their defaults: a frame has no folder, and only a particle
// has a duration. Sizes are in pixels.
struct Entry {
    std::string kind, folder, name;
    int width = 0, height = 0;
    double duration = 0;
    std::string sheet;   // for frames
};

// Expands the leftmost brace group and calls itself for the rest of the name, so groups multiply
// and the left one changes slowest: "a{1..2}b{1..2}" gives a1b1, a1b2, a2b1, a2b2. A number after
// a colon pads with zeros: "a{8..10:2}" gives a08, a09, a10. A range that runs downwards gives no
// names at all.
std::vector<std::string> expand(const std::string& name) {
    const size_t open = name.find('{');
    if (open == std::string::npos) return {name};
    const size_t close = name.find('}', open);
    int from = 0, to = 0, width = 0;
    const std::string inner = name.substr(open + 1, close - open - 1);
    // The scan returns 2 for "1..4" and 3 for "1..4:2"; without the colon part the width stays 0,
    // which pads nothing. A group that is no range leaves the whole name as it stands, later
    // groups included.
    if (std::sscanf(inner.c_str(), "%d..%d:%d", &from, &to, &width) < 2) return {name};
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*d", width, n);
        // An empty rest expands to one empty string, not to an empty list, so a name that ends
        // with its group still gets its entries.
        for (const std::string& rest : expand(name.substr(close + 1))) out.push_back(name.substr(0, open) + number + rest);
    }
    return out;
}

// Keeps the entries in file order, which the tests need: a frame belongs to the last sheet line
// above it.
std::vector<Entry> readManifest() {
    std::ifstream in(std::string(DEBTGAME_SOURCE_DIR) + "/Resources/assets-manifest.txt");
    EXPECT_TRUE(in.good());
    std::vector<Entry> entries;
    std::string line, sheet;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line. Blank and comment-only
        // lines then fail to yield a kind and are skipped below.
        line = line.substr(0, line.find('#'));
        std::istringstream w(line);
        Entry e;
        if (!(w >> e.kind) || e.kind == "caption" || e.kind == "look") continue;   // how they are drawn
        std::string name;
        if (e.kind == "frame") w >> name >> e.width >> e.height;
        else if (e.kind == "picture") w >> e.folder >> name >> e.width >> e.height;
        else if (e.kind == "particle") w >> e.folder >> name >> e.duration;
        else w >> e.folder >> name;
        for (const std::string& n : expand(name)) {
            e.name = n;
            // The sheet name outlives its line and is handed to the entries that follow, until the
            // next sheet line replaces it.
            if (e.kind == "sheet") sheet = n;
            e.sheet = sheet;
            entries.push_back(e);
        }
    }
    return entries;
}

// Points the shared file lookup at the generated folder and reads the manifest afresh for each
// test. The lookup and both caches are singletons, so whatever a test loads has to be undone in
// TearDown.
class GeneratedAssets : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils().reset();
        FileUtils().setResourceRoot(DEBTGAME_RESOURCES_DIR);
        FileUtils().setSearchResolutionsOrder({"HD", "moc", "sound/bgm", "sound/se", "particle"});
        entries = readManifest();
    }
    void TearDown() override {
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
        FileUtils().reset();
    }
    // Inside the fixture this function hides the class of the same name, so the type itself has to
    // be written eng::FileUtils.
    static eng::FileUtils& FileUtils() { return *eng::FileUtils::getInstance(); }
    std::vector<Entry> entries;
};

// Walks the manifest in order, because a frame can only be found in the cache once its sheet has
// been loaded. The minimum count keeps an empty or unread manifest from passing with nothing
// checked.
TEST_F(GeneratedAssets, EveryEntryOfTheManifestLoadsWithItsSize) {
    ASSERT_GT(entries.size(), 50u);
    auto* frames = eng::SpriteFrameCache::getInstance();
    auto* textures = eng::TextureCache::getInstance();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.kind + " " + e.name);
        if (e.kind == "sheet") {
            // Comparing the full path shows more than that the name is found: a file of the same
            // name in another search folder would fail here.
            EXPECT_EQ(DEBTGAME_RESOURCES_DIR "/" + e.folder + "/" + e.name, FileUtils().fullPathForFilename(e.name));
            EXPECT_TRUE(frames->addSpriteFramesWithFile(e.name));
        } else if (e.kind == "frame") {
            eng::SpriteFrame* frame = frames->getSpriteFrameByName(e.name);
            ASSERT_NE(nullptr, frame);
            // The manifest lists pixels, while the frame's sizes are divided by the texture's
            // content scale: 100 pixels at scale 2 must read as 50.
            const float s = frame->getTexture()->getContentScale();
            EXPECT_FLOAT_EQ(e.width / s, frame->getRect().size.width);
            EXPECT_FLOAT_EQ(e.height / s, frame->getOriginalSize().height);
            const eng::Rect px = frame->getRectInPixels();
            // The frame's right and bottom edges may touch the sheet's edges but not pass them.
            EXPECT_LE(px.origin.x + px.size.width, frame->getTexture()->getPixelsWide());
            EXPECT_LE(px.origin.y + px.size.height, frame->getTexture()->getPixelsHigh());
        } else if (e.kind == "picture") {
            eng::Texture2D* texture = textures->addImage(e.name);
            ASSERT_NE(nullptr, texture);
            EXPECT_EQ(e.width, texture->getPixelsWide());
            EXPECT_EQ(e.height, texture->getPixelsHigh());
            // Four bytes for each pixel. The cast makes the product a size_t from its first step,
            // matching the type of size().
            EXPECT_EQ(static_cast<size_t>(e.width) * e.height * 4, texture->getImage().getData().size());
            // opaque at the top (backgrounds, panels with a hole) or in the middle (figures stand on clear ground)
            const eng::Image& image = texture->getImage();
            EXPECT_TRUE((image.getPixel(e.width / 2, 0) & 0xFF) == 255u || (image.getPixel(e.width / 2, e.height / 2) & 0xFF) == 255u);
        } else if (e.kind == "particle") {
            const std::string path = FileUtils().fullPathForFilename(e.name);
            EXPECT_EQ(DEBTGAME_RESOURCES_DIR "/" + e.folder + "/" + e.name, path);
            const eng::ValueMap particle = FileUtils().getValueMapFromFile(path);
            // Stops the test when the key is absent, so that the lookup below has a value to read.
            ASSERT_TRUE(particle.count("duration"));
            EXPECT_DOUBLE_EQ(e.duration, particle.at("duration").asDouble());
            EXPECT_TRUE(particle.count("maxParticles"));
        } else if (e.kind == "sound") {
            const std::string path = FileUtils().fullPathForFilename(e.name);
            EXPECT_EQ(DEBTGAME_RESOURCES_DIR "/" + e.folder + "/" + e.name, path);
            const eng::Data data = FileUtils().getDataFromFile(path);
            ASSERT_GE(data.size(), 4u);
            // The first two bytes must already be the frame header, so a sound file that opens
            // with a tag would fail. The size check above keeps both reads in range.
            EXPECT_EQ(0xFF, data[0]);   // an MPEG audio frame
            EXPECT_EQ(0xFB, data[1]);
        } else {
            // The reader passes on any first word it doesn't know, so a mistyped kind in the
            // manifest shows up here.
            ADD_FAILURE() << "unknown kind";
        }
    }
}

TEST_F(GeneratedAssets, SheetTexturesShowTheirFramesInColour) {
    auto* frames = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames->addSpriteFramesWithFile("pre_parts.plist"));
    eng::SpriteFrame* popup = frames->getSpriteFrameByName("pre_popup.png");
    ASSERT_NE(nullptr, popup);
    const eng::Rect px = popup->getRectInPixels();
    const eng::Image& image = popup->getTexture()->getImage();
    // Samples 20 pixels in from the frame's corner, in sheet coordinates. The low byte is alpha
    // and the upper three are colour, so a solid black inside would fail the second check.
    const uint32_t inside = image.getPixel(static_cast<int>(px.origin.x + 20), static_cast<int>(px.origin.y + 20));
    EXPECT_EQ(255u, inside & 0xFF);
    EXPECT_NE(0u, inside >> 8);
}

TEST_F(GeneratedAssets, TheLoadingScreenFindsEverySheetItLoads) {
    std::set<std::string> sheets;
    for (const Entry& e : entries)
        if (e.kind == "sheet") sheets.insert(e.name);
    // A fixed list, compared with the manifest's names alone; the files behind them are loaded in
    // EveryEntryOfTheManifestLoadsWithItsSize.
    const char* loaded[] = {"pre_parts.plist", "parts1.plist", "oyaji1.plist", "items1.plist", "parts2.plist",
                            "ending1.plist", "parts3.plist", "parts4.plist", "parts5.plist", "visitor1.plist",
                            "parts6.plist", "hensai1.plist", "hensai2.plist", "keiba1.plist",
                            "kyaba_goods1.plist", "slot1.plist", "kyaba_cutin1.plist", "kyaba_cutin2.plist",
                            "job_wife1.plist", "job_wife7.plist", "cutin1.plist", "cutin4.plist"};
    for (const char* name : loaded) EXPECT_TRUE(sheets.count(name)) << name;
}

// A screen's sheet that repeated a frame name of a shared sheet would show its own picture under that
// name in every screen while it is loaded: every frame name belongs to one sheet.
TEST_F(GeneratedAssets, FramesAreUniqueAcrossSheets) {
    std::map<std::string, std::string> sheetOf;
    for (const Entry& e : entries) {
        if (e.kind != "frame") continue;
        // When the name is already there, emplace leaves the old pair in place and returns it, so
        // the message can name the sheet that had the frame first. A name repeated within one
        // sheet fails too.
        auto placed = sheetOf.emplace(e.name, e.sheet);
        EXPECT_TRUE(placed.second) << "frame " << e.name << " of " << e.sheet << " is already a frame of "
                                   << placed.first->second;
    }
}

TEST_F(GeneratedAssets, TheFontMapIsPackaged) {
    EXPECT_TRUE(FileUtils().isFileExist(DEBTGAME_RESOURCES_DIR "/fonts.txt"));
}

} // namespace

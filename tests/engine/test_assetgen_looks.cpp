// The stand-in generator on small manifests of its own: the look each picture gets from its name or
// from the manifest's "caption" and "look" lines, and the lines it refuses.
#include "Font.h"
#include "Image.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef DEBTGAME_ASSETGEN_PROGRAM

namespace {

class AssetgenLooks : public ::testing::Test {
protected:
    // Runs the generator with the label and CJK fonts; its exit code, its messages in `err`.
    int generate(const std::string& manifest) {
        {
            std::ofstream out(dir.file("manifest.txt"));
            out << manifest;
        }
        eng::FontLibrary& fonts = eng::FontLibrary::getInstance();
        fonts.reset();
        fonts.addFolder("/usr/share/fonts");
        const std::string latin = fonts.resolveFontFile("LiberationSans-Bold.ttf");
        const std::string cjk = fonts.resolveFontFile("wqy-microhei.ttc");
        fonts.reset();
        const std::string command = std::string("'") + DEBTGAME_ASSETGEN_PROGRAM + "' --manifest '" +
                                    dir.file("manifest.txt") + "' --out '" + dir.file("out") + "' --font '" + latin +
                                    "' --fallback-font '" + cjk + "' >/dev/null 2>'" + dir.file("err") + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(dir.file("err"));
        std::ostringstream text;
        text << in.rdbuf();
        err = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    eng::Image picture(const std::string& name) {
        eng::Image image;
        EXPECT_TRUE(image.initWithImageFile(dir.file("out/HD/" + name))) << name;
        return image;
    }
    static int alpha(const eng::Image& image, int x, int y) { return image.getPixel(x, y) & 0xFF; }
    static bool whiteish(uint32_t p) { return (p >> 24) > 235 && ((p >> 16) & 0xFF) > 235 && ((p >> 8) & 0xFF) > 235; }
    static int whiteIn(const eng::Image& image, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += whiteish(image.getPixel(x, y)) && alpha(image, x, y) == 255;
        return n;
    }
    static std::vector<uint32_t> grid(const eng::Image& image) {
        std::vector<uint32_t> g;
        for (int i = 1; i <= 7; ++i)
            for (int j = 1; j <= 7; ++j) g.push_back(image.getPixel(image.getWidth() * i / 8, image.getHeight() * j / 8));
        return g;
    }
    testing_support::TempDir dir;
    std::string err;
};

TEST_F(AssetgenLooks, NamesAndLinesGiveEachPictureItsLook) {
    ASSERT_EQ(0, generate("picture HD thing.png 120 60\n"
                          "picture HD button_go.png 200 80\n"
                          "picture HD button_other.png 200 80\n"
                          "picture HD ok.png 200 80\n"
                          "picture HD my_popup.png 200 120\n"
                          "picture HD town_bg.png 100 300\n"
                          "picture HD hero_{1..2}.png 120 200\n"
                          "picture HD mark{1..4}.png 60 60\n"
                          "caption button_go.png 出發\n"
                          "caption ok.png 確定   \n"
                          "look hero_*.png figure 英雄$1\n"
                          "look mark?.png symbol\n"
                          "look mark4.png plain\n"))
        << err;
    // Not named by any line, nor by a pattern: a flat card inside its border, without any text.
    const eng::Image thing = picture("thing.png");
    EXPECT_EQ(255, alpha(thing, 0, 0));
    std::set<uint32_t> card;
    for (int y = 1; y < 59; ++y)
        for (int x = 1; x < 119; ++x) card.insert(thing.getPixel(x, y));
    EXPECT_EQ(1u, card.size());
    EXPECT_NE(thing.getPixel(0, 30), thing.getPixel(5, 30));   // its border

    // Buttons: rounded (clear corners), their caption in white; a caption makes one of any name.
    for (const char* name : {"button_go.png", "button_other.png", "ok.png"}) {
        SCOPED_TRACE(name);
        const eng::Image button = picture(name);
        EXPECT_EQ(0, alpha(button, 0, 0));
        EXPECT_EQ(255, alpha(button, 100, 70));
        EXPECT_GT(whiteIn(button, 40, 20, 160, 60), 60);
    }
    EXPECT_NE(grid(picture("button_go.png")), grid(picture("button_other.png")));
    EXPECT_NE(grid(picture("button_go.png")), grid(picture("ok.png")));

    // A popup by its name: a clean panel, the same all across its inside so that stretching keeps it.
    const eng::Image popup = picture("my_popup.png");
    std::set<uint32_t> inside;
    for (int y = 12; y < 108; y += 4)
        for (int x = 12; x < 188; x += 4) inside.insert(popup.getPixel(x, y));
    EXPECT_EQ(1u, inside.size());
    EXPECT_NE(popup.getPixel(100, 1), popup.getPixel(100, 60));   // its border

    // A background: opaque, a gradient from top to bottom; no line names its place, so no text (its
    // file name is not drawn).
    const eng::Image bg = picture("town_bg.png");
    EXPECT_EQ(255, alpha(bg, 50, 0));
    EXPECT_NE(bg.getPixel(50, 0), bg.getPixel(50, 299));
    EXPECT_EQ(bg.getPixel(0, 100), bg.getPixel(99, 100));
    int written = 0;
    for (int y = 270; y < 300; ++y)
        for (int x = 0; x < 50; ++x) written += bg.getPixel(x, y) != bg.getPixel(99, y);
    EXPECT_EQ(0, written);

    // Figures: on clear ground, their tag on a label at the bottom; another tag, other colours.
    const eng::Image hero1 = picture("hero_1.png"), hero2 = picture("hero_2.png");
    EXPECT_EQ(0, alpha(hero1, 0, 0));
    EXPECT_EQ(0, alpha(hero1, 119, 100));
    EXPECT_EQ(255, alpha(hero1, 60, 120));
    EXPECT_GT(whiteIn(hero1, 10, 170, 110, 200), 50);
    EXPECT_NE(hero1.getPixel(60, 120), hero2.getPixel(60, 120));

    // Symbols: each number its own shape and colour; the last matching line wins.
    std::set<std::vector<uint32_t>> looks;
    for (const char* name : {"mark1.png", "mark2.png", "mark3.png"}) looks.insert(grid(picture(name)));
    EXPECT_EQ(3u, looks.size());
    const eng::Image plain = picture("mark4.png");
    EXPECT_EQ(plain.getPixel(2, 2), plain.getPixel(57, 3));   // the flat card again
}

TEST_F(AssetgenLooks, PicturesDrawNoFileNameUnlessALineAsksAndThoseThatDoAreListed) {
    ASSERT_EQ(0, generate("picture HD card.png 120 60\n"
                          "picture HD walker.png 120 200\n"
                          "picture HD lobby_bg.png 100 300\n"
                          "picture HD hall_bg.png 100 300\n"
                          "picture HD sign.png 120 60\n"
                          "picture HD board_notice.png 120 60\n"
                          "picture HD guard.png 120 200\n"
                          "look walker.png figure\n"
                          "look hall_bg.png background 大廳\n"
                          "look sign.png plain sign\n"
                          "look board_notice.png plain 看 board_notice.png\n"
                          "look guard.png figure guard\n"))
        << err;
    // Without a tag a figure has no name tag: clear at the bottom where the tag would be.
    const eng::Image walker = picture("walker.png");
    EXPECT_EQ(0, whiteIn(walker, 10, 170, 110, 200));
    EXPECT_EQ(0, alpha(walker, 60, 190));
    std::ifstream in(dir.file("out/stand-ins-showing-names.txt"));
    ASSERT_TRUE(in.good());
    std::vector<std::string> listed;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') listed.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"board_notice.png", "guard.png", "sign.png"}), listed);
}

TEST_F(AssetgenLooks, AWindowStaysClearWhateverTheLook) {
    ASSERT_EQ(0, generate("picture HD slotbg.png 200 300 window 50 100 100 80\n"
                          "picture HD hole_popup.png 200 300 window 50 100 100 80\n"))
        << err;
    for (const char* name : {"slotbg.png", "hole_popup.png"}) {
        const eng::Image image = picture(name);
        EXPECT_EQ(0, alpha(image, 100, 140)) << name;
        EXPECT_EQ(255, alpha(image, 100, 60)) << name;
    }
}

TEST_F(AssetgenLooks, MalformedLinesAreRefusedByTheirLineNumber) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"look a.png sparkly", "line 2: look <name> <"},
        {"look a.png", "line 2: look <name> <"},
        {"caption a.png", "line 2: caption <name> <text>"},
        {"caption a.png    ", "line 2: caption <name> <text>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(1, generate(std::string("picture HD a.png 10 10\n") + c.line + "\n"));
        EXPECT_NE(std::string::npos, err.find(c.message)) << err;
    }
}

} // namespace

#endif // DEBTGAME_ASSETGEN_PROGRAM

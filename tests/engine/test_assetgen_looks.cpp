// The stand-in generator on small manifests of its own: the look each picture gets from its name or
// from the manifest's "caption" and "look" lines, and the lines it refuses.
#include "Font.h"
#include "Image.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST_F(AssetgenLooks, WheelsPointersDarkPanelsCardsMarksAndDeepButtons) {
    ASSERT_EQ(0, generate("picture HD wheel.png 200 200\n"
                          "picture HD light_button.png 200 80\n"
                          "picture HD deep_button.png 200 80\n"
                          "caption *_button.png 紀錄\n"
                          "look deep_button.png button deep\n"
                          "picture HD arrow.png 40 40\n"
                          "picture HD frame_dark.png 120 160\n"
                          "picture HD ticket.png 300 200\n"
                          "picture HD prize{1..2}.png 60 60\n"
                          "picture HD place_bg.png 100 300\n"
                          "look wheel.png wheel\n"
                          "look arrow.png pointer\n"
                          "look frame_dark.png dark\n"
                          "look ticket.png ticket 刮刮樂\n"
                          "look prize?.png mark 5000\n"
                          "look place_bg.png background -\n"))
        << err;
    // A wheel: a disc, clear around it; neighbouring slots (slot 0 at the top, clockwise) alternate.
    const eng::Image wheel = picture("wheel.png");
    EXPECT_EQ(0, alpha(wheel, 1, 1));
    EXPECT_EQ(255, alpha(wheel, 100, 100));
    auto slot = [&wheel](int i) {
        const double a = (90.0 - 36.0 * i) * 3.14159265358979 / 180;
        return wheel.getPixel(100 + static_cast<int>(60 * std::cos(a)), 100 - static_cast<int>(60 * std::sin(a)));
    };
    EXPECT_NE(slot(0), slot(1));
    EXPECT_EQ(slot(0), slot(2));
    EXPECT_EQ(slot(1), slot(9));
    // A pointer: a triangle pointing down, its tip at the bottom; clear beside the tip.
    const eng::Image arrow = picture("arrow.png");
    EXPECT_EQ(255, alpha(arrow, 20, 6));
    EXPECT_EQ(255, alpha(arrow, 20, 34));
    EXPECT_EQ(0, alpha(arrow, 3, 36));
    EXPECT_EQ(0, alpha(arrow, 36, 36));
    // A dark panel: a deep inside (white text reads on it) inside a lighter border.
    const eng::Image dark = picture("frame_dark.png");
    const uint32_t inside = dark.getPixel(60, 80);
    EXPECT_LT((inside >> 24) + ((inside >> 16) & 0xFF) + ((inside >> 8) & 0xFF), 300u);
    EXPECT_NE(dark.getPixel(60, 1), inside);
    // A ticket: its text in white in the band along its top, the rest of its face clean.
    const eng::Image ticket = picture("ticket.png");
    EXPECT_GT(whiteIn(ticket, 20, 5, 280, 55), 100);
    std::set<uint32_t> face;
    for (int y = 70; y < 190; y += 6)
        for (int x = 12; x < 288; x += 6) face.insert(ticket.getPixel(x, y));
    EXPECT_EQ(1u, face.size());
    EXPECT_NE(*face.begin(), ticket.getPixel(150, 4));
    // A mark: its glyph dark on a white label across the middle; each number its own shape.
    const eng::Image mark = picture("prize1.png");
    EXPECT_GT(whiteIn(mark, 10, 22, 50, 38), 40);
    int dark_text = 0;
    for (int y = 22; y < 38; ++y)
        for (int x = 10; x < 50; ++x) dark_text += (mark.getPixel(x, y) >> 24) < 80;
    EXPECT_GT(dark_text, 10);
    EXPECT_NE(grid(mark), grid(picture("prize2.png")));
    // A deep button: the same caption on a darker face.
    auto level = [](uint32_t p) { return (p >> 24) + ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF); };
    EXPECT_LT(level(picture("deep_button.png").getPixel(20, 60)), level(picture("light_button.png").getPixel(20, 60)));
    EXPECT_GT(whiteIn(picture("deep_button.png"), 40, 20, 160, 60), 60);
    // A background without a place: no name in its corner, each row one colour.
    const eng::Image bg = picture("place_bg.png");
    for (int y = 270; y < 300; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(bg.getPixel(x, y), bg.getPixel(99, y)) << x << "," << y;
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

TEST_F(AssetgenLooks, SlotMachineLooks) {
    ASSERT_EQ(0, generate("picture HD dai_{1..2}.png 180 240\n"
                          "picture HD lamp_{1..2}.png 200 60\n"
                          "picture HD low_1.png 200 60\n"
                          "picture HD case.png 200 300 window 50 100 100 80\n"
                          "picture HD palecase.png 200 300 window 50 100 100 80\n"
                          "picture HD counter.png 200 60\n"
                          "look dai_1.png machine 50元\n"
                          "look dai_2.png machine 500元\n"
                          "look lamp_?.png lights\n"
                          "look low_1.png lights low\n"
                          "look case.png cabinet\n"
                          "look palecase.png cabinet pale\n"
                          "look counter.png panel dark\n"))
        << err;
    auto luma = [](uint32_t p) { return ((p >> 24) * 2 + ((p >> 16) & 0xFF) * 7 + ((p >> 8) & 0xFF)) / 10; };
    // A machine carries its text on a plate at the top: another text, another picture.
    const eng::Image fifty = picture("dai_1.png"), fiveHundred = picture("dai_2.png");
    int inked = 0;
    for (int y = 14; y < 70; ++y)
        for (int x = 14; x < 166; ++x) inked += luma(fifty.getPixel(x, y)) < 100;
    EXPECT_GT(inked, 100) << "no text on the plate";
    EXPECT_NE(grid(fifty), grid(fiveHundred));
    // Lamps: the two pictures of a pair light other bulbs, so that they blink; "low" leaves the top edge dark.
    EXPECT_NE(grid(picture("lamp_1.png")), grid(picture("lamp_2.png")));
    const eng::Image lamp = picture("lamp_1.png"), low = picture("low_1.png");
    std::set<uint32_t> lampTop, lowTop;
    for (int x = 25; x < 175; ++x) lampTop.insert(lamp.getPixel(x, 10)), lowTop.insert(low.getPixel(x, 10));
    EXPECT_GT(lampTop.size(), 3u);
    EXPECT_EQ(lowTop.size(), 1u);
    // Cabinets: dark round their window (the window itself clear), pale above when asked; a gold rim
    // round the window and a marker at its middle row.
    const eng::Image cabinet = picture("case.png"), pale = picture("palecase.png");
    EXPECT_EQ(0, alpha(cabinet, 100, 140));
    EXPECT_LT(luma(cabinet.getPixel(100, 40)), 100);
    EXPECT_GT(luma(pale.getPixel(100, 40)), 200);
    EXPECT_LT(luma(pale.getPixel(100, 280)), 100);
    EXPECT_NE(cabinet.getPixel(100, 96), cabinet.getPixel(100, 60));
    EXPECT_NE(cabinet.getPixel(38, 140), cabinet.getPixel(20, 140));
    // A dark panel, for light texts.
    EXPECT_LT(luma(picture("counter.png").getPixel(100, 30)), 80);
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

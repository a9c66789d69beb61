// Labels measured with the real fonts: size, wrapping, alignment, line breaks and colours per character.
#include "FileUtils.h"
#include "Label.h"
#include "Log.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using eng::Color3B;
using eng::Color4B;
using eng::FontLibrary;
using eng::Label;
using eng::Size;
using eng::TextHAlignment;
using eng::TextVAlignment;

namespace {

// FileUtils and FontLibrary are shared by the whole process, so they are reset before and after
// each test. Otherwise a resource root or font left by one test would change the measurements of
// the next.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->reset();
        // The root is set after the reset and before any font is used, because the font map is
        // looked up under it on first use.
        eng::FileUtils::getInstance()->setResourceRoot(DEBTGAME_RESOURCES_DIR);
        FontLibrary::getInstance().reset();
    }
    void TearDown() override {
        FontLibrary::getInstance().reset();
        eng::FileUtils::getInstance()->reset();
    }
    // Measures one line of text independently of the label's layout: the advance of each character
    // in the font that draws it, plus kerning between neighbours. For "ab" that is advance(a) +
    // kerning(a, b) + advance(b). Pass text without line breaks, since a break would be measured
    // as a character.
    static float width(const char* font, float size, const std::string& text) {
        eng::ensureFontMap();
        const eng::Font* f = FontLibrary::getInstance().getSystemFont(font, size);
        const std::vector<char32_t> cps = eng::decodeUtf8(text);
        float w = 0;
        for (size_t i = 0; i < cps.size(); ++i) {
            const eng::Font* drawer = f->fontFor(cps[i]);
            w += drawer->getAdvance(cps[i]);
            // Kerning applies only when one font draws both characters. A pair split between a
            // font and its fallback gets none, and the last character has no partner.
            if (i + 1 < cps.size() && drawer == f->fontFor(cps[i + 1])) w += drawer->getKerning(cps[i], cps[i + 1]);
        }
        return w;
    }
    static float lineHeight(const char* font, float size) {
        eng::ensureFontMap();
        return FontLibrary::getInstance().getSystemFont(font, size)->getLineHeight();
    }
};

TEST_F(LabelTest, ContentSizeIsTheTextMeasuredInItsFont) {
    Label* label = Label::createWithSystemFont("ver.1.0.3", "Helvetica-Bold", 15);
    ASSERT_NE(nullptr, label);
    EXPECT_NEAR(width("Helvetica-Bold", 15, "ver.1.0.3"), label->getContentSize().width, 1e-3);
    EXPECT_NEAR(lineHeight("Helvetica-Bold", 15), label->getContentSize().height, 1e-3);
    // These loose bounds do not depend on width(), so they catch an error in scale that the helper
    // and the label would share.
    EXPECT_GT(label->getContentSize().width, 50);
    EXPECT_LT(label->getContentSize().width, 80);
    EXPECT_FLOAT_EQ(0.5f, label->getAnchorPoint().x);
    EXPECT_FLOAT_EQ(0.5f, label->getAnchorPoint().y);
    // Keeps the part after the last slash. With no slash, rfind gives npos, adding 1 wraps to 0,
    // and the whole string is compared.
    EXPECT_EQ("LiberationSans-Bold.ttf", label->getFontFile().substr(label->getFontFile().rfind('/') + 1));

    label->setString("ver.1.0.3 longer");
    EXPECT_NEAR(width("Helvetica-Bold", 15, "ver.1.0.3 longer"), label->getContentSize().width, 1e-3);
}

TEST_F(LabelTest, ChineseTextInTheSystemFontHasFullWidthCharacters) {
    Label* label = Label::createWithSystemFont("檢查資料中", "HiraKakuProN-W6", 20);
    ASSERT_NE(nullptr, label);
    // Five full-width characters of 20 points make 100.
    EXPECT_NEAR(100, label->getContentSize().width, 1.0);
    // Characters are counted, not bytes: this text takes 15 bytes in UTF-8.
    EXPECT_EQ(5, label->getStringLength());
}

TEST_F(LabelTest, LineBreaksStackLines) {
    Label* label = Label::createWithSystemFont("Sorry!!\nThis Device\nIs Not Support.", "HiraKakuProN-W6", 20);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(3, label->getStringNumLines());
    EXPECT_NEAR(3 * lineHeight("HiraKakuProN-W6", 20), label->getContentSize().height, 1e-3);
    // The widest line gives the label its width.
    EXPECT_NEAR(width("HiraKakuProN-W6", 20, "Is Not Support."), label->getContentSize().width, 1e-3);
    // Lines align left by default.
    for (const auto& line : label->getTextLayout().lines) EXPECT_FLOAT_EQ(0, line.x);
}

TEST_F(LabelTest, AWidthWithHeightZeroWrapsAndGrows) {
    const std::string text = "遊戲中\n為了提升客服和排行榜登記\n會將玩家登錄的暱稱和遊戲內";
    // A width of 100 fixes the box and makes the text wrap. The height 0 leaves the height to
    // follow the number of lines.
    Label* label = Label::createWithSystemFont(text, "HiraKakuProN-W6", 14, Size(100, 0), TextHAlignment::CENTER);
    ASSERT_NE(nullptr, label);
    const float lh = lineHeight("HiraKakuProN-W6", 14);
    EXPECT_FLOAT_EQ(100, label->getContentSize().width);
    // 3 + 12 + 13 full-width characters of 14 points, 7 to a line of 100: 1 + 2 + 2 lines.
    EXPECT_EQ(5, label->getStringNumLines());
    EXPECT_NEAR(5 * lh, label->getContentSize().height, 1e-3);
    // Now 14 characters of 14 points fit on a line (196 of 200). The longest paragraph has 13, so
    // only the two written breaks remain and there are 3 lines.
    label->setDimensions(200, 0);
    EXPECT_EQ(3, label->getStringNumLines());
    EXPECT_NEAR(3 * lh, label->getContentSize().height, 1e-3);
}

TEST_F(LabelTest, FixedDimensionsKeepTheBoxAndAlignTheText) {
    Label* label = Label::createWithSystemFont("OK", "Helvetica", 16, Size(120, 60), TextHAlignment::RIGHT,
                                               TextVAlignment::BOTTOM);
    ASSERT_NE(nullptr, label);
    EXPECT_FLOAT_EQ(120, label->getContentSize().width);
    EXPECT_FLOAT_EQ(60, label->getContentSize().height);
    const float w = width("Helvetica", 16, "OK");
    const auto& line = label->getTextLayout().lines.at(0);
    // Right alignment moves the line by the room left over, 120 - w, while the box keeps its size.
    EXPECT_NEAR(120 - w, line.x, 1e-3);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    // The lines are fetched again because setAlignment() lays the text out anew. The reference
    // taken above belongs to the earlier layout and must not be used from here on.
    EXPECT_NEAR((120 - w) / 2, label->getTextLayout().lines.at(0).x, 1e-3);
    EXPECT_EQ(TextVAlignment::CENTER, label->getVerticalAlignment());
    EXPECT_LT(label->getTextLayout().lines.at(0).baseline, 60 - lineHeight("Helvetica", 16) / 2);
}

TEST_F(LabelTest, ALineHeightSpacesTheBaselinesAndSizesTheBox) {
    // A name written downwards, one character a line, lines 0.75 of the font's line height apart.
    Label* label = Label::createWithSystemFont("北\n斗\n星\n號", "HiraKakuProN-W6", 17);
    ASSERT_NE(nullptr, label);
    const float lh = lineHeight("HiraKakuProN-W6", 17);
    EXPECT_FLOAT_EQ(lh, label->getLineHeight());
    EXPECT_NEAR(4 * lh, label->getContentSize().height, 1e-3);
    label->setAlignment(TextHAlignment::CENTER);
    // The value is a height in points, not a factor, so the font's own height is read first and
    // scaled.
    label->setLineHeight(label->getLineHeight() * 0.75f);
    EXPECT_FLOAT_EQ(0.75f * lh, label->getLineHeight());
    // The first line keeps its full height and each further one adds a step of 0.75: 1 + 3 * 0.75
    // = 3.25 line heights.
    EXPECT_NEAR(lh + 3 * 0.75f * lh, label->getContentSize().height, 1e-3);
    const auto& lines = label->getTextLayout().lines;
    ASSERT_EQ(4u, lines.size());
    // Baselines are measured upwards from the bottom of the box, so they get smaller from line to
    // line and the earlier one minus the later one is positive.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(0.75f * lh, lines[i - 1].baseline - lines[i].baseline, 1e-3);
    // The first line still starts at the top of the box, the last one ends at its bottom.
    const float height = label->getContentSize().height;
    const float ascender = FontLibrary::getInstance().getSystemFont("HiraKakuProN-W6", 17)->getAscender();
    EXPECT_NEAR(height - ascender, lines.front().baseline, 1e-3);
    // The line height stays through text and size changes until reset.
    label->setString("北\n斗");
    // Two lines with the same spacing give 1 + 0.75 = 1.75 line heights.
    EXPECT_NEAR(lh + 0.75f * lh, label->getContentSize().height, 1e-3);
    // Zero is the reset value: the font's own line height applies again, and two lines are 2 * lh
    // high.
    label->setLineHeight(0);
    EXPECT_NEAR(2 * lh, label->getContentSize().height, 1e-3);
}

TEST_F(LabelTest, AMaximumLineWidthWrapsInsideABoxOfItsOwn) {
    const float w = width("Helvetica", 14, "1234");
    // A count label: no dimensions, right-aligned, wrapped to 60: the box is 60 wide, the digits at its right.
    Label* count = Label::createWithSystemFont("1234", "Helvetica", 14, Size(0, 0), TextHAlignment::RIGHT);
    ASSERT_NE(nullptr, count);
    // With no dimensions set, the line width also becomes the width of the box, even though the
    // digits are narrower. That gives right alignment an edge to work against.
    count->setMaxLineWidth(60);
    EXPECT_FLOAT_EQ(60, count->getMaxLineWidth());
    EXPECT_FLOAT_EQ(60, count->getContentSize().width);
    EXPECT_EQ(1, count->getStringNumLines());
    EXPECT_NEAR(60 - w, count->getTextLayout().lines.at(0).x, 1e-3);

    // With dimensions the box keeps its width and the lines wrap at the line width.
    const float two = width("Helvetica", 14, "aaa bbb") + 1;
    Label* text = Label::createWithSystemFont("aaa bbb ccc", "Helvetica", 14, Size(200, 0), TextHAlignment::CENTER);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(1, text->getStringNumLines());
    text->setMaxLineWidth(two);
    EXPECT_EQ(2, text->getStringNumLines());
    EXPECT_FLOAT_EQ(200, text->getContentSize().width);
    const auto& line = text->getTextLayout().lines.at(0);
    // The line is centred in the 200 of the box, not in the smaller width it was wrapped to.
    EXPECT_NEAR((200 - line.width) / 2, line.x, 1e-3);
    for (const auto& l : text->getTextLayout().lines) EXPECT_LE(l.width, two);
    text->setMaxLineWidth(0);   // back to wrapping at the box
    EXPECT_EQ(1, text->getStringNumLines());
}

TEST_F(LabelTest, LetterColoursAreIndexedByCharacterCountingLineBreaks) {
    // "要求等級：5\n[豪宅]\n" : the level name sits between the brackets at indexes 8 and 9.
    Label* label = Label::createWithSystemFont("要求等級：5\n[豪宅]\n", "HiraKakuProN-W6", 16);
    ASSERT_NE(nullptr, label);
    label->setTextColor(Color4B(0, 0, 0, 255));
    const Color3B blue(0, 0, 255);
    // Six characters and a break take indexes 0 to 6, the bracket 7, the name 8 and 9, the closing
    // bracket 10 and the last break 11. So 12 is one past the end and is refused below, as -1 is.
    EXPECT_EQ(12, label->getStringLength());
    EXPECT_TRUE(label->setLetterColor(8, blue));
    EXPECT_TRUE(label->setLetterColor(9, blue));
    EXPECT_FALSE(label->setLetterColor(12, blue));
    EXPECT_FALSE(label->setLetterColor(-1, blue));

    for (const auto& g : label->getTextLayout().glyphs) {
        // Breaks count as characters but have no glyph, so a position in the glyph list is not a
        // character index. charIndex leads back to the right one.
        const Color3B c = label->getLetterColor(static_cast<int>(g.charIndex));
        if (g.codePoint == U'豪' || g.codePoint == U'宅') {
            EXPECT_EQ(blue.b, c.b);
            EXPECT_EQ(1, g.line);
        } else {
            EXPECT_EQ(0, c.b) << static_cast<int>(g.charIndex);
        }
    }
}

TEST_F(LabelTest, TextColourIsTintedByTheNodeColourButLetterColoursAreNot) {
    Label* label = Label::createWithSystemFont("ab", "Helvetica", 12);
    ASSERT_NE(nullptr, label);
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setColor(Color3B(255, 0, 0));
    // Multiplied by the red node colour this blue would turn black. It stays blue, while letter 0,
    // white text times red, becomes red.
    label->setLetterColor(1, Color3B(0, 0, 255));
    EXPECT_EQ(255, label->getLetterColor(0).r);
    EXPECT_EQ(0, label->getLetterColor(0).g);
    EXPECT_EQ(0, label->getLetterColor(1).r);
    EXPECT_EQ(255, label->getLetterColor(1).b);
}

TEST_F(LabelTest, TtfLabelsTakeAFontFile) {
    Label* label = Label::createWithTTF("Hello", "LiberationSans-Regular.ttf", 20);
    ASSERT_NE(nullptr, label);
    EXPECT_TRUE(label->isTTF());
    // The system name Helvetica maps to this same font file, so the helper can measure it under
    // that name.
    EXPECT_NEAR(width("Helvetica", 20, "Hello"), label->getContentSize().width, 1e-3);
    eng::LogCapture capture;
    // An unknown font file gives no label at all, and the log names the file. A missing font map,
    // tested further down, still leaves a label.
    EXPECT_EQ(nullptr, Label::createWithTTF("Hello", "no-such-font.ttf", 20));
    EXPECT_TRUE(capture.contains("no-such-font.ttf"));
}

TEST_F(LabelTest, EmptyLabelHasNoSizeAndGrowsWithItsText) {
    Label* label = Label::createWithSystemFont("", "Helvetica-Bold", 14);
    ASSERT_NE(nullptr, label);
    // Empty text does not even take the height of one line.
    EXPECT_FLOAT_EQ(0, label->getContentSize().width);
    EXPECT_FLOAT_EQ(0, label->getContentSize().height);
    label->setString("請輸入文字");
    // Five characters of 14 points make 70. A fallback font draws them, but the height below is
    // still the line height of the font the label was made with.
    EXPECT_NEAR(70, label->getContentSize().width, 1.0);
    EXPECT_NEAR(lineHeight("Helvetica-Bold", 14), label->getContentSize().height, 1e-3);
}

TEST_F(LabelTest, WithoutTheFontMapLabelsStillExistAndTheLogSaysWhy) {
    testing_support::TempDir empty;
    // This works because the fixture has just reset the font library and no font has been used
    // since, so the map is looked up in the empty directory.
    eng::FileUtils::getInstance()->setResourceRoot(empty.path());
    eng::LogCapture capture;
    Label* label = Label::createWithSystemFont("abc", "Helvetica", 12);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("abc", label->getString());
    EXPECT_TRUE(capture.contains("fonts.txt"));
}

} // namespace

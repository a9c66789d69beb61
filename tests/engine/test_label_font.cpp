// Fonts with the real font files: the system-font map, metrics, fallback glyphs and text layout.
#include "Font.h"
#include "Log.h"

#include <gtest/gtest.h>

#include <filesystem>

using eng::Font;
using eng::FontLibrary;
using eng::TextHAlignment;
using eng::TextLayout;
using eng::TextVAlignment;

namespace {

// Loads the font map straight from the source tree, without going through FileUtils. The library
// is one shared object, so it is reset on both sides of a test to drop mappings set with
// setMapping().
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        lib().reset();
        // A failure here is fatal, so the test body is skipped rather than run without a map.
        ASSERT_TRUE(lib().loadMapFile(std::string(DEBTGAME_SOURCE_DIR) + "/Resources/fonts.txt"));
    }
    void TearDown() override { lib().reset(); }
    static FontLibrary& lib() { return FontLibrary::getInstance(); }
    // Reports a missing font but still returns null, since a fatal assertion cannot be used in a
    // function that returns a value. Callers have to check the pointer themselves before using it.
    static const Font* font(const char* name, float size) {
        const Font* f = lib().getSystemFont(name, size);
        EXPECT_NE(nullptr, f) << name;
        return f;
    }
    // Adds up advances alone, each from the font that draws the character, and leaves kerning out.
    // Choose text without kerned pairs when comparing it with a layout.
    static float width(const Font* f, const std::string& text) {
        float w = 0;
        for (char32_t c : eng::decodeUtf8(text)) w += f->fontFor(c)->getAdvance(c);
        return w;
    }
};

TEST_F(FontTest, SystemFontNamesMapToTheInstalledFiles) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"HiraKakuProN-W6", "NotoSansCJK-Bold.ttc:Noto Sans CJK TC"},
        {"Helvetica", "LiberationSans-Regular.ttf"},
        {"Helvetica-Bold", "LiberationSans-Bold.ttf"},
    };
    for (const auto& c : cases) {
        const std::string path = lib().resolveSystemFont(c.name);
        // A face inside a collection is written as file, colon, family name. The family holds no
        // slash, so filename() returns both parts together.
        EXPECT_EQ(c.file, std::filesystem::path(path).filename().string()) << c.name;
        // The family is cut off before the file is looked up. A path without a colon gives npos,
        // and substr then keeps all of it.
        EXPECT_TRUE(std::filesystem::exists(path.substr(0, path.find(':')))) << path;
    }
}

TEST_F(FontTest, AFaceOfACollectionIsChosenByItsFamily) {
    // The same character drawn the Traditional Chinese way and the Japanese way.
    const std::string file = lib().resolveFontFile("NotoSansCJK-Regular.ttc");
    ASSERT_FALSE(file.empty());
    const Font* tc = lib().getFont(file + ":Noto Sans CJK TC", 40);
    const Font* jp = lib().getFont(file + ":Noto Sans CJK JP", 40);
    ASSERT_TRUE(tc && jp);
    eng::GlyphBitmap a, b;
    ASSERT_TRUE(tc->renderGlyph(U'骨', 1, a));
    ASSERT_TRUE(jp->renderGlyph(U'骨', 1, b));
    // If the family name were ignored, both fonts would use the same face and the pictures would
    // be equal.
    EXPECT_NE(a.coverage, b.coverage);
    EXPECT_TRUE(tc->hasGlyph(0x301C));   // the wave dash of "〜"
    eng::LogCapture capture;
    // An unknown family gives null and a log line, not some other face of the collection.
    EXPECT_EQ(nullptr, lib().getFont(file + ":No Such Family", 40));
    EXPECT_TRUE(capture.contains("No Such Family"));
}

TEST_F(FontTest, UnknownNameUsesTheDefaultFontAndSaysSoOnce) {
    eng::LogCapture capture;
    const std::string path = lib().resolveSystemFont("Arial-NoSuchFont");
    // The second lookup of the same name must not log again, hence the count of 1 below.
    lib().resolveSystemFont("Arial-NoSuchFont");
    EXPECT_EQ("NotoSansCJK-Regular.ttc:Noto Sans CJK TC", std::filesystem::path(path).filename().string());
    EXPECT_EQ(1u, capture.count("Arial-NoSuchFont"));
}

TEST_F(FontTest, WithoutAnyUsableFileTheFontIsNullAndLogged) {
    // Drops the map loaded by the fixture, so there is no default font to fall back on and the
    // broken mapping is all the library knows.
    lib().reset();
    lib().setMapping("Broken", "no-such-font-file.ttf");
    eng::LogCapture capture;
    EXPECT_EQ(nullptr, lib().getSystemFont("Broken", 16));
    EXPECT_TRUE(capture.contains("Broken"));
}

TEST_F(FontTest, MetricsComeFromTheFontFilesAndScaleWithTheSize) {
    const Font* regular = font("Helvetica", 16);
    const Font* bold = font("Helvetica-Bold", 16);
    const Font* big = font("Helvetica", 32);
    ASSERT_TRUE(regular && bold && big);
    // Liberation Sans: 2048 units per em, line gap included, about 1.15 em per line.
    EXPECT_NEAR(18.4, regular->getLineHeight(), 0.1);
    // Metrics are proportional to the size: 16 * 1.15 is about 18.4, and size 32 gives twice that.
    EXPECT_NEAR(2 * regular->getLineHeight(), big->getLineHeight(), 0.01);
    EXPECT_NEAR(2 * width(regular, "Hello"), width(big, "Hello"), 0.01);
    EXPECT_GT(width(bold, "Hello"), width(regular, "Hello"));
    EXPECT_GT(regular->getAscender(), 0);
    // The descender lies below the baseline and is therefore negative.
    EXPECT_LT(regular->getDescender(), 0);
}

TEST_F(FontTest, ChineseInALatinFontIsDrawnByTheDefaultFont) {
    const Font* helvetica = font("Helvetica", 16);
    ASSERT_TRUE(helvetica);
    const char32_t qing = U'請';
    EXPECT_FALSE(helvetica->hasGlyph(qing));
    const Font* drawer = helvetica->fontFor(qing);
    // The font lacks the character, so fontFor() names another font that has it. For 'A', which it
    // does have, it returns itself.
    ASSERT_NE(helvetica, drawer);
    EXPECT_TRUE(drawer->hasGlyph(qing));
    EXPECT_NEAR(16.0, drawer->getAdvance(qing), 0.5);   // full-width glyph
    EXPECT_EQ(helvetica, helvetica->fontFor(U'A'));
}

TEST_F(FontTest, AGlyphNoFontBeforeHasFallsToTheNextFallbackFont) {
    // An emoji in a nickname: neither the Latin font nor the CJK default has it; the second fallback draws it.
    const char32_t smile = U'\U0001F600';
    for (const char* name : {"Helvetica", "HiraKakuProN-W6"}) {
        SCOPED_TRACE(name);
        const Font* f = font(name, 20);
        ASSERT_TRUE(f);
        const Font* drawer = f->fontFor(smile);
        ASSERT_NE(f, drawer);
        EXPECT_TRUE(drawer->hasGlyph(smile));
        EXPECT_GT(drawer->getAdvance(smile), 5);
        eng::GlyphBitmap glyph;
        EXPECT_TRUE(drawer->renderGlyph(smile, 1, glyph));
        EXPECT_GT(glyph.width, 4);
        EXPECT_NE(std::string::npos, drawer->getFile().find("Symbola")) << "the CJK fonts lack it";
        // The CJK default still draws the Chinese, before the emoji font.
        EXPECT_TRUE(f->fontFor(U'請')->hasGlyph(U'請'));
    }
    // Laid out, the emoji takes room between the letters.
    const TextLayout layout = eng::layoutText("A\xF0\x9F\x98\x80" "B", font("Helvetica", 20), 0, 0, TextHAlignment::LEFT,
                                              TextVAlignment::TOP);
    ASSERT_EQ(3u, layout.glyphs.size());
    // Glyph 1 is the emoji and glyph 2 the B, so the distance between them is the room the emoji
    // takes.
    EXPECT_GT(layout.glyphs[2].x - layout.glyphs[1].x, 5);
    // A missing file in the list is skipped; none found leaves the font without fallbacks.
    lib().setMapping("*", "no-such-font.ttf, Symbola_hint.ttf");
    const Font* mono = lib().getFont(lib().resolveFontFile("DejaVuSansMono.ttf"), 13);
    ASSERT_TRUE(mono);
    ASSERT_EQ(1u, mono->getFallbacks().size());
    EXPECT_TRUE(mono->getFallbacks()[0]->hasGlyph(smile));
    lib().setMapping("*", "no-such-font.ttf");
    // Another size than above, so this is not the font that was already given its fallbacks from
    // the former list.
    const Font* mono2 = lib().getFont(lib().resolveFontFile("DejaVuSansMono.ttf"), 14);
    ASSERT_TRUE(mono2);
    EXPECT_TRUE(mono2->getFallbacks().empty());
    // When no font has the glyph, the font itself is returned, not null, so callers can use the
    // result without a check.
    EXPECT_EQ(mono2, mono2->fontFor(smile));
}

TEST_F(FontTest, GlyphPicturesAreRenderedAtTheRequestedScale) {
    const Font* f = font("Helvetica-Bold", 20);
    ASSERT_TRUE(f);
    eng::GlyphBitmap one, two;
    ASSERT_TRUE(f->renderGlyph(U'H', 1, one));
    ASSERT_TRUE(f->renderGlyph(U'H', 2, two));
    EXPECT_GT(one.width, 0);
    // Bitmaps have whole pixels, so doubling the scale doubles the height only roughly, hence the
    // tolerance of 2.
    EXPECT_NEAR(2 * one.height, two.height, 2);
    EXPECT_EQ(f->getSize(), 20);   // rendering leaves the font's size as it was
    EXPECT_NEAR(width(f, "H") * 2, width(font("Helvetica-Bold", 40), "H"), 0.01);
}

TEST_F(FontTest, LineBreaksSplitLinesAndCharacterIndexesCountTheBreaks) {
    const Font* f = font("Helvetica", 16);
    // The indexes run a 0, b 1, breaks 2 and 3, c 4 and 請 5. The breaks use up indexes but make no
    // glyphs, so there are four glyphs, and the third has index 4.
    const TextLayout l = eng::layoutText("ab\n\nc請", f, 0, 0, TextHAlignment::LEFT, TextVAlignment::TOP);
    ASSERT_EQ(3u, l.lines.size());
    EXPECT_EQ(0u, l.lines[0].firstChar);
    EXPECT_EQ(2u, l.lines[0].charCount);
    EXPECT_EQ(0u, l.lines[1].charCount);
    EXPECT_EQ(4u, l.lines[2].firstChar);
    ASSERT_EQ(4u, l.glyphs.size());
    EXPECT_EQ(4u, l.glyphs[2].charIndex);
    EXPECT_EQ(5u, l.glyphs[3].charIndex);
    EXPECT_EQ(U'請', l.glyphs[3].codePoint);
    // The empty line in the middle takes a full line height as well.
    EXPECT_FLOAT_EQ(3 * f->getLineHeight(), l.height);
    EXPECT_FLOAT_EQ(std::max(width(f, "ab"), width(f, "c請")), l.width);
}

TEST_F(FontTest, AWidthWrapsAtBlanksAndTheHeightGrows) {
    const Font* f = font("Helvetica", 16);
    // The extra point keeps rounding from breaking the first line early. It is too little for the
    // blank and "ccc".
    const float box = width(f, "aaa bbb") + 1;
    const TextLayout l = eng::layoutText("aaa bbb ccc", f, box, 0, TextHAlignment::LEFT, TextVAlignment::TOP);
    ASSERT_EQ(2u, l.lines.size());
    EXPECT_EQ(7u, l.lines[0].charCount);              // "aaa bbb", the blank at the break dropped
    EXPECT_EQ(8u, l.lines[1].firstChar);               // "ccc"
    // With a width given, the layout reports that width, not that of its longest line.
    EXPECT_FLOAT_EQ(box, l.width);
    EXPECT_FLOAT_EQ(2 * f->getLineHeight(), l.height);
    for (const auto& line : l.lines) EXPECT_LE(line.width, box);
}

TEST_F(FontTest, ChineseWrapsBetweenAnyCharactersAndLongWordsBreak) {
    const Font* cjk = font("HiraKakuProN-W6", 16);
    // Room for two characters and not for a third, so five characters fall into lines of 2, 2 and
    // 1 without any blank to break at.
    const float two = width(cjk, "請輸") + 0.5f;
    const TextLayout l = eng::layoutText("請輸入暱稱", cjk, two, 0, TextHAlignment::LEFT, TextVAlignment::TOP);
    ASSERT_EQ(3u, l.lines.size());
    EXPECT_EQ(2u, l.lines[0].charCount);
    EXPECT_EQ(1u, l.lines[2].charCount);

    const Font* latin = font("Helvetica", 16);
    // A word wider than the box is broken inside: "abc", "def" and "g".
    const float narrow = width(latin, "abc") + 0.5f;
    const TextLayout w = eng::layoutText("abcdefg", latin, narrow, 0, TextHAlignment::LEFT, TextVAlignment::TOP);
    ASSERT_EQ(3u, w.lines.size());
    EXPECT_EQ(3u, w.lines[0].charCount);
    EXPECT_EQ(1u, w.lines[2].charCount);
}

TEST_F(FontTest, AlignmentPlacesLinesInTheBox) {
    const Font* f = font("Helvetica", 20);
    const float lw = width(f, "Hi");
    const float lh = f->getLineHeight();
    const struct {
        TextHAlignment h;
        TextVAlignment v;
        float x;
        float top;   // top of the line inside a 200 x 100 box
    } cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0, 100},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, (200 - lw) / 2, 100 - (100 - lh) / 2},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 200 - lw, lh},
    };
    for (const auto& c : cases) {
        const TextLayout l = eng::layoutText("Hi", f, 200, 100, c.h, c.v);
        ASSERT_EQ(1u, l.lines.size());
        EXPECT_FLOAT_EQ(200, l.width);
        EXPECT_FLOAT_EQ(100, l.height);
        EXPECT_NEAR(c.x, l.lines[0].x, 1e-3);
        // The baseline lies one ascender below the top of the line.
        EXPECT_NEAR(c.top - f->getAscender(), l.lines[0].baseline, 1e-3);
        // Glyph positions already include the line's offset in the box, so it must not be added
        // again when drawing.
        EXPECT_NEAR(c.x, l.glyphs[0].x, 1e-3);
    }
}

TEST_F(FontTest, EmptyTextHasNoSizeUnlessDimensionsAreGiven) {
    const Font* f = font("Helvetica", 16);
    TextLayout l = eng::layoutText("", f, 0, 0, TextHAlignment::LEFT, TextVAlignment::TOP);
    EXPECT_EQ(0, l.width);
    EXPECT_EQ(0, l.height);
    // Given dimensions are kept even when there is nothing to lay out.
    l = eng::layoutText("", f, 50, 20, TextHAlignment::LEFT, TextVAlignment::TOP);
    EXPECT_EQ(50, l.width);
    EXPECT_EQ(20, l.height);
}

TEST(Utf8, MalformedBytesCountAsOneCharacterEach) {
    EXPECT_EQ(std::vector<char32_t>({U'a', U'é', U'請'}), eng::decodeUtf8("a\xC3\xA9\xE8\xAB\x8B"));
    // The first two bytes begin a three-byte character that is cut short. Each becomes its own
    // U+FFFD, and the b after them is not lost. The literal is split because b would be read as
    // part of the escape.
    EXPECT_EQ(std::vector<char32_t>({0xFFFD, 0xFFFD, U'b'}), eng::decodeUtf8("\xE8\xAB" "b"));
    EXPECT_EQ("\xE8\xAB\x8B", eng::encodeUtf8(U'請'));
}

} // namespace

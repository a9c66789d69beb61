#pragma once
// Fonts: the map from system-font names to font files, FreeType faces at a size, glyph metrics and
// pictures, and the layout of a text into lines and glyph positions. Sizes and positions are in
// points (one point is one pixel at content scale 1); a renderer draws glyphs at size x scale.
//
// The map file has one entry a line ("#" starts a comment):
//   folder /usr/share/fonts              a folder searched (with its sub-folders) for bare file names
//   Helvetica = LiberationSans-Regular.ttf
//   HiraKakuProN-W6 = NotoSansCJK-Bold.ttc:Noto Sans CJK TC
//                                        a face of a collection, by its family name after a colon
//   * = wqy-microhei.ttc, Symbola.ttf    the font for names not listed (the first one found), and the
//                                        fonts, in this order, for glyphs a font lacks
// A font "file" below may carry such a ":Family" part; a face that the file does not hold cannot be opened.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Splits UTF-8 text into code points. A malformed byte reads as U+FFFD and counts as one character.
std::vector<char32_t> decodeUtf8(const std::string& text);
std::string encodeUtf8(char32_t codePoint);

// 8-bit coverage picture of one glyph, rows from the top.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;   // from the pen position to the picture's left edge, in pixels
    int top = 0;    // from the baseline up to the picture's top edge, in pixels
    std::vector<uint8_t> coverage;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& getFile() const { return _file; }
    float getSize() const { return _size; }
    float getAscender() const { return _ascender; }
    float getDescender() const { return _descender; }   // negative: below the baseline
    float getLineHeight() const { return _lineHeight; }

    bool hasGlyph(char32_t codePoint) const;
    float getAdvance(char32_t codePoint) const;   // 0 for a glyph the face lacks
    float getKerning(char32_t left, char32_t right) const;
    // The glyph drawn at size x scale; false when the face lacks it or FreeType fails.
    bool renderGlyph(char32_t codePoint, float scale, GlyphBitmap& out) const;

    // The first font that draws glyphs this one lacks (the map's "*" fonts); null when none but itself.
    const Font* getFallback() const { return _fallbacks.empty() ? nullptr : _fallbacks.front(); }
    const std::vector<const Font*>& getFallbacks() const { return _fallbacks; }
    // This font when it has the glyph, else the first fallback that has it, else this font.
    const Font* fontFor(char32_t codePoint) const;

private:
    friend class FontLibrary;
    Font() = default;
    bool open(const std::string& file, float size);
    std::string _file;
    float _size = 0;
    float _ascender = 0;
    float _descender = 0;
    float _lineHeight = 0;
    void activate() const;   // makes this font's size the face's current one
    void* _face = nullptr;   // FT_Face, the library's (shared by the sizes of one file)
    void* _sizeObject = nullptr;   // FT_Size, this font's own
    std::vector<const Font*> _fallbacks;
    mutable std::map<char32_t, float> _advances;
};

class FontLibrary {
public:
    static FontLibrary& getInstance();

    // Reads a map file; replaces the entries read before. False (and logged) when it cannot be read.
    bool loadMapFile(const std::string& path);
    bool hasMap() const { return _mapLoaded; }
    void addFolder(const std::string& folder);
    void setMapping(const std::string& name, const std::string& file);   // name "*" sets the default

    // The font file for a system-font name: the mapped file, else the default font. "" (logged once
    // per name) when neither can be found.
    std::string resolveSystemFont(const std::string& name);
    // A font file given by path: as it is when it exists, else a bare name searched in the folders
    // (a ":Family" part is kept); "" when it cannot be found.
    std::string resolveFontFile(const std::string& file);
    // The fallback font files of the map's "*" entry that can be found, in order.
    std::vector<std::string> resolveFallbackFiles();

    // Fonts are opened once per (file, size) and live as long as the library.
    const Font* getFont(const std::string& fontFilePath, float size);
    const Font* getSystemFont(const std::string& name, float size);

    // Forgets the map and closes every font (tests).
    void reset();

private:
    friend class Font;
    FontLibrary();
    ~FontLibrary();
    std::string findInFolders(const std::string& fileName);
    void* sharedFace(const std::string& spec);   // opened once; null when it cannot be
    void closeFaces();

    void* _library = nullptr;   // FT_Library
    bool _mapLoaded = false;
    std::vector<std::string> _folders;
    std::map<std::string, std::string> _names;
    std::map<std::string, std::string> _foundFiles;
    std::map<std::string, bool> _reportedMissing;
    std::map<std::pair<std::string, int>, std::unique_ptr<Font>> _fonts;   // size in 1/64 points
    std::map<std::string, void*> _faces;   // FT_Face by "file[:Family]", shared by every size; null: unusable
};

// One laid-out glyph: its pen position on the baseline, in the text box's space (origin at the
// bottom left, y up).
struct LaidGlyph {
    char32_t codePoint = 0;
    size_t charIndex = 0;   // index among the text's UTF-8 characters, line breaks counted
    int line = 0;
    float x = 0;
    float y = 0;
    float advance = 0;
    const Font* font = nullptr;   // the font that draws it (the fallback for glyphs the font lacks)
};

struct LaidLine {
    size_t firstChar = 0;    // character index of its first character
    size_t charCount = 0;    // characters on the line, without the break that ends it
    float x = 0;             // left end after alignment
    float baseline = 0;
    float width = 0;
};

struct TextLayout {
    float width = 0;    // the box: the given dimensions, or what the text needs
    float height = 0;
    std::vector<LaidLine> lines;
    std::vector<LaidGlyph> glyphs;
};

// Lays out text in a font. Lines wrap at the wrap width (at blanks, and between CJK characters; a word
// wider than it is broken between characters): maxLineWidth when > 0, else boxWidth when > 0, else they
// never wrap. boxWidth > 0 fixes the box width; 0 makes the box maxLineWidth wide when that is > 0, else
// as wide as the widest line. Lines align horizontally in the box. boxHeight > 0 fixes the box height
// (the text is aligned vertically in it and may overflow); 0 makes the box as high as the lines.
// lineHeight > 0 sets the distance between baselines (0: the font's line height); n lines are then
// the font's line height + (n - 1) x lineHeight high. A null font gives an empty layout of the given box.
TextLayout layoutText(const std::string& text, const Font* font, float boxWidth, float boxHeight,
                      TextHAlignment hAlign, TextVAlignment vAlign, float maxLineWidth = 0, float lineHeight = 0);

} // namespace eng

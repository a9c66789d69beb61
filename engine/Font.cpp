/*
 * Opens fonts through FreeType, finds their files by mapped names and folders, and lays text out
 * into lines and placed glyphs. A system font name is resolved to a file spec, "path" or
 * "path:Family", which getFont turns into a cached Font per size. Fonts of one spec share a single
 * FreeType face owned by FontLibrary, and each has its own size object that must be active before
 * glyphs are loaded. layoutText decodes UTF-8, wraps by advances, then positions glyphs, taking
 * missing characters from fallback fonts. Font pointers, also those inside a layout, are valid
 * until the library is reset or destroyed.
 */
#include "Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Log.h"

namespace eng {

namespace {

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// 0x3000 is the ideographic space. The no-break space is not listed, so a line does not wrap at
// it.
bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Characters between which a line may break without a blank (CJK ideographs, kana, full-width forms).
bool isCjk(char32_t c) { return c >= 0x2E80 && c != 0xFEFF && c != 0xFFFD; }

FT_Face face(void* f) { return static_cast<FT_Face>(f); }

} // namespace

// Lead bits give the sequence length, and each following byte adds six bits: E2 82 AC starts as 2,
// becomes 0x82, then 0x20AC. On a bad lead byte, a truncated sequence or a wrong following byte,
// one 0xFFFD is emitted and decoding resumes one byte later, so E2 82 at the end of the text gives
// two of them.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        if (i + len > n) { out.push_back(0xFFFD); ++i; continue; }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// The reverse of decodeUtf8 for one code point; 0x20AC falls in the three-byte range and gives E2
// 82 AC. The value is not checked for being a valid code point.
std::string encodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// ---- Font ----

Font::~Font() {
    // The size object belongs to this font; the face is shared and is closed by FontLibrary.
    if (_sizeObject) FT_Done_Size(static_cast<FT_Size>(_sizeObject));
}

namespace {

// "file.ttc:Family Name" -> the file and the family; a plain file has no family.
void splitFace(const std::string& spec, std::string& file, std::string& family) {
    const size_t slash = spec.rfind('/');
    // Looking for the colon from the last slash on keeps a colon in a folder name from being taken
    // for the separator.
    const size_t colon = spec.find(':', slash == std::string::npos ? 0 : slash);
    file = spec.substr(0, colon);
    family = colon == std::string::npos ? "" : trim(spec.substr(colon + 1));
}

// The face of a font file (a collection holds several) whose family is the one asked for; the first
// face when none is asked for. Null when there is none.
FT_Face openFace(FT_Library library, const std::string& file, const std::string& family) {
    FT_Face f = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &f) != 0) return nullptr;
    if (family.empty() || (f->family_name && family == f->family_name)) return f;
    // Read before the face is closed, since closing it frees the record. Face 0 has been compared
    // already, so the search goes on from 1.
    const FT_Long faces = f->num_faces;
    FT_Done_Face(f);
    for (FT_Long i = 1; i < faces; ++i) {
        if (FT_New_Face(library, file.c_str(), i, &f) != 0) continue;
        if (f->family_name && family == f->family_name) return f;
        FT_Done_Face(f);
    }
    return nullptr;
}

} // namespace

// The returned face stays owned by the library. Faces are kept by the full spec, so two families
// of one collection file are two entries. Bitmap-only faces are rejected, because fonts here are
// set to arbitrary sizes.
void* FontLibrary::sharedFace(const std::string& spec) {
    auto it = _faces.find(spec);
    if (it != _faces.end()) return it->second;
    std::string file, family;
    splitFace(spec, file, family);
    FT_Face f = _library ? openFace(static_cast<FT_Library>(_library), file, family) : nullptr;
    if (f && !FT_IS_SCALABLE(f)) {
        FT_Done_Face(f);
        f = nullptr;
    }
    _faces[spec] = f;   // a face that cannot be opened is not tried again
    return f;
}

void FontLibrary::closeFaces() {
    // Closing a face also destroys its size objects, so the fonts must release theirs beforehand
    // or they would free them a second time.
    _fonts.clear();   // their sizes first
    for (auto& entry : _faces)
        if (entry.second) FT_Done_Face(static_cast<FT_Face>(entry.second));
    _faces.clear();
}

void Font::activate() const { FT_Activate_Size(static_cast<FT_Size>(_sizeObject)); }

// Members are set only after every FreeType call has succeeded, so on failure the size object is
// released here and the destructor has nothing to free.
bool Font::open(const std::string& spec, float size) {
    FT_Face f = static_cast<FT_Face>(FontLibrary::getInstance().sharedFace(spec));
    if (!f) {
        log("Font: cannot open \"%s\"", spec.c_str());
        return false;
    }
    // One face serves every size: each font has a size object of its own, activated before use.
    FT_Size sized = nullptr;
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: size 12.5 becomes 800.
    if (FT_New_Size(f, &sized) != 0 || FT_Activate_Size(sized) != 0 ||
        FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
        log("Font: \"%s\" cannot be used at size %.1f", spec.c_str(), size);
        if (sized) FT_Done_Size(sized);
        return false;
    }
    _face = f;
    _sizeObject = sized;
    _file = spec;
    _size = size;
    // Face metrics are in font units: at size 16 with 2048 units per em, an ascender of 1900
    // becomes about 14.8. The descender is normally negative, so subtracting it below adds the
    // depth under the baseline.
    const float perUnit = size / static_cast<float>(f->units_per_EM);
    _ascender = f->ascender * perUnit;
    _descender = f->descender * perUnit;
    _lineHeight = f->height * perUnit;
    if (_lineHeight <= 0) _lineHeight = _ascender - _descender;
    return true;
}

// FreeType gives index 0 for a character the face does not map.
bool Font::hasGlyph(char32_t c) const { return FT_Get_Char_Index(face(_face), c) != 0; }

// Cached per character, with 0 for a missing glyph or a failed load. The size must be active,
// because another font on the same face may have been used last.
float Font::getAdvance(char32_t c) const {
    auto it = _advances.find(c);
    if (it != _advances.end()) return it->second;
    float advance = 0;
    const FT_UInt index = FT_Get_Char_Index(face(_face), c);
    if (index != 0) activate();
    // Without hinting the linear advance stays unrounded, so widths scale evenly. It is a 16.16
    // fixed-point number, hence the division by 65536.
    if (index != 0 && FT_Load_Glyph(face(_face), index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
        advance = static_cast<float>(face(_face)->glyph->linearHoriAdvance) / 65536.0f;
    _advances[c] = advance;
    return advance;
}

float Font::getKerning(char32_t left, char32_t right) const {
    FT_Face f = face(_face);
    if (!FT_HAS_KERNING(f)) return 0;
    FT_Vector k{0, 0};
    // Unscaled kerning does not depend on the active size, so no activation is needed: -100 units
    // at size 20 with 1000 units per em gives -2.
    if (FT_Get_Kerning(f, FT_Get_Char_Index(f, left), FT_Get_Char_Index(f, right), FT_KERNING_UNSCALED, &k) != 0)
        return 0;
    return k.x * _size / static_cast<float>(f->units_per_EM);
}

// Draws at the font size times scale and fills out with one coverage byte per pixel, rows packed
// without padding. When false is returned, out is empty.
bool Font::renderGlyph(char32_t c, float scale, GlyphBitmap& out) const {
    out = GlyphBitmap();
    FT_Face f = face(_face);
    const FT_UInt index = FT_Get_Char_Index(f, c);
    if (index == 0 || scale <= 0) return false;
    // The font's own size object is enlarged for the drawing, so its normal size has to be put
    // back afterwards.
    const auto scaled = static_cast<FT_F26Dot6>(std::lround(_size * scale * 64));
    const auto normal = static_cast<FT_F26Dot6>(std::lround(_size * 64));
    activate();
    bool ok = FT_Set_Char_Size(f, 0, scaled, 72, 72) == 0 &&
              FT_Load_Glyph(f, index, FT_LOAD_NO_BITMAP) == 0 &&
              FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) == 0;
    if (ok) {
        const FT_Bitmap& bm = f->glyph->bitmap;
        out.width = static_cast<int>(bm.width);
        out.height = static_cast<int>(bm.rows);
        out.left = f->glyph->bitmap_left;
        out.top = f->glyph->bitmap_top;
        out.coverage.resize(static_cast<size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.coverage[static_cast<size_t>(y) * out.width + x] = bm.buffer[y * bm.pitch + x];
    }
    // Runs after a failure as well; otherwise later advances would be measured and cached at the
    // scaled size.
    FT_Set_Char_Size(f, 0, normal, 72, 72);
    return ok;
}

// Asks the fallbacks with hasGlyph and not with fontFor, so fonts that list each other as
// fallbacks cannot recurse. When none has the character this font is returned, and its advance for
// it is 0.
const Font* Font::fontFor(char32_t c) const {
    if (hasGlyph(c)) return this;
    for (const Font* fallback : _fallbacks)
        if (fallback->hasGlyph(c)) return fallback;
    return this;
}

// ---- FontLibrary ----

FontLibrary& FontLibrary::getInstance() {
    static FontLibrary instance;
    return instance;
}

FontLibrary::FontLibrary() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        log("Font: FreeType cannot be initialised");
        library = nullptr;
    }
    _library = library;
}

FontLibrary::~FontLibrary() {
    // The faces must go before the FreeType library they were opened with.
    closeFaces();
    if (_library) FT_Done_FreeType(static_cast<FT_Library>(_library));
}

// Destroys the fonts too, so pointers from getFont and layouts holding them must be dropped first.
// Clearing the reported names lets their messages be logged again.
void FontLibrary::reset() {
    closeFaces();
    _mapLoaded = false;
    _folders.clear();
    _names.clear();
    _foundFiles.clear();
    _reportedMissing.clear();
}

bool FontLibrary::loadMapFile(const std::string& path) {
    std::ifstream in(path);
    if (path.empty() || !in) {
        log("Font: cannot read the font map \"%s\"", path.c_str());
        return false;
    }
    // Cleared only once the file is open, so a map that cannot be read leaves the previous one in
    // force.
    _folders.clear();
    _names.clear();
    _foundFiles.clear();
    _reportedMissing.clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A "#" starts a comment anywhere in the line, so names and paths in the map cannot
        // contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        if (line.compare(0, 7, "folder ") == 0) {
            addFolder(trim(line.substr(7)));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || trim(line.substr(0, eq)).empty() || trim(line.substr(eq + 1)).empty()) {
            log("Font: %s line %d is not \"name = file\"", path.c_str(), number);
            continue;
        }
        // A name that appears twice keeps its last file.
        setMapping(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    _mapLoaded = true;
    return true;
}

void FontLibrary::addFolder(const std::string& folder) {
    if (!folder.empty()) _folders.push_back(folder);
}

void FontLibrary::setMapping(const std::string& name, const std::string& file) { _names[name] = file; }

// Searches the folders in the order they were added, including subfolders, and the first match
// wins. A miss is cached as "" as well, so the disk is not walked again for it. Errors go into ec
// and end the walk of that folder instead of throwing.
std::string FontLibrary::findInFolders(const std::string& fileName) {
    auto cached = _foundFiles.find(fileName);
    if (cached != _foundFiles.end()) return cached->second;
    std::string found;
    namespace fs = std::filesystem;
    for (const std::string& folder : _folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->path().filename() == fileName && it->is_regular_file(ec)) {
                found = it->path().string();
                break;
            }
        }
        if (!found.empty()) break;
    }
    _foundFiles[fileName] = found;
    return found;
}

std::string FontLibrary::resolveFontFile(const std::string& spec) {
    if (spec.empty()) return "";
    std::string file, family;
    splitFace(spec, file, family);
    const std::string face = family.empty() ? "" : ":" + family;
    std::error_code ec;
    // A path with a slash is used directly if the file exists. Otherwise its folders are dropped
    // and the bare name is searched for, so "x/a.ttc:Fam" may resolve to "/fonts/a.ttc:Fam"; the
    // family is kept either way.
    if (file.find('/') != std::string::npos && std::filesystem::is_regular_file(file, ec)) return file + face;
    const std::string found = findInFolders(std::filesystem::path(file).filename().string());
    return found.empty() ? "" : found + face;
}

// The map entry "*" holds a comma-separated list in order of preference. Entries that resolve to
// no file and repeats are dropped.
std::vector<std::string> FontLibrary::resolveFallbackFiles() {
    std::vector<std::string> files;
    auto def = _names.find("*");
    if (def == _names.end()) return files;
    std::string list = def->second;
    size_t start = 0;
    // The last entry ends at the list's size, which sets start past it and stops the loop. An
    // empty entry resolves to "" and is skipped.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string path = resolveFontFile(trim(list.substr(start, comma - start)));
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
        start = comma + 1;
    }
    return files;
}

std::string FontLibrary::resolveSystemFont(const std::string& name) {
    auto it = _names.find(name);
    std::string path;
    if (it != _names.end()) path = resolveFontFile(it->second);
    if (path.empty()) {
        // The default also steps in for a mapped name whose file is not found; the message below
        // is for unmapped names alone.
        const std::vector<std::string> defaults = resolveFallbackFiles();
        if (!defaults.empty()) path = defaults.front();
        if (!_reportedMissing[name] && it == _names.end()) {
            _reportedMissing[name] = true;
            log("Font: no font mapped for \"%s\", using the default font", name.c_str());
        }
    }
    // The added line break makes a second key, so each of the two messages is logged at most once
    // per name.
    if (path.empty() && !_reportedMissing[name + "\n"]) {
        _reportedMissing[name + "\n"] = true;
        log("Font: no font file found for \"%s\"", name.c_str());
    }
    return path;
}

const Font* FontLibrary::getFont(const std::string& fontFilePath, float size) {
    // Written as a negated comparison so that a NaN size is refused as well.
    if (fontFilePath.empty() || !(size > 0) || size > 1000) {
        log("Font: no font \"%s\" at size %.1f", fontFilePath.c_str(), size);
        return nullptr;
    }
    // Sizes are told apart in 1/64 steps, as FreeType sees them: 12 and 12.001 both give 768 and
    // share a font.
    const auto key = std::make_pair(fontFilePath, static_cast<int>(std::lround(size * 64)));
    auto it = _fonts.find(key);
    if (it != _fonts.end()) return it->second.get();
    std::unique_ptr<Font> font(new Font());
    if (!font->open(fontFilePath, size)) return nullptr;
    Font* raw = font.get();
    // Stored before its fallbacks are fetched, because that recursion can come back to this font.
    // With defaults A and B, getting A opens B, B asks for A and finds it in the map, and both end
    // up as fallback of the other.
    _fonts.emplace(key, std::move(font));
    for (const std::string& fallbackPath : resolveFallbackFiles()) {
        if (fallbackPath == fontFilePath) continue;
        if (const Font* fallback = getFont(fallbackPath, size)) raw->_fallbacks.push_back(fallback);
    }
    return raw;
}

const Font* FontLibrary::getSystemFont(const std::string& name, float size) {
    const std::string path = resolveSystemFont(name);
    return path.empty() ? nullptr : getFont(path, size);
}

// ---- layout ----

namespace {

struct PendingLine {
    size_t begin = 0;   // index into the code points
    size_t end = 0;     // one past the last character drawn on the line
};

// Kerning is applied only between neighbours drawn from the same font. This has to match the pen
// movement in layoutText, or aligned lines would be off.
float widthOf(const std::vector<char32_t>& cps, size_t begin, size_t end, const Font* font) {
    float w = 0;
    for (size_t i = begin; i < end; ++i) {
        const Font* f = font->fontFor(cps[i]);
        w += f->getAdvance(cps[i]);
        if (i + 1 < end && f == font->fontFor(cps[i + 1])) w += f->getKerning(cps[i], cps[i + 1]);
    }
    return w;
}

// Splits one paragraph [begin, end) into lines no wider than maxWidth (when maxWidth > 0).
void wrapParagraph(const std::vector<char32_t>& cps, size_t begin, size_t end, const Font* font, float maxWidth,
                   std::vector<PendingLine>& lines) {
    if (maxWidth <= 0) {
        lines.push_back({begin, end});
        return;
    }
    // Allows for rounding, so text put into a box of exactly its own width does not wrap.
    const float slack = 0.01f;
    size_t lineStart = begin;
    float width = 0;
    size_t breakAt = 0;   // a position where the line may end (0: none yet)
    size_t i = begin;
    while (i < end) {
        const char32_t c = cps[i];
        // A break is allowed before this character if it or the one before it is CJK.
        if (i > lineStart && (isCjk(c) || isCjk(cps[i - 1])) && !isBlank(c)) breakAt = i;
        const float advance = font->fontFor(c)->getAdvance(c);
        // Blanks never cause a wrap, and a line takes at least one character, so a glyph wider
        // than the limit cannot loop forever. With 10-wide characters and a limit of 35, "ab cd"
        // overflows at "d"'s predecessor "c": the cut is at 3, the blank is dropped, and the lines
        // are [0,2) and [3,5). Kerning is not counted here.
        if (!isBlank(c) && i > lineStart && width + advance > maxWidth + slack) {
            size_t cut = breakAt > lineStart ? breakAt : i;
            // The blanks at a wrap belong to no line.
            size_t lineEnd = cut;
            while (lineEnd > lineStart && isBlank(cps[lineEnd - 1])) --lineEnd;
            lines.push_back({lineStart, lineEnd});
            lineStart = cut;
            while (lineStart < end && isBlank(cps[lineStart])) ++lineStart;
            // Goes back to the start of the new line, so characters after the break are measured
            // again.
            i = lineStart;
            width = 0;
            breakAt = 0;
            continue;
        }
        width += advance;
        if (isBlank(c)) breakAt = i + 1;
        ++i;
    }
    // The last line keeps its trailing blanks, and an empty paragraph still yields one empty line.
    lines.push_back({lineStart, end});
}

} // namespace

TextLayout layoutText(const std::string& text, const Font* font, float boxWidth, float boxHeight,
                      TextHAlignment hAlign, TextVAlignment vAlign, float maxLineWidth, float lineHeight) {
    TextLayout layout;
    boxWidth = std::max(0.0f, boxWidth);
    boxHeight = std::max(0.0f, boxHeight);
    maxLineWidth = std::max(0.0f, maxLineWidth);
    // The line limit takes precedence over the box for wrapping, and also serves as the box width
    // when none is given. With neither, lines break only at line feeds.
    const float wrapWidth = maxLineWidth > 0 ? maxLineWidth : boxWidth;
    if (boxWidth <= 0) boxWidth = maxLineWidth;
    layout.width = boxWidth;
    layout.height = boxHeight;
    if (!font) return layout;
    const std::vector<char32_t> cps = decodeUtf8(text);
    if (cps.empty()) return layout;

    std::vector<PendingLine> pending;
    size_t start = 0;
    for (size_t i = 0; i <= cps.size(); ++i) {
        // The end of the text closes a paragraph like a line feed does, so "a\n" gives two lines,
        // the second empty.
        if (i == cps.size() || cps[i] == U'\n') {
            wrapParagraph(cps, start, i, font, wrapWidth, pending);
            start = i + 1;
        }
    }

    float widest = 0;
    for (const PendingLine& p : pending) {
        LaidLine line;
        line.firstChar = p.begin;
        line.charCount = p.end - p.begin;
        line.width = widthOf(cps, p.begin, p.end, font);
        widest = std::max(widest, line.width);
        layout.lines.push_back(line);
    }
    if (lineHeight <= 0) lineHeight = font->getLineHeight();
    // The last line needs the font's own height, the others the spacing: height 20, spacing 24 and
    // three lines make 68.
    const float textHeight =
        font->getLineHeight() + lineHeight * static_cast<float>(layout.lines.size() - 1);
    if (boxWidth <= 0) layout.width = widest;
    if (boxHeight <= 0) layout.height = textHeight;

    // y grows upwards from the bottom of the box. For a text 68 high in a box of 100, the top is
    // 100, 84 when centred and 68 at the bottom. A text taller than its box sticks out.
    float top = layout.height;   // y of the first line's top
    if (vAlign == TextVAlignment::CENTER) top = layout.height - (layout.height - textHeight) / 2;
    else if (vAlign == TextVAlignment::BOTTOM) top = textHeight;

    for (size_t n = 0; n < layout.lines.size(); ++n) {
        LaidLine& line = layout.lines[n];
        if (hAlign == TextHAlignment::CENTER) line.x = (layout.width - line.width) / 2;
        else if (hAlign == TextHAlignment::RIGHT) line.x = layout.width - line.width;
        line.baseline = top - lineHeight * static_cast<float>(n) - font->getAscender();
        float x = line.x;
        const size_t end = line.firstChar + line.charCount;
        for (size_t i = line.firstChar; i < end; ++i) {
            LaidGlyph g;
            g.codePoint = cps[i];
            // An index into the decoded code points, not into the UTF-8 bytes.
            g.charIndex = i;
            g.line = static_cast<int>(n);
            g.font = font->fontFor(cps[i]);
            g.x = x;
            g.y = line.baseline;
            g.advance = g.font->getAdvance(cps[i]);
            x += g.advance;
            if (i + 1 < end && g.font == font->fontFor(cps[i + 1])) x += g.font->getKerning(cps[i], cps[i + 1]);
            layout.glyphs.push_back(g);
        }
    }
    return layout;
}

} // namespace eng

/*
 * Lays text out into positioned glyphs and shows it as one quad whose texture is drawn on the CPU.
 * Changes to text, font, box or spacing go through relayout(), which rebuilds _layout, resizes the
 * node and bumps _changes; colour changes only bump _changes. draw() submits the quad with the
 * label's TextTexture, which redraws its pixels on request when _changes differs from the version
 * it last baked. New code that alters the look of the text must therefore bump _changes too, or
 * the old pixels stay in use.
 */
#include "Label.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Director.h"
#include "FileUtils.h"
#include "Image.h"
#include "Log.h"

namespace eng {

// Tries the load again at each call until a map is present, so labels made after the resource root
// is corrected can still find their fonts.
bool ensureFontMap() {
    FontLibrary& fonts = FontLibrary::getInstance();
    if (fonts.hasMap()) return true;
    // Said once per resource folder, not at every label.
    static std::string reportedFor;
    const std::string root = FileUtils::getInstance()->getResourceRoot();
    const std::string path = FileUtils::getInstance()->fullPathForFilename("fonts.txt");
    if (path.empty() || !fonts.loadMapFile(path)) {
        if (reportedFor != root)
            log("Label: the font map \"fonts.txt\" is not among the resources in %s; labels have no font",
                root.c_str());
        reportedFor = root;
        return false;
    }
    // Forgetting the folder after a success lets a later failure there be logged again.
    reportedFor.clear();
    return true;
}

// The label's text in pixels, drawn when first asked for and again after each change.
class Label::TextTexture : public TextureSource {
public:
    explicit TextTexture(const Label& label) : _label(label) {}
    int getPixelsWide() const override { return pixels(_label._layout.width); }
    int getPixelsHigh() const override { return pixels(_label._layout.height); }
    const uint8_t* getRGBAPixels() const override {
        if (_bakedVersion != _label._changes) bake();
        return _image.isValid() ? _image.getData().data() : nullptr;
    }
    uint64_t getPixelsVersion() const override { return _label._changes; }

private:
    static float scale() {
        const float s = Director::getInstance()->getContentScaleFactor();
        return s > 0 ? s : 1.0f;
    }
    // Rounds up so that a partial last pixel is kept: 10.2 points at scale 2 are 20.4, hence 21
    // pixels. Negative sizes become 0.
    static int pixels(float points) { return std::max(0, static_cast<int>(std::ceil(points * scale()))); }

    void bake() const {
        // Recorded before the work, so an empty or failed bake is not repeated until the label
        // changes again.
        _bakedVersion = _label._changes;
        const int w = getPixelsWide(), h = getPixelsHigh();
        if (w <= 0 || h <= 0 || !_image.initWithSize(w, h)) {
            // Dropping the old image makes getRGBAPixels() return null instead of the previous
            // text.
            _image = Image();
            return;
        }
        const float s = scale();
        const TextLayout& layout = _label._layout;
        for (const LaidGlyph& g : layout.glyphs) {
            GlyphBitmap bitmap;
            // A glyph without a font or bitmap is skipped and the rest of the text is still drawn.
            if (!g.font || !g.font->renderGlyph(g.codePoint, s, bitmap)) continue;
            const Color3B c = _label.getLetterColor(static_cast<int>(g.charIndex));
            const int left = static_cast<int>(std::lround(g.x * s)) + bitmap.left;
            // Glyph positions count up from the bottom in points, image rows down from the top in
            // pixels, so y is flipped against the layout height. With height 20, g.y 5, scale 2
            // and bitmap.top 12, the first row is 30 - 12 = 18.
            const int top = static_cast<int>(std::lround((layout.height - g.y) * s)) - bitmap.top;
            for (int y = 0; y < bitmap.height; ++y) {
                for (int x = 0; x < bitmap.width; ++x) {
                    const unsigned cover = bitmap.coverage[static_cast<size_t>(y) * bitmap.width + x];
                    // Uncovered pixels are left alone; writing them would put this glyph's colour
                    // over a neighbour whose box it overlaps.
                    if (!cover) continue;
                    const uint32_t under = _image.getPixel(left + x, top + y);
                    // The low byte of getPixel() is alpha. Where glyphs overlap the larger alpha
                    // wins, so a faint edge cannot thin a solid stroke. Coverage 128 with text
                    // alpha 200 gives 128 * 200 / 255 = 100.
                    const unsigned alpha = std::max<unsigned>(under & 0xFF, cover * _label._textColor.a / 255);
                    _image.setPixel(left + x, top + y, c.r, c.g, c.b, static_cast<uint8_t>(alpha));
                }
            }
        }
    }

    // The label owns this texture through _texture, so the reference stays valid for the texture's
    // whole life.
    const Label& _label;
    // Starts at 0 while _changes starts at 1, so the first request for pixels bakes them.
    mutable uint64_t _bakedVersion = 0;
    mutable Image _image;
};

Label::Label() : _textColor(255, 255, 255, 255), _texture(new TextTexture(*this)) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// Defined here because deleting through the unique_ptr needs the complete TextTexture, which the
// header only declares.
Label::~Label() = default;

const TextureSource* Label::getTextTexture() const { return _texture.get(); }

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (_displayedOpacity == 0 || _layout.glyphs.empty()) return;
    // The node's tint is baked into the pixels, so a tint that differs from the one last drawn has
    // to count as a change.
    if (_drawnColor != _displayedColor) {
        _drawnColor = _displayedColor;
        ++_changes;
    }
    // The text box hangs from the top of the content rectangle.
    const Rect box(0, _contentSize.height - _layout.height, _layout.width, _layout.height);
    // White, because the texture already holds the colours. Only the opacity is applied here, so a
    // fade needs no new bake.
    QuadCommand quad = Renderer::makeQuad(box, nodeToWorld, Color4B(255, 255, 255, _displayedOpacity), this);
    quad.texture = _texture.get();
    renderer.drawQuad(quad);
}

void Label::clearLetterColors() {
    _letterColors.clear();
    ++_changes;
}

Label* Label::create() {
    return createWithSystemFont("", "Helvetica", 12);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith(new (std::nothrow) Label(), &Label::initWithSystemFont, text, fontName, fontSize, dimensions,
                      hAlignment, vAlignment);
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith(new (std::nothrow) Label(), &Label::initWithTTF, text, fontFile, fontSize, dimensions,
                      hAlignment, vAlignment);
}

// A missing font is not a failure here, unlike in initWithTTF(): _font stays null and the label is
// still created.
bool Label::initWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) return false;
    _ttf = false;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    _dimensions = dimensions;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    resolveFont();
    relayout();
    return true;
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                        TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) return false;
    // The result is not needed: the font file may be found directly among the resources, without a
    // map.
    ensureFontMap();
    std::string path = FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (path.empty()) path = FontLibrary::getInstance().resolveFontFile(fontFile);
    const Font* font = path.empty() ? nullptr : FontLibrary::getInstance().getFont(path, fontSize);
    if (!font) {
        log("Label: font file \"%s\" not found or unusable", fontFile.c_str());
        return false;
    }
    // Fields are stored only once the font is known to be usable, so a failed lookup leaves the
    // text and font settings as they were.
    _ttf = true;
    _text = text;
    _fontName = fontFile;
    _fontFile = path;
    _fontSize = fontSize;
    _font = font;
    _dimensions = dimensions;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    relayout();
    return true;
}

// Must run before relayout() whenever the font name or size changes, since the layout uses _font.
// A TTF label keeps the path found at init and asks only for the new size; a system label looks
// its name up again.
void Label::resolveFont() {
    if (_ttf) {
        _font = FontLibrary::getInstance().getFont(_fontFile, _fontSize);
        return;
    }
    ensureFontMap();
    _font = FontLibrary::getInstance().getSystemFont(_fontName, _fontSize);
    _fontFile = _font ? _font->getFile() : "";
}

void Label::relayout() {
    _layout = layoutText(_text, _font, _dimensions.width, _dimensions.height, _hAlignment, _vAlignment, _maxLineWidth,
                         _lineHeight);
    ++_changes;
    // The node takes the size of the layout, so a content size set from outside lasts only until
    // the next relayout.
    setContentSize(Size(_layout.width, _layout.height));
}

void Label::setString(const std::string& text) {
    if (text == _text) return;
    _text = text;
    relayout();
}

int Label::getStringLength() const { return static_cast<int>(decodeUtf8(_text).size()); }

int Label::getStringNumLines() const { return static_cast<int>(_layout.lines.size()); }

void Label::setSystemFontName(const std::string& fontName) {
    // A TTF label is bound to its file and ignores the name, while setSystemFontSize() works for
    // both kinds.
    if (_ttf || fontName == _fontName) return;
    _fontName = fontName;
    resolveFont();
    relayout();
}

void Label::setSystemFontSize(float size) {
    if (size == _fontSize) return;
    _fontSize = size;
    resolveFont();
    relayout();
}

void Label::setDimensions(float width, float height) {
    _dimensions = Size(width, height);
    relayout();
}

void Label::setMaxLineWidth(float width) {
    _maxLineWidth = width > 0 ? width : 0;
    relayout();
}

void Label::setLineHeight(float height) {
    _lineHeight = height > 0 ? height : 0;
    relayout();
}

float Label::getLineHeight() const {
    if (_lineHeight > 0) return _lineHeight;
    return _font ? _font->getLineHeight() : 0;
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    _hAlignment = alignment;
    relayout();
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    _vAlignment = alignment;
    relayout();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    _hAlignment = h;
    _vAlignment = v;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    ++_changes;
}

bool Label::setLetterColor(int index, const Color3B& color) {
    if (index < 0 || index >= getStringLength()) return false;
    _letterColors[index] = color;
    ++_changes;
    return true;
}

Color3B Label::getLetterColor(int index) const {
    auto it = _letterColors.find(index);
    if (it != _letterColors.end()) return it->second;
    const Color3B tint = getDisplayedColor();
    // Multiplies each channel with 255 standing for 1: a text red of 200 under a tint red of 51
    // gives 200 * 51 / 255 = 40, and a white tint changes nothing.
    return Color3B(static_cast<uint8_t>(_textColor.r * tint.r / 255), static_cast<uint8_t>(_textColor.g * tint.g / 255),
                   static_cast<uint8_t>(_textColor.b * tint.b / 255));
}

} // namespace eng

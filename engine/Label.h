#pragma once
// Text on screen: a system-font label (a font name, mapped to a font file by the font map
// "fonts.txt" of the packaged resources) or a TTF label (a font file). Sizes are in points.
//
// Without dimensions the label is as large as its text; with a width and height 0 it wraps at that
// width and grows in height; with both it keeps that box and aligns the text in it. "\n" starts a new
// line. Labels are centred on their position (anchor 0.5, 0.5) and their lines align left and top
// unless told otherwise.
//
// A maximum line width (setMaxLineWidth) wraps the lines at that width whatever the box: without a
// dimension width the box is that wide (so alignment works within it), with one the box keeps its own
// width. The line height (setLineHeight) is the distance between baselines, the font's own until set;
// n lines are the font's line height + (n - 1) line heights high.
//
// Colours: the text colour (setTextColor) tinted by the node colour (setColor) draws every
// character, except characters given a colour of their own (setLetterColor), which are drawn in
// exactly that colour. Characters are counted in UTF-8 characters, line breaks included.
#include <map>
#include <memory>
#include <string>

#include "Font.h"
#include "Node.h"
#include "Renderer.h"

namespace eng {

class Label : public Node {
public:
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size(0, 0),
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // The font file is looked up among the packaged resources, then in the font map's folders. Null
    // (and logged) when it cannot be found or opened.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(0, 0),
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);

    bool initWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                     TextHAlignment hAlignment, TextVAlignment vAlignment);

    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    int getStringLength() const;     // UTF-8 characters, line breaks included
    int getStringNumLines() const;   // lines as laid out (wrapped lines counted)

    void setSystemFontName(const std::string& fontName);
    const std::string& getSystemFontName() const { return _fontName; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _fontSize; }
    bool isTTF() const { return _ttf; }
    const std::string& getFontFile() const { return _fontFile; }   // the file drawing the text, "" when none

    void setDimensions(float width, float height);
    Size getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    void setHeight(float height) { setDimensions(_dimensions.width, height); }

    // Lines wrap at this width (0: at the dimension width, if any).
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }
    // Distance between baselines in points; 0 or less returns to the font's line height, which
    // getLineHeight gives until one is set (0 without a font).
    void setLineHeight(float height);
    float getLineHeight() const;

    void setHorizontalAlignment(TextHAlignment alignment);
    void setVerticalAlignment(TextVAlignment alignment);
    void setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // One character's colour; false (and nothing changes) when the index is outside the text. The
    // colours stay with their indexes when the text changes.
    bool setLetterColor(int index, const Color3B& color);
    bool hasLetterColor(int index) const { return _letterColors.count(index) != 0; }
    void clearLetterColors();
    // The colour the character at index is drawn in (see above); the node's opacity applies on top.
    Color3B getLetterColor(int index) const;

    // Lines and glyph positions in the label's own space (origin at the bottom left of its box).
    const TextLayout& getTextLayout() const { return _layout; }
    const Font* getFont() const { return _font; }

    // The text drawn into RGBA pixels at the content scale factor, in the colours above. The pixels
    // are made when a renderer first asks for them, so headless runs pay nothing for them.
    const TextureSource* getTextTexture() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string getDescription() const override { return "Label"; }
    ~Label() override;

protected:
    Label();

private:
    void resolveFont();
    void relayout();

    std::string _text;
    std::string _fontName;
    std::string _fontFile;
    float _fontSize = 12;
    bool _ttf = false;
    const Font* _font = nullptr;
    Size _dimensions;
    float _maxLineWidth = 0;
    float _lineHeight = 0;   // 0: the font's
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Color4B _textColor;
    std::map<int, Color3B> _letterColors;
    TextLayout _layout;

    class TextTexture;
    friend class TextTexture;
    std::unique_ptr<TextTexture> _texture;
    uint64_t _changes = 1;      // counts changes of what the text looks like
    Color3B _drawnColor = Color3B::WHITE;
};

// Loads the packaged font map once (the first label does it); tests may call it after changing the
// resource root. False (and logged) when "fonts.txt" is not found.
bool ensureFontMap();

} // namespace eng

#pragma once
// A text edit box: a nine-slice background of a given size with one line of text (or the placeholder
// while the text is empty) on it.
//
// Editing: a tap that begins and ends on a visible box (or openKeyboard()) focuses it; at most one box
// is focused at a time. The focused box receives what the keyboard types (EditBox::typeText,
// deleteBackward, pressReturn: the API the window and the tests use). Typed text is filtered by the
// input mode (numeric: ASCII digits, blank, tab and the signs + and -, so the screen that reads the
// number sees what was typed and validates it; single line: no line breaks) and cut at the maximum
// length, counted in UTF-8 characters; malformed UTF-8 is dropped. setText is cut at the maximum
// length as well, and does not call the delegate.
//
// Delegate calls: editing began (on focus), text changed (after every typed change, with the new
// text), return (the return key), editing ended (on losing focus: the return key, closeKeyboard(),
// or another box taking the focus). The return key calls editBoxReturn first, then ends editing. A box that leaves the running scene while focused
// loses the focus without calling its delegate (the delegate is usually the screen going away).
#include <string>

#include "Geometry.h"
#include "Node.h"

namespace eng {

class EditBox;
class Label;
class Scale9Sprite;
class Touch;
class Event;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string&) {}
    virtual void editBoxReturn(EditBox*) = 0;
};

class EditBox : public Node {
public:
    enum class InputMode { ANY, NUMERIC, SINGLE_LINE };
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };

    // The backgrounds are nine-slice sprites that the box resizes to its size; the pressed and
    // disabled ones are optional. Null when the normal background is missing.
    static EditBox* create(const Size& size, Scale9Sprite* normalBackground, Scale9Sprite* pressedBackground = nullptr,
                           Scale9Sprite* disabledBackground = nullptr);
    bool initWithSizeAndBackground(const Size& size, Scale9Sprite* normalBackground,
                                   Scale9Sprite* pressedBackground, Scale9Sprite* disabledBackground);

    void setText(const std::string& text);
    const std::string& getText() const { return _text; }

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeholder; }
    void setPlaceholderFontSize(int size);
    int getPlaceholderFontSize() const { return _placeholderFontSize; }
    void setPlaceholderFontColor(const Color3B& color);
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontColor(const Color3B& color);
    const Color3B& getFontColor() const { return _fontColor; }

    // Maximum length in characters; 0 or less: no limit.
    void setMaxLength(int length);
    int getMaxLength() const { return _maxLength; }
    void setInputMode(InputMode mode) { _inputMode = mode; }
    InputMode getInputMode() const { return _inputMode; }
    void setReturnType(KeyboardReturnType type) { _returnType = type; }
    KeyboardReturnType getReturnType() const { return _returnType; }

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }   // not owned
    EditBoxDelegate* getDelegate() const { return _delegate; }

    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    // Focuses the box as if it had been tapped (refused, false, when it is disabled or not running).
    bool openKeyboard();
    void closeKeyboard();   // ends editing when this box is focused
    bool isEditing() const { return focused() == this; }

    // The keyboard. Each acts on the focused box and returns false when there is none.
    static EditBox* focused();
    static bool typeText(const std::string& utf8);
    static bool deleteBackward();   // removes the last character
    static bool pressReturn();

    // The label that shows the text or the placeholder (for tests and the renderer).
    Label* getDisplayLabel() const { return _label; }
    // Counts the characters of UTF-8 text (a malformed byte counts as one).
    static int characterCount(const std::string& utf8);

    ~EditBox() override;
    void onExit() override;
    // Draws the box clipped to its content size, so a long text never runs over what lies beside it.
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    std::string getDescription() const override { return "EditBox"; }

private:
    bool insert(const std::string& utf8);
    bool backspace();
    void doReturn();
    void endEditing(bool notify);
    void refreshLabel();
    void layoutBackgrounds();
    bool takesTouchAt(const Vec2& at) const;
    std::string filtered(const std::string& utf8) const;

    std::string _text;
    std::string _placeholder;
    std::string _fontName = "Helvetica";
    int _fontSize = 20;
    int _placeholderFontSize = 20;
    Color3B _fontColor = Color3B(255, 255, 255);
    Color3B _placeholderColor = Color3B(166, 166, 166);
    int _maxLength = 0;
    InputMode _inputMode = InputMode::SINGLE_LINE;
    KeyboardReturnType _returnType = KeyboardReturnType::DEFAULT;
    EditBoxDelegate* _delegate = nullptr;
    bool _enabled = true;
    Scale9Sprite* _normalBackground = nullptr;     // children of the box
    Scale9Sprite* _pressedBackground = nullptr;
    Scale9Sprite* _disabledBackground = nullptr;
    Label* _label = nullptr;                       // child of the box
    bool _touchOnBox = false;
};

} // namespace eng

/*
 * Keeps one line of UTF-8 text, edits it at its end and shows it through a child label over
 * interchangeable backgrounds. A single file-wide pointer names the focused box; a tap or
 * openKeyboard sets it, and the static keyboard functions send their input to that box. Typed text
 * is filtered, cut to length and appended before the label is refreshed and the delegate told.
 * Focus state is always updated before a delegate is called, so the callback sees the new state.
 */
#include "EditBox.h"

#include <new>

#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Renderer.h"
#include "Log.h"
#include "Scale9Sprite.h"
#include "Touch.h"

namespace eng {

namespace {

EditBox* g_focused = nullptr;   // not retained: a box clears it when it leaves the scene or dies

// Length of the well-formed UTF-8 sequence at text[i], 0 when malformed (overlong forms, surrogates
// and code points above U+10FFFF are malformed).
size_t sequenceLength(const std::string& text, size_t i) {
    // The caller must pass an i below text.size(), because the first byte is read unchecked. For
    // the bytes C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9, and the result is 2.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    size_t n;
    char32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Two-byte overlong forms need no test here because the lead bytes C0 and C1 were already
    // turned away. E0 80 80 decodes to 0, below 0x800, and is refused.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// Byte offset after the first `count` characters.
size_t prefixBytes(const std::string& text, int count) {
    // A malformed byte counts as one character, as in characterCount, so the two agree on any
    // input. The result never splits a well-formed character: one character of "éa" gives 2 bytes.
    size_t i = 0;
    for (int c = 0; c < count && i < text.size(); ++c) {
        size_t n = sequenceLength(text, i);
        i += n ? n : 1;
    }
    return i;
}

} // namespace

int EditBox::characterCount(const std::string& utf8) {
    int count = 0;
    for (size_t i = 0; i < utf8.size(); ++count) {
        size_t n = sequenceLength(utf8, i);
        i += n ? n : 1;
    }
    return count;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalBackground, Scale9Sprite* pressedBackground,
                         Scale9Sprite* disabledBackground) {
    return createWith(new (std::nothrow) EditBox(), &EditBox::initWithSizeAndBackground, size, normalBackground,
                      pressedBackground, disabledBackground);
}

EditBox::~EditBox() {
    if (g_focused == this) g_focused = nullptr;
}

bool EditBox::initWithSizeAndBackground(const Size& size, Scale9Sprite* normalBackground,
                                        Scale9Sprite* pressedBackground, Scale9Sprite* disabledBackground) {
    if (!normalBackground) {
        log("EditBox: no background");
        return false;
    }
    if (!Node::init()) return false;
    // Centres the box on its position; children still use coordinates from its bottom left corner.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    _normalBackground = normalBackground;
    addChild(normalBackground, 0);
    if (pressedBackground) {
        _pressedBackground = pressedBackground;
        addChild(pressedBackground, 0);
    }
    if (disabledBackground) {
        _disabledBackground = disabledBackground;
        addChild(disabledBackground, 0);
    }
    layoutBackgrounds();

    _label = Label::createWithSystemFont("", _fontName, static_cast<float>(_fontSize));
    if (!_label) return false;
    // Anchored at the middle of its left edge, so the text grows to the right from the position
    // refreshLabel gives it.
    _label->setAnchorPoint(Vec2(0, 0.5f));
    addChild(_label, 1);
    refreshLabel();

    auto listener = EventListenerTouchOneByOne::create();
    // Uses the same test as onTouchBegan, so probing for a touch gives the answer a real touch
    // would get, without changing _touchOnBox.
    listener->claimsAt = [this](const Vec2& at) { return takesTouchAt(at); };
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        _touchOnBox = takesTouchAt(touch->getLocation());
        return _touchOnBox;
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        if (!_touchOnBox) return;
        _touchOnBox = false;
        Vec2 local = convertToNodeSpace(touch->getLocation());
        const Size& s = getContentSize();
        // The release point is tested again, so a finger that slides off the box before lifting
        // does not focus it.
        if (local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height) openKeyboard();
    };
    listener->onTouchCancelled = [this](Touch*, Event*) { _touchOnBox = false; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

bool EditBox::takesTouchAt(const Vec2& at) const {
    if (!_enabled || !isRunning()) return false;
    // A hidden ancestor hides the box too, although the box's own visible flag stays set.
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    Vec2 local = convertToNodeSpace(at);
    const Size& s = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height;
}

void EditBox::layoutBackgrounds() {
    const Size& size = getContentSize();
    for (Scale9Sprite* background : {_normalBackground, _pressedBackground, _disabledBackground}) {
        if (!background) continue;
        background->setContentSize(size);
        background->setPosition(Vec2(size.width / 2, size.height / 2));
    }
    // Disabled wins over pressed, and a state without its own background falls back to the normal
    // one. The choice depends on focus and _enabled, so this must run again whenever either
    // changes.
    bool pressed = isEditing() && _pressedBackground;
    bool disabled = !_enabled && _disabledBackground;
    if (_normalBackground) _normalBackground->setVisible(!pressed && !disabled);
    if (_pressedBackground) _pressedBackground->setVisible(pressed && !disabled);
    if (_disabledBackground) _disabledBackground->setVisible(disabled);
}

void EditBox::refreshLabel() {
    // Lets the setters run before the label has been created; initialisation then calls this with
    // the stored values.
    if (!_label) return;
    bool showPlaceholder = _text.empty();
    _label->setSystemFontName(_fontName);
    _label->setSystemFontSize(static_cast<float>(showPlaceholder ? _placeholderFontSize : _fontSize));
    _label->setString(showPlaceholder ? _placeholder : _text);
    _label->setTextColor(Color4B(showPlaceholder ? _placeholderColor : _fontColor, 255));
    _label->setPosition(Vec2(5, getContentSize().height / 2));
}

// The input mode is not applied here, so code can set text that the keyboard would not type.
void EditBox::setText(const std::string& text) {
    std::string kept;
    for (size_t i = 0; i < text.size();) {   // malformed bytes are dropped, as from the keyboard
        size_t n = sequenceLength(text, i);
        if (n) kept.append(text, i, n);
        i += n ? n : 1;
    }
    // Cut by characters, not bytes: with a limit of 2, "aéb" keeps 3 bytes, "aé".
    if (_maxLength > 0) kept.resize(prefixBytes(kept, _maxLength));
    _text = kept;
    refreshLabel();
}

void EditBox::setPlaceHolder(const std::string& text) { _placeholder = text; refreshLabel(); }
void EditBox::setPlaceholderFontSize(int size) { _placeholderFontSize = size; refreshLabel(); }
void EditBox::setPlaceholderFontColor(const Color3B& color) { _placeholderColor = color; refreshLabel(); }
void EditBox::setFontName(const std::string& name) { _fontName = name; refreshLabel(); }
void EditBox::setFontSize(int size) { _fontSize = size; refreshLabel(); }
void EditBox::setFontColor(const Color3B& color) { _fontColor = color; refreshLabel(); }

// Text already in the box stays as it is; the limit takes effect at the next setText or typed
// input.
void EditBox::setMaxLength(int length) { _maxLength = length; }

void EditBox::setEnabled(bool enabled) {
    // Set before editing ends, so a delegate that tries to reopen the keyboard from its callback
    // is refused.
    _enabled = enabled;
    if (!enabled && isEditing()) endEditing(true);
    layoutBackgrounds();
}

bool EditBox::openKeyboard() {
    if (!_enabled || !isRunning()) {
        log("EditBox: cannot open the keyboard on a box that is %s", _enabled ? "not running" : "disabled");
        return false;
    }
    // A box that already has the focus reports success without telling the delegate a second time.
    if (g_focused == this) return true;
    // The old box finishes first, so its delegate hears the end of editing before this one hears
    // the beginning.
    if (g_focused) g_focused->endEditing(true);
    g_focused = this;
    layoutBackgrounds();
    // The delegate may remove the box from its parent; the extra reference keeps it alive until
    // the call returns.
    retain();
    if (_delegate) _delegate->editBoxEditingDidBegin(this);
    release();
    return true;
}

void EditBox::closeKeyboard() {
    if (isEditing()) endEditing(true);
}

void EditBox::endEditing(bool notify) {
    if (g_focused != this) return;
    // Cleared before the delegate is called, so isEditing() is already false there and a nested
    // closeKeyboard() does nothing.
    g_focused = nullptr;
    layoutBackgrounds();
    if (notify && _delegate) {
        retain();
        _delegate->editBoxEditingDidEnd(this);
        release();
    }
}

void EditBox::onExit() {
    endEditing(false);
    // Forgets a half-finished tap, so a release arriving after the box has left cannot open the
    // keyboard.
    _touchOnBox = false;
    Node::onExit();
}

namespace {
// What a numeric keyboard types: digits, the blank, the tab and the signs.
bool isNumericKey(char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '-' || c == '+'; }
} // namespace

// Works on whole characters, so a multi-byte character is kept or dropped as a unit. In numeric
// mode "1a-é2" becomes "1-2"; in single-line mode only the line breaks go.
std::string EditBox::filtered(const std::string& utf8) const {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = sequenceLength(utf8, i);
        if (n == 0) { ++i; continue; }
        char c = utf8[i];
        bool keep = true;
        if (_inputMode == InputMode::NUMERIC) keep = n == 1 && isNumericKey(c);
        else if (_inputMode == InputMode::SINGLE_LINE) keep = !(n == 1 && (c == '\n' || c == '\r'));
        if (keep) out.append(utf8, i, n);
        i += n;
    }
    return out;
}

bool EditBox::insert(const std::string& utf8) {
    std::string add = filtered(utf8);
    if (_maxLength > 0) {
        // Counted after filtering, so dropped characters use no room. With a limit of 5 and "abc"
        // in the box, room is 2 and typing "défg" adds "dé".
        int room = _maxLength - characterCount(_text);
        if (room <= 0) return false;
        add.resize(prefixBytes(add, room));
    }
    // False means the text did not change, which keeps typeText from reporting a change to the
    // delegate.
    if (add.empty()) return false;
    _text += add;
    refreshLabel();
    return true;
}

bool EditBox::backspace() {
    if (_text.empty()) return false;
    // Step back over continuation bytes to the start of the last character.
    size_t end = _text.size();
    // For "aé", the bytes 61 C3 A9, start moves from 2 back to 1, where a sequence of length 2
    // reaches the end, so both bytes go.
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(_text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    // If the bytes stepped over do not form one whole character, only the last byte is removed.
    if (sequenceLength(_text, start) != end - start) start = end - 1;
    _text.erase(start);
    refreshLabel();
    return true;
}

bool EditBox::typeText(const std::string& utf8) {
    // Held in a local because the delegate may move the focus during the call. True means that a
    // box was there to receive the input, even if the filter or the limit kept nothing.
    EditBox* box = g_focused;
    if (!box) return false;
    box->retain();
    if (box->insert(utf8) && box->_delegate) box->_delegate->editBoxTextChanged(box, box->_text);
    box->release();
    return true;
}

bool EditBox::deleteBackward() {
    EditBox* box = g_focused;
    if (!box) return false;
    box->retain();
    if (box->backspace() && box->_delegate) box->_delegate->editBoxTextChanged(box, box->_text);
    box->release();
    return true;
}

bool EditBox::pressReturn() {
    EditBox* box = g_focused;
    if (!box) return false;
    box->retain();
    if (box->_delegate) box->_delegate->editBoxReturn(box);
    // Does nothing if the delegate has already closed this box or focused another one, so the end
    // of editing is reported only once.
    box->endEditing(true);
    box->release();
    return true;
}

EditBox* EditBox::focused() { return g_focused; }

void EditBox::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Returns before the push, so push and pop stay paired.
    if (!isVisible()) return;
    // The clip must be in world coordinates, so the box's own transform is applied first and its
    // parent's after it. Node::visit below still gets the parent's transform, not this combined
    // one.
    const AffineTransform toWorld = getNodeToParentTransform().concat(parentToWorld);
    const Size size = getContentSize();
    renderer.pushClipRect(toWorld.applyToRect(Rect(0, 0, size.width, size.height)));
    Node::visit(renderer, parentToWorld);
    renderer.popClipRect();
}

} // namespace eng

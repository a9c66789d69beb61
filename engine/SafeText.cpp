#include "SafeText.h"

#include <cstdint>

namespace eng {

namespace {

// The length of the well-formed UTF-8 character at text[i] with its code point; 0 when malformed.
size_t characterAt(const std::string& text, size_t i, char32_t* codePoint) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const unsigned char lead = s[i];
    size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > n) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *codePoint = cp;
    return length;
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The bytes an escape at text[i] takes: ESC [ parameters final, ESC ] ... BEL or ESC \, or ESC and
// one more character.
size_t escapeAt(const std::string& text, size_t i) {
    const size_t n = text.size();
    size_t j = i + 1;
    if (j >= n) return 1;
    const unsigned char kind = static_cast<unsigned char>(text[j]);
    if (kind == '[') {
        for (++j; j < n; ++j) {
            const unsigned char c = static_cast<unsigned char>(text[j]);
            if (c >= 0x40 && c <= 0x7E) return j + 1 - i;
            if (c < 0x20 || c > 0x3F) return j - i;   // not part of it: kept for the next round
        }
        return n - i;
    }
    if (kind == ']') {
        for (++j; j < n; ++j) {
            if (text[j] == '\x07') return j + 1 - i;
            if (text[j] == '\x1b' && j + 1 < n && text[j + 1] == '\\') return j + 2 - i;
        }
        return n - i;
    }
    return kind >= 0x20 && kind <= 0x7E ? 2 : 1;
}

} // namespace

bool isShowableText(const std::string& text, bool lineBreaks) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t length = characterAt(text, i, &cp);
        if (length == 0) return false;
        if (isControl(cp) && !(lineBreaks && cp == U'\n')) return false;
        i += length;
    }
    return true;
}

std::string showableText(const std::string& text, size_t maxChars, bool lineBreaks) {
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < text.size() && chars < maxChars;) {
        if (text[i] == '\x1b') {
            i += escapeAt(text, i);
            continue;
        }
        char32_t cp = 0;
        const size_t length = characterAt(text, i, &cp);
        if (length == 0) {
            ++i;
            continue;
        }
        if (!isControl(cp) || (lineBreaks && cp == U'\n')) {
            out.append(text, i, length);
            ++chars;
        }
        i += length;
    }
    return out;
}

std::string loggableText(const std::string& text, size_t maxBytes) {
    // Cut first (a character cut in two is then dropped as malformed), so a huge text costs nothing.
    const bool cut = text.size() > maxBytes;
    std::string out = showableText(cut ? text.substr(0, maxBytes) : text, maxBytes);
    if (cut) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace eng

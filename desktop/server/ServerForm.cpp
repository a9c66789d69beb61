/*
 * Turns a request body into a map of decoded fields and reads strict integers out of text.
 * Form::parse cuts the body at each "&", splits a piece at its first "=", and passes both halves
 * through percentDecode before storing them. All three parsers build their result in a local and
 * assign *out just before returning true, so a refused input leaves the caller's value as it was.
 */
#include "ServerForm.h"

#include <climits>

namespace gameserver {

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool percentDecode(const std::string& in, std::string* out) {
    std::string result;
    result.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            result += in[i];
            continue;
        }
        // Both digits must lie inside the string: "%41" has size 3 and passes with i = 0, while
        // "%4" has size 2 and fails.
        if (i + 2 >= in.size()) return false;
        int hi = hexValue(in[i + 1]);
        int lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        result += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    *out = std::move(result);
    return true;
}

bool Form::parse(const std::string& body, Form* out, std::string* error) {
    Form form;
    size_t start = 0;
    // The "<=" lets a body ending in "&" yield one last empty piece, which is skipped; after the
    // last piece start is size + 1, which ends the loop.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string piece = body.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        size_t eq = piece.find('=');
        if (eq == std::string::npos) {
            *error = "a field without \"=\"";
            return false;
        }
        std::string key, value;
        // Decoding comes after the cutting, so %26 and %3D put a literal "&" or "=" into a value
        // without splitting it.
        if (!percentDecode(piece.substr(0, eq), &key) || !percentDecode(piece.substr(eq + 1), &value)) {
            *error = "a bad %-escape";
            return false;
        }
        if (key.empty()) {
            *error = "a field without a name";
            return false;
        }
        if (key.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
            *error = "a zero byte in a field";
            return false;
        }
        // emplace keeps the first entry and reports the clash. Keys are compared decoded, so
        // "a=1&%61=2" is a field given twice.
        if (!form._fields.emplace(key, value).second) {
            *error = "the field " + key + " given twice";
            return false;
        }
    }
    *out = std::move(form);
    return true;
}

std::string Form::text(const std::string& key) const {
    auto it = _fields.find(key);
    return it == _fields.end() ? std::string() : it->second;
}

bool parseInt(const std::string& text, int* out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    size_t digits = text.size() - i;
    // Ten digits are enough for any int and keep value at 9999999999 or less, far inside long
    // long; the range test below then works on an exact number. A lone "-" has no digits and fails
    // here.
    if (digits == 0 || digits > 10) return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace gameserver

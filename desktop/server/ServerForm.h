#pragma once
// Request bodies of the game: "k=v&k=v", each key joined to its value by the first "=". Keys and values may
// carry %XX escapes, which are decoded; a "+" stays a "+" (the game sends its texts literally, and a
// nickname may hold a plus sign). Empty pieces between "&" are skipped (the app-list query starts with
// "&"), so "" is an empty form.
#include <map>
#include <string>

namespace gameserver {

class Form {
public:
    // False, with a short reason in *error, for a malformed body: a piece without "=", an empty key, a
    // key given twice, a bad %XX escape, or a zero byte after decoding.
    static bool parse(const std::string& body, Form* out, std::string* error);

    bool has(const std::string& key) const { return _fields.count(key) > 0; }
    // "" when absent.
    std::string text(const std::string& key) const;
    size_t size() const { return _fields.size(); }

private:
    std::map<std::string, std::string> _fields;
};

// Decodes %XX escapes; false for a "%" not followed by two hex digits.
bool percentDecode(const std::string& in, std::string* out);

// A whole decimal int: an optional "-" and 1 to 10 digits, nothing else, within the int range.
bool parseInt(const std::string& text, int* out);

} // namespace gameserver

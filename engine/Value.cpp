/*
 * Holds one value of a chosen type and converts it to whatever type the caller asks for.
 * Conversions report no errors: text is parsed as a whole, numbers too large for an int are
 * clamped, and anything that does not convert gives zero, false or an empty result. Comparison is
 * strict by contrast and converts nothing.
 */
#include "Value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace eng {

namespace {

const ValueVector& emptyVector() {
    // Callers get a reference, so the empty result must outlive the call; one static object serves
    // them all.
    static const ValueVector v;
    return v;
}

const ValueMap& emptyMap() {
    static const ValueMap m;
    return m;
}

// Trims spaces the way a number typed into a text would carry them.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A whole text read as a number; false when it is not one.
bool parseNumber(const std::string& text, double* out) {
    std::string s = trimmed(text);
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // The number must fill the whole text: "12px" is refused, while "1e3" gives 1000.
    if (end == s.c_str() || *end != '\0') return false;
    *out = d;
    return true;
}

int clampToInt(double d) {
    // NaN would fail both comparisons below and reach the cast, where its result is undefined.
    if (std::isnan(d)) return 0;
    // The limits are checked while still a double, because casting an out-of-range double is
    // undefined. Values in range lose their fraction towards zero: -2.7 gives -2.
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

} // namespace

std::string formatDouble(double d) {
    // NaN equals nothing, itself included, so the read-back test below could not succeed for it.
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    // The shortest text that reads back as the same number.
    char buf[40];
    // Seventeen significant digits are enough for any double. 0.1 stops at one digit, and so does
    // 100, which becomes "1e+02": the digits are kept few, not the characters.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}

Value::Value(ValueVector v) : _type(Type::Vector), _vector(std::move(v)) {}
Value::Value(ValueMap v) : _type(Type::Map), _map(std::move(v)) {}

int Value::asInt() const {
    switch (_type) {
    case Type::Int: return _int;
    case Type::Bool: return _bool ? 1 : 0;
    case Type::Double: return clampToInt(_double);
    case Type::String: {
        // Integers are read exactly (a double would be exact too, but "007" and "+3" stay simple).
        std::string s = trimmed(_string);
        errno = 0;
        char* end = nullptr;
        long long n = std::strtoll(s.c_str(), &end, 10);
        // "3.7" stops at the point and fails this test, then goes through parseNumber() below and
        // gives 3.
        if (!s.empty() && end != s.c_str() && *end == '\0') {
            // On overflow strtoll returns its own lowest or highest value, so the sign tells which
            // int limit applies. "5000000000" fits a long long but still gives the int maximum.
            if (errno == ERANGE || n > std::numeric_limits<int>::max()) return n < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
            if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
            return static_cast<int>(n);
        }
        double d = 0;
        return parseNumber(_string, &d) ? clampToInt(d) : 0;
    }
    default: return 0;
    }
}

bool Value::asBool() const {
    switch (_type) {
    case Type::Bool: return _bool;
    case Type::Int: return _int != 0;
    case Type::Double: return _double != 0.0;
    case Type::String: {
        std::string s = trimmed(_string);
        if (s == "true" || s == "TRUE" || s == "True" || s == "yes" || s == "YES") return true;
        double d = 0;
        // Other words, "false" among them, are not numbers and give false; "0.5" gives true.
        return parseNumber(s, &d) && d != 0.0;
    }
    default: return false;
    }
}

double Value::asDouble() const {
    switch (_type) {
    case Type::Double: return _double;
    case Type::Int: return static_cast<double>(_int);
    case Type::Bool: return _bool ? 1.0 : 0.0;
    case Type::String: {
        double d = 0;
        return parseNumber(_string, &d) ? d : 0.0;
    }
    default: return 0.0;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::String: return _string;
    case Type::Int: return std::to_string(_int);
    case Type::Bool: return _bool ? "true" : "false";
    case Type::Double: return formatDouble(_double);
    default: return std::string();
    }
}

const ValueVector& Value::asValueVector() const {
    // Any other type yields the shared empty list, so callers can loop over the result without
    // checking the type.
    return _type == Type::Vector ? _vector : emptyVector();
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::Map ? _map : emptyMap();
}

bool Value::operator==(const Value& other) const {
    // An Int 1 and a Double 1.0 are therefore different.
    if (_type != other._type) return false;
    switch (_type) {
    case Type::None: return true;
    case Type::Int: return _int == other._int;
    case Type::Bool: return _bool == other._bool;
    case Type::Double: return _double == other._double;
    case Type::String: return _string == other._string;
    // Lists and maps are compared by content, coming back to this operator for each pair of
    // elements, so nested values must match in type too.
    case Type::Vector: return _vector == other._vector;
    case Type::Map: return _map == other._map;
    }
    return false;
}

} // namespace eng

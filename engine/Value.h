#pragma once
// A small dynamic value: what value-map files hold (text, int, bool, double, lists and maps).
#include <map>
#include <string>
#include <vector>

namespace eng {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class Value {
public:
    enum class Type { None, Int, Bool, Double, String, Vector, Map };

    Value() = default;
    Value(int v) : _type(Type::Int), _int(v) {}
    Value(bool v) : _type(Type::Bool), _bool(v) {}
    Value(double v) : _type(Type::Double), _double(v) {}
    Value(const char* v) : _type(Type::String), _string(v ? v : "") {}
    Value(std::string v) : _type(Type::String), _string(std::move(v)) {}
    Value(ValueVector v);
    Value(ValueMap v);

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::None; }

    // Conversions: numbers and texts convert into each other ("12" -> 12); anything else gives 0 / false / "".
    int asInt() const;
    bool asBool() const;
    double asDouble() const;
    std::string asString() const;
    const ValueVector& asValueVector() const;   // empty when not a list
    const ValueMap& asValueMap() const;         // empty when not a map

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Type _type = Type::None;
    int _int = 0;
    bool _bool = false;
    double _double = 0.0;
    std::string _string;
    ValueVector _vector;
    ValueMap _map;
};

// The shortest text that reads back as the same double ("0.5", "1e+20", "nan", "inf").
std::string formatDouble(double d);

} // namespace eng

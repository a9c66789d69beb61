/*
 * Pins down how a Value turns into other types, and when two of them are equal. A table runs each
 * kind of content through the four scalar conversions, and further tests cover numbers too large
 * for int, exact text for doubles, and access to lists and maps. Conversions that make no sense
 * give zero, false or something empty instead of failing, so callers need not check the type
 * first.
 */
#include "Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using eng::Value;
using eng::ValueMap;
using eng::ValueVector;

namespace {

// One input with the result expected from each conversion; the label names the row when a check
// fails.
struct ConversionCase {
    const char* label;
    Value value;
    int asInt;
    bool asBool;
    double asDouble;
    std::string asString;
};

TEST(Value, ConversionsTable) {
    // Text counts as a number only as a whole, with outer spaces allowed: " 42 " gives 42 but
    // "12abc" gives 0. Truth is judged before rounding, so 0.1 is true although its int is 0. The
    // text "true" is true yet has no numeric value, while the bool true gives 1.
    const ConversionCase cases[] = {
        {"none", Value(), 0, false, 0.0, ""},
        {"int", Value(12), 12, true, 12.0, "12"},
        {"negative int", Value(-7), -7, true, -7.0, "-7"},
        {"zero int", Value(0), 0, false, 0.0, "0"},
        {"true", Value(true), 1, true, 1.0, "true"},
        {"false", Value(false), 0, false, 0.0, "false"},
        {"double", Value(2.5), 2, true, 2.5, "2.5"},
        {"double tenth", Value(0.1), 0, true, 0.1, "0.1"},
        {"numeric text", Value("12"), 12, true, 12.0, "12"},
        {"spaced numeric text", Value(" 42 "), 42, true, 42.0, " 42 "},
        {"decimal text", Value("3.75"), 3, true, 3.75, "3.75"},
        {"zero text", Value("0"), 0, false, 0.0, "0"},
        {"true text", Value("true"), 0, true, 0.0, "true"},
        {"word text", Value("abc"), 0, false, 0.0, "abc"},
        {"partly numeric text", Value("12abc"), 0, false, 0.0, "12abc"},
        {"empty text", Value(""), 0, false, 0.0, ""},
        {"null char pointer", Value(static_cast<const char*>(nullptr)), 0, false, 0.0, ""},
        {"list", Value(ValueVector{Value(1)}), 0, false, 0.0, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), 0, false, 0.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, OutOfRangeNumbersClampInsteadOfWrapping) {
    // 1e12 is far above the int limit of about 2.1e9, so the nearest limit is returned; the same
    // holds for numbers given as text.
    EXPECT_EQ(Value(1e12).asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-1e12).asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(Value("99999999999").asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(std::nan("")).asInt(), 0);
}

TEST(Value, DoubleTextReadsBackExactly) {
    const double samples[] = {0.1, 1.0 / 3.0, 123456.789, 1e-300, -2.5e20, 0.0};
    // The samples include values such as 1/3 that need many digits. The comparison is exact, so
    // text cut to a few digits would fail.
    for (double d : samples) {
        Value text(Value(d).asString());
        EXPECT_EQ(text.asDouble(), d) << text.asString();
    }
}

TEST(Value, ListsAndMapsOnlyFromTheirType) {
    Value list(ValueVector{Value(1), Value("two")});
    Value map(ValueMap{{"k", Value(true)}});
    ASSERT_EQ(list.asValueVector().size(), 2u);
    EXPECT_EQ(list.asValueVector()[1].asString(), "two");
    // Asking for the wrong container yields an empty one, which can be looped over without a
    // check.
    EXPECT_TRUE(list.asValueMap().empty());
    ASSERT_EQ(map.asValueMap().count("k"), 1u);
    EXPECT_TRUE(map.asValueMap().at("k").asBool());
    EXPECT_TRUE(map.asValueVector().empty());
    EXPECT_TRUE(Value(5).asValueVector().empty());
}

TEST(Value, EqualityComparesTypeAndContent) {
    EXPECT_EQ(Value(), Value());
    EXPECT_EQ(Value(1), Value(1));
    EXPECT_NE(Value(1), Value(2));
    EXPECT_NE(Value(1), Value(true));     // same meaning, other type
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value("a"), Value(std::string("a")));
    // The three maps hold a list that holds a map. other differs from nested in the innermost text
    // alone, so equality has to go down through every level.
    Value nested(ValueMap{{"l", Value(ValueVector{Value(1), Value(ValueMap{{"x", Value("y")}})})}});
    Value same(ValueMap{{"l", Value(ValueVector{Value(1), Value(ValueMap{{"x", Value("y")}})})}});
    Value other(ValueMap{{"l", Value(ValueVector{Value(1), Value(ValueMap{{"x", Value("z")}})})}});
    EXPECT_EQ(nested, same);
    EXPECT_NE(nested, other);
}

} // namespace

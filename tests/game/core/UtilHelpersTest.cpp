// Text, number, date and random helpers of Util.
#include <climits>
#include <set>

#include "GameTestSupport.h"

using game_test::utcSeconds;

namespace {

struct TrimCase {
    std::string in, out;
};

// The blanks removed from both ends are space, tab, vertical tab, carriage return and line feed.
// Multi-byte characters next to them must come through whole.
TEST(UtilTrim, Table) {
    const TrimCase cases[] = {
        {"", ""},
        {" \t\v\r\n", ""},
        {"abc", "abc"},
        {"  ab c  ", "ab c"},
        {"\n\t名字\r\n", "名字"},
        {"\fabc ", "\fabc"},       // form feed is not a blank
        {"a \t b", "a \t b"},     // blanks inside stay
    };
    // The brackets make leading and trailing blanks visible when a case fails.
    for (const auto& c : cases) EXPECT_EQ(Util::trim(c.in), c.out) << "[" << c.in << "]";
}

struct LengthCase {
    std::string bytes;
    int length;
};

// The lead byte decides how far the count moves on, so a character that is cut off still counts as
// one, and a byte-order mark at the start adds nothing. Some literals are split, as in "\xBF"
// "abc", because a, b and c are hex digits and would otherwise be read as part of the escape. The
// last case adds three characters, a space and three letters to 7.
TEST(UtilStrlenUtf8, Table) {
    const LengthCase cases[] = {
        {"", 0},
        {"\xEF\xBB\xBF", 0},              // only the byte-order mark
        {"\xEF\xBB\xBF" "abc", 3},
        {"\xC3\xA9", 1},
        {"名字", 2},
        {"\xEF\xBB", 1},                  // a three-byte character cut off
        {"\x80\x80", 2},                  // stray continuation bytes count one each
        {"a\xF0\x9F\x98\x80" "b", 3},     // four-byte character
        {"\xF8\x88\x80\x80\x80", 1},      // five-byte lead
        {"\xFC\x84\x80\x80\x80\x80", 1},  // six-byte lead
        {"\xFCz", 1},                     // a long lead near the end reads nothing beyond the text
        {"遊民級 abc", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::strlen_utf8(c.bytes.c_str()), c.length) << c.bytes;
    // A null pointer is accepted and counts as empty text.
    EXPECT_EQ(Util::strlen_utf8(nullptr), 0);
}

struct ReplaceCase {
    std::string text, search, replacement, out;
};

// The search resumes after the inserted text. In "aaa" with "a" turned into "aa", searching the
// insertion again would find a new "a" each time and never end. An empty search text would match
// at every position, so it is turned away.
TEST(UtilStrReplace, Table) {
    const ReplaceCase cases[] = {
        {"a/b//c", "/", "\n", "a\nb\n\nc"},
        {"abc", "/", "\n", "abc"},
        {"aaa", "a", "aa", "aaaaaa"},     // the inserted text is not searched again
        {"xyxy", "xy", "", ""},
        {"你好/世界", "/", "\n", "你好\n世界"},
        {"abc", "", "z", "abc"},          // empty search text: nothing to do
    };
    for (const auto& c : cases) {
        // strReplace changes its first argument in place, so each case works on a copy.
        std::string text = c.text;
        Util::strReplace(text, c.search, c.replacement);
        EXPECT_EQ(text, c.out) << c.text;
    }
}

struct NumberCase {
    int n;
    std::string out;
};

// The minus sign must not count as a digit: -999 stays without a comma, while -1000 gets one.
// INT_MIN has no positive counterpart in int, so its digits cannot be had by simply negating the
// value as an int.
TEST(UtilFormatNumber, Table) {
    const NumberCase cases[] = {
        {0, "0"},           {999, "999"},         {1000, "1,000"},
        {1000005, "1,000,005"}, {-1234567, "-1,234,567"}, {-999, "-999"},
        {-1000, "-1,000"},  {100000, "100,000"},  {2147483647, "2,147,483,647"},
        {INT_MIN, "-2,147,483,648"},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::formatNumber(c.n), c.out) << c.n;
}

// The pieces are not the characters that strlen_utf8 counts. The byte-order mark is a piece here
// but has length 0 there, and a stray 0x80 takes the following byte with it here but counts alone
// there.
TEST(UtilGetOneChara, SplitsByLeadByte) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Util::getOneChara(""), V{});
    EXPECT_EQ(Util::getOneChara("a\xC3\xA9名"), (V{"a", "\xC3\xA9", "名"}));
    EXPECT_EQ(Util::getOneChara("ab\xE5"), (V{"a", "b", "\xE5"}));          // cut-off last character
    EXPECT_EQ(Util::getOneChara("\xEF\xBB\xBFx"), (V{"\xEF\xBB\xBF", "x"})); // the mark is one piece
    EXPECT_EQ(Util::getOneChara("\xF0\x9F\x98\x80"), (V{"\xF0\x9F\x98\x80"}));
    EXPECT_EQ(Util::getOneChara("\x80z"), (V{"\x80z"}));                     // 0x80..0xDF take two bytes
}

TEST(UtilRandom, BoundsAreInclusive) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Util::getRand(5, 5), 5);
    std::set<int> seen;
    // With two equally likely values, 200 draws miss one of them with a chance of 2 to the power
    // -199, so the size check below does not fail by bad luck.
    for (int i = 0; i < 200; ++i) {
        int v = Util::getRand(0, 1);
        ASSERT_TRUE(v == 0 || v == 1);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 2u);
    for (int i = 0; i < 200; ++i) {
        int v = Util::getRand(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
    }
}

TEST(UtilRandom, DrawsFromTheGlobalEngine) {
    // The engine is shared by the whole process, so its state is saved here and put back at the
    // end. Otherwise later draws would depend on which tests ran before.
    std::mt19937 saved = Util::randomEngine();
    Util::randomEngine() = std::mt19937();   // the state the program starts with (seed 5489)
    std::mt19937 reference(5489u);
    for (int i = 0; i < 50; ++i) {
        // Both sides must use the same distribution and bounds on equal engine states. One extra
        // draw inside getRand would shift the sequence and break the comparisons after it.
        std::uniform_int_distribution<int> d(1, 1000);
        EXPECT_EQ(Util::getRand(1, 1000), d(reference));
    }
    Util::randomEngine() = saved;
}

TEST(UtilRandom, InitRandReseedsTheGlobalEngine) {
    std::mt19937 saved = Util::randomEngine();
    Util::randomEngine() = std::mt19937();
    Util::init_rand();
    // Engine states are compared instead of drawn numbers, which could coincide. The second reseed
    // must differ from the first even when both happen within the same second, so a seed taken
    // from whole seconds alone would not do.
    EXPECT_NE(Util::randomEngine(), std::mt19937());
    std::mt19937 first = Util::randomEngine();
    Util::init_rand();
    EXPECT_NE(Util::randomEngine(), first);
    Util::randomEngine() = saved;
}

TEST(UtilRandom, ReversedBoundsStayInRange) {
    for (int i = 0; i < 50; ++i) {
        // std::uniform_int_distribution requires its lower bound not to exceed the upper one, so
        // getRand cannot pass 3 and 1 on as they are. Only the range is checked, not how it is
        // reached.
        int v = Util::getRand(3, 1);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 3);
    }
}

class UtilDateTest : public game_test::WritablePathTest {};

// now is a moment in UTC seconds, zone decides which local day it falls on, offset counts days
// from that day, and date is the result as yyyymmdd.
struct DateCase {
    const char* zone;
    int64_t now;
    int offset;
    int date;
};

TEST_F(UtilDateTest, OffsetsAcrossMonthAndYearEnds) {
    const DateCase cases[] = {
        {"UTC", utcSeconds(2024, 3, 1), 0, 20240301},
        {"UTC", utcSeconds(2024, 3, 1), -1, 20240229},        // leap year
        {"UTC", utcSeconds(2023, 3, 1), -1, 20230228},
        {"UTC", utcSeconds(2023, 12, 31), 1, 20240101},
        {"UTC", utcSeconds(2024, 1, 1), -1, 20231231},
        {"UTC", utcSeconds(2024, 1, 31), 30, 20240301},
        {"UTC", utcSeconds(2024, 12, 31, 23, 59, 59), 0, 20241231},
        {"UTC", utcSeconds(2024, 3, 1), -366, 20230301},
        // Local date, not UTC: 2023-12-31 20:00 UTC is already 1 January in Taipei.
        {"Asia/Taipei", utcSeconds(2023, 12, 31, 20), 0, 20240101},
        {"Asia/Taipei", utcSeconds(2023, 12, 31, 20), -1, 20231231},
        // Across a daylight-saving change (New York moved to summer time on 10 March 2024).
        {"America/New_York", utcSeconds(2024, 3, 10, 12), 1, 20240311},
        {"America/New_York", utcSeconds(2024, 3, 11, 3), -1, 20240309},   // 23:00 on the 10th locally
    };
    for (const auto& c : cases) {
        // The zone is set for each case because it belongs to the shared clock and would otherwise
        // carry over from the case before.
        eng::clock::setTimeZone(c.zone);
        clock.setSeconds(c.now);
        EXPECT_EQ(Util::getDateInteger(c.offset), c.date) << c.zone << " " << c.now << " " << c.offset;
    }
}

TEST_F(UtilDateTest, LogsTheDate) {
    clock.setSeconds(utcSeconds(2024, 2, 29));
    Util::getDateInteger(0);
    EXPECT_TRUE(logs.contains("date => 20240229"));
}

TEST_F(UtilDateTest, SystemTimeFollowsTheClock) {
    clock.setSeconds(1700000000);
    EXPECT_EQ(Util::getSystemCurrentTimeSec(), 1700000000);
    // The half second is cut off, not rounded: 61.5 seconds later reads as 61.
    clock.advanceSeconds(61.5);
    EXPECT_EQ(Util::getSystemCurrentTimeSec(), 1700000061);
}

TEST_F(UtilDateTest, PlayTimeAndLastUpdateClocks) {
    EXPECT_EQ(Util::getPlayStartTime(), 0);
    EXPECT_EQ(Util::getPlayEndTime(), 0);
    clock.setSeconds(1000);
    Util::setPlayStartTime();
    clock.setSeconds(1600);
    Util::setPlayEndTime();
    EXPECT_EQ(Util::getPlayStartTime(), 1000);
    EXPECT_EQ(Util::getPlayEndTime(), 1600);

    clock.setSeconds(5000);
    EXPECT_EQ(Util::getLastUpdateTime(), 5000);   // stored on first read
    clock.setSeconds(5100);
    EXPECT_EQ(Util::getLastUpdateTime(), 5000);
    // The remaining time is the stored moment minus now: 5000 - 5100 = -100.
    EXPECT_EQ(Util::getRemainTime(), -100);
    // The argument is an age in seconds, not a moment. At 5100 an age of 30 stores 5070, and an
    // age of 0 stores the present.
    Util::setLastUpdateTime(30);
    EXPECT_EQ(Util::getLastUpdateTime(), 5070);
    Util::setLastUpdateTime(0);
    EXPECT_EQ(Util::getLastUpdateTime(), 5100);
}

} // namespace

// The inputs are 64-bit so that a sum beyond int can be clamped instead of wrapping: 100 - 101
// gives 0, and INT32_MAX + 1 stays at INT32_MAX. Two INT64_MAX values would overflow even 64 bits,
// so a plain addition followed by a clamp is not enough.
TEST(HeldSum, CashAndCountsStayBetweenZeroAndTheIntLimit) {
    struct Case {
        int64_t a, b;
        int sum;
    } cases[] = {
        {15000, 500, 15500},          {INT32_MAX, 1, INT32_MAX},      {INT32_MAX - 5, 5, INT32_MAX},
        {2000000000, 2000000000, INT32_MAX}, {100, -100, 0},          {100, -101, 0},
        {0, INT64_MIN, 0},            {INT64_MAX, INT64_MAX, INT32_MAX}, {INT32_MAX, -INT32_MAX, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::heldSum(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

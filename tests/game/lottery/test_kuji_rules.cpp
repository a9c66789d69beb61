// The lottery's rules: the count sheet, the purchase checks, the ticket draws, grading and payout.
#include <gtest/gtest.h>

#include <climits>
#include <deque>

#include "lottery/KujiRules.h"

namespace {

// A random source that hands out the given values in order (and fails the test when they run out).
KujiRules::Rand scripted(std::deque<int>& values) {
    return [&values](int a, int b) {
        EXPECT_FALSE(values.empty());
        if (values.empty()) return a;
        const int v = values.front();
        values.pop_front();
        EXPECT_GE(v, a);
        EXPECT_LE(v, b);
        return v;
    };
}

struct CountCase {
    const char* text;
    int largest;
    int value;             // 0: refused
    const char* message;   // "" when accepted
};

TEST(KujiCountInput, RulesApplyInOrder) {
    const CountCase cases[] = {
        {"", 10, 0, "請輸入數值"},
        {"   ", 10, 0, "請輸入數值"},             // blank: nothing left after trimming
        {"12345678901234", 10, 0, "超過了最大購買數"},   // 14 characters
        {"abcdefghijklmn", 10, 0, "超過了最大購買數"},   // the length rule comes before the digit rule
        {"1234567890123", 10, 0, "數值過大"},            // 13 characters
        {"123456", 10, 0, "數值過大"},
        {"12a", 10, 0, "請輸入數值"},
        {"-3", 10, 0, "請輸入數值"},
        {"abcdefg", 10, 0, "請輸入數值"},            // not digits wins over "too large"
        {"0", 10, 0, "請輸入數值"},
        {"00", 10, 0, "請輸入數值"},
        {"11", 10, 0, "每天最多10張。"},
        {"21", 20, 0, "每天最多20張。"},
        {"1 2", 10, 1, ""},                          // the number ends at the first blank
        {" 7\t", 10, 7, ""},
        {"10", 10, 10, ""},
        {"20", 20, 20, ""},
        {"05", 10, 5, ""},
        {"1", 10, 1, ""},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::string refusal = c.largest == 10 ? "每天最多10張。" : "每天最多20張。";
        const KujiRules::CountCheck check = KujiRules::checkCountInput(c.text, c.largest, refusal);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.accepted(), c.value != 0);
        if (c.value) {
            EXPECT_EQ(check.value, c.value);
        }
    }
}

struct PurchaseCase {
    int today;
    int cash;
    int count;
    int kind;
    const char* balloon;   // "" opens the confirmation
};

TEST(KujiPurchaseCheck, FirstRuleThatAppliesWins) {
    const int random = KujiRules::kKindRandom, sequential = KujiRules::kKindSequential;
    const PurchaseCase cases[] = {
        {0, 100, 1, random, ""},                       // cash of exactly the price is enough
        {0, 99, 1, random, "錢不夠唷。"},
        {0, 999, 10, sequential, "現金不夠哎。"},
        {0, 1000, 10, sequential, ""},
        {1, 100000, 10, sequential, "一天最多買10張彩卷喔"},   // a set only on a day without tickets
        {9, 100000, 1, random, ""},
        {9, 100000, 2, random, "一天最多買10張彩卷喔"},
        {10, 100000, 1, random, "一天最多買10張彩卷喔"},
        {10, 0, 1, random, "錢不夠唷。"},                   // the cash check comes before the day's limit
        {11, 0, 1, random, "一天最多買10張彩卷喔"},         // above the limit already: that comes first
    };
    for (const PurchaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.today << " today, cash " << c.cash << ", " << c.count);
        EXPECT_EQ(KujiRules::checkTicketPurchase(c.today, c.cash, c.count, c.kind), c.balloon);
    }
}

TEST(KujiDraws, RandomTicketsTakeDigitsUnitsFirstAndRedrawTakenNumbers) {
    std::vector<int> taken = {4321};
    // 1,2,3,4 -> 4321 (taken: drawn again), 9,0,0,0 -> 9, 0,0,0,0 -> 0, then 9,0,0,0 again -> 9 is
    // taken now, 5,5,0,1 -> 1055.
    std::deque<int> values = {1, 2, 3, 4, 9, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 5, 5, 0, 1};
    const std::vector<int> drawn = KujiRules::drawRandomTickets(3, taken, scripted(values));
    EXPECT_EQ(drawn, (std::vector<int>{9, 0, 1055}));
    EXPECT_EQ(taken, (std::vector<int>{4321, 9, 0, 1055}));
    EXPECT_TRUE(values.empty());
}

TEST(KujiDraws, SequentialSetIsTenNumbersFromABaseEndingInZero) {
    std::vector<int> taken = {3210};
    // tens 1, hundreds 2, thousands 3 -> 3210 (taken), then 9, 9, 9 -> 9990.
    std::deque<int> values = {1, 2, 3, 9, 9, 9};
    const std::vector<int> drawn = KujiRules::drawSequentialTickets(taken, scripted(values));
    EXPECT_EQ(drawn, (std::vector<int>{9990, 9991, 9992, 9993, 9994, 9995, 9996, 9997, 9998, 9999}));
    EXPECT_EQ(taken.size(), 11u);
    EXPECT_TRUE(values.empty());
}

TEST(KujiDraws, ARiggedWheelKeepsTheTwoExemptSlotsEvenWhenTheyAreOne) {
    struct Case {
        int favoured;
        int a, b;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {7, 3, 3, {7, 7, 7, 3, 7, 7, 7, 7, 7, 7}},   // a = b: nine slots show the favoured digit
        {7, 2, 5, {7, 7, 2, 7, 7, 5, 7, 7, 7, 7}},   // eight
        {0, 0, 4, {0, 0, 0, 0, 4, 0, 0, 0, 0, 0}},   // an exempt slot whose own number is the favoured one
        {9, 9, 0, {0, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.favoured << " a=" << c.a << " b=" << c.b);
        int slots[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        std::deque<int> values = {c.a, c.b};
        KujiRules::rigSlots(c.favoured, scripted(values), slots);
        EXPECT_EQ(std::vector<int>(slots, slots + 10), c.slots);
        EXPECT_TRUE(values.empty());
    }
}

struct GradeCase {
    int ticket;
    int best;
    int tiers[4];   // counted in tiers 1 to 4
    int64_t prize;
};

TEST(KujiGrading, TiersAreCumulativeAndTheBestIsStored) {
    const int winning = 1237;
    const GradeCase cases[] = {
        {1237, 1, {1, 1, 1, 1}, 2552600},
        {237, 2, {0, 1, 1, 1}, 52600},   // ticket 0237
        {9237, 2, {0, 1, 1, 1}, 52600},
        {37, 3, {0, 0, 1, 1}, 2600},
        {7, 4, {0, 0, 0, 1}, 100},       // ticket 0007
        {1230, 999, {0, 0, 0, 0}, 0},
        {7231, 999, {0, 0, 0, 0}, 0},
    };
    for (const GradeCase& c : cases) {
        SCOPED_TRACE(c.ticket);
        const KujiRules::Grade grade = KujiRules::grade(winning, {c.ticket});
        ASSERT_EQ(grade.best.size(), 1u);
        EXPECT_EQ(grade.best[0], c.best);
        for (int t = 0; t < 4; ++t) EXPECT_EQ(grade.counts[t], c.tiers[t]) << "tier " << t + 1;
        EXPECT_EQ(KujiRules::total(grade), c.prize);
    }
    const KujiRules::Grade day = KujiRules::grade(winning, {1237, 237, 7, 1230});
    EXPECT_EQ(day.best, (std::vector<int>{1, 2, 4, 999}));
    EXPECT_EQ(KujiRules::total(day), 2552600 + 52600 + 100);
}

TEST(KujiGrading, WinningNumberWithLeadingZeros) {
    const KujiRules::Grade grade = KujiRules::grade(7, {7, 1007, 17});
    EXPECT_EQ(grade.best, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(grade.counts[0], 1);
}

TEST(KujiPayout, CreditIsSummedIn64BitsAndHeldAtTheLargestCash) {
    EXPECT_EQ(KujiRules::addCapped(2147000000, 2552600), INT32_MAX);
    EXPECT_EQ(KujiRules::addCapped(INT32_MAX, 100), INT32_MAX);
    EXPECT_EQ(KujiRules::addCapped(1000, 0), 1000);
    EXPECT_EQ(KujiRules::addCapped(0, int64_t(10) * 2552600), 25526000);
    KujiRules::Grade all;
    for (int& c : all.counts) c = INT32_MAX;   // no counter product may wrap
    EXPECT_EQ(KujiRules::total(all), int64_t(INT32_MAX) * (2500000 + 50000 + 2500 + 100));
    EXPECT_EQ(KujiRules::addCapped(5, KujiRules::total(all)), INT32_MAX);
}

} // namespace

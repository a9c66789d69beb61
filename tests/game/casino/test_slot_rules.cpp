// The slot machine's rules without a screen: strips per mode, the shuffle, the shaping count, the pay
// table and the credit cap.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "casino/SlotPlayScene.h"
#include "core/Util.h"

namespace {

// Positions are dropped and kinds that don't occur get no entry, so comparing two of these maps
// also catches a kind that shouldn't be on the strip at all.
std::map<int, int> countKinds(const std::vector<int>& strip) {
    std::map<int, int> counts;
    for (int kind : strip) ++counts[kind];
    return counts;
}

using State = SlotPlayScene::StripState;

// The arguments are positional, three ints, a flag and an int, so a swapped pair still compiles;
// the tables below rely on this order.
State state(int fever, int chance, int paid, bool luckUsed, int pool) {
    State s;
    s.feverSpins = fever;
    s.chanceSpins = chance;
    s.paidSpins = paid;
    s.beginnersLuckUsed = luckUsed;
    s.jackpotPool = pool;
    return s;
}

// Each row fixes what one mode substitutes into the 23 cells. The base strip has 5 Cherries (2), 3
// of kind 6 and 4 of kind 7. An empty pool turns the 7s into Cherries, 5 + 4 = 9; fever turns the
// 6s as well, 5 + 3 + 4 = 12. Beginner's luck gives up seven other cells for 4 + 7 = 11 of kind 7,
// which also become Cherries when the pool is empty, 3 + 11 = 14.
TEST(SlotRulesTest, StripsPerMode) {
    struct Case {
        const char* what;
        State s;
        int jackpotCell;
        std::map<int, int> counts;
    };
    // The number after the state is the jackpot cell, -1 for none. Both fever rows pass cell 5 and
    // still expect no kind 8, so the cell counts in chance mode and is ignored in fever, even with
    // chance spins left.
    const Case cases[] = {
        {"base, pool", state(0, 0, 1, false, 5000), -1, {{1, 2}, {2, 5}, {3, 3}, {4, 4}, {5, 2}, {6, 3}, {7, 4}}},
        {"base, no pool", state(0, 0, 1, false, 0), -1, {{1, 2}, {2, 9}, {3, 3}, {4, 4}, {5, 2}, {6, 3}}},
        {"fever", state(10, 0, 4, false, 5000), 5, {{1, 2}, {2, 12}, {3, 3}, {4, 4}, {5, 2}}},
        {"fever wins over chance", state(3, 2, 4, false, 5000), 5, {{1, 2}, {2, 12}, {3, 3}, {4, 4}, {5, 2}}},
        {"chance, jackpot on a Seven", state(0, 5, 4, false, 5000), 22,
         {{1, 1}, {2, 12}, {3, 3}, {4, 4}, {5, 2}, {8, 1}}},
        {"chance, jackpot on a Cherry", state(0, 5, 4, false, 0), 0, {{1, 2}, {2, 11}, {3, 3}, {4, 4}, {5, 2}, {8, 1}}},
        {"beginner's luck", state(0, 0, 0, false, 5000), -1,
         {{1, 1}, {2, 3}, {3, 2}, {4, 3}, {5, 1}, {6, 2}, {7, 11}}},
        {"beginner's luck, no pool", state(0, 0, 9, false, 0), -1, {{1, 1}, {2, 14}, {3, 2}, {4, 3}, {5, 1}, {6, 2}}},
        {"luck used", state(0, 0, 3, true, 5000), -1, {{1, 2}, {2, 5}, {3, 3}, {4, 4}, {5, 2}, {6, 3}, {7, 4}}},
    };
    for (const Case& c : cases) {
        std::vector<int> strip = SlotPlayScene::rewriteStrip(c.s, c.jackpotCell);
        ASSERT_EQ(strip.size(), 23u) << c.what;
        EXPECT_EQ(countKinds(strip), c.counts) << c.what;
    }
    // Cell indexes start at 0, so 22 is the last cell. A paid count of 0 with the luck unused
    // would otherwise be a lucky spin, so this also shows that chance mode goes before beginner's
    // luck.
    EXPECT_EQ(SlotPlayScene::rewriteStrip(state(0, 5, 0, false, 100), 22)[22], SlotPlayScene::kJackpot);
}

TEST(SlotRulesTest, BeginnersLuckFallsOnTheThirdNinthFifteenthPaidSpin) {
    std::vector<int> lucky;
    for (int paid = 0; paid <= 30; ++paid) {
        // Eleven 7s identify the lucky strip, which needs a pool above 0 because an empty one
        // replaces them with Cherries. The temporary map's [] gives 0 when the kind is absent.
        if (countKinds(SlotPlayScene::rewriteStrip(state(0, 0, paid, false, 100), -1))[7] == 11) lucky.push_back(paid);
    }
    EXPECT_EQ(lucky, (std::vector<int>{0, 3, 9, 15, 21, 27}));
}

TEST(SlotRulesTest, ShuffleFollowsTheSystemGeneratorAndLeavesTheGameGeneratorAlone) {
    // This is a copy of the engine's whole state, so the comparison after the shuffle would notice
    // even a single number drawn from it.
    std::mt19937 before = Util::randomEngine();
    srand48(12345);
    std::vector<int> strip = SlotPlayScene::baseStrip();
    SlotPlayScene::shuffleStrip(strip);
    // The exact order is pinned for this seed: another shuffle direction, or one more or one fewer
    // draw, changes it even if the result is just as random.
    EXPECT_EQ(strip, (std::vector<int>{6, 3, 4, 4, 4, 2, 4, 7, 2, 2, 1, 5, 3, 2, 7, 1, 7, 2, 7, 3, 5, 6, 6}));
    EXPECT_TRUE(before == Util::randomEngine());
    // Checked apart from the order, so a failure tells whether cells were lost or duplicated or
    // merely arranged differently.
    EXPECT_EQ(countKinds(strip), countKinds(SlotPlayScene::baseStrip()));
}

TEST(SlotRulesTest, ShapingCountByMachineModeLuckAndItem) {
    struct Case {
        int machine, kind, count;
        bool mode, lucky;
        int item, expected;
    };
    // Results are cut down, not rounded, first after adding 0.9 and again after the item's factor:
    // 7 x 0.3f + 0.9 just reaches 3, then 4.5 gives 4, while 3 x 0.7f + 0.9 stays just under 3 and
    // gives 2. Changing float to double or merging the two steps can therefore shift a count by
    // one.
    const Case cases[] = {
        {50, 1, 2, true, false, 203, 0},        // Seven: never
        {20000, 8, 1, true, false, 201, 0},     // jackpot symbol: never
        {20000, 2, 5, false, false, 0, 0},      // p = 0
        {20000, 2, 5, false, false, 201, 1},    // (5 + 0) x 0.2 + 0.9 -> 1, x 1.5 -> 1
        {20000, 5, 2, true, false, 203, 0},     // Bar on the two dearest machines: never
        {5000, 5, 2, false, true, 0, 0},
        {2000, 5, 2, false, false, 0, 1},
        {2000, 2, 5, false, false, 202, 4},     // 7 x 0.3f = 2.1000001 -> 3, x 1.5 -> 4
        {2000, 2, 5, true, false, 0, 2},        // 5 x 0.4 + 0.9
        {500, 4, 4, false, true, 0, 2},         // 4 x 0.4 + 0.9
        {50, 2, 5, false, false, 203, 6},       // c 5, N 3, M 8: 8 x 0.4 + 0.9 -> 4, x 1.5 -> 6
        {50, 3, 3, true, false, 0, 2},          // 3 x 0.7f = 2.0999999, + 0.9 -> 2
        {0, 2, 5, false, false, 0, 3},          // any other machine plays as the 50 one
        {50, 7, 4, false, false, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlotPlayScene::shapingCount(c.machine, c.kind, c.count, c.mode, c.lucky, c.item), c.expected)
            << c.machine << " kind " << c.kind << " item " << c.item;
    }
}

TEST(SlotRulesTest, PayTable) {
    struct Case {
        int k1, k2, k3, multiplier, row;
        const char* sound;
    };
    // The reels are read from the left: 2 2 4 pays 3, a Cherry on the first reel alone pays 1, and
    // 4 2 2 pays nothing although it holds two Cherries. Three of kind 6, 7 or 8 pay nothing here
    // either.
    const Case cases[] = {
        {1, 1, 1, 100, 8, "fanfare.mp3"}, {5, 5, 5, 50, 10, "trumpet1.mp3"}, {3, 3, 3, 20, 9, "trumpet1.mp3"},
        {4, 4, 4, 10, 11, "jyaan2.mp3"},  {2, 2, 2, 5, 14, "jyaan2.mp3"},    {2, 2, 4, 3, 13, "jyaan2.mp3"},
        {2, 4, 2, 1, 12, "jyaan2.mp3"},   {2, 4, 4, 1, 12, "jyaan2.mp3"},    {4, 2, 2, 0, 0, nullptr},
        {6, 6, 6, 0, 0, nullptr},         {7, 7, 7, 0, 0, nullptr},          {8, 8, 8, 0, 0, nullptr},
        {3, 3, 4, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SlotPlayScene::LineWin win = SlotPlayScene::lineWin(c.k1, c.k2, c.k3);
        EXPECT_EQ(win.multiplier, c.multiplier) << c.k1 << c.k2 << c.k3;
        // For a losing line only the multiplier is fixed; the row and sound in the table are
        // fillers.
        if (c.multiplier == 0) continue;
        EXPECT_EQ(win.rowTag, c.row) << c.k1 << c.k2 << c.k3;
        EXPECT_STREQ(win.sound, c.sound) << c.k1 << c.k2 << c.k3;
    }
}

TEST(SlotRulesTest, CreditsAreCountedIn64BitsAndHeld) {
    EXPECT_EQ(SlotPlayScene::cashAfterWin(1000, 500), 1500);
    EXPECT_EQ(SlotPlayScene::cashAfterWin(INT32_MAX - 10, 10), INT32_MAX);
    // A sum of exactly INT32_MAX is kept, but one credit more gives 2000000000 instead, so the
    // cash doesn't wrap to a negative number.
    EXPECT_EQ(SlotPlayScene::cashAfterWin(INT32_MAX - 10, 11), 2000000000);
    EXPECT_EQ(SlotPlayScene::cashAfterWin(2147480000, 2000000), 2000000000);
    // The held count has a different limit: it stops at INT32_MAX itself.
    EXPECT_EQ(SlotPlayScene::addHeld(INT32_MAX - 1, 2000000), INT32_MAX);
    EXPECT_EQ(SlotPlayScene::addHeld(5, 7), 12);
}

} // namespace

namespace {

TEST(SlotRulesTest, PoolRepliesAreDigitsInRange) {
    struct Case {
        const char* body;
        int pool;
    };
    // Blanks and tabs around the digits are accepted, and a blank after them ends the number, so
    // "1 2" gives 1. A letter, a sign or a newline makes the whole reply 0, and so does a value
    // past 2147483647, which is not clamped.
    const Case cases[] = {{"12345", 12345}, {" 12345\t", 12345}, {"-1", 0},   {"-999", 0},  {"", 0},
                          {"  ", 0},        {"12a", 0},          {"1 2", 1},  {"2147483647", 2147483647},
                          {"2147483648", 0}, {"99999999999999999999", 0}, {"12\n", 0}, {"%s%n", 0}};
    for (const Case& c : cases) EXPECT_EQ(SlotPlayScene::parsePool(c.body), c.pool) << "[" << c.body << "]";
}

TEST(SlotRulesTest, TheLastWinnerIsCutAndCleanedForALabel) {
    EXPECT_EQ(SlotPlayScene::winnerText("\xEF\xBB\xBF阿明"), "阿明");
    EXPECT_EQ(SlotPlayScene::winnerText("a\nb\tc\x1b[0m"), "abc") << "an escape goes with its sequence";
    // The literal is split because b and c are hex digits: written together, \xAFb would be read
    // as one escape.
    EXPECT_EQ(SlotPlayScene::winnerText("a\xC0\xAF" "b\xFF\xC2\x85" "c"), "abc") << "malformed UTF-8 and C1 controls";
    EXPECT_EQ(SlotPlayScene::winnerText("%s%n%d"), "%s%n%d") << "kept as text, never a format";
    const std::string longName(100, 'x');
    // The limit counts bytes, not characters, so it shows directly with one-byte letters.
    EXPECT_EQ(SlotPlayScene::winnerText(longName).size(), 64u);
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += "明";   // 3 bytes each
    // 21 characters take 63 bytes and a 22nd would need 66, so the cut falls one byte short of the
    // limit rather than inside a character.
    EXPECT_EQ(SlotPlayScene::winnerText(wide).size(), 63u) << "cut on a character boundary";
}

} // namespace

// Lottery tickets and scratch-card stock in the save database.
#include "GameTestSupport.h"

using game_test::execSql;
using game_test::SaveDbTest;
using game_test::utcSeconds;

namespace {

class KujiTest : public SaveDbTest {
protected:
    // setKuji takes only the number and stamps the clock's date, so the clock has to be moved
    // before buying. It stays on that day afterwards, which makes the last buyOn decide what
    // "today" is for the reads that follow.
    void buyOn(int year, int month, int day, std::initializer_list<int> numbers) {
        clock.setSeconds(utcSeconds(year, month, day));
        for (int n : numbers) Util::setKuji(n);
    }
    void today(int year, int month, int day) { clock.setSeconds(utcSeconds(year, month, day)); }
};

// Reduces tickets to number and status in their given order, so that whole lists can be compared
// with ==.
std::vector<std::pair<int, int>> pairs(const std::vector<KujiInfo>& tickets) {
    std::vector<std::pair<int, int>> out;
    for (const auto& t : tickets) out.emplace_back(t.kujiNo, t.status);
    return out;
}

using Pairs = std::vector<std::pair<int, int>>;

TEST(KujiInfoTest, HoldsNumberThenStatus) {
    // Both arguments are ints, so swapping them would compile without complaint.
    KujiInfo info(1234, 0);
    EXPECT_EQ(info.kujiNo, 1234);
    EXPECT_EQ(info.status, 0);
}

TEST_F(KujiTest, SetKujiStoresTodayWithStatusZero) {
    buyOn(2015, 3, 31, {4321});
    auto stored = rows("SELECT kuji_no, status, buy_date FROM user_kuji");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (std::vector<std::string>{"4321", "0", "20150331"}));
}

TEST_F(KujiTest, WaitingTicketsAreUndrawnTicketsOfPastDays) {
    buyOn(2015, 3, 30, {11, 12});
    buyOn(2015, 3, 31, {21});
    // The clock still stands on the 31st, so ticket 21 was bought today and does not wait yet. It
    // joins the list when the date moves on.
    EXPECT_EQ(Util::getWaitKuji(), (std::map<int, std::vector<int>>{{20150330, {11, 12}}}));   // today's not yet
    today(2015, 4, 1);
    auto waiting = Util::getWaitKuji();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting.begin()->first, 20150330);   // ascending dates
    EXPECT_EQ(waiting[20150331], std::vector<int>{21});
    // Any status other than 0 counts as drawn. Giving the whole day 999 takes both of its tickets
    // off the waiting list.
    Util::initKujiStatus(20150330, 999);
    EXPECT_EQ(Util::getWaitKuji(), (std::map<int, std::vector<int>>{{20150331, {21}}}));
}

TEST_F(KujiTest, AllTicketsByMonthNewestDayFirst) {
    buyOn(2015, 3, 30, {1});
    buyOn(2015, 3, 31, {2, 3});
    buyOn(2015, 4, 1, {4});
    auto all = Util::getAllKuji();
    ASSERT_EQ(all.size(), 2u);
    // The key is the purchase date without its day: 20150331 becomes 201503. It is checked before
    // use because operator[] on a missing key would add an empty list.
    ASSERT_EQ(all.count(201503), 1u);
    auto march = pairs(all[201503]);
    ASSERT_EQ(march.size(), 3u);
    // Only the last place is checked, which leaves the order of the two tickets bought on the 31st
    // open.
    EXPECT_EQ(march[2], std::make_pair(1, 0));   // the 30th comes after the 31st
    EXPECT_EQ(pairs(all[201504]), (Pairs{{4, 0}}));
}

TEST_F(KujiTest, TicketsOfOneMonthByDay) {
    buyOn(2015, 2, 28, {9});
    buyOn(2015, 3, 1, {1});
    buyOn(2015, 3, 31, {2});
    buyOn(2016, 3, 5, {7});
    buyOn(2015, 4, 1, {3});
    auto march = Util::getAllKujiMonth(201503);
    ASSERT_EQ(march.size(), 2u);
    EXPECT_EQ(pairs(march[20150301]), (Pairs{{1, 0}}));
    EXPECT_EQ(pairs(march[20150331]), (Pairs{{2, 0}}));
    EXPECT_TRUE(Util::getAllKujiMonth(201501).empty());
    // 2015 matches four purchase days: 28 February, 1 and 31 March, and 1 April. The day in 2016
    // does not begin with it.
    EXPECT_EQ(Util::getAllKujiMonth(2015).size(), 4u);   // the pattern is a prefix of the date's text
}

TEST_F(KujiTest, TicketsOfOneDayAreKeyedByNumber) {
    buyOn(2015, 3, 31, {5, 5, 6});
    EXPECT_EQ(rows("SELECT * FROM user_kuji").size(), 3u);
    // The table keeps three rows, but the map has one entry per number, so the two tickets
    // numbered 5 show up once. Whoever needs the number of tickets has to count rows.
    EXPECT_EQ(Util::getKujiArray(20150331), (std::map<int, int>{{5, 0}, {6, 0}}));
    EXPECT_TRUE(Util::getKujiArray(20150330).empty());
}

TEST_F(KujiTest, DrawStatuses) {
    buyOn(2015, 3, 31, {1, 2, 2, 3});
    buyOn(2015, 4, 1, {2});
    Util::initKujiStatus(20150331, 999);
    // The day's tickets first all get 999, then both rows numbered 2 get their own status. The
    // ticket numbered 2 from the next day keeps 0, since the date has to match too.
    Util::setKujiStatus(20150331, 2, 2);
    EXPECT_EQ(Util::getKujiArray(20150331), (std::map<int, int>{{1, 999}, {2, 2}, {3, 999}}));
    EXPECT_EQ(Util::getKujiArray(20150401), (std::map<int, int>{{2, 0}}));   // other days untouched
    EXPECT_EQ(rows("SELECT * FROM user_kuji WHERE status=2").size(), 2u);
}

TEST_F(KujiTest, IsKuji) {
    buyOn(2015, 3, 31, {8});
    EXPECT_TRUE(Util::isKuji(20150331, 8));
    EXPECT_FALSE(Util::isKuji(20150331, 9));
    EXPECT_FALSE(Util::isKuji(20150401, 8));
}

TEST_F(KujiTest, HazureMarksEveryTicketOfTheNumbersFound) {
    buyOn(2015, 3, 30, {1, 2});
    buyOn(2015, 3, 31, {1, 3});
    // Status -1 is what setKujiHazure looks for. It finds number 1 through this row and then sets
    // 996 on every row with that number, so the ticket of the 31st changes from 4 to 996. Numbers
    // 2 and 3 have no row at -1 and keep their status.
    execSql(savePath(), "UPDATE user_kuji SET status=-1 WHERE kuji_no=1 AND buy_date=20150330");
    Util::initKujiStatus(20150331, 4);
    Util::setKujiHazure();
    EXPECT_EQ(Util::getKujiArray(20150330), (std::map<int, int>{{1, 996}, {2, 0}}));
    EXPECT_EQ(Util::getKujiArray(20150331), (std::map<int, int>{{1, 996}, {3, 4}}));   // by number alone
}

TEST_F(KujiTest, RowsNumberedZeroAreSkipped) {
    // Apart from no being 0 this row would qualify: it is undrawn and from a past day. All four
    // readers must pass over it.
    execSql(savePath(), "INSERT INTO user_kuji (no,kuji_no,status,buy_date) VALUES(0,77,0,20150330)");
    today(2015, 4, 1);
    EXPECT_TRUE(Util::getWaitKuji().empty());
    EXPECT_TRUE(Util::getAllKuji().empty());
    EXPECT_TRUE(Util::getKujiArray(20150330).empty());
    EXPECT_FALSE(Util::isKuji(20150330, 77));
}

TEST_F(SaveDbTest, ScratchCardsBoughtPerDay) {
    EXPECT_EQ(Util::getScratchBuyNum(20240301), 0);
    Util::setScratchBuyNum(20240301, 3);
    // The value is the day's total, not an addition: 3 followed by 5 leaves one row holding 5.
    Util::setScratchBuyNum(20240301, 5);
    Util::setScratchBuyNum(20240302, 1);
    EXPECT_EQ(Util::getScratchBuyNum(20240301), 5);
    EXPECT_EQ(Util::getScratchBuyNum(20240302), 1);
    EXPECT_EQ(rows("SELECT * FROM scratch_buy WHERE date=20240301").size(), 1u);
    Util::clearScratchBuyNum(20240301);
    EXPECT_EQ(Util::getScratchBuyNum(20240301), 0);
    EXPECT_EQ(Util::getScratchBuyNum(20240302), 1);
}

TEST_F(SaveDbTest, ScratchStock) {
    EXPECT_EQ(Util::getScratchRmainNum(), 0);
    Util::setScratchRemainNum(2);
    EXPECT_EQ(rows("SELECT no, num FROM scratch"), (std::vector<std::vector<std::string>>{{"1", "2"}}));
    Util::setScratchRemainNum(1);
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    // A negative count is ignored and the stock stays at 1, whereas 0 is a valid count and is
    // written to the single row numbered 1.
    Util::setScratchRemainNum(-1);
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    Util::setScratchRemainNum(0);
    EXPECT_EQ(rows("SELECT no, num FROM scratch"), (std::vector<std::vector<std::string>>{{"1", "0"}}));
}

} // namespace

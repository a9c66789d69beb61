// Game-mode save state: race line-ups, the wife's job and forced-labour clocks, hostess
// satisfaction, item stock, the armed item and the slot machine's fever day.
#include <climits>

#include "GameTestSupport.h"
#include "Recording.h"
#include "core/UtilKeys.h"

using game_test::SaveDbTest;

namespace {

using GameModeTest = SaveDbTest;

// Horses take their position from the vector order, counted from 1, so {12, 7, 3} becomes
// horse_index 1, 2 and 3. Race 2 is stored beside race 1 to show that clearing works by race_no
// and leaves other line-ups alone.
TEST_F(GameModeTest, RaceLineUpsPerRace) {
    EXPECT_TRUE(Util::getRunHorse(1).empty());
    Util::setRunHorse(1, {12, 7, 3});
    Util::setRunHorse(2, {5, 6});
    EXPECT_EQ(Util::getRunHorse(1), (std::vector<int>{12, 7, 3}));
    EXPECT_EQ(rows("SELECT horse_index,race_no,horse_no FROM run_horse WHERE race_no=1 ORDER BY horse_index"),
              (std::vector<std::vector<std::string>>{{"1", "1", "12"}, {"2", "1", "7"}, {"3", "1", "3"}}));
    Util::clearRunHorse(1);
    EXPECT_TRUE(Util::getRunHorse(1).empty());
    EXPECT_EQ(Util::getRunHorse(2), (std::vector<int>{5, 6}));
}

TEST_F(GameModeTest, RaceLineUpSkipsRowsWithoutPosition) {
    // The rows go in out of order. Horse 99 sits at horse_index 0 and is dropped, and the other
    // two come back sorted by index: 9 from index 1, then 8 from index 2.
    game_test::execSql(savePath(), "INSERT INTO run_horse VALUES(0,4,99),(2,4,8),(1,4,9)");
    EXPECT_EQ(Util::getRunHorse(4), (std::vector<int>{9, 8}));
}

TEST_F(GameModeTest, CountersOfTheIntegerKeyStore) {
    EXPECT_EQ(Util::getKeibaPlayCount(), 0);
    EXPECT_EQ(Util::getLastMistugiDate(), 0);
    EXPECT_EQ(Util::getLastMistugiGirlNo(), 0);
    Util::setKeibaPlayCount(3);
    Util::setLastMistugiDate(20150301);
    Util::setLastMistugiGirlNo(14);
    EXPECT_EQ(Util::getKeibaPlayCount(), 3);
    // Each counter is read through its getter and through its raw key. The key spellings differ
    // from the method names, and changing one would make a value already saved under it read as 0.
    EXPECT_EQ(Util::getUserDefaultInt("kaiba_play_count"), 3);
    EXPECT_EQ(Util::getLastMistugiDate(), 20150301);
    EXPECT_EQ(Util::getUserDefaultInt("last_mitsugi_date"), 20150301);
    EXPECT_EQ(Util::getLastMistugiGirlNo(), 14);
    EXPECT_EQ(Util::getUserDefaultInt("last_mitsugi_girl_no"), 14);
}

TEST_F(GameModeTest, JobClock) {
    auto* store = eng::UserDefault::getInstance();
    store->setIntegerForKey(keys::kWorkEndTime, Util::getSystemCurrentTimeSec() + 50);
    EXPECT_EQ(Util::getCurrentWorkRemainSec(), -1);   // no job: an old end is ignored

    Util::setCurrentWorkNo(3);
    // The argument is a duration, not a moment: the stored end is now + 600, and the start time is
    // set to now in the same call. The remaining time is the end minus the current clock, so it
    // falls to 0 after 600 seconds and to -10 ten seconds later.
    Util::setWorkEndTime(600);
    EXPECT_EQ(Util::getCurrentWorkNo(), 3);
    EXPECT_EQ(Util::getCurrentWorkRemainSec(), 600);
    EXPECT_EQ(store->getIntegerForKey(keys::kWorkStartTime), Util::getSystemCurrentTimeSec());
    clock.advanceSeconds(600);
    EXPECT_EQ(Util::getCurrentWorkRemainSec(), 0);
    clock.advanceSeconds(10);
    EXPECT_EQ(Util::getCurrentWorkRemainSec(), -10);

    // Job number 0 switches the clock off even though an end time is still stored.
    Util::setCurrentWorkNo(0);
    EXPECT_EQ(Util::getCurrentWorkRemainSec(), -1);

    Util::setCurrentWorkNo(2);
    // The opposite gap: a job is set but has no end time, which also gives -1.
    store->deleteValueForKey(keys::kWorkEndTime);
    EXPECT_EQ(Util::getCurrentWorkRemainSec(), -1);
}

TEST_F(GameModeTest, JobClockHoldsAtTheEndsOfInt) {
    Util::setCurrentWorkNo(1);
    // Now + INT_MAX does not fit an int, so the stored end stops at INT_MAX instead of wrapping to
    // a negative time that would make the job look long finished.
    Util::setWorkEndTime(INT_MAX);
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey(keys::kWorkEndTime), INT_MAX);
    EXPECT_GT(Util::getCurrentWorkRemainSec(), 0);
}

TEST_F(GameModeTest, ForcedLabour) {
    EXPECT_FALSE(Util::isForceWork());
    // With no end time stored the answer is -1. Once one exists the flag plays no part in the sum,
    // unlike the job clock, which looks at the job number first.
    EXPECT_EQ(Util::getForceWorkTimeRemainSec(), -1);
    Util::setForceWork(true);
    Util::setForceWorkEndTime(300);
    EXPECT_TRUE(Util::isForceWork());
    EXPECT_EQ(Util::getForceWorkTimeRemainSec(), 300);
    clock.advanceSeconds(310);
    EXPECT_EQ(Util::getForceWorkTimeRemainSec(), -10);
    Util::setForceWork(false);
    EXPECT_FALSE(Util::isForceWork());
    eng::UserDefault::getInstance()->reload();   // flushed with each write
    EXPECT_FALSE(Util::isForceWork());
    EXPECT_EQ(Util::getForceWorkTimeRemainSec(), -10);   // the end stays; callers ask isForceWork first
}

TEST_F(GameModeTest, HostessSatisfaction) {
    // Level -1 marks a hostess without a row, while the rate is 0 both without a row and in a
    // fresh one. Only the level can tell the two apart.
    EXPECT_EQ(Util::getKyabaManzokuLevel(5), -1);
    EXPECT_EQ(Util::getKyabaManzokuRate(5), 0);
    Util::setKyabaManzokuRate(5, 40);   // no row yet: nothing changes
    EXPECT_EQ(rows("SELECT * FROM user_kyaba_manzoku_rate").size(), 0u);

    Util::initKyabaData(5);
    EXPECT_EQ(Util::getKyabaManzokuLevel(5), 0);
    EXPECT_EQ(Util::getKyabaManzokuRate(5), 0);
    // A repeated init must not add a second row for the same hostess.
    Util::initKyabaData(5);
    EXPECT_EQ(rows("SELECT * FROM user_kyaba_manzoku_rate").size(), 1u);

    Util::setKyabaManzokuRate(5, 40);
    Util::setKyabaManzokuLevel(5, 2);
    EXPECT_EQ(Util::getKyabaManzokuRate(5), 40);
    EXPECT_EQ(Util::getKyabaManzokuLevel(5), 2);
    EXPECT_EQ(Util::getKyabaManzokuLevel(6), -1);
}

TEST_F(GameModeTest, ItemStockReadsTheNewestRow) {
    EXPECT_EQ(Util::getUserItemNum(2), 0);
    Util::setUserItem(2, 1);
    EXPECT_EQ(rows("SELECT item_no,num FROM user_item"), (std::vector<std::vector<std::string>>{{"2", "1"}}));
    // Setting 0 updates the existing row rather than deleting it.
    Util::setUserItem(2, 0);
    EXPECT_EQ(Util::getUserItemNum(2), 0);
    EXPECT_EQ(rows("SELECT * FROM user_item").size(), 1u);
    // Stock that reads 0 counts as none, so this adds a second row although the first is still
    // there. The table now holds 0 and 3, and the read gives 3 from the newer row.
    Util::setUserItem(2, 3);
    EXPECT_EQ(rows("SELECT * FROM user_item").size(), 2u);
    EXPECT_EQ(Util::getUserItemNum(2), 3);
    // With stock above 0 the set is an update by item number, so it reaches both rows and no third
    // one appears.
    Util::setUserItem(2, 5);
    EXPECT_EQ(rows("SELECT num FROM user_item ORDER BY no"), (std::vector<std::vector<std::string>>{{"5"}, {"5"}}));
    EXPECT_EQ(Util::getUserItemNum(2), 5);
    EXPECT_EQ(Util::getUserItemNum(3), 0);
}

TEST_F(GameModeTest, ArmedItemAndItsReset) {
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    Util::setCurrentUseItemNo(201);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 201);
    eng::UserDefault::getInstance()->reload();
    EXPECT_EQ(Util::getCurrentUseItemNo(), 201);
    // The armed item survives a reload of the store, so a scene change has to clear it explicitly.
    Util::clearDataForChangeScene();
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
}

TEST_F(GameModeTest, TablesMissingGiveDefaults) {
    // With the tables gone the setters must return quietly, and the getters give the same values
    // as for tables without a matching row: an empty list, 0 and -1.
    game_test::execSql(savePath(), "DROP TABLE run_horse; DROP TABLE user_item; DROP TABLE user_kyaba_manzoku_rate");
    Util::setRunHorse(1, {1});
    Util::setUserItem(1, 1);
    EXPECT_TRUE(Util::getRunHorse(1).empty());
    EXPECT_EQ(Util::getUserItemNum(1), 0);
    EXPECT_EQ(Util::getKyabaManzokuLevel(1), -1);
}

TEST_F(GameModeTest, SlotFeverDay) {
    insertPlayer();
    platform::ScopedRecordingPlatform rec;
    rec.java().setResult("isLoadVideo_Java", true);
    Util::setUserDefaultInt("tutorial9", 1);
    // A fever day needs an action count that is a multiple of 3 and not 0, so of the counts 0 to 7
    // only 3 and 6 qualify.
    const std::vector<std::pair<int, bool>> table = {{0, false}, {1, false}, {2, false}, {3, true},
                                                     {4, false}, {5, false}, {6, true},  {7, false}};
    for (const auto& [count, fever] : table) {
        Util::setActionCount(count);
        EXPECT_EQ(Util::isSlotFeverDay(), fever) << count;
    }

    // Count 3 passed in the table above, so the false result here comes from the video answer
    // alone.
    Util::setActionCount(3);
    rec.java().setResult("isLoadVideo_Java", false);
    EXPECT_FALSE(Util::isSlotFeverDay());

    rec.java().setResult("isLoadVideo_Java", true);
    Util::setUserDefaultInt("tutorial9", 0);
    // Calls recorded by the earlier checks are dropped, so the empty list below speaks for the
    // next call only.
    rec.java().clear();
    EXPECT_FALSE(Util::isSlotFeverDay());
    EXPECT_TRUE(rec.java().calls().empty());   // the video is only asked about after the tutorial
}

} // namespace

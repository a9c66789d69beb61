// Steps that are whole after a kill: a save step's settings keys recorded with its transaction and
// written again by the next start; a game's open stake given back by the next start.
#include "GameTestSupport.h"
#include "UserDefault.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/UtilKeys.h"

using game_test::execSql;
using game_test::SaveDbTest;

namespace {

class SaveStepTest : public SaveDbTest {
protected:
    void SetUp() override {
        SaveDbTest::SetUp();
        insertPlayer();
        execSql(savePath(), "UPDATE user_status SET money=1000, action_count=3, hensai_days=3");
    }
    // The settings as the file holds them (a new start reads them from there).
    eng::UserDefault* reread() {
        eng::UserDefault::getInstance()->reload();
        return eng::UserDefault::getInstance();
    }
    std::string recorded() const {
        const auto found = rows("SELECT count(*) FROM user_default_int WHERE keyname LIKE 'settings.%'");
        return found.empty() ? "" : found[0][0];
    }
    std::string status(const char* columns) const {
        const auto found = rows(std::string("SELECT ") + columns + " FROM user_status");
        std::string text;
        for (const std::string& v : found.at(0)) text += (text.empty() ? "" : "|") + v;
        return text;
    }
};

TEST_F(SaveStepTest, AStepsSettingsKeysReachTheSettingsFileWithItsCommitAndLeaveNoRecord) {
    {
        SaveTransaction save;
        save.write("UPDATE user_status SET money=?", {1300});
        save.settingInt(keys::kCurrentWork, 4);
        save.settingBool(keys::kIsWifeForceWork, true);
        // Nothing reaches the settings before the commit.
        EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey(keys::kCurrentWork, 0), 0);
        ASSERT_TRUE(save.commit());
    }
    EXPECT_EQ(Util::getMoney(), 1300);
    EXPECT_EQ(reread()->getIntegerForKey(keys::kCurrentWork, 0), 4);
    EXPECT_TRUE(reread()->getBoolForKey(keys::kIsWifeForceWork, false));
    EXPECT_EQ(recorded(), "0");
    EXPECT_EQ(SaveTransaction::replaySettings(), 0);
}

TEST_F(SaveStepTest, AStepThatFailsWritesNeitherTheSaveNorTheSettings) {
    {
        SaveTransaction save;
        save.write("UPDATE user_status SET money=?", {1300});
        save.settingInt(keys::kCurrentWork, 4);
        save.write("UPDATE no_such_table SET x=1");
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(Util::getMoney(), 1000);
    EXPECT_EQ(reread()->getIntegerForKey(keys::kCurrentWork, 0), 0);
    EXPECT_EQ(recorded(), "0");
}

TEST_F(SaveStepTest, SettingsKeysAKillLeftRecordedAreWrittenByTheNextStartOnce) {
    // What a kill between a step's commit and its settings flush leaves: the keys recorded in the save.
    execSql(savePath(), "INSERT INTO user_default_int (keyname,keyvalue) VALUES('settings.int:current_work',0),"
                        "('settings.bool:goRoomFromClear',1),('settings.int:kurikoshi_money',1234)");
    eng::UserDefault::getInstance()->setIntegerForKey(keys::kCurrentWork, 5);
    eng::UserDefault::getInstance()->flush();

    EXPECT_EQ(SaveTransaction::replaySettings(), 3);
    EXPECT_EQ(reread()->getIntegerForKey(keys::kCurrentWork, -1), 0);
    EXPECT_TRUE(reread()->getBoolForKey(keys::kGoRoomFromClear, false));
    EXPECT_EQ(reread()->getIntegerForKey(keys::kKurikoshiMoney, 0), 1234);
    EXPECT_EQ(recorded(), "0");
    // Written once: a later change is not undone by another start.
    eng::UserDefault::getInstance()->setIntegerForKey(keys::kCurrentWork, 6);
    eng::UserDefault::getInstance()->flush();
    EXPECT_EQ(SaveTransaction::replaySettings(), 0);
    EXPECT_EQ(reread()->getIntegerForKey(keys::kCurrentWork, -1), 6);
}

TEST_F(SaveStepTest, KeysOfTheIntegerStoreAreReadAddedAndUpdatedInTheStep) {
    Util::setUserDefaultInt("tutorial16", 0);
    {
        SaveTransaction save;
        EXPECT_FALSE(save.hasKey("lucky_visitor_count"));
        EXPECT_EQ(save.readKey("lucky_visitor_count", -1), -1);
        save.writeKey("lucky_visitor_count", 2);
        save.writeKey("tutorial16", 1);
        save.writeKey("it's", 7);   // a name is bound, never written into the statement
        ASSERT_TRUE(save.commit());
    }
    EXPECT_EQ(Util::getUserDefaultInt("lucky_visitor_count"), 2);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial16"), 1);
    EXPECT_EQ(Util::getUserDefaultInt("it's"), 7);
    EXPECT_EQ(rows("SELECT count(*) FROM user_default_int WHERE keyname='tutorial16'")[0][0], "1");
}

// ---- open stakes ----

struct StakeCase {
    const char* name;
    int stake;
    bool outing;
    int item;           // 0: none used
    bool settled;       // the settlement closed the stake before the "kill"
    const char* after;  // money|action_count|hensai_days after the next start
    int itemStock;      // of item 4 after the next start
};

class OpenStakeTest : public SaveStepTest, public ::testing::WithParamInterface<StakeCase> {};

TEST_P(OpenStakeTest, TheNextStartGivesBackWhatAGameCutShortHadTaken) {
    const StakeCase& c = GetParam();
    Util::setUserItem(4, 1);
    {
        // The charge: the stake and the outing taken, the stake left open; then the item the game uses.
        SaveTransaction save;
        save.write("UPDATE user_status SET money=money-?", {c.stake});
        if (c.outing) Util::doAction(save);
        OpenStake::open(save, c.stake, c.outing);
        if (c.item) {
            save.write("UPDATE user_item SET num=num-1 WHERE item_no=?", {c.item});
            OpenStake::useItem(save, c.item);
        }
        ASSERT_TRUE(save.commit());
    }
    if (c.settled) {
        SaveTransaction save;
        OpenStake::close(save);
        ASSERT_TRUE(save.commit());
    }
    EXPECT_EQ(OpenStake::refundAtStart(), !c.settled);
    EXPECT_EQ(status("money, action_count, hensai_days"), c.after);
    EXPECT_EQ(Util::getUserItemNum(4), c.itemStock);
    // Given back once.
    EXPECT_FALSE(OpenStake::refundAtStart());
    EXPECT_EQ(status("money, action_count, hensai_days"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Games, OpenStakeTest,
    ::testing::Values(StakeCase{"raceCutShort", 600, true, 4, false, "1000|3|3", 1},
                      StakeCase{"spinCutShort", 50, false, 0, false, "1000|3|3", 1},
                      StakeCase{"firstSpinCutShort", 50, true, 0, false, "1000|3|3", 1},
                      StakeCase{"raceSettled", 600, true, 4, true, "400|4|4", 0},
                      StakeCase{"spinSettled", 50, false, 0, true, "950|3|3", 1}),
    [](const ::testing::TestParamInfo<StakeCase>& info) { return std::string(info.param.name); });

TEST_F(SaveStepTest, AScratchCardCutShortGoesBackToTheStockOnce) {
    Util::setScratchRemainNum(2);
    {
        SaveTransaction save;
        save.write("UPDATE scratch SET num=num-1");
        OpenStake::useScratchCard(save);
        ASSERT_TRUE(save.commit());
    }
    EXPECT_TRUE(OpenStake::refundAtStart());
    EXPECT_EQ(Util::getScratchRmainNum(), 2);
    EXPECT_EQ(status("money, action_count, hensai_days"), "1000|3|3");
    EXPECT_FALSE(OpenStake::refundAtStart());
    EXPECT_EQ(Util::getScratchRmainNum(), 2);
}

TEST_F(SaveStepTest, AStartWithoutAnOpenStakeWritesNothing) {
    EXPECT_FALSE(OpenStake::refundAtStart());
    EXPECT_EQ(status("money, action_count, hensai_days"), "1000|3|3");
}

} // namespace

// The save database: tables, access discipline, integer-key store, player status and progress rules,
// current-scene id and button gate.
#include <climits>
#include <filesystem>

#include "GameTestSupport.h"
#include "core/UtilKeys.h"

using game_test::execSql;
using game_test::SaveDbTest;
using game_test::WritablePathTest;

namespace {

TEST_F(SaveDbTest, CreatesTheElevenTablesAndLogsEach) {
    // Sorting by name makes the result independent of the order in which the tables are created.
    auto tables = rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    std::vector<std::string> names;
    for (const auto& r : tables) names.push_back(r[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"clear_level", "run_horse", "scratch", "scratch_buy", "user_default_int",
                                               "user_item", "user_kuji", "user_kyaba_manzoku_rate", "user_status",
                                               "yesterday_kyaba", "yesterday_kyaba_ranking"}));
    EXPECT_TRUE(logs.contains("create user_status table succeed"));
    // This log line carries a name of its own: the table it reports is user_default_int.
    EXPECT_TRUE(logs.contains("create userdefault_table_create table succeed"));
    EXPECT_TRUE(logs.contains("create scratch table succeed"));
    // One success line per table, so the count must change together with the list above.
    EXPECT_EQ(logs.count("table succeed"), 11u);
}

TEST_F(SaveDbTest, CreationKeepsExistingRows) {
    insertPlayer(3);
    // The tables already exist from set-up. A second run must leave them and their rows alone, so
    // it can be repeated on an existing save.
    Util::create_user_tables();
    EXPECT_EQ(Util::getUserNo(), 3);
}

TEST_F(WritablePathTest, CreationFailureIsLoggedAndTheOthersGoOn) {
    // A table of the same name as an index blocks one creation only.
    execSql(savePath(), "CREATE TABLE other(x integer); CREATE INDEX scratch ON other(x)");
    // The plain WritablePathTest base matters here, because the index has to be in place before
    // the tables are first created.
    Util::create_user_tables();
    EXPECT_TRUE(logs.contains("create scratch table 1 => "));
    EXPECT_TRUE(logs.contains("create clear_level table succeed"));
    // Eleven tables minus the blocked one: a failure in one creation does not stop those after it.
    EXPECT_EQ(logs.count("table succeed"), 10u);
}

TEST_F(SaveDbTest, EmptySaveReadsDefaults) {
    EXPECT_EQ(Util::getUserNo(), 0);
    // No row is a case of its own. Applying the ID formula to user number 0 would give "3b9aca00",
    // not "0".
    EXPECT_EQ(Util::getUserID(), "0");
    EXPECT_FALSE(Util::isSendData());
    EXPECT_EQ(Util::getUserDefaultInt("tutorial1"), 0);
    // The getter returns 0 for a missing key, so this second call is what tells a missing key from
    // a stored 0.
    EXPECT_FALSE(Util::isUserDefaultInt("tutorial1"));
    EXPECT_EQ(Util::getMoney(), 0);
    EXPECT_EQ(Util::getLevel(), 0);
    EXPECT_EQ(Util::getUserName(), "");
    EXPECT_FALSE(Util::isClear());
}

// A user number and the text ID derived from it.
struct UserIdCase {
    int uno;
    const char* id;
};

TEST_F(SaveDbTest, UserIdFromUserNumber) {
    // The ID is 1000000000 minus the user number, written as unsigned 32-bit hex without leading
    // zeros. For 1 that is 999999999, or 3b9ac9ff. For 1000000001 it is -1, which reads ffffffff.
    // INT_MIN goes past the int range and wraps to bb9aca00.
    const UserIdCase cases[] = {
        {1, "3b9ac9ff"}, {1000000000, "0"}, {1000000001, "ffffffff"}, {999999999, "1"}, {123456, "3b98e7c0"},
        {INT_MIN, "bb9aca00"},
    };
    for (const auto& c : cases) {
        // The previous case's row is removed first, so each round reads a save with exactly one
        // player.
        execSql(savePath(), "DELETE FROM user_status");
        insertPlayer(c.uno);
        EXPECT_EQ(Util::getUserNo(), c.uno);
        EXPECT_EQ(Util::getUserID(), c.id) << c.uno;
    }
}

TEST_F(SaveDbTest, SendDataConsent) {
    Util::setSendData(false);
    EXPECT_FALSE(Util::isSendData());
    Util::setSendData(true);
    EXPECT_TRUE(Util::isSendData());
    // Consent is kept in the integer-key store under this key, not in a column of the player row.
    EXPECT_EQ(Util::getUserDefaultInt("is_send_data"), 1);
    Util::setUserDefaultInt("is_send_data", 2);   // only 1 means consent
    EXPECT_FALSE(Util::isSendData());
}

TEST_F(SaveDbTest, IntegerKeyStoreKeepsOneRowPerKey) {
    Util::setUserDefaultInt("tutorial1", 1);
    // Writing the same key again has to update the existing row; a second insert would make the
    // row count below 2.
    Util::setUserDefaultInt("tutorial1", 1);
    Util::setUserDefaultInt("tutorial2", 0);
    EXPECT_EQ(rows("SELECT keyvalue FROM user_default_int WHERE keyname='tutorial1'").size(), 1u);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial1"), 1);
    // A key stored with value 0 still counts as present.
    EXPECT_TRUE(Util::isUserDefaultInt("tutorial2"));
    EXPECT_EQ(Util::getUserDefaultInt("tutorial2"), 0);
    Util::setUserDefaultInt("tutorial2", -5);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial2"), -5);
    EXPECT_EQ(rows("SELECT * FROM user_default_int").size(), 2u);
}

TEST_F(SaveDbTest, IntegerKeyStoreLogLines) {
    Util::setUserDefaultInt("kaiba_play_count", 3);    // insert: no update line
    EXPECT_FALSE(logs.contains("sql update sccess"));
    EXPECT_TRUE(logs.contains("kaiba_play_count => 3"));
    // Clearing here means the counts below cover the second write alone.
    logs.clear();
    Util::setUserDefaultInt("kaiba_play_count", 4);
    EXPECT_TRUE(logs.contains("sql update sccess"));
    EXPECT_EQ(logs.count("kaiba_play_count => 3"), 1u);   // the check before the write
    EXPECT_EQ(logs.count("kaiba_play_count => 4"), 1u);   // and the one after it
}

TEST_F(SaveDbTest, KeysAreBoundNotFormatted) {
    // Contains both kinds of quote, a statement end and a comment mark. Pasted into SQL text it
    // would break the statement or run the DROP; as a bound value it is plain data.
    const std::string odd = "it's \"quoted\"; DROP TABLE user_status; --";
    Util::setUserDefaultInt(odd, 9);
    EXPECT_EQ(Util::getUserDefaultInt(odd), 9);
    EXPECT_TRUE(Util::isUserDefaultInt(odd));
    EXPECT_EQ(rows("SELECT keyname FROM user_default_int")[0][0], odd);
    // The name is written by an update, so a player row has to exist first.
    insertPlayer();
    Util::setUserName("O'Brien');--");
    EXPECT_EQ(Util::getUserName(), "O'Brien');--");
    EXPECT_TRUE(logs.contains("name=>O'Brien');--"));
}

TEST_F(SaveDbTest, LastRowWinsAndUpdatesChangeEveryRow) {
    insertPlayer(11, "一");
    insertPlayer(22, "二");
    EXPECT_EQ(Util::getUserNo(), 22);
    EXPECT_EQ(Util::getUserName(), "二");
    // The update has no row condition, so both players get 500.
    Util::setMoney(500);
    auto money = rows("SELECT money FROM user_status");
    ASSERT_EQ(money.size(), 2u);
    EXPECT_EQ(money[0][0], "500");
    EXPECT_EQ(money[1][0], "500");
    // Different levels per row show which one the getter reports: 8, from the row inserted last.
    execSql(savePath(), "UPDATE user_status SET level=3 WHERE uno=11; UPDATE user_status SET level=8 WHERE uno=22");
    EXPECT_EQ(Util::getLevel(), 8);
}

TEST_F(WritablePathTest, UnopenableSaveDatabaseGivesDefaults) {
    std::filesystem::create_directory(savePath());   // "app.db" is a folder: the open fails
    int before = game_test::openDescriptorCount();
    Util::create_user_tables();
    EXPECT_EQ(Util::getUserNo(), 0);
    EXPECT_EQ(Util::getUserID(), "0");
    EXPECT_EQ(Util::getUserDefaultInt("tutorial1"), 0);
    // The write has nowhere to go and is dropped without an exception, so the read after it still
    // gives the default.
    Util::setUserDefaultInt("tutorial1", 1);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial1"), 0);
    Util::setMoney(100);
    EXPECT_EQ(Util::getMoney(), 0);
    EXPECT_EQ(Util::getUserName(), "");
    Util::doAction();
    EXPECT_EQ(Util::getActionCount(), 0);
    EXPECT_FALSE(Util::isClear());
    Util::setScratchRemainNum(3);
    EXPECT_EQ(Util::getScratchRmainNum(), 0);
    EXPECT_TRUE(Util::getAllKuji().empty());
    // Neither readers nor writers may keep a descriptor after a failed open.
    EXPECT_EQ(game_test::openDescriptorCount(), before);
    EXPECT_FALSE(logs.contains("sql error"));   // writers log nothing when nothing was opened
}

TEST_F(WritablePathTest, MissingTablesGiveDefaultsWithoutLogging) {
    // The file opens but holds no table: every statement fails to prepare.
    EXPECT_EQ(Util::getMoney(), 0);
    // Nothing called create_user_tables() in this test, so the write cannot be prepared and is
    // given up silently.
    Util::setMoney(10);
    Util::setUserDefaultInt("x", 1);
    EXPECT_EQ(Util::getUserDefaultInt("x"), 0);
    EXPECT_FALSE(logs.contains("sql error"));
}

TEST_F(SaveDbTest, NoHandleStaysOpen) {
    insertPlayer();
    int before = game_test::openDescriptorCount();
    // Twenty rounds of mixed reads and writes make a handle left open by any one of these calls
    // show up clearly in the final count.
    for (int i = 0; i < 20; ++i) {
        Util::setMoney(i);
        Util::getMoney();
        Util::doAction();
        Util::setUserDefaultInt("k", i);
        Util::setScratchRemainNum(i);
        Util::setKuji(i);
        Util::getAllKuji();
    }
    EXPECT_EQ(game_test::openDescriptorCount(), before);
}

TEST_F(SaveDbTest, FailedWriteStepIsLogged) {
    insertPlayer();
    // A trigger that aborts makes the step fail after a good prepare.
    execSql(savePath(), "CREATE TRIGGER no_money BEFORE UPDATE OF money ON user_status "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Util::setMoney(100);
    // 19 is SQLite's constraint error, the code that RAISE(ABORT) produces. This line is logged
    // for a failed step, unlike the failed opens and prepares in the tests above.
    EXPECT_TRUE(logs.contains("sql error => 19"));
    EXPECT_EQ(Util::getMoney(), 0);
}

// ---- Player status --------------------------------------------------------------------------

class PlayerTest : public SaveDbTest {
protected:
    // The status setters update an existing row and do not insert one, so these tests need a
    // player from the start.
    void SetUp() override {
        SaveDbTest::SetUp();
        insertPlayer();
    }
};

TEST_F(PlayerTest, NewRowReadsZeroUntilSet) {
    // Columns that have not been set read as 0, whereas the name comes from the row that
    // insertPlayer() adds.
    EXPECT_EQ(Util::getMoney(), 0);
    EXPECT_EQ(Util::getGoldWing(), 0);
    EXPECT_EQ(Util::getSyakin(), 0);
    EXPECT_EQ(Util::getLevel(), 0);
    EXPECT_EQ(Util::getActionCount(), 0);
    EXPECT_EQ(Util::getClearCount(), 0);
    EXPECT_EQ(Util::getUserName(), "阿明");
}

TEST_F(PlayerTest, IntegerColumnsRoundTrip) {
    // Holds a column name with its setter and getter, so one loop can run the same checks over all
    // the integer columns.
    struct Column {
        const char* name;
        void (*set)(int);
        int (*get)();
    };
    const Column columns[] = {
        {"money", Util::setMoney, Util::getMoney},
        {"gold_wing", Util::setGoldWing, Util::getGoldWing},
        {"syakin", Util::setSyakin, Util::getSyakin},
        {"total_return_money", Util::setTotalReturnMoney, Util::getTotalReturnMoney},
        {"level", Util::setLevel, Util::getLevel},
        {"action_count", Util::setActionCount, Util::getActionCount},
        {"hensai_days", Util::setHensaiDays, Util::getHensaiDays},
        {"renzoku_hensai", Util::setRenzokuHensai, Util::getRenzokuHensai},
        {"clear_count", Util::setClearCount, Util::getClearCount},
        {"miss_count", Util::setMissCount, Util::getMissCount},
    };
    // The value grows by 101 per column, from 101 up to 1010. Since no two columns share a value,
    // a setter or getter tied to the wrong column is caught.
    int value = 101;
    for (const auto& c : columns) {
        c.set(value);
        EXPECT_EQ(c.get(), value) << c.name;
        // Reads the column directly as well. A setter and getter that both used the same wrong
        // column would still pass the check above.
        EXPECT_EQ(rows(std::string("SELECT ") + c.name + " FROM user_status")[0][0], std::to_string(value)) << c.name;
        value += 101;
    }
    Util::setMoney(INT_MAX);
    EXPECT_EQ(Util::getMoney(), INT_MAX);
    Util::setGoldWing(-2);   // no guard on gold wings
    EXPECT_EQ(Util::getGoldWing(), -2);
}

TEST_F(PlayerTest, Guards) {
    Util::setMoney(300);
    // A negative amount is ignored and not turned into 0, so the earlier 300 stays. Zero itself is
    // accepted below.
    Util::setMoney(-1);
    EXPECT_EQ(Util::getMoney(), 300);
    Util::setMoney(INT_MIN);
    EXPECT_EQ(Util::getMoney(), 300);
    Util::setMoney(0);
    EXPECT_EQ(Util::getMoney(), 0);
    Util::setClearCount(-3);
    EXPECT_EQ(Util::getClearCount(), 0);
    // Looks at the stored value itself, to make sure the getter is not just hiding a negative
    // number.
    EXPECT_EQ(rows("SELECT clear_count FROM user_status")[0][0], "0");
}

TEST_F(PlayerTest, DoActionCountsActionsAndDays) {
    Util::setActionCount(6);
    Util::setHensaiDays(40);
    // One call raises both counters by one: 6 becomes 7 and 40 becomes 41.
    Util::doAction();
    EXPECT_EQ(Util::getActionCount(), 7);
    EXPECT_EQ(Util::getHensaiDays(), 41);
    Util::resetAction();
    EXPECT_EQ(Util::getActionCount(), 0);
    EXPECT_TRUE(logs.contains("reset action count"));
}

TEST_F(PlayerTest, DoActionDoesNotOverflow) {
    // Both counters stop at INT_MAX; adding one more would leave the int range.
    Util::setActionCount(INT_MAX);
    Util::setHensaiDays(INT_MAX);
    Util::doAction();
    EXPECT_EQ(Util::getActionCount(), INT_MAX);
    EXPECT_EQ(Util::getHensaiDays(), INT_MAX);
}

TEST_F(SaveDbTest, DoActionWithoutRowChangesNothing) {
    Util::doAction();   // the update has no row to change
    EXPECT_TRUE(rows("SELECT * FROM user_status").empty());
    EXPECT_EQ(Util::getActionCount(), 0);
}

TEST_F(PlayerTest, StreakResetClearsBonusCount) {
    Util::setRenzokuHensaiBonusCount(4);
    Util::setRenzokuHensai(5);
    // A streak other than 0 leaves the bonus count alone. Only setting it to 0, as below, clears
    // the count.
    EXPECT_EQ(Util::getRenzokuHensaiBonusCount(), 4);
    Util::setRenzokuHensai(0);
    EXPECT_EQ(Util::getRenzokuHensai(), 0);
    EXPECT_EQ(Util::getRenzokuHensaiBonusCount(), 0);
    // The fallback of -1 shows that a real 0 was stored and that the key was not simply removed.
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("renzoku_hensai_bonus_count", -1), 0);
}

TEST_F(WritablePathTest, StreakResetClearsBonusCountEvenWhenTheUpdateFails) {
    // The bonus count lives in the UserDefault settings and not in the save database, so it can be
    // set and cleared without tables.
    Util::setRenzokuHensaiBonusCount(2);
    Util::setRenzokuHensai(0);   // no tables: the update does not even prepare
    EXPECT_EQ(Util::getRenzokuHensaiBonusCount(), 0);
}

TEST_F(PlayerTest, ClearLevels) {
    EXPECT_FALSE(Util::isClear());
    Util::setClearLevel(3);
    EXPECT_TRUE(Util::isClear());
    Util::setClearLevel(3);
    // A level that was already cleared is found first and not inserted again.
    EXPECT_EQ(rows("SELECT level FROM clear_level").size(), 1u);
    EXPECT_TRUE(Util::isClearLevel(3));
    EXPECT_FALSE(Util::isClearLevel(4));
    Util::setClearLevel(0);
    Util::setClearLevel(0);
    EXPECT_FALSE(Util::isClearLevel(0));   // level 0 is never found, so it is inserted each time
    EXPECT_EQ(rows("SELECT level FROM clear_level WHERE level=0").size(), 2u);
}

TEST_F(PlayerTest, LifeColumnDoesNotExist) {
    Util::setLife(5);
    // The update names a column that the table lacks, so it fails to prepare and nothing is
    // stored. That also explains the missing "sql error" line, which is written for failed steps.
    EXPECT_EQ(Util::getLife(), 0);
    EXPECT_FALSE(logs.contains("sql error"));
}

// A level with its expected display name and instalment.
struct LevelCase {
    int level;
    const char* name;
    int returnMoney;
};

TEST(UtilLevelTables, NameAndInstalment) {
    // Levels 1 to 10 have their own entries. Anything outside, here 0, 11 and -1, falls back to
    // the name and amount of level 5.
    const LevelCase cases[] = {
        {1, "遊民級", 2500},   {2, "底層級", 5000},  {3, "赤貧級", 9000},     {4, "貧民級", 15000},
        {5, "平民級", 25000},  {6, "小康級", 35000}, {7, "富裕級", 50000},    {8, "土豪級", 70000},
        {9, "富豪級", 100000}, {10, "超級富豪級", 150000}, {0, "平民級", 25000}, {11, "平民級", 25000},
        {-1, "平民級", 25000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::getLifeLevelName(c.level), c.name) << c.level;
        EXPECT_EQ(Util::getReturnMoneyOfMonth(c.level), c.returnMoney) << c.level;
    }
}

TEST_F(PlayerTest, CurrentLifeLevelName) {
    Util::setLevel(10);
    EXPECT_EQ(Util::getCurrentLifeLevelName(), "超級富豪級");
    // Level 0 is also what a player without a stored level reads, so such a player is shown with
    // the level 5 name.
    Util::setLevel(0);
    EXPECT_EQ(Util::getCurrentLifeLevelName(), "平民級");
}

// ---- Current-scene id and button gate -------------------------------------------------------

TEST_F(WritablePathTest, CurrentSceneIsStoredInSettings) {
    EXPECT_EQ(Util::getCurrentScene(), 0);
    Util::setCurrentScene(scene_id::kCasino);
    EXPECT_EQ(Util::getCurrentScene(), 4);
    // The id is kept in the settings store under this key, so no save tables are needed.
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("current_scene", 0), 4);
}

TEST_F(WritablePathTest, OnlyButtonGate) {
    // Nothing has been set yet, which means no restriction: every id passes.
    for (int id = 1; id <= 9; ++id) EXPECT_TRUE(Util::isOnlyButton(id));
    Util::setOnlyButton(3);
    // Once an id is set, that button alone passes.
    for (int id = 1; id <= 9; ++id) EXPECT_EQ(Util::isOnlyButton(id), id == 3) << id;
    Util::setOnlyButton(button_id::kNoButton);
    // Id 7 is left out of this list, unlike in the loops above.
    for (int id : {1, 2, 3, 4, 5, 6, 8, 9}) EXPECT_FALSE(Util::isOnlyButton(id)) << id;
    // Setting 0 lifts the restriction again, back to the state at the start of the test.
    Util::setOnlyButton(0);
    EXPECT_TRUE(Util::isOnlyButton(7));
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("only_button_id", -1), 0);
}

TEST_F(WritablePathTest, AdMovieLastUpdateTime) {
    EXPECT_EQ(Util::getAdMovieLastUpdateTime(), 0);
    // The value is written straight to the settings, which ties the getter to this exact key.
    eng::UserDefault::getInstance()->setIntegerForKey("last_admovie_time", 1234);
    EXPECT_EQ(Util::getAdMovieLastUpdateTime(), 1234);
}

} // namespace

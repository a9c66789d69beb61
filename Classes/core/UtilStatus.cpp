// Util: the player's status and progress, the current-scene id and the tutorial button gate.
#include "core/Util.h"

#include <algorithm>

#include <sqlite3.h>

#include "Log.h"
#include "UserDefault.h"
#include "core/SaveTransaction.h"
#include "core/UtilKeys.h"

#include "core/UtilInternal.h"

using namespace util_internal;

// =================================================================================================
// Player status and progress
// =================================================================================================

int Util::getMoney() { return readInt("SELECT money FROM user_status"); }

void Util::setMoney(int money) {
    // A negative amount is dropped and the stored balance stays as it was, while 0 is accepted.
    // The setters below for gold wing, syakin and level have no such check and store the number
    // they are given.
    if (money < 0) return;
    write("UPDATE user_status SET money=?", {money});
}

int Util::getGoldWing() { return readInt("SELECT gold_wing FROM user_status"); }
void Util::setGoldWing(int goldWing) { write("UPDATE user_status SET gold_wing=?", {goldWing}); }

int Util::getSyakin() { return readInt("SELECT syakin FROM user_status"); }
void Util::setSyakin(int syakin) { write("UPDATE user_status SET syakin=?", {syakin}); }

int Util::getTotalReturnMoney() { return readInt("SELECT total_return_money FROM user_status"); }
void Util::setTotalReturnMoney(int money) { write("UPDATE user_status SET total_return_money=?", {money}); }

int Util::getLevel() { return readInt("SELECT level FROM user_status"); }
void Util::setLevel(int level) { write("UPDATE user_status SET level=?", {level}); }

std::string Util::getUserName() {
    std::string name;
    // The callback overwrites the name for each row it gets, so the result stays empty when no row
    // comes back.
    query(DbFile::User, "SELECT name FROM user_status", {}, [&](sqlite3_stmt* s) { name = columnText(s, 0); });
    return name;
}

void Util::setUserName(std::string name) {
    eng::log("name=>%s", name.c_str());
    write("UPDATE user_status SET name=?", {std::move(name)});
}

int Util::getActionCount() { return readInt("SELECT action_count FROM user_status"); }
void Util::setActionCount(int count) { write("UPDATE user_status SET action_count = ?", {count}); }

// Raises both counters through one SaveTransaction with a single commit, for callers that have no
// transaction of their own. A caller already inside one passes it to the overload below instead.
void Util::doAction() {
    // Like every accessor, silent when the save cannot be opened at all.
    sqlite3* probe = nullptr;
    // This handle only tests whether the save opens. It is closed on both outcomes, since
    // sqlite3_close accepts null, and before the transaction is constructed.
    const bool opens = open_user_db(&probe) == SQLITE_OK;
    sqlite3_close(probe);
    if (!opens) return;
    SaveTransaction save;
    doAction(save);
    save.commit();
}

// Does not commit: both updates belong to the caller's transaction, which has to commit them.
// Counts of 7 and 3 become 8 and 4, and a counter already at INT_MAX stays there because cappedAdd
// does not wrap.
void Util::doAction(SaveTransaction& save) {
    save.write("UPDATE user_status SET action_count = ?",
               {cappedAdd(save.readInt("SELECT action_count FROM user_status"), 1)});
    save.write("UPDATE user_status SET hensai_days=?", {cappedAdd(save.readInt("SELECT hensai_days FROM user_status"), 1)});
}

// Only action_count goes back to 0; hensai_days, which doAction raises alongside it, keeps its
// value.
void Util::resetAction() { write("UPDATE user_status SET action_count = ?", {0}, "reset action count"); }

int Util::getHensaiDays() { return readInt("SELECT hensai_days FROM user_status"); }
void Util::setHensaiDays(int days) { write("UPDATE user_status SET hensai_days=?", {days}); }

int Util::getRenzokuHensai() { return readInt("SELECT renzoku_hensai FROM user_status"); }

void Util::setRenzokuHensai(int count) {
    write("UPDATE user_status SET renzoku_hensai=?", {count});
    // A streak set to 0 also clears its bonus count. That count lives in the settings and not in
    // user_status, so it needs this separate write; other values leave it alone.
    if (count == 0) setRenzokuHensaiBonusCount(0);
}

int Util::getRenzokuHensaiBonusCount() { return settings()->getIntegerForKey(keys::kRenzokuHensaiBonusCount, 0); }
void Util::setRenzokuHensaiBonusCount(int count) { storeInt(keys::kRenzokuHensaiBonusCount, count); }

int Util::getClearCount() { return readInt("SELECT clear_count FROM user_status"); }
void Util::setClearCount(int count) { write("UPDATE user_status SET clear_count=?", {std::max(count, 0)}); }

bool Util::isClearLevel(int level) {
    bool cleared = false;
    // The selected column is the level itself, so a row counts as cleared when that number is not
    // 0, and no row leaves the answer false.
    query(DbFile::User, "SELECT level FROM clear_level WHERE level = ?", {level},
          [&](sqlite3_stmt* s) { cleared = columnInt(s, 0) != 0; });
    return cleared;
}

// True as soon as one level has been recorded, whichever it is.
bool Util::isClear() { return readInt("SELECT count(*) FROM clear_level") > 0; }

void Util::setClearLevel(int level) {
    // Checking first keeps clear_level at one row per level: clearing level 3 a second time
    // inserts nothing.
    if (isClearLevel(level)) return;
    write("INSERT INTO clear_level (level) VALUES(?)", {level});
}

namespace {
// The names point at string literals, which last as long as the program, so a row owns nothing.
struct LevelRow {
    const char* name;
    int returnMoney;
};
// Index 0 is the house level 1; any level outside 1..10 reads the level-5 row.
const LevelRow kLevelRows[10] = {
    {"遊民級", 2500},  {"底層級", 5000},  {"赤貧級", 9000},   {"貧民級", 15000},  {"平民級", 25000},
    {"小康級", 35000}, {"富裕級", 50000}, {"土豪級", 70000}, {"富豪級", 100000}, {"超級富豪級", 150000},
};
// The range test comes before the subtraction, so the index stays within 0..9. Level 3 reads
// kLevelRows[2] with 9000, while levels 0 and 11 both read kLevelRows[4] with 25000.
const LevelRow& levelRow(int level) { return (level >= 1 && level <= 10) ? kLevelRows[level - 1] : kLevelRows[4]; }
} // namespace

std::string Util::getLifeLevelName(int level) { return levelRow(level).name; }
std::string Util::getCurrentLifeLevelName() { return getLifeLevelName(getLevel()); }
int Util::getReturnMoneyOfMonth(int level) { return levelRow(level).returnMoney; }

int Util::getMissCount() { return readInt("SELECT miss_count FROM user_status"); }
void Util::setMissCount(int count) { write("UPDATE user_status SET miss_count=?", {count}); }

int Util::getLife() { return readInt("SELECT life FROM user_status"); }
void Util::setLife(int life) { write("UPDATE user_status SET life=?", {life}); }

// =================================================================================================
// Current-scene id and tutorial button gate
// =================================================================================================

void Util::setCurrentScene(int id) { storeInt(keys::kCurrentScene, id); }
int Util::getCurrentScene() { return settings()->getIntegerForKey(keys::kCurrentScene, 0); }

// An id of 0 lifts the gate for every button. The value is kept in the settings and would outlast
// a run, but initApp stores 0 at each start.
void Util::setOnlyButton(int id) { storeInt(keys::kOnlyButtonId, id); }

// With the gate at 5, id 5 passes and id 6 does not; with the gate at 0 or never stored, each id
// passes.
bool Util::isOnlyButton(int id) {
    int gate = settings()->getIntegerForKey(keys::kOnlyButtonId, 0);
    return gate == 0 || gate == id;
}

int Util::getAdMovieLastUpdateTime() { return settings()->getIntegerForKey(keys::kLastAdMovieTime, 0); }

// Util: the save state of the game modes (races, jobs, the cabaret, items, the slot machine).
#include "core/Util.h"

#include <sqlite3.h>

#include "Log.h"
#include "UserDefault.h"
#include "core/AppPlatform.h"
#include "core/UtilKeys.h"

#include "core/UtilInternal.h"

using namespace util_internal;

// =================================================================================================
// Game-mode save state
// =================================================================================================

void Util::setRunHorse(int raceNo, std::vector<int> horseNos) {
    // Position in horseNos becomes horse_index, counted from 1: race 7 with {4, 2} gives rows
    // (1,7,4) and (2,7,2). An empty list writes nothing. Rows already held for the race are not
    // removed here; clearRunHorse does that.
    withDatabase(DbFile::User, [&](sqlite3* db) {
        for (size_t i = 0; i < horseNos.size(); ++i) {
            writeOnce(db, "INSERT INTO run_horse (horse_index,race_no,horse_no) VALUES(?,?,?)",
                      {static_cast<int>(i) + 1, raceNo, horseNos[i]});
        }
    });
}

std::vector<int> Util::getRunHorse(int raceNo) {
    std::vector<int> horses;
    // Sorting by horse_index restores the order given to setRunHorse. SELECT * is read by
    // position, so column 0 must stay horse_index and column 2 horse_no.
    query(DbFile::User, "SELECT * FROM run_horse WHERE race_no=? ORDER BY horse_index", {raceNo},
          [&](sqlite3_stmt* s) {
              // Stored positions start at 1, so an index of 0 is no entry and is passed over.
              if (columnInt(s, 0) == 0) return;
              horses.push_back(columnInt(s, 2));
          });
    return horses;
}

void Util::clearRunHorse(int raceNo) { write("DELETE FROM run_horse WHERE race_no=?", {raceNo}); }

void Util::setKeibaPlayCount(int count) { setUserDefaultInt(keys::kKeibaPlayCount, count); }
int Util::getKeibaPlayCount() { return getUserDefaultInt(keys::kKeibaPlayCount); }

int Util::getCurrentWorkNo() { return settings()->getIntegerForKey(keys::kCurrentWork, 0); }

void Util::setCurrentWorkNo(int jobNo) {
    storeInt(keys::kCurrentWork, jobNo);
    // Job 0 means no job and leaves the old start and end times in place. The end time is never
    // set here; setWorkEndTime does that.
    if (jobNo != 0) setWorkStartTime();
}

void Util::setWorkStartTime() { storeInt(keys::kWorkStartTime, getSystemCurrentTimeSec()); }

void Util::setWorkEndTime(int secondsFromNow) {
    storeInt(keys::kWorkEndTime, cappedAdd(getSystemCurrentTimeSec(), secondsFromNow));
}

// Checks the job first, so an end time left from an earlier job is ignored. Past the end the
// result is negative: end 1000 read at 1005 gives -5.
int Util::getCurrentWorkRemainSec() {
    if (getCurrentWorkNo() == 0) return -1;
    int end = settings()->getIntegerForKey(keys::kWorkEndTime, -1);
    if (end == -1) return -1;
    return cappedDifference(end, getSystemCurrentTimeSec());
}

// The flag and its end time are separate values: reaching the end time does not clear the flag.
void Util::setForceWork(bool on) { storeBool(keys::kIsWifeForceWork, on); }
bool Util::isForceWork() { return settings()->getBoolForKey(keys::kIsWifeForceWork, false); }

void Util::setForceWorkEndTime(int secondsFromNow) {
    storeInt(keys::kWifeForceWorkEndTime, cappedAdd(getSystemCurrentTimeSec(), secondsFromNow));
}

int Util::getForceWorkTimeRemainSec() {
    int end = settings()->getIntegerForKey(keys::kWifeForceWorkEndTime, -1);
    if (end == -1) return -1;
    return cappedDifference(end, getSystemCurrentTimeSec());
}

// Lengthens a running job by the forced period. At 1000 with the job ending at 1600, 300 seconds
// move its end to 1900 and set the forced end to 1300.
void Util::startForceWork(int seconds) {
    eng::UserDefault* store = settings();
    const int now = getSystemCurrentTimeSec();
    if (getCurrentWorkNo() != 0) {
        // Must be read before kWorkEndTime is overwritten, as it is derived from that value.
        const int remain = getCurrentWorkRemainSec();
        store->setIntegerForKey(keys::kWorkEndTime, cappedAdd(now, cappedAdd(remain, seconds)));
    }
    store->setBoolForKey(keys::kIsWifeForceWork, true);
    store->setIntegerForKey(keys::kWifeForceWorkEndTime, cappedAdd(now, seconds));
    // One flush covers all the values set above.
    store->flush();
}

void Util::initKyabaData(int kyabaNo) {
    // A level of -1 means no row exists, so repeated calls keep the saved rate and level.
    if (getKyabaManzokuLevel(kyabaNo) != -1) return;
    write("INSERT INTO user_kyaba_manzoku_rate (kyaba_no,rate,level) VALUES(?,0,0)", {kyabaNo});
}

// A plain UPDATE: without the row from initKyabaData it changes nothing. The same holds for the
// level.
void Util::setKyabaManzokuRate(int kyabaNo, int rate) {
    write("UPDATE user_kyaba_manzoku_rate SET rate=? WHERE kyaba_no=?", {rate, kyabaNo});
}

void Util::setKyabaManzokuLevel(int kyabaNo, int level) {
    write("UPDATE user_kyaba_manzoku_rate SET level=? WHERE kyaba_no=?", {level, kyabaNo});
}

int Util::getKyabaManzokuRate(int kyabaNo) {
    return readInt("SELECT rate FROM user_kyaba_manzoku_rate WHERE kyaba_no=?", {kyabaNo});
}

int Util::getKyabaManzokuLevel(int kyabaNo) {
    return readInt("SELECT level FROM user_kyaba_manzoku_rate WHERE kyaba_no=?", {kyabaNo}, -1);
}

void Util::setLastMistugiDate(int date) { setUserDefaultInt(keys::kLastMitsugiDate, date); }
int Util::getLastMistugiDate() { return getUserDefaultInt(keys::kLastMitsugiDate); }
void Util::setLastMistugiGirlNo(int kyabaNo) { setUserDefaultInt(keys::kLastMitsugiGirlNo, kyabaNo); }
int Util::getLastMistugiGirlNo() { return getUserDefaultInt(keys::kLastMitsugiGirlNo); }

// count is the new total, not an amount to add.
void Util::setUserItem(int itemNo, int count) {
    if (getUserItemNum(itemNo) != 0)
        write("UPDATE user_item SET num=? WHERE item_no=?", {count, itemNo});
    else
        write("INSERT INTO user_item (item_no, num)  VALUES(?,?)", {itemNo, count});
}

int Util::getUserItemNum(int itemNo) {
    int count = 0;
    // num is read by position as column 2; with no row the count stays 0.
    query(DbFile::User, "SELECT * FROM user_item WHERE item_no=?", {itemNo},
          [&](sqlite3_stmt* s) { count = columnInt(s, 2); });
    return count;
}

void Util::setCurrentUseItemNo(int itemNo) { storeInt(keys::kUseItemNo, itemNo); }
int Util::getCurrentUseItemNo() { return settings()->getIntegerForKey(keys::kUseItemNo, 0); }

bool Util::isSlotFeverDay() {
    int count = getActionCount();
    if (getUserDefaultInt(keys::kTutorial9) == 0) return false;
    if (!AppPlatform::isAdMovie()) return false;
    // 0 % 3 is also 0, so a count of zero has to be ruled out first. After that 3, 6 and 9
    // qualify, 4 does not.
    if (count == 0) return false;
    return count % 3 == 0;
}

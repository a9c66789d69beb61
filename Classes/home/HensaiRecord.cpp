/*
 * Each operation opens one SaveTransaction, reads and writes through it and returns whether the
 * commit succeeded; log lines and the bonus counter come after the commit. Later steps build on
 * earlier ones: settle reads the debt back after lowering it, and that value decides between
 * recording the level and resetting the action count. The user_status updates have no WHERE
 * clause, so the table is taken to hold a single row.
 */
#include "home/HensaiRecord.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Log.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

namespace {

// The sums reach this cut in 64 bits and so cannot wrap before it: 2147483647 + 1 comes back as
// 2147483647.
int clampToInt(int64_t value) {
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

} // namespace

bool HensaiRecord::settle(int kind, int amount) {
    SaveTransaction save;
    if (kind == kGoldWing) {
        const int wings = save.readInt("SELECT gold_wing FROM user_status");
        // With no wings left, 0 - 1 is raised back to 0.
        save.write("UPDATE user_status SET gold_wing=?", {std::max(0, clampToInt(int64_t(wings) - 1))});
    } else if (kind != kBorrowed) {
        const int64_t cash = int64_t(save.readInt("SELECT money FROM user_status")) - amount;
        // A negative cash is never stored: the cash then stays as it was.
        if (cash >= 0) save.write("UPDATE user_status SET money=?", {clampToInt(cash)});
    }
    const int debt = save.readInt("SELECT syakin FROM user_status");
    save.write("UPDATE user_status SET syakin=?", {clampToInt(int64_t(debt) - amount)});
    const int total = save.readInt("SELECT total_return_money FROM user_status");
    save.write("UPDATE user_status SET total_return_money=?", {clampToInt(int64_t(total) + amount)});
    // Anything below 1 counts as paid off, so a repayment may exceed the debt: 3000 less 5000
    // reads back as -2000.
    const bool paidOff = save.readInt("SELECT syakin FROM user_status") < 1;
    if (paidOff) {
        // Paid off: the level's ending is reached (each level recorded once).
        const int level = save.readInt("SELECT level FROM user_status");
        if (save.readInt("SELECT count(*) FROM clear_level WHERE level = ?", {level}) == 0)
            save.write("INSERT INTO clear_level (level) VALUES(?)", {level});
    } else {
        save.write("UPDATE user_status SET action_count = ?", {0});
    }
    const int streak = save.readInt("SELECT renzoku_hensai FROM user_status");
    save.write("UPDATE user_status SET renzoku_hensai=?", {clampToInt(int64_t(streak) + 1)});
    if (!save.commit()) return false;
    if (!paidOff) eng::log("reset action count");
    return true;
}

bool HensaiRecord::giveUp() {
    SaveTransaction save;
    save.write("UPDATE user_status SET action_count = ?", {0});
    save.write("UPDATE user_status SET renzoku_hensai=?", {0});
    const int level = save.readInt("SELECT level FROM user_status");
    save.write("UPDATE user_status SET level=?", {clampToInt(int64_t(level) - 1)});
    save.write("UPDATE user_status SET miss_count=?", {0});
    // Returning here keeps the bonus counter in step with the streak: if the streak was not reset,
    // the counter is not either.
    if (!save.commit()) return false;
    eng::log("reset action count");
    // The streak bonuses already paid belong to the streak that has just ended.
    Util::setRenzokuHensaiBonusCount(0);
    return true;
}

bool HensaiRecord::startNewCycle(int debt, int carry) {
    SaveTransaction save;
    save.settingBool(keys::kGoRoomFromClear, true);
    save.settingInt(keys::kKurikoshiMoney, carry);
    save.write("UPDATE user_status SET level=?", {5});
    const int clears = save.readInt("SELECT clear_count FROM user_status");
    // Uses the count from before the increase below: a stored 2 gives 15000 and becomes 3, so the
    // next cycle gives 35000.
    save.write("UPDATE user_status SET money=?", {clears > 2 ? 35000 : 15000});
    save.write("UPDATE user_status SET clear_count=?", {std::max(0, clampToInt(int64_t(clears) + 1))});
    save.write("UPDATE user_status SET syakin=?", {debt});
    save.settingInt(keys::kCurrentWork, 0);
    save.settingBool(keys::kIsWifeForceWork, false);
    save.write("UPDATE user_status SET action_count = ?", {0});
    return save.commit();
}

/*
 * Writes the lottery's results to the save: the methods gather their statements in one
 * SaveTransaction and end in finish, which commits them and reports the outcome. Callers pass
 * finished values, such as the new cash or the new stock, and not differences, so sums and limits
 * have to be worked out beforehand.
 */
#include "lottery/KujiStore.h"

#include <string>

#include "Log.h"
#include "core/SaveTransaction.h"
#include "core/UtilKeys.h"

namespace {

bool finish(SaveTransaction& save, const char* what) {
    if (save.commit()) return true;
    eng::log("lottery: %s failed, nothing was stored", what);
    return false;
}

} // namespace

bool KujiStore::buyTickets(const std::vector<int>& tickets, int buyDate, int newCash) {
    SaveTransaction save;
    for (int ticket : tickets) save.write("INSERT INTO user_kuji (kuji_no,buy_date) VALUES(?,?)", {ticket, buyDate});
    if (newCash >= 0) save.write("UPDATE user_status SET money=?", {newCash});
    return finish(save, "ticket purchase");
}

bool KujiStore::buyScratchCards(int date, int dayCount, int stock, int newCash) {
    SaveTransaction save;
    // Deleting first keeps one row per day: dayCount is the day's new total, so a second purchase
    // replaces the earlier count.
    save.write("DELETE FROM scratch_buy WHERE date=?", {date});
    save.write("INSERT INTO scratch_buy (date,num) VALUES(?,?)", {date, dayCount});
    // On an empty table an UPDATE would change nothing, so the first purchase inserts the row
    // instead.
    if (save.hasRow("SELECT no FROM scratch"))
        save.write("UPDATE scratch SET num=?", {stock});
    else
        save.write("INSERT INTO scratch (no,num) VALUES(1,?)", {stock});
    if (newCash >= 0) save.write("UPDATE user_status SET money=?", {newCash});
    return finish(save, "scratch-card purchase");
}

bool KujiStore::setMoney(int cash) {
    SaveTransaction save;
    save.write("UPDATE user_status SET money=?", {cash});
    return finish(save, "a card's prize");
}

bool KujiStore::setGoldWing(int wings) {
    SaveTransaction save;
    save.write("UPDATE user_status SET gold_wing=?", {wings});
    return finish(save, "the daily card's gold wings");
}

bool KujiStore::settleDay(int buyDate, const std::vector<int>& tickets, const std::vector<int>& best, int newCash) {
    SaveTransaction save;
    // The draw is no longer interrupted from here on (the key is a constant of the catalogue, not input).
    const std::string key = std::string("'") + keys::kStartRoulette + "'";
    if (save.hasRow(("SELECT no FROM user_default_int WHERE keyname=" + key).c_str()))
        save.write(("UPDATE user_default_int SET keyvalue=0 WHERE keyname=" + key).c_str());
    else
        save.write(("INSERT INTO user_default_int (keyvalue,keyname) VALUES(0," + key + ")").c_str());
    // The whole day becomes 999 before the winners are written; the other way round, their tiers
    // would be wiped. Tickets {1234, 5678} with best {2, 999} end as 2 and 999.
    save.write("UPDATE user_kuji SET status=? WHERE buy_date = ?", {999, buyDate});
    for (size_t i = 0; i < tickets.size() && i < best.size(); ++i) {
        if (best[i] == 999) continue;
        save.write("UPDATE user_kuji SET status=? WHERE kuji_no = ? AND buy_date = ?", {best[i], tickets[i], buyDate});
    }
    if (newCash >= 0) save.write("UPDATE user_status SET money=?", {newCash});
    return finish(save, "draw settlement");
}

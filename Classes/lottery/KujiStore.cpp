#include "lottery/KujiStore.h"

#include <sqlite3.h>

#include <functional>
#include <string>

#include "Log.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

namespace {

// One statement with integer (or text) parameters, stepped once; false (logged) when it fails.
struct Param {
    Param(int v) : isText(false), number(v) {}
    Param(const char* v) : isText(true), text(v) {}
    bool isText;
    int number = 0;
    std::string text;
};

bool run(sqlite3* db, const char* sql, const std::vector<Param>& params) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            if (params[i].isText)
                sqlite3_bind_text(stmt, index, params[i].text.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int(stmt, index, params[i].number);
        }
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && rc != SQLITE_OK) {
        eng::log("sql error => %d", rc);
        return false;
    }
    return true;
}

// Opens the save, runs body inside BEGIN IMMEDIATE .. COMMIT, rolls back when body or the commit fails.
bool transaction(const char* what, const std::function<bool(sqlite3*)>& body) {
    sqlite3* db = nullptr;
    if (Util::open_user_db(&db) != SQLITE_OK) {
        eng::log("lottery: %s: the save cannot be opened", what);
        sqlite3_close(db);
        return false;
    }
    bool ok = run(db, "BEGIN IMMEDIATE", {}) && body(db) && run(db, "COMMIT", {});
    if (!ok) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        eng::log("lottery: %s failed, nothing was stored", what);
    }
    sqlite3_close(db);
    return ok;
}

} // namespace

bool KujiStore::buyTickets(const std::vector<int>& tickets, int buyDate, int newCash) {
    return transaction("ticket purchase", [&](sqlite3* db) {
        for (int ticket : tickets) {
            if (!run(db, "INSERT INTO user_kuji (kuji_no,buy_date) VALUES(?,?)", {ticket, buyDate})) return false;
        }
        return newCash < 0 || run(db, "UPDATE user_status SET money=?", {newCash});
    });
}

bool KujiStore::settleDay(int buyDate, const std::vector<int>& tickets, const std::vector<int>& best, int newCash) {
    return transaction("draw settlement", [&](sqlite3* db) {
        if (!run(db, "UPDATE user_default_int SET keyvalue=0 WHERE keyname=?", {keys::kStartRoulette})) return false;
        if (sqlite3_changes(db) == 0 &&
            !run(db, "INSERT INTO user_default_int (keyvalue,keyname) VALUES(0,?)", {keys::kStartRoulette}))
            return false;
        if (!run(db, "UPDATE user_kuji SET status=? WHERE buy_date = ?", {999, buyDate})) return false;
        for (size_t i = 0; i < tickets.size() && i < best.size(); ++i) {
            if (best[i] == 999) continue;
            if (!run(db, "UPDATE user_kuji SET status=? WHERE kuji_no = ? AND buy_date = ?",
                     {best[i], tickets[i], buyDate}))
                return false;
        }
        return newCash < 0 || run(db, "UPDATE user_status SET money=?", {newCash});
    });
}

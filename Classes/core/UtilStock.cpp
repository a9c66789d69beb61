// Util: lottery tickets and the scratch-card stock.
#include "core/Util.h"

#include <sqlite3.h>

#include "Log.h"

#include "core/UtilInternal.h"

using namespace util_internal;

// =================================================================================================
// Lottery tickets and scratch-card stock
// =================================================================================================

namespace {
// user_kuji columns by position.
constexpr int kKujiRowNo = 0;
// These positions index the results of SELECT *, so they must follow the column order of the
// table. A column added ahead of them would shift what the readers below pick up.
constexpr int kKujiNo = 1;
constexpr int kKujiStatus = 2;
constexpr int kKujiBuyDate = 3;
} // namespace

// The insert names no status, so a new ticket starts with the table's default for that column.
void Util::setKuji(int kujiNo) {
    int today = getDateInteger(0);
    write("INSERT INTO user_kuji (kuji_no,buy_date) VALUES(?,?)", {kujiNo, today});
}

std::map<int, std::vector<int>> Util::getWaitKuji() {
    int today = getDateInteger(0);
    std::map<int, std::vector<int>> waiting;
    // The strict comparison leaves out tickets bought today; they are returned from the next day
    // on, as long as their status is still 0.
    query(DbFile::User, "SELECT * FROM user_kuji WHERE status = 0 AND buy_date < ?", {today}, [&](sqlite3_stmt* s) {
        // A row number of 0 marks a row to skip, here and in the other ticket readers.
        if (columnInt(s, kKujiRowNo) == 0) return;
        waiting[columnInt(s, kKujiBuyDate)].push_back(columnInt(s, kKujiNo));
    });
    return waiting;
}

std::map<int, std::vector<KujiInfo>> Util::getAllKuji() {
    std::map<int, std::vector<KujiInfo>> byMonth;
    query(DbFile::User, "SELECT * FROM user_kuji ORDER BY buy_date DESC", {}, [&](sqlite3_stmt* s) {
        if (columnInt(s, kKujiRowNo) == 0) return;
        // Dropping the last two digits groups by month: 20150307 / 100 gives 201503. The map runs
        // from the oldest month up, while each month's list keeps the query's newest-first order.
        byMonth[columnInt(s, kKujiBuyDate) / 100].emplace_back(columnInt(s, kKujiNo), columnInt(s, kKujiStatus));
    });
    return byMonth;
}

std::map<int, std::vector<KujiInfo>> Util::getAllKujiMonth(int month) {
    // The month goes in as a bound pattern ("201503%"), matched against the decimal text of buy_date.
    std::map<int, std::vector<KujiInfo>> byDay;
    query(DbFile::User, "SELECT * FROM user_kuji WHERE buy_date LIKE ? ORDER BY buy_date DESC",
          {std::to_string(month) + "%"}, [&](sqlite3_stmt* s) {
              if (columnInt(s, kKujiRowNo) == 0) return;
              // Keyed by the full date, unlike getAllKuji, so each day of the month gets its own
              // list.
              byDay[columnInt(s, kKujiBuyDate)].emplace_back(columnInt(s, kKujiNo), columnInt(s, kKujiStatus));
          });
    return byDay;
}

std::map<int, int> Util::getKujiArray(int buyDate) {
    std::map<int, int> tickets;
    query(DbFile::User, "SELECT * FROM user_kuji WHERE buy_date = ?", {buyDate}, [&](sqlite3_stmt* s) {
        if (columnInt(s, kKujiRowNo) == 0) return;
        // Keyed by ticket number, so the same number bought twice on one day gives one entry,
        // holding the status of the row read last.
        tickets[columnInt(s, kKujiNo)] = columnInt(s, kKujiStatus);
    });
    return tickets;
}

// Sets the status of every ticket bought on that date, whatever its number or present status.
void Util::initKujiStatus(int buyDate, int status) {
    write("UPDATE user_kuji SET status=? WHERE buy_date = ?", {status, buyDate});
}

void Util::setKujiStatus(int buyDate, int kujiNo, int status) {
    write("UPDATE user_kuji SET status=? WHERE kuji_no = ? AND buy_date = ?", {status, kujiNo, buyDate});
}

bool Util::isKuji(int buyDate, int kujiNo) {
    bool found = false;
    query(DbFile::User, "SELECT * FROM user_kuji WHERE buy_date = ? AND kuji_no = ?", {buyDate, kujiNo},
          [&](sqlite3_stmt* s) {
              if (columnInt(s, kKujiRowNo) != 0) found = true;
          });
    return found;
}

void Util::setKujiHazure() {
    withDatabase(DbFile::User, [](sqlite3* db) {
        // The numbers are gathered first and updated afterwards, so no row is changed while the
        // select is still stepping through the same table.
        std::vector<int> numbers;
        readRows(db, "SELECT * FROM user_kuji WHERE status=-1", {}, [&](sqlite3_stmt* s) {
            if (columnInt(s, kKujiRowNo) != 0) numbers.push_back(columnInt(s, kKujiNo));
        });
        for (int number : numbers) writeOnce(db, "UPDATE user_kuji SET status=? WHERE kuji_no = ?", {996, number});
    });
}

void Util::clearScratchBuyNum(int date) { write("DELETE FROM scratch_buy WHERE date=?", {date}); }

void Util::setScratchBuyNum(int date, int num) {
    // Deleting before inserting keeps a single row per date, which getScratchBuyNum relies on when
    // it reads num without choosing among rows.
    clearScratchBuyNum(date);
    write("INSERT INTO scratch_buy (date,num) VALUES(?,?)", {date, num});
}

int Util::getScratchBuyNum(int date) { return readInt("SELECT num FROM scratch_buy WHERE date = ? ", {date}); }

void Util::setScratchRemainNum(int count) {
    // A negative count is ignored and the stored stock stays; 0 is a valid stock.
    if (count < 0) return;
    withDatabase(DbFile::User, [count](sqlite3* db) {
        // Stays 0 when the table is empty, which selects the insert that creates row 1. Otherwise
        // the existing row is updated, so repeated calls do not add rows.
        int no = 0;
        readRows(db, "SELECT * FROM scratch", {}, [&](sqlite3_stmt* s) { no = columnInt(s, 0); });
        if (no != 0)
            writeOnce(db, "UPDATE scratch SET num=?", {count});
        else
            writeOnce(db, "INSERT INTO scratch (no,num) VALUES(1,?)", {count});
    });
}

int Util::getScratchRmainNum() { return readInt("SELECT num FROM scratch"); }

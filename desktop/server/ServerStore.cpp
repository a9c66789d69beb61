/*
 * Keeps players, gifts, cabaret scores, promotion apps and repayment histories in one SQLite
 * database. Store::open connects and creates the tables; after that each query method takes the
 * store's lock, prepares a Statement, binds its values and steps through the rows. A Statement
 * remembers its first failure and turns later calls into harmless no-ops, so a method needs to
 * look at the outcome only once, at the end. Methods that hold the lock call others that take it
 * again, so it has to be one that the same thread can take repeatedly.
 */
#include "ServerStore.h"

#include <sqlite3.h>

#include <algorithm>

#include "Clock.h"
#include "Log.h"

namespace gameserver {

namespace {
// Run in full at each open. IF NOT EXISTS leaves a present table untouched, so editing a column
// here does not alter databases that already have the table. The keys carry rules the queries lean
// on: one user per uuid, one delivery mark per gift and player, one best hostess per date and
// level.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users (uno INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, os TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL, updated INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS owabi (owabi_no INTEGER PRIMARY KEY AUTOINCREMENT, uno INTEGER, "
    "title TEXT NOT NULL, message TEXT NOT NULL, addpoint INTEGER NOT NULL, created INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS owabi_delivered (owabi_no INTEGER NOT NULL, uno INTEGER NOT NULL, "
    "delivered INTEGER NOT NULL, PRIMARY KEY (owabi_no, uno))",
    "CREATE TABLE IF NOT EXISTS kyaba_yesterday_no1 (date INTEGER NOT NULL, level INTEGER NOT NULL, "
    "girl_no INTEGER NOT NULL, money INTEGER NOT NULL, PRIMARY KEY (date, level))",
    "CREATE TABLE IF NOT EXISTS kyaba_yesterday_gift (date INTEGER NOT NULL, uno INTEGER NOT NULL, "
    "level INTEGER NOT NULL, girl_no INTEGER NOT NULL, PRIMARY KEY (date, uno, level, girl_no))",
    "CREATE TABLE IF NOT EXISTS kyaba_gifts (no INTEGER PRIMARY KEY AUTOINCREMENT, date INTEGER NOT NULL, "
    "uno INTEGER NOT NULL, level INTEGER NOT NULL, girl_no INTEGER NOT NULL, score INTEGER NOT NULL, "
    "created INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS promo_apps (app_id TEXT PRIMARY KEY, urlscheme TEXT NOT NULL, "
    "packagename TEXT NOT NULL, store_id TEXT NOT NULL, added INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS history (no INTEGER PRIMARY KEY AUTOINCREMENT, uno INTEGER NOT NULL, "
    "money INTEGER NOT NULL, level INTEGER NOT NULL, repaid INTEGER NOT NULL, debt INTEGER NOT NULL, "
    "clears INTEGER NOT NULL, wings INTEGER NOT NULL, paid INTEGER NOT NULL, at INTEGER NOT NULL)",
};
} // namespace

// ---- Statement

Statement::Statement(Store& store, const char* sql) : _store(store) {
    // A statement that could not be prepared stays usable: binds do nothing, step() gives false
    // and columns read as 0 or "". Callers see the trouble through run() or failed().
    if (!store.handle()) {
        eng::log("server db: not open");
        _failed = true;
        return;
    }
    if (sqlite3_prepare_v2(store.handle(), sql, -1, &_stmt, nullptr) != SQLITE_OK) {
        eng::log("server db: cannot prepare a statement: %s", sqlite3_errmsg(store.handle()));
        _stmt = nullptr;
        _failed = true;
    }
}

// Finalizing here ties the statement to its scope. SQLite will not close a connection that still
// has open statements, so a Statement must end before the store is closed.
Statement::~Statement() {
    if (_stmt) sqlite3_finalize(_stmt);
}

Statement& Statement::bind(int index, int value) {
    if (_stmt) sqlite3_bind_int(_stmt, index, value);
    return *this;
}

// Callers cast the clock's value to long long so that this overload is picked without ambiguity.
Statement& Statement::bind(int index, long long value) {
    if (_stmt) sqlite3_bind_int64(_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary such as the one
    // in setMaintenance may be bound. The explicit size means no terminator is needed.
    if (_stmt)
        sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (_stmt) sqlite3_bind_null(_stmt, index);
    return *this;
}

// False means either the end of the rows or an error; failed() tells which. After an error the
// statement is not stepped again.
bool Statement::step() {
    if (!_stmt || _failed) return false;
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        eng::log("server db: step failed (%d): %s", rc, sqlite3_errmsg(_store.handle()));
        _failed = true;
    }
    return false;
}

// Steps past any rows to the end, so true means the statement completed, not that it changed
// something.
bool Statement::run() {
    while (step()) {
    }
    return !_failed;
}

int Statement::columnInt(int column) const { return _stmt ? sqlite3_column_int(_stmt, column) : 0; }

long long Statement::columnInt64(int column) const {
    return _stmt ? sqlite3_column_int64(_stmt, column) : 0;
}

std::string Statement::columnText(int column) const {
    if (!_stmt) return std::string();
    // The text is fetched before its size because fetching may convert the value, and the byte
    // count has to describe the converted form. An SQL NULL comes back as "".
    const unsigned char* text = sqlite3_column_text(_stmt, column);
    int size = sqlite3_column_bytes(_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

bool Statement::columnIsNull(int column) const {
    return !_stmt || sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

// ---- Store

Store::~Store() { close(); }

bool Store::open(const std::string& path, std::string* error) {
    Lock held = lock();
    // An earlier connection is dropped first, even if the new path then turns out to be unusable.
    close();
    if (path.empty()) {
        *error = "no database path";
        return false;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    // SQLite usually hands back a handle even when opening fails. It carries the error message, so
    // the message is read first and the handle closed after.
    if (rc != SQLITE_OK) {
        *error = std::string("cannot open ") + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        if (db) sqlite3_close(db);
        return false;
    }
    // If another connection holds the file locked, calls wait up to 5000 ms before they fail as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    // Set before the loop because execute() works on _db.
    _db = db;
    for (const char* sql : kSchema) {
        // The message must be copied before close(), which ends the connection it comes from.
        if (!execute(sql)) {
            *error = std::string("cannot set up the tables in ") + path + ": " + sqlite3_errmsg(_db);
            close();
            return false;
        }
    }
    return true;
}

void Store::close() {
    Lock held = lock();
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

bool Store::execute(const char* sql) {
    Lock held = lock();
    if (!_db) return false;
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        eng::log("server db: %s", message ? message : "statement failed");
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Runs body as one unit: its changes stay only if it returns true and the commit succeeds,
// otherwise all are rolled back. The lock is held throughout, so other threads' store calls cannot
// slip into the transaction. Calls do not nest: SQLite refuses a second BEGIN, and the inner call
// returns false without running its body.
bool Store::transaction(const std::function<bool()>& body) {
    Lock held = lock();
    // IMMEDIATE takes the write lock at the start, so a competing writer shows up here and not
    // halfway through body.
    if (!execute("BEGIN IMMEDIATE")) return false;
    if (body() && execute("COMMIT")) return true;
    execute("ROLLBACK");
    return false;
}

// Registers by uuid: a known uuid keeps its number and gets the new name and os, an unknown one
// gets a new row. Returns the player number, or 0 when the database fails.
int Store::createUser(const std::string& uuid, const std::string& name, const std::string& os) {
    Lock held = lock();
    long long now = eng::clock::unixSeconds();
    {
        Statement find(*this, "SELECT uno FROM users WHERE uuid = ?");
        find.bind(1, uuid);
        if (find.step()) {
            int uno = find.columnInt(0);
            Statement update(*this, "UPDATE users SET name = ?, os = ?, updated = ? WHERE uno = ?");
            update.bind(1, name).bind(2, os).bind(3, now).bind(4, uno);
            return update.run() ? uno : 0;
        }
        // step() also gives false on an error, so "not found" has to be told from "could not look"
        // before inserting.
        if (find.failed()) return 0;
    }
    Statement insert(*this, "INSERT INTO users (uuid, name, os, created, updated) VALUES (?, ?, ?, ?, ?)");
    insert.bind(1, uuid).bind(2, name).bind(3, os).bind(4, now).bind(5, now);
    if (!insert.run()) return 0;
    // This is the connection's latest insert, whichever method made it; the lock held since the
    // start guarantees that it is the one above.
    long long uno = sqlite3_last_insert_rowid(_db);
    if (uno <= 0 || uno > 0x7fffffff) {
        eng::log("server db: user number %lld out of range", uno);
        return 0;
    }
    return static_cast<int>(uno);
}

int Store::renameUser(int uno, const std::string& name) {
    Lock held = lock();
    Statement update(*this, "UPDATE users SET name = ?, updated = ? WHERE uno = ?");
    update.bind(1, name).bind(2, static_cast<long long>(eng::clock::unixSeconds())).bind(3, uno);
    if (!update.run()) return -1;
    // SQLite counts the rows matched by the WHERE, so setting the name a player already has still
    // gives 1, and 0 means there is no such player.
    return sqlite3_changes(_db) > 0 ? 1 : 0;
}

std::string Store::userName(int uno) {
    Lock held = lock();
    Statement find(*this, "SELECT name FROM users WHERE uno = ?");
    find.bind(1, uno);
    return find.step() ? find.columnText(0) : std::string();
}

// False for an unknown player and also when the query fails, so a caller treats both as not
// registered.
bool Store::hasUser(int uno) {
    Lock held = lock();
    Statement find(*this, "SELECT 1 FROM users WHERE uno = ?");
    find.bind(1, uno);
    return find.step();
}

int Store::userCount() {
    Lock held = lock();
    Statement count(*this, "SELECT COUNT(*) FROM users");
    return count.step() ? count.columnInt(0) : 0;
}

// Only a stored "on" counts; a missing row, any other value or a failed query means no
// maintenance.
bool Store::maintenance() {
    Lock held = lock();
    Statement find(*this, "SELECT value FROM settings WHERE name = 'maintenance'");
    return find.step() && find.columnText(0) == "on";
}

bool Store::setMaintenance(bool on) {
    Lock held = lock();
    Statement put(*this, "INSERT OR REPLACE INTO settings (name, value) VALUES ('maintenance', ?)");
    put.bind(1, std::string(on ? "on" : "off"));
    return put.run();
}

int Store::addOwabi(const std::string& title, const std::string& message, int addPoint, int uno) {
    Lock held = lock();
    Statement insert(*this,
                     "INSERT INTO owabi (uno, title, message, addpoint, created) VALUES (?, ?, ?, ?, ?)");
    // Player 0 stands for everybody and is stored as NULL, which pendingOwabi and
    // markOwabiDelivered test with IS NULL. A stored 0 would match only a player numbered 0.
    if (uno == 0)
        insert.bindNull(1);
    else
        insert.bind(1, uno);
    insert.bind(2, title).bind(3, message).bind(4, addPoint);
    insert.bind(5, static_cast<long long>(eng::clock::unixSeconds()));
    if (!insert.run()) return 0;
    return static_cast<int>(sqlite3_last_insert_rowid(_db));
}

std::vector<Owabi> Store::pendingOwabi(int uno) {
    Lock held = lock();
    std::vector<Owabi> out;
    // Delivery is recorded per player, so a gift for everybody disappears from one player's list
    // while it stays pending for the others.
    Statement find(*this,
                   "SELECT o.owabi_no, o.title, o.message, o.addpoint FROM owabi o "
                   "WHERE (o.uno IS NULL OR o.uno = ?) AND NOT EXISTS "
                   "(SELECT 1 FROM owabi_delivered d WHERE d.owabi_no = o.owabi_no AND d.uno = ?) "
                   "ORDER BY o.owabi_no");
    find.bind(1, uno).bind(2, uno);
    while (find.step())
        out.push_back(Owabi{find.columnInt(0), find.columnText(1), find.columnText(2), find.columnInt(3)});
    return out;
}

int Store::markOwabiDelivered(int uno, int owabiNo) {
    Lock held = lock();
    {
        Statement find(*this, "SELECT 1 FROM owabi WHERE owabi_no = ? AND (uno IS NULL OR uno = ?)");
        find.bind(1, owabiNo).bind(2, uno);
        // Stops marks for gifts that do not exist or belong to someone else, and keeps a failed
        // query (-1) apart from a gift that is not this player's (0).
        if (!find.step()) return find.failed() ? -1 : 0;
    }
    // A repeated acknowledgement hits the key (owabi_no, uno) and is ignored: the first delivery
    // time stays and the result is still 1.
    Statement mark(*this, "INSERT OR IGNORE INTO owabi_delivered (owabi_no, uno, delivered) VALUES (?, ?, ?)");
    mark.bind(1, owabiNo).bind(2, uno).bind(3, static_cast<long long>(eng::clock::unixSeconds()));
    return mark.run() ? 1 : -1;
}

bool Store::setYesterdayNo1(int date, int level, int girlNo, int money) {
    Lock held = lock();
    // A second call for the same date and level replaces the row, so a correction needs no delete.
    Statement put(*this,
                  "INSERT OR REPLACE INTO kyaba_yesterday_no1 (date, level, girl_no, money) VALUES (?, ?, ?, ?)");
    put.bind(1, date).bind(2, level).bind(3, girlNo).bind(4, money);
    return put.run();
}

namespace {
int cappedInt(long long value) { return value > 0x7fffffff ? 0x7fffffff : static_cast<int>(value); }
} // namespace

// Gives at most one row per level: a row set by hand wins over the sums of the uploads, whatever
// their size.
std::vector<YesterdayNo1> Store::yesterdayNo1(int date) {
    Lock held = lock();
    std::vector<YesterdayNo1> out;
    {
        Statement find(*this, "SELECT level, girl_no, money FROM kyaba_yesterday_no1 WHERE date = ? ORDER BY level");
        find.bind(1, date);
        while (find.step()) out.push_back(YesterdayNo1{find.columnInt(0), find.columnInt(1), find.columnInt(2)});
    }
    // Clubs the operator left alone: the hostess with the largest sum of the day's uploads.
    Statement sums(*this,
                   "SELECT level, girl_no, SUM(score) AS total FROM kyaba_gifts WHERE date = ? "
                   "GROUP BY level, girl_no ORDER BY level, total DESC, girl_no");
    sums.bind(1, date);
    // Within a level the largest total comes first, and a tie goes to the lower girl_no. Taking
    // the first row marks the level as taken for the rest: totals of 900 and 400 in level 2 leave
    // only the 900.
    while (sums.step()) {
        int level = sums.columnInt(0);
        bool taken = false;
        for (const YesterdayNo1& row : out) taken = taken || row.level == level;
        if (!taken) out.push_back(YesterdayNo1{level, sums.columnInt(1), cappedInt(sums.columnInt64(2))});
    }
    // Rows set by hand were added first, so a set level 3 and a computed level 1 stand as 3, 1
    // until they are sorted.
    std::sort(out.begin(), out.end(), [](const YesterdayNo1& a, const YesterdayNo1& b) { return a.level < b.level; });
    return out;
}

bool Store::addYesterdayGift(int date, int uno, int level, int girlNo) {
    Lock held = lock();
    // Adding the same gift again is ignored and still counts as success.
    Statement put(*this,
                  "INSERT OR IGNORE INTO kyaba_yesterday_gift (date, uno, level, girl_no) VALUES (?, ?, ?, ?)");
    put.bind(1, date).bind(2, uno).bind(3, level).bind(4, girlNo);
    return put.run();
}

std::vector<YesterdayGift> Store::yesterdayGifts(int date, int uno) {
    Lock held = lock();
    std::vector<YesterdayGift> out;
    // UNION drops duplicates, so a hostess appears once per level however many uploads she got,
    // even if the gift was also entered by hand. Date and uno are bound twice, once for each half.
    Statement find(*this,
                   "SELECT level, girl_no FROM kyaba_yesterday_gift WHERE date = ? AND uno = ? "
                   "UNION SELECT level, girl_no FROM kyaba_gifts WHERE date = ? AND uno = ? "
                   "ORDER BY level, girl_no");
    find.bind(1, date).bind(2, uno).bind(3, date).bind(4, uno);
    while (find.step()) out.push_back(YesterdayGift{find.columnInt(0), find.columnInt(1)});
    return out;
}

bool Store::addKyabaGift(int date, int uno, int level, int girlNo, int score) {
    Lock held = lock();
    // Each upload is a row of its own; totals are formed when reading, so repeated gifts to one
    // hostess add up.
    Statement put(*this,
                  "INSERT INTO kyaba_gifts (date, uno, level, girl_no, score, created) VALUES (?, ?, ?, ?, ?, ?)");
    put.bind(1, date).bind(2, uno).bind(3, level).bind(4, girlNo).bind(5, score)
        .bind(6, static_cast<long long>(eng::clock::unixSeconds()));
    return put.run();
}

std::vector<KyabaStanding> Store::kyabaStandings(int level, int girlNo, int date) {
    Lock held = lock();
    std::vector<KyabaStanding> out;
    // Date 0 makes the date condition true for all rows, which is why date is bound twice. The
    // join leaves out gifts whose player has no users row. Equal totals are ordered by who made
    // the earliest counted gift.
    Statement find(*this,
                   "SELECT g.uno, u.name, SUM(g.score) AS total FROM kyaba_gifts g JOIN users u ON u.uno = g.uno "
                   "WHERE g.level = ? AND g.girl_no = ? AND (? = 0 OR g.date = ?) "
                   "GROUP BY g.uno ORDER BY total DESC, MIN(g.no)");
    find.bind(1, level).bind(2, girlNo).bind(3, date).bind(4, date);
    while (find.step()) {
        KyabaStanding row;
        row.uno = find.columnInt(0);
        row.name = find.columnText(1);
        row.money = find.columnInt64(2);
        // Equal sums share a rank and the next one skips ahead: 500, 300, 300, 100 give ranks 1,
        // 2, 2, 4. This relies on the rows arriving with the largest total first.
        row.rank = out.empty() || out.back().money != row.money ? static_cast<int>(out.size()) + 1 : out.back().rank;
        out.push_back(row);
    }
    return out;
}

bool Store::addPromoApp(const PromoApp& app) {
    Lock held = lock();
    // Replacing an app also renews its added time, so it moves towards the end of the list that
    // promoApps returns.
    Statement put(*this,
                  "INSERT OR REPLACE INTO promo_apps (app_id, urlscheme, packagename, store_id, added) "
                  "VALUES (?, ?, ?, ?, ?)");
    put.bind(1, app.appId).bind(2, app.urlScheme).bind(3, app.packageName).bind(4, app.storeId)
        .bind(5, static_cast<long long>(eng::clock::unixSeconds()));
    return put.run();
}

std::vector<PromoApp> Store::promoApps() {
    Lock held = lock();
    std::vector<PromoApp> out;
    Statement find(*this, "SELECT app_id, urlscheme, packagename, store_id FROM promo_apps ORDER BY added, app_id");
    while (find.step())
        out.push_back(PromoApp{find.columnText(0), find.columnText(1), find.columnText(2), find.columnText(3)});
    return out;
}

bool Store::addHistory(const HistoryRecord& r) {
    Lock held = lock();
    // Nothing makes a record unique, so sending the same history twice stores two rows.
    Statement put(*this,
                  "INSERT INTO history (uno, money, level, repaid, debt, clears, wings, paid, at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    put.bind(1, r.uno).bind(2, r.money).bind(3, r.level).bind(4, r.repaid).bind(5, r.debt).bind(6, r.clears)
        .bind(7, r.wings).bind(8, r.paid).bind(9, static_cast<long long>(eng::clock::unixSeconds()));
    return put.run();
}

std::vector<HistoryRecord> Store::histories(int uno) {
    Lock held = lock();
    std::vector<HistoryRecord> out;
    // The column numbers below follow this select list, so both must be changed together. Ordering
    // by no gives the records in the order they were stored.
    Statement find(*this,
                   "SELECT uno, money, level, repaid, debt, clears, wings, paid FROM history WHERE uno = ? ORDER BY no");
    find.bind(1, uno);
    while (find.step()) {
        HistoryRecord r;
        r.uno = find.columnInt(0);
        r.money = find.columnInt(1);
        r.level = find.columnInt(2);
        r.repaid = find.columnInt(3);
        r.debt = find.columnInt(4);
        r.clears = find.columnInt(5);
        r.wings = find.columnInt(6);
        r.paid = find.columnInt(7);
        out.push_back(r);
    }
    return out;
}

} // namespace gameserver

// Util: the save database, the one access routine every accessor goes through, the integer-key store
// and the settings helpers the other parts share.
#include "core/Util.h"

#include <sqlite3.h>

#include "FileUtils.h"
#include "Log.h"
#include "UserDefault.h"
#include "core/SaveWriteProbe.h"
#include "core/UtilKeys.h"

#include "core/UtilInternal.h"

using namespace util_internal;

namespace util_internal {

int columnInt(sqlite3_stmt* stmt, int column) { return sqlite3_column_int(stmt, column); }

std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    // SQL NULL arrives as a null pointer, which std::string must not be built from; the caller
    // sees an empty string, the same as for a stored empty text.
    if (!text) return std::string();
    // The length is asked after sqlite3_column_text, so it counts the bytes of the converted UTF-8
    // text; passing it keeps a zero byte inside the text.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

std::string columnLines(sqlite3_stmt* stmt, int column) {
    std::string text = columnText(stmt, column);
    // Slashes in the master data mark line breaks: "a/b" comes out as two lines.
    Util::strReplace(text, "/", "\n");
    return text;
}

eng::UserDefault* settings() { return eng::UserDefault::getInstance(); }

void storeInt(const char* key, int value) {
    settings()->setIntegerForKey(key, value);
    // Flushed with each change, here and in the two helpers below, so the caller needs no flush of
    // its own; many calls in a row mean as many flushes.
    settings()->flush();
}

void storeBool(const char* key, bool value) {
    settings()->setBoolForKey(key, value);
    settings()->flush();
}

void storeString(const char* key, const std::string& value) {
    settings()->setStringForKey(key, value);
    settings()->flush();
}

std::string databasePath(const char* name) {
    // Joined without a separator: the writable path has to end with one.
    return eng::FileUtils::getInstance()->getWritablePath() + name;
}

} // namespace util_internal

// =================================================================================================
// Access routine
// =================================================================================================

int Util::open_user_db(sqlite3** db) {
    // Opened like sqlite3_open (created when missing); through the write probe's layer in crash tests.
    const int rc = sqlite3_open_v2(databasePath("app.db").c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   saveFileLayer());
    // Makes a statement that meets another connection's lock wait up to kSaveBusyWaitMs instead of
    // failing at once. withDatabase opens a connection for each access, so two can meet.
    if (rc == SQLITE_OK) sqlite3_busy_timeout(*db, kSaveBusyWaitMs);
    return rc;
}

int Util::open_data_db(sqlite3** db) {
    // The master data is only ever read; a missing file is not created.
    return sqlite3_open_v2(databasePath("data.db").c_str(), db, SQLITE_OPEN_READONLY, nullptr);
}

void Util::withDatabase(DbFile file, const std::function<void(sqlite3*)>& body) {
    sqlite3* db = nullptr;
    int rc = (file == DbFile::User) ? open_user_db(&db) : open_data_db(&db);
    // A failed open skips the body and tells the caller nothing: results keep their starting
    // values, such as the default in readInt. The handle is valid during the body alone, as it is
    // closed right after.
    if (rc == SQLITE_OK && body) body(db);
    sqlite3_close(db);   // also after a failed open (a null handle is a no-op)
}

void Util::bindParams(sqlite3_stmt* stmt, const SqlParams& params) {
    // By position from 1; texts with their byte length, copied by SQLite.
    for (size_t i = 0; i < params.size(); ++i) {
        const SqlParam& p = params[i];
        int index = static_cast<int>(i) + 1;
        if (p.isText)
            sqlite3_bind_text(stmt, index, p.text.c_str(), static_cast<int>(p.text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int(stmt, index, p.number);
    }
}

void Util::readRows(sqlite3* db, const char* sql, const SqlParams& params, const RowReader& onRow) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        bindParams(stmt, params);
        // Stops at the end of the rows and at an error alike, without reporting which. onRow gets
        // the live statement and must copy what it needs, since the next step invalidates the text
        // pointers.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (onRow) onRow(stmt);
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);   // a statement that failed to prepare is null: no-op
}

int Util::writeOnce(sqlite3* db, const char* sql, const SqlParams& params, const char* successLog) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        bindParams(stmt, params);
        // A single step is enough to run a plain INSERT, UPDATE or DELETE to its end; for a query
        // it would give just the first row.
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            eng::log("sql error => %d", rc);
        else if (successLog)
            eng::log("%s", successLog);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return rc;
}

void Util::query(DbFile file, const char* sql, const SqlParams& params, const RowReader& onRow) {
    withDatabase(file, [&](sqlite3* db) { readRows(db, sql, params, onRow); });
}

// Opens, runs one statement and closes, and drops the result code; code that has to act on a
// failure needs writeOnce within withDatabase.
void Util::write(const char* sql, const SqlParams& params, const char* successLog) {
    withDatabase(DbFile::User, [&](sqlite3* db) { writeOnce(db, sql, params, successLog); });
}

int Util::readInt(const char* sql, const SqlParams& params, int defaultValue) {
    int value = defaultValue;
    // Runs once a row, so the last one wins; without a row the default stays. A row holding SQL
    // NULL gives 0, not the default.
    query(DbFile::User, sql, params, [&](sqlite3_stmt* s) { value = columnInt(s, 0); });
    return value;
}

void Util::loadRows(const char* sql, const SqlParams& params, const RowReader& onRow) {
    query(DbFile::Data, sql, params, [&](sqlite3_stmt* s) {
        // The test is on column 0, whatever the query puts there; a NULL or a text without leading
        // digits also reads as 0 and drops the row.
        if (columnInt(s, 0) == 0) return;   // rows numbered 0 are never returned
        onRow(s);
    });
}

void Util::create_user_tables() {
    // Each pair is a label for the log and the statement. IF NOT EXISTS allows repeated runs, but
    // it also leaves an existing table as it is: a column added here won't appear in older saves.
    static const char* const kTables[][2] = {
        {"user_status",
         "CREATE TABLE IF NOT EXISTS user_status(no integer not null primary key,uno integer, uuid text, "
         "name text, money integer, syakin integer, level integer, action_count integer, miss_count integer, "
         "gold_wing integer,renzoku_hensai integer, hensai_days integer, clear_count integer, "
         "total_return_money integer)"},
        {"userdefault_table_create",
         "CREATE TABLE IF NOT EXISTS user_default_int(no integer not null primary key,keyname text,"
         "keyvalue integer)"},
        {"user_kuji",
         "CREATE TABLE IF NOT EXISTS user_kuji(no integer not null primary key, kuji_no integer,"
         "status integer default 0, buy_date integer)"},
        {"user_item",
         "CREATE TABLE IF NOT EXISTS user_item(no integer not null primary key, item_no integer,num integer)"},
        {"user_kyaba_manzoku_rate_table_create",
         "CREATE TABLE IF NOT EXISTS user_kyaba_manzoku_rate(no integer not null primary key, "
         "kyaba_no integer,rate integer, level integer)"},
        {"run_horse", "CREATE TABLE IF NOT EXISTS run_horse(horse_index integer, race_no integer,horse_no integer)"},
        {"yesterday_kyaba_ranking",
         "CREATE TABLE IF NOT EXISTS yesterday_kyaba_ranking(kyaba_no integer, level integer,ranking integer, "
         "money integer, date integer)"},
        {"yesterday_kyaba",
         "CREATE TABLE IF NOT EXISTS yesterday_kyaba(kyaba_no integer, level integer, date integer)"},
        {"clear_level", "CREATE TABLE IF NOT EXISTS clear_level(level integer)"},
        {"scratch_buy", "CREATE TABLE IF NOT EXISTS scratch_buy(date integer, num integer)"},
        {"scratch", "CREATE TABLE IF NOT EXISTS scratch(no integer,num integer)"},
    };
    // One transaction for all of them: a new save is written once, not once a table (a table that fails
    // is logged and the others are still made).
    withDatabase(DbFile::User, [](sqlite3* db) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& table : kTables) {
            char* error = nullptr;
            int rc = sqlite3_exec(db, table[1], nullptr, nullptr, &error);
            if (rc == SQLITE_OK)
                eng::log("create %s table succeed", table[0]);
            else
                eng::log("create %s table %d => %s\n", table[0], rc, error ? error : "");
            // sqlite3_exec allocates the message, so it has to go back through sqlite3_free, once
            // for each table; null is a no-op.
            sqlite3_free(error);
        }
        // A commit can fail with the transaction still open, for instance on a lock, hence the
        // ROLLBACK. The message is read first, because the next call on the handle can replace it.
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            eng::log("create tables: commit failed => %s", sqlite3_errmsg(db));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    });
}

// =================================================================================================
// Save database and integer-key store
// =================================================================================================

void Util::setSendData(bool send) { setUserDefaultInt(keys::kIsSendData, send ? 1 : 0); }

bool Util::isSendData() { return getUserDefaultInt(keys::kIsSendData) == 1; }

int Util::getUserNo() {
    int uno = 0;
    // Column 1 is uno in the table made above; without a user row the result stays 0.
    query(DbFile::User, "SELECT * FROM user_status", {}, [&](sqlite3_stmt* s) { uno = columnInt(s, 1); });
    return uno;
}

std::string Util::getUserID() {
    int uno = getUserNo();
    // Counts down from a thousand million, then prints in hex: user 1 gives 999999999, shown as
    // 3b9ac9ff, and number 0 gives "0". At most eight digits come out, well within the buffer.
    int64_t id = (uno != 0) ? int64_t(1000000000) - uno : 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned int>(static_cast<uint32_t>(id)));
    return buffer;
}

int Util::getUserDefaultInt(std::string key) {
    return readInt("SELECT keyvalue FROM user_default_int WHERE keyname=?", {std::move(key)});
}

bool Util::isUserDefaultInt(std::string key) {
    bool found = false;
    query(DbFile::User, "SELECT * FROM user_default_int WHERE keyname=?", {std::move(key)},
          [&](sqlite3_stmt* s) {
              if (columnInt(s, 0) == 0) return;
              found = true;
              eng::log("%s => %d", columnText(s, 1).c_str(), columnInt(s, 2));
          });
    return found;
}

void Util::setUserDefaultInt(std::string key, int value) {
    // keyname has no unique constraint, so this lookup is what keeps one row for each key. The
    // INSERT below leaves out no, which SQLite fills in by itself for an integer primary key.
    bool exists = isUserDefaultInt(key);
    withDatabase(DbFile::User, [&](sqlite3* db) {
        if (exists)
            writeOnce(db, "UPDATE user_default_int SET keyvalue=? WHERE keyname=?", {value, key}, "sql update sccess");
        else
            writeOnce(db, "INSERT INTO user_default_int (keyvalue,keyname) VALUES(?,?)", {value, key});
    });
    isUserDefaultInt(key);   // logs the stored value
}

/*
 * Runs a group of reads and writes on the save database over one connection, held from
 * construction to destruction. A statement is prepared and bound by prepare() or prepareKeyed(),
 * then stepped and finalized by run(), lastInt() or anyRow(). These accept a null statement and do
 * nothing with it, so once fail() has set its flag the remaining calls of a step fall through
 * without checks at the call site. Settings values are queued in memory, turned into rows just
 * before COMMIT and handed to the settings store after it.
 */
#include "core/SaveTransaction.h"

#include <sqlite3.h>

#include <cstring>

#include "Log.h"
#include "UserDefault.h"
#include "core/Util.h"

namespace {

// The rows of the save's integer-key store that hold a step's settings keys until they are in the
// settings file: "settings.int:KEY" or "settings.bool:KEY" with the value.
const char* const kIntPrefix = "settings.int:";
const char* const kBoolPrefix = "settings.bool:";
// As a LIKE pattern this matches both prefixes above. strikeSettings() deletes whatever it
// matches, so an ordinary save key must not begin with "settings.".
const char* const kAllRecorded = "settings.%";

} // namespace

SaveTransaction::SaveTransaction() {
    const int rc = Util::open_user_db(&db);
    // SQLite normally hands back a handle even when the open fails; db keeps it so that the
    // destructor can close it.
    if (rc != SQLITE_OK) {
        fail(rc);
        return;
    }
    // IMMEDIATE takes the write lock here and not at the first write, so a value read early in the
    // step cannot be changed by another connection before the step writes its result.
    exec("BEGIN IMMEDIATE");
}

SaveTransaction::~SaveTransaction() {
    // Also reached when COMMIT itself failed, because committed is then still false. The result is
    // ignored: if BEGIN did not succeed there is nothing to roll back.
    if (db && !committed) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (db) sqlite3_close(db);
}

sqlite3_stmt* SaveTransaction::prepare(const char* sql, std::initializer_list<int> params) {
    if (failed) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc);
        return nullptr;
    }
    int index = 1;
    for (int value : params) sqlite3_bind_int(stmt, index++, value);
    return stmt;
}

sqlite3_stmt* SaveTransaction::prepareKeyed(const char* sql, const std::string& key,
                                            std::initializer_list<int> params) {
    sqlite3_stmt* stmt = prepare(sql, {});
    if (!stmt) return nullptr;
    // SQLITE_TRANSIENT makes SQLite copy the key, so the statement does not depend on how long the
    // caller's string lives.
    sqlite3_bind_text(stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int index = 2;
    for (int value : params) sqlite3_bind_int(stmt, index++, value);
    return stmt;
}

void SaveTransaction::run(sqlite3_stmt* stmt) {
    if (!stmt) return;
    const int rc = sqlite3_step(stmt);
    // Finalized before the result is judged, so a failed step leaves no open statement; with one
    // open, sqlite3_close() would refuse to close the file.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) fail(rc);
}

int SaveTransaction::lastInt(sqlite3_stmt* stmt, int otherwise) {
    if (!stmt) return otherwise;
    int value = otherwise;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    // A read that breaks off after some rows gives the fallback, not the last value it saw.
    if (rc != SQLITE_DONE) {
        fail(rc);
        return otherwise;
    }
    return value;
}

bool SaveTransaction::anyRow(sqlite3_stmt* stmt) {
    if (!stmt) return false;
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc);
    return rc == SQLITE_ROW;
}

int SaveTransaction::readInt(const char* sql, std::initializer_list<int> params, int otherwise) {
    return lastInt(prepare(sql, params), otherwise);
}

bool SaveTransaction::hasRow(const char* sql, std::initializer_list<int> params) { return anyRow(prepare(sql, params)); }

void SaveTransaction::write(const char* sql, std::initializer_list<int> params) { run(prepare(sql, params)); }

int SaveTransaction::readKey(const std::string& key, int otherwise) {
    return lastInt(prepareKeyed("SELECT keyvalue FROM user_default_int WHERE keyname=?", key, {}), otherwise);
}

bool SaveTransaction::hasKey(const std::string& key) {
    return anyRow(prepareKeyed("SELECT no FROM user_default_int WHERE keyname=?", key, {}));
}

// The table has no unique rule on keyname, so the row is looked for first and a second one for the
// same key is avoided. The SQL numbers its parameters ?1 for the key and ?2 for the value because
// prepareKeyed() binds them in that order.
void SaveTransaction::writeKey(const std::string& key, int value) {
    if (hasKey(key))
        run(prepareKeyed("UPDATE user_default_int SET keyvalue=?2 WHERE keyname=?1", key, {value}));
    else
        run(prepareKeyed("INSERT INTO user_default_int (keyname,keyvalue) VALUES(?1,?2)", key, {value}));
}

void SaveTransaction::deleteKey(const std::string& key) {
    if (hasKey(key)) run(prepareKeyed("DELETE FROM user_default_int WHERE keyname=?", key, {}));
}

void SaveTransaction::settingInt(const char* key, int value) { settings.push_back({key ? key : "", false, value}); }

void SaveTransaction::settingBool(const char* key, bool value) {
    settings.push_back({key ? key : "", true, value ? 1 : 0});
}

bool SaveTransaction::commit() {
    // settingBool("k", true) becomes the row "settings.bool:k" = 1. A failure here sets the flag,
    // and exec() then skips COMMIT.
    for (const Setting& setting : settings) writeKey((setting.isBool ? kBoolPrefix : kIntPrefix) + setting.key, setting.value);
    exec("COMMIT");
    committed = !failed;
    if (!committed || settings.empty()) return committed;
    if (storeSettings(settings))
        strikeSettings(db);
    else
        eng::log("settings of a saved step could not be written: they are written at the next start");
    return true;
}

bool SaveTransaction::storeSettings(const std::vector<Setting>& settings) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (const Setting& setting : settings) {
        if (setting.isBool)
            store->setBoolForKey(setting.key, setting.value != 0);
        else
            store->setIntegerForKey(setting.key, setting.value);
    }
    return store->flush();
}

void SaveTransaction::strikeSettings(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "DELETE FROM user_default_int WHERE keyname LIKE ?", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, kAllRecorded, -1, SQLITE_STATIC);
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    // Left behind, they are written again at the next start: the values the step had set.
    if (rc != SQLITE_DONE) eng::log("sql error => %d", rc);
}

int SaveTransaction::replaySettings() {
    sqlite3* db = nullptr;
    if (Util::open_user_db(&db) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    std::vector<Setting> found;
    sqlite3_stmt* stmt = nullptr;
    // Rows are replayed in the order they were added, so if a key occurs twice the later value is
    // set last and stands.
    if (sqlite3_prepare_v2(db, "SELECT keyname, keyvalue FROM user_default_int WHERE keyname LIKE ? ORDER BY no", -1,
                           &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, kAllRecorded, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            const std::string name = text ? reinterpret_cast<const char*>(text) : "";
            const int value = sqlite3_column_int(stmt, 1);
            // rfind() from position 0 can match only at the start, which makes this a prefix test:
            // "settings.int:abc" gives the key "abc".
            if (name.rfind(kIntPrefix, 0) == 0)
                found.push_back({name.substr(std::strlen(kIntPrefix)), false, value});
            else if (name.rfind(kBoolPrefix, 0) == 0)
                found.push_back({name.substr(std::strlen(kBoolPrefix)), true, value});
        }
    }
    sqlite3_finalize(stmt);
    if (!found.empty()) {
        if (storeSettings(found)) {
            eng::log("settings of a step cut short written again: %zu keys", found.size());
            // Struck only after the flush succeeded; struck earlier, a kill in between would lose
            // the values in both places.
            strikeSettings(db);
        } else {
            eng::log("settings of a step cut short could not be written: they are tried at the next start");
        }
    }
    sqlite3_close(db);
    return static_cast<int>(found.size());
}

void SaveTransaction::exec(const char* sql) {
    if (failed) return;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
}

void SaveTransaction::fail(int rc) {
    failed = true;
    eng::log("sql error => %d", rc);
}

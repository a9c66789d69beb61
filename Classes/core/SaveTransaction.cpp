#include "core/SaveTransaction.h"

#include <sqlite3.h>

#include "Log.h"
#include "core/Util.h"

SaveTransaction::SaveTransaction() {
    const int rc = Util::open_user_db(&db);
    if (rc != SQLITE_OK) {
        fail(rc);
        return;
    }
    exec("BEGIN IMMEDIATE");
}

SaveTransaction::~SaveTransaction() {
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

int SaveTransaction::readInt(const char* sql, std::initializer_list<int> params, int otherwise) {
    sqlite3_stmt* stmt = prepare(sql, params);
    if (!stmt) return otherwise;
    int value = otherwise;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        fail(rc);
        return otherwise;
    }
    return value;
}

bool SaveTransaction::hasRow(const char* sql, std::initializer_list<int> params) {
    sqlite3_stmt* stmt = prepare(sql, params);
    if (!stmt) return false;
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc);
    return rc == SQLITE_ROW;
}

void SaveTransaction::write(const char* sql, std::initializer_list<int> params) {
    sqlite3_stmt* stmt = prepare(sql, params);
    if (!stmt) return;
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) fail(rc);
}

bool SaveTransaction::commit() {
    exec("COMMIT");
    committed = !failed;
    return committed;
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

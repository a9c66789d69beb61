#pragma once
// SaveTransaction: several reads and writes of the save database "app.db" as one transaction, so that a
// step that changes several values stores all of them or none. The constructor opens the file and
// begins the transaction (BEGIN IMMEDIATE); the destructor rolls back unless commit() succeeded, and
// closes the file. After the first failure (logged as "sql error => %d") every further statement is
// skipped and commit() gives false.
//
// Integer parameters and results only; main thread only, like every save access.
#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

class SaveTransaction {
public:
    SaveTransaction();
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    bool ok() const { return !failed; }

    // The first column of the last row read; otherwise when there is no row (or after a failure).
    int readInt(const char* sql, std::initializer_list<int> params = {}, int otherwise = 0);
    // True when the statement gives at least one row.
    bool hasRow(const char* sql, std::initializer_list<int> params = {});
    void write(const char* sql, std::initializer_list<int> params = {});
    // True when every statement and the commit succeeded.
    bool commit();

private:
    sqlite3_stmt* prepare(const char* sql, std::initializer_list<int> params);
    void exec(const char* sql);
    void fail(int rc);

    sqlite3* db = nullptr;
    bool failed = false;
    bool committed = false;
};

#pragma once
// SaveTransaction: several reads and writes of the save database "app.db" as one transaction, so that a
// step that changes several values stores all of them or none. The constructor opens the file and
// begins the transaction (BEGIN IMMEDIATE); the destructor rolls back unless commit() succeeded, and
// closes the file. After the first failure (logged as "sql error => %d") every further statement is
// skipped and commit() gives false.
//
// A step whose values live partly in the settings file (the job, forced labour, the carry-over of a new
// cycle) names its settings keys here as well (settingInt, settingBool). They are recorded in the save
// inside the same transaction, so that a kill cannot part them from the save's values; once the
// transaction has committed they are written to the settings file with one flush and struck from the
// save again. A start after a kill between the commit and the flush finds them still recorded and
// writes them then (replaySettings): the step is whole either way, and a replay only sets values the
// step had already decided.
//
// Integer parameters and results only; main thread only, like every save access.
#include <initializer_list>
#include <string>
#include <vector>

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

    // The save's integer-key store (user_default_int), as Util::getUserDefaultInt and setUserDefaultInt
    // read and write it: the value of a key (otherwise when it is missing), a key's new value (its row
    // updated, or added when missing), a key's row removed.
    int readKey(const std::string& key, int otherwise = 0);
    bool hasKey(const std::string& key);
    void writeKey(const std::string& key, int value);
    void deleteKey(const std::string& key);

    // A settings key the step sets, written to the settings file with the commit (above).
    void settingInt(const char* key, int value);
    void settingBool(const char* key, bool value);

    // True when every statement and the commit succeeded. The settings keys are written after the
    // commit; should their flush fail, they stay recorded for the next start (logged).
    bool commit();

    // At start, before anything reads the settings: writes the settings keys of a step that a kill
    // left recorded, with one flush, and strikes them. Returns how many keys were written.
    static int replaySettings();

private:
    struct Setting {
        std::string key;
        bool isBool;
        int value;
    };

    sqlite3_stmt* prepare(const char* sql, std::initializer_list<int> params);
    // A statement whose first parameter is the key name and the others `params`.
    sqlite3_stmt* prepareKeyed(const char* sql, const std::string& key, std::initializer_list<int> params);
    // Steps a statement that gives no rows; a failure is recorded.
    void run(sqlite3_stmt* stmt);
    // The first column of the statement's last row (otherwise without one); whether it gives a row.
    int lastInt(sqlite3_stmt* stmt, int otherwise);
    bool anyRow(sqlite3_stmt* stmt);
    void exec(const char* sql);
    void fail(int rc);
    // Sets the keys in the settings store and flushes it once; true when the flush succeeded.
    static bool storeSettings(const std::vector<Setting>& settings);
    static void strikeSettings(sqlite3* db);

    sqlite3* db = nullptr;
    bool failed = false;
    bool committed = false;
    std::vector<Setting> settings;
};

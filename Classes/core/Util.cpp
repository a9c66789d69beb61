/*
 * Keeps the game's state for the rest of the program: the save database app.db, the read-only
 * master data data.db and the settings store, with text, date, random and server helpers beside
 * them. Database access goes through withDatabase(), which opens a connection for one body and
 * closes it again, so separate calls do not share a transaction. Master-data rows become
 * reference-counted records that the caller releases. Server replies are checked in full before
 * their contents are stored. At start, init_db() prepares the files and tables before app_resume()
 * sends requests.
 */
#include "core/Util.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include <rapidjson/document.h>

#include "AppConfig.h"
#include "ActionInterval.h"
#include "core/AppPlatform.h"
#include "Audio.h"
#include "Clock.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "core/HorseData.h"
#include "core/ItemData.h"
#include "core/KyabaData.h"
#include "core/KyabaGoodsData.h"
#include "Log.h"
#include "core/OtoshimonoData.h"
#include "Platform.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "core/StoryData.h"
#include "core/TalkData.h"
#include "TextureCache.h"
#include "UserDefault.h"
#include "core/UtilKeys.h"
#include "core/VisitorData.h"
#include "core/WorkData.h"

namespace {

// The process-wide engine behind Util::getRand, built with the default seed 5489 at load time.
std::mt19937 g_randomEngine;
// While set, shuffleSeed() returns this value in place of device randomness, which makes the
// shuffled picks repeatable. It does not touch the engine behind getRand().
std::optional<uint32_t> g_shuffleSeedForTesting;

// SQLite converts a NULL column to 0. Several readers rely on that: a status row whose money was
// never set reads as 0.
int columnInt(sqlite3_stmt* stmt, int column) { return sqlite3_column_int(stmt, column); }

std::string columnText(sqlite3_stmt* stmt, int column) {
    // The text is fetched before its byte count, because fetching it may convert the column and so
    // change the count. NULL gives an empty string.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) return std::string();
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// A master-data text in which every "/" stands for a line break.
std::string columnLines(sqlite3_stmt* stmt, int column) {
    std::string text = columnText(stmt, column);
    Util::strReplace(text, "/", "\n");
    return text;
}

// a + b without signed overflow: the sum is held at the ends of int.
int cappedAdd(int a, int b) {
    // The sum is formed in 64 bits, where two ints always fit. INT_MAX + 1 gives INT_MAX, and a
    // counter at its end stays there and does not turn negative.
    int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// One 32-bit value from the device's random source.
uint32_t deviceRandom32() {
    uint32_t value = 0;
    FILE* source = std::fopen("/dev/urandom", "rb");
    // Counts as a success only if the whole 4-byte value was read; a short read falls through to
    // the clock.
    bool ok = source && std::fread(&value, sizeof value, 1, source) == 1;
    if (source) std::fclose(source);
    if (ok) return value;
    // No device source: fall back on the clock so that the seed still changes between starts.
    eng::log("random source unavailable, seeding from the clock");
    uint64_t micros = static_cast<uint64_t>(eng::clock::unixMicros());
    // The microsecond count needs more than 32 bits, so its upper half is folded into the lower
    // one and both affect the seed.
    return static_cast<uint32_t>(micros ^ (micros >> 32));
}

eng::UserDefault* settings() { return eng::UserDefault::getInstance(); }

// Each call flushes, so one value is written out before the function returns; setting two keys
// costs two flushes.
void storeInt(const char* key, int value) {
    settings()->setIntegerForKey(key, value);
    settings()->flush();
}

// The name is appended directly, so this relies on the writable path ending with a separator.
std::string databasePath(const char* name) {
    return eng::FileUtils::getInstance()->getWritablePath() + name;
}

// Used by the loaders that return one record. If a query gives several rows, the last one wins and
// each earlier record is released here; without that it would leak, as nobody else holds its
// single reference.
template <typename T>
void replaceRecord(T*& current, T* next) {
    if (current) current->release();
    current = next;
}

// ---- Record builders: one master-data row into a new record, filled in field order. ----------

VisitorData* makeVisitorData(sqlite3_stmt* s) {
    auto* r = new VisitorData();
    r->setNo(columnInt(s, 0));
    r->setTarget(columnInt(s, 1));
    // The table holds a whole number; the record keeps it as a float.
    r->setRate(static_cast<float>(columnInt(s, 2)));
    // The maximum level stands in column 3, before the minimum in column 4. The loaders use SELECT
    // *, so these positions follow the column order of the table.
    r->setMinLevel(columnInt(s, 4));
    r->setMaxLevel(columnInt(s, 3));
    r->setAsk(columnLines(s, 5));
    r->setAnswer(columnLines(s, 6));
    return r;
}

StoryData* makeStoryData(sqlite3_stmt* s) {
    auto* r = new StoryData();
    r->setNo(columnInt(s, 0));
    r->setLevel(columnInt(s, 1));
    r->setPart(columnInt(s, 2));
    r->setImageName(columnText(s, 3));
    r->setMessage(columnLines(s, 4));
    return r;
}

TalkData* makeTalkData(sqlite3_stmt* s) {
    auto* r = new TalkData();
    r->setNo(columnInt(s, 0));
    r->setLevel(columnInt(s, 1));
    r->setTargetNo(columnInt(s, 2));
    // Read with columnText(), so a "/" in this message stays as it is, unlike in the texts of the
    // other builders that use columnLines().
    r->setMessage(columnText(s, 3));
    r->setMoney(columnInt(s, 4));
    return r;
}

HorseData* makeHorseData(sqlite3_stmt* s) {
    auto* r = new HorseData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setLevel(columnInt(s, 2));
    r->setRace(columnInt(s, 3));
    // The rate is not a column of the table. It follows from the level set two lines earlier, so
    // setLevel() has to come first.
    r->setRate(Util::getKeibaRate(r->getLevel()));
    return r;
}

WorkData* makeWorkData(sqlite3_stmt* s) {
    auto* r = new WorkData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setLevel(columnInt(s, 2));
    // Column 4 holds the money and column 3 the value for setMin(); the order of the calls is not
    // the order of the columns.
    r->setMoney(columnInt(s, 4));
    r->setMin(columnInt(s, 3));
    return r;
}

KyabaData* makeKyabaData(sqlite3_stmt* s) {
    auto* r = new KyabaData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setBlood(columnText(s, 2));
    r->setZensyoku(columnText(s, 3));
    r->setSeikaku(columnText(s, 4));
    r->setComment(columnLines(s, 5));
    // Columns 6 to 8 are three alternatives of one text and are stored together as a list.
    r->setWelcomes({columnLines(s, 6), columnLines(s, 7), columnLines(s, 8)});
    r->setPresentComment(columnLines(s, 9));
    r->setLime(columnLines(s, 10));
    r->setLimeThanks(columnLines(s, 11));
    r->setLimeEigyo(columnLines(s, 12));
    r->setLevel(columnInt(s, 13));
    r->setItemNo(columnInt(s, 14));
    r->setMitsugiMoney(columnInt(s, 15));
    r->setLike1stNo(columnInt(s, 16));
    r->setLike2ndNo(columnInt(s, 17));
    r->setLike3rdNo(columnInt(s, 18));
    return r;
}

KyabaGoodsData* makeKyabaGoodsData(sqlite3_stmt* s) {
    auto* r = new KyabaGoodsData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setLevel(columnInt(s, 2));
    r->setPrice(columnInt(s, 3));
    return r;
}

ItemData* makeItemData(sqlite3_stmt* s) {
    auto* r = new ItemData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setDetail(columnLines(s, 2));
    return r;
}

OtoshimonoData* makeOtoshimonoData(sqlite3_stmt* s) {
    auto* r = new OtoshimonoData();
    r->setNo(columnInt(s, 0));
    r->setArea(columnInt(s, 1));
    r->setKind(columnInt(s, 2));
    r->setMessage(columnLines(s, 3));
    r->setType(columnInt(s, 4));
    r->setItem(columnInt(s, 5));
    return r;
}

} // namespace

// =================================================================================================
// Access routine
// =================================================================================================

int Util::open_user_db(sqlite3** db) {
    // sqlite3_open() creates the file when it is missing, so the first access of a new
    // installation makes an empty save.
    return sqlite3_open(databasePath("app.db").c_str(), db);
}

int Util::open_data_db(sqlite3** db) {
    // The master data is only ever read; a missing file is not created.
    return sqlite3_open_v2(databasePath("data.db").c_str(), db, SQLITE_OPEN_READONLY, nullptr);
}

// Each call has its own connection, closed before it returns. When the open fails the body does
// not run, so callers set their result to a default beforehand and return that.
void Util::withDatabase(DbFile file, const std::function<void(sqlite3*)>& body) {
    sqlite3* db = nullptr;
    int rc = (file == DbFile::User) ? open_user_db(&db) : open_data_db(&db);
    if (rc == SQLITE_OK && body) body(db);
    sqlite3_close(db);   // also after a failed open (a null handle is a no-op)
}

void Util::bindParams(sqlite3_stmt* stmt, const SqlParams& params) {
    // By position from 1; texts with their byte length, copied by SQLite.
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1: params[0] goes to the first "?", params[1] to the
        // second. The list must therefore follow the order of the question marks in the SQL.
        const SqlParam& p = params[i];
        int index = static_cast<int>(i) + 1;
        if (p.isText)
            sqlite3_bind_text(stmt, index, p.text.c_str(), static_cast<int>(p.text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int(stmt, index, p.number);
    }
}

// Hands each row to onRow while the statement is still open; column values have to be copied out
// there. An error in the middle ends the loop as the last row would, and the caller keeps the rows
// seen so far.
void Util::readRows(sqlite3* db, const char* sql, const SqlParams& params, const RowReader& onRow) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        bindParams(stmt, params);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (onRow) onRow(stmt);
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);   // a statement that failed to prepare is null: no-op
}

// Takes an open connection, so several writes can share one. A statement that does not prepare is
// skipped and its error code returned; a step that fails is logged.
int Util::writeOnce(sqlite3* db, const char* sql, const SqlParams& params, const char* successLog) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        bindParams(stmt, params);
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

// A write on its own connection with no result for the caller; failures of the step show in the
// log.
void Util::write(const char* sql, const SqlParams& params, const char* successLog) {
    withDatabase(DbFile::User, [&](sqlite3* db) { writeOnce(db, sql, params, successLog); });
}

// With several rows the last one wins. The default stands only when no row came; a row with a NULL
// column gives 0. getKyabaManzokuLevel() uses the default -1 to tell "no row" from level 0.
int Util::readInt(const char* sql, const SqlParams& params, int defaultValue) {
    int value = defaultValue;
    query(DbFile::User, sql, params, [&](sqlite3_stmt* s) { value = columnInt(s, 0); });
    return value;
}

// Reads the master data. Column 0 has to be the row number, which holds for SELECT * on these
// tables, because the test below drops rows by it.
void Util::loadRows(const char* sql, const SqlParams& params, const RowReader& onRow) {
    query(DbFile::Data, sql, params, [&](sqlite3_stmt* s) {
        if (columnInt(s, 0) == 0) return;   // rows numbered 0 are never returned
        onRow(s);
    });
}

void Util::create_user_tables() {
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
        // The result is not checked. Should BEGIN fail, each CREATE commits by itself and the
        // tables are still made.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& table : kTables) {
            // sqlite3_exec() allocates the message on an error and leaves null otherwise. It
            // belongs to the caller and has to be released with sqlite3_free(), which accepts
            // null.
            char* error = nullptr;
            int rc = sqlite3_exec(db, table[1], nullptr, nullptr, &error);
            if (rc == SQLITE_OK)
                eng::log("create %s table succeed", table[0]);
            else
                eng::log("create %s table %d => %s\n", table[0], rc, error ? error : "");
            sqlite3_free(error);
        }
        // The message is read before ROLLBACK, since the next call on the connection replaces it.
        // Without the rollback the failed transaction would stay open until the connection is
        // closed.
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

// A key that was never stored reads as 0, so the answer is false until setSendData(true).
bool Util::isSendData() { return getUserDefaultInt(keys::kIsSendData) == 1; }

// With SELECT * column 0 is the row number and column 1 the uno. 0 means that no player is
// registered yet; app_resume() and getUserID() depend on that.
int Util::getUserNo() {
    int uno = 0;
    query(DbFile::User, "SELECT * FROM user_status", {}, [&](sqlite3_stmt* s) { uno = columnInt(s, 1); });
    return uno;
}

std::string Util::getUserID() {
    int uno = getUserNo();
    // The number is subtracted from 1000000000 and written in hexadecimal: uno 1 gives 999999999,
    // which is "3b9ac9ff". Without a registered player the result is "0".
    int64_t id = (uno != 0) ? int64_t(1000000000) - uno : 0;
    // Eight hexadecimal digits and the closing zero are the most a 32-bit value needs.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned int>(static_cast<uint32_t>(id)));
    return buffer;
}

// A missing key and a stored 0 both give 0; isUserDefaultInt() tells them apart.
int Util::getUserDefaultInt(std::string key) {
    return readInt("SELECT keyvalue FROM user_default_int WHERE keyname=?", {std::move(key)});
}

bool Util::isUserDefaultInt(std::string key) {
    bool found = false;
    query(DbFile::User, "SELECT * FROM user_default_int WHERE keyname=?", {std::move(key)},
          [&](sqlite3_stmt* s) {
              // The row number is a primary key, and a row numbered 0 does not count as found.
              if (columnInt(s, 0) == 0) return;
              found = true;
              eng::log("%s => %d", columnText(s, 1).c_str(), columnInt(s, 2));
          });
    return found;
}

void Util::setUserDefaultInt(std::string key, int value) {
    // Looked up first because keyname has no unique rule: a plain INSERT would add a second row
    // for the key. The lookup uses its own connection, closed before the write opens another.
    bool exists = isUserDefaultInt(key);
    withDatabase(DbFile::User, [&](sqlite3* db) {
        if (exists)
            writeOnce(db, "UPDATE user_default_int SET keyvalue=? WHERE keyname=?", {value, key}, "sql update sccess");
        else
            writeOnce(db, "INSERT INTO user_default_int (keyvalue,keyname) VALUES(?,?)", {value, key});
    });
    isUserDefaultInt(key);   // logs the stored value
}

// =================================================================================================
// Player status and progress
// =================================================================================================

int Util::getMoney() { return readInt("SELECT money FROM user_status"); }

// A negative amount is ignored and the old balance stays, so a caller that spends must check the
// balance itself. The UPDATE has no WHERE: it relies on user_status holding the one player, and
// changes nothing before initUserStatus() has added the row.
void Util::setMoney(int money) {
    if (money < 0) return;
    write("UPDATE user_status SET money=?", {money});
}

int Util::getGoldWing() { return readInt("SELECT gold_wing FROM user_status"); }
void Util::setGoldWing(int goldWing) { write("UPDATE user_status SET gold_wing=?", {goldWing}); }

int Util::getSyakin() { return readInt("SELECT syakin FROM user_status"); }
void Util::setSyakin(int syakin) { write("UPDATE user_status SET syakin=?", {syakin}); }

int Util::getTotalReturnMoney() { return readInt("SELECT total_return_money FROM user_status"); }
void Util::setTotalReturnMoney(int money) { write("UPDATE user_status SET total_return_money=?", {money}); }

int Util::getLevel() { return readInt("SELECT level FROM user_status"); }
void Util::setLevel(int level) { write("UPDATE user_status SET level=?", {level}); }

std::string Util::getUserName() {
    std::string name;
    // Without a player, or with a NULL name, the result is an empty string.
    query(DbFile::User, "SELECT name FROM user_status", {}, [&](sqlite3_stmt* s) { name = columnText(s, 0); });
    return name;
}

void Util::setUserName(std::string name) {
    eng::log("name=>%s", name.c_str());
    write("UPDATE user_status SET name=?", {std::move(name)});
}

int Util::getActionCount() { return readInt("SELECT action_count FROM user_status"); }
void Util::setActionCount(int count) { write("UPDATE user_status SET action_count = ?", {count}); }

// Counts one action. The action count is read and written back over one connection; the
// hensai_days value is then raised by a separate read and write, after that connection is closed.
void Util::doAction() {
    withDatabase(DbFile::User, [](sqlite3* db) {
        int count = 0;
        readRows(db, "SELECT action_count FROM user_status", {}, [&](sqlite3_stmt* s) { count = columnInt(s, 0); });
        // Held at INT_MAX, so a very long game does not turn the count negative.
        writeOnce(db, "UPDATE user_status SET action_count = ?", {cappedAdd(count, 1)});
    });
    setHensaiDays(cappedAdd(getHensaiDays(), 1));
}

void Util::resetAction() { write("UPDATE user_status SET action_count = ?", {0}, "reset action count"); }

int Util::getHensaiDays() { return readInt("SELECT hensai_days FROM user_status"); }
void Util::setHensaiDays(int days) { write("UPDATE user_status SET hensai_days=?", {days}); }

int Util::getRenzokuHensai() { return readInt("SELECT renzoku_hensai FROM user_status"); }

void Util::setRenzokuHensai(int count) {
    write("UPDATE user_status SET renzoku_hensai=?", {count});
    // When the row of repayments is broken the bonus count starts again as well. The two live in
    // different places, the count in the save database and the bonus count in the settings, so
    // this is a second, separate write.
    if (count == 0) setRenzokuHensaiBonusCount(0);
}

int Util::getRenzokuHensaiBonusCount() { return settings()->getIntegerForKey(keys::kRenzokuHensaiBonusCount, 0); }
void Util::setRenzokuHensaiBonusCount(int count) { storeInt(keys::kRenzokuHensaiBonusCount, count); }

int Util::getClearCount() { return readInt("SELECT clear_count FROM user_status"); }
// Negative values are stored as 0, whereas setMoney() refuses them and keeps the old value.
void Util::setClearCount(int count) { write("UPDATE user_status SET clear_count=?", {std::max(count, 0)}); }

bool Util::isClearLevel(int level) {
    bool cleared = false;
    // The level itself is read back, so level 0 reads as not cleared even if a row holds it.
    query(DbFile::User, "SELECT level FROM clear_level WHERE level = ?", {level},
          [&](sqlite3_stmt* s) { cleared = columnInt(s, 0) != 0; });
    return cleared;
}

// count(*) gives one row even for an empty table, with the value 0.
bool Util::isClear() { return readInt("SELECT count(*) FROM clear_level") > 0; }

void Util::setClearLevel(int level) {
    // The table has no key, so this check is what keeps one row per level when a level is cleared
    // again.
    if (isClearLevel(level)) return;
    write("INSERT INTO clear_level (level) VALUES(?)", {level});
}

namespace {
struct LevelRow {
    const char* name;
    int returnMoney;
};
// Index 0 is the house level 1; any level outside 1..10 reads the level-5 row.
const LevelRow kLevelRows[10] = {
    {"遊民級", 2500},  {"底層級", 5000},  {"赤貧級", 9000},   {"貧民級", 15000},  {"平民級", 25000},
    {"小康級", 35000}, {"富裕級", 50000}, {"土豪級", 70000}, {"富豪級", 100000}, {"超級富豪級", 150000},
};
// Level 3 reads index 2 and so a return sum of 9000; level 0 or 11 reads index 4 and so 25000. The
// index therefore stays within the ten rows for whatever level the save holds.
const LevelRow& levelRow(int level) { return (level >= 1 && level <= 10) ? kLevelRows[level - 1] : kLevelRows[4]; }
} // namespace

std::string Util::getLifeLevelName(int level) { return levelRow(level).name; }
std::string Util::getCurrentLifeLevelName() { return getLifeLevelName(getLevel()); }
int Util::getReturnMoneyOfMonth(int level) { return levelRow(level).returnMoney; }

int Util::getMissCount() { return readInt("SELECT miss_count FROM user_status"); }
void Util::setMissCount(int count) { write("UPDATE user_status SET miss_count=?", {count}); }

int Util::getLife() { return readInt("SELECT life FROM user_status"); }
void Util::setLife(int life) { write("UPDATE user_status SET life=?", {life}); }

// =================================================================================================
// Current-scene id and tutorial button gate
// =================================================================================================

void Util::setCurrentScene(int id) { storeInt(keys::kCurrentScene, id); }
int Util::getCurrentScene() { return settings()->getIntegerForKey(keys::kCurrentScene, 0); }

void Util::setOnlyButton(int id) { storeInt(keys::kOnlyButtonId, id); }

// Asks whether the button may react. A gate of 0 lets each button through; with a gate of 7 only
// id 7 gets true. initApp() sets the gate to 0, so one left over from an earlier run does not lock
// the buttons.
bool Util::isOnlyButton(int id) {
    int gate = settings()->getIntegerForKey(keys::kOnlyButtonId, 0);
    return gate == 0 || gate == id;
}

int Util::getAdMovieLastUpdateTime() { return settings()->getIntegerForKey(keys::kLastAdMovieTime, 0); }

// =================================================================================================
// Text, number, date and random helpers
// =================================================================================================

std::string Util::trim(std::string text) {
    static const char* const kBlanks = " \t\v\r\n";
    // npos here means an empty or blank text, for which the substr() below would have no valid
    // start. " a b \n" gives "a b": blanks inside are kept.
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Counts characters by jumping from lead byte to lead byte; the bytes in between are not checked.
// Null gives 0, and a character cut off at the end still counts as one.
int Util::strlen_utf8(const char* text) {
    if (!text) return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t n = std::strlen(text);
    size_t pos = 0;
    // A UTF-8 byte order mark at the start is skipped and not counted.
    if (n > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) pos = 3;
    int count = 0;
    while (pos < n) {
        ++count;
        unsigned char b = bytes[pos];
        if (b < 0x80) {
            pos += 1;
            continue;
        }
        // The number of leading one bits in the first byte is the length of the character: 0xE4 is
        // 11100100, so 3 bytes. Masking the two lowest bits caps the run at 6. A byte of 0x80 or
        // more has at least one such bit, so pos moves on in each pass.
        unsigned char rest = static_cast<unsigned char>(b & 0xFC);
        size_t ones = 0;
        while (ones < 8 && (rest & (0x80u >> ones))) ++ones;
        pos += ones;
    }
    return count;
}

void Util::strReplace(std::string& text, const std::string& search, const std::string& replacement) {
    if (search.empty()) return;   // nothing to look for
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        // The search goes on behind the inserted text. Otherwise a replacement that contains the
        // search text, such as "a" by "aa", would be found again and again without end.
        pos += replacement.size();
    }
}

std::string Util::formatNumber(int number) {
    // Widened before the sign is turned, because -INT_MIN does not fit an int.
    long long magnitude = number < 0 ? -static_cast<long long>(number) : static_cast<long long>(number);
    std::string text;
    char group[32];
    do {
        // Groups are taken from the right and put in front: 1234567 gives ",567", then ",234",
        // then "1", so "1,234,567". Inner groups are padded to three digits, which makes 1005
        // "1,005". The loop runs at least once, so 0 gives "0".
        int g = static_cast<int>(magnitude % 1000);
        magnitude /= 1000;
        if (magnitude == 0)
            std::snprintf(group, sizeof group, "%d", g);
        else
            std::snprintf(group, sizeof group, ",%03d", g);
        text = group + text;
    } while (magnitude != 0);
    if (number < 0) text = "-" + text;
    return text;
}

// Until this has run, the engine stands at its default seed and getRand() gives the same series at
// each start.
void Util::init_rand() {
    std::mt19937 seeded(deviceRandom32());
    g_randomEngine = seeded;
}

int Util::getRand(int a, int b) {
    if (a > b) std::swap(a, b);   // no caller asks for it; draw from the range the bounds span
    // Both bounds belong to the range: getRand(1, 6) can give 1 and 6, and equal bounds give that
    // value.
    std::uniform_int_distribution<int> distribution(a, b);
    return distribution(g_randomEngine);
}

std::vector<std::string> Util::getOneChara(std::string text) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[pos]);
        // The length follows from the first byte: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four. "a中" is cut into "a" and the three bytes of "中". Following bytes
        // are taken without a check.
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        pieces.push_back(text.substr(pos, length));   // cut at the end of the text
        pos += length;
    }
    return pieces;
}

// Gives a local date as a decimal number, such as 20150301, so that dates compare in calendar
// order with plain < and >=. It is not a day count: the difference between two such numbers is not
// a number of days.
int Util::getDateInteger(int dayOffset) {
    struct tm today = {};
    eng::clock::localTime(eng::clock::now(), &today);
    struct tm wanted = {};
    wanted.tm_year = today.tm_year;
    wanted.tm_mon = today.tm_mon;
    // The offset may take the day out of the month; makeLocalTime() then carries it over. 1 March
    // with -1 is day 0 of March, which becomes the last day of February. The clamp keeps an
    // extreme offset within int.
    wanted.tm_mday = static_cast<int>(std::clamp<long long>(static_cast<long long>(today.tm_mday) + dayOffset,
                                                            INT_MIN, INT_MAX));
    wanted.tm_isdst = 0;
    time_t normalised = eng::clock::makeLocalTime(&wanted);
    struct tm result = {};
    // If the shifted time cannot be turned back into a date, the fields prepared above are used.
    if (!eng::clock::localTime(normalised, &result)) result = wanted;
    // tm_year counts from 1900 and tm_mon from 0: 115, 2 and 1 give 20150000 + 300 + 1 = 20150301.
    int date = (result.tm_year + 1900) * 10000 + (result.tm_mon + 1) * 100 + result.tm_mday;
    eng::log("date => %d", date);
    return date;
}

int Util::getSystemCurrentTimeSec() { return static_cast<int>(eng::clock::unixSeconds()); }

int Util::getPlayStartTime() { return settings()->getIntegerForKey(keys::kPlayStartTime, 0); }
int Util::getPlayEndTime() { return settings()->getIntegerForKey(keys::kPlayEndTime, 0); }
void Util::setPlayStartTime() { storeInt(keys::kPlayStartTime, getSystemCurrentTimeSec()); }
void Util::setPlayEndTime() { storeInt(keys::kPlayEndTime, getSystemCurrentTimeSec()); }

int Util::getLastUpdateTime() {
    int last = settings()->getIntegerForKey(keys::kLastLifeUpdateTime, 0);
    // The first call finds nothing stored and makes the current time the starting point. It is
    // stored at once, so later calls measure from the same moment.
    if (last <= 0) {
        last = getSystemCurrentTimeSec();
        storeInt(keys::kLastLifeUpdateTime, last);
    }
    return last;
}

// The result is the stored time minus now, so it falls as time passes: stored 1000 and now 1060
// give -60. It is formed in 64 bits before it is cut to int.
int Util::getRemainTime() {
    int last = getLastUpdateTime();
    return static_cast<int>(static_cast<int64_t>(last) - getSystemCurrentTimeSec());
}

void Util::setLastUpdateTime(int seconds) {
    int now = getSystemCurrentTimeSec();
    // Puts the stored time back by the given seconds: with 60, getRemainTime() then gives -60.
    // Anything below 1 means now. As seconds is at least 1 in the other branch, the negation
    // cannot overflow.
    storeInt(keys::kLastLifeUpdateTime, seconds < 1 ? now : cappedAdd(now, -seconds));
}

std::mt19937& Util::randomEngine() { return g_randomEngine; }

void Util::setShuffleSeedForTesting(std::optional<uint32_t> seed) { g_shuffleSeedForTesting = seed; }

uint32_t Util::shuffleSeed() { return g_shuffleSeedForTesting ? *g_shuffleSeedForTesting : deviceRandom32(); }

// =================================================================================================
// Master-data loaders
// =================================================================================================

VisitorData* Util::getVisitorData(int level) {
    // Loads the rows whose level range contains the level, picks one at random and returns it with
    // its reference; null when no row fits.
    std::vector<VisitorData*> visitors;
    loadRows("SELECT * FROM visitor_data WHERE min_level <= ? AND max_level >= ?", {level, level},
             [&](sqlite3_stmt* s) { visitors.push_back(makeVisitorData(s)); });
    if (visitors.empty()) return nullptr;
    // A local engine does the shuffle, so the pick does not move the series that getRand() draws
    // from.
    std::mt19937 local(shuffleSeed());
    std::shuffle(visitors.begin(), visitors.end(), local);
    // The first record after the shuffle goes to the caller; the others are released here because
    // nobody else holds them.
    for (size_t i = 1; i < visitors.size(); ++i) visitors[i]->release();
    return visitors.front();
}

std::string Util::getWifeTalk(int level) {
    std::vector<std::string> talks;
    loadRows("SELECT * FROM wife_talks_data WHERE level = ?", {level},
             [&](sqlite3_stmt* s) { talks.push_back(columnLines(s, 1)); });
    // Needed before front(), which must not be called on an empty list.
    if (talks.empty()) return std::string();
    std::mt19937 local(shuffleSeed());
    std::shuffle(talks.begin(), talks.end(), local);
    return talks.front();
}

// The pages come in the order of their number. Each record holds one reference for the caller, who
// releases every page; an unknown level gives an empty list.
std::vector<StoryData*> Util::getStoryDataArray(int level) {
    std::vector<StoryData*> pages;
    loadRows("SELECT * FROM ending_data WHERE level =? ORDER BY no", {level},
             [&](sqlite3_stmt* s) { pages.push_back(makeStoryData(s)); });
    return pages;
}

std::vector<TalkData*> Util::getTalkData(int target) {
    std::vector<TalkData*> talks;
    // There is no ORDER BY here, so callers must not count on the order of the talks.
    loadRows("SELECT * FROM walk_talk_data WHERE target = ?", {target},
             [&](sqlite3_stmt* s) { talks.push_back(makeTalkData(s)); });
    return talks;
}

std::vector<HorseData*> Util::getHorseDataArray(int race) {
    std::vector<HorseData*> horses;
    loadRows("SELECT * FROM horse_data WHERE race = ? ORDER BY no", {race},
             [&](sqlite3_stmt* s) { horses.push_back(makeHorseData(s)); });
    return horses;
}

// Null when the number is unknown or the master data cannot be opened; otherwise the caller owns
// the record and releases it.
HorseData* Util::getHorseData(int no) {
    HorseData* horse = nullptr;
    loadRows("SELECT * FROM horse_data WHERE no = ? ORDER BY no", {no},
             [&](sqlite3_stmt* s) { replaceRecord(horse, makeHorseData(s)); });
    return horse;
}

std::vector<WorkData*> Util::getWorkDataArray() {
    std::vector<WorkData*> works;
    loadRows("SELECT * FROM work_data ORDER BY no", {}, [&](sqlite3_stmt* s) { works.push_back(makeWorkData(s)); });
    return works;
}

WorkData* Util::getWorkData(int no) {
    WorkData* work = nullptr;
    loadRows("SELECT * FROM work_data WHERE no = ?", {no},
             [&](sqlite3_stmt* s) { replaceRecord(work, makeWorkData(s)); });
    return work;
}

WorkData* Util::getWorkDataByLevel(int level) {
    WorkData* work = nullptr;
    // Several rows may share a level; replaceRecord() then keeps the last one SQLite delivers.
    loadRows("SELECT * FROM work_data WHERE level = ?", {level},
             [&](sqlite3_stmt* s) { replaceRecord(work, makeWorkData(s)); });
    return work;
}

std::vector<KyabaData*> Util::getKyabaDataArray(int level) {
    std::vector<KyabaData*> girls;
    loadRows("SELECT * FROM kyaba_data WHERE level=? ORDER BY no", {level},
             [&](sqlite3_stmt* s) { girls.push_back(makeKyabaData(s)); });
    return girls;
}

KyabaData* Util::getKyabaData(int no) {
    KyabaData* girl = nullptr;
    loadRows("SELECT * FROM kyaba_data WHERE no=? ORDER BY no", {no},
             [&](sqlite3_stmt* s) { replaceRecord(girl, makeKyabaData(s)); });
    return girl;
}

std::vector<KyabaGoodsData*> Util::getKyabaGoodsDataArray(int level) {
    std::vector<KyabaGoodsData*> goods;
    loadRows("SELECT * FROM kyaba_goods_data WHERE level=? ORDER BY no", {level},
             [&](sqlite3_stmt* s) { goods.push_back(makeKyabaGoodsData(s)); });
    return goods;
}

KyabaGoodsData* Util::getKyabaGoodsData(int no) {
    KyabaGoodsData* goods = nullptr;
    loadRows("SELECT * FROM kyaba_goods_data WHERE no=? ORDER BY no", {no},
             [&](sqlite3_stmt* s) { replaceRecord(goods, makeKyabaGoodsData(s)); });
    return goods;
}

std::vector<std::string> Util::getKyabaTalk(int kyabaNo) {
    std::vector<std::string> talks;
    loadRows("SELECT * FROM kyaba_talk_data WHERE kyabano=?", {kyabaNo},
             [&](sqlite3_stmt* s) { talks.push_back(columnLines(s, 1)); });
    return talks;
}

std::vector<std::string> Util::getKyabaThanks(int kyabaNo, int thanksLevel) {
    std::vector<std::string> thanks;
    loadRows("SELECT * FROM kyaba_thanks_data WHERE kyabano=? AND thanks_level=?", {kyabaNo, thanksLevel},
             [&](sqlite3_stmt* s) { thanks.push_back(columnLines(s, 2)); });
    return thanks;
}

ItemData* Util::getItemData(int no) {
    ItemData* item = nullptr;
    loadRows("SELECT * FROM item_data WHERE no = ?", {no}, [&](sqlite3_stmt* s) { replaceRecord(item, makeItemData(s)); });
    return item;
}

std::vector<ItemData*> Util::getItemDataArray(int kind) {
    std::vector<ItemData*> items;
    // The item numbers are split at 100: kind 1 takes those below, any other kind those above.
    const char* sql = (kind == 1) ? "SELECT * FROM item_data WHERE no < 100 ORDER BY no"
                                  : "SELECT * FROM item_data WHERE no > 100 ORDER BY no";
    loadRows(sql, {}, [&](sqlite3_stmt* s) { items.push_back(makeItemData(s)); });
    return items;
}

std::vector<OtoshimonoData*> Util::getOtoshimonoData(int area) {
    std::vector<OtoshimonoData*> drops;
    loadRows("SELECT * FROM otoshimono_data WHERE area = ?", {area},
             [&](sqlite3_stmt* s) { drops.push_back(makeOtoshimonoData(s)); });
    return drops;
}

// The lower the level, the higher the rate, from 1.3 at level 10 to 30 at level 2. Level 1 and any
// level outside the list get 50 through the default. makeHorseData() fills each horse's rate from
// here.
float Util::getKeibaRate(int horseLevel) {
    switch (horseLevel) {
    case 2: return 30.0f;
    case 3: return 20.0f;
    case 4: return 10.0f;
    case 5: return 7.2f;
    case 6: return 5.7f;
    case 7: return 3.5f;
    case 8: return 2.3f;
    case 9: return 1.5f;
    case 10: return 1.3f;
    default: return 50.0f;
    }
}

// =================================================================================================
// Lottery tickets and scratch-card stock
// =================================================================================================

namespace {
// user_kuji columns by position.
constexpr int kKujiRowNo = 0;
// These positions match the column order in create_user_tables(), because the queries below use
// SELECT *. A column added anywhere but at the end would shift them.
constexpr int kKujiNo = 1;
constexpr int kKujiStatus = 2;
constexpr int kKujiBuyDate = 3;
} // namespace

void Util::setKuji(int kujiNo) {
    int today = getDateInteger(0);
    // The status is left out and so takes the table's default 0, the value by which getWaitKuji()
    // finds tickets.
    write("INSERT INTO user_kuji (kuji_no,buy_date) VALUES(?,?)", {kujiNo, today});
}

std::map<int, std::vector<int>> Util::getWaitKuji() {
    int today = getDateInteger(0);
    std::map<int, std::vector<int>> waiting;
    // Tickets bought today are left out by the strict comparison; they appear from the next day
    // on. The map orders the groups by purchase date, oldest first.
    query(DbFile::User, "SELECT * FROM user_kuji WHERE status = 0 AND buy_date < ?", {today}, [&](sqlite3_stmt* s) {
        if (columnInt(s, kKujiRowNo) == 0) return;
        waiting[columnInt(s, kKujiBuyDate)].push_back(columnInt(s, kKujiNo));
    });
    return waiting;
}

std::map<int, std::vector<KujiInfo>> Util::getAllKuji() {
    std::map<int, std::vector<KujiInfo>> byMonth;
    query(DbFile::User, "SELECT * FROM user_kuji ORDER BY buy_date DESC", {}, [&](sqlite3_stmt* s) {
        if (columnInt(s, kKujiRowNo) == 0) return;
        // Dividing by 100 drops the day: 20150314 gives 201503. The map sorts the months upwards,
        // while the tickets inside a month keep the query's order, newest first.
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
              // Keyed by the full date and not by the month, so one month is split into its days.
              byDay[columnInt(s, kKujiBuyDate)].emplace_back(columnInt(s, kKujiNo), columnInt(s, kKujiStatus));
          });
    return byDay;
}

std::map<int, int> Util::getKujiArray(int buyDate) {
    std::map<int, int> tickets;
    query(DbFile::User, "SELECT * FROM user_kuji WHERE buy_date = ?", {buyDate}, [&](sqlite3_stmt* s) {
        if (columnInt(s, kKujiRowNo) == 0) return;
        // The map has one entry per number. If the same number was bought twice on that day, the
        // row read last decides its status.
        tickets[columnInt(s, kKujiNo)] = columnInt(s, kKujiStatus);
    });
    return tickets;
}

// Sets each ticket of that purchase date at once, whereas setKujiStatus() is limited to one
// number.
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
        // The numbers are collected first and updated afterwards, so the SELECT is finished before
        // its rows are changed.
        std::vector<int> numbers;
        readRows(db, "SELECT * FROM user_kuji WHERE status=-1", {}, [&](sqlite3_stmt* s) {
            if (columnInt(s, kKujiRowNo) != 0) numbers.push_back(columnInt(s, kKujiNo));
        });
        for (int number : numbers) writeOnce(db, "UPDATE user_kuji SET status=? WHERE kuji_no = ?", {996, number});
    });
}

void Util::clearScratchBuyNum(int date) { write("DELETE FROM scratch_buy WHERE date=?", {date}); }

void Util::setScratchBuyNum(int date, int num) {
    // Delete and insert together keep one row per date. They are two separate writes, and between
    // them the date reads as 0.
    clearScratchBuyNum(date);
    write("INSERT INTO scratch_buy (date,num) VALUES(?,?)", {date, num});
}

int Util::getScratchBuyNum(int date) { return readInt("SELECT num FROM scratch_buy WHERE date = ? ", {date}); }

void Util::setScratchRemainNum(int count) {
    // A negative count is ignored and the stored one stays.
    if (count < 0) return;
    withDatabase(DbFile::User, [count](sqlite3* db) {
        // 0 stands for an empty table. The row is inserted with number 1, so the next call finds
        // it and updates it, and the table keeps a single row.
        int no = 0;
        readRows(db, "SELECT * FROM scratch", {}, [&](sqlite3_stmt* s) { no = columnInt(s, 0); });
        if (no != 0)
            writeOnce(db, "UPDATE scratch SET num=?", {count});
        else
            writeOnce(db, "INSERT INTO scratch (no,num) VALUES(1,?)", {count});
    });
}

int Util::getScratchRmainNum() { return readInt("SELECT num FROM scratch"); }

// =================================================================================================
// Sound switches and background music
// =================================================================================================

namespace {
void storeBool(const char* key, bool value) {
    settings()->setBoolForKey(key, value);
    settings()->flush();
}

void storeString(const char* key, const std::string& value) {
    settings()->setStringForKey(key, value);
    settings()->flush();
}

// a - b held at the ends of int.
int cappedDifference(int64_t a, int64_t b) {
    return static_cast<int>(std::clamp<int64_t>(a - b, INT_MIN, INT_MAX));
}
} // namespace

// Sound counts as on until the player has stored a choice, hence the default true; the same holds
// for isSE().
bool Util::isBGM() { return settings()->getBoolForKey(keys::kBgm, true); }
bool Util::isSE() { return settings()->getBoolForKey(keys::kSe, true); }
void Util::playSE(const std::string& file) {
    if (isSE()) eng::Audio::playEffect(file);
}
void Util::setBGM(bool on) { storeBool(keys::kBgm, on); }
void Util::setSE(bool on) { storeBool(keys::kSe, on); }
std::string Util::getCurrentBGM() { return settings()->getStringForKey(keys::kCurrentBgm, ""); }

void Util::setBackgroundMusic(std::string file) {
    // The same file again leaves the music running, so moving between screens with one tune does
    // not restart it. For a new one the old music stops first, even if the new name is empty.
    if (getCurrentBGM() != file) {
        eng::Audio::stopBackgroundMusic(false);
        if (!file.empty() && isBGM()) eng::Audio::playBackgroundMusic(file, true);
    }
    // The name is stored even when music is switched off, so getCurrentBGM() still gives the tune
    // of the current screen.
    storeString(keys::kCurrentBgm, file);
}

// An item chosen for use does not carry over into the next scene; 0 means that none is chosen.
void Util::clearDataForChangeScene() { setCurrentUseItemNo(0); }

// =================================================================================================
// Sprite sheets, pictures and the press bounce
// =================================================================================================

namespace {
// Shows a frame's picture on the sprite; its size stays that of the frame's rectangle.
void showFrame(eng::Sprite* sprite, const eng::SpriteFrame* frame) {
    sprite->setTexture(frame->getTexture());
    sprite->setTextureRect(frame->getRect(), frame->isRotated(), frame->getRect().size);
}
} // namespace

void Util::loadSpriteFrame(std::vector<std::string> sheets) {
    for (const std::string& sheet : sheets) eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
}

void Util::unloadSpriteFrame(std::vector<std::string> sheets) {
    eng::TextureCache::getInstance()->removeAllTextures();
    for (const std::string& sheet : sheets) eng::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
}

eng::Sprite* Util::createFrameSprite(const std::string& frameName, bool pressed) {
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frameName);
    // The pressed look is the same picture darkened by a grey tint, so no second picture is
    // needed. An unknown frame name is passed on to the caller as null.
    if (sprite && pressed) sprite->setColor(eng::Color3B(100, 100, 100));
    return sprite;
}

void Util::replaceSpriteImage(eng::Sprite* sprite, std::string file) {
    if (!sprite) return;
    eng::Sprite* picture = eng::Sprite::create(file);   // autoreleased: not kept
    // If the picture or its frame cannot be had, the sprite keeps what it shows.
    eng::SpriteFrame* frame = picture ? picture->getSpriteFrame() : nullptr;
    if (!frame) return;
    showFrame(sprite, frame);
}

void Util::replaceSpriteImageFromCache(eng::Sprite* sprite, std::string frameName) {
    if (!sprite) return;
    eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) return;
    showFrame(sprite, frame);
}

// Grows to 103 %, shrinks to 97 % and returns to the normal size, 0.1 seconds each and 0.3 in all.
// ScaleTo takes absolute sizes, so the button ends at 1.0 even if a press interrupts an earlier
// bounce.
eng::ActionInterval* Util::buttonScaleAction() {
    return eng::Sequence::create(eng::ScaleTo::create(0.1f, 1.03f), eng::ScaleTo::create(0.1f, 0.97f),
                                 eng::ScaleTo::create(0.1f, 1.0f));
}

// =================================================================================================
// Game-mode save state
// =================================================================================================

void Util::setRunHorse(int raceNo, std::vector<int> horseNos) {
    withDatabase(DbFile::User, [&](sqlite3* db) {
        // The index is stored from 1, because getRunHorse() skips rows with index 0 and sorts by
        // it. {7, 3} becomes (1, 7) and (2, 3). Rows are only added: without clearRunHorse()
        // first, a race would hold both line-ups.
        for (size_t i = 0; i < horseNos.size(); ++i) {
            writeOnce(db, "INSERT INTO run_horse (horse_index,race_no,horse_no) VALUES(?,?,?)",
                      {static_cast<int>(i) + 1, raceNo, horseNos[i]});
        }
    });
}

std::vector<int> Util::getRunHorse(int raceNo) {
    std::vector<int> horses;
    query(DbFile::User, "SELECT * FROM run_horse WHERE race_no=? ORDER BY horse_index", {raceNo},
          [&](sqlite3_stmt* s) {
              if (columnInt(s, 0) == 0) return;
              horses.push_back(columnInt(s, 2));
          });
    return horses;
}

void Util::clearRunHorse(int raceNo) { write("DELETE FROM run_horse WHERE race_no=?", {raceNo}); }

void Util::setKeibaPlayCount(int count) { setUserDefaultInt(keys::kKeibaPlayCount, count); }
int Util::getKeibaPlayCount() { return getUserDefaultInt(keys::kKeibaPlayCount); }

int Util::getCurrentWorkNo() { return settings()->getIntegerForKey(keys::kCurrentWork, 0); }

void Util::setCurrentWorkNo(int jobNo) {
    storeInt(keys::kCurrentWork, jobNo);
    // Taking a job also stamps its start time. Job 0 means no job and leaves the stored times
    // alone; getCurrentWorkRemainSec() tests the job number first for that reason.
    if (jobNo != 0) setWorkStartTime();
}

void Util::setWorkStartTime() { storeInt(keys::kWorkStartTime, getSystemCurrentTimeSec()); }

void Util::setWorkEndTime(int secondsFromNow) {
    // The end is stored as an absolute time, so the job goes on while the game is closed. An
    // extreme duration is held at INT_MAX.
    storeInt(keys::kWorkEndTime, cappedAdd(getSystemCurrentTimeSec(), secondsFromNow));
}

int Util::getCurrentWorkRemainSec() {
    // Without a job the stored end time is left over from an earlier one and must not be used.
    if (getCurrentWorkNo() == 0) return -1;
    int end = settings()->getIntegerForKey(keys::kWorkEndTime, -1);
    if (end == -1) return -1;
    // End 1000 and now 940 give 60 seconds left. Once the end has passed the result is zero or
    // negative, so callers should test for <= 0.
    return cappedDifference(end, getSystemCurrentTimeSec());
}

void Util::setForceWork(bool on) { storeBool(keys::kIsWifeForceWork, on); }
bool Util::isForceWork() { return settings()->getBoolForKey(keys::kIsWifeForceWork, false); }

void Util::setForceWorkEndTime(int secondsFromNow) {
    storeInt(keys::kWifeForceWorkEndTime, cappedAdd(getSystemCurrentTimeSec(), secondsFromNow));
}

// Does not look at isForceWork(): a stored end time is evaluated whether the switch is on or off.
// Without one the result is -1.
int Util::getForceWorkTimeRemainSec() {
    int end = settings()->getIntegerForKey(keys::kWifeForceWorkEndTime, -1);
    if (end == -1) return -1;
    return cappedDifference(end, getSystemCurrentTimeSec());
}

void Util::initKyabaData(int kyabaNo) {
    // -1 means that no row exists yet. An existing row, even at level 0, is left alone, so a
    // repeated call does not reset progress. The two setters below only update and have no effect
    // until this row exists.
    if (getKyabaManzokuLevel(kyabaNo) != -1) return;
    write("INSERT INTO user_kyaba_manzoku_rate (kyaba_no,rate,level) VALUES(?,0,0)", {kyabaNo});
}

void Util::setKyabaManzokuRate(int kyabaNo, int rate) {
    write("UPDATE user_kyaba_manzoku_rate SET rate=? WHERE kyaba_no=?", {rate, kyabaNo});
}

void Util::setKyabaManzokuLevel(int kyabaNo, int level) {
    write("UPDATE user_kyaba_manzoku_rate SET level=? WHERE kyaba_no=?", {level, kyabaNo});
}

// A missing row and a stored rate of 0 both give 0; to learn whether the row exists, ask
// getKyabaManzokuLevel().
int Util::getKyabaManzokuRate(int kyabaNo) {
    return readInt("SELECT rate FROM user_kyaba_manzoku_rate WHERE kyaba_no=?", {kyabaNo});
}

int Util::getKyabaManzokuLevel(int kyabaNo) {
    return readInt("SELECT level FROM user_kyaba_manzoku_rate WHERE kyaba_no=?", {kyabaNo}, -1);
}

void Util::setLastMistugiDate(int date) { setUserDefaultInt(keys::kLastMitsugiDate, date); }
int Util::getLastMistugiDate() { return getUserDefaultInt(keys::kLastMitsugiDate); }
void Util::setLastMistugiGirlNo(int kyabaNo) { setUserDefaultInt(keys::kLastMitsugiGirlNo, kyabaNo); }
int Util::getLastMistugiGirlNo() { return getUserDefaultInt(keys::kLastMitsugiGirlNo); }

void Util::setUserItem(int itemNo, int count) {
    if (getUserItemNum(itemNo) != 0)
        write("UPDATE user_item SET num=? WHERE item_no=?", {count, itemNo});
    else
        write("INSERT INTO user_item (item_no, num)  VALUES(?,?)", {itemNo, count});
}

int Util::getUserItemNum(int itemNo) {
    int count = 0;
    query(DbFile::User, "SELECT * FROM user_item WHERE item_no=?", {itemNo},
          [&](sqlite3_stmt* s) { count = columnInt(s, 2); });
    return count;
}

void Util::setCurrentUseItemNo(int itemNo) { storeInt(keys::kUseItemNo, itemNo); }
int Util::getCurrentUseItemNo() { return settings()->getIntegerForKey(keys::kUseItemNo, 0); }

bool Util::isSlotFeverDay() {
    int count = getActionCount();
    // A key that was never stored reads as 0, so there is no such day before this key is set.
    if (getUserDefaultInt("tutorial9") == 0) return false;
    if (!AppPlatform::isAdMovie()) return false;
    // Needed because 0 % 3 is 0 too. With it the day comes at action counts 3, 6, 9 and so on, and
    // not at the very start.
    if (count == 0) return false;
    return count % 3 == 0;
}

// =================================================================================================
// Server requests
// =================================================================================================

std::string Util::urlEncode(const std::string& value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // The bytes are taken as unsigned: std::isalnum() is undefined for negative values, and c >> 4
    // has to stay between 0 and 15 to index the digits. A space becomes "%20" and "中" becomes
    // "%E4%B8%AD".
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Builds a request and hands it to the client. The returned pointer carries no reference for the
// caller: whoever wants to look at it later has to retain it, as followKyabaRequest() does.
eng::HttpRequest* Util::sendRequest(const std::string& url, eng::HttpRequest::Type type, const std::string& body,
                                    const char* tag, eng::HttpResponseCallback callback, bool cookies,
                                    const eng::LifelineHandle& owner) {
    auto* request = new eng::HttpRequest();
    request->setUrl(url);
    request->setRequestType(type);
    request->setResponseCallback(std::move(callback));
    // For a GET the body is ignored; its parameters would have to be in the URL.
    if (type == eng::HttpRequest::Type::POST) request->setRequestData(body.data(), body.size());
    request->setTag(tag);
    request->setOwner(owner);
    eng::HttpClient* client = eng::HttpClient::getInstance();
    // Cookies are only ever switched on here. Passing false does not switch them off again after
    // an earlier request.
    if (cookies) client->enableCookies();
    client->send(request);
    // Gives up the reference from new.
    request->release();
    return request;
}

namespace {

// The path is appended directly and has to begin with a slash.
std::string gameServerUrl(const char* path) { return platform::AppConfig::current().gameServer() + path; }

// The three lines every reply of the cabaret and app-list queries starts with.
void logReply(eng::HttpResponse* response) {
    eng::log("http request completed");
    eng::HttpRequest* request = response->getHttpRequest();
    eng::log("url     :%s", request ? request->getUrl().c_str() : "");
    eng::log("tag     :%s", request ? request->getTag().c_str() : "");
}

// Reads a server number: optional blanks, an optional sign and at least one digit, whatever
// follows ignored; false when there is no number or it does not fit an int.
bool parseServerInt(const char* text, int* out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    // The sign is read and stepped over in one go; after it a digit has to follow, so "-" and "+
    // 5" are refused while "12abc" gives 12.
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The bound is one above INT_MAX so that "-2147483648" gets through; the range test after
        // the loop refuses the same digits without the minus. Checked at each digit, it also keeps
        // a long run of digits from overflowing 64 bits.
        if (value > static_cast<int64_t>(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// A string member holding a server number.
bool memberInt(const rapidjson::Value& object, const char* name, int* out) {
    if (!object.IsObject()) return false;
    auto it = object.FindMember(name);
    // The member has to be a JSON string: "5" is accepted, a bare 5 is not.
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    return parseServerInt(it->value.GetString(), out);
}

// A local time "%04d-%02d-%02d %02d:%02d:%02d" as broken-down fields (daylight saving unknown);
// false when the text does not start with six numbers in plausible ranges.
bool parseTimeText(const std::string& text, struct tm* out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // sscanf() ignores what follows the sixth number; a caller that wants nothing behind the time
    // has to check the length itself, as onServerTimeResponse() does.
    if (std::sscanf(text.c_str(), "%04d-%02d-%02d %02d:%02d:%02d", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    // The day is checked against 31 for any month: 2015-02-31 passes and is later carried over to
    // 3 March by the time conversion. Second 60 allows for a leap second.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    *out = t;
    return true;
}

} // namespace

// =================================================================================================
// Server-time check
// =================================================================================================

void Util::sendPlayTime() {
    int start = getPlayStartTime();
    int end = getPlayEndTime();
    // 0 means that a time was never stored; without both ends there is no duration to send.
    if (start == 0 || end == 0) return;
    eng::log("send play time");
    // Whole minutes, cut off: from 1000 to 1190 are 190 seconds, which gives 3. The difference is
    // formed in 64 bits.
    int64_t minutes = (static_cast<int64_t>(end) - static_cast<int64_t>(start)) / 60;
    std::string body = "uno=" + urlEncode(std::to_string(getUserNo())) +
                       "&m=" + urlEncode(std::to_string(minutes));
    sendRequest(platform::AppConfig::current().oldGameServer() + "/api/do_upload.php",
                eng::HttpRequest::Type::POST, body, "send score",
                [](eng::HttpClient*, eng::HttpResponse* response) {
                    eng::log("send play time reply: %s %d", response->isSucceed() ? "ok" : "failed",
                             static_cast<int>(response->getResponseCode()));
                },
                true);
}

void Util::checkServerTime() {
    sendRequest(gameServerUrl("/api/gettime.php"), eng::HttpRequest::Type::GET, "", "check time",
                &Util::onServerTimeResponse, false);
}

// Compares the server's time with the device's and stores the verdict. A failed connection counts
// as an error; a reply of "-1" or one that is not a time leaves the earlier verdict.
void Util::onServerTimeResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response || !response->isSucceed()) {
        eng::log("time check error : connection failed");
        setTimeError(true);
        return;
    }
    std::string text = response->getResponseDataString();
    if (text == "-1") return;

    // The whole reply must be one time (a line break after it is allowed).
    std::string trimmed = trim(text);
    struct tm server = {};
    // "YYYY-MM-DD hh:mm:ss" has exactly 19 characters. The length test refuses a page or message
    // that merely begins with a time.
    bool isTime = trimmed.size() == 19 && parseTimeText(trimmed, &server);
    time_t serverSeconds = isTime ? eng::clock::makeLocalTime(&server) : time_t(-1);
    if (serverSeconds == time_t(-1)) {
        eng::log("time check error : unexpected reply (%zu bytes)", text.size());
        return;   // the verdict stays as it was
    }
    eng::log("server gmttime=>%s", trimmed.c_str());

    struct tm deviceUtc = {};
    eng::clock::utcTime(eng::clock::now(), &deviceUtc);
    eng::log("device gmttime=>%04d-%02d-%02d %02d:%02d:%02d", deviceUtc.tm_year + 1900, deviceUtc.tm_mon + 1,
             deviceUtc.tm_mday, deviceUtc.tm_hour, deviceUtc.tm_min, deviceUtc.tm_sec);
    // The device's UTC fields are put through the same local-time conversion as the server's.
    // Neither result is the true moment, but both are off by the same zone shift, which drops out
    // of the difference.
    struct tm device = {};
    device.tm_year = deviceUtc.tm_year;
    device.tm_mon = deviceUtc.tm_mon;
    device.tm_mday = deviceUtc.tm_mday;
    device.tm_hour = deviceUtc.tm_hour;
    device.tm_min = deviceUtc.tm_min;
    device.tm_sec = deviceUtc.tm_sec;
    // The same "unknown" as in parseTimeText(), so both sides get the same daylight-saving
    // treatment.
    device.tm_isdst = -1;
    time_t deviceSeconds = eng::clock::makeLocalTime(&device);

    double difference = std::difftime(deviceSeconds, serverSeconds);
    // Kept within int before the cast, as converting a double outside the range is undefined. The
    // lower end is -2147483647 so that the sign can be turned on the next lines.
    double clamped = std::clamp(difference, -2147483647.0, 2147483647.0);
    int seconds = static_cast<int>(clamped);
    // The minutes are cut off: 659 seconds either way give 10 and pass, 660 give 11 and count as
    // an error.
    int minutes = static_cast<int>((seconds < 0 ? -seconds : seconds) / 60.0);
    if (minutes < 11) {
        setTimeError(false);
    } else {
        eng::log("Time ERROR!! past min %d", minutes);
        setTimeError(true);
    }
}

bool Util::isTimeError() { return settings()->getBoolForKey(keys::kIsTimeError, false); }
void Util::setTimeError(bool error) { storeBool(keys::kIsTimeError, error); }

// The stored time minus now, so zero or negative once that moment has passed; with nothing stored
// it is a large negative number.
int Util::getAdMovieRemainTime() { return cappedDifference(getAdMovieLastUpdateTime(), getSystemCurrentTimeSec()); }

void Util::setAdMovieLastUpdateTime(int seconds) {
    int now = getSystemCurrentTimeSec();
    // As in setLastUpdateTime(): below 1 stores now, otherwise a moment that many seconds ago.
    storeInt(keys::kLastAdMovieTime, seconds < 1 ? now : cappedDifference(now, seconds));
}

void Util::setOkusanWork() { storeInt(keys::kOkusanWorkTime, getSystemCurrentTimeSec()); }

bool Util::isOkusanWork() {
    int t = settings()->getIntegerForKey(keys::kOkusanWorkTime, 0);
    // True for less than 60 seconds after setOkusanWork(): 59 seconds later still true, at 60
    // false. A stored 0 means that it was never set.
    return t > 0 && static_cast<int64_t>(getSystemCurrentTimeSec()) - t < 60;
}

bool Util::isReview() { return settings()->getBoolForKey(keys::kIsReview, false); }
void Util::setReview(bool review) { storeBool(keys::kIsReview, review); }

// =================================================================================================
// Yesterday's cabaret results
// =================================================================================================

namespace {
// The requests of the running refresh, each also held here. One that only this list still holds is
// done: its reply was handled, or dropped when the client was shut down.
struct FollowedRequests : std::vector<eng::HttpRequest*> {
    ~FollowedRequests() {
        for (eng::HttpRequest* request : *this) request->release();
    }
};
FollowedRequests g_kyabaRequests;

void followKyabaRequest(eng::HttpRequest* request) {
    // The reference is taken right after sending, while the client still holds the request;
    // sendRequest() has already given up its own.
    request->retain();
    g_kyabaRequests.push_back(request);
}

// Drops the finished requests and returns how many are still under way. A count of 1 means that
// the list holds the last reference.
int kyabaRequestsDue() {
    auto done = [](eng::HttpRequest* request) {
        if (request->getReferenceCount() > 1) return false;
        request->release();
        return true;
    };
    // remove_if() tests each element once, so each finished request is released once; erase() then
    // drops the leftover places, whose pointers must not be used again.
    g_kyabaRequests.erase(std::remove_if(g_kyabaRequests.begin(), g_kyabaRequests.end(), done),
                          g_kyabaRequests.end());
    return static_cast<int>(g_kyabaRequests.size());
}

// The common part of both replies: logs, maintenance and parsing. True with the document and the
// results' date when the reply is a JSON object with a valid "date".
bool readYesterdayReply(eng::HttpResponse* response, rapidjson::Document* doc, int* date) {
    logReply(response);
    if (!response->isSucceed()) {
        eng::log("send kyaba score ret=> server error");
        return false;
    }
    std::string text = response->getResponseDataString();
    // The server answers with this bare text during maintenance. It is itself valid JSON, so it
    // has to be caught before the parse.
    if (text == "-999") {
        eng::log("send kyaba score ret=> server maintenance");
        return false;
    }
    eng::log("ret message => >>%s<<", text.c_str());
    doc->Parse(text.c_str(), text.size());
    if (doc->HasParseError()) {
        eng::log("parse error!!");
        return false;
    }
    // The object test comes first in the chain and also serves the caller: replyList() uses
    // FindMember(), which is allowed on objects only.
    if (!doc->IsObject() || !memberInt(*doc, "date", date)) {
        eng::log("yesterday data reply without a valid date: ignored");
        return false;
    }
    return true;
}

// The array member of a reply, or null when it is absent; *ok turns false when it is present but
// not an array.
const rapidjson::Value* replyList(const rapidjson::Document& doc, const char* name, bool* ok) {
    // An absent list gives null with *ok unchanged, which the callers treat as a reply without
    // rows; a member of another type gives null as well but marks the reply as malformed.
    auto it = doc.FindMember(name);
    if (it == doc.MemberEnd()) return nullptr;
    if (!it->value.IsArray()) {
        *ok = false;
        return nullptr;
    }
    return &it->value;
}
} // namespace

void Util::checkKyabaData() {
    int stored = getDateKyabaYesterdayNo1();
    int yesterday = getDateInteger(-1);
    // Both are dates in number form, such as 20150313, so >= means that the stored results are
    // recent enough. An empty table gives 0 and so leads to a refresh.
    if (stored >= yesterday) return;
    // Replies only add rows. A second refresh started before the first is answered would store the
    // results twice.
    if (kyabaRequestsDue() > 0) {
        eng::log("yesterday kyaba data refresh still running");
        return;
    }
    // The old rows are removed before the requests go out, so that replies add to empty tables. If
    // a request fails they stay empty, the stored date reads as 0 and the next call tries again.
    removeKyabaYesterdayNo1();
    removeKyabaYesterdatMitsugiInfo();
    getKyabaYesterdayNo1FromServer();
    getKyabaYesterdayMitsugiInfoFromSerer();
}

// Also clears finished requests from the list, as a side effect of counting.
int Util::getKyabaRepliesDue() { return kyabaRequestsDue(); }

void Util::getKyabaYesterdayNo1FromServer() {
    eng::log("check kyagaNo1 Data from server");
    followKyabaRequest(sendRequest(gameServerUrl("/api/kyaba_getYesterdayNo1.php"), eng::HttpRequest::Type::POST,
                                   "", "get yesterday no1", &Util::onYesterdayNo1Response, true));
}

void Util::getKyabaYesterdayMitsugiInfoFromSerer() {
    eng::log("check kyaga Mitsugi Data from server");
    std::string body = "uno=" + urlEncode(std::to_string(getUserNo()));
    followKyabaRequest(sendRequest(gameServerUrl("/api/kyaba_getYesterdayInfo.php"), eng::HttpRequest::Type::POST,
                                   body, "get yesterday no1", &Util::onYesterdayGiftInfoResponse, true));
}

void Util::onYesterdayNo1Response(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response) return;
    rapidjson::Document doc;
    int date = 0;
    if (!readYesterdayReply(response, &doc, &date)) return;

    struct Row {
        int level, kyabaNo, money;
    };
    // The rows are gathered first and stored only when the whole list was readable, so a malformed
    // entry cannot leave half a result in the save.
    std::vector<Row> rows;
    bool ok = true;
    if (const rapidjson::Value* list = replyList(doc, "no1_data", &ok)) {
        for (const auto& element : list->GetArray()) {
            Row row = {};
            if (!memberInt(element, "level", &row.level) || !memberInt(element, "girl_no", &row.kyabaNo) ||
                !memberInt(element, "money", &row.money)) {
                ok = false;
                break;
            }
            rows.push_back(row);
        }
    }
    if (!ok) {
        eng::log("yesterday no1 reply with a malformed no1_data: ignored");
        return;
    }
    // Ranking 1 is the value getKyabaYesterdayNo1() looks for, and the date is what
    // checkKyabaData() later compares. A reply without rows stores no date, so the data is asked
    // for again.
    for (const Row& row : rows) setKyabaYesterdayNo1(row.level, row.kyabaNo, row.money, date, 1);
}

void Util::onYesterdayGiftInfoResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response) return;
    rapidjson::Document doc;
    int date = 0;
    if (!readYesterdayReply(response, &doc, &date)) return;

    std::vector<std::pair<int, int>> rows;   // level, hostess
    bool ok = true;
    // The same rule as in onYesterdayNo1Response(): one bad entry discards the whole reply, and
    // nothing is written before the loop has finished.
    if (const rapidjson::Value* list = replyList(doc, "yesterday_info", &ok)) {
        for (const auto& element : list->GetArray()) {
            int level = 0, kyabaNo = 0;
            if (!memberInt(element, "level", &level) || !memberInt(element, "girl_no", &kyabaNo)) {
                ok = false;
                break;
            }
            rows.emplace_back(level, kyabaNo);
        }
    }
    if (!ok) {
        eng::log("yesterday info reply with a malformed yesterday_info: ignored");
        return;
    }
    for (const auto& row : rows) setKyabaYesterdayMitsugiInfo(date, row.first, row.second);
}

void Util::setKyabaYesterdayNo1(int level, int kyabaNo, int money, int date, int ranking) {
    write("INSERT INTO yesterday_kyaba_ranking (kyaba_no,level,money,date,ranking) VALUES(?,?,?,?,?)",
          {kyabaNo, level, money, date, ranking});
}

void Util::removeKyabaYesterdayNo1() { write("DELETE FROM yesterday_kyaba_ranking ", {}); }

int Util::getKyabaYesterdayNo1(int level) {
    // Gives 0 when no result is stored for the level, so callers have to treat 0 as "none".
    return readInt("SELECT kyaba_no FROM yesterday_kyaba_ranking WHERE level = ? AND ranking = 1", {level});
}

// One row is enough, because a refresh empties the table first and one reply gives its rows the
// same date. 0 when the table is empty.
int Util::getDateKyabaYesterdayNo1() { return readInt("SELECT date FROM yesterday_kyaba_ranking LIMIT 1"); }

void Util::setKyabaYesterdayMitsugiInfo(int date, int level, int kyabaNo) {
    write("INSERT INTO yesterday_kyaba (kyaba_no,level,date) VALUES(?,?,?)", {kyabaNo, level, date});
}

void Util::removeKyabaYesterdatMitsugiInfo() { write("DELETE FROM yesterday_kyaba ", {}); }

std::vector<int> Util::getKyabaYesterdayMitsugiInfo() {
    std::vector<int> hostesses;
    query(DbFile::User, "SELECT kyaba_no FROM yesterday_kyaba", {},
          [&](sqlite3_stmt* s) { hostesses.push_back(columnInt(s, 0)); });
    return hostesses;
}

// =================================================================================================
// Cross-promotion app list and download reward
// =================================================================================================

namespace {
struct PromotedApp {
    std::string appId, urlscheme, packagename, storeId;
};

// The value has to be an object, since FindMember() is not allowed on anything else;
// onAppListResponse() tests that first. The length is passed on, so a zero byte inside the text
// does not cut it.
bool stringMember(const rapidjson::Value& object, const char* name, std::string* out) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    out->assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// A missing key and a value of another type both give an empty text, so a damaged file cannot lead
// to a wrong conversion.
std::string mapText(const eng::ValueMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->second.getType() != eng::Value::Type::String) return std::string();
    return it->second.asString();
}
} // namespace

void Util::checkInstalledApp() {
    const platform::AppConfig& config = platform::AppConfig::current();
    std::string body = "&k=" + urlEncode(config.promoKey());
    sendRequest(config.promoServer() + "/getlist.php", eng::HttpRequest::Type::POST, body, "getlist",
                &Util::onAppListResponse, false);
}

// Compares the server's list with the packages found earlier, checks the rest on the device,
// stores the new list and may grant the reward. The reply is checked completely before a file is
// read or written.
void Util::onAppListResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response) return;
    logReply(response);
    eng::log("status  :%ld", response->getResponseCode());
    if (!response->isSucceed()) return;
    std::string text = response->getResponseDataString();
    // A bare -1 instead of a list: nothing is changed.
    if (text == "-1") return;

    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError()) {
        eng::log("parse error!!");
        return;
    }
    if (!doc.IsArray()) {
        eng::log("app list reply is not a list: ignored");
        return;
    }
    std::vector<PromotedApp> apps;
    for (const auto& element : doc.GetArray()) {
        PromotedApp app;
        if (!element.IsObject() || !stringMember(element, "appId", &app.appId) ||
            !stringMember(element, "urlscheme", &app.urlscheme) ||
            !stringMember(element, "packagename", &app.packagename) ||
            !stringMember(element, "storeId", &app.storeId)) {
            eng::log("app list reply with a malformed entry: ignored");
            return;
        }
        apps.push_back(std::move(app));
    }

    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string writable = files->getWritablePath();
    // Both stay empty when there is no reward file. An empty id cannot match below, as entries
    // without an id have been skipped by then.
    std::string rewardAppId;
    std::string rewardLimit;
    bool reward = false;
    std::string rewardPath = writable + "rewardInfo.svd";
    if (files->isFileExist(rewardPath)) {
        eng::ValueMap info = files->getValueMapFromFile(rewardPath);
        rewardAppId = mapText(info, "appId");
        rewardLimit = mapText(info, "limit");
    }

    // The package names that an earlier run found installed. Without the file the list is empty,
    // and each app is checked as if for the first time.
    std::vector<std::string> known;
    std::string listPath = writable + "applist.svd";
    if (!files->isFileExist(listPath)) {
        eng::log("applist.svd NG\n");
    } else {
        eng::ValueMap stored = files->getValueMapFromFile(listPath);
        auto it = stored.find("listArray");
        if (it != stored.end()) {
            for (const eng::Value& v : it->second.asValueVector()) {
                if (v.getType() == eng::Value::Type::String) known.push_back(v.asString());
            }
        }
        eng::log("applist.svd OK");
    }
    for (const std::string& name : known) eng::log("install list => %s", name.c_str());
    eng::log("data array size => %d", static_cast<int>(apps.size()));

    eng::ValueVector found;
    for (const PromotedApp& app : apps) {
        eng::log("%s,%s,%s,%s", app.appId.c_str(), app.urlscheme.c_str(), app.packagename.c_str(),
                 app.storeId.c_str());
        if (app.packagename.empty()) continue;
        // Found before: kept in the list without asking the device again. It skips the code below,
        // so the tag and the reward come only with the first discovery.
        if (std::find(known.begin(), known.end(), app.packagename) != known.end()) {
            found.push_back(eng::Value(app.packagename));
            continue;
        }
        if (!AppPlatform::isInstalledApp(app.packagename)) {
            eng::log("%s is not installed.", app.urlscheme.c_str());
            continue;
        }
        eng::log("%s is installed.", app.urlscheme.c_str());
        // Without an id the app is not added to the list, so it is checked again at the next
        // reply.
        if (app.appId.empty()) continue;
        platform::Platform::push().setTag("zolappTag" + app.appId, "1");
        found.push_back(eng::Value(app.packagename));
        // pastTimeCheck() is negative while the limit still lies ahead. An empty or unreadable
        // limit gives 0 and therefore no reward.
        if (app.appId == rewardAppId && pastTimeCheck(rewardLimit) < 0) reward = true;
    }

    eng::ValueMap list;
    // The new list replaces the old one whole, so a package that the server no longer names drops
    // out of it. found is empty after the move.
    list["listArray"] = eng::Value(std::move(found));
    if (!files->writeValueMapToFile(list, listPath)) eng::log("applist.svd could not be written");
    // Only the status bar takes a reward back; a reply can only grant one.
    if (reward) storeBool(keys::kIsReward, true);
}

// Seconds from the given local time until now: positive for the past, negative for the future. An
// empty or unreadable text gives 0, so callers that test for < 0 treat it as expired.
double Util::pastTimeCheck(std::string text) {
    if (text.empty()) return 0;
    struct tm moment = {};
    time_t seconds = parseTimeText(text, &moment) ? eng::clock::makeLocalTime(&moment) : time_t(-1);
    if (seconds == time_t(-1)) {
        eng::log("time text is not a time: %s", text.c_str());
        return 0;
    }
    return std::difftime(eng::clock::now(), seconds);
}

bool Util::isPushNotification() { return settings()->getBoolForKey(keys::kPushNotification, true); }

void Util::setPushNotification(bool on) {
    // The tag tells the push service about the choice; the stored switch is what
    // isPushNotification() reads back.
    platform::Platform::push().setTag("PushNotification", on ? "ON" : "OFF");
    storeBool(keys::kPushNotification, on);
}

int Util::getSnsPostRemainTime() {
    int t = settings()->getIntegerForKey(keys::kLastSnsPostTime, 0);
    // Seconds left of the hour after the last post: posted at 1000 and now 1600 give 4600 - 1600 =
    // 3000. After the hour the result is zero or negative, and it is 0 if nothing was ever posted.
    if (t > 0) return cappedDifference(static_cast<int64_t>(t) + 3600, getSystemCurrentTimeSec());
    return 0;
}

void Util::setSnsPostTime() { storeInt(keys::kLastSnsPostTime, getSystemCurrentTimeSec()); }

// =================================================================================================
// Start-up and resume
// =================================================================================================

void Util::initApp() {
    // Comes first because it creates the tables; the calls that follow can then count on a save
    // that is ready.
    init_db();
    init_rand();
    AppPlatform::initBannerAd();
    AppPlatform::initInterstitialAd();
    setOnlyButton(0);
}

void Util::init_db() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string writable = files->getWritablePath();
    eng::log("writable path %s", writable.c_str());

    // The packaged master data replaces the writable copy. The write goes to a temporary file that
    // is renamed into place, so a failed copy leaves the previous one whole.
    std::string packaged = files->fullPathForFilename("data.db");
    // A missing package file and one that cannot be read both end as empty data, and the test
    // below then keeps the old copy. An empty database is therefore not written over a good one.
    eng::Data bytes = packaged.empty() ? eng::Data() : files->getDataFromFile(packaged);
    eng::log("data size %lu", static_cast<unsigned long>(bytes.size()));
    if (bytes.empty()) {
        eng::log("packaged data.db could not be read: the previous copy stays");
    } else if (!files->writeDataToFile(bytes, writable + "data.db")) {
        eng::log("data.db could not be written: the previous copy stays");
    } else {
        eng::log("write data.db");
    }

    // The tables have to exist before app_resume(), which reads the player from user_status.
    // CREATE TABLE IF NOT EXISTS leaves the tables of an existing save alone.
    create_user_tables();
    app_resume();
}

void Util::app_resume() {
    // Before registration there is no uno to send, so no request goes out; initUserStatus() calls
    // this again once the player exists.
    if (getUserNo() == 0) return;
    checkServerTime();
    checkKyabaData();
}

void Util::initUserStatus(int uno, std::string uuid, std::string name) {
    eng::log("register uuid => %s", uuid.c_str());
    // The remaining columns stay NULL and read as 0 until their setters run. Those setters only
    // update, so this row has to be added before them.
    write("INSERT INTO user_status (uno,uuid,name) VALUES(?,?,?)", {uno, std::move(uuid), std::move(name)});
    // At the start of a new game app_resume() returned early for want of a player; now the time
    // check and the data refresh can run.
    app_resume();
}

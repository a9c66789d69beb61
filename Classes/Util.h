#pragma once
// Util: the game's static service class (never instantiated).
//
// Saved state: the save database "app.db" and the master database "data.db", both in the engine's
// writable path. Every accessor opens the file, runs its statement and closes it again within the
// call; readers return the value of the last row read, or their default (0, -1 or an empty text) when
// the file, the statement or the row is missing; a failed write step is logged as "sql error => %d".
// Nothing is reported to the caller and no handle outlives a call.
//
// Master-data loaders return records carrying one reference, not autoreleased: the caller releases
// every record it receives (lists included, element by element).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "KujiInfo.h"

struct sqlite3;
struct sqlite3_stmt;

class TalkData;
class WorkData;
class KyabaData;
class KyabaGoodsData;
class ItemData;
class OtoshimonoData;
class StoryData;
class HorseData;
class VisitorData;

class Util {
public:
    Util() = delete;

    // ---- Save database and integer-key store -------------------------------------------------
    static int open_user_db(sqlite3** db);   // writable path + "app.db"; SQLite result code
    static int open_data_db(sqlite3** db);   // writable path + "data.db" (read only)
    // Runs the eleven "CREATE TABLE IF NOT EXISTS" texts of the save database on one opening,
    // logging each success or failure; a failure does not stop the others.
    static void create_user_tables();

    static void setSendData(bool send);
    static bool isSendData();
    static int getUserNo();
    static std::string getUserID();
    static int getUserDefaultInt(std::string key);
    static bool isUserDefaultInt(std::string key);
    static void setUserDefaultInt(std::string key, int value);

    // ---- Player status and progress ----------------------------------------------------------
    static int getMoney();
    static void setMoney(int money);           // a negative value is ignored
    static int getGoldWing();
    static void setGoldWing(int goldWing);
    static int getSyakin();
    static void setSyakin(int syakin);
    static int getTotalReturnMoney();
    static void setTotalReturnMoney(int money);
    static int getLevel();
    static void setLevel(int level);
    static std::string getUserName();
    static void setUserName(std::string name);
    static int getActionCount();
    static void setActionCount(int count);
    static void doAction();
    static void resetAction();
    static int getHensaiDays();
    static void setHensaiDays(int days);
    static int getRenzokuHensai();
    static void setRenzokuHensai(int count);   // 0 also resets the streak bonus count
    static int getRenzokuHensaiBonusCount();
    static void setRenzokuHensaiBonusCount(int count);
    static int getClearCount();
    static void setClearCount(int count);      // a negative value is stored as 0
    static bool isClearLevel(int level);
    static bool isClear();
    static void setClearLevel(int level);
    static std::string getLifeLevelName(int level);
    static std::string getCurrentLifeLevelName();
    static int getReturnMoneyOfMonth(int level);
    static int getMissCount();
    static void setMissCount(int count);
    static int getLife();                      // the column does not exist: always 0
    static void setLife(int life);             // the column does not exist: changes nothing

    // ---- Current-scene id and tutorial button gate -------------------------------------------
    static void setCurrentScene(int id);
    static int getCurrentScene();
    static void setOnlyButton(int id);
    static bool isOnlyButton(int id);
    static int getAdMovieLastUpdateTime();

    // ---- Text, number, date and random helpers -----------------------------------------------
    static std::string trim(std::string text);
    static int strlen_utf8(const char* text);
    static void strReplace(std::string& text, const std::string& search, const std::string& replacement);
    static std::string formatNumber(int number);
    static void init_rand();
    static int getRand(int a, int b);
    static std::vector<std::string> getOneChara(std::string text);
    static int getDateInteger(int dayOffset);
    static int getSystemCurrentTimeSec();

    static int getPlayStartTime();
    static int getPlayEndTime();
    static void setPlayStartTime();
    static void setPlayEndTime();
    static int getLastUpdateTime();
    static int getRemainTime();
    static void setLastUpdateTime(int seconds);

    // The global engine behind getRand (default seed 5489 until init_rand).
    static std::mt19937& randomEngine();
    // Fixes the seed of the loaders' local shuffles; nullopt (the default) seeds each shuffle from
    // the device's random source.
    static void setShuffleSeedForTesting(std::optional<uint32_t> seed);

    // ---- Master-data loaders -----------------------------------------------------------------
    static VisitorData* getVisitorData(int level);
    static std::string getWifeTalk(int level);
    static std::vector<StoryData*> getStoryDataArray(int level);
    static std::vector<TalkData*> getTalkData(int target);
    static std::vector<HorseData*> getHorseDataArray(int race);
    static HorseData* getHorseData(int no);
    static std::vector<WorkData*> getWorkDataArray();
    static WorkData* getWorkData(int no);
    static WorkData* getWorkDataByLevel(int level);
    static std::vector<KyabaData*> getKyabaDataArray(int level);
    static KyabaData* getKyabaData(int no);
    static std::vector<KyabaGoodsData*> getKyabaGoodsDataArray(int level);
    static KyabaGoodsData* getKyabaGoodsData(int no);
    static std::vector<std::string> getKyabaTalk(int kyabaNo);
    static std::vector<std::string> getKyabaThanks(int kyabaNo, int thanksLevel);
    static ItemData* getItemData(int no);
    static std::vector<ItemData*> getItemDataArray(int kind);
    static std::vector<OtoshimonoData*> getOtoshimonoData(int area);
    static float getKeibaRate(int horseLevel);

    // ---- Lottery tickets and scratch-card stock ----------------------------------------------
    static void setKuji(int kujiNo);
    static std::map<int, std::vector<int>> getWaitKuji();
    static std::map<int, std::vector<KujiInfo>> getAllKuji();
    static std::map<int, std::vector<KujiInfo>> getAllKujiMonth(int month);
    static std::map<int, int> getKujiArray(int buyDate);
    static void initKujiStatus(int buyDate, int status);
    static void setKujiStatus(int buyDate, int kujiNo, int status);
    static bool isKuji(int buyDate, int kujiNo);
    static void setKujiHazure();
    static void clearScratchBuyNum(int date);
    static void setScratchBuyNum(int date, int num);
    static int getScratchBuyNum(int date);
    static void setScratchRemainNum(int count);
    static int getScratchRmainNum();

private:
    // ---- The one access routine every accessor goes through ----------------------------------
    struct SqlParam {
        SqlParam(int value) : isText(false), number(value) {}
        SqlParam(std::string value) : isText(true), text(std::move(value)) {}
        SqlParam(const char* value) : isText(true), text(value ? value : "") {}
        bool isText;
        int number = 0;
        std::string text;
    };
    using SqlParams = std::vector<SqlParam>;
    using RowReader = std::function<void(sqlite3_stmt*)>;
    enum class DbFile { User, Data };

    // Opens the file into a fresh handle, runs body with it when the open succeeded, closes the
    // handle on every path.
    static void bindParams(sqlite3_stmt* stmt, const SqlParams& params);
    static void withDatabase(DbFile file, const std::function<void(sqlite3*)>& body);
    // One statement on an open handle: prepare, bind, step while rows come (each row to onRow),
    // reset, finalize.
    static void readRows(sqlite3* db, const char* sql, const SqlParams& params, const RowReader& onRow);
    // One statement on an open handle, stepped once; logs successLog (when given) on success and
    // "sql error => %d" on a failed step. Returns the step's result code (or the prepare's).
    static int writeOnce(sqlite3* db, const char* sql, const SqlParams& params,
                         const char* successLog = nullptr);

    // An opening with one statement.
    static void query(DbFile file, const char* sql, const SqlParams& params, const RowReader& onRow);
    static void write(const char* sql, const SqlParams& params, const char* successLog = nullptr);
    static int readInt(const char* sql, const SqlParams& params = {}, int defaultValue = 0);
    // Master-data rows whose column 0 is not 0.
    static void loadRows(const char* sql, const SqlParams& params, const RowReader& onRow);

    static uint32_t shuffleSeed();
};

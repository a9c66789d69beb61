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
#include <initializer_list>
#include <string>
#include <vector>

#include "HttpRequest.h"
#include "core/KujiInfo.h"
#include "Lifeline.h"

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

namespace eng {
class ActionInterval;
class MenuItemSprite;
class Node;
class Ref;
class Scene;
class HttpClient;
class HttpResponse;
class Sprite;
} // namespace eng

class Util {
public:
    Util() = delete;

    // ---- Save database and integer-key store -------------------------------------------------
    // How long an access waits for the save while another program holds it locked (then it fails as busy).
    static constexpr int kSaveBusyWaitMs = 2000;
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
    // a + b for cash, gold wings and counts: summed in 64 bits, held between 0 and INT32_MAX.
    static int heldSum(int64_t a, int64_t b);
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
    // Reports the minutes between the stored start and end of play to the older game server.
    static void sendPlayTime();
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

    // ---- Sound switches and background music -------------------------------------------------
    static bool isBGM();                       // "bgm", default true
    static bool isSE();                        // "se", default true
    // Plays a sound effect when sound effects are on (buttons play "infl.mp3").
    static void playSE(const std::string& file);
    static void setBGM(bool on);               // starts or stops nothing by itself
    static void setSE(bool on);
    // Changes the music only when another file is wanted: stops the current track, then plays the
    // file looping when it is not empty and music is on; always records it as the current one.
    static void setBackgroundMusic(std::string file);
    static std::string getCurrentBGM();
    // Disarms the item armed for the current game (the navigation bar calls it before it moves).
    static void clearDataForChangeScene();

    // ---- Sprite sheets, pictures and the press bounce ----------------------------------------
    // Adds each sheet to the sprite-frame cache, in list order.
    static void loadSpriteFrame(std::vector<std::string> sheets);
    // Empties the whole texture cache, then removes each listed sheet's frames.
    static void unloadSpriteFrame(std::vector<std::string> sheets);
    // Gives the sprite the picture of an image file, or of a frame of the loaded sheets; a picture
    // that cannot be found leaves the sprite as it was.
    static void replaceSpriteImage(eng::Sprite* sprite, std::string file);
    static void replaceSpriteImageFromCache(eng::Sprite* sprite, std::string frameName);
    // A sprite of a cached frame; `pressed` darkens it to (100, 100, 100), the look of a button's pressed
    // image. A missing frame is logged and gives an empty sprite of zero size: never null, so a layout
    // that measures it still holds.
    static eng::Sprite* createFrameSprite(const std::string& frameName, bool pressed = false);
    // The same for a picture a screen leaves out when it is missing (a figure, an item that is then not
    // offered): null, logged, when the frame is not loaded.
    static eng::Sprite* findFrameSprite(const std::string& frameName, bool pressed = false);
    // A nine-slice picture of a cached frame (its content size is the size it is drawn at); a missing
    // frame, as above, gives an empty sprite of zero size.
    static eng::Node* createFrameNineSlice(const std::string& frameName);
    // An image button of a cached frame: the frame as its normal image, the darkened frame as its
    // pressed one (a missing frame: two empty images).
    static eng::MenuItemSprite* createFrameButton(const std::string& frameName,
                                                  const std::function<void(eng::Ref*)>& callback);
    // The badge "budge.png" on a button picture: its centre a quarter of its size inside the picture's
    // top-right corner. A null picture is skipped.
    static void addBadge(eng::Node* picture);
    // The number in the names of the bars' level art: 3 for house levels 1-2, 2 for 3-5, 4 for 6-8,
    // 1 for 9-10, and 2 for any other level.
    static int getLevelArtNumber(int level);
    // A new scene holding the screen's layer; null (logged with the screen's name) when the layer is
    // null because its init failed, so that no empty screen is ever shown: the director ignores a null
    // scene, a transition to one is null too.
    static eng::Scene* createSceneWith(eng::Node* layer, const char* screenName);
    // A new press bounce: scale to 1.03, 0.97 and 1.0, 0.1 s each.
    static eng::ActionInterval* buttonScaleAction();

    // ---- Game-mode save state ----------------------------------------------------------------
    static void setRunHorse(int raceNo, std::vector<int> horseNos);
    static std::vector<int> getRunHorse(int raceNo);
    static void clearRunHorse(int raceNo);
    static void setKeibaPlayCount(int count);
    static int getKeibaPlayCount();

    static int getCurrentWorkNo();             // 0 = no job
    static void setCurrentWorkNo(int jobNo);   // a job other than 0 also records its start time
    static void setWorkStartTime();
    static void setWorkEndTime(int secondsFromNow);
    static int getCurrentWorkRemainSec();      // -1 = no job; negative once the end has passed
    static void setForceWork(bool on);
    static bool isForceWork();
    static void setForceWorkEndTime(int secondsFromNow);
    static int getForceWorkTimeRemainSec();    // -1 = none stored

    static void initKyabaData(int kyabaNo);    // her satisfaction row, once
    static void setKyabaManzokuRate(int kyabaNo, int rate);
    static void setKyabaManzokuLevel(int kyabaNo, int level);
    static int getKyabaManzokuRate(int kyabaNo);    // 0 = no row
    static int getKyabaManzokuLevel(int kyabaNo);   // -1 = no row
    static void setLastMistugiDate(int date);
    static int getLastMistugiDate();
    static void setLastMistugiGirlNo(int kyabaNo);
    static int getLastMistugiGirlNo();

    static void setUserItem(int itemNo, int count);   // the complete new count
    static int getUserItemNum(int itemNo);
    static void setCurrentUseItemNo(int itemNo);      // 0 disarms
    static int getCurrentUseItemNo();

    static bool isSlotFeverDay();

    // ---- Server requests ---------------------------------------------------------------------
    // A form value percent-encoded (every byte but letters, digits and "-._~"); numbers are unchanged.
    static std::string urlEncode(const std::string& value);
    // Creates a request (a POST sends `body` as it is; a GET sends none), hands it to the engine's client
    // and lets it go: the client keeps it until its reply has been handled (or dropped when `owner` has
    // expired by then). Returns the request, still held by the client, for a sender that wants to follow it.
    static eng::HttpRequest* sendRequest(const std::string& url, eng::HttpRequest::Type type, const std::string& body,
                                         const char* tag, eng::HttpResponseCallback callback, bool cookies,
                                         const eng::LifelineHandle& owner = eng::LifelineHandle());
    // The signature ("sid") of a signed request: the lowercase hex SHA-256 of the signing constant followed
    // by the numbers in decimal. "" (logged) when no signing constant is configured or no digest could be
    // made: such a request is not sent. Neither the constant nor the signed text is logged.
    static std::string requestSignature(std::initializer_list<int> numbers);

    // ---- Server-time check -------------------------------------------------------------------
    static void checkServerTime();
    static void onServerTimeResponse(eng::HttpClient* client, eng::HttpResponse* response);
    static bool isTimeError();
    static void setTimeError(bool error);
    static int getAdMovieRemainTime();
    static void setAdMovieLastUpdateTime(int seconds);
    static void setOkusanWork();
    static bool isOkusanWork();
    static bool isReview();
    static void setReview(bool review);

    // ---- Yesterday's cabaret results ---------------------------------------------------------
    // Refetches both tables when the stored results are older than yesterday. A refresh whose
    // replies are still due blocks another one.
    static void checkKyabaData();
    static void getKyabaYesterdayNo1FromServer();
    static void getKyabaYesterdayMitsugiInfoFromSerer();
    static void onYesterdayNo1Response(eng::HttpClient* client, eng::HttpResponse* response);
    static void onYesterdayGiftInfoResponse(eng::HttpClient* client, eng::HttpResponse* response);
    static void setKyabaYesterdayNo1(int level, int kyabaNo, int money, int date, int ranking);
    static void removeKyabaYesterdayNo1();
    static int getKyabaYesterdayNo1(int level);       // 0 = none
    static int getDateKyabaYesterdayNo1();            // 0 = no data
    static void setKyabaYesterdayMitsugiInfo(int date, int level, int kyabaNo);
    static void removeKyabaYesterdatMitsugiInfo();
    static std::vector<int> getKyabaYesterdayMitsugiInfo();
    // Requests of the running refresh whose replies have been neither handled nor dropped (0 when
    // none runs).
    static int getKyabaRepliesDue();

    // ---- Cross-promotion app list and download reward ----------------------------------------
    static void checkInstalledApp();
    static void onAppListResponse(eng::HttpClient* client, eng::HttpResponse* response);
    // Seconds from a local time "%04d-%02d-%02d %02d:%02d:%02d" to now: positive once past;
    // 0 for an empty text or one that is not such a time.
    static double pastTimeCheck(std::string text);
    static bool isPushNotification();
    static void setPushNotification(bool on);
    static int getSnsPostRemainTime();
    static void setSnsPostTime();

    // ---- Start-up and resume -----------------------------------------------------------------
    static void initApp();
    static void init_db();
    static void app_resume();
    static void initUserStatus(int uno, std::string uuid, std::string name);
    // The new player's row with its starting level, cash, debt and gold wings in one write (a crash
    // leaves no half-made player), then the resume requests.
    static void registerPlayer(int uno, std::string uuid, std::string name, int level, int money, int syakin,
                               int goldWing);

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

#pragma once
// The server's SQLite file: players, apology gifts, yesterday's cabaret results, the promoted apps and the
// maintenance switch. One connection, used under a lock, so request threads and operator commands of the
// same process take turns; another process (an operator command while the server runs) waits for the file
// lock. Every statement binds its values.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class Store;

// One prepared statement on a Store, for use while the store's lock is held (Store::Lock).
class Statement {
public:
    Statement(Store& store, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return _stmt != nullptr; }
    Statement& bind(int index, int value);
    Statement& bind(int index, long long value);
    Statement& bind(int index, const std::string& value);
    Statement& bindNull(int index);
    // True while a row is there; false at the end or on an error (then failed() is true, logged).
    bool step();
    bool failed() const { return _failed; }
    // Runs a statement that returns no rows; false on an error.
    bool run();

    int columnInt(int column) const;
    long long columnInt64(int column) const;
    std::string columnText(int column) const;
    bool columnIsNull(int column) const;

private:
    Store& _store;
    sqlite3_stmt* _stmt = nullptr;
    bool _failed = false;
};

struct Owabi {
    int owabiNo = 0;
    std::string title;
    std::string message;
    int addPoint = 0;
};

struct YesterdayNo1 {
    int level = 0;
    int girlNo = 0;
    int money = 0;
};

struct YesterdayGift {
    int level = 0;
    int girlNo = 0;
};

// One player's sum of gifts to a hostess, with the place it gives (1 + the players with a larger sum).
struct KyabaStanding {
    int uno = 0;
    std::string name;
    long long money = 0;
    int rank = 0;
};

struct PromoApp {
    std::string appId;
    std::string urlScheme;
    std::string packageName;
    std::string storeId;
};

// One repayment day of a player, as the game reported it.
struct HistoryRecord {
    int uno = 0;
    int money = 0, level = 0, repaid = 0, debt = 0, clears = 0, wings = 0, paid = 0;
};

class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating when missing) the file and its tables; false with a reason.
    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return _db != nullptr; }
    void close();

    // Held around every use of the connection, Statement included. The data operations below take it
    // themselves.
    using Lock = std::unique_lock<std::recursive_mutex>;
    Lock lock() { return Lock(_mutex); }
    sqlite3* handle() { return _db; }
    // Runs SQL text without values (table creation); false with a log line.
    bool execute(const char* sql);
    // Runs body as one transaction under the lock (BEGIN IMMEDIATE, so another process's writer waits
    // too): committed when body gives true, rolled back otherwise. False when body or the commit failed.
    // Transactions do not nest.
    bool transaction(const std::function<bool()>& body);

    // Players. createUser gives the number of the player with this install id, made on first sight
    // (the name is updated when it comes again); 0 on failure.
    int createUser(const std::string& uuid, const std::string& name, const std::string& os);
    // 1 renamed, 0 no such player, -1 failure.
    int renameUser(int uno, const std::string& name);
    std::string userName(int uno);   // "" when there is none
    bool hasUser(int uno);
    int userCount();

    // The maintenance switch kept in the file (operators turn it on and off while the server runs).
    bool maintenance();
    bool setMaintenance(bool on);

    // Apology gifts; uno 0 means every player. addOwabi gives the gift's number, 0 on failure.
    int addOwabi(const std::string& title, const std::string& message, int addPoint, int uno);
    // The gifts this player has not acknowledged yet, oldest first.
    std::vector<Owabi> pendingOwabi(int uno);
    // 1 marked (or already marked), 0 no such gift for this player, -1 failure.
    int markOwabiDelivered(int uno, int owabiNo);

    // Yesterday's cabaret results, by day (yyyymmdd). A club's No.1 is replaced when set again.
    bool setYesterdayNo1(int date, int level, int girlNo, int money);
    std::vector<YesterdayNo1> yesterdayNo1(int date);
    bool addYesterdayGift(int date, int uno, int level, int girlNo);
    std::vector<YesterdayGift> yesterdayGifts(int date, int uno);

    // Repayment histories: one record a repayment day; a player's, oldest first.
    bool addHistory(const HistoryRecord& record);
    std::vector<HistoryRecord> histories(int uno);

    // The cabaret's gift uploads, by server day. A day's No.1 of a club is the hostess with the largest sum
    // that day, unless an operator set one (setYesterdayNo1); a player's gifts of a day are the hostesses
    // of the uploads and of the operator's entries.
    bool addKyabaGift(int date, int uno, int level, int girlNo, int score);
    // The registered players who gave the hostess something, largest sum first (date 0: all days).
    std::vector<KyabaStanding> kyabaStandings(int level, int girlNo, int date);

    // The apps the cross-promotion list offers; an app id given again replaces its entry.
    bool addPromoApp(const PromoApp& app);
    std::vector<PromoApp> promoApps();

private:
    std::recursive_mutex _mutex;
    sqlite3* _db = nullptr;
};

} // namespace gameserver

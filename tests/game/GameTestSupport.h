#pragma once
// Shared fixtures of the game suite: a fresh writable path per test (save database, master database
// and settings all live there), raw SQL access to build fixtures and look at what Util wrote, and the
// clock seam.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <string>
#include <vector>

#include "Clock.h"
#include "FileUtils.h"
#include "Log.h"
#include "TempDir.h"
#include "UserDefault.h"
#include "core/Util.h"

namespace game_test {

// Runs SQL on a database file; fails the test on error.
inline void execSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

// Every row of a query, each column as text ("NULL" for NULL).
inline std::vector<std::vector<std::string>> selectRows(const std::string& path, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const unsigned char* t = sqlite3_column_text(stmt, i);
                    row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
                }
                rows.push_back(row);
            }
        } else {
            ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// Unix seconds of a UTC wall time.
inline int64_t utcSeconds(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

// A fresh writable path with the settings store pointed at it; the wall clock is a manual clock
// (UTC) that tests move.
class WritablePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->setWritablePath(dir.path());
        eng::UserDefault::getInstance()->reload();
        eng::clock::setTimeZone("UTC");
        clock.setSeconds(utcSeconds(2024, 3, 1));
        eng::clock::setWallClock(&clock);
    }
    void TearDown() override {
        eng::clock::setWallClock(nullptr);
        eng::clock::setTimeZone("");
        Util::setShuffleSeedForTesting(std::nullopt);
        eng::FileUtils::getInstance()->reset();
        eng::UserDefault::getInstance()->reload();
    }

    std::string savePath() const { return dir.file("app.db"); }
    std::string dataPath() const { return dir.file("data.db"); }

    testing_support::TempDir dir;
    eng::ManualClock clock;
    eng::LogCapture logs;
};

// The writable path with the eleven save tables created.
class SaveDbTest : public WritablePathTest {
protected:
    void SetUp() override {
        WritablePathTest::SetUp();
        Util::create_user_tables();
    }
    void insertPlayer(int uno = 7, const std::string& name = "阿明") {
        execSql(savePath(), "INSERT INTO user_status (uno,uuid,name) VALUES(" + std::to_string(uno) +
                                ",'device-1','" + name + "')");
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) const { return selectRows(savePath(), sql); }
};

// Number of open file descriptors of this process (to see that no database handle stays open).
int openDescriptorCount();

} // namespace game_test

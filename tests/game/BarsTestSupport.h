#pragma once
// Fixture of the status-bar, navigation-bar and neighbouring-screen suites: the harness on one of the
// two screen heights (the test parameter, in frame pixels), the recording platform and audio, a manual
// wall clock at noon UTC on 2024-03-10, the shared sprite sheets, the save tables with one player,
// and the packaged master data.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "AudioRecording.h"
#include "Clock.h"
#include "Director.h"
#include "Harness.h"
#include "Layer.h"
#include "Recording.h"
#include "Scene.h"
#include "SpriteFrameCache.h"
#include "UserDefault.h"
#include "core/Util.h"

namespace bars_test {

constexpr int kHostTag = 500;
constexpr int kBarTag = 100;
constexpr int kFooterTag = 101;
constexpr int kToday = 20240310;
constexpr int kYesterday = 20240309;

inline void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

class BarsTest : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override {
        eng::clock::setTimeZone("UTC");
        struct tm noon = {};
        noon.tm_year = 2024 - 1900;
        noon.tm_mon = 2;
        noon.tm_mday = 10;
        noon.tm_hour = 12;
        clock.setSeconds(static_cast<int64_t>(timegm(&noon)));
        eng::clock::setWallClock(&clock);
        for (const char* sheet : {"parts1.plist", "parts2.plist", "parts3.plist", "oyaji1.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
        std::filesystem::copy_file(std::string(DEBTGAME_RESOURCES_DIR) + "/data.db",
                                   harness.writablePath() + "/data.db",
                                   std::filesystem::copy_options::overwrite_existing);
        Util::create_user_tables();
        runSql(harness.writablePath() + "/app.db",
               "INSERT INTO user_status (uno,uuid,name,money,syakin,level,action_count,miss_count,gold_wing,"
               "renzoku_hensai,hensai_days,clear_count,total_return_money) "
               "VALUES(7,'device-1','阿明',15000,50000,5,0,0,1,0,7,0,0)");
        Util::setCurrentScene(4);
        // The daily card was scratched today: no card unless a test says otherwise.
        store()->setIntegerForKey("last_scratch_day", kToday);
    }
    void TearDown() override {
        eng::clock::setWallClock(nullptr);
        eng::clock::setTimeZone("");
    }

    static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }
    float winHeight() const { return eng::Director::getInstance()->getWinSize().height; }

    // A screen of one full-window layer at the origin (tagged kHostTag), not yet running.
    eng::Scene* makeScreen() {
        eng::Scene* scene = eng::Scene::create();
        host = eng::Layer::create();
        scene->addChild(host, 0, kHostTag);
        return scene;
    }

    testing_support::Harness harness{640, GetParam()};
    platform::ScopedRecordingPlatform platform;
    eng::ScopedAudioRecorder audio;
    eng::ManualClock clock;
    eng::Layer* host = nullptr;
};

} // namespace bars_test

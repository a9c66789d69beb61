// Fixture of the story, album and work screens: the neighbours' fixture (both heights, a player at
// house level 5 with 15000 in cash, noon on 2024-03-10 UTC, the shared sheets, the packaged master
// data) plus the sheets these screens use, master-data rows of the test's own, and a loopback game
// server whose time reply the test chooses.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "AppConfig.h"
#include "Gate.h"
#include "Label.h"
#include "LoopbackServer.h"
#include "NeighboursFixture.h"
#include "Scale9Sprite.h"
#include "SpriteFrameCache.h"
#include "core/UtilKeys.h"
#include "home/AlbumScene.h"
#include "home/StoryScene.h"
#include "home/WorkScene.h"
#include "kit/ModalLayer.h"

class StoryWorkTest : public NeighboursTest {
protected:
    void SetUp() override {
        NeighboursTest::SetUp();
        for (const char* sheet : {"pre_parts.plist", "parts4.plist", "parts5.plist", "ending1.plist", "items1.plist"})
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
    }

    std::string dataPath() const { return harness.writablePath() + "/data.db"; }
    std::string savePath() const { return harness.writablePath() + "/app.db"; }
    void dataSql(const std::string& sql) { bars_test::runSql(dataPath(), sql); }
    void saveSql(const std::string& sql) { bars_test::runSql(savePath(), sql); }

    // Steps past a fade of `seconds` and a frame more, so that the next screen is the running one.
    void pastFade(double seconds) { harness.advance(seconds + 0.05); }
    std::string runningName() const {
        eng::Scene* scene = harness.scene();
        if (!scene) return "";
        if (scene->getChildren().empty()) return scene->getDescription();
        return scene->getChildren()[0]->getDescription();
    }
    static std::string resourceOf(const eng::Node* node) {
        if (auto* sprite = dynamic_cast<const eng::Sprite*>(node)) return sprite->getResourceName();
        if (auto* slices = dynamic_cast<const eng::Scale9Sprite*>(node)) return slices->getResourceName();
        return "";
    }
    // The item tagged `item` of the menu at the tag path.
    bool tapItem(std::initializer_list<int> menuPath, int item = 1) {
        eng::Node* menu = harness.find(menuPath);
        return menu && harness.tap(menu->getChildByTag(item));
    }
    MessageLayer* messageWindowIn(const eng::Node* parent) const {
        if (!parent) return nullptr;
        for (eng::Node* child : parent->getChildren())
            if (auto* window = dynamic_cast<MessageLayer*>(child)) return window;
        return nullptr;
    }
};

class WorkTest : public StoryWorkTest {
protected:
    void SetUp() override {
        StoryWorkTest::SetUp();
        ASSERT_TRUE(server.ok());
        platform::AppConfig config;
        config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
        platform::AppConfig::setCurrent(config);
        server.get("/api/gettime.php", [this](const testing_support::LoopbackRequest&, testing_support::LoopbackReply& r) {
            std::shared_ptr<testing_support::Gate> gate;
            {
                std::lock_guard<std::mutex> lock(replyMutex);
                gate = held;
            }
            if (gate) gate->pass();
            std::lock_guard<std::mutex> lock(replyMutex);
            r.status = replyStatus;
            r.body = replyBody;
        });
        agreeWithDevice(0);
        Util::setCurrentScene(scene_id::kWork);
        // Tutorial steps of the screen seen, unless a test says otherwise.
        for (const char* step : {keys::kTutorial15, keys::kTutorial19, keys::kTutorial20, keys::kTutorial30})
            Util::setUserDefaultInt(step, 1);
        dataSql("DELETE FROM work_data; DELETE FROM item_data;"
                "INSERT INTO work_data VALUES(1, '發傳單', 1, 30, 500);"
                "INSERT INTO work_data VALUES(5, '工廠作業員', 5, 30, 3000);"
                "INSERT INTO work_data VALUES(6, '保母', 6, 60, 4000);"
                "INSERT INTO work_data VALUES(9, '秘書', 9, 120, 9000);"
                "INSERT INTO work_data VALUES(10, '董事', 10, 180, 20000);"
                "INSERT INTO item_data VALUES(5, '加倍券', '打工報酬/變成兩倍。');");
    }
    void TearDown() override {
        stopHolding();
        platform::AppConfig::setCurrent(platform::AppConfig());
        StoryWorkTest::TearDown();
    }

    // The server's next time replies: the device's UTC time minus `deviceAheadSeconds`.
    void agreeWithDevice(int deviceAheadSeconds) {
        const time_t t = static_cast<time_t>(clock.nowMicros() / 1000000 - deviceAheadSeconds);
        struct tm utc = {};
        gmtime_r(&t, &utc);
        char text[80];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        reply(text);
    }
    void reply(const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> lock(replyMutex);
        replyBody = body;
        replyStatus = status;
    }

    // The next time replies wait until the returned gate is released, so that what a test does before a
    // reply arrives does not depend on how fast the loopback answers.
    testing_support::Gate& holdReplies() {
        std::lock_guard<std::mutex> lock(replyMutex);
        held = std::make_shared<testing_support::Gate>();
        return *held;
    }
    void stopHolding() {
        std::lock_guard<std::mutex> lock(replyMutex);
        if (held) held->release();
        held.reset();
    }

    // Opens the work screen and delivers its time check.
    WorkScene* openWork() {
        harness.run(WorkScene::createScene());
        EXPECT_TRUE(harness.pumpHttp());
        harness.step();
        return runningLayer<WorkScene>();
    }
    void startJob(int no, int secondsLeft) {
        Util::setCurrentWorkNo(no);
        Util::setWorkEndTime(secondsLeft);
    }
    eng::Node* background() const { return harness.find({-1, WorkScene::kTagBackground}); }
    eng::Node* onBackground(int tag) const { return harness.find({-1, WorkScene::kTagBackground, tag}); }
    std::string labelOn(int tag) const { return Harness::labelText(onBackground(tag)); }
    eng::Node* popupWindow() const {
        return harness.find({-1, WorkScene::kTagBackground, WorkScene::kTagModal, WorkScene::kTagWindow});
    }
    std::string popupText() const {
        eng::Node* window = popupWindow();
        return window ? Harness::labelText(window->getChildByTag(WorkScene::kTagPopupText)) : "";
    }
    eng::Node* bar() const {
        return harness.find({-1, WorkScene::kTagBackground, WorkScene::kTagGaugeFrame, WorkScene::kTagGaugeBar});
    }
    float frameWidth() const { return onBackground(WorkScene::kTagGaugeFrame)->getContentSize().width; }
    bool timeError() const { return Util::isTimeError(); }

    std::mutex replyMutex;
    std::shared_ptr<testing_support::Gate> held;
    std::string replyBody;
    int replyStatus = 200;
    testing_support::LoopbackServer server;   // last: it stops before the reply it serves goes
};

#pragma once
// Fixture of the cabaret screens: the bars' fixture (both frame heights, recording platform and audio,
// the player 7 at house level 5 with 15000 in cash) with the cabaret's own master data, a loopback game
// server with the signing constant configured, and helpers that find the screens' nodes by tag.
//
// Master data: club 1 has hostesses 1 to 5 and gifts 1 to 9 (gift n costs n x 1000, gift 9 100000);
// club 2 has hostess 6 and gifts 10 to 18; club 3 hostess 7 (whose reward item 999 is missing). Hostess 1
// likes gifts 1, 2 and 3, gives item 101 and has five talk lines and one thank-you line per level; hostess
// 2 has neither talk nor thanks. Yesterday's No.1 of club 1 is hostess 3. Every tutorial step of the
// cabaret is done unless a test clears it.
#include <string>
#include <vector>

#include "AppConfig.h"
#include "CabaretMasterData.h"
#include "BarsTestSupport.h"
#include "FileUtils.h"
#include "Harness.h"
#include "HttpClient.h"
#include "Label.h"
#include "Log.h"
#include "LoopbackServer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "cabaret/KyabaFloorScene.h"
#include "cabaret/KyabaRankingScene.h"
#include "cabaret/KyabaScene.h"
#include "core/ItemData.h"
#include "core/KyabaData.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

namespace cabaret_test {

constexpr const char* kSigningKey = "0123456789abcdef";
constexpr const char* kDigest = "d1e2a3d4b5e6e7f8";

class CabaretTest : public bars_test::BarsTest {
protected:
    void SetUp() override {
        BarsTest::SetUp();
        for (const char* sheet : {"parts4.plist", "parts5.plist", "items1.plist", "pre_parts.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
        bars_test::runSql(harness.writablePath() + "/data.db", cabaretMasterData());
        // Yesterday's results are stored already: no refresh is asked for.
        Util::setKyabaYesterdayNo1(1, 3, 50000, bars_test::kYesterday, 1);
        Util::setCurrentScene(scene_id::kKyaba);
        for (const char* key : {keys::kTutorial10, keys::kTutorial11, keys::kTutorial12, keys::kTutorial14,
                                keys::kTutorial26, keys::kTutorial27, keys::kTutorial32}) {
            Util::setUserDefaultInt(key, 1);
        }
        ASSERT_TRUE(server.ok());
        server.post("/api/kyaba_money_upload.php", "1");
        platform::AppConfig config;
        config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
        config.set("DEBTGAME_SIGNING_KEY", kSigningKey);
        platform::AppConfig::setCurrent(config);
        platform.java().setResult("createSha256", std::string(kDigest));
    }
    void TearDown() override {
        eng::HttpClient::destroyInstance();
        platform::AppConfig::setCurrent(platform::AppConfig());
        BarsTest::TearDown();
    }

    // ---- screens
    template <typename T>
    T* running() {
        eng::Scene* scene = harness.scene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(scene->getChildren()[0]);
    }
    KyabaScene* openEntrance() {
        harness.run(KyabaScene::createScene());
        return running<KyabaScene>();
    }
    // The club's list, reached by its signboard (after the 0.3 s bounce).
    KyabaScene* openList(int club) {
        KyabaScene* screen = openEntrance();
        EXPECT_TRUE(harness.tap(board(club)));
        harness.advance(0.35);
        return screen;
    }
    KyabaFloorScene* openFloor(int kyabaNo) {
        store()->setIntegerForKey(keys::kKyabaNo, kyabaNo);
        harness.run(KyabaFloorScene::createScene());
        return running<KyabaFloorScene>();
    }

    // ---- nodes
    eng::Node* node(std::initializer_list<int> path) {
        std::vector<int> full(path);
        eng::Scene* scene = harness.scene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return testing_support::Harness::find(scene->getChildren()[0], full);
    }
    eng::Node* bg() { return node({KyabaScene::kTagBackground}); }
    eng::MenuItemSprite* board(int club) {
        return dynamic_cast<eng::MenuItemSprite*>(node({KyabaScene::kTagBackground, KyabaScene::kTagSignboards, club}));
    }
    eng::Node* popupPanel() { return node({KyabaScene::kTagPopup, KyabaScene::kTagPanel}); }
    eng::MenuItem* popupButton(int tag) {
        return dynamic_cast<eng::MenuItem*>(
            node({KyabaScene::kTagPopup, KyabaScene::kTagPanel, KyabaScene::kTagPopupMenu, tag}));
    }
    std::vector<std::string> texts(eng::Node* root) { return testing_support::Harness::allLabelTexts(root); }
    bool hasText(eng::Node* root, const std::string& text) {
        for (const std::string& t : texts(root)) {
            if (t == text) return true;
        }
        return false;
    }
    int effects(const std::string& file) {
        int n = 0;
        for (const auto& call : audio->calls()) n += call.name == "playEffect" && call.file == file;
        return n;
    }

    testing_support::LoopbackServer server;
    eng::LogCapture logs;
};

} // namespace cabaret_test

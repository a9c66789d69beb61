// A scripted headless run through the cabaret, by the tag paths a script writer reads off a dump: a club,
// a hostess's profile, the designation, the floor, a gift with its thanks, the ranking and the way back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../game/BarsTestSupport.h"
#include "../game/cabaret/CabaretMasterData.h"
#include "AppConfig.h"
#include "Director.h"
#include "FileUtils.h"
#include "Harness.h"
#include "Image.h"
#include "LoopbackServer.h"
#include "Recording.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "SoftwareRenderer.h"
#include "SpriteFrameCache.h"
#include "UserDefault.h"
#include "cabaret/KyabaScene.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

namespace {

using bars_test::runSql;

// Fixture for a player in the cabaret with a local game server. SetUp() prepares the save, the
// server replies and the configuration, and starts the scene last, so that the scene finds all of
// it in place.
class CabaretScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sheet : {"parts1.plist", "parts2.plist", "parts3.plist", "parts4.plist", "parts5.plist",
                                  "items1.plist", "oyaji1.plist", "pre_parts.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
        // The master data is changed below, so the test works on a copy in the writable folder and
        // leaves the resource file as it is.
        std::filesystem::copy_file(std::string(DEBTGAME_RESOURCES_DIR) + "/data.db", h.writablePath() + "/data.db",
                                   std::filesystem::copy_options::overwrite_existing);
        runSql(h.writablePath() + "/data.db", cabaret_test::cabaretMasterData());
        // The tables must exist before the player's row is inserted. The 15000 in cash and the
        // action count of 0 are the starting points for the checks at the end of the test.
        Util::create_user_tables();
        runSql(h.writablePath() + "/app.db",
               "INSERT INTO user_status (uno,uuid,name,money,syakin,level,action_count,miss_count,gold_wing,"
               "renzoku_hensai,hensai_days,clear_count,total_return_money) "
               "VALUES(7,'device-1','阿明',15000,50000,5,0,0,1,0,7,0,0)");
        // Marks these tutorial steps as seen, so that no tutorial window catches the script's
        // taps.
        for (const char* key : {keys::kTutorial10, keys::kTutorial11, keys::kTutorial12, keys::kTutorial14,
                                keys::kTutorial26, keys::kTutorial27, keys::kTutorial32}) {
            Util::setUserDefaultInt(key, 1);
        }
        // Today's date makes the daily scratch card count as done, which keeps its event out of
        // the run.
        eng::UserDefault::getInstance()->setIntegerForKey("last_scratch_day", Util::getDateInteger(0));
        Util::setKyabaYesterdayNo1(1, 3, 50000, Util::getDateInteger(-1), 1);
        Util::setCurrentScene(scene_id::kKyaba);
        ASSERT_TRUE(server.ok());
        server.post("/api/kyaba_money_upload.php", "1");
        // A fixed reply: the rank and money shown at the end come from here, not from what the
        // gift uploaded.
        server.post("/api/kyaba_getRanking.php", R"({"uno":"7","rank":"1","money":"2000"})");
        platform::AppConfig config;
        config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
        config.set("DEBTGAME_SIGNING_KEY", "0123456789abcdef");
        platform::AppConfig::setCurrent(config);
        // Scripts the hash, so the sid in the uploaded body is the predictable "cafe" whatever
        // text is hashed.
        rec.java().setResult("createSha256", std::string("cafe"));
        eng::Director::getInstance()->runWithScene(KyabaScene::createScene());
    }
    // The current configuration outlives the fixture. Resetting it keeps a later test from using
    // the address of a server that is gone.
    void TearDown() override { platform::AppConfig::setCurrent(platform::AppConfig()); }

    bool run(const std::string& text, std::string& error) {
        std::vector<desktop::ScriptStep> steps;
        std::vector<std::string> errors;
        // A script that does not parse runs no step at all, and only its first error is reported.
        if (!desktop::parseScript(text, steps, errors)) {
            error = errors.empty() ? "?" : errors[0];
            return false;
        }
        // Each call gets a new runner, but out is shared, so the output of several runs in one
        // test would add up.
        desktop::ScriptRunner runner(renderer, out);
        return runner.run(steps, error);
    }

    // Members are destroyed in reverse order after TearDown(), so the harness outlives the
    // recording platform, the server and the renderer. Its width of 640 is also the screenshot
    // width expected below.
    testing_support::Harness h{640, 1136};
    platform::ScopedRecordingPlatform rec;
    testing_support::LoopbackServer server;
    eng::SoftwareRenderer renderer;
    std::ostringstream out;
};

TEST_F(CabaretScriptTest, AScriptVisitsAHostessGivesAGiftAndSeesTheRanking) {
    const std::string shot = h.writablePath() + "/thanks.png";
    std::string error;
    ASSERT_TRUE(
        run("wait 0.5\n"
            "# club 1, its first hostess, her profile's designate button\n"
            "tap-node -1/1/2/1\n"
            "wait 0.4\n"
            "tap-node -1/1/20/1\n"
            "wait 0.6\n"
            "tap-node -1/9/4/5/1\n"
            "wait 3.2\n"
            "# the floor: she walks up and greets; the gift menu, her second favourite, yes\n"
            "wait 3.2\n"
            "tap-node -1/1/12/1\n"
            "wait 0.6\n"
            "tap-node -1/1/2/3/4/2\n"
            "wait 0.6\n"
            "tap-node -1/1/19/3/4/1\n"
            "wait 4\n"
            "screenshot " +
                shot +
                "\n"
                "# back to the entrance, club 1's ranking of her\n"
                "tap-node -1/1/17/1\n"
                "wait 2.7\n"
                "tap-node -1/1/2/1\n"
                "wait 0.4\n"
                "tap-node -1/1/22/1\n"
                "wait 0.4\n"
                "tap-node -1/1/2/1\n"
                "wait 0.5\n"
                "dump\n",
            error))
        << error;
    // The gift costs 2000: 15000 - 2000 = 13000. The same 2000 is the score in the upload.
    EXPECT_EQ(Util::getMoney(), 13000);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 20);
    EXPECT_EQ(Util::getActionCount(), 1);
    // Stops the test when requests are lacking, because the next line indexes the list. The gift's
    // upload comes before the ranking query, so it is entry 0.
    ASSERT_GE(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[0].body, "uno=7&level=1&gno=1&score=2000&sid=cafe");
    // The script's last step is the dump, so the text holds the ranking screen. The server's
    // "2000" appears there with a thousands separator.
    const std::string dump = out.str();
    EXPECT_NE(dump.find("text=\"你的排名\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("text=\"第1名  2,000元\""), std::string::npos) << dump;
    eng::Image image;
    // Loading must succeed before the width means anything; it also shows that the screenshot step
    // wrote a readable image.
    ASSERT_TRUE(image.initWithImageFile(shot));
    EXPECT_EQ(image.getWidth(), 640);
}

} // namespace

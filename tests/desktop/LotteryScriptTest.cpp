// A scripted run plays the lottery as a person would: buys a ticket at the kiosk, lets a day pass,
// stops the four wheels of the draw, and scratches a paid card, with screenshots on the way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AudioRecording.h"
#include "Director.h"
#include "Harness.h"
#include "Image.h"
#include "Recording.h"
#include "Scene.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "SoftwareRenderer.h"
#include "SpriteFrameCache.h"
#include "core/Util.h"
#include "lottery/KujiScene.h"
#include "lottery/KujiScratchCardLayer.h"
#include "lottery/PrizeScene.h"

namespace {

// Plays the lottery screens with script steps against a prepared save, then checks the saved state
// as well as the pictures. SetUp loads the sprite sheets, puts the data files in the writable
// folder and inserts one player, all before a scene is created. The test then switches scenes
// through the Director and feeds short scripts to a single runner, so frames and the clock carry
// on from one script to the next. Money, waiting tickets and remaining cards are read back through
// Util.
class LotteryScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sheet : {"parts1.plist", "parts2.plist", "parts3.plist", "parts4.plist", "parts5.plist",
                                  "pre_parts.plist", "kuji1.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
        std::filesystem::copy_file(std::string(DEBTGAME_RESOURCES_DIR) + "/data.db", h.writablePath() + "/data.db",
                                   std::filesystem::copy_options::overwrite_existing);
        // Must come before the INSERT below, which needs the user_status table to exist in app.db.
        Util::create_user_tables();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((h.writablePath() + "/app.db").c_str(), &db), SQLITE_OK);
        // The starting money of 15000 is what the later check builds on: one ticket for 100 leaves
        // 14900.
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO user_status (uno,uuid,name,money,syakin,level,action_count,miss_count,"
                               "gold_wing,renzoku_hensai,hensai_days,clear_count,total_return_money) "
                               "VALUES(7,'device-1','阿明',15000,50000,5,0,0,1,0,7,0,0)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        Util::setUserDefaultInt("tutorial18", 1);
    }
    // A failed ASSERT here leaves this helper but not the calling test, which goes on with its
    // next line.
    void runScript(desktop::ScriptRunner& runner, const std::string& text) {
        std::vector<desktop::ScriptStep> steps;
        std::vector<std::string> errors;
        ASSERT_TRUE(desktop::parseScript(text, steps, errors)) << (errors.empty() ? "" : errors[0]);
        std::string error;
        ASSERT_TRUE(runner.run(steps, error)) << error;
    }
    // Decoding the file again proves that a readable image of the full frame size was written, not
    // merely that the step succeeded.
    void expectPicture(const std::string& file) {
        eng::Image image;
        ASSERT_TRUE(image.initWithImageFile(file)) << file;
        EXPECT_EQ(image.getWidth(), 640);
        EXPECT_EQ(image.getHeight(), 1136);
    }
    std::string shot(const char* name) { return h.writablePath() + "/" + name; }

    testing_support::Harness h{640, 1136};
    platform::ScopedRecordingPlatform platform;
    eng::ScopedAudioRecorder audio;
    eng::SoftwareRenderer renderer;
    std::ostringstream out;
};

TEST_F(LotteryScriptTest, BuyATicketLetADayPassDrawItAndScratchACard) {
    desktop::ScriptRunner runner(renderer, out);
    eng::Director::getInstance()->runWithScene(KujiScene::createScene());
    // The ticket panel (top menu, first button), buy, OK on the confirmation.
    runScript(runner,
              "tap-node -1/1/30/1\n"
              "tap-node -1/1/31/1\n"
              "wait 0.6\n"
              "tap-node -1/16/17/20/1\n"
              "wait 0.6\n"
              "screenshot " + shot("kiosk.png") + "\n"
              "pass 1d\n");
    expectPicture(shot("kiosk.png"));
    EXPECT_EQ(Util::getMoney(), 14900);
    ASSERT_EQ(Util::getWaitKuji().size(), 1u);   // a day later the ticket waits for its draw

    // The casino hub's lottery entry opens the draw now; four stops, then the board.
    eng::Director::getInstance()->replaceScene(PrizeScene::createScene());
    // The four rounds tap the same tag path, with waits before and after the tap. With the waits
    // around them the script covers 0.1 + 4 * 2.1 + 0.6 = 9.1 seconds of game time.
    std::string stops = "wait 0.1\n";
    for (int i = 0; i < 4; ++i) stops += "wait 0.8\ntap-node -1/2/1/40/1\nwait 1.3\n";
    runScript(runner, stops + "wait 0.6\nscreenshot " + shot("board.png") + "\ndump\n");
    expectPicture(shot("board.png"));
    EXPECT_TRUE(Util::getWaitKuji().empty());
    EXPECT_NE(out.str().find("中獎金額 : "), std::string::npos);

    // A paid card: the kiosk shows it; three drags over its first three cells.
    Util::setScratchRemainNum(1);
    eng::Director::getInstance()->replaceScene(KujiScene::createScene());
    runScript(runner, "wait 1.4\n");
    KujiScratchCardLayer* card = nullptr;
    // The card is found by its type among the children of the scene's first child, so this does
    // not depend on its tag.
    for (eng::Node* child : eng::Director::getInstance()->getRunningScene()->getChildren()[0]->getChildren()) {
        if (auto* c = dynamic_cast<KujiScratchCardLayer*>(child)) card = c;
    }
    ASSERT_NE(card, nullptr);
    std::string drags;
    for (int i = 0; i < 3; ++i) {
        // The cells are looked up when the card is already on screen, because the drag steps need
        // their actual centres in points.
        eng::Node* cell = card->getChildByTag(1)->getChildByTag(1000 + i);
        const eng::Vec2 c = testing_support::Harness::centreOf(cell);
        // From the centre the finger goes 25 points down and left, then crosses to 25 points up
        // and right. A cell centred at (100,200) gives the points (100,200), (75,175) and
        // (125,225).
        drags += "drag 0.3 " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.x - 25) +
                 " " + std::to_string(c.y - 25) + " " + std::to_string(c.x + 25) + " " + std::to_string(c.y + 25) +
                 "\n";
    }
    // The picture is taken straight after the third drag; the 5.6 seconds that follow pass before
    // the result is asserted.
    runScript(runner, drags + "screenshot " + shot("card.png") + "\nwait 5.6\n");
    expectPicture(shot("card.png"));
    EXPECT_EQ(card->getCountedTags().size(), 3u);
    EXPECT_TRUE(card->isResultShown());
    EXPECT_EQ(Util::getScratchRmainNum(), 0);
}

} // namespace

// Scripted runs through house levels 1 to 10 on the master data that ships with the app: at every level the
// home screen lets visitors in and the wife talk, the level's ending plays, and the cabaret's open clubs show
// their hostesses, profiles, floors, gifts, cut-ins and rewards, without a single record or picture missing
// from the log. The opening, the game-over stories and the three races' line-ups play as well.
#include <filesystem>

#include "Log.h"
#include "RoomTestSupport.h"
#include "cabaret/KyabaFloorScene.h"
#include "casino/KeibaScene.h"
#include "cabaret/KyabaScene.h"
#include "core/KyabaData.h"
#include "core/KyabaGoodsData.h"
#include "core/StoryData.h"
#include "home/StoryScene.h"

using room_test::RoomTest;

namespace {

class ShippedDataRun : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        // The shipped tables again, in place of the home fixture's small ones.
        std::filesystem::copy_file(std::string(DEBTGAME_RESOURCES_DIR) + "/data.db", harness.writablePath() + "/data.db",
                                   std::filesystem::copy_options::overwrite_existing);
        for (const char* sheet : {"ending1.plist", "kuji1.plist"})
            eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        Util::setUserDefaultInt(keys::kTutorial11, 1);
        Util::setUserDefaultInt(keys::kTutorial12, 1);
        Util::setUserDefaultInt(keys::kTutorial14, 1);
        Util::setUserDefaultInt(keys::kTutorial26, 1);
        Util::setUserDefaultInt(keys::kTutorial27, 1);
        Util::setUserDefaultInt(keys::kTutorial32, 1);
    }

    // The log lines of a record or picture that a screen did not find.
    static std::vector<std::string> missing(const eng::LogCapture& logs) {
        std::vector<std::string> out;
        for (const std::string& line : logs.lines()) {
            for (const char* sign : {"not found", "not loaded", "could not be built", "no such frame", "is missing"}) {
                if (line.find(sign) != std::string::npos) {
                    out.push_back(line);
                    break;
                }
            }
        }
        return out;
    }

    // One visit at the door: the door button, the visitor, the money popup and the answer, until the home
    // screen is rebuilt.
    void oneVisit() {
        Util::setActionCount(0);
        Util::setUserDefaultInt(keys::kLuckyVisitorCount, 1);   // the door button at the first tick (2 s)
        openHome();
        harness.advance(2.05);
        eng::Node* door = inRoom(RoomScene::kTagDoorMenu);
        ASSERT_NE(door, nullptr);
        Util::setUserDefaultInt(keys::kLuckyVisitorCount, 0);
        ASSERT_TRUE(harness.tap(door->getChildren()[0]));
        harness.step();
        for (int tap = 0; tap < 6 && room(); ++tap) {
            if (eng::Node* panel = popupPanel()) {
                harness.advance(0.55);
                harness.tap(findButton(panel, "button4.png"));
                harness.advance(0.55);
            } else {
                tapRoom();
                harness.advance(0.3);
            }
        }
        harness.advance(1.5);
    }
};
INSTANTIATE_TEST_SUITE_P(TallScreen, ShippedDataRun, ::testing::Values(1136.0f));

TEST_P(ShippedDataRun, EveryHouseLevelHasVisitorsAndWifesLinesWithTheirPictures) {
    for (int level = 1; level <= 10; ++level) {
        Util::setLevel(level);
        Util::setMoney(15000);
        eng::LogCapture logs;
        for (int visit = 0; visit < 4; ++visit) oneVisit();
        // The wife's talk tick says a line two ticks in three.
        Util::setUserDefaultInt(keys::kLuckyVisitorCount, 0);
        openHome();
        bool talked = false;
        for (int tick = 0; tick < 12 && !talked; ++tick) {
            room()->wifeTalkTimer(0);
            talked = !balloonText().empty();
        }
        EXPECT_TRUE(talked) << "level " << level;
        EXPECT_EQ(missing(logs), std::vector<std::string>{}) << "level " << level;
    }
}

TEST_P(ShippedDataRun, EveryStoryPlaysEachPageWithItsPictureAndPortrait) {
    struct Story {
        int level;         // the house level of the player
        const char* flag;  // the one-shot key of the mode, none for a level ending
        int pagesOf;       // the story's level in the table
    };
    std::vector<Story> stories = {{5, keys::kIsOpening, 0}};
    for (int level = 1; level <= 10; ++level) stories.push_back({level, nullptr, level});
    for (int gameOver = 0; gameOver < 6; ++gameOver) stories.push_back({0, keys::kIsGameOver, 91});
    for (const Story& story : stories) {
        Util::setLevel(story.level);
        if (story.flag) store()->setBoolForKey(story.flag, true);
        eng::LogCapture logs;
        harness.run(StoryScene::createScene());
        harness.advance(0.1);
        std::vector<StoryData*> pages = Util::getStoryDataArray(story.pagesOf);
        const size_t taps = pages.size();
        for (StoryData* page : pages) page->release();
        // Each page takes one tap, or two when its picture changes first (a 1.5 s fade through black).
        for (size_t tap = 0; tap < taps && runningLayer<StoryScene>(); ++tap) {
            eng::Node* box = harness.find({-1, StoryScene::kTagBackground, StoryScene::kTagMessageBox});
            ASSERT_NE(box, nullptr);
            harness.tap(box);
            harness.advance(1.7);
            if (!box->getChildByTag(StoryScene::kTagText)) {
                harness.tap(box);
                harness.advance(0.6);
            }
            EXPECT_NE(box->getChildByTag(StoryScene::kTagText), nullptr) << "story " << story.pagesOf << " page " << tap;
        }
        EXPECT_EQ(missing(logs), std::vector<std::string>{}) << "story of level " << story.level;
    }
}

TEST_P(ShippedDataRun, EachRaceLinesUpEightHorsesAndTheFirstRacesTutorialFindsItsFavourite) {
    for (const char* step : {keys::kTutorial1, keys::kTutorial2, keys::kTutorial3}) Util::setUserDefaultInt(step, 1);
    Util::setClearCount(4);   // every race open
    eng::LogCapture logs;
    harness.run(KeibaScene::createScene());
    harness.advance(0.1);
    for (int race = 1; race <= 3; ++race) {
        auto* betting = runningLayer<KeibaScene>();
        ASSERT_NE(betting, nullptr);
        betting->openRace(race);
        harness.advance(2.2);   // past the preparing popup
        EXPECT_EQ(Util::getRunHorse(race).size(), 8u) << "race " << race;
        if (race == 1) {
            // Tutorial step 4 tells the player to pick 天不應, the horse with the lowest odds.
            EXPECT_TRUE(logs.contains("top horse => 天不應")) << "the first race's favourite is another horse";
            Util::setUserDefaultInt(keys::kTutorial4, 1);
            harness.run(KeibaScene::createScene());
            harness.advance(0.1);
        }
    }
    EXPECT_EQ(missing(logs), std::vector<std::string>{});
}

TEST_P(ShippedDataRun, EveryOpenClubShowsItsHostessesFloorsGiftsAndRewards) {
    for (int level = 1; level <= 10; ++level) {
        Util::setLevel(level);
        Util::setMoney(2000000000);
        eng::LogCapture logs;
        for (int club = 1; club <= 3; ++club) {
            if (level < KyabaScene::minimumLevel(club)) continue;
            Util::setActionCount(0);
            harness.run(KyabaScene::createScene());
            auto* entrance = runningLayer<KyabaScene>();
            ASSERT_NE(entrance, nullptr);
            entrance->showList(club);
            std::vector<KyabaData*> hostesses = Util::getKyabaDataArray(club);
            EXPECT_FALSE(hostesses.empty()) << "club " << club;
            for (KyabaData* hostess : hostesses) {
                entrance->showProfile(hostess->getNo());
                harness.advance(0.6);
                entrance->removeChildByTag(KyabaScene::kTagPopup);
            }
            for (KyabaData* hostess : hostesses) {
                Util::setActionCount(0);   // each visit counts a day: no repayment day during the run
                eng::UserDefault::getInstance()->setIntegerForKey(keys::kKyabaNo, hostess->getNo());
                harness.run(KyabaFloorScene::createScene());
                harness.advance(3.5);    // she walks in and greets
                harness.advance(5.1);    // and chats
                auto* floor = runningLayer<KyabaFloorScene>();
                ASSERT_NE(floor, nullptr) << "hostess " << hostess->getNo();
                floor->showGoodsMenu(club);
                harness.advance(0.6);
                eng::Node* bg = floor->getChildByTag(KyabaFloorScene::kTagBackground);
                ASSERT_NE(bg, nullptr);
                for (KyabaGoodsData* gift : Util::getKyabaGoodsDataArray(club)) {
                    floor->confirmGoodsPresent(gift->getNo());
                    harness.step();
                    bg->removeChildByTag(KyabaFloorScene::kTagConfirm);
                    gift->release();
                }
                bg->removeChildByTag(KyabaFloorScene::kTagPopup);
                for (int thanks : {5, 4, 3, 1}) {
                    floor->showGiftCutIn(thanks == 5, thanks, 1);
                    harness.advance(8.0);
                    bg->removeChildByTag(KyabaFloorScene::kTagPopup);
                    floor->removeChildByTag(KyabaFloorScene::kTagBlocker);
                }
            }
            for (KyabaData* hostess : hostesses) hostess->release();
        }
        EXPECT_EQ(missing(logs), std::vector<std::string>{}) << "level " << level;
    }
}

} // namespace

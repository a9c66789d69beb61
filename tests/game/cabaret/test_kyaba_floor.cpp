// The hostess floor: the visit as an action, the music of the club, the hostess's walk, welcome and chat
// deck, the balloon's life, the satisfaction gauge and label, leaving, and a floor without a hostess.
#include <set>

#include "CabaretFixture.h"
#include "Log.h"
#include "SpriteFrameCache.h"
#include "kit/HeaderMenuLayer.h"

using cabaret_test::CabaretTest;

namespace {

// Adds readers for what a visitor sees and hears on the floor. They look up the running floor at
// each call, so they stay right after a test opens another one.
class FloorTest : public CabaretTest {
protected:
    // The path starts below the floor's background. Gives null when another scene is running or
    // when a node on the way is absent, which lets tests ask for absence too.
    eng::Node* floorNode(std::initializer_list<int> path) {
        std::vector<int> full{KyabaFloorScene::kTagBackground};
        full.insert(full.end(), path);
        KyabaFloorScene* floor = running<KyabaFloorScene>();
        return floor ? testing_support::Harness::find(floor, full) : nullptr;
    }
    // Gives an empty string both when no balloon is up and when it has no children; otherwise the
    // text is that of its first child.
    std::string balloon() {
        eng::Node* b = floorNode({KyabaFloorScene::kTagBalloon});
        return b && !b->getChildren().empty() ? testing_support::Harness::labelText(b->getChildren()[0]) : "";
    }
    // Lists the files in the order they were started, over the whole test. The last entry is
    // therefore the music of the newest floor.
    std::vector<std::string> music() {
        std::vector<std::string> files;
        for (const auto& call : audio->callsNamed("playBackgroundMusic")) files.push_back(call.file);
        return files;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, FloorTest, ::testing::Values(960.0f, 1136.0f));

// Visits one hostess of each club, since the club decides the music. The count is put back to 6
// before each visit, so each one must end at 7 again.
TEST_P(FloorTest, AVisitCountsOnceAfterTheStatusBarAndPlaysTheClubsMusic) {
    struct Case {
        int hostess;
        const char* music;
    } cases[] = {{1, "kanaria2.mp3"}, {6, "nightbird.mp3"}, {7, "swan.mp3"}};
    int actions = 0;
    for (const Case& c : cases) {
        bars_test::runSql(harness.writablePath() + "/app.db", "UPDATE user_status SET action_count=6");
        KyabaFloorScene* floor = openFloor(c.hostess);
        ASSERT_NE(floor, nullptr) << c.hostess;
        EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaNo, -1), 0);
        EXPECT_EQ(Util::getActionCount(), 7);
        EXPECT_NE(floor->getChildByTag(KyabaFloorScene::kTagHeader), nullptr);
        ASSERT_FALSE(music().empty());
        EXPECT_EQ(music().back(), c.music);
        // The bar was built before the count: no collectors on the floor.
        EXPECT_NE(running<KyabaFloorScene>(), nullptr);
        ++actions;
    }
    EXPECT_EQ(actions, 3);
}

// Nobody was designated with 0, and 99 has no master row. Both fall back to the entrance without
// costing an action and without leaving the floor's sheet in the cache.
TEST_P(FloorTest, WithoutAHostessTheEntranceOpensAndNothingCounts) {
    for (int handed : {0, 99}) {
        store()->setIntegerForKey(keys::kKyabaNo, handed);
        harness.run(KyabaFloorScene::createScene());
        EXPECT_NE(running<KyabaScene>(), nullptr) << handed;
        EXPECT_EQ(Util::getActionCount(), 0);
        EXPECT_EQ(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("button6.png"), nullptr);
    }
}

// Follows her timeline: the title is up at first, she appears after about one second, has greeted
// by three, and then says a new line every five seconds.
TEST_P(FloorTest, SheHidesTheTitleWalksUpGreetsAndDealsHerWholeDeckBeforeRepeating) {
    KyabaFloorScene* floor = openFloor(1);
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floorNode({KyabaFloorScene::kTagTitleBar})->isVisible());
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagHostess}), nullptr);
    harness.advance(1.05);
    ASSERT_NE(floorNode({KyabaFloorScene::kTagHostess}), nullptr);
    harness.advance(2.0);
    EXPECT_FALSE(floorNode({KyabaFloorScene::kTagTitleBar})->isVisible());
    // These are the three welcome lines of hostess 1's row. Any one of them may come, so the test
    // accepts the whole set.
    const std::set<std::string> welcomes{"歡迎光臨～", "你來啦！", "今天也來了呢！"};
    EXPECT_TRUE(welcomes.count(balloon())) << balloon();

    std::multiset<std::string> dealt;
    for (int i = 0; i < 5; ++i) {
        harness.advance(5.0);
        dealt.insert(balloon());
    }
    // The order of the deck is free, but five readings must give each of her five lines exactly
    // once; a repeated line would leave another one out.
    EXPECT_EQ(dealt, (std::multiset<std::string>{"一", "二", "三", "四", "五"}));
    harness.advance(5.0);
    // The deck is used up after five lines and starts again, so the sixth may be any of them.
    EXPECT_TRUE(std::set<std::string>({"一", "二", "三", "四", "五"}).count(balloon()));
}

// Hostess 2 has no talk rows, which leads to a stock line instead of an empty balloon.
TEST_P(FloorTest, AHostessWithoutTalkAsksForADrinkAndABalloonLivesThreeSeconds) {
    openFloor(2);
    harness.advance(3.1 + 5.0);
    EXPECT_EQ(balloon(), "喝點什麼嗎？");
    harness.advance(3.05);
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagBalloon}), nullptr);

    // A newer balloon vanishes when the older one's three seconds are over.
    KyabaFloorScene* floor = running<KyabaFloorScene>();
    // The timer belongs to the first balloon and removes whichever is up. At 2.0 + 1.05 = 3.05
    // seconds the second one goes too, although it is only 1.05 seconds old.
    floor->showFukidashi("舊");
    harness.advance(2.0);
    floor->showFukidashi("新");
    harness.advance(1.05);
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagBalloon}), nullptr);
}

TEST_P(FloorTest, AHostessWithoutPicturesStillPlaysHerVisitAndGift) {
    // Hostess 40 has no picture of her own in the sheets: her nodes stand empty, nothing else changes.
    bars_test::runSql(harness.writablePath() + "/data.db",
                      "INSERT INTO kyaba_data VALUES(40,'無名','A','-','-','-','你好。','','','謝謝。','','','',1,101,"
                      "0,1,2,3)");
    // Capturing starts before the floor opens so that messages written while it is being built are
    // kept as well.
    eng::LogCapture logs(true);
    KyabaFloorScene* floor = openFloor(40);
    ASSERT_NE(floor, nullptr);
    harness.advance(3.1);
    EXPECT_EQ(balloon(), "你好。");
    ASSERT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagGiftButton, 1})));
    harness.advance(0.55);
    // The 4 is the menu with the first row of gifts and the 1 is the gift. In the confirmation
    // below, the same pair of numbers is the yes button.
    ASSERT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagPopup, KyabaFloorScene::kTagPanel, 4, 1})));
    harness.advance(0.55);
    ASSERT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagConfirm, KyabaFloorScene::kTagPanel, 4, 1})));
    harness.advance(0.55 + 2.45 + 1.05);   // the cut-in without her picture, then the thanks
    // Gift 1 is the first favourite in her row, hence 30 points.
    EXPECT_EQ(Util::getKyabaManzokuRate(40), 30);
    // This is a stock line. The one in her own row ends in a full stop, and she has no thanks rows
    // to draw from.
    EXPECT_EQ(balloon(), "謝謝！");
    EXPECT_TRUE(logs.contains("kyaba40_cutin5.png"));
    EXPECT_EQ(floor->getChildByTag(KyabaFloorScene::kTagBlocker), nullptr);
}

// The floor is opened again after the save changes, so gauge and label are checked as they are
// built. A rate of 0 gives no gauge node at all, 55 gives 55 hundredths of the frame, and the
// label groups thousands with a comma.
TEST_P(FloorTest, TheGaugeAndLabelShowTheSavedSatisfaction) {
    Util::initKyabaData(1);
    openFloor(1);
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagGaugeFrame, KyabaFloorScene::kTagGauge}), nullptr);
    EXPECT_EQ(testing_support::Harness::labelText(floorNode({KyabaFloorScene::kTagSatisfaction})), "滿足次數 0次 ");

    Util::setKyabaManzokuRate(1, 55);
    Util::setKyabaManzokuLevel(1, 1234);
    openFloor(1);
    eng::Node* frame = floorNode({KyabaFloorScene::kTagGaugeFrame});
    eng::Node* gauge = floorNode({KyabaFloorScene::kTagGaugeFrame, KyabaFloorScene::kTagGauge});
    ASSERT_NE(gauge, nullptr);
    EXPECT_FLOAT_EQ(gauge->getContentSize().width, frame->getContentSize().width * 0.55f);
    EXPECT_EQ(testing_support::Harness::labelText(floorNode({KyabaFloorScene::kTagSatisfaction})), "滿足次數 1,234次 ");
}

// The third case has the tutorial done but starts at 6 actions. The visit raises the count to 7,
// and at that number leaving asks for no ad.
TEST_P(FloorTest, LeavingUnloadsTheSheetAndAsksForAnAdOnlyAfterTutorial28) {
    struct Case {
        int tutorial28;
        int actionsBefore;
        size_t ads;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 6, 0}};
    for (const Case& c : cases) {
        Util::setUserDefaultInt(keys::kTutorial28, c.tutorial28);
        bars_test::runSql(harness.writablePath() + "/app.db",
                          "UPDATE user_status SET action_count=" + std::to_string(c.actionsBefore));
        // Forgets the commands of the pass before, so the number of ads belongs to this visit
        // alone.
        platform.commands().clear();
        openFloor(1);
        ASSERT_NE(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("button6.png"), nullptr);
        ASSERT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagReturn, 1})));
        // The frames are gone right at the tap, before the scene has changed.
        EXPECT_EQ(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("button6.png"), nullptr);
        EXPECT_EQ(platform.commands().arguments("show_interstitial").size(), c.ads);
        harness.advance(2.6);
        EXPECT_NE(running<KyabaScene>(), nullptr);
        // Leaving takes frames out of a cache that all scenes share, so the sheets are put back
        // before the next pass opens a floor.
        Util::loadSpriteFrame({"parts1.plist", "parts2.plist", "parts3.plist", "parts4.plist", "parts5.plist",
                               "items1.plist", "oyaji1.plist", "pre_parts.plist"});
    }
}

} // namespace

// The repayment result: the collectors' lines by outcome, the 0.75 s lock, the wife led away to forced
// labour, the game over, the move offer with the wife's lines and its report, the exits, and the signed
// history record sent to the game server.
#include <algorithm>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "Log.h"
#include "HomeTestKit.h"
#include "HttpPump.h"
#include "LoopbackServer.h"
#include "RoomTestSupport.h"
#include "home/UpgradeLayer.h"

using room_test::RoomTest;

namespace {

// Runs the result screen against a local web server and a stubbed digest, so the history record
// sent when the screen opens can be read back and has a predictable signature. A test sets level,
// money and debt through Util, calls openResult() with the outcome, then moves the dialogue on
// with readAll() or tapOn().
class ResultTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        ASSERT_TRUE(server.ok());
        server.post("/api/history_upload.php", "1");
        platform::AppConfig config;
        config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
        config.set("DEBTGAME_SIGNING_KEY", "abcdefghijklmnop");
        platform::AppConfig::setCurrent(config);
        platform.java().setResult("createSha256", std::string("digest"));
    }
    void TearDown() override {
        // Requests still on their way are finished first, while the server and its configuration
        // exist. setCurrent() is static, so the configuration is emptied afterwards to keep it
        // from reaching the next test.
        testing_support::pumpHttp();
        platform::AppConfig::setCurrent(platform::AppConfig());
        RoomTest::TearDown();
    }
    HensaiResultScene* openResult(int result, int money) {
        // The screen takes its outcome from these two keys, so they are written before it is
        // created. -1 is a failed repayment; of the outcomes 1, 2 and 3 only 1 can lead to a move
        // offer.
        store()->setIntegerForKey(keys::kHensaiResult, result);
        store()->setIntegerForKey(keys::kHensaiMoney, money);
        harness.run(HensaiResultScene::createScene());
        return runningLayer<HensaiResultScene>();
    }
    eng::Node* resultBackground() { return harness.find({-1, HensaiResultScene::kTagBackground}); }
    std::string line() {
        return Harness::labelText(resultBackground() ? resultBackground()->getChildByTag(HensaiResultScene::kTagLine) : nullptr);
    }
    // Every line of the dialogue from the one shown on, one tap each after the lock.
    std::vector<std::string> readAll() {
        // The line on show has already left the queue, so it is collected first. The loop ends
        // with the last line still on show and does not give the tap that would leave the screen:
        // four lines take three taps.
        std::vector<std::string> lines = {line()};
        auto* screen = runningLayer<HensaiResultScene>();
        while (screen && !screen->getMessageQueue().empty()) {
            harness.advance(0.8);
            harness.tap(eng::Vec2(160, 200));
            lines.push_back(line());
        }
        return lines;
    }
    void tapOn() {
        // 0.8 s is just past the 0.75 s lock on each new line. The step after the tap lets what it
        // began, such as a scene change, take effect before the test looks.
        harness.advance(0.8);
        harness.tap(eng::Vec2(160, 200));
        harness.step();
    }
    testing_support::LoopbackServer server;
};
INSTANTIATE_TEST_SUITE_P(BothHeights, ResultTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ResultTest, CollectorsLinesFollowTheOutcome) {
    using Lines = std::vector<std::string>;
    const Lines paidOffEnd = {"這樣你的債務就算\n還清了。", "將來需要錢的時候\n記得再來找我們啊。", "再見。"};
    auto join = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        int result, debt, level;
        Lines lines;
    };
    // For outcomes 1 to 3 the debt chooses between a farewell and a reminder of the next repayment
    // day. For a failure the level does: it is the level after the drop, so 4 has the wife taken
    // and the family sent to a cheaper house, while 0 ends the game.
    const Case cases[] = {
        {1, 0, 5, join({"多謝惠顧"}, paidOffEnd)},
        {1, 5000, 5, {"多謝惠顧", "只要定期按時還款\n就不會把你怎麼樣。", "可別忘記下個還款日。"}},
        {2, 0, 5, join({"哎唷，不錯喔。", "看來你認識的人還不錯。"}, paidOffEnd)},
        {2, 5000, 5, {"哎唷，不錯喔。", "看來你認識的人還不錯。", "可別忘記下個還款日。"}},
        {3, 0, 5, join({"啊啊，好。。", "這玩意不錯唷。"}, paidOffEnd)},
        {3, 5000, 5, {"啊啊，好。。", "這玩意不錯唷。", "恩，好吧。。既然有這個\n今天就先網開一面好了。", "下個還款日要好好還錢！"}},
        {-1, 5000, 4, {"什麼？沒有錢！？", "你在開什麼玩笑！？", "既然你還不上錢\n那就要你老婆來帮忙還債了。",
                       "喂！\n把這女的帶走。", "還有啊！", "你都沒錢還債\n還住這麼好的房子！？",
                       "快點給我滾到便宜的房子裡去！\n你這個禿頭！！！"}},
        {-1, 5000, 0, {"什麼？沒有錢！？", "你啊，這樣是不行的。", "完蛋了吶。", "三個人都過來這邊一下！"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(c.debt) + " " + std::to_string(c.level));
        Util::setSyakin(c.debt);
        Util::setLevel(c.level);
        // Forced labour begins during the lines of the level 4 failure and would still be on for
        // the next case.
        Util::setForceWork(false);
        openResult(c.result, 25000);
        EXPECT_EQ(readAll(), c.lines);
    }
}

TEST_P(ResultTest, TheAmountIsTakenOverAndATapWithinTheLockIsIgnored) {
    Util::setSyakin(5000);
    HensaiResultScene* screen = openResult(3, 25000);
    EXPECT_EQ(screen->getRepaidMoney(), 25000);
    // After the reload the amount reads 0 and not the default of -1, so it was cleared in the
    // store once the screen held it; the outcome stays as it was.
    eng::UserDefault::getInstance()->reload();
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiMoney, -1), 0);
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 3);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial36), 1);
    harness.advance(0.5);
    harness.tap(eng::Vec2(160, 200));
    EXPECT_EQ(line(), "啊啊，好。。");
    harness.advance(0.3);
    harness.tap(eng::Vec2(160, 200));
    EXPECT_EQ(line(), "這玩意不錯唷。");
}

TEST_P(ResultTest, AFailureTakesTheWifeToForcedLabourAndMovesARunningJob) {
    Util::setLevel(4);   // the failure happened at level 5
    Util::setSyakin(50000);
    // A job with 100 s left is running, so that the 300 s of forced labour can be seen to push its
    // end back: 100 + 300 = 400.
    store()->setIntegerForKey(keys::kCurrentWork, 2);
    Util::setWorkEndTime(100);
    openResult(-1, 0);
    tapOn();
    EXPECT_EQ(resultBackground()->getChildByTag(HensaiResultScene::kTagWife), nullptr);
    tapOn();   // the third line
    auto* wife = dynamic_cast<eng::Sprite*>(resultBackground()->getChildByTag(HensaiResultScene::kTagWife));
    ASSERT_NE(wife, nullptr);
    // The picture is that of level 5 although the saved level is already 4: the screen still shows
    // the house being lost.
    EXPECT_EQ(wife->getResourceName(), "level5_wife_3.png");
    EXPECT_FALSE(Util::isForceWork());
    tapOn();   // the fourth
    // The same sprite gets another picture, and the labour starts with this tap, not when she has
    // left the screen. The pointer must not be used after the wait below, by whose end the node is
    // removed.
    EXPECT_EQ(wife->getResourceName(), "level5_wife_5.png");
    EXPECT_TRUE(Util::isForceWork());
    EXPECT_EQ(Util::getForceWorkTimeRemainSec(), 300);
    EXPECT_EQ(Util::getCurrentWorkRemainSec(), 400);
    harness.advance(3.6);
    EXPECT_EQ(resultBackground()->getChildByTag(HensaiResultScene::kTagWife), nullptr);
    // The rest of the lines, then the room slides away and home comes 1 s after the last tap.
    for (int i = 0; i < 4; ++i) tapOn();
    EXPECT_TRUE(shows<HensaiResultScene>());
    // The four taps were lines five to seven and the exit. The wait is the 1 s slide, the 0.5 s
    // fade and a margin.
    harness.advance(1.0 + 0.5 + 0.1);
    EXPECT_TRUE(shows<RoomScene>());
}

TEST_P(ResultTest, TheGameOverLeadsToTheGameOverStoryWithoutTheWife) {
    Util::setLevel(0);
    openResult(-1, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(resultBackground()->getChildByTag(HensaiResultScene::kTagWife), nullptr);
        tapOn();
    }
    EXPECT_FALSE(Util::isForceWork());
    harness.advance(1.1);
    ASSERT_TRUE(shows<StoryScene>());
    EXPECT_TRUE(runningLayer<StoryScene>()->isGameOver());
    EXPECT_EQ(Util::getLevel(), 5);   // the game-over story starts the cycle again
}

TEST_P(ResultTest, AWholeDebtPaidLeadsToTheEndingStoryAndNoMove) {
    // With no debt left, outcome 1 has four lines, and the fourth tap goes to the ending; with
    // debt left the dialogue would go on to the wife's request instead.
    Util::setSyakin(0);
    openResult(1, 25000);
    for (int i = 0; i < 4; ++i) tapOn();
    EXPECT_EQ(harness.find({-1, HensaiResultScene::kTagUpgrade}), nullptr);
    EXPECT_FALSE(store()->getBoolForKey("isGameOver", false));
    harness.advance(1.1);
    EXPECT_TRUE(shows<StoryScene>());
}

TEST_P(ResultTest, NoMoveIsOfferedAfterABorrowedPaymentAtTheTopLevelOrBelowTheFirst) {
    // The fixture's debt of 50,000 remains, so the absence of an offer comes from the outcome
    // alone: at level 5 outcome 1 would bring one.
    for (int result : {2, 3}) {
        Util::setLevel(5);
        openResult(result, 25000);
        while (!runningLayer<HensaiResultScene>()->getMessageQueue().empty()) tapOn();
        tapOn();
        EXPECT_EQ(harness.find({-1, HensaiResultScene::kTagUpgrade}), nullptr);
        harness.advance(2.1);
        EXPECT_TRUE(shows<RoomScene>()) << result;
    }
    // These use outcome 1, which can bring an offer, so the level alone rules it out. Two taps
    // read the three lines, the third leaves, and 2.1 s covers the 2 s fade.
    for (int level : {10, 0, -1}) {
        Util::setLevel(level);
        openResult(1, 25000);
        for (int i = 0; i < 3; ++i) tapOn();
        EXPECT_EQ(harness.find({-1, HensaiResultScene::kTagUpgrade}), nullptr) << level;
        harness.advance(2.1);
        // Home (which, found at level 0 or below, goes on to the game-over story).
        if (level > 0) {
            EXPECT_TRUE(shows<RoomScene>()) << level;
        } else {
            harness.advance(1.1);
            EXPECT_TRUE(shows<StoryScene>()) << level;
        }
    }
}

TEST_P(ResultTest, TheWifeAsksToMoveAndADeclineGetsHerReply) {
    struct Case {
        int clears;
        const char* reply;
    };
    for (const Case& c : {Case{0, "鎖定。。？"}, Case{1, "還要再努力一下。。"}}) {
        SCOPED_TRACE(c.clears);
        Util::setLevel(6);
        Util::setClearCount(c.clears);
        Util::setUserDefaultInt(keys::kTutorial21, 1);
        openResult(1, 25000);
        // Two taps finish the collector's three lines and the third brings the wife's first line
        // instead of leaving. Her second line and the offer take two more, hence the five taps in
        // the tests below.
        for (int i = 0; i < 3; ++i) tapOn();
        EXPECT_EQ(line(), "親愛的");
        tapOn();
        EXPECT_EQ(line(), "為了孩子\n想住到好一點的房子裡呢。");
        tapOn();
        auto* offer = harness.findAs<UpgradeLayer>({-1, HensaiResultScene::kTagUpgrade});
        ASSERT_NE(offer, nullptr);
        harness.advance(0.8);
        harness.tap(eng::Vec2(20, 40));   // a tap on the offer's dimmed ground moves nothing on
        EXPECT_EQ(line(), "為了孩子\n想住到好一點的房子裡呢。");
        ASSERT_TRUE(harness.tap(findButton(offer, "button12.png")));
        EXPECT_EQ(harness.find({-1, HensaiResultScene::kTagUpgrade}), nullptr);
        EXPECT_EQ(line(), c.reply);
        EXPECT_EQ(Util::getLevel(), 6);
        tapOn();
        harness.advance(0.6);
        EXPECT_TRUE(shows<RoomScene>());
    }
}

TEST_P(ResultTest, TheMoveOfferCoversTheWindowInEitherFrame) {
    Util::setLevel(5);
    Util::setUserDefaultInt(keys::kTutorial21, 1);
    openResult(1, 25000);
    for (int i = 0; i < 5; ++i) tapOn();
    auto* offer = harness.findAs<UpgradeLayer>({-1, HensaiResultScene::kTagUpgrade});
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(home_test::coversWindow(offer));
}

TEST_P(ResultTest, AMoveOfferThatCannotBeBuiltCountsAsClosed) {
    Util::setLevel(5);
    openResult(1, 25000);
    // The switch is static and would make later offers fail too, so it goes back straight after
    // the fifth tap, the one that tries to build the offer.
    UpgradeLayer::setInitFailsForTesting(true);
    for (int i = 0; i < 5; ++i) tapOn();
    UpgradeLayer::setInitFailsForTesting(false);
    EXPECT_EQ(harness.find({-1, HensaiResultScene::kTagUpgrade}), nullptr);
    EXPECT_EQ(line(), "這樣啊。。");   // the wife's reply to a declined move
    tapOn();
    harness.advance(0.6);
    EXPECT_TRUE(shows<RoomScene>());
}

TEST_P(ResultTest, AMoveSavesTheLevelAndTheFeeAndTheRoomLeavesUpward) {
    Util::setLevel(2);
    Util::setMoney(20000);
    Util::setSyakin(50000);
    Util::setUserDefaultInt(keys::kTutorial21, 1);
    openResult(1, 5000);
    for (int i = 0; i < 5; ++i) tapOn();
    auto* offer = harness.findAs<UpgradeLayer>({-1, HensaiResultScene::kTagUpgrade});
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(harness.tap(findButton(offer, "button_levelselect4.png")));
    harness.advance(0.55);
    eng::Node* panel = offer->getChildByTag(UpgradeLayer::kTagOverlay)->getChildByTag(UpgradeLayer::kTagPanel);
    EXPECT_TRUE(hasText(panel, "7,500元"));    // the fee, half of level 4's instalment
    EXPECT_TRUE(hasText(panel, "15,000元"));   // the next instalment
    eng::MenuItemSprite* yes = findButton(panel, "button1.png");
    ASSERT_TRUE(harness.tap(yes));
    // The second tap must do nothing: 20,000 less one fee of 7,500 is 12,500, while a second fee
    // would leave 5,000. Level and money are checked before the panel has closed, so they change
    // on the tap itself.
    harness.tap(yes);
    EXPECT_EQ(Util::getLevel(), 4);
    EXPECT_EQ(Util::getMoney(), 12500);
    harness.advance(0.3 + 0.55);
    EXPECT_EQ(harness.find({-1, HensaiResultScene::kTagUpgrade}), nullptr);
    EXPECT_EQ(line(), "能不能住到\n正常的地方。。");   // level 2's reply to a move
    tapOn();
    // Just before the 1 s slide ends the background is already above the window. 0.65 s more
    // covers the rest of it and the 0.5 s fade.
    harness.advance(0.95);
    EXPECT_GT(resultBackground()->getPositionY(), winHeight());
    harness.advance(0.65);
    EXPECT_TRUE(shows<RoomScene>());
}

TEST_P(ResultTest, EveryFailureLineShakesTheBalloonForASecondAndAPaymentsLinesDoNot) {
    struct Case {
        int result, level;
        bool shakes;
    };
    for (const Case& c : {Case{-1, 4, true}, Case{-1, 0, true}, Case{1, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(c.level));
        Util::setLevel(c.level);
        Util::setForceWork(false);
        openResult(c.result, c.result == -1 ? 0 : 25000);
        eng::Node* balloon = resultBackground()->getChildByTag(HensaiResultScene::kTagBalloon);
        // The resting x is taken from the background's middle, not from the balloon, which may
        // already be off centre, as the first line shakes too.
        const eng::Vec2 home(resultBackground()->getContentSize().width / 2, balloon->getPositionY());
        for (int line = 0; line < 2; ++line) {
            float left = home.x, right = home.x;
            bool late = false;   // still shaking in the tenth tenth of a second
            // Taking sixty frames to the second, as the bounds do, frame 54 begins the last tenth
            // of the shake and 58 stops just short of its end. Each frame is sampled because a
            // single look could fall on a moment when the balloon passes its middle.
            for (int frame = 0; frame < 58; ++frame) {
                harness.step();
                left = std::min(left, balloon->getPositionX());
                right = std::max(right, balloon->getPositionX());
                late |= frame >= 54 && balloon->getPositionX() != home.x;
                EXPECT_FLOAT_EQ(balloon->getPositionY(), home.y);
            }
            EXPECT_EQ(late, c.shakes);
            if (c.shakes) {
                EXPECT_LT(left, home.x - 8);
                EXPECT_GT(right, home.x + 8);
                EXPECT_GE(left, home.x - 15);
                EXPECT_LE(right, home.x + 15);
            } else {
                EXPECT_EQ(left, home.x);
                EXPECT_EQ(right, home.x);
            }
            harness.advance(0.1);
            EXPECT_EQ(balloon->getPosition(), home);   // ten shakes of 0.1 s, back in place
            harness.tap(eng::Vec2(160, 200));         // the next line
        }
    }
}

TEST_P(ResultTest, EveryWayHomeFadesAsItsOutcomeSaysAndAsksForOneInterstitial) {
    enum Offer { kNoOffer, kDecline, kMove };
    struct Case {
        int result, level;
        int taps;       // before the exit (or the move offer)
        Offer offer;
        float delay;    // from the last tap to the fade (the room slides meanwhile)
        float fade;
    };
    // The taps count the lines after the first: the failure's seven lines give 6, the three of a
    // payment plus the wife's two give 4, and three alone give 2.
    const Case cases[] = {
        {-1, 4, 6, kNoOffer, 1.0f, 0.5f},   // a failure: the room slides down
        {1, 5, 4, kDecline, 0.0f, 0.5f},    // the move declined
        {1, 5, 4, kMove, 1.0f, 0.5f},       // moved: the room slides up
        {2, 5, 2, kNoOffer, 0.0f, 2.0f},    // otherwise
        {1, 10, 2, kNoOffer, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(c.level) + " " + std::to_string(c.offer));
        Util::setLevel(c.level);
        Util::setMoney(100000);
        Util::setSyakin(50000);
        Util::setForceWork(false);
        Util::setUserDefaultInt(keys::kTutorial21, 1);
        // The list of commands is not emptied between cases, so the count before each is compared
        // with the one after it.
        const size_t adsBefore = platform.commands().arguments("show_interstitial").size();
        openResult(c.result, c.result == -1 ? 0 : 25000);
        for (int i = 0; i < c.taps; ++i) tapOn();
        if (c.offer != kNoOffer) {
            tapOn();   // the move offer opens
            auto* offer = harness.findAs<UpgradeLayer>({-1, HensaiResultScene::kTagUpgrade});
            ASSERT_NE(offer, nullptr);
            if (c.offer == kDecline) {
                ASSERT_TRUE(harness.tap(findButton(offer, "button12.png")));
            } else {
                ASSERT_TRUE(harness.tap(findButton(offer, "button_levelselect6.png")));
                harness.advance(0.55);
                ASSERT_TRUE(harness.tap(findButton(offer, "button1.png")));
                harness.advance(0.9);
            }
            ASSERT_EQ(harness.find({-1, HensaiResultScene::kTagUpgrade}), nullptr);
        }
        tapOn();   // the last tap
        // Where the room slides, the fade must not have begun 0.1 s before the delay is up.
        // Without a slide it starts at once.
        if (c.delay > 0) {
            harness.advance(c.delay - 0.1);
            EXPECT_FALSE(harness.scene()->isTransition());
            harness.advance(0.1);
        }
        harness.step();
        auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
        ASSERT_NE(fade, nullptr);
        EXPECT_FLOAT_EQ(fade->getDuration(), c.fade);
        harness.advance(c.fade + 0.1);
        EXPECT_TRUE(shows<RoomScene>());
        EXPECT_EQ(platform.commands().arguments("show_interstitial").size(), adsBefore + 1);
    }
}

TEST_P(ResultTest, TheHistoryBodyHoldsTheNumbersInOrder) {
    struct Case {
        int uno, money, level, repaid, debt, clears, wings, paid;
        const char* body;
    };
    const Case cases[] = {
        {7, 4000, 5, 26000, 24000, 2, 1, 1, "uno=7&m=4000&l=5&h=26000&s=24000&cl=2&g=1&ih=1&sid=x"},
        {0, -5, 0, 0, 100000, 0, 0, 0, "uno=0&m=-5&l=0&h=0&s=100000&cl=0&g=0&ih=0&sid=x"},
    };
    for (const Case& c : cases) {
        // The function is static and needs no screen. The digest goes last, after the eight
        // numbers in argument order, and a negative amount keeps its sign.
        EXPECT_EQ(HensaiResultScene::historyBody(c.uno, c.money, c.level, c.repaid, c.debt, c.clears, c.wings, c.paid, "x"),
                  c.body);
    }
}

TEST_P(ResultTest, WithoutASigningConstantNoHistoryIsSent) {
    // The server address stays set, so it is the missing constant alone that holds the request
    // back.
    platform::AppConfig config;
    config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
    platform::AppConfig::setCurrent(config);
    openResult(1, 25000);
    ASSERT_TRUE(testing_support::pumpHttp());
    EXPECT_TRUE(server.requests().empty());
}

TEST_P(ResultTest, TheHistoryIsSentOnceWithTheStateAfterTheOutcome) {
    Util::setLevel(0);
    Util::setMoney(100);
    Util::setSyakin(90000);
    // Capturing has to start before the screen opens, since the record is signed and sent from
    // there.
    eng::LogCapture logs;
    openResult(-1, 0);
    ASSERT_TRUE(testing_support::pumpHttp());
    EXPECT_FALSE(logs.contains("abcdefghijklmnop"));   // the signing constant never goes to the log
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/api/history_upload.php");
    EXPECT_EQ(server.requests()[0].body, "uno=7&m=100&l=0&h=0&s=90000&cl=0&g=1&ih=0&sid=digest");
    auto signs = platform.java().callsTo("createSha256");
    ASSERT_EQ(signs.size(), 1u);
    // What gets signed is the constant followed by the body's numbers in the same order without
    // separators: 7, 100, 0, 0, 90000, 0, 1 and 0 join to 71000090000010.
    EXPECT_EQ(std::get<std::string>(signs[0].args[0]), "abcdefghijklmnop7100009000001" "0");
}

} // namespace

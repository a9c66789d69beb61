// The slot machine against its game server: the pool and its counter, the last winner's line, the
// signed stake report and jackpot confirmation; the jackpot chance and the jackpot show.
#include <climits>
#include <variant>

#include "AppConfig.h"
#include "CasinoTestSupport.h"
#include "Director.h"
#include "HttpClient.h"
#include "LoopbackServer.h"
#include "Log.h"

namespace {

// Runs the slot machine against a local HTTP server and checks both directions of the traffic.
// Each test sets the reply of a path, opens a machine, and pumps HTTP so that the reply reaches
// the screen; then it reads the label, the cash or the recorded requests. Signed requests carry a
// digest whose Java call is stubbed, so the tests look at the text handed to it, which starts with
// this constant. The server address and the signing key must be in the app config before the
// machine opens, because it asks for the pool at once.
const char* const kSigning = "0123456789abcdef";

class SlotJackpotTest : public CasinoTest {
protected:
    void SetUp() override {
        CasinoTest::SetUp();
        ASSERT_TRUE(server.ok());
        platform::AppConfig config;
        config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
        config.set("DEBTGAME_SIGNING_KEY", kSigning);
        platform::AppConfig::setCurrent(config);
        // The stub answers with a fixed word, so request bodies can be compared whole, while
        // digestInputs() shows what was to be signed.
        platform.java().setResult("createSha256", std::string("DIGEST"));
        Util::setUserDefaultInt(keys::kTutorial9, 1);
        Util::setUserDefaultInt(keys::kTutorial34, 1);
        setCash(100000);
    }
    void TearDown() override {
        // Lets outstanding requests finish while the server and the config still exist. The config
        // is emptied next, so that the server address does not carry over to another test.
        harness.pumpHttp();
        platform::AppConfig::setCurrent(platform::AppConfig());
        CasinoTest::TearDown();
    }
    // Fetches the panel from the running layer on each call, so it also fits after a test has
    // opened another machine.
    std::string label() {
        eng::Node* panel = runningLayer<SlotPlayScene>()->getChildByTag(SlotPlayScene::kTagMachine);
        return Harness::labelText(panel->getChildByTag(SlotPlayScene::kTagJackpotLabel));
    }
    // Picks out one path, because a single visit sends requests to several and their order across
    // paths does not matter here.
    std::vector<testing_support::LoopbackRequest> requestsTo(const std::string& path) {
        std::vector<testing_support::LoopbackRequest> found;
        for (const auto& r : server.requests())
            if (r.path == path) found.push_back(r);
        return found;
    }
    std::vector<std::string> digestInputs() {
        std::vector<std::string> inputs;
        for (const auto& call : platform.java().callsTo("createSha256"))
            inputs.push_back(std::get<std::string>(call.args.at(0)));
        return inputs;
    }

    // Lives as long as the fixture, so the address written to the config in SetUp() stays good
    // until TearDown() is through.
    testing_support::LoopbackServer server;
};
INSTANTIATE_TEST_SUITE_P(BothHeights, SlotJackpotTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(SlotJackpotTest, ThePoolCountsUpFromTwoThousandBelowAndJumpsToTheOldPoolOnTheNextReply) {
    server.post("/api/getJackpot.php", "52000");
    SlotPlayScene* slot = openMachine(500);
    ASSERT_TRUE(harness.pumpHttp());
    EXPECT_EQ(requestsTo("/api/getJackpot.php").at(0).body, "uno=7&sno=500");
    EXPECT_EQ(slot->getJackpotPool(), 52000);
    // The counter starts 2000 below the pool and a tick adds 10: 52000 - 2000 + 10 = 50010.
    EXPECT_EQ(label(), "50,010元") << "the reply's own tick already counts toward the new pool";
    // Ticks are 0.75 s apart, so 2.7 s hold three of them, at 0.75, 1.5 and 2.25, and the fourth
    // at 3.0 is still to come.
    harness.advance(2.7);   // three ticks of the counter
    EXPECT_EQ(label(), "50,040元");
    server.post("/api/getJackpot.php", "60000");
    slot->getJackpot();
    ASSERT_TRUE(harness.pumpHttp());
    // The next reply brings the counter to the former pool, 52000. From there it climbs toward
    // 60000, by 10 at the next tick.
    EXPECT_EQ(label(), "52,000元");
    harness.advance(0.75);
    EXPECT_EQ(label(), "52,010元");
    EXPECT_EQ(slot->getJackpotPool(), 60000);
}

TEST_P(SlotJackpotTest, TheFirstPoolReplyTicksOnceTowardThePool) {
    struct Case {
        const char* body;
        const char* shown;
    };
    // The start cannot fall below 0: 5000 starts at 3000, while 1500 and 2000 both start at 0. The
    // first tick then adds 10 in all three cases.
    const Case cases[] = {{"5000", "3,010元"}, {"1500", "10元"}, {"2000", "10元"}};
    for (const Case& c : cases) {
        server.post("/api/getJackpot.php", c.body);
        openMachine(500);
        ASSERT_TRUE(harness.pumpHttp());
        EXPECT_EQ(label(), c.shown) << c.body;
    }
}

TEST_P(SlotJackpotTest, ABadPoolReplyEmptiesThePool) {
    // Two negative numbers, a digit string with a letter in it, a number too large for 32 bits and
    // an empty reply all end with the pool at 0.
    for (const char* body : {"-1", "-999", "12a", "99999999999", ""}) {
        // A good pool is loaded first in every round; otherwise a 0 after the bad reply might just
        // be the starting value.
        server.post("/api/getJackpot.php", "52000");
        SlotPlayScene* slot = openMachine(500);
        ASSERT_TRUE(harness.pumpHttp());
        ASSERT_EQ(slot->getJackpotPool(), 52000);
        server.post("/api/getJackpot.php", body);
        slot->getJackpot();
        ASSERT_TRUE(harness.pumpHttp());
        EXPECT_EQ(slot->getJackpotPool(), 0) << "[" << body << "]";
    }
}

TEST_P(SlotJackpotTest, TheLastWinnerShowsAsTextAndTheTimersComeBackFiveSecondsLater) {
    server.post("/api/getJackpot.php", "52000");
    // The reply opens with a byte order mark and holds a line break; both are gone from the line
    // shown, while the format marks in the name stay as plain text.
    server.post("/api/getJackpotUser.php", "\xEF\xBB\xBF%s%n\n阿明");
    SlotPlayScene* slot = openMachine(500);
    ASSERT_TRUE(harness.pumpHttp());
    slot->getJackpotUser(0);
    ASSERT_TRUE(harness.pumpHttp());
    eng::Node* panel = slot->getChildByTag(SlotPlayScene::kTagMachine);
    EXPECT_EQ(Harness::labelText(panel->getChildByTag(SlotPlayScene::kTagJackpotUser)),
              "上次的JACKPOT大獎得主 %s%n阿明！！");
    EXPECT_FALSE(panel->getChildByTag(SlotPlayScene::kTagJackpotLabel)->isVisible());
    harness.advance(4.8);
    EXPECT_NE(panel->getChildByTag(SlotPlayScene::kTagJackpotUser), nullptr) << "the counter is stopped";
    // 5.8 s have passed in all, just beyond the 5.75 s at which the restarted counter ticks, takes
    // the winner's line away and shows the pool again.
    harness.advance(1.0);   // restarted at 5 s, first tick 0.75 s later
    EXPECT_EQ(panel->getChildByTag(SlotPlayScene::kTagJackpotUser), nullptr);
    EXPECT_TRUE(panel->getChildByTag(SlotPlayScene::kTagJackpotLabel)->isVisible());

    // A name of the game's ten characters: the whole line stays inside the frame.
    server.post("/api/getJackpotUser.php", "阿明阿明阿明阿明阿明");
    slot->getJackpotUser(0);
    ASSERT_TRUE(harness.pumpHttp());
    auto* winner = dynamic_cast<eng::Label*>(panel->getChildByTag(SlotPlayScene::kTagJackpotUser));
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->getStringNumLines(), 1);
    EXPECT_LE(winner->getBoundingBox().size.width, panel->getChildByTag(SlotPlayScene::kTagJackpotFrame)->getContentSize().width);
    // Clears the long name first, so that the missing line after the -1 reply cannot be mistaken
    // for an old one.
    harness.advance(6.0);

    server.post("/api/getJackpotUser.php", "-1");
    slot->getJackpotUser(0);
    ASSERT_TRUE(harness.pumpHttp());
    EXPECT_EQ(panel->getChildByTag(SlotPlayScene::kTagJackpotUser), nullptr);
}

TEST_P(SlotJackpotTest, TheLastWinnerIsNotShownWhileChanceOrFeverSpinsRemain) {
    struct Case {
        int fever, chance;
        bool shown;
    };
    const Case cases[] = {{0, 0, true}, {4, 0, false}, {0, 3, false}};
    server.post("/api/getJackpotUser.php", "阿明");
    for (const Case& c : cases) {
        SlotPlayScene* slot = openMachine(500);
        ASSERT_TRUE(harness.pumpHttp());
        // The pool is handed back unchanged, because the call sets all five values of the visit at
        // once.
        slot->setVisitForTesting(0, 0, c.fever, c.chance, slot->getJackpotPool());
        slot->getJackpotUser(0);
        ASSERT_TRUE(harness.pumpHttp());
        eng::Node* panel = slot->getChildByTag(SlotPlayScene::kTagMachine);
        EXPECT_EQ(panel->getChildByTag(SlotPlayScene::kTagJackpotUser) != nullptr, c.shown)
            << c.fever << " fever, " << c.chance << " chance";
    }
}

TEST_P(SlotJackpotTest, EveryFifthPaidSpinReportsFiveStakesSigned) {
    eng::LogCapture logs;
    SlotPlayScene* slot = openMachine(50);
    // Counts paid spins, not rounds, since a round need not add one: three Replays, for example,
    // spin again for free. The guard ends the loop after 40 rounds if the count should stall.
    for (int guard = 0; slot->getPaidSpins() < 10 && guard < 40; ++guard) {
        slot->onSpinButton();
        harness.step();
        stopAll(slot, {1, 2, 3}, 2.0);
        harness.advance(4.0);
    }
    ASSERT_TRUE(harness.pumpHttp());
    auto reports = requestsTo("/api/slot_money_upload.php");
    ASSERT_EQ(reports.size(), 2u);
    // The amount covers the five spins since the last report, 5 * 50 = 250.
    EXPECT_EQ(reports[0].body, "uno=7&sno=50&m=250&sid=DIGEST");
    std::vector<std::string> inputs = digestInputs();
    ASSERT_FALSE(inputs.empty());
    // The signed text is the constant, then user 7, machine 50 and amount 250 joined without
    // separators, so a change of order would give a different digest.
    EXPECT_EQ(inputs[0], "0123456789abcdef750250");
    EXPECT_FALSE(logs.contains(kSigning)) << "the constant is never logged";
}

TEST_P(SlotJackpotTest, AJackpotPaysThePoolConfirmsItAndShowsTheShare) {
    server.post("/api/getJackpot.php", "123456");
    SlotPlayScene* slot = openMachine(500);
    ASSERT_TRUE(harness.pumpHttp());
    // The cash is set after the opening so the sum is easy to follow: 1000 + 123456 = 124456.
    setCash(1000);
    slot->checkJackpot();
    EXPECT_EQ(Util::getMoney(), 124456);
    // The pool and the label are at 0 before any reply to the confirmation, so the payout does not
    // wait for the server.
    EXPECT_EQ(slot->getJackpotPool(), 0);
    EXPECT_EQ(label(), "0元");
    ASSERT_TRUE(harness.pumpHttp());
    auto checks = requestsTo("/api/jackpot_check.php");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].body, "uno=7&sno=500&sid=DIGEST");
    // The confirmation signs the constant, user 7 and machine 500; it carries no amount.
    EXPECT_EQ(digestInputs().back(), "0123456789abcdef7500");
    harness.advance(3.0);
    // The picture for the share is taken well before the popup opens, so the popup is not on it.
    EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist(harness.writablePath() + "/capture.png"));
    harness.advance(6.5);   // the share popup opens at 8 s and drops in 0.75 s later, in 0.5 s
    ASSERT_TRUE(showsText("恭喜獲得JACKPOT大獎！\n趕緊告訴別人您的好運氣！"));
    ASSERT_TRUE(harness.tap(buttonOf(slot, "tw_icon.png")));
    auto shares = platform.java().callsTo("shareSNS_Java");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(SlotPlayScene::jackpotShareText(123456), "獲得JACKPOT獎金123,456元！！\n通通拿走。我就是賭王。\n  #Dunmoor \n ");
    EXPECT_EQ(AppPlatform::getShareDelegate(), static_cast<ShareDelegate*>(slot));
}

TEST_P(SlotJackpotTest, AJackpotPastTheLimitLeavesTheCash) {
    server.post("/api/getJackpot.php", "2000000");
    SlotPlayScene* slot = openMachine(500);
    ASSERT_TRUE(harness.pumpHttp());
    // Adding 2000000 would pass the 32-bit limit. The whole payout is left out then, unlike a line
    // win, which sets the cash to two billion.
    setCash(INT32_MAX - 1000);
    slot->checkJackpot();
    EXPECT_EQ(Util::getMoney(), INT32_MAX - 1000);
}

TEST_P(SlotJackpotTest, TheFirstJackpotChanceExplainsItselfAndItsOkGivesTheFiveSpins) {
    SlotPlayScene* slot = openMachine(500);
    slot->startJackpotChance();
    EXPECT_EQ(Util::getUserDefaultInt(keys::kSlotBeginersLack), 1);
    // The five spins are held back until the explanation is confirmed; the flags show that the
    // first chance is already on record.
    EXPECT_EQ(slot->getChanceSpins(), 0);
    harness.advance(0.8);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kJackpotTutorial), 1);
    harness.advance(1.5);
    ASSERT_TRUE(showsText("獲得了JACKPOT的機會！"));
    harness.advance(2.0);   // the banner's overlay has gone; the explanation stays
    ASSERT_TRUE(showsText("獲得了JACKPOT的機會！"));
    auto* ok = buttonOf(slot, "button4.png");
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(harness.tap(ok));
    EXPECT_EQ(slot->getChanceSpins(), 5);
    harness.advance(0.6);
    EXPECT_EQ(slot->getChildByTag(SlotPlayScene::kTagPopup), nullptr);
    EXPECT_EQ(label(), "機會 還有5次");

    // A new visit finds the tutorial flag set, so the same call gives the five spins without a
    // popup.
    SlotPlayScene* later = openMachine(500);
    later->startJackpotChance();
    EXPECT_EQ(later->getChanceSpins(), 5) << "later chances start at once";
}

} // namespace

// The casino hub: its entries and gates, the tutorial steps, the once-a-day push block and the
// handler of opened store messages.
#include "CasinoTestSupport.h"
#include "Director.h"
#include "casino/KeibaScene.h"
#include "lottery/KujiScene.h"
#include "lottery/PrizeScene.h"

namespace {

// Opens the casino hub at two screen heights and checks what it lets the player do and what it
// does by itself on opening. openHub() runs a fresh hub in the shared harness and hands back the
// running layer, so a test that reopens the hub takes the new pointer. With tutorialsDone() the
// entries act freely; without it the hub starts in the step where just the horse entry acts. Other
// tests follow the push bookkeeping, which the hub does once per game date, and call
// onStoreIntent() directly with a message.
class CasinoHubTest : public CasinoTest {
protected:
    CasinoScene* openHub() {
        harness.run(CasinoScene::createScene());
        return runningLayer<CasinoScene>();
    }
    void tutorialsDone() {
        Util::setUserDefaultInt(keys::kTutorial2, 1);
        Util::setUserDefaultInt(keys::kTutorial10, 1);
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, CasinoHubTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(CasinoHubTest, TheSlotEntryOpensTheStakeChoiceAfterThePressBounce) {
    tutorialsDone();
    // Starts from 6, the scene number a slot machine sets, so the 4 read below can have come only
    // from the opening hub.
    Util::setCurrentScene(6);
    CasinoScene* hub = openHub();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), 4);
    EXPECT_TRUE(showsText("賭博"));
    ASSERT_TRUE(harness.tap(buttonOf(hub, "gambling2.png")));
    EXPECT_EQ(sounds(), 1);
    harness.tapWhere(buttonOf(hub, "gambling2.png"));   // the blocker takes it
    EXPECT_EQ(sounds(), 1);
    // The scene changes only after the press bounce, and that gap is what the input blocker has to
    // cover.
    harness.advance(0.35);
    EXPECT_NE(runningLayer<SlotScene>(), nullptr);
}

TEST_P(CasinoHubTest, TheHorseEntryOpensTheRacesAlsoDuringTheTutorialStep) {
    CasinoScene* hub = openHub();   // step 2 open: only the horse entry acts
    harness.step();
    ASSERT_NE(buttonOf(hub, "gambling1.png"), nullptr);
    buttonOf(hub, "gambling1.png")->activate();   // the tutorial window would swallow a tap
    harness.advance(0.35);
    EXPECT_NE(runningLayer<KeibaScene>(), nullptr);
}

TEST_P(CasinoHubTest, TheLotteryEntryOpensTheDrawWhenATicketWaitsElseTheKiosk) {
    tutorialsDone();
    CasinoScene* hub = openHub();
    ASSERT_TRUE(harness.tap(buttonOf(hub, "gambling3.png")));
    harness.advance(0.35);
    EXPECT_NE(runningLayer<KujiScene>(), nullptr);

    Util::setKuji(123);   // bought today: the draw is tomorrow
    // A full day moves the game date on by one, so the ticket's draw is due. The scratch day below
    // is computed after this step and therefore names the new day.
    clock.advanceSeconds(24 * 3600);
    Util::setOnlyButton(0);   // the kiosk's own tutorial step may have set a gate
    store()->setIntegerForKey("last_scratch_day", Util::getDateInteger(0));   // no daily card over the hub
    hub = openHub();
    ASSERT_TRUE(harness.tap(buttonOf(hub, "gambling3.png")));
    harness.advance(0.35);
    EXPECT_NE(runningLayer<PrizeScene>(), nullptr);
}

TEST_P(CasinoHubTest, TutorialStepTwoLetsOnlyTheHorseEntryAct) {
    CasinoScene* hub = openHub();
    harness.step();
    EXPECT_TRUE(Util::isOnlyButton(7));
    EXPECT_FALSE(Util::isOnlyButton(8));
    EXPECT_TRUE(showsPicture("arrow_up.png") == false) << "the arrow shows after 1 s";
    harness.advance(1.0);
    EXPECT_TRUE(showsPicture("arrow_up.png"));
    // The gated entries do nothing, not even a click.
    hub->getChildByTag(CasinoScene::kTagBackground);
    auto* slot = buttonOf(hub, "gambling2.png");
    ASSERT_NE(slot, nullptr);
    // activate() calls the button directly, past any window lying over it, so the silence shows
    // that the entry's own gate refused and not that a tap was swallowed.
    slot->activate();
    buttonOf(hub, "gambling3.png")->activate();
    EXPECT_EQ(sounds(), 0);
}

TEST_P(CasinoHubTest, TheOnceADayBlockCountsDaysAndInstallsTheHandlers) {
    tutorialsDone();
    openHub();
    EXPECT_EQ(store()->getIntegerForKey(keys::kLoginCount, 0), 1);
    EXPECT_EQ(store()->getIntegerForKey(keys::kLastDateMessageCheck, 0), kToday);
    EXPECT_EQ(platform.push().tags().at("logincnt"), "1");
    EXPECT_EQ(platform.push().events(), (std::vector<std::string>{"casinoPage"}));
    // Kept as a yardstick: the number may be above one, but later openings must not make it grow.
    const size_t handlers = platform.push().intentHandlerCount();
    EXPECT_GE(handlers, 1u);

    openHub();   // the same day: nothing again
    EXPECT_EQ(store()->getIntegerForKey(keys::kLoginCount, 0), 1);
    EXPECT_EQ(platform.push().events().size(), 1u);
    EXPECT_EQ(platform.push().intentHandlerCount(), handlers) << "the handlers are not added twice";

    // The clock stood at noon, so 13 hours cross midnight although less than a day has passed: the
    // block compares dates, not elapsed hours.
    clock.advanceSeconds(13 * 3600);   // 01:00 the next day
    openHub();
    EXPECT_EQ(store()->getIntegerForKey(keys::kLoginCount, 0), 2);
    EXPECT_EQ(platform.push().tags().at("logincnt"), "2");
    EXPECT_EQ(platform.push().intentHandlerCount(), handlers) << "cleared, then added again";
}

TEST_P(CasinoHubTest, AStoreMessageOpensOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {{"https://store.example/app", true}, {"http://store.example/app", true},
                          {"", false}, {"javascript:alert(1)", false}, {"market://details?id=x", false}};
    for (const Case& c : cases) {
        // Both traces are wiped for each case, or the call and the flag left by the first address
        // would answer for the later ones.
        platform.commands().clear();
        store()->setBoolForKey(keys::kIsAppDL, false);
        // A refused address still returns true, stores the reward and sets the flag; only the
        // opening of the site depends on http or https.
        EXPECT_TRUE(CasinoScene::onStoreIntent({{"action", "MoveStore"}, {"appId", "x1"}, {"reward", "5"},
                                                {"value", "%s%n"}, {"limit", "3"}, {"url", c.url}}));
        EXPECT_EQ(platform.commands().arguments("show_site").size(), c.opened ? 1u : 0u) << c.url;
        EXPECT_TRUE(store()->getBoolForKey(keys::kIsAppDL, false)) << c.url;
        eng::ValueMap saved =
            eng::FileUtils::getInstance()->getValueMapFromFile(harness.writablePath() + "/rewardInfo.svd");
        // The value holds format marks on purpose: it would come back changed if it were used as a
        // format string on its way to the file.
        EXPECT_EQ(saved["value"].asString(), "%s%n") << "stored as it came";
        EXPECT_EQ(saved["appId"].asString(), "x1");
    }
}

TEST_P(CasinoHubTest, TheLotteryEntryCarriesTheBadgeWhenACardOrTicketWaits) {
    tutorialsDone();
    CasinoScene* hub = openHub();
    auto* plain = buttonOf(hub, "gambling3.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getNormalImage()->getChildrenCount(), 0u);
    Util::setScratchRemainNum(1);
    hub = openHub();
    auto* badged = buttonOf(hub, "gambling3.png");
    ASSERT_NE(badged, nullptr);
    // The badge hangs on the normal and on the selected picture, so it stays in view while the
    // button is held down.
    EXPECT_EQ(badged->getNormalImage()->getChildrenCount(), 1u);
    EXPECT_EQ(badged->getSelectedImage()->getChildrenCount(), 1u);
}

} // namespace

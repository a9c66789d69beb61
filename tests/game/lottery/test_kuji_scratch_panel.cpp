// The kiosk's scratch panel: buying paid cards, the daily limit of 20 bought and free together, and the
// free card for a rewarded video.
#include "LotteryFixture.h"

#include "EditBox.h"

namespace {

// Drives the kiosk's scratch-card panel through taps and clock steps, then checks what the player
// sees and what was stored. A paid card goes from the count sheet through the buy button to a
// confirmation popup, and a free card goes from the free button through a wait for the video's
// end. Both paths end in the same stock, day count and card layer, which is why many tests mix
// them. State set through Util, sql or the platform's canned answers goes in before the panel
// opens if its first look should depend on it.
class ScratchPanelTest : public LotteryTest {
protected:
    eng::Node* bg() { return kioskBackground(); }
    // Index 2 of the top menu is the scratch panel and index 1 the ticket panel. The ASSERT here,
    // like those in buy, ends only the helper when it fails, so the calling test carries on.
    void openPanel() { ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagTopMenu}, 2)); }
    std::string label(int tag) { return Harness::labelText(bg()->getChildByTag(tag)); }
    bool tapBuy() { return tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagBuyMenu}); }
    bool tapFree() { return tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagFreeMenu}); }
    int dayCount() { return Util::getScratchBuyNum(kToday); }
    // Counts the card layers that are direct children of the kiosk; the cast gives null for other
    // nodes, and the comparison adds 0 or 1.
    int cards(eng::Node* kiosk) {
        int n = 0;
        for (eng::Node* child : kiosk->getChildren()) n += dynamic_cast<KujiScratchCardLayer*>(child) != nullptr;
        return n;
    }
    // Goes through a whole purchase as a player would. The panel starts at one card, so the count
    // sheet is opened only for another number. The sheet hangs under the background, the
    // confirmation under the kiosk itself, so their paths differ. A caller expecting a refusal at
    // the buy button can't use this helper, because it requires the confirmation to appear.
    void buy(int count) {
        if (count != 1) {
            ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagScratchCountBox)));
            eng::Node* panel = harness.find({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay,
                                             KujiScene::kTagPanel});
            ASSERT_NE(panel, nullptr);
            dynamic_cast<eng::EditBox*>(panel->getChildByTag(KujiScene::kTagEditBox))->setText(std::to_string(count));
            ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel,
                                 KujiScene::kTagPopupButtons}));
            // Time for the sheet to go away before the next tap; the steps below wait for the same
            // reason.
            harness.advance(0.6);
        }
        ASSERT_TRUE(tapBuy());
        harness.advance(0.6);
        ASSERT_TRUE(tapItem({-1, KujiScene::kTagOverlay, KujiScene::kTagPanel, KujiScene::kTagPopupButtons}));
        harness.advance(0.6);
    }
    void videoReady(bool ready = true) { platform.java().setResult("isLoadVideo_Java", ready); }
    // Sets only the answers the kiosk gets when it asks. Nothing happens until the clock advances
    // and the waiting kiosk polls, so callers follow this with harness.advance.
    void videoEnds(bool reward) {
        platform.java().setResult("isAdMovieEnd_Java", true);
        platform.java().setResult("isAdMovieReward_Java", reward);
    }
    size_t videoRequests() { return platform.commands().arguments("show_ad_movie").size(); }
    int audioCalls(const char* name) { return static_cast<int>(audio->callsNamed(name).size()); }
};
// Each test runs twice, once with 960 and once with 1136, so nodes are found by tag and not by
// fixed positions.
INSTANTIATE_TEST_SUITE_P(BothHeights, ScratchPanelTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ScratchPanelTest, PanelOpensWithOneCardAndTheDayInBrackets) {
    Util::setScratchBuyNum(kToday, 4);
    KujiScene* kiosk = openKiosk();
    openPanel();
    EXPECT_EQ(kiosk->getMenuMode(), 2);
    EXPECT_EQ(kiosk->getScratchNum(), 1);
    EXPECT_EQ(label(KujiScene::kTagTodayLabel), "[3/10]購買數  4/20張");
    EXPECT_EQ(label(KujiScene::kTagCountLabel), "1");
    EXPECT_EQ(label(KujiScene::kTagTotalLabel), "合計 100元");
    EXPECT_EQ(balloon(), "刮刮彩\n1張100元喔。");
    // Without a loaded video there is no free offer.
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagFreeMenu), nullptr);
    // A video that becomes ready after the panel was built doesn't add the button; the offer is
    // settled when the panel opens.
    videoReady();
    harness.advance(1.0);
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagFreeMenu), nullptr);
}

TEST_P(ScratchPanelTest, BuyingThreeRaisesStockAndDayCountChargesAndShowsOneCard) {
    KujiScene* kiosk = openKiosk();
    openPanel();
    buy(3);
    // Three cards are in stock but a single card layer is shown for them.
    EXPECT_EQ(Util::getScratchRmainNum(), 3);
    EXPECT_EQ(dayCount(), 3);
    EXPECT_EQ(Util::getMoney(), 15000 - 300);
    EXPECT_EQ(label(KujiScene::kTagTodayLabel), "3/10購買數  3/20張");   // no brackets any more
    EXPECT_EQ(balloon(), "多謝惠顧〜。\n快點刮開看看吧。");
    EXPECT_EQ(cards(kiosk), 1);
    // The thank-you is temporary: the price text is back after about two seconds.
    harness.advance(2.1);
    EXPECT_EQ(balloon(), "刮刮彩\n1張100元喔。");
}

TEST_P(ScratchPanelTest, TheDailyLimitCountsTwentyCards) {
    struct Case {
        int today;
        int count;
        int cash;
        const char* refusal;   // "" buys
    };
    // The limit is on today + count: 19 + 2 = 21 is refused and 19 + 1 = 20 passes. For cash, 2
    // cards cost 200, so 199 is one short and 200 is just enough.
    const Case cases[] = {
        {19, 2, 15000, "每天最多20張。"},
        {19, 1, 15000, ""},
        {20, 1, 15000, "每天最多20張。"},
        {20, 1, 0, "每天最多20張。"},   // the day comes before the cash
        {0, 2, 199, "現金不夠哎。"},
        {0, 2, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.today << " + " << c.count);
        // The rows share one database and an accepted row changes it, so day count, stock and cash
        // are all set again before a new kiosk is opened.
        Util::setScratchBuyNum(kToday, c.today);
        Util::setScratchRemainNum(0);
        sql("UPDATE user_status SET money=" + std::to_string(c.cash));
        KujiScene* kiosk = openKiosk();
        openPanel();
        if (c.count != 1) {
            ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagScratchCountBox)));
            dynamic_cast<eng::EditBox*>(harness.find({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay,
                                                      KujiScene::kTagPanel, KujiScene::kTagEditBox}))
                ->setText(std::to_string(c.count));
            ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel,
                                 KujiScene::kTagPopupButtons}));
            harness.advance(0.6);
        }
        ASSERT_TRUE(tapBuy());
        // A refusal comes at the buy button itself, in the balloon, with no confirmation opened.
        if (*c.refusal) {
            EXPECT_EQ(balloon(), c.refusal);
            EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
        } else {
            harness.advance(0.6);
            ASSERT_TRUE(tapItem({-1, KujiScene::kTagOverlay, KujiScene::kTagPanel, KujiScene::kTagPopupButtons}));
            harness.advance(0.6);
            EXPECT_EQ(dayCount(), c.today + c.count);
        }
    }
}

TEST_P(ScratchPanelTest, AFullDayGreysBothButtonsAndAsksForNoVideo) {
    Util::setScratchBuyNum(kToday, 20);
    videoReady();
    openKiosk();
    openPanel();
    auto* buyMenu = bg()->getChildByTag(KujiScene::kTagBuyMenu);
    auto* freeMenu = bg()->getChildByTag(KujiScene::kTagFreeMenu);
    // The free button exists even on a full day, because a video was ready when the panel opened;
    // it is greyed, not left out.
    ASSERT_NE(freeMenu, nullptr);
    EXPECT_EQ(dynamic_cast<eng::MenuItemSprite*>(buyMenu->getChildByTag(1))->getNormalImage()->getColor(),
              eng::Color3B(100, 100, 100));
    EXPECT_EQ(dynamic_cast<eng::MenuItemSprite*>(freeMenu->getChildByTag(1))->getNormalImage()->getColor(),
              eng::Color3B(100, 100, 100));
    // Grey is only a look: the button still takes the tap and answers with the limit, before any
    // request or tracking id is sent.
    ASSERT_TRUE(tapFree());
    EXPECT_EQ(balloon(), "每天最多20張。");
    EXPECT_EQ(videoRequests(), 0u);
    EXPECT_TRUE(platform.commands().arguments("send_tracking_id").empty());
}

TEST_P(ScratchPanelTest, AWatchedVideoGivesExactlyOneFreeCard) {
    videoReady();
    KujiScene* kiosk = openKiosk();
    openPanel();
    ASSERT_TRUE(tapFree());
    EXPECT_TRUE(kiosk->isAdMovieWait());
    EXPECT_EQ(videoRequests(), 1u);
    EXPECT_EQ(platform.commands().arguments("send_tracking_id"), (std::vector<std::string>{"65479"}));
    EXPECT_EQ(audioCalls("pauseBackgroundMusic"), 1);
    // Time alone grants nothing; the card waits for the video's end to be reported.
    harness.advance(3.0);
    EXPECT_EQ(cards(kiosk), 0);
    videoEnds(true);
    // Long enough for the poll to notice the end, stop the wait and store the card.
    harness.advance(0.6);
    EXPECT_FALSE(kiosk->isAdMovieWait());
    EXPECT_EQ(dayCount(), 1);
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(cards(kiosk), 1);
    EXPECT_EQ(audioCalls("resumeBackgroundMusic"), 1);
    EXPECT_EQ(label(KujiScene::kTagTodayLabel), "3/10購買數  1/20張");
    // Neither the poll nor the guard grants another.
    harness.advance(61);
    // 61 seconds outlast the 60-second guard, so a guard left running would have opened its popup
    // by now.
    EXPECT_EQ(dayCount(), 1);
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
}

TEST_P(ScratchPanelTest, AFreeCardCountsTowardTheTwentyOfTheDay) {
    // One place is left, so the free card makes 19 + 1 = 20 and fills the day.
    Util::setScratchBuyNum(kToday, 19);
    videoReady();
    KujiScene* kiosk = openKiosk();
    openPanel();
    ASSERT_TRUE(tapFree());
    videoEnds(true);
    harness.advance(0.6);
    EXPECT_EQ(dayCount(), 20);
    EXPECT_EQ(cards(kiosk), 1);
    // The card put away (it would take the taps), the panel again.
    for (eng::Node* child : std::vector<eng::Node*>(kiosk->getChildren())) {
        // The loop runs over a copy of the child list, since removing a card changes the kiosk's
        // own list.
        if (dynamic_cast<KujiScratchCardLayer*>(child)) child->removeFromParent();
    }
    // Builds the panel anew, so the buttons are tried against the full day.
    kiosk->createScratchMenu();
    ASSERT_TRUE(tapBuy());
    EXPECT_EQ(balloon(), "每天最多20張。");
    // Drops the request recorded for the first video, so the count below covers only the second
    // tap.
    platform.commands().clear();
    ASSERT_TRUE(tapFree());
    EXPECT_EQ(videoRequests(), 0u);
}

TEST_P(ScratchPanelTest, NoRewardOrNoVideoWithinAMinuteSaysSoAndGrantsNothing) {
    videoReady();
    KujiScene* kiosk = openKiosk();
    openPanel();
    ASSERT_TRUE(tapFree());
    videoEnds(false);
    harness.advance(0.6);
    eng::Node* panel = harness.find({-1, KujiScene::kTagOverlay, KujiScene::kTagPanel});
    ASSERT_NE(panel, nullptr);
    // The popup's first label holds its message.
    EXPECT_EQ(Harness::allLabelTexts(panel)[0], "無法播放影片");
    EXPECT_EQ(dayCount(), 0);
    harness.advance(0.6);
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagOverlay, KujiScene::kTagPanel, KujiScene::kTagPopupButtons}));
    harness.advance(0.6);
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);

    // No video at all: the guard ends the wait after 60 s.
    platform.java().setResult("isAdMovieEnd_Java", false);
    // Both answers are back to false, or the next wait would end at once on the first video's
    // result.
    platform.java().setResult("isAdMovieReward_Java", false);
    ASSERT_TRUE(tapFree());
    // 59.5 seconds stay just inside the guard's minute, and the 0.6 that follow pass it at 60.1.
    harness.advance(59.5);
    EXPECT_TRUE(kiosk->isAdMovieWait());
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
    harness.advance(0.6);
    EXPECT_FALSE(kiosk->isAdMovieWait());
    EXPECT_NE(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
    EXPECT_EQ(dayCount(), 0);
    EXPECT_EQ(Util::getScratchRmainNum(), 0);
}

TEST_P(ScratchPanelTest, AFreeCardArrivingWhileACardIsShownOnlyRaisesItsStock) {
    videoReady();
    KujiScene* kiosk = openKiosk();
    openPanel();
    ASSERT_TRUE(tapFree());
    // The wait goes on behind the purchase, which leaves stock and day count at 2 and one card on
    // show.
    buy(2);   // bought while the video is awaited
    EXPECT_EQ(cards(kiosk), 1);
    videoEnds(true);
    harness.advance(0.6);
    // The free card brings both numbers to 2 + 1 = 3, without a second layer over the first.
    EXPECT_EQ(cards(kiosk), 1);
    EXPECT_EQ(Util::getScratchRmainNum(), 3);
    EXPECT_EQ(dayCount(), 3);
}

TEST_P(ScratchPanelTest, APressWhileTheVideoIsAwaitedAsksAgainAndStillGivesOneCard) {
    videoReady();
    KujiScene* kiosk = openKiosk();
    openPanel();
    ASSERT_TRUE(tapFree());
    harness.advance(1.0);
    // The second press sends its own request and tracking id, but both presses share one wait and
    // so one reward.
    ASSERT_TRUE(tapFree());
    EXPECT_TRUE(kiosk->isAdMovieWait());
    EXPECT_EQ(videoRequests(), 2u);
    EXPECT_EQ(platform.commands().arguments("send_tracking_id"), (std::vector<std::string>{"65479", "65479"}));
    videoEnds(true);
    harness.advance(0.6);
    EXPECT_FALSE(kiosk->isAdMovieWait());
    EXPECT_EQ(dayCount(), 1);
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    EXPECT_EQ(cards(kiosk), 1);
    // Outlasts the guard of either press, so a leftover one would show up as a popup or a second
    // card.
    harness.advance(61);
    EXPECT_EQ(dayCount(), 1);
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
}

TEST_P(ScratchPanelTest, AFreeCardArrivingOnTheTicketPanelLeavesThatPanelsTexts) {
    videoReady();
    KujiScene* kiosk = openKiosk();
    openPanel();
    ASSERT_TRUE(tapFree());
    // Returning to the top menu leaves the kiosk open and the wait running.
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));   // back to the top menu
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagTopMenu}, 1));   // the ticket panel
    ASSERT_EQ(kiosk->getMenuMode(), 1);
    videoEnds(true);
    harness.advance(0.6);
    // The card is stocked and shown; the ticket panel keeps its own count and balloon.
    EXPECT_EQ(dayCount(), 1);
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    EXPECT_EQ(cards(kiosk), 1);
    EXPECT_EQ(label(KujiScene::kTagTodayLabel), "3/10購買數  0/10張");
    EXPECT_EQ(balloon(), "彩卷一張100元。");
    // The scratch panel's delayed change back to its price text must not reach this panel either.
    harness.advance(2.1);
    EXPECT_EQ(balloon(), "彩卷一張100元。");
}

TEST_P(ScratchPanelTest, CardsThatCannotBeStoredAreNeitherShownNorCharged) {
    // The trigger makes every insert into scratch_buy fail while the rest of the database works,
    // so the failure comes after the confirmation and buy still runs to its end.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON scratch_buy BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    videoReady();
    KujiScene* kiosk = openKiosk();
    openPanel();
    buy(2);
    EXPECT_EQ(balloon(), "購買失敗。");
    EXPECT_EQ(cards(kiosk), 0);
    // Money is untouched, so a failed store must not leave a charge behind.
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getScratchRmainNum(), 0);
    EXPECT_EQ(label(KujiScene::kTagTodayLabel), "3/10購買數  0/20張");

    // The free card of a watched video: no thank-you and no card either.
    ASSERT_TRUE(tapFree());
    videoEnds(true);
    harness.advance(0.6);
    EXPECT_EQ(balloon(), "購買失敗。");
    EXPECT_EQ(cards(kiosk), 0);
    EXPECT_EQ(Util::getScratchRmainNum(), 0);
    EXPECT_EQ(dayCount(), 0);
    // Unlike the thank-you, the failure text isn't replaced after two seconds.
    harness.advance(2.1);
    EXPECT_EQ(balloon(), "購買失敗。");
}

TEST_P(ScratchPanelTest, LeavingWhileTheVideoIsAwaitedResumesTheMusic) {
    videoReady();
    openKiosk();
    openPanel();
    ASSERT_TRUE(tapFree());
    EXPECT_EQ(audioCalls("pauseBackgroundMusic"), 1);
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));   // back to the top menu
    // The first return only closes the panel; this one leaves the kiosk with the wait still open,
    // and leaving must undo the pause exactly once.
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));   // and to the casino
    harness.advance(3.0);
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
    EXPECT_EQ(audioCalls("resumeBackgroundMusic"), 1);
}

TEST_P(ScratchPanelTest, TheCountBoxAtTwentyOnlyAnswersWithTheBalloon) {
    KujiScene* kiosk = openKiosk();
    openPanel();
    ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagScratchCountBox)));
    dynamic_cast<eng::EditBox*>(harness.find({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay,
                                              KujiScene::kTagPanel, KujiScene::kTagEditBox}))
        ->setText("21");
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel,
                         KujiScene::kTagPopupButtons}));
    // A refused number keeps the sheet open with the reason in it, so the next entry goes into the
    // same box.
    EXPECT_EQ(harness.labelText({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel,
                                 KujiScene::kTagErrorLabel}),
              "每天最多20張。");
    dynamic_cast<eng::EditBox*>(harness.find({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay,
                                              KujiScene::kTagPanel, KujiScene::kTagEditBox}))
        ->setText("20");
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel,
                         KujiScene::kTagPopupButtons}));
    harness.advance(0.6);
    EXPECT_EQ(kiosk->getScratchNum(), 20);
    // 20 cards at 100 each, with a thousands separator.
    EXPECT_EQ(label(KujiScene::kTagTotalLabel), "合計 2,000元");
    // Nothing has been bought here: the chosen count of 20 is enough to make the box answer with
    // the balloon and open no sheet.
    ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagScratchCountBox)));
    EXPECT_EQ(balloon(), "一天之內只能\n購買20張喔。");
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagSheetOverlay), nullptr);
}

} // namespace

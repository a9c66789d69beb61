// The bang mini-game (the clerk, hits, the time limit, getting caught) and the video offers (fever day,
// low cash, the poll and its guard).
#include "CasinoTestSupport.h"
#include "kit/ModalLayer.h"

namespace {

// Plays the slot machine's bang mini-game and its video offers against a clock the tests move by
// hand. SlotBangTest enters the game through startBang(), sets the clerk's state and taps a free
// spot: depending on the state the hit re-spins the third reel or gets the player caught.
// SlotVideoTest opens an offer, answers it and then fakes the end of the video through the Java
// results that the screen polls. SlotBangRulesTest needs no screen, since it checks two static
// functions.
class SlotBangTest : public SlotVisitTest {
protected:
    SlotPlayScene* startBang(int machine = 500) { return spinIntoTheBangGame(machine); }
    // Counts the direct children with the popup tag, because a lookup by tag returns one match and
    // would hide a second popup.
    int popups(SlotPlayScene* slot) {
        int n = 0;
        for (eng::Node* child : slot->getChildren()) n += child->getTag() == SlotPlayScene::kTagPopup;
        return n;
    }
    const eng::Vec2 empty{300, 300};   // a point no button covers
};
INSTANTIATE_TEST_SUITE_P(BothHeights, SlotBangTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(SlotBangTest, ACaughtHitTakesTheWinningsBackOnceWithOnePopup) {
    SlotPlayScene* slot = startBang();
    ASSERT_TRUE(slot->isBangActive());
    ASSERT_NE(slot->getChildByTag(SlotPlayScene::kTagBangPanel), nullptr);
    EXPECT_EQ(slot->getSpinState(), 0) << "hits count once the panel has dropped in";
    slot->setVisitWinningsForTesting(4500);
    const int cash = Util::getMoney();
    // State 3 is the one in which a hit is caught; the tests below use 1 and 2 for hits that go
    // unnoticed.
    slot->setClerkStateForTesting(3);
    harness.tap(empty);
    EXPECT_TRUE(slot->isBangCaught());
    EXPECT_TRUE(slot->isInputLocked());
    harness.advance(0.3);
    harness.tap(empty);   // a second hit before the popup: ignored
    harness.advance(1.0);
    // The 4500 goes once although two taps came in: the first locked the input, and the second
    // fell into the wait before the popup.
    EXPECT_EQ(Util::getMoney(), cash - 4500);
    EXPECT_EQ(popups(slot), 1);
    EXPECT_TRUE(showsText("這位客人，本店不允許敲打機台！\n獲得的金額全額沒收。\n今天請您立即離場。"));
    slot->onSpinButton();
    EXPECT_EQ(slot->getSpinState(), 0) << "the machine refuses once caught";
    // The popup has to finish dropping in before its button can take the tap. The waits after the
    // tap cover its closing and the change of scene.
    harness.advance(0.6);
    ASSERT_TRUE(harness.tap(buttonOf(slot, "button4.png")));
    harness.advance(0.6);
    harness.advance(2.6);
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
}

TEST_P(SlotBangTest, ConfiscationNeverLeavesTheCashBelowZero) {
    SlotPlayScene* slot = startBang();
    // Cash is set below the winnings: 3000 less 4500 would be -1500, so the loss has to stop at 0.
    setCash(3000);
    slot->setVisitWinningsForTesting(4500);
    slot->setClerkStateForTesting(3);
    harness.tap(empty);
    harness.advance(1.0);
    EXPECT_EQ(Util::getMoney(), 0);
}

TEST_P(SlotBangTest, AHitReSpinsTheOddReelAndACancelledHitEndsLikeALift) {
    SlotPlayScene* slot = startBang();
    slot->setClerkStateForTesting(2);
    harness.tap(empty);
    EXPECT_TRUE(slot->isReelSpinning(3));
    EXPECT_EQ(slot->getSpinState(), 1);
    // The clerk state is still 2 here, so what this tap shows is that the running re-spin takes no
    // further hit.
    harness.tap(empty);   // during the re-spin: nothing, not even a catch
    EXPECT_FALSE(slot->isBangCaught());
    harness.advance(5.0);   // the stop 0.75 s later, the slow-down, the settlement
    EXPECT_FALSE(slot->isReelSpinning(3));
    ASSERT_TRUE(slot->isBangActive()) << "reel 3 shows Bells only: the line stays open";
    EXPECT_EQ(slot->getSpinState(), 0);
    slot->setClerkStateForTesting(1);   // the clerk may have turned meanwhile
    // A touch the system cancels gets no normal end. If only a lifted finger were handled, the
    // reel would not turn and the spin state could stay blocked.
    harness.cancelAt(empty);
    EXPECT_TRUE(slot->isReelSpinning(3)) << "a cancelled hit still re-spins";
    harness.advance(5.0);
    EXPECT_EQ(slot->getSpinState(), 0) << "and the spin button is not left dead";
}

TEST_P(SlotBangTest, ALineCompletedByAHitClosesTheClerkPanelAndPays) {
    SlotPlayScene* slot = startBang();
    slot->setClerkStateForTesting(1);
    const int cash = Util::getMoney();
    harness.tap(empty);
    ASSERT_TRUE(slot->isReelSpinning(3));
    // Painted while the reel turns, so whichever cell stops on the line is a Melon. The first two
    // reels already show Melons, which makes the line complete.
    paintReel(slot, 3, SlotPlayScene::kMelon);
    harness.advance(5.0);   // the stop 0.75 s later, the slow-down, the settlement
    EXPECT_FALSE(slot->isBangActive());
    // Three Melons pay 20 stakes, 20 * 500 = 10000. Nothing is charged for the hit, so the cash
    // rises by the full win.
    EXPECT_EQ(Util::getMoney(), cash + 20 * 500) << "three Melons pay";
    harness.advance(0.6);
    EXPECT_EQ(slot->getChildByTag(SlotPlayScene::kTagBangPanel), nullptr);
}

TEST_P(SlotBangTest, TheLimitClosesThePanelAfterFifteenSeconds) {
    SlotPlayScene* slot = startBang();
    const int left = slot->getBangTimeLeft();
    ASSERT_GT(left, 10000);
    EXPECT_TRUE(showsText(SlotPlayScene::bangTimeText(left)));
    // Works from the time that is left, because part of the 15 seconds may have run while the game
    // was being entered. Stopping 0.25 s short and then going 0.25 s past brackets the limit.
    harness.advance(left / 1000.0 - 0.25);
    EXPECT_TRUE(slot->isBangActive());
    harness.advance(0.5);
    EXPECT_FALSE(slot->isBangActive());
    harness.advance(0.6);
    EXPECT_EQ(slot->getChildByTag(SlotPlayScene::kTagBangPanel), nullptr);
}

TEST_P(SlotBangTest, PressingSpinWhileTheGameWaitsEndsItAndSpins) {
    SlotPlayScene* slot = startBang();
    const int paid = slot->getPaidSpins();
    slot->onSpinButton();
    EXPECT_FALSE(slot->isBangActive());
    // The spin is an ordinary paid one, so leaving the game this way raises the count by exactly
    // one.
    EXPECT_EQ(slot->getPaidSpins(), paid + 1);
}

TEST_P(SlotBangTest, TimersOfTheClerkAndTheLimitAndTheTutorialPause) {
    Util::setUserDefaultInt(keys::kTutorial35, 0);
    SlotPlayScene* slot = openMachine(20000);
    // Opens the panel directly, with the tutorial flag at 0, because the first showing is what
    // puts the tutorial window over the game.
    slot->showSlotBang();
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial35), 1);
    ASSERT_NE(slot->getChildByTag(SlotPlayScene::kTagBangTutorial), nullptr);
    harness.advance(2.0);
    EXPECT_EQ(slot->getBangTimeLeft(), 15000) << "the tutorial window pauses the limit";
    EXPECT_TRUE(showsText("剩餘時間15:00"));
    slot->getChildByTag(SlotPlayScene::kTagBangTutorial)->removeFromParent();
    harness.advance(0.1);
    // The limit runs on as soon as the window is gone: 0.1 s takes 100 ms off 15000. The text
    // shows seconds and hundredths, so 14900 ms reads 14:90.
    EXPECT_EQ(slot->getBangTimeLeft(), 14900);
    EXPECT_TRUE(showsText("剩餘時間14:90"));

    SlotPlayScene* fresh = openMachine(20000);
    fresh->showSlotBang();
    harness.advance(0.45);
    EXPECT_TRUE(fresh->isBangActive());
    // 1.45 s have passed by now, just short of the clerk's start; the further 0.1 s below carries
    // the clock over it. The message on the panel stands for the same wait and goes when the clerk
    // starts.
    harness.advance(1.0);
    EXPECT_FALSE(fresh->isScheduled("slot.bangStaff")) << "the clerk starts 1 s after the panel has landed";
    EXPECT_NE(harness.find(fresh, {SlotPlayScene::kTagBangPanel, SlotPlayScene::kTagBangMessage}), nullptr);
    harness.advance(0.1);
    EXPECT_TRUE(fresh->isScheduled("slot.bangStaff"));
    EXPECT_EQ(harness.find(fresh, {SlotPlayScene::kTagBangPanel, SlotPlayScene::kTagBangMessage}), nullptr);
}

TEST(SlotBangRulesTest, ClerkSpeedAndTimeText) {
    EXPECT_EQ(SlotPlayScene::clerkSpeed(50), 4);
    EXPECT_EQ(SlotPlayScene::clerkSpeed(500), 4);
    EXPECT_EQ(SlotPlayScene::clerkSpeed(2000), 3);
    EXPECT_EQ(SlotPlayScene::clerkSpeed(5000), 2);
    EXPECT_EQ(SlotPlayScene::clerkSpeed(20000), 2);
    // Stake 0 belongs to no machine and gets the same speed as the two cheapest.
    EXPECT_EQ(SlotPlayScene::clerkSpeed(0), 4);
    EXPECT_EQ(SlotPlayScene::bangTimeText(14900), "剩餘時間14:90");
    EXPECT_EQ(SlotPlayScene::bangTimeText(100), "剩餘時間00:10");
}

// ---- video offers ----

class SlotVideoTest : public CasinoTest {
protected:
    void SetUp() override {
        CasinoTest::SetUp();
        Util::setUserDefaultInt(keys::kTutorial9, 1);
        Util::setUserDefaultInt(keys::kTutorial34, 1);
        // A video counts as loaded from the start, so whether an offer comes up depends on the
        // visit alone.
        platform.java().setResult("isLoadVideo_Java", true);
    }
    // Sets both answers before time moves on. The screen learns of them at its next poll, so a
    // test has to advance the clock before it looks for the reward.
    void videoEnds(bool rewarded) {
        platform.java().setResult("isAdMovieEnd_Java", true);
        platform.java().setResult("isAdMovieReward_Java", rewarded);
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, SlotVideoTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(SlotVideoTest, AFeverDayOffersTenFeverSpins) {
    // Three actions make the day a fever day, which is why the offer opens without any spin.
    Util::setActionCount(3);
    SlotPlayScene* slot = openMachine(500);
    harness.advance(1.3);
    ASSERT_TRUE(showsText("獲得10次FEVER大酬賓機會！\n要看影片嗎？"));
    ASSERT_TRUE(harness.tap(buttonOf(slot, "button1.png")));
    EXPECT_EQ(platform.commands().arguments("show_ad_movie").size(), 1u);
    EXPECT_EQ(platform.commands().arguments("send_tracking_id"), (std::vector<std::string>{"65477"}));
    EXPECT_EQ(slot->getChildByTag(SlotPlayScene::kTagPopup), nullptr);
    EXPECT_TRUE(slot->isVideoPending());
    // Two seconds of polling without an end grant nothing: the reward waits for the video to end,
    // not for it to start.
    harness.advance(2.0);
    EXPECT_EQ(slot->getFeverSpins(), 0);
    videoEnds(true);
    harness.advance(0.5);
    EXPECT_EQ(slot->getFeverSpins(), 10);
    EXPECT_FALSE(slot->isVideoPending());
    auto* frame = dynamic_cast<eng::Sprite*>(
        slot->getChildByTag(SlotPlayScene::kTagMachine)->getChildByTag(SlotPlayScene::kTagJackpotFrame));
    EXPECT_EQ(frame->getResourceName(), "slot_fvframe.png");
    EXPECT_TRUE(showsPicture("slot_fever.png"));
    // Goes past the 60 second guard. A guard left running would report a failed video although the
    // reward had been given.
    harness.advance(61.0);
    EXPECT_FALSE(showsText("無法播放\n大酬賓影片")) << "the guard was stopped";
}

TEST_P(SlotVideoTest, DecliningChangesNothing) {
    Util::setActionCount(3);
    SlotPlayScene* slot = openMachine(500);
    harness.advance(1.3);
    ASSERT_TRUE(harness.tap(buttonOf(slot, "button2.png")));
    harness.advance(0.6);
    EXPECT_EQ(slot->getChildByTag(SlotPlayScene::kTagPopup), nullptr);
    EXPECT_EQ(slot->getFeverSpins(), 0);
    EXPECT_TRUE(platform.commands().arguments("show_ad_movie").empty());
}

TEST_P(SlotVideoTest, ShortCashInAModeOffersThreeFreeSpins) {
    setCash(30);
    SlotPlayScene* slot = openMachine(50);
    // Three paid spins and four fever spins left: the machine is in a mode, so a press with 30 in
    // cash against a stake of 50 leads to the video offer.
    slot->setVisitForTesting(3, 0, 4, 0, 0);
    slot->onSpinButton();
    EXPECT_TRUE(slot->isVideoForCash());
    harness.advance(1.3);
    ASSERT_TRUE(showsText("現金不夠…\n\n看影片可以\n免費轉3次拉霸！"));
    ASSERT_TRUE(harness.tap(buttonOf(slot, "button1.png")));
    EXPECT_EQ(platform.commands().arguments("send_tracking_id"), (std::vector<std::string>{"65481"}));
    videoEnds(true);
    harness.advance(0.5);
    EXPECT_EQ(slot->getFreeSpins(), 3);
    slot->onSpinButton();
    EXPECT_EQ(slot->getFreeSpins(), 2);
    // The spin came out of the three free ones, so the 30 stays as it was.
    EXPECT_EQ(Util::getMoney(), 30);
}

TEST_P(SlotVideoTest, AVideoThatNeverEndsFailsAfterSixtySeconds) {
    Util::setActionCount(3);
    SlotPlayScene* slot = openMachine(500);
    harness.advance(1.3);
    ASSERT_TRUE(harness.tap(buttonOf(slot, "button1.png")));
    // Checks on both sides of the 60 second guard, at 59.5 s and at 60.5 s.
    harness.advance(59.5);
    EXPECT_FALSE(showsText("無法播放\n大酬賓影片"));
    harness.advance(1.0);
    EXPECT_TRUE(showsText("無法播放\n大酬賓影片"));
    EXPECT_FALSE(slot->isVideoPending());
    // The end comes after the guard has fired. The wait gives a poll that was still running the
    // time to pick it up, and none may.
    videoEnds(true);
    harness.advance(1.0);
    EXPECT_EQ(slot->getFeverSpins(), 0) << "a late end grants nothing";
}

} // namespace

namespace {

TEST_P(SlotVideoTest, TheLastFeverSpinRestoresTheFrameAndTheMusic) {
    Util::setActionCount(3);
    SlotPlayScene* slot = openMachine(500);
    harness.advance(1.3);
    ASSERT_TRUE(harness.tap(buttonOf(slot, "button1.png")));
    videoEnds(true);
    harness.advance(0.5);
    ASSERT_EQ(slot->getFeverSpins(), 10);
    EXPECT_EQ(Util::getCurrentBGM(), "title.mp3");
    auto* frame = dynamic_cast<eng::Sprite*>(
        slot->getChildByTag(SlotPlayScene::kTagMachine)->getChildByTag(SlotPlayScene::kTagJackpotFrame));
    // Cuts the ten fever spins to one, so a single settled spin brings the mode to its end.
    slot->setVisitForTesting(3, 0, 1, 0, 0);
    slot->onSpinButton();
    harness.step();
    for (int reel = 1; reel <= 3; ++reel) {
        slot->onStopButton(reel);
        harness.step();
    }
    // The count drops to 0 only once the spin settles, and the frame and the music change back
    // with it.
    harness.advance(3.0);
    EXPECT_EQ(slot->getFeverSpins(), 0);
    EXPECT_EQ(frame->getResourceName(), "slot_jpframe.png");
    EXPECT_EQ(Util::getCurrentBGM(), "slot.mp3");
}

} // namespace

// The slot machine's screens that a scripted run cannot reach every time, because the game draws them at
// random (the bang mini-game follows a chance cut-in, the jackpot needs the jackpot symbol on all three
// reels, the video fails only on a phone): each checked as a person meets it, in both frames.
#include "CasinoTestSupport.h"
#include "Harness.h"

namespace {

class SlotScreensTest : public SlotVisitTest {
protected:
};
INSTANTIATE_TEST_SUITE_P(BothHeights, SlotScreensTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(SlotScreensTest, TheBangGameAndItsFailurePopup) {
    Util::setUserDefaultInt(keys::kTutorial35, 0);
    SlotPlayScene* slot = spinIntoTheBangGame(20000);
    ASSERT_TRUE(slot->isBangActive());
    EXPECT_TRUE(Harness::screenIsUsable()) << "the bang game with its tutorial window";
    slot->getChildByTag(SlotPlayScene::kTagBangTutorial)->removeFromParent();
    harness.advance(1.5);
    EXPECT_TRUE(Harness::screenIsUsable()) << "the bang game: the clerk, the time left";
    slot->setClerkStateForTesting(3);
    harness.tap(eng::Vec2(300, 300));
    harness.advance(2.0);
    ASSERT_NE(slot->getChildByTag(SlotPlayScene::kTagPopup), nullptr);
    EXPECT_TRUE(Harness::screenIsUsable()) << "caught: the failure popup";
}

TEST_P(SlotScreensTest, TheJackpotShowAndTheSharePopup) {
    SlotPlayScene* slot = openMachine(2000);
    slot->setVisitForTesting(3, 0, 0, 0, 123456);
    slot->checkJackpot();
    harness.advance(3.0);
    // the status bar flashes the amount over its own texts on purpose
    eng::ScreenCheckOptions flash;
    flash.overlapAllowed = {"+123,456"};
    EXPECT_TRUE(Harness::screenIsUsable(flash)) << "the jackpot picture";
    harness.advance(6.5);
    ASSERT_NE(buttonOf(slot, "tw_icon.png"), nullptr);
    EXPECT_TRUE(Harness::screenIsUsable()) << "the share popup";
}

TEST_P(SlotScreensTest, AVideoThatFailsSaysSo) {
    platform.java().setResult("isLoadVideo_Java", true);
    Util::setActionCount(3);
    SlotPlayScene* slot = openMachine(500);
    harness.advance(1.3);
    ASSERT_TRUE(harness.tap(buttonOf(slot, "button1.png")));
    platform.java().setResult("isAdMovieEnd_Java", true);
    platform.java().setResult("isAdMovieReward_Java", false);
    harness.advance(1.0);
    ASSERT_TRUE(showsText("無法播放\n大酬賓影片"));
    EXPECT_TRUE(Harness::screenIsUsable()) << "the video failure popup";
}

} // namespace

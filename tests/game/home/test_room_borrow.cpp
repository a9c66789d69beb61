// Borrowing the instalment by watching a video: the borrow button only with tries left and a video
// loaded, the helper grid, one try per helper, the poll and the 60 s guard settling each video once, the
// verdicts, and the room that takes no tap while a video plays.
#include <string>
#include <vector>

#include "RoomTestSupport.h"

using room_test::RoomTest;

namespace {

// Plays the borrowing path from the shortage dialog through the helper grid and the video to the
// verdict. The video exists as three answers of the platform stub: a test opens the grid, asks a
// helper, changes the answers with video() and advances the clock so that the room's poll or its
// guard settles the ask. Whether the helper asked is the right one is read from the room, so the
// tests hold whichever helper that is.
class BorrowTest : public RoomTest {
protected:
    // Cash of 100 is below the 25,000 due, so the repayment dialog comes up as the shortage one,
    // which carries the borrow button.
    void SetUp() override {
        RoomTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts5.plist"));
        Util::setMoney(100);
        Util::setSyakin(100000);
        Util::setActionCount(7);
        video(true, false, false);
    }
    // Changes what the platform answers from now on. The room notices at its next query, so call
    // this before opening the dialog or advancing the clock. The answers stay until the next call.
    void video(bool loaded, bool ended, bool rewarded) {
        platform.java().setResult("isLoadVideo_Java", loaded);
        platform.java().setResult("isAdMovieEnd_Java", ended);
        platform.java().setResult("isAdMovieReward_Java", rewarded);
    }
    // Looks in the current popup, so call it again after a dialog is replaced: three bars with the
    // borrow offer, two without.
    std::vector<eng::MenuItemSprite*> bars() {
        std::vector<eng::MenuItemSprite*> all;
        collectButtons(popupPanel(), "kounyuubar.png", all);
        return all;
    }
    // The shortage dialog's borrow button opens the grid (once the dialog has dropped in).
    void openGrid() {
        harness.advance(0.55);
        // With the offer shown, the borrow bar is the first. Without a loaded video the first bar
        // is the gold wing's, so a test loads one again before it comes back here.
        ASSERT_TRUE(harness.tap(bars().front()));
        harness.advance(0.55);
        ASSERT_TRUE(hasText(popupPanel(), "只要有一個人\n借你錢應急。"));
    }
    // Finds the button by the name on it, which works because helpers 1 to 6 have six different
    // names. Null when the popup is not the grid.
    eng::MenuItemSprite* helperButton(int helper) {
        std::vector<eng::MenuItemSprite*> all;
        collectButtons(popupPanel(), "kyabajonumber.png", all);
        for (auto* b : all)
            if (hasText(b, RoomScene::getHelperName(helper))) return b;
        return nullptr;
    }
    // Helper 1, or 2 when 1 is the right one. Repeated calls name the same helper as long as the
    // room keeps its choice.
    int wrongHelper() { return room()->getValidHelper() == 1 ? 2 : 1; }
    // The 0.55 s spent here already count towards the 60 s guard; the tests below add them to
    // their own waits.
    void ask(int helper) {
        ASSERT_TRUE(harness.tap(helperButton(helper)));
        harness.advance(0.55);
    }
    // The first wait lets the verdict drop in before the tap, the second lets the next dialog take
    // its place.
    void tapOk() {
        harness.advance(0.55);
        ASSERT_TRUE(harness.tap(findButton(popupPanel(), "button4.png")));
        harness.advance(0.55);
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, BorrowTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(BorrowTest, BorrowIsOfferedOnlyWithAVideoLoaded) {
    openRepaymentDialog();
    EXPECT_EQ(bars().size(), 3u);
    EXPECT_TRUE(hasText(popupPanel(), "找別人借"));
    video(false, false, false);
    openRepaymentDialog();
    EXPECT_EQ(bars().size(), 2u);
    EXPECT_FALSE(hasText(popupPanel(), "找別人借"));
}

TEST_P(BorrowTest, TheGridShowsSixHelpersAndItsBackReturnsToTheShortageDialog) {
    openRepaymentDialog();
    openGrid();
    for (int helper = 1; helper <= 6; ++helper) EXPECT_NE(helperButton(helper), nullptr) << helper;
    EXPECT_TRUE(hasText(popupPanel(), "還有5次"));
    // Rows of two, the first row highest.
    EXPECT_LT(helperButton(1)->getPositionX(), helperButton(2)->getPositionX());
    EXPECT_GT(helperButton(1)->getPositionY(), helperButton(3)->getPositionY());
    ASSERT_TRUE(harness.tap(findButton(popupPanel(), "button4.png")));
    harness.advance(0.6);
    EXPECT_NE(inRoom(RoomScene::kTagPopup)->getChildByTag(RoomScene::kTagCollectorBalloon), nullptr);
    // Opening the grid and leaving it again costs no try.
    EXPECT_EQ(room()->getBorrowTriesLeft(), 5);
}

TEST_P(BorrowTest, TheRightHelperLendsAndTheInstalmentIsSettledAsBorrowed) {
    openRepaymentDialog();
    openGrid();
    const int helper = room()->getValidHelper();
    ask(helper);
    EXPECT_TRUE(room()->isWatchingBorrowVideo());
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
    // The try is spent on asking, before the video has shown any outcome.
    EXPECT_EQ(room()->getBorrowTriesLeft(), 4);
    EXPECT_EQ(room()->getRoomState(), RoomState::CollectorsWaiting);
    bool started = false, tracked = false;
    // Searches all commands sent so far, so others in between and their order do not matter.
    for (const auto& c : platform.commands().sent()) {
        started |= c.command == "show_ad_movie";
        tracked |= c.command == "send_tracking_id" && c.argument == "65478";
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(tracked);

    video(true, true, true);
    // The poll sees the end within 0.5 s; the verdict on the helper is looked for another 0.25 s
    // later.
    harness.advance(0.5);
    EXPECT_FALSE(room()->isWatchingBorrowVideo());
    harness.advance(0.25);
    ASSERT_NE(popupPanel(), nullptr);
    EXPECT_TRUE(hasText(popupPanel(), "成功借到了錢！"));
    eng::MenuItemSprite* ok = findButton(popupPanel(), "button4.png");
    harness.advance(0.55);
    ASSERT_TRUE(harness.tap(ok));
    // The second tap on the same button must settle nothing: settled twice, the debt would stand
    // at 50,000.
    harness.tap(ok);
    harness.advance(0.55);
    // Borrowed money goes straight to the debt: 100,000 - 25,000 = 75,000, counted as repaid, with
    // the cash still at 100. The stored result 2 is the borrowed kind of settlement.
    EXPECT_EQ(Util::getMoney(), 100);
    EXPECT_EQ(Util::getSyakin(), 75000);
    EXPECT_EQ(Util::getTotalReturnMoney(), 25000);
    EXPECT_EQ(Util::getRenzokuHensai(), 1);
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 2);
    harness.advance(1.1);
    EXPECT_TRUE(shows<HensaiResultScene>());
}

TEST_P(BorrowTest, AWrongHelperLendsNothingAndTheDialogComesBackWithOneTryLess) {
    openRepaymentDialog();
    openGrid();
    ask(wrongHelper());
    video(true, true, true);
    harness.advance(0.8);
    EXPECT_TRUE(hasText(popupPanel(), "沒有借到錢..."));
    tapOk();
    ASSERT_NE(inRoom(RoomScene::kTagPopup)->getChildByTag(RoomScene::kTagCollectorBalloon), nullptr);
    EXPECT_TRUE(hasText(inRoom(RoomScene::kTagPopup), "你都在幹什麼。\n開什麼玩笑？"));
    EXPECT_EQ(Util::getSyakin(), 100000);

    // Asked again: the grey button does nothing but go dead.
    video(true, false, false);
    openGrid();
    EXPECT_TRUE(hasText(popupPanel(), "還有4次"));
    eng::MenuItemSprite* asked = helperButton(wrongHelper());
    EXPECT_EQ(asked->getNormalImage()->getColor(), eng::Color3B(100, 100, 100));
    ASSERT_TRUE(harness.tap(asked));
    EXPECT_FALSE(asked->isEnabled());
    EXPECT_FALSE(room()->isWatchingBorrowVideo());
    // Asking the same helper again is free: 5 - 1 = 4 tries and one entry in the asked list, as
    // before the tap.
    EXPECT_EQ(room()->getBorrowTriesLeft(), 4);
    EXPECT_EQ(room()->getAskedHelpers().size(), 1u);
    EXPECT_NE(popupPanel(), nullptr);
}

TEST_P(BorrowTest, AVideoWithoutItsRewardIsACancelAndTheTryIsUsed) {
    openRepaymentDialog();
    openGrid();
    // With the right helper asked, the missing reward alone accounts for the cancel.
    ask(room()->getValidHelper());
    video(true, true, false);
    harness.advance(0.5);
    EXPECT_TRUE(hasText(popupPanel(), "還是不要去麻煩別人了..."));
    tapOk();
    EXPECT_EQ(room()->getBorrowTriesLeft(), 4);
    EXPECT_EQ(Util::getSyakin(), 100000);
}

TEST_P(BorrowTest, TheGuardCancelsAVideoThatNeverEndsAndTheLateEndChangesNothing) {
    openRepaymentDialog();
    openGrid();
    ask(room()->getValidHelper());
    // 0.55 + 58.0 = 58.55 s, still inside the guard; the next 2.0 s lead to 60.55 s and past it.
    harness.advance(58.0);
    EXPECT_TRUE(room()->isWatchingBorrowVideo());
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
    harness.advance(2.0);
    EXPECT_FALSE(room()->isWatchingBorrowVideo());
    EXPECT_TRUE(hasText(popupPanel(), "還是不要去麻煩別人了..."));
    // The ask is settled by now, so an end with its reward must neither replace the popup nor
    // touch the debt.
    video(true, true, true);
    harness.advance(1.0);
    EXPECT_TRUE(hasText(popupPanel(), "還是不要去麻煩別人了..."));
    EXPECT_EQ(Util::getSyakin(), 100000);
}

TEST_P(BorrowTest, AVideoSettledByThePollIsNeverCancelledByTheGuard) {
    openRepaymentDialog();
    openGrid();
    ask(room()->getValidHelper());
    // At 59.55 s the guard is less than half a second away. The poll has to win, and the later
    // wait runs well past 60 s to show that the guard does not replace the verdict.
    harness.advance(59.0);
    video(true, true, true);
    harness.advance(0.5);
    EXPECT_FALSE(room()->isWatchingBorrowVideo());
    harness.advance(2.0);
    EXPECT_TRUE(hasText(popupPanel(), "成功借到了錢！"));
}

TEST_P(BorrowTest, WhileTheVideoPlaysTheRoomTakesNoTap) {
    openRepaymentDialog();
    openGrid();
    ask(wrongHelper());
    ASSERT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
    // The room is back in the waiting state, where a tap would otherwise bring the dialog up again
    // over the video.
    tapRoom();
    tapRoom();
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
    // The verdict's OK leads back to one shortage dialog, and nothing else blocks the room.
    video(true, true, true);
    harness.advance(0.8);
    tapOk();
    int dialogs = 0;
    // Counted over the children, since a lookup by tag would return one dialog and hide a second.
    for (eng::Node* child : background()->getChildren()) dialogs += child->getTag() == RoomScene::kTagPopup;
    EXPECT_EQ(dialogs, 1);
    EXPECT_NE(inRoom(RoomScene::kTagPopup)->getChildByTag(RoomScene::kTagCollectorBalloon), nullptr);
}

TEST_P(BorrowTest, EachAskHasOneGuardAndAVerdictClosesOnlyItsOwnPopup) {
    openRepaymentDialog();
    openGrid();
    ask(wrongHelper());
    // The first guard would be due about 29 s from here, which falls inside the 59 s wait after
    // the second ask.
    harness.advance(30.0);
    video(true, true, true);   // the first video ends halfway through its guard
    harness.advance(0.8);
    tapOk();
    video(true, false, false);
    openGrid();
    // The lowest helper neither asked nor right: with 3 the right one, 1 was asked and this gives
    // 2; with 1 the right one, 2 was asked and this gives 3.
    int other = 1;
    while (other == wrongHelper() || other == room()->getValidHelper()) ++other;
    ask(other);
    // No leftover of the first guard: nothing happens until 60 s after the second ask.
    harness.advance(59.0);
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
    EXPECT_TRUE(room()->isWatchingBorrowVideo());
    // 0.55 + 59.0 + 1.2 = 60.75 s after the second ask, so its own guard has fired, and once.
    harness.advance(1.2);
    int popups = 0;
    for (eng::Node* child : background()->getChildren()) popups += child->getTag() == RoomScene::kTagPopup;
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(hasText(popupPanel(), "還是不要去麻煩別人了..."));
}

TEST_P(BorrowTest, FiveAskedHelpersLeaveNoBorrowButton) {
    openRepaymentDialog();
    int asked = 0;
    for (int helper = 1; helper <= 6 && asked < 5; ++helper) {
        if (helper == room()->getValidHelper()) continue;
        // Without this reset the last round's answers would report the new video as ended at its
        // first poll.
        video(true, false, false);
        openGrid();
        ask(helper);
        video(true, true, true);
        harness.advance(0.8);
        tapOk();
        ++asked;
    }
    EXPECT_EQ(room()->getBorrowTriesLeft(), 0);
    // The video still counts as loaded here, so the borrow bar is gone because of the used-up
    // tries.
    EXPECT_EQ(bars().size(), 2u);
    EXPECT_TRUE(hasText(inRoom(RoomScene::kTagPopup), "禿頭！\n小心我們把你幹掉！"));
}

// The grid uses 1 to 6; 7 and 8 have names as well, while 0 and 9 share the name of 1.
TEST_P(BorrowTest, HelperNames) {
    const char* names[] = {"朋友", "朋友", "父親", "母親", "老師", "哥哥", "妹妹", "鄰居", "路人甲", "朋友"};
    for (int n = 0; n <= 9; ++n) EXPECT_EQ(RoomScene::getHelperName(n), names[n]) << n;
}

} // namespace

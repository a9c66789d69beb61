// Ending a job: the quick end for gold wings, the item-5 question, the pay-out and the way home;
// forced labour.
#include "test_story_work_fixture.h"

namespace {

// A test stores a job with startJob, given its number and the seconds left, opens the screen with
// openWork, and ends the job through the finish or the quick-end button. Popups hang in two
// places, so popupWindow looks on the background and screenWindow on the screen itself. The waits
// between taps let a popup drop in or leave before the next step.
class WorkEndTest : public WorkTest {
protected:
    // The popup of the quick end or the pay-out (on the background) or of the item question (on the
    // screen).
    eng::Node* screenWindow() { return harness.find({-1, WorkScene::kTagModal, WorkScene::kTagWindow}); }
    // A missing window gives false, so the caller's assertion fails instead of the search running
    // on null.
    bool tapPopupButton(eng::Node* window, int button) {
        return window && harness.tap(Harness::find(window, {WorkScene::kTagPopupMenu, button}));
    }
    bool tapFinish() { return tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagFinishMenu}); }
    bool tapQuickEnd() { return tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagQuickEndMenu}); }
    // Empty when no popup is open, so a comparison with a price fails cleanly.
    std::string priceShown() {
        return popupWindow() ? Harness::labelText(popupWindow()->getChildByTag(WorkScene::kTagPrice)) : "";
    }
    // The test clock in whole seconds, the unit in which the end of a job is stored.
    int now() { return static_cast<int>(clock.nowMicros() / 1000000); }
    // Finishes a level-5 job that is due and answers the item question when there is one.
    void payOut(int answer = 0) {
        // No seconds left means the finish button is there as soon as the screen has opened.
        startJob(5, 0);
        openWork();
        ASSERT_TRUE(tapFinish());
        // 0 stands for no question, which suits a test without item 5 in stock. With the item, an
        // unanswered question would hold the pay back.
        if (answer) {
            harness.advance(0.6);
            ASSERT_TRUE(tapPopupButton(screenWindow(), answer));
            harness.advance(0.6);
        }
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, WorkEndTest, ::testing::Values(960.0f, 1136.0f));

// The price is the remaining time divided by 300 seconds and rounded up, so 300 still costs 1, 301
// costs 2 and 601 costs 3. Nothing left, or a negative rest, still costs 1.
TEST(WorkQuickEndPrice, OneGoldWingPerStartedFiveMinutesAtLeastOne) {
    struct Case {
        int remain;
        int price;
    };
    for (const Case& c : {Case{300, 1}, Case{1, 1}, Case{301, 2}, Case{600, 2}, Case{601, 3}, Case{3600, 12},
                          Case{0, 1}, Case{-40, 1}}) {
        EXPECT_EQ(WorkScene::getQuickEndPrice(c.remain), c.price) << c.remain;
    }
}

// 601 seconds cost three gold wings, and exactly three are owned, so the equal case must count as
// enough.
TEST_P(WorkEndTest, WithExactlyThePriceTheQuickEndEndsTheJobAndTheFinishFollows) {
    startJob(5, 601);
    Util::setGoldWing(3);
    openWork();
    ASSERT_TRUE(tapQuickEnd());
    EXPECT_EQ(sounds(), 1);
    EXPECT_EQ(priceShown(), "3");
    EXPECT_EQ(Harness::labelText(popupWindow()->getChildByTag(WorkScene::kTagPopupText)),
              "可以快進時間\n使用道具\n馬上結束打工嗎？");
    // "需要", the gold-wing icon, "X" and the price side by side, none over the other.
    const eng::Rect need = popupWindow()->getChildByTag(WorkScene::kTagPriceNeed)->getBoundingBox();
    // All four pieces are children of the same window, so their bounding boxes share one
    // coordinate system and can be compared directly.
    const eng::Rect icon = popupWindow()->getChildByTag(WorkScene::kTagPriceIcon)->getBoundingBox();
    EXPECT_LE(need.getMaxX(), icon.getMinX());
    EXPECT_LE(need.getMaxY(), popupWindow()->getChildByTag(WorkScene::kTagPopupText)->getBoundingBox().getMinY());
    EXPECT_LE(icon.getMaxX(), popupWindow()->getChildByTag(WorkScene::kTagPrice)->getBoundingBox().getMinX());
    harness.advance(0.6);
    ASSERT_TRUE(tapPopupButton(popupWindow(), WorkScene::kTagYes));
    tapPopupButton(popupWindow(), WorkScene::kTagYes);   // disabled: pays nothing twice
    EXPECT_EQ(Util::getGoldWing(), 0);
    // The end is moved to the present rather than cleared. The job is then simply due, and the
    // pay-out takes its usual way through the finish button.
    EXPECT_EQ(store()->getIntegerForKey(keys::kWorkEndTime, 0), now());
    EXPECT_EQ(Util::getCurrentWorkNo(), 5);   // the quick end pays nothing
    harness.advance(0.6);
    EXPECT_EQ(onBackground(WorkScene::kTagModal), nullptr);
    // The popup has gone, but the label and the buttons change only when the screen's own refresh
    // sees that the end has been reached.
    harness.advance(1);
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "打工結束");
    EXPECT_TRUE(onBackground(WorkScene::kTagFinishMenu)->isVisible());
}

// One gold wing short of the price of three. Yes must take neither the two that are there nor any
// of the remaining time.
TEST_P(WorkEndTest, ShortOfGoldWingsTheQuickEndOffersAPurchaseAndChangesNothing) {
    startJob(5, 601);
    Util::setGoldWing(2);
    openWork();
    // Read before the tap, so the comparison below shows that the end has not moved.
    const int end = store()->getIntegerForKey(keys::kWorkEndTime, 0);
    ASSERT_TRUE(tapQuickEnd());
    harness.advance(0.6);
    ASSERT_TRUE(tapPopupButton(popupWindow(), WorkScene::kTagYes));
    EXPECT_EQ(Util::getGoldWing(), 2);
    EXPECT_EQ(store()->getIntegerForKey(keys::kWorkEndTime, 0), end);
    harness.step();
    // The purchase offer: the shortage popup over the confirmation, or the purchase screen itself.
    const bool offered = harness.find({-1, WorkScene::kTagBuyWing}) != nullptr || runningName() == "BuyScene";
    EXPECT_TRUE(offered) << harness.dump();
}

// 200 seconds fall within the first five minutes and cost one. No must leave the five gold wings
// and the quick-end button as they were.
TEST_P(WorkEndTest, NoToTheQuickEndOnlyClosesIt) {
    startJob(5, 200);
    Util::setGoldWing(5);
    openWork();
    ASSERT_TRUE(tapQuickEnd());
    EXPECT_EQ(priceShown(), "1");
    harness.advance(0.6);
    ASSERT_TRUE(tapPopupButton(popupWindow(), WorkScene::kTagNo));
    harness.advance(0.6);
    EXPECT_EQ(onBackground(WorkScene::kTagModal), nullptr);
    EXPECT_EQ(Util::getGoldWing(), 5);
    EXPECT_TRUE(onBackground(WorkScene::kTagQuickEndMenu)->isVisible());
}

TEST_P(WorkEndTest, ThePayIsSavedWhenItsPopupOpensThenOkLeadsHome) {
    payOut();
    // The 15,000 in hand and the pay of 3,100 are already together before OK is tapped, so the pay
    // does not depend on the player closing the popup.
    EXPECT_EQ(Util::getMoney(), 15000 + 3100);
    EXPECT_EQ(Util::getCurrentWorkNo(), 0);
    EXPECT_EQ(popupText(), "獲得打工報酬\n 3,100元");
    harness.advance(0.6);
    ASSERT_TRUE(tapPopupButton(popupWindow(), WorkScene::kTagYes));
    harness.advance(0.6);
    // While the scenes change, the running scene is the transition itself; that is why its length
    // can be read here and the room is looked for only after the fade.
    auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    pastFade(2.5);
    EXPECT_EQ(runningName(), "RoomScene");
    // Still 18,100: OK only leads home and does not pay again.
    EXPECT_EQ(Util::getMoney(), 18100);
}

// Yes turns 3,100 into 6,200 and uses one of two items; no pays 3,100 and leaves both. Starting
// from 1,000, the money ends at 7,200 or 4,100.
TEST_P(WorkEndTest, ItemFiveDoublesThePayAndNoKeepsIt) {
    struct Case {
        int answer;
        int pay;
        int stockAfter;
        const char* text;
    };
    for (const Case& c : {Case{WorkScene::kTagYes, 6200, 1, "獲得打工報酬\n 6,200元"},
                          Case{WorkScene::kTagNo, 3100, 2, "獲得打工報酬\n 3,100元"}}) {
        SCOPED_TRACE(c.answer);
        // Money, stock and job are set afresh in each round, because the round before has paid out
        // and may have used an item.
        Util::setMoney(1000);
        Util::setUserItem(5, 2);
        startJob(5, 0);
        WorkScene* work = openWork();
        ASSERT_TRUE(tapFinish());
        EXPECT_EQ(Harness::labelText(screenWindow()->getChildByTag(WorkScene::kTagPopupText)), "要使用嗎？");
        EXPECT_EQ(Util::getMoney(), 1000);   // nothing paid while the question is open
        harness.advance(0.6);
        ASSERT_TRUE(tapPopupButton(screenWindow(), c.answer));
        harness.advance(0.6);
        EXPECT_EQ(screenWindow(), nullptr);
        EXPECT_EQ(work->isDoublePay(), c.answer == WorkScene::kTagYes);
        EXPECT_EQ(popupText(), c.text);
        EXPECT_EQ(Util::getMoney(), 1000 + c.pay);
        // The item leaves the stock with the pay it doubles, in the pay-out's one save step.
        EXPECT_EQ(Util::getUserItemNum(5), c.stockAfter);
        // The job label shows the single pay all the same.
        EXPECT_EQ(labelOn(WorkScene::kTagJobLabel), "工廠作業員(3,100元/30分鐘)");
    }
}

// The record disappears between the finish and the answer. Yes then finds nothing to double, so
// item, money and job number must all stay as they were.
TEST_P(WorkEndTest, TheItemIsKeptWhenThereIsNoJobToPayOut) {
    Util::setUserItem(5, 1);
    startJob(5, 0);
    openWork();
    ASSERT_TRUE(tapFinish());
    // This has to come after the finish tap: the question is already open and the record is
    // missing only when the pay-out looks for it.
    dataSql("DELETE FROM work_data WHERE no = 5");   // the record is gone meanwhile
    harness.advance(0.6);
    ASSERT_TRUE(tapPopupButton(screenWindow(), WorkScene::kTagYes));
    harness.advance(0.6);
    EXPECT_EQ(Util::getUserItemNum(5), 1);
    EXPECT_EQ(popupWindow(), nullptr);
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getCurrentWorkNo(), 5);
}

// The pay is that of job 5, 3,100, although the house is now at level 6, whose pay would be 4,300.
TEST_P(WorkEndTest, ThePayFollowsTheJobsLevelAndTheCashStopsAtTheLimit) {
    startJob(5, 0);
    Util::setLevel(6);   // moved house since the start
    // Only 647 fits below the largest 32-bit integer. The sum stops at 2,147,483,647 instead of
    // wrapping round, while the popup still names the full 3,100.
    Util::setMoney(2147483000);
    openWork();
    ASSERT_TRUE(tapFinish());
    EXPECT_EQ(popupText(), "獲得打工報酬\n 3,100元");
    EXPECT_EQ(Util::getMoney(), 2147483647);
}

// The item is in stock but its catalogue record is gone. The tap lands, yet neither the question
// nor the pay-out opens, and the job stays unpaid for a later try.
TEST_P(WorkEndTest, WithoutTheCatalogueRecordOfItemFiveTheFinishDoesNothing) {
    dataSql("DELETE FROM item_data");
    Util::setUserItem(5, 1);
    startJob(5, 0);
    openWork();
    ASSERT_TRUE(tapFinish());
    EXPECT_EQ(screenWindow(), nullptr);
    EXPECT_EQ(popupWindow(), nullptr);
    EXPECT_EQ(Util::getCurrentWorkNo(), 5);
}

// ---- forced labour ----

class ForcedLabourTest : public WorkEndTest {
protected:
    // Counted from the present, so a negative value puts the end in the past.
    void force(int secondsLeft) {
        Util::setForceWork(true);
        Util::setForceWorkEndTime(secondsLeft);
    }
    // The line in the speech bubble is its first child; without a bubble the result is empty and
    // matches none of the expected lines.
    std::string taunt() {
        for (eng::Node* child : background()->getChildren())
            if (resourceOf(child) == "hensai_fukidashi.png") return Harness::labelText(child->getChildren().at(0));
        return "";
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, ForcedLabourTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ForcedLabourTest, TheCountdownFillsTheGaugeAndEndsWithTheWayHome) {
    // The bar grows with the time served. 150 seconds left put it at half, which makes 300 seconds
    // the full time.
    force(150);
    // A normal job is stored as well, to show that it is neither displayed nor lost while forced
    // labour lasts.
    startJob(5, 600);   // forced labour goes first
    openWork();
    EXPECT_EQ(onBackground(WorkScene::kTagWife), nullptr);
    EXPECT_EQ(background()->getColor(), eng::Color3B(0, 0, 0));
    EXPECT_FALSE(onBackground(WorkScene::kTagTitleBar)->isVisible());
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "2分30秒");
    // As built, half the frame's full width from its left edge.
    EXPECT_NEAR(bar()->getContentSize().width, frameWidth() / 2, 0.01);
    // The bar is placed by its centre, so half the frame's width from the left edge means a centre
    // at a quarter.
    EXPECT_NEAR(bar()->getPositionX(), frameWidth() / 4, 0.01);
    EXPECT_FALSE(onBackground(WorkScene::kTagFinishMenu)->isVisible());
    const std::vector<std::string> taunts = {"混蛋！\n在小看我們嗎！", "這個女人！\n快點去工作！", "真是\n一個大廢物。",
                                             "喂！\n快過來這邊！",     "混蛋！",                   "蠢貨！\n快拿錢來！"};
    // Which line appears is not fixed, so any one of the six passes.
    EXPECT_NE(std::find(taunts.begin(), taunts.end(), taunt()), taunts.end()) << taunt();

    // At a tick, half of the inner width, 3 points inside the frame.
    harness.advance(0.5);
    // Whole numbers on purpose: the width drops its fraction, while the centre divides by 2.0 and
    // keeps its half. An inner width of 199 would give a bar of 99 with its centre at 52.5.
    const int inner = static_cast<int>(frameWidth() - 6);
    EXPECT_FLOAT_EQ(bar()->getContentSize().width, inner / 2);
    EXPECT_FLOAT_EQ(bar()->getPositionX(), (inner / 2) / 2.0f + 3);
    // Taps on the workplace do nothing: the wife is away.
    const int end = store()->getIntegerForKey(keys::kWorkEndTime, 0);
    // On a normal job a tap on the wife takes a second off, so the stored end must be seen not to
    // move here.
    harness.tap(eng::Vec2(160, winHeight() / 2));
    EXPECT_EQ(store()->getIntegerForKey(keys::kWorkEndTime, 0), end);

    clock.advanceSeconds(150);
    harness.advance(0.5);
    // The refresh that notices the end clears the flag itself; it does not wait for the finish
    // button.
    EXPECT_FALSE(Util::isForceWork());
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "強制勞動已經結束。");
    EXPECT_FALSE(onBackground(WorkScene::kTagGaugeFrame)->isVisible());
    ASSERT_TRUE(onBackground(WorkScene::kTagFinishMenu)->isVisible());
    ASSERT_TRUE(tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagFinishMenu}));
    EXPECT_EQ(sounds(), 1);
    pastFade(2.5);
    EXPECT_EQ(runningName(), "RoomScene");
    EXPECT_EQ(Util::getCurrentWorkNo(), 5);   // the job waits for the next visit
}

// An end ten seconds ago and an end that was never stored must look the same, and do so on
// opening, with no refresh needed.
TEST_P(ForcedLabourTest, AnEndAlreadyPassedOrMissingShowsTheEndAtOnce) {
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing);
        // Set again in each round, since opening the screen has cleared the flag.
        force(-10);
        if (missing) store()->deleteValueForKey(keys::kWifeForceWorkEndTime);
        openWork();
        EXPECT_FALSE(Util::isForceWork());
        EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "強制勞動已經結束。");
        EXPECT_TRUE(onBackground(WorkScene::kTagFinishMenu)->isVisible());
        EXPECT_FALSE(onBackground(WorkScene::kTagGaugeFrame)->isVisible());
        EXPECT_FLOAT_EQ(bar()->getContentSize().width, frameWidth());
    }
}

// 400 seconds are more than the full 300, which would make the time served negative. The bar stays
// 1 wide, with its centre at half of that plus the 3-point margin, 3.5.
TEST_P(ForcedLabourTest, WithTheFullTimeOrMoreLeftTheBarIsOneUnitWide) {
    force(400);
    openWork();
    EXPECT_FLOAT_EQ(bar()->getContentSize().width, 1);
    harness.advance(0.5);
    EXPECT_FLOAT_EQ(bar()->getContentSize().width, 1);
    EXPECT_FLOAT_EQ(bar()->getPositionX(), 3.5f);
    // The label is not cut to the full time: 400 seconds are 6 minutes and 40 seconds.
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "6分40秒");
}

} // namespace

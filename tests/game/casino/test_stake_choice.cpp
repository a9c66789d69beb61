// The stake choice: the tutorial gate, the clear-count locks, the cash check and the hand-over.
#include "CasinoTestSupport.h"
#include "Director.h"

namespace {

// Saved values, cash and clear count are set directly, then the real scene is opened and its
// buttons are pressed. The suite runs each test at both window heights.
class StakeChoiceTest : public CasinoTest {
protected:
    // The layer is looked up again after each run, so callers should use the returned pointer and
    // not one from an earlier opening.
    SlotScene* openChoice() {
        harness.run(SlotScene::createScene());
        return runningLayer<SlotScene>();
    }
    // There is no WHERE clause, so every row of user_status gets the count.
    void setClears(int clears) {
        bars_test::runSql(harness.writablePath() + "/app.db",
                          "UPDATE user_status SET clear_count=" + std::to_string(clears));
    }
    // Presses the machine of the stake and lets the press bounce and a popup's drop run.
    void press(SlotScene* choice, int stake) {
        // Stays null if no machine has this stake, so pass only stakes listed in kMachines.
        const char* frame = nullptr;
        for (const auto& machine : SlotScene::kMachines)
            if (machine.stake == stake) frame = machine.frame;
        // A failed ASSERT leaves this helper but not the calling test, which carries on with its
        // own checks.
        ASSERT_TRUE(harness.tap(buttonOf(choice, frame))) << stake;
        harness.advance(0.9);
    }
    // The stake choice past its tutorial steps, with the cash popup of the 500 machine open.
    SlotScene* openTheCashPopup() {
        Util::setUserDefaultInt(keys::kTutorial8, 1);
        Util::setUserDefaultInt(keys::kTutorial9, 1);
        // 10 is below the stake of 500, and that machine has no clear-count lock in the way, so
        // the press ends in the cash popup.
        setCash(10);
        SlotScene* choice = openChoice();
        press(choice, 500);
        return choice;
    }
    // Returns the popup's first label. No popup gives "", which is also how the case table marks a
    // machine that opens.
    std::string popupText(SlotScene* choice) {
        eng::Node* popup = harness.find(choice, {SlotScene::kTagBackground, SlotScene::kTagPopup});
        if (!popup) return "";
        std::vector<std::string> all = Harness::allLabelTexts(popup);
        return all.empty() ? "" : all.front();
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, StakeChoiceTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(StakeChoiceTest, LocksByClearCountComeBeforeTheCashCheck) {
    Util::setUserDefaultInt(keys::kTutorial8, 1);
    Util::setUserDefaultInt(keys::kTutorial9, 1);
    struct Case {
        int clears, stake, cash;
        const char* popup;   // "" : the machine opens
    };
    // The second row fails both checks, 1 clear of 2 and 10 of 5,000, and expects the lock text,
    // which fixes the order. Both limits are inclusive: 4 clears and exactly 20,000 open the 20000
    // machine, while 19,999 brings the cash popup.
    const Case cases[] = {
        {1, 5000, 100000, "要玩這台\n需要還清債務至少 2次\n(至今已還清 1次)"},
        {1, 5000, 10, "要玩這台\n需要還清債務至少 2次\n(至今已還清 1次)"},
        {3, 5000, 100000, ""},
        {3, 20000, 100000, "要玩這台\n需要還清債務至少 4次\n(至今已還清 3次)"},
        {4, 20000, 20000, ""},
        {4, 20000, 19999, "現金不夠\n(1次 20,000元)"},
        {0, 2000, 1999, "現金不夠\n(1次 2,000元)"},
        {0, 50, 49, "現金不夠\n(1次 50元)"},
        {0, 50, 50, ""},
    };
    for (const Case& c : cases) {
        setClears(c.clears);
        setCash(c.cash);
        // Cleared for each case so that a number left by an earlier one can't be mistaken for a
        // hand-over by a refused press.
        store()->setIntegerForKey(keys::kSlotNo, 0);
        SlotScene* choice = openChoice();
        ASSERT_NE(choice, nullptr);
        press(choice, c.stake);
        EXPECT_EQ(popupText(choice), c.popup) << c.clears << " " << c.stake << " " << c.cash;
        if (*c.popup == 0) {
            EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
            // The press has already run 0.9 seconds and the scene change is still going on; the
            // play layer is looked up only once it has had time to finish.
            harness.advance(2.6);
            ASSERT_NE(runningLayer<SlotPlayScene>(), nullptr);
            EXPECT_EQ(runningLayer<SlotPlayScene>()->getStake(), c.stake);
        } else {
            // A refusal must leave no trace: no machine number is stored and the same layer is
            // still running.
            EXPECT_EQ(store()->getIntegerForKey(keys::kSlotNo, 0), 0);
            EXPECT_EQ(runningLayer<SlotScene>(), choice);
        }
    }
}

TEST_P(StakeChoiceTest, OnlyTheCheapestMachineAnswersBeforeTheFirstSpin) {
    // Plenty of cash and more clears than the highest lock needs, so the tutorial is the one thing
    // left that can hold the dearer machine back.
    setCash(100000);
    setClears(5);
    SlotScene* choice = openChoice();
    harness.step();
    auto* dear = buttonOf(choice, "slotdai1000.png");
    ASSERT_NE(dear, nullptr);
    dear->activate();   // the tutorial window would swallow a tap
    harness.advance(0.5);
    // The press is heard, but it stores no machine and puts up no blocker, so the cheapest machine
    // can still be pressed next.
    EXPECT_EQ(sounds(), 1);
    EXPECT_EQ(store()->getIntegerForKey(keys::kSlotNo, 0), 0);
    EXPECT_EQ(choice->getChildByTag(SlotScene::kTagBlocker), nullptr);
    // The number in the picture name is not the stake: this button opens machine 50, as the last
    // check shows.
    buttonOf(choice, "slotdai100.png")->activate();
    harness.advance(0.35);
    EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
    harness.advance(2.6);
    ASSERT_NE(runningLayer<SlotPlayScene>(), nullptr);
    EXPECT_EQ(runningLayer<SlotPlayScene>()->getMachineNo(), 50) << "handed over through the one-shot key";
}

TEST_P(StakeChoiceTest, LockedMachinesShowTheLockAndTheTutorialArrowBlinksOverTheCheapest) {
    // Two clears are just enough for the 5000 machine and too few for the 20000 one, which needs
    // four.
    setClears(2);
    SlotScene* choice = openChoice();
    int locks = 0;
    walk(choice, [&](eng::Node* node) {
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        // The comparison adds 0 or 1, and nodes that aren't sprites stop at the null check before
        // their name is read.
        locks += sprite && sprite->getResourceName() == "lock.png";
    });
    EXPECT_EQ(locks, 2) << "the 20000 machine only, on both of its pictures";
    // The arrow starts hidden, so it is looked for twice, before and after a second has passed.
    EXPECT_FALSE(showsPicture("arrow_up.png"));
    harness.advance(1.0);
    EXPECT_TRUE(showsPicture("arrow_up.png"));
    EXPECT_TRUE(showsText("拉霸機"));
}

TEST_P(StakeChoiceTest, ThePopupClosesWithItsButton) {
    SlotScene* choice = openTheCashPopup();
    // The search is limited to the popup, so a button with the same picture elsewhere on the
    // screen can't be taken for it.
    auto* close = buttonOf(harness.find(choice, {SlotScene::kTagBackground, SlotScene::kTagPopup}), "button4.png");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(harness.tap(close));
    harness.advance(1.0);
    EXPECT_EQ(harness.find(choice, {SlotScene::kTagBackground, SlotScene::kTagPopup}), nullptr);
}

TEST_P(StakeChoiceTest, ThePopupDimsTheWholeScreenAndStandsInItsMiddle) {
    SlotScene* choice = openTheCashPopup();
    eng::Node* popup = harness.find(choice, {SlotScene::kTagBackground, SlotScene::kTagPopup});
    ASSERT_NE(popup, nullptr);
    // The expected middle comes from the current window height, 480 or 568, so a position fixed
    // for one frame fails in the other.
    const float H = winHeight();
    EXPECT_NEAR(Harness::centreOf(popup).y, H / 2, 0.5) << "the blocker covers the screen";
    EXPECT_NEAR(Harness::centreOf(popup->getChildByTag(SlotScene::kTagPopupPanel)).y, H / 2, 0.5);
}

TEST_P(StakeChoiceTest, WithoutThePopupPictureNoBlockerIsLeftBehind) {
    Util::setUserDefaultInt(keys::kTutorial8, 1);
    Util::setUserDefaultInt(keys::kTutorial9, 1);
    // Taken out of the shared cache before the choice opens, so the refused press below has no
    // picture to build its popup from.
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("popup.png");
    setCash(10);
    SlotScene* choice = openChoice();
    press(choice, 500);
    EXPECT_EQ(harness.find(choice, {SlotScene::kTagBackground, SlotScene::kTagPopup}), nullptr);
    // Cash is changed while the choice stays open, so this also relies on the amount being read at
    // the press and not when the scene was built.
    setCash(100000);
    press(choice, 50);
    // A blocker left by the refused press would swallow this tap, and no transition would start.
    EXPECT_TRUE(eng::Director::getInstance()->isInTransition()) << "the next press reaches its machine";
}

TEST_P(StakeChoiceTest, ReturnLeadsToTheHub) {
    // Only the first of the two tutorial flags is set; that is enough for a real tap to reach the
    // return button.
    Util::setUserDefaultInt(keys::kTutorial8, 1);
    SlotScene* choice = openChoice();
    ASSERT_TRUE(harness.tap(buttonOf(choice, "button_return.png")));
    harness.advance(0.35);
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
}

} // namespace

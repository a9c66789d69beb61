// The slot machine screen: set-up per machine, the spin button's decisions, stops and slow-down,
// shaping, items, settlement and leaving.
#include <climits>

#include "CasinoTestSupport.h"
#include "Director.h"
#include "kit/ModalLayer.h"

namespace {

// Drives the slot machine screen from opening to leaving and checks cash, reels and flags on the
// way. A test opens a machine, presses spin, paints the strips while they turn and then stops the
// reels, so the outcome does not hang on chance. Order matters: the first stop reshapes the reels
// still turning, so a reel meant to show a certain kind is painted after that stop and before its
// own. setVisitForTesting() puts a visit into a chosen state: paid, free, fever and chance spins,
// then the pool.
class SlotMachineTest : public CasinoTest {
protected:
    void SetUp() override {
        CasinoTest::SetUp();
        // The first-spin and item tutorial steps are done unless a test opens them.
        Util::setUserDefaultInt(keys::kTutorial9, 1);
        Util::setUserDefaultInt(keys::kTutorial34, 1);
        // Enough for each machine's stake, so shortage of cash plays a part only in tests that
        // lower it.
        setCash(100000);
    }
    // The one step after the press lets the spin get under way before a test paints or stops
    // anything.
    void spin(SlotPlayScene* slot) {
        slot->onSpinButton();
        harness.step();
    }
    // A spin whose reels 1 and 2 rest on Melon and Bell (no pair, so no reach of its own): a reach
    // called now names reel 3.
    void spinToAReachOnReelThree(SlotPlayScene* slot) {
        // Each reel is painted just before its own stop: the stop of reel 1 may repaint reel 2
        // toward its own kind, which would make the pair this helper has to avoid.
        spin(slot);
        paintReel(slot, 1, SlotPlayScene::kMelon);
        slot->onStopButton(1);
        paintReel(slot, 2, SlotPlayScene::kBell);
        slot->onStopButton(2);
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, SlotMachineTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(SlotMachineTest, EachMachineHasItsPanelStakeAndLabel) {
    struct Case {
        int slotNo, stake;
        const char* panel;
        const char* label;
    };
    const Case cases[] = {
        {50, 50, "slot50bg.png", "1次 50元"},         {500, 500, "slot100bg.png", "1次 500元"},
        {2000, 2000, "slot500bg.png", "1次 2000元"},  {5000, 5000, "slot1000bg.png", "1次 5000元"},
        {20000, 20000, "slot5000bg.png", "1次 20000元"}, {0, 50, "slot50bg.png", "1次 0元"},
        {777, 50, "slot50bg.png", "1次 777元"},
    };
    for (const Case& c : cases) {
        SlotPlayScene* slot = openMachine(c.slotNo);
        ASSERT_NE(slot, nullptr) << c.slotNo;
        EXPECT_EQ(slot->getMachineNo(), c.slotNo);
        EXPECT_EQ(slot->getStake(), c.stake);
        auto* panel = dynamic_cast<eng::Sprite*>(slot->getChildByTag(SlotPlayScene::kTagMachine));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getResourceName(), c.panel);
        EXPECT_TRUE(showsText(c.label)) << c.slotNo;
        EXPECT_EQ(store()->getIntegerForKey(keys::kSlotNo, -1), 0) << "the hand-over key is cleared";
        EXPECT_EQ(Util::getCurrentScene(), 6);
        EXPECT_NE(slot->getChildByTag(SlotPlayScene::kTagHeader), nullptr);
        for (int tag = 8; tag <= 14; ++tag) EXPECT_NE(panel->getChildByTag(tag), nullptr) << tag;
        // Cells are tagged by reel in steps of 100, so 222 is cell 22 of the third reel.
        EXPECT_NE(slot->getChildByTag(SlotPlayScene::kTagCellBase + 222), nullptr);
    }
}

TEST_P(SlotMachineTest, TheJackpotFrameUnderTheStatusBarHidesNoRowOfThePayTable) {
    for (int machine : {50, 500, 2000, 5000, 20000}) {
        SlotPlayScene* slot = openMachine(machine);
        eng::Node* panel = slot->getChildByTag(SlotPlayScene::kTagMachine);
        const eng::Rect frame = panel->getChildByTag(SlotPlayScene::kTagJackpotFrame)->getBoundingBox();
        const eng::Rect bar = slot->getChildByTag(SlotPlayScene::kTagHeader)->getBoundingBox();
        // The frame lies in the panel's own coordinates and the bar in those of the screen, so the
        // frame's top edge is converted before the two are compared.
        EXPECT_NEAR(panel->convertToWorldSpace(eng::Vec2(0, frame.getMaxY())).y, bar.getMinY(), 0.5)
            << machine << ": right under the status bar";
        for (int tag = SlotPlayScene::kTagAtariMelon; tag <= SlotPlayScene::kTagAtariCherry3; ++tag) {
            EXPECT_LE(panel->getChildByTag(tag)->getBoundingBox().getMaxY(), frame.getMinY())
                << machine << ": row " << tag << " under the frame";
        }
    }
}

TEST_P(SlotMachineTest, PaidSpinChargesCountsTheVisitOnceAndRefusesWhileTurning) {
    setCash(1000);
    SlotPlayScene* slot = openMachine(500);
    spin(slot);
    EXPECT_EQ(Util::getMoney(), 500);
    EXPECT_EQ(Util::getActionCount(), 1);
    EXPECT_EQ(slot->getPaidSpins(), 1);
    EXPECT_EQ(slot->getSpinState(), 1);
    EXPECT_EQ(effects("slot_start.mp3"), 1);
    // The state is still 1, so the second press neither charges nor restarts anything.
    spin(slot);   // the reels turn: nothing
    EXPECT_EQ(Util::getMoney(), 500);
    stopAll(slot);
    EXPECT_EQ(slot->getSpinState(), 0);
    // Read again after settling, because the unpainted reels may have won something.
    const int afterFirst = Util::getMoney();
    spin(slot);
    EXPECT_EQ(Util::getMoney(), afterFirst - 500);
    EXPECT_EQ(Util::getActionCount(), 1) << "later spins of the visit count no action";
}

TEST_P(SlotMachineTest, TheChargeAndTheFirstOutingAreStoredTogetherOrNotAtAll) {
    setCash(1000);
    SlotPlayScene* slot = openMachine(500);
    spin(slot);
    EXPECT_EQ(Util::getMoney(), 500);
    EXPECT_EQ(Util::getActionCount(), 1);
    // The first paid spin also moves the repayment days, which belongs to the same outing as the
    // action count.
    EXPECT_EQ(Util::getHensaiDays(), 8);
    stopAll(slot);

    // A save that refuses the outing's write keeps the cash too, and no spin starts.
    setCash(1000);
    // The trigger refuses only writes to action_count. A cash change saved on its own would pass
    // and leave 500, so the 1000 below proves that both are undone together.
    bars_test::runSql(harness.writablePath() + "/app.db",
                      "CREATE TRIGGER refuse BEFORE UPDATE OF action_count ON user_status "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    SlotPlayScene* again = openMachine(500);
    spin(again);
    EXPECT_EQ(Util::getMoney(), 1000);
    EXPECT_EQ(again->getPaidSpins(), 0);
    EXPECT_EQ(again->getSpinState(), 0);
    EXPECT_EQ(Util::getActionCount(), 1);
}

TEST_P(SlotMachineTest, ShortCashShowsTheMessageAndChargesNothing) {
    setCash(499);
    SlotPlayScene* slot = openMachine(500);
    spin(slot);
    EXPECT_EQ(Util::getMoney(), 499);
    EXPECT_EQ(slot->getPaidSpins(), 0);
    EXPECT_TRUE(showsText("現金不夠"));
    EXPECT_EQ(Util::getActionCount(), 0);

    setCash(500);
    SlotPlayScene* exact = openMachine(500);
    spin(exact);
    EXPECT_EQ(Util::getMoney(), 0) << "cash equal to the stake is enough";
    EXPECT_EQ(exact->getPaidSpins(), 1);
}

TEST_P(SlotMachineTest, StoreClosesAfterFiftyPaidSpinsButNotForFreeSpinsOrAChance) {
    setCash(100000);
    SlotPlayScene* slot = openMachine(50);
    // Fifty paid spins stand on the count, so the next press is refused before any money is taken.
    slot->setVisitForTesting(50, 0, 0, 0, 0);
    spin(slot);
    EXPECT_EQ(Util::getMoney(), 100000);
    EXPECT_EQ(slot->getPaidSpins(), 50);
    EXPECT_TRUE(showsText("這位客人。\n今天我們已經打烊了。"));
    harness.advance(1.0);

    SlotPlayScene* again = openMachine(50);
    again->setVisitForTesting(50, 1, 0, 0, 0);
    spin(again);
    EXPECT_EQ(again->getSpinState(), 1) << "a free spin is not refused";
    EXPECT_EQ(again->getFreeSpins(), 0);
    EXPECT_EQ(Util::getMoney(), 100000);
    stopAll(again);

    SlotPlayScene* chance = openMachine(50);
    chance->setVisitForTesting(50, 0, 0, 3, 100);
    const int before = Util::getMoney();
    // With chance spins left the closing rule steps aside, but the spin is still a paid one: 50
    // leaves the cash and the count goes to 51.
    spin(chance);
    EXPECT_EQ(chance->getPaidSpins(), 51);
    EXPECT_EQ(Util::getMoney(), before - 50);
}

TEST_P(SlotMachineTest, TheStoreClosedButtonLeavesForTheHub) {
    SlotPlayScene* slot = openMachine(50);
    slot->setVisitForTesting(50, 0, 0, 0, 0);
    spin(slot);
    harness.advance(0.6);
    auto* button = buttonOf(slot, "button11.png");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(harness.tap(button));
    harness.advance(0.6);
    // The button starts the change of scene at once; the hub is the running layer only when the
    // transition is over, hence the further wait.
    EXPECT_TRUE(eng::Director::getInstance()->isInTransition());
    harness.advance(2.6);
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
    EXPECT_EQ(Util::getCurrentScene(), 4);
}

TEST_P(SlotMachineTest, PaylineLookupAndStopOrder) {
    SlotPlayScene* slot = openMachine(50);
    spin(slot);
    EXPECT_EQ(slot->getReelCenterKind(1), 0) << "a turning reel shows nothing";
    // Reel 3 first: it shapes the others toward its kind; reel 1 then compares with reel 3.
    paintReel(slot, 3, SlotPlayScene::kMelon);
    paintReel(slot, 1, SlotPlayScene::kMelon);
    paintReel(slot, 2, SlotPlayScene::kBell);
    slot->onStopButton(3);
    EXPECT_EQ(slot->getReelCenterKind(3), SlotPlayScene::kMelon);
    EXPECT_TRUE(slot->isReelStopped(3));
    // A single resting reel makes no reach, and -1 stands for none. Reels are counted from 0 in
    // this value and from 1 in the calls, so reel 2 is reported as 1.
    EXPECT_EQ(slot->getReachReel(), -1);
    slot->onStopButton(1);
    EXPECT_EQ(slot->getReachReel(), 1) << "the reach names reel 2, the one still turning";
    // Reels 1 and 3 show the same kind: reel 2 slows down, doubling its step 0.25 s apart.
    slot->onStopButton(2);
    EXPECT_FALSE(slot->isReelStopped(2));
    EXPECT_FLOAT_EQ(slot->getReelStepTime(2), 0.1f);
    // The step time starts at 0.05, goes to 0.1 with the press and doubles every 0.25 s: 0.2, 0.4,
    // 0.8, and 1.6 after one second. The next beat at 1.25 s stops the reel and puts the time back
    // to 0.05.
    harness.advance(0.25);
    EXPECT_FLOAT_EQ(slot->getReelStepTime(2), 0.2f);
    harness.advance(0.75);
    EXPECT_FLOAT_EQ(slot->getReelStepTime(2), 1.6f);
    EXPECT_FALSE(slot->isReelStopped(2));
    harness.advance(0.25);
    EXPECT_TRUE(slot->isReelStopped(2));
    EXPECT_FLOAT_EQ(slot->getReelStepTime(2), 0.05f);
    slot->onStopButton(2);   // already stopped: nothing
    // Three stops, three sounds: the slow-down adds none, nor does the press on a reel that
    // already rests.
    EXPECT_EQ(effects("slot_stop.mp3"), 3);
    harness.advance(3.0);
    EXPECT_EQ(slot->getSpinState(), 0);
}

TEST_P(SlotMachineTest, CellsStepDownAndReEnterFromAbove) {
    SlotPlayScene* slot = openMachine(50);
    // Cell 22 of the first reel, which stands one step before the place where a cell leaves at the
    // bottom.
    const int tag = SlotPlayScene::kTagCellBase + 22;
    slot->onSpinButton();   // new strips; the step to position 23 starts at once
    eng::Node* cell = slot->getChildByTag(tag);
    ASSERT_NE(cell, nullptr);
    const float start = cell->getPositionY();
    const float h = cell->getContentSize().height;
    EXPECT_EQ(slot->reelAt(tag)->getPos(), 23);
    harness.step(2);
    EXPECT_GT(cell->getPositionY(), start - h);
    EXPECT_LT(cell->getPositionY(), start);
    harness.step(2);
    EXPECT_EQ(slot->reelAt(tag)->getPos(), 1) << "from 23 the cell re-enters above and steps to 1";
    // Position 22 lies at the start height and each lower number one cell higher, so 0 is 22 cells
    // up and 1 is 21 cells up. On its way from 0 to 1 the cell must be between the two.
    EXPECT_GT(cell->getPositionY(), start + 21 * h);
    EXPECT_LT(cell->getPositionY(), start + 22 * h);
}

TEST_P(SlotMachineTest, LineWinsPayInStakesWithTheRowAndTheFlash) {
    struct Case {
        int machine, k1, k2, k3, win;
    };
    const Case cases[] = {
        {500, 2, 4, 2, 500}, {500, 2, 2, 4, 1500}, {500, 2, 2, 2, 2500}, {20000, 1, 1, 1, 2000000},
        {50, 5, 5, 5, 2500}, {2000, 3, 3, 3, 40000}, {5000, 4, 4, 4, 50000}, {500, 4, 2, 2, 0}, {0, 2, 2, 2, 0},
    };
    for (const Case& c : cases) {
        setCash(100000);
        SlotPlayScene* slot = openMachine(c.machine);
        spin(slot);
        // Taken after the charge, so the comparison at the end holds the win alone and not the
        // stake.
        const int charged = Util::getMoney();
        slot->setBangChanceForTesting(false);
        paintReel(slot, 1, c.k1);
        paintReel(slot, 2, c.k2);
        paintReel(slot, 3, c.k3);
        slot->onStopButton(1);
        // The first stop repaints the others toward reel 1: paint them back, the reach may not rig.
        paintReel(slot, 2, c.k2);
        paintReel(slot, 3, c.k3);
        slot->onStopButton(2);
        paintReel(slot, 3, c.k3);
        // The second stop can arm a bang chance, so it is switched off once more; a settlement
        // that opened the mini-game would not match the table.
        slot->setBangChanceForTesting(false);
        harness.step();
        slot->onStopButton(3);
        harness.advance(3.0);
        EXPECT_EQ(Util::getMoney(), charged + c.win) << c.machine << " " << c.k1 << c.k2 << c.k3;
        EXPECT_EQ(slot->getVisitWinnings(), c.win);
        EXPECT_EQ(slot->getSpinState(), 0);
        harness.advance(1.0);
    }
}

TEST_P(SlotMachineTest, AWinPastTheLimitLeavesTwoBillion) {
    setCash(2147480000);
    SlotPlayScene* slot = openMachine(20000);
    spin(slot);
    for (int reel = 1; reel <= 3; ++reel) paintReel(slot, reel, SlotPlayScene::kSeven);
    // The sum is 2147480000 - 20000 + 2000000 = 2149460000, more than 32 bits with a sign can
    // hold, so the cash is set to two billion. The visit's winnings still count the full 2000000.
    stopAll(slot, {1, 2, 3}, 4.0);
    EXPECT_EQ(Util::getMoney(), 2000000000);
    EXPECT_EQ(slot->getVisitWinnings(), 2000000);
    EXPECT_EQ(effects("fanfare.mp3"), 1);
}

TEST_P(SlotMachineTest, ChanceSpinsCountDownOneASettledSpinAndThenTheStoreCloses) {
    SlotPlayScene* slot = openMachine(50);
    // Fifty paid spins and two chance spins: the store would be closed already if the chance did
    // not keep it open.
    slot->setVisitForTesting(50, 0, 0, 2, 100);
    for (int left : {1, 0}) {
        spin(slot);
        ASSERT_EQ(slot->getSpinState(), 1) << "the store stays open during a chance";
        stopAll(slot);
        EXPECT_EQ(slot->getChanceSpins(), left);
    }
    spin(slot);
    EXPECT_EQ(slot->getPaidSpins(), 52);
    EXPECT_TRUE(showsText("這位客人。\n今天我們已經打烊了。")) << "the chance is over: the store closes";
}

TEST_P(SlotMachineTest, TheItemBarComesBackAfterASettledSpinOutsideTheModesAndBeforeClosing) {
    struct Case {
        int paid, fever;
        bool back;
    };
    // The first spin leaves one paid spin and no mode, so the bar returns. With four fever spins
    // the mode goes on after one spin, and the 49th count becomes 50, the closing limit, so there
    // it stays hidden.
    const Case cases[] = {{0, 0, true}, {3, 4, false}, {49, 0, false}};
    for (const Case& c : cases) {
        SlotPlayScene* slot = openMachine(50);
        slot->setVisitForTesting(c.paid, 0, c.fever, 0, 0);
        eng::Node* bar = slot->getChildByTag(SlotPlayScene::kTagItemBar);
        ASSERT_NE(bar, nullptr);
        spin(slot);
        EXPECT_FALSE(bar->isVisible()) << "a paid spin hides it";
        stopAll(slot);
        ASSERT_EQ(slot->getSpinState(), 0);
        EXPECT_EQ(bar->isVisible(), c.back) << c.paid << " paid, " << c.fever << " fever";
    }
}

TEST_P(SlotMachineTest, TheReachRigPaintsTheEvenCellsOfTheTurningReel) {
    SlotPlayScene* slot = openMachine(50);
    spinToAReachOnReelThree(slot);
    // All cells are Bars before the rig, so whatever is a Melon afterwards was painted by it.
    paintReel(slot, 3, SlotPlayScene::kBar);
    // Fixes the coming draw: a 7 out of 1 to 10 sets off the rig, where the 3 in the next test
    // does not.
    seedForDraws({{1, 10, 7}});
    slot->showReach(SlotPlayScene::kMelon);
    EXPECT_EQ(slot->getReachReel(), 2);
    EXPECT_TRUE(slot->isBangChance());
    for (int i = 0; i < SlotPlayScene::kCells; ++i) {
        EXPECT_EQ(slot->reelAt(SlotPlayScene::kTagCellBase + 200 + i)->getKind(),
                  i % 2 == 0 ? SlotPlayScene::kMelon : SlotPlayScene::kBar)
            << "cell " << i;
    }
}

TEST_P(SlotMachineTest, AChanceCutInArmsNoBangDuringAMode) {
    struct Case {
        int fever, chance;
        bool armed;
    };
    const Case cases[] = {{0, 0, true}, {4, 0, false}, {0, 3, false}};
    for (const Case& c : cases) {
        SlotPlayScene* slot = openMachine(50);
        slot->setVisitForTesting(1, 0, c.fever, c.chance, 100);
        spinToAReachOnReelThree(slot);
        seedForDraws({{1, 10, 3}, {1, 3, 2}});   // no rig, then the chance cut-in
        slot->showReach(SlotPlayScene::kMelon);
        EXPECT_EQ(slot->isBangChance(), c.armed) << c.fever << " fever, " << c.chance << " chance";
        harness.advance(0.5);
        // The picture appears in all three cases. Only the arming of the bang game depends on the
        // mode, so the cut-in alone does not tell that a bang will follow.
        EXPECT_TRUE(showsPicture("slot_cutinchance.png"));
        // Ends the spin before the loop opens the next machine, as the helper leaves reel 3
        // turning.
        stopAll(slot, {3});
    }
}

TEST_P(SlotMachineTest, ThreeReplaysSpinAgainForFree) {
    setCash(1000);
    SlotPlayScene* slot = openMachine(500);
    spin(slot);
    for (int reel = 1; reel <= 3; ++reel) paintReel(slot, reel, SlotPlayScene::kReplay);
    stopAll(slot, {1, 2, 3}, 2.0);
    EXPECT_EQ(slot->getSpinState(), 1) << "the free re-spin turns";
    EXPECT_EQ(slot->getPaidSpins(), 1);
    // One stake is paid and no more: 1000 - 500 = 500, while the two start sounds show that the
    // reels did start twice.
    EXPECT_EQ(Util::getMoney(), 500);
    EXPECT_EQ(effects("slot_start.mp3"), 2);
}

TEST_P(SlotMachineTest, FirstStopShapesTheOtherReelsByMachineAndItem) {
    struct Case {
        int machine, item, perReel;
    };
    // The count of repainted cells depends on machine and item together: the dearest machine
    // repaints none without an item and one with 201, and the cheapest repaints six with 203.
    const Case cases[] = {{2000, 202, 4}, {20000, 0, 0}, {20000, 201, 1}, {50, 203, 6}};
    for (const Case& c : cases) {
        SlotPlayScene* slot = openMachine(c.machine);
        slot->setItemInUseForTesting(c.item);
        spin(slot);
        // Switched off once the spin has begun, so that machine and item alone decide how many
        // cells change.
        slot->setLuckySpinForTesting(false);
        paintReel(slot, 1, SlotPlayScene::kCherry);
        paintReel(slot, 2, SlotPlayScene::kBell);
        paintReel(slot, 3, SlotPlayScene::kMelon);
        slot->onStopButton(1);
        // Bells and Melons were painted on the other two reels, so every Cherry counted there
        // comes from the first stop.
        EXPECT_EQ(cellsOfKind(slot, 2, SlotPlayScene::kCherry), c.perReel) << c.machine << " item " << c.item;
        EXPECT_EQ(cellsOfKind(slot, 3, SlotPlayScene::kCherry), c.perReel) << c.machine << " item " << c.item;
        // Even cells go first.
        if (c.perReel > 0) {
            EXPECT_EQ(slot->reelAt(SlotPlayScene::kTagCellBase + 100)->getKind(), SlotPlayScene::kCherry);
            EXPECT_EQ(slot->reelAt(SlotPlayScene::kTagCellBase + 101)->getKind(), SlotPlayScene::kBell);
        }
        stopAll(slot, {2, 3});
    }
}

TEST_P(SlotMachineTest, ItemTutorialOpensAfterFivePaidSpinsAndGivesOneItemOnlyWhenNoneIsOwned) {
    Util::setUserDefaultInt(keys::kTutorial34, 0);
    SlotPlayScene* slot = openMachine(50);
    slot->setVisitForTesting(5, 0, 0, 0, 0);
    spin(slot);
    EXPECT_TRUE(slot->isInputLocked());
    EXPECT_EQ(slot->getPaidSpins(), 5) << "the press opens the step instead of a spin";
    EXPECT_EQ(Util::getMoney(), 100000);
    EXPECT_EQ(Util::getUserItemNum(203), 1);
    EXPECT_NE(slot->getChildByTag(SlotPlayScene::kTagArrow), nullptr);
    spin(slot);
    EXPECT_EQ(slot->getSpinState(), 0) << "locked";

    // Using the item ends the step, takes one item and shows its icon.
    Util::setCurrentUseItemNo(203);
    // Takes over the item armed just before: the stock goes from 1 to 0, the item becomes the one
    // in use and the armed number returns to 0, so that it cannot be taken twice.
    slot->updateItemUse();
    EXPECT_FALSE(slot->isInputLocked());
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial34), 1);
    EXPECT_EQ(Util::getUserItemNum(203), 0);
    EXPECT_EQ(slot->getCurrentUseItem(), 203);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    EXPECT_EQ(slot->getChildByTag(SlotPlayScene::kTagArrow), nullptr);
    EXPECT_NE(slot->getChildByTag(SlotPlayScene::kTagItemIcon), nullptr);

    Util::setUserDefaultInt(keys::kTutorial34, 0);
    Util::setUserItem(203, 2);
    SlotPlayScene* again = openMachine(50);
    // Seven paid spins open the step as well, so five is a lower bound and not an exact count. The
    // two items already owned stay two, because the gift is only for an empty stock.
    again->setVisitForTesting(7, 0, 0, 0, 0);
    spin(again);
    EXPECT_TRUE(again->isInputLocked());
    EXPECT_EQ(Util::getUserItemNum(203), 2);
}

TEST_P(SlotMachineTest, ItemTutorialIsSkippedWhenOnlyTheItemInUseCouldBeUsed) {
    Util::setUserDefaultInt(keys::kTutorial34, 0);
    SlotPlayScene* slot = openMachine(50);
    slot->setVisitForTesting(5, 0, 0, 0, 0);
    // The item of the step is in use already and none is in stock. The step is marked done
    // instead, no item is given, and the same press runs the sixth paid spin.
    slot->setItemInUseForTesting(203);
    spin(slot);
    EXPECT_FALSE(slot->isInputLocked()) << "a step with nothing to use would lock the machine for good";
    EXPECT_EQ(slot->getPaidSpins(), 6);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial34), 1);
    EXPECT_EQ(Util::getUserItemNum(203), 0);
}

TEST_P(SlotMachineTest, AnArmedItemWithNoStockLeftIsNotTakenBelowZero) {
    SlotPlayScene* slot = openMachine(50);
    Util::setUserDefaultInt(keys::kTutorial34, 1);
    Util::setUserItem(202, 0);
    // Armed without stock: the call has to clear the armed number too, or the next call would find
    // the same item again.
    Util::setCurrentUseItemNo(202);
    slot->updateItemUse();
    EXPECT_EQ(Util::getUserItemNum(202), 0) << "never -1";
    EXPECT_EQ(slot->getCurrentUseItem(), 0);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
}

TEST_P(SlotMachineTest, LeavingReturnsToTheHubAndAsksForAnAdOnlyAfterASpin) {
    Util::setUserDefaultInt(keys::kTutorial28, 1);
    SlotPlayScene* slot = openMachine(50);
    auto* back = buttonOf(slot, "button_return.png");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(harness.tap(back));
    // The blocker goes up with the tap, under the popup's tag, so a second press cannot start
    // another way out during the bounce.
    EXPECT_NE(slot->getChildByTag(SlotPlayScene::kTagPopup), nullptr) << "an input blocker";
    harness.advance(0.35);
    harness.advance(2.6);
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
    EXPECT_TRUE(platform.commands().arguments("show_interstitial").empty());

    SlotPlayScene* played = openMachine(50);
    spin(played);
    ASSERT_TRUE(harness.tap(buttonOf(played, "button_return.png")));
    harness.advance(0.35);
    // The one request comes from this second visit. The first ended without a spin and asked for
    // nothing, which was checked before this machine was opened.
    EXPECT_EQ(platform.commands().arguments("show_interstitial").size(), 1u);
}

} // namespace

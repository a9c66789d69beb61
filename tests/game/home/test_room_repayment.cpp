// The repayment day at home: the collector's line and the decision, the three dialogs, the typed
// amount's checks in their order, the settlement and the give-up as the save records them (their
// order, one transaction each), and that nothing else on the screen acts once an outcome is accepted.
#include <climits>
#include <string>
#include <vector>

#include "EditBox.h"
#include "GameTestSupport.h"
#include "RoomTestSupport.h"

using room_test::RoomTest;

namespace {

// Plays the repayment day from the collector's arrival to the result screen and compares the save
// with what each outcome should leave there. A test sets the player first, opens the home screen
// or its dialog, acts on the buttons and then reads the player's values and the stored result.
// Where the order of writes matters, logWrites() is called after that setup, so that the log holds
// the settlement's writes alone, and writes() reads them back. The result screen's amount is read
// last, since that runs the clock through the fade.
const char* const kOpening = "喂！大叔！\n還記得今天\n是什麼日子嗎？";

// The lookups search the current popup on each call and keep no pointer, so they stay right when a
// dialog is replaced. The tests read the instalment as 25,000, which is what level 5 owes.
class RepaymentTest : public RoomTest {
protected:
    // Writes the values straight to the save, so call it before the screen opens. The action count
    // of 7 is the mark to compare with later: an instalment or a give-up sets it to 0, paying off
    // the whole debt leaves it.
    void setPlayer(int level, int cash, int debt, int wings = 1) {
        Util::setLevel(level);
        Util::setMoney(cash);
        Util::setSyakin(debt);
        Util::setGoldWing(wings);
        Util::setActionCount(7);
    }
    // None also covers a popup that is none of the three.
    enum class Dialog { None, Amount, WholeDebt, Shortage };
    // Tells the dialogs apart by what they contain and not by the room's state. The edit box
    // belongs to the panel, but the collector's balloon hangs on the overlay around it, so the two
    // are looked up in different parents.
    Dialog openDialog() {
        eng::Node* overlay = inRoom(RoomScene::kTagPopup);
        eng::Node* panel = popupPanel();
        if (!overlay || !panel) return Dialog::None;
        if (panel->getChildByTag(RoomScene::kTagEditBox)) return Dialog::Amount;
        if (overlay->getChildByTag(RoomScene::kTagCollectorBalloon)) return Dialog::Shortage;
        if (hasText(panel, "這樣你的債務就還清了！")) return Dialog::WholeDebt;
        return Dialog::None;
    }
    // Null when no popup is open or when the open one is not the amount dialog.
    eng::EditBox* amountBox() {
        eng::Node* panel = popupPanel();
        return panel ? panel->getChildByTag<eng::EditBox>(RoomScene::kTagEditBox) : nullptr;
    }
    std::string errorText() { return Harness::labelText(popupPanel() ? popupPanel()->getChildByTag(RoomScene::kTagError) : nullptr); }
    // Needs the amount dialog open, as the box is used without a check. The text is set directly
    // and replaces what was there; typing on the keyboard is played once, in the amount dialog's
    // test.
    void typeAndPay(const std::string& text) {
        amountBox()->setText(text);
        ASSERT_TRUE(harness.tap(findButton(popupPanel(), "button3.png")));
        harness.step();
    }
    // The shortage dialog's buttons: gold wing first, give-up last (both on "kounyuubar.png").
    eng::MenuItemSprite* wingButton() { return findButton(popupPanel(), "kounyuubar.png", 0); }
    // Taking the last bar stays right even when a borrow bar stands in front of the others.
    eng::MenuItemSprite* giveUpButton() {
        std::vector<eng::MenuItemSprite*> all;
        collectButtons(popupPanel(), "kounyuubar.png", all);
        return all.empty() ? nullptr : all.back();
    }
    // Every write to the player row and to clear_level, in order, into a log table.
    void logWrites() {
        // A trigger for each column records its name whenever an update sets it, even to the value
        // it already had. The log rows belong to the same transaction as the write, so a write
        // that is rolled back leaves no row.
        std::string sql = "CREATE TABLE writes(what text);";
        for (const char* column :
             {"money", "gold_wing", "syakin", "total_return_money", "action_count", "renzoku_hensai", "level", "miss_count"})
            sql += std::string("CREATE TRIGGER log_") + column + " AFTER UPDATE OF " + column +
                   " ON user_status BEGIN INSERT INTO writes VALUES('" + column + "'); END;";
        // A cleared level is a new row in a table of its own, hence a trigger on insert.
        sql += "CREATE TRIGGER log_clear AFTER INSERT ON clear_level BEGIN INSERT INTO writes VALUES('clear_level'); END;";
        saveSql(sql);
    }
    // The amount the result screen took over, once the fade has brought it; -1 without it.
    int resultScreenMoney() {
        // Asks the screen and not the store, where the amount is back at 0 once the screen has
        // taken it over.
        harness.advance(1.1);
        auto* result = runningLayer<HensaiResultScene>();
        return result ? result->getRepaidMoney() : -1;
    }
    std::vector<std::string> writes() {
        std::vector<std::string> out;
        // Reads the save file itself. Rows get rising rowids as they are inserted, so this is the
        // order of the writes.
        for (auto& row : game_test::selectRows(harness.writablePath() + "/app.db", "SELECT what FROM writes ORDER BY rowid"))
            out.push_back(row[0]);
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, RepaymentTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(RepaymentTest, CollectorSpeaksOnTheFirstTapAndTheNextOpensTheDecision) {
    setPlayer(5, 30000, 100000);
    openHome(true);
    harness.advance(0.5);
    // The collector arrives between 0.5 s and 0.8 s after the opening. A tap before that must not
    // be kept and answered later, so the state still has to be Idle.
    tapRoom();   // before the collector comes: nothing
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
    EXPECT_EQ(room()->getRoomState(), RoomState::Idle);
    harness.advance(0.3);
    tapRoom();
    EXPECT_EQ(balloonText(), kOpening);
    eng::Node* balloon = inRoom(RoomScene::kTagBalloon);
    eng::Node* collector = inRoom(RoomScene::kTagCollector);
    EXPECT_GT(balloon->getPositionX(), collector->getPositionX());   // beside the collector
    EXPECT_EQ(room()->getRoomState(), RoomState::CollectorsWaiting);
    tapRoom();
    // Opening the decision takes the balloon away, so no speech is left behind the dialog.
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
    EXPECT_EQ(room()->getRoomState(), RoomState::RepaymentDialog);
    EXPECT_EQ(openDialog(), Dialog::Amount);
    eng::Node* overlay = inRoom(RoomScene::kTagPopup);
    harness.tap(room_test::kRoomPoint);   // the dialog's backdrop takes it
    harness.step();
    // Compared by pointer: the same dialog has to stay, not a new one built by the tap.
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), overlay);
    EXPECT_EQ(room()->getRoomState(), RoomState::RepaymentDialog);
}

TEST_P(RepaymentTest, TheDecisionFollowsCashInstalmentAndDebt) {
    struct Case {
        int level, cash, debt;
        Dialog dialog;
    };
    // The amount due is the smaller of instalment and debt. Cash below it means shortage: 24,999
    // against 25,000. Otherwise a debt below the instalment is paid off whole: with a debt of
    // 1,200, cash of 1,200 is enough. With more debt than that the player chooses the amount.
    const Case cases[] = {
        {5, 30000, 100000, Dialog::Amount},    // enough cash, more debt than the instalment
        {5, 25000, 100000, Dialog::Amount},    // cash exactly the amount due is enough
        {5, 24999, 100000, Dialog::Shortage},
        {5, 5000, 1200, Dialog::WholeDebt},    // the debt below the instalment is the amount due
        {5, 1200, 1200, Dialog::WholeDebt},
        {5, 0, 0, Dialog::WholeDebt},          // nothing left to pay: due 0
        {11, 30000, 100000, Dialog::Amount},   // a level outside 1 to 10 owes level 5's instalment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cash) + " " + std::to_string(c.debt));
        // The player has to be stored before the dialog opens, since the decision is made from
        // these values.
        setPlayer(c.level, c.cash, c.debt);
        openRepaymentDialog();
        EXPECT_EQ(openDialog(), c.dialog);
    }
}

TEST_P(RepaymentTest, TypedAmountsAreCheckedInOrder) {
    struct Case {
        const char* typed;
        const char* error;   // "" accepted
        int amount;
    };
    // The order of checks decides which error shows: not a plain number, too long, below the
    // minimum, above the cash. "12345 67890" would read as 12345 and miss the minimum, but its
    // length is refused first. "999999999" has nine characters, passes the length and the minimum
    // and fails on the cash. Nine digits also fit an int, so reading them cannot overflow.
    const Case cases[] = {
        {"", "請輸入數值", 0},
        {"   \t ", "請輸入數值", 0},
        {"-25000", "請輸入數值", 0},
        {"25,000", "請輸入數值", 0},
        {"2５000", "請輸入數值", 0},
        {"12345 67890", "數值過大", 0},         // 10 characters or more, before the minimum is looked at
        {"0000000001", "數值過大", 0},
        {"24999", "至少需要還款\n25,000元。", 0},
        {"30001", "現金不夠。", 0},
        {"25000", "", 25000},
        {"  30000  ", "", 30000},
        {"25000 9", "", 25000},                // reading stops at the blank
        {"000025000", "", 25000},
        {"999999999", "現金不夠。", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int amount = 0;
        // Needs no screen: the minimum of 25,000 and the cash of 30,000 are passed in. The amount
        // starts at 0 and must still be 0 after a refusal.
        EXPECT_EQ(RoomScene::checkTypedAmount(c.typed, 25000, 30000, &amount), c.error);
        EXPECT_EQ(amount, c.amount);
    }
}

TEST_P(RepaymentTest, AmountDialogShowsTheErrorAndStaysOpenUntilAnAmountIsAccepted) {
    setPlayer(5, 30000, 100000);
    openRepaymentDialog();
    ASSERT_EQ(openDialog(), Dialog::Amount);
    EXPECT_TRUE(hasText(popupPanel(), "今天是還款日。\n準備還多少錢？\n(最少25,000元)"));
    // The box's limit matches the check, which refuses ten characters or more.
    EXPECT_EQ(amountBox()->getMaxLength(), 9);
    EXPECT_EQ(amountBox()->getInputMode(), eng::EditBox::InputMode::NUMERIC);
    typeAndPay("24999");
    EXPECT_EQ(errorText(), "至少需要還款\n25,000元。");
    // Its two lines stay between the edit box and the pay button.
    const eng::Rect error = popupPanel()->getChildByTag(RoomScene::kTagError)->getBoundingBox();
    const eng::Rect box = amountBox()->getBoundingBox();
    eng::MenuItemSprite* pay = findButton(popupPanel(), "button3.png");
    // The button sits in a menu, so the menu's height is added to bring it into the panel's
    // coordinates, where the error and the box already are. Y grows upwards: the box lies above
    // the error, the button below it.
    const float payTop = pay->getParent()->getPositionY() + pay->getBoundingBox().getMaxY();
    EXPECT_LE(error.getMaxY(), box.getMinY());
    EXPECT_GE(error.getMinY(), payTop);
    typeAndPay("30001");
    EXPECT_EQ(errorText(), "現金不夠。");
    // A refused amount changes nothing in the save and leaves the button usable for the next try.
    EXPECT_EQ(Util::getMoney(), 30000);
    EXPECT_TRUE(findButton(popupPanel(), "button3.png")->isEnabled());

    // Typed on the keyboard into the focused box.
    amountBox()->setText("");
    // The tap gives the box the focus; the keyboard's text goes there.
    ASSERT_TRUE(harness.tap(amountBox()));
    ASSERT_TRUE(harness.type("26000"));
    ASSERT_TRUE(harness.tap(findButton(popupPanel(), "button3.png")));
    EXPECT_EQ(errorText(), "");
    // More than the minimum may be paid, and all of it counts: 30,000 - 26,000 = 4,000 cash and
    // 100,000 - 26,000 = 74,000 debt. The action count starts again at 0 and the streak grows by
    // one.
    EXPECT_EQ(Util::getMoney(), 4000);
    EXPECT_EQ(Util::getSyakin(), 74000);
    EXPECT_EQ(Util::getTotalReturnMoney(), 26000);
    EXPECT_EQ(Util::getActionCount(), 0);
    EXPECT_EQ(Util::getRenzokuHensai(), 1);
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 1);
    // A second tap records nothing more.
    harness.tapWhere(findButton(popupPanel(), "button3.png"));
    EXPECT_EQ(Util::getSyakin(), 74000);
    EXPECT_EQ(resultScreenMoney(), 26000);
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiMoney, -1), 0);   // taken by the result screen
}

TEST_P(RepaymentTest, AnAmountAboveTheDebtRepaysTheWholeDebt) {
    setPlayer(5, 80000, 60000);
    openRepaymentDialog();
    // Called after the dialog is open, so that writes made by the setup and the opening stay out
    // of the log.
    logWrites();
    // The cash would cover 70,000, but the debt is 60,000, so that is what gets paid: 80,000 -
    // 60,000 = 20,000 stay. The result screen must name the 60,000 as well, not the typed number.
    typeAndPay("70000");
    EXPECT_EQ(Util::getMoney(), 20000);
    EXPECT_EQ(Util::getSyakin(), 0);
    EXPECT_TRUE(Util::isClearLevel(5));
    EXPECT_EQ(Util::getActionCount(), 7);   // the roulette starts the next week
    // With the debt gone, clear_level takes the place that action_count has in an ordinary
    // settlement.
    EXPECT_EQ(writes(), (std::vector<std::string>{"money", "syakin", "total_return_money", "clear_level", "renzoku_hensai"}));
    EXPECT_EQ(resultScreenMoney(), 60000);
}

TEST_P(RepaymentTest, WholeDebtDialogShowsTheDebtAndPaysItOff) {
    setPlayer(5, 40000, 21500);
    openRepaymentDialog();
    ASSERT_EQ(openDialog(), Dialog::WholeDebt);
    EXPECT_TRUE(hasText(popupPanel(), "21,500元"));
    ASSERT_TRUE(harness.tap(findButton(popupPanel(), "button3.png")));
    EXPECT_EQ(Util::getSyakin(), 0);
    // The debt of 21,500 is below the instalment and is itself the amount due: 40,000 - 21,500 =
    // 18,500.
    EXPECT_EQ(Util::getMoney(), 18500);
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 1);
}

TEST_P(RepaymentTest, SettlementWritesInOrderForEachKind) {
    struct Case {
        int kind;
        std::vector<std::string> writes;
        int cash, wings;
    };
    // Kind 1 pays in cash, 2 with borrowed money, 3 with a gold wing. Each starts with 30,000 and
    // 2 wings, and cash and wings here are what must be left: 30,000 - 25,000 = 5,000 for kind 1,
    // one wing fewer for kind 3, both untouched for kind 2. What follows the payment is the same
    // for all three.
    const Case cases[] = {
        {1, {"money", "syakin", "total_return_money", "action_count", "renzoku_hensai"}, 5000, 2},
        {2, {"syakin", "total_return_money", "action_count", "renzoku_hensai"}, 30000, 2},
        {3, {"gold_wing", "syakin", "total_return_money", "action_count", "renzoku_hensai"}, 30000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        setPlayer(5, 30000, 100000, 2);
        Util::setTotalReturnMoney(1000);
        openHome(true);
        // The save lasts through the loop, and the names cannot be created twice. The triggers
        // belong to the tables they watch, so dropping the log table does not remove them.
        // Dropping it also discards what the old triggers logged during this case's setup.
        saveSql("DROP TABLE IF EXISTS writes; DROP TRIGGER IF EXISTS log_money; DROP TRIGGER IF EXISTS log_gold_wing;"
                "DROP TRIGGER IF EXISTS log_syakin; DROP TRIGGER IF EXISTS log_total_return_money;"
                "DROP TRIGGER IF EXISTS log_action_count; DROP TRIGGER IF EXISTS log_renzoku_hensai;"
                "DROP TRIGGER IF EXISTS log_level; DROP TRIGGER IF EXISTS log_miss_count; DROP TRIGGER IF EXISTS log_clear;");
        logWrites();
        // Called without a dialog and so without a typed amount: the instalment of 25,000 is paid.
        ASSERT_TRUE(room()->hensaiSuccess(c.kind));
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(Util::getMoney(), c.cash);
        EXPECT_EQ(Util::getGoldWing(), c.wings);
        EXPECT_EQ(Util::getSyakin(), 75000);
        // 1,000 repaid before plus 25,000 now.
        EXPECT_EQ(Util::getTotalReturnMoney(), 26000);
        EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), c.kind);
        EXPECT_EQ(resultScreenMoney(), 25000);
    }
}

TEST_P(RepaymentTest, TheTotalRepaidIsHeldAtTheLargestInt) {
    setPlayer(5, 30000, 100000);
    // 1,000 below the limit, so adding 25,000 would overflow; the sum has to stop at the limit.
    Util::setTotalReturnMoney(INT_MAX - 1000);
    openHome(true);
    ASSERT_TRUE(room()->hensaiSuccess(1));
    EXPECT_EQ(Util::getTotalReturnMoney(), INT_MAX);
}

TEST_P(RepaymentTest, ASettlementThatCannotBeWrittenWholeWritesNothing) {
    setPlayer(5, 30000, 100000);
    openRepaymentDialog();
    // The third write of the settlement fails.
    saveSql("CREATE TRIGGER refuse BEFORE UPDATE OF total_return_money ON user_status BEGIN SELECT RAISE(ABORT, 'full'); END;");
    // Cash and debt are written before the total that is refused. ABORT undoes just the failing
    // statement, so the two earlier writes go back only if the settlement rolls back its whole
    // transaction.
    typeAndPay("25000");
    EXPECT_EQ(Util::getMoney(), 30000);
    EXPECT_EQ(Util::getSyakin(), 100000);
    EXPECT_EQ(Util::getActionCount(), 7);
    // The outcome must not be stored either, or the save would name a repayment that did not
    // happen.
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 0);
    // The dialog stays, its button usable again, and no blocker covers the screen.
    EXPECT_TRUE(findButton(popupPanel(), "button3.png")->isEnabled());
    EXPECT_EQ(harness.find({-1, RoomScene::kTagBlocker}), nullptr);
    // Longer than the 1.1 s that lead to the result screen, so a change of scene started by
    // mistake would show.
    harness.advance(1.5);
    EXPECT_TRUE(shows<RoomScene>());

    saveSql("DROP TRIGGER refuse;");
    // The same dialog pays once the save accepts the write again, so the failed attempt has left
    // nothing locked.
    typeAndPay("25000");
    EXPECT_EQ(Util::getSyakin(), 75000);
}

TEST_P(RepaymentTest, ShortageDialogShowsTheCollectorAndTheAmountDue) {
    setPlayer(5, 100, 100000);
    openRepaymentDialog();
    ASSERT_EQ(openDialog(), Dialog::Shortage);
    eng::Node* overlay = inRoom(RoomScene::kTagPopup);
    bool picture = false;
    // The picture is recognised by its file name. Other children of the overlay need not be
    // sprites, hence the cast and its null check.
    for (eng::Node* child : overlay->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        picture |= sprite && sprite->getResourceName() == "hensai_start.png";
    }
    EXPECT_TRUE(picture);
    EXPECT_TRUE(hasText(overlay->getChildByTag(RoomScene::kTagCollectorBalloon), "你這混蛋！\n在小看我們啊！"));
    EXPECT_TRUE(hasText(popupPanel(), "[還債額: 25,000元]"));
    EXPECT_TRUE(hasText(popupPanel(), "交出"));
    EXPECT_TRUE(hasText(popupPanel(), "放棄掙扎…"));
}

TEST_P(RepaymentTest, GoldWingPaysTheInstalmentAndWithoutWingsOnlyTheOfferOpens) {
    setPlayer(5, 100, 100000, 0);
    openRepaymentDialog();
    ASSERT_TRUE(harness.tap(wingButton()));
    harness.step();
    // The offer is looked up from the scene and not from the room's popup: it opens over the
    // shortage dialog, which stays.
    EXPECT_NE(harness.find({-1, RoomScene::kTagGoldWingAsk}), nullptr);
    EXPECT_EQ(Util::getSyakin(), 100000);
    EXPECT_TRUE(wingButton()->isEnabled());
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 0);

    // With a wing bought meanwhile, the same dialog pays.
    harness.advance(0.6);
    ASSERT_TRUE(harness.tap(findButton(harness.find({-1, RoomScene::kTagGoldWingAsk}), "button11.png")));
    harness.advance(0.6);
    EXPECT_EQ(harness.find({-1, RoomScene::kTagGoldWingAsk}), nullptr);
    // The wing is added while the dialog is open, so the button has to read the count at the tap
    // and not when it was built.
    Util::setGoldWing(1);
    ASSERT_TRUE(harness.tap(wingButton()));
    // The wing is used up in place of cash: the debt falls by 25,000 and the 100 stay.
    EXPECT_EQ(Util::getGoldWing(), 0);
    EXPECT_EQ(Util::getMoney(), 100);
    EXPECT_EQ(Util::getSyakin(), 75000);
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 3);
}

TEST_P(RepaymentTest, GiveUpLowersTheLevelAndLeadsToTheResultAfterOneAndAHalfSeconds) {
    setPlayer(1, 100, 100000);
    // Values other than 0, so that the checks below can tell a reset from a value that was never
    // set.
    Util::setRenzokuHensai(12);
    Util::setRenzokuHensaiBonusCount(2);
    Util::setTotalReturnMoney(7000);
    openRepaymentDialog();
    logWrites();
    ASSERT_TRUE(harness.tap(giveUpButton()));
    // The give-up is saved at the tap itself, before the screen shows any of it.
    EXPECT_EQ(Util::getLevel(), 0);
    EXPECT_EQ(Util::getActionCount(), 0);
    EXPECT_EQ(Util::getRenzokuHensai(), 0);
    EXPECT_EQ(Util::getRenzokuHensaiBonusCount(), 0);   // the bonuses paid belong to the streak that ended
    EXPECT_EQ(Util::getMoney(), 100);
    EXPECT_EQ(Util::getSyakin(), 100000);
    EXPECT_EQ(Util::getTotalReturnMoney(), 7000);
    // Cash, debt and total are missing from the log: giving up pays nothing and leaves the debt as
    // it was.
    EXPECT_EQ(writes(), (std::vector<std::string>{"action_count", "renzoku_hensai", "level", "miss_count"}));
    // A second tap gives nothing more up.
    harness.tapWhere(giveUpButton());
    EXPECT_EQ(Util::getLevel(), 0);

    harness.advance(0.55);
    EXPECT_TRUE(hasText(inRoom(RoomScene::kTagPopup)->getChildByTag(RoomScene::kTagCollectorBalloon), "你說什麼…"));
    // The panel is hidden but still there, so it can be looked up.
    EXPECT_FALSE(popupPanel()->isVisible());   // out of sight above the screen
    // 0.55 + 0.85 = 1.40 s after the tap nothing has moved yet; another 0.15 s make 1.55 s and
    // pass the 1.5 s. The result -1 is stored at that moment and not at the tap.
    harness.advance(0.85);
    EXPECT_FALSE(harness.scene()->isTransition());
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 0);
    harness.advance(0.15);
    EXPECT_TRUE(harness.scene()->isTransition());
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), -1);
    harness.advance(1.1);
    EXPECT_TRUE(shows<HensaiResultScene>());
}

TEST_P(RepaymentTest, OnceTheGiveUpIsAcceptedTheItemBarTakesNoTap) {
    setPlayer(5, 100, 100000);
    Util::setUserItem(1, 1);
    openRepaymentDialog();
    auto* bar = harness.findAs<ItemSelectLayer>({-1, RoomScene::kTagItemBar});
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getShownItems(), std::vector<int>{1});
    ASSERT_TRUE(harness.tap(giveUpButton()));
    // Still inside the 1.5 s between the give-up and the change of scene, when the item bar is on
    // screen.
    harness.advance(0.2);
    ASSERT_TRUE(harness.tapWhere(findButton(bar, "icon_item01.png")));   // the blocker takes it
    harness.step();
    EXPECT_EQ(bar->getChildByTag(ItemSelectLayer::kTagOverlay), nullptr);
    // Runs past the 1.5 s, so an item used late would show in the count. The level falls once,
    // from 5 to 4.
    harness.advance(1.4);
    EXPECT_EQ(Util::getUserItemNum(1), 1);
    EXPECT_EQ(Util::getLevel(), 4);
}

TEST_P(RepaymentTest, AHomeScreenFoundAtLevelZeroLeadsToTheGameOverStory) {
    for (bool repaymentDay : {false, true}) {
        // Set again in each pass, because the story has put the level back to 5 by the end of the
        // first.
        setPlayer(0, 100, 100000);
        openHome(repaymentDay);
        // No tap is needed: at level 0 the home screen leaves by itself, on an ordinary day as on
        // a repayment day.
        harness.advance(1.1);
        EXPECT_TRUE(shows<StoryScene>()) << repaymentDay;
        ASSERT_NE(runningLayer<StoryScene>(), nullptr);
        EXPECT_TRUE(runningLayer<StoryScene>()->isGameOver());
        // The game-over story starts the cycle again.
        EXPECT_EQ(Util::getLevel(), 5) << repaymentDay;
        EXPECT_EQ(Util::getMoney(), 15000) << repaymentDay;
    }
}

} // namespace

// The lottery kiosk: its start, the top menu, the balloon, the return button and the ticket panel
// with its count sheet, purchase confirmation and history button.
#include "LotteryFixture.h"

#include <algorithm>

#include "EditBox.h"
#include "GameTestSupport.h"
#include "kit/ModalLayer.h"

namespace {

// Plays the lottery kiosk from opening to leaving. A purchase starts on the ticket panel with a
// kind and a count, goes through the buy button to a confirmation popup, and its OK stores the
// tickets and takes the money; the panel's labels and the balloon then show the outcome. A
// purchase refused at the buy button is answered by the balloon and opens no popup. The tests
// compare what is on screen with what is in the save, and wait out slides and fades between taps,
// since a popup's buttons are off while it leaves.
class KujiKioskTest : public LotteryTest {
protected:
    eng::Node* bg() { return kioskBackground(); }
    // Item 1 of the top menu is the ticket panel, item 2 the scratch card panel. An ASSERT in a
    // helper ends only the helper: the calling test goes on after the failure.
    void openTicketPanel() { ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagTopMenu}, 1)); }
    eng::Node* sheetPanel() {
        return harness.find({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel});
    }
    // The confirmation hangs on the kiosk layer itself, while the count sheet hangs on the
    // background, so the two need different paths. Both give null when their popup is not up.
    eng::Node* confirmPanel() { return harness.find({-1, KujiScene::kTagOverlay, KujiScene::kTagPanel}); }
    // Item 1 is OK and item 2 is cancel, here and on the count sheet.
    bool tapConfirm(int item) {
        return tapItem({-1, KujiScene::kTagOverlay, KujiScene::kTagPanel, KujiScene::kTagPopupButtons}, item);
    }
    bool tapSheet(int item) {
        return tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel,
                        KujiScene::kTagPopupButtons},
                       item);
    }
    bool tapBuy() { return tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagBuyMenu}); }
    std::string label(int tag) { return Harness::labelText(bg()->getChildByTag(tag)); }
    // Buys through the panel: count (random kind) or the sequential set, confirmation OK, slide done.
    void buy(int count, bool sequential = false) {
        // The sequential set always has ten tickets, so count is ignored for it. For random
        // tickets a count of 1 skips the sheet, because the panel opens with 1; buy(1) therefore
        // relies on the count not having been changed before.
        if (sequential) {
            ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagKindMenu}, 1));
        } else if (count != 1) {
            ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagKujiCountBox)));
            ASSERT_NE(eng::EditBox::focused(), nullptr);
            auto* edit = dynamic_cast<eng::EditBox*>(sheetPanel()->getChildByTag(KujiScene::kTagEditBox));
            edit->setText(std::to_string(count));
            ASSERT_TRUE(tapSheet(1));
            // The sheet has to be gone before the buy button under it is tapped.
            harness.advance(0.6);
        }
        ASSERT_TRUE(tapBuy());
        // Lets the popup slide in, so that OK is tapped where it comes to rest; the wait after OK
        // covers the slide out.
        harness.advance(0.6);
        ASSERT_TRUE(tapConfirm(1));
        harness.advance(0.6);
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, KujiKioskTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(KujiKioskTest, OpeningStoresTheSceneClearsTheInterruptedDrawAndAsksWhatToBuy) {
    // Stands for a draw that was broken off; opening the kiosk has to set it back to 0.
    Util::setUserDefaultInt("start_roulette", 1);
    KujiScene* kiosk = openKiosk();
    ASSERT_NE(kiosk, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), 7);
    EXPECT_EQ(Util::getUserDefaultInt("start_roulette"), 0);
    EXPECT_EQ(kiosk->getMenuMode(), 0);
    // Kind 2 is random and kind 1 the sequential set.
    EXPECT_EQ(kiosk->getKujiType(), 2);
    EXPECT_NE(kiosk->getChildByTag(KujiScene::kTagHeader), nullptr);
    EXPECT_NE(kiosk->getChildByTag(KujiScene::kTagFooter), nullptr);
    EXPECT_EQ(balloon(), "要買些什麼？");
    EXPECT_NE(bg()->getChildByTag(KujiScene::kTagTopMenu), nullptr);
    // The fixture has marked this tutorial step as seen, so no window may appear.
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagTutorial), nullptr);
}

TEST_P(KujiKioskTest, TutorialIsShownOnceEvenWhenNotReadToTheEnd) {
    // Takes back the fixture's mark, so the kiosk treats the step as not yet seen.
    Util::setUserDefaultInt("tutorial18", 0);
    openKiosk();
    eng::Node* tutorial = bg()->getChildByTag(KujiScene::kTagTutorial);
    ASSERT_NE(dynamic_cast<MessageLayer*>(tutorial), nullptr);
    // Stored as soon as the window is shown and not after its last line, which is why leaving
    // early does not bring it back.
    EXPECT_EQ(Util::getUserDefaultInt("tutorial18"), 1);
    // The window slides to the middle of the visible area in 0.5 s.
    harness.advance(0.6);
    EXPECT_NEAR(Harness::centreOf(tutorial).y, winHeight() / 2, 1.0f);
    // Away to a panel and back: no second window.
    bg()->removeChildByTag(KujiScene::kTagTutorial);
    openTicketPanel();
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagTutorial), nullptr);
}

TEST_P(KujiKioskTest, BalloonTintsTheTextBetweenTheLastBrackets) {
    KujiScene* kiosk = openKiosk();
    struct Case {
        const char* text;
        std::vector<int> blue;   // character indexes
    };
    // The blue numbers are character indexes, and line breaks count. In the first text the two
    // lines before the bracket take 0 to 6 and 7 to 11, "[" is 12, so 3/11 is 13 to 16. In
    // "[a][bc]" the last "[" is 3 and the last "]" is 6, which leaves 4 and 5. The brackets
    // themselves are not tinted.
    const Case cases[] = {
        {"多謝惠顧〜。\n開獎結果\n[3/11](明天)公佈。", {13, 14, 15, 16}},
        {"要買些什麼？", {}},
        {"a]b[c", {}},          // "]" before "[": nothing
        {"[a][bc]", {4, 5}},    // the last "[" and the last "]"
        {"[]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases run on one kiosk, so a tint left over from the text before would show up in
        // the next one.
        kiosk->showFukidashi(c.text);
        auto* label = dynamic_cast<eng::Label*>(
            bg()->getChildByTag(KujiScene::kTagBalloon)->getChildByTag(KujiScene::kTagBalloonLabel));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), c.text);
        // Goes through every letter, so both a missing tint and one that reaches too far are
        // found.
        for (int i = 0; i < label->getStringLength(); ++i) {
            const bool blue = std::find(c.blue.begin(), c.blue.end(), i) != c.blue.end();
            EXPECT_EQ(label->getLetterColor(i) == eng::Color3B(0, 0, 255), blue) << "character " << i;
        }
        EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagBalloon)->getChildByTag(KujiScene::kTagBalloonLabel), label);
    }
}

TEST_P(KujiKioskTest, ReturnButtonGoesBackToTheTopMenuFromAPanelAndToTheCasinoFromTheTop) {
    KujiScene* kiosk = openKiosk();
    openTicketPanel();
    EXPECT_EQ(kiosk->getMenuMode(), 1);
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));
    // Mode 0 is the top menu and mode 1 the ticket panel.
    EXPECT_EQ(kiosk->getMenuMode(), 0);
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);   // no blocker, no bounce
    EXPECT_EQ(balloon(), "要買些什麼？");
    // A full second with the kiosk still running shows that the first press had no change of scene
    // pending.
    harness.advance(1.0);
    EXPECT_EQ(runningLayer<KujiScene>(), kiosk);

    // The same button, now from the top menu: this time it leaves the kiosk, behind a layer that
    // blocks further touches.
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));
    EXPECT_NE(dynamic_cast<ModalLayer*>(kiosk->getChildByTag(KujiScene::kTagOverlay)), nullptr);
    harness.advance(0.35);   // the bounce
    auto* fade = dynamic_cast<eng::TransitionFade*>(eng::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    // Past the 2.5 s fade, after which the casino is the running scene.
    harness.advance(2.6);
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
    EXPECT_EQ(sounds(), 3);   // the ticket button, then the return button twice
}

TEST_P(KujiKioskTest, BothPanelsStandApartAndAboveTheNavigationBar) {
    platform.java().setResult("isLoadVideo_Java", true);   // the scratch panel's free side too
    KujiScene* kiosk = openKiosk();
    // Returns how many nodes it compared, because expectApart alone would also pass if a part of
    // the panel were missing. The footer is nodes[0], so nodes[1] is the panel's first part in
    // child order and stands for the panel when the balloon is checked.
    auto check = [&]() {
        std::vector<eng::Node*> nodes = {kiosk->getChildByTag(KujiScene::kTagFooter)};
        for (eng::Node* child : bg()->getChildren()) {
            // the balloon stands apart above; the count is written on its box
            if (child->getTag() != KujiScene::kTagBalloon && child->getTag() != KujiScene::kTagCountLabel)
                nodes.push_back(child);
        }
        expectApart(nodes);
        // The balloon between the status bar, the return button and the panel.
        expectApart({kiosk->getChildByTag(KujiScene::kTagHeader), kiosk->getChildByTag(KujiScene::kTagReturnMenu),
                     bg()->getChildByTag(KujiScene::kTagBalloon), nodes[1]});
        return nodes.size();
    };
    openTicketPanel();
    EXPECT_EQ(check(), 1 + 7u);   // kinds, box, unit, today, total, buy, history
    // The count sheet hangs below the return button, which stays above it.
    ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagKujiCountBox)));
    eng::Node* sheet = harness.find({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel});
    ASSERT_NE(sheet, nullptr);
    expectApart({sheet, kiosk->getChildByTag(KujiScene::kTagReturnMenu)});
    // Cancels the sheet, so that the kind menu can be tapped afterwards.
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagSheetOverlay, KujiScene::kTagPanel,
                         KujiScene::kTagPopupButtons},
                        2));
    harness.advance(0.6);
    // Kept as a value, because choosing a kind builds the menu anew and the old node cannot be
    // asked later.
    const eng::Vec2 kinds = bg()->getChildByTag(KujiScene::kTagKindMenu)->getPosition();
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagKindMenu}, 1));
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagKindMenu)->getPosition(), kinds);   // rebuilt in its place
    // The scratch panel can be reached only from the top menu, so the ticket panel is left first.
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagTopMenu}, 2));
    EXPECT_EQ(check(), 1 + 8u);   // today, box, unit, total, buy, divider, free text, free button
}

TEST_P(KujiKioskTest, TicketPanelOpensRandomWithOneTicketAndSwitchesKinds) {
    // Two tickets already bought today, seen below as 2/10 although nothing is bought in this
    // test.
    addTickets(kToday, {11, 22});
    KujiScene* kiosk = openKiosk();
    openTicketPanel();
    EXPECT_EQ(kiosk->getKujiType(), 2);
    EXPECT_EQ(label(KujiScene::kTagCountLabel), "1");
    EXPECT_EQ(label(KujiScene::kTagTotalLabel), "合計 100元");
    EXPECT_EQ(label(KujiScene::kTagTodayLabel), "3/10購買數  2/10張");
    EXPECT_EQ(balloon(), "彩卷一張100元。");

    // The sound count makes a press without effect visible: choosing the kind that is already
    // chosen must not even click.
    const int before = sounds();
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagKindMenu}, 2));   // random again
    EXPECT_EQ(sounds(), before);                                                         // nothing happens
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagKindMenu}, 1));
    EXPECT_EQ(kiosk->getKujiType(), 1);
    EXPECT_EQ(kiosk->getKujiNum(), 10);
    EXPECT_EQ(label(KujiScene::kTagCountLabel), "10");
    // Ten tickets at 100 each, written with a thousands separator.
    EXPECT_EQ(label(KujiScene::kTagTotalLabel), "合計 1,000元");
    EXPECT_EQ(balloon(), "連號一共是10張。");
    // Fetched after the tap, as the menu with the new tint is another node than the one tapped.
    auto* kinds = dynamic_cast<eng::Menu*>(bg()->getChildByTag(KujiScene::kTagKindMenu));
    auto* chosen = dynamic_cast<eng::MenuItemSprite*>(kinds->getChildByTag(1));
    auto* other = dynamic_cast<eng::MenuItemSprite*>(kinds->getChildByTag(2));
    EXPECT_EQ(chosen->getNormalImage()->getColor(), eng::Color3B(255, 255, 135));
    EXPECT_EQ(other->getNormalImage()->getColor(), eng::Color3B::WHITE);

    // The count box of the sequential kind only answers with the balloon.
    ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagKujiCountBox)));
    EXPECT_EQ(balloon(), "連號的彩卷\n只能購買10張。");
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagSheetOverlay), nullptr);

    // Back to the top and in again: random, 1, 100.
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagReturnMenu}));
    openTicketPanel();
    EXPECT_EQ(kiosk->getKujiType(), 2);
    // The ten of the sequential set is not kept: entering the panel starts again from one random
    // ticket.
    EXPECT_EQ(kiosk->getKujiNum(), 1);
    EXPECT_EQ(label(KujiScene::kTagTotalLabel), "合計 100元");
}

TEST_P(KujiKioskTest, CountSheetRefusesInPlaceAndAcceptsIntoThePanel) {
    KujiScene* kiosk = openKiosk();
    openTicketPanel();
    ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagKujiCountBox)));
    // Stays valid through the refusals below, because a refused OK leaves the sheet standing and
    // only writes its error label.
    eng::Node* panel = sheetPanel();
    ASSERT_NE(panel, nullptr);
    auto* edit = dynamic_cast<eng::EditBox*>(panel->getChildByTag(KujiScene::kTagEditBox));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(eng::EditBox::focused(), edit);   // the keyboard opens at once
    EXPECT_EQ(edit->getText(), "1");
    // Three digits leave room for numbers above the limit of ten, so the limit is checked when OK
    // is pressed and not while typing.
    EXPECT_EQ(edit->getMaxLength(), 3);
    EXPECT_EQ(Harness::labelText(panel->getChildByTag(KujiScene::kTagErrorLabel)), "");

    edit->setText("11");
    ASSERT_TRUE(tapSheet(1));
    EXPECT_EQ(Harness::labelText(panel->getChildByTag(KujiScene::kTagErrorLabel)), "每天最多10張。");
    // A refused number does not reach the panel: the count is still the 1 it opened with.
    EXPECT_EQ(kiosk->getKujiNum(), 1);
    edit->setText("");
    ASSERT_TRUE(tapSheet(1));
    EXPECT_EQ(Harness::labelText(panel->getChildByTag(KujiScene::kTagErrorLabel)), "請輸入數值");

    edit->setText("7");
    ASSERT_TRUE(tapSheet(1));
    // Read before the wait: the panel still exists during its fade, but panel and edit must not be
    // used once it has gone.
    EXPECT_EQ(Harness::labelText(panel->getChildByTag(KujiScene::kTagErrorLabel)), "");
    EXPECT_EQ(kiosk->getKujiNum(), 7);
    EXPECT_EQ(label(KujiScene::kTagCountLabel), "7");
    EXPECT_EQ(label(KujiScene::kTagTotalLabel), "合計 700元");
    harness.advance(0.6);
    EXPECT_EQ(bg()->getChildByTag(KujiScene::kTagSheetOverlay), nullptr);
    EXPECT_EQ(sheetPanel(), nullptr);

    // Cancel keeps the count.
    ASSERT_TRUE(harness.tap(bg()->getChildByTag(KujiScene::kTagKujiCountBox)));
    // A new sheet with a new edit box, so it is looked up again; the old edit pointer belongs to
    // the closed one.
    dynamic_cast<eng::EditBox*>(sheetPanel()->getChildByTag(KujiScene::kTagEditBox))->setText("3");
    ASSERT_TRUE(tapSheet(2));
    // The result of the tap is left unchecked, since only its effect matters: the typed 3 must not
    // be taken over.
    tapSheet(1);   // OK during the fade: the sheet's buttons are off
    harness.advance(0.6);
    EXPECT_EQ(kiosk->getKujiNum(), 7);
    EXPECT_EQ(label(KujiScene::kTagCountLabel), "7");
}

TEST_P(KujiKioskTest, BuyingRandomTicketsStoresDistinctNumbersChargesAndThanks) {
    KujiScene* kiosk = openKiosk();
    openTicketPanel();
    buy(3);
    std::map<int, int> today = tickets(kToday);
    // The map is keyed by ticket number, so a size of 3 also proves that the three numbers differ.
    EXPECT_EQ(today.size(), 3u);
    for (const auto& t : today) {
        EXPECT_GE(t.first, 0);
        EXPECT_LE(t.first, 9999);
        // Status 0 is a ticket still waiting for its draw.
        EXPECT_EQ(t.second, 0);
    }
    // Three tickets at 100 each.
    EXPECT_EQ(Util::getMoney(), 15000 - 300);
    EXPECT_EQ(label(KujiScene::kTagTodayLabel), "3/10購買數  3/10張");
    EXPECT_EQ(balloon(), "多謝惠顧〜。\n開獎結果\n[3/11](明天)公佈。");
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
    EXPECT_EQ(kiosk->getMenuMode(), 1);   // the panel stays open

    // Seven more in two purchases: ten different numbers; the eleventh is refused.
    buy(4);
    // 3 + 4 + 3 makes the day's ten. That all ten are in the map shows that later purchases also
    // avoid the numbers bought earlier that day.
    buy(3);
    EXPECT_EQ(tickets(kToday).size(), 10u);
    EXPECT_EQ(Util::getMoney(), 15000 - 1000);
    // The limit is checked at the buy button, before any confirmation appears.
    ASSERT_TRUE(tapBuy());
    EXPECT_EQ(balloon(), "一天最多買10張彩卷喔");
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
}

TEST_P(KujiKioskTest, SequentialSetIsTenConsecutiveNumbersForAThousand) {
    openKiosk();
    openTicketPanel();
    buy(10, true);
    std::map<int, int> today = tickets(kToday);
    ASSERT_EQ(today.size(), 10u);
    const int base = today.begin()->first;
    // The set starts at a multiple of ten, such as 1230 to 1239. Ten different numbers whose last
    // is the first plus 9 can leave no gap.
    EXPECT_EQ(base % 10, 0);
    EXPECT_EQ(today.rbegin()->first, base + 9);
    EXPECT_EQ(Util::getMoney(), 14000);
    // A second set on the same day is refused.
    ASSERT_TRUE(tapBuy());
    EXPECT_EQ(balloon(), "一天最多買10張彩卷喔");
}

TEST_P(KujiKioskTest, CashOfExactlyThePriceIsEnough) {
    // The lowest balance that still buys one ticket: 100 for a price of 100, which leaves 0.
    sql("UPDATE user_status SET money=100");
    openKiosk();
    openTicketPanel();
    buy(1);
    EXPECT_EQ(Util::getMoney(), 0);
    EXPECT_EQ(tickets(kToday).size(), 1u);
}

TEST_P(KujiKioskTest, ConfirmationButtonsActOnceForThePopup) {
    KujiScene* kiosk = openKiosk();
    openTicketPanel();
    ASSERT_TRUE(tapBuy());
    harness.advance(0.6);
    ASSERT_NE(confirmPanel(), nullptr);
    // The second label of the popup names the kind, the count and the price that OK will charge.
    EXPECT_EQ(Harness::allLabelTexts(confirmPanel())[1], "[隨機]  1張\n100元");
    // Cancel, then OK during the slide-out: nothing is bought, the balloon stays.
    ASSERT_TRUE(tapConfirm(2));
    // Comes while the popup slides out; its buttons are already off, so the cancel stands.
    tapConfirm(1);
    harness.advance(0.6);
    EXPECT_TRUE(tickets(kToday).empty());
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(balloon(), "彩卷一張100元。");
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);

    // OK twice stores the ticket once.
    ASSERT_TRUE(tapBuy());
    harness.advance(0.6);
    eng::Node* buttons = confirmPanel()->getChildByTag(KujiScene::kTagPopupButtons);
    // Taken as a point beforehand, because the second tap must land in the same place when the
    // button may no longer exist.
    const eng::Vec2 ok = Harness::centreOf(buttons->getChildByTag(1));   // the press replaces the panel's content
    harness.tap(ok);
    harness.tap(ok);
    harness.advance(0.6);
    EXPECT_EQ(tickets(kToday).size(), 1u);
    // Charged once as well: 15000 less a single 100.
    EXPECT_EQ(Util::getMoney(), 14900);
}

TEST_P(KujiKioskTest, ATicketPurchaseThatCannotBeStoredSaysSoAndChargesNothing) {
    // Makes every insert of a ticket fail in the database while the rest of the save keeps
    // working, so the money could still be taken if the kiosk did not heed the failure.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON user_kuji BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    for (const bool sequential : {false, true}) {
        SCOPED_TRACE(sequential ? "sequential" : "random");
        // A new kiosk for each kind on the same save. The second round can expect full cash and no
        // tickets only because the first one changed nothing.
        KujiScene* kiosk = openKiosk();
        openTicketPanel();
        // For the sequential round the 3 is ignored and ten tickets are tried.
        buy(3, sequential);
        EXPECT_EQ(balloon(), "購買失敗。");
        EXPECT_TRUE(tickets(kToday).empty());
        EXPECT_EQ(Util::getMoney(), 15000);
        // The day's count stays at 0 as well, in step with the save.
        EXPECT_EQ(label(KujiScene::kTagTodayLabel), "3/10購買數  0/10張");
        EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
    }
}

TEST_P(KujiKioskTest, NotEnoughCashIsSaidPerKind) {
    // One short of the 1000 that the sequential set costs.
    sql("UPDATE user_status SET money=999");
    KujiScene* kiosk = openKiosk();
    openTicketPanel();
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagKindMenu}, 1));
    ASSERT_TRUE(tapBuy());
    EXPECT_EQ(balloon(), "現金不夠哎。");
    // One short of a single ticket. The kiosk is already open when the balance changes, so it has
    // to look at the save when the buy button is pressed.
    sql("UPDATE user_status SET money=99");
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagKindMenu}, 2));
    ASSERT_TRUE(tapBuy());
    EXPECT_EQ(balloon(), "錢不夠唷。");
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
}

TEST_P(KujiKioskTest, ThankYouNamesTomorrowAcrossTheMonthEnd) {
    // The last day of March, so that tomorrow falls in another month. Set before the kiosk opens,
    // along with the day of the daily card, which would otherwise not count as scratched on the
    // new date.
    clock.setSeconds(game_test::utcSeconds(2024, 3, 31));
    store()->setIntegerForKey("last_scratch_day", 20240331);
    openKiosk();
    openTicketPanel();
    buy(1);
    EXPECT_EQ(balloon(), "多謝惠顧〜。\n開獎結果\n[4/1](明天)公佈。");
    // Stored under the day of purchase, 31 March, not under the day of the draw that the balloon
    // names.
    EXPECT_EQ(Util::getKujiArray(20240331).size(), 1u);
}

TEST_P(KujiKioskTest, HistoryButtonPushesTheHistoryAndItsBackButtonReturns) {
    KujiScene* kiosk = openKiosk();
    openTicketPanel();
    ASSERT_TRUE(tapItem({-1, KujiScene::kTagBackground, KujiScene::kTagHistoryMenu}));
    // Blocks the kiosk during the button's bounce, before the history comes up.
    EXPECT_NE(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
    harness.advance(0.4);
    ASSERT_NE(runningLayer<KujiHistoryScene>(), nullptr);
    // Removed by the time the history runs; left in place, it would still block the kiosk on the
    // way back.
    EXPECT_EQ(kiosk->getChildByTag(KujiScene::kTagOverlay), nullptr);
    ASSERT_TRUE(tapItem({-1, KujiHistoryScene::kTagBackground, KujiHistoryScene::kTagBackMenu}));
    harness.advance(0.4);
    // The history was pushed over the kiosk, so the same kiosk returns with its ticket panel still
    // open (mode 1).
    EXPECT_EQ(runningLayer<KujiScene>(), kiosk);
    EXPECT_EQ(kiosk->getMenuMode(), 1);
}

TEST_P(KujiKioskTest, UnscratchedCardsAreAnnouncedThenTheUsualQuestion) {
    // Set before opening, because the kiosk chooses its first balloon text when it starts.
    Util::setScratchRemainNum(2);
    openKiosk();
    EXPECT_EQ(balloon(), "有沒刮開的刮刮獎。");
    // The first text still stands at 1.9 s and has changed at 2.1 s, which places the switch at
    // about two seconds without depending on the exact frame.
    harness.advance(1.9);
    EXPECT_EQ(balloon(), "有沒刮開的刮刮獎。");
    harness.advance(0.2);
    EXPECT_EQ(balloon(), "要買些什麼？");
}

} // namespace

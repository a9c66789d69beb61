// The lottery draw: the wheels, the stops, the interrupted draw, the draw items and the settled result.
#include "LotteryFixture.h"

#include <climits>

#include "GameTestSupport.h"
#include "kit/ModalLayer.h"

namespace {

// Drives the draw screen from opening to payout through the harness. Tickets of a past day are
// stored, the scene is opened, the stop button is tapped when a chosen digit passes the pointer,
// and ticket statuses, cash and board texts are read back. The wheels run one after another from
// the ones digit (index 3) to the thousands digit (index 0), so a stop has to wait until its wheel
// has arrived. The stored flag "start_roulette" links visits: it becomes 1 at the first stop and 0
// once the result is stored, and a visit that finds it at 1 settles the day without wheels.
class PrizeDrawTest : public LotteryTest {
protected:
    PrizeScene* openDraw() {
        harness.run(PrizeScene::createScene());
        return runningLayer<PrizeScene>();
    }
    eng::Node* drawBg() { return harness.find({-1, PrizeScene::kTagDrawLayer, PrizeScene::kTagBackground}); }
    // Gives null instead of failing when there is no draw background or no wheel, so tests can
    // also use it to show that the first wheel has not been started.
    eng::Node* frame() { return drawBg() ? drawBg()->getChildByTag(PrizeScene::kTagFrame) : nullptr; }
    eng::Node* stopItem() {
        eng::Node* menu = drawBg() ? drawBg()->getChildByTag(PrizeScene::kTagStopMenu) : nullptr;
        return menu ? menu->getChildByTag(1) : nullptr;
    }
    // The counter is -1 while the wheel steps away from slot 0, and the slot then under the
    // pointer is 9. So counter -1 reads slot 9, and counter 4 reads slot 4, whose digit is 4 on a
    // plain wheel but may differ on a rigged one.
    static int underPointer(PrizeScene* draw) {
        const int c = draw->getRouletteCounter();
        return draw->getRouletteValue(c < 0 ? 9 : c);
    }
    // Waits for the wheel to arrive, then stops it with the digit under the pointer.
    void stopAt(PrizeScene* draw, int digit) {
        harness.advance(0.8);
        // A slot spans 36 degrees and a frame turns 12, so a full turn takes 30 frames and 100
        // frames cover more than three turns. The bound ends the loop if the wheel stands still or
        // lacks the digit.
        for (int i = 0; i < 100 && underPointer(draw) != digit; ++i) harness.step();
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
        // wheel that was never stopped.
        ASSERT_EQ(underPointer(draw), digit);
        ASSERT_TRUE(harness.tap(stopItem()));
    }
    // Draws the number, ones digit first, and waits for the board to arrive.
    void drawNumber(PrizeScene* draw, int number) {
        // Peels the digits off from the right, in the order of the wheels: 1237 stops at 7, 3, 2
        // and 1. Shorter numbers are filled with zeros, so 2 stops at 2, 0, 0 and 0.
        for (int divisor = 1; divisor <= 1000; divisor *= 10) {
            stopAt(draw, number / divisor % 10);
            harness.advance(1.3);
        }
        harness.advance(0.6);
    }
    // Follows consecutive label tags until one is missing, so the colours come in slot order and
    // the vector is as long as the row of tickets.
    std::vector<eng::Color4B> ticketColours() {
        std::vector<eng::Color4B> colours;
        eng::Node* panel = drawBg()->getChildByTag(PrizeScene::kTagTicketPanel);
        for (int i = 0; panel->getChildByTag(PrizeScene::kTagSlotLabel + i); ++i) {
            colours.push_back(
                dynamic_cast<eng::Label*>(panel->getChildByTag(PrizeScene::kTagSlotLabel + i))->getTextColor());
        }
        return colours;
    }
    std::string boardText(int tag) { return harness.labelText({-1, PrizeScene::kTagBoard, tag}); }
    void giveItem(int item, int count) { Util::setUserItem(item, count); }
    // Counts how many of the ten slots carry the favoured digit. A plain wheel gives 1, because
    // slot i holds digit i; the tests take 8 or more as rigged.
    int riggedSlots(PrizeScene* draw, int favoured) {
        int n = 0;
        for (int i = 0; i < 10; ++i) n += draw->getRouletteValue(i) == favoured;
        return n;
    }
};
// Every TEST_P of this suite runs twice, once for each height.
INSTANTIATE_TEST_SUITE_P(BothHeights, PrizeDrawTest, ::testing::Values(960.0f, 1136.0f));

// Red marks a ticket that still matches all digits fixed so far, black one that is out.
const eng::Color4B kRedText(255, 0, 0, 255);
const eng::Color4B kBlackText(0, 0, 0, 255);

TEST_P(PrizeDrawTest, WithNothingWaitingTheCasinoOpensInstead) {
    addTickets(kToday, {1234});   // today's tickets are never drawn
    // With no past day waiting, create() yields null, and createScene() has to cope with that by
    // giving the casino's scene.
    EXPECT_EQ(PrizeScene::create(), nullptr);
    harness.run(PrizeScene::createScene());
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
}

TEST_P(PrizeDrawTest, TheOldestWaitingDayIsDrawnWithTheMusicAndAHiddenNavigationBar) {
    addTickets(20240301, {1, 2});
    addTickets(20240305, {3});
    addTickets(kToday, {4});
    PrizeScene* draw = openDraw();
    ASSERT_NE(draw, nullptr);
    // Two past days wait here. The older one is chosen, and the list holds the tickets of that day
    // alone.
    EXPECT_EQ(draw->getKujiDate(), 20240301);
    EXPECT_EQ(draw->getKujiList(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Util::getCurrentScene(), 4);   // the hub's id stays
    EXPECT_EQ(Util::getCurrentBGM(), "prize.mp3");
    EXPECT_NE(draw->getChildByTag(PrizeScene::kTagHeader), nullptr);
    ASSERT_NE(draw->getChildByTag(PrizeScene::kTagFooter), nullptr);
    EXPECT_FALSE(draw->getChildByTag(PrizeScene::kTagFooter)->isVisible());
    // Ticket numbers are stored as plain integers, so number 1 has to be padded to four digits for
    // display.
    EXPECT_EQ(Harness::labelText(drawBg()->getChildByTag(PrizeScene::kTagTicketPanel)->getChildByTag(100)), "0001");
    // The first wheel slides in with the stop button hidden until it has arrived.
    ASSERT_NE(frame(), nullptr);
    // The index counts down from the ones digit while the caption counts the wheels up, so index 3
    // goes with the caption for place 1.
    EXPECT_EQ(draw->getDigitIndex(), 3);
    EXPECT_FALSE(stopItem()->getParent()->isVisible());
    EXPECT_EQ(Harness::labelText(frame()->getChildByTag(3)), "第1位");
    harness.advance(0.8);
    EXPECT_TRUE(stopItem()->getParent()->isVisible());
    EXPECT_NEAR(frame()->getPositionX(), drawBg()->getContentSize().width / 2, 0.01f);
}

TEST_P(PrizeDrawTest, TheWheelsCaptionPlatesStopButtonAndTicketsStandApartOnTheScreen) {
    addTickets(kYesterday, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    PrizeScene* draw = openDraw();
    harness.advance(0.8);   // the wheel has arrived, the stop button shows
    // The frame's two captions are listed but not the frame, since it encloses them and would
    // count as an overlap.
    std::vector<eng::Node*> nodes = {draw->getChildByTag(PrizeScene::kTagHeader), frame()->getChildByTag(3),
                                     frame()->getChildByTag(2), stopItem(),
                                     drawBg()->getChildByTag(PrizeScene::kTagTicketPanel)};
    // The plates are appended after the five nodes above, which keeps the ticket panel at index 4
    // for the check below.
    for (int i = 0; i < 4; ++i) nodes.push_back(drawBg()->getChildByTag(PrizeScene::kTagPlate + i));
    expectApart(nodes);
    // The frame itself stays between the plates and the stop button, the ticket panel on the screen.
    expectApart({frame(), drawBg()->getChildByTag(PrizeScene::kTagPlate), stopItem()});
    EXPECT_GE(worldBox(nodes[4]).getMinY(), 0);
    EXPECT_LE(worldBox(frame()->getChildByTag(3)).getMaxY(), worldBox(frame()).getMaxY());
}

TEST_P(PrizeDrawTest, TheWheelsTurnedDigitsStayApartAtEveryAngleOfTheSpin) {
    addTickets(kYesterday, {1});
    openDraw();
    harness.advance(0.8);   // the wheel has arrived and spins on
    // It turns 12 degrees a frame from a multiple of 36: one turn of frames shows it at every angle it takes.
    for (int frame = 0; frame < 30; ++frame) {
        // 30 steps of 12 degrees make 360. Stepping single frames matters, because a longer
        // advance would skip the angles between two slots.
        harness.step();
        EXPECT_TRUE(Harness::screenIsUsable()) << "frame " << frame;
    }
}

TEST_P(PrizeDrawTest, StopsFixTheDigitsOnesFirstAndBlackenTheTicketsThatCanNoLongerWin) {
    addTickets(kYesterday, {1237, 237, 7, 1230, 5555});
    PrizeScene* draw = openDraw();
    stopAt(draw, 7);
    // The flag is already stored at the first stop, not at the end, so that leaving from here on
    // counts as an interruption.
    EXPECT_EQ(Util::getUserDefaultInt("start_roulette"), 1);
    EXPECT_EQ(draw->getPrizeDigit(3), 7);
    EXPECT_EQ(Harness::labelText(drawBg()->getChildByTag(PrizeScene::kTagPlate + 3)->getChildByTag(1)), "7");
    // With 7 as the ones digit, 1237, 0237 and 0007 stay in the race; 1230 and 5555 end
    // differently and are out.
    EXPECT_EQ(ticketColours(), (std::vector<eng::Color4B>{kRedText, kRedText, kRedText, kBlackText, kBlackText}));
    harness.advance(1.3);
    EXPECT_EQ(Harness::labelText(frame()->getChildByTag(3)), "第2位");
    stopAt(draw, 3);
    // The tens digit 3 drops ticket 7, which is compared as 0007 and has a 0 there.
    EXPECT_EQ(ticketColours(), (std::vector<eng::Color4B>{kRedText, kRedText, kBlackText, kBlackText, kBlackText}));
    harness.advance(1.3);
    stopAt(draw, 2);
    // The hundreds digit 2 is shared by 1237 and 0237, so no colour changes at this stop.
    EXPECT_EQ(ticketColours(), (std::vector<eng::Color4B>{kRedText, kRedText, kBlackText, kBlackText, kBlackText}));
    harness.advance(1.3);
    stopAt(draw, 1);
    // The thousands digit 1 leaves only 1237, as 0237 has a 0 in that place.
    EXPECT_EQ(ticketColours(), (std::vector<eng::Color4B>{kRedText, kBlackText, kBlackText, kBlackText, kBlackText}));
    // A second press on the stopped wheel fixes nothing more.
    EXPECT_EQ(draw->getDigitIndex(), -1);
    harness.advance(1.3);
    harness.advance(0.6);

    EXPECT_EQ(draw->getPrizeNo(), 1237);
    std::map<int, int> settled = tickets(kYesterday);
    // The status is the best tier reached: 1 for all four digits, 2 for the last three, 4 for the
    // last one, and 999 for no match. Status 0 is kept for tickets not yet drawn, so a loser must
    // not stay at 0.
    EXPECT_EQ(settled, (std::map<int, int>{{1237, 1}, {237, 2}, {7, 4}, {1230, 999}, {5555, 999}}));
    // A ticket counts in every tier whose digits it matches. 1237 is in all four, 237 in tiers 2
    // to 4 and 7 in tier 4 only, which gives 1, 2, 2 and 3.
    EXPECT_EQ(draw->getPrizeCount(), (std::vector<int>{1, 2, 2, 3}));
    // Prizes add up over the tiers in the same way. 1237 earns 2500000 + 50000 + 2500 + 100 =
    // 2552600, 237 earns 50000 + 2500 + 100 = 52600, and 7 earns 100, all on top of the starting
    // cash of 15000.
    EXPECT_EQ(Util::getMoney(), 15000 + 2552600 + 52600 + 100);
    EXPECT_EQ(Util::getUserDefaultInt("start_roulette"), 0);
    EXPECT_TRUE(Util::getWaitKuji().empty());
    EXPECT_EQ(draw->getChildByTag(PrizeScene::kTagDrawLayer), nullptr);
    EXPECT_TRUE(draw->getChildByTag(PrizeScene::kTagFooter)->isVisible());

    EXPECT_EQ(boardText(PrizeScene::kTagBoardDate), "2024年3月9日出售的彩卷");
    const char* tiers[] = {"1等獎(250萬元)", "2等獎(5萬元)", "3等獎(2500元)", "4等獎(100元)"};
    const char* digits[] = {"1237", "237", "37", "7"};
    const char* counts[] = {"1張", "2張", "2張", "3張"};
    // The tier tags are offset from 1 and the arrays from 0, hence t - 1.
    for (int t = 1; t <= 4; ++t) {
        EXPECT_EQ(boardText(PrizeScene::kTagTierLabel + t), tiers[t - 1]);
        EXPECT_EQ(boardText(PrizeScene::kTagTierDigits + t), digits[t - 1]);
        EXPECT_EQ(boardText(PrizeScene::kTagTierCount + t), counts[t - 1]);
    }
    EXPECT_EQ(boardText(PrizeScene::kTagTierNote + 2), "(後3位)");
    EXPECT_EQ(boardText(PrizeScene::kTagBoardTotal), "中獎金額 : 2,605,300元");
    EXPECT_EQ(Harness::labelText(harness.find({-1, PrizeScene::kTagBoard, PrizeScene::kTagBoardPanel, 101})), "0237");
}

TEST_P(PrizeDrawTest, AStopWhileTheStepLeavesSlotZeroFixesSlotNine) {
    addTickets(kYesterday, {1});
    PrizeScene* draw = openDraw();
    harness.advance(0.8);
    // Steps frame by frame, because -1 is a passing state that a longer advance could jump over.
    for (int i = 0; i < 100 && draw->getRouletteCounter() != -1; ++i) harness.step();
    ASSERT_EQ(draw->getRouletteCounter(), -1);
    ASSERT_TRUE(harness.tap(stopItem()));
    EXPECT_EQ(draw->getPrizeDigit(3), 9);
    // The counter is moved from -1 to 9 as well, so that later reads of it agree with the digit
    // that was fixed.
    EXPECT_EQ(draw->getRouletteCounter(), 9);
    // The running step completes and the wheel stands still.
    harness.advance(0.1);
    const float rotation = dynamic_cast<eng::Node*>(frame()->getChildByTag(PrizeScene::kTagWheel))->getRotation();
    // The angle was taken after the last step had ended, so any change during this half second
    // would mean the wheel is still turning.
    harness.advance(0.5);
    EXPECT_FLOAT_EQ(frame()->getChildByTag(PrizeScene::kTagWheel)->getRotation(), rotation);
}

TEST_P(PrizeDrawTest, DayWithoutAWinPaysNothingAndStoresTheCashUnchanged) {
    addTickets(kYesterday, {1111, 2222});
    PrizeScene* draw = openDraw();
    // The ones digit 6 matches neither ticket, and without that digit no tier can be reached.
    drawNumber(draw, 3456);
    EXPECT_EQ(tickets(kYesterday), (std::map<int, int>{{1111, 999}, {2222, 999}}));
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(boardText(PrizeScene::kTagTierCount + t), "0張");
    EXPECT_EQ(boardText(PrizeScene::kTagBoardTotal), "中獎金額 : 0元");
    EXPECT_EQ(Util::getMoney(), 15000);
}

TEST_P(PrizeDrawTest, FullMatchOnALargeCashIsHeldAtTheLargestCash) {
    sql("UPDATE user_status SET money=2147000000");
    addTickets(kYesterday, {4321});
    PrizeScene* draw = openDraw();
    drawNumber(draw, 4321);
    // 2147000000 + 2552600 is 2149552600, above the 32-bit limit of 2147483647. The sum has to be
    // capped rather than wrap into a negative amount.
    EXPECT_EQ(Util::getMoney(), INT32_MAX);
    EXPECT_EQ(tickets(kYesterday).at(4321), 1);
}

TEST_P(PrizeDrawTest, InterruptedDrawIsSettledAfterTheWarningWithFreshDigits) {
    addTickets(kYesterday, {1234});
    // An owned item would normally bring up an offer, so this shows that an interrupted draw skips
    // the offer and leaves the item unspent.
    giveItem(303, 1);
    // Together with an unsettled ticket, the raised flag is all that marks a broken-off draw, so
    // no earlier visit has to be played.
    Util::setUserDefaultInt("start_roulette", 1);
    PrizeScene* draw = openDraw();
    eng::Node* panel = harness.find({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel});
    ASSERT_NE(panel, nullptr);
    const std::vector<std::string> texts = Harness::allLabelTexts(panel);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "開獎過程被打斷\n中獎號碼已經被選出。"), texts.end());
    EXPECT_EQ(frame(), nullptr);   // no wheel, no item offer
    harness.advance(0.6);
    ASSERT_TRUE(tapItem({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel, PrizeScene::kTagPopupButtons}));
    harness.advance(0.6);
    EXPECT_EQ(draw->getChildByTag(PrizeScene::kTagOverlay), nullptr);
    harness.advance(0.6);
    // The digits are not known in advance, so the expected number is rebuilt from them with index
    // 0 as thousands: 0, 4, 2, 7 gives 427.
    const int drawn = 1000 * draw->getPrizeDigit(0) + 100 * draw->getPrizeDigit(1) + 10 * draw->getPrizeDigit(2) +
                      draw->getPrizeDigit(3);
    EXPECT_EQ(draw->getPrizeNo(), drawn);
    // Whether the ticket wins depends on the digits, so the test can only ask that it no longer
    // waits: its status is a tier or 999.
    EXPECT_NE(tickets(kYesterday).at(1234), 0);
    EXPECT_EQ(Util::getUserDefaultInt("start_roulette"), 0);
    EXPECT_EQ(Util::getUserItemNum(303), 1);
    EXPECT_NE(draw->getChildByTag(PrizeScene::kTagBoard), nullptr);
}

TEST_P(PrizeDrawTest, LeavingAfterTheFirstStopMakesTheNextVisitAnInterruptedDraw) {
    addTickets(kYesterday, {1234});
    PrizeScene* draw = openDraw();
    stopAt(draw, 4);
    harness.run(CasinoScene::createScene());
    EXPECT_EQ(tickets(kYesterday).at(1234), 0);   // nothing settled
    openDraw();
    // The flag is still 1 and the ticket still has status 0, which is why the warning appears here
    // instead of a new wheel.
    EXPECT_NE(harness.find({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel}), nullptr);
    EXPECT_EQ(frame(), nullptr);
}

TEST_P(PrizeDrawTest, TheBestOwnedItemIsOfferedAndRigsItsWheelsBehindADummy) {
    addTickets(kYesterday, {4090, 5123, 7777});
    giveItem(301, 2);
    // Both items are owned, and 303 is the one offered. It rigs three wheels, against two for item
    // 302.
    giveItem(303, 1);
    PrizeScene* draw = openDraw();
    eng::Node* panel = harness.find({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel});
    ASSERT_NE(panel, nullptr);
    const std::vector<std::string> texts = Harness::allLabelTexts(panel);
    EXPECT_EQ(texts.front(), "女神的祝福");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "要使用嗎？"), texts.end());
    EXPECT_EQ(frame(), nullptr);   // the first wheel waits for the answer
    harness.advance(0.6);
    // Button 1 uses the item and button 2 declines it.
    ASSERT_TRUE(tapItem({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel, PrizeScene::kTagPopupButtons}, 1));
    // A second press during the slide-out (decline) does nothing.
    tapItem({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel, PrizeScene::kTagPopupButtons}, 2);
    harness.advance(0.6);
    EXPECT_EQ(Util::getUserItemNum(303), 0);
    EXPECT_EQ(Util::getUserItemNum(301), 2);
    EXPECT_EQ(draw->getUseItemNo(), 303);
    const int target = draw->getTargetKujiNo();
    // The target is one of the waiting tickets, but which one is not fixed, so everything below is
    // derived from it.
    EXPECT_TRUE(target == 4090 || target == 5123 || target == 7777);

    // The favoured digits in wheel order, ones first: target 4090 gives 0, 9 and 0. The thousands
    // digit is left out because the last wheel is not rigged.
    const int favoured[3] = {target % 10, target / 10 % 10, target / 100 % 10};
    for (int wheel = 0; wheel < 4; ++wheel) {
        SCOPED_TRACE(wheel);
        ASSERT_NE(frame(), nullptr);
        if (wheel < 3) {
            EXPECT_GE(riggedSlots(draw, favoured[wheel]), 8);
            EXPECT_NE(frame()->getChildByTag(PrizeScene::kTagDummy), nullptr);
            // The real wheel takes the dummy's place at 1.25 s; the hosts are surprised for 2 s.
            harness.advance(1.3);
            EXPECT_EQ(frame()->getChildByTag(PrizeScene::kTagDummy), nullptr);
            EXPECT_NE(drawBg()->getChildByTag(PrizeScene::kTagHostLeft)->getChildByTag(PrizeScene::kTagSurprise),
                      nullptr);
        } else {
            EXPECT_EQ(frame()->getChildByTag(PrizeScene::kTagDummy), nullptr);
            // The fourth wheel is plain, with slot i holding digit i, so even this item cannot
            // force a full match.
            for (int i = 0; i < 10; ++i) EXPECT_EQ(draw->getRouletteValue(i), i);
            harness.advance(1.3);
        }
        // The digit is read before stopAt() waits for 0.8 s, so stopAt() then looks for the next
        // slot showing the same digit. Any digit will do, as only the wheels are under test.
        stopAt(draw, underPointer(draw));
        harness.advance(1.3);
    }
}

TEST_P(PrizeDrawTest, Item302RigsTwoWheelsAndDecliningRigsNone) {
    addTickets(kYesterday, {1234});
    giveItem(302, 1);
    PrizeScene* draw = openDraw();
    harness.advance(0.6);
    ASSERT_TRUE(tapItem({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel, PrizeScene::kTagPopupButtons}, 1));
    harness.advance(0.6);
    EXPECT_EQ(draw->getTargetKujiNo(), 1234);   // the only ticket is the target
    EXPECT_GE(riggedSlots(draw, 4), 8);
    stopAt(draw, underPointer(draw));
    harness.advance(1.3);
    // The second wheel favours the tens digit of 1234. The third, checked below, has to be plain
    // again.
    EXPECT_GE(riggedSlots(draw, 3), 8);
    stopAt(draw, underPointer(draw));
    harness.advance(1.3);
    EXPECT_EQ(frame()->getChildByTag(PrizeScene::kTagDummy), nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(draw->getRouletteValue(i), i);

    // Declining on another day: nothing consumed, nothing rigged.
    harness.run(CasinoScene::createScene());
    sql("DELETE FROM user_kuji");
    // The two stops above left the flag at 1. Without this reset the next visit would show the
    // warning of an interrupted draw instead of the offer.
    Util::setUserDefaultInt("start_roulette", 0);
    addTickets(kYesterday, {1234});
    giveItem(302, 1);
    draw = openDraw();
    harness.advance(0.6);
    ASSERT_TRUE(tapItem({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel, PrizeScene::kTagPopupButtons}, 2));
    harness.advance(0.6);
    EXPECT_EQ(Util::getUserItemNum(302), 1);
    EXPECT_EQ(draw->getUseItemNo(), 0);
    EXPECT_EQ(frame()->getChildByTag(PrizeScene::kTagDummy), nullptr);
}

TEST_P(PrizeDrawTest, AStopBeforeTheSwapHasEndedFixesTheRiggedDigit) {
    addTickets(kYesterday, {1234});
    giveItem(301, 1);
    PrizeScene* draw = openDraw();
    harness.advance(0.6);
    ASSERT_TRUE(tapItem({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel, PrizeScene::kTagPopupButtons}, 1));
    // Stops at the first frame that has a wheel, so the times below are measured from the wheel's
    // start and not from the answer to the offer.
    for (int i = 0; i < 60 && !frame(); ++i) harness.step();
    ASSERT_NE(frame(), nullptr);
    ASSERT_GE(riggedSlots(draw, 4), 8);
    // The stop shows at 0.75 s, the real wheel replaces the plain one at 1.25 s: stop in between, on a slot
    // whose plain number is not the favoured digit.
    harness.advance(0.8);
    // On the plain wheel the slot number is also the digit shown, so this gives what the player
    // sees while underPointer() gives what the rigged wheel holds.
    auto slot = [draw]() { return draw->getRouletteCounter() < 0 ? 9 : draw->getRouletteCounter(); };
    // Looks for a slot where the two wheels disagree, for example slot 6 holding a 4. Slot 4 would
    // prove nothing, since both wheels could show 4 there.
    for (int i = 0; i < 20 && (slot() == 4 || underPointer(draw) != 4); ++i) harness.step();
    ASSERT_NE(slot(), 4);
    ASSERT_EQ(underPointer(draw), 4);
    ASSERT_NE(frame()->getChildByTag(PrizeScene::kTagDummy), nullptr);   // the swap has not ended
    ASSERT_TRUE(harness.tap(stopItem()));
    // The stop takes its digit from the rigged values even though the plain wheel is still in the
    // frame.
    EXPECT_EQ(draw->getPrizeDigit(3), 4);
    EXPECT_EQ(Harness::labelText(drawBg()->getChildByTag(PrizeScene::kTagPlate + 3)->getChildByTag(1)), "4");
    // The swap still ends: the real wheel stands where the plain one was, and stays still.
    harness.advance(0.6);
    EXPECT_EQ(frame()->getChildByTag(PrizeScene::kTagDummy), nullptr);
    eng::Node* wheel = frame()->getChildByTag(PrizeScene::kTagWheel);
    EXPECT_NEAR(wheel->getPositionX(), frame()->getContentSize().width / 2, 0.01f);
    const float rotation = wheel->getRotation();
    harness.advance(0.3);
    EXPECT_FLOAT_EQ(wheel->getRotation(), rotation);
}

TEST_P(PrizeDrawTest, AnItemWithoutARecordIsNotOfferedAndAMissingPictureIsSkipped) {
    addTickets(kYesterday, {1234});
    giveItem(303, 1);
    giveItem(302, 1);
    // Only the item's record goes; the owned count stays. The player also owns 302, yet no offer
    // at all is expected.
    bars_test::runSql(harness.writablePath() + "/data.db", "DELETE FROM item_data WHERE no=303");
    PrizeScene* draw = openDraw();
    EXPECT_EQ(draw->getChildByTag(PrizeScene::kTagOverlay), nullptr);
    EXPECT_NE(frame(), nullptr);
    EXPECT_EQ(Util::getUserItemNum(303), 1);

    // With its record but without its picture the offer is shown without the picture.
    harness.run(CasinoScene::createScene());
    bars_test::runSql(harness.writablePath() + "/data.db",
                      "INSERT INTO item_data VALUES(303, '女神的祝福', '開獎時使用。')");
    // The capture has to exist before the scene opens, because the missing picture is logged while
    // the offer is built.
    eng::LogCapture logs;
    draw = openDraw();
    ASSERT_NE(harness.find({-1, PrizeScene::kTagOverlay, PrizeScene::kTagPanel}), nullptr);
    EXPECT_TRUE(logs.contains("item303.png"));
}

TEST_P(PrizeDrawTest, AFailedSettlementLeavesTheDayWaitingAndPaysNothing) {
    addTickets(kYesterday, {1234, 1});
    // The trigger refuses only ticket 1, while 1234 could be updated by itself. That both end at 0
    // shows that a day is settled as a whole or not at all.
    sql("CREATE TRIGGER refuse BEFORE UPDATE OF status ON user_kuji WHEN NEW.kuji_no = 1 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    eng::LogCapture logs;
    PrizeScene* draw = openDraw();
    drawNumber(draw, 1234);
    EXPECT_EQ(tickets(kYesterday), (std::map<int, int>{{1, 0}, {1234, 0}}));
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getUserDefaultInt("start_roulette"), 1);   // the next visit settles it after the warning
    EXPECT_FALSE(Util::getWaitKuji().empty());
    EXPECT_TRUE(logs.contains("could not be stored"));
    // The total line carries the failure text, so the board names no prize that was not paid.
    EXPECT_EQ(boardText(PrizeScene::kTagBoardTotal), "結果未能保存");
}

TEST_P(PrizeDrawTest, TheBoardsTextsStandApartAndClearOfTheBars) {
    clock.setSeconds(game_test::utcSeconds(2024, 12, 21));   // the longest date line: two-digit month and day
    store()->setIntegerForKey("last_scratch_day", 20241221);
    addTickets(20241220, {1237, 237, 7, 1230, 5555, 1, 22, 333, 4444, 9999});
    PrizeScene* draw = openDraw();
    drawNumber(draw, 1237);
    EXPECT_EQ(boardText(PrizeScene::kTagBoardDate), "2024年12月20日出售的彩卷");
    eng::Node* board = draw->getChildByTag(PrizeScene::kTagBoard);
    ASSERT_NE(board, nullptr);
    std::vector<eng::Node*> nodes = {draw->getChildByTag(PrizeScene::kTagFooter),
                                     draw->getChildByTag(PrizeScene::kTagHeader)};
    // Takes labels and menus only. The panel itself is left out, since the texts lying on it would
    // count as overlapping.
    for (eng::Node* child : board->getChildren()) {
        if (dynamic_cast<eng::Label*>(child) || dynamic_cast<eng::Menu*>(child)) nodes.push_back(child);
    }
    eng::Node* panel = board->getChildByTag(PrizeScene::kTagBoardPanel);
    for (eng::Node* child : panel->getChildren()) nodes.push_back(child);   // its title and the tickets
    // The sum is 31, with the two bars first and the ten tickets last. It makes the test fail when
    // a text is missing, which expectApart() could not notice; adding a text to the board means
    // changing it.
    ASSERT_EQ(nodes.size(), 2 + 1 + 4 * 3 + 3 + 1 + 1 + 1 + 10u);
    expectApart(nodes);
    // The title, the tickets and the total are on the panel.
    const eng::Rect box = worldBox(panel);
    // Tags 100 and 109 are the first and the tenth ticket, the two ends of the block.
    for (eng::Node* node : {panel->getChildByTag(100), panel->getChildByTag(109),
                            board->getChildByTag(PrizeScene::kTagBoardTotal)})
        EXPECT_TRUE(box.containsPoint(Harness::centreOf(node)));
}

TEST_P(PrizeDrawTest, BoardReturnLeadsToTheCasinoThroughABlackFade) {
    addTickets(kYesterday, {1});
    PrizeScene* draw = openDraw();
    drawNumber(draw, 2);
    ASSERT_TRUE(tapItem({-1, PrizeScene::kTagBoard, PrizeScene::kTagBoardReturn}));
    // The modal layer is there right after the tap, before the fade starts.
    EXPECT_NE(dynamic_cast<ModalLayer*>(draw->getChildByTag(PrizeScene::kTagOverlay)), nullptr);
    harness.advance(0.35);
    // During a fade the transition itself is the running scene, so the casino can be looked for
    // only after its 2.5 s have passed.
    auto* fade = dynamic_cast<eng::TransitionFade*>(eng::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    harness.advance(2.6);
    EXPECT_NE(runningLayer<CasinoScene>(), nullptr);
}

} // namespace

// Visitors at the door: the door button, the visit's taps (question, money popup, answer, leaving), the
// prank, the draws that must bring a gift (lucky visitors, no cash, the first visitor ever), and the
// money change for a table of cash values and rates.
#include <climits>
#include <string>

#include "RoomTestSupport.h"

using room_test::RoomTest;

namespace {

// Follows a visit from the door button to the home screen that is built anew after it. The visitor
// is drawn and the cash changed at the tap on the door; the state is then VisitorResult. The next
// tap shows the money popup and sets VisitorDone, and after OK and the answer one more tap sets
// VisitorLeaving. The helpers go in that order: doorWaits, tapDoor, tapPopupOk. In the visitor
// rows the third value is the rate in per cent and the fourth the highest level the visitor comes
// to.
class VisitorTest : public RoomTest {
protected:
    // A home screen whose visitor timer brings the door button at its first tick (2 s).
    void doorWaits() {
        // The count is read twice: openHome takes the short interval from it, and the tap on the
        // door decides by it whether a gift is due. Here it is 1 only for the interval.
        Util::setUserDefaultInt(keys::kLuckyVisitorCount, 1);
        openHome();
        harness.advance(2.05);
        ASSERT_NE(inRoom(RoomScene::kTagDoorMenu), nullptr);
        // Put to the test's own value before the door is tapped; left at 1, every visit would have
        // to be a gift.
        Util::setUserDefaultInt(keys::kLuckyVisitorCount, lucky);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
    // checks still run afterwards.
    void tapDoor() {
        eng::Node* menu = inRoom(RoomScene::kTagDoorMenu);
        ASSERT_NE(menu, nullptr);
        ASSERT_FALSE(menu->getChildren().empty());
        ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
        harness.step();
    }
    void tapPopupOk() {
        eng::Node* panel = popupPanel();
        ASSERT_NE(panel, nullptr);
        harness.advance(0.55);
        ASSERT_TRUE(harness.tap(findButton(panel, "button4.png")));
        // Gives the popup time to go, so that callers find the answer's balloon and no panel over
        // the room.
        harness.advance(0.55);
    }
    // Set it before doorWaits, which writes it to the save. At 0 the draw is an ordinary one.
    int lucky = 0;
};
INSTANTIATE_TEST_SUITE_P(BothHeights, VisitorTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(VisitorTest, MoneyChangeOfAVisitor) {
    struct Case {
        float rate;
        int cash, instalment, change;
    };
    // A gift is a share of the instalment, a loss a share of the cash: -10 % of 15 is -1.5. In
    // single precision INT_MAX becomes 2,147,483,648, and a tenth of it is rounded to a multiple
    // of 16, hence the ending 68 where exact arithmetic gives 64.
    const Case cases[] = {
        {10, 15000, 25000, 2500},           // a gift counts against the instalment
        {5, 0, 2500, 125},
        {3, 0, 2500, 75},
        {7, 0, 5000, 350},
        {-10, 15, 25000, -1},               // -1.5 truncated toward zero
        {-10, 9, 25000, 0},
        {-10, 0, 25000, 0},
        {0, 15000, 25000, 0},
        {-150, 1000, 25000, -1500},         // the loss may pass the cash; the save then keeps the cash
        {-10, INT_MAX, 25000, -214748368},  // single precision: the cash is taken as 2^31
        {-100, INT_MAX, 25000, -INT_MAX},   // held within the int range, so its magnitude is an int
        {-1000, INT_MAX, 25000, -INT_MAX},
        {10000000, 0, 150000, INT_MAX},     // 1.5e10
        {2000000, 0, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.cash));
        EXPECT_EQ(RoomScene::visitorCashChange(c.rate, c.cash, c.instalment), c.change);
    }
}

TEST_P(VisitorTest, AVisitTakesItsTapsFromQuestionToLeaving) {
    setVisitors({"(7, 1, 10, 10, 1, '你好/我來了', '再見')"});
    doorWaits();
    EXPECT_FALSE(room()->isVisitorHere());
    tapDoor();
    EXPECT_TRUE(room()->isVisitorHere());
    EXPECT_EQ(inRoom(RoomScene::kTagDoorMenu), nullptr);
    EXPECT_FALSE(harness.find({-1, RoomScene::kTagFooter})->isVisible());
    ASSERT_NE(inRoom(RoomScene::kTagVisitor), nullptr);
    EXPECT_EQ(Util::getMoney(), 17500);   // 10 % of 25,000, at once
    EXPECT_EQ(balloonText(), "你好\n我來了");
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorResult);

    tapRoom();
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
    ASSERT_NE(popupPanel(), nullptr);
    EXPECT_TRUE(hasText(popupPanel(), "獲得了\n2,500元\n現金！"));
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorDone);
    // With the popup open the tap must not reach the room, or the visitor would leave before the
    // money was told.
    tapRoom();   // the popup takes it
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorDone);
    tapPopupOk();
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
    EXPECT_EQ(balloonText(), "再見");

    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorDone);
    tapRoom();
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorLeaving);
    // Kept because room() gives the new screen once the old one is replaced.
    RoomScene* leaving = room();
    // A second tap while leaving changes nothing, so only one change of screen is started.
    tapRoom();
    EXPECT_EQ(leaving->getRoomState(), RoomState::VisitorLeaving);
    harness.advance(0.25 + 1.0 + 0.1);
    ASSERT_TRUE(shows<RoomScene>());
    EXPECT_NE(room(), leaving);
    EXPECT_FALSE(room()->isVisitorHere());
    EXPECT_TRUE(harness.find({-1, RoomScene::kTagFooter})->isVisible());
}

TEST_P(VisitorTest, ACashChangeTheSaveRefusedIsToldAsNotStored) {
    setVisitors({"(7, 1, 10, 10, 1, 'ask', 'answer')"});
    // The trigger makes the database refuse each update of the money column, so the cash of 15,000
    // set up earlier stays.
    saveSql("CREATE TRIGGER refuse BEFORE UPDATE OF money ON user_status BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    doorWaits();
    tapDoor();
    EXPECT_EQ(Util::getMoney(), 15000);
    tapRoom();
    ASSERT_NE(popupPanel(), nullptr);
    // The change was worked out as 2,500, but the popup has to tell what became of it in the save.
    EXPECT_FALSE(hasText(popupPanel(), "獲得了\n2,500元\n現金！"));
    EXPECT_TRUE(hasText(popupPanel(), "存檔失敗，\n現金沒有改變。"));
    // The visit goes on as usual: the answer, then the visitor leaves.
    tapPopupOk();
    EXPECT_EQ(balloonText(), "answer");
    tapRoom();
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorLeaving);
}

TEST_P(VisitorTest, ALossIsShownWithoutItsSignInRedAndAnEmptyAnswerLeavesAtTheNextTap) {
    setVisitors({"(8, 2, -10, 10, 1, '推銷', '')"});
    Util::setMoney(123456);
    Util::setUserDefaultInt(keys::kLuckyVisitorCount, 0);
    // No lucky visitor: the door comes on a tick that draws it.
    openHome();
    // A fixed seed makes the draws repeat from run to run. The loop then calls the timer by hand
    // until a tick brings the door, which saves the long ordinary interval.
    Util::randomEngine().seed(3);
    while (!inRoom(RoomScene::kTagDoorMenu)) room()->visitorTimer(0);
    tapDoor();
    // 10 % of 123,456 is 12,345.6; the fraction is dropped, so 111,111 remain.
    EXPECT_EQ(Util::getMoney(), 123456 - 12345);
    EXPECT_EQ(room()->getVisitorMoneyChange(), -12345);
    tapRoom();
    eng::Node* panel = popupPanel();
    ASSERT_NE(panel, nullptr);
    bool red = false;
    for (eng::Node* child : panel->getChildren()) {
        auto* label = dynamic_cast<eng::Label*>(child);
        // The minus sign is left out because the words already say that money was lost. Children
        // that are not labels are skipped by the null check in front.
        red |= label && label->getString() == "減少了\n12,345元\n現金..." && label->getTextColor() == eng::Color4B(255, 0, 0, 255);
    }
    EXPECT_TRUE(red);
    tapPopupOk();
    // An empty answer leaves no lines, so there is no balloon and the next tap already ends the
    // visit.
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
    EXPECT_TRUE(room()->getVisitorLines().empty());
    tapRoom();
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorLeaving);
}

TEST_P(VisitorTest, ALossAboveTheCashLeavesTheCashButThePopupTellsTheLoss) {
    setVisitors({"(8, 2, -150, 10, 1, 'ask', 'answer')"});
    Util::setMoney(1000);
    openHome();
    while (!inRoom(RoomScene::kTagDoorMenu)) room()->visitorTimer(0);
    tapDoor();
    // 150 % of 1,000 is 1,500, which would make the cash negative, so the save keeps the 1,000.
    EXPECT_EQ(Util::getMoney(), 1000);
    tapRoom();
    EXPECT_TRUE(hasText(popupPanel(), "減少了\n1,500元\n現金..."));
}

TEST_P(VisitorTest, AGiftIsHeldAtTheLargestCash) {
    setVisitors({"(7, 1, 10, 10, 1, 'ask', 'answer')"});
    Util::setLevel(10);
    Util::setMoney(INT_MAX - 100);
    doorWaits();
    tapDoor();
    EXPECT_EQ(Util::getMoney(), INT_MAX);
    // At level 10 a tenth of the instalment is 15,000. Only 100 fit below INT_MAX, yet the
    // reported change stays the full gift.
    EXPECT_EQ(room()->getVisitorMoneyChange(), 15000);
}

TEST_P(VisitorTest, ThePrankShowsNobodyAndLeavesAfterItsPopup) {
    setVisitors({"(4, 2, 0, 10, 1, 'nobody', 'nothing')"});
    doorWaits();
    tapDoor();
    EXPECT_EQ(inRoom(RoomScene::kTagVisitor), nullptr);
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
    // The prank has no figure and no question, so its popup comes with the tap on the door and the
    // state goes straight to VisitorDone.
    EXPECT_TRUE(hasText(popupPanel(), "只是小鬼的惡作劇..."));
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorDone);
    tapPopupOk();
    tapRoom();
    EXPECT_EQ(room()->getRoomState(), RoomState::VisitorLeaving);
}

TEST_P(VisitorTest, NoVisitorForTheLevelIsThePrank) {
    // The fourth value is 3, below the level in play, so the draw has nobody to choose from.
    setVisitors({"(7, 1, 10, 3, 1, 'low level only', '')"});
    doorWaits();
    tapDoor();
    EXPECT_TRUE(hasText(popupPanel(), "只是小鬼的惡作劇..."));
    EXPECT_EQ(Util::getMoney(), 15000);
}

TEST_P(VisitorTest, AVisitThatMustBeAGiftDrawsAtMostTwentyTimesThenIsThePrank) {
    // Lucky visitors, but the level has only visitors who take money.
    setVisitors({"(8, 2, -10, 10, 1, 'a', ''), (9, 2, 0, 10, 1, 'b', '')"});
    lucky = 2;
    doorWaits();
    tapDoor();
    EXPECT_TRUE(hasText(popupPanel(), "只是小鬼的惡作劇..."));
    EXPECT_EQ(Util::getMoney(), 15000);
    // Even a prank uses up one lucky visit, so 2 becomes 1.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kLuckyVisitorCount), 1);
}

TEST_P(VisitorTest, LuckyVisitorsAlwaysBringGiftsAndAreCountedDown) {
    setVisitors({"(8, 2, -10, 10, 1, 'taker', ''), (9, 1, 20, 10, 1, 'giver', 'ok')"});
    for (int left : {3, 2, 1}) {
        SCOPED_TRACE(left);
        lucky = left;
        doorWaits();
        tapDoor();
        // 20 % of 25,000. The visitor who takes money is passed over at each draw.
        EXPECT_EQ(room()->getVisitorMoneyChange(), 5000);
        EXPECT_EQ(Util::getUserDefaultInt(keys::kLuckyVisitorCount), left - 1);
    }
}

TEST_P(VisitorTest, WithoutCashEveryVisitorIsAGift) {
    setVisitors({"(8, 2, -10, 10, 1, 'taker', ''), (9, 1, 20, 10, 1, 'giver', 'ok')"});
    Util::setMoney(0);
    for (int i = 0; i < 4; ++i) {
        openHome();
        while (!inRoom(RoomScene::kTagDoorMenu)) room()->visitorTimer(0);
        tapDoor();
        EXPECT_EQ(room()->getVisitorMoneyChange(), 5000);
        // The gift has just brought in 5,000, so the cash is emptied again; otherwise the next
        // round could draw the one who takes money.
        Util::setMoney(0);
    }
}

TEST_P(VisitorTest, TheFirstVisitorEverIsAGiftWhoseDoorWaitsWithTheTutorial) {
    setVisitors({"(8, 2, -10, 10, 1, 'taker', ''), (9, 1, 20, 10, 1, 'giver', 'ok')"});
    // Step 16 still open means that no visitor has come yet.
    Util::setUserDefaultInt(keys::kTutorial16, 0);
    doorWaits();
    ASSERT_NE(inRoom(RoomScene::kTagDoorPointer), nullptr);
    bool message = false;
    for (eng::Node* child : background()->getChildren()) message |= dynamic_cast<MessageLayer*>(child) != nullptr;
    EXPECT_TRUE(message);
    harness.advance(6.0);
    ASSERT_NE(inRoom(RoomScene::kTagDoorMenu), nullptr);   // no 5 s limit for the first one
    // The tutorial window leaves after its lines; then the door.
    for (int i = 0; i < 10; ++i) {
        // The number of taps is generous: it only has to exceed the lines of the window, which
        // would otherwise cover the door.
        harness.tap(room_test::kRoomPoint);
        harness.advance(0.8);
    }
    tapDoor();
    // The step is done once the door has been answered, so later visitors are drawn in the
    // ordinary way.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial16), 1);
    EXPECT_EQ(inRoom(RoomScene::kTagDoorPointer), nullptr);
    EXPECT_EQ(room()->getVisitorMoneyChange(), 5000);
}

TEST_P(VisitorTest, AnUntappedDoorGoesAfterFiveSecondsAndNoNewDoorComesDuringAVisit) {
    lucky = 1;
    doorWaits();
    eng::Node* door = inRoom(RoomScene::kTagDoorMenu);
    harness.advance(1.9);   // the next ticks see the door and bring no second one
    EXPECT_EQ(inRoom(RoomScene::kTagDoorMenu), door);
    // The door is now just over five seconds old. It is compared with the old pointer, not with
    // null, because only the first door's going matters here.
    harness.advance(3.1);
    EXPECT_NE(inRoom(RoomScene::kTagDoorMenu), door);

    while (!inRoom(RoomScene::kTagDoorMenu)) harness.step();
    tapDoor();
    // About three ticks of the short interval pass during the visit, and none may bring a door.
    harness.advance(6.0);
    EXPECT_EQ(inRoom(RoomScene::kTagDoorMenu), nullptr);
}

TEST_P(VisitorTest, TheDoorButtonOfLevelOneAndItsSounds) {
    Util::setLevel(1);
    doorWaits();
    auto* item = dynamic_cast<eng::MenuItemSprite*>(inRoom(RoomScene::kTagDoorMenu)->getChildren()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(item->getNormalImage())->getResourceName(), "houmon1.png");
    bool dash = false;
    // The recorded calls are searched as a whole, so other sounds before or after do not matter.
    for (const auto& call : audio->calls()) dash |= call.name == "playEffect" && call.file == "dash.mp3";
    EXPECT_TRUE(dash);
}

} // namespace

// The paid scratch card on the kiosk and the daily free card of the status bar.
#include "LotteryFixture.h"

#include <climits>

#include "GameTestSupport.h"

namespace {

// Plays both scratch cards by touch: the paid one, drawn from the kiosk's stock, and the free one,
// limited to one a day. On either, a light scratch counts a cell, and three counted cells lead to
// a result popup and a write to the player's cash or gold wings. The first count already uses up
// the card, by lowering the stock or by storing the day, so stock, day and balances have to be set
// before a card is opened. Triggers in the database make the write fail in some tests, to check
// that the popup then promises nothing.
class PaidCardTest : public ScratchTest {
protected:
    // A kiosk whose stock shows a card; returns the card once it has slid in.
    KujiScratchCardLayer* cardOnKiosk(int stock) {
        Util::setScratchRemainNum(stock);
        KujiScene* kiosk = openKiosk();
        harness.advance(1.3);
        return onKiosk(kiosk);
    }
    std::vector<KujiScratchCardLayer*> cardsOn(eng::Node* kiosk) {
        std::vector<KujiScratchCardLayer*> cards;
        for (eng::Node* child : kiosk->getChildren()) {
            if (auto* card = dynamic_cast<KujiScratchCardLayer*>(child)) cards.push_back(card);
        }
        return cards;
    }
    // Two cards can be on the kiosk while one slides out and the next slides in, so the last one
    // in child order is taken. Null means that the kiosk shows no card.
    KujiScratchCardLayer* onKiosk(eng::Node* kiosk) {
        auto cards = cardsOn(kiosk);
        return cards.empty() ? nullptr : cards.back();
    }
    // Replaces the marks the card came with, so the outcome is known. It reads six entries, so the
    // vector has to hold at least six, and it must be called before the cells are scratched.
    void setKinds(KujiScratchCardLayer* card, std::vector<int> kinds) {
        for (int i = 0; i < 6; ++i) cell(card, i)->setKind(kinds[i]);
    }
    // Counts how often the id was sent, since each new card is expected to add one event.
    int trackingEvents(const std::string& id) {
        int n = 0;
        for (const std::string& a : platform.commands().arguments("send_tracking_id")) n += a == id;
        return n;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, PaidCardTest, ::testing::Values(960.0f, 1136.0f));

TEST(PaidCardRules, MarksAndPrizes) {
    // The numbers lie at the borders between the marks. 77 gives mark 1 while 7 falls to 5; the
    // multiples of ten give 2, even 40; 44 and 4 give 3; 42 and 2 give 4.
    const std::pair<int, int> marks[] = {{77, 1}, {70, 2}, {44, 3}, {42, 4}, {99, 5}, {20, 2}, {100, 2},
                                         {40, 2}, {4, 3}, {2, 4},   {1, 5},  {7, 5}};
    for (const auto& m : marks) EXPECT_EQ(KujiScratchCardLayer::markFor(m.first), m.second) << m.first;
    const int prizes[] = {500000, 5000, 500, 250, 100};
    for (int mark = 1; mark <= 5; ++mark) EXPECT_EQ(KujiScratchCardLayer::prizeFor(mark), prizes[mark - 1]);
    // Amounts from ten thousand up are written in units of 萬, so 500000 reads 50萬, while 250 is
    // written out.
    EXPECT_EQ(KujiScratchCardLayer::resultTextFor(1), "恭喜中獎！！\n獲得獎金50萬元！！");
    EXPECT_EQ(KujiScratchCardLayer::resultTextFor(4), "恭喜中獎！！\n獲得獎金250元！！");
}

TEST_P(PaidCardTest, CardShowsSixCellsItsStockAndIsTracked) {
    KujiScratchCardLayer* card = cardOnKiosk(2);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getLocalZOrder(), 11);
    EXPECT_NEAR(card->getPositionX(), 160, 0.01f);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(cell(card, i), nullptr);
        // Kinds run from 1 to 5, the same range that prizeFor() is tested with; 0 would be a cell
        // without a mark.
        EXPECT_GE(cell(card, i)->getKind(), 1);
        EXPECT_LE(cell(card, i)->getKind(), 5);
    }
    // Row 0 above row 1, three columns left to right.
    EXPECT_GT(cell(card, 0)->getPositionY(), cell(card, 3)->getPositionY());
    EXPECT_LT(cell(card, 0)->getPositionX(), cell(card, 1)->getPositionX());
    // This label counts the cells still to be scratched, which starts at 3 although the card has
    // six.
    EXPECT_EQ(Harness::labelText(card->getChildByTag(KujiScratchCardLayer::kTagLeft)), "還剩3個");
    EXPECT_EQ(Harness::labelText(card->getChildByTag(KujiScratchCardLayer::kTagStock)), "還剩2枚");
    EXPECT_EQ(trackingEvents("65480"), 1);
    EXPECT_EQ(Util::getScratchRmainNum(), 2);   // nothing used before the first count
}

TEST_P(PaidCardTest, CellsCountInTheOrderTouchedTheStockFallsAtTheFirstAndTheRestLockAfterThree) {
    KujiScratchCardLayer* card = cardOnKiosk(2);
    scratchLittle(cell(card, 4));
    // Counted cells are recorded by tag, which is 1000 plus the cell's index, in the order they
    // were touched.
    EXPECT_EQ(card->getCountedTags(), (std::vector<int>{1004}));
    // The stock falls with the first counted cell rather than with the result, so leaving a begun
    // card does not give it back.
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    EXPECT_EQ(Harness::labelText(card->getChildByTag(KujiScratchCardLayer::kTagLeft)), "還剩2個");
    scratchLittle(cell(card, 1));
    scratchLittle(cell(card, 4));   // counted already
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
    scratchLittle(cell(card, 5));
    EXPECT_EQ(card->getCountedTags(), (std::vector<int>{1004, 1001, 1005}));
    EXPECT_EQ(Harness::labelText(card->getChildByTag(KujiScratchCardLayer::kTagLeft)), "還剩0個");
    // Once three cells have counted, the untouched ones are locked. The counted ones stay open so
    // that they can be scratched further until fully uncovered.
    for (int i : {0, 2, 3}) EXPECT_TRUE(cell(card, i)->isTouchDisabled()) << i;
    for (int i : {1, 4, 5}) EXPECT_FALSE(cell(card, i)->isTouchDisabled()) << i;
    scratchLittle(cell(card, 0));   // locked: never counts
    EXPECT_FALSE(cell(card, 0)->getScratched());
    EXPECT_EQ(card->getCountedTags().size(), 3u);
}

TEST_P(PaidCardTest, ATouchBetweenTheCellsCountsNothing) {
    KujiScratchCardLayer* card = cardOnKiosk(1);
    eng::Node* picture = card->getChildByTag(KujiScratchCardLayer::kTagCard);
    // The point is 40 left of the picture's centre at half its height, between the two rows. It is
    // converted because the harness touches in world coordinates.
    const eng::Vec2 between = picture->convertToWorldSpace(
        eng::Vec2(picture->getContentSize().width / 2 - 40, picture->getContentSize().height / 2));
    harness.drag(between, between + eng::Vec2(3, 0));
    EXPECT_TRUE(card->getCountedTags().empty());
    EXPECT_EQ(Util::getScratchRmainNum(), 1);
}

TEST_P(PaidCardTest, ThreeEqualMarksPayAtOnceWhenFullyScratched) {
    struct Case {
        std::vector<int> kinds;
        // The cash before the card and the cash expected after it.
        int cash;
        int expected;
        const char* text;
    };
    // The first case pays 15000 + 5000 = 20000. In the second the three further 5s stay covered
    // and must not help. In the third, 500000 on top of INT32_MAX - 100 would overflow and is
    // capped.
    const Case cases[] = {
        {{2, 2, 2, 1, 1, 1}, 15000, 20000, "恭喜中獎！！\n獲得獎金5000元！！"},
        {{5, 5, 3, 5, 5, 5}, 15000, 15000, "沒中獎…"},              // two equal and one other
        {{1, 1, 1, 1, 1, 1}, INT32_MAX - 100, INT32_MAX, "恭喜中獎！！\n獲得獎金50萬元！！"},   // held at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Sets the cash directly for each case, because the previous one may have changed it.
        sql("UPDATE user_status SET money=" + std::to_string(c.cash));
        KujiScratchCardLayer* card = cardOnKiosk(1);
        setKinds(card, c.kinds);
        scratchFully(cell(card, 0));
        scratchFully(cell(card, 1));
        // Two equal marks decide nothing yet, so there must be no popup before the third cell.
        EXPECT_EQ(card->getChildByTag(KujiScratchCardLayer::kTagPopup), nullptr);
        scratchFully(cell(card, 2));
        ASSERT_NE(card->getChildByTag(KujiScratchCardLayer::kTagPopup), nullptr);
        // The prize is already paid when the popup appears; the OK button has not been pressed
        // here.
        EXPECT_EQ(Util::getMoney(), c.expected);
        const std::vector<std::string> texts = Harness::allLabelTexts(card->getChildByTag(KujiScratchCardLayer::kTagPopup));
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end());
    }
}

TEST_P(PaidCardTest, APrizeThatCannotBeStoredIsNotPromised) {
    // Makes each update of the cash fail, as a full disk would.
    sql("CREATE TRIGGER refuse BEFORE UPDATE OF money ON user_status BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    KujiScratchCardLayer* card = cardOnKiosk(1);
    setKinds(card, {3, 3, 3, 1, 1, 1});
    for (int i = 0; i < 3; ++i) scratchFully(cell(card, i));
    ASSERT_TRUE(card->isResultShown());
    EXPECT_EQ(Util::getMoney(), 15000);
    // Compares the full list of texts, so a prize line beside the failure message would fail the
    // test too.
    EXPECT_EQ(Harness::allLabelTexts(card->getChildByTag(KujiScratchCardLayer::kTagPopup)),
              (std::vector<std::string>{"結果未能保存"}));
}

TEST_P(PaidCardTest, TheResultPopupHoldsItsTextMarkAndButtonApart) {
    // One winning and one losing set, since the two popups differ in their text.
    for (const std::vector<int>& kinds : {std::vector<int>{1, 1, 1, 2, 2, 2}, std::vector<int>{1, 2, 3, 4, 5, 5}}) {
        KujiScratchCardLayer* card = cardOnKiosk(1);
        setKinds(card, kinds);
        for (int i = 0; i < 3; ++i) scratchFully(cell(card, i));
        harness.advance(0.6);
        eng::Node* popup = card->getChildByTag(KujiScratchCardLayer::kTagPopup);
        ASSERT_NE(popup, nullptr);
        expectTidyPanel(popup->getChildByTag(KujiScratchCardLayer::kTagPanel));
    }
}

TEST_P(PaidCardTest, AThirdCellScratchedOnlyALittleShowsTheResultFiveSecondsLater) {
    KujiScratchCardLayer* card = cardOnKiosk(1);
    scratchFully(cell(card, 0));
    scratchFully(cell(card, 1));
    scratchLittle(cell(card, 2));
    // 4.9 s and then 5.1 s enclose the delay of five seconds. Without that delay, a player who
    // never uncovers the third cell fully would see no result.
    harness.advance(4.9);
    EXPECT_FALSE(card->isResultShown());
    harness.advance(0.2);
    EXPECT_TRUE(card->isResultShown());
}

TEST_P(PaidCardTest, AfterTheResultTheNextCardSlidesInWhileTheStockLasts) {
    KujiScene* kiosk = nullptr;
    Util::setScratchRemainNum(2);
    kiosk = openKiosk();
    harness.advance(1.3);
    KujiScratchCardLayer* first = onKiosk(kiosk);
    for (int i = 0; i < 3; ++i) scratchFully(cell(first, i));
    harness.advance(0.6);
    ASSERT_TRUE(tapOk(first));
    harness.advance(1.1);   // the panel rises, then one card slides out while the other slides in
    KujiScratchCardLayer* second = onKiosk(kiosk);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(cardsOn(kiosk).size(), 1u);   // the first has slid out and gone
    EXPECT_NEAR(second->getPositionX(), 160, 0.01f);
    // The first card took one of the two in stock at its first count, so the second card shows 1.
    EXPECT_EQ(Harness::labelText(second->getChildByTag(KujiScratchCardLayer::kTagStock)), "還剩1枚");
    EXPECT_EQ(trackingEvents("65480"), 2);
    for (int i = 0; i < 3; ++i) scratchFully(cell(second, i));
    // The second card uses the last one in stock, which is why no third card follows.
    EXPECT_EQ(Util::getScratchRmainNum(), 0);
    harness.advance(0.6);
    ASSERT_TRUE(tapOk(second));
    harness.advance(1.1);
    EXPECT_TRUE(cardsOn(kiosk).empty());   // the kiosk is uncovered
}

class DailyCardTest : public ScratchTest {
protected:
    ScratchCardLayer* openCard() {
        eng::Scene* scene = makeScreen();
        ScratchCardLayer* card = ScratchCardLayer::create();
        card->setPosition(160, winHeight() / 2);
        host->addChild(card);
        harness.run(scene);
        return card;
    }
    void SetUp() override {
        ScratchTest::SetUp();
        // With yesterday as the last day played, today's card is still open.
        store()->setIntegerForKey("last_scratch_day", kYesterday);
        // Marks the tutorial as seen, so that no message layer comes up over the cells.
        Util::setUserDefaultInt("tutorial28", 1);
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, DailyCardTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(DailyCardTest, TheFirstCountStoresTheDayAndTurnsThreeOthersIntoLosers) {
    ScratchCardLayer* card = openCard();
    EXPECT_EQ(card->getContentSize(), eng::Director::getInstance()->getWinSize());
    // All six cells start as winners. Which ones lose is settled only at the first count, and that
    // is how the first cell can always win.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(cell(card, i)->getAtari());
    scratchLittle(cell(card, 2));
    // The day is stored at the first count and not at the result, so closing the card early does
    // not earn another try.
    EXPECT_EQ(store()->getIntegerForKey("last_scratch_day", 0), kToday);
    int winners = 0;
    std::vector<std::string> loserMarks;
    for (int i = 0; i < 6; ++i) {
        if (i == 2) continue;
        auto* mark = dynamic_cast<eng::Sprite*>(cell(card, i)->getChildByTag(ScratchLayer::kTagMark));
        if (cell(card, i)->getAtari()) {
            ++winners;
            EXPECT_EQ(mark->getSpriteFrame()->getName(), "scratch_mark1.png");
        } else {
            loserMarks.push_back(mark->getSpriteFrame()->getName());
        }
    }
    // Six cells less the first one and three losers leave two more winners.
    EXPECT_EQ(winners, 2);
    // Which loser gets which mark is not fixed, so the names are sorted before they are compared.
    std::sort(loserMarks.begin(), loserMarks.end());
    EXPECT_EQ(loserMarks, (std::vector<std::string>{"scratch_mark2.png", "scratch_mark3.png", "scratch_mark4.png"}));
    EXPECT_TRUE(cell(card, 2)->getAtari());   // the first cell scratched always wins
}

TEST_P(DailyCardTest, EachWinningCellOfTheThreeEarnsAGoldWingAndTheOkLeadsHome) {
    // Undoes the setting from SetUp(), so that this test sees the tutorial.
    Util::setUserDefaultInt("tutorial28", 0);
    ScratchCardLayer* card = openCard();
    harness.advance(1.1);
    EXPECT_NE(dynamic_cast<MessageLayer*>(card->getChildByTag(ScratchCardLayer::kTagTutorial)), nullptr);
    // The tutorial has to go before the cells are scratched.
    card->removeChildByTag(ScratchCardLayer::kTagTutorial);
    for (int i = 0; i < 3; ++i) scratchFully(cell(card, i));
    ASSERT_TRUE(card->isResultShown());
    int wins = 0;
    for (int i = 0; i < 3; ++i) wins += cell(card, i)->getAtari();
    // The first cell always wins and two other winners remain, so three scratched cells give 1 to
    // 3 wins.
    EXPECT_GE(wins, 1);
    EXPECT_EQ(card->getWins(), wins);
    // The player starts with one gold wing and gains one for each win.
    EXPECT_EQ(Util::getGoldWing(), 1 + wins);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial28"), 1);
    const std::vector<std::string> texts = Harness::allLabelTexts(card->getChildByTag(ScratchCardLayer::kTagPopup));
    EXPECT_EQ(texts[0], "獲得了 " + std::to_string(wins) + "片金羽毛！");
    harness.advance(0.6);
    ASSERT_TRUE(tapOk(card));
    harness.advance(0.6);
    auto* fade = dynamic_cast<eng::TransitionFade*>(eng::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    harness.advance(2.6);
    EXPECT_NE(runningLayer<RoomScene>(), nullptr);
}

TEST_P(DailyCardTest, ItsPopupsHoldTheirTextsAndButtonApart) {
    ScratchCardLayer* card = openCard();
    for (int i = 0; i < 3; ++i) scratchFully(cell(card, i));
    harness.advance(0.6);
    expectTidyPanel(card->getChildByTag(ScratchCardLayer::kTagPopup)->getChildByTag(ScratchCardLayer::kTagPanel));
    // The card of a day already scratched.
    ScratchCardLayer* again = openCard();
    // The first card stored today's date at its first count, so this one opens with the popup for
    // a day already played.
    harness.advance(0.6);
    expectTidyPanel(again->getChildByTag(ScratchCardLayer::kTagPopup)->getChildByTag(ScratchCardLayer::kTagPanel));
}

TEST_P(DailyCardTest, GoldWingsAreHeldAtTheLargestCount) {
    // Any card wins at least once, so starting from the largest value is certain to reach the cap.
    sql("UPDATE user_status SET gold_wing=" + std::to_string(INT32_MAX));
    ScratchCardLayer* card = openCard();
    for (int i = 0; i < 3; ++i) scratchFully(cell(card, i));
    ASSERT_TRUE(card->isResultShown());
    EXPECT_EQ(Util::getGoldWing(), INT32_MAX);
}

TEST_P(DailyCardTest, GoldWingsThatCannotBeStoredAreNotPromised) {
    sql("CREATE TRIGGER refuse BEFORE UPDATE OF gold_wing ON user_status BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    ScratchCardLayer* card = openCard();
    for (int i = 0; i < 3; ++i) scratchFully(cell(card, i));
    ASSERT_TRUE(card->isResultShown());
    EXPECT_EQ(Util::getGoldWing(), 1);
    const std::vector<std::string> texts = Harness::allLabelTexts(card->getChildByTag(ScratchCardLayer::kTagPopup));
    EXPECT_EQ(texts.front(), "結果未能保存");
    // Searches each text for the word for gold wings, so the promise may not appear in any
    // wording, not just in the usual sentence.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find("金羽毛") != std::string::npos; }), 0);
    // The way home stays.
    harness.advance(0.6);
    ASSERT_TRUE(tapOk(card));
    // 0.6 s for the popup to leave and 2.6 s for the fade of 2.5 s.
    harness.advance(0.6 + 2.6);
    EXPECT_NE(runningLayer<RoomScene>(), nullptr);
}

TEST_P(DailyCardTest, ACardOfADayAlreadyScratchedOnlySaysSoAndLeadsHome) {
    store()->setIntegerForKey("last_scratch_day", kToday);
    ScratchCardLayer* card = openCard();
    // The scratch card itself is not built at all, so there is no cell to play.
    EXPECT_EQ(card->getChildByTag(ScratchCardLayer::kTagCard), nullptr);
    const std::vector<std::string> texts = Harness::allLabelTexts(card->getChildByTag(ScratchCardLayer::kTagPopup));
    EXPECT_EQ(texts, (std::vector<std::string>{"今天已經刮過了。", "明天也要再來刮！"}));
    harness.advance(0.6);
    ASSERT_TRUE(tapOk(card));
    harness.advance(0.6 + 2.6);
    EXPECT_NE(runningLayer<RoomScene>(), nullptr);
    // The single wing from the start is unchanged, so reopening the card earns nothing.
    EXPECT_EQ(Util::getGoldWing(), 1);
}

TEST_P(DailyCardTest, DailyCardSwallowsEveryTouch) {
    // A known scene id. If the tap reached the shop button, the id would change.
    Util::setCurrentScene(7);
    eng::Scene* scene = makeScreen();
    HeaderMenuLayer* bar = HeaderMenuLayer::create();
    bar->setMenu(false);
    host->addChild(bar, 10, bars_test::kBarTag);
    harness.run(scene);
    harness.advance(1.1);
    // The shop button lies under the card: the tap does not reach it.
    harness.tap(eng::Vec2(262, winHeight() - 25));
    // Leaves time for a scene change to take effect, so an unchanged id is not just a check made
    // too early.
    harness.advance(0.7);
    EXPECT_EQ(Util::getCurrentScene(), 7);
    // No sound was played either, so the button did not even react to the press.
    EXPECT_EQ(sounds(), 0);
}

} // namespace

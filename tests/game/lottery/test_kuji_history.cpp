// The purchase history: months, days and a day's result, and which rows a touch can open.
#include "LotteryFixture.h"

#include "ScrollView.h"

namespace {

// Drives the purchase history through its three views: the months, the days of a month, and the
// result of a day. Tickets go into the save first, then the scene is opened and rows are tapped by
// their tag, which is the date as a number: 201512 for a month, 20151220 for a day. The title
// tells which view is up, and the back button climbs one view at a time until, from the months, it
// leaves the scene. The wording of a result is also checked directly from lists of statuses.
class KujiHistoryTest : public LotteryTest {
protected:
    // Runs the history with no scene beneath it. That is enough for moving between its views, but
    // leaving it from the month list needs a scene to return to, so the last test pushes it over
    // the kiosk instead.
    KujiHistoryScene* openHistory() {
        harness.run(KujiHistoryScene::createScene());
        return runningLayer<KujiHistoryScene>();
    }
    eng::Node* bg() { return harness.find({-1, KujiHistoryScene::kTagBackground}); }
    eng::ScrollView* scroll() {
        return dynamic_cast<eng::ScrollView*>(bg()->getChildByTag(KujiHistoryScene::kTagScroll));
    }
    // Looked up anew on each call because the list changes with the view; a number that is not in
    // the list now shown gives null.
    eng::Node* row(int number) { return scroll()->getContainer()->getChildByTag(number); }
    std::string title() { return Harness::labelText(bg()->getChildByTag(KujiHistoryScene::kTagTitle)); }
    // The first text of each row, in the container's child order, which the tests expect to be the
    // order of the list from the top.
    std::vector<std::string> rowTexts() {
        std::vector<std::string> texts;
        for (eng::Node* child : scroll()->getContainer()->getChildren()) {
            texts.push_back(Harness::allLabelTexts(child).at(0));
        }
        return texts;
    }
    bool back() { return tapItem({-1, KujiHistoryScene::kTagBackground, KujiHistoryScene::kTagBackMenu}); }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, KujiHistoryTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(KujiHistoryTest, MonthsAndDaysAreListedNewestFirst) {
    // Added oldest first, so the newest-first lists cannot simply be the order of insertion.
    addTickets(20151205, {1});
    addTickets(20151220, {2, 3});
    addTickets(20160103, {4});
    KujiHistoryScene* history = openHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(title(), "たからくじ購入履歴");
    // Two purchase days in December 2015 still make one month entry.
    EXPECT_EQ(history->getMonthNumbers(), (std::vector<int>{201601, 201512}));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"2016年1月", "2015年12月"}));
    // World y grows upwards, so the newer month has the greater y.
    EXPECT_GT(Harness::centreOf(row(201601)).y, Harness::centreOf(row(201512)).y);

    ASSERT_TRUE(harness.tap(row(201512)));
    EXPECT_EQ(title(), "2015年12月のくじ");
    EXPECT_EQ(history->getDayNumbers(), (std::vector<int>{20151220, 20151205}));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"2015年12月20日", "2015年12月5日"}));

    ASSERT_TRUE(harness.tap(row(20151220)));
    EXPECT_EQ(title(), "2015年12月20日のくじ");
    EXPECT_EQ(Harness::labelText(bg()->getChildByTag(KujiHistoryScene::kTagCount)), "購入枚数  2枚");
    // The result view keeps no day list; going back has to build it again for the right month.
    EXPECT_TRUE(history->getDayNumbers().empty());

    // Back: the day list of the result's month, then the month list.
    ASSERT_TRUE(back());
    EXPECT_EQ(title(), "2015年12月のくじ");
    ASSERT_TRUE(back());
    EXPECT_EQ(title(), "たからくじ購入履歴");
}

TEST_P(KujiHistoryTest, TheBackButtonLeavesEveryViewsTitleAndListUncovered) {
    // Status 1 makes these three tickets wins, so the result view has a prize line to lay out.
    addTickets(20151220, {1, 2, 3}, 1);
    openHistory();
    // Fetches its nodes on each call, since every view has its own. The month and day views have a
    // list; the result view has a count and a result text in its place.
    auto check = [this](bool list) {
        std::vector<eng::Node*> nodes = {bg()->getChildByTag(KujiHistoryScene::kTagTitle),
                                         bg()->getChildByTag(KujiHistoryScene::kTagBackMenu)};
        if (list) {
            nodes.push_back(scroll());
        } else {
            nodes.push_back(bg()->getChildByTag(KujiHistoryScene::kTagCount));
            nodes.push_back(bg()->getChildByTag(KujiHistoryScene::kTagResult));
        }
        expectApart(nodes);
        // and on the screen
        const eng::Rect button = worldBox(nodes[1]);
        EXPECT_LE(button.getMaxY(), winHeight());
        EXPECT_LE(button.getMaxX(), 320);
    };
    check(true);
    ASSERT_TRUE(harness.tap(row(201512)));
    check(true);
    ASSERT_TRUE(harness.tap(row(20151220)));
    check(false);
}

TEST_P(KujiHistoryTest, ResultTextsFollowTheStatuses) {
    struct Case {
        std::vector<int> statuses;
        const char* text;
        int kind;
    };
    // A win decides first: {2, 0, 999} is kind 1 although one ticket still waits. Without a win, a
    // single 0 makes the day wait (kind 3); otherwise nothing was won (kind 2), which holds for an
    // empty list and for 996 as well as 999. Wins are grouped by tier, best first: {3, 1, 3} gives
    // one first prize, then two third prizes.
    const Case cases[] = {
        {{0, 0}, "抽選待ち", 3},
        {{999, 999}, "アタリなし", 2},
        {{}, "アタリなし", 2},
        {{999, 0}, "抽選待ち", 3},
        {{996}, "アタリなし", 2},
        {{3, 1, 3}, "1等(250萬元)   1枚\n3等(2500元)     2枚\n", 1},
        {{2, 0, 999}, "2等(5萬元)   1枚\n", 1},
        {{4, 4}, "", 1},   // only fourth-tier wins: the red label without a line
    };
    for (const Case& c : cases) {
        // Works from the statuses alone, so no scene has to be opened.
        const KujiHistoryScene::Result result = KujiHistoryScene::resultText(c.statuses);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.kind, c.kind) << c.text;
    }
}

TEST_P(KujiHistoryTest, DayResultCountsEachTicketNumberOnceAndIsRedForWins) {
    // Three rows are stored but only two numbers: 5 with status 0 and again with 3, and 6 with 0.
    // The count is therefore 2, and number 5 is counted once, as a win.
    addTickets(20240301, {5, 6});
    addTickets(20240301, {5}, 3);   // the same number bought twice
    openHistory();
    ASSERT_TRUE(harness.tap(row(202403)));
    ASSERT_TRUE(harness.tap(row(20240301)));
    EXPECT_EQ(Harness::labelText(bg()->getChildByTag(KujiHistoryScene::kTagCount)), "購入枚数  2枚");
    auto* result = dynamic_cast<eng::Label*>(bg()->getChildByTag(KujiHistoryScene::kTagResult));
    ASSERT_NE(result, nullptr);
    // Number 6 still waits for its draw, yet the day shows the win.
    EXPECT_EQ(result->getString(), "3等(2500元)     1枚\n");
    EXPECT_EQ(result->getTextColor(), eng::Color4B(255, 0, 0, 255));
}

TEST_P(KujiHistoryTest, TheRowUnderTheLiftedFingerOpensAndATouchStartedElsewhereIsNotFollowed) {
    addTickets(20240201, {1});
    addTickets(20240301, {2});
    openHistory();
    // Press one row, lift over the other: the other opens.
    harness.touchDown(Harness::centreOf(row(202403)));
    EXPECT_EQ(row(202403)->getColor(), eng::Color3B(100, 100, 100));
    // No move comes between press and lift: the row under the lift decides, not the one pressed.
    harness.touchUp(Harness::centreOf(row(202402)));
    EXPECT_EQ(title(), "2024年2月のくじ");
    ASSERT_TRUE(back());

    // Lifted outside every row: the pressed row is white again, nothing opens.
    harness.touchDown(Harness::centreOf(row(202403)));
    // 100 points down is past both rows, so the lift hits neither.
    harness.touchUp(Harness::centreOf(row(202403)) - eng::Vec2(0, 100));
    EXPECT_EQ(row(202403)->getColor(), eng::Color3B::WHITE);
    EXPECT_EQ(title(), "たからくじ購入履歴");

    // Begun outside every row: lifting over a row opens nothing.
    harness.touchDown(eng::Vec2(160, 20));
    // No row was pressed when this touch began, so its end is ignored even over a row.
    harness.touchUp(Harness::centreOf(row(202403)));
    EXPECT_EQ(title(), "たからくじ購入履歴");
}

TEST_P(KujiHistoryTest, RowsScrolledOutOfTheWindowCannotBeHit) {
    // Gives 20240201 to 20240228, one ticket a day: 28 rows, more than the window can show.
    for (int day = 1; day <= 28; ++day) addTickets(20240200 + day, {day});
    KujiHistoryScene* history = openHistory();
    ASSERT_TRUE(harness.tap(row(202402)));
    ASSERT_EQ(history->getDayNumbers().size(), 28u);
    const eng::Rect window = scroll()->getViewRect();
    // The first row at the top of the window; rows far down lie below it, out of sight.
    EXPECT_NEAR(Harness::centreOf(row(20240228)).y, window.getMaxY() - row(20240228)->getContentSize().height / 2, 0.5f);
    eng::Node* hidden = nullptr;
    // Looks for a row whose centre is below the window but still above the screen's bottom edge. A
    // point off the screen would prove nothing, as no finger could reach it.
    for (int day = 28; day >= 1; --day) {
        const float y = Harness::centreOf(row(20240200 + day)).y;
        if (y < window.getMinY() && y > 0) {
            hidden = row(20240200 + day);
            break;
        }
    }
    ASSERT_NE(hidden, nullptr);
    harness.tapWhere(hidden);   // where the row lies, out of the window: nothing opens
    // A day that had opened would have put its own date in the title.
    EXPECT_EQ(title(), "2024年2月のくじ");
}

TEST_P(KujiHistoryTest, BackFromTheMonthsPopsOverTheKioskAfterTheBounce) {
    KujiScene* kiosk = openKiosk();
    // Pushing keeps the kiosk alive underneath, and the step lets the change of scene take effect.
    eng::Director::getInstance()->pushScene(KujiHistoryScene::createScene());
    harness.step();
    KujiHistoryScene* history = runningLayer<KujiHistoryScene>();
    ASSERT_NE(history, nullptr);
    // With no tickets stored the month list is empty, and the back button still has to work.
    EXPECT_TRUE(history->getMonthNumbers().empty());
    ASSERT_TRUE(back());
    // The blocker is there at once, while the scene changes only after the button's bounce; until
    // then the history is still the running one.
    EXPECT_NE(history->getChildByTag(KujiHistoryScene::kTagBlocker), nullptr);
    EXPECT_EQ(runningLayer<KujiHistoryScene>(), history);
    harness.advance(0.35);
    // The very kiosk that was opened before, not a new one.
    EXPECT_EQ(runningLayer<KujiScene>(), kiosk);
}

} // namespace

// The home screen as it is built: the room art of the house level (level 5's for a level outside 1 to
// 10, a missing picture left out), the two modes, the tutorials, the timers, the wife's talk, the end
// of forced labour and the item bar after the shop.
#include <climits>
#include <string>

#include "ParticleSystem.h"
#include "RoomTestSupport.h"

using room_test::RoomTest;

namespace {

// Holds the tests of the home screen right after it is built and as time passes in it. Saved
// values (level, debt, jobs, tutorial steps, items) are written first, because openHome builds the
// room from them; a later change shows only after another openHome or a direct call such as
// updateItem. Time moves only through harness.advance, so the waits are chosen just before and
// just after an event is due. The timers' methods are also called by hand, with 0 as the elapsed
// time, when a test needs many ticks at once.
class RoomScreenTest : public RoomTest {};
// Each TEST_P below runs once per value. Expected places are therefore worked out from the nodes'
// own sizes and never written as fixed screen coordinates.
INSTANTIATE_TEST_SUITE_P(BothHeights, RoomScreenTest, ::testing::Values(960.0f, 1136.0f));

// Gives the resource name of a plain or a stretchable sprite. A null or any other node gives an
// empty string, since dynamic_cast of null is null, so a missing picture fails the comparison and
// does not crash the test.
std::string frameOf(eng::Node* node) {
    if (auto* nine = dynamic_cast<eng::Scale9Sprite*>(node)) return nine->getResourceName();
    auto* sprite = dynamic_cast<eng::Sprite*>(node);
    return sprite ? sprite->getResourceName() : "";
}

TEST_P(RoomScreenTest, RoomArtFollowsTheLevelAndALevelOutsideTheRangeTakesLevelFive) {
    struct Case {
        int level;
        int art;
    };
    // 3 and 10 keep their own art, 10 being the upper end of the range. 0, 11 and -2 lie outside
    // it on both sides, so they expect names such as "level5_bg.png".
    for (const Case& c : {Case{3, 3}, Case{10, 10}, Case{0, 5}, Case{11, 5}, Case{-2, 5}}) {
        SCOPED_TRACE(c.level);
        Util::setLevel(c.level);
        openHome();
        const std::string art = "level" + std::to_string(c.art);
        EXPECT_EQ(frameOf(background()), art + "_bg.png");
        EXPECT_EQ(frameOf(inRoom(RoomScene::kTagFather)), art + "_oyaji_1.png");
        EXPECT_EQ(frameOf(inRoom(RoomScene::kTagWife)), art + "_wife_1.png");
        EXPECT_EQ(frameOf(inRoom(RoomScene::kTagChild)), art + "_child_1.png");
    }
}

TEST_P(RoomScreenTest, AMissingFrameOfTheFamilyIsLeftOutAndTheScreenStillWorks) {
    Util::setLevel(4);
    // The frames must go from the cache before openHome, since the room looks them up while it is
    // built. The wife loses her first frame and so gets no node at all; the child loses only the
    // second and keeps the node.
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("level4_wife_1.png");
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("level4_child_2.png");
    openHome();
    ASSERT_NE(room(), nullptr);
    EXPECT_EQ(inRoom(RoomScene::kTagWife), nullptr);
    // The child animates with the frame that is there.
    ASSERT_NE(inRoom(RoomScene::kTagChild), nullptr);
    harness.advance(1.0);
    EXPECT_EQ(frameOf(inRoom(RoomScene::kTagChild)), "level4_child_1.png");
    // Called with no wife in the room: the tick has to cope with the missing node and bring no
    // balloon.
    room()->wifeTalkTimer(0);
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
}

TEST_P(RoomScreenTest, FamilyPlacesAndFurnitureOfALevel) {
    Util::setLevel(6);
    openHome();
    const eng::Size B = background()->getContentSize();
    eng::Node* father = inRoom(RoomScene::kTagFather);
    eng::Node* wife = inRoom(RoomScene::kTagWife);
    const eng::Size F = father->getContentSize();
    // With a room 640 wide and a father 160 wide this is 320 - 50 + 6 = 276, a little left of the
    // middle.
    EXPECT_FLOAT_EQ(father->getPositionX(), B.width / 2 - F.width / 3.2f + 6);
    EXPECT_FLOAT_EQ(father->getPositionY(), B.height / 2 - F.height / 2.8f);
    // A higher order is drawn later: the wife at 5 is behind the table at 6, and the father at 7
    // is in front of both.
    EXPECT_EQ(father->getLocalZOrder(), 7);
    EXPECT_FLOAT_EQ(wife->getPositionX(), B.width / 2 + wife->getContentSize().width);
    EXPECT_EQ(wife->getLocalZOrder(), 5);
    bool table = false;
    // The comparison is or-ed into the flag, so one matching child anywhere in the list is enough.
    for (eng::Node* child : background()->getChildren()) table |= frameOf(child) == "level6_table.png" && child->getLocalZOrder() == 6;
    EXPECT_TRUE(table);
}

TEST_P(RoomScreenTest, LevelOneRainsAndTheWifeTalksFast) {
    Util::setLevel(1);
    openHome();
    bool rain = false;
    for (eng::Node* child : background()->getChildren()) {
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(child)) rain = p->getFileName() == "rain.plist" && p->getLocalZOrder() == 17;
    }
    EXPECT_TRUE(rain);
    // Ten frames of 0.075 s: the second frame shows after 0.1 s.
    harness.advance(0.1);
    // 0.1 s lies between 0.075 and 0.15, so exactly the second frame is due. At a slower pace the
    // first would still be on screen.
    EXPECT_EQ(frameOf(inRoom(RoomScene::kTagWife)), "level1_wife_2.png");
}

TEST_P(RoomScreenTest, OrdinaryDayHasBarsBannerAndNoCollectors) {
    openHome();
    EXPECT_EQ(Util::getCurrentScene(), 1);
    auto* header = harness.findAs<HeaderMenuLayer>({-1, RoomScene::kTagHeader});
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getCurrentSceneField(), 1);
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    EXPECT_TRUE(harness.find({-1, RoomScene::kTagFooter})->isVisible());
    EXPECT_TRUE(hasText(background(), "平民級"));
    harness.advance(3.1);
    // The second half is looked at only while the text is still in the room, so a banner that was
    // removed and one that was merely hidden both pass.
    EXPECT_FALSE(hasText(background(), "平民級") &&
                 dynamic_cast<eng::Scale9Sprite*>(background()->getChildren().back())->isVisible());
    // 4.1 s have now passed in all. On a repayment day the collector is there after 0.8 s, so this
    // is long enough to show that an ordinary day brings none.
    harness.advance(1.0);
    EXPECT_EQ(inRoom(RoomScene::kTagCollector), nullptr);
    EXPECT_EQ(room()->getRoomState(), RoomState::Idle);
}

TEST_P(RoomScreenTest, OnTheRepaymentDayTheBannerIsHiddenAtOnceAndTheWifeIsHome) {
    // Away at a job and at forced labour: hidden on an ordinary day, at home when the collectors come.
    store()->setIntegerForKey(keys::kCurrentWork, 3);
    Util::setForceWork(true);
    // An end 300 s ahead keeps the forced labour running, so the wife cannot be home because it
    // ran out.
    Util::setForceWorkEndTime(300);
    // Both rounds use the same saved values, which leaves the repayment day as the only cause of
    // the different results.
    for (bool repaymentDay : {false, true}) {
        SCOPED_TRACE(repaymentDay);
        openHome(repaymentDay);
        eng::Node* banner = nullptr;
        for (eng::Node* child : background()->getChildren())
            if (frameOf(child) == "titlebar.png") banner = child;
        // The banner has to exist in both rounds: on the repayment day it is built and hidden, not
        // left out.
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->isVisible(), !repaymentDay);
        EXPECT_EQ(inRoom(RoomScene::kTagWife)->isVisible(), repaymentDay);
    }
}

TEST_P(RoomScreenTest, RepaymentDayBuildsWithTheRepaymentIdAndStagesTheCollector) {
    Util::setUserItem(1, 2);
    Util::setUserItem(2, 1);
    Util::setActionCount(7);
    openHome(true);
    EXPECT_TRUE(room()->isRepaymentDayMode());
    // The default is true, so a key that is absent fails as well; only a stored false passes.
    EXPECT_FALSE(store()->getBoolForKey(keys::kIsHensai, true));
    auto* header = harness.findAs<HeaderMenuLayer>({-1, RoomScene::kTagHeader});
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getCurrentSceneField(), 10);   // the bar saw the repayment id
    EXPECT_EQ(Util::getCurrentBGM(), "hensai.mp3");
    EXPECT_EQ(findButton(header, "button_other2_02.png"), nullptr);   // no shop or status button
    EXPECT_FALSE(harness.find({-1, RoomScene::kTagFooter})->isVisible());
    EXPECT_FALSE(inRoom(RoomScene::kTagChild)->isVisible());
    auto* bar = harness.findAs<ItemSelectLayer>({-1, RoomScene::kTagItemBar});
    ASSERT_NE(bar, nullptr);
    // Items 1 and 2 are both owned, yet only item 1 is offered here. On an ordinary day item 2 is
    // offered too, as the test of the shop shows.
    EXPECT_EQ(bar->getShownItems(), std::vector<int>{1});

    // The wife stays in her place at level 5 (no walk on the repayment day).
    const eng::Vec2 wifeAt = inRoom(RoomScene::kTagWife)->getPosition();
    // Nothing may be staged at 0.7 s and everything must be at 0.8 s, which pins the collector's
    // entry between the two.
    harness.advance(0.7);
    EXPECT_EQ(inRoom(RoomScene::kTagCollector), nullptr);
    harness.advance(0.1);
    ASSERT_NE(inRoom(RoomScene::kTagCollector), nullptr);
    EXPECT_EQ(frameOf(inRoom(RoomScene::kTagFather)), "level5_oyaji_3.png");
    // The father goes from his seat to the kneeling picture and down to order 3, so things of a
    // higher order are now drawn over him.
    EXPECT_EQ(inRoom(RoomScene::kTagFather)->getLocalZOrder(), 3);
    EXPECT_EQ(room()->getRoomState(), RoomState::CollectorsWaiting);
    // The line is only held ready at this point. A tap on the room shows it in a balloon.
    EXPECT_EQ(room()->getCollectorLines(), std::vector<std::string>{"喂！大叔！\n還記得今天\n是什麼日子嗎？"});
    harness.advance(3.0);
    // On an ordinary day at this level she would be walking, so an unchanged place after 3.8 s
    // shows that the walk never started.
    EXPECT_EQ(inRoom(RoomScene::kTagWife)->getPosition(), wifeAt);
    EXPECT_EQ(inRoom(RoomScene::kTagDoorMenu), nullptr);
    // Still there: no collectors' sequence started again.
    EXPECT_TRUE(shows<RoomScene>());
}

TEST_P(RoomScreenTest, TopLevelCollectorAndKneelingFatherAreSmaller) {
    Util::setLevel(10);
    openHome(true);
    // The scales can be read only now: the collector has no node earlier, and the father still
    // sits.
    harness.advance(0.8);
    EXPECT_FLOAT_EQ(inRoom(RoomScene::kTagCollector)->getScale(), 0.8f);
    EXPECT_FLOAT_EQ(inRoom(RoomScene::kTagFather)->getScale(), 0.8f);
}

TEST_P(RoomScreenTest, AtLevelsSevenAndNineTheSeatStaysWhereTheFatherSat) {
    for (int level : {7, 9}) {
        SCOPED_TRACE(level);
        Util::setLevel(level);
        openHome(true);
        // Taken before the collector enters, because the father leaves this place when he kneels.
        // The empty chair or sofa must then appear at exactly this point, drawn at 7 as a seated
        // father is.
        const eng::Vec2 seat = inRoom(RoomScene::kTagFather)->getPosition();
        harness.advance(0.8);
        const std::string frame = level == 7 ? "level7_chair.png" : "level9_sofa.png";
        bool found = false;
        for (eng::Node* child : background()->getChildren())
            found |= frameOf(child) == frame && child->getPosition() == seat && child->getLocalZOrder() == 7;
        EXPECT_TRUE(found);
    }
}

TEST_P(RoomScreenTest, AmountDueIsTheInstalmentOrTheSmallerDebt) {
    struct Case {
        int level, debt, due;
    };
    // The result is the smaller of instalment and debt. At level 5 the instalment is 25,000, so a
    // debt of 1,200 is due whole; at level 10 it is 150,000, below the debt of 200,000. Level 0
    // pays level 5's instalment, and without a debt nothing is due.
    for (const Case& c : {Case{5, 100000, 25000}, Case{5, 1200, 1200}, Case{10, 200000, 150000}, Case{0, 90000, 25000},
                          Case{1, 0, 0}}) {
        SCOPED_TRACE(c.level);
        Util::setLevel(c.level);
        Util::setSyakin(c.debt);
        openHome();
        EXPECT_EQ(room()->getAmountDue(), c.due);
    }
}

TEST_P(RoomScreenTest, TutorialStepsComeOneAtATimeAndStopTheTimers) {
    Util::setUserDefaultInt(keys::kTutorial1, 0);
    Util::setUserDefaultInt(keys::kTutorial15, 0);
    openHome();
    // Building the screen does not mark the step as done, so a player who leaves early meets it
    // again.
    ASSERT_EQ(Util::getUserDefaultInt(keys::kTutorial1), 0);
    bool message = false;
    for (eng::Node* child : background()->getChildren()) message |= dynamic_cast<MessageLayer*>(child) != nullptr;
    EXPECT_TRUE(message);
    EXPECT_EQ(harness.find({-1, RoomScene::kTagItemBar}), nullptr);
    // With both timers off, no visitor and no balloon can come while the tutorial has the screen.
    EXPECT_FALSE(room()->isScheduled(&RoomScene::visitorTimer));
    EXPECT_FALSE(room()->isScheduled(&RoomScene::wifeTalkTimer));

    // Tutorial 33: an item 2 is given when none is owned, and the bar under the status bar has no tag.
    Util::setUserDefaultInt(keys::kTutorial1, 1);
    Util::setUserDefaultInt(keys::kTutorial15, 1);
    Util::setUserDefaultInt(keys::kTutorial22, 1);
    openHome();
    EXPECT_EQ(Util::getUserItemNum(2), 1);
    EXPECT_EQ(harness.find({-1, RoomScene::kTagItemBar}), nullptr);
    room()->updateItem();   // finds no tagged bar: nothing happens
    // The gift depends on the count: with three owned the number stays 3 and does not become 4.
    Util::setUserItem(2, 3);
    openHome();
    EXPECT_EQ(Util::getUserItemNum(2), 3);
}

TEST_P(RoomScreenTest, TheFirstTutorialThatAppliesIsShownWithItsPointerOverItsButton) {
    struct Case {
        int step1, step15;
        const char* shown;
        float pointerX;   // in pointer widths
    };
    // In the first case both steps are still open and the earlier one wins; only when it is done
    // does the second get its turn. A pointer 40 wide would stand at x = 60 for the first and x =
    // 208 for the second.
    for (const Case& c : {Case{0, 0, "tutorial1", 1.5f}, Case{1, 0, "tutorial15", 5.2f}}) {
        SCOPED_TRACE(c.shown);
        Util::setUserDefaultInt(keys::kTutorial1, c.step1);
        Util::setUserDefaultInt(keys::kTutorial15, c.step15);
        openHome();
        MessageLayer* message = nullptr;
        for (eng::Node* child : background()->getChildren())
            if (auto* m = dynamic_cast<MessageLayer*>(child)) message = m;
        ASSERT_NE(message, nullptr);
        const char* firstLine = nullptr;
        // The expected text is looked up in the script by its key, so a change of wording there
        // does not break this test.
        for (const TutorialStep& step : tutorialScript())
            if (std::string(step.key) == c.shown) firstLine = step.lines.front();
        ASSERT_NE(firstLine, nullptr);
        EXPECT_EQ(Harness::labelText(Harness::find(message, {MessageLayer::kTagWindow, MessageLayer::kTagText})), firstLine);

        eng::Sprite* pointer = nullptr;
        // The pointer is a child of the room itself, not of the background where the message
        // hangs. Its picture points up, hence the check below that it is flipped.
        for (eng::Node* child : room()->getChildren())
            if (frameOf(child) == "arrow_up.png") pointer = dynamic_cast<eng::Sprite*>(child);
        ASSERT_NE(pointer, nullptr);
        eng::Node* footer = harness.find({-1, RoomScene::kTagFooter});
        const eng::Size p = pointer->getContentSize();
        EXPECT_TRUE(pointer->isFlippedY());   // pointing down at the navigation bar
        EXPECT_FLOAT_EQ(pointer->getPositionX(), c.pointerX * p.width);
        // Puts the pointer's lower edge on the bar's upper edge. A bar centred at 50 and 100 high
        // ends at 100; a pointer 60 high is then centred at 130.
        EXPECT_FLOAT_EQ(pointer->getPositionY(), footer->getPositionY() + footer->getContentSize().height / 2 + p.height / 2);
    }
}

TEST_P(RoomScreenTest, LuckyVisitorsComeEveryTwoSecondsWithTheCatOrnament) {
    Util::setUserDefaultInt(keys::kLuckyVisitorCount, 1);
    openHome();
    bool cat = false;
    for (eng::Node* child : background()->getChildren()) cat |= frameOf(child) == "icon_item02.png";
    EXPECT_TRUE(cat);
    // 1.9 s and 2.1 s stand on either side of the first tick at 2 s.
    harness.advance(1.9);
    EXPECT_EQ(inRoom(RoomScene::kTagDoorMenu), nullptr);
    harness.advance(0.2);
    EXPECT_NE(inRoom(RoomScene::kTagDoorMenu), nullptr);

    // The ornament and the interval are both settled while the screen is built, so the count is
    // cleared before a new openHome.
    Util::setUserDefaultInt(keys::kLuckyVisitorCount, 0);
    openHome();
    cat = false;
    for (eng::Node* child : background()->getChildren()) cat |= frameOf(child) == "icon_item02.png";
    EXPECT_FALSE(cat);
    // At the lucky pace fourteen ticks would fit into this time, so a door here would mean that
    // the short interval was still in use.
    harness.advance(29.5);
    EXPECT_EQ(inRoom(RoomScene::kTagDoorMenu), nullptr);
}

TEST_P(RoomScreenTest, WifeTalksTwoTicksInThreeAndHerBalloonGoesAfterThreeSeconds) {
    Util::setLevel(6);
    // The slash in the text becomes a line break in the balloon, and the last number is the level
    // at which the line is used.
    setWifeTalks({"(1, '第一行/第二行', 6)"});
    openHome();
    int talked = 0;
    for (int i = 0; i < 30; ++i) {
        // The old balloon goes first, so that each round counts only what its own tick brought.
        room()->delFukidashi();
        room()->wifeTalkTimer(0);
        talked += inRoom(RoomScene::kTagBalloon) != nullptr;
    }
    // The draw is random: about 20 of 30 are expected, and the wide bounds reject only a wife who
    // talks hardly ever or at every tick.
    EXPECT_GT(talked, 10);
    EXPECT_LT(talked, 30);
    // Cleared so that the loop ends on a new balloon, whose three seconds start from here.
    room()->delFukidashi();
    while (!inRoom(RoomScene::kTagBalloon)) room()->wifeTalkTimer(0);
    EXPECT_EQ(balloonText(), "第一行\n第二行");
    EXPECT_EQ(frameOf(inRoom(RoomScene::kTagBalloon)), "fukidashi2_left.png");
    harness.advance(2.9);
    EXPECT_NE(inRoom(RoomScene::kTagBalloon), nullptr);
    harness.advance(0.2);
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
}

TEST_P(RoomScreenTest, TheWifesTimerRemovesHerOwnBalloonOnlyNotOneShownMeanwhile) {
    openHome(true);
    harness.advance(0.8);   // the collector is in the room
    while (!inRoom(RoomScene::kTagBalloon)) room()->wifeTalkTimer(0);
    harness.advance(1.0);
    tapRoom();   // the collector's line replaces the wife's balloon
    ASSERT_EQ(balloonText(), "喂！大叔！\n還記得今天\n是什麼日子嗎？");
    // The wife's balloon would now be 3.5 s old, past its limit, while the collector's is only 2.5
    // s old. Her timer has run out and must have left his line alone.
    harness.advance(2.5);
    EXPECT_EQ(balloonText(), "喂！大叔！\n還記得今天\n是什麼日子嗎？");
}

TEST_P(RoomScreenTest, NoTalkWhileTheWifeIsAwayOrAVisitorIsThere) {
    Util::setLevel(6);
    store()->setIntegerForKey(keys::kCurrentWork, 3);
    openHome();
    EXPECT_FALSE(inRoom(RoomScene::kTagWife)->isVisible());
    // She talks at two ticks in three, so twelve silent ones would happen by chance only about
    // once in 531,441 runs.
    for (int i = 0; i < 12; ++i) room()->wifeTalkTimer(0);
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);

    store()->setIntegerForKey(keys::kCurrentWork, 0);
    Util::setUserDefaultInt(keys::kLuckyVisitorCount, 1);
    openHome();
    harness.advance(2.1);   // a door button waits
    ASSERT_NE(inRoom(RoomScene::kTagDoorMenu), nullptr);
    for (int i = 0; i < 12; ++i) room()->wifeTalkTimer(0);
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);

    // The visitor comes in (the door button goes): still no talk while the visitor is in the room.
    ASSERT_TRUE(harness.tap(inRoom(RoomScene::kTagDoorMenu)->getChildren()[0]));
    ASSERT_EQ(inRoom(RoomScene::kTagDoorMenu), nullptr);
    ASSERT_NE(inRoom(RoomScene::kTagVisitor), nullptr);
    // The visitor's own words use the same balloon tag. They are cleared first, or the check below
    // would find them.
    room()->delFukidashi();
    for (int i = 0; i < 12; ++i) room()->wifeTalkTimer(0);
    EXPECT_EQ(inRoom(RoomScene::kTagBalloon), nullptr);
}

TEST_P(RoomScreenTest, AtLevelsFiveAndNineTheWifeTalksFromHerWalk) {
    struct Case {
        int level;
        float lap, tick;   // the walk's lap, and when in it she talks
    };
    for (const Case& c : {Case{5, 9.0f, 6.0f}, Case{9, 7.0f, 4.0f}}) {
        SCOPED_TRACE(c.level);
        Util::setLevel(c.level);
        setWifeTalks({"(1, 'walk line', " + std::to_string(c.level) + ")"});
        openHome();
        // Here the talk is part of the walk, so a running timer would make her speak twice as a
        // source.
        EXPECT_FALSE(room()->isScheduled(&RoomScene::wifeTalkTimer));
        int balloons = 0;
        // Looks half a second after she may talk, at 6.5 s for level 5. Each further step is one
        // whole lap, so every look falls at the same point, while a balloon of three seconds is
        // still up.
        harness.advance(c.tick + 0.5);
        for (int lap = 0; lap < 9; ++lap) {
            balloons += balloonText() == "walk line";
            room()->delFukidashi();
            harness.advance(c.lap);
        }
        // Nine laps give about six talks; 3 to 8 are accepted.
        EXPECT_GT(balloons, 2);
        EXPECT_LT(balloons, 9);
    }
}

TEST_P(RoomScreenTest, ForcedLabourThatEndedShowsThePopupOnceAndTheWifeComesBack) {
    Util::setLevel(6);
    Util::setForceWork(true);
    // A negative value puts the end ten seconds into the past, so the first check already finds it
    // over.
    Util::setForceWorkEndTime(-10);
    openHome();
    // The flag is still set while the room is built, so she starts hidden although her time is up.
    EXPECT_FALSE(inRoom(RoomScene::kTagWife)->isVisible());
    harness.advance(0.55);
    EXPECT_FALSE(Util::isForceWork());
    eng::Node* panel = popupPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(hasText(panel, "老婆的強制勞動\n終於結束了。"));
    // The check stops itself once it has told the news; left running, it could tell it again.
    EXPECT_FALSE(room()->isScheduled(&RoomScene::checkWifeForceWork));
    harness.advance(0.5);
    ASSERT_TRUE(harness.tap(findButton(panel, "button4.png")));
    harness.advance(0.5 + 2.5 + 0.1);
    ASSERT_TRUE(shows<RoomScene>());
    EXPECT_TRUE(inRoom(RoomScene::kTagWife)->isVisible());
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
}

TEST_P(RoomScreenTest, ForcedLabourStillRunningKeepsTheWatch) {
    Util::setForceWork(true);
    Util::setForceWorkEndTime(300);
    openHome();
    harness.advance(2.0);
    EXPECT_TRUE(Util::isForceWork());
    EXPECT_EQ(inRoom(RoomScene::kTagPopup), nullptr);
    // The end is measured on the clock, not on the frames played, so the clock is moved beyond 300
    // s and the harness then runs just long enough for the next check.
    clock.advanceSeconds(301);
    harness.advance(0.55);
    EXPECT_FALSE(Util::isForceWork());
    EXPECT_NE(popupPanel(), nullptr);
}

TEST_P(RoomScreenTest, AfterTheShopTheItemBarOffersWhatWasBoughtUnderTheStatusBar) {
    openHome();
    auto* bar = harness.findAs<ItemSelectLayer>({-1, RoomScene::kTagItemBar});
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->getShownItems().empty());
    const float x = bar->getPositionX();
    Util::setUserItem(2, 1);
    // The same bar is filled again, not replaced: the pointer taken above is still used after this
    // call.
    room()->updateItem();
    EXPECT_EQ(bar->getShownItems(), std::vector<int>{2});
    eng::Node* header = harness.find({-1, RoomScene::kTagHeader});
    EXPECT_FLOAT_EQ(bar->getPositionX(), x);
    // The bar's upper edge ends 6 above the header's lower edge. With a header centred at 900 and
    // 80 high and a bar 100 high, the centre is 900 - 40 - 50 + 6 = 816.
    EXPECT_FLOAT_EQ(bar->getPositionY(), header->getPositionY() - header->getContentSize().height / 2 -
                                             bar->getContentSize().height / 2 + 6);
}

} // namespace

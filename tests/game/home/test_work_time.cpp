// The work screen's frame and its own time check: the tolerance, the replies that refuse, the silent
// ones, the current-scene id, a reply after the screen has gone, the error popup, the remaining-time
// text and the first visit's tutorial flag.
#include "HomeTestKit.h"
#include "test_story_work_fixture.h"

namespace {

// Adds nothing to the shared fixture but gives these tests a suite of their own. They set the
// server's answer first, with agreeWithDevice for a time off by some seconds or reply for a raw
// body and status, then open the screen and look at its verdict, its popup and the stored
// clock-error flag.
class WorkTimeTest : public WorkTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, WorkTimeTest, ::testing::Values(960.0f, 1136.0f));

// Zero minutes are written out once there are hours: 7,205 seconds are two hours, no minutes and
// five seconds. Without hours a zero minute part is left out, and the seconds are always there,
// even as 0.
TEST(WorkRemainString, HoursThenMinutesWheneverThereAreHoursThenSeconds) {
    struct Case {
        int sec;
        const char* text;
    };
    for (const Case& c : {Case{45, "45秒"}, Case{61, "1分1秒"}, Case{60, "1分0秒"}, Case{3600, "1小時0分0秒"},
                          Case{3661, "1小時1分1秒"}, Case{7205, "2小時0分5秒"}, Case{1200, "20分0秒"}, Case{0, "0秒"}}) {
        EXPECT_EQ(WorkScene::getRemainString(c.sec), c.text) << c.sec;
    }
}

// Ten minutes and fifty-nine seconds are 659, the last difference that passes; 660 is refused. The
// sign must not matter.
TEST_P(WorkTimeTest, TheClocksAgreeUpToTenMinutesFiftyNineSecondsEitherWay) {
    struct Case {
        int deviceAhead;
        bool passes;
    };
    for (const Case& c : {Case{0, true}, Case{659, true}, Case{-659, true}, Case{660, false}, Case{-660, false},
                          Case{86400, false}}) {
        SCOPED_TRACE(c.deviceAhead);
        // Cleared in each round, because a refused check sets the flag and a passing one does not
        // take it back.
        Util::setTimeError(false);
        agreeWithDevice(c.deviceAhead);
        WorkScene* work = openWork();
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(work->isTimeNotVerified(), !c.passes);
        // The offer is built only after a passing check, so its presence shows which way the
        // screen went.
        EXPECT_EQ(onBackground(WorkScene::kTagOfferPanel) != nullptr, c.passes);   // no job: the offer
        EXPECT_EQ(timeError(), !c.passes);
        if (!c.passes) {
            EXPECT_EQ(popupText(), WorkScene::kClockError);
            EXPECT_EQ(work->getErrorMessage(), WorkScene::kClockError);
        } else {
            EXPECT_EQ(popupWindow(), nullptr);
        }
    }
}

// A correct time with status 503 is refused because of the status alone. With status 200 the text
// must be a complete and possible time: missing seconds, month 13, hour 25 and text after the time
// all fail. The popup is the connection one, not the one for a wrong clock.
TEST_P(WorkTimeTest, AFailedRequestOrAReplyThatIsNotATimeRefusesWithTheConnectionPopup) {
    struct Case {
        const char* body;
        int status;
    };
    for (const Case& c : {Case{"", 500}, Case{"2024-03-10 12:00:00", 503}, Case{"-999", 200},
                          Case{"2024-03-10 12:00", 200}, Case{"2024-13-10 12:00:00", 200},
                          Case{"2024-03-10 25:00:00", 200}, Case{"yesterday", 200}, Case{"", 200},
                          Case{"2024-03-10 12:00:00 and more", 200}}) {
        SCOPED_TRACE(std::string(c.body) + " / " + std::to_string(c.status));
        Util::setTimeError(false);
        reply(c.body, c.status);
        WorkScene* work = openWork();
        ASSERT_NE(work, nullptr);
        EXPECT_TRUE(work->isTimeNotVerified());
        EXPECT_TRUE(timeError());
        EXPECT_EQ(popupText(), WorkScene::kConnectionError);
        EXPECT_EQ(Harness::labelText(popupWindow()->getChildByTag(WorkScene::kTagPopupTitle)), "出錯了");
        EXPECT_EQ(onBackground(WorkScene::kTagOfferPanel), nullptr);
    }
}

TEST_P(WorkTimeTest, MinusOneIsSilentAndTheTimeTextMayEndInALineBreak) {
    // Set beforehand, so the end of the test can show that a passing check leaves it standing.
    Util::setTimeError(true);
    reply("-1");
    WorkScene* work = openWork();
    EXPECT_TRUE(work->isTimeNotVerified());
    EXPECT_EQ(popupWindow(), nullptr);
    EXPECT_EQ(onBackground(WorkScene::kTagOfferPanel), nullptr);
    EXPECT_TRUE(timeError());

    // A passing check keeps the stored clock-error flag: only the start-up check clears it.
    agreeWithDevice(30);
    // A line break after the time is accepted, unlike the trailing words in the test above.
    reply(replyBody + "\n");
    work = openWork();
    EXPECT_FALSE(work->isTimeNotVerified());
    EXPECT_NE(onBackground(WorkScene::kTagOfferPanel), nullptr);
    EXPECT_TRUE(timeError());
    // One request for each opening of the screen; nothing is asked again after the silent refusal.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_EQ(server.lastRequest().path, "/api/gettime.php");
}

TEST_P(WorkTimeTest, AReplyWhileAnotherScreenIdIsStoredBuildsNothingButAFailureStillShows) {
    // The reply is held back so that the stored screen id can be changed between the request and
    // its answer.
    holdReplies();
    harness.run(WorkScene::createScene());
    Util::setCurrentScene(scene_id::kShop);   // the shop opened over the screen
    stopHolding();
    ASSERT_TRUE(harness.pumpHttp());
    EXPECT_TRUE(runningLayer<WorkScene>()->isTimeNotVerified());
    EXPECT_EQ(onBackground(WorkScene::kTagOfferPanel), nullptr);
    // The reply has been used up by now, so putting the id back must not build the offer late.
    Util::setCurrentScene(scene_id::kWork);   // the shop closed: still nothing
    harness.advance(1);
    EXPECT_EQ(onBackground(WorkScene::kTagOfferPanel), nullptr);

    // Too far off while the id is 9: no popup; a failed request: the popup all the same.
    agreeWithDevice(3600);
    holdReplies();
    harness.run(WorkScene::createScene());
    Util::setCurrentScene(scene_id::kShop);
    stopHolding();
    ASSERT_TRUE(harness.pumpHttp());
    EXPECT_EQ(popupWindow(), nullptr);
    // An hour's difference would normally set the flag; under another screen's id it must leave no
    // trace.
    EXPECT_FALSE(timeError());
    reply("", 500);
    harness.run(WorkScene::createScene());
    ASSERT_TRUE(harness.pumpHttp());
    EXPECT_EQ(popupText(), WorkScene::kConnectionError);
    EXPECT_TRUE(timeError());
}

// The held reply is a failure, which would open a popup and set the flag if the old screen still
// handled it. The flag staying false shows that the reply was dropped.
TEST_P(WorkTimeTest, AReplyAfterTheScreenHasGoneIsDropped) {
    reply("", 500);
    holdReplies();
    harness.run(WorkScene::createScene());
    harness.run(makeScreen());   // left before the reply came
    harness.step();
    stopHolding();
    ASSERT_TRUE(harness.pumpHttp());
    harness.step();
    EXPECT_FALSE(timeError());
    // The screen that replaced the work screen is still in front and untouched.
    EXPECT_EQ(harness.scene()->getChildByTag(bars_test::kHostTag), host);
}

// Closing the popup does not repeat the check: the screen stays unverified and without an offer,
// but its frame remains.
TEST_P(WorkTimeTest, ThePopupDropsInAndItsButtonOnlyTakesItAway) {
    agreeWithDevice(-3600);
    WorkScene* work = openWork();
    eng::Node* window = popupWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(resourceOf(window), "popup.png");
    // The order belongs to the modal layer around the window, not to the window itself.
    EXPECT_EQ(window->getParent()->getLocalZOrder(), 11);
    harness.advance(0.6);
    // Half the visible height in the background's coordinates, its modal layer over the whole window.
    const eng::Vec2 inBackground =
        background()->convertToNodeSpace(window->getParent()->convertToWorldSpace(window->getPosition()));
    EXPECT_NEAR(inBackground.y, eng::Director::getInstance()->getVisibleSize().height / 2, 0.5);
    EXPECT_TRUE(home_test::coversWindow(window->getParent()));
    ASSERT_TRUE(tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagModal, WorkScene::kTagWindow,
                         WorkScene::kTagPopupMenu}));
    EXPECT_EQ(sounds(), 1);
    harness.advance(0.6);
    EXPECT_EQ(onBackground(WorkScene::kTagModal), nullptr);
    EXPECT_EQ(onBackground(WorkScene::kTagOfferPanel), nullptr);
    EXPECT_TRUE(work->isTimeNotVerified());
    // The frame stays: background, title bar, the two bars.
    EXPECT_EQ(resourceOf(background()), "job5_bg.png");
    EXPECT_EQ(Harness::labelText(harness.find({-1, WorkScene::kTagBackground, WorkScene::kTagTitleBar,
                                               WorkScene::kTagTitle})),
              "打工");
}

// Both popups carry the same tag, so each button has to close the layer it sits in and not the
// first one found by tag.
TEST_P(WorkTimeTest, EachPopupsButtonClosesItsOwnPopup) {
    agreeWithDevice(-3600);
    WorkScene* work = openWork();
    work->showPopup("出錯了", "第二個");
    harness.advance(0.6);
    std::vector<eng::Node*> modals;
    // Collected by hand, since a search by tag would give only the first of the two.
    for (eng::Node* child : background()->getChildren())
        if (child->getTag() == WorkScene::kTagModal) modals.push_back(child);
    ASSERT_EQ(modals.size(), 2u);
    ASSERT_TRUE(harness.tap(Harness::find(modals[1], {WorkScene::kTagWindow, WorkScene::kTagPopupMenu, WorkScene::kTagYes})));
    harness.advance(0.6);
    // The lookup finds the older popup again, so its text proves that the newer one was removed.
    EXPECT_EQ(popupText(), WorkScene::kClockError);   // the first one stays, and still closes
    ASSERT_TRUE(tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagModal, WorkScene::kTagWindow,
                         WorkScene::kTagPopupMenu}));
    harness.advance(0.6);
    EXPECT_EQ(onBackground(WorkScene::kTagModal), nullptr);
}

// The job's level goes before the house's. Job 77 has no record, so the picture falls back to the
// house at level 5 and no wife is placed.
TEST_P(WorkTimeTest, TheBackgroundIsThatOfTheJobsLevelOrElseTheHouses) {
    startJob(10, 600);
    openWork();
    EXPECT_EQ(resourceOf(background()), "job10_bg.png");
    startJob(77, 600);   // no such job
    openWork();
    EXPECT_EQ(resourceOf(background()), "job5_bg.png");
    EXPECT_EQ(onBackground(WorkScene::kTagWife), nullptr);
}

TEST_P(WorkTimeTest, TheFirstVisitSetsTutorialFifteenAndOpensTheGate) {
    Util::setUserDefaultInt(keys::kTutorial15, 0);
    // The gate starts on the work button, so home is barred until the first visit frees it.
    Util::setOnlyButton(button_id::kFooterWork);
    openWork();
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial15), 1);
    EXPECT_TRUE(Util::isOnlyButton(button_id::kFooterHome));

    // The gate is closed again while the flag is already 1; a second visit must leave it closed,
    // so home stays barred.
    Util::setOnlyButton(button_id::kFooterWork);
    openWork();
    EXPECT_FALSE(Util::isOnlyButton(button_id::kFooterHome));
}

} // namespace

// The work screen's job offer, the start, and the job in progress: the gauge, the remaining time,
// the wife's taps, the end of the job and the two tutorials.
#include "kit/FooterMenuLayer.h"
#include "test_story_work_fixture.h"

namespace {

// A job in progress is a stored job number and a stored end time, so the tests check both the
// nodes on the background and these two values. The helpers find nodes by tag or image name and
// give an empty text, false or null when something is not there.
class WorkJobTest : public WorkTest {
protected:
    eng::Node* offer() { return onBackground(WorkScene::kTagOfferPanel); }
    std::string offerText() {
        return offer() ? Harness::labelText(offer()->getChildByTag(WorkScene::kTagOfferText)) : "";
    }
    bool tapStart() { return tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagOfferPanel, WorkScene::kTagStartMenu}); }
    bool tapWife() { return harness.tap(onBackground(WorkScene::kTagWife)); }
    // False both for a hidden node and for one that was never built; a test that cares about the
    // difference looks for null itself.
    bool visible(int tag) {
        eng::Node* node = onBackground(tag);
        return node && node->isVisible();
    }
    // In seconds, like now(), so the two can be compared directly; 0 when no end is stored.
    int storedEnd() { return store()->getIntegerForKey(keys::kWorkEndTime, 0); }
    int now() { return static_cast<int>(clock.nowMicros() / 1000000); }
    std::string tutorialLine() {
        MessageLayer* window = messageWindowIn(background());
        return window ? Harness::labelText(Harness::find(window, {MessageLayer::kTagWindow, MessageLayer::kTagText})) : "";
    }
    // Counts by image name, because several marks can be on the background at once.
    int tapMarks() {
        int n = 0;
        for (eng::Node* child : background()->getChildren()) n += resourceOf(child) == "baitoase1.png";
        return n;
    }
    // The footer is a direct child of the work layer, not of the background, so it is found by its
    // type first and the button by its tag after that.
    eng::MenuItem* footerButton(int tag) {
        for (eng::Node* child : runningLayer<WorkScene>()->getChildren())
            if (auto* footer = dynamic_cast<FooterMenuLayer*>(child))
                return dynamic_cast<eng::MenuItem*>(Harness::find(footer, {FooterMenuLayer::kTagMenu, tag}));
        return nullptr;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, WorkJobTest, ::testing::Values(960.0f, 1136.0f));

// Level 7's instalment of 50,000 gives 6,250, cut down to 6,200. Levels 0 and 11 lie outside the
// range of houses and are paid like level 5, 3,100.
TEST(WorkPay, AnEighthOfTheInstalmentRoundedDownToHundreds) {
    const int pays[] = {3100, 300, 600, 1100, 1800, 3100, 4300, 6200, 8700, 12500, 18700, 3100};
    for (int level = 0; level <= 11; ++level) EXPECT_EQ(WorkScene::getWorkPay(level), pays[level]) << level;
}

TEST_P(WorkJobTest, TheOfferNamesTheJobOfTheHouseLevelInBlueWithItsLengthAndPay) {
    struct Case {
        int level;
        const char* text;
    };
    // The cases differ in length as well as pay, so a fixed 30 minutes would not pass.
    for (const Case& c : {Case{5, "打工內容：[工廠作業員]\n 30分鐘：3,100元"}, Case{1, "打工內容：[發傳單]\n 30分鐘：300元"},
                          Case{9, "打工內容：[秘書]\n 120分鐘：12,500元"}, Case{10, "打工內容：[董事]\n 180分鐘：18,700元"}}) {
        SCOPED_TRACE(c.level);
        Util::setLevel(c.level);
        openWork();
        ASSERT_NE(offer(), nullptr);
        EXPECT_EQ(background()->getOpacity(), 100);
        auto* text = dynamic_cast<eng::Label*>(offer()->getChildByTag(WorkScene::kTagOfferText));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), c.text);
        // Split into characters, because letter colours are indexed by character while a Chinese
        // character takes three bytes in UTF-8.
        const std::vector<std::string> characters = Util::getOneChara(c.text);
        bool inName = false;
        for (int i = 0; i < static_cast<int>(characters.size()); ++i) {
            // The closing bracket ends the name before its own check and the opening one starts it
            // after, so both brackets stay uncoloured. In "[秘書]" only the two characters between
            // them are coloured.
            if (characters[i] == "]") inName = false;
            EXPECT_EQ(text->hasLetterColor(i), inName) << i;
            if (characters[i] == "[") inName = true;
        }
        EXPECT_EQ(Harness::labelText(offer()->getChildByTag(WorkScene::kTagQuestion)), "要讓老婆打工嗎？");
        EXPECT_EQ(messageWindowIn(background()), nullptr);   // tutorial 19 seen
    }
}

// Follows one start from the tutorial window to the rebuilt screen. The flag is cleared first so
// that the tutorial's gate on the footer is in force and the start can be seen to lift it.
TEST_P(WorkJobTest, TheStartRecordsTheJobCountsOneActionAndReloadsTheScreenOnce) {
    Util::setUserDefaultInt(keys::kTutorial19, 0);
    openWork();
    MessageLayer* window = messageWindowIn(background());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(tutorialLine(), "讓老婆在這裡打工\n勤勞的老婆，幫我賺錢。");
    EXPECT_FALSE(Util::isOnlyButton(button_id::kFooterHome));   // the step gates the navigation bar
    auto* start = dynamic_cast<eng::MenuItemSprite*>(
        harness.find({-1, WorkScene::kTagBackground, WorkScene::kTagOfferPanel, WorkScene::kTagStartMenu, WorkScene::kTagYes}));
    ASSERT_NE(start, nullptr);
    eng::Node* arrow = start->getNormalImage()->getChildren().at(0);
    // The arrow on the start button comes up only after about a second.
    EXPECT_FALSE(arrow->isVisible());
    harness.advance(1.05);
    EXPECT_TRUE(arrow->isVisible());
    harness.advance(2);   // the window has dropped in; the start button is not gated
    harness.tap(window);   // the step's only line read
    harness.advance(0.6);

    // Kept so that exactly one more action can be shown after two taps.
    const int before = Util::getActionCount();
    ASSERT_TRUE(tapStart());
    // The second tap comes before the screen has changed, while the button is still there. It must
    // not move the end or count another action.
    tapStart();   // recorded already: nothing more
    EXPECT_EQ(Util::getCurrentWorkNo(), 5);
    // The 30 minutes of job 5 are 1,800 seconds from the moment of the tap.
    EXPECT_EQ(storedEnd(), now() + 1800);
    EXPECT_EQ(Util::getActionCount(), before + 1);
    // The tutorial is marked as done by the start itself, not by reading its message, and the same
    // step frees the home button.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial19), 1);
    EXPECT_TRUE(Util::isOnlyButton(button_id::kFooterHome));
    EXPECT_EQ(sounds(), 0);   // the start plays no sound
    // One frame is needed before the transition is the running scene.
    harness.step();
    auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    pastFade(2.5);
    // The rebuilt screen makes its own time check and shows the wife only once the reply is in.
    ASSERT_TRUE(harness.pumpHttp());
    harness.step();
    // A search backwards from position 0 can match only at the start, so this tests the beginning
    // of the name and leaves the rest open.
    EXPECT_EQ(resourceOf(onBackground(WorkScene::kTagWife)).rfind("level5_jobwife_", 0), 0u);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kWork);
}

// The gate on the footer must be lifted by the start and not by the next screen's check; otherwise
// a failed check would leave the player with no way out.
TEST_P(WorkJobTest, AfterTheStartAFailedCheckStillLetsThePlayerLeave) {
    Util::setUserDefaultInt(keys::kTutorial19, 0);
    openWork();
    harness.advance(0.8);
    harness.tap(messageWindowIn(background()));   // its one line read, the window leaves
    harness.advance(0.6);
    // Set after the first screen has passed its check, so the failure meets only the rebuilt one.
    reply("", 500);   // the rebuilt screen's check fails
    ASSERT_TRUE(tapStart());
    pastFade(2.5);
    ASSERT_TRUE(harness.pumpHttp());
    harness.step();
    EXPECT_EQ(popupText(), WorkScene::kConnectionError);
    ASSERT_TRUE(tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagModal, WorkScene::kTagWindow,
                         WorkScene::kTagPopupMenu}));
    harness.advance(0.6);
    ASSERT_TRUE(harness.tap(footerButton(FooterMenuLayer::kTagHome)));
    harness.advance(1);
    EXPECT_EQ(runningName(), "RoomScene");
}

// The test data has no job for level 7. The panel still opens, but only with the message, so there
// is nothing to tap and nothing to record.
TEST_P(WorkJobTest, NoJobForTheHouseLevelShowsAMessageAndNoStartButton) {
    Util::setLevel(7);
    openWork();
    ASSERT_NE(offer(), nullptr);
    EXPECT_EQ(offerText(), "現在沒有可以做的打工。");
    EXPECT_EQ(offer()->getChildByTag(WorkScene::kTagStartMenu), nullptr);
    EXPECT_EQ(Util::getCurrentWorkNo(), 0);
}

// After a refused check the start must repeat the stored error message and leave job number and
// action count at 0.
TEST_P(WorkJobTest, AStartBeforeTheCheckHasPassedShowsTheLastErrorAndRecordsNothing) {
    reply("-999");
    WorkScene* work = openWork();
    harness.advance(0.55);   // the error popup drops in
    ASSERT_TRUE(tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagModal, WorkScene::kTagWindow,
                         WorkScene::kTagPopupMenu}));
    harness.advance(0.6);
    // Called directly because a refused check does not build the offer on its own.
    work->showWorkTimeSetting();
    ASSERT_TRUE(tapStart());
    EXPECT_EQ(popupText(), WorkScene::kConnectionError);
    EXPECT_EQ(Util::getCurrentWorkNo(), 0);
    EXPECT_EQ(Util::getActionCount(), 0);
}

TEST_P(WorkJobTest, ARunningJobShowsItsGaugeTimeAndQuickEnd) {
    // The length is 1,800 seconds, so 1,200 left means a third is done; the gauge below must fill
    // a third of the frame's inner width.
    startJob(5, 1200);   // 30 minutes, 10 gone
    openWork();
    EXPECT_FALSE(visible(WorkScene::kTagTitleBar));
    EXPECT_EQ(resourceOf(onBackground(WorkScene::kTagWife)).rfind("level5_jobwife_", 0), 0u);
    EXPECT_EQ(labelOn(WorkScene::kTagJobLabel), "工廠作業員(3,100元/30分鐘)");
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "20分0秒");
    EXPECT_NEAR(bar()->getContentSize().width, (frameWidth() - 6) / 3, 0.01);
    // The bar is placed by its centre, so half its width plus the 3-point margin keeps its left
    // edge fixed as it grows.
    EXPECT_NEAR(bar()->getPositionX(), bar()->getContentSize().width / 2 + 3, 0.01);
    EXPECT_FALSE(visible(WorkScene::kTagFinishMenu));
    EXPECT_TRUE(visible(WorkScene::kTagQuickEndMenu));
    EXPECT_EQ(resourceOf(onBackground(WorkScene::kTagPanel)), "menuuebg.png");

    clock.advanceSeconds(61);
    harness.advance(1.0);
    // 1,200 less 61 leaves 1,139 seconds, that is 18 minutes and 59 seconds.
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "18分59秒");
    // 661 is the 600 seconds gone at the start plus these 61. The refresh cuts the width to a
    // whole number, hence the cast.
    EXPECT_FLOAT_EQ(bar()->getContentSize().width, static_cast<int>((static_cast<int>(frameWidth() - 6)) * 661.0 / 1800));

    // The wife works on after the end; the refresh shows the finish button and stops.
    clock.advanceSeconds(1200);
    harness.advance(1.0);
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "打工結束");
    EXPECT_TRUE(visible(WorkScene::kTagFinishMenu));
    EXPECT_FALSE(visible(WorkScene::kTagQuickEndMenu));
    EXPECT_FALSE(visible(WorkScene::kTagGaugeFrame));
    EXPECT_NE(onBackground(WorkScene::kTagWife), nullptr);
    EXPECT_EQ(Util::getCurrentWorkNo(), 5);   // nothing paid until the finish button
}

TEST_P(WorkJobTest, EachTapOnTheWifeTakesASecondOffAlsoAfterTheEnd) {
    // With one second left the first tap is also the one that ends the job, and the buttons must
    // change at once, without waiting for the next refresh.
    startJob(5, 1);
    openWork();
    const int end = storedEnd();
    ASSERT_TRUE(tapWife());
    EXPECT_EQ(storedEnd(), end - 1);
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "打工結束");
    EXPECT_TRUE(visible(WorkScene::kTagFinishMenu));
    EXPECT_FALSE(visible(WorkScene::kTagQuickEndMenu));
    EXPECT_EQ(tapMarks(), 1);
    // A mark lives for about a third of a second and then removes itself.
    harness.advance(0.35);
    EXPECT_EQ(tapMarks(), 0);

    tapWife();
    tapWife();
    // The stored end keeps moving back even though the job is already over.
    EXPECT_EQ(storedEnd(), end - 3);
    EXPECT_EQ(tapMarks(), 2);
    // A tap beside her counts for nothing.
    harness.tap(eng::Vec2(5, winHeight() - 5));
    EXPECT_EQ(storedEnd(), end - 3);
}

// With a length of 0 there is no share of time to work out, so the job counts as done whatever the
// stored end says.
TEST_P(WorkJobTest, AJobWithoutALengthCountsAsFinished) {
    dataSql("INSERT INTO work_data VALUES(4, '試用', 4, 0, 0)");
    startJob(4, 0);
    // Set after startJob, which has stored its own end, so that remaining time cannot be what
    // makes the job look finished.
    store()->setIntegerForKey(keys::kWorkEndTime, now() + 500);   // even with time left
    openWork();
    EXPECT_EQ(labelOn(WorkScene::kTagTimeLabel), "打工結束");
    EXPECT_TRUE(visible(WorkScene::kTagFinishMenu));
    // The quick-end button is not built at all here, not just hidden.
    EXPECT_EQ(onBackground(WorkScene::kTagQuickEndMenu), nullptr);
    EXPECT_FLOAT_EQ(bar()->getContentSize().width, frameWidth());
    tapWife();
    // On opening the bar has the frame's full width; the tap brings a refresh, which uses the
    // inner width, 6 points less and cut to a whole number.
    EXPECT_FLOAT_EQ(bar()->getContentSize().width, static_cast<int>(frameWidth() - 6));
}

// Four visits in a row: the first shows tutorial 20 after three seconds, the second is finished
// and shows none, the third shows 30 at once, the fourth none. The stored flags carry over, so the
// order matters.
TEST_P(WorkJobTest, TheFirstJobViewShowsTutorialTwentyLaterOnesThirtyOnceAndNeverWhenFinished) {
    Util::setUserDefaultInt(keys::kTutorial20, 0);
    Util::setUserDefaultInt(keys::kTutorial30, 0);
    startJob(5, 900);
    openWork();
    EXPECT_EQ(messageWindowIn(background()), nullptr);
    harness.advance(3.05);
    EXPECT_EQ(tutorialLine(), "等老婆打完工\n還有一段時間呢。");
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial20), 1);
    // Only one tutorial is used up per visit; 30 stays open for a later one.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial30), 0);

    startJob(5, 0);   // finished: no tutorial 30
    openWork();
    harness.advance(3.1);
    EXPECT_EQ(messageWindowIn(background()), nullptr);

    startJob(5, 900);
    openWork();
    EXPECT_EQ(tutorialLine(), "喔！");
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial30), 1);
    MessageLayer* window = messageWindowIn(background());
    harness.advance(0.55);
    EXPECT_NEAR(window->getPositionY(), eng::Director::getInstance()->getVisibleSize().height / 2, 0.5);
    openWork();
    EXPECT_EQ(messageWindowIn(background()), nullptr);
}

// Without item 5 the finish goes straight to the pay-out. With it the question comes first, and
// the job number must stay at 5 because nothing is paid yet.
TEST_P(WorkJobTest, TheFinishOpensTheItemQuestionOnlyWhenItemFiveIsOwned) {
    startJob(5, 0);
    openWork();
    ASSERT_TRUE(tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagFinishMenu}));
    EXPECT_EQ(sounds(), 1);
    EXPECT_NE(popupWindow(), nullptr);   // the pay-out, on the background
    EXPECT_EQ(harness.find({-1, WorkScene::kTagModal}), nullptr);

    Util::setUserItem(5, 2);
    // The pay-out above has cleared the job, so a new one is needed for the second half.
    startJob(5, 0);
    openWork();
    ASSERT_TRUE(tapItem({-1, WorkScene::kTagBackground, WorkScene::kTagFinishMenu}));
    EXPECT_EQ(popupWindow(), nullptr);
    EXPECT_NE(harness.find({-1, WorkScene::kTagModal, WorkScene::kTagWindow}), nullptr);   // on the screen
    EXPECT_EQ(Util::getCurrentWorkNo(), 5);
}

} // namespace

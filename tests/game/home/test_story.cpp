// The story screen: its four modes, page by page, their buttons, music and ways out; the game-over
// restart; a story without pages and pages with a missing portrait.
#include <functional>

#include "test_story_work_fixture.h"

namespace {

// Plays the story screen from its opening to the scene that follows it. A test sets flags in the
// store or leaves them unset, opens StoryScene, which takes the flags and picks a mode, and then
// taps through pages that come from the ending_data rows written in SetUp. The lookups read the
// running scene anew on each call and give null or an empty string when a node is absent. Time has
// to be advanced between taps, because a page locks taps for a while and a change of picture
// blocks them for longer.
class StoryTest : public StoryWorkTest {
protected:
    void SetUp() override {
        StoryWorkTest::SetUp();
        // Replaces the packaged stories. The second column selects the story (0 the opening, 3 and
        // 5 level endings, 91 to 93 game over), the third the picture's number, the fourth the
        // portrait, with '0' for none. So the row with 5 and 2 is shown over level5_end_2.png.
        dataSql("DELETE FROM ending_data;"
                "INSERT INTO ending_data VALUES(1, 0, 1, 'level5_oyaji.png', '開場一');"
                "INSERT INTO ending_data VALUES(2, 0, 1, '0', '開場二');"
                "INSERT INTO ending_data VALUES(3, 0, 2, 'level5_oyaji.png', '開場三');"
                "INSERT INTO ending_data VALUES(0, 5, 9, '0', 'skipped: number 0');"
                "INSERT INTO ending_data VALUES(51, 5, 1, 'level5_oyaji.png', '還清了');"
                "INSERT INTO ending_data VALUES(52, 5, 2, 'no_such_portrait.png', '搬家了');"
                "INSERT INTO ending_data VALUES(31, 3, 1, '0', '三級結局');"
                "INSERT INTO ending_data VALUES(911, 91, 1, '0', '完91a');"
                "INSERT INTO ending_data VALUES(912, 91, 1, 'level1_oyaji.png', '完91b');"
                "INSERT INTO ending_data VALUES(921, 92, 1, '0', '完92');"
                "INSERT INTO ending_data VALUES(931, 93, 1, '0', '完93');");
    }

    // Null as soon as another scene runs, a fade included; readToEnd uses this to see that the
    // story has left.
    StoryScene* story() { return runningLayer<StoryScene>(); }
    eng::Node* background() { return harness.find({-1, StoryScene::kTagBackground}); }
    eng::Node* box() { return harness.find({-1, StoryScene::kTagBackground, StoryScene::kTagMessageBox}); }
    std::string pictureName() {
        return resourceOf(harness.find({-1, StoryScene::kTagBackground, StoryScene::kTagPicture}));
    }
    std::string pageText() { return Harness::labelText(box() ? box()->getChildByTag(StoryScene::kTagText) : nullptr); }
    std::string portrait() { return resourceOf(box() ? box()->getChildByTag(StoryScene::kTagPortrait) : nullptr); }
    // Empty both when there is no menu and when the menu has no button, so a mode without a button
    // can be compared with "".
    std::string buttonFrame() {
        eng::Node* menu = harness.find({-1, StoryScene::kTagBackground, StoryScene::kTagMenu});
        auto* item = menu ? dynamic_cast<eng::MenuItemSprite*>(menu->getChildByTag(StoryScene::kTagButton)) : nullptr;
        return item ? resourceOf(item->getNormalImage()) : "";
    }
    void tapPage() { harness.tap(eng::Vec2(160, winHeight() / 4 * 3)); }
    // Taps page after page (waiting out each lock and picture change) until the screen has left.
    std::vector<std::string> readToEnd() {
        std::vector<std::string> texts;
        // The limit of 20 taps ends the loop if the story never leaves.
        for (int i = 0; i < 20 && story(); ++i) {
            // Read before the tap, because the tap that ends an album replay already switches to
            // the home music.
            musicBeforeLastTap = Util::getCurrentBGM();
            tapPage();
            // A tap that starts a picture change leaves the box empty, and the tap that ends the
            // story leaves the last text standing; neither counts as a page. The ending of level 5
            // takes four taps for two texts. Two neighbouring pages with the same text would be
            // counted as one.
            if (story() && !pageText().empty() && (texts.empty() || texts.back() != pageText()))
                texts.push_back(pageText());
            // Longer than the half-second lock and long enough for a whole picture change, so the
            // next tap is accepted.
            harness.advance(1.6);
        }
        pastFade(0.75);
        return texts;
    }
    std::string musicBeforeLastTap;
};
INSTANTIATE_TEST_SUITE_P(BothHeights, StoryTest, ::testing::Values(960.0f, 1136.0f));

// Where a level ending leads: the debt roulette.
const char* const kRouletteOrHome = "SyakkinRoulletScene";

// One way of opening the story, with what must be seen at the start, while reading and after
// leaving.
struct Mode {
    const char* name;
    std::function<void()> open;   // sets the opener's flags
    bool pushed;                  // opened over another screen, which it returns to
    const char* background;
    const char* firstPicture;
    const char* button;           // "" for none
    std::vector<std::string> pages;
    const char* next;             // the screen it leaves to ("" : the pushing screen)
    const char* musicAtStart;
    const char* musicOfTheLastPage;
};

TEST_P(StoryTest, EachModePlaysItsPagesOverItsPictureAndLeavesItsOwnWay) {
    eng::UserDefault* s = store();
    // The replay asks for level 3 while the player is at level 5, so its pages prove that the
    // stored level is used. The two openings differ only in kShowOpening, which decides whether
    // the skip button is there.
    const std::vector<Mode> modes = {
        {"opening", [s] { s->setBoolForKey("isOpening", true); }, false, "level5_bg.png", "opening1.png", "",
         {"開場一", "開場二", "開場三"}, "RoomScene", "home.mp3", "home.mp3"},
        {"opening seen before", [s] {
             s->setBoolForKey("isOpening", true);
             Util::setUserDefaultInt(keys::kShowOpening, 1);
         }, false, "level5_bg.png", "opening1.png", "button8.png", {"開場一", "開場二", "開場三"}, "RoomScene",
         "home.mp3", "home.mp3"},
        {"level ending", [] {}, false, "level5_bg.png", "level5_end_1.png", "button8.png", {"還清了", "搬家了"},
         kRouletteOrHome, "ending_1.mp3", "ending_2.mp3"},
        {"album replay", [s] {
             s->setBoolForKey("isAlbum", true);
             s->setIntegerForKey("level", 3);
         }, true, "level3_bg.png", "level3_end_1.png", "button13.png", {"三級結局"}, "", "ending_1.mp3", "ending_1.mp3"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // The modes share one save, so the value 1 left by the second opening must not reach the
        // next rows.
        Util::setUserDefaultInt(keys::kShowOpening, 0);
        // With no music noted beforehand, the check at the start can pass only if the story set
        // its own.
        Util::setBackgroundMusic("");
        harness.run(makeScreen());
        eng::Scene* pusher = harness.scene();
        mode.open();
        s->flush();
        if (mode.pushed) {
            eng::Director::getInstance()->pushScene(StoryScene::createScene());
            // A pushed scene becomes the running one at the next frame, so story() needs this
            // step.
            harness.step();
        } else {
            harness.run(StoryScene::createScene());
        }
        ASSERT_NE(story(), nullptr);
        // Opening the story uses up the flags; otherwise the next story would start in the same
        // mode again.
        EXPECT_FALSE(s->getBoolForKey("isOpening", false));
        EXPECT_FALSE(s->getBoolForKey("isAlbum", false));
        EXPECT_EQ(s->getIntegerForKey("level", 0), 0);
        EXPECT_EQ(resourceOf(background()), mode.background);
        EXPECT_EQ(background()->getOpacity(), 100);
        EXPECT_EQ(pictureName(), mode.firstPicture);
        EXPECT_EQ(resourceOf(box()), "ending_pop.png");
        EXPECT_EQ(pageText(), "");   // the box waits for the first tap
        EXPECT_EQ(buttonFrame(), mode.button);
        EXPECT_EQ(Util::getCurrentBGM(), mode.musicAtStart);

        // Taken after the story has opened, so the comparison at the end covers the reading and
        // the way out.
        const int level = Util::getLevel();
        const int cash = Util::getMoney();
        EXPECT_EQ(readToEnd(), mode.pages);
        EXPECT_EQ(musicBeforeLastTap, mode.musicOfTheLastPage);
        if (*mode.next) {
            EXPECT_EQ(runningName(), mode.next);
        } else {
            // Compares the scene object itself: the replay must return to the screen that pushed
            // it, not to a new one of the same kind.
            EXPECT_EQ(harness.scene(), pusher);
            EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
        }
        EXPECT_EQ(Util::getLevel(), level);   // only the game-over story touches the save
        EXPECT_EQ(Util::getMoney(), cash);
    }
}

TEST_P(StoryTest, APageShowsItsPortraitAndTextThenLocksTapsForHalfASecond) {
    store()->setBoolForKey("isOpening", true);
    harness.run(StoryScene::createScene());
    tapPage();
    EXPECT_EQ(pageText(), "開場一");
    EXPECT_EQ(portrait(), "level5_oyaji.png");
    eng::Node* text = box()->getChildByTag(StoryScene::kTagText);
    const eng::Size b = box()->getContentSize();
    // The position is the middle of the label, so half its size leads to its edges: 10 from the
    // left and 5 below the top. A text 200 wide has its middle at x = 110.
    EXPECT_NEAR(text->getPositionX() - text->getContentSize().width / 2, 10, 0.01);
    EXPECT_NEAR(text->getPositionY() + text->getContentSize().height / 2, b.height - 5, 0.01);
    EXPECT_FLOAT_EQ(box()->getChildByTag(StoryScene::kTagPortrait)->getScale(), 0.8f);

    harness.advance(0.45);
    tapPage();   // still locked
    EXPECT_EQ(pageText(), "開場一");
    // 0.55 seconds after the first page, just past the lock; the tap at 0.45 was within it.
    harness.advance(0.1);
    tapPage();
    EXPECT_EQ(pageText(), "開場二");
    EXPECT_EQ(portrait(), "");   // "0": no portrait
    EXPECT_EQ(story()->getPagesLeft(), 1u);
}

TEST_P(StoryTest, ANewPictureFadesThroughBlackAndItsPageNeedsTheNextTap) {
    harness.run(StoryScene::createScene());   // the ending of level 5
    tapPage();
    ASSERT_EQ(pageText(), "還清了");
    harness.advance(0.6);
    tapPage();   // the next page has the second picture
    EXPECT_EQ(pageText(), "");
    EXPECT_EQ(portrait(), "");
    EXPECT_EQ(Util::getCurrentBGM(), "ending_2.mp3");
    // The overlay is the last child of the story layer while the picture changes, which is how its
    // presence and later its absence are checked.
    auto* overlay = dynamic_cast<ModalLayer*>(story()->getChildren().back());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLocalZOrder(), 5);

    // Times since the tap: at 0.7 the old picture is still there under the black, at 0.8 the new
    // one has taken its place, at 1.4 the overlay still swallows taps, and by 1.6 it is gone.
    harness.advance(0.7);
    EXPECT_EQ(pictureName(), "level5_end_1.png");
    EXPECT_GT(overlay->getOpacity(), 200);   // black
    tapPage();
    harness.advance(0.1);
    EXPECT_EQ(pictureName(), "level5_end_2.png");
    harness.advance(0.6);
    tapPage();   // the overlay is still there
    EXPECT_EQ(pageText(), "");
    harness.advance(0.2);
    EXPECT_EQ(dynamic_cast<ModalLayer*>(story()->getChildren().back()), nullptr);
    tapPage();
    EXPECT_EQ(pageText(), "搬家了");
    // Its portrait frame does not exist: the page shows its text alone.
    EXPECT_EQ(portrait(), "");
    EXPECT_EQ(story()->getPagesLeft(), 0u);
}

TEST_P(StoryTest, GameOverRestartsAtLevelFiveWithTheCashOfTheClearCount) {
    struct Case {
        int clears;
        int cash;
    };
    // 4 and 5 clears lie on the two sides of the change in cash. Level, cash and debt get unusual
    // values first, to show that the first two are replaced and the debt is kept.
    for (const Case& c : {Case{4, 15000}, Case{5, 35000}, Case{0, 15000}}) {
        SCOPED_TRACE(c.clears);
        Util::setLevel(0);
        Util::setMoney(123);
        Util::setSyakin(48000);
        Util::setClearCount(c.clears);
        Util::setCurrentScene(scene_id::kNone);
        store()->setBoolForKey("isGameOver", true);
        store()->flush();
        harness.run(StoryScene::createScene());
        ASSERT_TRUE(story()->isGameOver());
        // The default of true makes a missing key fail here: the flag must have been written as
        // false.
        EXPECT_FALSE(store()->getBoolForKey("isGameOver", true));
        EXPECT_EQ(Util::getLevel(), 5);
        EXPECT_EQ(Util::getMoney(), c.cash);
        EXPECT_EQ(Util::getSyakin(), 48000);
        EXPECT_EQ(Util::getCurrentScene(), scene_id::kNone);
        EXPECT_EQ(resourceOf(background()), "level1_bg.png");
        EXPECT_EQ(buttonFrame(), "");

        // One of the three stories; its single picture stays, so the music never changes.
        const std::string picture = pictureName();
        ASSERT_TRUE(picture == "gameover1.png" || picture == "gameover2.png" || picture == "gameover3.png") << picture;
        // The test does not choose which story comes, so it takes the expected pages from the
        // picture shown.
        const std::vector<std::string> expected = picture == "gameover1.png"   ? std::vector<std::string>{"完91a", "完91b"}
                                                  : picture == "gameover2.png" ? std::vector<std::string>{"完92"}
                                                                               : std::vector<std::string>{"完93"};
        std::vector<std::string> pages;
        for (size_t i = 0; i < expected.size(); ++i) {
            tapPage();
            pages.push_back(pageText());
            EXPECT_EQ(pictureName(), picture);
            harness.advance(0.6);
        }
        EXPECT_EQ(pages, expected);
        EXPECT_EQ(Util::getCurrentBGM(), "ending_1.mp3");
        tapPage();
        // The current scene changes only with the tap that ends the story; until then it was still
        // kNone.
        EXPECT_EQ(Util::getCurrentScene(), scene_id::kRoom);
        pastFade(0.75);
        EXPECT_EQ(runningName(), "TitleScene");
    }
}

TEST_P(StoryTest, SkipDropsTheLevelEndingAndTheBackButtonReturnsToTheAlbum) {
    harness.run(StoryScene::createScene());
    tapPage();
    ASSERT_TRUE(tapItem({-1, StoryScene::kTagBackground, StoryScene::kTagMenu}));
    EXPECT_EQ(sounds(), 1);
    // One of the two pages had been read; the skip drops the other.
    EXPECT_EQ(story()->getPagesLeft(), 0u);
    EXPECT_TRUE(story()->isTouchLocked());
    harness.step();
    auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.75f);
    pastFade(0.75);
    EXPECT_EQ(runningName(), kRouletteOrHome);

    // The album's replay: back to the album screen at once, with the home music.
    harness.run(makeScreen());
    eng::Scene* album = harness.scene();
    store()->setBoolForKey("isAlbum", true);
    store()->setIntegerForKey("level", 5);
    eng::Director::getInstance()->pushScene(StoryScene::createScene());
    harness.step();
    ASSERT_TRUE(story()->isAlbum());
    EXPECT_EQ(pictureName(), "level5_end_1.png");
    ASSERT_TRUE(tapItem({-1, StoryScene::kTagBackground, StoryScene::kTagMenu}));
    // One frame is enough, since the return to the album is made without a fade.
    harness.step();
    EXPECT_EQ(harness.scene(), album);
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    EXPECT_EQ(Util::getLevel(), 5);
}

TEST_P(StoryTest, TheOpeningsSkipLeadsHome) {
    // Without this the opening has no button to tap.
    Util::setUserDefaultInt(keys::kShowOpening, 1);
    store()->setBoolForKey("isOpening", true);
    harness.run(StoryScene::createScene());
    ASSERT_TRUE(tapItem({-1, StoryScene::kTagBackground, StoryScene::kTagMenu}));
    tapItem({-1, StoryScene::kTagBackground, StoryScene::kTagMenu});   // disabled: a second tap does nothing
    EXPECT_EQ(sounds(), 1);
    pastFade(0.75);
    EXPECT_EQ(runningName(), "RoomScene");
}

TEST_P(StoryTest, AStoryWithoutPagesShowsNoPictureAndItsFirstTapEndsIt) {
    dataSql("DELETE FROM ending_data");
    harness.run(StoryScene::createScene());
    ASSERT_NE(story(), nullptr);
    EXPECT_EQ(harness.find({-1, StoryScene::kTagBackground, StoryScene::kTagPicture}), nullptr);
    EXPECT_EQ(story()->getCurrentImage(), "");
    EXPECT_NE(box(), nullptr);
    tapPage();
    EXPECT_TRUE(story()->isTouchLocked());
    pastFade(0.75);
    EXPECT_EQ(runningName(), kRouletteOrHome);
}

TEST_P(StoryTest, TapsAfterTheLastPageDoNothing) {
    store()->setBoolForKey("isAlbum", true);
    store()->setIntegerForKey("level", 3);
    harness.run(makeScreen());
    eng::Scene* album = harness.scene();
    eng::Director::getInstance()->pushScene(StoryScene::createScene());
    harness.step();
    tapPage();
    harness.advance(0.6);
    tapPage();   // the end: back to the album at the next frame
    EXPECT_TRUE(story()->isTouchLocked());
    tapPage();   // must not pop a second time
    harness.step();
    EXPECT_EQ(harness.scene(), album);
    // A second pop might show only a frame later, so the album is checked once more.
    harness.step();
    EXPECT_EQ(harness.scene(), album);
}

TEST_P(StoryTest, ThePictureChangesOnlyToAnotherName) {
    harness.run(StoryScene::createScene());
    // This picture is already shown, so the call reports no change.
    EXPECT_FALSE(story()->changeSceneImage("level5_end_1.png"));
    EXPECT_TRUE(story()->changeSceneImage("level5_end_3.png"));
    EXPECT_EQ(pictureName(), "level5_end_3.png");
    EXPECT_EQ(story()->getCurrentImage(), "level5_end_3.png");
    // With the picture node gone there is nothing to replace: the call returns false and the
    // remembered name stays as it was.
    background()->removeChildByTag(StoryScene::kTagPicture, true);
    EXPECT_FALSE(story()->changeSceneImage("level5_end_2.png"));
    EXPECT_EQ(story()->getCurrentImage(), "level5_end_3.png");
}

// Moved here from the home screen's seeds: the story takes the opening flag and sets the home music.
TEST_P(StoryTest, StoryTakesTheOpeningFlagAndSetsTheHomeMusic) {
    harness.run(StoryScene::createScene());
    EXPECT_FALSE(story()->isOpening());
    EXPECT_EQ(Util::getCurrentBGM(), "ending_1.mp3");

    store()->setBoolForKey("isOpening", true);
    harness.run(StoryScene::createScene());
    EXPECT_TRUE(story()->isOpening());
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    // Reads the stored values again, so the check below sees what was really written and not only
    // what was in memory.
    eng::UserDefault::getInstance()->reload();
    EXPECT_FALSE(store()->getBoolForKey("isOpening", true));
}

} // namespace

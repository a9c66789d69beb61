// The ending album: the locks of its ten buttons, the locked-ending popup, the replay of a reached
// ending, the back button and the tutorial window.
#include "HomeTestKit.h"
#include "test_story_work_fixture.h"

namespace {

// The album is pushed over another screen rather than run alone, so that leaving it has a scene to
// pop back to; open() keeps that scene in pusher. Each test runs at two window heights.
class AlbumTest : public StoryWorkTest {
protected:
    void SetUp() override {
        StoryWorkTest::SetUp();
        // The tutorial counts as seen, so its window does not drop over the buttons; the tutorial
        // test sets this back to 0.
        Util::setUserDefaultInt(keys::kTutorial25, 1);
        // A single ending row is left, which is why the replay below runs past its last page at
        // the second tap.
        dataSql("DELETE FROM ending_data;"
                "INSERT INTO ending_data VALUES(51, 5, 1, '0', '五級結局');");
    }
    void clear(int level) { saveSql("INSERT INTO clear_level (level) VALUES(" + std::to_string(level) + ")"); }

    // Runs the screen below first, then pushes the album; the step lets the director make the
    // pushed scene the running one before runningLayer() looks for it.
    AlbumScene* open() {
        harness.run(makeScreen());
        pusher = harness.scene();
        eng::Director::getInstance()->pushScene(AlbumScene::createScene());
        harness.step();
        return runningLayer<AlbumScene>();
    }
    eng::MenuItemSprite* endingButton(int level) {
        // Integer division puts two levels in a row: 10 and 9 give 0, 6 and 5 give 2, 2 and 1 give
        // 4. Within its row a button is tagged with the level itself.
        const int row = (10 - level) / 2;
        auto* node = harness.find({-1, AlbumScene::kTagBackground, AlbumScene::kTagFirstRow + row, level});
        return dynamic_cast<eng::MenuItemSprite*>(node);
    }
    eng::Node* panel() { return harness.find({-1, AlbumScene::kTagBackground, AlbumScene::kTagPopup, AlbumScene::kTagPanel}); }
    bool tapBack() { return tapItem({-1, AlbumScene::kTagBackground, AlbumScene::kTagBackMenu}, AlbumScene::kTagButton); }

    eng::Scene* pusher = nullptr;
};
INSTANTIATE_TEST_SUITE_P(BothHeights, AlbumTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(AlbumTest, OnlyReachedEndingsShowTheirPictureInRowsFromTenToOne) {
    clear(5);
    clear(10);
    open();
    float rowAbove = 1e9f;
    for (int level = 10; level >= 1; --level) {
        SCOPED_TRACE(level);
        eng::MenuItemSprite* button = endingButton(level);
        ASSERT_NE(button, nullptr);
        const bool reached = level == 5 || level == 10;
        EXPECT_EQ(resourceOf(button->getNormalImage()),
                  reached ? "button_ending" + std::to_string(level) + ".png" : "button_ending0.png");
        EXPECT_EQ(button->getSelectedImage()->getColor(), eng::Color3B(100, 100, 100));
        const eng::Vec2 at = Harness::centreOf(button);
        // A row holds an even level and the odd one below it, so it is checked once, from its even
        // side: 10 against 9, then 8 against 7.
        if (level % 2 == 0) {
            EXPECT_LT(at.y, rowAbove);   // each row below the one before
            rowAbove = at.y;
            EXPECT_LT(at.x, Harness::centreOf(endingButton(level - 1)).x);   // the higher number on the left
        }
    }
    // The middle row (6 5) sits on the background's middle.
    eng::Node* background = harness.find({-1, AlbumScene::kTagBackground});
    EXPECT_NEAR(Harness::centreOf(endingButton(5)).y, Harness::centreOf(background).y, 0.5);
    EXPECT_EQ(resourceOf(background), "itembg.png");
    EXPECT_EQ(background->getOpacity(), 120);
}

TEST_P(AlbumTest, ALockedEndingTellsTheLevelRequiredWithItsNameInBlue) {
    clear(5);
    open();
    ASSERT_TRUE(harness.tap(endingButton(7)));
    EXPECT_EQ(sounds(), 1);
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(home_test::coversWindow(panel()->getParent()));
    auto* text = dynamic_cast<eng::Label*>(panel()->getChildByTag(AlbumScene::kTagPopupText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "要求等級：7\n[富裕級]\n達到要求等級後\n才可以查看。");
    // Split into whole characters, as a Chinese character takes three bytes in UTF-8 and the
    // letter colours go by character. The line break counts too: the five characters up to the
    // colon are 0 to 4, the digit is 5, the break 6 and the bracket 7.
    const std::vector<std::string> characters = Util::getOneChara(text->getString());
    for (int i = 0; i < static_cast<int>(characters.size()); ++i) {
        const bool name = i >= 8 && i <= 10;   // 富裕級, between the brackets at 7 and 11
        EXPECT_EQ(text->hasLetterColor(i), name) << i << " " << characters[i];
        if (name) {
            EXPECT_EQ(text->getLetterColor(i), eng::Color3B(0, 0, 255));
        }
    }
    EXPECT_EQ(characters[7], "[");
    EXPECT_EQ(characters[11], "]");

    // It drops to the middle of the screen; meanwhile the album's buttons do nothing.
    harness.advance(0.6);
    EXPECT_NEAR(Harness::centreOf(panel()).y, winHeight() / 2, 0.5);
    // Level 5 is reached, so this tap would start the replay if it got through, and the next would
    // pop the album. The unchanged screen, flag and sound count show that neither did.
    harness.tapWhere(endingButton(5));
    harness.tapWhere(harness.find({-1, AlbumScene::kTagBackground, AlbumScene::kTagBackMenu, AlbumScene::kTagButton}));
    harness.advance(0.4);
    EXPECT_NE(runningLayer<AlbumScene>(), nullptr);
    EXPECT_FALSE(store()->getBoolForKey("isAlbum", false));
    EXPECT_EQ(sounds(), 1);

    // OK: the bounce, then the panel leaves upwards and the popup is gone.
    ASSERT_TRUE(tapItem({-1, AlbumScene::kTagBackground, AlbumScene::kTagPopup, AlbumScene::kTagPanel,
                         AlbumScene::kTagPopupMenu}));
    // At 0.35 s the panel must still exist; 0.95 s after the tap the whole popup node has been
    // removed, not just moved off the screen.
    harness.advance(0.35);
    EXPECT_NE(panel(), nullptr);
    harness.advance(0.6);
    EXPECT_EQ(harness.find({-1, AlbumScene::kTagBackground, AlbumScene::kTagPopup}), nullptr);
}

TEST_P(AlbumTest, LevelNamesOfThePopupFollowTheButtons) {
    const char* names[] = {"", "遊民級", "底層級", "赤貧級", "貧民級", "平民級", "小康級", "富裕級", "土豪級", "富豪級", "超級富豪級"};
    AlbumScene* album = open();
    for (int level = 1; level <= 10; ++level) {
        // The popup is opened directly, without a tap. It is then removed by hand, as the next one
        // takes the same tag and panel() could otherwise return the old text.
        album->showErrorPopup(level);
        auto* text = dynamic_cast<eng::Label*>(panel()->getChildByTag(AlbumScene::kTagPopupText));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), "要求等級：" + std::to_string(level) + "\n[" + names[level] + "]\n達到要求等級後\n才可以查看。");
        harness.find({-1, AlbumScene::kTagBackground})->removeChildByTag(AlbumScene::kTagPopup, true);
    }
}

TEST_P(AlbumTest, AReachedEndingReplaysOnTheStoryScreenAndComesBackToTheAlbum) {
    clear(5);
    AlbumScene* album = open();
    eng::Scene* albumScene = harness.scene();
    ASSERT_TRUE(harness.tap(endingButton(5)));
    EXPECT_EQ(sounds(), 1);
    // The flags the story reads (and clears) were written before it was built.
    harness.step();
    auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    pastFade(1.0);
    auto* story = runningLayer<StoryScene>();
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(story->isAlbum());
    EXPECT_EQ(story->getCurrentImage(), "level5_end_1.png");
    // The defaults differ from what is expected: a key that was never written would read true here
    // and -1 below, so both checks prove that a value was stored.
    EXPECT_FALSE(store()->getBoolForKey("isAlbum", true));
    EXPECT_EQ(store()->getIntegerForKey("level", -1), 0);

    harness.tap(eng::Vec2(160, winHeight() * 3 / 4));
    harness.advance(0.6);
    harness.tap(eng::Vec2(160, winHeight() * 3 / 4));   // past the last page
    harness.step();
    // These are the same scene and layer as before the replay, so the album was kept under the
    // story and not built anew.
    EXPECT_EQ(harness.scene(), albumScene);
    EXPECT_EQ(runningLayer<AlbumScene>(), album);
    EXPECT_EQ(resourceOf(endingButton(5)->getNormalImage()), "button_ending5.png");
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
}

TEST_P(AlbumTest, TheBackButtonBouncesThenPopsTheAlbum) {
    open();
    ASSERT_TRUE(tapBack());
    EXPECT_EQ(sounds(), 1);
    harness.tapWhere(endingButton(3));   // the blocker takes it
    EXPECT_EQ(harness.find({-1, AlbumScene::kTagBackground, AlbumScene::kTagPopup}), nullptr);
    // 0.25 s after the tap the album is still up; at 0.35 s the screen under it is running again.
    harness.advance(0.25);
    EXPECT_NE(runningLayer<AlbumScene>(), nullptr);
    harness.advance(0.1);
    EXPECT_EQ(harness.scene(), pusher);
}

TEST_P(AlbumTest, TheTutorialDropsInOnceTenthOfASecondAfterTheFirstVisit) {
    Util::setUserDefaultInt(keys::kTutorial25, 0);
    AlbumScene* album = open();
    EXPECT_EQ(messageWindowIn(album), nullptr);
    harness.advance(0.1);
    MessageLayer* window = messageWindowIn(album);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial25), 1);   // set when shown, not when read
    EXPECT_EQ(window->getLocalZOrder(), 4);
    EXPECT_NEAR(window->getPositionY(), winHeight() + window->getContentSize().height, 10);
    harness.advance(0.55);
    EXPECT_NEAR(window->getPositionY(), winHeight() / 2, 0.5);
    EXPECT_NEAR(window->getPositionX(), 160, 0.5);

    // A second visit with fresh scenes: the flag written by the first has to keep the window away,
    // well past the 0.1 s at which it would appear.
    harness.run(makeScreen());
    album = open();
    harness.advance(0.5);
    EXPECT_EQ(messageWindowIn(album), nullptr);
}

// The album's tutorial window: dropped in from above the screen to its middle, like every host's.
class AlbumWindowTest : public NeighboursTest {
protected:
    MessageLayer* tutorialWindow(AlbumScene* album) {
        for (eng::Node* child : album->getChildren()) {
            if (auto* window = dynamic_cast<MessageLayer*>(child)) return window;
        }
        return nullptr;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, AlbumWindowTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(AlbumWindowTest, TutorialWindowDropsFromAboveTheScreenToItsMiddle) {
    // The album runs as the only scene here, and the tutorial flag is not set to seen as AlbumTest
    // does, so the window is due after 0.1 s.
    harness.run(AlbumScene::createScene());
    auto* album = runningLayer<AlbumScene>();
    ASSERT_NE(album, nullptr);
    harness.advance(0.12);
    MessageLayer* window = tutorialWindow(album);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getLocalZOrder(), AlbumScene::kZTutorial);
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const eng::Size size = window->getContentSize();
    ASSERT_GT(size.height, 0);
    EXPECT_FLOAT_EQ(window->getPositionX(), visible.width / 2);
    // Half the height is taken off because the position is the window's middle; what is compared
    // is its lower edge.
    EXPECT_GE(window->getPositionY() - size.height / 2, visible.height);   // starts wholly above the screen

    harness.advance(0.6);
    EXPECT_NEAR(window->getPositionY(), visible.height / 2, 0.01);
    const eng::Rect box = window->getBoundingBox();
    EXPECT_GE(box.getMinX(), 0);
    EXPECT_LE(box.getMaxX(), visible.width);
    EXPECT_GE(box.getMinY(), 0);
    EXPECT_LE(box.getMaxY(), visible.height);

    // Its lines can be tapped through, then the album's return button works again.
    for (int i = 0; i < 4 && tutorialWindow(album); ++i) {
        // The limit of four rounds keeps the loop finite if the window never closes, and the check
        // after it then fails.
        harness.advance(0.8);
        harness.tap(eng::Vec2(visible.width / 2, visible.height / 2));
    }
    harness.advance(0.6);
    EXPECT_EQ(tutorialWindow(album), nullptr);
}

} // namespace

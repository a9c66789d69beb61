// The navigation bar on both screen heights: placement, art, highlight, badges, refusals and the
// screen changes at the end of the double press bounce.
#include <string>
#include <vector>

#include "ActionInterval.h"
#include "BarsTestSupport.h"
#include "casino/CasinoScene.h"
#include "kit/FooterMenuLayer.h"
#include "core/UtilKeys.h"
#include "kit/HeaderMenuLayer.h"
#include "cabaret/KyabaScene.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "home/RoomScene.h"
#include "Sprite.h"
#include "core/UtilKeys.h"
#include "home/WorkScene.h"

using bars_test::BarsTest;
using bars_test::kFooterTag;
using bars_test::kHostTag;
using testing_support::Harness;

namespace {

// Checks a navigation bar by building it on a throwaway screen, tapping it and reading back the
// node tree, the stored scene id and the recorded sounds. showFooter() stores the scene id first,
// then builds the bar and runs the scene, and the helpers look nodes up by tag in that running
// scene. A test that needs other saved state therefore sets it and builds the bar again. The
// position in this array is the button index used throughout: 0 casino, 1 kyaba, 2 work, 3 home.
const int kItemTags[] = {FooterMenuLayer::kTagCasino, FooterMenuLayer::kTagKyaba, FooterMenuLayer::kTagWork,
                         FooterMenuLayer::kTagHome};
const eng::Color3B kHighlight(255, 255, 135);

// Runs on the screen height given by the test parameter. Lookups go through the running scene, so
// button(), highlighted() and badged() need a showFooter() call first.
class FooterTest : public BarsTest {
protected:
    // Replaces the running screen with a new one that holds a fresh bar. The scene id goes in
    // before the bar is created because the bar's highlight and badges depend on it; setMenu()
    // gets 4 whatever the id, and the highlight tests still see the id decide.
    FooterMenuLayer* showFooter(int sceneId) {
        Util::setCurrentScene(sceneId);
        eng::Scene* scene = makeScreen();
        FooterMenuLayer* made = FooterMenuLayer::create();
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_NE(made, nullptr);
        made->setMenu(4);
        host->addChild(made, 10, kFooterTag);
        harness.run(scene);
        footer = made;
        return made;
    }
    // Walks host, bar, menu and item by tag. The lookup is made anew on each call, so it finds the
    // buttons of the latest bar and not those of a replaced one.
    eng::MenuItemSprite* button(int index) {
        return harness.findAs<eng::MenuItemSprite>({kHostTag, kFooterTag, FooterMenuLayer::kTagMenu, kItemTags[index]});
    }
    bool highlighted(int index) { return button(index)->getNormalImage()->getColor() == kHighlight; }
    // Counts children of the normal image, where the badge hangs. The count must be exactly 1, so
    // a badge added twice would read as no badge.
    bool badged(int index) { return button(index)->getNormalImage()->getChildrenCount() == 1; }
    // Totals the button sound over the whole test so far, not since the last tap. After one
    // accepted tap the count stays 1, which is how a refused second tap is shown.
    int sounds() {
        int n = 0;
        for (const auto& call : audio->calls()) n += call.name == "playEffect" && call.file == "infl.mp3";
        return n;
    }
    // The layer class of the running scene's first child.
    template <typename T>
    bool running() {
        // The cast also accepts derived classes, so running<eng::Layer>() is true for more than
        // the plain host layer; a test that needs the host itself compares the pointer too.
        eng::Scene* scene = harness.scene();
        return scene && !scene->getChildren().empty() && dynamic_cast<T*>(scene->getChildren()[0]) != nullptr;
    }

    // The bar made by the latest showFooter(). The node tree keeps it alive, so the pointer is
    // good just while that screen exists.
    FooterMenuLayer* footer = nullptr;
};

// Every TEST_P here runs once per height. Where the expected values differ, the tests tell the
// tall screen by winHeight() > 480.
INSTANTIATE_TEST_SUITE_P(BothHeights, FooterTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(FooterTest, DumpShowsTheBarOnTheBottomOrSixtyPointsUp) {
    showFooter(7);
    const std::string dump = harness.dump();
    // The bar is 55 points high, so its centre is at 27.5 when it rests on the bottom, and at 27.5
    // + 60 = 87.5 on the tall screen.
    const std::string y = winHeight() > 480 ? "87.5" : "27.5";
    EXPECT_NE(dump.find("  FooterMenuLayer tag=101 z=10 pos=(160," + y + ") size=(320,55)"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("    Menu tag=1 z=0 pos=(160,27.5)"), std::string::npos) << dump;
    for (const char* art : {"button_main1_2.png", "button_main2_2.png", "button_main4_2.png", "button_main5_2.png"}) {
        EXPECT_NE(dump.find(std::string("frame=\"") + art + "\""), std::string::npos) << art;
    }
    // Four 75-point buttons, 5 points apart, centred on the menu.
    float expected[] = {-120, -40, 40, 120};
    // The pitch is 75 + 5 = 80 points and the row is 4 x 75 + 3 x 5 = 315 wide, so the first
    // centre is -157.5 + 37.5 = -120.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(button(i)->getPositionX(), expected[i]) << i;
        EXPECT_FLOAT_EQ(button(i)->getPositionY(), 0) << i;
        EXPECT_EQ(dynamic_cast<eng::Sprite*>(button(i)->getSelectedImage())->getColor(), eng::Color3B(100, 100, 100));
    }
    // The items sit at height 0 in a menu placed at the bar's own middle, so a button's centre on
    // the screen equals the bar's centre.
    EXPECT_EQ(Harness::centreOf(button(0)).y, winHeight() > 480 ? 87.5f : 27.5f);
}

TEST_P(FooterTest, ArtFollowsTheLevel) {
    // Pairs of level and art number. Levels outside 1 to 10, here 0 and 11, fall back to art 2.
    const int art[][2] = {{1, 3}, {2, 3}, {4, 2}, {7, 4}, {10, 1}, {0, 2}, {11, 2}};
    for (const auto& a : art) {
        Util::setLevel(a[0]);
        showFooter(7);
        auto* image = dynamic_cast<eng::Sprite*>(button(3)->getNormalImage());
        EXPECT_EQ(image->getResourceName(), "button_main5_" + std::to_string(a[1]) + ".png") << a[0];
    }
}

TEST_P(FooterTest, TheCurrentScreensButtonIsHighlightedAndRefuses) {
    struct Case {
        int id;
        // With -1 the comparison i == highlightedIndex is false for all four buttons, so the same
        // loop also checks the screens without a highlight.
        int highlightedIndex;   // -1 none
    } cases[] = {{4, 0}, {5, 0}, {6, 0}, {3, 1}, {8, 2}, {1, 3}, {7, -1}, {10, -1}};
    for (const auto& c : cases) {
        showFooter(c.id);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(highlighted(i), i == c.highlightedIndex) << c.id << " " << i;
            EXPECT_EQ(button(i)->getSelectedImage()->getColor() == kHighlight, i == c.highlightedIndex);
        }
        if (c.highlightedIndex >= 0) {
            ASSERT_TRUE(harness.tap(button(c.highlightedIndex)));
            // Waits past the 0.6 s bounce, so a screen change that was merely delayed would show
            // up in the checks below.
            harness.advance(0.7);
            EXPECT_EQ(Util::getCurrentScene(), c.id);
            EXPECT_EQ(sounds(), 0);
            EXPECT_EQ(harness.scene()->getChildByTag(kHostTag), host);
        }
    }
}

TEST_P(FooterTest, CasinoBadgeForWaitingTicketsOrScratchStock) {
    showFooter(7);
    EXPECT_FALSE(badged(0));
    // Writes the ticket straight into the game's database. The bar is then built again, as the
    // badge is checked on a new bar and not on the one already shown.
    bars_test::runSql(harness.writablePath() + "/app.db",
                      "INSERT INTO user_kuji (kuji_no,buy_date,status) VALUES(123456,20240309,0)");
    showFooter(7);
    ASSERT_TRUE(badged(0));
    auto* badge = dynamic_cast<eng::Sprite*>(button(0)->getNormalImage()->getChildren()[0]);
    EXPECT_EQ(badge->getResourceName(), "budge.png");
    // The badge's centre is 5 points in from the right and top edges: 75 - 5 = 70 and 55 - 5 = 50.
    EXPECT_EQ(badge->getPosition(), eng::Vec2(70, 50));   // 75 x 55 button, 20 x 20 badge
    // The pressed image carries its own badge, so the badge does not vanish while a finger is
    // down.
    EXPECT_EQ(button(0)->getSelectedImage()->getChildrenCount(), 1u);
    // Highlighted: no badge.
    showFooter(5);
    EXPECT_FALSE(badged(0));

    // Removes the ticket first, so the scratch stock alone has to bring the badge back.
    bars_test::runSql(harness.writablePath() + "/app.db", "DELETE FROM user_kuji");
    Util::setScratchRemainNum(1);
    showFooter(7);
    EXPECT_TRUE(badged(0));
    EXPECT_FALSE(badged(1));
    EXPECT_FALSE(badged(3));
}

TEST_P(FooterTest, WorkBadgeOnlyForAFinishedJobOutsideForcedWorkAndTimeErrors) {
    showFooter(4);
    EXPECT_FALSE(badged(2));   // no job
    Util::setCurrentWorkNo(2);
    Util::setWorkEndTime(60);
    showFooter(4);
    EXPECT_FALSE(badged(2));   // still running
    Util::setWorkEndTime(-1);
    showFooter(4);
    EXPECT_TRUE(badged(2));
    Util::setForceWork(true);
    showFooter(4);
    EXPECT_FALSE(badged(2));
    // Forced work is switched off before the time error is switched on, so each condition is shown
    // to hide the badge by itself.
    Util::setForceWork(false);
    Util::setTimeError(true);
    showFooter(4);
    EXPECT_FALSE(badged(2));
    Util::setTimeError(false);
    showFooter(8);
    EXPECT_FALSE(badged(2));   // highlighted
}

TEST_P(FooterTest, RepaymentDayRefusesEveryButton) {
    showFooter(10);
    EXPECT_FALSE(footer->isMove());
    // The taps do land on the buttons, which is what ASSERT_TRUE checks; the refusal shows in the
    // unchanged id, the silence and the absent blocker.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(harness.tap(button(i)));
    harness.advance(0.8);
    EXPECT_EQ(Util::getCurrentScene(), 10);
    EXPECT_EQ(sounds(), 0);
    for (eng::Node* child : footer->getChildren()) EXPECT_EQ(dynamic_cast<ModalLayer*>(child), nullptr);
}

TEST_P(FooterTest, TutorialGateLetsOnlyItsButtonAct) {
    // The gate number is neither the button index nor the scene id: 4 lets through the button at
    // index 1, which leads to scene 3.
    Util::setOnlyButton(4);
    showFooter(7);
    for (int i : {0, 2, 3}) ASSERT_TRUE(harness.tap(button(i)));
    harness.advance(0.8);
    EXPECT_EQ(Util::getCurrentScene(), 7);
    EXPECT_EQ(sounds(), 0);
    ASSERT_TRUE(harness.tap(button(1)));
    // The id changes at the tap itself, while the screen follows after the bounce. Code that runs
    // in between already sees the new id.
    EXPECT_EQ(Util::getCurrentScene(), 3);
    harness.advance(0.7);
    EXPECT_TRUE(running<KyabaScene>());
}

TEST_P(FooterTest, WorkButtonStoresTheIdDisarmsBlocksAndMovesAfterTheDoubleBounce) {
    Util::setCurrentUseItemNo(201);
    showFooter(4);
    ASSERT_TRUE(harness.tap(button(2)));
    EXPECT_EQ(Util::getCurrentScene(), 8);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    EXPECT_EQ(sounds(), 1);
    ModalLayer* blocker = nullptr;
    for (eng::Node* child : footer->getChildren()) {
        if (auto* m = dynamic_cast<ModalLayer*>(child)) blocker = m;
    }
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->getBackdrop()->getOpacity(), 0);
    EXPECT_EQ(blocker->getLocalZOrder(), 999);

    // A second tap during the effect does nothing.
    harness.advance(0.1);
    // The invisible blocker now covers the bar, so this touch is sent to the button's place and
    // must change neither the id nor the sound count.
    harness.tapWhere(button(3));
    EXPECT_EQ(Util::getCurrentScene(), 8);
    EXPECT_EQ(sounds(), 1);
    EXPECT_GT(button(2)->getScale(), 1.0f);
    // 0.1 + 0.4 = 0.5 s, still inside the 0.6 s bounce, so the old host must be in place. The next
    // step reaches 0.65 s.
    harness.advance(0.4);   // 0.5 s
    EXPECT_TRUE(running<eng::Layer>());
    EXPECT_EQ(harness.scene()->getChildByTag(kHostTag), host);
    harness.advance(0.15);
    // The new screen replaces the old one directly, without a fade that would still be running
    // here.
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
    EXPECT_TRUE(running<WorkScene>());
    EXPECT_EQ(Util::getCurrentScene(), 8);
}

TEST_P(FooterTest, EachButtonOpensItsScreen) {
    // The hub's tutorial steps are done (an open step would gate the other buttons).
    Util::setUserDefaultInt(keys::kTutorial2, 1);
    Util::setUserDefaultInt(keys::kTutorial10, 1);
    // Scene 7 highlights no button, so none of the four refuses as the current screen's own.
    showFooter(7);
    ASSERT_TRUE(harness.tap(button(0)));
    harness.advance(0.65);
    EXPECT_TRUE(running<CasinoScene>());
    EXPECT_EQ(Util::getCurrentScene(), 4);

    // The home screen shows no tutorial step (whose button gate would hold the next tap).
    Util::setUserDefaultInt(keys::kTutorial1, 1);
    Util::setUserDefaultInt(keys::kTutorial15, 1);
    showFooter(7);
    ASSERT_TRUE(harness.tap(button(3)));
    harness.advance(0.65);
    EXPECT_TRUE(running<RoomScene>());
    EXPECT_EQ(Util::getCurrentScene(), 1);

    showFooter(1);
    ASSERT_TRUE(harness.tap(button(1)));
    harness.advance(0.65);
    EXPECT_TRUE(running<KyabaScene>());
    EXPECT_EQ(Util::getCurrentScene(), 3);
}

TEST_P(FooterTest, ScaleActionBouncesTwiceInSixTenths) {
    eng::ActionInterval* action = FooterMenuLayer::createScaleAction();
    ASSERT_NE(action, nullptr);
    // The other tests' waits rest on this length: 0.5 and 0.55 s fall before the end, 0.65 s and
    // more after it.
    EXPECT_FLOAT_EQ(action->getDuration(), 0.6f);
}

} // namespace

namespace {

// A status bar and a navigation bar over one test screen, as the main screens build them.
TEST_P(FooterTest, StatusBarAndNavigationBarOverATestScreen) {
    Util::setCurrentScene(7);
    Util::setActionCount(3);
    eng::Scene* scene = makeScreen();
    HeaderMenuLayer* header = HeaderMenuLayer::create();
    ASSERT_NE(header, nullptr);
    header->setMenu(false);
    host->addChild(header, 10, bars_test::kBarTag);
    FooterMenuLayer* nav = FooterMenuLayer::create();
    ASSERT_NE(nav, nullptr);
    nav->setMenu(7);
    host->addChild(nav, 10, kFooterTag);
    harness.run(scene);

    const std::string dump = harness.dump();
    // A whole number, so that std::to_string gives 480 or 568 without decimals, as the dump prints
    // it.
    const int h = static_cast<int>(winHeight());
    const std::vector<std::string> lines = {
        "  Layer tag=500 z=0 pos=(0,0) size=(320," + std::to_string(h) + ")",
        "    HeaderMenuLayer tag=100 z=10 pos=(160," + std::to_string(h - 40) + ") size=(320,60)",
        "      Sprite tag=8 z=3 pos=(30,30) size=(60,50)",
        "        Label tag=2 z=4 pos=(30,25)",
        "text=\"4天\"",
        "      Sprite tag=6 z=3 pos=(129,30) size=(134,60)",
        "text=\"25000元/7天\"",
        "text=\"50,000元\"",
        "text=\"15,000元\"",
        "      Label tag=9 z=4",
        "text=\"1\"",
        "      Menu z=5 pos=(267,22.5)",
        "    FooterMenuLayer tag=101 z=10 pos=(160," + std::string(h > 480 ? "87.5" : "27.5") + ") size=(320,55)",
        "      Menu tag=1 z=0 pos=(160,27.5)",
        "        MenuItemSprite tag=11 z=0 pos=(-120,0) size=(75,55)",
        "        MenuItemSprite tag=14 z=0 pos=(120,0) size=(75,55)",
    };
    // Keeps the search moving forward: a fragment must stand at or after the start of the one
    // before it. This checks the order of the nodes as well as their presence, and lets two
    // fragments share one dump line.
    size_t at = 0;
    for (const auto& line : lines) {
        size_t found = dump.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << dump;
        at = found;
    }
    ::testing::Test::RecordProperty("dump", dump);
}

} // namespace

// The status popup: its values, the level marker, the album button before and after a first clear,
// the pushes of its buttons and the current-scene id it restores.
#include "LayoutCheck.h"
#include "Menu.h"
#include "Scale9Sprite.h"
#include "FileUtils.h"
#include "SpriteFrameCache.h"
#include "TempDir.h"
#include "start/OtherScene.h"
#include "start/SettingLayer.h"
#include "core/UtilKeys.h"
#include "test_app_fixture.h"

using app_test::AppScreenTest;
using app_test::hasLabel;
using app_test::itemWithFrame;
using app_test::screenOf;
using eng::Director;

namespace {

// Opens the status popup on an empty scene and checks its labels, level marker, layout, buttons
// and the current-scene id it sets and gives back. prepare() builds the scene, a test then stores
// the player values it needs, and openPopup() creates the layer and lets it settle, so values are
// set before the popup is opened. Scene changes take effect with a harness step, which is why
// pushes and pops are followed by one before the stack is looked at.
class SettingTest : public AppScreenTest {
protected:
    // The preparation is a method of its own because the layout test repeats it after starting at
    // another screen size.
    void SetUp() override {
        AppScreenTest::SetUp();
        prepare();
    }
    // The shared sheets, a player and an empty screen to open the popup on.
    void prepare() {
        // The sheets must be loaded before a popup is created, since its pictures are found by
        // frame name.
        Util::loadSpriteFrame({"pre_parts.plist", "parts1.plist"});
        makePlayer();
        host = eng::Scene::create();
        harness().run(host);
    }
    // Opened the way the status bar does it: in the middle of the visible area, at z 999.
    SettingLayer* openPopup() {
        // create() gives null when the panel picture is missing, and this helper uses the result
        // unchecked. Tests for that case call create() themselves.
        SettingLayer* layer = SettingLayer::create();
        eng::Size visible = Director::getInstance()->getVisibleSize();
        layer->setPosition(visible.width / 2, visible.height / 2);
        host->addChild(layer, 999);
        // Lets the opening finish, so that positions are read and buttons tapped with the popup at
        // rest.
        harness().advance(0.6);
        return layer;
    }
    // Null when the layer has no modal child, so callers assert on the result before using it.
    eng::Node* panel(SettingLayer* layer) {
        eng::Node* modal = layer->getChildByTag(SettingLayer::kTagModal);
        return modal ? modal->getChildByTag(SettingLayer::kTagPanel) : nullptr;
    }
    eng::Scene* host = nullptr;
};

TEST_F(SettingTest, ShowsLevelStreakTotalAndClears) {
    // The four values all differ, so a line that shows the wrong one fails. The total also proves
    // the grouping: 1234567 must read 1,234,567.
    Util::setLevel(3);
    Util::setRenzokuHensai(4);
    Util::setTotalReturnMoney(1234567);
    Util::setClearCount(2);
    SettingLayer* layer = openPopup();
    eng::Node* p = panel(layer);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(hasLabel(p, "狀態"));
    EXPECT_TRUE(hasLabel(p, "等級3：" + Util::getLifeLevelName(3)));
    EXPECT_TRUE(hasLabel(p, "連續成功還債　4次"));
    EXPECT_TRUE(hasLabel(p, "至今已經還了　1,234,567元"));
    EXPECT_TRUE(hasLabel(p, "還清債務　2次"));
    eng::Size win = Director::getInstance()->getWinSize();
    // The panel stands 30 below the middle: in a window 568 high its y would be 284 - 30 = 254.
    EXPECT_NEAR(p->getPositionY(), win.height / 2 - 30, 0.01);
}

TEST_F(SettingTest, LevelMarkerClimbsOneMarkerPerLevel) {
    // Takes both ends of the scale, where an error of one step would push the marker off it.
    for (int level : {1, 10}) {
        Util::setLevel(level);
        SettingLayer* layer = openPopup();
        eng::Sprite* marker = nullptr;
        eng::Node* p = panel(layer);
        ASSERT_NE(p, nullptr);
        for (eng::Node* child : p->getChildren()) {
            auto* scale = dynamic_cast<eng::Sprite*>(child);
            if (!scale || scale->getResourceName() != "statuskalevel.png") continue;
            // Calling front() on an empty list is undefined, so a scale without its marker has to
            // stop the test here.
            ASSERT_FALSE(scale->getChildren().empty());
            marker = dynamic_cast<eng::Sprite*>(scale->getChildren().front());
        }
        ASSERT_NE(marker, nullptr);
        const float mh = marker->getContentSize().height;
        // The marker's y is its middle, hence the half height. With a marker 20 high, level 1
        // gives 10 and level 10 gives 10 + 9 * 20 = 190.
        EXPECT_FLOAT_EQ(marker->getPositionY(), mh / 2 + (level - 1) * mh) << level;
        // Removed so that the popup of the next round does not open over this one.
        layer->removeFromParent();
    }
}

// On both screens the panel, its title bar, its close button and all it says lie inside the screen,
// its texts and buttons inside the panel and clear of each other and of the level scale.
TEST_F(SettingTest, EverythingOnThePopupFitsTheScreenApart) {
    for (float height : {1136.0f, 960.0f}) {
        start(640, height);
        prepare();
        // Level 10 puts the marker at its highest place and the ten-digit total makes a long line,
        // still within a signed 32-bit integer, whose limit is 2,147,483,647.
        Util::setLevel(10);
        Util::setTotalReturnMoney(2000000000);
        SettingLayer* layer = openPopup();
        eng::Node* p = panel(layer);
        ASSERT_NE(p, nullptr);
        const eng::Rect panelBox = layout_check::worldBox(p);
        EXPECT_TRUE(layout_check::inside(panelBox, layout_check::screen())) << height << layout_check::describe(panelBox);
        std::vector<layout_check::Piece> all = layout_check::pieces(p);
        ASSERT_EQ(all.size(), 9u) << height;   // title, four lines, three buttons, close; and the scale:
        // The level scale is not among the pieces found above, so it is added by hand to take part
        // in the overlap check.
        for (eng::Node* child : p->getChildren()) {
            if (auto* sprite = dynamic_cast<eng::Sprite*>(child); sprite && sprite->getResourceName() == "statuskalevel.png")
                all.push_back({"level scale", layout_check::worldBox(sprite), sprite});
            // The title bar is held against the screen only and is left out of the list, so the
            // title lying on it does not count as an overlap.
            if (auto* bar = dynamic_cast<eng::Scale9Sprite*>(child); bar && bar->getResourceName() == "titlebar.png") {
                EXPECT_TRUE(layout_check::inside(layout_check::worldBox(bar), layout_check::screen())) << height;
            }
        }
        // Nine pieces and exactly one scale; a scale that was not found would otherwise leave the
        // overlap check with nothing to compare against.
        ASSERT_EQ(all.size(), 10u);
        for (const auto& piece : all) {
            EXPECT_TRUE(layout_check::inside(piece.box, layout_check::screen()))
                << height << " " << piece.what << layout_check::describe(piece.box);
            // The close button and the title may reach over the panel's edge, so they are checked
            // against the screen alone. A label is named by its text in quotes, a button by its
            // picture.
            const bool onTheEdge = piece.what == "button close.png" || piece.what == "\"狀態\"";
            if (!onTheEdge) {
                EXPECT_TRUE(layout_check::inside(piece.box, panelBox))
                    << height << " " << piece.what << layout_check::describe(piece.box);
            }
        }
        EXPECT_EQ(layout_check::overlaps(all), "") << height;
    }
}

// Back on the popup from a sub-screen, its buttons act again.
TEST_F(SettingTest, IdIsElevenWhileOpenAndRestoredOnClose) {
    // An id unlike the popup's own, so that giving it back can be told from leaving it alone.
    Util::setCurrentScene(scene_id::kRoom);
    SettingLayer* layer = openPopup();
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kStatus);

    // All three taps come before the next step, so the last two fall in the gap between asking for
    // the new screen and its appearance.
    ASSERT_TRUE(harness().tap(itemWithFrame(layer, "button_status1.png")));   // the item catalogue
    // Further taps before it is up act no more: no second screen, no close.
    ASSERT_TRUE(harness().tap(itemWithFrame(layer, "button_status2.png")));
    ASSERT_TRUE(harness().tap(itemWithFrame(layer, "close.png")));
    harness().step();
    // Two scenes are the host and one pushed screen; a second push would make three. The id
    // checked next shows that the close tap did not act either, as it would have restored the
    // room's id.
    EXPECT_EQ(Director::getInstance()->getSceneCount(), 2u);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kStatus);
    Director::getInstance()->popScene();
    harness().step();
    EXPECT_EQ(harness().scene(), host);

    audio->clear();
    ASSERT_TRUE(harness().tap(itemWithFrame(layer, "close.png")));
    // The id is given back at the tap, while the popup itself needs the time below to go.
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kRoom);
    EXPECT_EQ(audio->callsNamed("playEffect").size(), 1u);
    harness().advance(0.6);
    EXPECT_EQ(screenOf<SettingLayer>(host), nullptr);
}

TEST_F(SettingTest, TapsBelowThePopupDoNothing) {
    int taps = 0;
    // The button stands at a lower z than the popup's 999, so a touch at its place must be stopped
    // by the popup.
    auto* below = eng::MenuItemSprite::create(eng::Sprite::createWithSpriteFrameName("button1.png"), nullptr,
                                              [&](eng::Ref*) { ++taps; });
    eng::Menu* menu = eng::Menu::create({below});
    menu->setPosition(40, 40);
    host->addChild(menu);
    openPopup();
    // Taps the spot where the button stands, whatever lies over it, which is what a finger would
    // do.
    harness().tapWhere(below);
    EXPECT_EQ(taps, 0);
}

TEST_F(SettingTest, AlbumLooksDisabledAndDoesNothingBeforeTheFirstClear) {
    SettingLayer* layer = openPopup();
    eng::MenuItemSprite* album = itemWithFrame(layer, "button_status3.png");
    ASSERT_NE(album, nullptr);
    // No clear level has been set, so the picture is darkened to 100 of 255 in each colour and
    // carries no badge as a child.
    EXPECT_EQ(album->getNormalImage()->getColor(), eng::Color3B(100, 100, 100));
    EXPECT_TRUE(album->getNormalImage()->getChildren().empty());
    audio->clear();
    // The button is dark but still there, so the tap has to be ignored without a screen or a
    // click.
    harness().tap(album);
    harness().step();
    EXPECT_EQ(Director::getInstance()->getSceneCount(), 1u);
    EXPECT_TRUE(audio->callsNamed("playEffect").empty());
}

TEST_F(SettingTest, AlbumAfterAClearShowsTheBadgeUntilSeenAndOpens) {
    Util::setClearLevel(1);
    SettingLayer* layer = openPopup();
    eng::MenuItemSprite* album = itemWithFrame(layer, "button_status3.png");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->getNormalImage()->getColor(), eng::Color3B::WHITE);
    ASSERT_EQ(album->getNormalImage()->getChildren().size(), 1u);
    // The badge sits on both pictures, so it does not vanish while the button is held down.
    EXPECT_EQ(album->getSelectedImage()->getChildren().size(), 1u);
    harness().tap(album);
    harness().step();
    EXPECT_EQ(Director::getInstance()->getSceneCount(), 2u);
    Director::getInstance()->popScene();
    harness().step();
    // The first popup goes before the second is opened, so just one stands on the host.
    layer->removeFromParent();

    // This key marks the album as seen. It is set before a new popup is created, and that one must
    // come without the badge.
    Util::setUserDefaultInt("tutorial25", 1);
    SettingLayer* again = openPopup();
    album = itemWithFrame(again, "button_status3.png");
    ASSERT_NE(album, nullptr);
    EXPECT_TRUE(album->getNormalImage()->getChildren().empty());
}

TEST_F(SettingTest, OtherSettingsArePushedAndGiveBackElevenOnReturn) {
    // Three ids are nested here: the room, the popup and the pushed screen. The return gives back
    // the popup's id, not the room's, since the popup is still open on the host.
    Util::setCurrentScene(scene_id::kRoom);
    SettingLayer* layer = openPopup();
    ASSERT_TRUE(harness().tap(itemWithFrame(layer, "button_status2.png")));
    harness().step();
    auto* other = screenOf<OtherScene>(harness().scene());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kBuyOrSettings);
    ASSERT_TRUE(harness().tap(itemWithFrame(other, "button_return.png")));
    harness().advance(0.4);
    EXPECT_EQ(harness().scene(), host);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kStatus);
    EXPECT_NE(screenOf<SettingLayer>(host), nullptr);
}

// Without its panel picture the popup would be a blocker without a close button: it does not open.
TEST_F(SettingTest, WithoutItsPanelPictureThePopupDoesNotOpen) {
    Util::setCurrentScene(scene_id::kRoom);
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("popup.png");
    EXPECT_EQ(SettingLayer::create(), nullptr);
    // A failed creation must leave the id alone: with no popup to close, nothing would put the
    // room's id back.
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kRoom);
    EXPECT_TRUE(logs.contains("popup.png"));
}

// A screen whose init fails is not pushed: the popup stays, usable, on the screen below.
TEST_F(SettingTest, OtherSettingsThatCannotBeBuiltAreNotPushed) {
    SettingLayer* layer = openPopup();
    testing_support::TempDir empty;
    // The root changes after the popup is built, so the popup has its pictures and only the screen
    // it tries to open fails.
    eng::FileUtils::getInstance()->setResourceRoot(empty.path());   // no "itembg.png"
    ASSERT_TRUE(harness().tap(itemWithFrame(layer, "button_status2.png")));
    harness().advance(0.2);
    EXPECT_EQ(harness().scene(), host);
    EXPECT_EQ(Director::getInstance()->getSceneCount(), 1u);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kStatus);
    EXPECT_TRUE(logs.contains("OtherScene"));
    // The popup ignores taps once a screen is on its way; after a push that failed it must take
    // them again, or it could not be closed.
    ASSERT_TRUE(harness().tap(itemWithFrame(layer, "close.png")));
    harness().advance(0.6);
    EXPECT_EQ(screenOf<SettingLayer>(host), nullptr);
}

} // namespace

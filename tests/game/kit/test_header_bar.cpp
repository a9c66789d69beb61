// The status bar on both screen heights: layout and texts, the 0.5 s refresh, the repayment-day
// trigger with the collectors' timings and the fade home, music, the shop button, the money effect
// and the exit popup on the back key.
#include <climits>
#include <string>
#include <vector>

#include "core/AppPlatform.h"
#include "BarsTestSupport.h"
#include "LayoutCheck.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ScreenKit.h"
#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "home/RoomScene.h"
#include "Scale9Sprite.h"
#include "shop/ShopScene.h"
#include "Sprite.h"
#include "Transition.h"
#include "core/UtilKeys.h"

#include "start/SettingLayer.h"

using bars_test::BarsTest;
using bars_test::kBarTag;
using bars_test::kHostTag;
using testing_support::Harness;

namespace bars_test {

// A menu item somewhere below root whose normal image shows the frame.
inline eng::MenuItemSprite* findButton(eng::Node* root, const std::string& frame) {
    // A missing root gives a null result, so a lookup can be passed on without a check in between.
    if (!root) return nullptr;
    // The root itself is tried before its children, so the search also works when the root is the
    // button. The search goes depth first and returns the first match.
    if (auto* item = dynamic_cast<eng::MenuItemSprite*>(root)) {
        // The normal image may be some other node than a sprite; the cast then gives null and the
        // item is passed over, though its children are still searched.
        auto* image = dynamic_cast<eng::Sprite*>(item->getNormalImage());
        if (image && image->getResourceName() == frame) return item;
    }
    for (eng::Node* child : root->getChildren()) {
        if (auto* found = findButton(child, frame)) return found;
    }
    return nullptr;
}

// Looks at direct children alone and keeps their order. The exit popup tests rely on that order to
// take the later popup as element 1.
inline std::vector<eng::Node*> childrenTagged(eng::Node* parent, int tag) {
    std::vector<eng::Node*> out;
    for (eng::Node* child : parent->getChildren()) {
        if (child->getTag() == tag) out.push_back(child);
    }
    return out;
}

// Builds the bar on a test screen at both heights and reads its labels by tag path. Those readers
// look in the running scene, so showBar() has to come first.
class HeaderTest : public BarsTest {
protected:
    // Puts a new screen with a new bar in place of the running one. A bar pointer from an earlier
    // call belongs to a replaced screen, which is why the tests that build several bars take the
    // returned pointer each time.
    HeaderMenuLayer* showBar(int sceneId, bool withMenu = true) {
        Util::setCurrentScene(sceneId);
        eng::Scene* scene = makeScreen();
        HeaderMenuLayer* bar = HeaderMenuLayer::create();
        EXPECT_NE(bar, nullptr);
        // Without this call the bar shows its texts but not the shop and status buttons, as on the
        // purchase screen.
        if (withMenu) bar->setMenu(false);
        host->addChild(bar, 10, kBarTag);
        harness.run(scene);
        return bar;
    }
    // Tag 8 is the day panel and tag 6 the money panel; inside the latter 5 is the cash, 4 the
    // debt and 3 the instalment. The wing count, tag 9, hangs on the bar itself.
    std::string dayText() const { return Harness::labelText(harness.find({kHostTag, kBarTag, 8, 2})); }
    std::string cashText() const { return Harness::labelText(harness.find({kHostTag, kBarTag, 6, 5})); }
    std::string debtText() const { return Harness::labelText(harness.find({kHostTag, kBarTag, 6, 4})); }
    std::string instalmentText() const { return Harness::labelText(harness.find({kHostTag, kBarTag, 6, 3})); }
    std::string wingText() const { return Harness::labelText(harness.find({kHostTag, kBarTag, 9})); }
    // Counts over the whole test, so a refused tap shows as an unchanged total rather than as 0.
    int effectsPlayed() {
        int n = 0;
        for (const auto& call : audio->calls()) n += call.name == "playEffect" && call.file == "infl.mp3";
        return n;
    }
};

INSTANTIATE_TEST_SUITE_P(BothHeights, HeaderTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(HeaderTest, DumpShowsPositionsAndTexts) {
    showBar(4);
    const std::string dump = harness.dump();
    // The money panel is 60 points high: 30 + 10 = 40 points from the top edge to the bar's
    // centre.
    const std::string top = std::to_string(static_cast<int>(winHeight()) - 40);
    // Bar: full width, 1.2 x the day panel (50 points) high, its centre 10 points below the
    // money panel's half height from the top.
    EXPECT_NE(dump.find("  HeaderMenuLayer tag=100 z=10 pos=(160," + top + ") size=(320,60)"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("Scale9Sprite z=1 pos=(160,30) size=(320,72) visible=1 opacity=200 frame=\"menuuebg.png\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("Sprite tag=8 z=3 pos=(30,30) size=(60,50) visible=1 opacity=255 frame=\"contdown.png\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("Label tag=2 z=4 pos=(30,25)"), std::string::npos) << dump;
    // The countdown is 7 less the actions taken, and this screen starts with none taken.
    EXPECT_NE(dump.find("text=\"7天\""), std::string::npos);
    EXPECT_NE(dump.find("Sprite tag=6 z=3 pos=(129,30) size=(134,60) visible=1 opacity=255 frame=\"status_money.png\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("text=\"25000元/7天\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("text=\"50,000元\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("text=\"15,000元\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("Sprite z=4 pos=(80,36) size=(24,24) visible=1 opacity=255 frame=\"icon_gold.png\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("text=\"X\""), std::string::npos);
    EXPECT_NE(dump.find("Label tag=9 z=4"), std::string::npos);
    // The two buttons, centred at (bar width - button width - 3, button height / 2).
    EXPECT_NE(dump.find("Menu z=5 pos=(267,22.5)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("frame=\"button_other2_02.png\""), std::string::npos);
    EXPECT_NE(dump.find("frame=\"button_other1_02.png\""), std::string::npos);

    auto* day = harness.findAs<eng::Label>({kHostTag, kBarTag, 8, 2});
    ASSERT_NE(day, nullptr);
    EXPECT_FLOAT_EQ(day->getSystemFontSize(), 22);
    EXPECT_EQ(day->getSystemFontName(), "HiraKakuProN-W6");
    auto* cash = harness.findAs<eng::Label>({kHostTag, kBarTag, 6, 5});
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->getHorizontalAlignment(), eng::TextHAlignment::RIGHT);
    // The label is as wide as the money panel and right-aligned, so a longer sum grows to the
    // left.
    EXPECT_FLOAT_EQ(cash->getDimensions().width, 134);
    EXPECT_EQ(cash->getTextColor(), eng::Color4B(0, 0, 255, 255));
    EXPECT_EQ(wingText(), "1");
}

// One row: the level that sets the amount due, the debt that may cap it, and the text expected on
// the bar.
struct InstalmentCase {
    int level;
    int debt;
    const char* text;
};

TEST_P(HeaderTest, InstalmentIsTheSmallerOfTheMonthsDueAndTheDebt) {
    const InstalmentCase cases[] = {
        {1, 50000, "2500元/7天"},      {7, 1000000, "5萬元/7天"},  {10, 1000000, "15萬元/7天"},
        {5, 12000, "12000元/7天"},     {5, 0, "0萬元/7天"},        {9, 100000, "10萬元/7天"},
        {6, 1000000, "35000元/7天"},
    };
    // At level 5 the bar otherwise asks 25000, so a debt of 12000 gives 12000. Whole multiples of
    // 10000 are written in 萬: 50000 becomes 5萬 and 0 becomes 0萬, while 35000 stays in digits.
    for (const auto& c : cases) {
        // Level and debt are set before the bar is built, because the instalment is drawn once and
        // not refreshed later.
        Util::setLevel(c.level);
        Util::setSyakin(c.debt);
        showBar(4);
        EXPECT_EQ(instalmentText(), c.text) << c.level << " " << c.debt;
    }
}

// What the bar shows stays readable: its texts and the gold-wing icon inside the screen, apart from
// each other and from the shop and status buttons, with the buttons (the home screen) and without
// (the purchase screen), for small and large sums.
TEST_P(HeaderTest, TextsOverlapNeitherEachOtherNorTheButtons) {
    struct Case {
        int level, cash, debt, wings, actions;
        bool menu;
    };
    // The rows mix ordinary, very large and very small values. The last two have the same sums and
    // differ in the buttons alone.
    const Case cases[] = {
        {5, 15000, 50000, 1, 0, true},
        {10, 12345678, 99999999, 999, 6, true},
        {1, 0, 2500, 0, 3, true},
        {10, 12345678, 99999999, 999, 6, false},
    };
    for (const Case& c : cases) {
        Util::setLevel(c.level);
        Util::setMoney(c.cash);
        Util::setSyakin(c.debt);
        Util::setGoldWing(c.wings);
        Util::setActionCount(c.actions);
        HeaderMenuLayer* bar = showBar(4, c.menu);
        std::vector<std::pair<std::string, eng::Rect>> boxes;
        // The paths of the day, instalment, debt, cash and wing labels below the bar. The host and
        // bar tags are put in front of each to get a path from the scene.
        for (std::initializer_list<int> path : {std::initializer_list<int>{8, 2}, {6, 3}, {6, 4}, {6, 5}, {9}}) {
            std::vector<int> full = {kHostTag, kBarTag};
            full.insert(full.end(), path.begin(), path.end());
            auto* label = dynamic_cast<eng::Label*>(Harness::find(harness.scene(), full));
            ASSERT_NE(label, nullptr);
            boxes.push_back({label->getString(), layout_check::textBox(label)});
        }
        // The X and the wing icon are not looked up by tag but recognised by their text and
        // picture.
        for (eng::Node* child : bar->getChildren()) {
            if (auto* label = dynamic_cast<eng::Label*>(child); label && label->getString() == "X")
                boxes.push_back({"X", layout_check::textBox(label)});
            if (auto* icon = dynamic_cast<eng::Sprite*>(child); icon && icon->getResourceName() == "icon_gold.png")
                boxes.push_back({"icon", layout_check::worldBox(icon)});
        }
        // Five labels, the X and the icon. Without this count a missing node would just leave
        // fewer pairs to compare, and the test could still succeed.
        ASSERT_EQ(boxes.size(), 7u);
        std::vector<std::pair<std::string, eng::Rect>> buttons;
        for (const char* pattern : {"button_other2_%02d.png", "button_other1_%02d.png"}) {
            // The button art depends on the level, so the frame name has to be built for each row;
            // level 10, for example, gives art 01.
            const std::string frame = ScreenKit::format(pattern, Util::getLevelArtNumber(c.level));
            if (eng::Node* button = bars_test::findButton(bar, frame)) buttons.push_back({frame, layout_check::worldBox(button)});
        }
        EXPECT_EQ(buttons.size(), c.menu ? 2u : 0u);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const auto& [name, box] = boxes[i];
            EXPECT_TRUE(layout_check::inside(box, layout_check::screen())) << name << layout_check::describe(box);
            // Starting at i + 1 tests each pair once: 7 boxes make 21 pairs.
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(layout_check::overlap(box, boxes[j].second))
                    << name << layout_check::describe(box) << " over " << boxes[j].first
                    << layout_check::describe(boxes[j].second);
            for (const auto& [frame, button] : buttons)
                EXPECT_FALSE(layout_check::overlap(box, button))
                    << name << layout_check::describe(box) << " under " << frame << layout_check::describe(button);
        }
    }
}

TEST_P(HeaderTest, TickRefreshesWithinHalfASecondAndPopsTheDayLabel) {
    showBar(4);
    Util::setMoney(20000);
    Util::setSyakin(40000);
    Util::setGoldWing(3);
    Util::setActionCount(2);
    // No frame has run since the setters, so the label still has the old sum. This shows that the
    // tick, and not the setter, redraws it.
    EXPECT_EQ(cashText(), "15,000元");
    harness.advance(0.5);
    EXPECT_EQ(cashText(), "20,000元");
    EXPECT_EQ(debtText(), "40,000元");
    EXPECT_EQ(wingText(), "3");
    // Two actions taken leave 7 - 2 = 5 days.
    EXPECT_EQ(dayText(), "5天");
    eng::Node* day = harness.find({kHostTag, kBarTag, 8, 2});
    // Lets 0.2 s of the pop run, when the label is near its largest; after 0.35 s more it must be
    // back at its normal size.
    harness.advance(0.2);
    EXPECT_GT(day->getScale(), 1.3f);
    harness.advance(0.35);
    EXPECT_FLOAT_EQ(day->getScale(), 1.0f);
    // The cash redraws without a pop; the instalment is never redrawn.
    eng::Node* cash = harness.find({kHostTag, kBarTag, 6, 5});
    EXPECT_FLOAT_EQ(cash->getScale(), 1.0f);
    // A debt of 10000 is below the 25000 due, so a redraw would change the instalment to 1萬元. The
    // old text must stay.
    Util::setSyakin(10000);
    harness.advance(0.5);
    EXPECT_EQ(instalmentText(), "25000元/7天");
}

// Ordinary screens start the collectors after the seventh action.
TEST_P(HeaderTest, SeventhActionStartsTheCollectorsAndFadesHome) {
    Util::setActionCount(7);
    store()->setBoolForKey(keys::kIsReward, true);   // the events do not run on this path
    HeaderMenuLayer* bar = showBar(4);
    EXPECT_EQ(dayText(), "0天");
    // Tag 7 is shared by several layers of the bar: the collectors, the event popups and the
    // blocker behind a button tap. The class and the texts tell them apart.
    auto* backdrop = dynamic_cast<ModalLayer*>(bar->getChildByTag(7));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getLocalZOrder(), 999);
    EXPECT_EQ(backdrop->getBackdrop()->getOpacity(), 200);
    EXPECT_EQ(Harness::allLabelTexts(backdrop), (std::vector<std::string>{"討債Orvane"}));
    eng::Node* first = nullptr;
    for (eng::Node* c : backdrop->getChildren()) {
        if (dynamic_cast<eng::Label*>(c)) first = c;
    }
    ASSERT_NE(first, nullptr);
    // The first line starts beyond the right edge of the 320-point screen and slides in.
    EXPECT_GT(first->getPositionX(), 320);

    // The lines come one after the other: at 0.7 s there is still one, and at 0.8 s the first has
    // reached the middle and the second exists.
    harness.advance(0.7);
    EXPECT_EQ(Harness::allLabelTexts(backdrop).size(), 1u);
    harness.advance(0.1);
    EXPECT_FLOAT_EQ(first->getPositionX(), 160);
    EXPECT_EQ(Harness::allLabelTexts(backdrop), (std::vector<std::string>{"討債Orvane", "上門討債來了"}));
    // The newest child is the second line, which is placed below the first.
    eng::Node* second = backdrop->getChildren().back();
    EXPECT_LT(second->getPositionY(), first->getPositionY());
    // 0.8 + 0.75 = 1.55 s, by which time the second line has also reached the middle.
    harness.advance(0.75);
    EXPECT_FLOAT_EQ(second->getPositionX(), 160);

    // Taps are swallowed while the collectors arrive.
    harness.tapWhere(bars_test::findButton(bar, "button_other2_02.png"));
    // 1.55 + 2.8 = 4.35 s, shortly before the change. The flag, the scene id and the running scene
    // must all be untouched until then.
    harness.advance(2.8);   // 4.35 s
    EXPECT_FALSE(store()->getBoolForKey("isHensai", false));
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
    EXPECT_EQ(effectsPlayed(), 0);
    EXPECT_EQ(Util::getCurrentScene(), 4);
    harness.advance(0.25);   // 4.6 s: the flag was stored and the home screen, built at once, read it
    EXPECT_EQ(Util::getCurrentScene(), 10);
    ASSERT_TRUE(eng::Director::getInstance()->isInTransition());
    // While a fade runs, the director's running scene is the transition itself, so its length can
    // be read here.
    auto* fade = dynamic_cast<eng::TransitionFade*>(eng::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    // Slightly longer than the 2.5 s fade, so the home screen is then the running scene.
    harness.advance(2.6);
    EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
    ASSERT_EQ(harness.scene()->getChildrenCount(), 1u);
    auto* room = dynamic_cast<RoomScene*>(harness.scene()->getChildren()[0]);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->isHensaiMode());
    EXPECT_EQ(Util::getCurrentScene(), 10);
    // The default is true, so this holds just when false is really stored: the flag was used up
    // and does not start repayment again.
    EXPECT_FALSE(store()->getBoolForKey("isHensai", true));
    EXPECT_TRUE(store()->getBoolForKey(keys::kIsReward, false));   // no event ran
}

TEST_P(HeaderTest, TriggerRunsOnEveryOrdinaryScreenButNotOnTheQuietOnes) {
    // No time passes in this loop, so the collectors' sequence does not run on and each screen is
    // replaced right after the check.
    for (int id : {1, 3, 4, 5, 6, 7, 8}) {
        Util::setActionCount(7);
        HeaderMenuLayer* bar = showBar(id);
        EXPECT_NE(dynamic_cast<ModalLayer*>(bar->getChildByTag(7)), nullptr) << id;
    }
    for (int id : {9, 10, 11, 15}) {
        Util::setActionCount(7);
        store()->setBoolForKey(keys::kIsReward, true);
        HeaderMenuLayer* bar = showBar(id);
        EXPECT_EQ(bar->getChildByTag(7), nullptr) << id;
        EXPECT_EQ(dayText(), "0天");
        // Longer than the 4.6 s the collectors need on an ordinary screen, so a hidden run of the
        // sequence would have stored the flag by now.
        harness.advance(5.0);
        EXPECT_FALSE(store()->getBoolForKey("isHensai", false)) << id;
        EXPECT_FALSE(eng::Director::getInstance()->isInTransition());
        // The reward flag was set before the bar was built. Still finding it set shows that the
        // event which would use it did not run.
        EXPECT_TRUE(store()->getBoolForKey(keys::kIsReward, false)) << id;   // no events either
    }
}

TEST_P(HeaderTest, SixActionsRunTheEventsInstead) {
    Util::setActionCount(6);
    // Gives the events something to show: the flag leads to the popup whose first text is checked
    // below.
    store()->setBoolForKey(keys::kIsReward, true);
    HeaderMenuLayer* bar = showBar(4);
    EXPECT_EQ(dayText(), "1天");
    auto* popup = bar->getChildByTag(7);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Harness::allLabelTexts(popup).front(), "感謝下載遊戲");
}

TEST_P(HeaderTest, MusicFollowsTheSceneId) {
    struct Case {
        int id;
        const char* music;
    } cases[] = {{4, "home.mp3"}, {10, "hensai.mp3"}, {15, "home.mp3"}, {9, "slot.mp3"}, {1, "home.mp3"}};
    for (const auto& c : cases) {
        // Each row starts from the same track, so the rows that expect another one show that
        // building the bar changed it. The bar is built without buttons, so the music does not
        // depend on setMenu().
        Util::setBackgroundMusic("slot.mp3");
        showBar(c.id, false);
        EXPECT_EQ(Util::getCurrentBGM(), c.music) << c.id;
    }
}

TEST_P(HeaderTest, ButtonArtFollowsTheLevel) {
    // Levels 1 and 2 give art 3, the rows for 3 and 5 art 2, those for 6 and 8 art 4, and 9 and 10
    // art 1. Levels 0 and 11 lie outside the range and get art 2.
    const int art[][2] = {{1, 3}, {2, 3}, {3, 2}, {5, 2}, {6, 4}, {8, 4}, {9, 1}, {10, 1}, {0, 2}, {11, 2}};
    for (const auto& a : art) {
        Util::setLevel(a[0]);
        HeaderMenuLayer* bar = showBar(4);
        char shop[40], status[40];
        std::snprintf(shop, sizeof shop, "button_other2_%02d.png", a[1]);
        std::snprintf(status, sizeof status, "button_other1_%02d.png", a[1]);
        EXPECT_NE(bars_test::findButton(bar, shop), nullptr) << a[0];
        EXPECT_NE(bars_test::findButton(bar, status), nullptr) << a[0];
    }
}

TEST_P(HeaderTest, StatusBadgeWaitsForTheFirstAlbumVisitAfterAClear) {
    HeaderMenuLayer* bar = showBar(4);
    auto* status = bars_test::findButton(bar, "button_other1_02.png");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getNormalImage()->getChildrenCount(), 0u);

    // A cleared level brings the badge as long as the stored tutorial25 value is not set.
    Util::setClearLevel(5);
    bar = showBar(4);
    status = bars_test::findButton(bar, "button_other1_02.png");
    ASSERT_EQ(status->getNormalImage()->getChildrenCount(), 1u);
    auto* badge = dynamic_cast<eng::Sprite*>(status->getNormalImage()->getChildren()[0]);
    EXPECT_EQ(badge->getResourceName(), "budge.png");
    // 50 x 45 button, 20 x 20 badge.
    EXPECT_EQ(badge->getPosition(), eng::Vec2(45, 40));
    EXPECT_EQ(status->getSelectedImage()->getChildrenCount(), 1u);

    // Stands for the album visit. The bar is built again afterwards and the badge is gone,
    // although the cleared level is still stored.
    Util::setUserDefaultInt("tutorial25", 1);
    bar = showBar(4);
    EXPECT_EQ(bars_test::findButton(bar, "button_other1_02.png")->getNormalImage()->getChildrenCount(), 0u);
}

TEST_P(HeaderTest, ShopButtonBlocksBouncesTwiceAndOpensTheShopOnTheHost) {
    HeaderMenuLayer* bar = showBar(4);
    auto* shopButton = bars_test::findButton(bar, "button_other2_02.png");
    ASSERT_TRUE(harness.tap(shopButton));
    EXPECT_EQ(effectsPlayed(), 1);
    auto* blocker = dynamic_cast<ModalLayer*>(bar->getChildByTag(7));
    ASSERT_NE(blocker, nullptr);
    // Above the bar's menu, which has z order 5, so both buttons are covered while the bounce
    // runs.
    EXPECT_EQ(blocker->getLocalZOrder(), 8);
    EXPECT_EQ(blocker->getBackdrop()->getOpacity(), 0);
    // Just before the end of the 0.6 s bounce. Here the scene id changes when the shop opens and
    // not at the tap, unlike on the navigation bar.
    harness.advance(0.55);
    EXPECT_EQ(Util::getCurrentScene(), 4);
    harness.advance(0.1);
    ShopScene* shop = nullptr;
    // The shop is a layer on the host and not a new scene, so the old screen and its bar stay
    // alive beneath it.
    for (eng::Node* child : host->getChildren()) {
        if (auto* s = dynamic_cast<ShopScene*>(child)) shop = s;
    }
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getLocalZOrder(), 999);
    EXPECT_EQ(shop->getPosition(), eng::Vec2(160, winHeight() / 2));
    EXPECT_EQ(Util::getCurrentScene(), 9);
    // The blocker has to go once the shop is open, because this bar is used again after the shop
    // closes.
    EXPECT_EQ(bar->getChildByTag(7), nullptr);
    EXPECT_FLOAT_EQ(shopButton->getScale(), 1.0f);

    // The shop's own bar highlights its shop button, which refuses.
    auto* shopBar = dynamic_cast<HeaderMenuLayer*>(shop->getChildByTag(ShopScene::kTagHeader));
    ASSERT_NE(shopBar, nullptr);
    auto* ownButton = bars_test::findButton(shopBar, "button_other2_02.png");
    ASSERT_NE(ownButton, nullptr);
    EXPECT_EQ(ownButton->getNormalImage()->getColor(), eng::Color3B(255, 255, 135));
    // The result is not checked, because a refused tap is proved by the missing blocker and the
    // unchanged sound count.
    harness.tap(ownButton);
    EXPECT_EQ(shopBar->getChildByTag(7), nullptr);
    EXPECT_EQ(effectsPlayed(), 1);
}

TEST_P(HeaderTest, StatusButtonOpensTheStatusPopupOnTheHostAfterTheBounce) {
    HeaderMenuLayer* bar = showBar(4);
    ASSERT_TRUE(harness.tap(bars_test::findButton(bar, "button_other1_02.png")));
    EXPECT_EQ(effectsPlayed(), 1);
    ASSERT_NE(dynamic_cast<ModalLayer*>(bar->getChildByTag(7)), nullptr);
    harness.advance(0.55);
    // At 0.55 s the blocker must still be there; at 0.65 s it is gone and the status popup has
    // taken over.
    EXPECT_NE(bar->getChildByTag(7), nullptr);
    harness.advance(0.1);
    EXPECT_EQ(bar->getChildByTag(7), nullptr);
    SettingLayer* status = nullptr;
    for (eng::Node* child : host->getChildren()) {
        if (auto* s = dynamic_cast<SettingLayer*>(child)) status = s;
    }
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getLocalZOrder(), 999);
}

// The back key's exit popup opens over the status popup, where a finger reaches it: its no closes it
// and leaves the status popup open.
TEST_P(HeaderTest, ExitPopupComesOverTheStatusPopup) {
    HeaderMenuLayer* bar = showBar(4);
    ASSERT_TRUE(harness.tap(bars_test::findButton(bar, "button_other1_02.png")));
    // 0.7 s covers the bounce and 0.55 s the popup's own entrance.
    harness.advance(0.7 + 0.55);
    // Searches the host afresh each time, since the test asks twice: before the exit popup opens
    // and after it has closed.
    auto statusPopup = [this]() -> SettingLayer* {
        for (eng::Node* child : host->getChildren()) {
            if (auto* s = dynamic_cast<SettingLayer*>(child)) return s;
        }
        return nullptr;
    };
    ASSERT_NE(statusPopup(), nullptr);
    harness.pressBack();
    harness.advance(0.55);
    // Wherever it hangs, the popup that asks to leave.
    std::function<eng::Node*(eng::Node*)> exitPopup = [&](eng::Node* node) -> eng::Node* {
        for (eng::Node* child : node->getChildren()) {
            // The popup's texts must be exactly the one question. A layer that merely contains the
            // popup among other texts does not match, and the search goes on inside it.
            if (dynamic_cast<ModalLayer*>(child) &&
                Harness::allLabelTexts(child) == std::vector<std::string>{"要退出遊戲嗎？"})
                return child;
            if (eng::Node* found = exitPopup(child)) return found;
        }
        return nullptr;
    };
    eng::Node* popup = exitPopup(harness.scene());
    ASSERT_NE(popup, nullptr);
    // button2.png is the no button of the exit popup, and button1.png is the yes.
    ASSERT_TRUE(harness.tap(bars_test::findButton(popup, "button2.png")));
    harness.advance(0.6);
    EXPECT_EQ(exitPopup(harness.scene()), nullptr);
    EXPECT_NE(statusPopup(), nullptr);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kStatus);
}

TEST_P(HeaderTest, ShopAndStatusButtonsRefuseWhileATutorialGatesAnotherButton) {
    // Number 3 belongs to neither of the two buttons, so both must refuse.
    Util::setOnlyButton(3);
    HeaderMenuLayer* bar = showBar(4);
    harness.tap(bars_test::findButton(bar, "button_other2_02.png"));
    harness.tap(bars_test::findButton(bar, "button_other1_02.png"));
    EXPECT_EQ(bar->getChildByTag(7), nullptr);
    EXPECT_EQ(effectsPlayed(), 0);
    harness.advance(1.0);
    EXPECT_EQ(Util::getCurrentScene(), 4);

    // The gate changes while the same bar is on the screen, so it must be read at the tap and not
    // when the bar is built. Number 1 is the shop button.
    Util::setOnlyButton(1);
    harness.tap(bars_test::findButton(bar, "button_other1_02.png"));
    EXPECT_EQ(bar->getChildByTag(7), nullptr);
    harness.tap(bars_test::findButton(bar, "button_other2_02.png"));
    EXPECT_NE(bar->getChildByTag(7), nullptr);
}

TEST_P(HeaderTest, MoneyEffectFlashesTheAmountAndGoes) {
    HeaderMenuLayer* bar = showBar(4);
    eng::Node* panel = bar->getChildByTag(6);
    // The panel has other children already, so the first effect is found at this index and the
    // panel must return to this count.
    size_t before = panel->getChildrenCount();
    bar->setMoneyEffect(1234567);
    // A second effect while the first is running is added beside it and does not replace it.
    bar->setMoneyEffect(5);
    ASSERT_EQ(panel->getChildrenCount(), before + 2);
    eng::Node* effect = panel->getChildren()[before];
    EXPECT_EQ(Harness::allLabelTexts(effect), (std::vector<std::string>{"+1,234,567"}));
    EXPECT_EQ(effect->getLocalZOrder(), 6);
    EXPECT_FLOAT_EQ(effect->getContentSize().width, 120);   // 1.2 x 100 points
    EXPECT_TRUE(effect->getPosition().fuzzyEquals(eng::Vec2(60, 18)));
    EXPECT_FLOAT_EQ(effect->getScale(), 0.5f);
    // The effect starts at half size and has grown past 1.1 after 0.25 s. By 1.55 s both effects
    // have removed themselves.
    harness.advance(0.25);
    EXPECT_GT(effect->getScale(), 1.1f);
    harness.advance(1.3);
    EXPECT_EQ(panel->getChildrenCount(), before);

    // Removes the money panel to show that the call then does nothing.
    bar->removeChildByTag(6);
    bar->setMoneyEffect(10);   // no money panel: nothing
    harness.step();
}

TEST_P(HeaderTest, ChangeMoneyStepsTowardTheCash) {
    HeaderMenuLayer* bar = showBar(4);
    // The gap of 20000 gives a step of 1000, from 15000 to 16000. With 16003 as the goal the gap
    // is 3 and the step is 1, so three calls reach it exactly and do not overshoot.
    Util::setMoney(15000 + 20000);
    // Called by hand with 0, and no frame is stepped in this test, so the regular refresh cannot
    // set the label to the full sum in between.
    bar->changeMoney(0);
    EXPECT_EQ(cashText(), "16,000元");
    Util::setMoney(16003);
    bar->changeMoney(0);
    EXPECT_EQ(cashText(), "16,001元");
    bar->changeMoney(0);
    bar->changeMoney(0);
    EXPECT_EQ(cashText(), "16,003元");
}

TEST_P(HeaderTest, BackKeyOpensOneExitPopupPerPress) {
    showBar(4);
    harness.pressBack();
    // The popup hangs on the scene itself and not on the bar or the host, so it is looked for
    // there, by tag 13.
    auto popups = bars_test::childrenTagged(harness.scene(), 13);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->getLocalZOrder(), ScreenKit::kZOverAll);   // over every popup of the screen
    eng::Node* panel = popups[0]->getChildByTag(10);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(dynamic_cast<eng::Scale9Sprite*>(panel)->getResourceName(), "popup.png");
    EXPECT_FLOAT_EQ(panel->getContentSize().width, 150 * 1.3f);
    // The panel starts above the screen and drops to the middle, where it has arrived after 0.55
    // s.
    EXPECT_GT(panel->getPositionY(), winHeight());
    EXPECT_EQ(Harness::allLabelTexts(panel), (std::vector<std::string>{"要退出遊戲嗎？"}));
    harness.advance(0.55);
    EXPECT_FLOAT_EQ(panel->getPositionY(), winHeight() / 2);

    harness.pressBack();
    // A second press adds another popup over the first instead of closing it or being ignored.
    EXPECT_EQ(bars_test::childrenTagged(harness.scene(), 13).size(), 2u);
    harness.advance(0.55);

    // No closes the popup that holds it (the top one).
    eng::Node* top = bars_test::childrenTagged(harness.scene(), 13)[1];
    ASSERT_TRUE(harness.tap(bars_test::findButton(top, "button2.png")));
    EXPECT_EQ(effectsPlayed(), 1);
    harness.advance(0.45);
    // The popup stays in the tree while it leaves: it is still there at 0.45 s and gone at 0.55 s.
    EXPECT_EQ(bars_test::childrenTagged(harness.scene(), 13).size(), 2u);
    harness.advance(0.1);
    auto left = bars_test::childrenTagged(harness.scene(), 13);
    ASSERT_EQ(left.size(), 1u);
    // The remaining popup is the first one, so no closed its own popup and not simply the oldest.
    EXPECT_EQ(left[0], popups[0]);

    ASSERT_TRUE(harness.tap(bars_test::findButton(left[0], "button1.png")));
    harness.step();
    EXPECT_TRUE(eng::Director::getInstance()->hasEnded());
}

TEST_P(HeaderTest, OnePressOpensOneExitPopupWithTheShopsBarOverTheHosts) {
    // The shop's own pictures (its close button among them), on the shared sheets loaded at start.
    for (const char* sheet : {"items1.plist", "parts4.plist", "parts5.plist", "parts6.plist"})
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
    HeaderMenuLayer* bar = showBar(4);
    harness.tap(bars_test::findButton(bar, "button_other2_02.png"));
    harness.advance(0.7);
    ShopScene* shop = nullptr;
    for (eng::Node* child : host->getChildren()) {
        if (auto* s = dynamic_cast<ShopScene*>(child)) shop = s;
    }
    ASSERT_NE(shop, nullptr);
    auto* shopBar = dynamic_cast<HeaderMenuLayer*>(shop->getChildByTag(ShopScene::kTagHeader));
    ASSERT_NE(shopBar, nullptr);

    harness.pressBack();
    auto popups = bars_test::childrenTagged(harness.scene(), 13);
    // Two bars are alive now, the host's and the shop's, and a single popup shows that just one of
    // them answered the key.
    ASSERT_EQ(popups.size(), 1u);
    harness.advance(0.55);

    // Once the shop has closed, the host's bar answers again.
    ASSERT_TRUE(harness.tap(bars_test::findButton(popups[0], "button2.png")));
    harness.advance(0.6);
    ASSERT_TRUE(harness.tap(bars_test::findButton(shop, "button13.png")));
    // Closing the shop puts back the id of the screen below it, which was 4 before the shop
    // opened.
    EXPECT_EQ(Util::getCurrentScene(), 4);
    harness.step();
    harness.pressBack();
    EXPECT_EQ(bars_test::childrenTagged(harness.scene(), 13).size(), 1u);
}

} // namespace bars_test

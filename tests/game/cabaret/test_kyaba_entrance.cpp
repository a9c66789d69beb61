// The cabaret entrance, the hostess list and the profile: the level gate, the refusal popup, the
// tutorial steps of the entrance, the list's layout and No.1 plate, the profile's satisfaction and the
// designation that leads to the floor.
#include <algorithm>

#include "CabaretFixture.h"
#include "Director.h"
#include "UserDefault.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"

using cabaret_test::CabaretTest;

namespace {

// Adds what the entrance tests share: setting the house level in the save, reading whether a
// club's board is locked, and counting message windows. Opening the screens and finding their
// nodes comes from CabaretTest.
class EntranceTest : public CabaretTest {
protected:
    // Writes the level straight into the save database. The statement has no WHERE, so it changes
    // each row of user_status. Call it before opening the screen whose boards should follow the
    // new level.
    void setLevel(int level) {
        bars_test::runSql(harness.writablePath() + "/app.db", "UPDATE user_status SET level=" + std::to_string(level));
    }
    // A locked board shows it in two ways, a grey normal image and a lock on both of its images,
    // and this demands that the two agree. A missing board fails the test and then counts as
    // unlocked, so the caller goes on without a null pointer.
    bool locked(int club) {
        eng::MenuItemSprite* item = board(club);
        EXPECT_NE(item, nullptr);
        if (!item) return false;
        bool grey = item->getNormalImage()->getColor() == eng::Color3B(100, 100, 100);
        // The lock is recognised by number, as the one child of each image. Another child, such as
        // the tutorial arrow on club 1's board, would upset this count.
        bool lock =
            item->getNormalImage()->getChildrenCount() == 1 && item->getSelectedImage()->getChildrenCount() == 1;
        EXPECT_EQ(grey, lock) << "club " << club;
        return grey && lock;
    }
    // Looks at the direct children of root alone; a window nested deeper is not counted. The cast
    // gives null for other node types, and the comparison then adds 0 instead of 1.
    int messageWindows(eng::Node* root) {
        int n = 0;
        for (eng::Node* child : root->getChildren()) n += dynamic_cast<MessageLayer*>(child) != nullptr;
        return n;
    }
};
// Runs each test of the suite twice, once per value, so a layout that holds at 960 but breaks at
// 1136 is noticed.
INSTANTIATE_TEST_SUITE_P(BothHeights, EntranceTest, ::testing::Values(960.0f, 1136.0f));

// Walks all thirty pairs of level and club and checks both the rule and the drawn board, because
// the two could drift apart. The entrance is opened anew at each level so that its boards are
// built from the level just written.
TEST_P(EntranceTest, EachClubOpensAtItsHouseLevel) {
    for (int level = 1; level <= 10; ++level) {
        setLevel(level);
        openEntrance();
        for (int club = 1; club <= 3; ++club) {
            // The bounds are inclusive. At level 6, for example, clubs 1 and 2 are open and club
            // 3, which needs 8, is still locked.
            const int minimum = club == 1 ? 3 : club == 2 ? 6 : 8;
            SCOPED_TRACE("level " + std::to_string(level) + " club " + std::to_string(club));
            EXPECT_EQ(KyabaScene::isClubOpen(club), level >= minimum);
            EXPECT_EQ(locked(club), level < minimum);
        }
    }
    // Club numbers outside 1 to 3 must not crash. The level is 10 by now, so club 4 is refused for
    // its number and not for a low level.
    EXPECT_EQ(KyabaScene::minimumLevel(0), 0);
    EXPECT_FALSE(KyabaScene::isClubOpen(4));
}

TEST_P(EntranceTest, TheRefusalNamesTheLevelAClubNeeds) {
    struct Case {
        int club;
        const char* text;
    } cases[] = {
        {1, "現在的生活等級\n無法入店。\n(需要等級3：[赤貧級] 以上)"},
        {2, "現在的生活等級\n無法入店。\n(需要等級6：[小康級] 以上)"},
        {3, "現在的生活等級\n無法入店。\n(需要等級8：[土豪級] 以上)"},
    };
    for (const Case& c : cases) EXPECT_EQ(KyabaScene::refusalText(c.club), c.text);
}

// Level 2 is one short of the 3 that club 1 needs. The list is still built, but a refusal lies
// over it, and a tap on a hostess brings that refusal back instead of her profile.
TEST_P(EntranceTest, ALockedClubShowsItsListUnderTheRefusalAndNoProfile) {
    setLevel(2);
    KyabaScene* screen = openList(1);
    ASSERT_NE(screen, nullptr);
    eng::Node* panel = popupPanel();
    ASSERT_NE(panel, nullptr);
    // Relies on the text being the first child added to the panel.
    auto* text = dynamic_cast<eng::Label*>(panel->getChildren()[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), KyabaScene::refusalText(1));
    // "赤貧級" between the brackets is blue, the brackets and the rest red.
    const std::vector<std::string> chars = Util::getOneChara(text->getString());
    // Letter colours are addressed by character, not by byte, so the UTF-8 text is split into
    // characters first. If each line break counts as one character, the opening bracket is at 21,
    // the three blue letters are at 22 to 24 and the closing bracket is at 25.
    const int open = static_cast<int>(std::find(chars.begin(), chars.end(), "[") - chars.begin());
    // If no bracket was found, open equals the size of the list, and at() throws here instead of
    // letting the checks below read past the end.
    ASSERT_EQ(chars.at(open + 4), "]");
    for (int i = open + 1; i <= open + 3; ++i) EXPECT_EQ(text->getLetterColor(i), eng::Color3B(0, 0, 255)) << i;
    EXPECT_EQ(text->getLetterColor(open), eng::Color3B(255, 0, 0));
    EXPECT_EQ(text->getLetterColor(open + 4), eng::Color3B(255, 0, 0));
    EXPECT_EQ(text->getLetterColor(0), eng::Color3B(255, 0, 0));
    // The list is there under the popup.
    EXPECT_NE(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls, 1}), nullptr);

    harness.advance(0.55);   // the panel lands
    ASSERT_TRUE(harness.tap(popupButton(1)));
    // The button goes dead with the tap itself, before the panel has left, so a second tap during
    // the way out cannot close it twice.
    EXPECT_FALSE(popupButton(1)->isEnabled());
    harness.advance(0.6);
    EXPECT_EQ(popupPanel(), nullptr);

    // A hostess of the locked club answers with the refusal again.
    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls, 1})));
    harness.advance(0.35);
    ASSERT_NE(popupPanel(), nullptr);
    EXPECT_TRUE(hasText(popupPanel(), KyabaScene::refusalText(1)));
    // The hostess number is what hands a visit to the floor, so a refused tap must leave it at 0
    // or unset.
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaNo, 0), 0);
}

// Two steps share the entrance. While tutorial 11 is open, its window and arrow return on each
// visit and tutorial 32 has to wait. Once 11 is done, 32 shows its window a single time and marks
// itself done on opening.
TEST_P(EntranceTest, TutorialElevenOnEveryEntranceUntilTheFirstGiftThenThirtyTwoOnce) {
    Util::setUserDefaultInt(keys::kTutorial11, 0);
    Util::setUserDefaultInt(keys::kTutorial32, 0);
    for (int visit = 0; visit < 2; ++visit) {
        openEntrance();
        EXPECT_EQ(messageWindows(bg()), 1);
        // The arrow is added last to the image of club 1's board. It starts hidden and appears
        // after about a second.
        eng::Node* arrow = board(1)->getNormalImage()->getChildren().back();
        EXPECT_FALSE(arrow->isVisible());
        harness.advance(1.05);
        EXPECT_TRUE(arrow->isVisible());
    }
    // Two visits have passed, and neither may have used up the later step while the earlier one
    // was pending.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial32), 0);

    // Stands in for the first gift, which sets this key when it is paid on the floor.
    Util::setUserDefaultInt(keys::kTutorial11, 1);
    openEntrance();
    EXPECT_EQ(messageWindows(bg()), 1);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial32), 1);
    // No child at all means neither an arrow nor a lock.
    EXPECT_EQ(board(1)->getNormalImage()->getChildrenCount(), 0u);
    openEntrance();
    EXPECT_EQ(messageWindows(bg()), 0);
}

// Club 1 has five hostesses: number 1 stands alone in the upper menu and 2 to 5 fill the lower
// one. The plate belongs to hostess 3 and sits on the normal image alone, so it disappears while
// her picture is pressed.
TEST_P(EntranceTest, TheListHasTheFirstHostessAboveTheOthersBelowAndYesterdaysNo1Plate) {
    openList(1);
    eng::Node* title = node({KyabaScene::kTagBackground, KyabaScene::kTagTitleBar, KyabaScene::kTagTitleLabel});
    EXPECT_EQ(testing_support::Harness::labelText(title), "金絲雀");
    eng::Node* upper = node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls});
    eng::Node* lower = node({KyabaScene::kTagBackground, KyabaScene::kTagLowerGirls});
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(upper->getChildrenCount(), 1u);
    EXPECT_EQ(lower->getChildrenCount(), 4u);
    // The middle is taken in world coordinates, which is why the visible origin is added before
    // half of the height.
    const float middle =
        eng::Director::getInstance()->getVisibleOrigin().y + eng::Director::getInstance()->getVisibleSize().height / 2;
    eng::Node* first = upper->getChildByTag(1);
    // Her position is turned into world space through her parent. Taking half her height from it
    // gives her lower edge, which has to rest on the middle line within half a point.
    EXPECT_NEAR(upper->convertToWorldSpace(first->getPosition()).y - first->getContentSize().height / 2, middle, 0.5f);
    for (int no = 1; no <= 5; ++no) {
        auto* item = dynamic_cast<eng::MenuItemSprite*>(no == 1 ? upper->getChildByTag(no) : lower->getChildByTag(no));
        ASSERT_NE(item, nullptr) << no;
        EXPECT_EQ(hasText(item->getNormalImage(), "No.1"), no == 3) << no;
        EXPECT_FALSE(hasText(item->getSelectedImage(), "No.1"));
    }
    // Club 2's list has its one hostess and no plate (its No.1 is not stored).
    setLevel(6);
    openList(2);
    EXPECT_EQ(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls})->getChildrenCount(), 1u);
    EXPECT_EQ(node({KyabaScene::kTagBackground, KyabaScene::kTagLowerGirls})->getChildrenCount(), 0u);
    EXPECT_FALSE(hasText(bg(), "No.1"));
}

// Opening a profile has a side effect: it creates the hostess's save row with level 0 and rate 0.
// The test also checks that closing designates nobody, and that the bar's width follows the rate.
TEST_P(EntranceTest, TheProfileShowsHerSatisfactionAndMakesHerSaveRow) {
    openList(1);
    // A level of -1 means that she has no save row yet. Without this check the zeros expected
    // below could come from an older row.
    ASSERT_EQ(Util::getKyabaManzokuLevel(2), -1);
    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagLowerGirls, 2})));
    harness.advance(0.35 + 0.55);
    ASSERT_NE(popupPanel(), nullptr);
    EXPECT_EQ(Util::getKyabaManzokuLevel(2), 0);
    EXPECT_EQ(Util::getKyabaManzokuRate(2), 0);
    EXPECT_TRUE(hasText(popupPanel(), "美美"));
    EXPECT_TRUE(hasText(popupPanel(), "O血型"));
    EXPECT_TRUE(hasText(popupPanel(), "之前職業:\n空服員"));
    EXPECT_TRUE(hasText(popupPanel(), "滿足次數 0次"));
    EXPECT_TRUE(hasText(popupPanel(), "獲得道具：美美的口紅"));
    EXPECT_TRUE(hasText(popupPanel(), "要選她嗎？"));
    // No bar in the empty gauge frame.
    for (eng::Node* child : popupPanel()->getChildren()) EXPECT_EQ(child->getChildByTag(9), nullptr);

    // Closing leaves "kyaba_no" alone and the list as it was.
    ASSERT_TRUE(harness.tap(popupButton(2)));
    EXPECT_FALSE(popupButton(1)->isEnabled());
    harness.advance(0.6);
    EXPECT_EQ(popupPanel(), nullptr);
    // The unusual default tells a key that was never written from one written as 0; only the
    // former gives -5 back.
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaNo, -5), -5);

    // At 99 points the bar is 99 hundredths of the frame.
    Util::initKyabaData(1);
    // Hostess 1 needs her row before a rate can be stored, since her own profile has not been
    // opened yet in this test.
    Util::setKyabaManzokuRate(1, 99);
    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls, 1})));
    harness.advance(0.35);
    eng::Node* bar = nullptr;
    // The bar hangs one level below the panel's children, inside the gauge frame. The first match
    // is kept while the loop runs on.
    for (eng::Node* child : popupPanel()->getChildren()) bar = bar ? bar : child->getChildByTag(9);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getContentSize().width, bar->getParent()->getContentSize().width * 0.99f);
    EXPECT_TRUE(hasText(popupPanel(), "獲得道具：小雪的護身符"));
}

// Hostess 7 gives item 999, which has no name to show. Her club needs level 8; below that the
// refusal would come up instead of her profile.
TEST_P(EntranceTest, AProfileWhoseRewardItemIsMissingLeavesItsLineOut) {
    setLevel(8);
    openList(3);
    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls, 7})));
    harness.advance(0.35);
    ASSERT_NE(popupPanel(), nullptr);
    EXPECT_TRUE(hasText(popupPanel(), "天鵝"));
    // Searches for the start of the line in each text, because a line with a missing or empty name
    // would slip past a comparison with a whole string.
    for (const std::string& text : texts(popupPanel())) EXPECT_EQ(text.find("獲得道具"), std::string::npos) << text;
    EXPECT_NE(popupButton(1), nullptr);
}

TEST_P(EntranceTest, DesignatingAHostessHandsHerToTheFloor) {
    openList(1);
    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagLowerGirls, 4})));
    harness.advance(0.35 + 0.55);
    ASSERT_TRUE(harness.tap(popupButton(1)));
    // The number is stored at the tap, and the floor takes it from there once the popup has left
    // and the scene has changed.
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaNo, 0), 4);
    EXPECT_FALSE(popupButton(2)->isEnabled()); // the close button is dead from the first tap
    harness.advance(0.55 + 2.6);
    KyabaFloorScene* floor = running<KyabaFloorScene>();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->getHostess()->getNo(), 4);
    // The floor resets the number after reading it. With -1 as default, a 0 here was really stored
    // and is not just a missing key.
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaNo, -1), 0);
}

// Works with a landed panel, because a button still on its way down would be tapped at a place it
// is leaving.
TEST_P(EntranceTest, TheProfileLandsOverTheBarsWithItsTextsApartAndItsButtonsTakeTheirTaps) {
    openList(1);
    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls, 1})));
    harness.advance(0.35 + 0.6);   // the bounce, then the whole drop
    eng::Node* panel = popupPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->getPositionY(), panel->getParent()->getContentSize().height / 2);

    std::vector<eng::Label*> labels;
    for (eng::Node* child : panel->getChildren())
        if (auto* label = dynamic_cast<eng::Label*>(child)) labels.push_back(label);
    // Makes sure the comparison below has something to compare; with too few labels it would pass
    // without checking much.
    ASSERT_GE(labels.size(), 8u);
    // Compares each pair once, 28 pairs for eight labels. The boxes can be compared directly
    // because the labels share one parent and so one coordinate system.
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i]->getBoundingBox().intersectsRect(labels[j]->getBoundingBox()))
                << labels[i]->getString() << " | " << labels[j]->getString();

    // Closed by a finger on its landed close button, then designated by one on its designate button.
    ASSERT_TRUE(harness.tap(popupButton(2)));
    harness.advance(0.6);
    ASSERT_EQ(popupPanel(), nullptr);
    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagLowerGirls, 2})));
    harness.advance(0.35 + 0.6);
    ASSERT_TRUE(harness.tap(popupButton(1)));
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaNo, 0), 2);
    harness.advance(0.55 + 2.6);
    KyabaFloorScene* floor = running<KyabaFloorScene>();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->getHostess()->getNo(), 2);
}

// Follows a screen pushed over the list and back again. The list stays alive below the ranking and
// returns unchanged, whereas the back button discards it and builds the entrance anew.
TEST_P(EntranceTest, TheRankingButtonPushesTheClubsRankingAndTheBackButtonBuildsANewEntrance) {
    openList(1);
    auto* ranking = node({KyabaScene::kTagBackground, KyabaScene::kTagRankingMenu, 1});
    ASSERT_TRUE(harness.tap(ranking));
    harness.step();
    ASSERT_TRUE(harness.tap(ranking)); // no blocker: a second tap during the bounce pushes a second screen
    harness.advance(0.35);
    // Two scenes, the list and one ranking, although there were two taps: the list's actions stop
    // as soon as the first push covers it.
    EXPECT_EQ(eng::Director::getInstance()->getSceneCount(), 2u);
    auto* shown = running<KyabaRankingScene>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getShopNo(), 1);
    EXPECT_EQ(shown->getRankingType(), 2);
    // The shop number is a one-time hand-over like the hostess number, so it is back to 0 once the
    // ranking is shown.
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaRankingShopNo, -1), 0);
    // The second tap's bounce waits under the pushed screen and pushes another one once the list shows again.
    eng::Director::getInstance()->popScene();
    harness.advance(0.35);
    EXPECT_NE(running<KyabaRankingScene>(), nullptr);
    EXPECT_EQ(eng::Director::getInstance()->getSceneCount(), 2u);
    eng::Director::getInstance()->popScene();
    harness.step();
    ASSERT_NE(running<KyabaScene>(), nullptr);
    EXPECT_NE(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls}), nullptr); // the list as it was

    ASSERT_TRUE(harness.tap(node({KyabaScene::kTagBackground, KyabaScene::kTagBackMenu, 1})));
    // Unlike the ranking button, the back button puts up a blocker at once, so nothing else can be
    // tapped while it bounces.
    EXPECT_NE(node({KyabaScene::kTagBlocker}), nullptr);
    harness.advance(0.35);
    EXPECT_NE(board(1), nullptr); // a fresh entrance
    EXPECT_EQ(node({KyabaScene::kTagBackground, KyabaScene::kTagUpperGirls}), nullptr);
}

} // namespace

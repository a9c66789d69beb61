// The race screen from the draw to the end: finishing-order draw, first straight and last corner,
// last straight and gauge, goal, result and payout, replay for a share.
#include <algorithm>
#include <climits>

#include "Label.h"
#include "Log.h"
#include "Scale9Sprite.h"
#include "keiba_fixture.h"

namespace {

using testing_support::Harness;
using eng::Node;

// Fixture for race tests that skip waiting for the screen's own timeline. The helpers work on
// whichever race screen is current through race() and raceBg(), so after a new startRace they act
// on the new one. Nodes are found by tag, which makes the tags part of what these tests pin down.
class KeibaRaceFinishTest : public keiba_test::KeibaRaceTestBase {
protected:
    // A race screen whose own timeline is stopped: the tests drive its phases themselves.
    KeibaRaceScene* startRace(int raceNo, int waku, int tickets = 3) {
        // The qualified name is needed: this method hides the base one, and an unqualified call
        // would recurse into itself.
        KeibaRaceScene* screen = KeibaRaceTestBase::startRace(raceNo, waku, tickets);
        // The stop happens once, here. Whatever a test starts afterwards, such as
        // showFirstStraight(), can still schedule its own follow-up, and the tests that advance
        // the clock rely on that.
        screen->stopAllActions();
        screen->unscheduleAllCallbacks();
        return screen;
    }
    static std::vector<int> posts(const std::vector<HorseData*>& order) {
        std::vector<int> out;
        for (HorseData* h : order) out.push_back(h->getWaku());
        return out;
    }
    // Puts the horses of the given posts into the finishing order, place 1 first.
    void setOrder(const std::vector<int>& order) {
        // This is a reference to the screen's own vector, so the new order takes effect at once.
        // Call it before showLastStraight() when the horses' positions should follow the order,
        // and after it when only the stop or the goal should see it.
        std::vector<HorseData*>& fo = race()->finishOrderForTesting();
        fo.clear();
        // Posts count from 1 and the line-up from 0, so post 3 is element 2. A post outside the
        // line-up would read past its end.
        for (int post : order) fo.push_back(race()->getLineUp()[post - 1]);
    }
    // Seeds the game's generator so that its next getRand(a, b) gives `want`.
    static void nextRandIs(int a, int b, int want) {
        // Tries seeds until one gives the wanted number, then seeds again, because the trial has
        // already used that number up. Call it right before the step under test: any draw in
        // between takes the number, and the range must be the one that step draws from, such as 1
        // to 3 for the dead heat.
        for (uint32_t seed = 1; seed < 10000; ++seed) {
            Util::randomEngine().seed(seed);
            if (Util::getRand(a, b) == want) {
                Util::randomEngine().seed(seed);
                return;
            }
        }
        // FAIL() leaves just this helper. The test is marked as failed but runs on with the last
        // seed tried.
        FAIL() << "no seed gives " << want;
    }
    float zoneWidth(int tag) {
        Node* zone = raceBg()->getChildByTag(tag);
        // A missing zone gives -1, a width no zone has, so the comparison in the test fails
        // instead of a null pointer being followed.
        return zone ? zone->getContentSize().width : -1;
    }
    // The stop button of the last straight.
    eng::MenuItem* stopButton() {
        for (Node* child : raceBg()->getChildren()) {
            auto* menu = dynamic_cast<eng::Menu*>(child);
            // The button has no tag here, so its menu is recognised by its z-order of 25. Changing
            // that order on the screen makes this return null.
            if (menu && menu->getLocalZOrder() == 25 && !menu->getChildren().empty()) {
                return dynamic_cast<eng::MenuItem*>(menu->getChildren()[0]);
            }
        }
        return nullptr;
    }
    // The buttons of the replay offer's panel: share, close.
    std::vector<eng::MenuItem*> offerButtons() {
        std::vector<eng::MenuItem*> items;
        Node* popup = raceBg()->getChildByTag(KeibaRaceScene::kTagPopup);
        Node* panel = popup ? popup->getChildByTag(KeibaRaceScene::kTagPanel) : nullptr;
        // Without a popup or panel the list stays empty. Tests check its size before they index
        // it: 0 is the share button and 1 the close button.
        if (!panel) return items;
        panel->walkInDrawOrder([&items](Node* node) {
            if (auto* item = dynamic_cast<eng::MenuItem*>(node)) items.push_back(item);
        });
        return items;
    }
    // Puts the stopped marker at x and presses stop.
    void stopAt(float x) {
        Node* marker = raceBg()->getChildByTag(KeibaRaceScene::kTagMarker);
        // The marker's running move has to end first, or its next step would overwrite the x set
        // here.
        marker->stopAllActions();
        marker->setPositionX(x);
        race()->stopGaugeMarker(stopButton());
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, KeibaRaceFinishTest, ::testing::Values(960.0f, 1136.0f));

// ---- the draw ----

TEST_P(KeibaRaceFinishTest, TheDrawFollowsTheLevelsWithItsFallback) {
    struct Case {
        std::vector<int> levels;
        std::vector<int> order;
    };
    // These levels leave nothing to chance: 12 and above passes each draw and -1 passes none. A
    // second draw after a favourite's win therefore repeats the first, and no seed is needed. In
    // the first case level 20 puts post 5 in front, level 13 puts post 3 next, and the six horses
    // of level 12 follow by post.
    const Case cases[] = {
        // Every draw passes: the order of the levels, equal levels in post order.
        {{12, 12, 13, 12, 20, 12, 12, 12}, {5, 3, 1, 2, 4, 6, 7, 8}},
        // No draw passes: everyone in the sorted order at once.
        {{-1, -1, -1, -1, -1, -1, -1, -1}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Two sure winners, then the fallback fills the rest in the sorted order.
        {{-1, -1, 13, -1, 12, -1, -1, -1}, {3, 5, 1, 2, 4, 6, 7, 8}},
        {{-1, -1, -1, -1, -1, -1, -1, 12}, {8, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        makeHorses(c.levels);
        KeibaRaceScene* screen = startRace(1, 6);
        EXPECT_EQ(posts(screen->getFinishOrder()), c.order);
        EXPECT_EQ(posts(screen->getSavedResult()), c.order);
    }
}

// Works out the expected order by replaying the rule with the same seed on a spare screen, then
// lets a real screen draw from that seed and compares. One seed is searched for each of the four
// paths, so each branch of the rule is exercised.
TEST_P(KeibaRaceFinishTest, AFavouriteThatWinsTheDrawIsDrawnAgainAndMayBeDrawnAThirdTime) {
    // The favourite (post 3, level 9) passes most draws, the others (level 5) about half.
    makeHorses({5, 5, 9, 5, 5, 5, 5, 5});
    std::vector<HorseData*> sorted = horses;
    // The sort has to be stable: horses of equal level keep their post order, which gives 3, 1, 2,
    // 4, 5, 6, 7, 8 here. Another order of equals would hand the random numbers to different
    // horses.
    std::stable_sort(sorted.begin(), sorted.end(), [](HorseData* a, HorseData* b) { return a->getLevel() > b->getLevel(); });
    KeibaRaceScene* probe = startRace(1, 1);
    auto draw = [&]() {
        probe->createResultSort(sorted);
        return posts(probe->getFinishOrder());
    };
    // What the rule gives for a seed: a first draw the favourite wins is drawn again; when it wins that
    // one too, a coin of 1 draws a third time and a coin of 2 lets it stand.
    enum Path { kNoRedraw, kRedrawBeatsIt, kCoinKeepsIt, kThirdDraw };
    auto ruled = [&](uint32_t seed, Path& path) {
        Util::randomEngine().seed(seed);
        const std::vector<int> first = draw();
        // The comma expression stores the path and then returns the order to its right.
        if (first.front() != 3) return path = kNoRedraw, first;
        const std::vector<int> second = draw();
        // The coin is taken right after the second draw, before the third. Moving it would shift
        // the random numbers the third draw gets, and the expected order would no longer match the
        // screen's.
        const int coin = Util::getRand(1, 2);
        if (second.front() != 3) return path = kRedrawBeatsIt, second;
        // When the extra draw repeats the order before it, the result cannot show which branch
        // ran. Such a seed is filed under kNoRedraw, so it is not picked to prove kCoinKeepsIt or,
        // below, kThirdDraw.
        if (coin == 2) return path = second == first ? kNoRedraw : kCoinKeepsIt, second;
        const std::vector<int> third = draw();
        return path = third == second ? kNoRedraw : kThirdDraw, third;
    };
    for (Path wanted : {kNoRedraw, kRedrawBeatsIt, kCoinKeepsIt, kThirdDraw}) {
        SCOPED_TRACE(wanted);
        uint32_t seed = 1;
        Path path = kNoRedraw;
        std::vector<int> expected;
        for (; seed < 5000; ++seed) {
            expected = ruled(seed, path);
            if (path == wanted) break;
        }
        ASSERT_EQ(path, wanted) << "no seed takes this path";
        // The search has used the generator, so it is seeded again. The match also needs
        // startRace() to take no random number before the draw itself.
        Util::randomEngine().seed(seed);
        KeibaRaceScene* screen = startRace(1, 1);
        EXPECT_EQ(posts(screen->getFinishOrder()), expected);
        EXPECT_EQ(posts(screen->getSavedResult()), expected);
        // The new screen has taken the old one's place, so the next search must draw on it.
        probe = screen;
    }
}

// When the player's horse wins the draw during the tutorial, places 1 and 3 change over: 3, 5, 1,
// 2 becomes 1, 5, 3, 2. The saved result gets the same change, so a replay from it would not bring
// the win back. The chosen item is neither used nor deselected.
TEST_P(KeibaRaceFinishTest, TheTutorialRaceIsNeverWonAtTheDraw) {
    Util::setUserDefaultInt(keys::kTutorial7, 0);
    Util::setUserItem(103, 1);
    Util::setCurrentUseItemNo(103);
    makeHorses({-1, -1, 13, -1, 12, -1, -1, -1});
    KeibaRaceScene* screen = startRace(1, 3);
    EXPECT_EQ(posts(screen->getFinishOrder()), (std::vector<int>{1, 5, 3, 2, 4, 6, 7, 8}));
    EXPECT_EQ(posts(screen->getSavedResult()), posts(screen->getFinishOrder()));
    EXPECT_EQ(screen->getItemInUse(), 0);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 103);
    EXPECT_EQ(Util::getUserItemNum(103), 1);
    // Not won by the player at the draw: the favourite keeps its win.
    screen = startRace(1, 5);
    EXPECT_EQ(posts(screen->getFinishOrder()), (std::vector<int>{3, 5, 1, 2, 4, 6, 7, 8}));
}

// With two of item 103 the draw takes one, puts it in use and clears the choice. With none of item
// 102 left the choice is cleared as well, but nothing comes into use and the count stays at 0
// instead of dropping to -1.
TEST_P(KeibaRaceFinishTest, AGaugeItemIsUsedUpByTheDrawOnlyWhenOneIsLeft) {
    Util::setUserItem(103, 2);
    Util::setCurrentUseItemNo(103);
    KeibaRaceScene* screen = startRace(1, 3);
    EXPECT_EQ(screen->getItemInUse(), 103);
    EXPECT_EQ(Util::getUserItemNum(103), 1);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);

    Util::setUserItem(102, 0);
    Util::setCurrentUseItemNo(102);
    screen = startRace(1, 3);
    EXPECT_EQ(screen->getItemInUse(), 0);
    EXPECT_EQ(Util::getUserItemNum(102), 0);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
}

TEST_P(KeibaRaceFinishTest, TheDeadHeatReshufflesTheLeaders) {
    struct Case {
        int r;
        std::vector<int> order;
        const char* line;
    };
    // A 1 swaps the first two. A 2 moves the third to the front and pushes the first two back a
    // place, so 1, 2, 3 becomes 3, 1, 2, not 3, 2, 1. A 3 changes nothing.
    const Case cases[] = {
        {1, {2, 1, 3, 4, 5, 6, 7, 8}, "突然馬2衝了上來！！"},
        {2, {3, 1, 2, 4, 5, 6, 7, 8}, "突然馬3瞬間加速！！"},
        {3, {1, 2, 3, 4, 5, 6, 7, 8}, "優勢能保持到終點嗎！？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        KeibaRaceScene* screen = startRace(1, 5);
        // The last straight creates the horse sprites that the dead heat moves. It runs before
        // setOrder() and the seeding so that neither the order nor the prepared random number is
        // touched by it.
        screen->showLastStraight();
        setOrder({1, 2, 3, 4, 5, 6, 7, 8});
        nextRandIs(1, 3, c.r);
        screen->doDeadHeat(0);
        EXPECT_EQ(posts(screen->getFinishOrder()), c.order);
        EXPECT_EQ(commentary(), c.line);
        Node* leader = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + c.order[0]);
        EXPECT_EQ(leader->getNumberOfRunningActions() > 1, c.r != 3);   // the gallop, and the move
    }
}

// ---- first straight and last corner ----

TEST_P(KeibaRaceFinishTest, TheFirstStraightAndTheLastCornerShowEveryHorseAndTheArrow) {
    KeibaRaceScene* screen = startRace(1, 4);
    screen->showFirstStraight();
    EXPECT_EQ(screen->getRacePhase(), 3);
    EXPECT_EQ(commentary(), "第二梯隊正在尋找機會。");
    for (int n = 1; n <= 8; ++n) {
        Node* horse = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + n);
        ASSERT_NE(horse, nullptr);
        EXPECT_GE(horse->getLocalZOrder(), 7);
        EXPECT_LE(horse->getLocalZOrder(), 9);
        // The child is the arrow that marks the player's horse, here post 4.
        EXPECT_EQ(horse->getChildrenCount(), n == 4 ? 1u : 0u);
    }
    // The two waits close in on the change of phase: nothing at 4.9 seconds, the last corner by
    // 5.1.
    harness.advance(4.9);
    EXPECT_EQ(screen->getRacePhase(), 3);
    harness.advance(0.2);
    EXPECT_EQ(screen->getRacePhase(), 4);
    EXPECT_EQ(commentary(), "最後的彎道！\n有沒有機會在此超越！？");
    // The scale is the post divided by 6, but not less than 4/6, so posts 1 and 4 are equally
    // large and post 8 is twice their size. The depth is the post plus 6, which draws the larger,
    // nearer horses over the smaller ones.
    const struct {
        int post;
        float scale;
        int z;
    } corner[] = {{1, 4 / 6.0f, 7}, {4, 4 / 6.0f, 10}, {5, 5 / 6.0f, 11}, {6, 1.0f, 12}, {8, 8 / 6.0f, 14}};
    for (const auto& c : corner) {
        Node* horse = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + c.post);
        ASSERT_NE(horse, nullptr);
        EXPECT_FLOAT_EQ(horse->getScale(), c.scale) << c.post;
        EXPECT_EQ(horse->getLocalZOrder(), c.z) << c.post;
    }
    EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + 4)->getChildrenCount(), 1u);
    harness.advance(5.1);
    EXPECT_EQ(screen->getRacePhase(), 5);
}

TEST_P(KeibaRaceFinishTest, ACornerThatStaysNeverStartsTheLastStraight) {
    KeibaRaceScene* screen = startRace(1, 4);
    // With true the corner does not schedule the last straight. Six seconds is past the five or so
    // after which it would otherwise follow.
    screen->showLastCorner(true);
    harness.advance(6);
    EXPECT_EQ(screen->getRacePhase(), 4);
}

// ---- last straight and gauge ----

TEST_P(KeibaRaceFinishTest, TheGaugeZonesFollowTheLevelAndTheItem) {
    struct Case {
        int item;
        float red, yellow, green;
    };
    // Item 103 doubles the widths, 102 multiplies them by 1.5 and 101 by 1.3, so a yellow zone of
    // 14 becomes 28, 21 or 18.2.
    const Case cases[] = {{0, 9, 14, 19}, {103, 18, 28, 38}, {102, 13.5f, 21, 28.5f}, {101, 11.7f, 18.2f, 24.7f}, {4, 9, 14, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Util::setUserDefaultInt(keys::kTutorial22, 0);
        if (c.item != 0 && c.item != 4) {
            Util::setUserItem(c.item, 1);
            Util::setCurrentUseItemNo(c.item);
        }
        KeibaRaceScene* screen = startRace(1, 2);
        screen->showLastStraight();
        EXPECT_NEAR(zoneWidth(KeibaRaceScene::kZoneRed), c.red, 0.01);
        EXPECT_NEAR(zoneWidth(KeibaRaceScene::kZoneYellow), c.yellow, 0.01);
        EXPECT_NEAR(zoneWidth(KeibaRaceScene::kZoneGreen), c.green, 0.01);
        // The four black bars keep their width of 10 whatever the item, so an item widens the good
        // zones without widening the bad ones.
        for (int bar = 20; bar <= 23; ++bar) EXPECT_FLOAT_EQ(zoneWidth(bar), 10);
        EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial22), c.item == 103 ? 1 : 0);
    }
}

TEST_P(KeibaRaceFinishTest, TheMarkerRunsFasterInRicherRaces) {
    // Race 9 stands for a number outside the known races and gets the slowest leg, the same as
    // race 1.
    const std::pair<int, float> legs[] = {{1, 0.7f}, {2, 0.6f}, {3, 0.5f}, {9, 0.7f}};
    for (const auto& [raceNo, leg] : legs) EXPECT_FLOAT_EQ(KeibaRaceScene::markerLegSeconds(raceNo), leg) << raceNo;
    KeibaRaceScene* screen = startRace(2, 2);
    screen->showLastStraight();
    Node* gauge = raceBg()->getChildByTag(KeibaRaceScene::kTagGauge);
    Node* marker = raceBg()->getChildByTag(KeibaRaceScene::kTagMarker);
    const float left = gauge->getPositionX() - gauge->getContentSize().width / 2;
    const float right = gauge->getPositionX() + gauge->getContentSize().width / 2;
    EXPECT_FLOAT_EQ(marker->getPositionX(), left);
    // One leg of race 2 takes 0.6 seconds, so the marker is at the right end after one leg and
    // back at the left after two. The 2 points of tolerance allow for the clock advancing in
    // steps.
    harness.advance(0.6);
    EXPECT_NEAR(marker->getPositionX(), right, 2);
    harness.advance(0.6);
    EXPECT_NEAR(marker->getPositionX(), left, 2);
}

TEST_P(KeibaRaceFinishTest, TheLastStraightLinesTheHorsesUpInTheDrawnOrder) {
    Util::setUserDefaultInt(keys::kTutorial31, 0);
    KeibaRaceScene* screen = startRace(1, 6);
    // Set before the last straight is shown, because the horses are laid out from the order as it
    // stands at that moment.
    setOrder({3, 6, 1, 2, 4, 5, 7, 8});
    screen->showLastStraight();
    EXPECT_EQ(screen->getRacePhase(), 5);
    EXPECT_EQ(commentary(), "馬上就要到終點了！\n最後一段直道！");
    // The depths go by place, not by post. Place 2 has depth 3, so the horse of post 6 stands at
    // z-order 3 + 7 = 10, in front of its neighbours in places 1 and 3.
    EXPECT_EQ(screen->getLastStraightDepths(), (std::vector<int>{1, 3, 2, 4, 5, 6, 7, 1}));
    ASSERT_EQ(screen->getLastStraightPositions().size(), 8u);
    const std::vector<int> order = {3, 6, 1, 2, 4, 5, 7, 8};
    for (int p = 0; p < 8; ++p) {
        Node* horse = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + order[p]);
        ASSERT_NE(horse, nullptr);
        EXPECT_EQ(horse->getPosition(), screen->getLastStraightPositions()[p]);
        EXPECT_EQ(horse->getLocalZOrder(), screen->getLastStraightDepths()[p] + 7);
        EXPECT_EQ(horse->getChildrenCount(), order[p] == 6 ? 1u : 0u);
    }
    EXPECT_TRUE(hasText(raceBg(), "[馬6]　現在第2名"));
    bool window = false;
    for (Node* child : raceBg()->getChildren()) window = window || dynamic_cast<MessageLayer*>(child);
    EXPECT_TRUE(window);
    EXPECT_EQ(effects("waa.mp3"), 1);
    harness.advance(3.1);
    EXPECT_EQ(effects("waa.mp3"), 3);
    EXPECT_EQ(screen->getChildByTag(KeibaRaceScene::kTagSkipMenu)->isVisible(), false);
}

TEST_P(KeibaRaceFinishTest, TheSceneryScrollsOnUnderTheSameTagsUntilTheGoalStopsIt) {
    KeibaRaceScene* screen = startRace(1, 2);
    screen->showLastStraight();
    const int tags[] = {KeibaRaceScene::kTagTree, KeibaRaceScene::kTagBackBar, KeibaRaceScene::kTagFrontBar};
    auto pieces = [&](const char* when) {
        std::vector<Node*> found;
        for (int base : tags) {
            for (int i = 0; i < 2; ++i) {
                // Each kind of scenery uses two neighbouring tags, base and base + 1. A piece that
                // follows another has to take over its tag, or the goal would not find it to stop
                // it.
                Node* piece = raceBg()->getChildByTag(base + i);
                EXPECT_NE(piece, nullptr) << when << ": tag " << base + i;
                if (piece) found.push_back(piece);
            }
        }
        return found;
    };
    // Each piece crosses the course in a few seconds and is followed by the next under its tag.
    for (double wait : {2.0, 3.0, 7.0}) {
        harness.advance(wait);
        for (Node* piece : pieces("running")) {
            EXPECT_GT(piece->getNumberOfRunningActions(), 0u) << piece->getTag();
            EXPECT_LE(piece->getPositionX(), raceBg()->getContentSize().width + piece->getContentSize().width / 2);
            EXPECT_GE(piece->getPositionX(), -piece->getContentSize().width / 2);
        }
    }
    int trees = 0;
    for (Node* child : raceBg()->getChildren()) trees += child->getTag() == KeibaRaceScene::kTagTree;
    EXPECT_EQ(trees, 1);   // one piece a tag, never two
    // The goal stops them where they are.
    setOrder({2, 1, 3, 4, 5, 6, 7, 8});
    stopAt(raceBg()->getChildByTag(KeibaRaceScene::kZoneRed)->getPositionX());
    harness.advance(7.0);   // the goal line has come in and the horses run off
    // Still phase 5 shows that the pieces stand because of the goal and not because the result has
    // replaced the last straight.
    ASSERT_EQ(screen->getRacePhase(), 5);
    for (Node* piece : pieces("at the goal")) EXPECT_EQ(piece->getNumberOfRunningActions(), 0u) << piece->getTag();
}

TEST_P(KeibaRaceFinishTest, EveryPlaceOfTheLastStraightIsOnTheScreenWithThePlayersArrowAndTheGauge) {
    const float width = eng::Director::getInstance()->getVisibleSize().width;
    const float height = eng::Director::getInstance()->getVisibleSize().height;
    for (int place : {8, 6, 1}) {
        SCOPED_TRACE(place);
        KeibaRaceScene* screen = startRace(1, 2);
        std::vector<int> order = {1, 3, 4, 5, 6, 7, 8};
        // Puts the player's post 2 at the wanted place among the others: for place 6 the order
        // becomes 1, 3, 4, 5, 6, 2, 7, 8.
        order.insert(order.begin() + (place - 1), 2);
        setOrder(order);
        screen->showLastStraight();
        for (int post = 1; post <= 8; ++post) {
            Node* horse = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + post);
            ASSERT_NE(horse, nullptr);
            const eng::Rect box = worldRect(horse);
            EXPECT_GE(box.getMinX(), 0) << post;
            EXPECT_LE(box.getMaxX(), width) << post;
        }
        Node* mine = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + 2);
        ASSERT_EQ(mine->getChildrenCount(), 1u);
        // The arrow is a child of the horse, so its own position is relative to the horse. It has
        // to be turned into world coordinates before it can be held against the screen's edges.
        const eng::Rect arrow = worldRect(mine->getChildren()[0]);
        EXPECT_GE(arrow.getMinX(), 0);
        EXPECT_LE(arrow.getMaxX(), width);
        // The gauge and the current place above it.
        for (Node* child : raceBg()->getChildren()) {
            auto* label = dynamic_cast<eng::Label*>(child);
            if (!label && child->getTag() != KeibaRaceScene::kTagGauge) continue;
            const eng::Rect box = worldRect(child);
            EXPECT_LE(box.getMaxY(), height) << (label ? label->getString() : "gauge");
            EXPECT_GE(box.getMinX(), 0);
            EXPECT_LE(box.getMaxX(), width);
        }
        // The order of the places stays: each place stands no further ahead than the one before it.
        for (int p = 1; p < 8; ++p) EXPECT_LE(screen->getLastStraightPositions()[p].x, screen->getLastStraightPositions()[p - 1].x);
    }
}

TEST_P(KeibaRaceFinishTest, TheStopFindsTheZoneEdgesIncludedAndBlackBarsFirst) {
    KeibaRaceScene* screen = startRace(1, 2);
    screen->showLastStraight();
    Node* red = raceBg()->getChildByTag(KeibaRaceScene::kZoneRed);
    Node* yellow = raceBg()->getChildByTag(KeibaRaceScene::kZoneYellow);
    Node* bar = raceBg()->getChildByTag(21);
    struct Case {
        float x;
        int zone;
    };
    // The edges are kept as plain numbers because the loop opens a new screen for each case, while
    // red, yellow and bar belong to this first one. The new screens have the same race and player,
    // so the same x values fit them.
    const float redEdge = red->getPositionX() + red->getContentSize().width / 2;
    const float yellowEdge = yellow->getPositionX() - yellow->getContentSize().width / 2;
    const Case cases[] = {{redEdge, KeibaRaceScene::kZoneRed}, {redEdge + 0.5f, KeibaRaceScene::kZoneNone},
                          {yellowEdge, KeibaRaceScene::kZoneYellow}, {bar->getPositionX(), 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        startRace(1, 2);
        race()->showLastStraight();
        // The player starts last, where the dead heat that may follow a stop outside the zones
        // cannot reach: it reshuffles just the first three places.
        setOrder({1, 3, 4, 5, 6, 7, 8, 2});
        nextRandIs(1, 4, 1);
        stopAt(c.x);
        // The zone shows in the new place and the cut-in picture.
        const int place = race()->playerPlace();
        // placeAfterZone() gives 0 for no zone, which is not a place, so the expected place is
        // written out here. A black bar also leaves the player in place 8; the picture number, 4
        // for the bar and 5 for no zone, tells the two apart.
        EXPECT_EQ(place, c.zone == KeibaRaceScene::kZoneNone ? 8 : KeibaRaceScene::placeAfterZone(c.zone, 8));
        Node* overlay = raceBg()->getChildByTag(KeibaRaceScene::kTagPopup);
        ASSERT_NE(overlay, nullptr);
        auto* cut = dynamic_cast<eng::Sprite*>(overlay->getChildren().back());
        const int kind = c.zone == KeibaRaceScene::kZoneRed ? 3 : c.zone == KeibaRaceScene::kZoneYellow ? 2 : c.zone == 21 ? 4 : 5;
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->getResourceName(), "keiba_cutin" + std::to_string(kind) + ".png");
    }
    (void)screen;
}

TEST_P(KeibaRaceFinishTest, WhereABlackBarOverlapsAColouredZoneTheStopCountsTheBar) {
    // A horse of level 12 with item 103: the yellow zone (42 points) reaches over the second black bar.
    makeHorses({5, 12, 5, 5, 5, 5, 5, 5});
    Util::setUserItem(103, 1);
    Util::setCurrentUseItemNo(103);
    KeibaRaceScene* screen = startRace(1, 2);
    ASSERT_EQ(screen->getItemInUse(), 103);
    screen->showLastStraight();
    const eng::Rect bar = raceBg()->getChildByTag(21)->getBoundingBox();
    const eng::Rect yellow = raceBg()->getChildByTag(KeibaRaceScene::kZoneYellow)->getBoundingBox();
    const float left = std::max(bar.getMinX(), yellow.getMinX());
    const float right = std::min(bar.getMaxX(), yellow.getMaxX());
    // Without an overlap the stop below would hit one of the two alone and the test would prove
    // nothing about which counts first.
    ASSERT_LT(left, right) << "the bar and the zone do not overlap";
    // From place 4 the outcomes differ: a coloured zone moves the horse up, a black bar sends it
    // to place 8.
    setOrder({1, 3, 4, 2, 5, 6, 7, 8});
    nextRandIs(1, 4, 1);
    stopAt((left + right) / 2);
    EXPECT_EQ(screen->playerPlace(), 8);
    EXPECT_EQ(commentary(), "怎麼了？\n馬2居然停了下來！？");
}

// The marker is left wherever it stands instead of being put on the zone, yet the player goes from
// place 5 to 1. Stopping also sets the tutorial flag, so this help is given once, and it hides and
// disables the button so that a second press cannot run the goal again.
TEST_P(KeibaRaceFinishTest, TheFirstTutorialGaugeAlwaysStopsOnRedAndTheButtonActsOnce) {
    Util::setUserDefaultInt(keys::kTutorial31, 0);
    KeibaRaceScene* screen = startRace(1, 2);
    screen->showLastStraight();
    setOrder({1, 3, 4, 5, 2, 6, 7, 8});
    eng::MenuItem* stop = stopButton();
    ASSERT_NE(stop, nullptr);
    screen->stopGaugeMarker(stop);
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial31), 1);
    EXPECT_EQ(screen->playerPlace(), 1);
    EXPECT_EQ(commentary(), "從後面衝了上來\n馬2果然名不虛傳！！");
}

TEST_P(KeibaRaceFinishTest, ZonePlaceRule) {
    struct Case {
        int zone, p, place;
    };
    // Zone 17 gives first place, 18 moves up four places and 19 two, neither going past first:
    // from place 6 zone 18 gives 2, from place 3 it gives 1. Zones 20 to 23 give place 8 from
    // wherever the horse stood, and zone 0 gives 0, meaning no new place.
    const Case cases[] = {{17, 1, 1}, {17, 8, 1}, {18, 3, 1}, {18, 5, 1}, {18, 6, 2}, {18, 8, 4}, {19, 2, 1},
                          {19, 8, 6}, {19, 1, 1}, {20, 1, 8}, {23, 8, 8}, {0, 4, 0}};
    for (const Case& c : cases) EXPECT_EQ(KeibaRaceScene::placeAfterZone(c.zone, c.p), c.place) << c.zone << " " << c.p;
}

TEST_P(KeibaRaceFinishTest, TheGoalMovesThePlayerByTheZoneAndTheOthersKeepTheirOrder) {
    struct Case {
        int zone;
        std::vector<int> before;
        std::vector<int> after;
        const char* line;
    };
    // The player has post 2.
    const Case cases[] = {
        {17, {2, 1, 3, 4, 5, 6, 7, 8}, {2, 1, 3, 4, 5, 6, 7, 8}, "馬2!!\n完全沒有給對手機會！"},
        {18, {1, 3, 4, 5, 6, 2, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, "要衝了嗎！？\n馬2!!"},
        {19, {1, 3, 4, 5, 6, 7, 8, 2}, {1, 3, 4, 5, 6, 2, 7, 8}, "馬2！！\n還是太難了嗎！？"},
        {19, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 3, 4, 5, 6, 7, 8}, "來咯來咯來咯！\n馬2!!"},
        {20, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 4, 5, 6, 7, 8, 2}, "怎麼了？\n馬2居然停了下來！？"},
        {22, {1, 3, 4, 5, 6, 7, 8, 2}, {1, 3, 4, 5, 6, 7, 8, 2}, "怎麼了？\n馬2居然停了下來！？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        KeibaRaceScene* screen = startRace(1, 2);
        screen->showLastStraight();
        setOrder(c.before);
        nextRandIs(1, 4, 1);
        screen->showGoal(c.zone);
        EXPECT_EQ(posts(screen->getFinishOrder()), c.after);
        EXPECT_EQ(commentary(), c.line);
    }
}

TEST_P(KeibaRaceFinishTest, ABlackBarSendsThePlayersHorseOffAndItTakesNoPartInTheRun) {
    // The first number is the reaction drawn from 1 to 4: on 2 the horse is flipped to run the
    // other way, on 3 it loses its arrow.
    const std::pair<int, const char*> reactions[] = {{1, "怎麼了？\n馬2居然停了下來！？"},
                                                     {2, "馬2 逆行！\n究竟是怎麼一回事！？"},
                                                     {3, "馬2！？\n這是要去哪裡！？"}};
    for (const auto& [r, line] : reactions) {
        SCOPED_TRACE(r);
        KeibaRaceScene* screen = startRace(1, 2);
        screen->showLastStraight();
        setOrder({2, 1, 3, 4, 5, 6, 7, 8});
        nextRandIs(1, 4, r);
        screen->showGoal(20);
        EXPECT_EQ(commentary(), line);
        // The pointer is fetched before the horse goes off, as its tag is cleared to 0 on the way.
        // From then on a lookup by tag does not find it, which keeps it out of the run to the
        // goal.
        Node* horse = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + 2);
        ASSERT_NE(horse, nullptr);
        harness.advance(2.1);
        EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + 2), nullptr);
        EXPECT_EQ(horse->getTag(), 0);
        EXPECT_EQ(horse->isFlippedX(), r == 2);
        EXPECT_EQ(horse->getChildrenCount(), r == 3 ? 0u : 1u);
    }
}

// ---- the goal's end, the result and the payout ----

TEST_P(KeibaRaceFinishTest, PrizeAndCashRules) {
    struct Prize {
        int tickets, price;
        float rate;
        int prize;
    };
    // The prize is tickets times price times rate: 3 x 50 x 7.2 = 1080. A product of 0 gives
    // 2,000,000,000, and one too large for an int, such as 500,000 x 1e10, stops at INT_MAX
    // instead of overflowing.
    const Prize prizes[] = {{3, 50, 7.2f, 1080},          {3, 50, 7.2f * 2, 2160},        {100, 5000, 50.0f * 2, 50000000},
                            {1, 50, 1.3f, 65},            {100, 5000, 0.0f, 2000000000},  {100, 5000, 1e10f, INT_MAX},
                            {100, 500, 30.0f, 1500000}};
    for (const Prize& p : prizes) EXPECT_EQ(KeibaRaceScene::prizeOf(p.tickets, p.price, p.rate), p.prize) << p.rate;
    // The sum stops at INT_MAX as well: 2,000,000,000 twice would be 4,000,000,000, more than an
    // int holds. A sum of 0 gives 2,000,000,000, as with the prize.
    const std::pair<std::pair<int, int>, int> sums[] = {{{15000, 1080}, 16080},
                                                        {{INT_MAX - 10, 1080}, INT_MAX},
                                                        {{2000000000, 2000000000}, INT_MAX},
                                                        {{0, 0}, 2000000000}};
    for (const auto& [in, out] : sums) EXPECT_EQ(KeibaRaceScene::cashAfterPrize(in.first, in.second), out) << in.first;
}

TEST_P(KeibaRaceFinishTest, AWonRacePaysAndShowsTheTable) {
    for (bool doubled : {false, true}) {
        SCOPED_TRACE(doubled);
        // The payout of the first round stays in the account, so the money is set back before each
        // race.
        Util::setMoney(15000);
        if (doubled) {
            Util::setUserItem(4, 1);
            // The item has to be chosen before the race starts, since the draw is what brings it
            // into use. It doubles the odds from 7.2 to 14.4, so 15,000 grows by 2,160 instead of
            // 1,080.
            Util::setCurrentUseItemNo(4);
        }
        KeibaRaceScene* screen = startRace(1, 4, 3);
        setOrder({4, 1, 2, 3, 5, 6, 7, 8});
        screen->showResult();
        EXPECT_EQ(screen->getRacePhase(), 7);
        EXPECT_EQ(screen->getChildByTag(KeibaRaceScene::kTagSkipMenu), nullptr);
        EXPECT_EQ(Util::getMoney(), doubled ? 17160 : 16080);
        EXPECT_TRUE(hasText(raceBg(), doubled ? "獎金(14.4倍)  2,160元" : "獎金(7.2倍)  1,080元"));
        EXPECT_TRUE(hasText(raceBg(), "馬4  3張"));
        EXPECT_TRUE(hasText(raceBg(), "1匹"));
        EXPECT_TRUE(hasText(raceBg(), "8匹"));
        EXPECT_EQ(Harness::labelText(raceBg()->getChildByTag(KeibaRaceScene::kTagResultTitle)->getChildren()[0]), "賽馬結果");
        int odds = 0;
        // The whole text is compared, so the prize line, which also contains the odds, is not
        // counted: the eight matches are the rows of the table.
        for (const std::string& t : texts(raceBg())) odds += t == (doubled ? "14.4倍" : "7.2倍");
        EXPECT_EQ(odds, 8);
    }
}

TEST_P(KeibaRaceFinishTest, ALostRacePaysNothingAndTheFirstResultEndsTheTutorialSteps) {
    for (int step = 1; step <= 7; ++step) Util::setUserDefaultInt("tutorial" + std::to_string(step), 0);
    Util::setOnlyButton(button_id::kNoButton);
    KeibaRaceScene* screen = startRace(1, 4, 3);
    setOrder({1, 4, 2, 3, 5, 6, 7, 8});
    screen->showResult();
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_TRUE(hasText(raceBg(), "沒有獎金"));
    for (int step = 1; step <= 7; ++step) EXPECT_EQ(Util::getUserDefaultInt("tutorial" + std::to_string(step)), 1) << step;
    EXPECT_TRUE(Util::isOnlyButton(button_id::kFooterCasino));
    MessageLayer* window = nullptr;
    for (Node* child : raceBg()->getChildren()) {
        if (auto* w = dynamic_cast<MessageLayer*>(child)) window = w;
    }
    ASSERT_NE(window, nullptr);
    const float start = window->getPositionY();
    // The tutorial window holds still for at least 0.9 seconds and has begun to move by 1.6.
    harness.advance(0.9);
    EXPECT_FLOAT_EQ(window->getPositionY(), start);
    harness.advance(0.7);
    EXPECT_NE(window->getPositionY(), start);
}

TEST_P(KeibaRaceFinishTest, TheResultsLinesAndItsButtonStayApart) {
    // The two outcomes put a different prize line on the panel, so both layouts have to be
    // checked.
    for (bool won : {true, false}) {
        SCOPED_TRACE(won);
        KeibaRaceScene* screen = startRace(1, 4, 3);
        setOrder(won ? std::vector<int>{4, 1, 2, 3, 5, 6, 7, 8} : std::vector<int>{1, 4, 2, 3, 5, 6, 7, 8});
        screen->showResult();
        Node* panel = nullptr;
        for (Node* child : raceBg()->getChildren()) {
            if (dynamic_cast<eng::Scale9Sprite*>(child)) panel = child;
        }
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(hasText(panel, won ? "獎金(7.2倍)  1,080元" : "沒有獎金"));
        EXPECT_EQ(overlapping(panel), std::vector<std::string>{});
    }
}

TEST_P(KeibaRaceFinishTest, TheOkButtonLeavesForTheHub) {
    KeibaRaceScene* screen = startRace(1, 4, 3);
    screen->showResult();
    eng::MenuItem* ok = nullptr;
    raceBg()->walkInDrawOrder([&ok](Node* node) {
        if (!ok) ok = dynamic_cast<eng::MenuItem*>(node);
    });
    ASSERT_TRUE(harness.tap(ok));
    harness.advance(0.4);
    ASSERT_NE(dynamic_cast<eng::TransitionFade*>(harness.scene()), nullptr);
    harness.advance(2.6);
    EXPECT_EQ(harness.scene()->getChildren()[0]->getDescription(), "CasinoScene");
}

TEST_P(KeibaRaceFinishTest, AfterTheStopTheGoalLineTheRunAndTheFinishFollow) {
    KeibaRaceScene* screen = startRace(1, 2);
    screen->showLastStraight();
    setOrder({1, 3, 4, 5, 2, 6, 7, 8});
    stopAt(raceBg()->getChildByTag(KeibaRaceScene::kZoneRed)->getPositionX());
    EXPECT_EQ(screen->playerPlace(), 1);
    ASSERT_NE(raceBg()->getChildByTag(KeibaRaceScene::kTagPopup), nullptr);
    harness.advance(1.6);
    EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagPopup), nullptr);   // the cut-in is over
    harness.advance(3.5);
    // The goal line comes in from the right at 250 points a second.
    Node* goal = nullptr;
    for (Node* child : raceBg()->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->getResourceName() == "keibagoal.png") goal = sprite;
    }
    ASSERT_NE(goal, nullptr);
    const float W = raceBg()->getContentSize().width;
    const double travel = (W + goal->getContentSize().width / 2 - W / 2) / 250.0;
    harness.advance(travel);
    EXPECT_EQ(commentary(), "馬2已經到達了終點！！");
    harness.advance(3.0);
    EXPECT_NE(screen->getRacePhase(), 7);
    harness.advance(0.6);
    EXPECT_EQ(screen->getRacePhase(), 7);
    EXPECT_TRUE(hasText(raceBg(), "獎金(7.2倍)  1,080元"));
}

TEST_P(KeibaRaceFinishTest, AMissingHorseSpriteStillLeadsToTheFinish) {
    KeibaRaceScene* screen = startRace(1, 2);
    screen->showLastStraight();
    setOrder({1, 3, 4, 5, 2, 6, 7, 8});
    raceBg()->removeChildByTag(KeibaRaceScene::kTagHorse + 2);
    raceBg()->removeChildByTag(KeibaRaceScene::kTagBackFence);
    stopAt(raceBg()->getChildByTag(KeibaRaceScene::kZoneRed)->getPositionX());
    // The same waits as in the full run, but without the goal line's travel time: with the horse's
    // sprite gone the race has to reach its result by then.
    harness.advance(5.1 + 3.6);
    EXPECT_EQ(screen->getRacePhase(), 7);
}

TEST_P(KeibaRaceFinishTest, AnIncompleteGaugeStillEndsTheRace) {
    KeibaRaceScene* screen = startRace(1, 2);
    screen->showLastStraight();
    // A gauge with a zone missing cannot be judged, so the stop counts as hitting none and the
    // race goes on to the dead heat. That is why the prepared draw below is from 1 to 3.
    raceBg()->removeChildByTag(KeibaRaceScene::kZoneGreen);
    setOrder({2, 1, 3, 4, 5, 6, 7, 8});
    nextRandIs(1, 3, 3);   // the dead heat keeps the order
    eng::MenuItem* stop = stopButton();
    race()->stopGaugeMarker(stop);
    EXPECT_FALSE(stop->isVisible());
    harness.advance(20);
    EXPECT_EQ(screen->getRacePhase(), 7);
    EXPECT_TRUE(hasText(raceBg(), "獎金(7.2倍)  1,080元"));
}

TEST_P(KeibaRaceFinishTest, FinishRaceOffersTheReplayByThePlayCount) {
    struct Case {
        bool won;
        int count;
        bool offer;
        int countAfter;
    };
    // A lost race brings the offer when the count is a multiple of 3 and leaves the count alone;
    // another lost race adds 1. A won race does neither. Since the offer itself does not count,
    // closing it keeps the count at, say, 3, and the next loss brings the offer again.
    const Case cases[] = {{false, 0, true, 0}, {false, 1, false, 2}, {false, 2, false, 3}, {false, 3, true, 3},
                          {false, 4, false, 5}, {false, 6, true, 6},  {true, 0, false, 0},  {true, 4, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.won ? " won" : " lost"));
        Util::setKeibaPlayCount(c.count);
        KeibaRaceScene* screen = startRace(1, 2);
        screen->showLastStraight();
        setOrder(c.won ? std::vector<int>{2, 1, 3, 4, 5, 6, 7, 8} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8});
        nextRandIs(1, 3, 3);
        screen->showGoal(KeibaRaceScene::kZoneNone);
        harness.advance(20);
        Node* popup = raceBg()->getChildByTag(KeibaRaceScene::kTagPopup);
        EXPECT_EQ(popup != nullptr, c.offer);
        EXPECT_EQ(screen->getRacePhase(), c.offer ? 5 : 7);
        EXPECT_EQ(Util::getKeibaPlayCount(), c.countAfter);
        if (c.offer) {
            EXPECT_TRUE(hasText(popup, "在SNS發文支持\n就可以再挑戰一次！"));
        }
    }
}

// ---- replay for a share ----

TEST_P(KeibaRaceFinishTest, TheShareOfferPostsAndAShareReplaysTheDrawnOrder) {
    Util::setKeibaPlayCount(0);
    makeHorses({-1, -1, 13, -1, 12, -1, -1, -1});
    KeibaRaceScene* screen = startRace(1, 2);
    const std::vector<int> drawn = posts(screen->getSavedResult());
    screen->showLastStraight();
    setOrder({5, 3, 1, 4, 6, 7, 8, 2});   // a changed order, as after a first stop
    screen->showRetryChance();
    // The panel slides in, so its buttons are tapped after it has arrived.
    harness.advance(0.6);
    Node* panel = raceBg()->getChildByTag(KeibaRaceScene::kTagPopup)->getChildByTag(KeibaRaceScene::kTagPanel);
    ASSERT_NE(panel, nullptr);
    eng::MenuItem* share = nullptr;
    panel->walkInDrawOrder([&share](Node* node) {
        if (!share) share = dynamic_cast<eng::MenuItem*>(node);
    });
    ASSERT_TRUE(harness.tap(share));
    EXPECT_EQ(AppPlatform::getShareDelegate(), static_cast<ShareDelegate*>(screen));
    const auto calls = platform.java().callsTo("shareSNS_Java");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::get<std::string>(calls[0].args[1]), "債務還有50,000元。只要贏了賽馬就能還了。\n  #Dunmoor \n ");
    const std::string url = std::get<std::string>(calls[0].args[2]);
    EXPECT_EQ(url.substr(url.size() - 10), "/store.php");

    // A cancelled share leaves the offer open and the count unchanged, so the player can try
    // again.
    screen->shareCancel();
    EXPECT_NE(raceBg()->getChildByTag(KeibaRaceScene::kTagPopup), nullptr);
    EXPECT_EQ(Util::getKeibaPlayCount(), 0);

    // The answer comes in through the native entry point that Java calls, which also covers the
    // way from there through the registered delegate to the screen.
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
    EXPECT_EQ(Util::getKeibaPlayCount(), 1);
    EXPECT_TRUE(hasText(raceBg(), "再次挑戰！"));
    EXPECT_EQ(posts(screen->getFinishOrder()), drawn);
    // The replay runs behind a fade: the cover is up by 1.3 seconds, the last straight is laid out
    // again in the drawn order by 2.3, and the cover is gone by 3.4 with a new stop button in
    // place.
    harness.advance(1.3);
    ASSERT_NE(screen->getChildByTag(KeibaRaceScene::kTagFade), nullptr);
    harness.advance(1.0);
    EXPECT_EQ(screen->getRacePhase(), 5);
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + drawn[p])->getPosition(),
                  screen->getLastStraightPositions()[p]);
    }
    harness.advance(1.1);
    EXPECT_EQ(screen->getChildByTag(KeibaRaceScene::kTagFade), nullptr);
    EXPECT_NE(stopButton(), nullptr);
}

TEST_P(KeibaRaceFinishTest, ClosingTheOfferShowsTheResultAndALateShareOnlyCounts) {
    Util::setKeibaPlayCount(3);
    KeibaRaceScene* screen = startRace(1, 2);
    setOrder({1, 2, 3, 4, 5, 6, 7, 8});
    screen->showRetryChance();
    harness.advance(0.6);
    const std::vector<eng::MenuItem*> items = offerButtons();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(harness.tap(items[1]));
    harness.advance(0.6);
    EXPECT_EQ(screen->getRacePhase(), 7);
    EXPECT_TRUE(hasText(raceBg(), "沒有獎金"));
    EXPECT_EQ(Util::getKeibaPlayCount(), 3);
    // The result is already on show, so the answer raises the count but must not bring the race
    // back.
    screen->shareOK();
    EXPECT_EQ(Util::getKeibaPlayCount(), 4);
    EXPECT_EQ(screen->getRacePhase(), 7);
}

TEST_P(KeibaRaceFinishTest, AShareAnsweredWhileTheOfferSlidesAwayNeitherReplaysNorTurnsTheLossIntoAWin) {
    Util::setKeibaPlayCount(0);
    Util::setMoney(15000);
    makeHorses({-1, -1, 13, -1, 12, -1, -1, -1});   // the player's horse 3 wins at the draw
    KeibaRaceScene* screen = startRace(1, 3);
    ASSERT_EQ(posts(screen->getSavedResult()).front(), 3);
    screen->showLastStraight();
    setOrder({5, 1, 2, 4, 6, 7, 8, 3});   // a black bar sent it last
    screen->showRetryChance();
    harness.advance(0.6);
    const std::vector<eng::MenuItem*> items = offerButtons();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(harness.tap(items[0]));   // the share goes out
    ASSERT_TRUE(harness.tap(items[1]));   // and the player closes the offer before it is answered
    // Long enough for the close to be under way but before the result appears. A replay started in
    // this gap would restore the saved order, with the player's horse 3 in front, and pay out a
    // lost race.
    harness.advance(0.2);
    screen->shareOK();
    screen->shareOK();
    harness.advance(3.0);
    EXPECT_EQ(screen->getRacePhase(), 7);
    EXPECT_EQ(posts(screen->getFinishOrder()).front(), 5);
    EXPECT_TRUE(hasText(raceBg(), "沒有獎金"));
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(screen->getChildByTag(KeibaRaceScene::kTagFade), nullptr);   // no replay
    EXPECT_EQ(Util::getKeibaPlayCount(), 2);   // each answer only counts
}

TEST_P(KeibaRaceFinishTest, ScreenGoneNoShareResultReachesIt) {
    KeibaRaceScene* screen = startRace(1, 2);
    AppPlatform::snsPost(screen, 1, "t", "u", "");
    harness.run(eng::Scene::create());
    // The step lets the change of scene take effect, which removes the race screen. The screen
    // must be dropped as delegate by then, or a later answer from Java would call an object that
    // no longer exists.
    harness.step();
    EXPECT_EQ(AppPlatform::getShareDelegate(), nullptr);
}

} // namespace

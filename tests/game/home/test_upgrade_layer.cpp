// The move offer: the rows of levels above the current one, the locks by clear count, the fee and the
// next instalment, the locked-level popup, a move short of cash, and the report to the result screen.
#include <string>
#include <vector>

#include "RoomTestSupport.h"
#include "home/UpgradeLayer.h"

using room_test::RoomTest;

namespace {

// Each test stores level, clears, money and debt first, opens the offer through openOffer, taps
// buttons found by their image names, and then reads the popup and the stored values back. The
// layer under test stays in one shared pointer, so the helpers work on the offer opened last.
class UpgradeTest : public RoomTest {
protected:
    // Level and clear count are stored before create(). The tutorial flag is set to 1 because a 0
    // puts a message layer on the offer, as the last test shows. A second call simply opens a new
    // offer and replaces the pointer.
    UpgradeLayer* openOffer(int level, int clears) {
        Util::setLevel(level);
        Util::setClearCount(clears);
        Util::setUserDefaultInt(keys::kTutorial21, 1);
        eng::Scene* scene = makeScreen();
        offer = UpgradeLayer::create();
        offer->setPosition(160, winHeight() / 2);
        host->addChild(offer, 4, 5);
        harness.run(scene);
        return offer;
    }
    // The levels of each row, top row first, left to right.
    std::vector<std::vector<int>> rows() {
        // Each row is a menu of its own. The height is kept beside the levels because the order of
        // the children need not be the order on the screen.
        std::vector<std::pair<float, std::vector<int>>> found;
        for (eng::Node* child : offer->getChildren()) {
            auto* menu = dynamic_cast<eng::Menu*>(child);
            if (!menu) continue;
            std::vector<int> levels;
            for (eng::Node* item : menu->getChildren()) {
                auto* button = dynamic_cast<eng::MenuItemSprite*>(item);
                auto* image = button ? dynamic_cast<eng::Sprite*>(button->getNormalImage()) : nullptr;
                int level = 0;
                // The level is read out of the image name: "button_levelselect10.png" gives 10.
                // Other images leave the conversion count below 1 and add nothing.
                if (image && std::sscanf(image->getResourceName().c_str(), "button_levelselect%d.png", &level) == 1)
                    levels.push_back(level);
            }
            // A menu without level buttons is not a row, so it must not leave an empty entry in
            // the result.
            if (!levels.empty()) found.push_back({menu->getPositionY(), levels});
        }
        // Heights grow upwards, so the descending sort puts the top row first.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::vector<int>> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    // Taps the level's button and lets its popup drop in.
    void askMove(int level) {
        // A failed assertion here only leaves this helper; the calling test runs on.
        ASSERT_TRUE(harness.tap(findButton(offer, "button_levelselect" + std::to_string(level) + ".png")));
        harness.advance(0.55);
    }
    // Null when no popup is open, which lets a test ask with one call whether a popup came up.
    eng::Node* panel() {
        eng::Node* overlay = offer->getChildByTag(UpgradeLayer::kTagOverlay);
        return overlay ? overlay->getChildByTag(UpgradeLayer::kTagPanel) : nullptr;
    }
    UpgradeLayer* offer = nullptr;
};
// Every test of the suite runs once for each of the two window heights.
INSTANTIATE_TEST_SUITE_P(BothHeights, UpgradeTest, ::testing::Values(960.0f, 1136.0f));

// Levels run from 10 down to the one above the current, three to a row from the top, and the
// bottom row takes what is left. From level 2 that is eight levels: two full rows, then 4 and 3.
TEST_P(UpgradeTest, RowsOfferEveryLevelAboveTheCurrentOne) {
    struct Case {
        int level;
        std::vector<std::vector<int>> rows;
    };
    const Case cases[] = {
        {2, {{10, 9, 8}, {7, 6, 5}, {4, 3}}},
        {3, {{10, 9, 8}, {7, 6, 5}, {4}}},
        {5, {{10, 9, 8}, {7, 6}}},
        {6, {{10, 9, 8}, {7}}},
        {9, {{10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // With no clears levels 7 to 10 are locked, yet the rows must still list them: a lock
        // changes what a tap does, not which buttons exist.
        openOffer(c.level, 0);
        EXPECT_EQ(rows(), c.rows);
    }
}

// Level 6 needs no clear, and from there each level needs one more: 7 needs one, 8 two, 9 three,
// 10 four. Each of these is tried just below its limit and on it.
TEST_P(UpgradeTest, LocksAndFeesByClearCountAndLevel) {
    struct Lock {
        int level, clears;
        bool open;
    };
    for (const Lock& l : {Lock{6, 0, true}, Lock{7, 0, false}, Lock{7, 1, true}, Lock{8, 1, false}, Lock{8, 2, true},
                          Lock{9, 2, false}, Lock{9, 3, true}, Lock{10, 3, false}, Lock{10, 4, true}}) {
        // canUpgrade takes only the level and follows the stored clear count, so no offer has to
        // be open.
        Util::setClearCount(l.clears);
        EXPECT_EQ(UpgradeLayer::canUpgrade(l.level), l.open) << l.level << " " << l.clears;
    }
    struct Fee {
        int from, to, fee;
    };
    // A move to the very next level is free at both ends of the scale, 2 to 3 and 9 to 10.
    // Skipping a level costs a fee: 5 to 7 costs 25,000, half of the 50,000 instalment that the
    // popup shows for level 7.
    for (const Fee& f : {Fee{2, 3, 0}, Fee{2, 4, 7500}, Fee{2, 5, 12500}, Fee{2, 6, 17500}, Fee{5, 7, 25000},
                         Fee{8, 10, 75000}, Fee{9, 10, 0}}) {
        EXPECT_EQ(UpgradeLayer::movingFee(f.from, f.to), f.fee) << f.from << " " << f.to;
    }
}

// Level 8 needs two clears and only one is stored, so its button opens a notice that names both
// numbers and can only be closed.
TEST_P(UpgradeTest, ALockedLevelNamesTheClearsNeeded) {
    openOffer(5, 1);
    ASSERT_TRUE(harness.tap(findButton(offer, "button_levelselect8.png")));
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(hasText(panel(), "要搬家到\n[土豪級]\n需要至少還清2次債務。\n(至今已經還清 1次)"));
    // button1.png is the yes button of a move popup; a locked level must not offer it.
    EXPECT_EQ(findButton(panel(), "button1.png"), nullptr);
    harness.advance(0.55);
    ASSERT_TRUE(harness.tap(findButton(panel(), "button4.png")));
    harness.advance(0.55);
    EXPECT_EQ(offer->getChildByTag(UpgradeLayer::kTagOverlay), nullptr);
}

// The fee of 25,000 is more than the 20,000 in hand. Yes must then leave level and money alone and
// keep the popup open with the reason on it.
TEST_P(UpgradeTest, ShortOfCashTheMoveWaitsAndNoClosesThePopup) {
    Util::setMoney(20000);
    Util::setSyakin(100000);
    openOffer(5, 1);
    askMove(7);
    EXPECT_TRUE(hasText(panel(), "25,000元"));
    // The debt of 100,000 is larger than level 7's instalment, so the instalment is shown in full.
    EXPECT_TRUE(hasText(panel(), "50,000元"));
    ASSERT_TRUE(harness.tap(findButton(panel(), "button1.png")));
    EXPECT_EQ(Harness::labelText(panel()->getChildByTag(UpgradeLayer::kTagMessage)), "現金不夠");
    EXPECT_EQ(Util::getLevel(), 5);
    EXPECT_EQ(Util::getMoney(), 20000);
    ASSERT_TRUE(harness.tap(findButton(panel(), "button2.png")));
    harness.advance(0.9);
    EXPECT_EQ(offer->getChildByTag(UpgradeLayer::kTagOverlay), nullptr);
    // The level buttons act again.
    ASSERT_TRUE(harness.tap(findButton(offer, "button_levelselect6.png")));
    EXPECT_NE(panel(), nullptr);
}

TEST_P(UpgradeTest, YesTappedWhileNoClosesThePopupMovesNothing) {
    Util::setMoney(50000);
    Util::setSyakin(100000);
    openOffer(5, 0);
    askMove(6);
    // Fetched before no is tapped, so that the later tap goes to the yes button of this same
    // popup.
    eng::MenuItemSprite* yes = findButton(panel(), "button1.png");
    ASSERT_TRUE(harness.tap(findButton(panel(), "button2.png")));
    harness.step(6);   // within no's press bounce, before the panel leaves
    // The result is ignored on purpose: whether the tap lands does not matter, only that nothing
    // moves.
    harness.tap(yes);
    // The level is the telling value here. Going from 5 to 6 is free, so the money would stay at
    // 50,000 even if the move had gone through.
    EXPECT_EQ(Util::getLevel(), 5);
    EXPECT_EQ(Util::getMoney(), 50000);
    harness.advance(1.0);
    EXPECT_EQ(offer->getChildByTag(UpgradeLayer::kTagOverlay), nullptr);
    // The offer is still there and a move to level 6 is still the free move to the next level.
    askMove(6);
    EXPECT_TRUE(hasText(panel(), "0元"));
    ASSERT_TRUE(harness.tap(findButton(panel(), "button1.png")));
    EXPECT_EQ(Util::getLevel(), 6);
    EXPECT_EQ(Util::getMoney(), 50000);
}

// The next instalment is cut down to the remaining debt of 10,000, but the fee must not follow it:
// half of the cut instalment would be 5,000. Shown and charged are both 25,000, which leaves
// 75,000 of the 100,000.
TEST_P(UpgradeTest, TheFeeShownIsTheFeeChargedAlsoNearTheEndOfTheDebt) {
    Util::setMoney(100000);
    Util::setSyakin(10000);   // below level 7's instalment
    openOffer(5, 1);
    askMove(7);
    EXPECT_TRUE(hasText(panel(), "25,000元"));   // the fee
    EXPECT_TRUE(hasText(panel(), "10,000元"));   // the next instalment: the debt
    ASSERT_TRUE(harness.tap(findButton(panel(), "button1.png")));
    EXPECT_EQ(Util::getMoney(), 75000);
    EXPECT_EQ(Util::getLevel(), 7);
}

TEST_P(UpgradeTest, TheTutorialComesOnTheFirstShowingOnly) {
    // The offer is built by hand because openOffer would set this flag to 1 and suppress the
    // message.
    Util::setUserDefaultInt(keys::kTutorial21, 0);
    Util::setLevel(5);
    eng::Scene* scene = makeScreen();
    offer = UpgradeLayer::create();
    host->addChild(offer, 4, 5);
    harness.run(scene);
    harness.step();
    bool message = false;
    // Any message layer among the children is enough; its place in the list does not matter.
    for (eng::Node* child : offer->getChildren()) message |= dynamic_cast<MessageLayer*>(child) != nullptr;
    EXPECT_TRUE(message);
    // The flag is saved as soon as the message is up, without waiting for the player to read it.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial21), 1);
}

} // namespace

// The daily free card as the status bar opens it.
#include "NeighboursFixture.h"

namespace {

// Plays the daily scratch card as a player would and checks its once-a-day rule through the stored
// last_scratch_day. The tests write that value before anything is created: yesterday gives a fresh
// card, today one that is already used. The first scratch stores today and raises a popup, whose
// button leads through a fade to the room.
class DailyCardSeedTest : public NeighboursTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, DailyCardSeedTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(DailyCardSeedTest, DailyCardStoresTheDayOnTheFirstScratchAndLeadsHome) {
    store()->setIntegerForKey("last_scratch_day", kYesterday);
    eng::Scene* scene = makeScreen();
    ScratchCardLayer* card = ScratchCardLayer::create();
    ASSERT_NE(card, nullptr);
    card->setPosition(160, winHeight() / 2);
    host->addChild(card);
    harness.run(scene);
    EXPECT_EQ(card->getContentSize(), eng::Director::getInstance()->getWinSize());
    EXPECT_EQ(card->getChildByTag(ScratchCardLayer::kTagPopup), nullptr);

    eng::Vec2 middle(160, winHeight() / 2);
    // A short drag of 20 by 5 points is enough; the card need not be cleared. The day is stored at
    // this point, not when the popup is closed.
    harness.drag(middle, middle + eng::Vec2(20, 5));
    EXPECT_EQ(store()->getIntegerForKey("last_scratch_day", 0), kToday);
    eng::Node* popup = card->getChildByTag(ScratchCardLayer::kTagPopup);
    ASSERT_NE(popup, nullptr);
    auto* close = dynamic_cast<eng::Menu*>(popup->getChildByTag(ScratchCardLayer::kTagClose));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(harness.tap(close->getChildren()[0]));
    harness.step();
    auto* fade = dynamic_cast<eng::TransitionFade*>(eng::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    // Just past the 2.5 s fade, during which the transition itself is the running scene.
    harness.advance(2.6);
    EXPECT_NE(runningLayer<RoomScene>(), nullptr);
}

TEST_P(DailyCardSeedTest, DailyCardAlreadyScratchedTodayShowsItsPopupAtOnce) {
    store()->setIntegerForKey("last_scratch_day", kToday);
    ScratchCardLayer* card = ScratchCardLayer::create();
    ASSERT_NE(card, nullptr);
    // The card was neither added to a scene nor stepped, so the popup comes from create itself.
    EXPECT_NE(card->getChildByTag(ScratchCardLayer::kTagPopup), nullptr);
}

TEST_P(DailyCardSeedTest, DailyCardSwallowsEveryTouch) {
    store()->setIntegerForKey("last_scratch_day", kYesterday);
    // A known starting value: still 7 at the end, with no sound played, means the shop button did
    // not act.
    Util::setCurrentScene(7);
    eng::Scene* scene = makeScreen();
    HeaderMenuLayer* bar = HeaderMenuLayer::create();
    bar->setMenu(false);
    host->addChild(bar, 10, bars_test::kBarTag);
    harness.run(scene);
    harness.advance(1.1);
    // The shop button lies under the card: the tap does not reach it.
    harness.tap(eng::Vec2(262, winHeight() - 25));
    harness.advance(0.7);
    EXPECT_EQ(Util::getCurrentScene(), 7);
    EXPECT_EQ(sounds(), 0);
}


} // namespace

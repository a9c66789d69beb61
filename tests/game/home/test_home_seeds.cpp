// The home screen's mode, as the bars rely on it.
#include "NeighboursFixture.h"

namespace {

// Starts the home screen twice, each time with one stored flag set, and checks the scene id it
// stores (1, then 10 for the repayment day), its mode and that the flag has been taken.
class HomeSeedTest : public NeighboursTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, HomeSeedTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(HomeSeedTest, HomeScreenStoresItsIdAndTakesTheRepaymentDayFlag) {
    store()->setBoolForKey("isAllHensai", true);
    harness.run(RoomScene::createScene());
    EXPECT_EQ(Util::getCurrentScene(), 1);
    EXPECT_FALSE(runningLayer<RoomScene>()->isHensaiMode());
    // The default of true makes a missing key fail too: the flag must be stored as false.
    EXPECT_FALSE(store()->getBoolForKey("isAllHensai", true));

    store()->setBoolForKey("isHensai", true);
    harness.run(RoomScene::createScene());
    EXPECT_EQ(Util::getCurrentScene(), 10);
    EXPECT_TRUE(runningLayer<RoomScene>()->isHensaiMode());
    EXPECT_FALSE(store()->getBoolForKey("isHensai", true));
    eng::UserDefault::getInstance()->reload();   // flushed
    EXPECT_FALSE(store()->getBoolForKey("isHensai", true));
}

} // namespace

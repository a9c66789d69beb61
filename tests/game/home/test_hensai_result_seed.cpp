// The repayment result takes the home screen's hand-over: the outcome stays, the amount is cleared.
#include "RoomTestSupport.h"

using room_test::RoomTest;

namespace {

class HensaiResultSeedTest : public RoomTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, HensaiResultSeedTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(HensaiResultSeedTest, ReadsTheOutcomeAndClearsTheAmount) {
    store()->setIntegerForKey(keys::kHensaiResult, 3);
    store()->setIntegerForKey(keys::kHensaiMoney, 25000);
    harness.run(HensaiResultScene::createScene());
    auto* result = runningLayer<HensaiResultScene>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getResult(), 3);
    EXPECT_EQ(result->getRepaidMoney(), 25000);
    eng::UserDefault::getInstance()->reload();   // flushed
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiResult, 0), 3);
    EXPECT_EQ(store()->getIntegerForKey(keys::kHensaiMoney, -1), 0);
    // A tap leads home.
    harness.tap(eng::Vec2(160, 200));
    harness.advance(1.1);
    EXPECT_NE(runningLayer<RoomScene>(), nullptr);
}

} // namespace

// The home screen's mode and the story's opening flag, as the bars rely on them.
#include "NeighboursFixture.h"

namespace {

class HomeSeedTest : public NeighboursTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, HomeSeedTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(HomeSeedTest, HomeScreenStoresItsIdAndTakesTheRepaymentDayFlag) {
    store()->setBoolForKey("isAllHensai", true);
    harness.run(RoomScene::createScene());
    EXPECT_EQ(Util::getCurrentScene(), 1);
    EXPECT_FALSE(runningLayer<RoomScene>()->isHensaiMode());
    EXPECT_FALSE(store()->getBoolForKey("isAllHensai", true));

    store()->setBoolForKey("isHensai", true);
    harness.run(RoomScene::createScene());
    EXPECT_EQ(Util::getCurrentScene(), 10);
    EXPECT_TRUE(runningLayer<RoomScene>()->isHensaiMode());
    EXPECT_FALSE(store()->getBoolForKey("isHensai", true));
    eng::UserDefault::getInstance()->reload();   // flushed
    EXPECT_FALSE(store()->getBoolForKey("isHensai", true));
}

TEST_P(HomeSeedTest, StoryTakesTheOpeningFlagAndSetsTheHomeMusic) {
    harness.run(StoryScene::createScene());
    EXPECT_FALSE(runningLayer<StoryScene>()->isOpening());
    EXPECT_EQ(Util::getCurrentBGM(), "");

    store()->setBoolForKey("isOpening", true);
    harness.run(StoryScene::createScene());
    EXPECT_TRUE(runningLayer<StoryScene>()->isOpening());
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    eng::UserDefault::getInstance()->reload();
    EXPECT_FALSE(store()->getBoolForKey("isOpening", true));
}


} // namespace

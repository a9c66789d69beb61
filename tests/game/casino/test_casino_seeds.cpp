// The casino's push handler and the quiet share delegates of the slot machine and the hostess floor.
#include "NeighboursFixture.h"
#include "core/UtilKeys.h"

namespace {

// Checks the hub's store message from the push platform down to the saved file, and how two casino
// screens take the results of a share. The first test sends the message through the handler the
// hub installed, the second calls onStoreIntent() directly. The share check is a template run for
// both screens: it registers the screen, delivers both results, then changes the scene to see the
// registration go.
class CasinoSeedTest : public NeighboursTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, CasinoSeedTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(CasinoSeedTest, CasinoHandlesAStoreMessage) {
    harness.run(CasinoScene::createScene());
    ASSERT_EQ(platform.push().intentHandlerCount(), 1u);
    const std::string path = harness.writablePath() + "/rewardInfo.svd";
    // An old file is put there first, so the test also proves that the message replaces the
    // content instead of adding to it.
    eng::FileUtils::getInstance()->writeStringToFile("old", path);

    EXPECT_TRUE(platform.push().simulateOpenedMessage(
        {{"action", "MoveStore"}, {"appId", "com.example.other"}, {"reward", "3"}, {"value", "gold"},
         {"limit", "2024-03-31 23:59:59"}, {"url", "https://store.example/app"}}));
    eng::ValueMap saved = eng::FileUtils::getInstance()->getValueMapFromFile(path);
    // Four entries only: the action and the url steer the handler and are not saved.
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved["appId"].asString(), "com.example.other");
    EXPECT_EQ(saved["reward"].asString(), "3");
    EXPECT_EQ(saved["value"].asString(), "gold");
    EXPECT_EQ(saved["limit"].asString(), "2024-03-31 23:59:59");
    EXPECT_EQ(platform.commands().arguments("show_site"), (std::vector<std::string>{"https://store.example/app"}));
    // Reloading drops what is held in memory, so the flag read next must have reached the store.
    eng::UserDefault::getInstance()->reload();
    EXPECT_TRUE(store()->getBoolForKey("isAppDL", false));
}

TEST_P(CasinoSeedTest, CasinoIgnoresOtherMessagesButTakesThem) {
    harness.run(CasinoScene::createScene());
    EXPECT_TRUE(CasinoScene::onStoreIntent({{"action", "Other"}, {"url", "https://x.example"}}));
    EXPECT_TRUE(platform.commands().arguments("show_site").empty());
    EXPECT_FALSE(store()->getBoolForKey("isAppDL", false));
    EXPECT_FALSE(eng::FileUtils::getInstance()->isFileExist(harness.writablePath() + "/rewardInfo.svd"));
}

template <typename T>
void checkQuietShareDelegate(testing_support::Harness& harness) {
    harness.run(T::createScene());
    T* screen = dynamic_cast<T*>(harness.scene()->getChildren()[0]);
    ASSERT_NE(screen, nullptr);
    // Posting is what registers the screen as the share delegate; without it the two results below
    // would have no receiver.
    AppPlatform::snsPost(screen, 1, "text", "https://game.example/store.php", "");
    ASSERT_EQ(AppPlatform::getShareDelegate(), static_cast<ShareDelegate*>(screen));
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareCancel();
    // Cash and the gold wing count must read the same after an OK and a cancel, so a screen that
    // granted a share reward would fail here.
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getGoldWing(), 1);
    // Another scene takes over, and the step lets the old screen go. A delegate still set
    // afterwards would point to a screen that is gone.
    harness.run(ItemScene::createScene());
    harness.step();
    EXPECT_EQ(AppPlatform::getShareDelegate(), nullptr);
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();   // no delegate: nothing happens
}

TEST_P(CasinoSeedTest, SlotMachineAndHostessFloorTakeShareResultsQuietlyAndUnregister) {
    checkQuietShareDelegate<SlotPlayScene>(harness);
    store()->setIntegerForKey(keys::kKyabaNo, 1);   // the floor opens only with a hostess handed over
    checkQuietShareDelegate<KyabaFloorScene>(harness);
}


} // namespace

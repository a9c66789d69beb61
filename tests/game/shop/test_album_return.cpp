// The album pops back to the screen that pushed it, with its tutorial window.
#include "NeighboursFixture.h"

namespace {

// Pushes the album over a running screen, taps through its tutorial window and leaves by the back
// button. The tutorial flag turns to 1 shortly after the album appears, and the window has to be
// gone before the back button is used.
class ShopSeedTest : public NeighboursTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, ShopSeedTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ShopSeedTest, AlbumPopsBackToThePushingScreen) {
    harness.run(makeScreen());
    eng::Director::getInstance()->pushScene(AlbumScene::createScene());
    harness.step();
    auto* album = runningLayer<AlbumScene>();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial25"), 0);
    harness.advance(0.15);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial25"), 1);
    // Searched anew at each use, since the window disappears during the loop and a kept pointer
    // would dangle.
    auto window = [album]() -> MessageLayer* {
        for (eng::Node* child : album->getChildren()) {
            if (auto* m = dynamic_cast<MessageLayer*>(child)) return m;
        }
        return nullptr;
    };
    ASSERT_NE(window(), nullptr);
    // The limit of 20 rounds ends the test if the window never closes.
    for (int i = 0; i < 20 && window(); ++i) {
        harness.advance(0.8);
        if (!window()) break;
        eng::Node* picture = nullptr;
        for (eng::Node* part : window()->getChildren()) {
            auto* sprite = dynamic_cast<eng::Sprite*>(part);
            if (sprite && sprite->getResourceName() == "ending_pop.png") picture = sprite;
        }
        ASSERT_NE(picture, nullptr);
        harness.tap(picture);
    }
    harness.step();
    ASSERT_EQ(window(), nullptr);
    eng::Node* menu = Harness::find(album, {AlbumScene::kTagBackground, AlbumScene::kTagBackMenu});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
    harness.advance(0.35);   // the back button's bounce
    // Finding the same host shows that the old screen came back, not a new one.
    EXPECT_EQ(harness.scene()->getChildByTag(bars_test::kHostTag), host);
}

} // namespace

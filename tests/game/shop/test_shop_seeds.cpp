// The shop's scene-id hand-back, the purchase delegate, the catalogue's and the album's return.
#include "NeighboursFixture.h"

namespace {

class ShopSeedTest : public NeighboursTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, ShopSeedTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ShopSeedTest, ShopTakesTheSceneIdAndGivesItBackOnClose) {
    // Creating the shop is enough to swap the stored scene id: it becomes 9 and the 1 found there
    // is kept as the previous scene, before the shop has a parent.
    Util::setCurrentScene(1);
    harness.run(RoomScene::createScene());
    ShopScene* shop = ShopScene::create();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), 9);
    EXPECT_EQ(shop->getPreviousScene(), 1);
    ASSERT_NE(dynamic_cast<HeaderMenuLayer*>(shop->getChildByTag(ShopScene::kTagHeader)), nullptr);
    shop->setPosition(160, winHeight() / 2);
    // The shop hangs under the scene's first child, the same node that the loop at the end
    // searches for a shop left over.
    harness.scene()->getChildren()[0]->addChild(shop, 999);
    harness.step();
    auto* menu = dynamic_cast<eng::Menu*>(shop->getChildByTag(ShopScene::kTagCloseMenu));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
    EXPECT_EQ(sounds(), 1);
    // The id is back right after the tap, while the node's removal is looked at one frame later.
    EXPECT_EQ(Util::getCurrentScene(), 1);
    harness.step();
    for (eng::Node* child : harness.scene()->getChildren()[0]->getChildren()) {
        EXPECT_EQ(dynamic_cast<ShopScene*>(child), nullptr);
    }
}

TEST_P(ShopSeedTest, PurchaseScreenCreditsKnownProductsWhileRegistered) {
    // The last three ids must credit nothing. "parvotek.wing800" begins with the known
    // "parvotek.wing80", so a match by prefix would fail here.
    struct Case {
        const char* id;
        int wings;
    } cases[] = {{"parvotek.wing1", 1},  {"parvotek.wing5", 5},   {"parvotek.wing10", 10}, {"parvotek.wing30", 30},
                 {"parvotek.wing80", 80}, {"parvotek.wing2", 0},  {"", 0},                  {"parvotek.wing800", 0}};
    harness.run(BuyScene::createScene());
    BuyScene* buy = runningLayer<BuyScene>();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), static_cast<InappPurchaseDelegate*>(buy));
    for (const auto& c : cases) {
        // Each case starts again from one wing, so wing30 has to end at 31 and an unknown id at 1.
        Util::setGoldWing(1);
        // The native entry point is called, not the screen's own method, so the way from the
        // platform to the registered delegate is covered too.
        Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess(c.id);
        EXPECT_EQ(Util::getGoldWing(), 1 + c.wings) << c.id;
    }
    buy->onSuccess(nullptr);
    EXPECT_EQ(Util::getGoldWing(), 1);
    // Two below the limit, 80 more wings would overflow an int; the credit has to stop at INT_MAX.
    Util::setGoldWing(INT_MAX - 2);
    buy->onSuccess("parvotek.wing80");
    EXPECT_EQ(Util::getGoldWing(), INT_MAX);

    harness.run(ItemScene::createScene());
    harness.step();
    // The purchase screen has been replaced, so it must have withdrawn itself; a delegate left
    // behind would point to a screen no longer shown.
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), nullptr);
}

TEST_P(ShopSeedTest, CatalogueAndAlbumPopBackToThePushingScreen) {
    harness.run(makeScreen());
    eng::Director::getInstance()->pushScene(ItemScene::createScene());
    harness.step();
    auto* catalogue = runningLayer<ItemScene>();
    ASSERT_NE(catalogue, nullptr);
    auto* menu = dynamic_cast<eng::Menu*>(catalogue->getChildByTag(ItemScene::kTagReturnMenu));
    ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
    harness.step();
    // The same host node, compared by pointer, shows that the pushing screen came back and was not
    // built anew.
    EXPECT_EQ(harness.scene()->getChildByTag(bars_test::kHostTag), host);

    eng::Director::getInstance()->pushScene(AlbumScene::createScene());
    harness.step();
    auto* album = runningLayer<AlbumScene>();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial25"), 0);
    harness.advance(0.15);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial25"), 1);
    // Looks for the window afresh on each call, because a tap below can take it off the album and
    // leave an older pointer dangling.
    auto window = [album]() -> MessageLayer* {
        for (eng::Node* child : album->getChildren()) {
            if (auto* m = dynamic_cast<MessageLayer*>(child)) return m;
        }
        return nullptr;
    };
    ASSERT_NE(window(), nullptr);
    // The cap of 20 rounds ends the loop even if the window never closes; the check for null after
    // the loop then reports it.
    for (int i = 0; i < 20 && window(); ++i) {
        harness.advance(0.8);
        // The window may have gone during the wait, and the search below would follow a null
        // pointer.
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
    menu = dynamic_cast<eng::Menu*>(album->getChildByTag(AlbumScene::kTagReturnMenu));
    ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
    harness.step();
    EXPECT_EQ(harness.scene()->getChildByTag(bars_test::kHostTag), host);
}

} // namespace

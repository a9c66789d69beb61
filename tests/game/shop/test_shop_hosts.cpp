// Closing the shop tells the screen beneath, through the shop's own close button on a shop opened by
// the status bar: the home screen's item bar shows what was bought, the race line-up follows the item
// armed meanwhile.
#include "ShopTestSupport.h"
#include "casino/keiba_fixture.h"
#include "shop/ItemSelectLayer.h"

namespace {

using shop_test::buttonShowing;
using shop_test::shopOn;

// Opens the shop with the screen's status-bar shop button (after its double press bounce).
ShopScene* openShopFromBar(Harness& harness, eng::Node* screen) {
    if (!harness.tap(buttonShowing(screen, "button_other2_02.png"))) return nullptr;
    harness.advance(0.7);
    return shopOn(screen);
}

class ShopOverHomeTest : public ShopTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, ShopOverHomeTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ShopOverHomeTest, AnItemBoughtInTheShopIsOnTheHomeBarOnceTheShopCloses) {
    for (int step = 1; step <= 36; ++step) Util::setUserDefaultInt("tutorial" + std::to_string(step), 1);
    Util::setGoldWing(3);
    harness.run(RoomScene::createScene());
    auto* room = runningLayer<RoomScene>();
    ASSERT_NE(room, nullptr);
    auto* bar = dynamic_cast<ItemSelectLayer*>(room->getChildByTag(RoomScene::kTagItemBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->getShownItems().empty());

    ShopScene* shop = openShopFromBar(harness, room);
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(harness.tap(buttonShowing(shop, itemFrame(2))));
    harness.advance(0.6);
    ASSERT_TRUE(harness.tap(buttonShowing(shop, "button5.png")));
    harness.advance(0.6);
    ASSERT_EQ(Util::getUserItemNum(2), 1);
    EXPECT_TRUE(bar->getShownItems().empty());   // the bar follows only when the shop closes

    ASSERT_TRUE(harness.tap(buttonShowing(shop, "button13.png")));
    harness.step();
    EXPECT_EQ(shopOn(room), nullptr);
    EXPECT_EQ(bar->getShownItems(), std::vector<int>{2});
    EXPECT_NE(buttonShowing(bar, "icon_item02.png"), nullptr);
}

class ShopOverRaceTest : public keiba_test::KeibaTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, ShopOverRaceTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ShopOverRaceTest, TheLineUpFollowsTheItemArmedWhileTheShopWasOpen) {
    KeibaScene* screen = openLineUp(1);
    ASSERT_NE(screen, nullptr);
    screen->selectHorseMoveLeft();
    harness.advance(0.3);
    ASSERT_EQ(screen->getSelectedWaku(), 2);

    ShopScene* shop = openShopFromBar(harness, screen);
    ASSERT_NE(shop, nullptr);
    Util::setCurrentUseItemNo(4);   // the double odds, armed meanwhile
    ASSERT_TRUE(harness.tap(buttonShowing(shop, "button13.png")));
    harness.step();
    EXPECT_EQ(shopOn(screen), nullptr);
    // The line-up was built anew for the armed double odds.
    EXPECT_EQ(screen->getShownItemNo(), 4);
    EXPECT_EQ(screen->getSelectedWaku(), 1);
}

} // namespace

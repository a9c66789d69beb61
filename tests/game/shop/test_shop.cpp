// The item shop: the overlay and its scene id, the clerk, paying for items, the confirmation's buttons,
// items without a record or a picture, and closing onto the host.
#include "ShopTestSupport.h"

#include "core/UtilKeys.h"

namespace {

class ShopSceneTest : public ShopTest {
protected:
    // Opens the shop over a plain host screen as the status bar does, with that current-scene id below it.
    ShopScene* openShop(int sceneId = scene_id::kCasino) {
        if (!host) harness.run(makeScreen());
        Util::setCurrentScene(sceneId);
        ShopScene* shop = ShopScene::create();
        if (!shop) return nullptr;
        shop->setPosition(160, winHeight() / 2);
        host->addChild(shop, 999);
        harness.step();
        return shop;
    }
    static eng::Node* background(ShopScene* shop) { return shop->getChildByTag(ShopScene::kTagBackground); }
    static eng::Node* balloon(ShopScene* shop) { return background(shop)->getChildByTag(ShopScene::kTagBalloon); }
    static std::string balloonText(ShopScene* shop) {
        eng::Node* b = balloon(shop);
        auto texts = b ? Harness::allLabelTexts(b) : std::vector<std::string>();
        return texts.empty() ? "" : texts[0];
    }
    static eng::Node* confirmation(ShopScene* shop) { return shop->getChildByTag(ShopScene::kTagConfirm); }
    static eng::MenuItemSprite* itemButton(ShopScene* shop, int itemNo) {
        return buttonShowing(background(shop), itemFrame(itemNo));
    }
    // Taps an item and lets the confirmation drop in.
    void ask(ShopScene* shop, int itemNo) {
        ASSERT_TRUE(harness.tap(itemButton(shop, itemNo))) << itemNo;
        harness.advance(0.6);
        ASSERT_NE(confirmation(shop), nullptr);
    }
    eng::MenuItemSprite* yes(ShopScene* shop) { return buttonShowing(confirmation(shop), "button5.png"); }
    eng::MenuItemSprite* no(ShopScene* shop) { return buttonShowing(confirmation(shop), "button11.png"); }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, ShopSceneTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ShopSceneTest, OpensAsAnOverlayWithIdNineAndItsNodeTree) {
    Util::setBackgroundMusic("kuji.mp3");
    ShopScene* shop = openShop(scene_id::kCasino);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kShop);
    EXPECT_EQ(shop->getPreviousScene(), scene_id::kCasino);
    EXPECT_EQ(shop->getItemPrice(), 3);
    // The shop's status bar leaves the music of the screen beneath.
    EXPECT_EQ(Util::getCurrentBGM(), "kuji.mp3");

    struct Node {
        eng::Node* node;
        int z;
    } nodes[] = {
        {background(shop), 0},
        {shop->getChildByTag(ShopScene::kTagHeader), 8},
        {background(shop)->getChildByTag(ShopScene::kTagClerk), 1},
        {background(shop)->getChildByTag(ShopScene::kTagFront), 2},
        {balloon(shop), 3},
    };
    for (const Node& n : nodes) {
        ASSERT_NE(n.node, nullptr) << n.z;
        EXPECT_EQ(n.node->getLocalZOrder(), n.z);
    }
    EXPECT_NE(dynamic_cast<HeaderMenuLayer*>(shop->getChildByTag(ShopScene::kTagHeader)), nullptr);
    EXPECT_EQ(background(shop)->getPosition(), eng::Vec2(160, winHeight() / 2));

    // Items 1 to 3 on one menu, 4 and 5 on another, each with a price tag of 3 gold wings.
    eng::Node* front = background(shop)->getChildByTag(ShopScene::kTagFront);
    std::vector<size_t> perMenu;
    for (eng::Node* child : front->getChildren())
        if (dynamic_cast<eng::Menu*>(child)) perMenu.push_back(child->getChildrenCount());
    EXPECT_EQ(perMenu, (std::vector<size_t>{3, 2}));
    for (int itemNo = 1; itemNo <= 5; ++itemNo) {
        eng::MenuItemSprite* item = itemButton(shop, itemNo);
        ASSERT_NE(item, nullptr) << itemNo;
        EXPECT_FLOAT_EQ(item->getNormalImage()->getScale(), 0.8f);
        EXPECT_TRUE(hasLabel(item->getNormalImage(), "3"));
        EXPECT_EQ(item->getSelectedImage()->getColor(), eng::Color3B(100, 100, 100));
    }
    // The clerk greets.
    EXPECT_EQ(balloonText(shop), shop->getClerkLines()[1]);
}

TEST_P(ShopSceneTest, EachClerkSpeaksOnlyItsOwnLinesAndNeverThanksAtRandom) {
    const std::map<std::string, std::vector<std::string>> clerks = {
        {"shoptenin_2.png", {"謝謝惠顧！", "歡迎光臨！", "炸雞塊\n新產品！", "收到了\n1萬元"}},
        {"shoptenin_1.png", {"謝謝！", "歡迎！", "快點下班", "好了", "拜"}},
    };
    harness.run(makeScreen());
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed < 60 && seen.size() < 2; ++seed) {
        Util::randomEngine().seed(seed);
        ShopScene* shop = openShop();
        auto* clerk = dynamic_cast<eng::Sprite*>(background(shop)->getChildByTag(ShopScene::kTagClerk));
        ASSERT_NE(clerk, nullptr);
        const std::string picture = clerk->getResourceName();
        ASSERT_EQ(clerks.count(picture), 1u) << picture;
        EXPECT_EQ(shop->getClerkLines(), clerks.at(picture));
        if (seen.insert(picture).second) {
            // A balloon 5 s, silence 5 s, then a line drawn from index 1 on.
            const auto& lines = clerks.at(picture);
            for (int round = 0; round < 6; ++round) {
                harness.advance(5.05);
                EXPECT_EQ(balloon(shop), nullptr);
                harness.advance(5.0);
                const std::string said = balloonText(shop);
                EXPECT_NE(said, lines[0]);
                EXPECT_NE(std::find(lines.begin() + 1, lines.end(), said), lines.end()) << said;
            }
        }
        shop->removeFromParentAndCleanup(true);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_P(ShopSceneTest, PaysThreeGoldWingsForOneItemOrOpensTheShortageWithoutCharging) {
    struct Case {
        int wings;
        int stock;
        int wingsAfter;
        int stockAfter;
    } cases[] = {
        {3, 0, 0, 1},                   // exactly the price
        {100, 41, 97, 42},              // no upper limit on the stock but the 32-bit one
        {2, 5, 2, 5},                   // too few: nothing changes
        {0, 0, 0, 0},
        {50, INT_MAX, 50, INT_MAX},     // a full stock takes no more and charges nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wings);
        Util::setGoldWing(c.wings);
        Util::setUserItem(2, c.stock);
        ShopScene* shop = openShop();
        ask(shop, 2);
        ASSERT_TRUE(harness.tap(yes(shop)));
        EXPECT_EQ(Util::getGoldWing(), c.wingsAfter);
        EXPECT_EQ(Util::getUserItemNum(2), c.stockAfter);
        harness.advance(0.6);
        if (c.wings < 3) {
            // The confirmation stays open, its buttons alive, for a second try after buying gold wings.
            EXPECT_NE(confirmation(shop), nullptr);
            EXPECT_TRUE(yes(shop)->isEnabled());
            harness.step();
            EXPECT_NE(shop->getChildByTag(ShopScene::kTagShortage), nullptr);
        } else {
            EXPECT_EQ(confirmation(shop), nullptr);
            // Thanks only for a purchase; a purchase that could not be made is told.
            EXPECT_EQ(balloonText(shop) == shop->getClerkLines()[0], c.stockAfter != c.stock);
            if (c.stockAfter == c.stock) {
                EXPECT_EQ(balloonText(shop), "購買失敗。");
            }
        }
        host->removeAllChildrenWithCleanup(true);
    }
}

TEST_P(ShopSceneTest, APaymentTheSaveCannotCompleteChargesNothing) {
    Util::setGoldWing(7);
    ShopScene* shop = openShop();
    ask(shop, 1);
    // The stock cannot be written (after the gold wings would have been): the wings must stay.
    bars_test::runSql(harness.writablePath() + "/app.db",
                      "CREATE TRIGGER refuse BEFORE INSERT ON user_item BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(harness.tap(yes(shop)));
    EXPECT_EQ(Util::getGoldWing(), 7);
    harness.advance(0.6);
    EXPECT_EQ(confirmation(shop), nullptr);
    // The player is told, and not thanked.
    EXPECT_EQ(balloonText(shop), "購買失敗。");
    // Once the stock can be written again the same item can be bought.
    bars_test::runSql(harness.writablePath() + "/app.db", "DROP TRIGGER refuse");
    ask(shop, 1);
    ASSERT_TRUE(harness.tap(yes(shop)));
    EXPECT_EQ(Util::getGoldWing(), 4);
    EXPECT_EQ(Util::getUserItemNum(1), 1);
}

TEST_P(ShopSceneTest, TheFirstTapOnTheConfirmationDisablesBothButtons) {
    struct Case {
        const char* first;
        const char* second;
        int wingsAfter;
        int stockAfter;
        bool thanks;
    } cases[] = {
        {"button11.png", "button5.png", 9, 0, false},   // cancel, then yes while it slides out
        {"button5.png", "button5.png", 6, 1, true},     // yes twice buys one
        {"button5.png", "button11.png", 6, 1, true},    // the thanks are not lost to a late cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        Util::setGoldWing(9);
        Util::setUserItem(4, 0);
        ShopScene* shop = openShop();
        ask(shop, 4);
        eng::MenuItemSprite* first = buttonShowing(confirmation(shop), c.first);
        eng::MenuItemSprite* second = buttonShowing(confirmation(shop), c.second);
        ASSERT_TRUE(harness.tap(first));
        EXPECT_FALSE(yes(shop)->isEnabled());
        EXPECT_FALSE(no(shop)->isEnabled());
        harness.step(3);
        harness.tap(second);
        harness.advance(0.6);
        EXPECT_EQ(Util::getGoldWing(), c.wingsAfter);
        EXPECT_EQ(Util::getUserItemNum(4), c.stockAfter);
        EXPECT_EQ(confirmation(shop), nullptr);
        EXPECT_EQ(balloonText(shop) == shop->getClerkLines()[0], c.thanks);
        // A second purchase gets a new confirmation.
        ask(shop, 4);
        EXPECT_TRUE(yes(shop)->isEnabled());
        host->removeAllChildrenWithCleanup(true);
    }
}

TEST_P(ShopSceneTest, ConfirmationShowsTheItemAndCoversTheShop) {
    Util::setGoldWing(5);
    ShopScene* shop = openShop();
    ask(shop, 3);
    eng::Node* overlay = confirmation(shop);
    EXPECT_EQ(overlay->getLocalZOrder(), 9);
    eng::Node* panel = overlay->getChildByTag(ShopScene::kTagPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->getPositionY(), overlay->getContentSize().height / 2);
    ItemData* record = Util::getItemData(3);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(hasLabel(panel, record->getName()));
    EXPECT_TRUE(hasLabel(panel, record->getDetail()));
    record->release();
    EXPECT_TRUE(hasLabel(panel, "3"));
    // Item buttons under the overlay do not react.
    harness.tapWhere(itemButton(shop, 1));
    harness.step();
    EXPECT_EQ(sounds(), 1);
}

TEST_P(ShopSceneTest, ItemsWithoutARecordOrAPictureAreNotOffered) {
    setItems({1, 2, 4, 5});
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("item05.png");
    ShopScene* shop = openShop();
    EXPECT_NE(itemButton(shop, 1), nullptr);
    EXPECT_EQ(itemButton(shop, 3), nullptr);
    EXPECT_NE(itemButton(shop, 4), nullptr);
    size_t offered = 0;
    for (eng::Node* child : background(shop)->getChildByTag(ShopScene::kTagFront)->getChildren())
        if (dynamic_cast<eng::Menu*>(child)) offered += child->getChildrenCount();
    EXPECT_EQ(offered, 3u);
    shop->askBuy(3);
    EXPECT_EQ(confirmation(shop), nullptr);
}

TEST_P(ShopSceneTest, TouchesBeneathTheShopReachNothing) {
    harness.run(makeScreen());
    int fired = 0;
    eng::Sprite* picture = Util::createFrameSprite("button1.png");
    auto* beneath = eng::MenuItemSprite::create(picture, Util::createFrameSprite("button1.png"),
                                                [&fired](eng::Ref*) { ++fired; });
    eng::Menu* menu = eng::Menu::create({beneath});
    menu->setPosition(40, 200);
    host->addChild(menu);
    openShop();
    harness.tapWhere(beneath);
    harness.step();
    EXPECT_EQ(fired, 0);
}

TEST_P(ShopSceneTest, ClosingPutsThePreviousIdBackAndRemovesTheShop) {
    const int ids[] = {scene_id::kRoom, scene_id::kCasino, scene_id::kKeiba, scene_id::kRoomHensai, scene_id::kSlot};
    harness.run(RoomScene::createScene());
    host = runningLayer<eng::Layer>();
    for (int id : ids) {
        SCOPED_TRACE(id);
        ShopScene* shop = openShop(id);
        harness.advance(7);   // with a pending clerk line
        const int before = sounds();
        ASSERT_TRUE(harness.tap(buttonShowing(background(shop), "button13.png")));
        EXPECT_EQ(sounds(), before + 1);
        EXPECT_EQ(Util::getCurrentScene(), id);
        harness.advance(6);
        for (eng::Node* child : host->getChildren()) EXPECT_EQ(dynamic_cast<ShopScene*>(child), nullptr);
        EXPECT_EQ(Util::getCurrentScene(), id);
    }
    // The hook itself with hosts that do not match their id.
    ShopScene::tellHost(scene_id::kRoom, nullptr);
    ShopScene::tellHost(scene_id::kKeiba, host);
}

} // namespace

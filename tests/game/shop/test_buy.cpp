// The gold-wing purchase screen and the crediting of store purchases: the products, the store request,
// every reported success credited once whichever screen shows, the return to the screen below.
#include "ShopTestSupport.h"

#include "DesktopJava.h"
#include "DesktopPush.h"
#include "Log.h"
#include "MainThread.h"
#include "core/UtilKeys.h"

namespace {

// Works the purchase code from both ends: taps on the purchase screen are read back as calls
// recorded by the Java bridge, and the store's answer is played by calling the exported Java
// callback directly. The two ends are not tied together, since wings are credited for a report and
// not for a request. That is why some tests report with no purchase screen up, or after it has
// been popped. Where the purchase screen is needed, a screen is run first and the purchase screen
// is pushed on top of it.
void reportSuccess(const char* id) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess(id); }

class BuySceneTest : public ShopTest {
protected:
    BuyScene* pushBuy() {
        eng::Director::getInstance()->pushScene(BuyScene::createScene());
        // The push takes effect with the next frame; without the step, runningLayer would still
        // look at the screen below.
        harness.step();
        return runningLayer<BuyScene>();
    }
    // Leaves out children of the menu that are not buttons. The tests index the result from the
    // top: 0 is 5 wings, 1 is 10, 2 is 30 and 3 is 80.
    static std::vector<eng::MenuItemSprite*> rows(BuyScene* buy) {
        auto* menu = buy->getChildByTag(BuyScene::kTagBackground)->getChildByTag(BuyScene::kTagProducts);
        std::vector<eng::MenuItemSprite*> items;
        for (eng::Node* child : menu->getChildren())
            if (auto* item = dynamic_cast<eng::MenuItemSprite*>(child)) items.push_back(item);
        return items;
    }
    std::vector<std::string> storeRequests() {
        std::vector<std::string> ids;
        // Relies on the product id being the first argument and a string; a call of another shape
        // throws here.
        for (const auto& call : platform.java().callsTo("requestPurchasing_Java"))
            ids.push_back(std::get<std::string>(call.args.at(0)));
        return ids;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, BuySceneTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(BuySceneTest, OffersFourProductsTopToBottomAndAsksTheStoreAtOnce) {
    harness.run(makeScreen());
    // Set before the push, because the purchase screen remembers the id it finds as the previous
    // scene and then puts its own in place.
    Util::setCurrentScene(scene_id::kShop);
    BuyScene* buy = pushBuy();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kBuyOrSettings);
    EXPECT_EQ(buy->getPreviousScene(), scene_id::kShop);
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), static_cast<InappPurchaseDelegate*>(buy));
    EXPECT_TRUE(hasLabel(buy, "購買金羽毛"));
    EXPECT_EQ(buy->getChildByTag(BuyScene::kTagBackground)->getOpacity(), 120);

    const struct {
        const char* id;
        const char* count;
    } expected[] = {{"parvotek.wing5", "5"}, {"parvotek.wing10", "10"}, {"parvotek.wing30", "30"}, {"parvotek.wing80", "80"}};
    auto items = rows(buy);
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        if (i > 0) {
            // y grows upwards, so a row further up has the larger value.
            EXPECT_GT(Harness::centreOf(items[i - 1]).y, Harness::centreOf(items[i]).y);
        }
        EXPECT_TRUE(hasLabel(items[i]->getNormalImage(), expected[i].count));
        EXPECT_EQ(items[i]->getSelectedImage()->getColor(), eng::Color3B(100, 100, 100));
        ASSERT_TRUE(harness.tap(items[i]));
        // Requests pile up over the loop, so the last one belongs to the row just tapped. The
        // sounds are counted the same way: one after the first row, four after the last.
        EXPECT_EQ(storeRequests().back(), expected[i].id);
        EXPECT_EQ(sounds(), static_cast<int>(i) + 1);
        // Nothing is credited before the store answers.
        EXPECT_EQ(Util::getGoldWing(), 1);
    }
}

TEST_P(BuySceneTest, EveryReportedSuccessCreditsItsProductWithoutARequestOrAScreen) {
    // As the store delivers them, also after a restart: nothing was asked in this run, and no purchase
    // screen is up. Each report is one purchase.
    struct Case {
        const char* id;
        int wings;
    } cases[] = {{"parvotek.wing1", 1},  {"parvotek.wing5", 5},  {"parvotek.wing10", 10}, {"parvotek.wing30", 30},
                 {"parvotek.wing80", 80}, {"parvotek.wing2", 0}, {"", 0},                 {"parvotek.wing800", 0}};
    harness.run(makeScreen());
    ASSERT_EQ(AppPlatform::getPurchaseDelegate(), nullptr);
    eng::LogCapture logs;
    // parvotek.wing1 is credited although the screen does not offer it. parvotek.wing800 begins
    // with parvotek.wing80 and still gives nothing, so the whole id has to match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Back to 1 for each case: with parvotek.wing5 the balance goes to 6 and then to 11. The
        // second report of the same id is a second purchase, not a duplicate to drop.
        Util::setGoldWing(1);
        reportSuccess(c.id);
        EXPECT_EQ(Util::getGoldWing(), 1 + c.wings);
        reportSuccess(c.id);
        EXPECT_EQ(Util::getGoldWing(), 1 + 2 * c.wings);
    }
    // The last case credited nothing and left 1, so a null id must leave 1 as well.
    reportSuccess(nullptr);
    EXPECT_EQ(Util::getGoldWing(), 1);
    EXPECT_TRUE(platform.java().callsTo("requestPurchasing_Java").empty());
    // Two, because each case reports its id twice.
    EXPECT_EQ(logs.count("purchase of parvotek.wing1: 1 gold wings credited"), 2u);
    EXPECT_TRUE(logs.contains("purchase of parvotek.wing2: not a gold-wing product, nothing credited"));
}

TEST_P(BuySceneTest, PurchasesAddUpAreHeldAtTheLimitAndACancelCreditsNothing) {
    harness.run(makeScreen());
    Util::setGoldWing(2);
    AppPlatform::buyItem("parvotek.wing5");
    AppPlatform::buyItem("parvotek.wing5");
    reportSuccess("parvotek.wing5");
    reportSuccess("parvotek.wing5");
    // 2 + 5 + 5: two requests for the same product, two reports, two credits.
    EXPECT_EQ(Util::getGoldWing(), 12);

    AppPlatform::buyItem("parvotek.wing10");
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onCancel();
    EXPECT_EQ(Util::getGoldWing(), 12);

    // Only 2 below the largest int, so adding 80 would overflow; the balance stops at INT_MAX.
    Util::setGoldWing(INT_MAX - 2);
    reportSuccess("parvotek.wing80");
    EXPECT_EQ(Util::getGoldWing(), INT_MAX);

    // A store the bridge cannot reach starts no purchase.
    platform.java().setMissing("requestPurchasing_Java");
    // Earlier requests stay recorded, so the count is taken before the call and compared after it.
    const size_t asked = platform.java().callsTo("requestPurchasing_Java").size();
    AppPlatform::buyItem("parvotek.wing5");
    EXPECT_EQ(platform.java().callsTo("requestPurchasing_Java").size(), asked);
}

TEST_P(BuySceneTest, ACreditTheSaveCannotTakeIsLoggedAsNotCredited) {
    harness.run(makeScreen());
    Util::setGoldWing(4);
    // The trigger aborts each update of user_status, which makes the save fail while the database
    // itself stays readable.
    bars_test::runSql(harness.writablePath() + "/app.db",
                      "CREATE TRIGGER refuse BEFORE UPDATE ON user_status BEGIN SELECT RAISE(ABORT, 'refused'); END");
    eng::LogCapture logs;
    // Calls the ledger directly to see its return value: 0 for a purchase that was not credited,
    // even though the product is known.
    EXPECT_EQ(PurchaseLedger::purchaseSucceeded("parvotek.wing10"), 0);
    EXPECT_TRUE(logs.contains("purchase of parvotek.wing10: the 10 gold wings could not be saved"));
    EXPECT_FALSE(logs.contains("gold wings credited"));
    bars_test::runSql(harness.writablePath() + "/app.db", "DROP TRIGGER refuse");
    // Still 4 and not 14: the failed credit left no trace in the save.
    EXPECT_EQ(Util::getGoldWing(), 4);
}

TEST_P(BuySceneTest, AnAnswerAfterTheScreenHasGoneIsCreditedAllTheSame) {
    harness.run(makeScreen());
    Util::setCurrentScene(scene_id::kRoom);
    Util::setGoldWing(0);
    BuyScene* buy = pushBuy();
    ASSERT_TRUE(harness.tap(rows(buy)[2]));   // 30 wings
    // The screen goes while its request is still unanswered. Its delegate must be cleared with it,
    // or the answer would be sent to a deleted screen.
    eng::Director::getInstance()->popScene();
    harness.step(2);
    ASSERT_EQ(runningLayer<BuyScene>(), nullptr);
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), nullptr);
    reportSuccess("parvotek.wing30");
    EXPECT_EQ(Util::getGoldWing(), 30);
}

TEST_P(BuySceneTest, TheDesktopStandInCreditsEachConfirmedPurchaseOnce) {
    platform::DesktopJava java;
    platform::DesktopPush push;
    // The desktop bridge takes the place of the fixture's before the callbacks are connected. Both
    // objects are locals of this test, so the callbacks and the platform are withdrawn at the end,
    // before they go out of scope.
    platform::installDesktopPlatform(java, push);
    AppPlatform::connectNativeCallbacks();
    harness.run(makeScreen());
    Util::setGoldWing(4);
    BuyScene* buy = pushBuy();
    ASSERT_TRUE(harness.tap(rows(buy)[1]));   // 10 wings, confirmed at once without a window
    harness.step(2);
    EXPECT_EQ(Util::getGoldWing(), 14);
    ASSERT_TRUE(harness.tap(rows(buy)[0]));   // 5 more
    harness.step(2);
    EXPECT_EQ(Util::getGoldWing(), 19);
    AppPlatform::disconnectNativeCallbacks();
    platform::uninstallDesktopPlatform();
}

TEST_P(BuySceneTest, ReturnBouncesThenPopsToTheShopWithItsConfirmationAndKeepsTheMusic) {
    harness.run(makeScreen());
    // Different music and a different scene id to begin with, so that home.mp3 and kShop later on
    // can only come from the screens opened here.
    Util::setBackgroundMusic("hensai.mp3");
    Util::setCurrentScene(scene_id::kCasino);
    ShopScene* shop = ShopScene::create();
    shop->setPosition(160, winHeight() / 2);
    host->addChild(shop, 999);
    harness.step();
    Util::setGoldWing(0);
    // The confirmation is opened with no gold wings and has to outlive the trip to the purchase
    // screen.
    shop->askBuy(1);
    harness.advance(0.6);
    BuyScene* buy = pushBuy();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    // Its status bar has no shop or status button.
    EXPECT_EQ(buttonShowing(buy, "button_other2_01.png"), nullptr);
    EXPECT_EQ(buttonShowing(buy, "button_other2_02.png"), nullptr);

    eng::MenuItemSprite* back = buttonShowing(buy, "button_return.png");
    ASSERT_TRUE(harness.tap(back));
    harness.tapWhere(back);   // the blocker takes the second tap
    EXPECT_EQ(sounds(), 1);
    // Still up after 0.2 seconds and gone after 0.4: the pop waits for the bounce, and the scene
    // id is put back only then.
    harness.advance(0.2);
    EXPECT_EQ(runningLayer<BuyScene>(), buy);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kBuyOrSettings);
    harness.advance(0.2);
    EXPECT_EQ(runningLayer<BuyScene>(), nullptr);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kShop);
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    ASSERT_NE(shop->getChildByTag(ShopScene::kTagConfirm), nullptr);

    // Paid with the new gold wings at once.
    reportSuccess("parvotek.wing5");
    ASSERT_TRUE(harness.tap(buttonShowing(shop->getChildByTag(ShopScene::kTagConfirm), "button5.png")));
    // 5 credited less a price of 3 leaves 2. The confirmation was opened at a balance of 0, so it
    // has to look at the balance when its button is tapped.
    EXPECT_EQ(Util::getGoldWing(), 2);
    EXPECT_EQ(Util::getUserItemNum(1), 1);
}

} // namespace

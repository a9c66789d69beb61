// The screens that the bars open, as far as the bars rely on them: the home screen's mode, the story's
// opening flag, the casino's push handler, the daily card, the shop's scene-id hand-back, the purchase
// delegate, the catalogue's and the album's return.
#include <climits>
#include <string>

#include "AlbumScene.h"
#include "AppPlatform.h"
#include "BarsTestSupport.h"
#include "BuyScene.h"
#include "CasinoScene.h"
#include "FileUtils.h"
#include "HeaderMenuLayer.h"
#include "ItemScene.h"
#include "KyabaFloorScene.h"
#include "MessageLayer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "RoomScene.h"
#include "ScratchCardLayer.h"
#include "ShopScene.h"
#include "SlotPlayScene.h"
#include "Sprite.h"
#include "StoryScene.h"
#include "Transition.h"

using bars_test::BarsTest;
using bars_test::kToday;
using bars_test::kYesterday;
using testing_support::Harness;

namespace {

// Screens read their saved keys and the scene id while they are being created, so a test stores
// these first and calls createScene() or create() afterwards.
class NeighboursTest : public BarsTest {
protected:
    // Takes the first child of the running scene, which is where createScene() puts the screen.
    // Gives nullptr when there is no scene, when it is empty or when the first child is of another
    // type, so it also tells which screen is running.
    template <typename T>
    T* runningLayer() {
        eng::Scene* scene = harness.scene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(scene->getChildren()[0]);
    }
    int sounds() {
        int n = 0;
        // Adds 1 for each play of infl.mp3 and 0 for any other call, so music and other effects do
        // not count.
        for (const auto& call : audio->calls()) n += call.name == "playEffect" && call.file == "infl.mp3";
        return n;
    }
};

// Each test runs once for either window height. Positions near the top or in the middle are
// therefore worked out from winHeight() and not written as fixed numbers.
INSTANTIATE_TEST_SUITE_P(BothHeights, NeighboursTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(NeighboursTest, HomeScreenStoresItsIdAndTakesTheRepaymentDayFlag) {
    // This flag is taken and cleared without turning the repayment mode on, so the id is 1. The
    // other flag, isHensai, turns it on and gives id 10.
    store()->setBoolForKey("isAllHensai", true);
    harness.run(RoomScene::createScene());
    EXPECT_EQ(Util::getCurrentScene(), 1);
    EXPECT_FALSE(runningLayer<RoomScene>()->isHensaiMode());
    // The default is true, so a missing key would fail as well: the screen has to have stored
    // false.
    EXPECT_FALSE(store()->getBoolForKey("isAllHensai", true));

    store()->setBoolForKey("isHensai", true);
    harness.run(RoomScene::createScene());
    EXPECT_EQ(Util::getCurrentScene(), 10);
    EXPECT_TRUE(runningLayer<RoomScene>()->isHensaiMode());
    EXPECT_FALSE(store()->getBoolForKey("isHensai", true));
    eng::UserDefault::getInstance()->reload();   // flushed
    EXPECT_FALSE(store()->getBoolForKey("isHensai", true));
}

TEST_P(NeighboursTest, StoryTakesTheOpeningFlagAndSetsTheHomeMusic) {
    // The run without the flag comes first, while no music is set. After the other run home.mp3
    // would be set already, and a wrong change could not be seen.
    harness.run(StoryScene::createScene());
    EXPECT_FALSE(runningLayer<StoryScene>()->isOpening());
    EXPECT_EQ(Util::getCurrentBGM(), "");

    store()->setBoolForKey("isOpening", true);
    harness.run(StoryScene::createScene());
    EXPECT_TRUE(runningLayer<StoryScene>()->isOpening());
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    // Reads the settings back from the file, so a flag cleared in memory only would still be true.
    eng::UserDefault::getInstance()->reload();
    EXPECT_FALSE(store()->getBoolForKey("isOpening", true));
}

TEST_P(NeighboursTest, CasinoHandlesAStoreMessage) {
    harness.run(CasinoScene::createScene());
    // The running casino has registered exactly one handler, and the message below reaches it
    // through the push service instead of by a direct call.
    ASSERT_EQ(platform.push().intentHandlerCount(), 1u);
    const std::string path = harness.writablePath() + "/rewardInfo.svd";
    // The file exists beforehand with other content, so the message has to replace it as a whole.
    eng::FileUtils::getInstance()->writeStringToFile("old", path);

    EXPECT_TRUE(platform.push().simulateOpenedMessage(
        {{"action", "MoveStore"}, {"appId", "com.example.other"}, {"reward", "3"}, {"value", "gold"},
         {"limit", "2024-03-31 23:59:59"}, {"url", "https://store.example/app"}}));
    eng::ValueMap saved = eng::FileUtils::getInstance()->getValueMapFromFile(path);
    // Four of the six values are kept. The action only selects the handling, and the url goes to
    // the show_site command.
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved["appId"].asString(), "com.example.other");
    EXPECT_EQ(saved["reward"].asString(), "3");
    EXPECT_EQ(saved["value"].asString(), "gold");
    EXPECT_EQ(saved["limit"].asString(), "2024-03-31 23:59:59");
    EXPECT_EQ(platform.commands().arguments("show_site"), (std::vector<std::string>{"https://store.example/app"}));
    eng::UserDefault::getInstance()->reload();
    EXPECT_TRUE(store()->getBoolForKey("isAppDL", false));
}

TEST_P(NeighboursTest, CasinoIgnoresOtherMessagesButTakesThem) {
    harness.run(CasinoScene::createScene());
    // Calls the handler directly. True means that the message counts as taken, even though no site
    // is opened, no flag stored and no file written.
    EXPECT_TRUE(CasinoScene::onStoreIntent({{"action", "Other"}, {"url", "https://x.example"}}));
    EXPECT_TRUE(platform.commands().arguments("show_site").empty());
    EXPECT_FALSE(store()->getBoolForKey("isAppDL", false));
    EXPECT_FALSE(eng::FileUtils::getInstance()->isFileExist(harness.writablePath() + "/rewardInfo.svd"));
}

TEST_P(NeighboursTest, DailyCardStoresTheDayOnTheFirstScratchAndLeadsHome) {
    // The card compares this day with today when it is created, so it has to be stored before
    // create(). Yesterday gives a card that can still be scratched.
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
    // A short drag of 20 by 5 points is enough. The day is stored at once and not when the popup
    // is closed, so a player who leaves in between has used the day's card.
    harness.drag(middle, middle + eng::Vec2(20, 5));
    EXPECT_EQ(store()->getIntegerForKey("last_scratch_day", 0), kToday);
    eng::Node* popup = card->getChildByTag(ScratchCardLayer::kTagPopup);
    ASSERT_NE(popup, nullptr);
    auto* close = dynamic_cast<eng::Menu*>(popup->getChildByTag(ScratchCardLayer::kTagClose));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(harness.tap(close->getChildren()[0]));
    // The fade becomes the running scene only in the next frame.
    harness.step();
    auto* fade = dynamic_cast<eng::TransitionFade*>(eng::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    // Slightly longer than the fade of 2.5 seconds, so that the home screen itself is running.
    harness.advance(2.6);
    EXPECT_NE(runningLayer<RoomScene>(), nullptr);
}

TEST_P(NeighboursTest, DailyCardAlreadyScratchedTodayShowsItsPopupAtOnce) {
    store()->setIntegerForKey("last_scratch_day", kToday);
    ScratchCardLayer* card = ScratchCardLayer::create();
    ASSERT_NE(card, nullptr);
    // The card has not been added to a scene here: create() alone decides to show the popup.
    EXPECT_NE(card->getChildByTag(ScratchCardLayer::kTagPopup), nullptr);
}

TEST_P(NeighboursTest, DailyCardSwallowsEveryTouch) {
    store()->setIntegerForKey("last_scratch_day", kYesterday);
    // The shop would store its own id, 9, so an unchanged 7 shows that the button was not reached.
    Util::setCurrentScene(7);
    eng::Scene* scene = makeScreen();
    HeaderMenuLayer* bar = HeaderMenuLayer::create();
    bar->setMenu(false);
    host->addChild(bar, 10, bars_test::kBarTag);
    harness.run(scene);
    // The test creates no card itself: it has to come up on its own during this time.
    harness.advance(1.1);
    // The shop button lies under the card: the tap does not reach it.
    harness.tap(eng::Vec2(262, winHeight() - 25));
    harness.advance(0.7);
    EXPECT_EQ(Util::getCurrentScene(), 7);
    EXPECT_EQ(sounds(), 0);
}

TEST_P(NeighboursTest, ShopTakesTheSceneIdAndGivesItBackOnClose) {
    Util::setCurrentScene(1);
    // The home screen stores id 1 when it is created, so it has to run before the shop. The shop
    // then remembers that 1 and stores 9.
    harness.run(RoomScene::createScene());
    ShopScene* shop = ShopScene::create();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), 9);
    EXPECT_EQ(shop->getPreviousScene(), 1);
    ASSERT_NE(dynamic_cast<HeaderMenuLayer*>(shop->getChildByTag(ShopScene::kTagHeader)), nullptr);
    shop->setPosition(160, winHeight() / 2);
    // The shop is a layer on top of the running home screen and not a scene of its own. The high
    // order puts it above the other children, so that it gets the taps.
    harness.scene()->getChildren()[0]->addChild(shop, 999);
    harness.step();
    auto* menu = dynamic_cast<eng::Menu*>(shop->getChildByTag(ShopScene::kTagCloseMenu));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
    EXPECT_EQ(sounds(), 1);
    // The id is back as soon as the button is tapped. The layer's removal is checked a frame
    // later.
    EXPECT_EQ(Util::getCurrentScene(), 1);
    harness.step();
    // Searches the children by type, since the shop pointer may no longer be valid after the
    // removal.
    for (eng::Node* child : harness.scene()->getChildren()[0]->getChildren()) {
        EXPECT_EQ(dynamic_cast<ShopScene*>(child), nullptr);
    }
}

// The product name has to match as a whole: parvotek.wing800 begins like parvotek.wing80 and still
// credits nothing, as do the unknown wing2 and the empty name.
TEST_P(NeighboursTest, PurchaseScreenCreditsKnownProductsWhileRegistered) {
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
        // Each case starts from 1, so the largest product gives 1 + 80 = 81 and an unknown one
        // leaves 1.
        Util::setGoldWing(1);
        // This is the entry point that the Java side calls. It finds the screen through the
        // registered delegate.
        Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess(c.id);
        EXPECT_EQ(Util::getGoldWing(), 1 + c.wings) << c.id;
    }
    // A null name is accepted and adds nothing; the count is still 1 from the last case.
    buy->onSuccess(nullptr);
    EXPECT_EQ(Util::getGoldWing(), 1);
    // INT_MAX - 2 + 80 would overflow, so the count has to stop at INT_MAX.
    Util::setGoldWing(INT_MAX - 2);
    buy->onSuccess("parvotek.wing80");
    EXPECT_EQ(Util::getGoldWing(), INT_MAX);

    // A replaced screen has to take itself out as delegate, or a late purchase result would call
    // an object that is gone.
    harness.run(ItemScene::createScene());
    harness.step();
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), nullptr);
}

TEST_P(NeighboursTest, CatalogueAndAlbumPopBackToThePushingScreen) {
    harness.run(makeScreen());
    // The pushed screen lies over the first one, which stays alive below. Comparing with host
    // after the return proves that the same screen came back and that it was not built anew.
    eng::Director::getInstance()->pushScene(ItemScene::createScene());
    harness.step();
    auto* catalogue = runningLayer<ItemScene>();
    ASSERT_NE(catalogue, nullptr);
    auto* menu = dynamic_cast<eng::Menu*>(catalogue->getChildByTag(ItemScene::kTagReturnMenu));
    ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
    harness.step();
    EXPECT_EQ(harness.scene()->getChildByTag(bars_test::kHostTag), host);

    eng::Director::getInstance()->pushScene(AlbumScene::createScene());
    harness.step();
    auto* album = runningLayer<AlbumScene>();
    ASSERT_NE(album, nullptr);
    // The album's help has not been shown yet at this point. It opens a little later and is marked
    // as seen at that moment, not when its window is closed.
    EXPECT_EQ(Util::getUserDefaultInt("tutorial25"), 0);
    harness.advance(0.15);
    EXPECT_EQ(Util::getUserDefaultInt("tutorial25"), 1);
    // Looks the window up again at each call, because a tap or the passing time can remove it.
    auto window = [album]() -> MessageLayer* {
        for (eng::Node* child : album->getChildren()) {
            if (auto* m = dynamic_cast<MessageLayer*>(child)) return m;
        }
        return nullptr;
    };
    ASSERT_NE(window(), nullptr);
    // Turns the window's pages by tapping its picture. The limit of 20 rounds makes a window that
    // never closes fail at the check after the loop instead of hanging the run.
    for (int i = 0; i < 20 && window(); ++i) {
        harness.advance(0.8);
        // The window can close during the wait, and the search below needs one.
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
    // The return button is used only after the window has gone.
    menu = dynamic_cast<eng::Menu*>(album->getChildByTag(AlbumScene::kTagReturnMenu));
    ASSERT_TRUE(harness.tap(menu->getChildren()[0]));
    harness.step();
    EXPECT_EQ(harness.scene()->getChildByTag(bars_test::kHostTag), host);
}

} // namespace

namespace {

// T needs a createScene() whose first child is the screen, and has to be a ShareDelegate. A failed
// ASSERT leaves only this function, so the caller still goes on to its next screen.
template <typename T>
void checkQuietShareDelegate(testing_support::Harness& harness) {
    harness.run(T::createScene());
    T* screen = dynamic_cast<T*>(harness.scene()->getChildren()[0]);
    ASSERT_NE(screen, nullptr);
    // Posting registers the given screen as the delegate for the result.
    AppPlatform::snsPost(screen, 1, "text", "https://game.example/store.php", "");
    ASSERT_EQ(AppPlatform::getShareDelegate(), static_cast<ShareDelegate*>(screen));
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareCancel();
    // Neither the finished nor the cancelled share changes the money or the wings.
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getGoldWing(), 1);
    harness.run(ItemScene::createScene());
    harness.step();
    EXPECT_EQ(AppPlatform::getShareDelegate(), nullptr);
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();   // no delegate: nothing happens
}

TEST_P(NeighboursTest, SlotMachineAndHostessFloorTakeShareResultsQuietlyAndUnregister) {
    // Both screens run in the same harness. The second check expects the same amounts, so it would
    // also notice a change left by the first.
    checkQuietShareDelegate<SlotPlayScene>(harness);
    checkQuietShareDelegate<KyabaFloorScene>(harness);
}

} // namespace

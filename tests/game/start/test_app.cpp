// The application object: geometry and first screen by frame height, push-service start, GL
// attributes, background and foreground, and a new player driven from the launch to the home screen.
#include "FileUtils.h"
#include "SpriteFrameCache.h"
#include "start/LoadingScene.h"
#include "start/NotPlayScene.h"
#include "home/RoomScene.h"
#include "home/StoryScene.h"
#include "start/TitleScene.h"
#include "Transition.h"
#include "core/UtilKeys.h"
#include "test_app_fixture.h"

using app_test::AppScreenTest;
using app_test::itemWithFrame;
using app_test::screenOf;
using eng::Director;

namespace {

// One launch on a frame 640 wide: height is the input, the other fields are the expected outcome.
// supported chooses between the loading screen and the refusal.
struct FrameCase {
    float height;
    bool supported;
    float scale;
    const char* folder;
    float designHeight;
};

class LaunchTest : public AppScreenTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(LaunchTest, FrameHeightChoosesGeometryFolderAndFirstScreen) {
    const FrameCase& c = GetParam();
    start(640, c.height);
    Director* director = Director::getInstance();
    // Undo what the harness chose, so that only the launch hook sets the geometry.
    director->setContentScaleFactor(1.0f);
    // No case expects a 100 x 100 design, so a launch that set no geometry could not pass on
    // leftover values.
    director->setDesignResolutionSize(100, 100, eng::ResolutionPolicy::EXACT_FIT);
    eng::FileUtils::getInstance()->setSearchResolutionsOrder({});

    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    harness().step();

    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), c.scale);
    EXPECT_EQ(director->getDesignResolutionSize().width, 320);
    EXPECT_EQ(director->getDesignResolutionSize().height, c.designHeight);
    EXPECT_EQ(director->getResolutionPolicy(), eng::ResolutionPolicy::EXACT_FIT);
    // The whole list is compared, so the folder chosen by height has to stand before the shared
    // ones.
    EXPECT_EQ(eng::FileUtils::getInstance()->getSearchResolutionsOrder(),
              (std::vector<std::string>{c.folder, "moc", "sound/bgm", "sound/se", "particle"}));
    EXPECT_NEAR(director->getAnimationInterval(), 1.0 / 60, 1e-6);
    EXPECT_EQ(screenOf<LoadingScene>(harness().scene()) != nullptr, c.supported);
    EXPECT_EQ(screenOf<NotPlayScene>(harness().scene()) != nullptr, !c.supported);
    EXPECT_TRUE(logs.contains(c.supported ? "read hd" : "read sd"));
    // The log's wording follows the design height: 568 counts as 4inch, 480 does not.
    EXPECT_TRUE(logs.contains(c.designHeight > 480 ? "4inch" : "not 4inch"));
}

// The heights stand on both sides of two limits. 480 is refused and 481 accepted; 960 keeps the
// design height of 480, which is 960 / 2, and 961 already gets 568.
INSTANTIATE_TEST_SUITE_P(Heights, LaunchTest,
                         ::testing::Values(FrameCase{480, false, 1.0f, "SD", 480},
                                           FrameCase{481, true, 2.0f, "HD", 480},
                                           FrameCase{960, true, 2.0f, "HD", 480},
                                           FrameCase{961, true, 2.0f, "HD", 568}));

TEST_F(AppScreenTest, UnsupportedDeviceShowsOneWhiteMessageAndNoWayOn) {
    start(320, 480);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    harness().step();
    auto* screen = screenOf<NotPlayScene>(harness().scene());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(testing_support::Harness::allLabelTexts(screen),
              std::vector<std::string>{"Sorry!!\nThis Device\nIs Not Support."});
    auto* label = dynamic_cast<eng::Label*>(screen->getChildren().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getColor(), eng::Color3B::WHITE);
    // The middle of the 320 x 480 design, so the tap below lands on the message itself.
    EXPECT_EQ(label->getPosition(), eng::Vec2(160, 240));
    harness().tap(eng::Vec2(160, 240));
    harness().pressBack();
    harness().advance(3);
    // Comparing with the first pointer also rules out that the tap, the back key or the three
    // seconds led to a second screen of the same kind.
    EXPECT_EQ(screenOf<NotPlayScene>(harness().scene()), screen);
    EXPECT_EQ(server.requestCount(), 0u);   // no loading screen: nothing was set up
}

TEST_F(AppScreenTest, LaunchStartsThePushServiceWithTheConfiguredIds) {
    AppDelegate app;
    app.applicationDidFinishLaunching();
    using platform::PushCall;
    // The full call list is compared, so order counts as well: initialize comes before the token
    // request, and an extra call would fail too. The ids are those the fixture put into the
    // configuration.
    EXPECT_EQ(rec.push().calls(),
              (std::vector<PushCall>{{"initialize", {"APPID0123456789A", "KEY0123456789abcdef0123456789abc", "2"}},
                                     {"requestDeviceToken", {"123456789012"}},
                                     {"setDefaultTags", {}},
                                     {"trackEvent", {"Launch"}},
                                     {"clearBadge", {}}}));
    // The push key is handed to the service but must not turn up in the log.
    EXPECT_FALSE(logs.contains("KEY0123456789abcdef0123456789abc"));
}

TEST_F(AppScreenTest, GlAttributesAskForEightBitColourDepth24Stencil8) {
    AppDelegate app;
    app.initGLContextAttrs();
    // The attributes are read back through the static getter, after the hook of one application
    // object has set them.
    GLContextAttrs a = AppDelegate::getGLContextAttrs();
    EXPECT_EQ(std::vector<int>({a.redBits, a.greenBits, a.blueBits, a.alphaBits, a.depthBits, a.stencilBits}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));
}

TEST_F(AppScreenTest, BackgroundStopsTheAnimationAndForegroundRestartsIt) {
    AppDelegate app;
    app.applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    app.applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance()->isAnimating());
}

TEST_F(AppScreenTest, ForegroundWithoutUserNumberAsksTheServerNothing) {
    // The tables exist but hold no player row, so there is a save and yet no user number to ask
    // the server about.
    Util::create_user_tables();
    AppDelegate app;
    app.applicationWillEnterForeground();
    pump();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppScreenTest, ForegroundWithUserNumberChecksTimeAndCabaretAgain) {
    // makePlayer() ends by clearing the recorded requests, so the counts below come from the
    // return to the foreground alone.
    makePlayer();
    AppDelegate app;
    app.applicationWillEnterForeground();
    pump();
    EXPECT_EQ(requestsTo("/api/gettime.php"), 1u);
    // At least one, since this request may be repeated; the time check above must happen exactly
    // once.
    EXPECT_GE(requestsTo("/api/kyaba_getYesterdayNo1.php"), 1u);
}

TEST_F(AppScreenTest, ForegroundAfterAStoreVisitShowsAFreshTitleOnce) {
    makePlayer();
    eng::Scene* home = eng::Scene::create();
    harness().run(home);
    // The setting marks that the player left for the store. The next return to the foreground uses
    // it up, which is why the second return further down keeps the same title object.
    eng::UserDefault::getInstance()->setBoolForKey("isAppDL", true);
    AppDelegate app;
    app.applicationWillEnterForeground();
    harness().step();
    auto* title = screenOf<TitleScene>(harness().scene());
    ASSERT_NE(title, nullptr);
    // The default passed is true, so a false can only be a stored value and not a missing key.
    EXPECT_FALSE(app_test::settingBool("isAppDL", true));

    app.applicationWillEnterForeground();
    harness().step();
    EXPECT_EQ(screenOf<TitleScene>(harness().scene()), title);
}

// Screens pushed below the top one (the other settings over the home screen and its status popup)
// do not outlive the return to the title.
TEST_F(AppScreenTest, ForegroundAfterAStoreVisitLeavesOnlyTheTitleOnTheStack) {
    makePlayer();
    harness().run(eng::Scene::create());
    Director::getInstance()->pushScene(eng::Scene::create());
    Director::getInstance()->pushScene(eng::Scene::create());
    harness().step();
    // One scene run and two pushed make three; the check makes sure the stack really is deep
    // before the return has to empty it.
    ASSERT_EQ(Director::getInstance()->getSceneCount(), 3u);
    eng::UserDefault::getInstance()->setBoolForKey(keys::kIsAppDL, true);
    AppDelegate app;
    app.applicationWillEnterForeground();
    harness().step();
    EXPECT_NE(screenOf<TitleScene>(harness().scene()), nullptr);
    EXPECT_EQ(Director::getInstance()->getSceneCount(), 1u);
    Director::getInstance()->popScene();   // nothing below the title: popping it ends the game
    harness().step();
    EXPECT_TRUE(Director::getInstance()->hasEnded());
}

TEST_F(AppScreenTest, ForegroundAfterAStoreVisitLetsTheLoadingScreenFinishFirst) {
    server.post("/api/create_user.php", "42");
    server.post("/api/getowabi.php", "[]");
    Util::create_user_tables();
    // With consent stored and no player yet, the loading screen puts up the nickname panel without
    // asking for consent first.
    Util::setSendData(true);
    eng::UserDefault::getInstance()->setBoolForKey("isAppDL", true);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    harness().step();
    ASSERT_NE(screenOf<LoadingScene>(harness().scene()), nullptr);

    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();   // the nickname panel is up
    harness().step();
    auto* loading = screenOf<LoadingScene>(harness().scene());
    ASSERT_NE(loading, nullptr);
    // The mark is used up although no title was shown, so it cannot fire again once loading has
    // finished.
    EXPECT_FALSE(app_test::settingBool("isAppDL", true));

    eng::Node* panel = loading->getChildByTag(LoadingScene::kTagPanel);
    ASSERT_NE(panel, nullptr);
    auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(LoadingScene::kTagNicknameBox));
    ASSERT_NE(box, nullptr);
    box->setText("小明");
    ASSERT_TRUE(harness().tap(itemWithFrame(loading, "pre_button_ok.png")));
    pump();
    EXPECT_EQ(Util::getUserNo(), 42);
    // Longer than the loading steps take, which end a little over three seconds after they begin.
    harness().advance(3.5);
    EXPECT_NE(screenOf<TitleScene>(harness().scene()), nullptr);
    // The sheet in the cache shows that the title came at the end of the loading and not by a
    // shortcut past it.
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("visitor1.plist"));
}

TEST_F(AppScreenTest, NewPlayerFromLaunchThroughConsentAndRegistrationToTheHomeScreen) {
    // Both replies have to be in place before the launch, as the screens send their requests on
    // their own while time advances.
    server.post("/api/create_user.php", "42");
    server.post("/api/getowabi.php", "[]");
    ASSERT_TRUE(startApplication());
    EXPECT_NE(AppDelegate::getInstance(), nullptr);
    harness().step();
    auto* loading = screenOf<LoadingScene>(harness().scene());
    ASSERT_NE(loading, nullptr);

    harness().advance(2.0);
    eng::Node* consent = loading->getChildByTag(LoadingScene::kTagConsentLayer);
    ASSERT_NE(consent, nullptr);
    // The consent appears after two seconds; this further wait lets it come to rest before its
    // button is tapped.
    harness().advance(0.6);
    ASSERT_TRUE(harness().tap(itemWithFrame(consent, "button14.png")));
    harness().advance(0.6);
    eng::Node* panel = loading->getChildByTag(LoadingScene::kTagPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(rec.push().tags().at("PushNotification"), "ON");

    auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(LoadingScene::kTagNicknameBox));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(harness().tap(box));
    // The name goes in through the keyboard path with blanks on both sides, and only 阿明 may be
    // stored.
    harness().type("  阿明  ");
    ASSERT_TRUE(harness().tap(itemWithFrame(panel, "pre_button_ok.png")));
    pump();
    ASSERT_EQ(Util::getUserNo(), 42);
    EXPECT_EQ(Util::getUserName(), "阿明");

    harness().advance(3.4);
    auto* title = screenOf<TitleScene>(harness().scene());
    ASSERT_NE(title, nullptr);
    // Outstanding replies are delivered before the title's message is read.
    pump();
    harness().advance(0.5);
    EXPECT_EQ(testing_support::Harness::labelText(title->getChildByTag(TitleScene::kTagMessage)), "點擊熒幕開始遊戲");

    // The middle of the 320 x 568 design: the title takes a tap there, away from any particular
    // button.
    harness().tap(eng::Vec2(160, 284));
    harness().step();
    auto* fade = dynamic_cast<eng::TransitionFade*>(harness().scene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.75f);
    // The scene id changes with the tap, while the fade of 0.75 s is still running; the one second
    // below outlasts the fade.
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kRoom);
    harness().advance(1.0);
    EXPECT_EQ(screenOf<TitleScene>(harness().scene()), nullptr);
    // The first start ends in the story and stores 1 here. With that value kept, the same tap on
    // the title further down reaches RoomScene instead.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kShowOpening), 1);
    EXPECT_NE(screenOf<StoryScene>(harness().scene()), nullptr);

    // The next start: the title's tap leads to the home screen.
    harness().run(TitleScene::createScene());
    pump();
    harness().advance(0.5);
    harness().tap(eng::Vec2(160, 284));
    harness().advance(1.0);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kRoom);
    EXPECT_EQ(screenOf<TitleScene>(harness().scene()), nullptr);
    EXPECT_NE(screenOf<RoomScene>(harness().scene()), nullptr);
}

} // namespace

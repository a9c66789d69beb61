// The platform bridge: static calls by class, name and signature, commands, the tracking and price
// tables, the interstitial and video gates, the picture copy before a share, the native callbacks
// and the delegate registrations.
#include <string>
#include <thread>
#include <vector>

#include "core/AdMovieDelegate.h"
#include "core/AdmobDelegate.h"
#include "core/AppPlatform.h"
#include "Director.h"
#include "GameTestSupport.h"
#include "core/InappPurchaseDelegate.h"
#include "MainThread.h"
#include "NativeCallbacks.h"
#include "Recording.h"
#include "Scene.h"
#include "core/ShareDelegate.h"

using game_test::SaveDbTest;
using platform::Command;
using platform::JavaArgs;
using platform::JavaValue;

namespace {

// The tests drive the platform bridge with a recording host in place of the real one and check
// what crosses it in each direction. Outgoing calls are either static Java calls, looked up by
// class, method and signature, or named commands with one text argument. Incoming callbacks are
// delivered by class and method name, queued, and run on the main thread, where they look up the
// delegate registered at that moment. Registrations and callbacks are global, so the fixture
// clears them around each test. This class name has to match the host's exactly, because calls and
// callbacks are both looked up by it.
constexpr const char* kActivity = "com/zentra/app/tamsel7/parvoTek/QuendalActivity";

// Remembers what reached it, and on which thread.
class RecordingDelegate final : public InappPurchaseDelegate,
                                public ShareDelegate,
                                public AdmobDelegate,
                                public AdMovieDelegate {
public:
    // The product id is joined to the event name, so a single comparison covers both the call and
    // its argument. An empty id leaves the trailing space.
    void onSuccess(const char* productId) override { record(std::string("onSuccess ") + productId); }
    void onCancel() override { record("onCancel"); }
    void onPurchaseComplete() override { record("onPurchaseComplete"); }
    void shareOK() override { record("shareOK"); }
    void shareCancel() override { record("shareCancel"); }
    void dissmissInterstitial() override { record("dissmissInterstitial"); }
    void completeAdMovie() override { record("completeAdMovie"); }
    void cancelAdMovie() override { record("cancelAdMovie"); }

    std::vector<std::string> events;
    // Runs parallel to events: entry i is the thread on which event i arrived.
    std::vector<std::thread::id> threads;

private:
    void record(const std::string& event) {
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
    }
};

class AppPlatformTest : public SaveDbTest {
protected:
    void SetUp() override {
        SaveDbTest::SetUp();
        platform::NativeCallbacks::clear();
        // Runs whatever an earlier test left in the main-thread queue, so that it cannot reach the
        // delegates of this one.
        eng::mainthread::runPending();
    }
    void TearDown() override {
        // Disconnected first, so no new callback can be queued. The delegates are dropped next,
        // and only then is the queue emptied, so late calls find nobody.
        AppPlatform::disconnectNativeCallbacks();
        AppPlatform::setPurchaseDelegate(nullptr);
        AppPlatform::setInterstitialDelegate(nullptr);
        AppPlatform::setAdMovieDelegate(nullptr);
        // Clearing needs the object that is registered, so the current one is asked for and handed
        // back. Null is fine here and changes nothing.
        AppPlatform::clearShareDelegate(AppPlatform::getShareDelegate());
        eng::mainthread::runPending();
        SaveDbTest::TearDown();
    }

    std::vector<Command> sent() { return rec.commands().sent(); }

    // Records Java calls and commands for the lifetime of a test, and answers with the results the
    // test scripts.
    platform::ScopedRecordingPlatform rec;
};

// ---- Static calls ------------------------------------------------------------------------------

struct StaticCallCase {
    // The method and signature are the exact strings used for the lookup. The arguments are those
    // expected to reach Java, which can be fewer than the C++ call takes.
    const char* method;
    const char* signature;
    std::function<void()> call;
    JavaArgs expectedArgs;
};

TEST_F(AppPlatformTest, EachStaticCallLooksItsMethodUpOnTheActivityClass) {
    // In these signatures Z is a boolean result, V none, and Ljava/lang/String; a text. The fourth
    // text of openMail and the second of buyItem are missing from the expected arguments because
    // they are not handed on.
    const std::vector<StaticCallCase> cases = {
        {"checkIntalledApp_Java", "(Ljava/lang/String;)Z", [] { AppPlatform::isInstalledApp("com.example.a"); },
         {std::string("com.example.a")}},
        {"sendMail_Java", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         [] { AppPlatform::openMail("a@b.c", "主旨", "內容", "not passed"); },
         {std::string("a@b.c"), std::string("主旨"), std::string("內容")}},
        {"createSha256", "(Ljava/lang/String;)Ljava/lang/String;", [] { AppPlatform::createSha256("abc123"); },
         {std::string("abc123")}},
        {"getUUID", "()Ljava/lang/String;", [] { AppPlatform::getUUID(); }, {}},
        {"getAppVer", "()Ljava/lang/String;", [] { AppPlatform::getAppVer(); }, {}},
        {"requestPurchasing_Java", "(Ljava/lang/String;)V", [] { AppPlatform::buyItem("parvotek.wing5", "msg"); },
         {std::string("parvotek.wing5")}},
        {"isLoadVideo_Java", "()Z", [] { AppPlatform::isAdMovie(); }, {}},
        {"isAdMovieEnd_Java", "()Z", [] { AppPlatform::isAdMovieEnd(); }, {}},
        {"isAdMovieReward_Java", "()Z", [] { AppPlatform::isAdMovieReward(); }, {}},
        {"isShowBannerAd_Java", "()Z", [] { AppPlatform::isShowBannerAd(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Cleared for each row, so calls()[0] belongs to the method under test.
        rec.java().clear();
        c.call();
        ASSERT_EQ(rec.java().calls().size(), 1u);
        const auto& call = rec.java().calls()[0];
        EXPECT_EQ(call.className, kActivity);
        EXPECT_EQ(call.methodName, c.method);
        EXPECT_EQ(call.signature, c.signature);
        EXPECT_EQ(call.args, c.expectedArgs);
    }
}

TEST_F(AppPlatformTest, ResultsComeFromTheHost) {
    rec.java().setResult("checkIntalledApp_Java", true);
    rec.java().setResult("createSha256", std::string("9f86d0"));
    rec.java().setResult("getUUID", std::string("install-1"));
    rec.java().setResult("getAppVer", std::string("1.0.3"));
    rec.java().setResult("isLoadVideo_Java", true);
    rec.java().setResult("isAdMovieEnd_Java", true);
    rec.java().setResult("isAdMovieReward_Java", true);
    EXPECT_TRUE(AppPlatform::isInstalledApp("x"));
    EXPECT_EQ(AppPlatform::createSha256("test"), "9f86d0");
    EXPECT_EQ(AppPlatform::getUUID(), "install-1");
    EXPECT_EQ(AppPlatform::getAppVer(), "1.0.3");
    EXPECT_TRUE(logs.contains("app ver 1.0.3"));
    EXPECT_TRUE(AppPlatform::isAdMovie());
    EXPECT_TRUE(AppPlatform::isAdMovieEnd());
    EXPECT_TRUE(AppPlatform::isAdMovieReward());
    // A method without a scripted result answers false, which is also why the other tests need to
    // script only the answers they want to be true.
    EXPECT_FALSE(AppPlatform::isShowBannerAd());   // not scripted: false
}

// Each wrapper must cope with a lookup that fails: booleans become false, texts become empty, and
// the others return without calling anything.
TEST_F(AppPlatformTest, MissingMethodsGiveEmptyResultsAndCallNothing) {
    for (const char* m : {"checkIntalledApp_Java", "sendMail_Java", "shareSNS_Java", "createSha256", "getUUID",
                          "getAppVer", "requestPurchasing_Java", "isLoadVideo_Java", "isAdMovieEnd_Java",
                          "isAdMovieReward_Java", "isShowBannerAd_Java"}) {
        rec.java().setMissing(m);
    }
    // What a present method would answer does not matter once it is missing.
    rec.java().setResult("checkIntalledApp_Java", true);
    rec.java().setResult("isLoadVideo_Java", true);
    rec.java().setResult("getUUID", std::string("install-1"));
    EXPECT_FALSE(AppPlatform::isInstalledApp("x"));
    AppPlatform::openMail("a", "b", "c");
    EXPECT_EQ(AppPlatform::createSha256("x"), "");
    EXPECT_EQ(AppPlatform::getUUID(), "");
    EXPECT_EQ(AppPlatform::getAppVer(), "");
    // The version is logged even when it is empty.
    EXPECT_TRUE(logs.contains("app ver "));
    AppPlatform::buyItem("parvotek.wing5");
    EXPECT_FALSE(AppPlatform::isAdMovie());
    EXPECT_FALSE(AppPlatform::isAdMovieEnd());
    EXPECT_FALSE(AppPlatform::isAdMovieReward());
    EXPECT_FALSE(AppPlatform::isShowBannerAd());
    // This asks whether a video is loaded first. With that method missing the answer is false, so
    // no show command goes out.
    EXPECT_FALSE(AppPlatform::startAdMovie());
    RecordingDelegate d;
    AppPlatform::snsPost(&d, 1, "t", "u", dir.file("none.png"));
    EXPECT_EQ(AppPlatform::getShareDelegate(), &d);   // registered even without the method
    EXPECT_TRUE(rec.java().calls().empty());
    // Ten wrappers are called above, then startAdMovie looks up isLoadVideo_Java a second time and
    // snsPost makes the twelfth lookup. The lookups are recorded although no call follows.
    EXPECT_EQ(rec.java().lookups().size(), 12u);
    EXPECT_TRUE(sent().empty());
}

// A null pointer must not reach the conversion to a Java text, so it is replaced by an empty one
// and the call still takes place.
TEST_F(AppPlatformTest, NullTextsArePassedAsEmptyTexts) {
    AppPlatform::createSha256(nullptr);
    AppPlatform::buyItem(nullptr);
    ASSERT_EQ(rec.java().calls().size(), 2u);
    EXPECT_EQ(rec.java().calls()[0].args, (JavaArgs{std::string()}));
    EXPECT_EQ(rec.java().calls()[1].args, (JavaArgs{std::string()}));
}

// ---- Commands ----------------------------------------------------------------------------------

TEST_F(AppPlatformTest, CommandsGoThroughTheMessageBox) {
    AppPlatform::openURL("https://example.test/support_cnt.html");
    AppPlatform::requestReview();
    AppPlatform::initInterstitialAd();
    AppPlatform::showExit();
    AppPlatform::hideBannerAd();
    // The order of sending is kept. Only the site command carries an argument; the others send an
    // empty text.
    EXPECT_EQ(sent(), (std::vector<Command>{{"show_site", "https://example.test/support_cnt.html"},
                                            {"request_review", ""},
                                            {"load_interstitial", ""},
                                            {"show_exit_dialog", ""},
                                            {"hide_adview", ""}}));
}

TEST_F(AppPlatformTest, TrackingEventsSendTheirIds) {
    const std::vector<std::pair<const char*, const char*>> table = {
        {"tracking_event_id_fever_movie", "65477"}, {"tracking_event_id_hensai_movie", "65478"},
        {"tracking_event_id_scratch_movie", "65479"}, {"tracking_event_id_scratch", "65480"},
        {"tracking_event_id_slot_add", "65481"},
    };
    for (const auto& [name, id] : table) {
        SCOPED_TRACE(name);
        rec.commands().clear();
        // Both records are cleared per row, so a command or log line from the previous event
        // cannot satisfy the checks.
        logs.clear();
        AppPlatform::sendTrackingEvent(name);
        EXPECT_EQ(sent(), (std::vector<Command>{{"send_tracking_id", id}}));
        EXPECT_TRUE(logs.contains(std::string("send tracking event ") + id));
        EXPECT_EQ(AppPlatform::getTrackingId(name), id);
    }
}

TEST_F(AppPlatformTest, UnknownTrackingEventsSendAndLogNothing) {
    // The lookup is exact: an empty name, a bare prefix, a trailing space and other letter case
    // all miss.
    for (const char* name : {"", "tracking_event_id", "tracking_event_id_scratch ", "TRACKING_EVENT_ID_SCRATCH"}) {
        AppPlatform::sendTrackingEvent(name);
        EXPECT_EQ(AppPlatform::getTrackingId(name), "");
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(logs.contains("send tracking event"));
}

TEST_F(AppPlatformTest, ItemPrices) {
    // Unknown ids cost 0, including one that merely begins with a known id, such as
    // "parvotek.wing30x". The match is on the whole id.
    const std::vector<std::pair<const char*, int>> table = {
        {"parvotek.wing1", 120}, {"parvotek.wing5", 480}, {"parvotek.wing10", 720}, {"parvotek.wing30", 1600},
        {"parvotek.wing80", 2800}, {"parvotek.wing2", 0}, {"", 0}, {"parvotek.wing30x", 0},
    };
    for (const auto& [id, price] : table) EXPECT_EQ(AppPlatform::getItemPrice(id), price) << id;
}

TEST_F(AppPlatformTest, InterstitialOnlyWhileTheWeekHasActionsLeft) {
    // The action count belongs to a player, so the row has to exist before it can be set.
    insertPlayer();
    // The limit is 7: a count of 6 still shows the ad, 7 and above do not.
    const std::vector<std::pair<int, bool>> table = {{0, true}, {6, true}, {7, false}, {9, false}};
    for (const auto& [count, shown] : table) {
        SCOPED_TRACE(count);
        rec.commands().clear();
        Util::setActionCount(count);
        EXPECT_EQ(AppPlatform::showInterstitialAd(), shown);
        EXPECT_EQ(rec.commands().arguments("show_interstitial").size(), shown ? 1u : 0u);
        // The total is checked beside the named command, so that a refused ad sends nothing else
        // either.
        EXPECT_EQ(sent().size(), shown ? 1u : 0u);
    }
}

TEST_F(AppPlatformTest, AdMovieStartsOnlyWhenAVideoIsLoaded) {
    // No result is scripted yet, so the loaded check answers false and the start is refused
    // without a command.
    EXPECT_FALSE(AppPlatform::startAdMovie());
    EXPECT_TRUE(sent().empty());
    rec.java().setResult("isLoadVideo_Java", true);
    EXPECT_TRUE(AppPlatform::startAdMovie());
    EXPECT_EQ(sent(), (std::vector<Command>{{"show_ad_movie", ""}}));
}

TEST_F(AppPlatformTest, TheRemainingOperations) {
    EXPECT_EQ(AppPlatform::getCacheDirectoryPath(), dir.path());
    // True although no video has been started in this test.
    EXPECT_TRUE(AppPlatform::isStartAdMovie());
    AppPlatform::initBannerAd();
    AppPlatform::doShare("a", "b", "c");
    AppPlatform::startLifeAlarm(10, "x");
    // The three calls above take their arguments but neither send a command nor call Java.
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(rec.java().calls().empty());
}

TEST_F(AppPlatformTest, InitDbCopiesThePackagedMasterDataOnlyWhenMissing) {
    auto* files = eng::FileUtils::getInstance();
    // The test relies on packaged master data being found through the resource search; without it
    // the comparison below would mean nothing.
    ASSERT_FALSE(files->fullPathForFilename("data.db").empty());
    AppPlatform::init_db();
    eng::Data packaged = files->getDataFromFile(files->fullPathForFilename("data.db"));
    ASSERT_FALSE(packaged.empty());
    EXPECT_EQ(files->getDataFromFile(dataPath()), packaged);
    // Marks the writable copy, so an overwrite would show. Unlike Util::init_db(), which replaces
    // the copy on each start, this one leaves an existing file alone.
    ASSERT_TRUE(files->writeStringToFile("mine", dataPath()));
    AppPlatform::init_db();
    EXPECT_EQ(files->getStringFromFile(dataPath()), "mine");
}

TEST_F(AppPlatformTest, TheBannerShowsOnlyOnTheTallLayout) {
    struct Case {
        float height;
        const char* command;
    };
    // The two heights lie on either side of the limit: a layout 480 high hides the banner, and one
    // 568 high shows it.
    for (const Case& c : {Case{480, "hide_adview"}, Case{568, "show_adview"}}) {
        SCOPED_TRACE(c.height);
        eng::Director::getInstance()->reset();
        // The frame is twice the design size in both directions, so the scale is 2 and only the
        // design height differs between the cases.
        eng::Director::getInstance()->setFrameSize(640, c.height * 2);
        eng::Director::getInstance()->setDesignResolutionSize(320, c.height, eng::ResolutionPolicy::EXACT_FIT);
        rec.commands().clear();
        AppPlatform::showBannerAd();
        EXPECT_EQ(sent(), (std::vector<Command>{{c.command, ""}}));
    }
    // The director is shared, so the last layout must not leak into later tests.
    eng::Director::getInstance()->reset();
}

TEST_F(AppPlatformTest, ExitFromTheHostEndsTheFrameLoop) {
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(eng::Scene::create());
    // One ordinary frame first, so the scene is running before the exit arrives.
    director->mainLoop(1.0f / 60);
    AppPlatform::connectNativeCallbacks();
    // Delivering only queues the exit; the director learns of it when a frame runs the queue.
    platform::NativeCallbacks::deliver(kActivity, "exitApp");
    director->mainLoop(1.0f / 60);   // the call runs in this frame
    director->mainLoop(1.0f / 60);   // and the end takes effect at the next
    EXPECT_TRUE(director->hasEnded());
    director->reset();
}

// ---- Sharing -----------------------------------------------------------------------------------

TEST_F(AppPlatformTest, ShareCopiesThePictureAndPassesTheCopy) {
    auto* files = eng::FileUtils::getInstance();
    std::string picture = dir.file("capture.png");
    // The length is given because of the zero byte inside: 3 + 1 + 5 = 9. Without it the text
    // would end after "PNG", and the test could not show that the copy keeps binary data whole.
    ASSERT_TRUE(files->writeStringToFile(std::string("PNG\0first", 9), picture));
    RecordingDelegate first, second;
    AppPlatform::snsPost(&first, 2, "分享文字", "https://example.test/store.php", picture);
    std::string copy = dir.file("screenshot.png");
    EXPECT_EQ(files->getStringFromFile(copy), std::string("PNG\0first", 9));
    ASSERT_EQ(rec.java().calls().size(), 1u);
    const auto& call = rec.java().calls()[0];
    EXPECT_EQ(call.methodName, "shareSNS_Java");
    EXPECT_EQ(call.signature, "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    // The last argument is the path of the copy, not of the picture the caller named.
    EXPECT_EQ(call.args, (JavaArgs{2, std::string("分享文字"), std::string("https://example.test/store.php"), copy}));
    EXPECT_TRUE(logs.contains("writable path " + dir.path()));
    EXPECT_TRUE(logs.contains("data size 9"));

    // A second share overwrites the copy and takes over the result.
    ASSERT_TRUE(files->writeStringToFile("second", picture));
    // There is one share registration, so the second call replaces the first delegate even though
    // no result for the first has arrived.
    AppPlatform::snsPost(&second, 1, "t", "u", picture);
    EXPECT_EQ(files->getStringFromFile(copy), "second");
    AppPlatform::connectNativeCallbacks();
    platform::NativeCallbacks::deliver(kActivity, "shareOK");
    // The callback is only queued until this runs. Its result goes to the latest sharer, and the
    // first one gets nothing.
    eng::mainthread::runPending();
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(second.events, (std::vector<std::string>{"shareOK"}));
}

TEST_F(AppPlatformTest, AnUnreadablePictureLeavesAnEmptyCopyAndStillShares) {
    auto* files = eng::FileUtils::getInstance();
    // An earlier share left its picture here. It has to be emptied, or the old picture would be
    // sent with the new text.
    ASSERT_TRUE(files->writeStringToFile("old", dir.file("screenshot.png")));
    // A null delegate is allowed: the share takes place with nobody registered for its result.
    AppPlatform::snsPost(nullptr, 1, "t", "u", dir.file("missing.png"));
    EXPECT_TRUE(files->isFileExist(dir.file("screenshot.png")));
    EXPECT_EQ(files->getStringFromFile(dir.file("screenshot.png")), "");
    EXPECT_TRUE(logs.contains("data size 0"));
    EXPECT_EQ(rec.java().callsTo("shareSNS_Java").size(), 1u);
}

// ---- Native callbacks --------------------------------------------------------------------------

TEST_F(AppPlatformTest, CallbacksFromAnotherThreadReachTheDelegatesOnTheMainThread) {
    RecordingDelegate d;
    AppPlatform::setPurchaseDelegate(&d);
    AppPlatform::setInterstitialDelegate(&d);
    AppPlatform::setAdMovieDelegate(&d);
    // Sharing is the way the share delegate gets registered; there is no plain setter in use here,
    // so empty arguments do the job.
    AppPlatform::snsPost(&d, 1, "", "", "");
    // Without this step the deliveries below would find no handler.
    AppPlatform::connectNativeCallbacks();

    std::thread host([] {
        platform::NativeCallbacks::deliver(kActivity, "onSuccess", {std::string("parvotek.wing10")});
        platform::NativeCallbacks::deliver(kActivity, "onCancel");
        platform::NativeCallbacks::deliver(kActivity, "shareOK");
        platform::NativeCallbacks::deliver(kActivity, "shareCancel");
        platform::NativeCallbacks::deliver(kActivity, "dissmissInterstitial");
        platform::NativeCallbacks::deliver(kActivity, "completeAdMovie");
        platform::NativeCallbacks::deliver(kActivity, "cancelAdMovie");
        // Has a handler but leads to no delegate event, which is why the list below has seven
        // entries for eight deliveries.
        platform::NativeCallbacks::deliver(kActivity, "addCoin", {5});
    });
    // The host thread is joined before anything is checked, so the empty list shows queuing and
    // not just a slow thread.
    host.join();
    EXPECT_TRUE(d.events.empty());   // nothing runs before the main thread's turn
    eng::mainthread::runPending();

    EXPECT_EQ(d.events, (std::vector<std::string>{"onSuccess parvotek.wing10", "onCancel", "shareOK", "shareCancel",
                                                  "dissmissInterstitial", "completeAdMovie", "cancelAdMovie"}));
    // The events were sent from the other thread, yet each must have been handled on the one that
    // ran the queue. That is what lets delegates touch the scene.
    for (auto id : d.threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(logs.contains("call delegate onSuccess [parvotek.wing10]"));
    EXPECT_FALSE(logs.contains("has no handler"));
}

TEST_F(AppPlatformTest, AllNineCallbacksAreConnectedAndDisconnected) {
    // These names must equal the ones the host uses. A callback added to the bridge belongs in
    // this list, so that its disconnection is checked too.
    const char* methods[] = {"dissmissInterstitial", "completeAdMovie", "cancelAdMovie", "onSuccess", "onCancel",
                             "exitApp", "addCoin", "shareOK", "shareCancel"};
    AppPlatform::connectNativeCallbacks();
    for (const char* m : methods) EXPECT_TRUE(platform::NativeCallbacks::has(kActivity, m)) << m;
    AppPlatform::disconnectNativeCallbacks();
    for (const char* m : methods) EXPECT_FALSE(platform::NativeCallbacks::has(kActivity, m)) << m;
}

TEST_F(AppPlatformTest, CallbacksWithoutADelegateDoNothingButOnSuccessLogs) {
    AppPlatform::connectNativeCallbacks();
    for (const char* m : {"onSuccess", "onCancel", "shareOK", "shareCancel", "dissmissInterstitial", "completeAdMovie",
                          "cancelAdMovie"})
        platform::NativeCallbacks::deliver(kActivity, m, m == std::string("onSuccess") ? JavaArgs{std::string("parvotek.wing5")} : JavaArgs{});
    // A missing argument is treated as an empty product id, giving the empty brackets in the log.
    platform::NativeCallbacks::deliver(kActivity, "onSuccess");   // no argument at all
    eng::mainthread::runPending();
    EXPECT_TRUE(logs.contains("call delegate onSuccess [parvotek.wing5]"));
    EXPECT_TRUE(logs.contains("call delegate onSuccess []"));
}

TEST_F(AppPlatformTest, TheEntryPointsForwardDirectly) {
    RecordingDelegate d;
    AppPlatform::setPurchaseDelegate(&d);
    // These functions skip the queue: the delegate is called at once, with no runPending(). A null
    // product becomes an empty text, and addCoin reaches no delegate.
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess("parvotek.wing1");
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess(nullptr);
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_addCoin(3);
    EXPECT_EQ(d.events, (std::vector<std::string>{"onSuccess parvotek.wing1", "onSuccess "}));
}

// ---- Registrations -----------------------------------------------------------------------------

TEST_F(AppPlatformTest, ClearingOnlyForgetsTheObjectThatIsRegistered) {
    RecordingDelegate mine, other;
    AppPlatform::setPurchaseDelegate(&mine);
    AppPlatform::setInterstitialDelegate(&mine);
    AppPlatform::setAdMovieDelegate(&mine);
    AppPlatform::snsPost(&mine, 1, "", "", "");

    // Clearing names the object that wants to leave. When a new screen has already registered
    // itself, the old one leaving later must not remove it, so a mismatch is ignored, and so is
    // null.
    AppPlatform::clearPurchaseDelegate(&other);
    AppPlatform::clearInterstitialDelegate(&other);
    AppPlatform::clearAdMovieDelegate(&other);
    AppPlatform::clearShareDelegate(&other);
    AppPlatform::clearShareDelegate(nullptr);
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), &mine);
    EXPECT_EQ(AppPlatform::getInterstitialDelegate(), &mine);
    EXPECT_EQ(AppPlatform::getAdMovieDelegate(), &mine);
    EXPECT_EQ(AppPlatform::getShareDelegate(), &mine);

    // The four registrations are independent: giving up the share role leaves the same object's
    // purchase role in place.
    AppPlatform::clearShareDelegate(&mine);
    EXPECT_EQ(AppPlatform::getShareDelegate(), nullptr);
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), &mine);
    AppPlatform::clearPurchaseDelegate(&mine);
    AppPlatform::clearInterstitialDelegate(&mine);
    AppPlatform::clearAdMovieDelegate(&mine);
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), nullptr);
    EXPECT_EQ(AppPlatform::getInterstitialDelegate(), nullptr);
    EXPECT_EQ(AppPlatform::getAdMovieDelegate(), nullptr);
}

TEST_F(AppPlatformTest, ADestroyedDelegateIsForgottenAndLateCallbacksFindNone) {
    AppPlatform::connectNativeCallbacks();
    RecordingDelegate survivor;
    // Registered in a role the destroyed object does not take, to show that its destruction leaves
    // other objects' entries alone.
    AppPlatform::setInterstitialDelegate(&survivor);
    {
        // The inner block ends the object's life while it is still registered in three roles and
        // has a callback waiting.
        RecordingDelegate screen;
        AppPlatform::setPurchaseDelegate(&screen);
        AppPlatform::setAdMovieDelegate(&screen);
        AppPlatform::snsPost(&screen, 1, "", "", "");
        platform::NativeCallbacks::deliver(kActivity, "shareOK");   // still queued when the screen goes
    }
    // Destroying the object removed it from each role it held, without any explicit clear call.
    EXPECT_EQ(AppPlatform::getPurchaseDelegate(), nullptr);
    EXPECT_EQ(AppPlatform::getAdMovieDelegate(), nullptr);
    EXPECT_EQ(AppPlatform::getShareDelegate(), nullptr);
    EXPECT_EQ(AppPlatform::getInterstitialDelegate(), &survivor);   // another object's registration stays
    platform::NativeCallbacks::deliver(kActivity, "onSuccess", {std::string("parvotek.wing5")});
    platform::NativeCallbacks::deliver(kActivity, "completeAdMovie");
    // The queued share result and the two late callbacks look up their delegate only now and find
    // none. Had the pointer been stored when the callback was queued, it would be dangling.
    eng::mainthread::runPending();   // must not touch the destroyed screen
    // The survivor is registered for the interstitial only, so callbacks for other roles must not
    // be redirected to it.
    EXPECT_TRUE(survivor.events.empty());
}

} // namespace

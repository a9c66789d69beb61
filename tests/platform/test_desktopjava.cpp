#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <thread>

#include "AppConfig.h"
#include "Clock.h"
#include "DesktopJava.h"
#include "DesktopPush.h"
#include "FileUtils.h"
#include "Log.h"
#include "MainThread.h"
#include "MessageBox.h"
#include "NativeCallbacks.h"
#include "Platform.h"
#include "TempDir.h"

using platform::DesktopJava;
using platform::JavaArgs;
using platform::JavaMethod;
using platform::kActivityClass;

namespace {

// A String as signatures spell it, with its closing semicolon, so signatures can be built by
// joining: "(" + kText + ")Z" takes one text and returns a bool.
const std::string kText = "Ljava/lang/String;";

class DesktopJavaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs whatever an earlier test left in the queue, before this test has handlers of its
        // own, so its counts start from its own calls.
        eng::mainthread::runPending();
        eng::FileUtils::getInstance()->setWritablePath(dir.path());
        // The opener replaces the launch of a real browser or mail program. Returning true reports
        // the address as opened.
        java.setOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
    }
    void TearDown() override {
        eng::mainthread::runPending();
        platform::NativeCallbacks::clear();
        eng::FileUtils::getInstance()->reset();
        // The video test installs a clock that is one of its locals, so the global pointer to it
        // must not stay behind.
        eng::clock::setWallClock(nullptr);
    }

    JavaMethod method(const std::string& name, const std::string& signature) {
        JavaMethod m;
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        // The message gives name and signature, as either can be the cause of a failed lookup.
        EXPECT_TRUE(java.findStaticMethod(kActivityClass, name, signature, &m)) << name << signature;
        return m;
    }
    std::string callText(const std::string& name, const std::string& signature, const JavaArgs& args = {}) {
        return java.callText(method(name, signature), args);
    }
    bool callBool(const std::string& name, const std::string& signature, const JavaArgs& args = {}) {
        return java.callBool(method(name, signature), args);
    }
    void callVoid(const std::string& name, const std::string& signature, const JavaArgs& args = {}) {
        java.callVoid(method(name, signature), args);
    }

    // Records a native callback: its arguments and whether it ran on this (the main) thread.
    struct Seen {
        int calls = 0;
        // Starts true and is combined with each call, so a single call on another thread leaves it
        // false for good. With no calls it stays true, which is why the tests check calls as well.
        bool onThisThread = true;
        JavaArgs args;
    };
    void watch(const std::string& name, Seen* seen) {
        // The id is taken when watch is called, on the test's own thread, and copied into the
        // handler to compare with later. The handler keeps the bare pointer seen, so the object
        // has to outlive the calls.
        std::thread::id self = std::this_thread::get_id();
        platform::NativeCallbacks::add(kActivityClass, name, [seen, self](const JavaArgs& args) {
            ++seen->calls;
            seen->onThisThread = seen->onThisThread && std::this_thread::get_id() == self;
            seen->args = args;
        });
    }

    testing_support::TempDir dir;
    // Declared before java, so the capture is already active while java is built and outlives it.
    eng::LogCapture logs;
    DesktopJava java;
    std::vector<std::string> opened;
};

TEST_F(DesktopJavaTest, OffersEveryMethodWithItsSignature) {
    const std::vector<std::pair<std::string, std::string>> methods = {
        {"checkIntalledApp_Java", "(" + kText + ")Z"},
        {"sendMail_Java", "(" + kText + kText + kText + ")V"},
        {"shareSNS_Java", "(I" + kText + kText + kText + ")V"},
        {"createSha256", "(" + kText + ")" + kText},
        {"getUUID", "()" + kText},
        {"getAppVer", "()" + kText},
        {"requestPurchasing_Java", "(" + kText + ")V"},
        {"isLoadVideo_Java", "()Z"},
        {"isAdMovieEnd_Java", "()Z"},
        {"isAdMovieReward_Java", "()Z"},
        {"isShowBannerAd_Java", "()Z"},
    };
    JavaMethod m;
    for (const auto& entry : methods) {
        EXPECT_TRUE(java.findStaticMethod(kActivityClass, entry.first, entry.second, &m)) << entry.first;
        // The same name and signature on another class must fail, so the class takes part in the
        // lookup and is not just passed along.
        EXPECT_FALSE(java.findStaticMethod("com/other/Activity", entry.first, entry.second, &m)) << entry.first;
    }
    EXPECT_FALSE(java.findStaticMethod(kActivityClass, "getUUID", "()Z", &m));
    // Lookups compare the class name as text, so the constant itself is pinned here; the other
    // tests use it on both sides and would not notice a change.
    EXPECT_STREQ(kActivityClass, "com/zentra/app/tamsel7/parvoTek/QuendalActivity");
}

TEST_F(DesktopJavaTest, InstallIdIsMadeOnceAndKept) {
    std::string id = callText("getUUID", "()" + kText);
    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b. With its four dashes the text is 36 characters long.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(callText("getUUID", "()" + kText), id);
    // A second object has no memory of the first, so an equal id can come only from what was
    // stored outside the object.
    DesktopJava later;   // a later start
    JavaMethod m;
    ASSERT_TRUE(later.findStaticMethod(kActivityClass, "getUUID", "()" + kText, &m));
    EXPECT_EQ(later.callText(m), id);
    EXPECT_EQ(eng::FileUtils::getInstance()->getStringFromFile(dir.file(DesktopJava::kInstallIdFile)), id + "\n");

    testing_support::TempDir otherInstall;
    // Another writable folder stands for another installation. The id must follow the folder, so a
    // value remembered from the first one may not be returned here.
    eng::FileUtils::getInstance()->setWritablePath(otherInstall.path());
    std::string other = DesktopJava::installId();
    EXPECT_FALSE(other.empty());
    EXPECT_NE(other, id);
}

TEST_F(DesktopJavaTest, UnreadableInstallIdIsReplacedAndUnstorableOneIsNotHandedOut) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before installId reads it.
    std::ofstream(dir.file(DesktopJava::kInstallIdFile)) << "garbage";
    std::string id = DesktopJava::installId();
    EXPECT_EQ(id.size(), 36u);
    // A second call returns the same id, so the replacement was stored and is not made anew each
    // time.
    EXPECT_EQ(DesktopJava::installId(), id);

    // A folder where the file should be: nothing can be stored, so no id.
    testing_support::TempDir blocked;
    ASSERT_EQ(mkdir(blocked.file(DesktopJava::kInstallIdFile).c_str(), 0755), 0);
    eng::FileUtils::getInstance()->setWritablePath(blocked.path());
    // An id that cannot be stored would differ at the next start, so the caller gets an empty text
    // and the log says why.
    EXPECT_EQ(DesktopJava::installId(), "");
    EXPECT_TRUE(logs.contains("install id cannot be stored"));
}

TEST_F(DesktopJavaTest, Sha256IsLowerCaseHex) {
    // Known SHA-256 results. The last text has 56 bytes: with the padding byte and the 8-byte
    // length it needs 65, one more than a 64-byte block holds, so it also covers a message that
    // spills into a second block.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"The quick brown fox jumps over the lazy dog",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& v : vectors) EXPECT_EQ(callText("createSha256", "(" + kText + ")" + kText, {v.first}), v.second);
}

TEST_F(DesktopJavaTest, AppVersionComesFromTheBuild) {
    std::string version = callText("getAppVer", "()" + kText);
    // Only the form of three dotted numbers is checked, so raising the version does not break the
    // test.
    EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
    EXPECT_EQ(version, DesktopJava::appVersion());
}

TEST_F(DesktopJavaTest, InstalledAppsComeFromTheConfiguration) {
    // The configuration is shared by the process, so it is kept here and set again on the last
    // line.
    platform::AppConfig previous = platform::AppConfig::current();
    platform::AppConfig config;
    // The space after the comma is not part of the second name: com.example.two is found below
    // without it.
    config.set("DEBTGAME_INSTALLED_APPS", "com.example.one, com.example.two");
    platform::AppConfig::setCurrent(config);
    const std::string sig = "(" + kText + ")Z";
    EXPECT_TRUE(callBool("checkIntalledApp_Java", sig, {std::string("com.example.one")}));
    EXPECT_TRUE(callBool("checkIntalledApp_Java", sig, {std::string("com.example.two")}));
    // Whole entries are compared. com.example is the beginning of both listed names and still does
    // not count as installed, and neither does an empty name.
    EXPECT_FALSE(callBool("checkIntalledApp_Java", sig, {std::string("com.example")}));
    EXPECT_FALSE(callBool("checkIntalledApp_Java", sig, {std::string("")}));
    // With nothing configured, no application counts as installed.
    platform::AppConfig::setCurrent(platform::AppConfig());
    EXPECT_FALSE(callBool("checkIntalledApp_Java", sig, {std::string("com.example.one")}));
    platform::AppConfig::setCurrent(previous);
}

TEST_F(DesktopJavaTest, ShareIsReportedLaterOnTheMainThread) {
    Seen ok, cancel;
    watch("shareOK", &ok);
    // Both outcomes are watched, so a share reported as cancelled, or as both, would be noticed.
    watch("shareCancel", &cancel);
    callVoid("shareSNS_Java", "(I" + kText + kText + kText + ")V",
             {1, std::string("我還清了"), std::string("http://127.0.0.1/store.php"), dir.file("screenshot.png")});
    EXPECT_EQ(ok.calls, 0);   // not from inside the Java call
    eng::mainthread::runPending();
    EXPECT_EQ(ok.calls, 1);
    EXPECT_TRUE(ok.onThisThread);
    EXPECT_EQ(cancel.calls, 0);
    EXPECT_TRUE(logs.contains("simulated"));
}

TEST_F(DesktopJavaTest, PurchaseSucceedsUnlessAHookDecides) {
    Seen success, cancel;
    watch("onSuccess", &success);
    watch("onCancel", &cancel);
    const std::string sig = "(" + kText + ")V";
    callVoid("requestPurchasing_Java", sig, {std::string("parvotek.wing10")});
    EXPECT_EQ(success.calls, 0);
    eng::mainthread::runPending();
    ASSERT_EQ(success.calls, 1);
    EXPECT_TRUE(success.onThisThread);
    // The product id from the request comes back as the only argument, which tells the game what
    // was bought.
    EXPECT_EQ(success.args, (JavaArgs{std::string("parvotek.wing10")}));

    std::vector<std::string> asked;
    // A hook replaces the automatic success: it gets the product id and has to report an outcome
    // itself. Here it reports a cancel, which goes through the same queue and is seen after
    // runPending.
    java.setPurchaseHook([&](const std::string& productId) {
        asked.push_back(productId);
        DesktopJava::reportPurchaseCancel();
    });
    callVoid("requestPurchasing_Java", sig, {std::string("parvotek.wing80")});
    eng::mainthread::runPending();
    EXPECT_EQ(asked, std::vector<std::string>{"parvotek.wing80"});
    // Still the 1 from the first purchase, so no success was reported beside the hook's cancel.
    EXPECT_EQ(success.calls, 1);
    EXPECT_EQ(cancel.calls, 1);

    // A null hook brings the automatic success back. The count below reaches 2: the first purchase
    // and this one, with the cancelled one between them left out.
    java.setPurchaseHook(nullptr);
    callVoid("requestPurchasing_Java", sig, {std::string("parvotek.wing5")});
    eng::mainthread::runPending();
    EXPECT_EQ(success.calls, 2);
}

TEST_F(DesktopJavaTest, RewardedVideoIsACountdownOnTheClock) {
    // Time moves only when the test advances it, so the countdown is checked without waiting.
    eng::ManualClock clock(1425211200);
    eng::clock::setWallClock(&clock);
    EXPECT_TRUE(callBool("isLoadVideo_Java", "()Z"));
    EXPECT_FALSE(callBool("isAdMovieEnd_Java", "()Z"));   // nothing started
    EXPECT_FALSE(callBool("isAdMovieReward_Java", "()Z"));
    // -1 means that no video is running, which keeps it apart from a video with 0 seconds left.
    EXPECT_EQ(java.videoSecondsLeft(), -1);

    java.commands().send("show_ad_movie", "");
    EXPECT_DOUBLE_EQ(java.videoSecondsLeft(), DesktopJava::kDefaultVideoSeconds);
    // Just short of the full length the video has neither ended nor earned its reward.
    clock.advanceSeconds(DesktopJava::kDefaultVideoSeconds - 0.1);
    EXPECT_FALSE(callBool("isAdMovieEnd_Java", "()Z"));
    EXPECT_FALSE(callBool("isAdMovieReward_Java", "()Z"));
    clock.advanceSeconds(0.1);
    // The end counts as soon as the full length is reached. The reward is given with it, and the
    // time left goes back to -1.
    EXPECT_TRUE(callBool("isAdMovieEnd_Java", "()Z"));
    EXPECT_TRUE(callBool("isAdMovieReward_Java", "()Z"));
    EXPECT_EQ(java.videoSecondsLeft(), -1);
    EXPECT_EQ(logs.count("rewarded video (simulated"), 2u);   // started, ended (logged once)

    java.setVideoSeconds(1);
    java.commands().send("show_ad_movie", "");   // a new video starts afresh
    // The first video had ended, so this checks that starting another clears that answer. The new
    // length of one second applies to this video.
    EXPECT_FALSE(callBool("isAdMovieEnd_Java", "()Z"));
    clock.advanceSeconds(1);
    EXPECT_TRUE(callBool("isAdMovieEnd_Java", "()Z"));
}

TEST_F(DesktopJavaTest, OnlyWebPagesAreOpened) {
    java.commands().send("show_site", "https://support.example.test/support_cnt.html");
    java.commands().send("show_site", "http://127.0.0.1:8080/credit_cnt.html");
    // Wanted is an http or https address and nothing else. Other schemes, local paths, option-like
    // text and an empty text are refused, and so is an address with the right scheme that contains
    // a space or a line break.
    const char* refused[] = {"file:///etc/passwd", "--help", "javascript:alert(1)", "", "http://a b",
                             "https://x\n--y", "/usr/bin/xterm"};
    for (const char* url : refused) java.commands().send("show_site", url);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://support.example.test/support_cnt.html",
                                                "http://127.0.0.1:8080/credit_cnt.html"}));
    // The division gives the number of entries, 7, so each refused text has to leave its own line.
    EXPECT_EQ(logs.count("show_site refused"), sizeof(refused) / sizeof(refused[0]));
}

TEST_F(DesktopJavaTest, MailIsOpenedAsAnEncodedMailtoAddress) {
    callVoid("sendMail_Java", "(" + kText + kText + kText + ")V",
             {std::string("help+game@example.test"), std::string("關於"), std::string("ID：1 a&b=c?\n")});
    ASSERT_EQ(opened.size(), 1u);
    // Subject and body are percent-encoded as UTF-8, so one Chinese character becomes three bytes
    // such as %E9%97%9C. The characters &, = and ? are encoded as well, or they would split the
    // query, and a space is %20 because mail programs may show a + as it is. The + and @ of the
    // address stay.
    EXPECT_EQ(opened[0], "mailto:help+game@example.test?subject=%E9%97%9C%E6%96%BC"
                         "&body=ID%EF%BC%9A1%20a%26b%3Dc%3F%0A");
    EXPECT_TRUE(logs.contains("mail to help+game@example.test"));
}

TEST_F(DesktopJavaTest, AdsReviewsAndTrackingAreLogged) {
    EXPECT_FALSE(callBool("isShowBannerAd_Java", "()Z"));
    java.commands().send("show_adview", "");
    EXPECT_TRUE(callBool("isShowBannerAd_Java", "()Z"));
    java.commands().send("hide_adview", "");
    // The accessor and the Java method read the same state, which the show and hide commands
    // switch.
    EXPECT_FALSE(java.isBannerShown());
    java.commands().send("load_interstitial", "");
    java.commands().send("show_interstitial", "");
    java.commands().send("request_review", "");
    java.commands().send("send_tracking_id", "65480");
    java.commands().send("no_such_command", "x");
    // Six lines: two for the banner, two for the interstitial, one for the review and one for the
    // tracking id. The unknown command is logged in other words and does not count.
    EXPECT_EQ(logs.count("(simulated on the desktop)"), 6u);
    EXPECT_TRUE(logs.contains("65480"));
    EXPECT_TRUE(logs.contains("unknown command no_such_command"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(DesktopJavaTest, InstallPutsTheStandInsBehindThePlatform) {
    platform::DesktopPush push;
    // Besides setting the three pointers, this connects the message box, which is why the
    // eng::messageBox call below ends up at the fixture's opener.
    platform::installDesktopPlatform(java, push);
    EXPECT_EQ(&platform::Platform::javaBridge(), &java);
    // The command channel belongs to the DesktopJava object, so java has to outlive the
    // installation.
    EXPECT_EQ(&platform::Platform::commands(), &java.commands());
    EXPECT_EQ(&platform::Platform::push(), &push);
    eng::messageBox("show_site", "https://support.example.test/");   // the game's command path
    EXPECT_EQ(opened, std::vector<std::string>{"https://support.example.test/"});
    platform::Platform::push().trackEvent("Launch");
    EXPECT_EQ(push.calls().size(), 1u);
    // push is a local and java a member of the fixture, so both must be taken out of the global
    // Platform before they are destroyed.
    platform::uninstallDesktopPlatform();
    EXPECT_EQ(platform::Platform::installedJavaBridge(), nullptr);
    EXPECT_EQ(platform::Platform::installedCommands(), nullptr);
    EXPECT_EQ(platform::Platform::installedPush(), nullptr);
    EXPECT_FALSE(eng::hasMessageBoxHandler());
}

TEST(DesktopOpener, FindsOnlyExecutableFilesInAbsoluteFolders) {
    testing_support::TempDir a, b;
    std::ofstream(a.file("xdg-open")) << "#!/bin/sh\n";   // not executable
    std::ofstream(b.file("xdg-open")) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(b.file("xdg-open").c_str(), 0755), 0);
    // The search list holds a relative folder, an empty entry between the two colons, then a and
    // b. The first two are no absolute folders, and the file in a lacks the execute permission, so
    // the search has to go on to b.
    std::string path = "relative/dir::" + a.path() + ":" + b.path();
    EXPECT_EQ(platform::findExecutable("xdg-open", path), b.file("xdg-open"));
    EXPECT_EQ(platform::findExecutable("xdg-open", a.path()), "");
    EXPECT_EQ(platform::findExecutable("xdg-open", ""), "");
    // The name may not lead out of the listed folder.
    EXPECT_EQ(platform::findExecutable("../xdg-open", b.path()), "");
    // With mode 0755 the folder has its execute bits set, so a check of permissions alone would
    // accept it.
    ASSERT_EQ(mkdir(a.file("tool").c_str(), 0755), 0);   // a folder is no program
    EXPECT_EQ(platform::findExecutable("tool", a.path()), "");
}

TEST(DesktopPush, RecordsAndLogsCallsButNotTheCredentialKey) {
    eng::LogCapture logs;
    platform::DesktopPush push;
    push.initialize("APPID0123456789A", "credential-secret-value", 2);
    push.requestDeviceToken("123456789012");
    push.setTag("PushNotification", "ON");
    push.setTag("PushNotification", "OFF");
    push.trackEvent("Launch");
    push.addIntentHandler([](const platform::PushMessage&) { return true; });
    push.clearBadge();
    // Adding a handler counts as a call too, which makes seven; trackEvent is the fifth, at index
    // 4.
    ASSERT_EQ(push.calls().size(), 7u);
    // The key is replaced by the word "given", so the record shows that one was passed without
    // holding it.
    EXPECT_EQ(push.calls()[0], (platform::PushCall{"initialize", {"APPID0123456789A", "given", "2"}}));
    EXPECT_EQ(push.calls()[4], (platform::PushCall{"trackEvent", {"Launch"}}));
    EXPECT_EQ(push.tags().at("PushNotification"), "OFF");
    EXPECT_EQ(push.intentHandlerCount(), 1u);
    // One log line for each of the seven calls, with the second value of the repeated tag logged
    // as well.
    EXPECT_EQ(logs.count("push (desktop"), 7u);
    for (const std::string& line : logs.lines()) EXPECT_EQ(line.find("credential-secret-value"), std::string::npos);
}

} // namespace

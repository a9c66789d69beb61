/*
 * Checks how the game and its host reach each other. Platform hands out a command channel, a push
 * service and a Java bridge, using defaults that log when nothing is installed, and a connected
 * message box turns eng::messageBox calls into commands. In the other direction NativeCallbacks
 * queues calls for the main thread and looks for the handler when the queue is run. All of this is
 * process-wide and points at objects the tests own, so it is restored or cleared once a test is
 * done.
 */
#include <gtest/gtest.h>

#include "Log.h"
#include "MainThread.h"
#include "MessageBox.h"
#include "NativeCallbacks.h"
#include "Platform.h"
#include "Recording.h"

namespace {

using platform::Command;
using platform::JavaArgs;
using platform::Platform;
using platform::PushCall;
using platform::PushMessage;

const std::string kActivity = "com/example/game/MainActivity";

TEST(Platform, DefaultsAreSafeAndSayWhatTheyDid) {
    // The default bridge lives for the whole process: ask for a name no other run has asked for.
    static int run = 0;
    // When gtest repeats the tests in one process, the first run asks for a name ending in 1 and
    // the second for one ending in 2. Each is new to the bridge, so the once-per-method log line
    // appears every time.
    const std::string method = "isLoadVideo_Java" + std::to_string(++run);
    eng::LogCapture logs;
    platform::JavaMethod m;
    EXPECT_FALSE(Platform::javaBridge().findStaticMethod(kActivity, method, "()Z", &m));
    EXPECT_FALSE(Platform::javaBridge().findStaticMethod(kActivity, method, "()Z", &m));
    EXPECT_EQ(logs.count(method + "()Z"), 1u);

    Platform::commands().send("show_site", "https://example.test/credit_cnt.html");
    EXPECT_TRUE(logs.contains("show_site"));

    Platform::push().initialize("APPID0123456789A", "credential-secret-value", 2);
    Platform::push().trackEvent("Launch");
    Platform::push().setTag("PushNotification", "ON");
    EXPECT_TRUE(logs.contains("APPID0123456789A"));
    EXPECT_TRUE(logs.contains("Launch"));
    EXPECT_TRUE(logs.contains("PushNotification"));
    // The application id may show up in the log, but the credential key may not, in any line
    // captured so far.
    for (const std::string& l : logs.lines()) EXPECT_EQ(l.find("credential-secret-value"), std::string::npos) << l;
}

TEST(Platform, InstalledImplementationsAnswerUntilReset) {
    platform::RecordingCommandChannel commands;
    platform::RecordingPushService push;
    platform::RecordingJavaBridge java;
    Platform::setCommands(&commands);
    Platform::setPush(&push);
    Platform::setJavaBridge(&java);
    EXPECT_EQ(&Platform::commands(), &commands);
    EXPECT_EQ(&Platform::push(), &push);
    EXPECT_EQ(&Platform::javaBridge(), &java);
    Platform::setCommands(nullptr);
    Platform::setPush(nullptr);
    Platform::setJavaBridge(nullptr);
    // With nothing installed the accessors still return a usable default, while the installed...
    // functions return nullptr. The second kind is what tells whether something was set.
    EXPECT_NE(&Platform::commands(), &commands);
    EXPECT_EQ(Platform::installedCommands(), nullptr);
    EXPECT_EQ(Platform::installedPush(), nullptr);
    EXPECT_EQ(Platform::installedJavaBridge(), nullptr);
}

TEST(Platform, MessageBoxesBecomeCommandsOnceConnected) {
    // No connectMessageBox call is needed here: the scope installs its recorders and connects the
    // message box as well.
    platform::ScopedRecordingPlatform host;
    eng::messageBox("show_site", "https://example.test/support_cnt.html");
    eng::messageBox("load_interstitial", "");
    eng::messageBox("send_tracking_id", "65480");
    // The title becomes the command name and the text its argument. An empty text stays as an
    // empty argument, and the order of the calls is kept.
    EXPECT_EQ(host.commands().sent(), (std::vector<Command>{{"show_site", "https://example.test/support_cnt.html"},
                                                            {"load_interstitial", ""},
                                                            {"send_tracking_id", "65480"}}));
    EXPECT_EQ(host.commands().arguments("send_tracking_id"), (std::vector<std::string>{"65480"}));
}

TEST(Platform, ScopedRecordingPlatformPutsBackWhatWasThere) {
    platform::RecordingCommandChannel outer;
    Platform::setCommands(&outer);
    // Disconnecting first gives the scope a known state to put back: outer installed and no
    // message box handler.
    Platform::disconnectMessageBox();
    {
        platform::ScopedRecordingPlatform host;
        eng::messageBox("request_review", "");
        EXPECT_EQ(host.commands().sent().size(), 1u);
    }
    EXPECT_EQ(Platform::installedCommands(), &outer);
    EXPECT_EQ(Platform::installedJavaBridge(), nullptr);
    // There was no handler before the scope, so the one it connected has to be gone, although a
    // command channel is still installed.
    EXPECT_FALSE(eng::hasMessageBoxHandler());
    Platform::connectMessageBox();
    eng::messageBox("hide_adview", "");
    // Only hide_adview is here, since request_review went to the inner recorder.
    EXPECT_EQ(outer.sent(), (std::vector<Command>{{"hide_adview", ""}}));
    Platform::disconnectMessageBox();
    Platform::setCommands(nullptr);
}

TEST(RecordingPushService, RecordsTheStartUpSequenceInOrder) {
    platform::ScopedRecordingPlatform host;
    platform::PushService& push = Platform::push();
    push.initialize("APPID0123456789A", "KEY0123456789abcdef0123456789ABC", 2);
    push.requestDeviceToken("123456789012");
    push.setDefaultTags();
    push.trackEvent("Launch");
    push.clearBadge();
    push.setTag("logincnt", "3");
    push.setTag("logincnt", "4");
    // The number 2 is recorded as text, like the other arguments. This recorder keeps the key as
    // given, so a test can compare it.
    EXPECT_EQ(host.push().calls(), (std::vector<PushCall>{
        {"initialize", {"APPID0123456789A", "KEY0123456789abcdef0123456789ABC", "2"}},
        {"requestDeviceToken", {"123456789012"}},
        {"setDefaultTags", {}},
        {"trackEvent", {"Launch"}},
        {"clearBadge", {}},
        {"setTag", {"logincnt", "3"}},
        {"setTag", {"logincnt", "4"}}}));
    // Both setTag calls stay in the list above, but the tag map holds the latest value for a name:
    // 3 is replaced by 4.
    EXPECT_EQ(host.push().tags().at("logincnt"), "4");
    EXPECT_EQ(host.push().events(), (std::vector<std::string>{"Launch"}));
}

TEST(RecordingPushService, OpenedMessageReachesCustomHandlersInOrderUntilOneTakesIt) {
    platform::RecordingPushService push;
    EXPECT_FALSE(push.simulateOpenedMessage({{"action", "MoveStore"}}));   // no handler yet
    std::vector<std::string> seen;
    push.clearIntentHandlers();
    // The two built-in handlers are noted as operations but are not counted as custom handlers,
    // and they take no message in this simulation. Hence the count of 2 below, although four
    // handlers were added.
    push.addNoOpIntentHandler();
    push.addUrlIntentHandler();
    push.addIntentHandler([&](const PushMessage& m) {
        seen.push_back("first:" + m.at("action"));
        return m.at("action") == "MoveStore";
    });
    push.addIntentHandler([&](const PushMessage& m) {
        seen.push_back("second:" + m.at("action"));
        return true;
    });
    EXPECT_EQ(push.intentHandlerCount(), 2u);
    EXPECT_TRUE(push.simulateOpenedMessage({{"action", "MoveStore"}, {"url", "https://store.test/app"}}));
    EXPECT_TRUE(push.simulateOpenedMessage({{"action", "Other"}}));
    // The first handler takes MoveStore, so the second is not asked about it. It declines Other,
    // which then goes on to the second; that gives three entries for two messages.
    EXPECT_EQ(seen, (std::vector<std::string>{"first:MoveStore", "first:Other", "second:Other"}));
    EXPECT_EQ(push.operations(), (std::vector<std::string>{"clearIntentHandlers", "addNoOpIntentHandler",
                                                           "addUrlIntentHandler", "addIntentHandler",
                                                           "addIntentHandler"}));
    push.clearIntentHandlers();
    EXPECT_FALSE(push.simulateOpenedMessage({{"action", "MoveStore"}}));
}

class NativeCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Handlers are cleared before the queue is run. Calls left over from an earlier test then
        // find no handler and are dropped, and cannot reach into that test's dead locals.
        platform::NativeCallbacks::clear();
        eng::mainthread::runPending();
    }
    void TearDown() override {
        // The same order matters here: the handlers hold references to locals of the test body,
        // which have already gone when TearDown runs.
        platform::NativeCallbacks::clear();
        eng::mainthread::runPending();
    }
};

TEST_F(NativeCallbacksTest, DeliveredCallsRunOnTheMainThreadQueueInOrder) {
    std::vector<std::string> got;
    platform::NativeCallbacks::add(kActivity, "onSuccess",
                                   [&](const JavaArgs& a) { got.push_back("onSuccess " + std::get<std::string>(a.at(0))); });
    platform::NativeCallbacks::add(kActivity, "shareOK", [&](const JavaArgs&) { got.push_back("shareOK"); });
    platform::NativeCallbacks::deliver(kActivity, "onSuccess", {std::string("item.wing5")});
    platform::NativeCallbacks::deliver(kActivity, "shareOK");
    EXPECT_TRUE(got.empty());   // nothing runs before the frame's queue
    // The return value is the number of queued calls that were run.
    EXPECT_EQ(eng::mainthread::runPending(), 2u);
    EXPECT_EQ(got, (std::vector<std::string>{"onSuccess item.wing5", "shareOK"}));
}

TEST_F(NativeCallbacksTest, ACallWhoseHandlerIsGoneWhenItRunsIsDroppedWithALogLine) {
    int calls = 0;
    platform::NativeCallbacks::add(kActivity, "shareCancel", [&](const JavaArgs&) { ++calls; });
    // The handler exists when the call is delivered but not when it is run, and running is what
    // counts. exitApp below had no handler at any point and ends the same way.
    platform::NativeCallbacks::deliver(kActivity, "shareCancel");
    platform::NativeCallbacks::remove(kActivity, "shareCancel");
    platform::NativeCallbacks::deliver(kActivity, "exitApp");
    // The capture starts after both deliveries, so the lines checked below come from running the
    // queue.
    eng::LogCapture logs;
    eng::mainthread::runPending();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(logs.contains("shareCancel"));
    EXPECT_TRUE(logs.contains("exitApp"));
    EXPECT_FALSE(platform::NativeCallbacks::has(kActivity, "shareCancel"));
}

} // namespace

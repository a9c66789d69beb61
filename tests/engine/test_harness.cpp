// The test harness itself: start-up geometry and folders, time stepping, touches at nodes, lookups,
// the scene dump, the main-thread pump and the teardown.
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerKeyboard.h"
#include "EventListenerTouch.h"
#include "FileUtils.h"
#include "Harness.h"
#include "HttpClient.h"
#include "LoopbackServer.h"
#include "Label.h"
#include "Layer.h"
#include "MainThread.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"
#include "Touch.h"
#include "UserDefault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using eng::Director;
using eng::Size;
using eng::Vec2;
using testing_support::Harness;

namespace {

TEST(HarnessStart, FrameSizeChoosesDesignSizeScaleAndFolders) {
    struct Case { float w, h; Size design; float scale; const char* folder; };
    // The design size is the frame divided by the scale: 640 x 1136 at scale 2 gives 320 x 568.
    // Scale 2 goes with the HD folder and scale 1 with SD.
    const Case cases[] = {
        {640, 960, Size(320, 480), 2, "HD"},
        {640, 1136, Size(320, 568), 2, "HD"},
        {320, 480, Size(320, 480), 1, "SD"},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so each harness is torn down before the next one starts with
        // another frame size.
        Harness h(c.w, c.h);
        Director* d = Director::getInstance();
        EXPECT_EQ(Size(c.w, c.h), d->getFrameSize());
        EXPECT_EQ(c.design, d->getWinSize());
        EXPECT_EQ(c.design, d->getVisibleSize());
        EXPECT_FLOAT_EQ(c.scale, d->getContentScaleFactor());
        // The order matters as well as the content: the folder for the scale comes first, ahead of
        // the ones common to all sizes.
        EXPECT_EQ((std::vector<std::string>{c.folder, "moc", "sound/bgm", "sound/se", "particle"}),
                  eng::FileUtils::getInstance()->getSearchResolutionsOrder());
    }
}

TEST(HarnessStart, EachHarnessHasAFreshWritableFolderAndAnEmptyStore) {
    std::string first;
    {
        Harness h;
        first = h.writablePath();
        EXPECT_EQ(first, eng::FileUtils::getInstance()->getWritablePath());
        eng::UserDefault::getInstance()->setIntegerForKey("user_no", 42);
        // The flush puts a real file in the folder, so the check after the block shows that the
        // teardown removes a folder that is not empty.
        ASSERT_TRUE(eng::UserDefault::getInstance()->flush());
        EXPECT_TRUE(std::filesystem::exists(first + "UserDefault.xml"));
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    // No harness is alive here, so the zero shows that the teardown also cleared the value held in
    // memory, not just the file.
    EXPECT_EQ(0, eng::UserDefault::getInstance()->getIntegerForKey("user_no"));
    Harness h;
    EXPECT_NE(first, h.writablePath());
    EXPECT_EQ(0, eng::UserDefault::getInstance()->getIntegerForKey("user_no"));
}

TEST(HarnessStart, PackagedPicturesAreFound) {
    Harness h;
    EXPECT_NE(nullptr, eng::Sprite::create("title.png"));
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts1.plist"));
}

TEST(HarnessTeardown, LeavesNoSceneCacheOrTimerBehind) {
    // Declared outside the block because the callback refers to it, and a timer that outlived the
    // first harness would write to it later.
    bool fired = false;
    {
        Harness h;
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts1.plist");
        auto* scene = eng::Scene::create();
        // The timer is due after one second, and the harness ends before any time is advanced, so
        // it is still pending at teardown.
        scene->scheduleOnce([&fired](float) { fired = true; }, 1.0f, "later");
        h.run(scene);
    }
    EXPECT_EQ(nullptr, Director::getInstance()->getRunningScene());
    EXPECT_EQ(0u, eng::SpriteFrameCache::getInstance()->getSpriteFrameCount());
    EXPECT_EQ(0u, eng::TextureCache::getInstance()->getTextureCount());
    Harness h;
    h.run(eng::Scene::create());
    // Two seconds take the clock well past the one-second delay, so a timer left over from the
    // first harness would have had time to fire.
    h.advance(2);
    EXPECT_FALSE(fired);
}

TEST(HarnessTime, StepsAreSixtiethsAndAdvanceRoundsToFrames) {
    Harness h;
    auto* scene = eng::Scene::create();
    int calls = 0;
    scene->scheduleOnce([&calls](float) { ++calls; }, 0.5f, "half");
    h.run(scene);   // one frame
    // 29 frames make about 0.483 s, just short of the half second, so the timer must still be
    // waiting. The next frame completes it.
    h.step(28);     // 29 frames
    EXPECT_EQ(0, calls);
    h.step();       // 30 frames = 0.5 s
    EXPECT_EQ(1, calls);
    double before = h.elapsed();
    // A quarter of a second is exactly 15 frames, so no rounding shows here. The 0.001 s below is
    // only 0.06 of a frame and still moves the clock by a whole one.
    h.advance(0.25);
    EXPECT_NEAR(before + 0.25, h.elapsed(), 1e-6);
    h.advance(0.001);   // rounds up to one frame rather than none
    EXPECT_NEAR(before + 0.25 + 1.0 / 60, h.elapsed(), 1e-6);
}

// Gives each test a 40 x 20 sprite inside a shifted layer, with a listener that writes each touch
// event and its window position to a log. Tests compare the whole log, so extra, missing or
// misordered events fail too.
class HarnessTouch : public ::testing::Test {
protected:
    void SetUp() override {
        scene = eng::Scene::create();
        target = eng::Sprite::create();
        target->setTextureRect(eng::Rect(0, 0, 40, 20));
        target->setPosition(Vec2(100, 50));
        auto* holder = eng::Layer::create();
        // The shift makes the sprite's own position differ from its place in the window. A harness
        // that forgot to convert would touch (100, 50), and the log would show it.
        holder->setPosition(Vec2(10, 10));   // the target's centre is at (110, 60) in the window
        holder->addChild(target, 0, 3);
        scene->addChild(holder, 0, 10);
        auto listener = eng::EventListenerTouchOneByOne::create();
        // The true return claims the touch; without it the listener would get no moved, ended or
        // cancelled events.
        listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { log.push_back("began " + at(t)); return true; };
        listener->onTouchMoved = [this](eng::Touch* t, eng::Event*) { log.push_back("moved " + at(t)); };
        listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { log.push_back("ended " + at(t)); };
        listener->onTouchCancelled = [this](eng::Touch* t, eng::Event*) { log.push_back("cancelled " + at(t)); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, target);
        h.run(scene);
    }
    // Drops the fraction of each coordinate so that log entries are short text that can be
    // compared exactly.
    static std::string at(eng::Touch* t) {
        return std::to_string(static_cast<int>(t->getLocation().x)) + "," +
               std::to_string(static_cast<int>(t->getLocation().y));
    }
    Harness h;
    eng::Scene* scene = nullptr;
    eng::Sprite* target = nullptr;
    std::vector<std::string> log;
};

TEST_F(HarnessTouch, TapPressCancelAndDragAtANodesCentre) {
    EXPECT_EQ(Vec2(110, 60), Harness::centreOf(target));
    EXPECT_TRUE(h.tap(target));
    EXPECT_EQ((std::vector<std::string>{"began 110,60", "ended 110,60"}), log);

    log.clear();
    h.press(target);
    h.touchMove(Vec2(120, 60));
    // release takes no point: the touch ends where it was last moved, at (120, 60), not where it
    // was pressed.
    h.release();
    EXPECT_EQ((std::vector<std::string>{"began 110,60", "moved 120,60", "ended 120,60"}), log);

    log.clear();
    EXPECT_TRUE(h.cancelAt(target));
    EXPECT_EQ((std::vector<std::string>{"began 110,60", "cancelled 110,60"}), log);

    log.clear();
    uint64_t frames = Director::getInstance()->getTotalFrames();
    // The offset (30, 0) in 3 steps moves the finger 10 at a time, to 120, 130 and 140. Each step
    // runs one frame, and lifting the finger adds neither a move nor a frame.
    EXPECT_TRUE(h.dragFrom(target, Vec2(30, 0), 3));
    EXPECT_EQ((std::vector<std::string>{"began 110,60", "moved 120,60", "moved 130,60", "moved 140,60",
                                        "ended 140,60"}),
              log);
    EXPECT_EQ(frames + 3, Director::getInstance()->getTotalFrames());

    // The cast names the node overload, since tap also accepts a point. A null node gives false
    // and must not raise a test failure, or this test would fail as well.
    EXPECT_FALSE(h.tap(static_cast<eng::Node*>(nullptr)));
}

TEST_F(HarnessTouch, FindByTagPathReadLabelsAndDump) {
    // A path lists tags from the scene's children downwards: 10 is the layer and 3 the sprite in
    // it. A tag that is not found at either level gives null, and an empty path gives the scene
    // itself.
    EXPECT_EQ(target, h.find({10, 3}));
    EXPECT_EQ(nullptr, h.find({10, 4}));
    EXPECT_EQ(nullptr, h.find({11, 3}));
    EXPECT_EQ(scene, h.find({}));

    auto* label = eng::Label::createWithSystemFont("3天", "HiraKakuProN-W6", 22);
    target->addChild(label, 4, 2);
    EXPECT_EQ("3天", h.labelText({10, 3, 2}));
    EXPECT_EQ("", h.labelText({10, 3}));   // not a label
    EXPECT_EQ(std::vector<std::string>{"3天"}, Harness::allLabelTexts(scene));

    target->setOpacity(120);
    std::string dump = h.dump();
    // Position 0 means that the dump begins with the scene. It has no tag, so none is printed.
    EXPECT_EQ(0u, dump.find("Scene z=0 pos=(0,0) size=(320,480) visible=1 opacity=255\n"));
    // The newline and the spaces are part of the check: each level is indented by two more, so the
    // match also proves how deep the node sits.
    EXPECT_NE(std::string::npos, dump.find("\n  Layer tag=10 z=0 pos=(10,10)")) << dump;
    EXPECT_NE(std::string::npos, dump.find("\n    Sprite tag=3 z=0 pos=(100,50) size=(40,20) visible=1 opacity=120"))
        << dump;
    EXPECT_NE(std::string::npos, dump.find("\n      Label tag=2 z=4 ")) << dump;
    EXPECT_NE(std::string::npos, dump.find("text=\"3天\"")) << dump;
}

TEST(HarnessDump, NamesPictureFilesAndFrames) {
    Harness h;
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts1.plist"));
    auto* scene = eng::Scene::create();
    scene->addChild(eng::Sprite::create("title.png"));
    scene->addChild(eng::Sprite::createWithSpriteFrameName("popup.png"));
    h.run(scene);
    std::string dump = h.dump();
    EXPECT_NE(std::string::npos, dump.find("file=\"title.png\"")) << dump;
    EXPECT_NE(std::string::npos, dump.find("frame=\"popup.png\"")) << dump;
}

TEST(HarnessKeys, BackKeyReachesKeyboardListeners) {
    Harness h;
    auto* scene = eng::Scene::create();
    int backs = 0;
    auto keys = eng::EventListenerKeyboard::create();
    // Counts releases, so pressBack has to send the key's release and not only its press, and
    // exactly once.
    keys->onKeyReleased = [&backs](eng::EventKeyboard::KeyCode code, eng::Event*) {
        if (code == eng::EventKeyboard::KeyCode::KEY_BACK) ++backs;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
    h.run(scene);
    h.pressBack();
    EXPECT_EQ(1, backs);
}

TEST(HarnessPump, RunsPostedWorkIncludingWhatItPosts) {
    Harness h;
    std::vector<int> order;
    eng::mainthread::post([&order] {
        order.push_back(1);
        // This work is queued while the first is already running, so a pump that ran only what was
        // waiting at its start would miss it and leave a pending item.
        eng::mainthread::post([&order] { order.push_back(2); });
    });
    EXPECT_TRUE(h.pumpHttp(5.0));
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    EXPECT_EQ(0u, eng::mainthread::pendingCount());
}

TEST(HarnessPump, WaitsForEveryReplyAndWhatTheHandlersSend) {
    Harness h;
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.get("/a", "first");
    server.get("/b", "second");
    std::vector<std::string> got;
    auto send = [&server](const std::string& path, eng::HttpResponseCallback callback) {
        auto* request = new eng::HttpRequest();
        request->setUrl(server.url(path));
        request->setRequestType(eng::HttpRequest::Type::GET);
        request->setResponseCallback(std::move(callback));
        eng::HttpClient::getInstance()->send(request);
        // Gives up the reference that came from new, once the request has been handed to the
        // client.
        request->release();
    };
    send("/a", [&](eng::HttpClient*, eng::HttpResponse* response) {
        got.push_back(response->getResponseDataString());
        // The second request exists only after the first reply has been handled, and its handler
        // posts further work. A pump that stopped at the first moment without a request on the
        // way, or ignored the posted work, would leave the list short.
        send("/b", [&](eng::HttpClient*, eng::HttpResponse* reply) {
            got.push_back(reply->getResponseDataString());
            eng::mainthread::post([&got] { got.push_back("posted"); });
        });
    });
    // The handlers refer to local variables of this test, so the pump has to finish them before
    // the test returns.
    ASSERT_TRUE(h.pumpHttp(10.0));
    EXPECT_EQ((std::vector<std::string>{"first", "second", "posted"}), got);
}

} // namespace

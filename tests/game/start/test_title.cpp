// The title screen: the apology-gift query and its replies, crediting each gift number once, the
// gift popup, the tap message and the first tap ever against later ones.
#include <memory>

#include "Gate.h"
#include "SpriteFrameCache.h"
#include "home/RoomScene.h"
#include "home/StoryScene.h"
#include "start/TitleScene.h"
#include "Transition.h"
#include "core/UtilKeys.h"
#include "test_app_fixture.h"

using app_test::AppScreenTest;
using app_test::hasLabel;
using app_test::screenOf;
using testing_support::Harness;

namespace {

// Each field is a JSON string, the points too: the same kind of reply with a bare 7 as owabi_no
// counts as no gift further down. The gift is worth 3, so a count of 10 ends at 13.
const char* const kGift7 = R"([{"owabi_no":"7","title":"維護補償","message":"感謝您的耐心","addpoint":"3"}])";

// A test sets the player, the count and the server's reply first, then calls visit(), and looks at
// the count, the popup and the requests afterwards. The acknowledgement to retowabi.php goes out
// only after the gift reply has been handled, so a test that checks it calls pump() once more
// after visit().
class TitleTest : public AppScreenTest {
protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        Util::loadSpriteFrame({"pre_parts.plist", "parts1.plist"});
        server.post("/api/retowabi.php", "1");
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave the gate shut, with the server's handler
        // still waiting in pass(). Opening it first lets that handler end before the base class
        // tears down. After a normal run the gate has been released already, so release() is
        // called twice on it.
        if (held) held->release();
        AppScreenTest::TearDown();
    }
    // The gift query answers the body once the gate is released.
    testing_support::Gate& holdGiftReply(const std::string& body) {
        held = std::make_shared<testing_support::Gate>();
        // The handler takes its own shared copy of the gate and a copy of the body, not the
        // fixture. The gate therefore lives as long as the handler does, even if held is replaced
        // meanwhile.
        std::shared_ptr<testing_support::Gate> gate = held;
        server.post("/api/getowabi.php", [gate, body](const testing_support::LoopbackRequest&,
                                                      testing_support::LoopbackReply& out) {
            gate->pass();
            out.body = body;
        });
        return *held;
    }
    std::shared_ptr<testing_support::Gate> held;
    TitleScene* open() {
        // Nothing is pumped here, so the gift check is still under way when this returns. Tests
        // that tap, lock the save or change the scene during the check call open() rather than
        // visit().
        harness().run(TitleScene::createScene());
        return screenOf<TitleScene>(harness().scene());
    }
    // A visit whose gift query has been answered, and the timer that follows.
    TitleScene* visit() {
        TitleScene* title = open();
        pump();
        harness().advance(0.5);
        return title;
    }
    std::string message(TitleScene* title) {
        return Harness::labelText(title->getChildByTag(TitleScene::kTagMessage));
    }
    eng::Node* popup(TitleScene* title) {
        // Finds the popup by its description among the title's direct children. The nullptr result
        // is used as the sign that no popup came up, or that a tap has closed it.
        for (eng::Node* child : title->getChildren())
            if (child->getDescription() == "ModalLayer") return child;
        return nullptr;
    }
    void tapScreen() { harness().tap(eng::Vec2(160, 100)); }
    bool leftTitle() {
        // The scene change asked for by a tap shows only after a frame, so this check moves the
        // game on by one. It is true only while the fade itself is the running scene: once the
        // fade has ended, the next screen has taken its place and the result is false again.
        harness().step();
        return dynamic_cast<eng::TransitionFade*>(harness().scene()) != nullptr;
    }
};

TEST_F(TitleTest, WithoutUserNumberNoQueryAndTheTapMessageWithinHalfASecond) {
    // Creates the tables but no player, so there is no user number to send.
    Util::create_user_tables();
    TitleScene* title = open();
    EXPECT_EQ(message(title), "檢查資料中");
    EXPECT_EQ(Harness::labelText(title->getChildByTag(TitleScene::kTagVersion)), "ver.1.2.3");
    harness().advance(0.5);
    EXPECT_EQ(message(title), "點擊熒幕開始遊戲");
    // Requests are delivered before they are counted. The one promo request shows that the traffic
    // did get through, which gives the zero for the gift query its meaning.
    pump();
    EXPECT_EQ(requestsTo("/api/getowabi.php"), 0u);
    EXPECT_EQ(requestsTo("/promo/getlist.php"), 1u);
}

TEST_F(TitleTest, OneGiftIsCreditedAcknowledgedAndShown) {
    makePlayer(42);
    Util::setGoldWing(10);
    server.post("/api/getowabi.php", kGift7);
    TitleScene* title = visit();
    EXPECT_EQ(bodiesTo("/api/getowabi.php"), std::vector<std::string>{"uno=42"});
    // The 3 points are in the save (10 + 3 = 13) before the pump() that brings the acknowledgement
    // to the server.
    EXPECT_EQ(Util::getGoldWing(), 13);
    pump();
    EXPECT_EQ(bodiesTo("/api/retowabi.php"), std::vector<std::string>{"uno=42&ono=7"});
    EXPECT_TRUE(logs.contains("POST " + platform::AppConfig::current().gameServer() + "/api/getowabi.php [check time] -> 200"));
    EXPECT_TRUE(logs.contains("POST " + platform::AppConfig::current().gameServer() + "/api/retowabi.php [ret owabi] -> 200"));
    EXPECT_TRUE(logs.contains("post datea=>uno=42&ono=7"));
    eng::Node* modal = popup(title);
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(hasLabel(modal, "維護補償"));
    EXPECT_TRUE(hasLabel(modal, "感謝您的耐心"));
    EXPECT_EQ(message(title), "點擊熒幕開始遊戲");

    tapScreen();   // closes the popup only
    EXPECT_EQ(popup(title), nullptr);
    // leftTitle() runs a frame, so a scene change caused by the closing tap would show up here.
    EXPECT_FALSE(leftTitle());
    tapScreen();
    EXPECT_TRUE(leftTitle());
}

TEST_F(TitleTest, OfTwoGiftsOnlyTheFirstCounts) {
    makePlayer(42);
    Util::setGoldWing(0);
    server.post("/api/getowabi.php",
                R"([{"owabi_no":"8","title":"a","message":"b","addpoint":"5"},
                    {"owabi_no":"9","title":"c","message":"d","addpoint":"50"}])");
    visit();
    pump();
    // The count starts at 0, so 5 can only be the first gift: the second alone would give 50 and
    // both 55. The acknowledgement names number 8 alone.
    EXPECT_EQ(Util::getGoldWing(), 5);
    EXPECT_EQ(bodiesTo("/api/retowabi.php"), std::vector<std::string>{"uno=42&ono=8"});
}

TEST_F(TitleTest, RepliesWithoutAGiftEndTheCheckQuietly) {
    // The replies fail in different ways: the maintenance code, text that is no JSON, an empty
    // list, an object where a list belongs, a number that is not a string, and a gift without its
    // number. In the last case the body is a valid gift and only the status 500 rules it out; its
    // null log means that no log text is checked.
    struct Case {
        int status;
        const char* body;
        const char* log;
    } cases[] = {
        {200, "-999", "now maintenance"},
        {200, "not json", "no owabi"},
        {200, "[]", "no owabi"},
        {200, R"({"owabi_no":"7"})", "no owabi"},
        {200, R"([{"owabi_no":7,"title":"a","message":"b","addpoint":"3"}])", "no owabi"},
        {200, R"([{"title":"a","message":"b","addpoint":"3"}])", "no owabi"},
        {500, kGift7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case starts the app again, so the sprite frames, the player and the reply have to
        // be set up again as well.
        start(640, 1136);
        Util::loadSpriteFrame({"pre_parts.plist", "parts1.plist"});
        makePlayer(42);
        Util::setGoldWing(10);
        server.post("/api/getowabi.php", c.body, c.status);
        // Five of the cases expect the same "no owabi" line. Without clearing, a line left by an
        // earlier case could satisfy a later one.
        logs.clear();
        TitleScene* title = visit();
        EXPECT_TRUE(title->isCheckEnded());
        EXPECT_EQ(message(title), "點擊熒幕開始遊戲");
        if (c.log) {
            EXPECT_TRUE(logs.contains(c.log));
        }
        EXPECT_EQ(Util::getGoldWing(), 10);
        EXPECT_EQ(popup(title), nullptr);
        // Gives a wrongly sent acknowledgement the chance to arrive before the count is taken.
        pump();
        EXPECT_EQ(requestsTo("/api/retowabi.php"), 0u);
    }
}

// Points of "x" count as 0, so 4 stays 4. The gift is still a valid one: its number is
// acknowledged and its text shown.
TEST_F(TitleTest, GiftWithoutDigitsAddsNothingButIsAcknowledged) {
    makePlayer(42);
    Util::setGoldWing(4);
    server.post("/api/getowabi.php", R"([{"owabi_no":"11","title":"t","message":"m","addpoint":"x"}])");
    TitleScene* title = visit();
    pump();
    EXPECT_EQ(Util::getGoldWing(), 4);
    EXPECT_EQ(bodiesTo("/api/retowabi.php"), std::vector<std::string>{"uno=42&ono=11"});
    EXPECT_NE(popup(title), nullptr);
}

TEST_F(TitleTest, AGiftWhoseAcknowledgementFailedIsCreditedOnceOnly) {
    makePlayer(42);
    Util::setGoldWing(10);
    server.post("/api/getowabi.php", kGift7);
    // The credit does not wait for the acknowledgement: 10 becomes 13 although this request fails.
    server.post("/api/retowabi.php", "", 500);
    visit();
    pump();
    EXPECT_EQ(Util::getGoldWing(), 13);

    // The server still holds the gift: the next visit acknowledges it again and credits nothing.
    server.post("/api/retowabi.php", "1");
    // The save remembers number 7, so the count stays 13 instead of going to 16, and no second
    // popup appears. The acknowledgement is sent all the same, or the server would go on offering
    // the gift.
    TitleScene* again = visit();
    pump();
    EXPECT_EQ(Util::getGoldWing(), 13);
    // There is no start() between the two visits, so the list holds the failed request and the
    // repeated one.
    EXPECT_EQ(bodiesTo("/api/retowabi.php"), (std::vector<std::string>{"uno=42&ono=7", "uno=42&ono=7"}));
    EXPECT_EQ(popup(again), nullptr);
    EXPECT_TRUE(again->isCheckEnded());

    // Another gift number is credited as usual.
    server.post("/api/getowabi.php", R"([{"owabi_no":"8","title":"t","message":"m","addpoint":"2"}])");
    // The block works by number and not by player: number 8 is new, so 13 + 2 = 15.
    visit();
    EXPECT_EQ(Util::getGoldWing(), 15);
}

TEST_F(TitleTest, ReplyAfterTheTitleHasGoneCreditsNothing) {
    makePlayer(42);
    Util::setGoldWing(10);
    // With the gate shut, the query is under way while the title is replaced by an empty scene.
    // The reply then arrives with no title to handle it, and must neither change the save nor tell
    // the server that the gift was taken.
    testing_support::Gate& reply = holdGiftReply(kGift7);
    open();
    harness().run(eng::Scene::create());
    reply.release();
    pump();
    EXPECT_EQ(Util::getGoldWing(), 10);
    EXPECT_EQ(requestsTo("/api/retowabi.php"), 0u);
}

TEST_F(TitleTest, TapsDuringTheCheckAreIgnoredAndTheFirstAfterItStarts) {
    makePlayer(42);
    testing_support::Gate& reply = holdGiftReply("[]");
    TitleScene* title = open();
    tapScreen();
    EXPECT_FALSE(leftTitle());
    EXPECT_EQ(message(title), "檢查資料中");
    reply.release();
    pump();
    // No time is advanced before this tap: the answered query is enough to let it through, without
    // waiting for the half second that visit() adds.
    tapScreen();
    EXPECT_TRUE(leftTitle());
}

TEST_F(TitleTest, FirstTapEverOpensTheStoryLaterTapsTheHome) {
    makePlayer(42);
    server.post("/api/getowabi.php", "[]");
    // An id that is not the room's, so that kRoom further down can only come from the tap.
    Util::setCurrentScene(0);
    visit();
    tapScreen();
    tapScreen();   // a second tap is ignored
    EXPECT_EQ(Util::getUserDefaultInt(keys::kShowOpening), 1);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kRoom);
    // Must hold before the next line uses the result of the cast. The step inside leftTitle() is
    // also what brings the fade up as the running scene.
    ASSERT_TRUE(leftTitle());
    EXPECT_FLOAT_EQ(dynamic_cast<eng::TransitionFade*>(harness().scene())->getDuration(), 0.75f);
    // Both taps came before this check, so a single sound and a single ad command prove that the
    // second did nothing.
    EXPECT_EQ(audio->callsNamed("playEffect").size(), 1u);
    EXPECT_EQ(rec.commands().arguments("show_adview").size(), 1u);
    // One second is longer than the fade of 0.75, so the screen behind it is now the running one.
    harness().advance(1);
    // The story screen took the opening flag when it was built.
    auto* story = screenOf<StoryScene>(harness().scene());
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(story->isOpening());
    // The default of true makes a missing key fail: the story has to have stored false.
    EXPECT_FALSE(app_test::settingBool("isOpening", true));

    // The first tap has set kShowOpening to 1, so this visit takes the other path. The flag and
    // the scene id are put back to known values to show what the second tap changes: the id, but
    // not the flag.
    eng::UserDefault::getInstance()->setBoolForKey("isOpening", false);
    Util::setCurrentScene(0);
    visit();
    tapScreen();
    EXPECT_FALSE(app_test::settingBool("isOpening"));
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kRoom);
    EXPECT_TRUE(leftTitle());
    harness().advance(1);
    EXPECT_NE(screenOf<RoomScene>(harness().scene()), nullptr);
}

} // namespace

namespace {

TEST_F(TitleTest, CheckingLabelBlinksAndKeepsBlinkingAsTheTapMessage) {
    Util::create_user_tables();
    TitleScene* title = open();
    eng::Node* label = title->getChildByTag(TitleScene::kTagMessage);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLocalZOrder(), 2);
    EXPECT_EQ(label->getPosition(), eng::Vec2(160, 284 - 142));
    // The label fades out in half a second and back in during the next, so it is nearly clear at
    // 0.5, nearly solid at 1.0 and nearly clear again at 1.5. The limits of 20 and 235 leave room
    // for a frame more or less. The text changes along the way and the blinking goes on in step.
    harness().advance(0.5);
    EXPECT_LT(label->getOpacity(), 20);
    harness().advance(0.5);
    EXPECT_GT(label->getOpacity(), 235);
    harness().advance(0.5);
    EXPECT_EQ(message(title), "點擊熒幕開始遊戲");
    EXPECT_LT(label->getOpacity(), 20);
}

TEST_F(TitleTest, GiftPopupWithoutItsPanelPictureStillShowsAndCloses) {
    // The frame was loaded in SetUp and is taken out before the visit builds the popup. The texts
    // and the two taps, one to close and one to start, must work without the picture.
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("popup.png");
    makePlayer(42);
    server.post("/api/getowabi.php", kGift7);
    TitleScene* title = visit();
    eng::Node* modal = popup(title);
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(hasLabel(modal, "維護補償"));
    tapScreen();
    EXPECT_EQ(popup(title), nullptr);
    tapScreen();
    EXPECT_TRUE(leftTitle());
}

} // namespace

namespace {

// Pastes the texts into the JSON as they are, without escaping. A caller that wants a line break
// has to pass the JSON escape, a backslash and an n. The gift number is always 21.
std::string giftOf(const std::string& points, const std::string& title = "t", const std::string& message = "m") {
    return R"([{"owabi_no":"21","title":")" + title + R"(","message":")" + message + R"(","addpoint":")" + points +
           R"("}])";
}

// A negative gift takes nothing away, so 10 with -100 stays 10. A sum above the int range stops at
// its top: 2147483645 + 5 would be 2147483650 and is held at 2147483647. Points too large for an
// int, such as 99999999999, are held in the same way.
TEST_F(TitleTest, AGiftIsHeldBetweenNothingAndTheLargestCount) {
    struct Case {
        const char* points;
        int before;
        int after;
    } cases[] = {
        {"-100", 10, 10},
        {"-2147483648", 10, 10},
        {"-99999999999", 0, 0},
        {"2147483647", 10, 2147483647},
        {"99999999999", 2147483000, 2147483647},
        {"5", 2147483645, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Each pass sends gift number 21 again. It is credited each time, and the request list
        // holds one entry each time, only because start() begins afresh.
        start(640, 1136);
        Util::loadSpriteFrame({"pre_parts.plist", "parts1.plist"});
        server.post("/api/retowabi.php", "1");
        makePlayer(42);
        Util::setGoldWing(c.before);
        server.post("/api/getowabi.php", giftOf(c.points));
        TitleScene* title = visit();
        pump();
        EXPECT_EQ(Util::getGoldWing(), c.after);
        EXPECT_EQ(bodiesTo("/api/retowabi.php"), std::vector<std::string>{"uno=42&ono=21"});
        EXPECT_NE(popup(title), nullptr);
    }
}

TEST_F(TitleTest, DeepOrHugeGiftRepliesAreRefusedAndTheCheckEnds) {
    // The first body is complete JSON, 10000 objects deep and 60001 bytes long. The second opens
    // 100000 objects, is 500000 bytes long and is never closed. The trace prints the size since
    // the text itself would flood the output.
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += R"({"a":)";
    deep += "1" + std::string(10000, '}');
    std::string huge;
    for (int i = 0; i < 100000; ++i) huge += R"({"a":)";
    for (const std::string* body : {&deep, &huge}) {
        SCOPED_TRACE(body->size());
        start(640, 1136);
        Util::loadSpriteFrame({"pre_parts.plist", "parts1.plist"});
        makePlayer(42);
        Util::setGoldWing(10);
        server.post("/api/getowabi.php", *body);
        logs.clear();
        TitleScene* title = visit();
        EXPECT_TRUE(title->isCheckEnded());
        // The refusal has its own log line, and the check then ends as it does for a reply without
        // a gift, with "no owabi".
        EXPECT_TRUE(logs.contains("apology gift reply refused: "));
        EXPECT_TRUE(logs.contains("no owabi"));
        EXPECT_EQ(Util::getGoldWing(), 10);
        pump();
        EXPECT_EQ(requestsTo("/api/retowabi.php"), 0u);
    }
}

TEST_F(TitleTest, TheGiftPopupShowsCleanTextsOfASaneLength) {
    makePlayer(42);
    const std::string longMessage(5000, 'm');
    // The title holds an escape sequence for terminals and two bytes that are not valid UTF-8, and
    // just the two characters of text may remain. The bytes stand in a literal of their own
    // because a raw string would not turn \xC0 into a byte.
    server.post("/api/getowabi.php", giftOf("1", R"(\u001b[2J補償)" "\xC0\xAF", "第一行\\n" + longMessage));
    TitleScene* title = visit();
    eng::Node* modal = popup(title);
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(hasLabel(modal, "補償"));
    // The limit counts characters and not bytes: three for the first line, one for the line break
    // and 396 times m make 400.
    EXPECT_TRUE(hasLabel(modal, "第一行\n" + std::string(396, 'm'))) << "the line break stays, the rest is cut";
}

TEST_F(TitleTest, AGiftTheSaveCannotTakeIsNeitherAcknowledgedNorShown) {
    makePlayer(42);
    Util::setGoldWing(10);
    // The reply has to come while the save is locked, yet the title has to open before that. The
    // order is therefore open, lock, release, pump, and the lock ends before the count is read.
    testing_support::Gate& reply = holdGiftReply(kGift7);
    TitleScene* title = open();
    // When the reply comes, another program holds the save for longer than the game waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(savePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    reply.release();
    pump();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    harness().advance(0.5);
    EXPECT_TRUE(title->isCheckEnded());
    EXPECT_TRUE(logs.contains("owabi 7 could not be credited: it stays on the server"));
    EXPECT_EQ(Util::getGoldWing(), 10);
    EXPECT_EQ(popup(title), nullptr);
    pump();
    EXPECT_EQ(requestsTo("/api/retowabi.php"), 0u);

    // The next visit credits it.
    server.post("/api/getowabi.php", kGift7);
    visit();
    pump();
    // 10 + 3 = 13: the failed attempt has not marked number 7 as credited, so this visit can still
    // take it. The one acknowledgement is counted over both visits.
    EXPECT_EQ(Util::getGoldWing(), 13);
    EXPECT_EQ(requestsTo("/api/retowabi.php"), 1u);
}

} // namespace

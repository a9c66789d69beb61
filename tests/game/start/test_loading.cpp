// The loading screen: consent, nickname rules, registration replies and the new save, the six
// loading steps behind the gauge and the hand-over to the title screen.
#include "start/LoadingScene.h"

#include <fstream>

#include "core/SaveCheck.h"
#include "Scale9Sprite.h"
#include "SpriteFrameCache.h"
#include "start/TitleScene.h"
#include "test_app_fixture.h"

using app_test::AppScreenTest;
using app_test::itemWithFrame;
using app_test::screenOf;
using testing_support::Harness;

namespace {

class LoadingTest : public AppScreenTest {
protected:
    // Runs a new loading screen in place of the current scene. A second call within one test
    // stands for the next start on the same save.
    LoadingScene* open() {
        harness().run(LoadingScene::createScene());
        return screenOf<LoadingScene>(harness().scene());
    }
    // A new player who has given consent: the nickname panel is up at once.
    LoadingScene* openForNickname() {
        Util::create_user_tables();
        Util::setSendData(true);
        return open();
    }
    std::string status(LoadingScene* screen) {
        return Harness::labelText(screen->getChildByTag(LoadingScene::kTagStatus));
    }
    std::string inputError(LoadingScene* screen) {
        eng::Node* panel = screen->getChildByTag(LoadingScene::kTagPanel);
        // The text for a missing panel equals no real message, so a panel that closed by mistake
        // cannot pass for one without an error.
        return panel ? Harness::labelText(panel->getChildByTag(LoadingScene::kTagInputError)) : "<no panel>";
    }
    // Sets the text directly, without the keyboard, and sends it with the OK button. Whether the
    // panel stays afterwards depends on the name: a refused one leaves it up, an accepted one
    // removes it.
    void enterNickname(LoadingScene* screen, const std::string& text) {
        eng::Node* panel = screen->getChildByTag(LoadingScene::kTagPanel);
        ASSERT_NE(panel, nullptr);
        auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(LoadingScene::kTagNicknameBox));
        ASSERT_NE(box, nullptr);
        box->setText(text);
        ASSERT_TRUE(harness().tap(itemWithFrame(panel, "pre_button_ok.png")));
    }
    // Null while loading has not begun, because the frame that holds the gauge is missing until
    // then.
    eng::Node* gauge(LoadingScene* screen) {
        eng::Node* frame = screen->getChildByTag(LoadingScene::kTagGaugeFrame);
        return frame ? frame->getChildByTag(LoadingScene::kTagGauge) : nullptr;
    }
};

TEST(NicknameRule, LengthBlanksAndRefusedCharacters) {
    // The limit counts characters, not bytes: ten Chinese characters, 30 bytes in UTF-8, pass and
    // an eleventh is refused. Refused characters count at the end of the name as well as at its
    // start, while = and + are allowed.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"一二三四五六七八九十", ""},
        {"一二三四五六七八九十一", "請不要超過10個字"},
        {"一二三四五六七八九十%", "請不要超過10個字"},   // the length is checked first
        {"", "請輸入文字"},
        {"a=b+c", ""},
        {"%a", "含有無法登錄的字符"},  {";a", "含有無法登錄的字符"},  {":a", "含有無法登錄的字符"},
        {"'a", "含有無法登錄的字符"},  {"\"a", "含有無法登錄的字符"}, {"?a", "含有無法登錄的字符"},
        {"&a", "含有無法登錄的字符"},  {"a!", "含有無法登錄的字符"},  {",a", "含有無法登錄的字符"},
        {")a", "含有無法登錄的字符"},  {"(a", "含有無法登錄的字符"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadingScene::nicknameError(c.text), c.error) << c.text;
}

TEST(RegistrationReply, UserNumberOfTheReplyBody) {
    // Blanks and a minus may come before the digits, and a space ends the number, so "12 34" gives
    // 12. Another character right behind the digits spoils the whole reply: "42\n" and "4a" give
    // 0, as does a number too large for an int. Zero therefore stands for no usable number.
    struct Case {
        const char* body;
        int uno;
    } cases[] = {{" 42", 42}, {"-7", -7}, {"12 34", 12}, {"\t5", 5}, {"0", 0},   {"", 0},
                 {"-", 0},    {"abc", 0}, {"42\n", 0},  {"4a", 0},  {"99999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(LoadingScene::parseUserNo(c.body), c.uno) << "[" << c.body << "]";
}

TEST_F(LoadingTest, FirstStartAsksConsentAfterTwoSecondsThenTheNickname) {
    // Tables without a player and without consent are the state of a first start.
    Util::create_user_tables();
    LoadingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(status(screen), "檢查資料中");
    EXPECT_EQ(Harness::labelText(screen->getChildByTag(LoadingScene::kTagVersion)), "ver.1.2.3");
    // 1.9 s and then 0.2 s more stand on both sides of the two-second mark.
    harness().advance(1.9);
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagConsentLayer), nullptr);
    harness().advance(0.2);
    eng::Node* consent = screen->getChildByTag(LoadingScene::kTagConsentLayer);
    ASSERT_NE(consent, nullptr);
    EXPECT_EQ(consent->getLocalZOrder(), 5);
    // The consent needs this time to slide in; only then does its panel rest in the middle of the
    // 320 x 568 design.
    harness().advance(0.6);
    eng::Node* panel = consent->getChildByTag(LoadingScene::kTagPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), eng::Vec2(160, 284));

    eng::MenuItemSprite* ok = itemWithFrame(consent, "button14.png");
    ASSERT_TRUE(harness().tap(ok));
    EXPECT_TRUE(Util::isSendData());
    ASSERT_TRUE(harness().tap(ok));   // a second tap during the slide-out
    harness().advance(0.6);
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagConsentLayer), nullptr);
    // Counted by hand, because a lookup by tag would be content with two panels, which the second
    // tap must not produce.
    size_t panels = 0;
    for (eng::Node* child : screen->getChildren()) panels += child->getTag() == LoadingScene::kTagPanel ? 1 : 0;
    EXPECT_EQ(panels, 1u);
    EXPECT_EQ(rec.push().tags().at("PushNotification"), "ON");
    // Loading waits for a user number, so no gauge may be there behind the nickname panel.
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagGaugeFrame), nullptr);
}

TEST_F(LoadingTest, ConsentStoredWithoutUserShowsTheNicknameAtOnceAndLeavesPushAlone) {
    LoadingScene* screen = openForNickname();
    EXPECT_NE(screen->getChildByTag(LoadingScene::kTagPanel), nullptr);
    EXPECT_EQ(rec.push().tags().count("PushNotification"), 0u);
    // Runs past the two-second mark at which a consent would have appeared.
    harness().advance(2.5);
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagConsentLayer), nullptr);
}

TEST_F(LoadingTest, UserWithoutConsentGetsConsentThenLoadingWithoutPushChange) {
    makePlayer();
    LoadingScene* screen = open();
    harness().advance(2.6);
    eng::Node* consent = screen->getChildByTag(LoadingScene::kTagConsentLayer);
    ASSERT_NE(consent, nullptr);
    ASSERT_TRUE(harness().tap(itemWithFrame(consent, "button14.png")));
    harness().advance(0.6);
    EXPECT_NE(screen->getChildByTag(LoadingScene::kTagGaugeFrame), nullptr);
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagPanel), nullptr);
    // The push tag is set when a new player gives consent. This one already has a user number, so
    // the tag stays absent and loading follows directly instead of the nickname.
    EXPECT_EQ(rec.push().tags().count("PushNotification"), 0u);
}

TEST_F(LoadingTest, NicknameRefusalsStayOnThePanel) {
    LoadingScene* screen = openForNickname();
    // Three blanks count as no text, because the name is trimmed before it is judged. All cases
    // use the same panel, so each refusal has to leave it ready for the next try.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {{"   ", "請輸入文字"},
                 {"一二三四五六七八九十一", "請不要超過10個字"},
                 {"ab!", "含有無法登錄的字符"},
                 {"(ab", "含有無法登錄的字符"}};
    for (const Case& c : cases) {
        enterNickname(screen, c.text);
        EXPECT_EQ(inputError(screen), c.error) << c.text;
    }
    // The names are refused on the device; none of them reaches the server.
    EXPECT_EQ(requestsTo("/api/create_user.php"), 0u);
}

TEST_F(LoadingTest, RegistrationSendsPercentEncodedValuesAndStartsTheNewSave) {
    // The blanks before the number are part of the case: a reply of "  42" still registers player
    // 42.
    server.post("/api/create_user.php", "  42");
    // Sent raw, the space and the & would break the form body apart, so this id shows whether
    // values are encoded.
    rec.java().setResult("getUUID", std::string("dev ice&1"));
    LoadingScene* screen = openForNickname();
    enterNickname(screen, "  小明=a+b  ");
    EXPECT_EQ(status(screen), "發送信息中...");
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagPanel), nullptr);
    pump();
    // The name is trimmed first, then each byte outside the plain characters is encoded: 小 becomes
    // %E5%B0%8F, = becomes %3D and + becomes %2B, since a bare + would be read as a space in a
    // form.
    ASSERT_EQ(bodiesTo("/api/create_user.php"),
              std::vector<std::string>{"uuid=dev%20ice%261&name=%E5%B0%8F%E6%98%8E%3Da%2Bb&o=Android"});
    EXPECT_TRUE(logs.contains("/api/create_user.php [send id] -> 200"));
    EXPECT_TRUE(eng::HttpClient::getInstance()->isCookieEnabled());
    EXPECT_EQ(Util::getUserNo(), 42);
    // The save keeps the trimmed name as typed, not its encoded form.
    EXPECT_EQ(Util::getUserName(), "小明=a+b");
    EXPECT_EQ(Util::getLevel(), 5);
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getSyakin(), 50000);
    EXPECT_EQ(Util::getGoldWing(), 1);
    EXPECT_EQ(app_test::settingString("uuid"), "dev ice&1");
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("last_lime_check_day"), Util::getDateInteger(0));
    EXPECT_EQ(status(screen), "讀取資料中...");
    EXPECT_NE(gauge(screen), nullptr);
    EXPECT_EQ(requestsTo("/api/gettime.php"), 1u);   // the new player's first time check
}

TEST_F(LoadingTest, RegistrationFailuresStopWithTheirMessage) {
    // The HTTP status outranks the body, so a 500 with a good "42" still fails. -999 has a message
    // of its own for maintenance; the bodies that parse to 0 share the general server error.
    struct Case {
        int status;
        const char* body;
        const char* message;
    } cases[] = {{500, "42", "伺服器出錯"},
                 {200, "-999", "伺服器維護中"},
                 {200, "abc", "伺服器出錯"},
                 {200, "0", "伺服器出錯"},
                 {200, "42\n", "伺服器出錯"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case gets a harness of its own, but the server stays the same object, so its reply
        // is set again on the next line.
        start(640, 1136);
        server.post("/api/create_user.php", c.body, c.status);
        LoadingScene* screen = openForNickname();
        enterNickname(screen, "小明");
        pump();
        EXPECT_EQ(status(screen), c.message);
        EXPECT_EQ(Util::getUserNo(), 0);
        // The install id is stored even though the registration failed.
        EXPECT_EQ(app_test::settingString("uuid"), "device-abc");
        // Four seconds would be enough for a whole loading run, so a screen that had gone on in
        // spite of the error would be noticed.
        harness().advance(4);
        EXPECT_EQ(screenOf<LoadingScene>(harness().scene()), screen);
        EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagGaugeFrame), nullptr);

        // The next start asks for the nickname again.
        LoadingScene* again = open();
        EXPECT_NE(again->getChildByTag(LoadingScene::kTagPanel), nullptr);
    }
}

TEST_F(LoadingTest, EmptyInstallIdSendsNothing) {
    rec.java().setResult("getUUID", std::string());
    // An older id is put there first, to show that the empty one replaces it and the old one is
    // not used for a registration.
    eng::UserDefault::getInstance()->setStringForKey("uuid", "old");
    LoadingScene* screen = openForNickname();
    enterNickname(screen, "小明");
    pump();
    EXPECT_EQ(status(screen), "UUID Error");
    EXPECT_EQ(requestsTo("/api/create_user.php"), 0u);
    EXPECT_EQ(app_test::settingString("uuid"), "");
}

TEST_F(LoadingTest, ReplyAfterTheScreenHasGoneIsDropped) {
    server.post("/api/create_user.php", "42");
    LoadingScene* screen = openForNickname();
    enterNickname(screen, "小明");
    // The screen is replaced between sending and reply. The request still reaches the server, but
    // its answer finds no screen to take it, so no player is created.
    harness().run(eng::Scene::create());
    pump();
    EXPECT_EQ(requestsTo("/api/create_user.php"), 1u);
    EXPECT_EQ(Util::getUserNo(), 0);
}

TEST_F(LoadingTest, SetsTheTextureKeyAndLoadsTheSheetsInSixStepsThenTheTitle) {
    // With a player and consent in the save there is nothing to ask, and loading begins as the
    // screen opens.
    makePlayer();
    Util::setSendData(true);
    LoadingScene* screen = open();
    auto key = eng::TextureKey::get();
    EXPECT_EQ(key, (eng::TextureKey::Parts{0x00112233u, 0x44556677u, 0x8899aabbu, 0xccddeeffu}));
    eng::Node* frame = screen->getChildByTag(LoadingScene::kTagGaugeFrame);
    ASSERT_NE(frame, nullptr);
    // The gauge leaves 3 points free at each end, so 206 gives a full length of 200 and each of
    // the six steps adds 33.333. Its centre lies at half its length plus 3: after step two it is
    // 66.667 long and centred at 36.333.
    frame->setContentSize(eng::Size(206, frame->getContentSize().height));
    eng::Node* bar = gauge(screen);
    ASSERT_NE(bar, nullptr);

    auto* cache = eng::SpriteFrameCache::getInstance();
    const float expected[] = {33.333f, 66.667f, 100, 133.333f, 166.667f, 200, 200};
    // Steps come half a second apart; the quarter second puts each check between two of them,
    // clear of rounding in the frame times.
    harness().advance(0.25);
    for (int step = 1; step <= 6; ++step) {
        EXPECT_EQ(screen->getLoadStep(), step);
        EXPECT_NEAR(bar->getContentSize().width, expected[step - 1], 0.01) << step;
        EXPECT_NEAR(bar->getPositionX(), expected[step - 1] / 2 + 3, 0.01) << step;
        harness().advance(0.5);
    }
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("parts1.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("visitor1.plist"));
    // One more frame lets the change to the title take place.
    harness().step();
    EXPECT_NE(screenOf<TitleScene>(harness().scene()), nullptr);
    EXPECT_EQ(Util::getCurrentBGM(), "");
}

TEST_F(LoadingTest, GaugeInANarrowFrameStaysOnePointLong) {
    makePlayer();
    Util::setSendData(true);
    LoadingScene* screen = open();
    eng::Node* frame = screen->getChildByTag(LoadingScene::kTagGaugeFrame);
    ASSERT_NE(frame, nullptr);
    // Less the two margins of 3, nothing is left for the gauge: 6 - 6 = 0 at each step. The length
    // is held at 1 instead of falling to zero.
    frame->setContentSize(eng::Size(6, frame->getContentSize().height));
    for (int step = 1; step <= 6; ++step) {
        harness().advance(step == 1 ? 0.25 : 0.5);
        EXPECT_FLOAT_EQ(gauge(screen)->getContentSize().width, 1) << step;
    }
}

TEST_F(LoadingTest, ReturningPlayerSeesTheTitleAboutThreeSecondsAfterStart) {
    makePlayer();
    Util::setSendData(true);
    LoadingScene* screen = open();
    EXPECT_EQ(status(screen), "讀取資料中...");
    // The two waits enclose the change: still loading after 3.1 s, on the title after 3.4 s.
    harness().advance(3.1);
    EXPECT_NE(screenOf<LoadingScene>(harness().scene()), nullptr);
    harness().advance(0.3);
    EXPECT_NE(screenOf<TitleScene>(harness().scene()), nullptr);
    EXPECT_TRUE(app_test::settingBool("isLaunch"));
}

// Without its panel picture the consent still shows its text and button: the player is never stuck.
TEST_F(LoadingTest, ConsentWithoutItsPanelPictureStillTakesTheOk) {
    Util::create_user_tables();
    LoadingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // Taken out of the cache after the screen has opened but before the two seconds are up, so the
    // consent is built without it.
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("pre_popup.png");
    harness().advance(2.7);
    eng::Node* consent = screen->getChildByTag(LoadingScene::kTagConsentLayer);
    ASSERT_NE(consent, nullptr);
    eng::Node* panel = consent->getChildByTag(LoadingScene::kTagPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(app_test::hasLabel(panel, "遊戲中\n為了提升客服和排行榜登記\n會將玩家登錄的暱稱和遊戲內\n各項得分記錄發送至伺服器。"));
    // Without a picture to take a size from, the panel still needs one of its own.
    EXPECT_GT(panel->getContentSize().width, 0);
    ASSERT_TRUE(harness().tap(itemWithFrame(consent, "button14.png")));
    EXPECT_TRUE(Util::isSendData());
    harness().advance(0.6);
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagConsentLayer), nullptr);
}

} // namespace

namespace {

// Adds nothing to LoadingTest but a name that groups the cases of a damaged or locked save.
class LoadingDamageTest : public LoadingTest {};

TEST_F(LoadingDamageTest, ADamagedSaveIsToldOnceAndTheConsentOfANewSaveFollows) {
    {
        // The inner block closes the stream, so the bytes are on disk before the screen opens the
        // save. A file that begins with letters g lacks the header SQLite expects and cannot be
        // read as a database.
        std::ofstream garbage(savePath(), std::ios::binary);
        garbage << std::string(6000, 'g');
    }
    LoadingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    // The notice is there as soon as the screen opens, before any time has passed.
    EXPECT_EQ(Harness::labelText(screen->getChildByTag(LoadingScene::kTagDamageNotice)), SaveCheck::kSaveNotice);
    EXPECT_TRUE(logs.contains("the player was told: " + std::string(SaveCheck::kSaveNotice)));
    // Two seconds until the consent comes, and the rest for its slide, so that its panel stands
    // where it will stay.
    harness().advance(2.7f);
    eng::Node* consent = screen->getChildByTag(LoadingScene::kTagConsentLayer);
    ASSERT_NE(consent, nullptr);   // a new save: consent again
    // The notice stays in sight over the consent: drawn above it, inside the screen, clear of its panel.
    eng::Node* notice = screen->getChildByTag(LoadingScene::kTagDamageNotice);
    ASSERT_NE(notice, nullptr);
    EXPECT_GT(notice->getLocalZOrder(), consent->getLocalZOrder());
    const eng::Rect shown = notice->getBoundingBox();
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    EXPECT_GE(shown.getMinY(), 0);
    EXPECT_LE(shown.getMaxY(), visible.height);
    eng::Node* panel = consent->getChildByTag(LoadingScene::kTagPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(shown.intersectsRect(panel->getBoundingBox()));

    // The next start finds a sound save: no notice.
    LoadingScene* next = open();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getChildByTag(LoadingScene::kTagDamageNotice), nullptr);
}

TEST_F(LoadingDamageTest, ASaveHeldByAnotherProgramIsToldAndTheStartGoesNoFurther) {
    Util::create_user_tables();
    Util::setSendData(true);
    Util::initUserStatus(42, "device-abc", "阿明");
    pump();
    // The registration of the player may have sent requests; clearing them lets the zero further
    // down speak for the locked start alone.
    server.clearRequests();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(savePath().c_str(), &other), SQLITE_OK);
    // A second connection holds the exclusive lock until the ROLLBACK, so the game finds a save
    // that exists but cannot be read at the moment.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LoadingScene* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Harness::labelText(screen->getChildByTag(LoadingScene::kTagDamageNotice)), SaveCheck::kBusyNotice);
    // Long enough for the consent at two seconds and for several loading steps, had the start gone
    // on.
    harness().advance(3);
    // No consent, no nickname, no loading, nothing sent: the save is not taken for a new one.
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagConsentLayer), nullptr);
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagPanel), nullptr);
    EXPECT_EQ(screen->getLoadStep(), 0);
    pump();
    EXPECT_EQ(server.requestCount(), 0u);
    // The lock has to be released before the user number can be read; the 42 then shows that the
    // player's row came through unchanged.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Util::getUserNo(), 42);
    // A busy save must not be treated as a broken one, in the log either.
    EXPECT_FALSE(logs.contains("damaged"));
}

TEST_F(LoadingDamageTest, ASoundSaveGivesNoNotice) {
    // Tables just created, with consent but no player, already count as a sound save.
    LoadingScene* screen = openForNickname();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getChildByTag(LoadingScene::kTagDamageNotice), nullptr);
}

} // namespace

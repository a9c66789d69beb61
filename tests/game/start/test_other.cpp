// The other-settings screen: the sound switch (music and effects together), the push switch, the
// nickname change and its replies, the support mail and pages, the return; and the page screen.
#include "LayoutCheck.h"
#include "start/OtherScene.h"
#include "core/UtilKeys.h"
#include "SpriteFrameCache.h"
#include "start/WebScene.h"
#include "WebView.h"
#include "test_app_fixture.h"

using app_test::AppScreenTest;
using app_test::hasLabel;
using app_test::itemWithFrame;
using app_test::itemWithText;
using app_test::screenOf;
using eng::Director;
using testing_support::Harness;

namespace {

// Drives the other-settings screen by taps and checks what comes out of it: labels, stored
// settings, recorded sounds, push tags, Java calls and web requests. SetUp pushes the screen over
// an empty scene, and the tests then reach the popups by node tags and the buttons by text or
// picture. Sounds, requests and commands pile up in the fixture's recorders, so a test that counts
// them clears first or looks at the last entry. A rename is started with submit() and its reply
// takes effect in pump(), which lets a test close the popup or the screen in between.
class OtherTest : public AppScreenTest {
protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        open();
    }
    // The screen pushed over the status popup's screen, on the frame the harness has.
    void open() {
        Util::loadSpriteFrame({"pre_parts.plist", "parts1.plist"});
        makePlayer(42, "阿明");
        // This is the id the screen has to put back on return, so it must be stored before the
        // push.
        Util::setCurrentScene(scene_id::kStatus);
        // The empty scene goes in first so that the push leaves two scenes on the stack and the
        // return leaves one.
        harness().run(eng::Scene::create());
        Director::getInstance()->pushScene(OtherScene::createScene());
        // The push takes effect with the next frame; the lookup below needs the new scene to be
        // the running one.
        harness().step();
        screen = screenOf<OtherScene>(harness().scene());
        ASSERT_NE(screen, nullptr);
        // Sounds made while the screen was being built are dropped, so clicks() starts from zero
        // in each test.
        audio->clear();
    }
    // Looked up afresh at each call and null when no popup is open, which the tests use to tell
    // that one has closed. Both popups share these tags, so one must be closed before the other is
    // examined.
    eng::Node* popupPanel() {
        return Harness::find(screen, {OtherScene::kTagBackground, OtherScene::kTagPopup, OtherScene::kTagPanel});
    }
    // Waits 0.6 seconds after the tap so that the popup is at rest before its pieces are used or
    // measured. The tap itself plays one click, which a test counting later clicks has to clear.
    eng::Node* openSettings() {
        EXPECT_TRUE(harness().tap(itemWithText(screen, "設定")));
        harness().advance(0.6);
        return popupPanel();
    }
    // A closed popup gives "<no popup>" and not an empty string, so a failed comparison tells a
    // missing popup from an empty message line.
    std::string message() {
        eng::Node* panel = popupPanel();
        return panel ? Harness::labelText(panel->getChildByTag(OtherScene::kTagMessage)) : "<no popup>";
    }
    // Types the name straight into the box and presses OK; it does not wait for the reply. It
    // returns void because the ASSERT macros need that, and a failure in here ends this helper but
    // not the calling test.
    void submit(const std::string& name) {
        eng::Node* panel = popupPanel();
        ASSERT_NE(panel, nullptr);
        auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(OtherScene::kTagNicknameBox));
        ASSERT_NE(box, nullptr);
        box->setText(name);
        ASSERT_TRUE(harness().tap(itemWithFrame(panel, "pre_button_ok.png")));
    }
    // Counts the effects since the recorder was last cleared, not since the last tap.
    size_t clicks() { return audio.recorder().callsNamed("playEffect").size(); }
    // The switch whose label sits above it (the left one is the sound switch).
    eng::MenuItemSprite* soundSwitch() { return switchAt(true); }
    eng::MenuItemSprite* pushSwitch() { return switchAt(false); }
    // Tells the two switches apart by place, since both show the same on and off pictures. Returns
    // null when no popup is open or no switch is found.
    eng::MenuItemSprite* switchAt(bool left) {
        eng::Node* panel = popupPanel();
        if (!panel) return nullptr;
        std::vector<eng::MenuItemSprite*> items;
        app_test::collectItems(panel, items);
        eng::MenuItemSprite* found = nullptr;
        for (auto* item : items) {
            auto* sprite = dynamic_cast<eng::Sprite*>(item->getNormalImage());
            // Both "setteion.png" and "setteioff.png" begin with "setteio", so a switch is found
            // in either state.
            if (!sprite || sprite->getResourceName().rfind("setteio", 0) != 0) continue;
            // The x comes from the item's parent: with parents at x 100 and 220, the left switch
            // is the item under 100 and the right one the item under 220.
            const float x = item->getParent()->getPositionX();
            if (!found || (left ? x < found->getParent()->getPositionX() : x > found->getParent()->getPositionX()))
                found = item;
        }
        return found;
    }
    // Gives an empty string for a null item, so a switch that was not found fails the comparison
    // and does not crash the test.
    static std::string picture(eng::MenuItemSprite* item) {
        auto* sprite = item ? dynamic_cast<eng::Sprite*>(item->getNormalImage()) : nullptr;
        return sprite ? sprite->getResourceName() : "";
    }
    OtherScene* screen = nullptr;
};

TEST_F(OtherTest, BuildsTheTitleAndStoresItsId) {
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kBuyOrSettings);
    EXPECT_TRUE(hasLabel(screen, "其他"));
    EXPECT_NE(itemWithText(screen, "客服支援"), nullptr);
    EXPECT_NE(itemWithText(screen, "製作人員"), nullptr);
}

TEST_F(OtherTest, SettingsPopupShowsNameAndPlayerId) {
    eng::Node* panel = openSettings();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Harness::labelText(panel->getChildByTag(OtherScene::kTagNicknameBox)), "阿明");
    EXPECT_TRUE(hasLabel(panel, "玩家ID：" + Util::getUserID()));
    EXPECT_EQ(Util::getUserID(), "3b9ac9d6");   // 1000000000 - 42 in hexadecimal
    EXPECT_EQ(clicks(), 1u);
}

TEST_F(OtherTest, SoundSwitchTurnsMusicAndEffectsTogether) {
    // The track is named beforehand so that switching the sound back on has something to start
    // again.
    Util::setBackgroundMusic("home.mp3");
    openSettings();
    eng::MenuItemSprite* sound = soundSwitch();
    ASSERT_EQ(picture(sound), "setteion.png");
    // Drops the click of opening the popup; the counts below then belong to the two taps alone.
    audio->clear();

    harness().tap(sound);
    EXPECT_EQ(picture(sound), "setteioff.png");
    EXPECT_FALSE(Util::isBGM());
    EXPECT_FALSE(Util::isSE());
    EXPECT_EQ(audio->callsNamed("stopBackgroundMusic").size(), 1u);
    EXPECT_EQ(clicks(), 0u);   // turning sound off is silent

    // The same item pointer serves for both taps, so a switch has to change its picture in place
    // and not be replaced by a new item.
    harness().tap(sound);
    EXPECT_EQ(picture(sound), "setteion.png");
    EXPECT_TRUE(Util::isBGM());
    EXPECT_TRUE(Util::isSE());
    auto plays = audio->callsNamed("playBackgroundMusic");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].file, "home.mp3");
    EXPECT_TRUE(plays[0].loop);
    // One click in total since the clear: the tap that turned sound off added none, and this one
    // is heard because effects are on again.
    EXPECT_EQ(clicks(), 1u);
}

TEST_F(OtherTest, PushSwitchTagsTheServiceAndClicksEitherWay) {
    openSettings();
    eng::MenuItemSprite* push = pushSwitch();
    ASSERT_EQ(picture(push), "setteion.png");
    audio->clear();
    harness().tap(push);
    EXPECT_EQ(picture(push), "setteioff.png");
    EXPECT_FALSE(Util::isPushNotification());
    EXPECT_EQ(rec.push().tags().at("PushNotification"), "OFF");
    harness().tap(push);
    EXPECT_EQ(picture(push), "setteion.png");
    EXPECT_EQ(rec.push().tags().at("PushNotification"), "ON");
    EXPECT_EQ(clicks(), 2u);

    // With effects off the tap still works the switch but must stay silent.
    Util::setSE(false);
    audio->clear();
    harness().tap(push);
    EXPECT_EQ(clicks(), 0u);
}

TEST_F(OtherTest, NicknameRefusalsAreShownAndNothingIsSent) {
    openSettings();
    // The four inputs are a name of spaces alone, one of eleven characters, and a refused sign at
    // the end and at the start. The length goes by characters, not bytes: ten of these take 30
    // bytes in UTF-8 and are accepted further down, eleven are refused.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {{"    ", "請輸入文字"}, {"一二三四五六七八九十一", "請不要超過10個字"}, {"a!", "含有無法登錄的字符"},
                 {"(a", "含有無法登錄的字符"}};
    for (const Case& c : cases) {
        submit(c.text);
        EXPECT_EQ(message(), c.error) << c.text;
    }
    // Requests are looked up after a pump, as in the tests where one is sent; a count taken
    // earlier could be zero merely because nothing had been handled yet.
    pump();
    EXPECT_EQ(requestsTo("/api/change_user.php"), 0u);
}

TEST_F(OtherTest, RenameRepliesAndWhatIsSaved) {
    // Only status 200 with a body of exactly "1" saves the name: "1" with a line break after it
    // fails, and so does "1" with status 500. The reply -999 has a message of its own.
    struct Case {
        int status;
        const char* body;
        const char* message;
        bool saved;
    } cases[] = {{200, "1", "暱稱已經變更", true},
                 {200, "-999", "伺服器維護中", false},
                 {200, "0", "伺服器出錯", false},
                 {200, "1\n", "伺服器出錯", false},
                 {500, "1", "伺服器出錯", false}};
    openSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The first case saves the new name, so the old one is put back each round; otherwise the
        // refused cases would find the new name already stored.
        Util::setUserName("阿明");
        // Without this the bodies of earlier rounds would stay in the list, which is expected to
        // hold exactly one.
        server.clearRequests();
        server.post("/api/change_user.php", c.body, c.status);
        // Ten characters between four spaces make 14, yet the name passes: the spaces are cut off
        // before the length is checked, and neither the request nor the saved name has them.
        submit("  一二三四五六七八九十  ");
        pump();
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(Util::getUserName(), c.saved ? "一二三四五六七八九十" : "阿明");
        // Each character goes out as three percent-encoded UTF-8 bytes, so 一 becomes %E4%B8%80.
        EXPECT_EQ(bodiesTo("/api/change_user.php"),
                  std::vector<std::string>{"uu=42&name=%E4%B8%80%E4%BA%8C%E4%B8%89%E5%9B%9B%E4%BA%94%E5%85%AD%E4%B8%83"
                                           "%E5%85%AB%E4%B9%9D%E5%8D%81"});
    }
}

TEST_F(OtherTest, NameWithEqualsAndPlusIsSentEncoded) {
    server.post("/api/change_user.php", "1");
    openSettings();
    submit("a=b+c");
    pump();
    // In a form body a bare "+" reads as a space and "=" parts a key from its value, so both must
    // be encoded. The saved name keeps them as typed.
    EXPECT_EQ(bodiesTo("/api/change_user.php"), std::vector<std::string>{"uu=42&name=a%3Db%2Bc"});
    EXPECT_TRUE(logs.contains("/api/change_user.php [send id] -> 200"));
    EXPECT_TRUE(eng::HttpClient::getInstance()->isCookieEnabled());
    EXPECT_EQ(Util::getUserName(), "a=b+c");
}

TEST_F(OtherTest, AcceptedRenameIsSavedAfterThePopupWasClosed) {
    server.post("/api/change_user.php", "1");
    openSettings();
    submit("小華");
    // The popup is closed while the reply is still outstanding, so the reply has no message line
    // to write to and must save the name all the same.
    ASSERT_TRUE(harness().tap(itemWithFrame(popupPanel(), "close.png")));
    harness().advance(0.6);
    EXPECT_EQ(popupPanel(), nullptr);
    pump();
    EXPECT_EQ(Util::getUserName(), "小華");
}

TEST_F(OtherTest, AcceptedRenameIsSavedAfterTheScreenHasGone) {
    server.post("/api/change_user.php", "1");
    openSettings();
    submit("小華");
    // The pop comes before the reply is handled, so the saving may not depend on the screen. From
    // here on `screen` may point to a released object; the test asks the harness for the running
    // scene instead.
    Director::getInstance()->popScene();
    harness().step(2);
    EXPECT_EQ(screenOf<OtherScene>(harness().scene()), nullptr);
    pump();
    EXPECT_EQ(Util::getUserName(), "小華");
}

TEST_F(OtherTest, SupportPopupComposesTheMailAndOpensThePages) {
    ASSERT_TRUE(harness().tap(itemWithText(screen, "客服支援")));
    eng::Node* panel = popupPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(hasLabel(panel, "程式Bug舉報或其他聯絡請\n電郵至以下信箱。\nhelp@support.test\n"));
    EXPECT_EQ(clicks(), 1u);

    ASSERT_TRUE(harness().tap(itemWithText(panel, "啟動郵件App")));
    auto mails = rec.java().callsTo("sendMail_Java");
    ASSERT_EQ(mails.size(), 1u);
    // The arguments are compared in order: address, subject, body. The body carries the player id
    // and nickname, so a change to either label or to the line breaks shows here.
    EXPECT_EQ(mails[0].args,
              (platform::JavaArgs{std::string("help@support.test"), std::string("關於遊戲"),
                                  std::string("玩家ID：" + Util::getUserID() +
                                              "\n暱稱：阿明\n程式版本：1.2.3\n手機OS：Android\n\n[聯絡諮詢內容]\n")}));
    ASSERT_TRUE(harness().tap(itemWithText(panel, "支援網站")));
    EXPECT_EQ(rec.commands().arguments("show_site"),
              std::vector<std::string>{"https://support.test/support_cnt.html"});
    EXPECT_EQ(clicks(), 1u);   // the mail and the page play no click
    EXPECT_NE(popupPanel(), nullptr);

    ASSERT_TRUE(harness().tap(itemWithFrame(panel, "button4.png")));
    // This popup is expected to be gone right after the tap, with no wait as for the settings
    // popup.
    EXPECT_EQ(popupPanel(), nullptr);
    ASSERT_TRUE(harness().tap(itemWithText(screen, "製作人員")));
    // The support page was recorded earlier in this test, hence the look at the last entry.
    EXPECT_EQ(rec.commands().arguments("show_site").back(), "https://support.test/credit_cnt.html");
}

// On both screens each popup, its close button and all it shows lie inside the screen, its texts,
// edit box and buttons inside the panel (the close button on its corner) and clear of each other.
TEST_F(OtherTest, PopupsFitTheScreenAndKeepTheirPiecesApart) {
    // Takes the panel and not its tag, so the same check serves both popups. A null panel ends the
    // lambda only, and the loop goes on.
    auto check = [](eng::Node* panel, float height, const char* popup) {
        ASSERT_NE(panel, nullptr) << popup;
        const eng::Rect panelBox = layout_check::worldBox(panel);
        EXPECT_TRUE(layout_check::inside(panelBox, layout_check::screen())) << height << popup;
        EXPECT_NEAR(panelBox.getMidY(), layout_check::screen().getMidY(), 0.01) << height << popup;
        // Its modal layer covers the whole screen, the title bar and the return button included.
        EXPECT_TRUE(layout_check::inside(layout_check::screen(), layout_check::worldBox(panel->getParent())))
            << height << popup;
        const auto all = layout_check::pieces(panel);
        for (const auto& piece : all) {
            EXPECT_TRUE(layout_check::inside(piece.box, layout_check::screen()))
                << height << popup << " " << piece.what << layout_check::describe(piece.box);
            if (piece.what != "button close.png") {
                EXPECT_TRUE(layout_check::inside(piece.box, panelBox))
                    << height << popup << " " << piece.what << layout_check::describe(piece.box);
            }
        }
        EXPECT_EQ(layout_check::overlaps(all), "") << height << popup;
    };
    // Each round starts at a new size, so open() runs again to build a screen for it and to renew
    // `screen`, which still points to the one before.
    for (float height : {1136.0f, 960.0f}) {
        start(640, height);
        open();
        // The three entries stand around the middle of the screen.
        eng::Node* middle = itemWithText(screen, "客服支援");
        ASSERT_NE(middle, nullptr);
        EXPECT_NEAR(layout_check::worldBox(middle).getMidY(), layout_check::screen().getMidY(), 0.01) << height;
        eng::Node* settings = openSettings();
        check(settings, height, " settings");
        submit("");   // an error line under the hint
        EXPECT_EQ(message(), "請輸入文字");
        check(settings, height, " settings with an error");
        ASSERT_TRUE(harness().tap(itemWithFrame(settings, "close.png")));
        harness().advance(0.6);
        // The check below must not get the settings panel again, which has the same tag.
        ASSERT_EQ(popupPanel(), nullptr);
        ASSERT_TRUE(harness().tap(itemWithText(screen, "客服支援")));
        check(popupPanel(), height, " support");
    }
}

TEST_F(OtherTest, ReturnRestoresThePreviousIdAndPops) {
    ASSERT_TRUE(harness().tap(itemWithFrame(screen, "button_return.png")));
    // The id changes back only when the screen really goes, not at the tap; 0.4 seconds later it
    // is the one stored in open().
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kBuyOrSettings);
    harness().advance(0.4);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kStatus);
    EXPECT_EQ(screenOf<OtherScene>(harness().scene()), nullptr);
    EXPECT_EQ(Director::getInstance()->getSceneCount(), 1u);
}

TEST_F(OtherTest, PageScreenShowsRulesOrPolicyAndClearsThePageNumber) {
    // Page number 2 gives the policy page; 1 and 0 both give the rules.
    struct Case {
        int pageNo;
        const char* path;
    } cases[] = {{2, "/support/policy_android.html"}, {1, "/support/rule.html"}, {0, "/support/rule.html"}};
    for (const Case& c : cases) {
        eng::UserDefault::getInstance()->setIntegerForKey("page_no", c.pageNo);
        WebScene* page = WebScene::create();
        ASSERT_NE(page, nullptr);
        eng::WebView* web = nullptr;
        for (eng::Node* child : page->getChildren())
            if (auto* w = dynamic_cast<eng::WebView*>(child)) web = w;
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->getURL(), server.baseUrl() + c.path);
        EXPECT_EQ(web->getContentSize(), eng::Size(320, 568 - 50));
        // Creating the screen uses the number up. The default of 1 makes a key that was removed
        // differ from one set to 0.
        EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("page_no", 1), 0);
    }
}

// Without the panel picture neither popup opens, and nothing is left taking the screen's touches.
TEST_F(OtherTest, PopupsWithoutTheirPanelPictureDoNotOpenAndBlockNothing) {
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("popup.png");
    for (const char* entry : {"設定", "客服支援"}) {
        ASSERT_TRUE(harness().tap(itemWithText(screen, entry))) << entry;
        harness().advance(0.6);
        // Looks for the modal layer itself and not through popupPanel(), which would also be null
        // if the layer had been left there without a panel.
        EXPECT_EQ(screen->getChildByTag(OtherScene::kTagBackground)->getChildByTag(OtherScene::kTagPopup), nullptr)
            << entry;
    }
    EXPECT_TRUE(logs.contains("popup.png"));
    ASSERT_TRUE(harness().tap(itemWithText(screen, "製作人員")));   // still reachable
    EXPECT_EQ(rec.commands().arguments("show_site").back(), "https://support.test/credit_cnt.html");
}

} // namespace

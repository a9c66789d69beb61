/*
 * Shows the title, asks the server for an apology gift and starts the game on a tap once that
 * check has ended. checkEnded is the gate: the message timer and the touch handler both wait for
 * it, so each way out of the check has to set it, failures included. A gift goes from the reply
 * through parsing to creditGift(), which saves it, and only then to the acknowledgement and the
 * popup. The tap leads to the opening story or to the home screen.
 */
#include "start/TitleScene.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "ActionInterval.h"
#include "AppConfig.h"
#include "core/AppPlatform.h"
#include "Audio.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "HttpClient.h"
#include "Label.h"
#include "Log.h"
#include "SafeText.h"
#include "kit/ModalLayer.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/SaveTransaction.h"
#include "core/ServerReply.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using eng::Color4B;
using eng::Label;
using eng::Size;

TitleScene* TitleScene::create() { return eng::createWith(new (std::nothrow) TitleScene(), &TitleScene::init); }

eng::Scene* TitleScene::createScene() { return Util::createSceneWith(TitleScene::create(), "TitleScene"); }

TitleScene::~TitleScene() = default;

namespace {
// Part of the keys stored in players' saves, used by both creditedKey() and creditGift(). With
// another prefix the old marks would no longer be found, and a gift offered again would be
// credited twice.
const char* const kCreditedKeyPrefix = "owabi_credited_";
// What the popup shows of a gift's texts, in characters.
constexpr size_t kGiftTitleChars = 60;
constexpr size_t kGiftMessageChars = 400;
} // namespace

// Gift 12 gives "owabi_credited_12", the same key that the SQL in creditGift() puts together.
std::string TitleScene::creditedKey(int owabiNo) { return kCreditedKeyPrefix + std::to_string(owabiNo); }

bool TitleScene::init() {
    if (!eng::Layer::init()) return false;
    // Both flags are reset before owabi_check(), which can set checkEnded at once. Resetting them
    // afterwards would leave the screen waiting for a check that is already over.
    checkEnded = false;
    tapped = false;
    owabi_check();
    Util::checkInstalledApp();

    const Size visible = eng::Director::getInstance()->getVisibleSize();
    const float w = visible.width;
    const float h = visible.height;

    if (eng::Sprite* background = eng::Sprite::create("title.png")) {
        background->setPosition(w / 2, h / 2);
        addChild(background, 0);
    }

    ScreenKit::claimTouches(this, false, [this](eng::Touch* touch) { onTitleTouch(touch, nullptr); });

    Label* version = Label::createWithSystemFont("ver." + AppPlatform::getAppVer(), "Helvetica-Bold", 15);
    version->setTextColor(Color4B(0, 0, 0, 255));
    version->setAlignment(eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER);
    // Puts the label's right edge 5 from the side of the screen: with a width of 320 and a label
    // 60 wide, x is 320 - 30 - 5 = 285.
    version->setPosition(w - version->getContentSize().width / 2 - 5, 60);
    addChild(version, 5, kTagVersion);

    Label* message = Label::createWithSystemFont("檢查資料中", "HiraKakuProN-W6", 20);
    message->setTextColor(Color4B(0, 0, 0, 255));
    message->setPosition(w / 2, h / 2 - h / 4);
    addChild(message, 2, kTagMessage);
    eng::FadeOut* fade = eng::FadeOut::create(0.5f);
    // Half a second out and half a second back in, so the message blinks once a second for as long
    // as it exists.
    message->runAction(eng::RepeatForever::create(eng::Sequence::create(fade, fade->reverse())));

    schedule(&TitleScene::showTapMessageTimer, 0.5f);
    return true;
}

// Polls every half second, because the check can end inside init() before the label exists. After
// changing the text it unschedules itself; the blinking goes on.
void TitleScene::showTapMessageTimer(float) {
    if (!checkEnded) return;
    auto* label = dynamic_cast<Label*>(getChildByTag(kTagMessage));
    if (!label) return;
    unschedule(&TitleScene::showTapMessageTimer);
    label->setString("點擊熒幕開始遊戲");
}

// A user number of 0 ends the check without a request, so such a player can start at once.
void TitleScene::owabi_check() {
    eng::log("check owabi");
    const int uno = Util::getUserNo();
    if (uno == 0) {
        checkEnded = true;
        return;
    }
    // The callback uses this layer, so the request carries the layer's lifeline handle. The
    // acknowledgement in sendOwabiReturn() captures nothing and is sent without one.
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/getowabi.php",
                      eng::HttpRequest::Type::POST, "uno=" + std::to_string(uno), "check time",
                      [this](eng::HttpClient* client, eng::HttpResponse* response) { onOwabiResponse(client, response); },
                      false, _lifeline.handle());
}

namespace {

// Gift members are texts holding decimal numbers; like atoi, but a value beyond int gives its bound.
int leadingInt(const std::string& text) {
    // strtoll itself stops at the bounds of long long, so even a longer number is held correctly
    // below. "12abc" gives 12, "abc" gives 0 and "3000000000" gives 2147483647.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Accepts JSON strings only: a missing member or a bare number gives false and leaves *out
// unchanged. onOwabiResponse() needs all four members, so one false drops the whole gift.
bool stringMember(const rapidjson::Value& object, const char* name, std::string* out) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    out->assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

} // namespace

void TitleScene::onOwabiResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response || !response->isSucceed()) {
        checkEnded = true;
        return;
    }
    const std::string text = response->getResponseDataString();
    // Maintenance is handled like a reply without a gift: the check ends and the player can still
    // start.
    if (text == "-999") {
        eng::log("now maintenance");
        checkEnded = true;
        return;
    }
    rapidjson::Document doc;
    std::string owabiNo, title, message, addpoint;
    // The order of the tests matters: doc[0] may only be read once the document is known to be an
    // array with an element. An empty array means no gift, and just the first element is used.
    bool gift = ServerReply::parseJson(text, &doc, "apology gift") && doc.IsArray() && !doc.Empty();
    if (gift) {
        const rapidjson::Value& first = doc[0];
        gift = first.IsObject() && stringMember(first, "owabi_no", &owabiNo) && stringMember(first, "title", &title) &&
               stringMember(first, "message", &message) && stringMember(first, "addpoint", &addpoint);
    }
    if (!gift) {
        eng::log("no owabi");
        checkEnded = true;
        return;
    }

    const int uno = Util::getUserNo();
    const int number = leadingInt(owabiNo);
    // Credit first, acknowledge second. If the app ends in between, the server still holds the
    // gift and the saved mark stops a second credit; the other way round the gift could be lost.
    const Credit credit = creditGift(number, leadingInt(addpoint));
    if (credit == Credit::Failed) {
        // Not acknowledged: the server offers the gift again at the next visit.
        eng::log("owabi %d could not be credited: it stays on the server", number);
        checkEnded = true;
        return;
    }
    if (credit == Credit::Before) eng::log("owabi %d was credited before: only acknowledged again", number);
    // Reached for a new credit and for a repeated one, since in both cases the server still has to
    // be told. The popup follows for a new credit only.
    sendOwabiReturn(uno, number);
    if (credit == Credit::Now)
        showOwabiPopup(eng::showableText(title, kGiftTitleChars), eng::showableText(message, kGiftMessageChars, true));
    checkEnded = true;
}

TitleScene::Credit TitleScene::creditGift(int owabiNo, int points) {
    // A credit from outside is held between 0 and the largest int: a negative gift takes nothing.
    if (points < 0) {
        eng::log("owabi %d: a gift of %d gold wings is taken as 0", owabiNo, points);
        points = 0;
    }
    // The gold wings and the gift's credited mark in one transaction: a crash between them can
    // neither credit a gift twice nor lose it.
    const std::string keyName = std::string("'") + kCreditedKeyPrefix + "' || ?";
    const std::string credited = "SELECT 1 FROM user_default_int WHERE keyname = " + keyName + " AND keyvalue != 0";
    const std::string mark = "INSERT INTO user_default_int (keyvalue,keyname) VALUES(1," + keyName + ")";
    SaveTransaction save;
    // When the mark is found nothing has been written, so there is no commit. A row counts only
    // while its value is not 0.
    if (save.hasRow(credited.c_str(), {owabiNo})) return save.ok() ? Credit::Before : Credit::Failed;
    // Read inside the transaction that also writes the new total, so the sum starts from the
    // balance being replaced.
    const int wings = save.readInt("SELECT gold_wing FROM user_status");
    save.write("UPDATE user_status SET gold_wing=?", {Util::heldSum(wings, points)});
    save.write(mark.c_str(), {owabiNo});
    // Now is returned only after a successful commit, so the caller cannot acknowledge or show a
    // gift that was not saved.
    return save.commit() ? Credit::Now : Credit::Failed;
}

// The reply is ignored. If this request is lost, the gift comes back at a later check,
// creditGift() answers Before and the acknowledgement is sent again. User 7 and gift 12 give the
// body "uno=7&ono=12".
void TitleScene::sendOwabiReturn(int uno, int owabiNo) {
    const std::string body = "uno=" + std::to_string(uno) + "&ono=" + std::to_string(owabiNo);
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/retowabi.php",
                      eng::HttpRequest::Type::POST, body, "ret owabi", [](eng::HttpClient*, eng::HttpResponse*) {},
                      false);
    eng::log("post datea=>%s", body.c_str());
}

void TitleScene::showOwabiPopup(std::string title, std::string message) {
    // Without its panel picture the message still shows (and a tap still closes it).
    eng::Node* panel = Util::createFrameNineSlice("popup.png");
    // The labels below rely on this fixed size: 150 is half the width and 350 the top edge.
    panel->setContentSize(Size(300, 350));
    ModalLayer* modal = ModalLayer::create();
    addChild(modal);
    panel->setPosition(modal->getContentSize().width / 2, modal->getContentSize().height / 2);
    modal->addChild(panel);

    Label* titleLabel = Label::createWithSystemFont(title, "Helvetica-Bold", 15, Size(250, 0),
                                                    eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER);
    titleLabel->setTextColor(Color4B(0, 0, 0, 255));
    // The title's height depends on how its text wraps, so its top edge is held 50 below the
    // panel's top: a title 20 high is centred at 350 - 10 - 50 = 290.
    titleLabel->setPosition(150, 350 - titleLabel->getContentSize().height / 2 - 50);
    panel->addChild(titleLabel);

    Label* messageLabel = Label::createWithSystemFont(message, "Helvetica-Bold", 15, Size(260, 0));
    messageLabel->setTextColor(Color4B(0, 0, 0, 255));
    // Leaves 40 between the title's lower edge and the message's upper edge. With the title at 290
    // and 20 high and a message 60 high: 290 - 10 - 30 - 40 = 210.
    messageLabel->setPosition(150, titleLabel->getPositionY() - titleLabel->getContentSize().height / 2 -
                                       messageLabel->getContentSize().height / 2 - 40);
    messageLabel->setAlignment(eng::TextHAlignment::LEFT, eng::TextVAlignment::CENTER);
    panel->addChild(messageLabel);

    modal->setTouchRemove(true);
}

// Taps before the end of the check are dropped. tapped lets one tap through, so another during the
// 0.75 second fade cannot replace the scene again.
void TitleScene::onTitleTouch(eng::Touch*, eng::Event*) {
    if (!checkEnded || tapped) return;
    tapped = true;
    Util::playSE("infl.mp3");
    AppPlatform::showBannerAd();
    // While the stored value is 0 the story opens, with kIsOpening written out before that screen
    // is requested. Setting kShowOpening to 1 sends later starts to the other branch. The scene id
    // is kRoom either way.
    if (Util::getUserDefaultInt(keys::kShowOpening) == 0) {
        eng::UserDefault* settings = eng::UserDefault::getInstance();
        settings->setBoolForKey(keys::kIsOpening, true);
        settings->flush();
        Util::setCurrentScene(scene_id::kRoom);
        Screens::replaceWithFade(screen::kStory, 0.75f);
        Util::setUserDefaultInt(keys::kShowOpening, 1);
    } else {
        Util::setCurrentScene(scene_id::kRoom);
        Screens::replaceWithFade(screen::kRoom, 0.75f);
    }
}

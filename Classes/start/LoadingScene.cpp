/*
 * Takes the player from launch to the title screen. After setting up the save, init picks the
 * first step still open: consent, nickname or loading. Consent leads from showOptin through the
 * popup to onOptinOk, and the nickname from inputNickname through checkInput and registUser to the
 * server's reply. Both paths end in startLoadingData, after which loadData reads the sprite sheets
 * in steps, moves the gauge and calls finish. The steps share the load counter and find their
 * panels and labels by tag, so a panel must be added under its tag before the next step can work.
 */
#include "start/LoadingScene.h"

#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "core/AppPlatform.h"
#include "core/SaveCheck.h"
#include "Audio.h"
#include "Director.h"
#include "EditBox.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "Label.h"
#include "Log.h"
#include "SafeText.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TextureKey.h"
#include "start/TitleScene.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

using eng::Color3B;
using eng::Color4B;
using eng::Director;
using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Scale9Sprite;
using eng::Size;
using eng::Sprite;
using eng::Vec2;

namespace {

// The consent layer's z order; the start-up check's notice stands above it.
constexpr int kConsentZ = 5;
// The consent panel's picture size in points, for laying the consent out when the picture is missing.
constexpr float kConsentFallbackWidth = 230;
constexpr float kConsentFallbackHeight = 160;

// The characters a nickname may not hold (each one byte).
const char kRefusedCharacters[] = "%;:'\"?&!,)(";

void addSheets(std::initializer_list<const char*> sheets) {
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
    for (const char* sheet : sheets) cache->addSpriteFramesWithFile(sheet);
}

} // namespace

LoadingScene* LoadingScene::create() { return eng::createWith(new (std::nothrow) LoadingScene(), &LoadingScene::init); }

eng::Scene* LoadingScene::createScene() { return Util::createSceneWith(LoadingScene::create(), "LoadingScene"); }

LoadingScene::~LoadingScene() = default;

bool LoadingScene::init() {
    if (!eng::Layer::init()) return false;
    const Size visible = Director::getInstance()->getVisibleSize();
    const float w = visible.width;
    const float h = visible.height;
    loadStep = 0;

    Util::initApp();
    const std::string damageNotice = SaveCheck::takeNotice();

    eng::UserDefault* settings = eng::UserDefault::getInstance();
    settings->setBoolForKey(keys::kIsLaunch, true);
    // Written out at once, so the launch mark is not lost if the app ends during the start.
    settings->flush();

    if (Sprite* background = Sprite::create("title.png")) {
        background->setPosition(w / 2, h / 2);
        addChild(background, 0);
    }

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [](eng::Touch*, eng::Event*) {};
    listener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    Label* version = Label::createWithSystemFont("ver." + AppPlatform::getAppVer(), "Helvetica-Bold", 15);
    version->setTextColor(Color4B(0, 0, 0, 255));
    version->setAlignment(eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER);
    // Keeps the label's right edge 5 from the screen's: a label 60 wide on a width of 320 is
    // centred at 285.
    version->setPosition(w - version->getContentSize().width / 2 - 5, 60);
    addChild(version, 0, kTagVersion);

    Label* status = Label::createWithSystemFont("檢查資料中", "HiraKakuProN-W6", 20);
    status->setTextColor(Color4B(0, 0, 0, 255));
    status->setAlignment(eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER);
    // A quarter of the height below the middle and 10 more: 240 - 120 - 10 = 110 on a height of
    // 480.
    status->setPosition(w / 2, h / 2 - h / 4 - 10);
    addChild(status, 3, kTagStatus);

    if (!damageNotice.empty()) {
        // At the top, above the consent and nickname panels that open below it: read with them.
        Label* notice = Label::createWithSystemFont(damageNotice, "HiraKakuProN-W6", 16);
        notice->setTextColor(Color4B(200, 0, 0, 255));
        notice->setDimensions(w - 20, 0);
        notice->setHorizontalAlignment(eng::TextHAlignment::CENTER);
        // The width was fixed first because wrapping decides the height used here. The top edge
        // ends up 20 below the top of the screen, however many lines there are.
        notice->setPosition(w / 2, h - 20 - notice->getContentSize().height / 2);
        addChild(notice, kConsentZ + 1, kTagDamageNotice);
        eng::log("the player was told: %s", damageNotice.c_str());
    }

    const platform::AppConfig& config = platform::AppConfig::current();
    // Comes before the first sheet is read below, as an encrypted texture needs the key when it is
    // loaded.
    if (config.hasTextureKey()) {
        const eng::TextureKey::Parts parts = config.textureKeyParts();
        eng::TextureKey::set(parts[0], parts[1], parts[2], parts[3]);
    } else {
        eng::log("no texture key configured: encrypted textures cannot be read");
    }
    // The consent and nickname panels open before loadData has read any sheet, so the frames they
    // use must be in the cache by now.
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pre_parts.plist");

    eng::log("do data check");
    if (SaveCheck::saveBusy()) {
        // Nothing can be read or written: the notice says why, and the start goes no further.
        setStatus("");
        return true;
    }
    // Consent is asked before anything else, and a user number of 0 means that no player is
    // registered yet. Someone who agreed but left before registering therefore resumes at the
    // nickname, and a registered player goes straight to loading.
    if (!Util::isSendData())
        showOptin();
    else if (Util::getUserNo() == 0)
        inputNickname();
    else
        startLoadingData();
    return true;
}

void LoadingScene::setStatus(const std::string& text) {
    // Does nothing when the label is not there, so callers need not check for it.
    if (auto* status = dynamic_cast<Label*>(getChildByTag(kTagStatus))) status->setString(text);
}

// ---- consent ---------------------------------------------------------------------------------------

void LoadingScene::showOptin() {
    // The wait runs as an action of this layer, so it ends with the layer and the popup is not
    // opened on one that is gone.
    runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([this]() { showOptinPopup(); })));
}

void LoadingScene::showOptinPopup() {
    const Size visible = Director::getInstance()->getVisibleSize();
    ModalLayer* modal = ModalLayer::create();
    addChild(modal, kConsentZ, kTagConsentLayer);

    // The consent cannot be skipped: without its panel picture the text and the button show on their own.
    Node* panel = Util::createFrameNineSlice("pre_popup.png");
    // The cast tells the real picture from whatever plain node stands in for it. Without the
    // picture the fallback size is used, which gives a panel of 230 x 1.3 = 299 by 160 x 1.5 =
    // 240.
    auto* picture = dynamic_cast<Scale9Sprite*>(panel);
    const Size frame = picture ? picture->getOriginalSize() : Size(kConsentFallbackWidth, kConsentFallbackHeight);
    panel->setContentSize(Size(frame.width * 1.3f, frame.height * 1.5f));
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    // Starts with its centre a full panel height above the screen: 480 + 240 = 720, so its lower
    // edge is at 600, and it then slides to the middle.
    panel->setPosition(visible.width / 2, visible.height + ph);
    modal->addChild(panel, 1, kTagPanel);
    panel->runAction(
        eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, Vec2(visible.width / 2, visible.height / 2))));

    Label* text = Label::createWithSystemFont(
        "遊戲中\n為了提升客服和排行榜登記\n會將玩家登錄的暱稱和遊戲內\n各項得分記錄發送至伺服器。", "HiraKakuProN-W6", 14);
    text->setTextColor(Color4B(0, 0, 0, 255));
    // Taken while the label still has its natural size; the calls below change the size, but the
    // layout needs this height.
    const float textHeight = text->getContentSize().height;
    text->setDimensions(text->getContentSize().width, 0);
    text->setContentSize(Size(pw - 20, ph - textHeight / 2 - 5));
    text->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    // Raised by half the text's height to leave the lower part to the button: 120 + 35 = 155 for a
    // panel 240 high and a text 70 high.
    text->setPosition(pw / 2, ph / 2 + textHeight / 2);
    panel->addChild(text);

    MenuItemSprite* ok = Util::createFrameButton("button14.png", [this](eng::Ref*) { onOptinOk(); });
    Menu* menu = Menu::create({ok});
    menu->setPosition(pw / 2, ok->getContentSize().height);
    menu->alignItemsHorizontallyWithPadding(10);
    panel->addChild(menu);
}

void LoadingScene::onOptinOk() {
    // Recorded at the tap and not after the slide-out, so the answer does not depend on the
    // animation reaching its end.
    Util::setSendData(true);
    Node* modal = getChildByTag(kTagConsentLayer);
    Node* panel = modal ? modal->getChildByTag(kTagPanel) : nullptr;
    // Both lookups go by tag, so a tap that arrives when the layer is already gone stops here.
    if (!panel) return;
    const float ph = panel->getContentSize().height;
    // The panel's own actions end with it: a second OK during the slide-out finds the layer gone.
    panel->runAction(eng::Sequence::create(
        eng::EaseBackInOut::create(
            eng::MoveTo::create(0.5f, Vec2(panel->getPositionX(), modal->getContentSize().height + ph))),
        eng::CallFunc::create([this]() {
            Node* layer = getChildByTag(kTagConsentLayer);
            if (!layer) return;
            // Takes the panel and its button along, as they are children of this layer.
            removeChild(layer, true);
            // A player who already has a number only owed the consent, so loading can start
            // without a nickname.
            if (Util::getUserNo() != 0) {
                startLoadingData();
            } else {
                // Push notifications are switched on only along this branch; a player who is
                // already registered keeps the setting as it was.
                inputNickname();
                Util::setPushNotification(true);
            }
        })));
}

// ---- nickname --------------------------------------------------------------------------------------

void LoadingScene::inputNickname() {
    const Size visible = Director::getInstance()->getVisibleSize();
    Sprite* panel = Util::createFrameSprite("pre_popup.png");
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    panel->setPosition(visible.width / 2, visible.height / 2);
    // The consent panel uses the same tag, but it hangs under the modal layer. A lookup by tag
    // sees direct children only, so the two are not mixed up.
    addChild(panel, 4, kTagPanel);

    Label* title = Label::createWithSystemFont("請輸入暱稱", "Helvetica", 16);
    title->setTextColor(Color4B(0, 0, 0, 255));
    title->setPosition(pw / 2, ph - title->getContentSize().height - 10);
    panel->addChild(title);

    Label* error = Label::createWithSystemFont("", "Helvetica-Bold", 14);
    error->setTextColor(Color4B(255, 0, 0, 255));
    error->setPosition(pw / 2, title->getPositionY() - title->getContentSize().height / 2 -
                                   error->getContentSize().height / 2 - 10);
    // Added empty, so that checkInput has a label to write a refusal into.
    panel->addChild(error, 3, kTagInputError);

    eng::EditBox* box = eng::EditBox::create(Size(210, 30), Scale9Sprite::createWithSpriteFrameName("nyuryoku.png"));
    if (box) {
        box->setPosition(pw / 2, ph / 2);
        box->setPlaceHolder("請不要超過10個字");
        box->setPlaceholderFontSize(20);
        box->setFontSize(20);
        box->setFontColor(Color3B::BLACK);
        // Wider than the ten characters nicknameError allows, so a longer name can be typed and is
        // then turned down with a message instead of being cut short.
        box->setMaxLength(20);
        box->setReturnType(eng::EditBox::KeyboardReturnType::DONE);
        box->setInputMode(eng::EditBox::InputMode::SINGLE_LINE);
        panel->addChild(box, 2, kTagNicknameBox);
    }

    MenuItemSprite* ok = Util::createFrameButton("pre_button_ok.png", [this](eng::Ref*) {
        Util::playSE("infl.mp3");
        checkInput();
    });
    Menu* menu = Menu::create({ok});
    menu->setPosition(pw / 2, ok->getContentSize().height);
    panel->addChild(menu);
}

// Returns the message to show, or an empty string when the name can be used. It expects a name
// already trimmed, so that one made of blanks counts as empty. Length is tested first: a name of
// eleven characters that also holds a "%" gets the length message.
std::string LoadingScene::nicknameError(const std::string& trimmed) {
    // Counts characters and not bytes: ten Chinese characters take thirty bytes in UTF-8 and still
    // fit.
    const int length = Util::strlen_utf8(trimmed.c_str());
    if (length > 10) return "請不要超過10個字";
    if (length < 1) return "請輸入文字";
    // The search compares single bytes. That works for UTF-8 text because the refused characters
    // are all ASCII, and no ASCII byte occurs inside a longer character.
    if (trimmed.find_first_of(kRefusedCharacters) != std::string::npos) return "含有無法登錄的字符";
    return std::string();
}

void LoadingScene::checkInput() {
    Node* panel = getChildByTag(kTagPanel);
    auto* error = panel ? dynamic_cast<Label*>(panel->getChildByTag(kTagInputError)) : nullptr;
    if (!error) return;
    // Clears the message of an earlier try, so that it does not stay beside a corrected name.
    error->setString("");
    auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(kTagNicknameBox));
    if (!box) return;
    const std::string nickname = Util::trim(box->getText());
    const std::string refusal = nicknameError(nickname);
    if (!refusal.empty()) {
        error->setString(refusal);
        return;
    }
    // The nickname is a copy by now, so the panel and its box can go. From here on, progress and
    // errors show in the status line.
    removeChild(panel, true);
    registUser(nickname);
}

// ---- registration ----------------------------------------------------------------------------------

void LoadingScene::registUser(const std::string& nickname) {
    const std::string uuid = AppPlatform::getUUID();
    eng::UserDefault* settings = eng::UserDefault::getInstance();
    // Saved before the request is sent, because onCreateUserResponse reads it back from the
    // settings when it registers the player.
    settings->setStringForKey(keys::kUuid, uuid);
    settings->flush();
    setStatus("設置玩家信息中...");
    // Without an id there is nothing to register, so no request goes out and the start stops at
    // this message.
    if (uuid.empty()) {
        setStatus("UUID Error");
        return;
    }
    // Both values are encoded because a raw "&" or "=" in them would split the form body in the
    // wrong place.
    const std::string body = "uuid=" + Util::urlEncode(uuid) + "&name=" + Util::urlEncode(nickname) +
                             "&o=" + Util::urlEncode("Android");
    setStatus("發送信息中...");
    // The nickname is captured by value: the reply arrives after this function has returned, when
    // a reference to its parameter may no longer hold.
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/create_user.php",
                      eng::HttpRequest::Type::POST, body, "send id",
                      [this, nickname](eng::HttpClient*, eng::HttpResponse* response) {
                          onCreateUserResponse(nickname, response);
                      },
                      true, _lifeline.handle());
}

// Turns the server's reply into a user number, with 0 meaning that there is none. Any character
// besides digits, minus, blank and tab makes the whole reply invalid: " 42" gives 42, while "12a",
// an error page or a number with a line break after it gives 0. An empty reply also ends as 0.
int LoadingScene::parseUserNo(const std::string& body) {
    if (body.find_first_not_of("-0123456789 \t") != std::string::npos) return 0;
    // Leading blanks, an optional minus sign, then the digits up to the first other character.
    // A number beyond the range of int is not a user number.
    const long long value = std::strtoll(body.c_str(), nullptr, 10);
    // The wider type makes the test possible: 3000000000 fits in it, is above INT_MAX and is
    // refused instead of being cut to a wrong number. strtoll stops at its own limits for still
    // longer input, so that is refused here too.
    if (value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int>(value);
}

void LoadingScene::onCreateUserResponse(const std::string& nickname, eng::HttpResponse* response) {
    if (!response) return;
    if (!response->isSucceed()) {
        setStatus("伺服器出錯");
        return;
    }
    const std::string body = response->getResponseDataString();
    // Must be tested before parsing, since parseUserNo would return -999 as an ordinary number and
    // a player would be registered under it.
    if (body == "-999") {
        setStatus("伺服器維護中");
        return;
    }
    eng::log("ret message => >>%s<<", eng::loggableText(body).c_str());
    const int uno = parseUserNo(body);
    // Covers a reply that is no number as well as a plain "0". Nothing has been registered at this
    // point, so the next start asks for the nickname again.
    if (uno == 0) {
        setStatus("伺服器出錯");
        return;
    }
    eng::UserDefault* settings = eng::UserDefault::getInstance();
    // The whole starting state in one write: a crash here leaves either no player or a complete one.
    Util::registerPlayer(uno, settings->getStringForKey(keys::kUuid, ""), nickname, 5, 15000, 50000, 1);
    settings->setIntegerForKey(keys::kLastLimeCheckDay, Util::getDateInteger(0));
    settings->flush();
    // Reached only with a registered player, so the screens after loading find one in the save.
    startLoadingData();
}

// ---- loading ---------------------------------------------------------------------------------------

void LoadingScene::startLoadingData() {
    setStatus("讀取資料中...");
    Node* status = getChildByTag(kTagStatus);
    Sprite* frame = Util::createFrameSprite("gauge_frame.png");
    if (status && frame) {
        const float fh = frame->getContentSize().height;
        // Puts the frame's top edge 5 below the status text's lower edge, level with its middle.
        frame->setPosition(status->getPositionX(),
                           status->getPositionY() - status->getContentSize().height / 2 - fh / 2 - 5);
        addChild(frame, 1, kTagGaugeFrame);
        if (Scale9Sprite* gauge = Scale9Sprite::createWithSpriteFrameName("gauge.png")) {
            // The gauge is placed by its centre, so half its width plus 3 sets its left edge 3
            // inside the frame. loadData keeps to the same margin.
            gauge->setPosition(gauge->getContentSize().width / 2 + 3, fh / 2);
            frame->addChild(gauge, 1, kTagGauge);
        }
    }
    eng::log("start to load data");
    // The short wait gives the new text and the empty gauge a chance to be drawn before the first
    // sheets hold up the main thread.
    scheduleOnce(&LoadingScene::loadData, 0.25f);
}

void LoadingScene::loadData(float) {
    // Every call loads one batch and then books the next call. Steps 1 to 6 have sheets; step 7
    // has none and only ends the loading, half a second after the gauge was filled.
    ++loadStep;
    switch (loadStep) {
    case 1: addSheets({"parts1.plist", "oyaji1.plist"}); break;
    case 2: addSheets({"items1.plist", "parts2.plist"}); break;
    case 3: addSheets({"ending1.plist", "parts3.plist"}); break;
    case 4: addSheets({"parts4.plist"}); break;
    case 5: addSheets({"parts5.plist"}); break;
    case 6: addSheets({"visitor1.plist"}); break;
    default: break;
    }

    Node* frame = getChildByTag(kTagGaugeFrame);
    Node* gauge = frame ? frame->getChildByTag(kTagGauge) : nullptr;
    if (!gauge) return;
    // The 6 is the margin of 3 on both sides: a frame 206 wide leaves a full length of 200.
    float length = frame->getContentSize().width - 6;
    if (loadStep < 6) {
        // The cast keeps the division from being done in integers, where 3 / 6 would be 0. At step
        // 3 a full length of 200 becomes 100.
        length = length * (static_cast<float>(loadStep) / 6.0f);
        eng::log("length => %f", static_cast<double>(length));
    }
    // Keeps the nine-slice at a positive width even in a very narrow frame.
    if (length < 1) length = 1;
    gauge->setContentSize(Size(length, gauge->getContentSize().height));
    // The centre moves as the length grows, so the left edge stays at 3: a length of 100 is
    // centred at 53 and one of 200 at 103.
    gauge->setPosition(length / 2 + 3, gauge->getPositionY());

    if (loadStep >= 7) {
        finish();
        return;
    }
    // The pause between batches lets the gauge be redrawn. It is an action of this layer, so the
    // chain ends if the layer goes away; the time passed on is not used.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.5f), eng::CallFunc::create([this]() { loadData(0); })));
}

void LoadingScene::finish() {
    Util::setBackgroundMusic("");
    Director::getInstance()->replaceScene(Screens::createScene(screen::kTitle));
}

// ---- the full load and the folder listing (kept for development) -----------------------------------

void LoadingScene::loadDataAll(float) {
    eng::log("plist load start");
    // Loads its sheets in a single call without touching the gauge or the step counter, so the
    // screen stands still until finish opens the title. Its list is longer than the one loadData
    // works through.
    addSheets({"parts1.plist", "parts2.plist", "parts3.plist", "parts4.plist", "parts5.plist", "parts6.plist"});
    eng::log("parts loaded");
    addSheets({"job_wife1.plist", "job_wife2.plist", "job_wife3.plist", "job_wife4.plist", "job_wife5.plist",
               "job_wife6.plist", "job_wife7.plist"});
    eng::log("job loaded");
    addSheets({"visitor1.plist", "ending1.plist", "items1.plist", "kyaba_goods1.plist", "kyaba_cutin1.plist",
               "kyaba_cutin2.plist"});
    eng::log("kyaba loaded");
    addSheets({"cutin1.plist", "cutin2.plist", "cutin3.plist", "cutin4.plist"});
    eng::log("plist loaded all");
    finish();
}

// Returns the names in a folder, found through the game's search paths. A folder that cannot be
// found or opened gives an empty list, the same answer as for one without entries, and only the
// log tells them apart.
std::vector<std::string> LoadingScene::getDirContents(const std::string& name) {
    std::vector<std::string> entries;
    const std::string path = eng::FileUtils::getInstance()->fullPathForFilename(name);
    DIR* dir = path.empty() ? nullptr : opendir(path.c_str());
    if (!dir) {
        eng::log("can not open dir：%s", path.c_str());
        return entries;
    }
    // Names come in the order the system gives them, not sorted, and include "." and ".." where it
    // reports them, as well as subfolders.
    while (dirent* entry = readdir(dir)) {
        eng::log("file：%s", entry->d_name);
        entries.push_back(entry->d_name);
    }
    // Every path that opened the folder comes through here, so the handle is given back.
    closedir(dir);
    return entries;
}

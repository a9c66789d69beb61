/*
 * Builds a settings menu over a dimmed background picture and opens two popups from it: support
 * contacts, and a panel for the nickname, sound and push switches. Popups hang under the
 * background as a modal layer holding a panel, and later callbacks find them again by tag instead
 * of keeping pointers, so a popup that has gone simply isn't found. A nickname runs from
 * checkInput() through registUser() to onChangeUserResponse(), which saves it after the server
 * accepts it and reports through showMessage(). The screen notes the current scene id on entry and
 * puts it back before it pops itself.
 */
#include "start/OtherScene.h"

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "core/AppPlatform.h"
#include "Audio.h"
#include "Director.h"
#include "EditBox.h"
#include "HttpClient.h"
#include "Label.h"
#include "start/LoadingScene.h"
#include "Log.h"
#include "SafeText.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/ScreenKit.h"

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

const Color3B kPressedTint(100, 100, 100);

void playClick() {
    Util::playSE("infl.mp3");
}

const Color4B kBlack(0, 0, 0, 255);

// The four %s are filled in this order by showSupportPopup(): user ID, user name, app version, OS
// name. A slot added here needs a matching C string there, as snprintf has undefined behaviour
// when arguments are missing.
const char* const kSupportMailBody = "玩家ID：%s\n暱稱：%s\n程式版本：%s\n手機OS：%s\n\n[聯絡諮詢內容]\n";

} // namespace

OtherScene* OtherScene::create() { return eng::createWith(new (std::nothrow) OtherScene(), &OtherScene::init); }

eng::Scene* OtherScene::createScene() { return Util::createSceneWith(OtherScene::create(), "OtherScene"); }

OtherScene::~OtherScene() = default;

bool OtherScene::init() {
    if (!eng::Layer::init()) return false;
    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();

    // Loaded before the scene id is changed, so a missing picture makes init() fail with the
    // current scene id still untouched.
    Sprite* background = Sprite::create("itembg.png");
    if (!background) {
        eng::log("other settings: the background picture is missing");
        return false;
    }
    background->setPosition(visible.width / 2 + origin.x, visible.height / 2 + origin.y);
    background->setOpacity(120);
    addChild(background, 0, kTagBackground);

    // Read before the next line overwrites it. In the other order previousScene would hold this
    // screen's own id, and the return button would restore the wrong one.
    previousScene = Util::getCurrentScene();
    Util::setCurrentScene(scene_id::kBuyOrSettings);

    Sprite* titleBar = Util::createFrameSprite("titlebar.png");
    // The bar becomes a child of the background, so its place, one bar height below the top of the
    // visible area, is converted into the background's space. With a height of 320 and a bar of
    // 40, the point converted is y = 280.
    titleBar->setPosition(
        background->convertToNodeSpace(Vec2(visible.width / 2, visible.height - titleBar->getContentSize().height)));
    background->addChild(titleBar);
    Label* title = ScreenKit::label("其他", 18, kBlack);
    title->setPosition(titleBar->getContentSize().width / 2, titleBar->getContentSize().height / 2);
    titleBar->addChild(title, 0, kTagTitle);

    auto entry = [this](const std::string& text, eng::MenuCallback action) {
        return createBarButton(text, std::move(action));
    };
    MenuItemSprite* settings = entry("設定", [this](eng::Ref*) {
        playClick();
        showSettingLayer();
    });
    MenuItemSprite* support = entry("客服支援", [this](eng::Ref*) { showSupportPopup(); });
    MenuItemSprite* credits = entry("製作人員", [](eng::Ref*) {
        playClick();
        AppPlatform::openURL(platform::AppConfig::current().supportSite() + "/credit_cnt.html");
    });
    Menu* menu = Menu::create({settings, support, credits});
    // The background is the 568-point picture: on a 480-point screen it reaches past both edges, so the
    // screen's middle is found in its space (as the title bar's place is).
    menu->setPosition(background->convertToNodeSpace(origin + Vec2(visible.width / 2, visible.height / 2)));
    menu->alignItemsVerticallyWithPadding(10);
    background->addChild(menu);

    // The transparent modal layer goes up before the button animation starts, so a second tap
    // during the animation can't queue another popScene(). The scene id is restored and the scene
    // popped in a CallFunc after the scaling, so the animation is seen to its end. The blocker
    // isn't removed here; it leaves with the screen.
    MenuItemSprite* returnItem = Util::createFrameButton("button_return.png", [this](eng::Ref* sender) {
        playClick();
        ModalLayer* blocker = ModalLayer::create();
        blocker->setBackgroundOpacity(0);
        addChild(blocker);
        auto* button = static_cast<Node*>(sender);
        button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this]() {
                                                    Util::setCurrentScene(previousScene);
                                                    Director::getInstance()->popScene();
                                                })));
    });
    Menu* returnMenu = Menu::create({returnItem});
    // The title bar's y is already in the background's space, so it is used here without
    // conversion.
    returnMenu->setPosition(returnItem->getContentSize().width / 2 + 10, titleBar->getPositionY());
    background->addChild(returnMenu);
    return true;
}

// The caption is a child of the bar and placed in the bar's own coordinates, so it follows
// wherever the bar is put.
Sprite* OtherScene::createMenuItem(const std::string& text) {
    Sprite* bar = Util::createFrameSprite("baitobar.png");
    Label* label = ScreenKit::label(text, 16, kBlack);
    label->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
    bar->addChild(label);
    return bar;
}

// Builds the bar twice because a node can have just one parent: one copy is the normal picture,
// the other is tinted for the pressed state.
MenuItemSprite* OtherScene::createBarButton(const std::string& text, std::function<void(eng::Ref*)> action) {
    Sprite* pressed = createMenuItem(text);
    pressed->setColor(kPressedTint);
    return MenuItemSprite::create(createMenuItem(text), pressed, std::move(action));
}

// Returns the panel sized but not positioned, so the caller can centre it at once or slide it in;
// its parent is the modal layer. Null means nothing was added to the background, and callers must
// stop there. The tags set here are what the closing and message code looks up later.
Node* OtherScene::openPopup(Node* background, float heightFactor) {
    // The panel first: without it the popup does not open (its modal layer would block the screen).
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) {
        eng::log("other settings: the panel picture \"popup.png\" is missing: the popup does not open");
        return nullptr;
    }
    ModalLayer* modal = ModalLayer::create();
    background->addChild(modal, 6, kTagPopup);
    modal->setBackgroundOpacity(0);
    // Over the window, wherever the background picture reaches: the panel is then placed in window points.
    const Size win = Director::getInstance()->getWinSize();
    modal->setPosition(background->convertToNodeSpace(Vec2(win.width / 2, win.height / 2)));
    const Size frame = panel->getOriginalSize();
    // Both factors apply to the picture's original size: a 200 by 100 frame with heightFactor 1.5
    // gives a panel of 360 by 150.
    panel->setContentSize(Size(frame.width * 1.8f, frame.height * heightFactor));
    modal->addChild(panel, 1, kTagPanel);
    return panel;
}

void OtherScene::showSupportPopup() {
    playClick();
    Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    Node* panel = openPopup(background, 1.5f);
    if (!panel) return;
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    Node* modal = panel->getParent();
    // This popup appears in place, in the middle of its modal layer, without the slide the
    // settings panel uses.
    panel->setPosition(modal->getContentSize().width / 2, modal->getContentSize().height / 2);

    const std::string address = platform::AppConfig::current().supportMail();
    Label* text = ScreenKit::label("程式Bug舉報或其他聯絡請\n電郵至以下信箱。\n" + address + "\n", 15, kBlack);
    text->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    // Leaves 30 points above the text: with ph = 300 and a text 80 high, the centre is at 230 and
    // the top edge at 270.
    text->setPosition(pw / 2, ph - text->getContentSize().height / 2 - 30);
    panel->addChild(text);

    auto barItem = [this](const std::string& label, eng::MenuCallback action) {
        return createBarButton(label, std::move(action));
    };
    // The body is put together at tap time, so it carries the user name as it is then, including
    // one changed since the screen opened. The temporaries behind the c_str() calls live until the
    // snprintf statement ends. A body too long for the buffer is cut at 1023 bytes plus the
    // terminator.
    MenuItemSprite* mail = barItem("啟動郵件App", [](eng::Ref*) {
        char body[1024];
        std::snprintf(body, sizeof body, kSupportMailBody, Util::getUserID().c_str(), Util::getUserName().c_str(),
                      AppPlatform::getAppVer().c_str(), "Android");
        AppPlatform::openMail(platform::AppConfig::current().supportMail(), "關於遊戲", body, "");
    });
    MenuItemSprite* page = barItem("支援網站", [](eng::Ref*) {
        AppPlatform::openURL(platform::AppConfig::current().supportSite() + "/support_cnt.html");
    });
    // Looks the popup up again by tag and does nothing when it is no longer there.
    MenuItemSprite* close = Util::createFrameButton("button4.png", [this](eng::Ref*) {
                                                       playClick();
                                                       Node* bg = getChildByTag(kTagBackground);
                                                       Node* layer = bg ? bg->getChildByTag(kTagPopup) : nullptr;
                                                       if (!layer || !layer->getChildByTag(kTagPanel)) return;
                                                       bg->removeChild(layer, true);
                                                   });
    Menu* menu = Menu::create({mail, page, close});
    menu->setPosition(pw / 2, 1.7f * mail->getContentSize().height);
    menu->alignItemsVerticallyWithPadding(10);
    panel->addChild(menu);
}

// Lays the panel out from top to bottom, taking each row's place from the one above: title, edit
// box, hint, message, OK button, player ID. Changing one height or gap therefore shifts the rows
// below it. The two switches are placed from the bottom edge instead, so the panel's height must
// leave room between both groups.
void OtherScene::showSettingLayer() {
    Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    const Size win = Director::getInstance()->getWinSize();
    Node* panel = openPopup(background, 1.8f);
    if (!panel) return;
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    // Starts above the window and slides down to its middle: with a window 320 high and ph = 300,
    // y goes from 620 to 160.
    panel->setPosition(win.width / 2, win.height + ph);
    panel->runAction(ScreenKit::backSlide(Vec2(panel->getPositionX(), win.height / 2)));

    Label* title = Label::createWithSystemFont("暱稱", "Helvetica", 16);
    title->setTextColor(Color4B(0, 0, 0, 255));
    title->setPosition(pw / 2, ph - title->getContentSize().height - 20);
    panel->addChild(title);

    const Size boxSize(210, 30);
    eng::EditBox* box = eng::EditBox::create(boxSize, Scale9Sprite::createWithSpriteFrameName("nyuryoku.png"));
    if (!box) return;
    box->setPosition(pw / 2, title->getPositionY() - title->getContentSize().height / 2 - boxSize.height / 2 - 5);
    box->setFontSize(20);
    box->setFontColor(Color3B::BLACK);
    // The box accepts more than the ten characters the hint names; the refusal comes from
    // nicknameError() when checkInput() runs.
    box->setMaxLength(20);
    box->setReturnType(eng::EditBox::KeyboardReturnType::DONE);
    box->setInputMode(eng::EditBox::InputMode::SINGLE_LINE);
    box->setText(Util::getUserName());
    panel->addChild(box, 1, kTagNicknameBox);

    Label* hint = Label::createWithSystemFont("※10個字以內", "Helvetica", 14);
    hint->setTextColor(Color4B(255, 0, 0, 255));
    // Lines the hint's right edge up with the box's: for a box centred at 200 the right edge is
    // 305, so a hint 80 wide is centred at 265.
    hint->setPosition(box->getPositionX() + boxSize.width / 2 - hint->getContentSize().width / 2,
                      box->getPositionY() - boxSize.height / 2 - hint->getContentSize().height / 2);
    panel->addChild(hint);

    // Starts empty and is filled later through its tag. The rows below are placed once from its
    // height now, so a later text doesn't move them.
    Label* message = Label::createWithSystemFont("", "Helvetica-Bold", 14);
    message->setTextColor(Color4B(255, 0, 0, 255));
    message->setPosition(pw / 2, hint->getPositionY() - hint->getContentSize().height / 2 -
                                     message->getContentSize().height / 2 - 10);
    panel->addChild(message, 2, kTagMessage);

    MenuItemSprite* ok = Util::createFrameButton("pre_button_ok.png", [this](eng::Ref*) {
        playClick();
        checkInput();
    });
    const float okHeight = ok->getContentSize().height;
    Menu* okMenu = Menu::create({ok});
    okMenu->setPosition(pw / 2, message->getPositionY() - message->getContentSize().height / 2 - okHeight / 2 - 10);
    panel->addChild(okMenu);

    Label* playerId = Label::createWithSystemFont("玩家ID：" + Util::getUserID(), "Helvetica-Bold", 14);
    playerId->setTextColor(Color4B(0, 0, 0, 255));
    playerId->setPosition(pw / 2, okMenu->getPositionY() - okHeight / 2 - playerId->getContentSize().height / 2 - 10);
    panel->addChild(playerId, 2);

    // The picture is created just to measure it. Both switches use this one height, on or off, so
    // they stay level.
    const float s = Util::createFrameSprite("setteion.png")->getContentSize().height;
    // Captures by reference are fine because makeSwitch is called only while this function runs;
    // the tap actions passed in capture this by value. With s = 40 the switch sits at y = 40, and
    // a caption 16 high at 20 + 40 + 16 = 76.
    auto makeSwitch = [&](bool on, float x, const char* caption, eng::MenuCallback action) {
        const char* picture = on ? "setteion.png" : "setteioff.png";
        MenuItemSprite* item = Util::createFrameButton(picture, std::move(action));
        Menu* menu = Menu::create({item});
        menu->setPosition(x, s / 2 + 20);
        panel->addChild(menu);
        Label* label = Label::createWithSystemFont(caption, "Helvetica-Bold", 14);
        label->setTextColor(Color4B(0, 0, 0, 255));
        label->setPosition(x, s / 2 + menu->getPositionY() + label->getContentSize().height);
        panel->addChild(label, 2);
    };
    makeSwitch(Util::isBGM(), pw / 2 - pw / 4, "音效", [this](eng::Ref* sender) { onSoundSwitch(sender); });
    makeSwitch(Util::isPushNotification(), pw / 2 + pw / 4, "推送通知",
               [this](eng::Ref* sender) { onPushSwitch(sender); });

    MenuItemSprite* close = Util::createFrameButton("close.png", [this](eng::Ref*) { closeSettingLayer(); });
    Menu* closeMenu = Menu::create({close});
    // Centred on the panel's top right corner, so the button reaches past the panel's edges.
    closeMenu->setPosition(pw, ph);
    panel->addChild(closeMenu, 3);   // over the edit box and the labels, whatever their sizes
}

namespace {
// Replaces both the normal and the selected picture; changing just one would show the old state
// while the switch is pressed. A sender of another type is left alone.
void setSwitchPicture(eng::Ref* sender, const char* picture) {
    auto* item = dynamic_cast<MenuItemSprite*>(sender);
    if (!item) return;
    item->setNormalImage(Util::createFrameSprite(picture));
    item->setSelectedImage(Util::createFrameSprite(picture, true));
}
} // namespace

// One switch drives music and sound effects together. Only isBGM() is read to decide the
// direction, so both flags have to be written in each branch or they would drift apart.
void OtherScene::onSoundSwitch(eng::Ref* sender) {
    if (Util::isBGM()) {
        setSwitchPicture(sender, "setteioff.png");
        eng::Audio::stopBackgroundMusic();
        Util::setBGM(false);
        Util::setSE(false);
    } else {
        setSwitchPicture(sender, "setteion.png");
        const std::string current = Util::getCurrentBGM();
        // An empty name means there is no track to resume; the flags are still turned on below.
        if (!current.empty()) eng::Audio::playBackgroundMusic(current, true);
        Util::setBGM(true);
        Util::setSE(true);
    }
    // Comes after the flags are written, so the click is requested under the new setting.
    playClick();
}

// The direction comes from the stored flag, not from the picture shown, so picture and flag must
// change together in both branches.
void OtherScene::onPushSwitch(eng::Ref* sender) {
    playClick();
    if (Util::isPushNotification()) {
        setSwitchPicture(sender, "setteioff.png");
        Util::setPushNotification(false);
    } else {
        setSwitchPicture(sender, "setteion.png");
        Util::setPushNotification(true);
    }
}

// Slides the panel back out to the height it came from and then removes the whole modal layer.
void OtherScene::closeSettingLayer() {
    playClick();
    Node* background = getChildByTag(kTagBackground);
    Node* modal = background ? background->getChildByTag(kTagPopup) : nullptr;
    Node* panel = modal ? modal->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    // The popup leaves as one: its menus stop taking taps at once.
    modal->setTag(Node::INVALID_TAG);
    const Size win = Director::getInstance()->getWinSize();
    panel->runAction(eng::Sequence::create(
        ScreenKit::backSlide(Vec2(panel->getPositionX(), win.height + panel->getContentSize().height)),
        eng::CallFunc::create([modal]() { modal->removeFromParentAndCleanup(true); })));
}

// Drops the text silently when the settings popup isn't open. The support popup uses the same
// layer and panel tags but has no message label, so it is skipped too.
void OtherScene::showMessage(const std::string& text) {
    Node* background = getChildByTag(kTagBackground);
    Node* modal = background ? background->getChildByTag(kTagPopup) : nullptr;
    Node* panel = modal ? modal->getChildByTag(kTagPanel) : nullptr;
    auto* message = panel ? dynamic_cast<Label*>(panel->getChildByTag(kTagMessage)) : nullptr;
    if (message) message->setString(text);
}

// Clears the previous message first, so an old error doesn't stay beside a new attempt. The name
// is trimmed before the check, and the same trimmed text is sent: "  Ann " is checked and
// registered as "Ann". A refused name shows its reason and causes no request.
void OtherScene::checkInput() {
    Node* background = getChildByTag(kTagBackground);
    Node* modal = background ? background->getChildByTag(kTagPopup) : nullptr;
    Node* panel = modal ? modal->getChildByTag(kTagPanel) : nullptr;
    auto* message = panel ? dynamic_cast<Label*>(panel->getChildByTag(kTagMessage)) : nullptr;
    if (!message) return;
    message->setString("");
    auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(kTagNicknameBox));
    if (!box) return;
    const std::string name = Util::trim(box->getText());
    const std::string error = LoadingScene::nicknameError(name);
    if (!error.empty()) {
        message->setString(error);
        return;
    }
    registUser(name);
}

// Sends the change without storing it; the local name stays as it was until the server's answer is
// handled. The name is URL-encoded because a raw & or = would break up the form fields.
void OtherScene::registUser(const std::string& name) {
    // No owner: an accepted change must be saved even after the screen has gone.
    eng::LifelineHandle screen = _lifeline.handle();
    Util::sendRequest(platform::AppConfig::current().gameServer() + "/api/change_user.php",
                      eng::HttpRequest::Type::POST,
                      "uu=" + std::to_string(Util::getUserNo()) + "&name=" + Util::urlEncode(name), "send id",
                      [screen, self = this, name](eng::HttpClient*, eng::HttpResponse* response) {
                          // The lambda holds self as a plain pointer, which may dangle by the time
                          // the answer arrives. It is passed on together with the handle that
                          // tells whether it can still be used.
                          onChangeUserResponse(screen, self, name, response);
                      },
                      true);
}

// Runs without an instance, so it can finish after the screen is destroyed; self may be touched
// only behind the alive() check at the end. Each outcome sets answer: a failed request, "-999" for
// maintenance, "1" for an accepted name, and anything else as a server error. A null response
// changes nothing and shows nothing.
void OtherScene::onChangeUserResponse(eng::LifelineHandle screen, OtherScene* self, const std::string& name,
                                      eng::HttpResponse* response) {
    if (!response) return;
    std::string answer;
    if (!response->isSucceed()) {
        answer = "伺服器出錯";
    } else {
        const std::string body = response->getResponseDataString();
        if (body == "-999") {
            answer = "伺服器維護中";
        } else {
            eng::log("ret message => >>%s<<", eng::loggableText(body).c_str());
            if (body == "1") {
                // Done before and apart from the alive() check, so the accepted name is kept even
                // when there is no screen left to report it.
                Util::setUserName(name);
                answer = "暱稱已經變更";
            } else {
                answer = "伺服器出錯";
            }
        }
    }
    if (screen.alive()) self->showMessage(answer);
}

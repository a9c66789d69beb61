/*
 * Builds the status popup as a transparent layer over the current screen and runs its buttons.
 * init() swaps the current-scene id and has showStatusLayer() build the panel on a modal child;
 * later methods find it again through kTagModal and then kTagPanel. The sub-screen buttons go
 * through pushSubScreen(), which disables the buttons until onEnter() runs on the way back. The
 * close button restores the scene id at once, slides the panel out and then removes the layer.
 */
#include "start/SettingLayer.h"

#include <cstdio>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "start/OtherScene.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using eng::Color3B;
using eng::Color4B;
using eng::Director;
using eng::Label;
using eng::MenuItemSprite;
using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;

namespace {


void playClick() {
    Util::playSE("infl.mp3");
}

const Color4B kBlack(0, 0, 0, 255);

} // namespace

SettingLayer* SettingLayer::create() { return eng::createWith(new (std::nothrow) SettingLayer(), &SettingLayer::init); }

SettingLayer::~SettingLayer() = default;

// The picture is checked before the scene id is touched, so a popup that fails to open leaves the
// current id as it was.
bool SettingLayer::init() {
    if (!eng::LayerColor::initWithColor(Color4B(0, 0, 0, 0))) return false;
    // Without its panel the popup would be a screen-wide blocker with no close button: it does not open.
    if (!eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("popup.png")) {
        eng::log("status popup: the panel picture \"popup.png\" is missing: the popup does not open");
        return false;
    }
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Must be read before the next line overwrites the current id; onStatusCloseButton() puts this
    // value back.
    previousScene = Util::getCurrentScene();
    Util::setCurrentScene(scene_id::kStatus);
    ScreenKit::claimTouches(this, true);
    scheduleUpdate();
    showStatusLayer();
    return true;
}

void SettingLayer::update(float) {}

// Runs at the first showing too, where the panel already exists because init() built it. Once
// closing is set the buttons stay disabled, so entering again during the slide cannot make them
// tappable.
void SettingLayer::onEnter() {
    eng::LayerColor::onEnter();
    if (closing) return;
    Node* modal = getChildByTag(kTagModal);
    ScreenKit::setButtonsEnabled(modal ? modal->getChildByTag(kTagPanel) : nullptr, true);
}

void SettingLayer::disableButtons() {
    Node* modal = getChildByTag(kTagModal);
    ScreenKit::disableButtons(modal ? modal->getChildByTag(kTagPanel) : nullptr);
}

// The null test has to come before the buttons are disabled: with no scene pushed there would be
// no return, hence no onEnter() to enable them again.
void SettingLayer::pushSubScreen(eng::Scene* scene) {
    if (!scene) return;   // a screen that cannot be built is not pushed (logged): the buttons stay
    disableButtons();
    Director::getInstance()->pushScene(scene);
}

// Lays the panel out from the scale downwards. Each text line is placed from the position and
// height of the one above, so a taller label moves the lines below it. Positions of the panel's
// children are in panel coordinates, with y growing upwards from 0 to ph.
void SettingLayer::showStatusLayer() {
    const Size win = Director::getInstance()->getWinSize();
    ModalLayer* modal = ModalLayer::create();
    addChild(modal, 1, kTagModal);

    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) return;   // checked by init
    const Size frame = panel->getOriginalSize();
    // The later positions depend on this stretched size, not on the picture's own: a 150 by 200
    // picture gives a panel of 270 by 400.
    panel->setContentSize(Size(frame.width * 1.8f, frame.height * 2.0f));
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    // The panel starts above the top edge and slides to 30 below the middle of the screen. With a
    // window 568 high and a panel 400 high, y goes from 968 to 254.
    panel->setPosition(win.width * 0.5f, win.height + ph);
    modal->addChild(panel, 1, kTagPanel);
    panel->runAction(eng::Sequence::create(
        ScreenKit::backSlide(Vec2(panel->getPositionX(), win.height * 0.5f - 30)),
        eng::CallFunc::create([]() {})));

    if (eng::Scale9Sprite* titleBar = eng::Scale9Sprite::createWithSpriteFrameName("titlebar.png")) {
        const Size t = titleBar->getContentSize();
        titleBar->setPosition(pw * 0.5f, ph + t.height);
        panel->addChild(titleBar);
        Label* title = ScreenKit::label("狀態", 18, kBlack);
        title->setPosition(t.width / 2, t.height * 0.5f);
        titleBar->addChild(title);
    }

    const int level = Util::getLevel();
    // These starting values stand when the scale picture is missing: the labels then hang from the
    // panel's middle, as if from a scale of no height.
    float scaleY = ph / 2;
    float scaleHeight = 0;
    if (Sprite* scale = Sprite::create("statuskalevel.png")) {
        const Size s = scale->getContentSize();
        scaleHeight = s.height;
        // Raises the scale above the middle to leave room for the text lines. With ph 400 and a
        // picture 160 high: 200 + 40 + 23 = 263.
        scaleY = ph / 2 + s.height / 4 + 23;
        scale->setPosition(pw / 2, scaleY);
        panel->addChild(scale);
        Sprite* marker = Util::createFrameSprite("statusicon.png");
        const float mh = marker->getContentSize().height;
        // Levels count from 1 at the bottom, one marker height per step. With a marker 20 high,
        // level 3 puts its centre at 10 + 2 * 20 = 50 on the scale.
        marker->setPosition(s.width / 2, mh / 2 + static_cast<float>(level - 1) * mh);
        scale->addChild(marker);
    }

    // Shared by the four text lines, so each label must be made before the next snprintf
    // overwrites it. A text over 255 bytes is cut, not written past the end.
    char text[256];
    std::snprintf(text, sizeof text, "等級%d：%s", level, Util::getLifeLevelName(level).c_str());
    Label* levelLabel = ScreenKit::label(text, 18, kBlack);
    // Half of each height is taken off because positions are centres, which leaves a gap of 5
    // between the edges. With the scale at 263 and 160 high and a label 20 high: 263 - 80 - 10 - 5
    // = 168.
    levelLabel->setPosition(pw / 2, scaleY - scaleHeight / 2 - levelLabel->getContentSize().height / 2 - 5);
    panel->addChild(levelLabel);

    std::snprintf(text, sizeof text, "連續成功還債　%d次", Util::getRenzokuHensai());
    Label* streak = ScreenKit::label(text, 14, kBlack);
    streak->setPosition(pw / 2, levelLabel->getPositionY() - levelLabel->getContentSize().height / 2 -
                                    streak->getContentSize().height / 2 - 5);
    panel->addChild(streak);

    std::snprintf(text, sizeof text, "至今已經還了　%s元", Util::formatNumber(Util::getTotalReturnMoney()).c_str());
    Label* total = ScreenKit::label(text, 14, kBlack);
    total->setPosition(pw / 2, streak->getPositionY() - streak->getContentSize().height / 2 -
                                   total->getContentSize().height / 2 - 3);
    panel->addChild(total);

    std::snprintf(text, sizeof text, "還清債務　%d次", Util::getClearCount());
    Label* clear = ScreenKit::label(text, 14, kBlack);
    clear->setPosition(pw / 2, total->getPositionY() - total->getContentSize().height / 2 -
                                   clear->getContentSize().height / 2 - 3);
    panel->addChild(clear);

    MenuItemSprite* item = Util::createFrameButton("button_status1.png",
                                                   [this](eng::Ref* sender) { onItemListButton(sender); });
    const bool cleared = Util::isClear();
    // Until the debt is cleared the normal picture is made with the same flag as the pressed one,
    // so the button looks the same in both states; onAlbumButton() then ignores the tap.
    Sprite* albumNormal = Util::createFrameSprite("button_status3.png", !cleared);
    Sprite* albumPressed = Util::createFrameSprite("button_status3.png", true);
    // The badge goes on both pictures, otherwise it would vanish while the button is held down.
    if (cleared && Util::getUserDefaultInt(keys::kTutorial25) == 0) {
        Util::addBadge(albumNormal);
        Util::addBadge(albumPressed);
    }
    MenuItemSprite* album =
        MenuItemSprite::create(albumNormal, albumPressed, [this](eng::Ref* sender) { onAlbumButton(sender); });
    MenuItemSprite* other = Util::createFrameButton("button_status2.png", [this](eng::Ref* sender) { onOtherButton(sender); });
    eng::Menu* buttons = eng::Menu::create({item, album, other});
    buttons->alignItemsHorizontallyWithPadding(10);
    const float bh = item->getContentSize().height;
    // Keeps the row's lower edge 12 above the panel's bottom, whatever the picture's height:
    // buttons 40 high get their centre at 32.
    buttons->setPosition(pw / 2, bh * 0.5f + 12);
    panel->addChild(buttons);

    MenuItemSprite* close = Util::createFrameButton("close.png", [this](eng::Ref* sender) { onStatusCloseButton(sender); });
    eng::Menu* closeMenu = eng::Menu::create({close});
    closeMenu->setPosition(pw, ph);
    panel->addChild(closeMenu, 1);   // over the title bar and the scale, whatever their pictures' sizes
}

void SettingLayer::onItemListButton(eng::Ref*) {
    playClick();
    pushSubScreen(Screens::createScene(screen::kItemCatalogue));
}

// The album button stays in the menu before the debt is cleared, so the condition is tested here
// as well, ahead of the click sound: a locked button is silent.
void SettingLayer::onAlbumButton(eng::Ref*) {
    if (!Util::isClear()) return;
    playClick();
    pushSubScreen(Screens::createScene(screen::kAlbum));
}

void SettingLayer::onOtherButton(eng::Ref*) {
    playClick();
    pushSubScreen(Screens::createScene(screen::kOtherSettings));
}

// closing is set first so that onEnter() cannot undo the disabling, and the disabled buttons keep
// a second tap from starting another slide or pushing a screen. The scene id is already back while
// the panel is still moving.
void SettingLayer::onStatusCloseButton(eng::Ref*) {
    playClick();
    closing = true;
    disableButtons();
    Util::setCurrentScene(previousScene);
    Node* modal = getChildByTag(kTagModal);
    Node* panel = modal ? modal->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    const Size win = Director::getInstance()->getWinSize();
    // Removal waits for the end of the slide. The callback may use this layer because the panel
    // that runs the action is its own descendant; nothing may touch the layer after the removal.
    panel->runAction(eng::Sequence::create(
        ScreenKit::backSlide(Vec2(getPositionX(), win.height + getContentSize().height)),
        eng::CallFunc::create([this]() { removeFromParentAndCleanup(true); })));
}

/*
 * Builds the screen where the player picks a stake, and carries that choice to the slot machine.
 * init() hangs the pictures, both machine rows and the return button on the background, so most
 * positions are in the background's coordinates. A press runs through onStakeButton(), which
 * blocks further presses while the button animates, and then chooseStake(), which tests the clear
 * count and then the cash. A refusal ends in showPopup(); an accepted stake is stored under
 * keys::kSlotNo before the screen changes. Later steps find the blocker, popup and panel again by
 * tag, so each tag has to be looked up on the parent it was added to.
 */
#include "casino/SlotScene.h"

#include <cstdio>
#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "casino/CasinoParts.h"
#include "casino/CasinoScene.h"
#include "casino/SlotPlayScene.h"
#include "Director.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

using eng::Vec2;

// The number in a picture name is not the stake: the 50 machine uses slotdai100.png. The order
// matters, because init() fills both rows in table order and the tutorial arrow counts on 50 being
// leftmost in the lower one.
const SlotScene::Machine SlotScene::kMachines[5] = {
    {50, "slotdai100.png", 0},       {500, "slotdai1000.png", 0},     {2000, "slotdai5000.png", 0},
    {5000, "slotdai10000.png", 2},   {20000, "slotdai50000.png", 4},
};

namespace {

// Returns a pointer into the static table, so it stays valid and nobody frees it. A stake that
// matches no entry exactly gives null, which both callers check.
const SlotScene::Machine* machineOf(int stake) {
    for (const auto& machine : SlotScene::kMachines)
        if (machine.stake == stake) return &machine;
    return nullptr;
}

// Shared by the drawing in init() and the decision in chooseStake(), so the padlock and the
// refusal follow one rule. With clearsNeeded 2, one clear is still locked and two clears are open.
bool lockedByClears(const SlotScene::Machine& machine, int clears) {
    return machine.clearsNeeded > 0 && clears < machine.clearsNeeded;
}

} // namespace

eng::Scene* SlotScene::createScene() { return Util::createSceneWith(SlotScene::create(), "SlotScene"); }

SlotScene* SlotScene::create() { return eng::createWith(new (std::nothrow) SlotScene(), &SlotScene::init); }

// Fails only when the base layer does. A missing title bar, machine or banner picture just drops
// that part; the banner and the return button take their place from the title bar and are left out
// with it.
bool SlotScene::init() {
    if (!eng::LayerColor::initWithColor(eng::Color4B(255, 255, 255, 255))) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const float W = visible.width, H = visible.height;

    eng::Sprite* background = CasinoParts::addBackground(this, "slotbg.png", 150, kTagBackground, "stake choice");

    HeaderMenuLayer* header = HeaderMenuLayer::addTo(this, 4, kTagHeader);
    FooterMenuLayer::addTo(this, 3, kTagFooter);

    eng::Sprite* titleBar = Util::createFrameSprite("titlebar.png");
    if (titleBar && header) {
        // Leaves a gap of 10 between the header's lower edge and the title bar's upper edge. With
        // the header's middle at 540, heights of 40 and 30 give 540 - 20 - 10 - 15 = 495, so the
        // bar's top is at 510 and the header ends at 520.
        const float y = header->getPositionY() - header->getContentSize().height / 2 - 10 -
                        titleBar->getContentSize().height / 2;
        // The point was worked out in screen coordinates, but the bar becomes a child of the
        // background, so it has to be converted first.
        titleBar->setPosition(background->convertToNodeSpace(Vec2(W / 2, y)));
        background->addChild(titleBar, 2, kTagTitleBar);
        if (eng::Label* title = CasinoParts::label("拉霸機", 18, eng::Color3B(0, 0, 0))) {
            title->setPosition(titleBar->getContentSize().width / 2, titleBar->getContentSize().height / 2);
            titleBar->addChild(title);
        }
    }

    // Never added to the scene; it only supplies the machine size for placing the rows and the
    // arrow. Without the picture both sizes are 0 and the rows move close to the middle.
    eng::Sprite* reference = Util::createFrameSprite("slotdai1000.png");
    const float refW = reference ? reference->getContentSize().width : 0;
    const float refH = reference ? reference->getContentSize().height : 0;

    if (titleBar && Util::isSlotFeverDay()) {
        if (eng::Sprite* banner = Util::createFrameSprite("slot_fevercampaign.png")) {
            // The + 10 pushes the banner's top 10 points up under the title bar; its z-order 1
            // against the bar's 2 keeps that strip hidden.
            banner->setPosition(titleBar->getPositionX(), titleBar->getPositionY() -
                                                              titleBar->getContentSize().height / 2 -
                                                              banner->getContentSize().height / 2 + 10);
            background->addChild(banner, 1);
        }
    }

    // Read once for drawing. chooseStake() reads the count again, so the decision doesn't depend
    // on this copy.
    const int clears = Util::getClearCount();
    auto machineButton = [this, clears](const Machine& machine) -> eng::MenuItemSprite* {
        eng::Sprite* normal = Util::createFrameSprite(machine.frame);
        eng::Sprite* pressed = Util::createFrameSprite(machine.frame, true);
        if (!normal || !pressed) return nullptr;
        // A locked machine is darkened but its button stays enabled, so a press can still reach
        // chooseStake() and the popup that explains the lock.
        if (lockedByClears(machine, clears)) {
            normal->setColor(eng::Color3B(100, 100, 100));
            // The menu item shows one of the two pictures at a time, so each needs a padlock of
            // its own; a node can have just one parent.
            for (eng::Sprite* image : {normal, pressed}) {
                if (eng::Sprite* lock = Util::createFrameSprite("lock.png")) {
                    lock->setPosition(image->getContentSize().width / 2, image->getContentSize().height / 2);
                    image->addChild(lock);
                }
            }
        }
        // Copied so that the callback, which runs long after this lambda has returned, holds a
        // plain number and not a reference.
        const int stake = machine.stake;
        return eng::MenuItemSprite::create(normal, pressed,
                                           [this, stake](eng::Ref* sender) {
                                               onStakeButton(static_cast<eng::Node*>(sender), stake);
                                           });
    };
    std::vector<eng::MenuItem*> top, bottom;
    for (const Machine& machine : kMachines) {
        eng::MenuItemSprite* button = machineButton(machine);
        // Skipped before the rows are aligned, so a machine without a picture leaves no hole.
        if (!button) continue;
        (machine.stake >= 5000 ? top : bottom).push_back(button);
    }
    const bool shortScreen = H <= 480;
    eng::Menu* topRow = eng::Menu::createWithArray(top);
    topRow->alignItemsHorizontallyWithPadding(30);
    // On a tall screen the rows' middles end up refH + 10 apart, on a short one exactly refH. With
    // refH 120, H 568 gives 324 and 194, while H 480 gives 290 and 170.
    topRow->setPosition(W / 2, H / 2 + refH / 2 - (shortScreen ? 10 : 20));
    background->addChild(topRow);
    eng::Menu* bottomRow = eng::Menu::createWithArray(bottom);
    bottomRow->alignItemsHorizontallyWithPadding(10);
    bottomRow->setPosition(W / 2, H / 2 - refH / 2 - (shortScreen ? 10 : 30));
    background->addChild(bottomRow);

    if (Util::getUserDefaultInt(keys::kTutorial8) == 0) {
        if (MessageLayer* message = MessageLayer::create()) {
            message->setTutorial(keys::kTutorial8);
            // Starts above the background's upper edge, out of sight, and then drops to the middle
            // of the screen.
            message->setPosition(background->getContentSize().width / 2,
                                 background->getContentSize().height + message->getContentSize().height);
            background->addChild(message, 5);
            message->runAction(CasinoParts::dropTo(Vec2(message->getPositionX(), H / 2)));
        }
        if (eng::Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
            arrow->setRotation(180);
            // Aims at the 50 machine. In a full row of three equal pictures the left one's middle
            // lies refW + 10 from the row's middle, and 1.1 * refW equals that when refW is 100.
            arrow->setPosition(bottomRow->getPositionX() - 1.1f * refW,
                               bottomRow->getPositionY() + refH / 2 + arrow->getContentSize().height / 2);
            background->addChild(arrow, bottomRow->getLocalZOrder() + 2);
            CasinoParts::showLaterAndBlink(arrow);
        }
    }

    if (titleBar) {
        if (eng::MenuItemSprite* back = CasinoParts::frameButton("button_return.png", [this](eng::Ref* sender) {
                onReturnButton(static_cast<eng::Node*>(sender));
            })) {
            eng::Menu* menu = eng::Menu::create({back});
            menu->setPosition(back->getContentSize().width / 2 + 10, titleBar->getPositionY());
            // On the title bar's left end, so drawn above it.
            background->addChild(menu, titleBar->getLocalZOrder() + 1);
        }
    }
    return true;
}

void SlotScene::addBlocker() {
    ModalLayer* blocker = ModalLayer::create();
    if (!blocker) return;
    addChild(blocker);
    blocker->setBackgroundOpacity(0);
    // Same number as kTagPopup, which causes no mix-up because the blocker is a child of this
    // layer and the popup a child of the background.
    blocker->setTag(kTagBlocker);
}

void SlotScene::onStakeButton(eng::Node* button, int stake) {
    Util::playSE("infl.mp3");
    // Until tutorial9 is 1, the other stakes give just the sound. Leaving before addBlocker()
    // matters, since nothing on this path would take the blocker away again.
    if (stake != 50 && Util::getUserDefaultInt(keys::kTutorial9) != 1) return;
    // Has to come before the animation, or a second press during it could start a second choice.
    addBlocker();
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(),
                                            eng::CallFunc::create([this, stake]() { chooseStake(stake); })));
}

void SlotScene::chooseStake(int stake) {
    // The blocker goes first because both refusals return early, and the popup's own button must
    // then be reachable.
    removeChildByTag(kTagBlocker, true);
    const Machine* machine = machineOf(stake);
    // Tested before the cash, so a player who lacks both is told about the lock.
    if (machine && lockedByClears(*machine, Util::getClearCount())) {
        showDoNotPlayAndClose(stake);
        return;
    }
    // Cash equal to the stake is enough: 500 plays the 500 machine, 499 does not.
    if (Util::getMoney() < stake) {
        cantPlayLowMoney(stake);
        return;
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // Written and flushed before the screen change, because the stake travels through the store
    // and not as an argument.
    store->setIntegerForKey(keys::kSlotNo, stake);
    store->flush();
    Screens::replaceWithFade(screen::kSlot, 2.5f);
}

void SlotScene::onReturnButton(eng::Node* button) {
    Util::playSE("infl.mp3");
    // Not removed afterwards; it goes away with this scene when the casino scene replaces it.
    addBlocker();
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([]() {
                                                eng::Director::getInstance()->replaceScene(
                                                    Screens::createScene(screen::kCasino));
                                            })));
}

void SlotScene::showDoNotPlayAndClose(int stake) {
    const Machine* machine = machineOf(stake);
    char text[160];
    // The fixed text takes 63 bytes in UTF-8 and each number at most 11, so the 160 bytes are
    // enough.
    std::snprintf(text, sizeof text, "要玩這台\n需要還清債務至少 %d次\n(至今已還清 %d次)",
                  machine ? machine->clearsNeeded : 0, Util::getClearCount());
    showPopup(text);
}

void SlotScene::cantPlayLowMoney(int stake) {
    showPopup("現金不夠\n(1次 " + Util::formatNumber(stake) + "元)");
}

// Nests the popup under the background, the panel under the popup, and text and button under the
// panel. Moving the panel carries its contents along, and removing the popup removes everything.
void SlotScene::showPopup(const std::string& text) {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    // The panel first: without it no blocker is added, so the screen stays usable.
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) {
        eng::log("stake choice: the popup picture is missing; the popup is not shown");
        return;
    }
    ModalLayer* popup = ModalLayer::create();
    if (!popup) return;
    // Over the visible area (the background is taller than a 480-point screen), so that it blocks and
    // dims the whole screen and its panel drops to the screen's middle.
    const eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    popup->setPosition(background->convertToNodeSpace(origin + eng::Vec2(visible.width / 2, visible.height / 2)));
    background->addChild(popup, 5, kTagPopup);

    const eng::Size natural = panel->getContentSize();
    panel->setContentSize(eng::Size(natural.width * 1.5f, natural.height));
    // Parks the panel above the visible area, in the popup's coordinates, as the start of its
    // drop.
    panel->setPosition(visible.width / 2, visible.height + panel->getContentSize().height);
    popup->addChild(panel, 1, kTagPopupPanel);
    panel->runAction(CasinoParts::dropTo(Vec2(panel->getPositionX(), visible.height / 2)));

    if (eng::Label* message = CasinoParts::label(text, 16, eng::Color3B(255, 0, 0))) {
        message->setWidth(message->getContentSize().width);
        message->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
        panel->addChild(message);
    }
    // Loaded just to measure the button's height for the menu position below.
    eng::Sprite* buttonArt = Util::createFrameSprite("button4.png");
    const float buttonHeight = buttonArt ? buttonArt->getContentSize().height : 0;
    eng::MenuItemSprite* close = CasinoParts::frameButton("button4.png", [this](eng::Ref* sender) {
        static_cast<eng::MenuItem*>(sender)->setEnabled(false);   // one close per popup
        Util::playSE("infl.mp3");
        static_cast<eng::Node*>(sender)->runAction(eng::Sequence::create(
            Util::buttonScaleAction(), eng::CallFunc::create([this]() {
                // Looked up when the button animation has ended, not captured earlier, so a popup
                // that is already gone simply ends the close.
                eng::Node* bg = getChildByTag(kTagBackground);
                eng::Node* shown = bg ? bg->getChildByTag(kTagPopup) : nullptr;
                eng::Node* panelNode = shown ? shown->getChildByTag(kTagPopupPanel) : nullptr;
                if (!panelNode) return;
                // High enough to take the whole panel out of view: a popup height of 568 and a
                // panel height of 200 give 768, which leaves the panel's lower edge at 668.
                const float up = shown->getContentSize().height + panelNode->getContentSize().height;
                // The popup is removed after the slide, since removing it earlier would cut the
                // panel's movement short.
                panelNode->runAction(eng::Sequence::create(
                    CasinoParts::dropTo(Vec2(panelNode->getPositionX(), up)),
                    eng::CallFunc::create([shown]() { shown->removeFromParentAndCleanup(true); })));
            })));
    });
    if (close) {
        eng::Menu* menu = eng::Menu::create({close});
        menu->setPosition(panel->getContentSize().width / 2, buttonHeight);
        panel->addChild(menu);
    }
}

/*
 * Offers a move to a higher house level and carries it out. Each level button leads to one of two
 * popups: an open level asks for confirmation, a locked one tells how many repaid debts it needs.
 * Both popups are built by openPopup and taken away by closePopup, and the overlay's tag marks
 * that one is showing. A confirmed move is saved before any closing animation starts, and the
 * parent is told only after the popup has gone. That report normally removes the layer, so it has
 * to be the last thing done.
 */
#include "home/UpgradeLayer.h"

#include <cstdio>
#include <functional>
#include <new>
#include <vector>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/HensaiResultScene.h"
#include "home/HomeKit.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"

namespace {

const eng::Color3B kGrey(100, 100, 100);
const eng::Color3B kBlue3(0, 0, 255);

// The pattern must hold exactly one int conversion. Text beyond 63 bytes is cut off.
std::string format(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

// Shared by all layers of the process: once set, init keeps failing until it is reset.
bool g_initFails = false;

// The move: the new level, then the cash less the fee, as one save step (a kill never moves house
// without the fee paid, nor takes the fee without the move). False when the save did not take it.
bool saveMove(int level, int fee) {
    // The cash is read again inside the transaction, not taken from the popup's check. The fee is
    // widened to 64 bits before it is negated, so that the negation cannot overflow.
    SaveTransaction save;
    save.write("UPDATE user_status SET level=?", {level});
    save.write("UPDATE user_status SET money=?",
               {Util::heldSum(save.readInt("SELECT money FROM user_status"), -static_cast<int64_t>(fee))});
    return save.commit();
}

} // namespace

void UpgradeLayer::setInitFailsForTesting(bool fails) { g_initFails = fails; }

UpgradeLayer* UpgradeLayer::create() { return eng::createWith(new (std::nothrow) UpgradeLayer(), &UpgradeLayer::init); }

// Meaningful only for levels that canUpgrade can refuse. The default serves level 10, but it would
// also answer 4 for a level that is never locked.
int UpgradeLayer::clearsNeeded(int level) {
    switch (level) {
    case 7: return 1;
    case 8: return 2;
    case 9: return 3;
    default: return 4;
    }
}

bool UpgradeLayer::canUpgrade(int level) {
    // Levels outside 7 to 10 are open and must return here, before clearsNeeded would give them
    // its default of 4. With one clear, level 7 is open (1 >= 1) and level 8 is locked (1 < 2).
    if (level < 7 || level > 10) return true;
    return Util::getClearCount() >= clearsNeeded(level);
}

// From level 3, level 4 costs nothing, while level 6 with an instalment of 45,000 costs 22,500.
// Integer division drops an odd unit.
int UpgradeLayer::movingFee(int currentLevel, int target) {
    return target == currentLevel + 1 ? 0 : Util::getReturnMoneyOfMonth(target) / 2;
}

bool UpgradeLayer::init() {
    if (g_initFails || !initWithColor(eng::Color4B(0, 0, 0, 200))) return false;
    // Makes the position refer to the layer's centre, which is how the result screen places it.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    setContentSize(win);
    const float w = win.width, h = win.height;

    // Returning true claims the touch, and only a claimed touch is swallowed; together they keep
    // taps from reaching what lies below. The menus on this layer are drawn above it and so get
    // their touches first.
    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);
    scheduleUpdate();

    eng::Label* title = HomeKit::label("要搬家到下一級嗎？", 16, eng::Color4B::WHITE);
    title->setPosition(w / 2, h - h / 6);
    addChild(title);

    const int L = Util::getLevel();
    eng::Sprite* measure = Util::createFrameSprite("button_levelselect1.png");
    // The 40 stands in when the picture is missing, so the two-row layout still keeps its rows
    // apart.
    const float bh = measure ? measure->getContentSize().height : 40;
    struct Row {
        int from, to;   // levels from left to right, descending
        float y;
    };
    // The last row ends just above the current level. Level 2 gives 10-8, 7-5 and 4-3; level 5
    // gives 10-8 and 7-6; level 8 gives 10-9. At level 10 the single row runs from 10 to 11 and
    // stays empty. No row has more than three buttons for levels 1 to 6, and the tags of at most
    // three rows stay below kTagClose.
    const std::vector<Row> rows =
        L <= 3   ? std::vector<Row>{{10, 8, h / 2 + h / 6}, {7, 5, h / 2}, {4, L + 1, h / 2 - h / 6}}
        : L <= 6 ? std::vector<Row>{{10, 8, h / 2 + bh}, {7, L + 1, h / 2 - bh}}
                 : std::vector<Row>{{10, L + 1, h / 2}};
    int rowTag = kTagFirstRow;
    for (const Row& row : rows) {
        std::vector<eng::MenuItem*> buttons;
        for (int level = row.from; level >= row.to; --level) {
            eng::MenuItemSprite* button =
                Util::createFrameButton(format("button_levelselect%d.png", level), [this, level](eng::Ref*) { onLevelButton(level); });
            if (!button) continue;
            if (!canUpgrade(level)) {
                // A locked button is greyed but stays enabled, because tapping it opens the popup
                // that explains the condition. The lock hangs on the button's own image and so
                // moves with it.
                button->getNormalImage()->setColor(kGrey);
                if (eng::Sprite* lock = Util::createFrameSprite("lock.png")) {
                    const eng::Size s = button->getNormalImage()->getContentSize();
                    lock->setPosition(s.width / 2, s.height / 2);
                    button->getNormalImage()->addChild(lock);
                }
            }
            button->setTag(level);
            buttons.push_back(button);
        }
        // Skips a row without buttons, as at level 10 or when its pictures are missing; the row
        // tag is then not used up.
        if (buttons.empty()) continue;
        eng::Menu* menu = eng::Menu::createWithArray(buttons);
        menu->alignItemsHorizontallyWithPadding(20);
        menu->setPosition(w / 2, row.y);
        addChild(menu, 0, rowTag++);
    }

    eng::Menu* close = eng::Menu::create();
    if (eng::MenuItemSprite* button = Util::createFrameButton("button12.png", [this](eng::Ref*) {
            Util::playSE("infl.mp3");
            report(false);
        }))
        close->addChild(button, 0, 1);
    close->setPosition(w / 2, 100);
    addChild(close, 0, kTagClose);

    if (Util::getUserDefaultInt(keys::kTutorial21) == 0) {
        // Put off through an action so that the message is built after init has returned, not in
        // the middle of it.
        runAction(eng::Sequence::create(eng::DelayTime::create(0), eng::CallFunc::create([this] { showTutorial(); })));
    }
    return true;
}

void UpgradeLayer::update(float) {}

// Hands the outcome to the result screen when that is the parent; under another parent the layer
// removes itself and the outcome is dropped. Either way the layer may be gone on return, so
// callers must not touch its members afterwards.
void UpgradeLayer::report(bool moved) {
    auto* host = dynamic_cast<HensaiResultScene*>(getParent());
    if (host) {
        host->upgradeEnd(moved);   // removes this layer
    } else {
        removeFromParentAndCleanup(true);
    }
}

void UpgradeLayer::showTutorial() {
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    if (MessageLayer* message = MessageLayer::create()) {
        message->setTutorial(keys::kTutorial21);
        message->setPosition(v.width / 2, v.height + message->getContentSize().height);
        addChild(message, 1);
        message->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, eng::Vec2(v.width / 2, v.height / 2))));
    }
    Util::setOnlyButton(button_id::kAll);
    // Written when the step begins, not when the player finishes it.
    Util::setUserDefaultInt(keys::kTutorial21, 1);
}

void UpgradeLayer::onLevelButton(int level) {
    Util::playSE("infl.mp3");
    // One popup at a time. The overlay keeps its tag until its panel has slid out, so taps during
    // the closing are ignored as well, apart from the sound.
    if (getChildByTag(kTagOverlay)) return;
    if (canUpgrade(level)) {
        showAskPoup(level);
    } else {
        showNotUpgradePopup(level);
    }
}

// Returns null when the overlay or the panel cannot be made; nothing has been added by then, so
// callers can just stop. Otherwise the overlay owns the panel, and the pointer is good only until
// closePopup has finished.
eng::Node* UpgradeLayer::openPopup(int opacity, float widthFactor, float heightFactor) {
    ModalLayer* overlay = ModalLayer::create();
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!overlay || !panel) return nullptr;
    if (opacity >= 0) overlay->setBackgroundOpacity(opacity);
    overlay->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(overlay, 1, kTagOverlay);
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    panel->setContentSize(eng::Size(panel->getOriginalSize().width * widthFactor, panel->getOriginalSize().height * heightFactor));
    panel->setPosition(v.width / 2, v.height + panel->getContentSize().height);
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, eng::Vec2(v.width / 2, v.height / 2))));
    return panel;
}

// Does not guard against a second call, so the buttons must be disabled before it is used. `then`
// is copied into the action because it runs half a second later.
void UpgradeLayer::closePopup(eng::Node* panel, const std::function<void()>& then) {
    eng::Node* overlay = panel->getParent();
    if (!overlay) return;
    const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
    panel->runAction(eng::Sequence::create(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, out)),
                                           eng::CallFunc::create([overlay, then] {
                                               overlay->setVisible(false);
                                               // The overlay goes before `then` runs: `then` may
                                               // remove the whole layer, and from here on the
                                               // overlay's tag is free for the next popup.
                                               overlay->removeFromParentAndCleanup(true);
                                               if (then) then();
                                           })));
}

void UpgradeLayer::showAskPoup(int level) {
    // Opacity 0 adds no dimming to that of the layer itself.
    eng::Node* panel = openPopup(0, 1.5f, 1.2f);
    if (!panel) return;
    const eng::Size p = panel->getContentSize();
    const int fee = movingFee(Util::getLevel(), level);
    // The last instalment cannot exceed what is still owed: with an instalment of 50,000 and a
    // debt of 30,000 the popup shows 30,000.
    const int nextDue = std::min(Util::getReturnMoneyOfMonth(level), Util::getSyakin());

    char text[256];
    std::snprintf(text, sizeof(text), "要搬家到\n等級：%d\n[%s]嗎？\n(會提升生活質量)", level,
                  Util::getLifeLevelName(level).c_str());
    eng::Label* heading = HomeKit::label(text, 16, eng::Color4B::BLACK);
    // Works on the finished text: the level's name stands between the brackets and turns blue.
    ScreenKit::colourBracketed(heading, kBlue3);
    const float headH = heading->getContentSize().height;
    heading->setPosition(p.width / 2, p.height - 10 - headH / 2);
    panel->addChild(heading);

    // Here y is the upper edge of the line, not its centre. The amount ends 10 from the panel's
    // right edge whatever its length. The caption label is returned so that the next line can be
    // hung below it.
    auto line = [&](const std::string& caption, const std::string& amount, float y) {
        eng::Label* left = HomeKit::label(caption, 14, eng::Color4B::BLACK);
        left->setPosition(p.width / 4, y - left->getContentSize().height / 2);
        panel->addChild(left);
        eng::Label* right = HomeKit::label(amount, 14, eng::Color4B(0, 0, 255, 255));
        right->setPosition(p.width - 10 - right->getContentSize().width / 2, left->getPositionY());
        panel->addChild(right);
        return left;
    };
    eng::Label* feeLine = line("搬家費 : ", Util::formatNumber(fee) + "元", heading->getPositionY() - headH / 2 - 20);
    eng::Label* dueLine = line("下次還款額 : ", Util::formatNumber(nextDue) + "元",
                               feeLine->getPositionY() - feeLine->getContentSize().height / 2 - 5);
    // Empty at first; the yes button finds it by its tag and writes the reason for a refusal into
    // it.
    eng::Label* message = HomeKit::label("", 16, eng::Color4B(255, 0, 0, 255));
    message->setPosition(p.width / 2, dueLine->getPositionY() - dueLine->getContentSize().height / 2 - 10);
    panel->addChild(message, 0, kTagMessage);

    eng::Menu* menu = eng::Menu::create();
    // Made without a callback, because the callbacks capture the menu and the button itself, which
    // must exist first.
    eng::MenuItemSprite* yes = Util::createFrameButton("button1.png", nullptr);
    eng::MenuItemSprite* no = Util::createFrameButton("button2.png", nullptr);
    // Yes (once the cash covers the fee) and no each end the popup: the first of them disables both, so
    // that a yes tapped while no's popup leaves cannot move house behind the offer's back.
    if (yes) {
        yes->setCallback([this, menu, yes, level, fee](eng::Ref*) {
            Util::playSE("infl.mp3");
            eng::Node* overlay = getChildByTag(kTagOverlay);
            eng::Node* shown = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
            auto* note = shown ? shown->getChildByTag<eng::Label>(kTagMessage) : nullptr;
            if (!note) return;
            // Cash equal to the fee is enough. On a refusal the menu stays enabled, so the popup
            // remains open for another try or for no.
            if (Util::getMoney() < fee) {
                note->setString("現金不夠");
                return;
            }
            if (!saveMove(level, fee)) {
                note->setString("存檔失敗，沒有搬家");
                return;
            }
            // Reached only after the save has succeeded. Disabling the menu here keeps a second
            // tap from charging the fee again while the animations run.
            menu->setEnabled(false);
            yes->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this, shown] {
                closePopup(shown, [this] { report(true); });
            })));
        });
        menu->addChild(yes, 0, 1);
    }
    if (no) {
        no->setCallback([this, menu, no, panel](eng::Ref*) {
            Util::playSE("infl.mp3");
            menu->setEnabled(false);
            no->runAction(eng::Sequence::create(Util::buttonScaleAction(),
                                                eng::CallFunc::create([this, panel] { closePopup(panel, nullptr); })));
        });
        menu->addChild(no, 0, 2);
    }
    menu->alignItemsHorizontallyWithPadding(10);
    menu->setPosition(p.width / 2, 30);
    panel->addChild(menu, 0, kTagPopupButtons);
}

void UpgradeLayer::showNotUpgradePopup(int level) {
    // The -1 keeps the overlay's own default opacity, unlike the confirmation popup.
    eng::Node* panel = openPopup(-1, 1.6f, 1.0f);
    if (!panel) return;
    const eng::Size p = panel->getContentSize();
    char text[256];
    std::snprintf(text, sizeof(text), "要搬家到\n[%s]\n需要至少還清%d次債務。\n(至今已經還清 %d次)",
                  Util::getLifeLevelName(level).c_str(), clearsNeeded(level), Util::getClearCount());
    eng::Label* label = HomeKit::label(text, 16, eng::Color4B(255, 0, 0, 255));
    ScreenKit::colourBracketed(label, kBlue3);
    label->setPosition(p.width / 2, p.height / 2);
    panel->addChild(label);
    eng::Menu* menu = eng::Menu::create();
    eng::MenuItemSprite* ok = Util::createFrameButton("button4.png", nullptr);
    if (ok) {
        ok->setCallback([this, ok, panel](eng::Ref*) {
            Util::playSE("infl.mp3");
            // Stops a second tap from starting another closing while the panel slides out.
            ok->setEnabled(false);
            closePopup(panel, nullptr);
        });
        menu->addChild(ok, 0, 1);
    }
    eng::Sprite* measure = Util::createFrameSprite("button4.png");
    menu->setPosition(p.width / 2, measure ? measure->getContentSize().height : 40);
    panel->addChild(menu, 0, kTagPopupButtons);
}

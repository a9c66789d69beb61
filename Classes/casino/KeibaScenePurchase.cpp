// KeibaScene: the ticket count, the purchase confirmation with the race items, and the purchase.
#include "casino/KeibaScene.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "casino/KeibaParts.h"
#include "casino/KeibaRaceScene.h"
#include "casino/KeibaSceneInternal.h"
#include "core/HorseData.h"
#include "core/ItemData.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Scale9Sprite;
using eng::Size;
using eng::Sprite;
using namespace keiba_scene;

namespace {

// Takes the player from choosing a number of tickets to the start of the race. A typed count is
// checked and stored in ticketCount, which the confirmation popup multiplies by ticketPrice and
// shows beside the horse picked through selectedWaku. There the player may mark a race item, kept
// through Util as the current use item, and then buys or backs out. Buying saves the payment first
// and builds the race scene only after that save has succeeded. Popups and their parts are found
// again by tag instead of through members, so the tags tie the building methods to the button
// handlers.
constexpr int kRaceItems[] = {4, 101, 102, 103};

} // namespace

// ---- ticket count ----------------------------------------------------------------------------------

std::string KeibaScene::ticketCountError(const std::string& typed, int maxCount, int& count, std::string& shown) {
    const char* const askNumber = "請輸入數值";
    if (typed.empty()) return askNumber;
    const std::string text = Util::trim(typed);
    if (text.empty()) return askNumber;
    // Only digits count: a blank or tab between digits ("1 2") would buy one number and show another.
    for (char c : text) {
        if (c < '0' || c > '9') return askNumber;
    }
    // At most five digits get past this line, so the largest n is 99999 and neither the sum below
    // nor the cast to int can overflow, whatever maxCount is.
    if (Util::strlen_utf8(text.c_str()) >= 6) return "數值過大";
    long long n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    if (n < 1) return askNumber;
    if (n > maxCount) return "超過了最大購買數";
    count = static_cast<int>(n);
    shown = text;
    return "";
}

// Builds the count popup on the background. The error line and the edit box carry tags because
// applyTicketCountInput looks both up in the panel and does nothing further if either is absent.
void KeibaScene::showSheetInput() {
    Node* bg = background();
    if (!bg) return;
    const Size visible = visibleSize();
    Scale9Sprite* panel = KeibaParts::popup(bg, 27, kTagPopup, 1.5f, 1.0f, false);
    if (!panel) return;
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    panel->setPosition(visible.width / 2, visible.height - ph);

    char text[128];
    // snprintf cuts the text to the buffer, terminator included, so a longer text would lose its
    // end and not run past it.
    std::snprintf(text, sizeof text, "可以購買馬卷\n(1張%d元  最多%d張)", ticketPrice, maxTicketCount);
    Label* prompt = textLabel(text, 16, KeibaParts::kBlack);
    prompt->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    prompt->setPosition(pw / 2, ph - prompt->getContentSize().height - 10);
    panel->addChild(prompt);

    Label* error = Label::createWithSystemFont("", "Helvetica-Bold", 14);
    error->setTextColor(KeibaParts::kRed);
    error->setPosition(pw / 2, prompt->getPositionY() - prompt->getContentSize().height / 2 -
                                   error->getContentSize().height / 2 - 12);
    panel->addChild(error, 1, kTagErrorLine);

    const Size boxSize(100, 30);
    Label* unitLabel = nullptr;
    eng::EditBox* box = eng::EditBox::create(boxSize, Scale9Sprite::createWithSpriteFrameName("nyuryoku.png"));
    if (box) {
        box->setPosition(pw / 2, ph / 2 - 10);
        box->setFontSize(15);
        box->setFontColor(eng::Color3B::BLACK);
        // Three characters limit what can be typed to 999. The bound by maxTicketCount is checked
        // later, when the OK button is pressed.
        box->setMaxLength(3);
        box->setInputMode(eng::EditBox::InputMode::NUMERIC);
        box->setReturnType(eng::EditBox::KeyboardReturnType::DONE);
        box->setDelegate(this);
        box->setText(format("%d", ticketCount));
        panel->addChild(box, 7, kTagEditBox);
        unitLabel = textLabel("張", 16, KeibaParts::kBlue);
        unitLabel->setPosition(box->getPositionX() + boxSize.width / 2 + unitLabel->getContentSize().width, box->getPositionY());
        panel->addChild(unitLabel);
    }

    std::vector<eng::MenuItem*> items;
    if (MenuItemSprite* ok = frameButton("button3.png", [this](eng::Ref*) { applyTicketCountInput(); })) items.push_back(ok);
    if (MenuItemSprite* close = frameButton("button4.png", [this](eng::Ref*) { cancelTicketCountInput(); })) {
        items.push_back(close);
    }
    Menu* menu = Menu::createWithArray(items);
    menu->alignItemsHorizontallyWithPadding(5);
    menu->setPosition(pw / 2, frameHeight("button4.png") + 15);
    panel->addChild(menu);
    if (box && KeibaParts::crowds(error, box)) {
        // The error line would reach into the edit box: the buttons move down to 10 points above the
        // panel's foot, and the error line and the box share the room between the prompt and them
        // evenly, the unit beside the box.
        const float buttonHeight = frameHeight("button4.png");
        // The menu is placed by its centre, hence the half height: with buttons 40 high the centre
        // is at 30 and their top at 50, which is the buttonsTop used as the lower bound for the
        // spreading.
        menu->setPositionY(10 + buttonHeight / 2);
        const float buttonsTop = 10 + buttonHeight;
        // Measured before spreadBetween moves the box. The unit label is not in the spread list,
        // so it has to be put back beside the box afterwards.
        const float unitOffset = unitLabel ? unitLabel->getPositionY() - box->getPositionY() : 0;
        KeibaParts::spreadBetween(prompt->getBoundingBox().getMinY(), buttonsTop, {error, box});
        if (unitLabel) unitLabel->setPositionY(box->getPositionY() + unitOffset);
    }
    if (box) box->openKeyboard();
}

// Validates what is in the box. A refused count leaves the popup open with the reason on the error
// line; an accepted one updates the labels on the background and fades the popup out.
void KeibaScene::applyTicketCountInput() {
    Util::playSE("infl.mp3");
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    auto* error = panel ? dynamic_cast<Label*>(panel->getChildByTag(kTagErrorLine)) : nullptr;
    auto* box = panel ? dynamic_cast<eng::EditBox*>(panel->getChildByTag(kTagEditBox)) : nullptr;
    if (!error || !box) return;
    // Clears the message of an earlier try, so that a corrected input does not leave the old error
    // standing.
    error->setString("");
    int n = 0;
    std::string shown;
    const std::string message = ticketCountError(box->getText(), maxTicketCount, n, shown);
    if (!message.empty()) {
        error->setString(message);
        return;
    }
    ticketCount = n;
    // Until tutorial 5 is marked done, no count but kTutorialTickets closes the popup.
    if (Util::getUserDefaultInt(keys::kTutorial5) == 0 && n != kTutorialTickets) {
        error->setString("輸入100試試看");
        return;
    }
    if (auto* count = dynamic_cast<Label*>(bg->getChildByTag(kTagCountLabel))) count->setString(shown);
    if (auto* total = dynamic_cast<Label*>(bg->getChildByTag(kTagTotalLabel))) {
        // Widened before the multiplication, so the product is formed in 64 bits and not in int.
        total->setString(formatMoney("合計 %s元", static_cast<long long>(n) * ticketPrice));
    }
    box->closeKeyboard();
    disableMenus(panel);
    // The popup stays a child of the background for the half second of the fade. Without its tag,
    // a lookup of kTagPopup no longer finds it, so a repeated call or a new popup does not get
    // mixed up with the one going away.
    popup->setTag(Node::INVALID_TAG);
    popup->runAction(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::CallFunc::create([this, popup]() {
        popup->removeFromParentAndCleanup(true);
        closeTicketCountPopup();
    })));
}

// Runs after the fade of an accepted count; cancelling does not come through here. The popup just
// closed has already lost its tag, so the removal concerns another one that may still carry it.
void KeibaScene::closeTicketCountPopup() {
    Node* bg = background();
    if (!bg) return;
    KeibaParts::removeTagged(bg, kTagPopup);
    if (Util::getUserDefaultInt(keys::kTutorial6) == 0) startTutorialSix();
}

// Points the player at the buy button. The background is used without a null check, so callers
// must have made sure of it, as closeTicketCountPopup does.
void KeibaScene::startTutorialSix() {
    Node* bg = background();
    KeibaParts::removeTagged(bg, kTagPointer);
    slideInTutorial(bg, keys::kTutorial6, 27, 0);
    if (bg->getChildByTag(kTagTicketField)) {
        if (Node* buy = bg->getChildByTag(kTagBuyMenu)) {
            if (Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
                arrow->setRotation(-90);
                arrow->setPosition(visibleSize().width / 2 + arrow->getContentSize().width + 20, buy->getPositionY());
                addBlinkingPointer(bg, arrow, 8);
            }
        }
        // Of these three inputs only buying stays open, so the player can't change the horse
        // carousel or the count while this step of the tutorial is waiting for the purchase.
        carouselEnabled = false;
        ticketInputEnabled = false;
        buyEnabled = true;
    }
}

void KeibaScene::cancelTicketCountInput() {
    Util::playSE("infl.mp3");
    // During tutorial 5 the cancel button plays its sound and nothing else, so the player has to
    // enter the count to go on.
    if (Util::getUserDefaultInt(keys::kTutorial5) == 0) return;
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    if (!popup) return;
    disableMenus(popup->getChildByTag(kTagPanel));
    popup->setTag(Node::INVALID_TAG);
    popup->runAction(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::RemoveSelf::create()));
}

// ---- purchase confirmation -------------------------------------------------------------------------

HorseData* KeibaScene::selectedHorse() const {
    if (selectedWaku < 1 || selectedWaku > static_cast<int>(lineUp.size())) return nullptr;
    return lineUp[selectedWaku - 1];
}

// Builds the purchase popup on the scene itself under kTagBlocker, not on the background like the
// count popup. showOdds, toggleRaceItem and purchaseTickets look for it there.
void KeibaScene::showBuyConfirm() {
    Node* bg = background();
    HorseData* horse = selectedHorse();
    if (!bg || !horse) return;
    const Size visible = visibleSize();
    const float W = visible.width;
    const float H = visible.height;
    Scale9Sprite* panel = KeibaParts::popup(this, 27, kTagBlocker, 1.5f, 1.7f, false);
    if (!panel) return;

    Label* heading = textLabel("要使用的道具", 16, KeibaParts::kBlack);
    panel->addChild(heading);
    // A lambda because the heading hangs from the panel's top edge and must be placed again if the
    // panel is made lower further down.
    auto placeHeading = [&]() {
        heading->setPosition(panel->getContentSize().width / 2,
                             panel->getContentSize().height - heading->getContentSize().height - 10);
    };
    placeHeading();

    if (Util::getUserDefaultInt(keys::kTutorial7) == 1 && Util::getUserDefaultInt(keys::kTutorial22) == 0) {
        slideInTutorial(this, keys::kTutorial22, 28, 0.75f);
        if (Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
            arrow->setRotation(180);
            arrow->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height);
            addBlinkingPointer(panel, arrow, 0);
        }
        // One item 103 is handed out a single time, with the kTutorial23 flag as the record of it.
        // This comes before the loop below reads the stock, so the gift can already get its button
        // in this popup.
        if (Util::getUserDefaultInt(keys::kTutorial23) == 0) {
            addStock(103, 1);
            Util::setUserDefaultInt(keys::kTutorial23, 1);
        }
    }

    std::vector<eng::MenuItem*> itemButtons;
    // The tag follows the position in kRaceItems, not the number of buttons made: with 4 and 102
    // in stock the tags are kTagItemButton4 and kTagItemButton4 + 2. toggleRaceItem relies on this
    // to find a button from its item number.
    for (int i = 0; i < 4; ++i) {
        const int item = kRaceItems[i];
        if (Util::getUserItemNum(item) <= 0) continue;
        if (MenuItemSprite* button = frameButton(format("icon_item%02d.png", item),
                                                 [this, item](eng::Ref*) { toggleRaceItem(item); })) {
            button->setTag(kTagItemButton4 + i);
            itemButtons.push_back(button);
        }
    }
    // Without an item row the panel needs less height: 260 becomes 200. This has to happen before
    // pw and ph are read, since the positions below are worked out from them.
    if (itemButtons.empty()) {
        panel->setContentSize(Size(panel->getContentSize().width, panel->getContentSize().height / 1.3f));
        placeHeading();
    }
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    // Starts with its centre a full panel height above the screen, so that it is out of sight
    // until dropIn brings it to the middle.
    panel->setPosition(W / 2, H + ph);
    panel->runAction(dropIn(W / 2, H / 2));

    const float I = frameHeight("icon_item101.png");
    // Nodes are placed by their centres, so half of each height is taken off along with a gap of
    // 20. The value is needed even without item buttons, because the description box hangs from
    // it.
    const float menuY = heading->getPositionY() - heading->getContentSize().height / 2 - I / 2 - 20;
    if (!itemButtons.empty()) {
        Menu* menu = Menu::createWithArray(itemButtons);
        menu->alignItemsHorizontallyWithPadding(5);
        menu->setPosition(pw / 2, menuY);
        panel->addChild(menu, 0, kTagItemMenu);
    }
    Label* name = textLabel("[" + horse->getName() + "]", 16, KeibaParts::kBlue);
    name->setPosition(20 + name->getContentSize().width / 2, ph / 2 - 20);
    Sprite* box = Util::createFrameSprite("item_setumei.png");
    // An empty sprite stands in when the frame is not found, so the hint still has a parent and
    // the layout below a node to measure.
    if (!box) box = Sprite::create();
    box->setPosition(pw / 2, menuY - I / 2 - box->getContentSize().height / 2 - 5);
    panel->addChild(box, 0, kTagItemBox);
    Label* hint = textLabel(itemButtons.empty() ? "沒有可以\n使用的道具。" : "請點擊想要\n使用的道具。", 14, KeibaParts::kRed);
    hint->setPosition(box->getContentSize().width / 2, box->getContentSize().height / 2);
    box->addChild(hint, 0, kTagHint);

    panel->addChild(name);
    Label* odds = textLabel(oddsText(horse->getRate()), 16, KeibaParts::kBlue);
    odds->setPosition(pw * 3 / 4, name->getPositionY());
    panel->addChild(odds, 0, kTagOddsLine);

    char line[128];
    const long long total = static_cast<long long>(ticketPrice) * ticketCount;
    // The product is held in 64 bits, but formatNumber is given an int here, so a larger sum is
    // shown as INT_MAX instead of wrapping round.
    std::snprintf(line, sizeof line, "%d張 %s元", ticketCount,
                  Util::formatNumber(static_cast<int>(std::min<long long>(total, INT_MAX))).c_str());
    Label* sum = textLabel(line, 16, KeibaParts::kBlue);
    sum->setPosition(pw / 2, name->getPositionY() - name->getContentSize().height / 2 - sum->getContentSize().height / 2 - 5);
    panel->addChild(sum);
    Label* question = textLabel("要購買馬卷嗎？", 16, KeibaParts::kBlack);
    question->setPosition(pw / 2, ph / 4.5f);
    panel->addChild(question);

    std::vector<eng::MenuItem*> answers;
    if (MenuItemSprite* yes = frameButton("button1.png", [this](eng::Ref*) { purchaseTickets(); })) answers.push_back(yes);
    if (MenuItemSprite* no = frameButton("button2.png", [this](eng::Ref*) { cancelBuyConfirm(); })) answers.push_back(no);
    Menu* menu = Menu::createWithArray(answers);
    menu->alignItemsHorizontallyWithPadding(20);
    menu->setPosition(pw / 2, frameHeight("button4.png"));
    panel->addChild(menu);

    // Where the fixed offsets let the texts touch (the box on the name line, the count on the question,
    // the question on the buttons), the name line, the count and the question share the room between
    // the box and the buttons evenly; in the lower panel without item buttons the box joins them.
    const float buttonsTop = menu->getPositionY() + (answers.empty() ? 0 : answers[0]->getContentSize().height / 2);
    if (KeibaParts::crowds(box, name) || KeibaParts::crowds(name, sum) || KeibaParts::crowds(sum, question) ||
        question->getBoundingBox().getMinY() - buttonsTop < 2) {
        std::vector<Node*> column = {name, sum, question};
        float top = box->getBoundingBox().getMinY();
        // The column is listed from top to bottom, so the box goes in front. Its upper bound then
        // becomes the foot of the heading, as the box itself is now one of the nodes being moved.
        if (itemButtons.empty()) {
            column.insert(column.begin(), box);
            top = heading->getBoundingBox().getMinY();
        }
        KeibaParts::spreadBetween(top, buttonsTop, column);
        // The odds share a line with the name but are not in the column, so they have to follow
        // the name's new height.
        odds->setPositionY(name->getPositionY());
    }
}

// Redraws the odds line for the given item. Only kDoubleOddsItem changes it: a rate of 3.5 is
// shown as 7 in red. Any other value, 0 included, brings back the plain rate in blue. The horse's
// own rate is not altered.
void KeibaScene::showOdds(int item) {
    Node* popup = getChildByTag(kTagBlocker);
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    auto* odds = panel ? dynamic_cast<Label*>(panel->getChildByTag(kTagOddsLine)) : nullptr;
    HorseData* horse = selectedHorse();
    if (!odds || !horse) return;
    const bool doubled = item == KeibaParts::kDoubleOddsItem;
    odds->setString(oddsText(doubled ? horse->getRate() * 2 : horse->getRate()));
    odds->setTextColor(doubled ? KeibaParts::kRed : KeibaParts::kBlue);
}

// Works as a switch with one choice at a time: tapping the chosen item clears the choice, tapping
// another one replaces it.
void KeibaScene::toggleRaceItem(int item) {
    Util::playSE("infl.mp3");
    Node* popup = getChildByTag(kTagBlocker);
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    Node* menu = panel->getChildByTag(kTagItemMenu);
    if (menu) {
        for (Node* button : menu->getChildren()) {
            // A button may be stopped in mid-jump, so its height is set back to the row's line.
            // The jump started below takes the button's current position as its target and would
            // otherwise settle at the wrong height.
            button->stopAllActions();
            button->setPositionY(0);
        }
    }
    Node* box = panel->getChildByTag(kTagItemBox);
    if (box) box->removeAllChildrenWithCleanup(true);
    ItemData* data = Util::getItemData(item);
    const Size b = box ? box->getContentSize() : Size();
    if (Util::getCurrentUseItemNo() == item) {
        Util::setCurrentUseItemNo(0);
        if (box) {
            Label* hint = textLabel("請點擊想要\n使用的道具。", 14, KeibaParts::kRed);
            hint->setPosition(b.width / 2, b.height / 2);
            box->addChild(hint, 0, kTagHint);
        }
        if (item == KeibaParts::kDoubleOddsItem) showOdds(0);
    } else {
        Util::setCurrentUseItemNo(item);
        // Turns the item number back into the index used for the button tag: 102 is found at index
        // 2.
        const int index = static_cast<int>(std::find(std::begin(kRaceItems), std::end(kRaceItems), item) - std::begin(kRaceItems));
        if (Node* button = menu ? menu->getChildByTag(kTagItemButton4 + index) : nullptr) {
            button->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::JumpTo::create(2.0f, button->getPosition(), 10, 5), eng::DelayTime::create(1.0f))));
        }
        if (box && data) {
            Label* name = textLabel(data->getName(), 16, KeibaParts::kRed);
            name->setPosition(b.width / 2, b.height - name->getContentSize().height / 2 - 5);
            box->addChild(name);
            Label* detail = textLabel(data->getDetail(), 15, KeibaParts::kBlack);
            detail->setHorizontalAlignment(eng::TextHAlignment::CENTER);
            // Under the name, however tall the font draws the two.
            const float underName = name->getPositionY() - name->getContentSize().height / 2 - 2 - detail->getContentSize().height / 2;
            // The lower of two places is taken. In a box 100 high with a name 20 high, the name's
            // centre is at 85; a detail 40 high could sit at 53 but stays at 40, while one 80 high
            // is pushed down to 33.
            detail->setPosition(b.width / 2, std::min(b.height / 2 - 10, underName));
            box->addChild(detail);
        } else if (!data) {
            eng::log("keiba: item %d has no record; its texts are left out", item);
        }
        // Called for whichever item was chosen, so that switching from the double-odds item to
        // another one also takes the doubled odds off the line.
        showOdds(item);
    }
    // Pairs with getItemData above. Both branches run down to this line, and an early return added
    // between them would skip the release.
    if (data) data->release();
}

namespace {

// The purchase: the tickets paid from the cash, the week's outing, the race's stored line-up gone, as one
// save step; the stake stays open until the race has settled, so that a race a kill cuts short gives
// it back at the next start (OpenStake). False when the save did not take it or the cash is short.
bool saveTicketPurchase(int raceNo, int total) {
    SaveTransaction save;
    // The cash is read again inside the transaction, so the amount checked is the one the update
    // below is computed from, not the figure the caller looked at.
    const int cash = save.readInt("SELECT money FROM user_status");
    if (!save.ok() || cash < total) return false;
    save.write("UPDATE user_status SET money=?", {cash - total});
    // Handed the same transaction, so the outing is part of this save step and not a save of its
    // own.
    Util::doAction(save);
    save.write("DELETE FROM run_horse WHERE race_no=?", {raceNo});
    OpenStake::open(save, total, true);
    return save.commit();
}

} // namespace

// Pays for the tickets and then lets the race begin. The chosen item is cleared on both failing
// paths but left set on success.
void KeibaScene::purchaseTickets() {
    Util::playSE("infl.mp3");
    Node* popup = getChildByTag(kTagBlocker);
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    const long long total = static_cast<long long>(ticketPrice) * ticketCount;
    const int cash = Util::getMoney();
    if (cash < total) {
        // The cash may have changed since the buy button looked at it: no race without the tickets paid.
        Util::setCurrentUseItemNo(0);
        popup->removeFromParentAndCleanup(true);
        showCannotBuy();
        return;
    }
    // Takes the yes and no buttons away before saving, so the purchase can't be triggered again
    // from this popup while a message is shown.
    panel->removeAllChildrenWithCleanup(true);
    // The cast loses nothing: total is no larger than cash here, and cash is an int.
    if (!saveTicketPurchase(raceNo, static_cast<int>(total))) {
        eng::log("keiba: the ticket purchase could not be saved; nothing was paid");
        Util::setCurrentUseItemNo(0);
        Label* message = textLabel("存檔失敗，\n沒有購買馬卷。", 14, KeibaParts::kBlack);
        message->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
        panel->addChild(message);
        popup->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::RemoveSelf::create()));
        return;
    }
    Label* message = textLabel("下場比賽馬上開始。", 14, KeibaParts::kBlue);
    message->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(message);
    // Stops the scene's per-frame update for the three seconds until the race. The popup is left
    // up with its message during that time.
    unscheduleUpdate();
    runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::CallFunc::create([this]() { startRace(); })));
}

void KeibaScene::startRace() {
    eng::Scene* race = KeibaRaceScene::createScene(raceNo, selectedWaku, ticketCount, lineUp);
    // The race scene is created from lineUp first; releasing it earlier would leave nothing valid
    // to hand over.
    releaseLineUp();
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(2.5f, race));
}

void KeibaScene::cancelBuyConfirm() {
    Util::playSE("infl.mp3");
    // The item choice is kept outside the popup, so it must be cleared here. Otherwise a reopened
    // popup would show plain odds and no jumping button while an item was still chosen.
    Util::setCurrentUseItemNo(0);
    closePopupOn(this, nullptr);
}

void KeibaScene::showCannotBuy() {
    if (!background()) return;
    // The tutorial race asks for exactly 100 tickets; a player who cannot pay them is told so and let go.
    std::string text = "現金不夠。";
    if (Util::getUserDefaultInt(keys::kTutorial5) == 0) {
        text += formatMoney("\n教學比賽需要%s元。\n存夠了錢再來挑戰吧！", static_cast<long long>(kTutorialTickets) * ticketPrice);
        // Lifts the restriction on which buttons may be used, so the player can leave the
        // tutorial. The pointer is taken off only when the notice calls back.
        Util::setOnlyButton(button_id::kAll);
        showNotice(text, [this]() {
            KeibaParts::removeTagged(background(), kTagPointer);
        });
        return;
    }
    showNotice(text, nullptr);
}

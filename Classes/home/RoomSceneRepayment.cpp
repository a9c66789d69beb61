// RoomScene: the repayment day: the collector, the three repayment dialogs, the give-up and the payment.
#include "home/RoomScene.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Director.h"
#include "EditBox.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/HensaiRecord.h"
#include "home/HomeKit.h"
#include "home/RoomSceneInternal.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

using namespace room_scene;

namespace {

const eng::Color4B kBlue(0, 0, 255, 255);

const char* const kCollectorOpening = "喂！大叔！\n還記得今天\n是什麼日子嗎？";

// The amount dialog's error line 15 under the edit box, unless its lines would then reach into the pay
// button: it is then centred between the box and the button.
void placeAmountError(eng::Node* error, const eng::Node* edit, const eng::Node* pay) {
    if (!error || !edit || !pay || !pay->getParent()) return;
    const float boxBottom = edit->getPositionY() - edit->getContentSize().height / 2;
    // The button's position is relative to its menu, so the menu's own height on the panel is
    // added to compare it with the edit box.
    const float buttonTop = pay->getParent()->getPositionY() + pay->getPositionY() + pay->getContentSize().height / 2;
    const float h = error->getContentSize().height;
    float y = boxBottom - 15 - h / 2;
    // With the box's bottom at 85 and the button's top at 50, a text 14 high is centred at 63 and
    // ends at 56, which is clear of the button. One 20 high would end at 50, below the limit of
    // 52, and is centred at 67.5 instead.
    if (y - h / 2 < buttonTop + 2) y = (boxBottom + buttonTop) / 2;
    error->setPositionY(y);
}

// The collector's picture and line of the shortage dialog, by the borrowing tries left.
struct Collector {
    // Both point at string literals, so the struct can be copied and returned freely.
    const char* picture;
    const char* line;
};

// The collector changes with each try spent, from 4 down to 0. Any other count, such as 5, takes
// the default picture and line.
Collector collectorForTries(int tries) {
    switch (tries) {
    case 4: return {"hensai1.png", "你都在幹什麼。\n開什麼玩笑？"};
    case 3: return {"hensai2.png", "喔…\n膽子倒是挺大的。"};
    case 2: return {"hensai3.png", "喂！\n快點給我適可而止！！"};
    case 1: return {"hensai4.png", "草泥馬！\n給老子小心一點！！"};
    case 0: return {"hensai5.png", "禿頭！\n小心我們把你幹掉！"};
    default: return {"hensai_start.png", "你這混蛋！\n在小看我們啊！"};
    }
}

} // namespace

// =================================================================================================
// The repayment day
// =================================================================================================

void RoomScene::startHensaiScene(float) {
    eng::Node* room = background();
    // Without the background nothing is queued and the state stays as it was.
    if (!room) return;
    const int level = Util::getLevel();
    const int art = artLevel(level);
    eng::Node* father = room->getChildByTag(kTagFather);
    // Read before the father is removed, because the seat below is placed where he was.
    const eng::Vec2 seat = father ? father->getPosition() : eng::Vec2(0, 0);
    if (art == 7 || art == 9) {
        if (eng::Sprite* seatArt = Util::createFrameSprite(art == 7 ? "level7_chair.png" : "level9_sofa.png")) {
            seatArt->setPosition(seat);
            room->addChild(seatArt, 7);
        }
    }
    // He goes before the kneeling picture is added under the same tag, so that kTagFather keeps
    // naming a single node.
    if (father) father->removeFromParentAndCleanup(true);

    const eng::Size B = room->getContentSize();
    // The fallback when the collector's picture is missing; the kneeling father is still placed
    // relative to this point.
    eng::Vec2 collectorAt(0, B.height);
    if (eng::Sprite* collector = Util::createFrameSprite("syakkintori_1.png")) {
        const eng::Size c = collector->getContentSize();
        // The left edge stays a tenth of the width from the background's left, the centre one full
        // height below its top. A picture of 100 x 150 on a background 400 high is centred at (60,
        // 250).
        collectorAt = eng::Vec2(c.width / 2 + c.width / 10, B.height - c.height);
        if (art == 10) {
            collector->setScale(0.8f);
            collectorAt.x += 5;
        }
        collector->setPosition(collectorAt);
        room->addChild(collector, 2, kTagCollector);
        // Two frames of 0.375 s make 0.75 s of movement, followed by a second of rest, for ever.
        // The result is null when neither frame was found.
        if (eng::Animate* move = frameAnimation({"syakkintori_1.png", "syakkintori_2.png"}, 0.375f))
            collector->runAction(eng::RepeatForever::create(eng::Sequence::create(move, eng::DelayTime::create(1.0f))));
    }
    // artLevel keeps the number within 1 to 10, so a house level of 12 asks for the picture of
    // level 5.
    if (eng::Sprite* kneeling = Util::createFrameSprite(format("level%d_oyaji_3.png", art))) {
        // His centre lies half his height below the collector's, which puts his unscaled top edge
        // at the collector's centre; z 3 draws him in front.
        kneeling->setPosition(collectorAt.x, collectorAt.y - kneeling->getContentSize().height / 2);
        if (art == 10) kneeling->setScale(0.8f);
        room->addChild(kneeling, 3, kTagFather);
    }
    // Set even when a picture is missing, so the day can still be settled. The queued line is what
    // the first tap shows; the dialog waits for the next one.
    roomState = RoomState::CollectorsWaiting;
    collectorLines.push_back(kCollectorOpening);
}

// The first failing check decides the message. With 5000 due and 8000 in cash, "4000" is below the
// minimum, "9000" exceeds the cash, and "6000" is accepted and read as 6000.
std::string RoomScene::checkTypedAmount(const std::string& typed, int amountDue, int cash, int* amount) {
    const std::string text = Util::trim(typed);
    if (text.empty()) return "請輸入數值";
    for (char c : text) {
        // Blanks inside the text pass this check, but the reading below stops at the first one:
        // "12 34" counts as 12.
        if (!(c >= '0' && c <= '9') && c != ' ' && c != '\t') return "請輸入數值";
    }
    // At most nine characters remain, so the number cannot exceed 999,999,999 and fits an int.
    if (Util::strlen_utf8(text.c_str()) >= 10) return "數值過大";
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    // Tested before the cash: with 5000 due and 3000 in cash, "4000" reports the minimum and not
    // the missing cash.
    if (n < amountDue) return formatText("至少需要還款\n%s元。", Util::formatNumber(amountDue));
    if (n > cash) return "現金不夠。";
    // Written only on acceptance; a caller that wants just the verdict may pass null.
    if (amount) *amount = static_cast<int>(n);
    return "";
}

// Builds the amount dialog. The pay button's handler, onPayTypedAmount, finds the edit box and the
// error label again by their tags on the panel, so these tags and the parent must stay as they
// are.
void RoomScene::showHensaiOK_Confirm() {
    eng::Scale9Sprite* panel = openPopup(-1, 1.3f, 1.0f, 1);
    if (!panel) return;
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    // Rests a quarter of its height above the window's middle: 50 higher for a panel 200 high.
    panel->runAction(slideTo(eng::Vec2(v.width / 2, v.height / 2 + p.height / 4)));

    eng::Label* prompt =
        HomeKit::label(formatText("今天是還款日。\n準備還多少錢？\n(最少%s元)", Util::formatNumber(amountDue)), 16, eng::Color4B::BLACK);
    prompt->setPosition(p.width / 2, p.height - 50);
    panel->addChild(prompt);

    eng::Vec2 boxAt(p.width / 2, p.height / 2);
    eng::Size box(130, 30);
    if (eng::Scale9Sprite* field = eng::Scale9Sprite::createWithSpriteFrameName("nyuryoku.png")) {
        if (eng::EditBox* edit = eng::EditBox::create(box, field)) {
            edit->setPosition(boxAt);
            edit->setFontSize(20);
            edit->setFontColor(eng::Color3B(0, 0, 0));
            // Nine characters, the longest text that checkTypedAmount lets through.
            edit->setMaxLength(9);
            edit->setReturnType(eng::EditBox::KeyboardReturnType::DONE);
            edit->setInputMode(eng::EditBox::InputMode::NUMERIC);
            edit->setDelegate(this);
            panel->addChild(edit, 16, kTagEditBox);
        }
    }
    eng::Label* unit = HomeKit::label("元", 18, kBlue);
    unit->setPosition(boxAt.x + box.width / 2 + unit->getContentSize().width, boxAt.y);
    panel->addChild(unit);
    eng::Label* error = HomeKit::label("", 14, kRed, eng::TextHAlignment::CENTER, "Helvetica-Bold");
    error->setPosition(p.width / 2, boxAt.y - box.height / 2 - error->getContentSize().height / 2 - 15);
    panel->addChild(error, 1, kTagError);

    eng::Menu* menu = eng::Menu::create();
    eng::MenuItemSprite* pay = Util::createFrameButton("button3.png", nullptr);
    if (pay) {
        // The button passes itself on, so that the handler can disable it and place the error text
        // against it.
        pay->setCallback([this](eng::Ref* sender) { onPayTypedAmount(dynamic_cast<eng::Node*>(sender)); });
        menu->addChild(pay, 0, kTagOk);
    }
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(p.width / 2, 30);
    panel->addChild(menu, 0, kTagButtons);
    // Comes last because it needs the button inside its menu, and both the alignment and the
    // menu's position already set.
    placeAmountError(error, panel->getChildByTag(kTagEditBox), pay);
}

// Checks the typed amount and pays it. A rejected amount leaves the dialog open with the reason
// shown; an accepted one goes to hensaiSuccess by way of amountDue.
void RoomScene::onPayTypedAmount(eng::Node* button) {
    Util::playSE("infl.mp3");
    eng::Node* room = background();
    eng::Node* overlay = room ? room->getChildByTag(kTagPopup) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    auto* error = panel ? panel->getChildByTag<eng::Label>(kTagError) : nullptr;
    if (!error) return;
    // Clears the message of an earlier attempt before the new check.
    error->setString("");
    auto* edit = panel->getChildByTag<eng::EditBox>(kTagEditBox);
    if (!edit) return;
    int amount = 0;
    const std::string problem = checkTypedAmount(edit->getText(), amountDue, Util::getMoney(), &amount);
    if (!problem.empty()) {
        error->setString(problem);
        // Messages differ in height, the minimum one having two lines, so the place is worked out
        // again for each.
        placeAmountError(error, edit, button);
        return;
    }
    auto* item = dynamic_cast<eng::MenuItem*>(button);
    // Disabled before the payment, so that a second tap cannot pay twice.
    if (item) item->setEnabled(false);
    const int previous = amountDue;
    // hensaiSuccess records amountDue, so the typed amount takes its place, capped at the
    // remaining debt: 90,000 typed against a debt of 70,000 pays 70,000.
    amountDue = std::min(amount, Util::getSyakin());
    if (!hensaiSuccess(HensaiRecord::kCash)) {
        // Nothing was saved, so the instalment is restored; otherwise the next attempt would take
        // the typed amount as its minimum.
        amountDue = previous;
        if (item) item->setEnabled(true);
    }
}

// The whole-debt dialog asks for no amount: its one button pays amountDue as it stands.
void RoomScene::showAllHensaiComfirm() {
    eng::Scale9Sprite* panel = openPopup(-1, 1.5f, 1.0f, 1);
    if (!panel) return;
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    panel->runAction(slideTo(eng::Vec2(v.width / 2, v.height / 2)));

    eng::Label* first = HomeKit::label("這樣你的債務就還清了！", 16, eng::Color4B::BLACK);
    const float h1 = first->getContentSize().height;
    first->setPosition(p.width / 2, p.height / 2 + h1);
    panel->addChild(first);
    // The text shows the current debt while the payment records amountDue, so the dialog relies on
    // the two being equal when it opens.
    eng::Label* debt = HomeKit::label(formatText("%s元", Util::formatNumber(Util::getSyakin())), 16, kRed);
    debt->setPosition(p.width / 2, first->getPositionY() - h1 / 2 - debt->getContentSize().height / 2 - 10);
    panel->addChild(debt);

    eng::Menu* menu = eng::Menu::create();
    // Captioned as a confirmation (button4.png reads "close" in the stand-in art).
    eng::MenuItemSprite* pay = Util::createFrameButton("button3.png", [this, menu](eng::Ref*) {
        Util::playSE("infl.mp3");
        // Off before the payment against a double tap, and on again only when the save failed, so
        // that the player can retry.
        menu->setEnabled(false);
        if (!hensaiSuccess(HensaiRecord::kCash)) menu->setEnabled(true);
    });
    if (pay) menu->addChild(pay, 0, kTagOk);
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(p.width / 2, 30);
    panel->addChild(menu, 0, kTagButtons);
}

// Builds the shortage dialog from the present number of tries. It is opened again after each
// borrowing that brought no money, so nothing in it is carried over from the previous one.
void RoomScene::showHensaiNG_Confirm() {
    eng::Scale9Sprite* panel = openPopup(200, 1.4f, 1.15f, 5);
    if (!panel) return;
    eng::Node* overlay = panel->getParent();
    const eng::Size o = overlay->getContentSize();
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    // In a window taller than 480 the panel's top edge rests 10 below the overlay's middle,
    // otherwise 20 above it. A panel 200 high in an overlay of 568 is centred at 284 - 100 - 10 =
    // 174.
    const float restY = v.height > 480 ? o.height / 2 - p.height / 2 - 10 : o.height / 2 - p.height / 2 + 20;
    panel->runAction(slideTo(eng::Vec2(v.width / 2, restY)));

    const Collector who = collectorForTries(borrowTriesLeft);
    eng::Vec2 pictureAt(o.width / 2, o.height / 2);
    // Stays 0 when the picture is missing; the balloon is then placed around the overlay's middle.
    float pictureH = 0;
    if (eng::Sprite* picture = eng::Sprite::create(who.picture)) {
        pictureH = picture->getContentSize().height;
        pictureAt.y += pictureH / 4;
        picture->setPosition(pictureAt);
        overlay->addChild(picture, 1);
    }
    if (eng::Sprite* balloon = Util::createFrameSprite("hensai_fukidashi.png")) {
        const eng::Size b = balloon->getContentSize();
        // The balloon's right edge keeps 5 from the overlay's edge, and its top stands 10 above
        // the picture's top.
        balloon->setPosition(o.width - b.width / 2 - 5, pictureAt.y + pictureH / 2 - b.height / 2 + 10);
        overlay->addChild(balloon, 2, kTagCollectorBalloon);
        eng::Label* line = HomeKit::label(who.line, 16, eng::Color4B::BLACK);
        line->setPosition(b.width / 2, b.height / 2);
        balloon->addChild(line);
    }

    eng::Label* first = HomeKit::label("今天是還債日，\n但是沒有準備好金額…", 16, eng::Color4B::BLACK);
    const float h1 = first->getContentSize().height;
    first->setPosition(p.width / 2, p.height - h1 / 2 - 10);
    panel->addChild(first);
    eng::Label* due = HomeKit::label(formatText("[還債額: %s元]", Util::formatNumber(amountDue)), 16, kRed);
    due->setPosition(p.width / 2, first->getPositionY() - h1 / 2 - due->getContentSize().height / 2 - 5);
    panel->addChild(due);

    eng::Menu* menu = eng::Menu::create();
    // Offered only with a try left and while the platform reports a video; otherwise the menu
    // holds just the other choices.
    if (borrowTriesLeft >= 1 && AppPlatform::isAdMovie()) {
        eng::MenuItemSprite* borrow = Util::createFrameButton("kounyuubar.png", [this, menu](eng::Ref*) {
            Util::playSE("infl.mp3");
            menu->setEnabled(false);
            eng::Node* room = background();
            // Looked up before showHelpConfirm adds the grid's overlay under the same tag;
            // afterwards the tag would no longer tell the two apart.
            eng::Node* dialog = room ? room->getChildByTag(kTagPopup) : nullptr;
            if (!dialog) return;
            showHelpConfirm();
            dialog->removeFromParentAndCleanup(true);
        });
        if (borrow) {
            eng::Node* bar = borrow->getNormalImage();
            eng::Label* caption = HomeKit::label("找別人借", 14, kBlue);
            caption->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
            bar->addChild(caption);
            menu->addChild(borrow, 0, kTagBorrow);
        }
    }
    eng::MenuItemSprite* wing = Util::createFrameButton("kounyuubar.png", [this, menu](eng::Ref*) {
        Util::playSE("infl.mp3");
        // Without a wing the purchase offer opens over the dialog. The menu stays enabled, so the
        // player can choose again afterwards.
        if (Util::getGoldWing() < 1) {
            showBuyWing();
            return;
        }
        menu->setEnabled(false);
        if (!hensaiSuccess(HensaiRecord::kGoldWing)) menu->setEnabled(true);
    });
    if (wing) {
        eng::Node* bar = wing->getNormalImage();
        const eng::Size s = bar->getContentSize();
        float iconX = 0, iconY = s.height / 2;
        float iconW = 0;
        if (eng::Sprite* icon = Util::createFrameSprite("icon_gold.png")) {
            iconW = icon->getContentSize().width;
            // The parts are placed from left to right, each from the one before. An icon 20 wide
            // is centred at 40, an "X" 8 wide at 40 + 10 + 8 = 58, and a "1" 7 wide at 58 + 4 + 7
            // = 69.
            iconX = 2 * iconW;
            icon->setPosition(iconX, iconY);
            bar->addChild(icon);
        }
        eng::Label* times = HomeKit::label("X", 12, kRed);
        const float tw = times->getContentSize().width;
        times->setPosition(iconX + iconW / 2 + tw, iconY);
        bar->addChild(times);
        eng::Label* one = HomeKit::label(format("%d", 1), 14, kRed);
        one->setPosition(times->getPositionX() + tw / 2 + one->getContentSize().width, iconY);
        bar->addChild(one);
        eng::Label* hand = HomeKit::label("交出", 14, kBlue);
        // Half its own width past the middle, so the text starts exactly at the bar's centre.
        hand->setPosition(s.width / 2 + hand->getContentSize().width / 2, iconY);
        bar->addChild(hand);
        menu->addChild(wing, 0, kTagGoldWing);
    }
    eng::MenuItemSprite* giveUp = Util::createFrameButton("kounyuubar.png", [this, menu](eng::Ref*) { onGiveUp(menu); });
    if (giveUp) {
        eng::Node* bar = giveUp->getNormalImage();
        eng::Label* caption = HomeKit::label("放棄掙扎…", 14, kBlue);
        caption->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
        bar->addChild(caption);
        menu->addChild(giveUp, 0, kTagGiveUp);
    }
    // Aligned once all buttons are in, since their number varies with the borrow button.
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(p.width / 2, 70);
    panel->addChild(menu, 0, kTagButtons);
}

// The give-up is recorded first and only then played out: the blocker goes up, the panel slides
// away, the collector answers, and the result screen follows after 1.5 s.
void RoomScene::onGiveUp(eng::Menu* buttons) {
    Util::playSE("infl.mp3");
    buttons->setEnabled(false);
    if (!HensaiRecord::giveUp()) {
        eng::log("the give-up could not be recorded");
        // Nothing was accepted, so the dialog becomes usable again and the other choices remain
        // open.
        buttons->setEnabled(true);
        return;
    }
    blockScreen();
    eng::Node* room = background();
    eng::Node* overlay = room ? room->getChildByTag(kTagPopup) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (panel) {
        const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
        // The answer replaces the collector's line when the 0.5 s slide is over, which leaves
        // about a second to read it before the fade starts.
        panel->runAction(eng::Sequence::create(slideTo(out), eng::Hide::create(), eng::CallFunc::create([overlay] {
            eng::Node* balloon = overlay->getChildByTag(kTagCollectorBalloon);
            if (!balloon) return;
            balloon->removeAllChildrenWithCleanup(true);
            eng::Label* line = HomeKit::label("你說什麼…", 16, eng::Color4B::BLACK);
            line->setPosition(balloon->getContentSize().width / 2, balloon->getContentSize().height / 2);
            balloon->addChild(line);
        })));
    }
    // Runs on the screen and not on the panel, so the result screen is reached even when no panel
    // was found.
    runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create([] {
        eng::UserDefault* store = eng::UserDefault::getInstance();
        // -1 marks the give-up; a repayment stores its kind there, 1 to 3.
        store->setIntegerForKey(keys::kHensaiResult, -1);
        store->flush();
        Screens::replaceWithFade(screen::kHensaiResult, 1.0f);
    })));
}

// The common end of all three ways to pay. amountDue must already hold the sum to record, which is
// why onPayTypedAmount sets it beforehand.
bool RoomScene::hensaiSuccess(int kind) {
    // Recorded before anything visible happens: on failure there is no blocker and no change of
    // scene, and the caller can reopen its buttons.
    if (!HensaiRecord::settle(kind, amountDue)) {
        eng::log("the repayment could not be recorded");
        return false;
    }
    blockScreen();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // The kind and the sum are stored and flushed before the change of scene is asked for, ready
    // for the result screen.
    store->setIntegerForKey(keys::kHensaiResult, kind);
    store->setIntegerForKey(keys::kHensaiMoney, amountDue);
    store->flush();
    Screens::replaceWithFade(screen::kHensaiResult, 1.0f);
    return true;
}

void RoomScene::blockScreen() {
    // A second call keeps the blocker already there.
    if (getChildByTag(kTagBlocker)) return;
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        // z 100 puts it above the bars and the popups, so that no button can be tapped during the
        // wait and the fade.
        addChild(blocker, 100, kTagBlocker);
    }
}

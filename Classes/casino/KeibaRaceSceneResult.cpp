// KeibaRaceScene: the result and its payout, and the replay of the last straight for a share.
#include "casino/KeibaRaceScene.h"

#include <climits>
#include <cstdio>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "AppConfig.h"
#include "FileUtils.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "casino/KeibaParts.h"
#include "casino/KeibaRaceSceneInternal.h"
#include "core/AppPlatform.h"
#include "core/HorseData.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"

using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;
using namespace keiba_race;

namespace {

// Returned by prizeOf when the product is not above zero, and by cashAfterPrize when the sum is
// below 1. It stays under INT_MAX (2147483647), so it fits an int.
constexpr int kWinnerFallback = 2000000000;

const auto oddsText = &KeibaParts::oddsText;

const char* const kTutorialsOfTheFirstRace[] = {keys::kTutorial1, keys::kTutorial2, keys::kTutorial3, keys::kTutorial4,
                                               keys::kTutorial5, keys::kTutorial6, keys::kTutorial7};

// The race settled, in one save step: a lost race counted (when it was not offered a replay), the new
// cash after a won prize, each tutorial step of the first race marked done, the race's stake closed
// (OpenStake). False when the save did not take it.
bool settleRace(bool countLoss, bool won, int prize) {
    // The reads and writes below all go through this one object, so nothing counts as settled
    // until commit() at the end reports success.
    SaveTransaction save;
    if (countLoss) {
        // At INT_MAX the count stays where it is, because adding one would overflow a signed int.
        const int count = save.readKey(keys::kKeibaPlayCount);
        save.writeKey(keys::kKeibaPlayCount, count < INT_MAX ? count + 1 : count);
    }
    // The balance is read through the same transaction that writes it, so the prize is added to
    // what the save holds now and not to a figure kept by the scene.
    if (won)
        save.write("UPDATE user_status SET money=?",
                   {KeibaRaceScene::cashAfterPrize(save.readInt("SELECT money FROM user_status"), prize)});
    // Only a key still at 0 is written, so a step that already holds another value keeps it. Later
    // races therefore write nothing here.
    for (const char* key : kTutorialsOfTheFirstRace) {
        if (save.readKey(key) == 0) save.writeKey(key, 1);
    }
    OpenStake::close(save);
    return save.commit();
}

} // namespace

// ---- result and payout -----------------------------------------------------------------------------

int KeibaRaceScene::prizeOf(int tickets, int price, float rate) {
    // The widening comes before the multiplication: 50000 tickets at 50000 make 2500000000, which
    // an int could not hold. With 10 tickets at 100 and a rate of 2.5 the stake is 1000 and the
    // prize 2500.
    const long long stake = static_cast<long long>(tickets) * price;
    const float prize = static_cast<float>(stake) * rate;
    // The negated test catches NaN as well as zero and negatives. Written as prize <= 0 it would
    // let NaN through to the cast, where the result is undefined.
    if (!(prize > 0)) return kWinnerFallback;
    // As a float, INT_MAX rounds up to 2147483648, which no longer fits an int, so the test must
    // include equality. The next smaller float, 2147483520, converts without trouble.
    if (prize >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(prize);
}

// Adds in double, which holds the sum of any two ints exactly, so the limits are tested before
// anything can overflow. 2000000000 plus 500000000 gives 2500000000 and is cut to INT_MAX.
int KeibaRaceScene::cashAfterPrize(int cash, int prize) {
    const double sum = static_cast<double>(cash) + prize;
    if (sum < 1) return kWinnerFallback;
    if (sum > static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(sum);
}

// Clears the track, builds the table of places, and settles the race before writing the prize
// line, because the wording of that line depends on whether the save succeeded. It is reached from
// the retry offer when the panel cannot be made, and after the closed offer has slid away.
void KeibaRaceScene::showResult() {
    unschedule(&KeibaRaceScene::showParticle);
    racePhase = 7;
    const Size visible = visibleSize();
    const float W = visible.width;
    const float H = visible.height;
    Node* bg = background();
    if (!bg) return;
    // Cleanup also stops the actions of the removed nodes, such as the scenery that keeps renewing
    // itself and the moving gauge marker.
    bg->removeAllChildrenWithCleanup(true);
    // The skip menu is a child of the scene and not of the background, so clearing the background
    // does not remove it.
    KeibaParts::removeTagged(this, kTagSkipMenu);
    Util::replaceSpriteImage(backgroundSprite(), "keiba_kounyuubg.png");

    if (Sprite* bar = Util::createFrameSprite("titlebar.png")) {
        bar->setPosition(W / 2, H - bar->getContentSize().height);
        bg->addChild(bar, 28, kTagResultTitle);
        Label* title = textLabel("賽馬結果", 18, KeibaParts::kBlack);
        title->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
        bar->addChild(title);
    }
    // The panel may be null when its frame is missing. Everything below is therefore added to
    // holder, which is either the panel or a plain node.
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    Node* holder = panel;
    if (panel) {
        panel->setContentSize(Size(panel->getOriginalSize().width * 1.7f, panel->getOriginalSize().height * 1.7f));
    } else {
        // A plain node is anchored at its corner, so the anchor is moved to the middle for the
        // placing at W / 2, H / 2 to centre it as well.
        holder = Node::create();
        holder->setAnchorPoint(Vec2(0.5f, 0.5f));
        holder->setContentSize(Size(W - 20, H - 100));
    }
    holder->setPosition(W / 2, H / 2);
    bg->addChild(holder);
    const float PW = holder->getContentSize().width;
    const float PH = holder->getContentSize().height;

    // One row for each horse, counted down from the top edge by the height of its colour picture.
    // With PH 300 and pictures 20 high, first place stands at y 280 and second at 260.
    for (size_t i = 0; i < finishOrder.size(); ++i) {
        HorseData* horse = finishOrder[i];
        const int place = static_cast<int>(i) + 1;
        Sprite* colour = Util::createFrameSprite(withInt("keibairo_%d.png", horse->getWaku()));
        // An empty sprite takes the place of a missing picture, so the size and position code
        // below needs no null checks.
        if (!colour) colour = Sprite::create();
        const Size t = colour->getContentSize();
        const float y = PH - t.height * place;
        colour->setPosition(50, y);
        holder->addChild(colour);
        Label* placeLabel = textLabel(withInt("%d匹", place), 15, KeibaParts::kBlack);
        // The place stands to the left of the colour picture and the post number to the right,
        // each 5 points away. With a picture 20 wide and a label 30 wide, the label's centre is 50
        // - 10 - 15 - 5 = 20.
        placeLabel->setPosition(50 - t.width / 2 - placeLabel->getContentSize().width / 2 - 5, y);
        holder->addChild(placeLabel);
        Label* post = textLabel(withInt("%d", horse->getWaku()), 15, KeibaParts::kBlack);
        post->setPosition(50 + t.width / 2 + post->getContentSize().width / 2 + 5, y);
        holder->addChild(post);
        Label* name = Label::createWithSystemFont(horse->getName(), KeibaParts::kFont, 15, Size(PW / 2, 0), eng::TextHAlignment::LEFT,
                                                  eng::TextVAlignment::TOP);
        name->setTextColor(KeibaParts::kBlack);
        name->setPosition(PW / 2 + 30, y);
        holder->addChild(name);
        // The doubling matches the one used for the prize below, so the odds listed for the winner
        // are the odds paid.
        const float rate = doubleOdds ? horse->getRate() * 2 : horse->getRate();
        Label* odds = textLabel(oddsText(rate), 15, place == 1 ? KeibaParts::kRed : KeibaParts::kGrey);
        // Subtracting half the label's width keeps the right edges of all the odds in line, 10
        // points inside the panel.
        odds->setPosition(PW - odds->getContentSize().width / 2 - 10, y);
        holder->addChild(odds);
    }

    // The ticket and prize lines hang from this height. Without the money bar it stays at 110;
    // with a bar 40 high it becomes 90.
    float barBottom = 110;
    eng::Scale9Sprite* money = eng::Scale9Sprite::createWithSpriteFrameName("kyaba_kingaku3.png");
    if (money) {
        money->setContentSize(Size(money->getOriginalSize().width * 2, money->getOriginalSize().height));
        money->setPosition(PW / 2, 110);
        holder->addChild(money);
        barBottom = 110 - money->getContentSize().height / 2;
    }
    // Post numbers start at 1 and lineUp at 0, hence the minus one. A number outside the line-up
    // gives null, and the ticket line then shows an empty name.
    HorseData* mine = selectedWaku >= 1 && selectedWaku <= static_cast<int>(lineUp.size()) ? lineUp[selectedWaku - 1] : nullptr;
    char ticketText[256];
    std::snprintf(ticketText, sizeof ticketText, "%s  %d張", mine ? mine->getName().c_str() : "", ticketCount);
    Label* tickets = textLabel(ticketText, 15, KeibaParts::kBlack);
    tickets->setPosition(PW / 2, barBottom - 10 - tickets->getContentSize().height / 2);
    holder->addChild(tickets);

    // The empty test must come first, since front() on an empty vector is undefined. An empty
    // finish order counts as not won.
    const bool won = !finishOrder.empty() && finishOrder.front()->getWaku() == selectedWaku;
    // Read before the settlement marks the first race's steps done.
    const bool firstRace = Util::getUserDefaultInt(keys::kTutorial7) == 0;
    Label* prizeLine = nullptr;
    // The winner's odds are touched only when won is true, which also proves that finishOrder has
    // a front. Odds of 3.5 doubled to 7.0 pay 7000 on 10 tickets at 100.
    const float rate = !won ? 0.0f : doubleOdds ? finishOrder.front()->getRate() * 2 : finishOrder.front()->getRate();
    const int prize = won ? prizeOf(ticketCount, ticketPrice, rate) : 0;
    // After a failed save the scene still carries on. The return value only decides the log entry
    // and the wording of the prize line.
    const bool settled = settleRace(countsAsLost, won, prize);
    if (!settled) eng::log("keiba race: the result could not be saved");
    // A win that was not saved must not show an amount, because the cash in the save has not
    // changed.
    if (won && !settled) {
        prizeLine = textLabel("存檔失敗，沒有獎金", 15, KeibaParts::kBlack);
    } else if (won) {
        char text[256];
        std::snprintf(text, sizeof text, "獎金(%.1f倍)  %s元", rate, Util::formatNumber(prize).c_str());
        prizeLine = textLabel(text, 15, KeibaParts::kBlue);
    } else {
        prizeLine = textLabel("沒有獎金", 15, KeibaParts::kBlack);
    }
    prizeLine->setPosition(PW / 2, tickets->getPositionY() - tickets->getContentSize().height / 2 - 10 -
                                       prizeLine->getContentSize().height / 2);
    holder->addChild(prizeLine);

    if (MenuItemSprite* ok = frameButton("button4.png", [this](eng::Ref* sender) { confirmResult(static_cast<Node*>(sender)); })) {
        Menu* menu = Menu::create({ok});
        const float okHeight = ok->getContentSize().height;
        menu->setPosition(PW / 2, okHeight);
        holder->addChild(menu);
        // The button stands its own height above the panel's foot; where the prize line would reach
        // down under it, the money bar and the two lines below it move up together to clear it.
        const float lift = okHeight * 1.5f + 5 - (prizeLine->getPositionY() - prizeLine->getContentSize().height / 2);
        // The button's centre is at okHeight, so its top is at 1.5 times that, and 5 points of air
        // are added. With a button 40 high the line must end at 65 or above; if it ends at 45, the
        // lift is 20.
        if (lift > 0) {
            // All three move by the same amount, which keeps the gaps between them. The money bar
            // can be null when its frame is missing.
            for (Node* node : {static_cast<Node*>(money), static_cast<Node*>(tickets), static_cast<Node*>(prizeLine)}) {
                if (node) node->setPositionY(node->getPositionY() + lift);
            }
        }
    } else {
        // Without its button the result would hold the player for ever: leave after a while instead.
        runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this]() { leaveRace(); })));
    }

    // The window starts above the background, waits a second and then slides down to the middle in
    // half a second. It uses the flag read before settlement, since the key itself may be 1 by
    // now.
    if (firstRace) {
        if (MessageLayer* window = MessageLayer::create()) {
            window->setTutorial(keys::kTutorial7);
            const Size b = bg->getContentSize();
            window->setPosition(b.width / 2, b.height + window->getContentSize().height);
            bg->addChild(window, 31);
            window->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), easedMove(0.5f, Vec2(b.width / 2, KeibaParts::screenMiddleY(bg)))));
        }
    }
    Util::setOnlyButton(button_id::kAll);
}

// Leaves the race only after the button's scale action has ended. The modal layer put over the
// scene is fully transparent, so the picture does not change meanwhile.
void KeibaRaceScene::confirmResult(Node* button) {
    playEffect("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this]() { leaveRace(); })));
}

// ---- replay for a share ----------------------------------------------------------------------------

void KeibaRaceScene::showRetryChance() {
    // Offers another run of the last straight. The offer ends through shareOK, which replays the
    // straight, or through closeRetryChance, which leads to the result.
    Node* bg = background();
    if (!bg) return;
    eng::Scale9Sprite* panel = KeibaParts::popup(bg, 31, kTagPopup, 1.3f, 1.3f, true);
    if (!panel) {
        // No offer to show: the lost race's result follows.
        showResult();
        return;
    }
    // Set only once the panel exists. shareOK replays the straight only while this is true.
    retryOfferOpen = true;
    const float PW = panel->getContentSize().width;
    const float PH = panel->getContentSize().height;

    if (Sprite* man = Util::createFrameSprite("share_keiba_ojisan.png")) {
        man->setPosition(PW / 2, PH);
        panel->addChild(man);
    }
    Label* text = textLabel("在SNS發文支持\n就可以再挑戰一次！", 18, KeibaParts::kBlue);
    text->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    text->setPosition(PW / 2, PH / 2 + text->getContentSize().height / 2 + 10);
    panel->addChild(text);
    if (MenuItemSprite* share = frameButton("tw_icon.png", [this](eng::Ref*) { postRetryShare(); })) {
        Menu* menu = Menu::create({share});
        menu->alignItemsHorizontallyWithPadding(10);
        menu->setPosition(PW / 2, PH / 2 - frameHeight("fb_icon.png") / 2 - 10);
        panel->addChild(menu);
    }
    if (MenuItemSprite* close = frameButton("button4.png", [this](eng::Ref*) { closeRetryChance(); })) {
        Menu* menu = Menu::create({close});
        menu->setPosition(PW / 2, close->getContentSize().height);
        panel->addChild(menu);
    }
}

// Sends the post and leaves the offer as it is. Nothing is replayed here; that waits for shareOK.
void KeibaRaceScene::postRetryShare() {
    playEffect("infl.mp3");
    const std::string text = withText("債務還有%s元。只要贏了賽馬就能還了。\n  #Dunmoor \n ", Util::formatNumber(Util::getSyakin()));
    eng::log("m_sns_message => %s", text.c_str());
    AppPlatform::snsPost(this, 1, text, platform::AppConfig::current().gameServer() + "/store.php",
                         eng::FileUtils::getInstance()->fullPathForFilename("share_keiba.png"));
}

void KeibaRaceScene::closeRetryChance() {
    playEffect("infl.mp3");
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    retryOfferOpen = false;   // from here on a share's answer no longer replays the straight
    // With its menus disabled, the sliding panel can take neither a second close nor a share.
    for (Node* child : panel->getChildren()) {
        if (auto* menu = dynamic_cast<Menu*>(child)) menu->setEnabled(false);
    }
    // The target lies a whole panel height above the popup's top: a popup 480 high and a panel 200
    // high give y 680. The result follows only when the slide has ended.
    panel->runAction(eng::Sequence::create(
        easedMove(0.5f, Vec2(panel->getPositionX(), popup->getContentSize().height + panel->getContentSize().height)),
        eng::CallFunc::create([this]() { removeRetryChance(); })));
}

// Looks the popup up again, since time has passed since the slide began. If it is already gone,
// the result is not shown from here.
void KeibaRaceScene::removeRetryChance() {
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    if (!popup) return;
    popup->removeFromParentAndCleanup(true);
    showResult();
}

// The play count goes up on each call, even when the offer is already closed and no replay
// follows.
void KeibaRaceScene::shareOK() {
    const int count = Util::getKeibaPlayCount();
    Util::setKeibaPlayCount(count < INT_MAX ? count + 1 : count);
    // The replay answers the offer once, and only while it is up: an answer that comes while the offer
    // slides away (or later) must not put the drawn order back under the result of the lost race.
    if (!retryOfferOpen) return;
    // Cleared before anything else happens, so a second answer during the slide cannot start a
    // second replay.
    retryOfferOpen = false;
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    // Takes the share and close buttons away together with the text, so the offer cannot be closed
    // while the replay is on its way.
    panel->removeAllChildrenWithCleanup(true);
    Label* again = textLabel("再次挑戰！", 18, KeibaParts::kBlack);
    again->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(again);
    panel->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.75f),
        easedMove(0.5f, Vec2(panel->getPositionX(), popup->getContentSize().height + panel->getContentSize().height)),
        eng::CallFunc::create([this]() { replayLastStraight(); })));
    // This runs at once, while the replay starts only after 0.75 + 0.5 seconds. The order must be
    // back by then, because showLastStraight places the horses by finishOrder.
    finishOrder = savedResult;
}

// A cancelled share changes nothing: the offer stays open, and the player can share again or close
// it.
void KeibaRaceScene::shareCancel() {}

// Swaps the popup for the last straight behind a fade: one second in, the straight is built while
// the layer covers the scene, then one second out.
void KeibaRaceScene::replayLastStraight() {
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    if (!popup) return;
    popup->removeFromParentAndCleanup(true);
    ModalLayer* fade = ModalLayer::create();
    fade->setBackgroundOpacity(0);
    // The layer is added to the scene and not to the background, because showLastStraight clears
    // the background's children in the middle of the fade.
    addChild(fade, 31, kTagFade);
    fade->runAction(eng::Sequence::create(eng::FadeIn::create(1.0f), eng::CallFunc::create([this]() { showLastStraight(); }),
                                          eng::FadeOut::create(1.0f),
                                          eng::CallFunc::create([this]() { KeibaParts::removeTagged(this, kTagFade); })));
}

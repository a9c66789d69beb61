// KeibaScene: the line-up view, its input and the carousel of the runners' cards.
#include "casino/KeibaScene.h"

#include <algorithm>
#include <random>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "casino/KeibaParts.h"
#include "casino/KeibaSceneInternal.h"
#include "core/HorseData.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/EventListenerGesture.h"
#include "kit/ModalLayer.h"

using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Scale9Sprite;
using eng::Size;
using eng::Sprite;
using eng::Vec2;
using namespace keiba_scene;

namespace {

// Shows the eight runners of the chosen race and lets the player turn through them. showSelectView
// loads the line-up, stored or newly drawn, and then rebuilds the background with five cards, the
// ticket field, the total and the buy button. Swipes go to turnCarousel, which slides the cards by
// one place, adds the next one and moves selectedWaku. The tutorial steps guide this by switching
// ticketInputEnabled, buyEnabled and carouselEnabled, so the handlers check these flags before
// they act. lineUp is indexed by post number minus 1 throughout.
constexpr int kRunners = 8;

} // namespace

// ---- input -----------------------------------------------------------------------------------------

void KeibaScene::onKeibaTouchEnded(const Vec2& world) {
    if (viewMode != 1) return;
    Node* bg = background();
    Node* field = bg ? bg->getChildByTag(kTagTicketField) : nullptr;
    if (!field || !ticketInputEnabled) return;
    if (field->getBoundingBox().containsPoint(bg->convertToNodeSpace(world))) showSheetInput();
}

// The finger's direction is the direction in which the cards move. Other swipe directions, and
// swipes on the race choice, are ignored.
void KeibaScene::onKeibaSwipe(int direction) {
    if (viewMode != 1) return;
    if (direction == static_cast<int>(EventListenerGesture::SwipeDirection::RIGHT)) selectHorseMoveRight();
    if (direction == static_cast<int>(EventListenerGesture::SwipeDirection::LEFT)) selectHorseMoveLeft();
}

void KeibaScene::showTitle(bool show) {
    if (Node* title = getChildByTag(kTagTitleBar)) title->setVisible(show);
}

// ---- line-up view ----------------------------------------------------------------------------------

bool KeibaScene::loadStoredLineUp() {
    const std::vector<int> numbers = Util::getRunHorse(raceNo);
    if (numbers.empty()) return false;
    std::vector<HorseData*> found;
    for (size_t p = 0; p < numbers.size(); ++p) {
        HorseData* horse = Util::getHorseData(numbers[p]);
        if (!horse) {
            eng::log("keiba: the stored runner %d of race %d has no record", numbers[p], raceNo);
            continue;
        }
        horse->setWaku(static_cast<int>(p) + 1);
        found.push_back(horse);
    }
    // Both sizes are checked, because nine stored numbers with one unknown horse would still give
    // eight found. With eight numbers and one unknown horse, the seven references are released and
    // the entry is cleared, so that loadLineUp goes on to a new draw.
    if (numbers.size() != kRunners || found.size() != kRunners) {
        eng::log("keiba: the stored line-up of race %d is not eight known horses; a new one is drawn", raceNo);
        for (HorseData* horse : found) horse->release();
        Util::clearRunHorse(raceNo);
        return false;
    }
    releaseLineUp();
    lineUp = found;
    return true;
}

// Shuffles all horses of the race and takes the first eight. Each horse in the list carries a
// reference that has to end up in lineUp or be released, on the early return as well.
bool KeibaScene::drawLineUp() {
    std::vector<HorseData*> horses = Util::getHorseDataArray(raceNo);
    if (horses.size() < kRunners) {
        eng::log("keiba: race %d has %zu horses, eight are needed", raceNo, horses.size());
        for (HorseData* horse : horses) horse->release();
        return false;
    }
    std::random_device device;
    std::mt19937 generator(device());
    std::shuffle(horses.begin(), horses.end(), generator);
    releaseLineUp();
    std::vector<int> numbers;
    // With twelve horses, indexes 0 to 7 become posts 1 to 8 and 8 to 11 are released. The numbers
    // are collected in post order, since loadStoredLineUp derives the posts from that order.
    for (size_t i = 0; i < horses.size(); ++i) {
        if (i < kRunners) {
            horses[i]->setWaku(static_cast<int>(i) + 1);
            lineUp.push_back(horses[i]);
            numbers.push_back(horses[i]->getNo());
        } else {
            horses[i]->release();
        }
    }
    Util::setRunHorse(raceNo, numbers);
    return true;
}

// `drawn` tells the caller whether the runners are new, which decides about the preparing popup
// and the tutorial's delay. On failure lineUp keeps what it held before.
bool KeibaScene::loadLineUp(bool& drawn) {
    drawn = false;
    if (loadStoredLineUp()) return true;
    if (!drawLineUp()) return false;
    drawn = true;
    return true;
}

// The popup belongs to the layer and not to the background, so clearing the background does not
// take it away. It needs 0.5 s to drop in, 1 s to be read and 0.5 s to leave; showSelectView
// counts on these 2 s for its tutorial delay, so the two must be changed together.
void KeibaScene::showPreparingPopup() {
    const Size visible = visibleSize();
    Scale9Sprite* panel = KeibaParts::popup(this, 27, kTagBlocker, 1.5f, 1.0f, false);
    if (!panel) return;
    Node* popup = panel->getParent();
    const float ph = panel->getContentSize().height;
    panel->setPosition(visible.width / 2, visible.height + ph);
    Label* text = textLabel("正在準備下一場比賽。", 14, KeibaParts::kBlue);
    text->setDimensions(text->getContentSize().width, 0);
    text->setPosition(panel->getContentSize().width / 2, ph / 2);
    panel->addChild(text);
    const float outY = popup->getContentSize().height + ph;
    panel->runAction(eng::Sequence::create(dropIn(visible.width / 2, visible.height / 2), eng::DelayTime::create(1.0f),
                                           dropIn(visible.width / 2, outY),
                                           eng::CallFunc::create([popup]() { popup->removeFromParentAndCleanup(true); })));
}

// A message on the background with one close button; `closed` runs once the popup has gone.
void KeibaScene::showNotice(const std::string& text, const std::function<void()>& closed) {
    Scale9Sprite* panel = KeibaParts::popup(background(), 27, kTagPopup, 1.2f, 1.0f, true);
    if (!panel) return;
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    Label* message = textLabel(text, 14, KeibaParts::kBlack);
    message->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    message->setPosition(pw / 2, ph / 2);
    panel->addChild(message);
    // `closed` may be null, as closePopupOn tests it before the call. Without the button's picture
    // the notice has no way to close.
    if (MenuItemSprite* close = frameButton("button4.png", [this, closed](eng::Ref*) {
            Util::playSE("infl.mp3");
            closePopupOn(background(), closed);
        })) {
        Menu* menu = Menu::create({close});
        menu->setPosition(pw / 2, frameHeight("button4.png"));
        panel->addChild(menu);
    }
}

// Also used to rebuild the view while it is showing. selectedWaku goes back to 1 then, but
// ticketCount is kept; showRaceSelectView is what resets it. The three flags start out true and
// showLineUpTutorial may lock some of them again further down.
bool KeibaScene::showSelectView() {
    ticketInputEnabled = true;
    buyEnabled = true;
    carouselEnabled = true;
    Node* bg = background();
    if (!bg) return false;
    const Size visible = visibleSize();
    const float W = visible.width;
    const float H = visible.height;

    float T = H;
    // This view has no title bar of its own. The picture is created just to measure it, so that T
    // is the height at which the race choice had the bar's centre.
    if (Sprite* probe = Util::createFrameSprite("titlebar.png")) {
        Node* header = getChildByTag(kTagHeader);
        const float top = header ? header->getPositionY() - header->getContentSize().height / 2 : H;
        T = bg->convertToNodeSpace(Vec2(W / 2, top - 10 - probe->getContentSize().height / 2)).y;
    }

    bool drawn = false;
    // The runners are loaded before the background is cleared. If the race cannot field eight, the
    // race choice is still intact under the notice and viewMode has not changed.
    if (!loadLineUp(drawn)) {
        showNotice("參賽的馬不足八匹，\n這場比賽暫時無法舉行。", nullptr);
        return false;
    }

    bg->removeAllChildrenWithCleanup(true);
    shownItemNo = Util::getCurrentUseItemNo();
    scheduleUpdate();
    selectedWaku = 1;
    viewMode = 1;
    // A full purchase of 100 tickets thus costs 5,000 in race 1, 50,000 in race 2 and 500,000 in
    // race 3.
    ticketPrice = raceNo == 2 ? 500 : raceNo == 3 ? 5000 : 50;
    maxTicketCount = kMaxTickets;
    if (drawn) showPreparingPopup();
    for (HorseData* horse : lineUp) {
        eng::log("%d枠 %s Level.%d", horse->getWaku(), horse->getName().c_str(), horse->getLevel());
    }

    Label* ask = textLabel("請在一匹馬上下注。", 16, KeibaParts::kBlack);
    ask->setPosition(W / 2, T + 10);
    bg->addChild(ask);
    // Created this early because its width decides where the request goes; it joins a menu at the
    // end of the method. With W = 320, a button 60 wide and a request 200 wide, the request moves
    // from 160 to 175 and starts 5 points after the button.
    MenuItemSprite* back = frameButton("button_return.png", [this](eng::Ref* sender) {
        onLineUpReturnButton(static_cast<Node*>(sender));
    });
    if (back) {
        // The return button shares the line at the top left: the request moves right to stay clear of it.
        const float clear = 10 + back->getContentSize().width + 5 + ask->getContentSize().width / 2;
        ask->setPositionX(std::max(W / 2, clear));
    }

    Sprite* frame = Util::createFrameSprite("kyaba_sentaku.png");
    const float frameH = frame ? frame->getContentSize().height : 0;
    const float frameY = ask->getPositionY() - ask->getContentSize().height / 2 - frameH / 2 - 10;
    if (frame) {
        frame->setPosition(W / 2, frameY);
        bg->addChild(frame, 23);
    }

    const float bw = bg->getContentSize().width;
    // These are the posts around selectedWaku = 1, two on either side with the wrap from 8 to 1.
    // turnCarousel works out the next card from selectedWaku alone, so the list and that start
    // value have to agree.
    const int posts[5] = {7, 8, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        Sprite* card = createSelectHorse(posts[i]);
        card->setScale(0.9f);
        // The places are a third of the background apart. For bw = 300 the centres are at -50, 50,
        // 150, 250 and 350, so the chosen runner is in the middle and places 0 and 4 are outside.
        // The factor 0.9 is the card's scale, which getContentSize does not include.
        card->setPosition(bw / 2 + (bw / 3) * (i - 2), frameY + frameH / 2 - card->getContentSize().height * 0.9f / 2);
        card->setVisible(!isOutsidePlace(i));
        bg->addChild(card, 6, kTagCard0 + i);
    }

    showLineUpTutorial(drawn ? 2.0f : 0.0f, frame);

    const Size fieldSize(60, 30);
    // 15 points of gap below the frame plus half of the field's height of 30.
    const float fieldY = frameY - frameH / 2 - 15 - 15;
    if (Scale9Sprite* field = Scale9Sprite::createWithSpriteFrameName("nyuryoku.png")) {
        field->setContentSize(fieldSize);
        field->setPosition(W / 2 - 15, fieldY);
        bg->addChild(field, 7, kTagTicketField);
    }
    const float fieldX = W / 2 - 15;

    Label* price = textLabel(formatMoney("1張 %s元", ticketPrice), 14, KeibaParts::kBlack);
    price->setPosition(30 + price->getContentSize().width / 2, fieldY);
    bg->addChild(price, 6);

    Label* count = Label::createWithSystemFont(format("%d", ticketCount), KeibaParts::kFont, 16,
                                               Size(fieldSize.width - 5, fieldSize.height),
                                               eng::TextHAlignment::RIGHT, eng::TextVAlignment::CENTER);
    count->setTextColor(KeibaParts::kBlue);
    count->setPosition(fieldX, fieldY);
    bg->addChild(count, 12, kTagCountLabel);

    Label* unit = textLabel("張", 16, KeibaParts::kBlue);
    unit->setPosition(fieldX + fieldSize.width / 2 + unit->getContentSize().width, fieldY);
    bg->addChild(unit, 6);

    // Multiplied as long long so that the product cannot overflow an int. Three tickets at 500
    // give 1500.
    Label* total = textLabel(formatMoney("合計 %s元", static_cast<long long>(ticketCount) * ticketPrice), 16, KeibaParts::kRed);
    total->setPosition(W / 2 - total->getContentSize().width / 4,
                       fieldY - fieldSize.height / 2 - total->getContentSize().height / 2 - 10);
    bg->addChild(total, 6, kTagTotalLabel);

    if (MenuItemSprite* buy = frameButton("button5.png", [this](eng::Ref*) { checkTicketPurchase(); })) {
        Menu* menu = Menu::create({buy});
        menu->setPosition(W / 2, total->getPositionY() - total->getContentSize().height / 2 -
                                     buy->getContentSize().height / 2 - 1);
        bg->addChild(menu, 6, kTagBuyMenu);
    }

    if (Scale9Sprite* backing = Scale9Sprite::createWithSpriteFrameName("menuuebg.png")) {
        backing->setOpacity(150);
        backing->setContentSize(Size(W - 10, backing->getOriginalSize().height * 1.5f));
        backing->setPosition(W / 2, total->getPositionY() + 5);
        bg->addChild(backing, 1);
    }

    if (back) {
        Menu* menu = Menu::create({back});
        menu->setPosition(back->getContentSize().width / 2 + 10, T + 10);
        bg->addChild(menu);
    }
    return true;
}

// Runs after the cards are placed and may lock parts of the view. The first tutorial has priority;
// the other one waits until that flag is set.
void KeibaScene::showLineUpTutorial(float delay, Node* frame) {
    Node* bg = background();
    if (Util::getUserDefaultInt(keys::kTutorial4) == 0) {
        slideInTutorial(this, keys::kTutorial4, 27, delay);
        if (Sprite* finger = Util::createFrameSprite("hitosashiyubi.png")) {
            const Vec2 start = frame ? frame->getPosition() : Vec2(visibleSize().width / 2, visibleSize().height / 2);
            finger->setPosition(start);
            finger->setVisible(false);
            bg->addChild(finger, 8, kTagPointer);
            finger->runAction(eng::Sequence::create(eng::DelayTime::create(delay + 1.0f), eng::Show::create()));
            const float fw = finger->getContentSize().width;
            // One round of the swipe hint takes 2.2 s: the finger moves two of its widths to the
            // left, fades out, returns unseen and fades in again.
            finger->runAction(eng::RepeatForever::create(
                eng::Sequence::create(eng::MoveTo::create(1.0f, Vec2(start.x - 2 * fw, start.y)), eng::FadeOut::create(0.5f),
                                      eng::MoveTo::create(0.2f, start), eng::FadeIn::create(0.5f))));
        }
        // Until the favourite has been found, turning the carousel is all that is allowed;
        // startTutorialFive then unlocks the ticket field.
        ticketInputEnabled = false;
        buyEnabled = false;
        float best = 1000.0f;
        for (size_t i = 0; i < lineUp.size(); ++i) {
            // The lowest rate marks the favourite, and the strict comparison keeps the first of
            // equals: 3.2, 1.8, 1.8 gives index 1, which is post 2.
            if (lineUp[i]->getRate() < best) {
                best = lineUp[i]->getRate();
                favouriteIndex = static_cast<int>(i);
            }
        }
        if (favouriteIndex >= 0 && favouriteIndex < static_cast<int>(lineUp.size())) {
            eng::log("top horse => %s,[%f]", lineUp[favouriteIndex]->getName().c_str(), lineUp[favouriteIndex]->getRate());
        }
    } else if (Util::getUserDefaultInt(keys::kTutorial24) == 0 && raceNo != 1) {
        slideInTutorial(this, keys::kTutorial24, 27, delay);
        // Set as soon as the window is on its way, so this hint for races 2 and 3 appears once.
        Util::setUserDefaultInt(keys::kTutorial24, 1);
    }
}

void KeibaScene::itemUseUpdate() {
    if (viewMode != 1) return;
    const int armed = Util::getCurrentUseItemNo();
    // A change between two other items, say from 101 to 102, needs no rebuild. shownItemNo then
    // keeps its old value, which does no harm: it is not the double-odds item either, so arming
    // that one later is still noticed.
    if (shownItemNo != armed && (shownItemNo == KeibaParts::kDoubleOddsItem || armed == KeibaParts::kDoubleOddsItem)) showSelectView();
    // Comes after the rebuild, because showSelectView may have added a new pointer.
    KeibaParts::removeTagged(background(), kTagPointer);
}

// Having exactly the total is enough: three tickets at 500 can be confirmed with 1500, while 1499
// leads to the not-enough-cash popup.
void KeibaScene::checkTicketPurchase() {
    if (!buyEnabled) return;
    Util::playSE("infl.mp3");
    const long long total = static_cast<long long>(ticketPrice) * ticketCount;
    if (Util::getMoney() < total) {
        showCannotBuy();
    } else {
        showBuyConfirm();
    }
}

// The rebuild waits for the end of the bounce because it clears the background and this button
// with it. The blocker is removed through its pointer, since its tag is shared with the preparing
// popup.
void KeibaScene::onLineUpReturnButton(Node* button) {
    Util::playSE("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker, blocker->getLocalZOrder(), kTagBlocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this, blocker]() {
        blocker->removeFromParentAndCleanup(true);
        showRaceSelectView();
    })));
}

// ---- carousel --------------------------------------------------------------------------------------

// The outer two places of the carousel lie beyond the screen's edges: their cards wait there unseen,
// and show only while a turn slides them in.
bool KeibaScene::isOutsidePlace(int place) { return place == 0 || place == 4; }

// The added kRunners makes up for C++ remainders keeping the sign of a negative number: -2 gives
// (-3 + 8) % 8 + 1 = 6. Upwards, 11 gives 3.
int KeibaScene::wrapPost(int post) { return ((post - 1) % kRunners + kRunners) % kRunners + 1; }

// The result can be used without a null check: a missing picture is replaced by an empty sprite,
// and a post without a runner gives the bare card. Odds and name are children of the card, placed
// below its bottom edge, and so move and hide with it.
Sprite* KeibaScene::createSelectHorse(int post) {
    Sprite* card = Util::createFrameSprite(format("keibauma1_%d.png", post));
    if (!card) {
        eng::log("keiba: the card picture of post %d is missing", post);
        card = Sprite::create();
    }
    const Size c = card->getContentSize();
    if (post < 1 || post > static_cast<int>(lineUp.size())) return card;
    HorseData* horse = lineUp[post - 1];
    Label* odds = textLabel(oddsText(horse->getRate()), 18, KeibaParts::kRed);
    odds->setPosition(c.width / 2, 5 - odds->getContentSize().height);
    card->addChild(odds);

    std::string vertical;
    // One character per line makes the name run downwards. The long-vowel mark is a horizontal
    // stroke and has to become an upright one in vertical writing.
    for (std::string character : Util::getOneChara(horse->getName())) {
        Util::strReplace(character, "ー", "|");
        vertical += character + "\n";
    }
    Label* name = textLabel(vertical, 17, KeibaParts::kBlack);
    name->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    // Set before the name is positioned, because the label's height, used for that, depends on it.
    name->setLineHeight(name->getLineHeight() * 0.75f);
    // Below the odds line, however tall the font draws it.
    const float top = std::min(-30.0f, odds->getPositionY() - odds->getContentSize().height / 2 - 2);
    name->setPosition(c.width / 2, top - name->getContentSize().height / 2);
    card->addChild(name);
    return card;
}

// A card counts as moving while an action runs on it. Without a background the answer is true,
// which keeps a turn from starting.
bool KeibaScene::isSelectHorseMove() const {
    Node* bg = background();
    if (!bg) return true;
    for (Node* child : bg->getChildren()) {
        if (child->getTag() >= kTagCard0 && child->getTag() < kTagCard0 + 5 && child->getNumberOfRunningActions() > 0) {
            return true;
        }
    }
    return false;
}

// Direction -1 moves the cards left, 1 right. From 7, 8, 1, 2, 3 a left turn gives 8, 1, 2, 3, 4
// with post 2 in the middle, a right turn 6, 7, 8, 1, 2 with post 8. A request during a running
// turn is dropped, not queued.
void KeibaScene::turnCarousel(int direction) {
    Node* bg = background();
    if (!bg || isSelectHorseMove() || !carouselEnabled) return;
    const float bw = bg->getContentSize().width;
    Node* cards[5] = {};
    float y = 0;
    bool haveY = false;
    // All cards are looked up before anything changes, and the row's height is read while the
    // leaving card is still there, since that may be the first one found.
    for (int k = 0; k < 5; ++k) {
        cards[k] = bg->getChildByTag(kTagCard0 + k);
        if (cards[k] && !haveY) {
            y = cards[k]->getPositionY();
            haveY = true;
        }
    }
    const int leaving = direction < 0 ? 0 : 4;
    for (int k = 0; k < 5; ++k) {
        Node* card = cards[k];
        if (!card) continue;
        if (k == leaving) {
            card->removeFromParentAndCleanup(true);
            continue;
        }
        const int newTag = card->getTag() + direction;
        const bool waitsOutside = isOutsidePlace(newTag - kTagCard0);
        card->setVisible(true);   // a card coming in from outside the screen is seen as it slides
        card->runAction(eng::Sequence::create(eng::MoveTo::create(0.25f, Vec2(card->getPositionX() + direction * bw / 3, y)),
                                              eng::CallFuncN::create([newTag, waitsOutside](Node* moved) {
                                                  moved->setTag(newTag);
                                                  moved->setVisible(!waitsOutside);
                                              })));
    }
    // Left: the cards move left and post + 3 comes in on the right; right: the mirror image.
    const int incoming = wrapPost(direction < 0 ? selectedWaku + 3 : selectedWaku - 3);
    Sprite* card = createSelectHorse(incoming);
    card->setScale(0.9f);
    // The new card is put straight into its final place outside the screen and does not slide: for
    // bw = 300 that is 350 on a left turn and -50 on a right one.
    card->setPosition(bw / 2 - direction * 2 * bw / 3, y);
    card->setVisible(false);
    bg->addChild(card, 6, direction < 0 ? kTagCard0 + 4 : kTagCard0);
    // Changed after the incoming post was worked out from the old value, and before the tutorial
    // check, which needs the new one.
    selectedWaku = wrapPost(direction < 0 ? selectedWaku + 1 : selectedWaku - 1);
    checkTutorialFive();
}

void KeibaScene::selectHorseMoveLeft() { turnCarousel(-1); }

void KeibaScene::selectHorseMoveRight() { turnCarousel(1); }

// favouriteIndex counts from 0 and selectedWaku from 1. While no favourite is known the index is
// -1, which matches no post.
void KeibaScene::checkTutorialFive() {
    if (Util::getUserDefaultInt(keys::kTutorial5) != 0 || favouriteIndex != selectedWaku - 1) return;
    startTutorialFive();
}

void KeibaScene::startTutorialFive() {
    Node* bg = background();
    if (!bg) return;
    // The swiping finger has to go first, as the arrow added below gets the same tag.
    KeibaParts::removeTagged(bg, kTagPointer);
    slideInTutorial(bg, keys::kTutorial5, 27, 0);
    if (Node* field = bg->getChildByTag(kTagTicketField)) {
        if (Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
            arrow->setFlippedY(true);
            arrow->setPosition(field->getPositionX(), field->getPositionY() + field->getContentSize().height / 2 +
                                                          arrow->getContentSize().height / 2);
            addBlinkingPointer(bg, arrow, 8);
        }
    }
    // The carousel is locked so that the favourite stays chosen, and the ticket field becomes the
    // one thing to use. Buying remains locked in this step.
    carouselEnabled = false;
    ticketInputEnabled = true;
    buyEnabled = false;
}

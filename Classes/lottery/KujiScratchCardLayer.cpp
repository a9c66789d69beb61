/*
 * Runs one paid scratch card, from the draw of its six marks to the payout and the slide to the
 * next card. init fixes the marks before the first touch; finger moves then reach onScratchMoved,
 * which fills countedTags and takes the card from the stock, and a lifted finger reaches
 * onScratchEnded, which hands showResult on to be run once the card is done. A prize is stored
 * before it is announced, and the OK button leads to showNextScratchCard. cellTags and countedTags
 * are the state these steps share.
 */
#include "lottery/KujiScratchCardLayer.h"

#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Sprite.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "kit/ModalLayer.h"
#include "lottery/KujiParts.h"
#include "lottery/KujiRules.h"
#include "lottery/KujiStore.h"
#include "lottery/ScratchCardParts.h"
#include "lottery/ScratchLayer.h"

using eng::Node;
using eng::Size;
using eng::Vec2;

KujiScratchCardLayer* KujiScratchCardLayer::create() {
    return eng::createWith(new (std::nothrow) KujiScratchCardLayer(), &KujiScratchCardLayer::init);
}

KujiScratchCardLayer::~KujiScratchCardLayer() = default;

// The first test that fits wins, so their order sets the odds: 20 is a multiple of 10 and of 4 and
// even, yet gives 2. Over the draws 1 to 100, the marks 1 to 5 come up 1, 10, 20, 20 and 49 times.
int KujiScratchCardLayer::markFor(int d) {
    if (d == 77) return 1;
    if (d % 10 == 0) return 2;
    if (d % 4 == 0) return 3;
    if (d % 2 == 0) return 4;
    return 5;
}

// Mark 5 falls to the default of 100, as it does in resultTextFor. The amounts stand in both
// methods, so a change to one needs the same change in the other.
int KujiScratchCardLayer::prizeFor(int mark) {
    switch (mark) {
        case 1: return 500000;
        case 2: return 5000;
        case 3: return 500;
        case 4: return 250;
        default: return 100;
    }
}

std::string KujiScratchCardLayer::resultTextFor(int mark) {
    switch (mark) {
        case 1: return "恭喜中獎！！\n獲得獎金50萬元！！";
        case 2: return "恭喜中獎！！\n獲得獎金5000元！！";
        case 3: return "恭喜中獎！！\n獲得獎金500元！！";
        case 4: return "恭喜中獎！！\n獲得獎金250元！！";
        default: return "恭喜中獎！！\n獲得獎金100元！！";
    }
}

bool KujiScratchCardLayer::init() {
    if (!initWithColor(eng::Color4B(0, 0, 0, 200))) return false;
    resultShown = false;
    eng::Sprite* card = ScratchCardParts::begin(this, "scratch_card2.png",
                                                [this](eng::Touch*) { onScratchMoved(); },
                                                [this](eng::Touch*) { onScratchEnded(); });
    for (int i = 0; i < 6; ++i) {
        // Every cell is drawn on its own, so a card may hold no three equal marks at all, and on
        // the others the player's choice of cells decides.
        const int mark = markFor(Util::getRand(1, 100));
        ScratchLayer* cell = ScratchCardParts::addCell(card, i, "scratch2_mark" + std::to_string(mark) + ".png");
        // A cell that could not be built stays out of cellTags, so its tag is never handed to
        // countScratched.
        if (!cell) continue;
        cell->setKind(mark);
        cellTags.push_back(kFirstCell + i);
    }
    eng::Label* left = ScratchCardParts::addLeftLabel(this, card, 3);
    eng::Label* stock = KujiParts::label(KujiParts::format("還剩%d枚", Util::getScratchRmainNum()), 16,
                                         eng::Color3B::WHITE);
    stock->setPosition(getContentSize().width - stock->getContentSize().width, left->getPositionY());
    addChild(stock, 0, kTagStock);
    AppPlatform::sendTrackingEvent("tracking_event_id_scratch");
    return true;
}

void KujiScratchCardLayer::onScratchMoved() {
    Node* card = getChildByTag(kTagCard);
    if (!card || countedTags.size() >= 3) return;
    const size_t before = countedTags.size();
    ScratchCardParts::countScratched(card, cellTags, countedTags);
    // The step from no counted cell to the first happens once per card, so the stock falls by
    // exactly one; a card closed before that stays in the stock.
    if (before == 0 && !countedTags.empty()) {
        Util::setScratchRemainNum(std::max(0, Util::getScratchRmainNum() - 1));
    }
    ScratchCardParts::lockAndLabel(this, card, cellTags, countedTags);
}

void KujiScratchCardLayer::onScratchEnded() {
    ScratchCardParts::resultWhenDone(this, countedTags, [this]() { showResult(); });
}

void KujiScratchCardLayer::showResult() {
    Node* panel = openResult();
    if (!panel) return;
    Node* card = getChildByTag(kTagCard);
    const Size ps = panel->getContentSize();

    std::vector<int> kinds;
    for (int tag : countedTags) {
        if (auto* cell = card->getChildByTag<ScratchLayer>(tag)) kinds.push_back(cell->getKind());
    }
    // A cell that is not found leaves fewer than three kinds, which is no win. With 1000 in cash,
    // marks 4, 4, 4 make it 1250, while 4, 4, 3 leave it at 1000.
    const bool win = kinds.size() >= 3 && kinds[0] == kinds[1] && kinds[1] == kinds[2];
    const int mark = win ? kinds[0] : 0;
    const int cash = Util::getMoney();
    const int paid = win ? KujiRules::addCapped(cash, prizeFor(mark)) : cash;
    if (win && KujiStore::setMoney(paid)) {
        eng::log("scratch card: mark %d pays %d, cash %d => %d", mark, prizeFor(mark), cash, paid);
        eng::Label* text = KujiParts::label(resultTextFor(mark), 18, KujiParts::kRed);
        text->setHorizontalAlignment(eng::TextHAlignment::CENTER);
        panel->addChild(text, 1);
        // Far below the panel, so that without a picture the headline has nothing to keep clear
        // of.
        float pictureTop = -1e9f;
        if (eng::Sprite* picture = KujiParts::frame("scratch2_mark" + std::to_string(mark) + ".png")) {
            picture->setPosition(ps.width / 2, ps.height / 2);
            panel->addChild(picture, 1);
            pictureTop = picture->getBoundingBox().getMaxY();
        }
        ScratchCardParts::placeHeadline(panel, text, ps.height - text->getContentSize().height, pictureTop);
    } else {
        // No win, or a prize that could not be stored: the card never promises what it did not pay.
        eng::Label* text = KujiParts::label(win ? "結果未能保存" : "沒中獎…", 18, KujiParts::kBlack);
        text->setPosition(ps.width / 2, ps.height / 2);
        panel->addChild(text, 1);
    }
    ScratchCardParts::addOkButton(this, panel, [this]() { showNextScratchCard(); });
}

void KujiScratchCardLayer::showNextScratchCard() {
    if (!closeResult()) return;
    // Order and tag are read before this card gives up its tag, because the next card takes over
    // both.
    Node* parent = getParent();
    const int z = getLocalZOrder();
    const int tag = getTag();
    setTag(-1);   // leaving: a card bought meanwhile is offered by the next one
    runAction(eng::Sequence::create(eng::MoveTo::create(0.5f, Vec2(-getContentSize().width / 2, getPositionY())),
                                    eng::RemoveSelf::create()));
    // This card left the stock at its first counted cell, so anything above 0 is a further card.
    if (!parent || Util::getScratchRmainNum() <= 0) return;
    KujiScratchCardLayer* next = KujiScratchCardLayer::create();
    if (!next) return;
    const Size win = eng::Director::getInstance()->getWinSize();
    next->setPosition(win.width + next->getContentSize().width / 2, win.height / 2);
    parent->addChild(next, z, tag);
    next->runAction(eng::MoveTo::create(0.5f, Vec2(win.width / 2, win.height / 2)));
}

/*
 * Runs the free scratch card of the day: six covered cells that all begin as winners, with
 * scratching closed once three are counted. init builds the card or, when the day is already used,
 * only a notice. Touch moves collect scratched cells in countedTags; a count of one stores the day
 * and turns three of the other cells into losers. The result adds one gold wing for each winner
 * among the counted cells, and its OK button leads back to the room.
 */
#include "lottery/ScratchCardLayer.h"

#include <algorithm>
#include <new>
#include <random>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/MessageLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"
#include "lottery/KujiParts.h"
#include "lottery/KujiRules.h"
#include "lottery/KujiStore.h"
#include "lottery/ScratchCardParts.h"
#include "lottery/ScratchLayer.h"

using eng::Node;
using eng::Size;
using eng::Vec2;

ScratchCardLayer* ScratchCardLayer::create() {
    return eng::createWith(new (std::nothrow) ScratchCardLayer(), &ScratchCardLayer::init);
}

ScratchCardLayer::~ScratchCardLayer() = default;

bool ScratchCardLayer::init() {
    if (!initWithColor(eng::Color4B(0, 0, 0, 200))) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    KujiParts::loadSheet();
    const int stored = eng::UserDefault::getInstance()->getIntegerForKey(keys::kLastScratchDay, 0);
    // A stored day later than today, as after the clock was set back, keeps the card closed too.
    // This path builds no card and leaves cellTags empty.
    if (stored >= Util::getDateInteger(0)) {
        showNextDay();
        return true;
    }
    resultShown = false;
    eng::Sprite* card = ScratchCardParts::begin(
        this, "scratch_card.png", [this](eng::Touch*) { onMoved(); },
        [this](eng::Touch*) { ScratchCardParts::resultWhenDone(this, countedTags, [this]() { showResult(); }); });
    for (int i = 0; i < 6; ++i) {
        ScratchLayer* cell = ScratchCardParts::addCell(card, i, "scratch_mark1.png");
        if (!cell) continue;
        // Every cell starts as a winner with the same picture; the losers are chosen in rigOthers,
        // after the player's first pick.
        cell->setAtari(true);
        eng::log("atari => %d", kFirstCell + i);
        cellTags.push_back(kFirstCell + i);
    }
    ScratchCardParts::addLeftLabel(this, card, 3);

    // The flag is set in showResult, so the tutorial returns on later visits until one card has
    // been played through. It starts above the top edge and slides to the middle.
    if (Util::getUserDefaultInt(keys::kTutorial28) == 0) {
        runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFunc::create([this]() {
            MessageLayer* tutorial = MessageLayer::create();
            if (!tutorial) return;
            tutorial->setTutorial(keys::kTutorial28);
            const Size s = getContentSize();
            tutorial->setPosition(s.width / 2, s.height + tutorial->getContentSize().height);
            addChild(tutorial, 2, kTagTutorial);
            tutorial->runAction(ScreenKit::backSlide(Vec2(s.width / 2, KujiParts::visibleSize().height / 2)));
        })));
    }
    return true;
}

void ScratchCardLayer::onMoved() {
    Node* card = getChildByTag(kTagCard);
    if (!card || countedTags.size() >= 3) return;
    ScratchCardParts::countScratched(card, cellTags, countedTags);
    if (countedTags.size() == 1) {
        // The day is written and flushed at the first counted cell, not at the result, so leaving
        // with a half-scratched card still uses it up. The block runs again on each move while the
        // count is one.
        eng::UserDefault* store = eng::UserDefault::getInstance();
        store->setIntegerForKey(keys::kLastScratchDay, Util::getDateInteger(0));
        store->flush();
        rigOthers();
    }
    ScratchCardParts::lockAndLabel(this, card, cellTags, countedTags);
}

// Leaves the first counted cell winning and makes three of the others losers. With six cells that
// is three winners and three losers, so the two further picks bring the wins to between 1 and 3.
// Needs a counted cell, because front() is undefined on an empty vector.
void ScratchCardLayer::rigOthers() {
    Node* card = getChildByTag(kTagCard);
    std::vector<ScratchLayer*> others;
    for (int tag : cellTags) {
        if (tag == countedTags.front()) continue;
        auto* cell = card->getChildByTag<ScratchLayer>(tag);
        if (!cell) continue;
        // A loser among the others shows that an earlier move did the draw; without this return,
        // repeated moves would turn more cells into losers.
        if (!cell->getAtari()) return;   // rigged already
        others.push_back(cell);
    }
    std::random_device device;
    std::mt19937 engine(device());
    std::shuffle(others.begin(), others.end(), engine);
    static const char* const kLosers[3] = {"scratch_mark2.png", "scratch_mark3.png", "scratch_mark4.png"};
    for (size_t i = 0; i < 3 && i < others.size(); ++i) {
        others[i]->changeBackgroundImage(kLosers[i]);
        others[i]->setAtari(false);
    }
}

// Pays out as the popup opens, before OK is pressed; the null panel on a second call keeps the
// wings from being added twice.
void ScratchCardLayer::showResult() {
    Node* panel = openResult();
    if (!panel) return;
    Node* card = getChildByTag(kTagCard);
    const Size ps = panel->getContentSize();

    // Counted cells of win, lose, win give wins = 2.
    wins = 0;
    for (int tag : countedTags) {
        auto* cell = card->getChildByTag<ScratchLayer>(tag);
        if (cell && cell->getAtari()) ++wins;
    }
    const bool stored = KujiStore::setGoldWing(KujiRules::addCapped(Util::getGoldWing(), wins));

    // Gold wings that could not be stored are not promised.
    eng::Label* headline = KujiParts::label(
        stored ? KujiParts::format("獲得了 %d片金羽毛！", wins) : std::string("結果未能保存"), 14, KujiParts::kBlack);
    panel->addChild(headline, 1);
    // Without a picture, the top is set far below the panel so that it cannot limit the headline's
    // place.
    const float pictureTop = stored ? addWings(panel) : -1e9f;
    ScratchCardParts::placeHeadline(panel, headline, ps.height - 2 * headline->getContentSize().height, pictureTop);
    eng::Label* closing = KujiParts::label("明天還要繼續刮。", 14, KujiParts::kBlack);
    closing->setPosition(ps.width / 2, ps.height / 3);
    panel->addChild(closing, 1);

    if (Util::getUserDefaultInt(keys::kTutorial28) == 0) Util::setUserDefaultInt(keys::kTutorial28, 1);
    ScratchCardParts::addOkButton(this, panel, [this]() {
        // A second press finds no popup and stops here, so the scene change is started once.
        if (!closeResult()) return;
        if (Node* c = getChildByTag(kTagCard)) c->removeAllChildrenWithCleanup(true);
        goHome();
    });
}

// The gold-wing picture with the count of the wins; returns the picture's top.
float ScratchCardLayer::addWings(Node* panel) {
    const Size ps = panel->getContentSize();
    eng::Sprite* gold = KujiParts::frameOr("img_gold.png", Size(60, 60));
    const Size gs = gold->getContentSize();
    // A centred, unscaled picture 60 high in a panel 200 high has its middle at 100 + 15 = 115 and
    // its top at 145.
    gold->setPosition(ps.width / 2, ps.height / 2 + gs.height / 4);
    panel->addChild(gold, 1);
    eng::Label* times = KujiParts::label("x", 15, KujiParts::kBlack);
    times->setPosition(gold->getPositionX() + gs.width / 2 + times->getContentSize().width, gold->getPositionY());
    panel->addChild(times, 1);
    eng::Label* count = KujiParts::label(std::to_string(wins), 16, KujiParts::kBlack);
    count->setPosition(times->getPositionX() + times->getContentSize().width / 2 + count->getContentSize().width,
                       gold->getPositionY());
    panel->addChild(count, 1);
    return gold->getBoundingBox().getMaxY();
}

void ScratchCardLayer::showNextDay() {
    // Calls addResultPopup directly because openResult returns null when there is no card.
    Node* panel = ScratchCardParts::addResultPopup(this);
    const Size ps = panel->getContentSize();
    eng::Label* first = KujiParts::label("今天已經刮過了。", 14, KujiParts::kBlack);
    first->setPosition(ps.width / 2, ps.height - 50);
    panel->addChild(first, 1);
    eng::Label* second = KujiParts::label("明天也要再來刮！", 14, KujiParts::kBlack);
    second->setPosition(ps.width / 2, ps.height / 2);
    panel->addChild(second, 1);
    ScratchCardParts::addOkButton(this, panel, [this]() {
        if (!closeResult()) return;
        goHome();
    });
}

void ScratchCardLayer::goHome() {
    Screens::replaceWithFade(screen::kRoom, 2.5f);
}

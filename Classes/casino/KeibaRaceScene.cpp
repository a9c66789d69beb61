// KeibaRaceScene: building the screen, the start (the announcement, the gates and the first
// stretch) and the draw of the finishing order. The later phases are in the KeibaRaceScene<Phase>.cpp
// files beside this one.
#include "casino/KeibaRaceScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Audio.h"
#include "Label.h"
#include "Layer.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ParticleSystem.h"
#include "Scene.h"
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
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

using eng::Color4B;
using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;
using namespace keiba_race;

namespace {

// The strict comparison makes equal levels compare as equal, as the standard sort requires, and
// lets stable_sort keep their line-up order.
bool compareHorseLevel(HorseData* a, HorseData* b) { return a->getLevel() > b->getLevel(); }

// Compares pointers, not frame numbers. That is enough because the orders hold the very objects of
// lineUp, not copies.
bool contains(const std::vector<HorseData*>& list, const HorseData* horse) {
    return std::find(list.begin(), list.end(), horse) != list.end();
}

// ---- the race's save steps ----
// The tickets were paid with the race's stake left open (KeibaScene): the race takes its item and
// settles in one save step each (the settlement is in KeibaRaceSceneResult.cpp), so that a race cut
// short by a kill gives back its stake and its item at the next start (OpenStake), and a settled race
// is never paid twice.

// The armed item taken for the race: disarmed, and one fewer in the stock when one is left. True when
// the item is used.
bool takeArmedItem(int item) {
    SaveTransaction save;
    // The stock is read inside the same transaction that lowers it. A stock of 3 is written back
    // as 2; with a stock of 0 the item is only disarmed and nothing is booked on the open stake.
    const int stock = save.readInt("SELECT num FROM user_item WHERE item_no=?", {item});
    save.settingInt(keys::kUseItemNo, 0);
    if (stock > 0) {
        save.write("UPDATE user_item SET num=? WHERE item_no=?", {stock - 1, item});
        OpenStake::useItem(save, item);
    }
    const bool saved = save.commit();
    if (!saved) eng::log("keiba race: item %d could not be taken; the race runs without it", item);
    // Both conditions count: a failed commit must not give the race an effect that was never paid
    // for, and an empty stock has nothing to use.
    return saved && stock > 0;
}

} // namespace

// ---- construction ----------------------------------------------------------------------------------

eng::Scene* KeibaRaceScene::createScene(int race, int waku, int tickets, const std::vector<HorseData*>& horses) {
    // When the layer cannot be built the scene comes back empty rather than null, so a null test
    // by the caller does not reveal the failure.
    eng::Scene* scene = eng::Scene::create();
    if (KeibaRaceScene* layer = KeibaRaceScene::create(race, waku, tickets, horses)) scene->addChild(layer);
    return scene;
}

KeibaRaceScene* KeibaRaceScene::create(int race, int waku, int tickets, const std::vector<HorseData*>& horses) {
    // The destructor releases the horses copied so far, so deleting a screen whose init failed
    // leaves none of them behind.
    auto* screen = new (std::nothrow) KeibaRaceScene();
    if (screen && screen->init(race, waku, tickets, horses)) {
        screen->autorelease();
        return screen;
    }
    delete screen;
    return nullptr;
}

KeibaRaceScene::~KeibaRaceScene() {
    // Releases the reference each horse got from new in init. The finishing orders hold the same
    // pointers without retaining them, so they must not be used once this has run.
    for (HorseData* horse : lineUp) horse->release();
}

// Any race number other than 2 and 3 gets the price of 50.
int KeibaRaceScene::ticketPriceOf(int race) { return race == 2 ? 500 : race == 3 ? 5000 : 50; }

// Draws the whole result before the first phase is shown: the sheets, the race data and the copied
// line-up come first, then the picture and the armed item, then createResult, and only after it
// the timeline and the skip button. Skipping therefore never has to wait for a draw.
bool KeibaRaceScene::init(int race, int waku, int tickets, std::vector<HorseData*> horses) {
    if (!eng::LayerColor::initWithColor(Color4B(120, 0, 0, 0))) return false;
    const Size visible = visibleSize();
    eng::Audio::stopBackgroundMusic();
    Util::setBackgroundMusic("");
    // The list is kept in a member because leaveRace unloads the same sheets.
    spriteSheets.push_back("keiba1.plist");
    Util::loadSpriteFrame(spriteSheets);

    racePhase = 1;
    raceNo = race;
    selectedWaku = waku;
    ticketCount = tickets;
    itemInUse = 0;
    ticketPrice = ticketPriceOf(raceNo);
    // The horses are copied, so the race does not depend on how long the caller keeps its own.
    // Null entries are dropped, which can leave the line-up shorter than the list given.
    for (HorseData* given : horses) {
        if (!given) continue;
        auto* horse = new HorseData();
        horse->setNo(given->getNo());
        horse->setName(given->getName());
        horse->setLevel(given->getLevel());
        horse->setRace(given->getRace());
        horse->setRate(given->getRate());
        horse->setWaku(given->getWaku());
        lineUp.push_back(horse);
        eng::log("%d枠 %s Level.%d", horse->getWaku(), horse->getName().c_str(), horse->getLevel());
    }

    Sprite* bg = picture(getBackground(1));
    if (!bg) {
        // The race still runs without its picture: an empty sprite of the window's size holds the nodes.
        bg = Sprite::create();
        bg->setContentSize(visible);
    }
    bg->setPosition(visible.width / 2, visible.height / 2);
    addChild(bg, 1, kTagBackground);

    doubleOdds = false;
    const int armed = Util::getCurrentUseItemNo();
    if (armed != 0) {
        char name[64];
        std::snprintf(name, sizeof name, "icon_item%02d.png", armed);
        if (Sprite* icon = Util::createFrameSprite(name)) {
            const Size s = icon->getContentSize();
            icon->setPosition(visible.width - s.width + 20, visible.height - 2 * s.height);
            addChild(icon, 31);
            // The jump ends where it starts, so the icon hops in place, five times 10 points high
            // in 2 s, and then rests for 1 s.
            icon->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::JumpTo::create(2.0f, icon->getPosition(), 10, 5), eng::DelayTime::create(1.0f))));
        }
        // Item 4 acts on the odds, not on the order, and is taken here before the draw.
        // takeArmedItem disarms it as well, so that createResult does not take it a second time.
        if (armed == KeibaParts::kDoubleOddsItem) {
            doubleOdds = takeArmedItem(KeibaParts::kDoubleOddsItem);
            if (!doubleOdds) eng::log("keiba race: item 4 is armed but none is left; the odds stay as they are");
        }
    }

    // The order has to stand before the timeline starts, since the later phases read it and the
    // skip button can be tapped at once.
    createResult();
    runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create([this]() { announceRace(); })));

    if (MenuItemSprite* skip = frameButton("button8.png", [this](eng::Ref*) { skipToLastStraight(); })) {
        Menu* menu = Menu::create({skip});
        const Size b = bg->getContentSize();
        menu->setPosition(b.width - skip->getContentSize().width / 2 - 10, b.height / 4 + 10);
        // The menu hangs on the layer, not on the background, whose children are cleared between
        // the phases.
        addChild(menu, 2, kTagSkipMenu);
    }
    return true;
}

Node* KeibaRaceScene::background() const { return getChildByTag(kTagBackground); }

Sprite* KeibaRaceScene::backgroundSprite() const { return dynamic_cast<Sprite*>(getChildByTag(kTagBackground)); }

// Gives null when no horse runs in the chosen frame, for instance because its entry was dropped in
// init.
HorseData* KeibaRaceScene::playerHorse() const {
    for (HorseData* horse : lineUp) {
        if (horse->getWaku() == selectedWaku) return horse;
    }
    return nullptr;
}

int KeibaRaceScene::playerPlace() const {
    // Places count from 1, so index 2 gives place 3, and 0 means that the horse is not in the
    // order. The answer follows finishOrder as it stands now, which doDeadHeat can still change.
    for (size_t i = 0; i < finishOrder.size(); ++i) {
        if (finishOrder[i]->getWaku() == selectedWaku) return static_cast<int>(i) + 1;
    }
    return 0;
}

void KeibaRaceScene::dissmissInterstitial() { scheduleOnce(&KeibaRaceScene::changeScene, 0.2f); }

void KeibaRaceScene::changeScene(float) {}

// ---- timeline up to the first straight -------------------------------------------------------------

std::string KeibaRaceScene::getBackground(int n) const {
    // Race 2 with n = 1 gives "keiba_tadanobg1.png"; any race but 2 and 3 uses the third set of
    // pictures.
    const char* base = raceNo == 2 ? "keiba_tadanobg" : raceNo == 3 ? "keiba_nauibg" : "keiba_onborobg";
    char name[64];
    std::snprintf(name, sizeof name, "%s%d.png", base, n);
    return name;
}

// Shows one line of commentary, replacing the text of the box when it is there and building the
// box when it is not. The box is a child of the background, so it goes whenever a phase clears the
// background, and the next call makes a new one.
void KeibaRaceScene::jikkyo(const std::string& text) {
    Node* bg = background();
    if (!bg) return;
    if (Node* box = bg->getChildByTag(kTagCommentary)) {
        if (auto* label = dynamic_cast<Label*>(box->getChildByTag(kTagCommentaryText))) label->setString(text);
        return;
    }
    Sprite* box = picture("keibajikkyou.png");
    if (!box) {
        box = Sprite::create();
        box->setContentSize(Size(bg->getContentSize().width - 20, 60));
    }
    const Size b = box->getContentSize();
    box->setPosition(bg->getContentSize().width / 2, b.height / 2 + 60);
    // The fixed width with height 0 makes long lines wrap and lets the label grow as tall as it
    // needs.
    Label* label = Label::createWithSystemFont(text, KeibaParts::kFont, 12, Size(b.width - 20, 0), eng::TextHAlignment::LEFT,
                                               eng::TextVAlignment::TOP);
    label->setTextColor(KeibaParts::kBlack);
    label->setPosition(b.width / 2, b.height / 2);
    box->addChild(label, 0, kTagCommentaryText);
    bg->addChild(box, 26, kTagCommentary);
}

void KeibaRaceScene::announceRace() {
    jikkyo("比賽馬上開始。");
    const char* sound = "trumpet1.mp3";
    float wait = 3.0f;
    if (raceNo == 3) {
        sound = "fanfare.mp3";
        wait = 10.0f;
        runAction(eng::Sequence::create(eng::DelayTime::create(1.5f),
                                        eng::CallFunc::create([this]() { jikkyo("旌旗飄揚，會場也沸騰了起來！"); })));
    }
    // With music on, the start waits 3 s, or 10 s for race 3, so that the opening music can be
    // heard; with music off it comes after 1 s in every race.
    if (Util::isBGM()) {
        eng::Audio::playBackgroundMusic(sound, false);
        scheduleOnce(&KeibaRaceScene::showStart, wait);
    } else {
        scheduleOnce(&KeibaRaceScene::showStart, 1.0f);
    }
}

void KeibaRaceScene::showStart(float) {
    unschedule(&KeibaRaceScene::showStart);
    racePhase = 2;
    Node* bg = background();
    if (!bg) return;
    // Clearing also removes the commentary box, so it has to come before the next jikkyo call,
    // which then builds a fresh one.
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(1));
    jikkyo("各就各位。");
    runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::CallFunc::create([this]() { openGates(); })));
}

void KeibaRaceScene::addGallop(Sprite* horse, const std::string& first, const std::string& second) {
    eng::Animation* animation = eng::Animation::create();
    animation->addSpriteFrameWithName(first);
    animation->addSpriteFrameWithName(second);
    // Each horse draws its own pace of 0.15, 0.20 or 0.25 s per picture, so that the field does
    // not gallop in step.
    animation->setDelayPerUnit(0.1f + 0.05f * Util::getRand(1, 3));
    animation->setRestoreOriginalFrame(true);
    if (eng::Animate* gallop = eng::Animate::create(animation)) horse->runAction(eng::RepeatForever::create(gallop));
}

// The blinking arrow over the player's horse, heightFactor arrow heights above its top.
void KeibaRaceScene::addPlayerArrow(Sprite* horse, float heightFactor) {
    Sprite* arrow = Util::createFrameSprite("arrow_up.png");
    if (!arrow) return;
    arrow->setRotation(180);
    const Size h = horse->getContentSize();
    // At a factor of 0.5 the arrow's lower edge touches the horse's top: for a horse 100 high and
    // an arrow 40 high the centre is at 120. As a child of the horse the arrow moves, scales and
    // disappears with it.
    arrow->setPosition(h.width / 2, h.height + arrow->getContentSize().height * heightFactor);
    horse->addChild(arrow);
    arrow->runAction(eng::RepeatForever::create(eng::Blink::create(1.0f, 1)));
}

void KeibaRaceScene::openGates() {
    Node* bg = background();
    if (!bg) return;
    Util::replaceSpriteImage(backgroundSprite(), getBackground(2));
    jikkyo("現在開跑！");
    if (Util::isSE()) {
        eng::Audio::playEffect("jail-door-close1.mp3");
        eng::Audio::setEffectsVolume(0.5f);
    }
    // The two running sounds start 0.05 s apart. skipToLastStraight and leaveRace end them with
    // stopAllEffects.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.2f), eng::CallFunc::create([]() { playEffect("horse_run.mp3", true); }),
                                    eng::DelayTime::create(0.05f),
                                    eng::CallFunc::create([]() { playEffect("fire8.mp3", true); })));

    struct Gate {
        float x, y, scale;
    };
    // Offsets from the background's middle and the scale for gates 1 to 8. The gates stand lower
    // from one to the next and their scale grows from 0.85 to 1.1, which, with the rising z order
    // below, puts the higher numbers nearer to the viewer.
    static const Gate kGates[8] = {{0, 0, 0.85f},    {10, -10, 0.85f}, {30, -20, 0.9f},  {90, -30, 0.9f},
                                   {80, -40, 0.95f}, {80, -50, 0.95f}, {90, -60, 1.0f}, {100, -70, 1.1f}};
    const Size b = bg->getContentSize();
    float longest = 0;
    for (int p = 1; p <= 8; ++p) {
        const std::string frame = withInt("keibauma1_%d.png", p);
        Sprite* horse = Util::createFrameSprite(frame);
        if (!horse) {
            eng::log("keiba race: the horse picture %s is missing", frame.c_str());
            // A missing picture costs only its own horse; should all be missing, longest stays 0
            // and the next phase follows after 1 s.
            continue;
        }
        const float h = horse->getContentSize().height;
        const Gate& gate = kGates[p - 1];
        horse->setPosition(b.width / 2 + gate.x, b.height / 2 + h + gate.y);
        horse->setScale(gate.scale);
        // The tag is kTagHorse plus the frame number, the same scheme by which doDeadHeat looks up
        // its sprites.
        bg->addChild(horse, 7 + p, kTagHorse + p);
        addGallop(horse, frame, withInt("keibauma2_%d.png", p));
        if (p == selectedWaku) addPlayerArrow(horse, 0.5f);
        const float w = horse->getContentSize().width;
        // The time grows with the square root of the way to go, so a horse further right takes a
        // little longer but also runs faster. From x = 320 with a width of 80 the way is 400 and
        // the time sqrt(400) / 10 = 2 s.
        const float seconds = std::sqrt(std::fabs(horse->getPositionX() + w)) / 10;
        longest = std::max(longest, seconds);
        // The goal of -w lies wholly beyond the left edge, so the sprite is out of sight when it
        // removes itself.
        horse->runAction(eng::Sequence::create(eng::MoveTo::create(seconds, Vec2(-w, horse->getPositionY())),
                                               eng::RemoveSelf::create()));
    }
    // The slowest horse sets the pace: the next phase waits until it has left, and 1 s more.
    runAction(eng::Sequence::create(eng::DelayTime::create(longest + 1.0f),
                                    eng::CallFunc::create([this]() { showFirstStraight(); })));
}

void KeibaRaceScene::skipToLastStraight() {
    playEffect("infl.mp3");
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    eng::Audio::stopAllEffects();
    // Scheduled calls and running actions both carry the timeline, showStart by the first and
    // openGates or showFirstStraight by the second, so both must be stopped or an earlier phase
    // would break into the last straight. This has to come before the new actions below, which it
    // would stop as well.
    unscheduleAllCallbacks();
    stopAllActions();
    if (auto* menu = dynamic_cast<Menu*>(getChildByTag(kTagSkipMenu))) {
        // The button is switched off for the rest of the race, so that the jump cannot be started
        // twice.
        menu->setEnabled(false);
        menu->setVisible(false);
    }
    runAction(eng::Sequence::create(eng::CallFunc::create([]() { playEffect("horse_run.mp3", true); }),
                                    eng::DelayTime::create(0.05f),
                                    eng::CallFunc::create([]() { playEffect("fire8.mp3", true); })));
    ModalLayer* fade = ModalLayer::create();
    fade->setBackgroundOpacity(0);
    addChild(fade, 31, kTagFade);
    // The last straight is set up at 0.5 s, when the cover has fully faded in, so the change of
    // picture is hidden; the cover then fades out and is removed.
    fade->runAction(eng::Sequence::create(eng::FadeIn::create(0.5f), eng::CallFunc::create([this]() { showLastStraight(); }),
                                          eng::FadeOut::create(0.5f),
                                          eng::CallFunc::create([this]() { KeibaParts::removeTagged(this, kTagFade); })));
}

void KeibaRaceScene::showParticle(float) {
    // Called repeatedly by the scheduler, this releases one burst per call and unschedules itself
    // on the fourth. The bursts stand at a quarter, a half and three quarters of the width: 80,
    // 160 and 240 on a width of 320.
    if (particleCount >= 3) {
        unschedule(&KeibaRaceScene::showParticle);
        return;
    }
    ++particleCount;
    Node* bg = background();
    if (!bg) return;
    eng::ParticleSystem* confetti = eng::ParticleSystem::create("baken.plist");
    if (!confetti) return;
    // Each burst removes itself when it ends, so none has to be tracked.
    confetti->setAutoRemoveOnFinish(true);
    confetti->setPosition(visibleSize().width * particleCount / 4, -50);
    bg->addChild(confetti, 31);
}

void KeibaRaceScene::leaveRace() {
    eng::Audio::stopAllEffects();
    Util::unloadSpriteFrame(spriteSheets);
    Screens::replaceWithFade(screen::kCasino, 2.5f);
    if (Util::getUserDefaultInt(keys::kTutorial28) == 1) AppPlatform::showInterstitialAd();
}

// ---- finishing-order draw --------------------------------------------------------------------------

void KeibaRaceScene::createResultSort(const std::vector<HorseData*>& sorted) {
    // Fills finishOrder from a list sorted strongest first. For each place the horses still free
    // are tried in that order, and the first to pass its roll takes the place, so a high level
    // helps twice: by an earlier turn and by better odds. Each horse ends up in the order exactly
    // once.
    finishOrder.clear();
    for (size_t place = 0; place < sorted.size(); ++place) {
        bool placed = false;
        for (int pass = 0; pass < 2 && !placed; ++pass) {
            for (HorseData* horse : sorted) {
                if (contains(finishOrder, horse)) continue;
                // With both bounds included the roll has 13 values: a horse of level 6 passes in 7
                // of 13 tries, one of level 12 or more always.
                if (Util::getRand(0, 12) <= horse->getLevel()) {
                    finishOrder.push_back(horse);
                    placed = true;
                    break;
                }
            }
        }
        // When nobody passes in two rounds, all horses still free are appended by level, and the
        // remaining places find nothing left to do. This bounds the draw even when every level is
        // low.
        if (!placed) {
            for (HorseData* horse : sorted) {
                if (!contains(finishOrder, horse)) finishOrder.push_back(horse);
            }
        }
    }
}

void KeibaRaceScene::logOrder(const char* heading) {
    eng::log("%s", heading);
    for (size_t i = 0; i < finishOrder.size(); ++i) {
        HorseData* h = finishOrder[i];
        eng::log("%d位 %d枠 %s Lv.%d  ", static_cast<int>(i) + 1, h->getWaku(), h->getName().c_str(), h->getLevel());
    }
}

void KeibaRaceScene::createResult() {
    eng::log("createResult ----------");
    finishOrder.clear();
    savedResult.clear();
    // An empty line-up leaves both orders empty; the calls to front() below rely on this return.
    if (lineUp.empty()) return;
    std::vector<HorseData*> sorted = lineUp;
    std::stable_sort(sorted.begin(), sorted.end(), compareHorseLevel);
    // Among horses of equal top level the favourite is the one listed first in the line-up.
    const int favourite = sorted.front()->getWaku();
    createResultSort(sorted);
    HorseData* winner = finishOrder.front();
    eng::log("win horse => %d枠 %s Lv.%d  ", winner->getWaku(), winner->getName().c_str(), winner->getLevel());

    auto dumpPlaces = [this](const char* heading) {
        eng::log("%s", heading);
        for (HorseData* h : finishOrder) eng::log("%d枠 %s(Lv.%d)", h->getWaku(), h->getName().c_str(), h->getLevel());
    };
    // While tutorial step 7 is open the player's horse must not win: it trades places with the
    // third, which needs at least three horses. No armed item is taken in this branch.
    if (Util::getUserDefaultInt(keys::kTutorial7) == 0) {
        if (winner->getWaku() == selectedWaku && finishOrder.size() >= 3) {
            dumpPlaces("before --------->");
            std::swap(finishOrder[0], finishOrder[2]);
            dumpPlaces("after --------->");
        }
    } else {
        // A win of the favourite is drawn again once, and if it wins again, a second time in half
        // of the cases. If it won 60% of single draws, it would be left with 0.6 x 0.6 = 0.36
        // after the first redraw and 0.36 x (0.5 + 0.5 x 0.6) = 0.288 after the second.
        if (finishOrder.front()->getWaku() == favourite) {
            eng::log("fastest horse win... createResult again!");
            createResultSort(sorted);
        }
        winner = finishOrder.front();
        eng::log("win horse => %d枠 %s(Lv.%d)", winner->getWaku(), winner->getName().c_str(), winner->getLevel());
        const int r = Util::getRand(1, 2);
        eng::log("r_num => %d", r);
        if (r == 1 && finishOrder.front()->getWaku() == favourite) {
            eng::log("fastest horse win... createResult again x2!");
            createResultSort(sorted);
        }
        const int armed = Util::getCurrentUseItemNo();
        if (armed != 0) {
            // itemInUse is set only once the item has really been taken from the stock; otherwise
            // it keeps the 0 from init and the race runs without an item.
            if (takeArmedItem(armed))
                itemInUse = armed;
            else
                eng::log("keiba race: item %d is armed but none is left", armed);
        }
    }
    eng::log("最終結果------>");
    // Keeps the order as drawn, since doDeadHeat rearranges finishOrder alone.
    savedResult = finishOrder;
    for (size_t i = 0; i < savedResult.size(); ++i) {
        HorseData* h = savedResult[i];
        eng::log("%d位 %d枠 %s(Lv.%d)", static_cast<int>(i) + 1, h->getWaku(), h->getName().c_str(), h->getLevel());
    }
}

void KeibaRaceScene::moveInOrder(std::vector<HorseData*>& order, int from, int to) {
    // An index outside the list leaves the order untouched. The target is the horse's index in the
    // finished list: in A B C, moving 2 to 0 gives C A B, and moving 0 to 2 gives B C A.
    if (from < 0 || to < 0 || from >= static_cast<int>(order.size()) || to >= static_cast<int>(order.size())) return;
    HorseData* horse = order[from];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, horse);
}

void KeibaRaceScene::doDeadHeat(int) {
    Node* bg = background();
    if (!bg) return;
    // Decides whether the lead changes: 1 swaps the first two, 2 brings the third to the front,
    // and 3 leaves the order alone, as do fewer than three horses. The change is made in
    // finishOrder itself, so it counts for the result and not just for the picture.
    const int r = Util::getRand(1, 3);
    if (r == 3 || finishOrder.size() < 3) {
        jikkyo("優勢能保持到終點嗎！？");
        return;
    }
    if (r == 1) {
        std::swap(finishOrder[0], finishOrder[1]);
    } else {
        moveInOrder(finishOrder, 2, 0);
    }
    HorseData* leader = finishOrder[0];
    // In both cases the horse that led before now stands second, so index 1 is the one to
    // overtake.
    HorseData* former = finishOrder[1];
    Node* leaderSprite = bg->getChildByTag(kTagHorse + leader->getWaku());
    Node* formerSprite = bg->getChildByTag(kTagHorse + former->getWaku());
    // The order has already changed here, so a missing sprite costs only the move and its
    // commentary.
    if (!leaderSprite || !formerSprite) {
        eng::log("keiba race: a leader's sprite is missing; the dead heat shows no move");
        return;
    }
    // The new leader ends a sixth of its width to the right of the former one and keeps its own
    // height: with the other at 300 and a width of 120 it runs to 320.
    leaderSprite->runAction(eng::MoveTo::create(
        4.0f, Vec2(formerSprite->getPositionX() + leaderSprite->getContentSize().width / 6, leaderSprite->getPositionY())));
    jikkyo(withText(r == 1 ? "突然%s衝了上來！！" : "突然%s瞬間加速！！", leader->getName()));
}

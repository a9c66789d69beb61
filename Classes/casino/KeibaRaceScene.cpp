#include "casino/KeibaRaceScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <random>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "AppConfig.h"
#include "Audio.h"
#include "Director.h"
#include "FileUtils.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ParticleSystem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Transition.h"
#include "casino/CasinoScene.h"
#include "casino/KeibaParts.h"
#include "core/AppPlatform.h"
#include "core/HorseData.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/MessageLayer.h"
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

namespace {

constexpr int kWinnerFallback = 2000000000;

Size visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

// A picture by name: a frame of the loaded sheets when there is one, else a picture file. Null
// (logged) when neither exists.
Sprite* picture(const std::string& name) {
    if (eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) return Sprite::createWithSpriteFrameName(name);
    return Sprite::create(name);
}

const auto textLabel = &KeibaParts::label;
const auto frameButton = &KeibaParts::button;
const auto oddsText = &KeibaParts::oddsText;

std::string withInt(const char* pattern, int value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string withText(const char* pattern, const std::string& value) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

eng::ActionInterval* easedMove(float seconds, const Vec2& to) {
    return eng::EaseBackInOut::create(eng::MoveTo::create(seconds, to));
}

void playEffect(const char* file, bool loop = false) {
    if (Util::isSE()) eng::Audio::playEffect(file, loop);
}

bool compareHorseLevel(HorseData* a, HorseData* b) { return a->getLevel() > b->getLevel(); }

bool contains(const std::vector<HorseData*>& list, const HorseData* horse) {
    return std::find(list.begin(), list.end(), horse) != list.end();
}

float frameHeight(const std::string& name) {
    Sprite* probe = picture(name);
    return probe ? probe->getContentSize().height : 0;
}

Size frameSize(const std::string& name) {
    Sprite* probe = picture(name);
    return probe ? probe->getContentSize() : Size();
}

// ---- the race's save steps ----
// The tickets were paid with the race's stake left open (KeibaScene): the race takes its item and
// settles in one save step each, so that a race cut short by a kill gives back its stake and its item
// at the next start (OpenStake), and a settled race is never paid twice.

// The armed item taken for the race: disarmed, and one fewer in the stock when one is left. True when
// the item is used.
bool takeArmedItem(int item) {
    SaveTransaction save;
    const int stock = save.readInt("SELECT num FROM user_item WHERE item_no=?", {item});
    save.settingInt(keys::kUseItemNo, 0);
    if (stock > 0) {
        save.write("UPDATE user_item SET num=? WHERE item_no=?", {stock - 1, item});
        OpenStake::useItem(save, item);
    }
    const bool saved = save.commit();
    if (!saved) eng::log("keiba race: item %d could not be taken; the race runs without it", item);
    return saved && stock > 0;
}

const char* const kTutorialsOfTheFirstRace[] = {keys::kTutorial1, keys::kTutorial2, keys::kTutorial3, keys::kTutorial4,
                                               keys::kTutorial5, keys::kTutorial6, keys::kTutorial7};

// The race settled: a lost race counted (when it was not offered a replay), the new cash after a won
// prize, each tutorial step of the first race marked done, the race's stake closed. False when the save
// did not take it.
bool settleRace(bool countLoss, bool won, int prize) {
    SaveTransaction save;
    if (countLoss) {
        const int count = save.readKey(keys::kKeibaPlayCount);
        save.writeKey(keys::kKeibaPlayCount, count < INT_MAX ? count + 1 : count);
    }
    if (won)
        save.write("UPDATE user_status SET money=?",
                   {KeibaRaceScene::cashAfterPrize(save.readInt("SELECT money FROM user_status"), prize)});
    for (const char* key : kTutorialsOfTheFirstRace) {
        if (save.readKey(key) == 0) save.writeKey(key, 1);
    }
    OpenStake::close(save);
    return save.commit();
}

} // namespace

// ---- construction ----------------------------------------------------------------------------------

eng::Scene* KeibaRaceScene::createScene(int race, int waku, int tickets, const std::vector<HorseData*>& horses) {
    eng::Scene* scene = eng::Scene::create();
    if (KeibaRaceScene* layer = KeibaRaceScene::create(race, waku, tickets, horses)) scene->addChild(layer);
    return scene;
}

KeibaRaceScene* KeibaRaceScene::create(int race, int waku, int tickets, const std::vector<HorseData*>& horses) {
    auto* screen = new (std::nothrow) KeibaRaceScene();
    if (screen && screen->init(race, waku, tickets, horses)) {
        screen->autorelease();
        return screen;
    }
    delete screen;
    return nullptr;
}

KeibaRaceScene::~KeibaRaceScene() {
    for (HorseData* horse : lineUp) horse->release();
}

int KeibaRaceScene::ticketPriceOf(int race) { return race == 2 ? 500 : race == 3 ? 5000 : 50; }

bool KeibaRaceScene::init(int race, int waku, int tickets, std::vector<HorseData*> horses) {
    if (!eng::LayerColor::initWithColor(Color4B(120, 0, 0, 0))) return false;
    const Size visible = visibleSize();
    eng::Audio::stopBackgroundMusic();
    Util::setBackgroundMusic("");
    spriteSheets.push_back("keiba1.plist");
    Util::loadSpriteFrame(spriteSheets);

    racePhase = 1;
    raceNo = race;
    selectedWaku = waku;
    ticketCount = tickets;
    itemInUse = 0;
    ticketPrice = ticketPriceOf(raceNo);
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
            icon->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::JumpTo::create(2.0f, icon->getPosition(), 10, 5), eng::DelayTime::create(1.0f))));
        }
        if (armed == KeibaParts::kDoubleOddsItem) {
            doubleOdds = takeArmedItem(KeibaParts::kDoubleOddsItem);
            if (!doubleOdds) eng::log("keiba race: item 4 is armed but none is left; the odds stay as they are");
        }
    }

    createResult();
    runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create([this]() { announceRace(); })));

    if (MenuItemSprite* skip = frameButton("button8.png", [this](eng::Ref*) { skipToLastStraight(); })) {
        Menu* menu = Menu::create({skip});
        const Size b = bg->getContentSize();
        menu->setPosition(b.width - skip->getContentSize().width / 2 - 10, b.height / 4 + 10);
        addChild(menu, 2, kTagSkipMenu);
    }
    return true;
}

Node* KeibaRaceScene::background() const { return getChildByTag(kTagBackground); }

Sprite* KeibaRaceScene::backgroundSprite() const { return dynamic_cast<Sprite*>(getChildByTag(kTagBackground)); }

HorseData* KeibaRaceScene::playerHorse() const {
    for (HorseData* horse : lineUp) {
        if (horse->getWaku() == selectedWaku) return horse;
    }
    return nullptr;
}

int KeibaRaceScene::playerPlace() const {
    for (size_t i = 0; i < finishOrder.size(); ++i) {
        if (finishOrder[i]->getWaku() == selectedWaku) return static_cast<int>(i) + 1;
    }
    return 0;
}

void KeibaRaceScene::dissmissInterstitial() { scheduleOnce(&KeibaRaceScene::changeScene, 0.2f); }

void KeibaRaceScene::changeScene(float) {}

// ---- timeline up to the first straight -------------------------------------------------------------

std::string KeibaRaceScene::getBackground(int n) const {
    const char* base = raceNo == 2 ? "keiba_tadanobg" : raceNo == 3 ? "keiba_nauibg" : "keiba_onborobg";
    char name[64];
    std::snprintf(name, sizeof name, "%s%d.png", base, n);
    return name;
}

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
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(1));
    jikkyo("各就各位。");
    runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::CallFunc::create([this]() { openGates(); })));
}

void KeibaRaceScene::addGallop(Sprite* horse, const std::string& first, const std::string& second) {
    eng::Animation* animation = eng::Animation::create();
    animation->addSpriteFrameWithName(first);
    animation->addSpriteFrameWithName(second);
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
    runAction(eng::Sequence::create(eng::DelayTime::create(0.2f), eng::CallFunc::create([]() { playEffect("horse_run.mp3", true); }),
                                    eng::DelayTime::create(0.05f),
                                    eng::CallFunc::create([]() { playEffect("fire8.mp3", true); })));

    struct Gate {
        float x, y, scale;
    };
    static const Gate kGates[8] = {{0, 0, 0.85f},    {10, -10, 0.85f}, {30, -20, 0.9f},  {90, -30, 0.9f},
                                   {80, -40, 0.95f}, {80, -50, 0.95f}, {90, -60, 1.0f}, {100, -70, 1.1f}};
    const Size b = bg->getContentSize();
    float longest = 0;
    for (int p = 1; p <= 8; ++p) {
        const std::string frame = withInt("keibauma1_%d.png", p);
        Sprite* horse = Util::createFrameSprite(frame);
        if (!horse) {
            eng::log("keiba race: the horse picture %s is missing", frame.c_str());
            continue;
        }
        const float h = horse->getContentSize().height;
        const Gate& gate = kGates[p - 1];
        horse->setPosition(b.width / 2 + gate.x, b.height / 2 + h + gate.y);
        horse->setScale(gate.scale);
        bg->addChild(horse, 7 + p, kTagHorse + p);
        addGallop(horse, frame, withInt("keibauma2_%d.png", p));
        if (p == selectedWaku) addPlayerArrow(horse, 0.5f);
        const float w = horse->getContentSize().width;
        const float seconds = std::sqrt(std::fabs(horse->getPositionX() + w)) / 10;
        longest = std::max(longest, seconds);
        horse->runAction(eng::Sequence::create(eng::MoveTo::create(seconds, Vec2(-w, horse->getPositionY())),
                                               eng::RemoveSelf::create()));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(longest + 1.0f),
                                    eng::CallFunc::create([this]() { showFirstStraight(); })));
}

void KeibaRaceScene::skipToLastStraight() {
    playEffect("infl.mp3");
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    eng::Audio::stopAllEffects();
    unscheduleAllCallbacks();
    stopAllActions();
    if (auto* menu = dynamic_cast<Menu*>(getChildByTag(kTagSkipMenu))) {
        menu->setEnabled(false);
        menu->setVisible(false);
    }
    runAction(eng::Sequence::create(eng::CallFunc::create([]() { playEffect("horse_run.mp3", true); }),
                                    eng::DelayTime::create(0.05f),
                                    eng::CallFunc::create([]() { playEffect("fire8.mp3", true); })));
    ModalLayer* fade = ModalLayer::create();
    fade->setBackgroundOpacity(0);
    addChild(fade, 31, kTagFade);
    fade->runAction(eng::Sequence::create(eng::FadeIn::create(0.5f), eng::CallFunc::create([this]() { showLastStraight(); }),
                                          eng::FadeOut::create(0.5f),
                                          eng::CallFunc::create([this]() { KeibaParts::removeTagged(this, kTagFade); })));
}

void KeibaRaceScene::showParticle(float) {
    if (particleCount >= 3) {
        unschedule(&KeibaRaceScene::showParticle);
        return;
    }
    ++particleCount;
    Node* bg = background();
    if (!bg) return;
    eng::ParticleSystem* confetti = eng::ParticleSystem::create("baken.plist");
    if (!confetti) return;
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
    finishOrder.clear();
    for (size_t place = 0; place < sorted.size(); ++place) {
        bool placed = false;
        for (int pass = 0; pass < 2 && !placed; ++pass) {
            for (HorseData* horse : sorted) {
                if (contains(finishOrder, horse)) continue;
                if (Util::getRand(0, 12) <= horse->getLevel()) {
                    finishOrder.push_back(horse);
                    placed = true;
                    break;
                }
            }
        }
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
    if (lineUp.empty()) return;
    std::vector<HorseData*> sorted = lineUp;
    std::stable_sort(sorted.begin(), sorted.end(), compareHorseLevel);
    const int favourite = sorted.front()->getWaku();
    createResultSort(sorted);
    HorseData* winner = finishOrder.front();
    eng::log("win horse => %d枠 %s Lv.%d  ", winner->getWaku(), winner->getName().c_str(), winner->getLevel());

    auto dumpPlaces = [this](const char* heading) {
        eng::log("%s", heading);
        for (HorseData* h : finishOrder) eng::log("%d枠 %s(Lv.%d)", h->getWaku(), h->getName().c_str(), h->getLevel());
    };
    if (Util::getUserDefaultInt(keys::kTutorial7) == 0) {
        if (winner->getWaku() == selectedWaku && finishOrder.size() >= 3) {
            dumpPlaces("before --------->");
            std::swap(finishOrder[0], finishOrder[2]);
            dumpPlaces("after --------->");
        }
    } else {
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
            if (takeArmedItem(armed))
                itemInUse = armed;
            else
                eng::log("keiba race: item %d is armed but none is left", armed);
        }
    }
    eng::log("最終結果------>");
    savedResult = finishOrder;
    for (size_t i = 0; i < savedResult.size(); ++i) {
        HorseData* h = savedResult[i];
        eng::log("%d位 %d枠 %s(Lv.%d)", static_cast<int>(i) + 1, h->getWaku(), h->getName().c_str(), h->getLevel());
    }
}

void KeibaRaceScene::moveInOrder(std::vector<HorseData*>& order, int from, int to) {
    if (from < 0 || to < 0 || from >= static_cast<int>(order.size()) || to >= static_cast<int>(order.size())) return;
    HorseData* horse = order[from];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, horse);
}

void KeibaRaceScene::doDeadHeat(int) {
    Node* bg = background();
    if (!bg) return;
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
    HorseData* former = finishOrder[1];
    Node* leaderSprite = bg->getChildByTag(kTagHorse + leader->getWaku());
    Node* formerSprite = bg->getChildByTag(kTagHorse + former->getWaku());
    if (!leaderSprite || !formerSprite) {
        eng::log("keiba race: a leader's sprite is missing; the dead heat shows no move");
        return;
    }
    leaderSprite->runAction(eng::MoveTo::create(
        4.0f, Vec2(formerSprite->getPositionX() + leaderSprite->getContentSize().width / 6, leaderSprite->getPositionY())));
    jikkyo(withText(r == 1 ? "突然%s衝了上來！！" : "突然%s瞬間加速！！", leader->getName()));
}

// ---- first straight and last corner ----------------------------------------------------------------

namespace {

// Ten pieces of a frame in a row from x0, each moving to `toX` in (i + 1) x unit seconds, then removed.
void addScrollingRow(Node* bg, const std::string& frame, float x0, float step, float y, int z, float toX, float unit) {
    for (int i = 0; i < 10; ++i) {
        Sprite* piece = Util::createFrameSprite(frame);
        if (!piece) return;
        const float w = piece->getContentSize().width;
        piece->setPosition(x0 + step * i * w, y);
        bg->addChild(piece, z);
        const float target = toX >= 0 ? toX + w / 2 : -w / 2;
        piece->runAction(eng::Sequence::create(eng::MoveTo::create((i + 1) * unit, Vec2(target, y)), eng::RemoveSelf::create()));
    }
}

} // namespace

void KeibaRaceScene::showFirstStraight() {
    racePhase = 3;
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(3));
    const float W = bg->getContentSize().width;
    const float H = bg->getContentSize().height;

    const Size tree = frameSize("keibabg1_03.png");
    addScrollingRow(bg, "keibabg1_03.png", W / 2, -1, H / 2 + tree.height + 50, 3, W, 6.0f);
    float backY = H / 2;
    if (Sprite* fence = Util::createFrameSprite("sakuushiro2.png")) {
        backY = H / 2 + 2 * fence->getContentSize().height - 5;
        fence->setPosition(W / 2, backY);
        bg->addChild(fence, 5);
    }
    addScrollingRow(bg, "sakuushiro1.png", W / 2, -1, backY, 4, W, 1.0f);
    float frontY = H / 2;
    float frontH = 0;
    if (Sprite* fence = Util::createFrameSprite("sakutemae2.png")) {
        frontH = fence->getContentSize().height;
        frontY = H / 2 - 2 * frontH - 3;
        fence->setPosition(W / 2, frontY);
        bg->addChild(fence, 21);
    }
    addScrollingRow(bg, "sakutemae1.png", W / 2, -1, frontY, 20, W, 1.0f);

    const Size horse = frameSize("keibauma1_1.png");
    const float hw = horse.width;
    const float lanes[3] = {H / 2 + horse.height / 2, H / 2, frontY + frontH / 2 + 20};
    // Three trailing horses near the left edge, five leaders just right of the centre, spread over
    // the three lanes so that no two of a group share one.
    const int laneOf[8] = {0, 1, 2, 0, 1, 2, 1, 0};
    const float xs[8] = {40 + hw / 2,      40 + hw,          40 + 1.5f * hw,   W / 2 + hw + 9,
                         W / 2 + hw + 12, W / 2 + hw + 25, W / 2 + hw + 18, W / 2 + hw + 21};
    std::vector<Vec2> points;
    for (int k = 0; k < 8; ++k) points.emplace_back(xs[k], lanes[laneOf[k]]);
    std::random_device device;
    std::mt19937 generator(device());
    std::shuffle(points.begin(), points.end(), generator);

    for (int n = 1; n <= 8; ++n) {
        const std::string frame = withInt("keibauma1_%d.png", n);
        Sprite* sprite = Util::createFrameSprite(frame);
        if (!sprite) continue;
        if (n == selectedWaku) addPlayerArrow(sprite, 0.5f);
        const Vec2 point = points[n - 1];
        sprite->setPosition(point);
        int depth = 7;
        for (int lane = 0; lane < 3; ++lane) {
            if (lanes[lane] == point.y) depth += lane;
        }
        bg->addChild(sprite, depth, kTagHorse + n);
        addGallop(sprite, frame, withInt("keibauma2_%d.png", n));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this]() { showLastCorner(false); })));
    jikkyo("第二梯隊正在尋找機會。");
}

void KeibaRaceScene::showLastCorner(bool stay) {
    racePhase = 4;
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(4));
    const float W = bg->getContentSize().width;
    const float H = bg->getContentSize().height;

    const Size tree = frameSize("keibabg2_03.png");
    addScrollingRow(bg, "keibabg2_03.png", W / 2, 1, H / 2 + tree.height + 70, 3, -1, 6.0f);
    auto curve = [&](const char* pattern, bool outer) {
        const std::string first = withInt(pattern, 1);
        Sprite* fence = Util::createFrameSprite(first);
        if (!fence) return;
        const Size s = fence->getContentSize();
        fence->setPosition(outer ? Vec2(W / 2, H / 2 + 2 * s.height + 20) : Vec2(s.width / 2, H / 2));
        bg->addChild(fence, 5);
        eng::Animation* animation = eng::Animation::create();
        for (int i = 1; i <= 3; ++i) animation->addSpriteFrameWithName(withInt(pattern, i));
        animation->setDelayPerUnit(0.1f);
        animation->setRestoreOriginalFrame(true);
        if (eng::Animate* turn = eng::Animate::create(animation)) fence->runAction(eng::RepeatForever::create(turn));
    };
    curve("sakucurve2_%d.png", true);
    curve("sakucurve1_%d.png", false);

    const Size horse = frameSize("keibauma3_1.png");
    const float hw = horse.width;
    const float hh = horse.height;
    const Vec2 points[8] = {{W / 2 - hw / 2, H / 2 + hh / 2},      {W / 2, H / 2 + hh / 2 - 10},
                            {W / 2 + 10, H / 2 + hh / 2 - 20},     {W / 2 + hw / 2, H / 2 + hh / 2 - 30},
                            {W / 2 - hw / 2, H / 2 + 30},           {W / 2, H / 2},
                            {W / 2 + hw / 2, H / 2 - 10},           {W / 2 - 30, H / 2 - hh / 2}};
    for (int n = 1; n <= 8; ++n) {
        const std::string frame = withInt("keibauma3_%d.png", n);
        Sprite* sprite = Util::createFrameSprite(frame);
        if (!sprite) continue;
        sprite->setPosition(points[n - 1]);
        int depth = 7;
        for (int k = 0; k < 8; ++k) {
            if (points[k].y == points[n - 1].y) {
                depth += k;
                sprite->setScale(std::max(k + 1, 4) / 6.0f);
            }
        }
        bg->addChild(sprite, depth, kTagHorse + n);
        addGallop(sprite, frame, withInt("keibauma4_%d.png", n));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this, stay]() {
        if (!stay) showLastStraight();
    })));
    jikkyo("最後的彎道！\n有沒有機會在此超越！？");
    if (auto* mine = dynamic_cast<Sprite*>(bg->getChildByTag(kTagHorse + selectedWaku))) addPlayerArrow(mine, 1.0f);
}

// ---- last straight and gauge -----------------------------------------------------------------------

float KeibaRaceScene::zoneFactor(int item) {
    switch (item) {
        case 103: return 2.0f;
        case 102: return 1.5f;
        case 101: return 1.3f;
        default: return 1.0f;
    }
}

float KeibaRaceScene::markerLegSeconds(int race) { return race == 2 ? 0.6f : race == 3 ? 0.5f : 0.7f; }

namespace {

// Moves a scenery piece left off the background at a constant speed; on arrival the piece removes
// itself and `again` adds the next piece under the same tag. Both happen in one step: a sequence
// whose node has removed itself runs no further part, so a step after the removal would never come.
void scrollLeft(Node* piece, float speed, const std::function<void()>& again) {
    const float w = piece->getContentSize().width;
    const float distance = std::fabs(piece->getPositionX() + w / 2);
    piece->runAction(eng::Sequence::create(eng::MoveTo::create(distance / speed, Vec2(-w / 2, piece->getPositionY())),
                                           eng::CallFuncN::create([again](Node* arrived) {
                                               arrived->removeFromParentAndCleanup(true);
                                               again();
                                           })));
}

} // namespace

void KeibaRaceScene::showLastStraightWood(int tag) {
    Node* bg = background();
    if (!bg) return;
    Sprite* tree = Util::createFrameSprite("keibabg1_03.png");
    if (!tree) return;
    const Size s = tree->getContentSize();
    const Size b = bg->getContentSize();
    tree->setPosition(b.width + s.width / 2, b.height / 2 + s.height + 30);
    bg->addChild(tree, 3, tag);
    scrollLeft(tree, 200, [this, tag]() { showLastStraightWood(tag); });
}

void KeibaRaceScene::showLastStraightFenceBar(bool back, int tag) {
    Node* bg = background();
    Node* fence = bg ? bg->getChildByTag(back ? kTagBackFence : kTagFrontFence) : nullptr;
    if (!fence) return;
    Sprite* bar = Util::createFrameSprite(back ? "sakuushiro1.png" : "sakutemae1.png");
    if (!bar) return;
    bar->setPosition(bg->getContentSize().width + bar->getContentSize().width / 2, fence->getPositionY());
    bg->addChild(bar, back ? 4 : 20, tag);
    scrollLeft(bar, 250, [this, back, tag]() { showLastStraightFenceBar(back, tag); });
}

void KeibaRaceScene::showLastStraight() {
    racePhase = 5;
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(3));
    if (Node* skip = getChildByTag(kTagSkipMenu)) skip->setVisible(false);
    const float W = bg->getContentSize().width;
    const float H = bg->getContentSize().height;
    const float visibleH = visibleSize().height;

    if (Util::getUserDefaultInt(keys::kTutorial31) == 0) {
        if (MessageLayer* window = MessageLayer::create()) {
            window->setTutorial(keys::kTutorial31);
            window->setPosition(W / 2, H + window->getContentSize().height);
            bg->addChild(window, 31);
            window->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f),
                                                    easedMove(0.5f, Vec2(W / 2, KeibaParts::screenMiddleY(bg)))));
        }
    }

    for (int i = 0; i < 2; ++i) {
        if (Sprite* tree = Util::createFrameSprite("keibabg1_03.png")) {
            const Size s = tree->getContentSize();
            tree->setPosition(W / 2 + i * s.width, H / 2 + s.height + 30);
            bg->addChild(tree, 3, kTagTree + i);
            const int tag = kTagTree + i;
            scrollLeft(tree, 200, [this, tag]() { showLastStraightWood(tag); });
        }
    }
    auto fenceRow = [&](bool back) {
        Sprite* fence = Util::createFrameSprite(back ? "sakuushiro2.png" : "sakutemae2.png");
        if (!fence) return;
        const float fh = fence->getContentSize().height;
        fence->setPosition(W / 2, back ? H / 2 + 2 * fh - 5 : H / 2 - 2 * fh - 3);
        bg->addChild(fence, back ? 5 : 21, back ? kTagBackFence : kTagFrontFence);
        for (int i = 0; i < 2; ++i) {
            Sprite* bar = Util::createFrameSprite(back ? "sakuushiro1.png" : "sakutemae1.png");
            if (!bar) return;
            const int tag = (back ? kTagBackBar : kTagFrontBar) + i;
            bar->setPosition(W / 2 + i * bar->getContentSize().width, fence->getPositionY());
            bg->addChild(bar, back ? 4 : 20, tag);
            scrollLeft(bar, 250, [this, back, tag]() { showLastStraightFenceBar(back, tag); });
        }
    };
    fenceRow(true);
    fenceRow(false);

    // The gauge: its zones are wider for a better horse and with a hostess's reward item.
    HorseData* mine = playerHorse();
    const int level = mine ? mine->getLevel() : 0;
    const float m = zoneFactor(itemInUse);
    if (itemInUse == 103 && Util::getUserDefaultInt(keys::kTutorial22) == 0) Util::setUserDefaultInt(keys::kTutorial22, 1);
    eng::Scale9Sprite* gauge = eng::Scale9Sprite::createWithSpriteFrameName("keiba_gage.png");
    const Size g = gauge ? gauge->getOriginalSize() : Size(240, 30);
    const float gx = W / 2;
    const float gy = visibleH - 2 * g.height;
    if (gauge) {
        gauge->setPosition(gx, gy);
        bg->addChild(gauge, 22, kTagGauge);
    }
    struct Zone {
        int tag;
        eng::Color3B colour;
        float width;
        float x;
    };
    const Zone zones[7] = {
        {kZoneGreen, eng::Color3B(169, 229, 53), (level + 14) * m, gx - g.width / 4},
        {kZoneYellow, eng::Color3B(255, 226, 0), (level + 9) * m, gx},
        {kZoneRed, eng::Color3B(255, 0, 0), (level + 4) * m, gx + g.width / 4},
        {20, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + g.width / 10},
        {21, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + 4 * g.width / 10},
        {22, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + 6.5f * g.width / 10},
        {23, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + 9 * g.width / 10},
    };
    for (const Zone& zone : zones) {
        Sprite* rect = Sprite::create();
        rect->setTextureRect(eng::Rect(0, 0, zone.width, g.height - 10));
        rect->setColor(zone.colour);
        rect->setPosition(zone.x, gy);
        bg->addChild(rect, 23, zone.tag);
    }
    if (Sprite* frame = Util::createFrameSprite("keiba_gageflame.png")) {
        frame->setPosition(gx, gy);
        bg->addChild(frame, 24);
    }
    Sprite* marker = Util::createFrameSprite("keiba_gageshirushi.png");
    if (!marker) marker = Sprite::create();
    marker->setPosition(gx - g.width / 2, gy);
    bg->addChild(marker, 25, kTagMarker);
    const float leg = markerLegSeconds(raceNo);
    marker->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::MoveTo::create(leg, Vec2(gx + g.width / 2, gy)),
                                                                       eng::MoveTo::create(leg, Vec2(gx - g.width / 2, gy)))));

    char place[256];
    std::snprintf(place, sizeof place, "[%s]　現在第%d名", mine ? mine->getName().c_str() : "", playerPlace());
    Label* placeLabel = textLabel(place, 18, KeibaParts::kBlue);
    placeLabel->setPosition(W / 2, gy + g.height / 2 + placeLabel->getContentSize().height / 2 + 10);
    bg->addChild(placeLabel, 0);

    if (MenuItemSprite* stop = frameButton("keiba_stopbutton.png", [this](eng::Ref* sender) { stopGaugeMarker(sender); })) {
        Menu* menu = Menu::create({stop});
        menu->setPosition(W / 2, H / 2 - H / 4 + 30);
        bg->addChild(menu, 25);
    } else {
        // Without its button the gauge could never be stopped: the marker's stop comes by itself.
        runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::CallFunc::create([this]() { stopGaugeMarker(nullptr); })));
    }
    if (mine) eng::log("selected => %d枠 %s", mine->getWaku(), mine->getName().c_str());

    const float h = frameHeight("keibauma1_1.png");
    // The formation trails up to 190 points behind the leader at the centre; where the screen is too
    // narrow for that and a horse's width, the gaps are drawn in evenly so that the last horses (the
    // player's among them, with its arrow) stay on the screen.
    const float reach = visibleSize().width / 2 - frameSize("keibauma5_1.png").width / 2 - 5;
    const float k = reach < 190 ? std::max(reach, 0.0f) / 190 : 1.0f;
    auto behind = [&](float gap) { return W / 2 - gap * k; };
    lastStraightPositions = {{W / 2, H / 2 + h / 2},                  {behind(40), H / 2 + h / 2 - 50},
                             {behind(100), H / 2},                    {behind(150), H / 2 - 5},
                             {behind(180), H / 2 - 30},               {behind(180), H / 2 - h / 2},
                             {behind(190), H / 2 - h / 2 - 5},        {behind(190), H / 2 + h / 2}};
    lastStraightDepths = {1, 3, 2, 4, 5, 6, 7, 1};
    for (size_t p = 0; p < finishOrder.size() && p < lastStraightPositions.size(); ++p) {
        const int n = finishOrder[p]->getWaku();
        eng::log("%d位[%d枠] pos=>%f", static_cast<int>(p) + 1, n, lastStraightPositions[p].x);
        const std::string frame = withInt("keibauma5_%d.png", n);
        Sprite* sprite = Util::createFrameSprite(frame);
        if (!sprite) {
            eng::log("keiba race: the horse picture %s is missing", frame.c_str());
            continue;
        }
        sprite->setPosition(lastStraightPositions[p]);
        bg->addChild(sprite, lastStraightDepths[p] + 7, kTagHorse + n);
        addGallop(sprite, frame, withInt("keibauma6_%d.png", n));
        if (n == selectedWaku) addPlayerArrow(sprite, 0.5f);
    }
    jikkyo("馬上就要到終點了！\n最後一段直道！");

    auto crowd = []() {
        if (Util::isSE()) eng::Audio::playEffect("waa.mp3", true, 1.0f, 0.0f, 1.0f);
    };
    crowd();
    runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create(crowd), eng::DelayTime::create(1.0f),
                                    eng::CallFunc::create(crowd)));
}

void KeibaRaceScene::stopGaugeMarker(eng::Ref* sender) {
    playEffect("infl.mp3");
    if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) {
        item->setEnabled(false);
        item->setVisible(false);
    }
    Node* bg = background();
    if (!bg) return;
    Node* marker = bg->getChildByTag(kTagMarker);
    const int order[7] = {20, 21, 22, 23, kZoneRed, kZoneYellow, kZoneGreen};
    bool complete = marker != nullptr;
    for (int tag : order) complete = complete && bg->getChildByTag(tag) != nullptr;
    if (!complete) {
        // A gauge that lost a node still ends the race: the stop counts as outside every zone.
        eng::log("keiba race: the gauge is incomplete; the stop counts as no zone");
        showGoal(kZoneNone);
        return;
    }
    marker->stopAllActions();
    if (Util::getUserDefaultInt(keys::kTutorial31) == 0) {
        Util::setUserDefaultInt(keys::kTutorial31, 1);
        marker->setPosition(bg->getChildByTag(kZoneRed)->getPosition());
    }
    int zone = kZoneNone;
    for (int tag : order) {
        if (bg->getChildByTag(tag)->getBoundingBox().containsPoint(marker->getPosition())) {
            zone = tag;
            break;
        }
    }
    showGoal(zone);
}

// ---- goal ------------------------------------------------------------------------------------------

int KeibaRaceScene::placeAfterZone(int zone, int p) {
    if (zone == kZoneRed) return 1;
    if (zone == kZoneYellow) return std::max(p - 4, 1);
    if (zone == kZoneGreen) return std::max(p - 2, 1);
    if (zone >= kZoneBlack1 && zone <= kZoneBlack4) return 8;
    return 0;
}

namespace {

const char* goalLine(int zone, int p) {
    static const char* const kLines[3][4] = {
        {"%s!!\n完全沒有給對手機會！", "%s!!\n要在這裡追上來了嗎！", "從後面衝了上來\n%s果然名不虛傳！！", "%s！！\n究竟發生了什麼！！"},
        {"%s!!\n完全沒有給對手機會！", "來咯來咯來咯！\n%s!!", "要衝了嗎！？\n%s!!", "%s！！\n激烈的追逐戰！！"},
        {"%s!!\n完全沒有給對手機會！", "來咯來咯來咯！\n%s!!", "%s!!\n來不來的及！？", "%s！！\n還是太難了嗎！？"},
    };
    const int row = zone == KeibaRaceScene::kZoneRed ? 0 : zone == KeibaRaceScene::kZoneYellow ? 1 : 2;
    const int column = p <= 1 ? 0 : p <= 4 ? 1 : p <= 7 ? 2 : 3;
    return kLines[row][column];
}

} // namespace

void KeibaRaceScene::showGoal(int zone) {
    Node* bg = background();
    if (!bg) return;
    const Size b = bg->getContentSize();
    logOrder("goal before----->");
    const int p = playerPlace();
    HorseData* mine = playerHorse();
    const std::string name = mine ? mine->getName() : "";
    Node* mySprite = bg->getChildByTag(kTagHorse + selectedWaku);
    std::string line;

    if (zone >= kZoneBlack1 && zone <= kZoneBlack4) {
        if (p > 0) moveInOrder(finishOrder, p - 1, static_cast<int>(finishOrder.size()) - 1);
        const int r = Util::getRand(1, 4);
        line = withText(r == 1 ? "怎麼了？\n%s居然停了下來！？" : r == 2 ? "%s 逆行！\n究竟是怎麼一回事！？" : "%s！？\n這是要去哪裡！？", name);
        if (mySprite) {
            mySprite->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFuncN::create([this, r](Node* horse) {
                playFailReaction(horse, r, 3.0f);
            })));
        } else {
            eng::log("keiba race: the player's horse sprite is missing");
        }
    } else if (zone == kZoneRed || zone == kZoneYellow || zone == kZoneGreen) {
        const int k = placeAfterZone(zone, p);
        if (p > 0) moveInOrder(finishOrder, p - 1, k - 1);
        line = withText(goalLine(zone, p), name);
        const bool moves = zone == kZoneRed || p != 1;
        const size_t passed = zone == kZoneRed ? 1 : static_cast<size_t>(k);
        Node* other = passed < finishOrder.size() ? bg->getChildByTag(kTagHorse + finishOrder[passed]->getWaku()) : nullptr;
        if (moves && mySprite && other) {
            const float w = mySprite->getContentSize().width;
            const float x = other->getPositionX() + (zone == kZoneRed ? w : w / 6);
            mySprite->runAction(eng::MoveTo::create(5.0f, Vec2(x, mySprite->getPositionY())));
        } else if (moves) {
            eng::log("keiba race: a horse sprite is missing; the player's horse does not move");
        }
    } else {
        doDeadHeat(0);
    }
    if (zone != kZoneNone) jikkyo(line);

    // The cut-in: a dimmed overlay with the zone's picture and a figure that slides in and out.
    int kind = 5;
    const char* particle = nullptr;
    if (zone == kZoneRed) kind = 3, particle = "ojisancutin3.plist";
    if (zone == kZoneYellow) kind = 2, particle = "ojisancutin2.plist";
    if (zone == kZoneGreen) kind = 1, particle = "ojisancutin1.plist";
    if (zone >= kZoneBlack1 && zone <= kZoneBlack4) kind = 4;
    ModalLayer* overlay = ModalLayer::create();
    bg->addChild(overlay, 31, kTagPopup);
    KeibaParts::coverScreen(overlay);
    Sprite* cut = picture(withInt("keiba_cutin%d.png", kind));
    Sprite* figure = picture(withInt("keiba_cutinoyaji%d.png", kind));
    float cutHeight = 0;
    if (cut) {
        cutHeight = cut->getContentSize().height;
        cut->setPosition(overlay->getContentSize().width / 2, overlay->getContentSize().height / 2);
        overlay->addChild(cut);
    }
    if (particle) {
        if (eng::ParticleSystem* effect = eng::ParticleSystem::create(particle)) {
            effect->setPosition(b.width / 2, b.height / 2 - (zone == kZoneYellow ? cutHeight / 2 : 0));
            effect->setAutoRemoveOnFinish(true);
            addChild(effect, 31);
        }
    }
    auto removeOverlay = eng::CallFunc::create([this]() {
        KeibaParts::removeTagged(background(), kTagPopup);
    });
    if (cut && figure) {
        const Size f = figure->getContentSize();
        figure->setPosition(cut->getContentSize().width + f.width, f.height / 2);
        cut->addChild(figure, 2);
        figure->runAction(eng::Sequence::create(easedMove(0.25f, Vec2(f.width / 2, f.height / 2)), eng::DelayTime::create(1.0f),
                                                easedMove(0.25f, Vec2(-f.width, f.height / 2)), removeOverlay));
    } else {
        eng::log("keiba race: a cut-in picture is missing");
        overlay->runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), removeOverlay));
    }
    logOrder("goal after----->");
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this]() { showGoalLine(); })));
}

void KeibaRaceScene::playFailReaction(Node* horse, int r, float flight) {
    Node* bg = background();
    if (!bg) return;
    horse->setTag(0);
    const float w = horse->getContentSize().width;
    const float y = horse->getPositionY();
    if (r == 1) {
        horse->stopAllActions();
        horse->runAction(eng::MoveTo::create(2.0f, Vec2(-w, y)));
    } else if (r == 2) {
        horse->setFlippedX(true);
        horse->runAction(eng::MoveTo::create(2.0f, Vec2(-w, y)));
    } else {
        horse->stopAllActions();
        horse->removeAllChildrenWithCleanup(true);
        horse->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.1f, 180)));
        horse->runAction(eng::MoveTo::create(flight, Vec2(-2 * w, bg->getContentSize().height + 2 * horse->getContentSize().height)));
    }
}

void KeibaRaceScene::showGoalLine() {
    Node* bg = background();
    if (!bg) return;
    Node* fence = bg->getChildByTag(kTagBackFence);
    Sprite* goal = fence ? picture("keibagoal.png") : nullptr;
    if (!goal) {
        // No goal line to bring in: the horses run to the goal all the same.
        eng::log("keiba race: the goal line cannot be shown");
        runToGoal();
        return;
    }
    const float W = bg->getContentSize().width;
    goal->setPosition(W + goal->getContentSize().width / 2, fence->getPositionY());
    bg->addChild(goal, 6);
    const float distance = goal->getPositionX() - W / 2;
    goal->runAction(eng::Sequence::create(eng::MoveTo::create(distance / 250, Vec2(W / 2, goal->getPositionY())),
                                          eng::CallFunc::create([this]() { runToGoal(); })));
}

void KeibaRaceScene::runToGoal() {
    if (!finishOrder.empty()) jikkyo(withText("%s已經到達了終點！！", finishOrder.front()->getName()));
    Node* bg = background();
    if (!bg) return;
    particleCount = 0;
    schedule(&KeibaRaceScene::showParticle, 0.75f);
    for (int i = 0; i < 2; ++i) {
        for (int base : {kTagTree, kTagBackBar, kTagFrontBar}) {
            if (Node* piece = bg->getChildByTag(base + i)) piece->stopAllActions();
        }
    }
    const float W = bg->getContentSize().width;
    for (int n = 1; n <= 8; ++n) {
        Node* horse = bg->getChildByTag(kTagHorse + n);
        if (!horse) continue;
        const float w = horse->getContentSize().width;
        const float seconds = std::sqrt(std::fabs(W + w - horse->getPositionX())) / 10;
        horse->runAction(eng::Sequence::create(eng::MoveTo::create(seconds, Vec2(W + w, horse->getPositionY())),
                                               eng::RemoveSelf::create()));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::FadeOut::create(0.5f),
                                    eng::CallFunc::create([this]() { finishRace(); })));
}

void KeibaRaceScene::finishRace() {
    if (!finishOrder.empty() && finishOrder.front()->getWaku() == selectedWaku) {
        showResult();
        return;
    }
    const int count = Util::getKeibaPlayCount();
    if (count == 0 || count % 3 == 0) {
        showRetryChance();
    } else {
        // Counted with the result, in its save step: a race cut short before it counts nothing.
        countsAsLost = true;
        showResult();
    }
}

// ---- result and payout -----------------------------------------------------------------------------

int KeibaRaceScene::prizeOf(int tickets, int price, float rate) {
    const long long stake = static_cast<long long>(tickets) * price;
    const float prize = static_cast<float>(stake) * rate;
    if (!(prize > 0)) return kWinnerFallback;
    if (prize >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(prize);
}

int KeibaRaceScene::cashAfterPrize(int cash, int prize) {
    const double sum = static_cast<double>(cash) + prize;
    if (sum < 1) return kWinnerFallback;
    if (sum > static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(sum);
}

void KeibaRaceScene::showResult() {
    unschedule(&KeibaRaceScene::showParticle);
    racePhase = 7;
    const Size visible = visibleSize();
    const float W = visible.width;
    const float H = visible.height;
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    KeibaParts::removeTagged(this, kTagSkipMenu);
    Util::replaceSpriteImage(backgroundSprite(), "keiba_kounyuubg.png");

    if (Sprite* bar = Util::createFrameSprite("titlebar.png")) {
        bar->setPosition(W / 2, H - bar->getContentSize().height);
        bg->addChild(bar, 28, kTagResultTitle);
        Label* title = textLabel("賽馬結果", 18, KeibaParts::kBlack);
        title->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
        bar->addChild(title);
    }
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    Node* holder = panel;
    if (panel) {
        panel->setContentSize(Size(panel->getOriginalSize().width * 1.7f, panel->getOriginalSize().height * 1.7f));
    } else {
        holder = Node::create();
        holder->setAnchorPoint(Vec2(0.5f, 0.5f));
        holder->setContentSize(Size(W - 20, H - 100));
    }
    holder->setPosition(W / 2, H / 2);
    bg->addChild(holder);
    const float PW = holder->getContentSize().width;
    const float PH = holder->getContentSize().height;

    for (size_t i = 0; i < finishOrder.size(); ++i) {
        HorseData* horse = finishOrder[i];
        const int place = static_cast<int>(i) + 1;
        Sprite* colour = Util::createFrameSprite(withInt("keibairo_%d.png", horse->getWaku()));
        if (!colour) colour = Sprite::create();
        const Size t = colour->getContentSize();
        const float y = PH - t.height * place;
        colour->setPosition(50, y);
        holder->addChild(colour);
        Label* placeLabel = textLabel(withInt("%d匹", place), 15, KeibaParts::kBlack);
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
        const float rate = doubleOdds ? horse->getRate() * 2 : horse->getRate();
        Label* odds = textLabel(oddsText(rate), 15, place == 1 ? KeibaParts::kRed : KeibaParts::kGrey);
        odds->setPosition(PW - odds->getContentSize().width / 2 - 10, y);
        holder->addChild(odds);
    }

    float barBottom = 110;
    eng::Scale9Sprite* money = eng::Scale9Sprite::createWithSpriteFrameName("kyaba_kingaku3.png");
    if (money) {
        money->setContentSize(Size(money->getOriginalSize().width * 2, money->getOriginalSize().height));
        money->setPosition(PW / 2, 110);
        holder->addChild(money);
        barBottom = 110 - money->getContentSize().height / 2;
    }
    HorseData* mine = selectedWaku >= 1 && selectedWaku <= static_cast<int>(lineUp.size()) ? lineUp[selectedWaku - 1] : nullptr;
    char ticketText[256];
    std::snprintf(ticketText, sizeof ticketText, "%s  %d張", mine ? mine->getName().c_str() : "", ticketCount);
    Label* tickets = textLabel(ticketText, 15, KeibaParts::kBlack);
    tickets->setPosition(PW / 2, barBottom - 10 - tickets->getContentSize().height / 2);
    holder->addChild(tickets);

    const bool won = !finishOrder.empty() && finishOrder.front()->getWaku() == selectedWaku;
    // Read before the settlement marks the first race's steps done.
    const bool firstRace = Util::getUserDefaultInt(keys::kTutorial7) == 0;
    Label* prizeLine = nullptr;
    const float rate = !won ? 0.0f : doubleOdds ? finishOrder.front()->getRate() * 2 : finishOrder.front()->getRate();
    const int prize = won ? prizeOf(ticketCount, ticketPrice, rate) : 0;
    const bool settled = settleRace(countsAsLost, won, prize);
    if (!settled) eng::log("keiba race: the result could not be saved");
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
        if (lift > 0) {
            for (Node* node : {static_cast<Node*>(money), static_cast<Node*>(tickets), static_cast<Node*>(prizeLine)}) {
                if (node) node->setPositionY(node->getPositionY() + lift);
            }
        }
    } else {
        // Without its button the result would hold the player for ever: leave after a while instead.
        runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this]() { leaveRace(); })));
    }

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

void KeibaRaceScene::confirmResult(Node* button) {
    playEffect("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this]() { leaveRace(); })));
}

// ---- replay for a share ----------------------------------------------------------------------------

void KeibaRaceScene::showRetryChance() {
    Node* bg = background();
    if (!bg) return;
    eng::Scale9Sprite* panel = KeibaParts::popup(bg, 31, kTagPopup, 1.3f, 1.3f, true);
    if (!panel) {
        // No offer to show: the lost race's result follows.
        showResult();
        return;
    }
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
    for (Node* child : panel->getChildren()) {
        if (auto* menu = dynamic_cast<Menu*>(child)) menu->setEnabled(false);
    }
    panel->runAction(eng::Sequence::create(
        easedMove(0.5f, Vec2(panel->getPositionX(), popup->getContentSize().height + panel->getContentSize().height)),
        eng::CallFunc::create([this]() { removeRetryChance(); })));
}

void KeibaRaceScene::removeRetryChance() {
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    if (!popup) return;
    popup->removeFromParentAndCleanup(true);
    showResult();
}

void KeibaRaceScene::shareOK() {
    const int count = Util::getKeibaPlayCount();
    Util::setKeibaPlayCount(count < INT_MAX ? count + 1 : count);
    // The replay answers the offer once, and only while it is up: an answer that comes while the offer
    // slides away (or later) must not put the drawn order back under the result of the lost race.
    if (!retryOfferOpen) return;
    retryOfferOpen = false;
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    panel->removeAllChildrenWithCleanup(true);
    Label* again = textLabel("再次挑戰！", 18, KeibaParts::kBlack);
    again->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(again);
    panel->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.75f),
        easedMove(0.5f, Vec2(panel->getPositionX(), popup->getContentSize().height + panel->getContentSize().height)),
        eng::CallFunc::create([this]() { replayLastStraight(); })));
    finishOrder = savedResult;
}

void KeibaRaceScene::shareCancel() {}

void KeibaRaceScene::replayLastStraight() {
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    if (!popup) return;
    popup->removeFromParentAndCleanup(true);
    ModalLayer* fade = ModalLayer::create();
    fade->setBackgroundOpacity(0);
    addChild(fade, 31, kTagFade);
    fade->runAction(eng::Sequence::create(eng::FadeIn::create(1.0f), eng::CallFunc::create([this]() { showLastStraight(); }),
                                          eng::FadeOut::create(1.0f),
                                          eng::CallFunc::create([this]() { KeibaParts::removeTagged(this, kTagFade); })));
}

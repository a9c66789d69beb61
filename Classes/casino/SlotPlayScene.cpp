#include "casino/SlotPlayScene.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "casino/CasinoParts.h"
#include "casino/CasinoScene.h"
#include "casino/Reel.h"
#include "core/AppPlatform.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "AppConfig.h"
#include "Director.h"
#include "FileUtils.h"
#include "RenderTexture.h"
#include "TextureCache.h"
#include "HttpResponse.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ItemPickerLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "ParticleSystem.h"
#include "Scale9Sprite.h"
#include "SafeText.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Transition.h"
#include "UserDefault.h"


using eng::Vec2;

namespace {

const eng::Color3B kWhite(255, 255, 255);
const eng::Color3B kBlack(0, 0, 0);
const int kSlotItems[] = {201, 202, 203};
// Told instead of a win the save did not take.
const char* const kWinNotSaved = "存檔失敗，\n獎金沒有入帳。";


// Removes the first child with the tag, when there is one (no log line for a missing one).
void removeChildByTagIfThere(eng::Node* parent, int tag) {
    if (eng::Node* child = parent->getChildByTag(tag)) child->removeFromParentAndCleanup(true);
}

struct MachineLook {
    int machineNo;
    int stake;
    const char* panel;
    const char* lights;   // "%d" takes 1 and 2; null: none
};

const MachineLook kLooks[] = {
    {50, 50, "slot50bg.png", nullptr},
    {500, 500, "slot100bg.png", "slot100_densyoku%d.png"},
    {2000, 2000, "slot500bg.png", "slot500_densyoku%d.png"},
    {5000, 5000, "slot1000bg.png", "slot1000_densyoku%d.png"},
    {20000, 20000, "slot5000bg.png", "slot5000_densyoku%d.png"},
};

const MachineLook& lookOf(int machineNo) {
    for (const MachineLook& look : kLooks)
        if (look.machineNo == machineNo) return look;
    return kLooks[0];
}

std::string numbered(const char* format, int n) { return ScreenKit::format(format, n); }

std::string reelFrame(int kind) { return numbered("slot_reel%d.png", kind); }

void playEffect(const char* file) {
    if (Util::isSE()) eng::Audio::playEffect(file);
}

// Shaping probability by machine: in a mode, on a lucky spin, and otherwise.
struct Shaping {
    int machineNo;
    float mode;
    float lucky;
    float neither;
    bool shapesBar;
};

const Shaping kShaping[] = {
    {20000, 0.1f, 0.1f, 0.0f, false},
    {5000, 0.2f, 0.2f, 0.1f, false},
    {2000, 0.4f, 0.3f, 0.3f, true},
    {500, 0.5f, 0.4f, 0.4f, true},
    {50, 0.7f, 0.5f, 0.5f, true},
};

const Shaping& shapingOf(int machineNo) {
    for (const Shaping& s : kShaping)
        if (s.machineNo == machineNo) return s;
    return kShaping[4];
}

float itemFactor(int item) {
    switch (item) {
    case 201: return 0.2f;
    case 202: return 0.3f;
    case 203: return 0.4f;
    default: return 0.0f;
    }
}

} // namespace

// =================================================================================================
// The machine's rules
// =================================================================================================

const std::vector<int>& SlotPlayScene::baseStrip() {
    static const std::vector<int> strip = {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 7, 1, 1};
    return strip;
}

std::vector<int> SlotPlayScene::rewriteStrip(const StripState& state, int jackpotCell) {
    std::vector<int> strip = baseStrip();
    auto replace = [&strip](int from, int to) {
        for (int& kind : strip)
            if (kind == from) kind = to;
    };
    if (state.feverSpins >= 1) {
        replace(kReplay, kCherry);
        replace(kChance, kCherry);
    } else if (state.chanceSpins >= 1) {
        replace(kReplay, kCherry);
        replace(kChance, kCherry);
        if (jackpotCell >= 0 && jackpotCell < kCells) strip[jackpotCell] = kJackpot;
    } else {
        const int paid = state.paidSpins;
        if ((paid == 0 || paid % 2 == 1) && !state.beginnersLuckUsed && paid % 3 == 0) {
            for (int i = 0; i < kCells; i += 3) strip[i] = kChance;
        }
    }
    if (state.jackpotPool == 0) replace(kChance, kCherry);
    return strip;
}

void SlotPlayScene::shuffleStrip(std::vector<int>& strip) {
    const long size = static_cast<long>(strip.size());
    if (size == 0) return;
    for (long i = 0; i < size; ++i) {
        const long j = lrand48() % size;
        std::swap(strip[i], strip[j]);
    }
}

int SlotPlayScene::shapingCount(int machineNo, int kind, int kindCount, bool mode, bool lucky, int item) {
    if (kind == kJackpot || kind == kSeven || kind <= 0) return 0;
    const Shaping& shaping = shapingOf(machineNo);
    if (kind == kBar && !shaping.shapesBar) return 0;
    const float p = mode ? shaping.mode : (lucky ? shaping.lucky : shaping.neither);
    // Single-precision products widened to double, as the machine has always counted.
    const float product = static_cast<float>(kindCount) * p;
    int n = static_cast<int>(static_cast<double>(product) + 0.9);
    const float q = itemFactor(item);
    if (q > 0) {
        const int m = kindCount + n;
        const float withItem = static_cast<float>(m) * q;
        n = static_cast<int>(static_cast<double>(withItem) + 0.9);
        n = static_cast<int>(n * 1.5);
    }
    return n;
}

SlotPlayScene::LineWin SlotPlayScene::lineWin(int k1, int k2, int k3) {
    if (k1 == k2 && k2 == k3) {
        switch (k1) {
        case kSeven: return {100, kTagAtariSeven, "fanfare.mp3"};
        case kBar: return {50, kTagAtariBar, "trumpet1.mp3"};
        case kMelon: return {20, kTagAtariMelon, "trumpet1.mp3"};
        case kBell: return {10, kTagAtariBell, "jyaan2.mp3"};
        case kCherry: return {5, kTagAtariCherry3, "jyaan2.mp3"};
        default: return {0, 0, nullptr};
        }
    }
    if (k1 == kCherry && k2 == kCherry) return {3, kTagAtariCherry2, "jyaan2.mp3"};
    if (k1 == kCherry) return {1, kTagAtariCherry1, "jyaan2.mp3"};
    return {0, 0, nullptr};
}

int SlotPlayScene::cashAfterWin(int cash, int64_t win) {
    const int64_t sum = static_cast<int64_t>(cash) + win;
    if (sum > INT32_MAX) return 2000000000;
    return sum < 0 ? 0 : static_cast<int>(sum);
}

int SlotPlayScene::addHeld(int a, int64_t b) { return Util::heldSum(a, b); }

// =================================================================================================
// The screen
// =================================================================================================

eng::Scene* SlotPlayScene::createScene() { return Util::createSceneWith(SlotPlayScene::create(), "SlotPlayScene"); }

SlotPlayScene* SlotPlayScene::create() { return eng::createWith(new (std::nothrow) SlotPlayScene(), &SlotPlayScene::init); }

SlotPlayScene::~SlotPlayScene() {
    clearReels();
    AppPlatform::clearShareDelegate(this);
}

void SlotPlayScene::clearReels() {
    for (auto& entry : reelByTag) entry.second->release();
    reelByTag.clear();
}

Reel* SlotPlayScene::reelAt(int tag) const {
    auto found = reelByTag.find(tag);
    return found == reelByTag.end() ? nullptr : found->second;
}

eng::Sprite* SlotPlayScene::cellSprite(int tag) const { return getChildByTag<eng::Sprite>(tag); }

void SlotPlayScene::setVisitForTesting(int paid, int free, int fever, int chance, int pool) {
    paidSpins = paid;
    freeSpins = free;
    feverSpins = fever;
    chanceSpins = chance;
    jackpotPool = pool;
}

bool SlotPlayScene::init() {
    if (!eng::LayerColor::initWithColor(eng::Color4B(120, 0, 0, 0))) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();

    spriteSheets.push_back("slot1.plist");
    Util::loadSpriteFrame(spriteSheets);

    spinState = 0;
    playedThisVisit = inputLocked = videoForCash = bangActive = bangChance = false;
    for (int r = 0; r < 3; ++r) {
        reelSpinning[r] = false;
        reelSoundId[r] = 0;
    }
    paidSpins = chanceSpins = feverSpins = freeSpins = itemInUse = visitWinnings = jackpotPool = jackpotShown = 0;

    eng::UserDefault* store = eng::UserDefault::getInstance();
    machineNo = store->getIntegerForKey(keys::kSlotNo, 0);
    store->setIntegerForKey(keys::kSlotNo, 0);
    store->flush();

    Util::setCurrentScene(scene_id::kSlot);

    const Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);
    eng::Sprite* background = eng::Sprite::create("bg_none.png");
    if (!background) {
        background = eng::Sprite::create();
        background->setContentSize(visible);
    }
    background->setPosition(centre);
    addChild(background, 0, kTagBackground);

    const MachineLook& look = lookOf(machineNo);
    eng::Sprite* panel = eng::Sprite::create(look.panel);
    if (!panel) {
        eng::log("slot machine: the machine picture %s is missing", look.panel);
        panel = eng::Sprite::create();
        panel->setContentSize(visible);
    }
    panel->setPosition(centre);
    addChild(panel, 4, kTagMachine);
    machinePos = panel->getPosition();
    stake = look.stake;
    setUpMachine(panel);

    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;

    // Spin and stop buttons.
    float spinX = 0, spinY = H / 2 - 70;
    if (eng::MenuItemSprite* spin = CasinoParts::frameButton("slot_buttonB.png", [this](eng::Ref*) { onSpinButton(); })) {
        eng::Menu* menu = eng::Menu::create({spin});
        spinX = spin->getContentSize().width / 2 + 5;
        menu->setPosition(spinX, spinY);
        panel->addChild(menu, 5, kTagSpinButton);
    }
    if (eng::Label* stakeLabel = CasinoParts::label(numbered("1次 %d元", machineNo), 14, kWhite)) {
        stakeLabel->setPosition(spinX + 20, visible.height > 480 ? H / 2 - 105 : H / 2 - 145);
        addChild(stakeLabel, 5);
    }
    for (int reel = 1; reel <= 3; ++reel) {
        eng::MenuItemSprite* stop = CasinoParts::frameButton("slot_buttonA.png", [this, reel](eng::Ref*) {
            onStopButton(reel);
        });
        if (!stop) continue;
        const float w = stop->getContentSize().width;
        eng::Menu* menu = eng::Menu::create({stop});
        menu->setPosition(W / 2 + (reel - 2) * (w + 20), H / 2 - 70);
        panel->addChild(menu, 5, kTagStopButton1 + reel - 1);
    }

    HeaderMenuLayer::addTo(this, 12, kTagHeader);
    Util::setBackgroundMusic("slot.mp3");
    for (float& step : reelStepTime) step = 0.05f;
    createReel();
    eng::Sprite* jackpotFrame = Util::createFrameSprite("slot_jpframe.png");
    const float frameHeight = jackpotFrame ? jackpotFrame->getContentSize().height : 0;
    buildPayTable(panel, statusBarBottom(panel) - frameHeight);

    if (eng::MenuItemSprite* back = CasinoParts::frameButton("button_return.png", [this](eng::Ref* sender) {
            onLeaveButton(static_cast<eng::Node*>(sender));
        })) {
        eng::Menu* menu = eng::Menu::create({back});
        menu->setPosition(back->getContentSize().width, 80);
        panel->addChild(menu, 10);
    }
    if (eng::Scale9Sprite* bar = eng::Scale9Sprite::createWithSpriteFrameName("menuuebg.png")) {
        bar->setOpacity(150);
        bar->setContentSize(eng::Size(visible.width - 20, 0.8f * bar->getContentSize().height));
        bar->setPosition(visible.width / 2, 80);
        panel->addChild(bar, 1);
    }

    showItemSelectLayer();

    if (Util::getUserDefaultInt(keys::kTutorial9) == 0) {
        if (MessageLayer* message = MessageLayer::create()) {
            message->setTutorial(keys::kTutorial9);
            message->setPosition(background->getContentSize().width / 2,
                                 background->getContentSize().height + message->getContentSize().height);
            addChild(message, 13);
            message->runAction(CasinoParts::dropTo(Vec2(message->getPositionX(), visible.height / 2)));
        }
        if (eng::Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
            arrow->setPosition(spinX, spinY - arrow->getContentSize().height);
            panel->addChild(arrow, 6, kTagArrow);
            CasinoParts::showLaterAndBlink(arrow);
        }
    }

    if (eng::Sprite* frame = jackpotFrame) {
        frame->setPosition(W / 2, statusBarBottom(panel) - frame->getContentSize().height / 2);
        panel->addChild(frame, 8, kTagJackpotFrame);
        if (eng::Label* amount = CasinoParts::label("0", 17, eng::Color3B(255, 255, 0))) {
            amount->setAlignment(eng::TextHAlignment::CENTER);
            amount->setWidth(frame->getContentSize().width);
            // In the frame's middle: on a 480-point screen the frame has only the room between the
            // status bar and the pay table, and a counter 13 points lower would run into the table.
            amount->setPosition(frame->getPositionX(), frame->getPositionY());
            panel->addChild(amount, 9, kTagJackpotLabel);
        }
    }

    updateJackpot(1.0f);
    schedule([this](float dt) { updateJackpot(dt); }, 120.0f, "slot.jackpot");
    schedule([this](float dt) { getJackpotUser(dt); }, 120.0f, "slot.jackpotUser");
    schedule([this](float dt) { updateJackpotCounter(dt); }, 0.75f, "slot.jackpotCounter");

    if (Util::isSlotFeverDay()) confirmAdMovieShow("獲得10次FEVER大酬賓機會！\n要看影片嗎？");

    eng::EventListenerTouchOneByOne* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](eng::Touch* touch, eng::Event* event) { return onBangTouchBegan(touch, event); };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event* event) { onBangTouchEnded(touch, event); };
    // A cancelled hit ends like a lift, so the spin state never stays set.
    listener->onTouchCancelled = [this](eng::Touch* touch, eng::Event* event) { onBangTouchEnded(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void SlotPlayScene::setUpMachine(eng::Node* panel) {
    const MachineLook& look = lookOf(machineNo);
    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;
    if (look.lights) {
        if (eng::Sprite* lights = CasinoParts::blinkingSprite(numbered(look.lights, 1), numbered(look.lights, 2), true)) {
            lights->setPosition(W / 2, H / 2 + 80);
            panel->addChild(lights, 0);
        }
    }
    // Decorations: two frames each; the place depends on the decoration's own size.
    struct Decoration {
        const char* first;
        const char* second;
        int z;
        int place;   // 0 top band, 1 right side, 2 bottom, 3 top sign (machine 5000), 4 top (20000)
    };
    auto add = [&](const Decoration& d) {
        eng::Sprite* sprite = CasinoParts::blinkingSprite(d.first, d.second, false);
        if (!sprite) return;
        const float w = sprite->getContentSize().width, h = sprite->getContentSize().height;
        switch (d.place) {
        case 0: sprite->setPosition(W / 2, H / 2 + 2 * h - 10); break;
        case 1: sprite->setPosition(W - w / 2 - 15, H / 2 - 30); break;
        case 2: sprite->setPosition(W / 2, H / 2 - 2.8f * h); break;
        case 3: sprite->setPosition(W / 2, H / 2 + 2.7f * h); break;
        default: sprite->setPosition(W / 2, H / 2 + 2.4f * h); break;
        }
        panel->addChild(sprite, d.z);
    };
    if (machineNo == 5000) {
        add({"slot1000_ataribg1.png", "slot1000_ataribg2.png", 5, 0});
        add({"slot1000neon2_1.png", "slot1000neon2_2.png", 7, 3});
        add({"slot1000neon1_1.png", "slot1000neon1_2.png", 7, 1});
        add({"slot1000_slottori1.png", "slot1000_slottori2.png", 7, 2});
    } else if (machineNo == 20000) {
        add({"slot5000kazari2_1.png", "slot5000kazari2_2.png", 7, 4});
        add({"slot5000kazari1_1.png", "slot5000kazari1_2.png", 7, 1});
        add({"slot5000_slottori1.png", "slot5000_slottori2.png", 7, 2});
    }
}

float SlotPlayScene::statusBarBottom(eng::Node* panel) const {
    const auto* header = getChildByTag(kTagHeader);
    if (!header || !header->getParent()) return panel->getContentSize().height;
    const Vec2 bar = panel->convertToNodeSpace(header->getParent()->convertToWorldSpace(header->getPosition()));
    return bar.y - header->getContentSize().height / 2;
}

void SlotPlayScene::buildPayTable(eng::Node* panel, float topLimit) {
    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;
    const eng::Color3B textColour = machineNo == 5000 ? kBlack : kWhite;
    auto row = [&](int tag, const char* frame, const char* text, float size, const Vec2& at) -> eng::Sprite* {
        eng::Sprite* picture = Util::createFrameSprite(frame);
        if (!picture) return nullptr;
        picture->setPosition(at);
        panel->addChild(picture, 6, tag);
        if (eng::Label* label = CasinoParts::label(text, size, textColour)) {
            if (tag == kTagAtariSeven) {
                label->setPosition(at.x, at.y - picture->getContentSize().height / 2 - label->getContentSize().height / 2);
            } else {
                label->setPosition(at.x + picture->getContentSize().width / 2 + label->getContentSize().width / 2, at.y);
            }
            panel->addChild(label, 6);
        }
        return picture;
    };
    if (eng::Sprite* seven = Util::createFrameSprite("slot_atari7.png")) {
        row(kTagAtariSeven, "slot_atari7.png", "x100", 16,
            Vec2(W / 2, 2 * H / 3 + seven->getContentSize().height));
    }
    float y0 = H / 2 + H / 4 - 10;
    if (machineNo == 5000) y0 += 8;
    if (machineNo == 20000) y0 += 10;
    // On a 480-point screen the jackpot frame under the status bar can reach down to the columns' top
    // rows: the columns then start just under it, so that the frame hides no row.
    if (eng::Sprite* probe = Util::createFrameSprite("slot_atari3.png"))
        y0 = std::min(y0, topLimit - probe->getContentSize().height / 2 - 1);
    struct Row {
        int tag;
        const char* frame;
        const char* text;
    };
    auto column = [&](std::initializer_list<Row> rows, bool right) {
        float y = y0;
        bool first = true;
        for (const Row& r : rows) {
            eng::Sprite* probe = Util::createFrameSprite(r.frame);
            if (!probe) continue;
            const float h = probe->getContentSize().height;
            const float x = right ? W / 2 + probe->getContentSize().width + 10 : W / 4;
            if (!first) y -= h;   // each top edge touches the bottom edge of the row above
            first = false;
            row(r.tag, r.frame, r.text, 12, Vec2(x, y));
        }
    };
    column({{kTagAtariBar, "slot_atari3.png", "x50"}, {kTagAtariMelon, "slot_atari1.png", "x20"},
            {kTagAtariBell, "slot_atari2.png", "x10"}},
           false);
    column({{kTagAtariCherry3, "slot_atari4.png", "x5"}, {kTagAtariCherry2, "slot_atari5.png", "x3"},
            {kTagAtariCherry1, "slot_atari6.png", "x1"}},
           true);
}

// ---- item bar --------------------------------------------------------------------------------------

void SlotPlayScene::showItemSelectLayer() {
    removeChildByTagIfThere(this, kTagItemBar);
    const eng::Size visible = ScreenKit::visibleSize();
    auto* bar = Screens::createAs<ItemPickerLayer>(screen::kItemPicker);
    if (!bar) return;
    bar->showItem(scene_id::kSlot, ItemPickerLayer::kRow);
    bar->setPosition(visible.width / 2, 80);
    addChild(bar, 13, kTagItemBar);
    if (feverSpins > 0) bar->setVisible(false);
}

// ---- leaving and the two plain popups ----------------------------------------------------------------

void SlotPlayScene::onLeaveButton(eng::Node* button) {
    if (inputLocked) return;
    Util::playSE("infl.mp3");
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 999, kTagPopup);
    }
    button->runAction(
        eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this]() { leaveToCasino(); })));
}

void SlotPlayScene::leaveToCasino() {
    eng::Audio::stopAllEffects();
    Util::unloadSpriteFrame(spriteSheets);
    Screens::replaceWithFade(screen::kCasino, 2.5f);
    if (playedThisVisit && Util::getUserDefaultInt(keys::kTutorial28) == 1) AppPlatform::showInterstitialAd();
}

eng::Node* SlotPlayScene::openPopup(eng::Node* panel, float delay, bool dimmed) {
    const eng::Size visible = ScreenKit::visibleSize();
    ModalLayer* blocker = ModalLayer::create();
    if (!blocker || !panel) return nullptr;
    if (!dimmed) blocker->setBackgroundOpacity(0);
    addChild(blocker, 13, kTagPopup);
    panel->setPosition(visible.width / 2, visible.height + panel->getContentSize().height);
    blocker->addChild(panel, 1, kTagPopupPanel);
    eng::ActionInterval* drop = CasinoParts::dropTo(Vec2(panel->getPositionX(), visible.height / 2));
    if (delay > 0) panel->runAction(eng::Sequence::create(eng::DelayTime::create(delay), drop));
    else panel->runAction(drop);
    return blocker;
}

void SlotPlayScene::closePopup(eng::Node* panel, const std::function<void()>& then) {
    eng::Node* blocker = panel ? panel->getParent() : nullptr;
    if (!blocker) return;
    const float up = blocker->getContentSize().height + panel->getContentSize().height;
    panel->runAction(eng::Sequence::create(CasinoParts::dropTo(Vec2(panel->getPositionX(), up)),
                                           eng::CallFunc::create([blocker, then]() {
                                               // The blocker is removed by reference: another overlay
                                               // may carry the same tag.
                                               blocker->retain();
                                               const bool wasThere = blocker->getParent() != nullptr;
                                               blocker->removeFromParentAndCleanup(true);
                                               if (wasThere && then) then();
                                               blocker->release();
                                           })));
}

namespace {

// The clerk in the lower right corner of a panel and a black text at the top, wrapped to the panel.
void clerkAndText(eng::Node* panel, const std::string& text, bool clerk) {
    const eng::Size size = panel->getContentSize();
    if (clerk) {
        if (eng::Sprite* tenin = Util::createFrameSprite("tenin.png")) {
            tenin->setScale(0.8f);
            tenin->setPosition(size.width - tenin->getContentSize().width / 2 + 10,
                               0.8f * tenin->getContentSize().height / 2 + 2);
            panel->addChild(tenin);
        }
    }
    if (eng::Label* label = CasinoParts::label(text, 16, kBlack)) {
        label->setWidth(size.width - 20);
        label->setPosition(size.width / 2, size.height - label->getContentSize().height / 2 - 10);
        panel->addChild(label, 1);
    }
}

// One tap per popup: the first tap on a button disables the buttons of its menu.
void disableSiblings(eng::Ref* sender) {
    if (auto* menu = static_cast<eng::Node*>(sender)->getParent()) {
        for (eng::Node* child : menu->getChildren())
            if (auto* item = dynamic_cast<eng::MenuItem*>(child)) item->setEnabled(false);
    }
}

// A one-button menu at (panel width / 2, the height of "button4.png").
void oneButton(eng::Node* panel, const char* frame, const eng::MenuCallback& callback) {
    eng::Sprite* probe = Util::createFrameSprite("button4.png");
    eng::MenuItemSprite* button = CasinoParts::frameButton(frame, [callback](eng::Ref* sender) {
        disableSiblings(sender);
        callback(sender);
    });
    if (!button) return;
    eng::Menu* menu = eng::Menu::create({button});
    menu->setPosition(panel->getContentSize().width / 2, probe ? probe->getContentSize().height : 40);
    panel->addChild(menu, 2);
}

} // namespace

void SlotPlayScene::addClosingOk(eng::Node* panel) {
    oneButton(panel, "button4.png", [this, panel](eng::Ref*) {
        Util::playSE("infl.mp3");
        closePopup(panel, nullptr);
    });
}

void SlotPlayScene::showCloseStorePopup() {
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!panel) return;
    clerkAndText(panel, "這位客人。\n今天我們已經打烊了。", true);
    oneButton(panel, "button11.png", [this, panel](eng::Ref*) {
        Util::playSE("infl.mp3");
        closePopup(panel, [this]() {
            Util::unloadSpriteFrame(spriteSheets);
            Screens::replaceWithFade(screen::kCasino, 2.5f);
            if (Util::getUserDefaultInt(keys::kTutorial28) == 1) AppPlatform::showInterstitialAd();
        });
    });
    openPopup(panel, 0, true);
}

void SlotPlayScene::showMessagePoupu(const std::string& text) {
    eng::Sprite* panel = Util::createFrameSprite("popup.png");
    if (!panel) return;
    if (eng::Label* label = CasinoParts::label(text, 16, kBlack)) {
        label->setAlignment(eng::TextHAlignment::CENTER);
        label->setWidth(panel->getContentSize().width - 20);
        label->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
        panel->addChild(label, 1);
    }
    addClosingOk(panel);
    openPopup(panel, 0, true);
}

// =================================================================================================
// Reels and spin
// =================================================================================================

void SlotPlayScene::createReel() {
    clearReels();
    eng::Sprite* probe = Util::createFrameSprite(reelFrame(1));
    const float cw = probe ? probe->getContentSize().width : 40;
    const float ch = probe ? probe->getContentSize().height : 40;
    const eng::Size visible = ScreenKit::visibleSize();
    StripState state;
    state.feverSpins = feverSpins;
    state.chanceSpins = chanceSpins;
    state.paidSpins = paidSpins;
    state.beginnersLuckUsed = Util::getUserDefaultInt(keys::kSlotBeginersLack) != 0;
    state.jackpotPool = jackpotPool;
    for (int r = 0; r < 3; ++r) {
        cellCount = kCells;
        kindCounts.clear();
        for (int kind : baseStrip()) ++kindCounts[kind];
        const int jackpotCell = (feverSpins < 1 && chanceSpins >= 1) ? Util::getRand(0, kCells - 1) : -1;
        std::vector<int> strip = rewriteStrip(state, jackpotCell);
        shuffleStrip(strip);
        for (int i = 0; i < kCells; ++i) {
            const int tag = kTagCellBase + 100 * r + i;
            removeChildByTagIfThere(this, tag);
            eng::Sprite* cell = Util::createFrameSprite(reelFrame(strip[i]));
            if (cell) {
                cell->setPosition(visible.width / 2 + (r - 1) * (cw + 10),
                                  visible.height / 2 - (i - kPayline) * ch + ch / 2 + 10);
                addChild(cell, 3, tag);
            }
            Reel* record = new (std::nothrow) Reel();
            if (!record) continue;
            record->setPos(i);
            record->setKind(strip[i]);
            reelByTag[tag] = record;
        }
    }
}

void SlotPlayScene::startSlot() {
    if (spinState == 1) return;
    if (eng::Node* background = getChildByTag(kTagBackground)) {
        background->stopAllActions();
        background->setColor(kWhite);
    }
    if (Util::getUserDefaultInt(keys::kTutorial9) == 0) {
        if (eng::Node* panel = getChildByTag(kTagMachine)) removeChildByTagIfThere(panel, kTagArrow);
        Util::setUserDefaultInt(keys::kTutorial8, 1);
        Util::setUserDefaultInt(keys::kTutorial9, 1);
        Util::setOnlyButton(button_id::kAll);
    }
    playEffect("slot_start.mp3");
    spinState = 1;
    luckySpin = Util::getRand(1, 3) == 2;
    createReel();
    reachReel = -1;
    bangChance = false;
    bangActive = false;
    for (int r = 0; r < 3; ++r) startReelTurning(r);
}

void SlotPlayScene::startReelTurning(int r) {
    reelSpinning[r] = true;
    reelStopped[r] = false;
    for (int i = 0; i < cellCount; ++i) {
        const int tag = kTagCellBase + 100 * r + i;
        if (eng::Sprite* cell = cellSprite(tag)) {
            if (eng::Action* step = createReelAction(tag)) cell->runAction(step);
        }
        if (Reel* record = reelAt(tag)) record->setIsReel(true);
    }
    if (Util::isSE()) reelSoundId[r] = eng::Audio::playEffect("reel.mp3", true);
}

bool SlotPlayScene::canUseAnotherItem() const {
    for (int item : kSlotItems) {
        if (item == itemInUse) continue;
        // The tutorial hands out one item 203 to a player who owns none.
        if (item == 203 || Util::getUserItemNum(item) > 0) return true;
    }
    return false;
}

void SlotPlayScene::openItemTutorial() {
    const eng::Size visible = ScreenKit::visibleSize();
    inputLocked = true;
    MessageLayer* message = MessageLayer::create();
    if (message) {
        message->setTutorial(keys::kTutorial34);
        message->setPosition(visible.width / 2, visible.height + message->getContentSize().height);
        addChild(message, 13);
    }
    int owned = Util::getUserItemNum(203);
    if (owned < 1) owned += 1;
    Util::setUserItem(203, owned);
    showItemSelectLayer();
    if (message) message->runAction(CasinoParts::dropTo(Vec2(message->getPositionX(), visible.height / 2)));
    if (eng::Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
        arrow->setRotation(-180);
        eng::Node* bar = getChildByTag(kTagItemBar);
        const float barY = bar ? bar->getPositionY() : 80;
        arrow->setPosition(visible.width / 2, barY + arrow->getContentSize().height);
        addChild(arrow, 12, kTagArrow);
        CasinoParts::showLaterAndBlink(arrow);
    }
}

void SlotPlayScene::onSpinButton() {
    if (spinState == 1 || inputLocked) return;
    if (bangActive) closeBangPopup();
    if (feverSpins < 1 && chanceSpins < 1 && paidSpins > 4 && Util::getUserDefaultInt(keys::kTutorial34) == 0) {
        if (canUseAnotherItem()) {
            openItemTutorial();
            return;
        }
        // Nothing on the bar could be used: the step would lock the machine, so it counts as seen.
        Util::setUserDefaultInt(keys::kTutorial34, 1);
    }
    if (freeSpins >= 1) {
        --freeSpins;
        if (!playedThisVisit) {
            playedThisVisit = true;
            Util::doAction();
        }
        startSlot();
        return;
    }
    const int cash = Util::getMoney();
    if (cash < stake) {
        if ((feverSpins >= 1 || chanceSpins >= 1) && AppPlatform::isAdMovie()) {
            videoForCash = true;
            confirmAdMovieShow("現金不夠…\n\n看影片可以\n免費轉3次拉霸！");
        } else {
            showMessagePoupu("現金不夠");
        }
        return;
    }
    if (chanceSpins < 1 && paidSpins >= kStoreClosesAfter) {
        showCloseStorePopup();
        return;
    }
    if (!chargeSpin(!playedThisVisit)) {
        eng::log("slot machine: the stake could not be charged; no spin");
        return;
    }
    if (eng::Node* bar = getChildByTag(kTagItemBar)) bar->setVisible(false);
    playedThisVisit = true;
    ++paidSpins;
    if (paidSpins % 5 == 0) sendMoney(static_cast<int>(static_cast<int64_t>(stake) * 5));
    startSlot();
}

bool SlotPlayScene::chargeSpin(bool firstOfVisit) {
    // The charge and, on the visit's first spin, its outing are one save transaction; the stake stays
    // open until the spin has settled (settleSpin), so that a spin a kill cuts short gives it back at
    // the next start (OpenStake).
    SaveTransaction save;
    const int cash = save.readInt("SELECT money FROM user_status");
    if (!save.ok() || cash < stake) return false;
    save.write("UPDATE user_status SET money=?", {cash - stake});
    if (firstOfVisit) Util::doAction(save);
    OpenStake::open(save, stake, firstOfVisit);
    return save.commit();
}

bool SlotPlayScene::settleSpin(int64_t win) {
    // The win credited (by the line rule) and the spin's stake closed, as one save transaction.
    SaveTransaction save;
    if (win > 0) save.write("UPDATE user_status SET money=?", {cashAfterWin(save.readInt("SELECT money FROM user_status"), win)});
    OpenStake::close(save);
    if (save.commit()) return true;
    eng::log("slot machine: the spin's result could not be saved");
    return false;
}

void SlotPlayScene::onStopButton(int reel) { reelStop(reel); }

// =================================================================================================
// Stop and slow-down
// =================================================================================================

eng::Action* SlotPlayScene::createReelAction(int tag) {
    eng::Sprite* cell = cellSprite(tag);
    Reel* record = reelAt(tag);
    if (!cell || !record) return nullptr;
    const int r = getLine(tag);
    if (r < 0 || r > 2) return nullptr;
    if (reelStopped[r]) {
        record->setIsReel(false);
        return nullptr;
    }
    const float height = cell->getContentSize().height;
    int pos = record->getPos();
    if (pos >= cellCount) {
        pos = 0;
        cell->setPositionY(cell->getPositionY() + cellCount * height);
    }
    record->setPos(pos + 1);
    return eng::Sequence::create(eng::MoveBy::create(reelStepTime[r], Vec2(0, -height)),
                                 eng::CallFunc::create([this, tag]() {
                                     eng::Sprite* again = cellSprite(tag);
                                     if (!again) return;
                                     if (eng::Action* next = createReelAction(tag)) again->runAction(next);
                                 }));
}

void SlotPlayScene::reelStop(int reel) {
    if (reel < 1 || reel > 3) return;
    if (!reelSpinning[reel - 1]) return;
    if (!bangActive) playEffect("slot_stop.mp3");
    eng::Audio::stopEffect(reelSoundId[reel - 1]);
    reelSpinning[reel - 1] = false;
    const int a = reel == 1 ? 2 : 1;
    const int b = reel == 3 ? 2 : 3;
    if (reelSpinning[a - 1] || reelSpinning[b - 1]) {
        stopLine(reel);
    } else if (getReelCenterKind(a) == getReelCenterKind(b)) {
        doReelSlow(reel);
    } else {
        stopLine(reel);
    }
}

void SlotPlayScene::stopLine(int reel) {
    if (reel < 1 || reel > 3) return;
    reelStopped[reel - 1] = true;
    reelStepTime[reel - 1] = 0.05f;
    if (reelStopped[0] && reelStopped[1] && reelStopped[2]) {
        schedule([this](float dt) { reelCheck(dt); }, 0.5f, "slot.reelCheck");
        return;
    }
    const int order[3][2] = {{2, 3}, {1, 3}, {1, 2}};
    int other = 0;
    for (int candidate : order[reel - 1]) {
        if (reelStopped[candidate - 1]) {
            other = candidate;
            break;
        }
    }
    if (other == 0) {
        reelChange(reel);
        return;
    }
    const int kind = getReelCenterKind(reel);
    if (kind == getReelCenterKind(other)) showReach(kind);
}

void SlotPlayScene::doReelSlow(int reel) {
    if (reel < 1 || reel > 3) return;
    playEffect("reel.mp3");
    const float d = reelStepTime[reel - 1];
    if (d < 1.0f) {
        reelStepTime[reel - 1] = d + d;
        runAction(eng::Sequence::create(eng::DelayTime::create(0.25f),
                                        eng::CallFunc::create([this, reel]() { doReelSlow(reel); })));
        return;
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(0.75f),
                                    eng::CallFunc::create([]() { playEffect("reel.mp3"); })));
    stopLine(reel);
}

int SlotPlayScene::getReelCenterKind(int reel) const {
    if (reel < 1 || reel > 3) return 0;
    if (reelSpinning[reel - 1]) return 0;
    int kind = 0;
    for (int i = 0; i < cellCount; ++i) {
        Reel* record = reelAt(kTagCellBase + 100 * (reel - 1) + i);
        if (record && record->getPos() == cellCount / 2) kind = record->getKind();
    }
    return kind;
}

// =================================================================================================
// Line-up shaping, reach and items
// =================================================================================================

void SlotPlayScene::reelChange(int reel) {
    const int kind = getReelCenterKind(reel);
    auto counted = kindCounts.find(kind);
    const int n = shapingCount(machineNo, kind, counted == kindCounts.end() ? 0 : counted->second, modeRuns(),
                               luckySpin && !modeRuns(), itemInUse);
    if (n <= 0) return;
    for (int other = 1; other <= 3; ++other) {
        if (other == reel) continue;
        int changed = 0;
        auto paint = [&](int step) {
            for (int i = 0; i < cellCount && changed < n; i += step) {
                const int tag = kTagCellBase + 100 * (other - 1) + i;
                eng::Sprite* cell = cellSprite(tag);
                Reel* record = reelAt(tag);
                if (!cell || !record || record->getKind() == kind) continue;
                Util::replaceSpriteImageFromCache(cell, reelFrame(kind));
                record->setKind(kind);
                ++changed;
            }
        };
        paint(2);
        if (changed < n) paint(1);
    }
}

void SlotPlayScene::showReach(int kind) {
    int r = Util::getRand(1, 10);
    if (modeRuns() || kind == kJackpot || kind == kSeven || ((machineNo == 20000 || machineNo == 5000) && kind == kBar))
        r = 0;
    int running = -1;
    for (int i = 0; i < 3; ++i) {
        if (!reelStopped[i]) {
            running = i;
            break;
        }
    }
    reachReel = running;
    const char* picture = "slot_cutinreach.png";
    const char* particle = "reach.plist";
    if (r == 7) {
        picture = "slot_cutinchance.png";
        particle = "chance.plist";
        bangChance = true;
        int pairKind = 0;
        for (int i = 1; i <= 3; ++i) {
            if (reelStopped[i - 1]) {
                pairKind = getReelCenterKind(i);
                break;
            }
        }
        if (running >= 0) {
            for (int i = 0; i < cellCount; i += 2) {
                const int tag = kTagCellBase + 100 * running + i;
                eng::Sprite* cell = cellSprite(tag);
                Reel* record = reelAt(tag);
                if (!cell || !record || record->getKind() == pairKind) continue;
                Util::replaceSpriteImageFromCache(cell, reelFrame(pairKind));
                record->setKind(pairKind);
            }
        }
    } else if (Util::getRand(1, 3) == 2) {
        bangChance = true;
        picture = "slot_cutinchance.png";
        particle = "chance.plist";
    }
    if (modeRuns()) bangChance = false;

    const eng::Size visible = ScreenKit::visibleSize();
    eng::Sprite* cutIn = Util::createFrameSprite(picture);
    if (!cutIn) return;
    cutIn->setPosition(visible.width / 2, visible.height + cutIn->getContentSize().height);
    addChild(cutIn, 13);
    const std::string effect = particle;
    cutIn->runAction(eng::Sequence::create(
        CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2 + cutIn->getContentSize().height)),
        eng::CallFunc::create([this, effect, visible]() {
            burst(effect, Vec2(visible.width / 2, visible.height / 2), 0);
        }),
        eng::DelayTime::create(1.0f), eng::RemoveSelf::create()));
}

void SlotPlayScene::updateItemUse() {
    removeChildByTagIfThere(this, kTagItemIcon);
    eng::Node* header = getChildByTag(kTagHeader);
    if (!header) return;
    const int item = Util::getCurrentUseItemNo();
    if (Util::getUserDefaultInt(keys::kTutorial34) == 0) {
        removeChildByTagIfThere(this, kTagArrow);
        inputLocked = false;
        Util::setOnlyButton(button_id::kAll);
        Util::setUserDefaultInt(keys::kTutorial34, 1);
    }
    if (item != 0) {
        Util::setCurrentUseItemNo(0);
        const int owned = Util::getUserItemNum(item);
        if (owned > 0) {
            Util::setUserItem(item, owned - 1);
            itemInUse = item;
            const eng::Size visible = ScreenKit::visibleSize();
            if (eng::Sprite* icon = Util::createFrameSprite(numbered("icon_item%02d.png", item))) {
                const eng::Size size = icon->getContentSize();
                icon->setPosition(visible.width - size.width,
                                  header->getPositionY() - header->getContentSize().height / 2 - size.height / 2 - 10);
                addChild(icon, 13, kTagItemIcon);
                icon->runAction(eng::Sequence::create(
                    eng::JumpBy::create(2.0f, Vec2(0, size.height / 2), 10, 5), eng::DelayTime::create(1.0f),
                    eng::CallFunc::create([icon]() {
                        icon->runAction(eng::RepeatForever::create(eng::Sequence::create(
                            eng::JumpBy::create(2.0f, Vec2(0, 0), 10, 5), eng::DelayTime::create(1.0f))));
                    })));
            }
        } else {
            eng::log("slot machine: item %d is armed but none is left", item);
        }
    }
    showItemSelectLayer();
}

// =================================================================================================
// Settlement
// =================================================================================================

void SlotPlayScene::reelCheck(float) {
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < cellCount; ++i) {
            Reel* record = reelAt(kTagCellBase + 100 * r + i);
            if (record && record->getIsReel()) return;
        }
    }
    unschedule("slot.reelCheck");
    eng::Node* panel = getChildByTag(kTagMachine);
    if (feverSpins > 0) {
        --feverSpins;
        if (feverSpins < 1 && panel) {
            if (auto* frame = panel->getChildByTag<eng::Sprite>(kTagJackpotFrame))
                Util::replaceSpriteImageFromCache(frame, "slot_jpframe.png");
        }
        updateJackpotCounter(0);
    }
    if (chanceSpins > 0) {
        --chanceSpins;
        updateJackpotCounter(0);
    }
    if (feverSpins < 1 && chanceSpins < 1) {
        Util::setBackgroundMusic("slot.mp3");
        for (int tag : {kTagModeEffectLeft, kTagModeEffectRight}) {
            if (auto* effect = getChildByTag<eng::ParticleSystem>(tag)) effect->stopSystem();
        }
    }
    spinState = 0;
    if (paidSpins < kStoreClosesAfter && !modeRuns()) {
        if (eng::Node* bar = getChildByTag(kTagItemBar)) bar->setVisible(true);
    }
    const int k1 = getReelCenterKind(1), k2 = getReelCenterKind(2), k3 = getReelCenterKind(3);
    const bool allEqual = k1 == k2 && k2 == k3;
    // A spin that pays settles with its payout (payRow, checkJackpot); every other one settles here.
    const bool pays = allEqual ? k1 == kJackpot || (k1 != kReplay && k1 != kChance && lineWin(k1, k2, k3).multiplier > 0)
                               : lineWin(k1, k2, k3).multiplier > 0;
    if (!pays) settleSpin(0);
    if (!allEqual) {
        const LineWin win = lineWin(k1, k2, k3);
        if (win.multiplier > 0) {
            payRow(win.rowTag, win.multiplier, win.sound);
            return;
        }
        const bool pair = k1 == k2 || k1 == k3 || k2 == k3;
        if (pair && !bangActive && bangChance) {
            spinState = 1;
            bangChance = false;
            showSlotBang();
        }
        return;
    }
    if (bangActive) closeBangPopup();
    switch (k1) {
    case kReplay: startSlot(); return;
    case kChance: startJackpotChance(); return;
    case kJackpot: checkJackpot(); return;
    default: break;
    }
    const LineWin win = lineWin(k1, k2, k3);
    if (win.multiplier > 0) payRow(win.rowTag, win.multiplier, win.sound);
}

void SlotPlayScene::payRow(int rowTag, int multiplier, const char* sound) {
    playEffect(sound);
    const eng::Size visible = ScreenKit::visibleSize();
    if (eng::Node* panel = getChildByTag(kTagMachine)) {
        if (eng::Node* row = panel->getChildByTag(rowTag)) {
            row->runAction(eng::Spawn::create(Util::buttonScaleAction(),
                                              eng::JumpBy::create(3.0f, Vec2(0, 0), 10, 5)));
        }
    }
    if (rowTag == kTagAtariSeven) {
        showSevensPicture();
    } else {
        burst("slot_atari.plist", Vec2(visible.width / 2 - 50, visible.height / 2), 0);
        burst("slot_atari.plist", Vec2(visible.width / 2 + 50, visible.height / 2 + 50), 0.25f);
        burst("slot_atari.plist", Vec2(visible.width / 2, visible.height / 2), 0.5f);
    }
    const int64_t win = static_cast<int64_t>(multiplier) * machineNo;
    // Only a win the save has taken is counted and shown.
    if (!settleSpin(win)) {
        showMessagePoupu(kWinNotSaved);
        return;
    }
    visitWinnings = addHeld(visitWinnings, win);
    if (auto* header = getChildByTag<HeaderMenuLayer>(kTagHeader))
        header->setMoneyEffect(static_cast<int>(std::min<int64_t>(win, INT32_MAX)));
    flashWin();
}

void SlotPlayScene::burst(const std::string& file, const Vec2& at, float delay) {
    auto start = [this, file, at]() {
        eng::ParticleSystem* effect = eng::ParticleSystem::create(file);
        if (!effect) return;
        effect->setAutoRemoveOnFinish(true);
        effect->setPosition(at);
        addChild(effect, 13);
    };
    if (delay <= 0) {
        start();
        return;
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::CallFunc::create(start)));
}

void SlotPlayScene::showSevensPicture() {
    const eng::Size visible = ScreenKit::visibleSize();
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    overlay->setBackgroundOpacity(0);
    addChild(overlay, 13, kTagPopup);
    eng::Sprite* picture = Util::createFrameSprite("slot_ooatari.png");
    burst("ooatari1.plist", Vec2(visible.width / 2, visible.height / 2), 0);
    if (picture) {
        picture->setPosition(visible.width / 2, visible.height + picture->getContentSize().height);
        overlay->addChild(picture, 1, kTagPopupPanel);
        picture->runAction(eng::Sequence::create(
            ScreenKit::backSlide(Vec2(visible.width / 2, visible.height / 2), 0.75f),
            eng::CallFunc::create([this, visible]() {
                burst("ooatari2.plist", Vec2(visible.width / 2, visible.height / 2), 0);
            })));
    }
    // The overlay leaves 3 s after the picture has landed (by reference: other overlays share the tag).
    overlay->runAction(eng::Sequence::create(eng::DelayTime::create(0.75f + 3.0f), eng::RemoveSelf::create()));
}

void SlotPlayScene::flashWin() {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    const eng::Color3B colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 6; ++i) {
        eng::LayerColor* flash = eng::LayerColor::create(
            eng::Color4B(colours[i].r, colours[i].g, colours[i].b, 255), window.width, window.height);
        flash->setIgnoreAnchorPointForPosition(false);
        flash->setAnchorPoint(Vec2(0.5f, 0.5f));
        flash->setPosition(background->getContentSize().width / 2, background->getContentSize().height / 2);
        flash->setOpacity(0);
        background->addChild(flash, 2);
        flash->runAction(eng::Sequence::create(eng::DelayTime::create(0.25f * i), eng::FadeIn::create(0.25f),
                                               eng::FadeOut::create(0.25f), eng::RemoveSelf::create()));
    }
}

// =================================================================================================
// Jackpot pool, jackpot chance, bang mini-game and video offers
// =================================================================================================

namespace {

void post(const char* path, const std::string& body, const char* tag, eng::HttpResponseCallback callback,
          const eng::LifelineHandle& owner) {
    Util::sendRequest(platform::AppConfig::current().gameServer() + path, eng::HttpRequest::Type::POST, body, tag,
                      std::move(callback), true, owner);
}

} // namespace

int SlotPlayScene::parsePool(const std::string& body) {
    if (body == "-1") return 0;
    bool digit = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != ' ' && c != '\t') return 0;
    }
    if (!digit) return 0;
    size_t i = 0;
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
    int64_t value = 0;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
        value = value * 10 + (body[i] - '0');
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int>(value);
}

std::string SlotPlayScene::winnerText(const std::string& body) {
    std::string text = body;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Well-formed UTF-8 without control characters or escapes: fit for a label.
    std::string clean = eng::showableText(text, text.size());
    // At most 64 bytes, cut on a character boundary.
    if (clean.size() > 64) {
        size_t cut = 64;
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    return clean;
}

void SlotPlayScene::sendMoney(int money) {
    const int uno = Util::getUserNo();
    const std::string body = "uno=" + std::to_string(uno) + "&sno=" + std::to_string(machineNo) +
                             "&m=" + std::to_string(money) + "&sid=" + Util::requestSignature({uno, machineNo, money});
    post("/api/slot_money_upload.php", body, "send score", [](eng::HttpClient*, eng::HttpResponse*) {},
         _lifeline.handle());
}

void SlotPlayScene::getJackpot() {
    const std::string body = "uno=" + std::to_string(Util::getUserNo()) + "&sno=" + std::to_string(machineNo);
    post("/api/getJackpot.php", body, "send score",
         [this](eng::HttpClient*, eng::HttpResponse* response) { onGetJackpotResponse(response); },
         _lifeline.handle());
}

void SlotPlayScene::onGetJackpotResponse(eng::HttpResponse* response) {
    if (!response || !response->isSucceed()) {
        jackpotPool = 0;
        return;
    }
    const std::string body = response->getResponseDataString().substr(0, 64);
    const int value = parsePool(body);
    if (value <= 0) {
        jackpotPool = 0;
        return;
    }
    eng::Node* panel = getChildByTag(kTagMachine);
    if (!panel || !panel->getChildByTag(kTagJackpotLabel)) return;
    if (jackpotPool == 0) {
        // The first pool of the visit: the counter starts 2000 below it and its tick counts toward it.
        jackpotPool = value;
        jackpotShown = value < 2000 ? 0 : value - 2000;
    } else {
        jackpotShown = jackpotPool;   // it jumps to the previous pool and counts on from there
    }
    updateJackpotCounter(0);
    jackpotPool = value;
}

void SlotPlayScene::updateJackpot(float) { getJackpot(); }

void SlotPlayScene::startJackpotTimers() {
    schedule([this](float dt) { updateJackpot(dt); }, 120.0f, "slot.jackpot");
    schedule([this](float dt) { updateJackpotCounter(dt); }, 0.75f, "slot.jackpotCounter");
}

void SlotPlayScene::getJackpotUser(float) {
    unschedule("slot.jackpot");
    unschedule("slot.jackpotCounter");
    const std::string body = "uno=" + std::to_string(Util::getUserNo()) + "&sno=" + std::to_string(machineNo);
    post("/api/getJackpotUser.php", body, "send score",
         [this](eng::HttpClient*, eng::HttpResponse* response) { onJackpotUserResponse(response); },
         _lifeline.handle());
}

void SlotPlayScene::onJackpotUserResponse(eng::HttpResponse* response) {
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f),
                                    eng::CallFunc::create([this]() { startJackpotTimers(); })));
    if (!response || chanceSpins > 0 || feverSpins > 0 || !response->isSucceed()) return;
    const std::string name = winnerText(response->getResponseDataString().substr(0, 256));
    if (name == "-1" || name.empty()) return;
    eng::Node* panel = getChildByTag(kTagMachine);
    auto* amount = panel ? panel->getChildByTag<eng::Label>(kTagJackpotLabel) : nullptr;
    if (!amount) return;
    removeChildByTagIfThere(panel, kTagJackpotUser);
    // The name is data: it goes into the text as it is, never through a format.
    eng::Label* winner = CasinoParts::label("上次的JACKPOT大獎得主 " + name + "！！", 14, eng::Color3B(255, 255, 0));
    if (!winner) return;
    // One line in the counter's place, made smaller when it is wider than the frame (a long name): in
    // the counter's own box, one line high and as wide as the frame, most names would be cut off.
    eng::Node* frame = panel->getChildByTag(kTagJackpotFrame);
    const float room = (frame ? frame->getContentSize().width : amount->getContentSize().width) - 8;
    const float wide = winner->getContentSize().width;
    if (wide > room && room > 0) winner->setScale(room / wide);
    winner->setPosition(amount->getPosition());
    panel->addChild(winner, 9, kTagJackpotUser);
    amount->setVisible(false);
}

void SlotPlayScene::updateJackpotCounter(float) {
    eng::Node* panel = getChildByTag(kTagMachine);
    auto* label = panel ? panel->getChildByTag<eng::Label>(kTagJackpotLabel) : nullptr;
    if (!label) return;
    if (panel->getChildByTag(kTagJackpotUser)) {
        removeChildByTagIfThere(panel, kTagJackpotUser);
        label->setVisible(true);
    }
    if (chanceSpins > 0) {
        label->setString(numbered("機會 還有%d次", chanceSpins));
        return;
    }
    if (feverSpins > 0) {
        label->setString(numbered("FEVER酬賓！還有%d次", feverSpins));
        return;
    }
    if (jackpotShown < jackpotPool) jackpotShown = addHeld(jackpotShown, 10);
    label->setString(Util::formatNumber(jackpotShown) + "元");
}

void SlotPlayScene::checkJackpot() {
    jackpotShown = 0;
    const int amount = jackpotPool;
    {
        // The pool credited and the spin's stake closed as one save step; a sum past the 32-bit range
        // leaves the cash as it was.
        SaveTransaction save;
        const int64_t sum = static_cast<int64_t>(save.readInt("SELECT money FROM user_status")) + amount;
        if (sum <= INT32_MAX) save.write("UPDATE user_status SET money=?", {static_cast<int>(sum)});
        OpenStake::close(save);
        if (!save.commit()) {
            eng::log("slot machine: the jackpot could not be saved");
            showMessagePoupu(kWinNotSaved);
            return;
        }
    }
    showJackpot(amount);
    jackpotPool = 0;
    updateJackpotCounter(0);
    const int uno = Util::getUserNo();
    const std::string body = "uno=" + std::to_string(uno) + "&sno=" + std::to_string(machineNo) +
                             "&sid=" + Util::requestSignature({uno, machineNo});
    post("/api/jackpot_check.php", body, "check jackpot", [](eng::HttpClient*, eng::HttpResponse*) {},
         _lifeline.handle());
}

// ---- jackpot chance and jackpot -----------------------------------------------------------------------

namespace {

// A label placed with its left edge at x and its vertical centre at y.
eng::Label* rowLabel(eng::Node* panel, const std::string& text, float x, float y) {
    eng::Label* label = CasinoParts::label(text, 16, kBlack);
    if (!label) return nullptr;
    label->setPosition(x + label->getContentSize().width / 2, y);
    panel->addChild(label, 1);
    return label;
}

eng::Sprite* clerkCorner(eng::Node* panel) {
    eng::Sprite* tenin = Util::createFrameSprite("tenin.png");
    if (!tenin) return nullptr;
    tenin->setScale(0.8f);
    tenin->setPosition(panel->getContentSize().width - tenin->getContentSize().width / 2,
                       0.4f * tenin->getContentSize().height + 2);
    panel->addChild(tenin);
    return tenin;
}

// A black text of the panel's width less 20, its top `top` below the panel's top.
eng::Label* topText(eng::Node* panel, const std::string& text, float top, float size = 16) {
    eng::Label* label = CasinoParts::label(text, size, kBlack);
    if (!label) return nullptr;
    label->setWidth(panel->getContentSize().width - 20);
    label->setPosition(panel->getContentSize().width / 2,
                       panel->getContentSize().height - top - label->getContentSize().height / 2);
    panel->addChild(label, 1);
    return label;
}

} // namespace

eng::ParticleSystem* SlotPlayScene::addEffect(const std::string& file, const Vec2& at, int z, int tag) {
    eng::ParticleSystem* effect = eng::ParticleSystem::create(file);
    if (!effect) return nullptr;
    effect->setAutoRemoveOnFinish(true);
    effect->setPosition(at);
    if (tag >= 0) addChild(effect, z, tag);
    else addChild(effect, z);
    return effect;
}

void SlotPlayScene::startJackpotChance() {
    const eng::Size visible = ScreenKit::visibleSize();
    Util::setBackgroundMusic("title.mp3");
    if (Util::getUserDefaultInt(keys::kJackpotTutorial) == 1) chanceSpins = 5;
    if (Util::getUserDefaultInt(keys::kSlotBeginersLack) == 0) Util::setUserDefaultInt(keys::kSlotBeginersLack, 1);
    ModalLayer* overlay = ModalLayer::create();
    if (overlay) {
        overlay->setBackgroundOpacity(0);
        addChild(overlay, 13, kTagPopup);
        if (eng::Sprite* banner = Util::createFrameSprite("slot_jackpotchance.png")) {
            banner->setPosition(visible.width / 2, visible.height + banner->getContentSize().height);
            overlay->addChild(banner, 1, kTagPopupPanel);
            banner->runAction(eng::Sequence::create(
                CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2), 0.75f),
                eng::CallFunc::create([this, overlay, visible]() {
                    if (!overlay->getParent()) return;
                    addEffect("jackpotchance.plist", Vec2(visible.width / 2, visible.height / 2), 13,
                              kTagModeEffectLeft);
                    showJackpotChanceTutorial();
                    // The banner's overlay leaves by reference: the explanation's carries the same tag.
                    overlay->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::RemoveSelf::create()));
                })));
        }
    }
    if (eng::ParticleSystem* left = addEffect("fever.plist", Vec2(0, visible.height / 2), 13, kTagModeEffectLeft))
        left->setPositionX(left->getContentSize().width / 2);
    if (eng::ParticleSystem* right = addEffect("fever.plist", Vec2(visible.width, visible.height / 2), 13,
                                                kTagModeEffectRight))
        right->setPositionX(visible.width - right->getContentSize().width / 2);
    updateJackpotCounter(0);
}

void SlotPlayScene::showJackpotChanceTutorial() {
    if (Util::getUserDefaultInt(keys::kJackpotTutorial) == 1) return;
    Util::setUserDefaultInt(keys::kJackpotTutorial, 1);
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!panel) {
        chanceSpins = 5;   // nothing to read: the spins all the same
        return;
    }
    panel->setContentSize(eng::Size(panel->getContentSize().width, panel->getContentSize().height * 1.2f));
    clerkCorner(panel);
    const float H = panel->getContentSize().height;
    eng::Label* first = topText(panel, "獲得了JACKPOT的機會！", 15);
    float y = first ? first->getPositionY() - first->getContentSize().height / 2 - 7 : H - 40;
    float rowCentre = y - 10;
    float x = 10;
    if (eng::Label* a = rowLabel(panel, numbered("%d次拉霸的期間", 5), x, rowCentre)) x += a->getContentSize().width;
    float symbolBottom = rowCentre - 10;
    if (eng::Sprite* symbol = Util::createFrameSprite(reelFrame(kJackpot))) {
        symbol->setScale(0.5f);
        const float w = symbol->getContentSize().width * 0.5f;
        symbol->setPosition(x + w / 2, rowCentre);
        panel->addChild(symbol, 1);
        x += w;
        symbolBottom = rowCentre - symbol->getContentSize().height * 0.25f;
    }
    eng::Label* rowEnd = rowLabel(panel, "湊齊3個", x, rowCentre);
    // A text is higher than the scaled pictures: the second row's centre line stays a text's height
    // under the first's, so that its text starts where the first row's ends.
    const float textH = rowEnd ? rowEnd->getContentSize().height : 20;
    float frameBottom = std::min(symbolBottom, rowCentre - textH / 2) - 20;
    if (eng::Sprite* frame = Util::createFrameSprite("slot_jpframe.png")) {
        frame->setScale(0.3f);
        const eng::Size size(frame->getContentSize().width * 0.3f, frame->getContentSize().height * 0.3f);
        const float centre = std::min(symbolBottom - size.height / 2, rowCentre - textH);
        frame->setPosition(5 + size.width / 2, centre);
        panel->addChild(frame, 1);
        rowLabel(panel, "顯示在", 5 + size.width, centre);
        frameBottom = std::min(centre - size.height / 2, centre - textH / 2);
    }
    if (eng::Label* last = CasinoParts::label("獲得了現金！", 16, kBlack)) {
        last->setPosition(10 + last->getContentSize().width / 2, frameBottom - 7 - last->getContentSize().height / 2);
        panel->addChild(last, 1);
    }
    oneButton(panel, "button4.png", [this, panel](eng::Ref*) {
        Util::playSE("infl.mp3");
        chanceSpins = 5;
        updateJackpotCounter(0);
        closePopup(panel, nullptr);
    });
    openPopup(panel, 0.75f, true);
}

void SlotPlayScene::showJackpot(int amount) {
    const eng::Size visible = ScreenKit::visibleSize();
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    addChild(overlay, 13, kTagPopup);
    runAction(eng::Sequence::create(eng::DelayTime::create(8.0f),
                                    eng::CallFunc::create([this, amount]() { confirmShare(amount); })));
    eng::Sprite* band = Util::createFrameSprite("slot_cutin.png");
    auto reveal = [this, overlay, amount, visible]() {
        playEffect("fanfare.mp3");
        if (!overlay->getParent()) return;
        removeChildByTagIfThere(overlay, kTagCutIn);
        overlay->setBackgroundOpacity(0);
        eng::Sprite* picture = Util::createFrameSprite("slot_jackpot.png");
        if (!picture) return;
        picture->setPosition(visible.width / 2, visible.height + picture->getContentSize().height);
        overlay->addChild(picture, 1, kTagPopupPanel);
        picture->runAction(eng::Sequence::create(
            CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2 + 25), 0.75f),
            eng::CallFunc::create([this, overlay, amount]() { celebrateJackpot(overlay, amount); })));
    };
    if (!band) {
        runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create(reveal)));
        return;
    }
    band->setPosition(visible.width / 2, visible.height / 2 + band->getContentSize().height);
    overlay->addChild(band, 13, kTagCutIn);
    eng::Sprite* oyaji = Util::createFrameSprite("slot_cutinoyaji.png");
    const eng::Size bandSize = band->getContentSize();
    if (!oyaji) {
        band->runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create(reveal)));
        return;
    }
    const float w = oyaji->getContentSize().width;
    oyaji->setPosition(bandSize.width + w, bandSize.height / 2);
    band->addChild(oyaji, 2);
    oyaji->runAction(eng::Sequence::create(
        ScreenKit::backSlide(Vec2(bandSize.width / 2, bandSize.height / 2), 0.25f),
        eng::DelayTime::create(1.0f),
        ScreenKit::backSlide(Vec2(-w, bandSize.height / 2), 0.25f),
        eng::CallFunc::create(reveal)));
}

void SlotPlayScene::celebrateJackpot(eng::Node* overlay, int amount) {
    if (!overlay->getParent()) return;
    const eng::Size visible = ScreenKit::visibleSize();
    if (auto* header = getChildByTag<HeaderMenuLayer>(kTagHeader)) header->setMoneyEffect(amount);
    if (eng::ParticleSystem* one = addEffect("jackpot1.plist", Vec2(visible.width / 2, 0), 13)) {
        one->setScale(0.5f);
        one->setPositionY(one->getContentSize().height * 0.25f);
    }
    const float y = visible.height / 2 - visible.height / 2.5f;
    eng::ParticleSystem* five = addEffect("jackpot5.plist", Vec2(0, y), 13);
    const float fiveWidth = five ? five->getContentSize().width : 0;
    if (five) five->setPositionX(2 * fiveWidth);
    addEffect("jackpot6.plist", Vec2(visible.width - fiveWidth / 2, y), 13);
    runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([this, overlay]() {
                                        startJackpotFlowers(overlay);
                                    })));
    captureScreen();
}

void SlotPlayScene::captureScreen() {
    const eng::Size visible = ScreenKit::visibleSize();
    const std::string path = eng::FileUtils::getInstance()->getWritablePath() + "capture.png";
    eng::TextureCache::getInstance()->removeTextureForKey(path);
    eng::RenderTexture* picture = eng::RenderTexture::create(static_cast<int>(visible.width),
                                                             static_cast<int>(visible.height));
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!picture || !scene) return;
    picture->setPosition(visible.width / 2, visible.height / 2);
    picture->begin();
    picture->renderNode(scene);
    picture->end();
    if (!picture->saveToFile("capture.png")) eng::log("slot machine: the screen capture was not saved");
}

void SlotPlayScene::startJackpotFlowers(eng::Node* overlay) {
    const eng::Size visible = ScreenKit::visibleSize();
    if (eng::ParticleSystem* two = addEffect("jackpot2.plist", Vec2(visible.width / 2, visible.height), 13)) {
        two->setScale(0.5f);
        two->setPositionY(visible.height - two->getContentSize().height * 0.25f);
    }
    addEffect("jackpot4.plist", Vec2(visible.width / 2, visible.height / 2), 14);
    flowerStep = 0;
    schedule([this](float dt) { showJackpotFlower(dt); }, 0.5f, "slot.flower");
    overlay->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::RemoveSelf::create()));
}

void SlotPlayScene::showJackpotFlower(float) {
    ++flowerStep;
    if (flowerStep > 10) {
        unschedule("slot.flower");
        return;
    }
    const eng::Size visible = ScreenKit::visibleSize();
    const float q = visible.width / 4, r = visible.height / 4;
    const Vec2 centre(visible.width / 2, visible.height / 2);
    static const int kDx[] = {-1, 1, 1, -1, 0};
    static const int kDy[] = {-1, 1, -1, 1, 0};
    const int i = (flowerStep - 1) % 5;
    addEffect("jackpot3.plist", Vec2(centre.x + kDx[i] * q, centre.y + kDy[i] * r), 13);
}

std::string SlotPlayScene::jackpotShareText(int amount) {
    return "獲得JACKPOT獎金" + Util::formatNumber(amount) + "元！！\n通通拿走。我就是賭王。\n  #Dunmoor \n ";
}

void SlotPlayScene::confirmShare(int amount) {
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!panel) return;
    clerkCorner(panel);
    topText(panel, "恭喜獲得JACKPOT大獎！\n趕緊告訴別人您的好運氣！", 15);
    std::vector<eng::MenuItem*> shares;
    int type = 1;
    for (const char* icon : {"tw_icon.png", "fb_icon.png"}) {
        const int shareType = type++;
        if (eng::MenuItemSprite* button = CasinoParts::frameButton(icon, [this, amount, shareType](eng::Ref* sender) {
                disableSiblings(sender);   // one post per popup; its close button stays
                Util::playSE("infl.mp3");
                AppPlatform::snsPost(this, shareType, jackpotShareText(amount),
                                     platform::AppConfig::current().gameServer() + "/store.php",
                                     eng::FileUtils::getInstance()->getWritablePath() + "capture.png");
            }))
            shares.push_back(button);
    }
    eng::Menu* row = eng::Menu::createWithArray(shares);
    row->alignItemsHorizontallyWithPadding(10);
    row->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(row, 2);
    addClosingOk(panel);
    openPopup(panel, 0.75f, true);
}

// ---- bang mini-game ------------------------------------------------------------------------------------

int SlotPlayScene::clerkSpeed(int machineNo) {
    switch (machineNo) {
    case 2000: return 3;
    case 5000:
    case 20000: return 2;
    default: return 4;
    }
}

std::string SlotPlayScene::bangTimeText(int millisLeft) {
    char text[64];
    std::snprintf(text, sizeof text, "剩餘時間%02d:%02d", millisLeft / 1000, (millisLeft % 1000) / 10);
    return text;
}

void SlotPlayScene::showSlotBang() {
    const eng::Size visible = ScreenKit::visibleSize();
    if (Util::getUserDefaultInt(keys::kTutorial35) == 0) {
        if (MessageLayer* message = MessageLayer::create()) {
            message->setTutorial(keys::kTutorial35);
            message->setPosition(visible.width / 2, visible.height + message->getContentSize().height);
            addChild(message, 14, kTagBangTutorial);
            message->runAction(CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2)));
        }
        Util::setUserDefaultInt(keys::kTutorial35, 1);
    }
    eng::Sprite* panel = Util::createFrameSprite("slot_darumabg1.png");
    if (!panel) {
        spinState = 0;
        return;
    }
    const eng::Size size = panel->getContentSize();
    panel->setPosition(visible.width / 2, visible.height + size.height);
    addChild(panel, 13, kTagBangPanel);
    if (eng::Sprite* clerk = Util::createFrameSprite("slot_darumatenin1.png")) {
        clerk->setPosition(size.width / 2, size.height / 2);
        panel->addChild(clerk, 1, kTagBangClerk);
    }
    if (eng::Sprite* message = Util::createFrameSprite("slot_darumamessage.png")) {
        message->setPosition(size.width / 2, message->getContentSize().height / 2);
        panel->addChild(message, 2, kTagBangMessage);
    }
    if (eng::Scale9Sprite* bar = eng::Scale9Sprite::createWithSpriteFrameName("kyabamisebar.png")) {
        const eng::Size natural = bar->getContentSize();
        bar->setContentSize(eng::Size(natural.width * 2.5f, natural.height * 1.2f));
        bar->setPosition(size.width / 2, 0);
        panel->addChild(bar, 2);
    }
    if (eng::Label* time = CasinoParts::label(numbered("剩餘時間%d:00", 15), 14, kBlack)) {
        time->setPosition(size.width / 2, 0);
        panel->addChild(time, 3, kTagBangTime);
    }
    bangTimeLeft = 15000;
    schedule([this](float dt) { slotBangLimitTimer(dt); }, 0.1f, "slot.bangLimit");
    panel->runAction(eng::Sequence::create(
        CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2 + 1.2f * size.height)),
        eng::CallFunc::create([this]() { spinState = 0; }), eng::DelayTime::create(1.0f),
        eng::CallFunc::create([this, panel]() {
            removeChildByTagIfThere(panel, kTagBangMessage);
            schedule([this](float dt) { slotBangStaffTimer(dt); }, 0.5f, "slot.bangStaff");
        })));
    bangActive = true;
    clerkState = 1;
}

void SlotPlayScene::slotBangStaffTimer(float) {
    if (bangCaught || getChildByTag(kTagBangTutorial)) return;
    eng::Node* panel = getChildByTag(kTagBangPanel);
    auto* clerk = panel ? panel->getChildByTag<eng::Sprite>(kTagBangClerk) : nullptr;
    if (!bangActive || !clerk) {
        unschedule("slot.bangStaff");
        return;
    }
    const int n = clerkSpeed(machineNo);
    if (clerkState == 1) {
        if (Util::getRand(1, n) == 2) {
            clerkState = 2;
            Util::replaceSpriteImageFromCache(clerk, "slot_darumatenin2.png");
        }
    } else if (clerkState == 2) {
        if (Util::getRand(1, n) == 2) {
            clerkState = 3;
            Util::replaceSpriteImageFromCache(clerk, "slot_darumatenin3.png");
        }
    } else if (clerkState == 3) {
        if (Util::getRand(1, 3) == 1) {
            clerkState = 1;
            Util::replaceSpriteImageFromCache(clerk, "slot_darumatenin1.png");
        }
    }
}

void SlotPlayScene::slotBangLimitTimer(float) {
    if (bangCaught || getChildByTag(kTagBangTutorial)) return;
    eng::Node* panel = getChildByTag(kTagBangPanel);
    auto* time = panel ? panel->getChildByTag<eng::Label>(kTagBangTime) : nullptr;
    if (!bangActive || !time) {
        unschedule("slot.bangLimit");
        return;
    }
    bangTimeLeft -= 100;
    if (bangTimeLeft < 1) {
        unschedule("slot.bangLimit");
        closeBangPopup();
        return;
    }
    time->setString(bangTimeText(bangTimeLeft));
}

bool SlotPlayScene::onBangTouchBegan(eng::Touch*, eng::Event*) {
    // Once caught, nothing more happens: one failure, one popup.
    if (bangCaught || spinState == 1 || !bangActive) return false;
    eng::Node* panel = getChildByTag(kTagBangPanel);
    if (clerkState == 3) {
        bangCaught = true;
        unschedule("slot.bangStaff");
        inputLocked = true;
        if (auto* panelSprite = dynamic_cast<eng::Sprite*>(panel)) {
            Util::replaceSpriteImageFromCache(panelSprite, "slot_darumabg2.png");
            if (auto* clerk = panelSprite->getChildByTag<eng::Sprite>(kTagBangClerk))
                Util::replaceSpriteImageFromCache(clerk, "slot_darumatenin4.png");
            if (eng::Sprite* mark = Util::createFrameSprite("slot_darumabikkuri.png")) {
                mark->setPosition(mark->getContentSize().width / 2 + 5,
                                  panelSprite->getContentSize().height / 2 + mark->getContentSize().height / 2);
                panelSprite->addChild(mark, 3);
                mark->runAction(eng::JumpBy::create(3.0f, Vec2(0, 0), 10, 5));
            }
        }
        runAction(eng::Sequence::create(eng::DelayTime::create(0.75f),
                                        eng::CallFunc::create([this]() { showBangFail(); })));
        return false;
    }
    if (reachReel < 0 || reachReel > 2 || !reelStopped[reachReel]) return false;
    spinState = 1;
    return true;
}

void SlotPlayScene::onBangTouchEnded(eng::Touch*, eng::Event*) {
    if (!bangActive || reachReel < 0 || reachReel > 2) return;
    if (eng::Node* panel = getChildByTag(kTagMachine)) {
        eng::Sequence* shake = eng::Sequence::create(
            eng::MoveBy::create(0.02f, Vec2(-4, 0)), eng::MoveBy::create(0.02f, Vec2(0, 0)),
            eng::MoveBy::create(0.02f, Vec2(4, 0)), eng::MoveTo::create(0.02f, machinePos));
        panel->runAction(eng::Repeat::create(shake, 3));
    }
    const int r = reachReel;
    startReelTurning(r);
    runAction(eng::Sequence::create(eng::DelayTime::create(0.75f),
                                    eng::CallFunc::create([this, r]() { reelStop(r + 1); })));
}

void SlotPlayScene::showBangFail() {
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    // The winnings go back at once, whatever the popup can show.
    Util::setMoney(Util::heldSum(Util::getMoney(), -static_cast<int64_t>(visitWinnings)));
    if (!panel) {
        leaveAfterFailure();
        return;
    }
    if (eng::Sprite* tenin = Util::createFrameSprite("tenin.png")) {
        tenin->setScale(0.8f);
        tenin->setPosition(panel->getContentSize().width - tenin->getContentSize().width / 2,
                           0.8f * tenin->getContentSize().height / 2 + 2);
        panel->addChild(tenin);
    }
    topText(panel, "這位客人，本店不允許敲打機台！\n獲得的金額全額沒收。\n今天請您立即離場。", 10);
    oneButton(panel, "button4.png", [this, panel](eng::Ref*) {
        Util::playSE("infl.mp3");
        closePopup(panel, [this]() { leaveAfterFailure(); });
    });
    openPopup(panel, 0.75f, true);
}

void SlotPlayScene::leaveAfterFailure() {
    Util::unloadSpriteFrame(spriteSheets);
    Screens::replaceWithFade(screen::kCasino, 2.5f);
    if (Util::getUserDefaultInt(keys::kTutorial28) == 1) AppPlatform::showInterstitialAd();
}

void SlotPlayScene::closeBangPopup() {
    bangActive = false;
    eng::Node* panel = getChildByTag(kTagBangPanel);
    if (!panel || !panel->getChildByTag(kTagBangClerk)) return;
    const eng::Size visible = ScreenKit::visibleSize();
    panel->runAction(eng::Sequence::create(
        CasinoParts::dropTo(Vec2(panel->getPositionX(), visible.height + panel->getContentSize().height)),
        eng::RemoveSelf::create()));
}

// ---- video offers --------------------------------------------------------------------------------------

void SlotPlayScene::confirmAdMovieShow(const std::string& text) {
    removeChildByTagIfThere(this, kTagPopup);
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!panel) return;
    clerkCorner(panel);
    topText(panel, text, 10);
    std::vector<eng::MenuItem*> buttons;
    eng::MenuItemSprite* yes = CasinoParts::frameButton("button1.png", [this](eng::Ref* sender) {
        disableSiblings(sender);
        onAdMovieAccepted(static_cast<eng::MenuItem*>(sender));
    });
    eng::MenuItemSprite* no = CasinoParts::frameButton("button2.png", [this, panel](eng::Ref* sender) {
        disableSiblings(sender);
        Util::playSE("infl.mp3");
        videoForCash = false;
        closePopup(panel, nullptr);
    });
    if (yes) buttons.push_back(yes);
    if (no) buttons.push_back(no);
    eng::Menu* row = eng::Menu::createWithArray(buttons);
    row->alignItemsHorizontallyWithPadding(10);
    eng::Sprite* probe = Util::createFrameSprite("button4.png");
    row->setPosition(panel->getContentSize().width / 2, probe ? probe->getContentSize().height : 40);
    panel->addChild(row, 2);
    openPopup(panel, 0.75f, true);
}

void SlotPlayScene::onAdMovieAccepted(eng::MenuItem* button) {
    Util::playSE("infl.mp3");
    videoWatch.start(this, [this](bool rewarded) {
        if (rewarded) completeAdMovie();
        else cancelAdMovie();
    });
    AppPlatform::sendTrackingEvent(videoForCash ? "tracking_event_id_slot_add" : "tracking_event_id_fever_movie");
    if (button) button->setEnabled(false);
    for (int i = 0; i < 3; ++i) removeChildByTagIfThere(this, kTagPopup);
}

void SlotPlayScene::completeAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    Util::setBackgroundMusic("title.mp3");
    eng::Node* panel = getChildByTag(kTagMachine);
    auto* frame = panel ? panel->getChildByTag<eng::Sprite>(kTagJackpotFrame) : nullptr;
    if (!frame) return;
    if (videoForCash) {
        videoForCash = false;
        freeSpins = 3;
        return;
    }
    const eng::Size visible = ScreenKit::visibleSize();
    Util::replaceSpriteImageFromCache(frame, "slot_fvframe.png");
    feverSpins = 10;
    updateJackpotCounter(0);
    if (eng::Sprite* fever = Util::createFrameSprite("slot_fever.png")) {
        fever->setPosition(visible.width / 2, visible.height + fever->getContentSize().height);
        addChild(fever, 13);
        fever->runAction(eng::Sequence::create(CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2)),
                                               eng::DelayTime::create(1.5f), eng::RemoveSelf::create()));
    }
    if (eng::ParticleSystem* left = addEffect("fever.plist", Vec2(0, visible.height / 2), 13, kTagModeEffectLeft))
        left->setPositionX(left->getContentSize().width / 2);
    if (eng::ParticleSystem* right = addEffect("fever.plist", Vec2(visible.width, visible.height / 2), 13,
                                                kTagModeEffectRight))
        right->setPositionX(visible.width - right->getContentSize().width / 2);
    if (eng::Node* bar = getChildByTag(kTagItemBar)) bar->setVisible(false);
}

void SlotPlayScene::cancelAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    videoForCash = false;
    if (getChildByTag(kTagPopup)) return;
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) return;
    panel->setContentSize(eng::Size(panel->getContentSize().width * 1.5f, panel->getContentSize().height));
    if (eng::Label* text = CasinoParts::label("無法播放\n大酬賓影片", 15, kBlack)) {
        text->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height - 50);
        panel->addChild(text, 1);
    }
    addClosingOk(panel);
    panel->getChildren().back()->setPositionY(30);   // the OK button's menu, added last
    openPopup(panel, 0, true);
}

void SlotPlayScene::shareOK() {}

void SlotPlayScene::shareCancel() {}

void SlotPlayScene::dissmissInterstitial() {}

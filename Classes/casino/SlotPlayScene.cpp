// SlotPlayScene: building the screen, the machine and its pay table, the item bar, leaving and the plain
// popups. The play is in the SlotPlayScene<Concern>.cpp files beside this one.
#include "casino/SlotPlayScene.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Layer.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "casino/CasinoParts.h"
#include "casino/Reel.h"
#include "casino/SlotPlaySceneInternal.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ItemPickerLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using eng::Vec2;
using namespace slot_play;

namespace {

// One row per machine. The numbers inside the picture names differ from machineNo: machine 500
// uses "slot100bg.png", so a name can't be built from the number.
struct MachineLook {
    int machineNo;
    int stake;
    const char* panel;
    const char* lights;   // "%d" takes 1 and 2; null: none
};

// The 50 row has to stay first, because lookOf falls back to it. In all five rows the stake equals
// the machine number.
const MachineLook kLooks[] = {
    {50, 50, "slot50bg.png", nullptr},
    {500, 500, "slot100bg.png", "slot100_densyoku%d.png"},
    {2000, 2000, "slot500bg.png", "slot500_densyoku%d.png"},
    {5000, 5000, "slot1000bg.png", "slot1000_densyoku%d.png"},
    {20000, 20000, "slot5000bg.png", "slot5000_densyoku%d.png"},
};

// Returns a reference into the static table, so the caller may keep it. An unknown number, such as
// the 0 that init reads when no machine was chosen, gives the 50 row and with it a stake of 50.
const MachineLook& lookOf(int machineNo) {
    for (const MachineLook& look : kLooks)
        if (look.machineNo == machineNo) return look;
    return kLooks[0];
}

// The clerk in the lower right corner of a panel and a black text at the top, wrapped to the panel.
void clerkAndText(eng::Node* panel, const std::string& text, bool clerk) {
    const eng::Size size = panel->getContentSize();
    if (clerk) {
        // The position uses the unscaled size while the picture is drawn at 0.8. For a 100-wide
        // picture the centre lies 40 inside the panel's right edge, and its drawn half-width is
        // also 40, so it ends flush with the edge. Vertically it stands 2 points above the bottom.
        if (eng::Sprite* tenin = Util::createFrameSprite("tenin.png")) {
            tenin->setScale(0.8f);
            tenin->setPosition(size.width - tenin->getContentSize().width / 2 + 10,
                               0.8f * tenin->getContentSize().height / 2 + 2);
            panel->addChild(tenin);
        }
    }
    if (eng::Label* label = CasinoParts::label(text, 16, kBlack)) {
        // The width comes before the position because wrapping changes the label's height, and the
        // position is worked out from that height.
        label->setWidth(size.width - 20);
        label->setPosition(size.width / 2, size.height - label->getContentSize().height / 2 - 10);
        panel->addChild(label, 1);
    }
}

} // namespace

namespace slot_play {

// The sender must be a node, as the cast is unchecked. The pressed item is itself among its menu's
// children, so it is disabled too and a second tap can't run its callback again.
void disableSiblings(eng::Ref* sender) {
    if (auto* menu = static_cast<eng::Node*>(sender)->getParent()) {
        for (eng::Node* child : menu->getChildren())
            if (auto* item = dynamic_cast<eng::MenuItem*>(child)) item->setEnabled(false);
    }
}

// Puts a single button at the foot of a popup panel. Its height above the bottom is taken from
// "button4.png" whatever frame is used, so buttons with different art sit at the same level; 40
// stands in when that frame is missing.
void oneButton(eng::Node* panel, const char* frame, const eng::MenuCallback& callback) {
    eng::Sprite* probe = Util::createFrameSprite("button4.png");
    // Disabling comes before the callback, so the button is already dead while the popup closes.
    // Nothing here enables it again, which suits a panel that is used once. The callback is copied
    // into the lambda because the caller's object may be gone by the time of the press.
    eng::MenuItemSprite* button = CasinoParts::frameButton(frame, [callback](eng::Ref* sender) {
        disableSiblings(sender);
        callback(sender);
    });
    if (!button) return;
    eng::Menu* menu = eng::Menu::create({button});
    menu->setPosition(panel->getContentSize().width / 2, probe ? probe->getContentSize().height : 40);
    panel->addChild(menu, 2);
}

// Places the clerk 10 points further left than clerkAndText does and hands the sprite back, or
// null if the frame is missing. The factor 0.4 is half of the 0.8 scale, so the feet stand 2
// points above the panel's bottom.
eng::Sprite* clerkCorner(eng::Node* panel) {
    eng::Sprite* tenin = Util::createFrameSprite("tenin.png");
    if (!tenin) return nullptr;
    tenin->setScale(0.8f);
    tenin->setPosition(panel->getContentSize().width - tenin->getContentSize().width / 2,
                       0.4f * tenin->getContentSize().height + 2);
    panel->addChild(tenin);
    return tenin;
}

// `top` is the gap between the panel's upper edge and the text's. On a panel 200 high with `top`
// 10 and a wrapped text 40 high, the centre is at 200 - 10 - 20 = 170 and the text reaches up to
// 190. The result is null when no label could be made.
eng::Label* topText(eng::Node* panel, const std::string& text, float top, float size) {
    eng::Label* label = CasinoParts::label(text, size, kBlack);
    if (!label) return nullptr;
    label->setWidth(panel->getContentSize().width - 20);
    label->setPosition(panel->getContentSize().width / 2,
                       panel->getContentSize().height - top - label->getContentSize().height / 2);
    panel->addChild(label, 1);
    return label;
}

} // namespace slot_play

// =================================================================================================
// The screen
// =================================================================================================

eng::Scene* SlotPlayScene::createScene() { return Util::createSceneWith(SlotPlayScene::create(), "SlotPlayScene"); }

SlotPlayScene* SlotPlayScene::create() { return eng::createWith(new (std::nothrow) SlotPlayScene(), &SlotPlayScene::init); }

// The reel records are held by raw pointer and need an explicit release. The share delegate is
// cleared so that no later share reply is sent to a destroyed scene.
SlotPlayScene::~SlotPlayScene() {
    clearReels();
    AppPlatform::clearShareDelegate(this);
}

// Gives back the one reference held per entry before emptying the map; clearing alone would leak
// the records. A null entry would crash here, so none may be stored.
void SlotPlayScene::clearReels() {
    for (auto& entry : reelByTag) entry.second->release();
    reelByTag.clear();
}

// The pointer is borrowed: a caller that keeps it past clearReels must retain it. find is used
// because operator[] would insert a null record for an unknown tag, which clearReels would then
// dereference.
Reel* SlotPlayScene::reelAt(int tag) const {
    auto found = reelByTag.find(tag);
    return found == reelByTag.end() ? nullptr : found->second;
}

// Searches the scene's own children. The spin and stop buttons and the pay-table rows hang on the
// machine panel and are not found this way.
eng::Sprite* SlotPlayScene::cellSprite(int tag) const { return getChildByTag<eng::Sprite>(tag); }

// Writes the counters as given, with no range check and no redraw; a label or the item bar on
// screen keeps its old state until its own update runs.
void SlotPlayScene::setVisitForTesting(int paid, int free, int fever, int chance, int pool) {
    paidSpins = paid;
    freeSpins = free;
    feverSpins = fever;
    chanceSpins = chance;
    jackpotPool = pool;
}

// The order matters: the sprite sheet is loaded before the first frame is used, the machine number
// is read before the panel is chosen, and the status bar is added before the pay table is laid out
// against it. A missing picture is replaced or skipped; false is returned when the base layer
// fails.
bool SlotPlayScene::init() {
    if (!eng::LayerColor::initWithColor(eng::Color4B(120, 0, 0, 0))) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();

    // The names are kept in the member because leaving the screen unloads the same list again.
    spriteSheets.push_back("slot1.plist");
    Util::loadSpriteFrame(spriteSheets);

    spinState = 0;
    playedThisVisit = inputLocked = videoForCash = bangActive = bangChance = false;
    for (int r = 0; r < 3; ++r) {
        reelSpinning[r] = false;
        reelSoundId[r] = 0;
    }
    paidSpins = chanceSpins = feverSpins = freeSpins = itemInUse = visitWinnings = jackpotPool = jackpotShown = 0;

    // The choice is used up on reading: the key goes back to 0 and is flushed at once, so a later
    // visit without a new choice doesn't inherit this machine.
    eng::UserDefault* store = eng::UserDefault::getInstance();
    machineNo = store->getIntegerForKey(keys::kSlotNo, 0);
    store->setIntegerForKey(keys::kSlotNo, 0);
    store->flush();

    Util::setCurrentScene(scene_id::kSlot);

    const Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);
    eng::Sprite* background = eng::Sprite::create("bg_none.png");
    // A blank sprite of screen size takes the place of a missing picture, because the tutorial
    // message further down reads the background's size for its starting position.
    if (!background) {
        background = eng::Sprite::create();
        background->setContentSize(visible);
    }
    background->setPosition(centre);
    addChild(background, 0, kTagBackground);

    const MachineLook& look = lookOf(machineNo);
    eng::Sprite* panel = eng::Sprite::create(look.panel);
    // The panel's size drives the layout of the buttons, pay table and decorations, so the blank
    // replacement must be given a size too; with a zero size they would all collapse into one
    // corner.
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
    // spinX is set only if the button exists and is used again for the stake label and the
    // tutorial arrow; otherwise both are placed from 0. Half the width plus 5 leaves the button 5
    // points from the panel's left edge.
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
    // Reels count from 1 here, and `reel` is captured by value because the press comes long after
    // the loop. The factor reel - 2 gives -1, 0 and 1: for buttons 60 wide the centres are at W/2
    // - 80, W/2 and W/2 + 80.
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

    // Must come before statusBarBottom is called, which looks the bar up by this tag and falls
    // back to the panel's top without it.
    HeaderMenuLayer::addTo(this, 12, kTagHeader);
    Util::setBackgroundMusic("slot.mp3");
    for (float& step : reelStepTime) step = 0.05f;
    createReel();
    // Made early for its height alone, since the pay table has to stay clear of it. It is attached
    // to the panel further down, once its position can be set.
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

    // While this key is 0, the message starts above the background's top edge and drops to
    // mid-screen, and an arrow just below the spin button points up at it.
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

    // The centre lies half the frame's height below the status bar, so the frame hangs directly
    // from the bar. Its lower edge is then the limit that was passed to buildPayTable.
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

    // Called once directly so that the pool query doesn't wait for the first 120-second tick of
    // the timer below.
    updateJackpot(1.0f);
    schedule([this](float dt) { updateJackpot(dt); }, 120.0f, "slot.jackpot");
    schedule([this](float dt) { getJackpotUser(dt); }, 120.0f, "slot.jackpotUser");
    schedule([this](float dt) { updateJackpotCounter(dt); }, 0.75f, "slot.jackpotCounter");

    if (Util::isSlotFeverDay()) confirmAdMovieShow("獲得10次FEVER大酬賓機會！\n要看影片嗎？");

    // The callbacks hold a plain `this`; registering the listener with the scene's own graph
    // priority ties it to the scene, so it is removed along with it. The end and cancel callbacks
    // follow only for a touch that onTouchBegan accepted.
    eng::EventListenerTouchOneByOne* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](eng::Touch* touch, eng::Event* event) { return onBangTouchBegan(touch, event); };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event* event) { onBangTouchEnded(touch, event); };
    // A cancelled hit ends like a lift, so the spin state never stays set.
    listener->onTouchCancelled = [this](eng::Touch* touch, eng::Event* event) { onBangTouchEnded(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// Adds the blinking parts that differ between machines. Lights come from the table, while the
// extra decorations are written out below for machines 5000 and 20000 only.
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
    // The offsets are multiples of the sprite's own height, so swapping in art of another size
    // moves it. With H 400 and h 50, case 0 gives y 290, case 2 gives 60, case 3 gives 335 and the
    // default gives 320.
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
    // The first decoration has z 5 and so lies behind the pay-table rows, which are added at z 6;
    // the signs at z 7 are drawn over them.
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

// The bar and the panel have different parents, so the bar's centre goes through world coordinates
// into the panel's. The panel must already be attached and positioned, or the result is off. A bar
// centred at 460 and 40 high gives 440.
float SlotPlayScene::statusBarBottom(eng::Node* panel) const {
    const auto* header = getChildByTag(kTagHeader);
    if (!header || !header->getParent()) return panel->getContentSize().height;
    const Vec2 bar = panel->convertToNodeSpace(header->getParent()->convertToWorldSpace(header->getPosition()));
    return bar.y - header->getContentSize().height / 2;
}

// Lays out the top prize in the middle with its text below, then two columns of three rows with
// their texts to the right.
void SlotPlayScene::buildPayTable(eng::Node* panel, float topLimit) {
    const float W = panel->getContentSize().width;
    const float H = panel->getContentSize().height;
    const eng::Color3B textColour = machineNo == 5000 ? kBlack : kWhite;
    // The picture carries the row's tag, so a winning row can be found again by it; the text stays
    // untagged. A missing picture drops its text as well.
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
    // This sprite only supplies the height for the position; row makes the one that is shown.
    if (eng::Sprite* seven = Util::createFrameSprite("slot_atari7.png")) {
        row(kTagAtariSeven, "slot_atari7.png", "x100", 16,
            Vec2(W / 2, 2 * H / 3 + seven->getContentSize().height));
    }
    // The columns start at three quarters of the panel's height less 10. For H 480 that is 350, or
    // 358 on machine 5000 and 360 on machine 20000, before the limit below is applied.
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
    // A row without a picture is skipped and leaves no gap, because y moves down only for a row
    // that is found and isn't the first. With y0 350 and pictures 30 high, the centres are at 350,
    // 320 and 290.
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
    // The multipliers here are just drawn text. lineWin returns its own multiplier for a line, so
    // a changed prize has to be changed in both places.
    column({{kTagAtariBar, "slot_atari3.png", "x50"}, {kTagAtariMelon, "slot_atari1.png", "x20"},
            {kTagAtariBell, "slot_atari2.png", "x10"}},
           false);
    column({{kTagAtariCherry3, "slot_atari4.png", "x5"}, {kTagAtariCherry2, "slot_atari5.png", "x3"},
            {kTagAtariCherry1, "slot_atari6.png", "x1"}},
           true);
}

// ---- item bar --------------------------------------------------------------------------------------

void SlotPlayScene::showItemSelectLayer() {
    // Removing the old bar first lets this be called again to refresh it without two bars sharing
    // the tag. If the new one can't be made, the screen is left without a bar.
    removeChildByTagIfThere(this, kTagItemBar);
    const eng::Size visible = ScreenKit::visibleSize();
    auto* bar = Screens::createAs<ItemPickerLayer>(screen::kItemPicker);
    if (!bar) return;
    bar->showItem(scene_id::kSlot, ItemPickerLayer::kRow);
    bar->setPosition(visible.width / 2, 80);
    addChild(bar, 13, kTagItemBar);
    // During fever the bar is built but hidden, so it must be shown, or this method called again,
    // once fever ends.
    if (feverSpins > 0) bar->setVisible(false);
}

// ---- leaving and the two plain popups ----------------------------------------------------------------

void SlotPlayScene::onLeaveButton(eng::Node* button) {
    if (inputLocked) return;
    Util::playSE("infl.mp3");
    // An invisible blocker above everything else swallows further touches while the button
    // animates and the screen fades. It is not removed, since the whole scene is about to be
    // replaced.
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 999, kTagPopup);
    }
    button->runAction(
        eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this]() { leaveToCasino(); })));
}

// Effects are stopped first because the reel sound loops and would otherwise carry on into the
// next screen. The ad needs both a spin during this visit and the tutorial key at 1.
void SlotPlayScene::leaveToCasino() {
    eng::Audio::stopAllEffects();
    Util::unloadSpriteFrame(spriteSheets);
    Screens::replaceWithFade(screen::kCasino, 2.5f);
    if (playedThisVisit && Util::getUserDefaultInt(keys::kTutorial28) == 1) AppPlatform::showInterstitialAd();
}

// Takes a panel that has no parent yet and returns the blocker, not the panel. On null nothing has
// been attached, so the panel never appears.
eng::Node* SlotPlayScene::openPopup(eng::Node* panel, float delay, bool dimmed) {
    const eng::Size visible = ScreenKit::visibleSize();
    ModalLayer* blocker = ModalLayer::create();
    if (!blocker || !panel) return nullptr;
    if (!dimmed) blocker->setBackgroundOpacity(0);
    addChild(blocker, 13, kTagPopup);
    // Starts the panel fully out of sight: on a screen 480 high, a panel of 200 is centred at 680,
    // so its lower edge is at 580.
    panel->setPosition(visible.width / 2, visible.height + panel->getContentSize().height);
    blocker->addChild(panel, 1, kTagPopupPanel);
    eng::ActionInterval* drop = CasinoParts::dropTo(Vec2(panel->getPositionX(), visible.height / 2));
    // The delay holds back the panel alone. The blocker is already in place, so touches are
    // stopped during the wait as well.
    if (delay > 0) panel->runAction(eng::Sequence::create(eng::DelayTime::create(delay), drop));
    else panel->runAction(drop);
    return blocker;
}

// Expects a panel opened by openPopup, because the panel's parent is taken to be the blocker and
// is removed with it. Nothing happens for a null or unattached panel, and `then` may be empty.
void SlotPlayScene::closePopup(eng::Node* panel, const std::function<void()>& then) {
    eng::Node* blocker = panel ? panel->getParent() : nullptr;
    if (!blocker) return;
    const float up = blocker->getContentSize().height + panel->getContentSize().height;
    panel->runAction(eng::Sequence::create(CasinoParts::dropTo(Vec2(panel->getPositionX(), up)),
                                           eng::CallFunc::create([blocker, then]() {
                                               // The blocker is removed by reference: another overlay
                                               // may carry the same tag.
                                               blocker->retain();
                                               // If something else took the popup away during the
                                               // slide, `then` is skipped, so its follow-up can't
                                               // run for a popup that is already gone. It runs
                                               // after the removal, so it may open a new popup
                                               // under the same tag. The extra reference keeps the
                                               // blocker and its panel alive until the end of the
                                               // callback.
                                               const bool wasThere = blocker->getParent() != nullptr;
                                               blocker->removeFromParentAndCleanup(true);
                                               if (wasThere && then) then();
                                               blocker->release();
                                           })));
}

// Capturing the raw panel pointer works because the button is a descendant of that panel and can't
// outlive it in the scene.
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
        // Leaving is passed as the follow-up, so the change of screen starts once the panel has
        // slid away. Unlike leaveToCasino, the ad here doesn't depend on playedThisVisit.
        closePopup(panel, [this]() {
            Util::unloadSpriteFrame(spriteSheets);
            Screens::replaceWithFade(screen::kCasino, 2.5f);
            if (Util::getUserDefaultInt(keys::kTutorial28) == 1) AppPlatform::showInterstitialAd();
        });
    });
    openPopup(panel, 0, true);
}

// The text and button are placed in the panel's own coordinates, so they can be added before
// openPopup positions the panel and drops it in. Without the panel picture no message is shown.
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

// SlotPlayScene: the payout, the pay rules and the settlement of a spin.
#include "casino/SlotPlayScene.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Layer.h"
#include "Log.h"
#include "ParticleSystem.h"
#include "Sprite.h"
#include "casino/Reel.h"
#include "casino/SlotPlaySceneInternal.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ModalLayer.h"
#include "kit/ScreenKit.h"

using eng::Vec2;
using namespace slot_play;

// =================================================================================================
// The pay rules
// =================================================================================================

SlotPlayScene::LineWin SlotPlayScene::lineWin(int k1, int k2, int k3) {
    // Three equal kinds are looked up first. A kind with no row here, such as the jackpot, replay
    // or chance kind, gives multiplier 0 and a null sound, so callers test the multiplier before
    // they use the sound.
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
    // Cherries count from the left: reels 1 and 2 pay 3, reel 1 alone pays 1, and cherries on
    // reels 2 and 3 without reel 1 pay nothing. The pair has to be tested before the single, which
    // would also match it.
    if (k1 == kCherry && k2 == kCherry) return {3, kTagAtariCherry2, "jyaan2.mp3"};
    if (k1 == kCherry) return {1, kTagAtariCherry1, "jyaan2.mp3"};
    return {0, 0, nullptr};
}

// Adds in 64 bits so the sum can't wrap. A sum above INT32_MAX becomes 2,000,000,000 and a
// negative one becomes 0: 2,147,483,000 plus 1,000 exceeds 2,147,483,647, so it gives
// 2,000,000,000.
int SlotPlayScene::cashAfterWin(int cash, int64_t win) {
    const int64_t sum = static_cast<int64_t>(cash) + win;
    if (sum > INT32_MAX) return 2000000000;
    return sum < 0 ? 0 : static_cast<int>(sum);
}

int SlotPlayScene::addHeld(int a, int64_t b) { return Util::heldSum(a, b); }

// =================================================================================================
// Settlement
// =================================================================================================

bool SlotPlayScene::settleSpin(int64_t win) {
    // The win credited (by the line rule) and the spin's stake closed, as one save transaction.
    SaveTransaction save;
    // The balance is read inside the same transaction that writes it. A win of 0 leaves the money
    // alone but still closes the stake below.
    if (win > 0) save.write("UPDATE user_status SET money=?", {cashAfterWin(save.readInt("SELECT money FROM user_status"), win)});
    OpenStake::close(save);
    if (save.commit()) return true;
    eng::log("slot machine: the spin's result could not be saved");
    return false;
}

// Polled every 0.5 s from the moment stopLine has stopped the third reel. A stopped reel still
// finishes its current step, so the spin is judged once no cell record reports that it is turning.
void SlotPlayScene::reelCheck(float) {
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < cellCount; ++i) {
            Reel* record = reelAt(kTagCellBase + 100 * r + i);
            if (record && record->getIsReel()) return;
        }
    }
    // Ends the polling before anything is judged, so one spin is settled once.
    unschedule("slot.reelCheck");
    eng::Node* panel = getChildByTag(kTagMachine);
    // The finished spin is taken off the running mode here, before the result is judged. A fever
    // that reaches 0 gets the ordinary frame back.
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
    // With neither mode left, the ordinary music is set and the side effects from the fever are
    // stopped. This also runs after a spin that had no mode.
    if (feverSpins < 1 && chanceSpins < 1) {
        Util::setBackgroundMusic("slot.mp3");
        for (int tag : {kTagModeEffectLeft, kTagModeEffectRight}) {
            if (auto* effect = getChildByTag<eng::ParticleSystem>(tag)) effect->stopSystem();
        }
    }
    // Has to be cleared before the replay case below, because startSlot returns at once while
    // spinState is 1.
    spinState = 0;
    if (paidSpins < kStoreClosesAfter && !modeRuns()) {
        if (eng::Node* bar = getChildByTag(kTagItemBar)) bar->setVisible(true);
    }
    const int k1 = getReelCenterKind(1), k2 = getReelCenterKind(2), k3 = getReelCenterKind(3);
    const bool allEqual = k1 == k2 && k2 == k3;
    // A spin that pays settles with its payout (payRow, checkJackpot); every other one settles here.
    const bool pays = allEqual ? k1 == kJackpot || (k1 != kReplay && k1 != kChance && lineWin(k1, k2, k3).multiplier > 0)
                               : lineWin(k1, k2, k3).multiplier > 0;
    // Closes the stake of a spin without a payout, including replay and chance line-ups. For a
    // replay this comes before startSlot begins the next spin.
    if (!pays) settleSpin(0);
    // Unequal reels can still pay through the cherries counted from the left, so the pay rules are
    // asked before the pair is considered.
    if (!allEqual) {
        const LineWin win = lineWin(k1, k2, k3);
        if (win.multiplier > 0) {
            payRow(win.rowTag, win.multiplier, win.sound);
            return;
        }
        const bool pair = k1 == k2 || k1 == k3 || k2 == k3;
        // showReach armed bangChance at the second stop. Setting spinState back to 1 makes
        // onSpinButton ignore presses, and clearing bangChance uses the chance up.
        if (pair && !bangActive && bangChance) {
            spinState = 1;
            bangChance = false;
            showSlotBang();
        }
        return;
    }
    if (bangActive) closeBangPopup();
    switch (k1) {
    // A replay calls startSlot directly, past onSpinButton, so it charges nothing and does not
    // raise paidSpins.
    case kReplay: startSlot(); return;
    case kChance: startJackpotChance(); return;
    case kJackpot: checkJackpot(); return;
    default: break;
    }
    const LineWin win = lineWin(k1, k2, k3);
    if (win.multiplier > 0) payRow(win.rowTag, win.multiplier, win.sound);
}

// Animates the winning row, then saves the win, and counts and flashes it if the save succeeded.
void SlotPlayScene::payRow(int rowTag, int multiplier, const char* sound) {
    playEffect(sound);
    const eng::Size visible = ScreenKit::visibleSize();
    if (eng::Node* panel = getChildByTag(kTagMachine)) {
        if (eng::Node* row = panel->getChildByTag(rowTag)) {
            row->runAction(eng::Spawn::create(Util::buttonScaleAction(),
                                              eng::JumpBy::create(3.0f, Vec2(0, 0), 10, 5)));
        }
    }
    // Three sevens get their own picture. Other wins get three bursts staggered by a quarter of a
    // second around the centre.
    if (rowTag == kTagAtariSeven) {
        showSevensPicture();
    } else {
        burst("slot_atari.plist", Vec2(visible.width / 2 - 50, visible.height / 2), 0);
        burst("slot_atari.plist", Vec2(visible.width / 2 + 50, visible.height / 2 + 50), 0.25f);
        burst("slot_atari.plist", Vec2(visible.width / 2, visible.height / 2), 0.5f);
    }
    // Widened before multiplying. Three sevens on machine 20000 give 100 * 20000 = 2,000,000.
    const int64_t win = static_cast<int64_t>(multiplier) * machineNo;
    // Only a win the save has taken is counted and shown.
    if (!settleSpin(win)) {
        showMessagePoupu(kWinNotSaved);
        return;
    }
    visitWinnings = addHeld(visitWinnings, win);
    // The header takes an int, so the shown amount is capped at INT32_MAX while visitWinnings
    // receives the 64-bit win.
    if (auto* header = getChildByTag<HeaderMenuLayer>(kTagHeader))
        header->setMoneyEffect(static_cast<int>(std::min<int64_t>(win, INT32_MAX)));
    flashWin();
}

void SlotPlayScene::burst(const std::string& file, const Vec2& at, float delay) {
    // The file name and position are captured by value because a delayed start runs after this
    // call has returned. The effect removes itself when it finishes.
    auto start = [this, file, at]() {
        eng::ParticleSystem* effect = eng::ParticleSystem::create(file);
        if (!effect) return;
        effect->setAutoRemoveOnFinish(true);
        effect->setPosition(at);
        addChild(effect, 13);
    };
    // Without a delay the effect is added during this call; otherwise an action on the scene
    // starts it later.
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
        // Starts above the top edge and slides to the centre in 0.75 s, where the second burst is
        // fired.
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
        // Makes the layer honour its anchor point, so the position set below is its centre.
        flash->setIgnoreAnchorPointForPosition(false);
        flash->setAnchorPoint(Vec2(0.5f, 0.5f));
        flash->setPosition(background->getContentSize().width / 2, background->getContentSize().height / 2);
        // Starts invisible, since a later layer waits up to 1.25 s before it fades in.
        flash->setOpacity(0);
        background->addChild(flash, 2);
        flash->runAction(eng::Sequence::create(eng::DelayTime::create(0.25f * i), eng::FadeIn::create(0.25f),
                                               eng::FadeOut::create(0.25f), eng::RemoveSelf::create()));
    }
}

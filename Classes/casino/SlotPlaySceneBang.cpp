// SlotPlayScene: the bang mini-game.
#include "casino/SlotPlayScene.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Label.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "casino/CasinoParts.h"
#include "casino/SlotPlaySceneInternal.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/MessageLayer.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"

using eng::Vec2;
using namespace slot_play;

// =================================================================================================
// The bang mini-game
// =================================================================================================

int SlotPlayScene::clerkSpeed(int machineNo) {
    // The result is the upper bound n of the draw in slotBangStaffTimer, where the clerk moves on
    // when the draw gives 2. A smaller bound makes that likelier, so the clerk is quickest on the
    // machines that return 2. The bound must not go below 2, or the clerk would stay in state 1.
    switch (machineNo) {
    case 2000: return 3;
    case 5000:
    case 20000: return 2;
    default: return 4;
    }
}

std::string SlotPlayScene::bangTimeText(int millisLeft) {
    char text[64];
    // Whole seconds, then hundredths: 14900 gives 14900 / 1000 = 14 and 900 / 10 = 90, shown as
    // 14:90.
    std::snprintf(text, sizeof text, "剩餘時間%02d:%02d", millisLeft / 1000, (millisLeft % 1000) / 10);
    return text;
}

void SlotPlayScene::showSlotBang() {
    const eng::Size visible = ScreenKit::visibleSize();
    // The explanation is shown once. While its node is on the scene under kTagBangTutorial, both
    // bang timers return early, so the clock and the clerk wait for the player to finish reading.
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
        // Without the panel there is no drop animation whose callback would reset spinState, so it
        // is reset here. Otherwise a value of 1 would keep touches refused.
        spinState = 0;
        return;
    }
    const eng::Size size = panel->getContentSize();
    // The panel starts wholly above the screen and drops in. closeBangPopup sends it back up to
    // the same height.
    panel->setPosition(visible.width / 2, visible.height + size.height);
    addChild(panel, 13, kTagBangPanel);
    // The clerk is found again by its tag: the staff timer ends itself when the clerk is missing,
    // and closeBangPopup leaves such a panel where it is.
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
    // Milliseconds, matching the 15:00 already on the label. The limit timer takes off 100 for
    // each tick of 0.1 seconds.
    bangTimeLeft = 15000;
    schedule([this](float dt) { slotBangLimitTimer(dt); }, 0.1f, "slot.bangLimit");
    // When the drop ends spinState becomes 0, which lets touches through. One second later the
    // message goes and the clerk's timer starts, so until then he stays in state 1 and nobody can
    // be caught. The clock is already scheduled by this time.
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
    // This return leaves the timer scheduled, so it is a pause. The next check, for a finished
    // game or a missing clerk, is the one that ends the timer for good.
    if (bangCaught || getChildByTag(kTagBangTutorial)) return;
    eng::Node* panel = getChildByTag(kTagBangPanel);
    auto* clerk = panel ? panel->getChildByTag<eng::Sprite>(kTagBangClerk) : nullptr;
    if (!bangActive || !clerk) {
        unschedule("slot.bangStaff");
        return;
    }
    const int n = clerkSpeed(machineNo);
    // The states run 1, 2, 3 and back to 1, at most one step per tick. State 3 is the one in which
    // a touch is caught, and state 2 with its own picture is the player's warning.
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
        // The way out of state 3 uses a fixed bound of 3, so how long the clerk keeps watching
        // does not depend on the machine.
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
    // Ticks are counted, not the time passed in: 15000 / 100 makes 150 ticks, and the last one
    // brings the value to 0 and closes the panel.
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
    // This test comes before the reel check below, so touching the machine in state 3 is punished
    // even when there is no reel to bang.
    if (clerkState == 3) {
        // From here the limit timer returns early too, so time running out can't slide the panel
        // away before the failure popup opens.
        bangCaught = true;
        unschedule("slot.bangStaff");
        inputLocked = true;
        // The picture swap needs a Sprite, while the lookup gives a Node. A missing panel yields
        // null here and skips the pictures, but the failure still follows.
        if (auto* panelSprite = dynamic_cast<eng::Sprite*>(panel)) {
            Util::replaceSpriteImageFromCache(panelSprite, "slot_darumabg2.png");
            if (auto* clerk = panelSprite->getChildByTag<eng::Sprite>(kTagBangClerk))
                Util::replaceSpriteImageFromCache(clerk, "slot_darumatenin4.png");
            if (eng::Sprite* mark = Util::createFrameSprite("slot_darumabikkuri.png")) {
                mark->setPosition(mark->getContentSize().width / 2 + 5,
                                  panelSprite->getContentSize().height / 2 + mark->getContentSize().height / 2);
                panelSprite->addChild(mark, 3);
                // A jump with no displacement: the mark hops five times in three seconds and ends
                // where it began.
                mark->runAction(eng::JumpBy::create(3.0f, Vec2(0, 0), 10, 5));
            }
        }
        runAction(eng::Sequence::create(eng::DelayTime::create(0.75f),
                                        eng::CallFunc::create([this]() { showBangFail(); })));
        return false;
    }
    // reachReel is an index into the three reels, so its range is tested before reelStopped is
    // read. A reel that is still turning can't be banged.
    if (reachReel < 0 || reachReel > 2 || !reelStopped[reachReel]) return false;
    // Set to 1, this refuses further touches until the reel's turn is over and spinState is
    // changed again.
    spinState = 1;
    return true;
}

void SlotPlayScene::onBangTouchEnded(eng::Touch*, eng::Event*) {
    if (!bangActive || reachReel < 0 || reachReel > 2) return;
    if (eng::Node* panel = getChildByTag(kTagMachine)) {
        // The last step moves to the absolute machinePos, so the machine ends in its place even if
        // a new shake starts in the middle of an old one. Four steps of 0.02 seconds, three times,
        // take 0.24 seconds.
        eng::Sequence* shake = eng::Sequence::create(
            eng::MoveBy::create(0.02f, Vec2(-4, 0)), eng::MoveBy::create(0.02f, Vec2(0, 0)),
            eng::MoveBy::create(0.02f, Vec2(4, 0)), eng::MoveTo::create(0.02f, machinePos));
        panel->runAction(eng::Repeat::create(shake, 3));
    }
    // The delayed stop keeps its own copy, so a later change of reachReel can't redirect it.
    // startReelTurning counts reels from 0 and reelStop from 1: reel 0 is stopped with
    // reelStop(1).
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
        // Input was locked when the player was caught, and without a popup there is no button to
        // lead out, so the scene is left directly.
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
    // Leaving is handed to closePopup as its follow-up instead of being called here, which ties
    // the change of scene to the closing of the popup.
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
    // Cleared first, because the panel can still be found by its tag while it slides away. Touches
    // are refused from now on, and both timers end at their next tick.
    bangActive = false;
    eng::Node* panel = getChildByTag(kTagBangPanel);
    if (!panel || !panel->getChildByTag(kTagBangClerk)) return;
    const eng::Size visible = ScreenKit::visibleSize();
    panel->runAction(eng::Sequence::create(
        CasinoParts::dropTo(Vec2(panel->getPositionX(), visible.height + panel->getContentSize().height)),
        eng::RemoveSelf::create()));
}

// SlotPlayScene: the reels, the strip and its shaping, the spin, the stops and slow-downs, the reach and the
// items that change the line-up.
#include "casino/SlotPlayScene.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Log.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "casino/CasinoParts.h"
#include "casino/Reel.h"
#include "casino/SlotPlaySceneInternal.h"
#include "core/AppPlatform.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/MessageLayer.h"
#include "kit/ScreenKit.h"

using eng::Vec2;
using namespace slot_play;

namespace {

// The items canUseAnotherItem looks through; itemFactor holds a factor for each of them.
const int kSlotItems[] = {201, 202, 203};

// Shaping probability by machine: in a mode, on a lucky spin, and otherwise.
struct Shaping {
    // One row per machine. The three floats are multiplied by a kind's count on the strip to tell
    // how many cells reelChange repaints, and shapesBar tells whether the bar kind may be shaped
    // at all.
    int machineNo;
    float mode;
    float lucky;
    float neither;
    bool shapesBar;
};

// The chances fall as the machine number rises, and machine 20000 does no shaping outside a mode
// or lucky spin unless an item is in use.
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
    // An unknown machine gets the row for 50. The index is fixed, so that row has to stay fifth if
    // rows are added.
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
// The reel strip and the line-up shaping
// =================================================================================================

const std::vector<int>& SlotPlayScene::baseStrip() {
    // The cells of one reel before any rewriting, as kind numbers. Repeats set how common a kind
    // is: kind 2 has five cells, kind 5 has two. Loops up to kCells index this list, so the two
    // sizes must agree.
    static const std::vector<int> strip = {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 7, 1, 1};
    return strip;
}

// Works on a copy of the base strip and depends on nothing but its arguments. Fever takes
// precedence over chance spins when both are running.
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
        // An index outside the strip, such as the -1 createReel passes, places no jackpot. The
        // strip is shuffled afterwards, so the index decides which cell is given up and not where
        // the jackpot lands.
        if (jackpotCell >= 0 && jackpotCell < kCells) strip[jackpotCell] = kJackpot;
    } else {
        const int paid = state.paidSpins;
        // Holds for 0 and for odd multiples of 3: 3, 9 and 15 pass, 6 and 12 do not. onSpinButton
        // raises paidSpins before the reels are built, so the first paid spin sees 1.
        if ((paid == 0 || paid % 2 == 1) && !state.beginnersLuckUsed && paid % 3 == 0) {
            for (int i = 0; i < kCells; i += 3) strip[i] = kChance;
        }
    }
    // Comes last so that an empty pool also turns the chance cells placed just above into
    // cherries.
    if (state.jackpotPool == 0) replace(kChance, kCherry);
    return strip;
}

// Swaps each cell with one drawn from the whole strip. The order changes but the number of cells
// of each kind does not. An empty strip returns early, as the modulo would divide by zero.
void SlotPlayScene::shuffleStrip(std::vector<int>& strip) {
    const long size = static_cast<long>(strip.size());
    if (size == 0) return;
    for (long i = 0; i < size; ++i) {
        const long j = lrand48() % size;
        std::swap(strip[i], strip[j]);
    }
}

// Tells how many cells of each other reel are turned into the kind of the first stopped reel. For
// a count of 5 on machine 500 in a lucky spin, 5 * 0.4 + 0.9 = 2.9 gives 2.
int SlotPlayScene::shapingCount(int machineNo, int kind, int kindCount, bool mode, bool lucky, int item) {
    // Jackpots and sevens are not helped along. Kind 0 is what getReelCenterKind returns when it
    // has no answer.
    if (kind == kJackpot || kind == kSeven || kind <= 0) return 0;
    const Shaping& shaping = shapingOf(machineNo);
    if (kind == kBar && !shaping.shapesBar) return 0;
    const float p = mode ? shaping.mode : (lucky ? shaping.lucky : shaping.neither);
    // Single-precision products widened to double, as the machine has always counted.
    const float product = static_cast<float>(kindCount) * p;
    // Adding 0.9 before truncating rounds most fractions up but keeps 0 at 0: 0.4 becomes 1.
    int n = static_cast<int>(static_cast<double>(product) + 0.9);
    const float q = itemFactor(item);
    // An item builds on the first result. With count 5, n = 2 and item 203: 7 * 0.4 + 0.9 = 3.7
    // gives 3, and 3 * 1.5 = 4.5 gives 4. Even n = 0 can rise, as 4 * 0.2 + 0.9 gives 1.
    if (q > 0) {
        const int m = kindCount + n;
        const float withItem = static_cast<float>(m) * q;
        n = static_cast<int>(static_cast<double>(withItem) + 0.9);
        n = static_cast<int>(n * 1.5);
    }
    return n;
}

// =================================================================================================
// Reels and spin
// =================================================================================================

void SlotPlayScene::createReel() {
    // Discards the previous reels, then builds three new strips from one snapshot of the mode, the
    // spin count and the pool.
    clearReels();
    // Measures one frame to space the cells, with 40 as the fallback size when the frame can't be
    // made.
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
        // Counted from the base strip and not the rewritten one, so reelChange works with the same
        // counts in a mode as outside it.
        kindCounts.clear();
        for (int kind : baseStrip()) ++kindCounts[kind];
        // Drawn anew for each reel, and only for chance spins without a fever; otherwise -1 means
        // no jackpot cell.
        const int jackpotCell = (feverSpins < 1 && chanceSpins >= 1) ? Util::getRand(0, kCells - 1) : -1;
        std::vector<int> strip = rewriteStrip(state, jackpotCell);
        shuffleStrip(strip);
        for (int i = 0; i < kCells; ++i) {
            // A tag combines reel and cell: reel 2, cell 5 is kTagCellBase + 205. The step of 100
            // keeps the reels apart as long as a reel has no more than 100 cells.
            const int tag = kTagCellBase + 100 * r + i;
            removeChildByTagIfThere(this, tag);
            eng::Sprite* cell = Util::createFrameSprite(reelFrame(strip[i]));
            if (cell) {
                // The reels stand side by side around the middle one, and a higher index lies
                // lower on the screen.
                cell->setPosition(visible.width / 2 + (r - 1) * (cw + 10),
                                  visible.height / 2 - (i - kPayline) * ch + ch / 2 + 10);
                addChild(cell, 3, tag);
            }
            Reel* record = new (std::nothrow) Reel();
            if (!record) continue;
            // Position and index start equal. The position then moves with the turning reel while
            // the tag stays with the cell.
            record->setPos(i);
            record->setKind(strip[i]);
            reelByTag[tag] = record;
        }
    }
}

void SlotPlayScene::startSlot() {
    // Refuses a second start while a spin is running. Charging is left to onSpinButton, as replays
    // and free spins also come through here.
    if (spinState == 1) return;
    // Ends whatever action still runs on the background and restores its colour before the new
    // spin.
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
    // One spin in three is lucky, which reelChange uses outside the modes.
    luckySpin = Util::getRand(1, 3) == 2;
    // The cells and records must exist before startReelTurning gives them their actions.
    createReel();
    reachReel = -1;
    bangChance = false;
    bangActive = false;
    for (int r = 0; r < 3; ++r) startReelTurning(r);
}

void SlotPlayScene::startReelTurning(int r) {
    // Both flags are set before the steps are created, because createReelAction gives no action
    // for a reel marked as stopped.
    reelSpinning[r] = true;
    reelStopped[r] = false;
    for (int i = 0; i < cellCount; ++i) {
        const int tag = kTagCellBase + 100 * r + i;
        if (eng::Sprite* cell = cellSprite(tag)) {
            if (eng::Action* step = createReelAction(tag)) cell->runAction(step);
        }
        // reelCheck waits for this flag to drop, which createReelAction does at the step after a
        // stop.
        if (Reel* record = reelAt(tag)) record->setIsReel(true);
    }
    // The sound loops, so its id is kept for reelStop to end it.
    if (Util::isSE()) reelSoundId[r] = eng::Audio::playEffect("reel.mp3", true);
}

// Since item 203 counts even when none is owned, the answer is false only when 203 is already in
// use and the player has neither 201 nor 202.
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
    // Blocks onSpinButton until updateItemUse finishes the tutorial and unlocks it.
    inputLocked = true;
    MessageLayer* message = MessageLayer::create();
    if (message) {
        message->setTutorial(keys::kTutorial34);
        message->setPosition(visible.width / 2, visible.height + message->getContentSize().height);
        addChild(message, 13);
    }
    int owned = Util::getUserItemNum(203);
    // Makes sure the player has an item 203 to choose; an existing stock is left at its number.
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
    // The item tutorial is offered once, outside the modes and after at least five paid spins.
    // This press then opens it instead of spinning.
    if (feverSpins < 1 && chanceSpins < 1 && paidSpins > 4 && Util::getUserDefaultInt(keys::kTutorial34) == 0) {
        if (canUseAnotherItem()) {
            openItemTutorial();
            return;
        }
        // Nothing on the bar could be used: the step would lock the machine, so it counts as seen.
        Util::setUserDefaultInt(keys::kTutorial34, 1);
    }
    // A free spin comes before the cash and closing checks. It charges nothing, opens no stake and
    // leaves paidSpins unchanged.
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
        // The video offer needs a running mode and an available video. videoForCash makes its
        // reward free spins instead of a fever.
        if ((feverSpins >= 1 || chanceSpins >= 1) && AppPlatform::isAdMovie()) {
            videoForCash = true;
            confirmAdMovieShow("現金不夠…\n\n看影片可以\n免費轉3次拉霸！");
        } else {
            showMessagePoupu("現金不夠");
        }
        return;
    }
    // Remaining chance spins may still be played after the closing limit.
    if (chanceSpins < 1 && paidSpins >= kStoreClosesAfter) {
        showCloseStorePopup();
        return;
    }
    // playedThisVisit is set after the charge succeeds, so a failed charge does not use up the
    // visit's first spin.
    if (!chargeSpin(!playedThisVisit)) {
        eng::log("slot machine: the stake could not be charged; no spin");
        return;
    }
    if (eng::Node* bar = getChildByTag(kTagItemBar)) bar->setVisible(false);
    playedThisVisit = true;
    // Raised before startSlot, since rewriteStrip decides on chance cells from this number.
    ++paidSpins;
    // Passes five stakes to sendMoney at every fifth paid spin; a stake of 500 gives 2,500.
    if (paidSpins % 5 == 0) sendMoney(static_cast<int>(static_cast<int64_t>(stake) * 5));
    startSlot();
}

bool SlotPlayScene::chargeSpin(bool firstOfVisit) {
    // The charge and, on the visit's first spin, its outing are one save transaction; the stake stays
    // open until the spin has settled (settleSpin), so that a spin a kill cuts short gives it back at
    // the next start (OpenStake).
    SaveTransaction save;
    const int cash = save.readInt("SELECT money FROM user_status");
    // The balance is checked again inside the transaction, and a shortfall returns before anything
    // is written.
    if (!save.ok() || cash < stake) return false;
    save.write("UPDATE user_status SET money=?", {cash - stake});
    if (firstOfVisit) Util::doAction(save);
    OpenStake::open(save, stake, firstOfVisit);
    return save.commit();
}

void SlotPlayScene::onStopButton(int reel) { reelStop(reel); }

// =================================================================================================
// Stop and slow-down
// =================================================================================================

eng::Action* SlotPlayScene::createReelAction(int tag) {
    // Makes one step of one cell: move down by a cell height, then ask for the next step. The
    // chain goes on until the reel is marked as stopped.
    eng::Sprite* cell = cellSprite(tag);
    Reel* record = reelAt(tag);
    if (!cell || !record) return nullptr;
    const int r = getLine(tag);
    if (r < 0 || r > 2) return nullptr;
    // A stop is noticed between two steps, so a cell comes to rest on a whole cell height and not
    // partway.
    if (reelStopped[r]) {
        record->setIsReel(false);
        return nullptr;
    }
    const float height = cell->getContentSize().height;
    int pos = record->getPos();
    // A cell past the end is lifted by the height of the whole strip and goes on from position 0,
    // which keeps its position and its place on screen in step.
    if (pos >= cellCount) {
        pos = 0;
        cell->setPositionY(cell->getPositionY() + cellCount * height);
    }
    // The position is advanced before the move runs. getReelCenterKind can therefore tell right
    // after a stop which cell will be on the line once the last step ends.
    record->setPos(pos + 1);
    return eng::Sequence::create(eng::MoveBy::create(reelStepTime[r], Vec2(0, -height)),
                                 eng::CallFunc::create([this, tag]() {
                                     // The cell is looked up by tag again, as createReel may have
                                     // replaced or removed it in the meantime.
                                     eng::Sprite* again = cellSprite(tag);
                                     if (!again) return;
                                     if (eng::Action* next = createReelAction(tag)) again->runAction(next);
                                 }));
}

void SlotPlayScene::reelStop(int reel) {
    if (reel < 1 || reel > 3) return;
    // A second press on the same reel does nothing.
    if (!reelSpinning[reel - 1]) return;
    if (!bangActive) playEffect("slot_stop.mp3");
    eng::Audio::stopEffect(reelSoundId[reel - 1]);
    // reelSpinning tells that the reel has not been pressed yet, while reelStopped ends its steps.
    // During a slow-down both are false.
    reelSpinning[reel - 1] = false;
    // The two other reels: 1 gives 2 and 3, 2 gives 1 and 3, 3 gives 1 and 2.
    const int a = reel == 1 ? 2 : 1;
    const int b = reel == 3 ? 2 : 3;
    // Only the last reel can slow down, and only when the other two show the same kind. The rest
    // stop at once.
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
    // Restores the normal speed for the next spin after a slow-down; a step already running keeps
    // its own time.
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
    // No other reel has stopped, so this is the first stop and the turning reels are shaped
    // towards its kind. A second stop checks for a reach instead.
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
    // Doubles the step time every 0.25 s until it reaches at least 1 s. From 0.05 it goes through
    // 0.1, 0.2, 0.4 and 0.8 to 1.6, so the reel is stopped after five waits, or 1.25 s.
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
    // A reel that has not been pressed has no answer yet and gives 0.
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
    // Runs after the first stop, while the two other reels still turn. n applies to each of them
    // separately.
    const int kind = getReelCenterKind(reel);
    auto counted = kindCounts.find(kind);
    const int n = shapingCount(machineNo, kind, counted == kindCounts.end() ? 0 : counted->second, modeRuns(),
                               luckySpin && !modeRuns(), itemInUse);
    if (n <= 0) return;
    for (int other = 1; other <= 3; ++other) {
        if (other == reel) continue;
        int changed = 0;
        // Cells that already show the kind are skipped and not counted. The first pass takes every
        // second cell to spread the kind out, and the second fills up from the start if n was not
        // reached.
        auto paint = [&](int step) {
            for (int i = 0; i < cellCount && changed < n; i += step) {
                const int tag = kTagCellBase + 100 * (other - 1) + i;
                eng::Sprite* cell = cellSprite(tag);
                Reel* record = reelAt(tag);
                if (!cell || !record || record->getKind() == kind) continue;
                Util::replaceSpriteImageFromCache(cell, reelFrame(kind));
                // Changed together with the picture, since the payout reads the record and not the
                // sprite.
                record->setKind(kind);
                ++changed;
            }
        };
        paint(2);
        if (changed < n) paint(1);
    }
}

void SlotPlayScene::showReach(int kind) {
    // A draw of 7 puts more matching cells on the last reel. In a mode, and for kinds this machine
    // holds back, r = 0 rules that out.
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
        // Every second cell of the turning reel gets the kind of the stopped pair. The stopped
        // reels match, so the first one found is enough.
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
    // No bang follows a pair during a mode, whichever picture was chosen above.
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
    // Coming here ends the item tutorial, even if no item was chosen: the arrow goes and the input
    // is unlocked.
    if (Util::getUserDefaultInt(keys::kTutorial34) == 0) {
        removeChildByTagIfThere(this, kTagArrow);
        inputLocked = false;
        Util::setOnlyButton(button_id::kAll);
        Util::setUserDefaultInt(keys::kTutorial34, 1);
    }
    if (item != 0) {
        // Cleared before the stock is checked, so the same choice is not handled twice.
        Util::setCurrentUseItemNo(0);
        const int owned = Util::getUserItemNum(item);
        if (owned > 0) {
            // The item is taken from the stock when it is put to use, and itemInUse then feeds
            // shapingCount.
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

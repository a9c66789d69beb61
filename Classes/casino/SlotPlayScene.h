#pragma once
// SlotPlayScene: the slot machine. One machine (the stake chosen on the stake screen, read once from
// "slot_no"), three reels of 23 cells under the machine panel, a spin button, three stop buttons, the
// pay table, the jackpot counter, the status bar and the item bar.
//
// A spin: the spin button charges the stake (free spins first) and starts the reels; each stop press
// brings one reel to rest; the first reel at rest repaints the others toward its symbol, a second reel
// at rest on the same symbol shows the reach or chance cut-in (and may rig the last reel), and once all
// three rest the settlement counts the modes down and pays the pay table, re-spins, or starts the
// jackpot chance, the jackpot or the bang mini-game.
//
// Tags on the screen: background 1, machine panel 2, status bar 5, popup or input blocker 16, item
// bar 20, item-tutorial arrow 25, used-item icon 19, mode effects 29 and 30, bang clerk panel 32 and
// its tutorial 35, cells 10000 + 100 x (reel - 1) + cell. On the panel: pay-table rows 8 to 14, spin
// button 21, stop buttons 22 to 24, first-spin arrow 25, jackpot frame 26, jackpot label 27,
// last-winner label 28. A popup's panel is the child tagged 17 of its blocker.
//
// The implementation is split by concern: SlotPlayScene.cpp (the screen), SlotPlaySceneReels.cpp,
// SlotPlayScenePayout.cpp, SlotPlaySceneJackpot.cpp, SlotPlaySceneBang.cpp and SlotPlaySceneVideo.cpp
// (the fever and the video offers); SlotPlaySceneInternal.h holds what they share.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Layer.h"
#include "Lifeline.h"
#include "core/AdMovieDelegate.h"
#include "core/AdmobDelegate.h"
#include "core/ShareDelegate.h"
#include "kit/AdMovieWatch.h"
#include "kit/ItemHost.h"

namespace eng {
class Event;
class HttpResponse;
class MenuItem;
class ParticleSystem;
class Node;
class Scene;
class Sprite;
class Touch;
} // namespace eng

class Reel;

class SlotPlayScene : public eng::LayerColor,
                      public AdMovieDelegate,
                      public ShareDelegate,
                      public AdmobDelegate,
                      public ItemHost {
public:
    enum Tag {
        kTagBackground = 1,
        kTagMachine = 2,
        kTagHeader = 5,
        kTagAtariSeven = 8,
        kTagAtariMelon = 9,
        kTagAtariBar = 10,
        kTagAtariBell = 11,
        kTagAtariCherry1 = 12,
        kTagAtariCherry2 = 13,
        kTagAtariCherry3 = 14,
        kTagPopup = 16,
        kTagPopupPanel = 17,
        kTagItemIcon = 19,
        kTagItemBar = 20,
        kTagSpinButton = 21,
        kTagStopButton1 = 22,   // 23, 24 for reels 2 and 3
        kTagArrow = 25,
        kTagJackpotFrame = 26,
        kTagJackpotLabel = 27,
        kTagJackpotUser = 28,
        kTagModeEffectLeft = 29,
        kTagModeEffectRight = 30,
        kTagBangPanel = 32,
        kTagBangClerk = 33,
        kTagBangMessage = 34,
        kTagBangTutorial = 35,
        kTagBangTime = 36,
        kTagCutIn = 31,
        kTagCellBase = 10000,
    };
    static constexpr int kActionVideoGuard = 37;
    enum Kind { kSeven = 1, kCherry = 2, kMelon = 3, kBell = 4, kBar = 5, kReplay = 6, kChance = 7, kJackpot = 8 };
    static constexpr int kCells = 23;
    static constexpr int kPayline = kCells / 2;
    static constexpr int kStoreClosesAfter = 50;

    static eng::Scene* createScene();
    static SlotPlayScene* create();
    ~SlotPlayScene() override;
    bool init() override;

    // ---- screen (popups, item bar) ----
    void showItemSelectLayer();
    void showCloseStorePopup();
    void showMessagePoupu(const std::string& text);

    // ---- reels and spin ----
    void createReel();
    void startSlot();
    void onSpinButton();
    void onStopButton(int reel);

    // ---- stop and slow-down ----
    void reelStop(int reel);
    void stopLine(int reel);
    void doReelSlow(int reel);
    eng::Action* createReelAction(int tag);
    static int getLine(int tag) { return (tag - kTagCellBase) / 100; }
    int getReelCenterKind(int reel) const;

    // ---- shaping, reach and items ----
    void reelChange(int reel);
    void showReach(int kind);
    void updateItemUse();
    void itemUseChanged() override { updateItemUse(); }
    int getCurrentUseItem() const override { return itemInUse; }

    // ---- settlement ----
    void reelCheck(float dt);

    // ---- jackpot pool and server requests ----
    void sendMoney(int money);
    void getJackpot();
    void updateJackpot(float dt);
    void getJackpotUser(float dt);
    void updateJackpotCounter(float dt);

    // ---- jackpot chance and jackpot ----
    void startJackpotChance();
    void showJackpotChanceTutorial();
    void checkJackpot();
    void showJackpot(int amount);
    void showJackpotFlower(float dt);
    void confirmShare(int amount);
    // The text of the jackpot share.
    static std::string jackpotShareText(int amount);

    // ---- bang mini-game ----
    void showSlotBang();
    void slotBangStaffTimer(float dt);
    void slotBangLimitTimer(float dt);
    void showBangFail();
    void closeBangPopup();
    // How slowly the clerk turns round on a machine: one step in n a tick.
    static int clerkSpeed(int machineNo);
    static std::string bangTimeText(int millisLeft);
    bool onBangTouchBegan(eng::Touch* touch, eng::Event* event);
    void onBangTouchEnded(eng::Touch* touch, eng::Event* event);

    // ---- video offers ----
    void confirmAdMovieShow(const std::string& text);
    void completeAdMovie() override;
    void cancelAdMovie() override;
    void shareOK() override;
    void shareCancel() override;
    void dissmissInterstitial() override;

    // ---- the machine's rules, without a screen ----
    // The base strip, the same for all three reels.
    static const std::vector<int>& baseStrip();
    struct StripState {
        int feverSpins = 0;
        int chanceSpins = 0;
        int paidSpins = 0;
        bool beginnersLuckUsed = false;   // "slot_beginers_lack" is 1
        int jackpotPool = 0;
    };
    // The base strip rewritten for the state, before the shuffle; `jackpotCell` (0..22) is where the
    // jackpot chance puts its one jackpot symbol.
    static std::vector<int> rewriteStrip(const StripState& state, int jackpotCell);
    // Swaps every cell with the cell at lrand48() % 23, in order.
    static void shuffleStrip(std::vector<int>& strip);
    // How many cells of each other reel the first stop on `kind` repaints (0: none).
    static int shapingCount(int machineNo, int kind, int kindCount, bool mode, bool lucky, int item);
    struct LineWin {
        int multiplier;   // 0: the line pays nothing
        int rowTag;
        const char* sound;
    };
    static LineWin lineWin(int k1, int k2, int k3);
    // The cash after a credit: 2,000,000,000 when the sum passes the 32-bit range.
    static int cashAfterWin(int cash, int64_t win);
    // The pool in a reply of the pool query: digits with blanks or tabs around them; 0 for "-1", for
    // any other character, for no digit and for a number past the 32-bit range.
    static int parsePool(const std::string& body);
    // The last winner's name as a reply gives it, made fit for a label: the byte-order mark, every
    // control character, escape sequence and malformed UTF-8 byte dropped, at most 64 bytes (cut on a
    // character boundary).
    static std::string winnerText(const std::string& body);
    // a + b held at INT32_MAX (and at 0 below).
    static int addHeld(int a, int64_t b);

    // ---- visit state, for the item bar and for tests ----
    int getMachineNo() const { return machineNo; }
    int getStake() const { return stake; }
    int getPaidSpins() const { return paidSpins; }
    int getFreeSpins() const { return freeSpins; }
    int getFeverSpins() const { return feverSpins; }
    int getChanceSpins() const { return chanceSpins; }
    int getVisitWinnings() const { return visitWinnings; }
    int getSpinState() const { return spinState; }
    int getJackpotPool() const { return jackpotPool; }
    bool isInputLocked() const { return inputLocked; }
    bool isPlayedThisVisit() const { return playedThisVisit; }
    bool isLuckySpin() const { return luckySpin; }
    bool isBangActive() const { return bangActive; }
    bool isBangCaught() const { return bangCaught; }
    int getClerkState() const { return clerkState; }
    int getBangTimeLeft() const { return bangTimeLeft; }
    bool isVideoPending() const { return videoWatch.isWaiting(); }
    bool isVideoForCash() const { return videoForCash; }
    int getJackpotShown() const { return jackpotShown; }
    bool isBangChance() const { return bangChance; }
    int getReachReel() const { return reachReel; }
    float getReelStepTime(int reel) const { return reelStepTime[reel - 1]; }
    bool isReelSpinning(int reel) const { return reelSpinning[reel - 1]; }
    bool isReelStopped(int reel) const { return reelStopped[reel - 1]; }
    Reel* reelAt(int tag) const;
    const std::vector<std::string>& getSpriteSheets() const { return spriteSheets; }

    // Test seams: set the visit's counters as the game would have reached them.
    void setVisitForTesting(int paid, int free, int fever, int chance, int pool);
    void setLuckySpinForTesting(bool lucky) { luckySpin = lucky; }
    void setItemInUseForTesting(int item) { itemInUse = item; }
    void setBangChanceForTesting(bool chance) { bangChance = chance; }
    void setVisitWinningsForTesting(int winnings) { visitWinnings = winnings; }
    void setReachReelForTesting(int reel) { reachReel = reel; }
    void setClerkStateForTesting(int state) { clerkState = state; }

    std::string getDescription() const override { return "SlotPlayScene"; }

protected:
    SlotPlayScene() = default;

private:
    void setUpMachine(eng::Node* panel);
    // The pay table's rows; `topLimit` (panel coordinates) is where the jackpot frame under the status
    // bar ends: the columns never start above it.
    void buildPayTable(eng::Node* panel, float topLimit);
    // The status bar's lower edge in the machine panel's coordinates (the panel's top without a bar).
    float statusBarBottom(eng::Node* panel) const;
    void leaveToCasino();
    void onLeaveButton(eng::Node* button);
    void openItemTutorial();
    // Takes the stake from the cash and, for the visit's first spin, counts the outing; false (nothing
    // written) when the save cannot be written or the cash no longer covers the stake.
    bool chargeSpin(bool firstOfVisit);
    bool canUseAnotherItem() const;
    void payRow(int rowTag, int multiplier, const char* sound);
    // The spin's settlement: `win` credited and its stake closed in one save step. False (logged) when
    // the save did not take it.
    bool settleSpin(int64_t win);
    void showSevensPicture();
    void flashWin();
    void burst(const std::string& file, const eng::Vec2& at, float delay);
    bool modeRuns() const { return feverSpins > 0 || chanceSpins > 0; }
    eng::Sprite* cellSprite(int tag) const;
    // A popup: a blocker (tag 16, z 13) and its panel (tag 17) dropping in from above.
    eng::Node* openPopup(eng::Node* panel, float delay, bool dimmed);
    void closePopup(eng::Node* panel, const std::function<void()>& then);
    // The panel's OK button ("button4.png"): the click, then the popup closes.
    void addClosingOk(eng::Node* panel);
    void clearReels();
    // Starts the 0-based reel turning: its flags, every cell's step chain, the looping reel sound.
    void startReelTurning(int r);
    void onGetJackpotResponse(eng::HttpResponse* response);
    eng::ParticleSystem* addEffect(const std::string& file, const eng::Vec2& at, int z, int tag = -1);
    void celebrateJackpot(eng::Node* overlay, int amount);
    void startJackpotFlowers(eng::Node* overlay);
    void captureScreen();
    void leaveAfterFailure();
    void onAdMovieAccepted(eng::MenuItem* button);
    void onJackpotUserResponse(eng::HttpResponse* response);
    void startJackpotTimers();

    eng::Vec2 machinePos;
    bool playedThisVisit = false;
    int machineNo = 0;
    int stake = 0;
    int flowerStep = 0;
    int reachReel = -1;
    int clerkState = 0;
    int bangTimeLeft = 0;
    std::map<int, int> kindCounts;
    bool videoForCash = false;
    int freeSpins = 0;
    int paidSpins = 0;
    int chanceSpins = 0;
    int feverSpins = 0;
    int cellCount = kCells;
    int itemInUse = 0;
    int spinState = 0;
    bool reelSpinning[3] = {false, false, false};
    unsigned int reelSoundId[3] = {0, 0, 0};
    bool reelStopped[3] = {false, false, false};
    bool inputLocked = false;
    bool luckySpin = false;
    bool bangActive = false;
    bool bangChance = false;
    bool bangCaught = false;
    AdMovieWatch videoWatch{"slot.adMovie", kActionVideoGuard};
    int visitWinnings = 0;
    int jackpotPool = 0;
    int jackpotShown = 0;
    std::map<int, Reel*> reelByTag;   // owned: one reference each
    float reelStepTime[3] = {0.05f, 0.05f, 0.05f};
    std::vector<std::string> spriteSheets;
    eng::Lifeline _lifeline;   // replies that arrive after the screen has gone are dropped
};

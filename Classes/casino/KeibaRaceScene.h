#pragma once
// KeibaRaceScene: one horse race for the win tickets just bought. The whole finishing order is drawn
// while the screen is built; the race then plays a fixed timeline with a running commentary:
// announcement (1.5 s), start, open gates, first straight, last corner, the last straight with the
// stop-the-marker gauge, the goal, and the result with the payout (or, after some lost races, the
// offer to replay the last straight for a share). The skip button jumps to the last straight. The
// screen builds no bars and stores no current-scene id. Leaving the result returns to the casino hub.
//
// The screen keeps its own copies of the eight runners (post number i + 1 at index i).
//
// The implementation is split by the race's phases: KeibaRaceScene.cpp (building, the start and the
// draw of the order), KeibaRaceSceneStraights.cpp, KeibaRaceSceneGoal.cpp and KeibaRaceSceneResult.cpp;
// KeibaRaceSceneInternal.h holds what they share.
#include <string>
#include <vector>

#include "Geometry.h"
#include "Layer.h"
#include "core/AdmobDelegate.h"
#include "core/ShareDelegate.h"

class HorseData;

namespace eng {
class Node;
class Scene;
class Sprite;
} // namespace eng

class KeibaRaceScene : public eng::LayerColor, public ShareDelegate, public AdmobDelegate {
public:
    // Tags on the screen.
    static constexpr int kTagBackground = 1;
    static constexpr int kTagSkipMenu = 11;
    static constexpr int kTagFade = 10;
    // Tags on the background.
    static constexpr int kTagResultTitle = 2;
    static constexpr int kTagCommentary = 4;   // its text label: tag 1
    static constexpr int kTagCommentaryText = 1;
    static constexpr int kTagPopup = 10;       // retry popup and goal cut-in; panel 9
    static constexpr int kTagPanel = 9;
    static constexpr int kTagHorse = 10000;    // + post number
    static constexpr int kTagBackFence = 13;
    static constexpr int kTagFrontFence = 14;
    static constexpr int kTagGauge = 15;
    static constexpr int kTagMarker = 24;
    static constexpr int kTagFrontBar = 20000;  // + 0, 1
    static constexpr int kTagBackBar = 21000;   // + 0, 1
    static constexpr int kTagTree = 22000;      // + 0, 1
    // Gauge zone codes (the zones' tags on the background).
    static constexpr int kZoneNone = 0;
    static constexpr int kZoneRed = 17;
    static constexpr int kZoneYellow = 18;
    static constexpr int kZoneGreen = 19;
    static constexpr int kZoneBlack1 = 20;      // .. 23
    static constexpr int kZoneBlack4 = 23;

    static eng::Scene* createScene(int race, int waku, int tickets, const std::vector<HorseData*>& horses);
    static KeibaRaceScene* create(int race, int waku, int tickets, const std::vector<HorseData*>& horses);
    ~KeibaRaceScene() override;
    using eng::LayerColor::init;
    virtual bool init(int race, int waku, int tickets, std::vector<HorseData*> horses);

    void dissmissInterstitial() override;
    // The share of the retry offer went out: the last straight is played again from the drawn order,
    // when the offer is still up and unanswered; otherwise the share only counts.
    void shareOK() override;
    void shareCancel() override;

    // ---- timeline ----
    void showStart(float delta);
    void jikkyo(const std::string& text);
    std::string getBackground(int n) const;
    void showParticle(float delta);
    void skipToLastStraight();
    void leaveRace();

    // ---- draw ----
    void createResult();
    void createResultSort(const std::vector<HorseData*>& sorted);
    void doDeadHeat(int unused);

    // ---- later phases ----
    void showFirstStraight();
    void showLastCorner(bool stay);
    void showLastStraight();
    void showLastStraightWood(int tag);
    void showLastStraightFenceBar(bool back, int tag);
    void stopGaugeMarker(eng::Ref* sender);
    void showGoal(int zone);
    void showResult();
    void showRetryChance();

    // ---- pure rules, for the phases and tests ----
    static int ticketPriceOf(int race);
    static float zoneFactor(int item);
    // The marker leg's time (one way) of a race.
    static float markerLegSeconds(int race);
    // The player's new place for a zone (p: the place before the stop); 0 for no zone.
    static int placeAfterZone(int zone, int p);
    // The prize of a won race and the cash after it: 64-bit sums, the cash stored at most INT32_MAX.
    static int prizeOf(int tickets, int price, float rate);
    static int cashAfterPrize(int cash, int prize);
    // Moves the horse at index `from` to index `to` of the order, the others keeping their order.
    static void moveInOrder(std::vector<HorseData*>& order, int from, int to);

    // ---- state, for tests ----
    int getTicketPrice() const { return ticketPrice; }
    int getRacePhase() const { return racePhase; }
    int getRaceNo() const { return raceNo; }
    int getSelectedWaku() const { return selectedWaku; }
    int getTicketCount() const { return ticketCount; }
    int getParticleCount() const { return particleCount; }
    bool isDoubleOdds() const { return doubleOdds; }
    int getItemInUse() const { return itemInUse; }
    const std::vector<HorseData*>& getLineUp() const { return lineUp; }
    const std::vector<HorseData*>& getFinishOrder() const { return finishOrder; }
    std::vector<HorseData*>& finishOrderForTesting() { return finishOrder; }
    const std::vector<HorseData*>& getSavedResult() const { return savedResult; }
    const std::vector<eng::Vec2>& getLastStraightPositions() const { return lastStraightPositions; }
    const std::vector<int>& getLastStraightDepths() const { return lastStraightDepths; }
    // The place (1-based) of the player's horse in the finishing order, 0 when none has its post.
    int playerPlace() const;

    std::string getDescription() const override { return "KeibaRaceScene"; }

protected:
    KeibaRaceScene() = default;

private:
    eng::Node* background() const;
    eng::Sprite* backgroundSprite() const;
    void announceRace();
    void openGates();
    void changeScene(float delta);
    void addGallop(eng::Sprite* horse, const std::string& first, const std::string& second);
    void addPlayerArrow(eng::Sprite* horse, float heightFactor);
    void logOrder(const char* heading);
    void postRetryShare();
    void closeRetryChance();
    void removeRetryChance();
    void replayLastStraight();
    void playFailReaction(eng::Node* horse, int r, float flight);
    void showGoalLine();
    void runToGoal();
    void finishRace();
    void confirmResult(eng::Node* button);
    HorseData* playerHorse() const;

    int ticketPrice = 0;
    int racePhase = 0;
    int raceNo = 0;
    int selectedWaku = 0;
    int ticketCount = 0;
    int particleCount = 0;
    bool doubleOdds = false;
    int itemInUse = 0;
    std::vector<std::string> spriteSheets;
    std::vector<HorseData*> lineUp;        // owned, one reference each
    std::vector<HorseData*> finishOrder;   // points into lineUp
    std::vector<HorseData*> savedResult;   // points into lineUp
    std::vector<eng::Vec2> lastStraightPositions;
    std::vector<int> lastStraightDepths;
    bool retryOfferOpen = false;   // the replay offer is up and not yet answered
    bool countsAsLost = false;     // a lost race not offered a replay: counted with the result
};

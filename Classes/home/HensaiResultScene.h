#pragma once
// HensaiResultScene: the repayment result, after every repayment day. It takes the outcome the home
// screen left in the settings ("hensai_result": 1 paid from cash, 2 borrowed, 3 paid with a gold wing,
// -1 given up; "hensai_money": the amount repaid, written back to 0 here), plays the collectors' lines
// for it in a balloon, one line a tap with taps locked for 0.75 s after each line, and acts it out:
// after a failure above the lowest level the wife is led away to forced labour; after a payment from
// cash at house levels 1 to 9 that leaves debt, the wife asks to move and the move offer (UpgradeLayer,
// tag 5) opens and reports back through upgradeEnd. It uploads the repayment history once, then leads
// home, to the level-ending story when the debt is paid off, or to the game-over story when the level
// has fallen to 0 or below.
//
// No status bar, no navigation bar, no music of its own; the current-scene id stays as it was.
// Tags: background 1 (on the layer), balloon 2, current line 3, wife led away 4 (on the background),
// move offer 5 (on the layer).
#include <string>
#include <vector>

#include "Geometry.h"
#include "Layer.h"
#include "core/AdmobDelegate.h"

namespace eng {
class Scene;
}

class HensaiResultScene : public eng::Layer, private AdmobDelegate {
public:
    static eng::Scene* createScene();
    static HensaiResultScene* create();
    ~HensaiResultScene() override;
    bool init() override;

    // The next queued line, or with the queue empty the next step of the ending.
    void showNextMessage();
    // The move offer's report: true after a move, false when closed without one.
    void upgradeEnd(bool moved);
    // The signed repayment record for the game server (sent once by init).
    void sendHistory();
    void dissmissInterstitial() override;
    void changeScene(float dt);

    // The request body for the numbers given.
    static std::string historyBody(int uno, int money, int level, int repaid, int debt, int clears, int wings,
                                   int paid, const std::string& sid);
    // The wife's line of a house level (1 to 9): 0 opener, 1 move request, 2 declined, 3 moved, 4 locked.
    static std::string wifeLine(int level, int column);

    int getResult() const { return resultType; }
    int getRepaidMoney() const { return repaidAmount; }
    bool isMessageBusy() const { return messageBusy; }
    bool isGameOver() const { return gameOver; }
    const std::vector<std::string>& getMessageQueue() const { return messageQueue; }

    std::string getDescription() const override { return "HensaiResultScene"; }

    enum Tag { kTagBackground = 1, kTagBalloon = 2, kTagLine = 3, kTagWife = 4, kTagUpgrade = 5 };

protected:
    HensaiResultScene() = default;

private:
    void queueCollectorLines();
    void endDialogue();
    // Leaves for a new home screen: after `delay` s a black fade of `fade` s, then the interstitial.
    void goHome(float delay, float fade);

    int resultType = 0;
    int repaidAmount = 0;
    int messageCount = 0;
    int startLevel = 0;
    eng::Vec2 popPosition;
    bool wifeRequested = false;
    bool gameOver = false;
    bool upgradeAnswered = false;
    bool upgraded = false;
    bool messageBusy = true;
    std::vector<std::string> messageQueue;
    std::vector<std::string> spriteSheets;
};

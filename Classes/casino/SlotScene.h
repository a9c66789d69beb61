#pragma once
// SlotScene: the choice of stake between the casino hub and the slot machine. Five machines (one
// spin costs 50, 500, 2000, 5000 or 20000); the four dearer ones answer only after the player's first
// spin ever ("tutorial9"), the two dearest stay locked until the debt has been paid off 2 or 4 times,
// and the cash must cover one spin. The chosen stake goes to the slot machine through "slot_no".
//
// Tags: background 1, status bar 3, navigation bar 4 and the press blocker 5 on the layer; title
// bar 2 and popup 5 on the background; the popup's panel 6.
#include "Layer.h"

namespace eng {
class Node;
class Scene;
} // namespace eng

class SlotScene : public eng::LayerColor {
public:
    enum Tag {
        kTagBackground = 1,
        kTagTitleBar = 2,
        kTagHeader = 3,
        kTagFooter = 4,
        kTagBlocker = 5,
        kTagPopup = 5,
        kTagPopupPanel = 6,
    };
    struct Machine {
        int stake;
        const char* frame;
        int clearsNeeded;   // 0: never locked by the clear count
    };
    // The five machines, in the order 50, 500, 2000, 5000, 20000.
    static const Machine kMachines[5];

    static eng::Scene* createScene();
    static SlotScene* create();
    bool init() override;

    // The popup that the clear count keeps the machine of `stake` (5000 or 20000) locked.
    void showDoNotPlayAndClose(int stake);
    // The popup that the cash does not cover one spin of `stake`.
    void cantPlayLowMoney(int stake);

    std::string getDescription() const override { return "SlotScene"; }

protected:
    SlotScene() = default;

private:
    void onStakeButton(eng::Node* button, int stake);
    void chooseStake(int stake);
    void onReturnButton(eng::Node* button);
    void showPopup(const std::string& text);
    void addBlocker();
};

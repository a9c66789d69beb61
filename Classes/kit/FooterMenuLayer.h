#pragma once
// FooterMenuLayer: the navigation bar of four large buttons at the bottom of the main screens
// (casino, cabaret club, work, home). setMenu reads the house level (button art), the current-scene
// id (highlighted button) and the lottery, scratch-card and job state (badges) once; the bar never
// refreshes itself.
//
// A tap moves to the button's screen unless the player is there already, a tutorial step gates
// another button, or it is the repayment day: it stores the target's scene id, disarms the armed
// item, blocks further taps, plays the press effect twice (0.6 s) and then replaces the scene
// without a transition.
#include <string>

#include "Layer.h"

namespace eng {
class ActionInterval;
class Node;
} // namespace eng

class FooterMenuLayer : public eng::LayerColor {
public:
    static FooterMenuLayer* create();
    // A new bar with its buttons, added to the screen at z with the tag; null (nothing added) when it
    // cannot be built.
    static FooterMenuLayer* addTo(eng::Node* screen, int z, int tag);
    bool init() override;
    ~FooterMenuLayer() override = default;

    // The argument is not used: the stored current-scene id decides.
    void setMenu(int unused);
    // False on the repayment day (current-scene id 10).
    bool isMove();
    static eng::ActionInterval* createScaleAction();

    std::string getDescription() const override { return "FooterMenuLayer"; }

    // Tags of the menu and of its four items.
    static constexpr int kTagMenu = 1;
    static constexpr int kTagCasino = 11;
    static constexpr int kTagKyaba = 12;
    static constexpr int kTagWork = 13;
    static constexpr int kTagHome = 14;

protected:
    FooterMenuLayer() = default;

private:
    void onButton(int index, eng::Node* item);
};

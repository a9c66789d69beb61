#pragma once
// The status popup: house level with its name and a marker on the level scale, consecutive
// repayments, the total repaid and the debts cleared, with buttons to the item catalogue, the ending
// album and the other settings, and a close button. While it is open the current-scene id is 11;
// closing it puts back the id that was current when it was built.
#include "Layer.h"

namespace eng {
class Scene;
}

class SettingLayer : public eng::LayerColor {
public:
    static constexpr int kTagModal = 2;
    static constexpr int kTagPanel = 3;

    static SettingLayer* create();
    ~SettingLayer() override;
    bool init() override;
    void update(float delta) override;
    // Back from a sub-screen: the buttons its tap disabled take taps again.
    void onEnter() override;

    void showStatusLayer();
    void onItemListButton(eng::Ref* sender);
    void onAlbumButton(eng::Ref* sender);
    void onOtherButton(eng::Ref* sender);
    void onStatusCloseButton(eng::Ref* sender);

    int getPreviousScene() const { return previousScene; }
    std::string getDescription() const override { return "SettingLayer"; }

private:
    // The first tap on a button disables them all (a second tap must not push a second screen).
    void disableButtons();
    // Pushes a sub-screen over the popup's screen, its buttons disabled until it is back.
    void pushSubScreen(eng::Scene* scene);

    int previousScene = 0;
    bool closing = false;
};

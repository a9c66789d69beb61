#pragma once
// The status popup: house level with its name and a marker on the level scale, consecutive
// repayments, the total repaid and the debts cleared, with buttons to the item catalogue, the ending
// album and the other settings, and a close button. While it is open the current-scene id is 11;
// closing it puts back the id that was current when it was built.
#include "Layer.h"

class SettingLayer : public eng::LayerColor {
public:
    static constexpr int kTagModal = 2;
    static constexpr int kTagPanel = 3;

    static SettingLayer* create();
    ~SettingLayer() override;
    bool init() override;
    void update(float delta) override;

    void showStatusLayer();
    void onItemListButton(eng::Ref* sender);
    void onAlbumButton(eng::Ref* sender);
    void onOtherButton(eng::Ref* sender);
    void onStatusCloseButton(eng::Ref* sender);

    int getPreviousScene() const { return previousScene; }
    std::string getDescription() const override { return "SettingLayer"; }

private:
    int previousScene = 0;
};

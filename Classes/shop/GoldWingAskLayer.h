#pragma once
// GoldWingAskLayer: the popup that says the gold wings are short ("不足") and asks whether to buy some
// ("要購買嗎？"). A transparent layer positioned by its centre; the caller puts it at the middle of the
// visible area over its own content. While it exists it takes every touch, so nothing beneath reacts.
//
// The panel (nine-slice "popup.png", tag 2) drops in from above the window in 0.5 s. The buy button
// pushes the gold-wing purchase screen, the close button does nothing more; either slides the panel out
// in 0.5 s and then removes the popup. The first tap on either button disables both.
#include <string>

#include "Layer.h"

class GoldWingAskLayer : public eng::LayerColor {
public:
    static GoldWingAskLayer* create();
    bool init() override;
    void update(float delta) override;

    // A duration as text: "0" below one second, "%02d分%02d秒" under an hour, else "%d時間%02d分%02d秒".
    static std::string convertSecToHour(int seconds);
    // Shows the remaining share cooldown on the panel's children tagged 3 and 4, when all are there.
    void updateSnsPostRemain(float delta);

    std::string getDescription() const override { return "GoldWingAskLayer"; }

    static constexpr int kTagPanel = 2;

protected:
    GoldWingAskLayer() = default;

private:
    void openBuyScene();
    void closeGoldWingAsk();
    // Slides the panel out; removeGoldWingAsk at the end.
    void slideOut();
    void removeGoldWingAsk();

    eng::Size windowSize;
};

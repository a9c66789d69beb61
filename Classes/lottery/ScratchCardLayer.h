#pragma once
// ScratchCardLayer: the daily free scratch card. As large as the window, positioned by its middle,
// it takes every touch. Scratching its card the first time stores today under the settings int
// "last_scratch_day"; closing the result popup opens the home screen (2.5 s fade through black)
// whatever screen it was shown on. Built on a day already stored, it shows the popup for a card
// already scratched today instead.
#include "Layer.h"

class ScratchCardLayer : public eng::LayerColor {
public:
    static ScratchCardLayer* create();
    bool init() override;

    std::string getDescription() const override { return "ScratchCardLayer"; }

    static constexpr int kTagCard = 1;
    static constexpr int kTagPopup = 2;
    static constexpr int kTagClose = 3;

protected:
    ScratchCardLayer() = default;

private:
    void showResult();

    bool scratched = false;
};

#pragma once
// ShopScene: the item shop, a layer that the status bar's shop button adds over the running screen
// (at the middle of the visible area, z 999). While it is open the current-scene id is 9; it shows a
// status bar of its own. Its close button puts the previous id back, tells the screen below (the
// home screen's updateItem when that id is 1) and removes the shop.
#include "Layer.h"

class ShopScene : public eng::Layer {
public:
    static ShopScene* create();
    bool init() override;

    int getPreviousScene() const { return previousScene; }

    std::string getDescription() const override { return "ShopScene"; }

    static constexpr int kTagHeader = 1;
    static constexpr int kTagCloseMenu = 2;

protected:
    ShopScene() = default;

private:
    void close();

    int previousScene = 0;
};

#pragma once
// ItemPickerLayer: what a screen knows of the item bar it shows over itself (the shop's
// ItemSelectLayer, which the screen gets from Screens under screen::kItemPicker): an invisible layer
// positioned by its centre that rebuilds itself with the owned items a screen offers.
#include "Layer.h"

class ItemPickerLayer : public eng::LayerColor {
public:
    // Layouts: a column (1, the home screen), a row (2, the slot machine) or up to two rows (3).
    enum Layout { kColumn = 1, kRow = 2, kRows = 3 };

    // Rebuilds the bar with the owned items that the screen of that current-scene id offers, and sizes
    // the bar to them.
    virtual void showItem(int sceneId, int layout) = 0;

protected:
    ItemPickerLayer() = default;
};

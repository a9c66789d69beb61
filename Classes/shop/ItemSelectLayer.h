#pragma once
// ItemSelectLayer: the item bar a game screen shows over itself, an invisible layer positioned by its
// centre with one icon for each owned item that can be used on that screen. A tap on an icon opens a
// confirmation popup (name, picture, owned count, description). Using item 1 (one more outing before
// the repayment day) or item 2 (three lucky visitors) acts at once and opens a new home screen; any
// other item is armed for the current game (Util::setCurrentUseItemNo) and the host screen is told.
//
// The bar reaches its host through its parent (an ItemHost), so it must be a direct child of the host
// screen: the slot machine (the slot item in use for its visit, and the news that one was armed) and the
// horse-race betting screen (the news that one was armed). Screens get it from Screens
// (screen::kItemPicker) as an ItemPickerLayer.
//
// Child tags: popup overlay 2 (a ModalLayer over the whole window), its panel 3 (question 4, note 5,
// button menu 6). Item 1 or 2 that the save cannot take is not used: the popup says so.
#include <functional>
#include <string>
#include <vector>

#include "kit/ItemPickerLayer.h"

namespace eng {
class Menu;
class MenuItem;
}

class ItemSelectLayer : public ItemPickerLayer {
public:
    static ItemSelectLayer* create();
    bool init() override;

    void showItem(int sceneId, int layout) override;
    // The confirmation popup of one item; nothing when the catalogue has no such item.
    void showPopup(int itemNo);

    // Items a screen offers, in the bar's order (owned or not).
    static std::vector<int> offeredItems(int sceneId);
    // The item numbers of the icons on show, in order.
    const std::vector<int>& getShownItems() const { return shownItems; }

    std::string getDescription() const override { return "ItemSelectLayer"; }

    static constexpr int kTagOverlay = 2;
    static constexpr int kTagPanel = 3;
    // on the panel
    static constexpr int kTagQuestion = 4;
    static constexpr int kTagNote = 5;
    static constexpr int kTagButtons = 6;

    // Takes one of item 1 or 2 from the stock (and, for item 2, marks its tutorial step done) in one save
    // transaction; false, with nothing stored, when none is owned or the save cannot be written.
    static bool takeItem(int itemNo);

protected:
    ItemSelectLayer() = default;

private:
    void onItemIconTapped(int itemNo);
    void onUseItemButton(int itemNo);
    // The popup tells that the item could not be used, with one close button.
    void showNotUsed();
    void applyUsedItem(int itemNo);
    void cancelItemUse();
    void closeItemInUse();
    // The panel leaves over the top edge, then `then` runs (nothing when the overlay or panel is gone).
    void slidePanelOut(const std::function<void()>& then);
    void removeItemPopup();

    std::vector<int> shownItems;
};

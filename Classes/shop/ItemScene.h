#pragma once
// ItemScene: the item catalogue, a sub-screen pushed by the status popup and popped by its close button.
// Two tabs: "道具" with the items numbered below 100 (the shop's items) and "公關夜店道具" with those
// above 100 (the hostesses' rewards), each at most nine cells in three rows with the owned counts; a
// hostess reward never obtained (its integer key "item<number>" is 0) is a black silhouette. A tapped
// cell opens a detail popup. The catalogue changes nothing, not even the current-scene id.
//
// Nodes by tag: background 1 (title bar 4, detail overlay 2 with its panel 3).
#include <string>
#include <vector>

#include "Layer.h"

class ItemData;

namespace eng {
class Node;
class Scene;
} // namespace eng

class ItemScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static ItemScene* create();
    ~ItemScene() override;
    bool init() override;

    // Rebuild the background's contents as the first (general items) or the second (hostess items) tab.
    void showItems();
    void showKyabaitems();
    // The detail of the item at that index of the tab's list: tab 1 the general list, any other the hostess list.
    void showItemPopup(int tab, int index);

    // True when the item belongs to the game of the current-scene id: 5 (horse racing) and 101 to 103,
    // 6 (slot machine) and 201 to 203, 7 (lottery) and 301 to 303.
    static bool canUseItem(int itemNo);

    int shownTab() const { return tab; }
    const std::vector<ItemData*>& generalItems() const { return generalList; }
    const std::vector<ItemData*>& kyabaItems() const { return kyabaList; }

    std::string getDescription() const override { return "ItemScene"; }

    static constexpr int kTagBackground = 1;
    static constexpr int kTagDetail = 2;
    static constexpr int kTagDetailPanel = 3;
    static constexpr int kTagTitleBar = 4;
    static constexpr int kCellsShown = 9;

protected:
    ItemScene() = default;

private:
    struct TabLook;
    void showTab(const TabLook& look);
    void closeItemDetail();
    void removeItemDetail();
    void closeItemScene(eng::Node* button);

    std::vector<ItemData*> generalList;   // owned
    std::vector<ItemData*> kyabaList;     // owned
    int tab = 1;
};

#pragma once
// BuyScene: the gold-wing purchase screen, pushed over the current scene by the shortage popup and popped
// by its return button. It offers four store products ("parvotek.wing5", "parvotek.wing10",
// "parvotek.wing30", "parvotek.wing80"); a tap starts the store purchase at once. While it is up the
// current-scene id is 15 (its status bar, without shop and status buttons, plays "home.mp3", which goes
// on playing after the return); the return puts the previous id back.
//
// The store's answer is credited by PurchaseLedger, whichever screen shows: every reported success once,
// also one answered after this screen has gone. The screen is the registered purchase delegate from init
// until it is destroyed, and only hears of the results.
//
// Nodes by tag: background 1, its product menu 2 and return menu 3.
#include <string>

#include "core/InappPurchaseDelegate.h"
#include "Layer.h"

namespace eng {
class Node;
class Scene;
} // namespace eng

class BuyScene : public eng::Layer, public InappPurchaseDelegate {
public:
    static eng::Scene* createScene();
    static BuyScene* create();
    ~BuyScene() override;
    bool init() override;

    // One product row: the bar with the gold-wing icon, "x" and the count (the price is not shown).
    eng::Node* createMenuItem(int count, int price);

    void onSuccess(const char* productId) override;
    void onCancel() override;
    void onPurchaseComplete() override;

    int getPreviousScene() const { return previousScene; }

    std::string getDescription() const override { return "BuyScene"; }

    static constexpr int kTagBackground = 1;
    static constexpr int kTagProducts = 2;
    static constexpr int kTagReturn = 3;

    struct Product {
        const char* id;
        int goldWings;
        int price;
    };
    // The rows, top to bottom.
    static const Product kProducts[4];

protected:
    BuyScene() = default;

private:
    void buyGoldWings(const char* productId);
    void returnFromBuyScene(eng::Node* button);

    int previousScene = 0;
};

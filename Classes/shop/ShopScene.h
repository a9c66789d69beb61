#pragma once
// ShopScene: the item shop, a layer that the status bar's shop button adds over the running screen (at
// the middle of the visible area, z 999). The screen beneath keeps running; the shop takes every touch
// its own buttons do not. While it is open the current-scene id is 9 (so its own status bar starts no
// repayment day, hands out no events, keeps the music and has an idle shop button); closing puts the
// previous id back.
//
// It sells items 1 to 5 for 3 gold wings each (an item without a master record is not offered). A clerk
// talks in a speech balloon: a greeting when the shop opens, then a line at random every 10 s (5 s
// shown, 5 s silent), the thank-you line only after a purchase. A tap on an item opens a confirmation
// with its name, picture, description and price: yes pays and adds one to the stock, or opens the
// gold-wing shortage popup when the wings do not suffice (the confirmation stays open beneath, so that
// yes can be pressed again after buying wings); no closes it. The first tap on yes or no disables both.
//
// Nodes by tag: background 1 (clerk 2, counter front 3, balloon 8 are its children), confirmation
// overlay 4 (its panel 6), status bar 5, shortage popup 7.
#include <string>
#include <vector>

#include "Layer.h"

class ItemData;

namespace eng {
class Scene;
}

class ShopScene : public eng::Layer {
public:
    static ShopScene* create();
    // A scene holding a new shop; nothing in the game shows the shop that way.
    static eng::Scene* createScene();
    ~ShopScene() override;
    bool init() override;

    // Opens the purchase confirmation for one item; nothing happens for an item without a master record.
    void askBuy(int itemNo);
    // Opens the gold-wing shortage popup over the shop.
    void showBuyWing();
    // Shows one line of the clerk in the speech balloon, replacing the one showing.
    void showFukidashi(std::string text);
    // The clerk says a line drawn at random (never the thank-you line).
    void fukidashiTimer(float dt);

    // Pays the price in gold wings and adds one item to the stock, both in one save transaction. False,
    // with nothing stored, when the wings do not suffice, the stock is full or the save cannot be written.
    static bool payForItem(int itemNo, int price);

    // Tells the screen the shop was opened on that the shop has closed, by the current-scene id put
    // back: on the home screen (1) and the horse-race betting screen (5) the host (an ItemHost) shows its
    // items anew; any other id, or a host that shows no items, is told nothing.
    static void tellHost(int sceneId, eng::Node* host);

    int getPreviousScene() const { return previousScene; }
    int getItemPrice() const { return itemPrice; }
    const std::vector<std::string>& getClerkLines() const { return clerkLines; }

    std::string getDescription() const override { return "ShopScene"; }

    static constexpr int kTagBackground = 1;
    static constexpr int kTagClerk = 2;
    static constexpr int kTagFront = 3;
    static constexpr int kTagConfirm = 4;
    static constexpr int kTagHeader = 5;
    static constexpr int kTagPanel = 6;
    static constexpr int kTagShortage = 7;
    static constexpr int kTagBalloon = 8;

    static constexpr int kFirstItem = 1;
    static constexpr int kLastItem = 5;

protected:
    ShopScene() = default;

private:
    eng::Node* makeItemImage(int itemNo, bool pressed) const;
    void askBuyItem(int itemNo);
    void confirmBuyItem(int itemNo);
    void cancelBuyItem();
    void finishBuyItem();
    void removeBuyConfirm();
    void endFukidashi();
    void closeShop();

    int itemPrice = 0;
    std::vector<std::string> clerkLines;
    int previousScene = 0;
    ItemData* shownItem = nullptr;   // the record of the open confirmation; owned
};

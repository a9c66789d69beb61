#pragma once
// UpgradeLayer: the offer to move to a better house, over the repayment result screen (which adds it
// by its centre at z 4, tag 5). A dimmed full-window layer that takes every touch, with a button for
// every house level above the current one, in rows; levels 7 to 10 are locked until 1 to 4 whole debts
// have been repaid. An open level asks for confirmation with the moving fee and the next instalment; yes
// saves the new level and takes the fee from the cash. Moving or closing reports to the result screen
// (HensaiResultScene::upgradeEnd on the parent), which removes the layer. The first showing also plays
// the tutorial step "tutorial21".
//
// Tags: popup overlay 2 (a ModalLayer on the layer), its panel 3, the confirmation's message line 5, the
// popup's menu 6 (yes 1 and no 2, or OK 1). The rows' menus 10, 11, 12 from the top (each level's button
// tagged with its level), the close menu 14 (its button 1).
#include <string>

#include "Layer.h"

class UpgradeLayer : public eng::LayerColor {
public:
    static UpgradeLayer* create();
    bool init() override;
    void update(float delta) override;

    // Whether the clear count unlocks the level: 7 needs 1 cleared debt, 8 needs 2, 9 needs 3, 10 needs 4.
    static bool canUpgrade(int level);
    // The clears a locked level needs (1 for 7, 2 for 8, 3 for 9, 4 otherwise).
    static int clearsNeeded(int level);
    // The moving fee from the current level to the target: free to the next level up, else half the
    // target's instalment. One fee a popup: the one shown is the one checked and charged.
    static int movingFee(int currentLevel, int target);

    void showAskPoup(int level);

    // Lets the next builds fail, as a layer whose initialisation fails would.
    static void setInitFailsForTesting(bool fails);
    void showNotUpgradePopup(int level);

    std::string getDescription() const override { return "UpgradeLayer"; }

    static constexpr int kTagOverlay = 2;
    static constexpr int kTagPanel = 3;
    static constexpr int kTagMessage = 5;
    static constexpr int kTagPopupButtons = 6;
    static constexpr int kTagFirstRow = 10;
    static constexpr int kTagClose = 14;

protected:
    UpgradeLayer() = default;

private:
    void onLevelButton(int level);
    void showTutorial();
    // The popup's overlay (backdrop opacity as given, -1 the default) and its panel, dropping in.
    eng::Node* openPopup(int opacity, float widthFactor, float heightFactor);
    // The panel leaves over the top, then the overlay goes and `then` runs.
    void closePopup(eng::Node* panel, const std::function<void()>& then);
    void report(bool moved);
};

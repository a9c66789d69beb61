#pragma once
// HeaderMenuLayer: the status bar along the top of the main screens (days left in the repayment
// week, the instalment, the debt, the cash, the gold wings, and on request the shop and status
// buttons).
//
// Building a bar is the game's main event point: inside create() it starts the repayment day when
// the week's actions are used up, otherwise hands out the rewards and daily events of eventCheck();
// it sets the screen's background music and registers the back-key listener that opens the exit
// popup. Afterwards it re-reads its numbers every 0.5 s.
//
// Every child is found again by tag: day panel 8 (its label 2), money panel 6 (instalment 3, debt 4,
// cash 5), gold-wing count 9. Overlays are children of the bar too: button blocker and collectors'
// backdrop 7, gold-wing popups 7, hostess message 12, exit popup and share offer 13 (each popup's
// panel is the child tagged 10 of its modal layer). A popup's close button always closes the popup
// that holds it, whatever else carries the same tag.
//
// When bars overlap (the shop's bar over its host's), only the bar that entered the scene last
// answers the back key, so one press opens one exit popup.
#include <functional>
#include <string>

#include "Layer.h"
#include "core/ShareDelegate.h"

namespace eng {
class ActionInterval;
class Node;
} // namespace eng

class HeaderMenuLayer : public eng::LayerColor, private ShareDelegate {
public:
    static HeaderMenuLayer* create();
    // A new bar with its buttons, added to the screen at z with the tag; null (nothing added) when it
    // cannot be built.
    static HeaderMenuLayer* addTo(eng::Node* screen, int z, int tag);
    ~HeaderMenuLayer() override;
    bool init() override;

    // Builds the shop and status buttons; the flag has no effect.
    void setMenu(bool unused);

    void updateStatus(float dt);
    void updateMoney(float dt);
    void updateRemainDay(float dt);
    void updateGoldWing(float dt);
    void updateSyakkin(float dt);
    void changeMoney(float dt);

    // Flashes "+amount" over the money panel.
    void setMoneyEffect(int amount);
    // The exit popup, on the bar's scene above everything else (tag 13).
    void showConfirmExit();
    // The press effect of the bar's buttons (the bounce played twice, 0.6 s); a new action each call.
    static eng::ActionInterval* createScaleAction();

    // ---- events and rewards ----
    void eventCheck();
    void checkLime();
    void showLimeMessage(int girlNo);
    void showGoldWingMessage(std::string title, int count);
    void showConfirmShare(int carriedOver);
    void shareOK() override;
    void shareCancel() override;

    void onEnter() override;
    void onExit() override;

    std::string getDescription() const override { return "HeaderMenuLayer"; }

    int getCurrentSceneField() const { return currentScene; }
    int getNo1GirlNo() const { return no1GirlNo; }
    int getRandomGirlNo() const { return randomGirlNo; }

    // Adds a credit to a stored amount without passing the 32-bit limit.
    static int addCapped(int stored, long long credit);

protected:
    HeaderMenuLayer() = default;

private:
    void startCollectors();
    void onBackKey();
    void onShopButton(eng::Node* item);
    void onStatusButton(eng::Node* item);
    void blockAndOpen(eng::Node* item, int openWhat);
    bool hasChild(const eng::Node* child) const;
    // Slides a popup panel up out of the screen, then removes its modal layer (when it still hangs on the
    // bar or the scene); done(wasThere) runs after the removal.
    void slideOutAndRemove(eng::Node* panel, const std::function<void(bool wasThere)>& done);

    int currentScene = 0;
    int shownMoney = 0;
    int shownDebt = 0;
    int no1GirlNo = 0;
    int randomGirlNo = 0;
    int shownRemainDays = 0;
};

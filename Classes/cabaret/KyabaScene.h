#pragma once
// KyabaScene: the cabaret entrance with the three clubs' signboards, which turns into a club's hostess
// list, with her profile popup and the designation that leads to the hostess floor.
//
// It stores no current-scene id of its own: the navigation bar stores it before building the screen.
// The screen keeps no state between taps; later steps find their nodes again by tag:
//   screen layer: background 1, status bar 6, navigation bar 7, the invisible blocker of an acting button 3,
//   popup overlay 9 with its panel 4, whose buttons are in menu 5: refusal close 1; profile designate 1 and
//   close 2. The popups lie over both bars (z 10), so that no bar hides their buttons or takes their taps;
//   background: title bar 5 (its label 1), signboard menu 2 (items tagged with the club number), the
//   list's upper and lower hostess menus 20 and 21 (items tagged with the hostess number), ranking menu 22
//   and back menu 23 (item 1 each, the back button drawn over the title bar).
//
// Club n opens at the house level minimumLevel(n): 3, 6 and 8. A locked club's list is built under the
// refusal popup, and its hostesses answer with the refusal instead of a profile.
#include <functional>
#include <string>

#include "Layer.h"

namespace eng {
class Node;
class Scene;
} // namespace eng

class KyabaScene : public eng::Layer {
public:
    enum Tag {
        kTagBackground = 1,
        kTagBlocker = 3,
        kTagHeader = 6,
        kTagFooter = 7,
        kTagPopup = 9,
        // on the popup overlay, and on its panel
        kTagPanel = 4,
        kTagPopupMenu = 5,
        // on the background
        kTagSignboards = 2,
        kTagTitleBar = 5,
        kTagTitleLabel = 1,
        kTagUpperGirls = 20,
        kTagLowerGirls = 21,
        kTagRankingMenu = 22,
        kTagBackMenu = 23,
    };

    static eng::Scene* createScene();
    static KyabaScene* create();
    ~KyabaScene() override = default;
    bool init() override;

    // The refusal popup of a locked club (1 to 3).
    void showNotEnterAndClose(int club);
    // The club's hostess list in place of what the background shows.
    void showList(int club);
    // Her profile popup, or the refusal popup when her club is locked.
    void showProfile(int kyabaNo);

    // The lowest house level that opens the club (0 for a number that is no club).
    static int minimumLevel(int club);
    // Whether the player's house level, read now, opens the club.
    static bool isClubOpen(int club);
    // "金絲雀", "夜鶯", "SWAN"; "" for another number.
    static const char* clubName(int club);
    // The refusal text of the club.
    static std::string refusalText(int club);

    std::string getDescription() const override { return "KyabaScene"; }

protected:
    KyabaScene() = default;

private:
    eng::Node* background() const;
    void addTitleBar(eng::Node* bg, const std::string& title);
    void showTutorialWindow(eng::Node* bg, const char* key);
    void openClubList(eng::Node* item, int club);
    void openHostessProfile(eng::Node* item, int kyabaNo);
    void openKyabaRanking(eng::Node* item, int club);
    void returnToEntrance(eng::Node* item);
    // Blocks taps with an invisible layer while the item bounces, then removes it and runs done.
    void blockAndBounce(eng::Node* item, const std::function<void()>& done);
    // A popup overlay over the bars with its panel dropping in.
    eng::Node* openPopup(float widthScale, float heightScale, int panelZ);
    void closePopup(bool thenFloor);
};

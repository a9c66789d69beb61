#pragma once
// KeibaScene: the horse-race betting screen. Two views share one background picture (the screen's
// child tagged 1): the race choice (three races, 2 and 3 closed until enough debts are paid off, an
// entry pass opens a closed race once) and the line-up view (the eight runners of the race in a
// carousel of cards, the ticket count, the total and the buy button). The purchase charges the
// tickets, counts an outing and hands race, post number, count and runners to the race screen.
//
// Line-ups are drawn once per race and stored until tickets for that race are bought. A stored
// line-up that is not exactly eight known horses is dropped and drawn anew; a race whose master data
// has fewer than eight horses is not opened (the player is told so).
//
// The implementation is split by concern: KeibaScene.cpp (building, the shared pieces and the race
// choice), KeibaSceneLineUp.cpp (the line-up view, its input and the carousel) and
// KeibaScenePurchase.cpp (the ticket count, the confirmation and the purchase); KeibaSceneInternal.h
// holds what they share.
#include <functional>
#include <string>
#include <vector>

#include "EditBox.h"
#include "Layer.h"
#include "kit/ItemHost.h"

class HorseData;

namespace eng {
class Label;
class Node;
class Scene;
class Sprite;
} // namespace eng

class KeibaScene : public eng::LayerColor, public eng::EditBoxDelegate, public ItemHost {
public:
    // Tags on the screen.
    static constexpr int kTagBackground = 1;
    static constexpr int kTagHeader = 12;
    static constexpr int kTagFooter = 13;
    static constexpr int kTagBlocker = 10;   // press-bounce blocker, preparing popup, purchase confirmation
    // Tags on the background.
    static constexpr int kTagTitleBar = 2;
    static constexpr int kTagTitle = 3;      // on the title bar
    static constexpr int kTagTicketField = 6;
    static constexpr int kTagCountLabel = 7;
    static constexpr int kTagTotalLabel = 8;
    static constexpr int kTagPopup = 10;     // locked-race, ticket-count, not-enough-cash popups
    static constexpr int kTagPanel = 9;      // a popup's panel
    static constexpr int kTagLock = 14;      // on a closed race's button pictures
    static constexpr int kTagRaceMenu1 = 16; // race 2: 17, race 3: 18
    static constexpr int kTagRaceButton = 1; // the item in a race menu
    static constexpr int kTagPointer = 19;
    static constexpr int kTagBuyMenu = 29;
    static constexpr int kTagCard0 = 30001;  // the five carousel cards: 30001 .. 30005
    // Tags in the popups' panels.
    static constexpr int kTagEditBox = 5;
    static constexpr int kTagErrorLine = 11;
    static constexpr int kTagOddsLine = 20;
    static constexpr int kTagHint = 21;
    static constexpr int kTagItemBox = 23;
    static constexpr int kTagItemMenu = 24;
    static constexpr int kTagItemButton4 = 25;   // items 101, 102, 103: 26, 27, 28

    // The most tickets of one purchase, and the count the tutorial race asks for.
    static constexpr int kMaxTickets = 100;
    static constexpr int kTutorialTickets = 100;

    static eng::Scene* createScene();
    static KeibaScene* create();
    ~KeibaScene() override;
    void update(float delta) override;
    bool init() override;

    // Edit-box delegate: typing changes nothing on the screen; only the OK button applies a count.
    void editBoxEditingDidBegin(eng::EditBox* box) override;
    void editBoxEditingDidEnd(eng::EditBox* box) override;
    void editBoxTextChanged(eng::EditBox* box, const std::string& text) override;
    void editBoxReturn(eng::EditBox* box) override;

    // ---- race choice ----
    void showRaceSelectView();
    void showDoNotEnterAndClose(int race);
    // Opens the race: the race buttons' check of the clear count, without the press bounce.
    void openRace(int race);

    // ---- line-up view ----
    // Builds the line-up view for raceNo. False, and the race choice stays, when the race has no
    // eight runners to show (the player is told so).
    bool showSelectView();
    // The shop's close hook (current-scene id 5): the view is rebuilt when item 4 was armed or
    // disarmed meanwhile; the tutorial pointer goes in every case. Only in the line-up view.
    void itemUseUpdate();
    void itemUseChanged() override { itemUseUpdate(); }
    void checkTicketPurchase();

    // ---- carousel ----
    eng::Sprite* createSelectHorse(int post);
    bool isSelectHorseMove() const;
    void selectHorseMoveLeft();
    void selectHorseMoveRight();
    void showTitle(bool show);

    // ---- ticket count and purchase ----
    void showSheetInput();
    void applyTicketCountInput();
    void cancelTicketCountInput();
    void showBuyConfirm();
    void toggleRaceItem(int item);
    void purchaseTickets();
    void cancelBuyConfirm();
    void showCannotBuy();

    // The rules of the count typed into the ticket popup: "" when accepted (count holds it),
    // else the message to show. The tutorial race's "exactly 100" rule is not part of it.
    static std::string ticketCountError(const std::string& typed, int maxCount, int& count, std::string& shown);
    // A post number brought back into 1..8 (0 is 8, 9 is 1).
    static int wrapPost(int post);
    // Whether a carousel place (0 to 4) lies beyond the screen's edges.
    static bool isOutsidePlace(int place);

    // ---- state, for the hooks and tests ----
    int getTicketPrice() const { return ticketPrice; }
    int getViewMode() const { return viewMode; }
    int getRaceNo() const { return raceNo; }
    int getMaxTicketCount() const { return maxTicketCount; }
    int getSelectedWaku() const { return selectedWaku; }
    int getTicketCount() const { return ticketCount; }
    int getFavouriteIndex() const { return favouriteIndex; }
    bool isTicketInputEnabled() const { return ticketInputEnabled; }
    bool isBuyEnabled() const { return buyEnabled; }
    bool isCarouselEnabled() const { return carouselEnabled; }
    const std::vector<HorseData*>& getLineUp() const { return lineUp; }
    int getShownItemNo() const { return shownItemNo; }

    std::string getDescription() const override { return "KeibaScene"; }

protected:
    KeibaScene() = default;

private:
    eng::Node* background() const;
    void releaseLineUp();
    // Fills lineUp for raceNo (stored, or drawn and stored). False when the race cannot field eight.
    bool loadLineUp(bool& drawn);
    bool loadStoredLineUp();
    bool drawLineUp();
    void showPreparingPopup();
    void showNotice(const std::string& text, const std::function<void()>& closed);
    void showLineUpTutorial(float delay, eng::Node* frame);
    void startTutorialFive();
    void startTutorialSix();
    void addBlinkingPointer(eng::Node* parent, eng::Sprite* pointer, int z);
    void slideInTutorial(eng::Node* parent, const std::string& key, int z, float delay);
    void onRaceButton(eng::Node* button, int race);
    void onBettingReturnButton(eng::Node* button);
    void onLineUpReturnButton(eng::Node* button);
    void onEntryPassButton(eng::Ref* sender, int race);
    void enterRaceWithPass(int race);
    void onDoNotEnterClose();
    void closePopupOn(eng::Node* parent, const std::function<void()>& done);
    void onKeibaTouchEnded(const eng::Vec2& world);
    void onKeibaSwipe(int direction);
    void closeTicketCountPopup();
    void startRace();
    void showOdds(int item);
    void turnCarousel(int direction);
    void checkTutorialFive();
    HorseData* selectedHorse() const;

    int ticketPrice = 0;
    int viewMode = 0;
    int raceNo = 0;
    int maxTicketCount = 0;
    int selectedWaku = 0;
    int ticketCount = 0;
    int favouriteIndex = -1;
    bool ticketInputEnabled = false;
    bool buyEnabled = false;
    bool carouselEnabled = false;
    std::vector<HorseData*> lineUp;   // one reference on each
    int shownItemNo = 0;
};

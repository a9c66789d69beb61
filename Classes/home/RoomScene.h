#pragma once
// RoomScene: the home screen, the hub of the game. The family's room at the current house level (the
// father, the wife and the child), the status bar, the navigation bar and the item bar.
//
// On an ordinary day it shows the next pending tutorial step, or else runs the timers that bring
// visitors to the door, let the wife talk and watch for the end of her forced labour. On the repayment
// day (the status bar's collectors' sequence sets the settings flag "isHensai" before it builds a new
// home screen) the collector comes in 0.75 s after the build, speaks on the first tap, and the next tap
// opens one of the three repayment dialogs: the amount dialog (cash covers the instalment and the debt
// is larger), the whole-debt dialog (the instalment is the whole remaining debt) or the shortage dialog
// (not enough cash: borrow it by watching a video, pay with a gold wing or give up). Paying or giving up records the outcome and
// opens the repayment result screen.
//
// A home screen is never reused: every way home builds a new one (createScene), also after a visit and
// after the end of forced labour. Room art is chosen by the house level; a level outside 1 to 10 takes
// the art of level 5. Once a payment or a give-up has been accepted an invisible blocker lies over the
// whole screen, bars included, until the scene changes.
//
// The implementation is split by concern: RoomScene.cpp (building the room, the end of forced labour,
// the room popups, the touch and the talk), RoomSceneVisitors.cpp, RoomSceneRepayment.cpp (the repayment
// day) and RoomSceneBorrowing.cpp (the helpers and the borrow video); RoomSceneInternal.h holds what they
// share.
#include <functional>
#include <string>
#include <vector>

#include "EditBox.h"
#include "Geometry.h"
#include "Layer.h"
#include "core/AdMovieDelegate.h"
#include "kit/ItemHost.h"

namespace eng {
class Event;
class Menu;
class MenuItem;
class Node;
class Scale9Sprite;
class Scene;
class Touch;
} // namespace eng

// Where the room's tap handling stands (the numbers are fixed).
enum class RoomState {
    Idle = 0,                // ordinary day, no visitor being handled
    CollectorsWaiting = 1,   // repayment day, collectors present: a tap opens the repayment decision
    RepaymentDialog = 7,     // a repayment dialog is open: taps on the room do nothing
    VisitorDone = 13,        // the visit is resolved: a tap sends the visitor away
    VisitorLeaving = 14,     // the screen is being rebuilt after a visit
    VisitorResult = 15,      // the visitor has spoken: a tap shows the money result
};

class RoomScene : public eng::Layer, public AdMovieDelegate, public eng::EditBoxDelegate, public ItemHost {
public:
    // Node tags. Children of the layer: background 1, navigation bar 13, gold-wing offer 18, item bar 22,
    // status bar 23, blocker 30. Children of the background: father 2, wife 3, child 4, collector 7,
    // balloon 8, popup overlay 9 (its panel 10), door-button menu 11, visitor 12, door pointer 19.
    // Inside the dialogs: error label 15 and edit box 16 (amount dialog panel), the collector's balloon
    // 21 (shortage dialog overlay); on a popup's or dialog's panel its menu 25 (ButtonTag inside), on the
    // borrowing grid's panel the helpers' menu 26 (a helper's button tagged with the helper's number).
    enum Tag {
        kTagBackground = 1,
        kTagFather = 2,
        kTagWife = 3,
        kTagChild = 4,
        kTagCollector = 7,
        kTagBalloon = 8,
        kTagPopup = 9,
        kTagPanel = 10,
        kTagDoorMenu = 11,
        kTagVisitor = 12,
        kTagFooter = 13,
        kTagError = 15,
        kTagEditBox = 16,
        kTagGoldWingAsk = 18,
        kTagDoorPointer = 19,
        kTagCollectorBalloon = 21,
        kTagItemBar = 22,
        kTagHeader = 23,
        kTagButtons = 25,
        kTagHelperGrid = 26,
        kTagBlocker = 30,
    };
    // The buttons in a popup's or dialog's menu (tag kTagButtons on its panel): the one button of a
    // message popup or a pay dialog, the grid's back button; the shortage dialog's three.
    enum ButtonTag { kTagOk = 1, kTagBorrow = 1, kTagGoldWing = 2, kTagGiveUp = 3 };
    // The action tag of the 60 s guard over a borrow video (an action of the screen).
    static constexpr int kActionVideoGuard = 24;

    static eng::Scene* createScene();
    static RoomScene* create();
    ~RoomScene() override;
    void update(float delta) override;
    bool init() override;

    // The amount dialog's edit box reports here; nothing is done with it.
    void editBoxEditingDidBegin(eng::EditBox*) override {}
    void editBoxEditingDidEnd(eng::EditBox*) override {}
    void editBoxTextChanged(eng::EditBox*, const std::string&) override {}
    void editBoxReturn(eng::EditBox*) override {}

    // The shop closed over the home screen: the item bar is filled again and put under the status bar.
    void updateItem();
    void itemUseChanged() override { updateItem(); }

    // ---- timers (the elapsed time is not used) ----
    void checkWifeForceWork(float dt);
    void startHensaiScene(float dt);
    void visitorTimer(float dt);
    void wifeTalkTimer(float dt);
    // The borrow video's poll (every 0.5 s while it runs) and the verdict 0.2 s after its reward.
    void checkAdMovie(float dt);
    void completeAdMovieAfter(float dt);

    // ---- borrowing the instalment by watching a video ----
    // The video ended with its reward / without it (asked by the poll and the 60 s guard).
    void completeAdMovie() override;
    void cancelAdMovie() override;
    // The six helpers the player may ask, one video each; one of them really lends.
    void showHelpConfirm();
    void startAdMovie();
    // A message whose OK leads back to the shortage dialog.
    void showFailPopupToNG_Confirm(const std::string& text);

    // ---- talk ----
    // Shows the next queued line (the collector's before the visitor's); true when one was shown.
    bool checkTalkQue();
    // The text in a balloon at the character with that speaker tag (3 wife, 7 collector, 12 visitor).
    void showFukidashi(const std::string& text, int speakerTag);
    void delFukidashi();

    // ---- the repayment day ----
    void showHensaiOK_Confirm();
    void showAllHensaiComfirm();
    void showHensaiNG_Confirm();
    // Records the repayment of amountDue (1 cash, 2 borrowed, 3 gold wing) and opens the result screen.
    // False, with nothing changed, when the save could not be written.
    bool hensaiSuccess(int kind);
    // The reload after a visit: a new home screen 0.25 s later, through a black fade of 1 s.
    void goHome();
    static std::string getHelperName(int number);

    // ---- popups ----
    // A message popup with an OK button, which removes it and shows the next queued line.
    void showMessagePopup(const std::string& text, const eng::Color3B& color);
    // The gold-wing purchase offer over the screen.
    void showBuyWing();

    // The typed amount of the amount dialog checked in order: "" when accepted (with the amount read
    // into *amount), else the error to show.
    static std::string checkTypedAmount(const std::string& typed, int amountDue, int cash, int* amount);
    // A visitor's cash change for a rate in percent: a gift counts against the month's instalment, a loss
    // against the cash; single precision, truncated toward zero, held within +-2,147,483,647.
    static int visitorCashChange(float rate, int cash, int instalment);
    // The art level of a house level: 1 to 10 as they are, any other level 5.
    static int artLevel(int level);

    // ---- state, for the screens' tests ----
    RoomState getRoomState() const { return roomState; }
    int getAmountDue() const { return amountDue; }
    bool isRepaymentDayMode() const { return isRepaymentDay; }
    bool isHensaiMode() const { return isRepaymentDay; }
    bool isVisitorHere() const { return isVisitorPresent; }
    bool isWatchingBorrowVideo() const { return isWatchingAdMovie; }
    int getChosenHelper() const { return chosenHelper; }
    const std::vector<int>& getAskedHelpers() const { return askedHelpers; }
    int getVisitorMoneyChange() const { return visitorMoneyChange; }
    int getValidHelper() const { return validHelper; }
    int getBorrowTriesLeft() const { return borrowTriesLeft; }
    const std::vector<std::string>& getCollectorLines() const { return collectorLines; }
    const std::vector<std::string>& getVisitorLines() const { return visitorLines; }

    std::string getDescription() const override { return "RoomScene"; }

protected:
    RoomScene() = default;

private:
    void buildRoom(int level, const eng::Size& visible);
    void animateFamily(int level, eng::Node* background);
    bool showTutorial(eng::Node* background, const eng::Size& visible);
    void showCatOrnament(eng::Node* background, int level);
    void showForceWorkEnd();
    void onRoomTouchEnded(eng::Touch* touch, eng::Event* event);
    void onVisitorButton();
    void onPayTypedAmount(eng::Node* button);
    void onGiveUp(eng::Menu* buttons);
    void chooseHelper(eng::MenuItem* button, int helper);
    void adMovieTimeout();
    // A message popup in a colour; its OK slides it out, then afterOut runs with its overlay.
    void showOkPopup(const std::string& text, const eng::Color3B& color,
                     const std::function<void(eng::Node* overlay)>& afterOut);
    // A room popup: an overlay over the whole window (on the background, tag 9, z 17; backdrop opacity
    // as given, the default for -1) holding the panel "popup.png" stretched by the factors (tag 10, z as
    // given), placed above the window for its drop. Null, with nothing added, without the background
    // or the panel's picture.
    eng::Scale9Sprite* openPopup(int opacity, float widthFactor, float heightFactor, int panelZ);
    // An OK button 30 above the panel's bottom: the first tap slides the panel out, then afterOut runs
    // with the panel's overlay.
    void addOkButton(eng::Node* panel, const std::function<void(eng::Node* overlay)>& afterOut);
    // Nothing on the screen takes a touch any more (the outcome has been accepted).
    void blockScreen();
    eng::Node* background() const;

    int amountDue = 0;
    RoomState roomState = RoomState::Idle;
    int validHelper = 0;
    int borrowTriesLeft = 0;
    int chosenHelper = 0;
    int visitorMoneyChange = 0;
    // The current visitor's cash change could not be stored: the money popup says so instead.
    bool visitorCashUnsaved = false;
    std::string visitorAnswer;
    std::vector<int> helperNumbers;
    std::vector<int> askedHelpers;
    bool isRepaymentDay = false;
    bool isVisitorPresent = false;
    bool isWatchingAdMovie = false;
    std::vector<std::string> collectorLines;
    std::vector<std::string> visitorLines;
};

#pragma once
// KujiScene: the lottery kiosk. A clerk's picture (the background, tag 1) carries one of three
// panels: the top menu (number tickets, scratch cards), the ticket panel or the scratch panel, and
// the clerk's balloon. The kiosk also holds the status bar (tag 20), the navigation bar (tag 21), the
// return button and, while one is open, a popup's overlay (tag 16). Buying here is no action.
//
// Ticket panel: random tickets (1 to 10 a purchase) or a sequential set of ten, 100 each, at most 10
// tickets a day; the count sheet (tapping the count box) and the purchase confirmation are popups whose
// first button press disables all of their buttons. The panel's history button pushes the purchase
// history.
#include <functional>
#include <string>

#include "EditBox.h"
#include "Layer.h"
#include "kit/AdMovieWatch.h"

namespace eng {
class Node;
class Scene;
class Touch;
} // namespace eng

class KujiScene : public eng::LayerColor, public eng::EditBoxDelegate {
public:
    static eng::Scene* createScene();
    static KujiScene* create();
    ~KujiScene() override;
    bool init() override;
    void onExit() override;

    void editBoxEditingDidBegin(eng::EditBox*) override {}
    void editBoxEditingDidEnd(eng::EditBox*) override {}
    void editBoxTextChanged(eng::EditBox*, const std::string&) override {}
    void editBoxReturn(eng::EditBox*) override {}

    void createTopMenu();
    void showFukidashi(const std::string& text);

    // Ticket panel.
    void createKujiMenu();
    void createKujiTypeMenu();
    void showKujiSheetInput();
    void showKujiBuyConfirm();

    // Scratch panel.
    void createScratchMenu();
    void showScratchSheetInput();
    void showScratchBuyConfirm();
    void showScratch();
    void completeAdMovie();
    void cancelAdMovie();

    int getKujiType() const { return m_kuji_type; }
    int getKujiNum() const { return m_kuji_num; }
    int getScratchNum() const { return m_scratch_num; }
    int getMenuMode() const { return m_menu_mode; }
    bool isAdMovieWait() const { return adMovieWatch.isWaiting(); }

    std::string getDescription() const override { return "KujiScene"; }

    // Children of the kiosk.
    static constexpr int kTagBackground = 1;
    static constexpr int kTagOverlay = 16;
    static constexpr int kTagHeader = 20;
    static constexpr int kTagFooter = 21;
    static constexpr int kTagReturnMenu = 24;
    // Children of the background.
    static constexpr int kTagCountLabel = 9;
    static constexpr int kTagTotalLabel = 10;
    static constexpr int kTagBalloon = 11;
    static constexpr int kTagBalloonLabel = 12;   // child of the balloon
    static constexpr int kTagKindMenu = 13;
    static constexpr int kTagKujiCountBox = 14;
    static constexpr int kTagScratchCountBox = 15;
    static constexpr int kTagSheetOverlay = 16;
    static constexpr int kTagTodayLabel = 22;
    static constexpr int kTagTopMenu = 30;
    static constexpr int kTagBuyMenu = 31;
    static constexpr int kTagHistoryMenu = 32;
    static constexpr int kTagTutorial = 33;
    static constexpr int kTagFreeMenu = 34;
    static constexpr int kTagFreeLabel = 35;
    // Popups: the overlay's panel 17, on the panel the error label 18 and edit box 19 (count sheet)
    // and the button row 20.
    static constexpr int kTagPanel = 17;
    static constexpr int kTagErrorLabel = 18;
    static constexpr int kTagEditBox = 19;
    static constexpr int kTagPopupButtons = 20;
    // Items of the menus: first 1, second 2.
    static constexpr int kTagFirstItem = 1;
    static constexpr int kTagSecondItem = 2;
    // The 60 s guard of the free-card video.
    static constexpr int kTagAdMovieGuard = 23;

protected:
    KujiScene() = default;

private:
    enum class Member { Kuji, Scratch };
    // m_menu_mode: the panel on the background.
    static constexpr int kModeTop = 0;
    static constexpr int kModeTicket = 1;
    static constexpr int kModeScratch = 2;

    eng::Node* background() const;
    eng::Vec2 toBackground(const eng::Vec2& visiblePoint) const;
    // 5 points below the return button's bottom, in world points (what hangs below it keeps under it).
    float belowReturnButton() const;
    void onKujiReturn(eng::Node* button);
    void onKujiTouchEnded(eng::Touch* touch);
    void selectKind(int kind);
    void showSheetInput(Member member);
    void applyCountInput(Member member);
    void closeSheet();
    void checkKujiPurchase();
    void showBuyConfirm(Member member);
    void closeConfirm(const std::function<void()>& after);
    bool showBuying();
    void purchaseKuji();
    void setTotal(int count);
    void keepPanelAboveFooter();
    void openHistory(eng::Node* button);
    // Scratch panel.
    void checkScratchPurchase();
    void purchaseScratch();
    void startScratchAdMovie();
    void showScratchCard();
    void showAdMovieFailure();

    int m_kuji_type = 2;
    int m_kuji_num = 1;
    int m_scratch_num = 1;
    int m_menu_mode = 0;
    float m_panel_lift = 0;   // how far the open panel was lifted above its place (keepPanelAboveFooter)
    AdMovieWatch adMovieWatch{"checkAdMovie", kTagAdMovieGuard};
};

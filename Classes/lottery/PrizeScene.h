#pragma once
// PrizeScene: the draw of the number lottery. One visit draws the oldest past day whose tickets still
// wait: four wheels fix the winning number digit by digit, ones first, each stopped by the player; then
// the day is settled (grading, statuses and payout in one save transaction) and the result board
// slides in, from which the player goes back to the casino hub.
//
// Before the first wheel the best owned draw item (303, 302, 301) is offered; a used item favours one
// of the day's tickets on the first one, two or three wheels, which arrive disguised behind a plain
// wheel. A draw interrupted after its first stop ("start_roulette" 1) is settled at once after a
// warning, with digits drawn afresh. With no day waiting, createScene gives the casino hub instead.
#include <functional>
#include <string>
#include <vector>

#include "Layer.h"

namespace eng {
class Node;
class Scene;
class Sprite;
} // namespace eng

class PrizeScene : public eng::LayerColor {
public:
    static eng::Scene* createScene();
    // Null when no day waits for its draw (or the layer cannot be built).
    static PrizeScene* create();
    ~PrizeScene() override;
    bool init() override;

    void showNextRoulette();
    void startRoulette();
    void rotateRoulette();
    void stopRoulette();
    void showWarning(const std::string& text);
    void showConfirmItemUse();
    void setDummyRoulette();
    void slidePrizeScene();
    eng::LayerColor* createPrizeLayer();
    void checkPrize();

    int getKujiDate() const { return m_kuji_date; }
    int getUseItemNo() const { return m_use_item_no; }
    int getPrizeNo() const { return m_prize_no; }
    int getTargetKujiNo() const { return m_target_kuji_no; }
    const std::vector<int>& getKujiList() const { return m_kuji_list; }
    const std::vector<int>& getPrizeCount() const { return m_prize_count; }
    int getPrizeDigit(int index) const { return m_prize_digit[index]; }
    int getRouletteValue(int slot) const { return m_roulette_value[slot]; }
    int getDigitIndex() const { return m_digit_index; }
    int getRouletteCounter() const { return m_roulette_counter; }
    bool isStop() const { return m_is_stop; }

    std::string getDescription() const override { return "PrizeScene"; }

    // Children of the screen.
    static constexpr int kTagDrawLayer = 2;
    static constexpr int kTagBoard = 3;
    static constexpr int kTagOverlay = 13;   // warning or item offer; its panel 17, the panel's buttons 20
    static constexpr int kTagHeader = 20;
    static constexpr int kTagFooter = 21;
    // Children of the draw layer and of its background.
    static constexpr int kTagBackground = 1;
    static constexpr int kTagHostLeft = 10;
    static constexpr int kTagHostRight = 11;
    static constexpr int kTagPlate = 30;        // plates 30 .. 33, thousands first; each plate's label 1
    static constexpr int kTagStopMenu = 40;     // its item 1
    static constexpr int kTagTicketPanel = 41;  // ticket i is the label 100 + i
    static constexpr int kTagFrame = 50;        // the wheel frame: wheel 1, pointer 2, caption 3, dummy 4
    static constexpr int kTagWheel = 1;
    static constexpr int kTagDummy = 4;
    static constexpr int kTagSlotLabel = 100;   // slot i is the label 100 + i on its wheel
    static constexpr int kTagSurprise = 12;     // a host's exclamation
    // Children of the result board.
    static constexpr int kTagBoardDate = 40;
    static constexpr int kTagTierLabel = 50;    // 51 .. 54
    static constexpr int kTagTierDigits = 55;   // 56 .. 59
    static constexpr int kTagTierCount = 60;    // 61 .. 64
    static constexpr int kTagTierNote = 65;     // 67 .. 69 (tiers 2 to 4)
    static constexpr int kTagBoardTotal = 70;
    static constexpr int kTagBoardPanel = 71;   // ticket i is the label 100 + i
    static constexpr int kTagBoardReturn = 80;  // its item 1
    static constexpr int kTagPanel = 17;
    static constexpr int kTagPopupButtons = 20;

protected:
    PrizeScene() = default;

private:
    eng::Node* drawBackground() const;
    eng::Sprite* wheel() const;
    void rigWheel();
    void swapDummyRoulette();
    void tick();
    void markTickets();
    void useLotteryItem(int item);
    void declineLotteryItem();
    void closePopup(const std::function<void()>& after);
    void surprise(int hostTag, const char* surprised, const char* normal, bool left);
    void onBoardReturn(eng::Node* button);

    int m_kuji_date = 0;
    int m_use_item_no = 0;
    int m_prize_no = 0;
    int m_target_kuji_no = 0;
    std::vector<int> m_kuji_list;
    std::vector<int> m_prize_count;
    int m_prize_digit[4] = {0, 0, 0, 0};
    int m_roulette_value[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    int m_digit_index = 3;
    bool m_is_stop = false;
    int m_roulette_counter = 0;
    std::vector<int> m_best;   // each ticket's best tier (999 none), from checkPrize
};

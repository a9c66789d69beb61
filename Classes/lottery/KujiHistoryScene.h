#pragma once
// KujiHistoryScene: the record of number-ticket purchases, pushed over the kiosk and popped by its
// back button. Three views on one background (tag 1): the months with purchases, the days of one
// month, and one day's result (count and prize text). Texts are Japanese. Reads only.
//
// Tags: background 1, input blocker 2 (of the layer); view title 4, list scroll view 6 and the back
// button's menu 7 (of the background); each list row bears its month (yyyymm) or day (yyyymmdd).
// A row is hit only inside the scroll view's visible window.
#include <string>
#include <vector>

#include "Layer.h"

namespace eng {
class Scene;
class Sprite;
class Touch;
} // namespace eng

class KujiHistoryScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static KujiHistoryScene* create();
    bool init() override;

    void showMonthList();
    void showDayList(int month);
    void showKujiList(int day);
    eng::Sprite* createMenuItem(const std::string& text, int tag);

    bool onHistoryTouchBegan(eng::Touch* touch);
    void onHistoryTouchEnded(eng::Touch* touch);

    // The day result's text and its colour (red for wins, grey for no win, blue while tickets wait).
    struct Result {
        std::string text;
        int kind = 0;   // 1 won, 2 nothing won, 3 waiting
    };
    static Result resultText(const std::vector<int>& statuses);

    const std::vector<int>& getMonthNumbers() const { return monthNumbers; }
    const std::vector<int>& getDayNumbers() const { return dayNumbers; }

    std::string getDescription() const override { return "KujiHistoryScene"; }

    static constexpr int kTagBackground = 1;
    static constexpr int kTagBlocker = 2;
    static constexpr int kTagTitle = 4;
    static constexpr int kTagScroll = 6;
    static constexpr int kTagBackMenu = 7;
    static constexpr int kTagCount = 8;
    static constexpr int kTagResult = 9;

protected:
    KujiHistoryScene() = default;

private:
    bool beginView(const std::string& title);
    void addList(const std::vector<int>& numbers);
    void addBackButton(int view, int argument);

    std::vector<int> monthNumbers;
    std::vector<int> dayNumbers;
};

#pragma once
// ScratchCardLayer: the daily free scratch card that the status bar opens once a day. Six covered cells
// (built with ScratchCardParts: card picture 1, cells 1000 to 1005, scratches-left label 2, popup 3 with
// its panel 4 and OK menu 5); every cell starts as a winner, and when the first cell is counted three of
// the other five turn into losers. Each winning cell of the three scratched earns one gold wing. The day
// is stored under "last_scratch_day" at the first counted cell; built on a day already stored, the card
// shows the already-scratched popup instead. The OK of either popup opens the home screen.
#include <string>
#include <vector>

#include "lottery/ScratchCardBase.h"

class ScratchCardLayer : public ScratchCardBase {
public:
    static ScratchCardLayer* create();
    ~ScratchCardLayer() override;
    bool init() override;

    void showResult();
    void showNextDay();

    int getWins() const { return wins; }

    std::string getDescription() const override { return "ScratchCardLayer"; }

    static constexpr int kTagTutorial = 7;

protected:
    ScratchCardLayer() = default;

private:
    void onMoved();
    void rigOthers();
    float addWings(eng::Node* panel);   // returns the picture's top
    void goHome();

    int wins = 0;
};

#pragma once
// KujiScratchCardLayer: one paid scratch card over the lottery kiosk. Six covered cells on the card
// picture (tag 1), 2 rows of 3 (tags 1000 to 1005); the player scratches any three, the others lock.
// Three equal marks pay 100 to 500000 yuan at once (held at the largest cash). The card leaves the
// stock at its first counted cell; after the result's OK it slides out to the left and, while the stock
// is above 0, the next card slides in. A dark veil over the whole window that takes every touch.
//
// Tags: card picture 1, scratches-left label 2, result popup 3 (its panel 4, the panel's OK menu 5).
#include <string>
#include <vector>

#include "lottery/ScratchCardBase.h"

namespace eng {
class Touch;
}

class KujiScratchCardLayer : public ScratchCardBase {
public:
    static KujiScratchCardLayer* create();
    ~KujiScratchCardLayer() override;
    bool init() override;

    void showResult();

    // The mark of a draw d from 1 to 100: 77 gives 1, a multiple of 10 2, of 4 3, an even d 4, else 5.
    static int markFor(int d);
    // The prize (yuan) and text of three equal marks.
    static int prizeFor(int mark);
    static std::string resultTextFor(int mark);


    std::string getDescription() const override { return "KujiScratchCardLayer"; }

    static constexpr int kTagStock = 6;

protected:
    KujiScratchCardLayer() = default;

private:
    void onScratchMoved();
    void onScratchEnded();
    void showNextScratchCard();

};

#pragma once
// ScratchCardBase: what the paid scratch card and the daily free card hold alike: the tags of their
// parts (built with ScratchCardParts), the cells of the card in creation order, the cells counted as
// scratched (at most three) and whether the result has been shown; the result popup is opened once.
#include <vector>

#include "Layer.h"
#include "lottery/ScratchCardParts.h"

class ScratchCardBase : public eng::LayerColor {
public:
    void update(float) override {}

    const std::vector<int>& getCountedTags() const { return countedTags; }
    bool isResultShown() const { return resultShown; }

    static constexpr int kTagCard = ScratchCardParts::kTagCard;
    static constexpr int kTagLeft = ScratchCardParts::kTagLeft;
    static constexpr int kTagPopup = ScratchCardParts::kTagPopup;
    static constexpr int kTagPanel = ScratchCardParts::kTagPanel;
    static constexpr int kTagOk = ScratchCardParts::kTagOk;
    static constexpr int kFirstCell = ScratchCardParts::kFirstCell;

protected:
    ScratchCardBase() = default;

    // The result popup's panel, the first time only and while the card is there; null otherwise.
    eng::Node* openResult();
    // Removes the result popup; false when there is none.
    bool closeResult();

    std::vector<int> cellTags;
    std::vector<int> countedTags;
    bool resultShown = false;
};

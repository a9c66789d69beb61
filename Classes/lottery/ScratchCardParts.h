#pragma once
// ScratchCardParts: what the paid scratch card and the daily free card build alike: the dark veil over
// the window that takes every touch, the card picture (tag 1) with six cells in 2 rows of 3 (tags 1000
// to 1005), the scratches-left label (tag 2), the counting of scratched cells (at most three, the others
// then lock), the result's timing, and the result popup (tag 3, its panel 4, the OK menu 5).
#include <functional>
#include <string>
#include <vector>

namespace eng {
class Label;
class LayerColor;
class Node;
class Sprite;
class Touch;
} // namespace eng

class ScratchLayer;

class ScratchCardParts {
public:
    ScratchCardParts() = delete;

    // Makes the layer the window-sized veil (positioned by its centre at the window's centre), adds the
    // card picture file (a missing one is logged and stood in for) and the layer's swallowing listener.
    static eng::Sprite* begin(eng::LayerColor* layer, const std::string& cardFile,
                              const std::function<void(eng::Touch*)>& moved,
                              const std::function<void(eng::Touch*)>& ended);
    // Cell i (0 to 5) of the card, with its mark picture; null when it cannot be built.
    static ScratchLayer* addCell(eng::Node* card, int index, const std::string& markFrame);
    static eng::Label* addLeftLabel(eng::LayerColor* layer, eng::Node* card, int left);
    // Counts, in creation order, the cells scratched but not yet counted (up to three in all).
    static void countScratched(eng::Node* card, const std::vector<int>& cellTags, std::vector<int>& counted);
    // With three counted the others lock; the label shows the scratches left.
    static void lockAndLabel(eng::LayerColor* layer, eng::Node* card, const std::vector<int>& cellTags,
                             const std::vector<int>& counted);
    // At a touch end: with three counted, the result at once when all three are fully scratched, else
    // 5 s later (the card shows its result once, whichever call comes first).
    static void resultWhenDone(eng::LayerColor* layer, const std::vector<int>& counted,
                               const std::function<void()>& show);
    // The result popup dropping in from above; returns its panel.
    static eng::Node* addResultPopup(eng::LayerColor* layer);
    // Places the result's headline on its panel at height y (its centre), raised where it would reach down
    // to the picture below it (whose top is at pictureTop) until it clears it by 4 points, but never
    // nearer than 10 points to the panel's top.
    static void placeHeadline(eng::Node* panel, eng::Node* headline, float y, float pictureTop);
    // The panel's OK button: the panel rises out in 0.5 s, then `after` runs.
    static void addOkButton(eng::LayerColor* layer, eng::Node* panel, const std::function<void()>& after);

    static constexpr int kTagCard = 1;
    static constexpr int kTagLeft = 2;
    static constexpr int kTagPopup = 3;
    static constexpr int kTagPanel = 4;
    static constexpr int kTagOk = 5;
    static constexpr int kFirstCell = 1000;
};

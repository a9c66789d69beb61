#pragma once
// KeibaParts: the small pieces both horse-race screens build alike: labels in the screens' font,
// sprite buttons of a sheet frame, the odds text and the dimmed popups with their nine-slice panel.
#include <string>
#include <vector>

#include "Geometry.h"
#include "MenuItem.h"

namespace eng {
class Label;
class Node;
class Scale9Sprite;
} // namespace eng

class KeibaParts {
public:
    KeibaParts() = delete;

    static constexpr const char* kFont = "HiraKakuProN-W6";
    static inline const eng::Color4B kBlack{0, 0, 0, 255};
    static inline const eng::Color4B kRed{255, 0, 0, 255};
    static inline const eng::Color4B kBlue{0, 0, 255, 255};
    static inline const eng::Color4B kGrey{128, 128, 128, 255};
    // The item that doubles the odds of the next race.
    static constexpr int kDoubleOddsItem = 4;

    // A label in "HiraKakuProN-W6" of the size, in the colour.
    static eng::Label* label(const std::string& text, float size, const eng::Color4B& colour);
    // A sprite button of a sheet frame, its pressed picture the same frame darkened to (100, 100, 100).
    // Null (logged) when the frame is missing.
    static eng::MenuItemSprite* button(const std::string& frame, const eng::MenuCallback& callback);
    // Removes (with clean-up) the child of parent with the tag, when there is one.
    static void removeTagged(eng::Node* parent, int tag);
    // "%.1f倍" of the odds.
    static std::string oddsText(float rate);
    // Whether the first node's box comes within `gap` points above the second's (both in one parent).
    static bool crowds(const eng::Node* upper, const eng::Node* lower, float gap = 2);
    // Places the nodes (centred, listed from the top) one under the other between the heights top and
    // bottom of their parent, with equal gaps: where a layout's fixed offsets let taller texts touch.
    static void spreadBetween(float top, float bottom, const std::vector<eng::Node*>& nodes);
    // Places a layer of the window's size, already added to its parent, over the visible screen: a
    // parent larger than the screen (a background cut at the top and bottom) would leave a strip of it
    // uncovered and the layer's middle off the screen's.
    static void coverScreen(eng::Node* layer);
    // The height of the visible screen's middle in the node's space (a tutorial window slides there).
    static float screenMiddleY(const eng::Node* node);
    // A popup on parent (at z, with tag): a dimmed ModalLayer holding the "popup.png" panel (tag 9)
    // scaled by the factors, over the visible screen. With `drop` the panel starts above the window and drops to its middle in
    // 0.5 s; otherwise it is left where the caller puts it. Null (and no popup) when the panel picture
    // is missing.
    static eng::Scale9Sprite* popup(eng::Node* parent, int z, int tag, float widthFactor, float heightFactor, bool drop);
};

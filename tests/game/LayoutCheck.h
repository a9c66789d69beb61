#pragma once
// Where things land on the screen, in design points: a node's box, the box of a label's text (not of
// its whole text box), and the checks a layout test makes with them (inside the screen, no overlap).
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Director.h"
#include "EditBox.h"
#include "Font.h"
#include "Geometry.h"
#include "Label.h"
#include "MenuItem.h"
#include "Node.h"
#include "Sprite.h"

namespace layout_check {

// The box a node covers in world points (its content rectangle, through every parent's transform).
inline eng::Rect worldBox(const eng::Node* node, const eng::Rect& local) {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const eng::Vec2& corner : {local.origin, local.origin + eng::Vec2(local.size.width, 0),
                                    local.origin + eng::Vec2(0, local.size.height),
                                    local.origin + eng::Vec2(local.size.width, local.size.height)}) {
        const eng::Vec2 w = node->convertToWorldSpace(corner);
        minX = std::min(minX, w.x), minY = std::min(minY, w.y), maxX = std::max(maxX, w.x), maxY = std::max(maxY, w.y);
    }
    return eng::Rect(minX, minY, maxX - minX, maxY - minY);
}

inline eng::Rect worldBox(const eng::Node* node) {
    return worldBox(node, eng::Rect(0, 0, node->getContentSize().width, node->getContentSize().height));
}

// The box of the text a label draws: its laid-out lines across, its box's height up.
inline eng::Rect textBox(const eng::Label* label) {
    const eng::TextLayout& layout = label->getTextLayout();
    float left = 1e9f, right = -1e9f;
    for (const eng::LaidLine& line : layout.lines) {
        if (line.width <= 0) continue;
        left = std::min(left, line.x), right = std::max(right, line.x + line.width);
    }
    if (right < left) return eng::Rect();
    return worldBox(label, eng::Rect(left, 0, right - left, label->getContentSize().height));
}

inline std::string describe(const eng::Rect& r) {
    return "(" + std::to_string(r.getMinX()) + ".." + std::to_string(r.getMaxX()) + " x " +
           std::to_string(r.getMinY()) + ".." + std::to_string(r.getMaxY()) + ")";
}

// Inside, allowing a rounding error of a hundredth of a point.
inline bool inside(const eng::Rect& inner, const eng::Rect& outer) {
    const float e = 0.01f;
    return inner.getMinX() >= outer.getMinX() - e && inner.getMaxX() <= outer.getMaxX() + e &&
           inner.getMinY() >= outer.getMinY() - e && inner.getMaxY() <= outer.getMaxY() + e;
}

// The two boxes share more than a hundredth of a point each way.
inline bool overlap(const eng::Rect& a, const eng::Rect& b) {
    const float e = 0.01f;
    return std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX()) > e &&
           std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY()) > e;
}

inline eng::Rect screen() {
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Vec2 o = eng::Director::getInstance()->getVisibleOrigin();
    return eng::Rect(o.x, o.y, v.width, v.height);
}

// What a player reads or taps below a node: the text of every label (a caption on a button or a bar
// belongs to it and is left out), every button and every edit box; hidden nodes and empty texts are
// skipped.
struct Piece {
    std::string what;
    eng::Rect box;
    const eng::Node* node = nullptr;
};

inline void collectPieces(const eng::Node* node, std::vector<Piece>& out, bool onAButton = false) {
    if (!node->isVisible()) return;
    if (auto* item = dynamic_cast<const eng::MenuItem*>(node)) {
        auto* sprite = dynamic_cast<const eng::MenuItemSprite*>(item);
        const eng::Node* image = sprite ? sprite->getNormalImage() : nullptr;
        std::string what = "button";
        if (image) {
            if (auto* picture = dynamic_cast<const eng::Sprite*>(image)) what += " " + picture->getResourceName();
        }
        out.push_back({what, worldBox(node), node});
        onAButton = true;
    } else if (dynamic_cast<const eng::EditBox*>(node)) {
        out.push_back({"edit box", worldBox(node), node});
        return;
    } else if (auto* label = dynamic_cast<const eng::Label*>(node); label && !onAButton && !label->getString().empty()) {
        out.push_back({"\"" + label->getString() + "\"", textBox(label), node});
    }
    for (const eng::Node* child : node->getChildren()) collectPieces(child, out, onAButton);
}

inline std::vector<Piece> pieces(const eng::Node* root) {
    std::vector<Piece> out;
    collectPieces(root, out);
    return out;
}

// Every pair of pieces that overlap, as text for a failure message ("" when none do).
inline std::string overlaps(const std::vector<Piece>& all) {
    std::string found;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if (overlap(all[i].box, all[j].box))
                found += all[i].what + describe(all[i].box) + " over " + all[j].what + describe(all[j].box) + "\n";
    return found;
}

} // namespace layout_check

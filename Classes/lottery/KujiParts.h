#pragma once
// KujiParts: the building blocks the lottery screens share: their sprite sheet, pictures that may be
// missing (logged, never dereferenced), buttons with the pressed tint, labels, and popups whose first
// button press disables every button of the popup.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Geometry.h"
#include "kit/ScreenKit.h"

namespace eng {
class Label;
class Menu;
class MenuItemSprite;
class Node;
class Sprite;
} // namespace eng

class KujiParts {
public:
    KujiParts() = delete;

    // The lottery's own sprite sheet ("kuji1.plist"), added to the frame cache once.
    static void loadSheet();

    // A sprite of a cached frame; a missing frame is logged and gives null.
    static eng::Sprite* frame(const std::string& name);
    // The same, but a missing frame gives an empty sprite of the given size, so that the layout that
    // hangs on it still works (logged).
    static eng::Sprite* frameOr(const std::string& name, const eng::Size& standIn);

    // A button: the frame, its pressed image the same frame tinted (100, 100, 100). A missing frame
    // gives a stand-in button of 80 x 30 points, so the player is never left without a way on.
    static eng::MenuItemSprite* button(const std::string& frameName, const std::function<void(eng::Node*)>& action);

    // A label in the screens' font ("HiraKakuProN-W6" unless given).
    static eng::Label* label(const std::string& text, float size, const eng::Color3B& colour,
                             const std::string& font = ScreenKit::kFont);

    // A row of buttons of one popup: the first press of any of them disables them all, then calls
    // that button's action.
    using Action = std::function<void(eng::Node*)>;
    static eng::Menu* popupButtons(const std::vector<std::pair<std::string, Action>>& buttons);
    // Disables a menu and every item in it.
    static void disableMenu(eng::Menu* menu);

    // A nine-slice picture of the given size; a missing one is logged and replaced by an empty node.
    static eng::Node* nineSlice(const std::string& frameName, const eng::Size& size);
    // The size of a cached frame, or the fallback when it is missing.
    static eng::Size frameSize(const std::string& frameName, const eng::Size& fallback);
    static eng::Size visibleSize();
    static eng::Vec2 visibleOrigin();
    // printf of up to four integers (the texts of these screens are short).
    static std::string format(const char* pattern, int a, int b = 0, int c = 0, int d = 0);

    // "%d/%d" of the month and day of a date yyyymmdd, without leading zeros.
    static std::string monthDay(int date);

    static const eng::Color3B kBlack;
    static const eng::Color3B kBlue;
    static const eng::Color3B kRed;
    static const eng::Color3B kPressed;
    static const eng::Color3B kChosen;
};

#pragma once
// KyabaKit: the building blocks the cabaret screens share beside Util's sprites and buttons of cached
// frames: labels in the club font, sprites of picture files (a missing one is logged and stands as an
// empty node, so the layout and the timing around it still hold), popup panels that drop in and slide out, the blinking
// tutorial arrow, and the popup rule that the first tap on a button that ends a popup disables every button of it.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Label.h"
#include "MenuItem.h"
#include "kit/ScreenKit.h"

namespace eng {
class ActionInterval;
class HttpResponse;
class Menu;
class Node;
class Sprite;
} // namespace eng

class KyabaKit {
public:
    KyabaKit() = delete;

    static constexpr const char* kFont = ScreenKit::kFont;

    static eng::Label* label(const std::string& text, float size, const eng::Color4B& color,
                             eng::TextHAlignment align = eng::TextHAlignment::CENTER);
    // A sprite of a picture file; an empty sprite (logged) when the file is missing.
    static eng::Sprite* picture(const std::string& fileName);
    // A nine-slice of a picture file; an empty sprite (logged) when the file is missing.
    static eng::Node* pictureNineSlice(const std::string& fileName);
    // A menu of the items, each tagged with its given tag.
    static eng::Menu* menu(std::initializer_list<std::pair<eng::MenuItem*, int>> items);

    // Disables every item of every menu below root (the popup's panel or overlay).
    static void disableButtons(eng::Node* root);
    // The menu items below root, in draw order.
    static std::vector<eng::MenuItem*> buttons(eng::Node* root);

    // 0.5 s to the point with a back-in-out ease (the popups' drop and slide).
    static eng::ActionInterval* slide(const eng::Vec2& to);
    // Moves the panel off the top of its parent in 0.5 s, then runs done.
    static void slideOut(eng::Node* panel, const std::function<void()>& done);
    // The tutorial arrow "arrow_up.png": hidden for `hidden` seconds, then shown, blinking forever.
    static eng::Sprite* tutorialArrow(float hidden);
    // The press bounce, then done.
    static void bounce(eng::Node* item, const std::function<void()>& done);

    // "%d" / "%s" formatting into a std::string.
    static std::string format(const char* pattern, int value);
    static std::string format(const char* pattern, const std::string& value);
    // The three lines every cabaret reply starts with: "http request completed", its address and its tag.
    static void logReply(eng::HttpResponse* response);
    // Gives the label a box of that width and its own height; a text wider than the box at the label's
    // size is drawn smaller until it fits on one line.
    static void fitInBox(eng::Label* label, float width);
};

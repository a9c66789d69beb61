#pragma once
// StoryWorkParts: the small building blocks the story screen, the ending album and the work screen
// share beside Util's frame helpers and the screen kit: labels in the game's font, one-button menus,
// pictures with a stand-in when the file is missing, the back-eased drop of popups and the blue text
// between brackets. Static only.
#include <string>

#include "Geometry.h"
#include "MenuItem.h"

namespace eng {
class Action;
class ActionInterval;
class Label;
class Menu;
class Node;
class Sprite;
} // namespace eng

class StoryWorkParts {
public:
    StoryWorkParts() = delete;

    static constexpr const char* kFont = "HiraKakuProN-W6";

    // A system-font label of the game's font, size and text colour.
    static eng::Label* label(const std::string& text, float size, const eng::Color3B& color);
    // A menu holding the one item (null for a null item), at `position` of its parent.
    static eng::Menu* menuOf(eng::MenuItem* item, const eng::Vec2& position);
    // A sprite of a picture file; when the file is missing (logged) an empty stand-in of the given size,
    // so that what hangs on it still shows.
    static eng::Sprite* picture(const std::string& file, const eng::Size& standInSize);
    // A move to `target` in `seconds` with a back-ease in and out.
    static eng::ActionInterval* dropTo(const eng::Vec2& target, float seconds = 0.5f);
    // Colours blue every character of the label strictly between the last "[" and the last "]" of
    // its text (characters counted as the label counts them, line breaks included). Nothing when the
    // text has no such pair.
    static void colourBetweenBrackets(eng::Label* label);
    // Disables every menu item below root (a popup's first tapped button disables them all).
    static void disableButtons(eng::Node* root);
};

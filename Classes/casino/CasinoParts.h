#pragma once
// CasinoParts: the small building blocks the casino's screens share (buttons of sheet frames, the
// tutorial arrow's blink, the drop of a popup panel, labels, blinking decorations). Static only.
#include <string>

#include "Geometry.h"
#include "MenuItem.h"

namespace eng {
class Action;
class ActionInterval;
class Label;
class Node;
class Sprite;
} // namespace eng

class CasinoParts {
public:
    CasinoParts() = delete;

    // A button of a cached frame; its pressed image is the same frame darkened to (100, 100, 100).
    // Null (logged by the sprite cache) when the frame is missing.
    static eng::MenuItemSprite* frameButton(const std::string& frameName, const eng::MenuCallback& callback);
    // The screen's background picture file centred on the visible area with the given opacity, added to
    // the screen at z 0 with the tag. A missing file is logged (`what` names the screen) and stood in for
    // by an empty sprite of the visible size, so that what is laid out on it still shows.
    static eng::Sprite* addBackground(eng::Node* screen, const std::string& file, int opacity, int tag,
                                      const char* what);
    // A fade out over 0.5 s and back in over 0.5 s, repeated for ever (the tutorial arrows).
    static eng::Action* blinkForever(float half = 0.5f);
    // Hides the node, shows it `delay` seconds later and makes it blink for ever.
    static void showLaterAndBlink(eng::Node* node, float delay = 1.0f);
    // A move to `target` over `seconds` with a back-ease in and out (popup panels, message windows).
    static eng::ActionInterval* dropTo(const eng::Vec2& target, float seconds = 0.5f);
    // A system-font label ("HiraKakuProN-W6") of the given size and text colour.
    static eng::Label* label(const std::string& text, float size, const eng::Color3B& color);
    // A sprite of the loaded sheets alternating between two frames every second (a machine's
    // decoration); null when the first frame is missing.
    static eng::Sprite* blinkingSprite(const std::string& first, const std::string& second, bool files);
};

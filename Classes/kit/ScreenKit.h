#pragma once
// ScreenKit: the small pieces every screen builds alike: labels in the game's font, the touch listener
// that claims every touch of a screen or popup, disabling all the buttons of a popup at once, the
// back-eased slide of popup panels and message windows, the blink of the tutorial arrows, two-picture
// loops and the colouring of a text between brackets. Static only.
#include <functional>
#include <string>

#include "Geometry.h"
#include "Label.h"

namespace eng {
class Action;
class ActionInterval;
class EventListenerTouchOneByOne;
class Node;
class Touch;
} // namespace eng

class ScreenKit {
public:
    ScreenKit() = delete;

    static constexpr const char* kFont = "HiraKakuProN-W6";
    // The z-order, on a scene, of what must lie above every screen and popup (the exit popup).
    static constexpr int kZOverAll = 10000;

    // The top of the tree a node hangs in (its scene when it is on one; the node itself without a parent).
    static eng::Node* root(eng::Node* node);

    // The visible area of the window: its size, its lower-left corner and its centre.
    static eng::Size visibleSize();
    static eng::Vec2 visibleOrigin();
    static eng::Vec2 visibleCentre();

    // The text of a printf pattern the game writes itself (a picture name, a caption) and one integer.
    static std::string format(const char* pattern, int value);

    // A system-font label with the given text colour; null only when no label can be made at all.
    static eng::Label* label(const std::string& text, float size, const eng::Color4B& color,
                             const std::string& font = kFont, eng::TextHAlignment align = eng::TextHAlignment::LEFT);
    // The same with an opaque colour.
    static eng::Label* label(const std::string& text, float size, const eng::Color3B& color,
                             const std::string& font = kFont);

    using TouchHandler = std::function<void(eng::Touch*)>;
    // A one-by-one listener bound to owner at scene-graph priority that claims every touch wherever it
    // lands (hiding it from the listeners after it when swallow is set) and hands its moves and its end
    // to the handlers given (none: ignored). Returns the listener (null when there is no owner).
    static eng::EventListenerTouchOneByOne* claimTouches(eng::Node* owner, bool swallow, const TouchHandler& ended = {},
                                                         const TouchHandler& moved = {});

    // Disables every menu item below root, root included (a popup's first tapped button disables them all).
    static void disableButtons(eng::Node* root);
    // Enables or disables every menu item below root, root included (none: nothing).
    static void setButtonsEnabled(eng::Node* root, bool enabled);

    // The popup panel "popup.png" (an empty sprite when the frame is missing: logged by the engine), its
    // picture's size times the factors, centred on `area` horizontally with its centre above the top of
    // `area` (area height + panel height), added to host at z with the tag, ready to drop in.
    static eng::Node* popupPanel(eng::Node* host, const eng::Size& area, float widthFactor, float heightFactor,
                                 int z, int tag);

    // A move to `to` over `seconds` with a back ease in and out (popup panels, message windows).
    static eng::ActionInterval* backSlide(const eng::Vec2& to, float seconds = 0.5f);
    // A fade out over `half` seconds and back in over `half`, repeated for ever (the tutorial arrows).
    static eng::Action* blinkForever(float half = 0.5f);
    // Hides the node, shows it `delay` seconds later and makes it blink for ever.
    static void showLaterAndBlink(eng::Node* node, float delay);
    // Two pictures (picture files when `files`, else sheet frames) alternating every `perFrame` seconds
    // for ever, the first restored at the end of each cycle. Null when a picture is missing.
    static eng::Action* twoPictureLoop(const std::string& first, const std::string& second, float perFrame,
                                       bool files);

    // Colours every character of the label strictly between the last "[" and the last "]" of its text
    // (characters counted as the label counts them, line breaks included). Nothing when the text has no
    // such pair.
    static void colourBracketed(eng::Label* label, const eng::Color3B& colour);
};

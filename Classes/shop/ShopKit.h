#pragma once
// ShopKit: the pieces the shop, the purchase screen and the catalogue build alike: labels in the
// game's font, buttons of a cached frame (a pressed image tinted (100, 100, 100)), and the item
// popup's panel that drops in from above the screen and slides out again.
//
// A frame that is not loaded gives no node: it is logged and the caller leaves that node out (a button
// shows its caption instead).
#include <functional>
#include <string>

#include "Geometry.h"
#include "MenuItem.h"
#include "kit/ScreenKit.h"

namespace eng {
class Label;
class Menu;
class Node;
class Scale9Sprite;
class Sprite;
} // namespace eng

class ShopKit {
public:
    ShopKit() = delete;

    static constexpr const char* kFont = ScreenKit::kFont;

    // A label in the game's font with the text colour given.
    static eng::Label* label(const std::string& text, float size, const eng::Color4B& color);
    // A sprite of a picture file; when the file is missing (logged), an empty stand-in of the given size, so
    // that what hangs on it still shows. Null only when no sprite can be made at all.
    static eng::Sprite* picture(const std::string& file, const eng::Size& standInSize);
    // A sprite of a cached frame; null (logged) when the frame is not loaded.
    static eng::Sprite* frame(const std::string& frameName, bool pressed = false);
    // A menu item of a cached frame with a pressed image of the same frame tinted. When the frame is not
    // loaded (logged) the caption stands in for the picture, so that no popup is left without its button.
    static eng::MenuItemSprite* button(const std::string& frameName, const std::string& caption,
                                       const eng::MenuCallback& callback);

    // A nine-slice "popup.png" panel, the frame's size times the factors, horizontally centred on the
    // overlay with its centre above the overlay's top edge (overlay height + panel height), added to the
    // overlay at z 1 with the tag; it drops to half the overlay's height in 0.5 s (back-in-out ease).
    // Null (logged) when the frame is not loaded.
    static eng::Scale9Sprite* dropPanel(eng::Node* overlay, float widthFactor, float heightFactor, int tag);
    // Moves the panel in 0.5 s (back-in-out ease) to its own x and its parent's height plus its own height,
    // then runs done.
    static void slideOut(eng::Node* panel, const std::function<void()>& done);

    // The item's name (size 18, blue), centred at the panel's height minus its own height minus 10, and
    // the item picture 8 below it; returns the picture (null when its frame is missing: logged, only the
    // name is shown).
    static eng::Sprite* addNameAndPicture(eng::Node* panel, const std::string& name, const std::string& pictureFrame);

    // An item's description (size 16, black) at its natural width, its lines left-aligned; a text wider
    // than the panel less 20 is wrapped at that width, so that it stays on the panel.
    static eng::Label* description(const std::string& text, float panelWidth);

    // Disables every menu item below root (a popup's first tapped button disables them all).
    static void disableButtons(eng::Node* root);
};

#pragma once
// HomeKit: what the home screen, the repayment result and the move offer build alike: labels in the
// game's font and buttons of a cached frame whose pressed image is the same frame greyed.
#include <string>

#include "Geometry.h"
#include "Label.h"
#include "MenuItem.h"

class HomeKit {
public:
    HomeKit() = delete;

    static constexpr const char* kFont = "HiraKakuProN-W6";

    // A label at its text's size, lines aligned as given.
    static eng::Label* label(const std::string& text, float size, const eng::Color4B& color,
                             eng::TextHAlignment align = eng::TextHAlignment::CENTER, const char* font = kFont);
    // A button of one frame, the pressed image greyed (100, 100, 100). Null when the frame is missing.
    static eng::MenuItemSprite* button(const std::string& frame, const eng::MenuCallback& callback);
};

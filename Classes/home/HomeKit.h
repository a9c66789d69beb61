#pragma once
// HomeKit: what the home screen, the repayment result and the move offer build alike: labels in the
// game's font.
#include <string>

#include "Geometry.h"
#include "Label.h"

class HomeKit {
public:
    HomeKit() = delete;

    static constexpr const char* kFont = "HiraKakuProN-W6";

    // A label at its text's size, lines aligned as given.
    static eng::Label* label(const std::string& text, float size, const eng::Color4B& color,
                             eng::TextHAlignment align = eng::TextHAlignment::CENTER, const char* font = kFont);
};

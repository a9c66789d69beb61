#include "home/HomeKit.h"

eng::Label* HomeKit::label(const std::string& text, float size, const eng::Color4B& color, eng::TextHAlignment align,
                           const char* font) {
    eng::Label* made = eng::Label::createWithSystemFont(text, font, size, eng::Size(0, 0), align);
    made->setTextColor(color);
    return made;
}

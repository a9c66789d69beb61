/*
 * Builds labels by handing the arguments to ScreenKit, with font placed before alignment.
 */
#include "home/HomeKit.h"

#include "kit/ScreenKit.h"

eng::Label* HomeKit::label(const std::string& text, float size, const eng::Color4B& color, eng::TextHAlignment align,
                           const char* font) {
    return ScreenKit::label(text, size, color, font, align);
}

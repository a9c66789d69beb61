#include "home/HomeKit.h"

#include "Sprite.h"
#include "core/Util.h"

eng::Label* HomeKit::label(const std::string& text, float size, const eng::Color4B& color, eng::TextHAlignment align,
                           const char* font) {
    eng::Label* made = eng::Label::createWithSystemFont(text, font, size, eng::Size(0, 0), align);
    made->setTextColor(color);
    return made;
}

eng::MenuItemSprite* HomeKit::button(const std::string& frame, const eng::MenuCallback& callback) {
    eng::Sprite* normal = Util::createFrameSprite(frame);
    eng::Sprite* pressed = Util::createFrameSprite(frame, true);
    if (!normal || !pressed) return nullptr;
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

/*
 * Casino screens get their buttons, backgrounds, labels and small animations here, from static
 * calls that keep no state. Two of them, the background and the blinking sprite, handle missing
 * pictures themselves; the rest passes straight on to Util and ScreenKit.
 */
#include "casino/CasinoParts.h"

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Log.h"
#include "Label.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

eng::MenuItemSprite* CasinoParts::frameButton(const std::string& frameName, const eng::MenuCallback& callback) {
    return Util::createFrameButton(frameName, callback);
}

eng::Sprite* CasinoParts::addBackground(eng::Node* screen, const std::string& file, int opacity, int tag,
                                        const char* what) {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    eng::Sprite* background = eng::Sprite::create(file);
    if (!background) {
        eng::log("%s: the background picture is missing", what);
        background = eng::Sprite::create();
        background->setContentSize(visible);
    }
    background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    background->setOpacity(static_cast<uint8_t>(opacity));
    // With a null screen the sprite is returned without a parent, so the caller has to add it to a
    // node before the autorelease pool lets it go.
    if (screen) screen->addChild(background, 0, tag);
    return background;
}

eng::Action* CasinoParts::blinkForever(float half) { return ScreenKit::blinkForever(half); }

void CasinoParts::showLaterAndBlink(eng::Node* node, float delay) { ScreenKit::showLaterAndBlink(node, delay); }

eng::ActionInterval* CasinoParts::dropTo(const eng::Vec2& target, float seconds) {
    return ScreenKit::backSlide(target, seconds);
}

eng::Label* CasinoParts::label(const std::string& text, float size, const eng::Color3B& color) {
    return ScreenKit::label(text, size, color);
}

eng::Sprite* CasinoParts::blinkingSprite(const std::string& first, const std::string& second, bool files) {
    eng::Sprite* sprite = files ? eng::Sprite::create(first) : Util::createFrameSprite(first);
    if (!sprite) return nullptr;
    // When no loop can be made the sprite is still returned, standing on its first picture.
    if (eng::Action* loop = ScreenKit::twoPictureLoop(first, second, 1.0f, files)) sprite->runAction(loop);
    return sprite;
}

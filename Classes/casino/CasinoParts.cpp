#include "casino/CasinoParts.h"

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Label.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

eng::MenuItemSprite* CasinoParts::frameButton(const std::string& frameName, const eng::MenuCallback& callback) {
    eng::Sprite* normal = Util::createFrameSprite(frameName);
    eng::Sprite* pressed = Util::createFrameSprite(frameName, true);
    if (!normal || !pressed) return nullptr;
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

eng::Action* CasinoParts::blinkForever(float half) { return ScreenKit::blinkForever(half); }

void CasinoParts::showLaterAndBlink(eng::Node* node, float delay) { ScreenKit::showLaterAndBlink(node, delay); }

eng::ActionInterval* CasinoParts::dropTo(const eng::Vec2& target, float seconds) {
    return ScreenKit::backSlide(target, seconds);
}

eng::Label* CasinoParts::label(const std::string& text, float size, const eng::Color3B& color) {
    return ScreenKit::label(text, size, color);
}

eng::Action* CasinoParts::twoPictureLoop(const std::string& first, const std::string& second, float perFrame,
                                         bool files) {
    eng::Animation* animation = eng::Animation::create();
    bool ok = files ? animation->addSpriteFrameWithFile(first) && animation->addSpriteFrameWithFile(second)
                    : animation->addSpriteFrameWithName(first) && animation->addSpriteFrameWithName(second);
    if (!ok) return nullptr;
    animation->setDelayPerUnit(perFrame);
    animation->setRestoreOriginalFrame(true);
    eng::Animate* animate = eng::Animate::create(animation);
    return animate ? eng::RepeatForever::create(animate) : nullptr;
}

eng::Sprite* CasinoParts::blinkingSprite(const std::string& first, const std::string& second, bool files) {
    eng::Sprite* sprite = files ? eng::Sprite::create(first) : Util::createFrameSprite(first);
    if (!sprite) return nullptr;
    if (eng::Action* loop = twoPictureLoop(first, second, 1.0f, files)) sprite->runAction(loop);
    return sprite;
}

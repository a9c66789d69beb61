#include "casino/CasinoParts.h"

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Label.h"
#include "Sprite.h"
#include "core/Util.h"

eng::MenuItemSprite* CasinoParts::frameButton(const std::string& frameName, const eng::MenuCallback& callback) {
    eng::Sprite* normal = Util::createFrameSprite(frameName);
    eng::Sprite* pressed = Util::createFrameSprite(frameName, true);
    if (!normal || !pressed) return nullptr;
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

eng::Action* CasinoParts::blinkForever(float half) {
    eng::FadeTo* out = eng::FadeOut::create(half);
    return eng::RepeatForever::create(eng::Sequence::create(out, eng::FadeIn::create(half)));
}

void CasinoParts::showLaterAndBlink(eng::Node* node, float delay) {
    if (!node) return;
    node->setVisible(false);
    node->runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::Show::create()));
    node->runAction(blinkForever());
}

eng::ActionInterval* CasinoParts::dropTo(const eng::Vec2& target, float seconds) {
    return eng::EaseBackInOut::create(eng::MoveTo::create(seconds, target));
}

eng::Label* CasinoParts::label(const std::string& text, float size, const eng::Color3B& color) {
    eng::Label* label = eng::Label::createWithSystemFont(text, "HiraKakuProN-W6", size);
    if (label) label->setTextColor(eng::Color4B(color.r, color.g, color.b, 255));
    return label;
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

/*
 * Gathers stateless helpers that screens call to build labels, listeners, panels and actions. The
 * ones that take a node accept null and do nothing with it. Most results are handed back for the
 * caller to attach or run, while claimTouches registers its listener itself and showLaterAndBlink
 * starts its actions at once.
 */
#include "kit/ScreenKit.h"

#include <cstdio>
#include <vector>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "MenuItem.h"
#include "Node.h"
#include "core/Util.h"

// The pattern must hold exactly one int conversion. Text beyond 255 characters is cut off.
std::string ScreenKit::format(const char* pattern, int value) {
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), pattern, value);
    return buffer;
}

eng::Node* ScreenKit::root(eng::Node* node) {
    while (node && node->getParent()) node = node->getParent();
    return node;
}

eng::Size ScreenKit::visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

eng::Vec2 ScreenKit::visibleOrigin() { return eng::Director::getInstance()->getVisibleOrigin(); }

eng::Vec2 ScreenKit::visibleCentre() {
    const eng::Size v = visibleSize();
    return visibleOrigin() + eng::Vec2(v.width / 2, v.height / 2);
}

eng::Label* ScreenKit::label(const std::string& text, float size, const eng::Color4B& color, const std::string& font,
                             eng::TextHAlignment align) {
    eng::Label* label = eng::Label::createWithSystemFont(text, font, size, eng::Size(0, 0), align);
    if (label) label->setTextColor(color);
    return label;
}

eng::Label* ScreenKit::label(const std::string& text, float size, const eng::Color3B& color, const std::string& font) {
    return label(text, size, eng::Color4B(color.r, color.g, color.b, 255), font);
}

eng::EventListenerTouchOneByOne* ScreenKit::claimTouches(eng::Node* owner, bool swallow, const TouchHandler& ended,
                                                         const TouchHandler& moved) {
    if (!owner) return nullptr;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    // Claiming the touch here is what makes its later moves and end arrive at this listener.
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->claimsAt = [](const eng::Vec2&) { return true; };   // so the screen check knows it takes every touch
    // The handler is captured by copy, so it outlives the caller's argument.
    if (moved) listener->onTouchMoved = [moved](eng::Touch* touch, eng::Event*) { moved(touch); };
    if (ended) listener->onTouchEnded = [ended](eng::Touch* touch, eng::Event*) { ended(touch); };
    owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, owner);
    return listener;
}

void ScreenKit::disableButtons(eng::Node* root) { setButtonsEnabled(root, false); }

void ScreenKit::setButtonsEnabled(eng::Node* root, bool enabled) {
    if (!root) return;
    // Nodes that are not menu items are passed over, but the walk still goes on into their
    // children.
    if (auto* item = dynamic_cast<eng::MenuItem*>(root)) item->setEnabled(enabled);
    for (eng::Node* child : root->getChildren()) setButtonsEnabled(child, enabled);
}

eng::Node* ScreenKit::popupPanel(eng::Node* host, const eng::Size& area, float widthFactor, float heightFactor,
                                 int z, int tag) {
    eng::Node* panel = Util::createFrameNineSlice("popup.png");
    eng::Size p = panel->getContentSize();
    p = eng::Size(p.width * widthFactor, p.height * heightFactor);
    // The stretched size is set before placing, because the position depends on it. A picture of
    // 200x100 with factors 1 and 1.5 becomes 200x150; over an area 480 high its centre is at 630
    // and its lower edge at 555, out of sight.
    panel->setContentSize(p);
    panel->setPosition(area.width / 2, area.height + p.height);
    if (host) host->addChild(panel, z, tag);
    return panel;
}

eng::ActionInterval* ScreenKit::backSlide(const eng::Vec2& to, float seconds) {
    return eng::EaseBackInOut::create(eng::MoveTo::create(seconds, to));
}

eng::Action* ScreenKit::blinkForever(float half) {
    // One cycle lasts twice half, so the default blinks once a second.
    return eng::RepeatForever::create(eng::Sequence::create(eng::FadeOut::create(half), eng::FadeIn::create(half)));
}

void ScreenKit::showLaterAndBlink(eng::Node* node, float delay) {
    if (!node) return;
    node->setVisible(false);
    // The delay and the blink run side by side: one changes visibility, the other opacity. The
    // blink is therefore already under way when the node appears, at whatever opacity it has
    // reached.
    node->runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::Show::create()));
    node->runAction(blinkForever());
}

eng::Action* ScreenKit::twoPictureLoop(const std::string& first, const std::string& second, float perFrame,
                                       bool files) {
    eng::Animation* animation = eng::Animation::create();
    for (const std::string* name : {&first, &second}) {
        // The first picture that cannot be added ends the attempt, so no half-filled loop is
        // returned.
        if (!(files ? animation->addSpriteFrameWithFile(*name) : animation->addSpriteFrameWithName(*name)))
            return nullptr;
    }
    animation->setDelayPerUnit(perFrame);
    animation->setRestoreOriginalFrame(true);
    eng::Animate* animate = eng::Animate::create(animation);
    return animate ? eng::RepeatForever::create(animate) : nullptr;
}

void ScreenKit::colourBracketed(eng::Label* label, const eng::Color3B& colour) {
    if (!label) return;
    // Split into characters because letter colours go by character index; byte offsets would be
    // wrong for Chinese text.
    const std::vector<std::string> characters = Util::getOneChara(label->getString());
    int open = -1, close = -1;
    for (int i = 0; i < static_cast<int>(characters.size()); ++i) {
        if (characters[i] == "[") open = i;
        if (characters[i] == "]") close = i;
    }
    if (open < 0 || close < 0) return;
    // "a[bc]d" has its brackets at 1 and 4, so 2 and 3 are coloured. When the last "]" comes
    // before the last "[" the loop does not run.
    for (int i = open + 1; i < close; ++i) label->setLetterColor(i, colour);
}

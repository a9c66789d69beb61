#pragma once
// What the home screen's files (RoomScene.cpp and the RoomScene<Concern>.cpp beside it) share: the red
// of its texts, texts of a pattern, the popups' slide, frame animations and the blinking pointer. For
// them alone.
#include <cstdio>
#include <string>
#include <vector>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Geometry.h"
#include "Node.h"

namespace room_scene {

inline const eng::Color4B kRed(255, 0, 0, 255);

inline std::string format(const char* pattern, int value) {
    char text[96];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

inline std::string formatText(const char* pattern, const std::string& value) {
    std::vector<char> text(std::string(pattern).size() + value.size() + 1);
    std::snprintf(text.data(), text.size(), pattern, value.c_str());
    return text.data();
}

inline eng::ActionInterval* slideTo(const eng::Vec2& to) { return eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, to)); }

// A frame animation of the listed frames (missing ones left out), each shown `delay` seconds, back to
// the first picture at its end. Null when no frame was found.
inline eng::Animate* frameAnimation(const std::vector<std::string>& frames, float delay) {
    eng::Animation* animation = eng::Animation::create();
    for (const std::string& frame : frames) animation->addSpriteFrameWithName(frame);
    if (animation->getFrames().empty()) return nullptr;
    animation->setDelayPerUnit(delay);
    animation->setRestoreOriginalFrame(true);
    return eng::Animate::create(animation);
}

// Hidden for a second, then shown and blinking for ever.
inline void blinkAfterASecond(eng::Node* pointer) {
    pointer->setVisible(false);
    pointer->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFuncN::create([](eng::Node* node) {
        node->setVisible(true);
        node->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f))));
    })));
}

} // namespace room_scene

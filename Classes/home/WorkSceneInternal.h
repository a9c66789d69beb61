#pragma once
// What the work screen's files (WorkScene.cpp and the WorkScene<Concern>.cpp beside it) share: colours,
// the fade out to the home screen, numbered texts, fixed-width labels and the placing and gauge helpers.
// For them alone.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Director.h"
#include "Label.h"
#include "Node.h"
#include "Scene.h"
#include "Transition.h"
#include "home/StoryWorkParts.h"
#include "kit/Screens.h"

namespace work_scene {

inline const eng::Color3B kBlack(0, 0, 0);
inline const eng::Color3B kBlue(0, 0, 255);
inline constexpr float kLeaveFadeSeconds = 2.5f;

inline std::string formatted(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline eng::Size visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

// A label whose box keeps its natural width, so that its own line breaks stay as they are.
inline eng::Label* fixedLabel(const std::string& text, float size, const eng::Color3B& color,
                              eng::TextHAlignment align = eng::TextHAlignment::LEFT) {
    eng::Label* label = StoryWorkParts::label(text, size, color);
    if (!label) return nullptr;
    label->setHorizontalAlignment(align);
    label->setDimensions(label->getContentSize().width, 0);
    return label;
}

inline void addAt(eng::Node* parent, eng::Node* child, const eng::Vec2& at, int z = 0,
                  int tag = eng::Node::INVALID_TAG) {
    if (!parent || !child) return;
    child->setPosition(at);
    parent->addChild(child, z, tag);
}

// Resizes the gauge bar to width w (its height kept), its left edge 3 points inside the frame.
inline void setBarWidth(eng::Node* bar, int w) {
    w = std::max(1, w);
    bar->setContentSize(eng::Size(static_cast<float>(w), bar->getContentSize().height));
    bar->setPositionX(w / 2.0f + 3);
}

inline void replaceWithHome() {
    if (eng::Scene* home = Screens::createScene(screen::kRoom))
        eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(kLeaveFadeSeconds, home));
}

} // namespace work_scene

#pragma once
// What the betting screen's files (KeibaScene.cpp and the KeibaScene<Concern>.cpp beside it) share:
// labels and buttons of the race screens, the drop-in move, the one-tap rule of a popup's menus, texts
// of a pattern and the item stock change. For them alone.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "ActionEase.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Menu.h"
#include "Sprite.h"
#include "casino/KeibaParts.h"
#include "core/Util.h"

namespace keiba_scene {

inline eng::Size visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

inline const auto textLabel = &KeibaParts::label;
inline const auto frameButton = &KeibaParts::button;
inline const auto oddsText = &KeibaParts::oddsText;

inline float frameHeight(const std::string& frame) {
    eng::Sprite* probe = Util::createFrameSprite(frame);
    return probe ? probe->getContentSize().height : 0;
}

inline eng::ActionInterval* dropIn(float x, float y) {
    return eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, eng::Vec2(x, y)));
}

// Every menu of a popup's panel stops taking taps: the first tap on a popup's button is its only one.
inline void disableMenus(eng::Node* panel) {
    if (!panel) return;
    for (eng::Node* child : panel->getChildren()) {
        if (auto* menu = dynamic_cast<eng::Menu*>(child)) menu->setEnabled(false);
    }
}

inline std::string format(const char* pattern, int a) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

inline std::string formatMoney(const char* pattern, long long amount) {
    char text[256];
    const int shown = static_cast<int>(std::min<long long>(amount, INT_MAX));
    std::snprintf(text, sizeof text, pattern, Util::formatNumber(shown).c_str());
    return text;
}

inline void addStock(int item, int by) {
    const long long stock = static_cast<long long>(Util::getUserItemNum(item)) + by;
    Util::setUserItem(item, static_cast<int>(std::clamp<long long>(stock, 0, INT_MAX)));
}

} // namespace keiba_scene

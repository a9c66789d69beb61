#pragma once
// What the race screen's files (KeibaRaceScene.cpp and the KeibaRaceScene<Phase>.cpp beside it) share:
// pictures by name, labels and buttons of the race screens, texts of a pattern, the eased move and the
// effect sound. For them alone.
#include <cstdio>
#include <string>

#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "casino/KeibaParts.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

namespace keiba_race {

inline eng::Size visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

// A picture by name: a frame of the loaded sheets when there is one, else a picture file. Null
// (logged) when neither exists.
inline eng::Sprite* picture(const std::string& name) {
    if (eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name))
        return eng::Sprite::createWithSpriteFrameName(name);
    return eng::Sprite::create(name);
}

inline const auto textLabel = &KeibaParts::label;
inline const auto frameButton = &KeibaParts::button;

inline std::string withInt(const char* pattern, int value) { return ScreenKit::format(pattern, value); }

inline std::string withText(const char* pattern, const std::string& value) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

inline eng::ActionInterval* easedMove(float seconds, const eng::Vec2& to) { return ScreenKit::backSlide(to, seconds); }

inline void playEffect(const char* file, bool loop = false) {
    if (Util::isSE()) eng::Audio::playEffect(file, loop);
}

inline float frameHeight(const std::string& name) {
    eng::Sprite* probe = picture(name);
    return probe ? probe->getContentSize().height : 0;
}

} // namespace keiba_race

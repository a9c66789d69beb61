#pragma once
// What the hostess floor's files (KyabaFloorScene.cpp and KyabaFloorSceneGifts.cpp beside it) share: the
// interval of her talk and the delayed call. For them alone.
#include <functional>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Node.h"

namespace kyaba_floor {

inline constexpr float kTalkInterval = 5.0f;

// Runs fn after delay seconds, as an action of node (stopped when node goes).
inline void after(eng::Node* node, float delay, const std::function<void()>& fn) {
    node->runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::CallFunc::create(fn)));
}

} // namespace kyaba_floor

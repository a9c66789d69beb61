/*
 * Builds a scene whose content size is taken from the director's window size when init runs, not
 * in the constructor.
 */
#include "Scene.h"

#include <new>

#include "Director.h"

namespace eng {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
}

Scene* Scene::create() { return createWith(new (std::nothrow) Scene(), &Scene::init); }

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

} // namespace eng

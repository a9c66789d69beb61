#pragma once
// What the touch suites build their small screens from: plain pictures and clear layers that take touches.
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Layer.h"
#include "Sprite.h"

namespace touchtest {

// A picture of one plain colour (white) of the given size.
inline eng::Sprite* plainBox(float w, float h) {
    eng::Sprite* s = eng::Sprite::create();
    s->setTextureRect(eng::Rect(0, 0, w, h));
    return s;
}

// A clear layer on the rectangle that takes every touch on it and swallows it, added to parent.
inline eng::LayerColor* touchTaker(eng::Node* parent, const eng::Rect& r, int z, int tag) {
    auto* layer = eng::LayerColor::create(eng::Color4B(0, 0, 0, 0), r.size.width, r.size.height);
    layer->setPosition(r.origin);
    auto* takes = eng::EventListenerTouchOneByOne::create();
    takes->setSwallowTouches(true);
    takes->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(takes, layer);
    parent->addChild(layer, z, tag);
    return layer;
}

} // namespace touchtest

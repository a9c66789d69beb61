/*
 * Sets up window-sized nodes and a variant that paints itself as a single quad. LayerColor stores
 * no colour of its own: initWithColor() splits the given colour into the node's colour and
 * opacity, and draw() reads the displayed values of both. Its other init methods end in the
 * overload that takes a size.
 */
#include "Layer.h"

#include <new>

#include "Director.h"

namespace eng {

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
}

Layer* Layer::create() { return createWith(new (std::nothrow) Layer(), &Layer::init); }

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create() { return createWith(new (std::nothrow) LayerColor(), &LayerColor::init); }

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    // Also reached with a null layer when the allocation failed; deleting null does nothing.
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    // Has to follow Layer::init(), which sets the window size and would overwrite this one.
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (_displayedOpacity == 0) return;
    // The rectangle is in the layer's own space; nodeToWorld places it.
    QuadCommand quad = Renderer::makeQuad(Rect(0, 0, _contentSize.width, _contentSize.height), nodeToWorld,
                                          Color4B(_displayedColor, _displayedOpacity), this);
    quad.blendFunc = _blendFunc;
    renderer.drawQuad(quad);
}

} // namespace eng

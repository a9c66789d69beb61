/*
 * Limits drawing by pushing a clip rectangle on the renderer, visiting the node's subtree as
 * usual, and popping it again. The area comes either from a stencil node's content box or from a
 * fixed region, mapped to world space on each draw. The stencil is retained but is no child, so
 * the clipping node itself must pass enter and exit on to it.
 */
#include "ClippingNode.h"

#include <new>

#include "Renderer.h"

namespace eng {

// ---- ClippingNode ----

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil) {
    return createWith(new (std::nothrow) ClippingNode(), &ClippingNode::initWithStencil, stencil);
}

ClippingNode::~ClippingNode() { safeRelease(_stencil); }

bool ClippingNode::initWithStencil(Node* stencil) {
    if (!Node::init()) return false;
    setStencil(stencil);
    return true;
}

// The new stencil is retained before the old one is released, in case the old one held its last
// reference. When this node is already running, the swap also exits the old stencil and enters the
// new one, as no later onEnter would do it.
void ClippingNode::setStencil(Node* stencil) {
    if (stencil == _stencil) return;
    if (stencil) stencil->retain();
    if (_stencil) {
        if (_stencil->isRunning()) _stencil->onExit();
        _stencil->release();
    }
    _stencil = stencil;
    if (_stencil && isRunning()) _stencil->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    // The isRunning checks here and in onExit keep a stencil from being entered or left twice.
    if (_stencil && !_stencil->isRunning()) _stencil->onEnter();
}

void ClippingNode::onExit() {
    if (_stencil && _stencil->isRunning()) _stencil->onExit();
    Node::onExit();
}

// Stays true after the first clipped draw, even once the stencil is removed; the rectangle is then
// the old one. A null out just asks whether there was one.
bool ClippingNode::getLastClipRect(Rect* out) const {
    if (_clipped && out) *out = _lastClip;
    return _clipped;
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    if (!_stencil) {
        Node::visit(renderer, parentToWorld);
        return;
    }
    AffineTransform toWorld = getNodeToParentTransform().concat(parentToWorld);
    // The stencil's transform is relative to this node, as a child's would be, so it is applied
    // before toWorld.
    AffineTransform stencilToWorld = _stencil->getNodeToParentTransform().concat(toWorld);
    const Size& s = _stencil->getContentSize();
    _lastClip = stencilToWorld.applyToRect(Rect(0, 0, s.width, s.height));
    _clipped = true;
    renderer.pushClipRect(_lastClip);
    Node::visit(renderer, parentToWorld);
    renderer.popClipRect();
}

// ---- ClippingRectangleNode ----

ClippingRectangleNode* ClippingRectangleNode::create() { return create(Rect::ZERO); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& region) {
    return createWith(new (std::nothrow) ClippingRectangleNode(), &ClippingRectangleNode::initWithRegion, region);
}

bool ClippingRectangleNode::initWithRegion(const Rect& region) {
    if (!Node::init()) return false;
    _region = region;
    return true;
}

bool ClippingRectangleNode::getLastClipRect(Rect* out) const {
    if (_clipped && out) *out = _lastClip;
    return _clipped;
}

void ClippingRectangleNode::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    if (!_enabled) {
        Node::visit(renderer, parentToWorld);
        return;
    }
    AffineTransform toWorld = getNodeToParentTransform().concat(parentToWorld);
    // With a transform that only shifts by (10, 20), the region (0, 0, 100, 50) becomes (10, 20,
    // 100, 50). Node::visit still gets parentToWorld, as in the unclipped path; toWorld serves the
    // clip area alone.
    _lastClip = toWorld.applyToRect(_region);
    _clipped = true;
    renderer.pushClipRect(_lastClip);
    Node::visit(renderer, parentToWorld);
    renderer.popClipRect();
}

} // namespace eng

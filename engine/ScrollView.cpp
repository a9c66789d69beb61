/*
 * Scrolling here is nothing but moving one child node, whose position doubles as the stored
 * offset. Touch handlers turn finger movement into a new offset, and setters that change a size or
 * the bounce run it through the same limits again. The drag state (a flag and a touch id) links
 * the handlers: it admits one finger at a time and holds back the limits while a bouncing view is
 * dragged. Drawing wraps the normal layer visit in a clip rectangle.
 */
#include "ScrollView.h"

#include <algorithm>
#include <new>

#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Log.h"
#include "Renderer.h"
#include "Touch.h"

namespace eng {

ScrollView* ScrollView::create() { return create(Size(200, 200), nullptr); }

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    return createWith(new (std::nothrow) ScrollView(), &ScrollView::initWithViewSize, viewSize, container);
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;   // no container yet: sets the layer's own size
    setContainer(container);
    setViewSize(viewSize);

    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    // Shares its test with onTouchBegan, so asking who would take a touch gives the same answer
    // without starting a drag.
    listener->claimsAt = [this](const Vec2& at) { return takesTouchAt(at); };
    listener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    listener->onTouchEnded = [this](Touch*, Event*) { onTouchEnded(); };
    listener->onTouchCancelled = [this](Touch*, Event*) { onTouchEnded(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void ScrollView::setContainer(Node* container) {
    if (!container) container = Layer::create();
    if (!container || container == _container) return;
    if (_container) removeChild(_container, true);
    _container = container;
    // Position must mean the container's bottom-left corner, also when it is scaled, because the
    // offset limits are computed from that corner.
    _container->setIgnoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0, 0));
    addChild(_container);
    setContentOffset(Vec2(0, 0));
}

void ScrollView::setViewSize(const Size& size) {
    _viewSize = size;
    // Called on Node because this class's own setContentSize would resize the container instead.
    Node::setContentSize(size);
    reclamp();
}

void ScrollView::setContentSize(const Size& size) {
    if (!_container) {
        Node::setContentSize(size);
        return;
    }
    _container->setContentSize(size);
    reclamp();
}

void ScrollView::setBounceable(bool bounceable) {
    _bounceable = bounceable;
    reclamp();
}

void ScrollView::reclamp() {
    // A bouncing view being dragged may be past its ends; it goes back inside when the finger lifts.
    if (!_container || (_dragging && _bounceable)) return;
    // Sets the position directly: setContentOffset would skip the clamp on a bouncing view.
    _container->setPosition(clamped(getContentOffset()));
}

Size ScrollView::getContainerSize() const { return _container ? _container->getContentSize() : Size::ZERO; }

Vec2 ScrollView::minContainerOffset() const {
    if (!_container) return Vec2(0, 0);
    const Size& c = _container->getContentSize();
    // With a view 200 high, a container 500 high gives -300, while one 120 high gives +80, which
    // lifts it to the top.
    return Vec2(_viewSize.width - c.width * _container->getScaleX(),
                _viewSize.height - c.height * _container->getScaleY());
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

// With limits -300 and 0, an offset of -350 becomes -300 and 40 becomes 0. With a lower limit of
// 80, every offset becomes 80.
Vec2 ScrollView::clamped(const Vec2& offset) const {
    Vec2 lo = minContainerOffset();
    Vec2 hi = maxContainerOffset();
    // min wins when the container is smaller than the view
    return Vec2(std::max(lo.x, std::min(hi.x, offset.x)), std::max(lo.y, std::min(hi.y, offset.y)));
}

void ScrollView::setContentOffset(const Vec2& offset, bool) {
    if (!_container) return;
    _container->setPosition(_bounceable ? offset : clamped(offset));
}

Vec2 ScrollView::getContentOffset() const { return _container ? _container->getPosition() : Vec2(0, 0); }

Rect ScrollView::getViewRect() const {
    return getNodeToWorldTransform().applyToRect(Rect(0, 0, _viewSize.width, _viewSize.height));
}

bool ScrollView::takesTouchAt(const Vec2& at) const {
    // A drag in progress refuses further fingers, so _touchId keeps naming the one that scrolls.
    if (!_touchEnabled || _dragging || !isRunning()) return false;
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return getViewRect().containsPoint(at);
}

bool ScrollView::onTouchBegan(Touch* touch) {
    if (!takesTouchAt(touch->getLocation())) return false;
    _dragging = true;
    _touchId = touch->getId();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (!_dragging || touch->getId() != _touchId || !_container) return;
    // Both points are converted first because the offset is in the view's own units: in a view
    // scaled by 2, a 10 unit move in the world scrolls by 5.
    Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    switch (_direction) {
        case Direction::NONE: return;
        case Direction::HORIZONTAL: delta.y = 0; break;
        case Direction::VERTICAL: delta.x = 0; break;
        case Direction::BOTH: break;
    }
    setContentOffset(getContentOffset() + delta);
}

void ScrollView::onTouchEnded() {
    if (!_dragging) return;
    _dragging = false;
    _touchId = -1;
    if (_bounceable && _container) _container->setPosition(clamped(getContentOffset()));
}

void ScrollView::onExit() {
    // Without this reset, a view removed in mid-drag would refuse every touch after it came back.
    _dragging = false;
    _touchId = -1;
    Layer::onExit();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!isVisible()) return;
    AffineTransform toWorld = getNodeToParentTransform().concat(parentToWorld);
    // Needs its own world transform because the clip must be in place before the layer draws. The
    // push and pop must stay paired, or the clip would also cut nodes drawn later.
    renderer.pushClipRect(toWorld.applyToRect(Rect(0, 0, _viewSize.width, _viewSize.height)));
    Layer::visit(renderer, parentToWorld);
    renderer.popClipRect();
}

} // namespace eng

#pragma once
// A window onto a larger container node that the finger drags around.
//
// The scroll view's own content size is its view size (the window); setContentSize sets the size of
// the container instead. The container's position is the content offset: (0, 0) shows the container's
// bottom-left corner at the view's bottom-left corner. Offsets are kept between
//   min = (viewWidth - containerWidth x scaleX, viewHeight - containerHeight x scaleY) and max = (0, 0)
// per axis (min wins when the container is smaller than the view, so a short list sits at the top).
// A view that does not bounce clamps every offset it is given; a bouncing view lets the finger drag
// past the ends and moves back inside them when the finger is lifted. Every view clamps its offset
// again whenever the container's size, the view size or the bounce changes (a bouncing view being
// dragged waits for the finger to lift), so an offset asked for before the list was complete still
// ends up inside the limits.
//
// Touches: a touch that begins inside the view's window while the view and its ancestors are visible
// is claimed without swallowing (the nodes in the container keep their own listeners); its moves
// scroll along the allowed direction. Drawing clips the children to the view's window.
#include "Layer.h"

namespace eng {

class Touch;

class ScrollView : public Layer {
public:
    enum class Direction { NONE, HORIZONTAL, VERTICAL, BOTH };

    static ScrollView* create();
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool initWithViewSize(const Size& viewSize, Node* container);

    // The container is a child of the view; a null container gets an empty layer.
    void setContainer(Node* container);
    Node* getContainer() const { return _container; }

    void setViewSize(const Size& size);
    Size getViewSize() const { return _viewSize; }
    // Sets the container's size (the view's own size is its view size).
    void setContentSize(const Size& size) override;
    Size getContainerSize() const;

    void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    void setBounceable(bool bounceable);
    bool isBounceable() const { return _bounceable; }
    void setTouchEnabled(bool enabled) { _touchEnabled = enabled; }
    bool isTouchEnabled() const { return _touchEnabled; }

    // `animated` is accepted for the callers' sake; the offset is set at once either way.
    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isDragging() const { return _dragging; }

    // The view's window in world coordinates.
    Rect getViewRect() const;

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void onExit() override;
    std::string getDescription() const override { return "ScrollView"; }

private:
    Vec2 clamped(const Vec2& offset) const;
    void reclamp();
    bool takesTouchAt(const Vec2& at) const;
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded();

    Node* _container = nullptr;   // child of the view
    Size _viewSize;
    Direction _direction = Direction::BOTH;
    bool _bounceable = true;
    bool _touchEnabled = true;
    bool _dragging = false;
    int _touchId = -1;
};

} // namespace eng

#pragma once
// Nodes that limit their children's drawing to an area.
//
// ClippingNode clips to its stencil: a node that is not drawn itself, whose bounding box (mapped to the
// window) is the area children may draw into. ClippingRectangleNode clips to a rectangle given in its
// own space. Drawing backends receive the area as a clip rectangle in window design points; headless,
// the node records the area of its last draw, so tests can read what was clipped.
#include "Node.h"

namespace eng {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    bool initWithStencil(Node* stencil);
    ~ClippingNode() override;

    // Retained; not a child. Null: nothing clips (children draw unclipped).
    void setStencil(Node* stencil);
    Node* getStencil() const { return _stencil; }
    // Kept for the callers' sake: the rectangle clip has no inside-out form and no alpha test.
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }
    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    float getAlphaThreshold() const { return _alphaThreshold; }

    // The clip area of the last draw, in window design points; false before any clipped draw.
    bool getLastClipRect(Rect* out) const;

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void onEnter() override;
    void onExit() override;
    std::string getDescription() const override { return "ClippingNode"; }

private:
    Node* _stencil = nullptr;
    bool _inverted = false;
    float _alphaThreshold = 1.0f;
    bool _clipped = false;
    Rect _lastClip;
};

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& region);
    bool initWithRegion(const Rect& region);

    void setClippingRegion(const Rect& region) { _region = region; }   // in the node's space
    const Rect& getClippingRegion() const { return _region; }
    void setClippingEnabled(bool enabled) { _enabled = enabled; }
    bool isClippingEnabled() const { return _enabled; }

    bool getLastClipRect(Rect* out) const;   // as ClippingNode

    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    std::string getDescription() const override { return "ClippingRectangleNode"; }

private:
    Rect _region;
    bool _enabled = true;
    bool _clipped = false;
    Rect _lastClip;
};

} // namespace eng

#pragma once
// Layers: full-window nodes that screens derive from. Both ignore the anchor point for their position
// (position = bottom-left corner) until told otherwise; their anchor point is the middle.
#include "Node.h"
#include "Renderer.h"

namespace eng {

class Layer : public Node {
public:
    static Layer* create();
    Layer();
    bool init() override;   // content size: the window size
    std::string getDescription() const override { return "Layer"; }
};

// A layer filled with one colour; its opacity is the colour's alpha.
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    LayerColor();

    bool init() override;                                   // transparent black, window size
    virtual bool initWithColor(const Color4B& color);        // window size
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string getDescription() const override { return "LayerColor"; }

private:
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace eng

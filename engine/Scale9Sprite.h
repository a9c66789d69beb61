#pragma once
// A nine-slice sprite: a picture cut into a 3 x 3 grid by its cap insets, so that any content size
// can be drawn with the corners unscaled, the edges stretched along one axis and the centre
// stretched along both. Without cap insets the centre third of each side stretches. When the
// content size is smaller than the two caps of an axis, the caps shrink in proportion (a width of 0
// draws nothing across). Centred on its position (anchor 0.5, 0.5).
#include <string>
#include <vector>

#include "Node.h"
#include "Renderer.h"
#include "SpriteFrame.h"

namespace eng {

class Scale9Sprite : public Node {
public:
    // A picture file, looked up in the resolution search order; null (and logged) when missing.
    static Scale9Sprite* create(const std::string& fileName);
    static Scale9Sprite* create(const std::string& fileName, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect(0, 0, 0, 0));
    // A frame of the loaded sprite sheets; null (and logged) when no frame has the name.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& frameName,
                                                   const Rect& capInsets = Rect(0, 0, 0, 0));
    ~Scale9Sprite() override;

    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    // The picture's own size in points; the content size starts as this.
    const Size& getOriginalSize() const { return _originalSize; }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }

    // In points, relative to the picture's rectangle; Rect(0,0,0,0) means the centre third.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void setSpriteFrame(SpriteFrame* frame);   // keeps the content size
    SpriteFrame* getSpriteFrame() const { return _frame; }
    const std::string& getResourceName() const { return _frame ? _frame->getName() : _empty; }

    // One slice: the part of the texture (in points, in the frame's rectangle) and where it is
    // drawn in the node's own space. Slices of zero width or height are left out.
    struct Slice {
        Rect source;
        Rect destination;
    };
    std::vector<Slice> computeSlices() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string getDescription() const override { return "Scale9Sprite"; }

protected:
    Scale9Sprite();

private:
    static Scale9Sprite* createFromFile(const std::string& fileName, const Rect* rect, const Rect& capInsets);
    Rect effectiveInsets() const;

    SpriteFrame* _frame = nullptr;
    Size _originalSize;
    Rect _capInsets;
    std::string _empty;
};

} // namespace eng

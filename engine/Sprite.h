#pragma once
// A picture on screen: a texture and the rectangle of it that shows, or no texture at all (a
// rectangle filled with the node colour). Sprites are centred on their position (anchor 0.5, 0.5);
// their content size is the picture's size in points (a sheet frame's original, untrimmed size).
// A sprite remembers the picture file or frame name it shows (getResourceName).
#include <string>

#include "Node.h"
#include "Renderer.h"
#include "SpriteFrame.h"
#include "Texture2D.h"

namespace eng {

class Sprite : public Node {
public:
    // No texture, no size: give it a texture rect and a colour to fill a rectangle.
    static Sprite* create();
    // A picture file, looked up in the resolution search order. Null (and logged with the name)
    // when it is missing or unreadable.
    static Sprite* create(const std::string& fileName);
    static Sprite* create(const std::string& fileName, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A frame of the loaded sprite sheets. Null (and logged with the name) when no frame has it.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    ~Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& fileName);
    bool initWithFileAndRect(const std::string& fileName, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& frameName);

    // Another picture; position, tag, children and running actions stay as they are. A texture
    // alone keeps the rect (follow it with setTextureRect).
    void setTexture(Texture2D* texture);
    void setTexture(const std::string& fileName);
    Texture2D* getTexture() const { return _texture; }
    // In points; also the content size. The remembered name follows: the frame of the loaded sheets
    // showing that rectangle of the texture, else the texture's picture file.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);   // unknown names are logged, nothing changes
    // A new frame of what the sprite shows now (its texture, rect, offset and size).
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // The picture file or frame name last given, "" for a sprite without one.
    const std::string& getResourceName() const { return _resourceName; }
    bool isFromSpriteFrame() const { return _fromFrame; }

    // Flip X / Y (Node::setFlippedX, setFlippedY) mirror the picture.

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string getDescription() const override { return "Sprite"; }

protected:
    Sprite();

private:
    void applyTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    void nameFromTextureRect();

private:
    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Size _untrimmedSize;
    std::string _resourceName;
    bool _fromFrame = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace eng

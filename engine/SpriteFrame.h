#pragma once
// A picture for a sprite: a texture and the rectangle of it that shows, in points. A frame from a
// sprite sheet also has its trimmed offset, its original (untrimmed) size and whether it is stored
// rotated in the sheet. The frame holds a reference to its texture.
#include <string>

#include "Geometry.h"
#include "Ref.h"
#include "Texture2D.h"

namespace eng {

class SpriteFrame : public Ref {
public:
    // The whole picture file (looked up like TextureCache::addImage) or a rectangle of it, in points.
    static SpriteFrame* create(const std::string& fileName, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    const Rect& getRect() const { return _rect; }   // in points, as drawn (unrotated width and height)
    void setRect(const Rect& rect) { _rect = rect; }
    Rect getRectInPixels() const;
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }            // in points
    const Size& getOriginalSize() const { return _originalSize; } // in points

    // The name it was cached under, or the picture file it was made from.
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    SpriteFrame* clone() const;

protected:
    SpriteFrame() = default;

private:
    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
    std::string _name;
};

} // namespace eng

/*
 * Builds frames that tie a texture to a rectangle of it, and keeps the texture alive for as long
 * as the frame refers to it. The shorter factories fill in an untrimmed, unrotated frame and pass
 * it to the full one, which runs initWithTexture.
 */
#include "SpriteFrame.h"

#include <new>

#include "Log.h"
#include "TextureCache.h"

namespace eng {

SpriteFrame* SpriteFrame::create(const std::string& fileName, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) return nullptr;
    SpriteFrame* frame = createWithTexture(texture, rect);
    if (frame) frame->setName(fileName);
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2(0, 0), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    return createWith(new (std::nothrow) SpriteFrame(), &SpriteFrame::initWithTexture, texture, rect, rotated, offset,
                      originalSize);
}

SpriteFrame::~SpriteFrame() { safeRelease(_texture); }

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    // Checked before any field is written, so a refused frame is left unchanged.
    if (!texture) {
        log("SpriteFrame: no texture");
        return false;
    }
    setTexture(texture);
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    safeRelease(_texture);
    _texture = texture;
}

// Only the scale is applied: at scale 2, (10, 20, 30, 40) becomes (20, 40, 60, 80). Width and
// height are not exchanged for a rotated frame. Without a texture the scale counts as 1.
Rect SpriteFrame::getRectInPixels() const {
    const float s = _texture ? _texture->getContentScale() : 1.0f;
    return Rect(_rect.origin.x * s, _rect.origin.y * s, _rect.size.width * s, _rect.size.height * s);
}

// The copy shares the texture but has its own name, so renaming one leaves the other alone. A
// frame without a texture cannot be cloned and gives null.
SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = createWithTexture(_texture, _rect, _rotated, _offset, _originalSize);
    if (copy) copy->setName(_name);
    return copy;
}

} // namespace eng

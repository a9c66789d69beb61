/*
 * Draws a picture as up to nine quads, so that its borders keep their size while the middle
 * stretches. The factories all end in initWithSpriteFrame, which stores the frame and the insets
 * and takes the first content size from the frame. Slices are not cached: each draw computes them
 * from the frame, the insets and the current content size, so a change to one of these needs no
 * further call. Slices are measured in points, and draw converts their sources to texture
 * coordinates.
 */
#include "Scale9Sprite.h"

#include <algorithm>
#include <new>

#include "Log.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"

namespace eng {

Scale9Sprite::Scale9Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Scale9Sprite::~Scale9Sprite() { safeRelease(_frame); }

Scale9Sprite* Scale9Sprite::createFromFile(const std::string& fileName, const Rect* rect, const Rect& capInsets) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) {
        log("Scale9Sprite: picture \"%s\" not found", fileName.c_str());
        return nullptr;
    }
    const Size size = texture->getContentSize();
    // Without a rectangle the frame covers the whole texture.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect ? *rect : Rect(0, 0, size.width, size.height));
    if (!frame) return nullptr;
    // getResourceName reads the frame's name, so a sprite made from a file reports its file name.
    frame->setName(fileName);
    return createWithSpriteFrame(frame, capInsets);
}

Scale9Sprite* Scale9Sprite::create(const std::string& fileName) {
    return createFromFile(fileName, nullptr, Rect(0, 0, 0, 0));
}

Scale9Sprite* Scale9Sprite::create(const std::string& fileName, const Rect& rect, const Rect& capInsets) {
    return createFromFile(fileName, &rect, capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return createWith(new (std::nothrow) Scale9Sprite(), &Scale9Sprite::initWithSpriteFrame, frame, capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& frameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("Scale9Sprite: sprite frame \"%s\" not found", frameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!Node::init()) return false;
    if (!frame || !frame->getTexture()) {
        log("Scale9Sprite: no sprite frame given");
        return false;
    }
    _capInsets = capInsets;
    // Must come before setContentSize, because it fills in _originalSize.
    setSpriteFrame(frame);
    setContentSize(_originalSize);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Retained before the old one is released: if the same frame is set again, releasing first
    // could destroy it.
    frame->retain();
    safeRelease(_frame);
    _frame = frame;
    _originalSize = frame->getRect().size;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) { _capInsets = capInsets; }

Rect Scale9Sprite::effectiveInsets() const {
    const float w = _originalSize.width, h = _originalSize.height;
    // The thirds apply only when none of the four values is positive; a picture 90 points wide is
    // then cut at 30 and 60. One positive value makes all four count as given, zeros included.
    if (_capInsets.size.width <= 0 && _capInsets.size.height <= 0 && _capInsets.origin.x <= 0 &&
        _capInsets.origin.y <= 0)
        return Rect(w / 3, h / 3, w / 3, h / 3);
    // Keep the insets inside the picture.
    const float x = std::min(std::max(0.0f, _capInsets.origin.x), w);
    const float y = std::min(std::max(0.0f, _capInsets.origin.y), h);
    // Limited to what is left after the origin, so the far cap cannot turn negative: with w = 30,
    // x = 20 and a width of 25, the middle becomes 10 and the far cap 0.
    return Rect(x, y, std::min(std::max(0.0f, _capInsets.size.width), w - x),
                std::min(std::max(0.0f, _capInsets.size.height), h - y));
}

std::vector<Scale9Sprite::Slice> Scale9Sprite::computeSlices() const {
    std::vector<Slice> slices;
    if (!_frame) return slices;
    const Rect inset = effectiveInsets();
    const Rect& frameRect = _frame->getRect();
    // Source columns and rows, in the frame's rectangle (texture y grows downwards).
    const float srcX[4] = {0, inset.origin.x, inset.origin.x + inset.size.width, _originalSize.width};
    const float srcY[4] = {0, inset.origin.y, inset.origin.y + inset.size.height, _originalSize.height};
    const Size size = getContentSize();
    // Places the four cut lines of one axis in the node. The caps keep their source length and the
    // middle takes the rest: caps of 10 and 20 in a total of 60 give 0, 10, 40, 60. In a total of
    // 15 the caps are halved, giving 0, 5, 5, 15 with an empty middle.
    auto axis = [](float total, float lo, float hi, float out[4]) {
        total = std::max(0.0f, total);
        float capLo = lo, capHi = hi;
        if (capLo + capHi > total) {
            const float scale = capLo + capHi > 0 ? total / (capLo + capHi) : 0;
            capLo *= scale;
            capHi *= scale;
        }
        out[0] = 0;
        out[1] = capLo;
        out[2] = total - capHi;
        out[3] = total;
    };
    float dstX[4], dstY[4];
    axis(size.width, srcX[1], srcX[3] - srcX[2], dstX);
    axis(size.height, srcY[1], srcY[3] - srcY[2], dstY);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
            // dstY counts from the top, like srcY, and is turned over below: in a node 60 high
            // with a top cap of 10, row 0 lands at y = 60 - 10 = 50.
            const float dw = dstX[col + 1] - dstX[col], dh = dstY[row + 1] - dstY[row];
            // Drops parts with nothing to show, such as the middle when the caps fill the axis, so
            // the result can hold fewer than nine slices.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            Slice s;
            // The frame's origin is added because the frame may be just one region of a larger
            // texture.
            s.source = Rect(frameRect.origin.x + srcX[col], frameRect.origin.y + srcY[row], sw, sh);
            // Row 0 is the top of the picture, drawn at the top of the node (y up).
            s.destination = Rect(dstX[col], size.height - dstY[row + 1], dw, dh);
            slices.push_back(s);
        }
    }
    return slices;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (_displayedOpacity == 0 || !_frame || !_frame->getTexture()) return;
    Texture2D* texture = _frame->getTexture();
    const float s = texture->getContentScale();
    const float tw = static_cast<float>(texture->getPixelsWide()), th = static_cast<float>(texture->getPixelsHigh());
    // Both are divisors below.
    if (tw <= 0 || th <= 0) return;
    for (const Slice& slice : computeSlices()) {
        QuadCommand quad = Renderer::makeQuad(slice.destination, nodeToWorld, Color4B(_displayedColor, _displayedOpacity), this);
        quad.texture = texture;
        // Points times the content scale are pixels, and pixels over the texture size are 0..1: a
        // slice from 10 to 30 points at scale 2 in a texture 100 pixels wide runs from 0.2 to 0.6.
        const float left = slice.source.origin.x * s / tw, right = slice.source.getMaxX() * s / tw;
        const float top = slice.source.origin.y * s / th, bottom = slice.source.getMaxY() * s / th;
        // Follows the corner order of makeQuad, bottom pair first. Texture y grows downwards, so
        // bottom is the larger value and the picture stands upright.
        quad.texCoords[0] = Vec2(left, bottom);
        quad.texCoords[1] = Vec2(right, bottom);
        quad.texCoords[2] = Vec2(left, top);
        quad.texCoords[3] = Vec2(right, top);
        renderer.drawQuad(quad);
    }
}

} // namespace eng

/*
 * Turns a texture rectangle, or a plain coloured rectangle, into one quad per draw call. Creation
 * and setters fill the same fields: texture, rect in points, untrimmed size, offset and remembered
 * name; draw reads the first four together with the node's colour, opacity and flips. The versions
 * taking a file or frame name look the picture up in a cache first and then pass it on to the
 * texture or frame version, so a failed lookup in a setter leaves the sprite as it was. The sprite
 * holds one reference to its texture, exchanged in setTexture and given back in the destructor.
 */
#include "Sprite.h"

#include <new>
#include <utility>

#include "Log.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"

namespace eng {

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite::~Sprite() { safeRelease(_texture); }

Sprite* Sprite::create() { return createWith(new (std::nothrow) Sprite(), &Sprite::init); }

Sprite* Sprite::create(const std::string& fileName) {
    return createWith(new (std::nothrow) Sprite(), &Sprite::initWithFile, fileName);
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rect) {
    return createWith(new (std::nothrow) Sprite(), &Sprite::initWithFileAndRect, fileName, rect);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) {
        log("Sprite: no texture given");
        return nullptr;
    }
    // The content size is in points, as rects are, so this rect spans the whole picture whatever
    // the texture's scale.
    const Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0, 0, size.width, size.height), false);
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createWith(new (std::nothrow) Sprite(), &Sprite::initWithTexture, texture, rect, rotated);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return createWith(new (std::nothrow) Sprite(), &Sprite::initWithSpriteFrame, frame);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    return createWith(new (std::nothrow) Sprite(), &Sprite::initWithSpriteFrameName, frameName);
}

// With a rect of zero size draw returns early, so nothing shows until a rect is set.
bool Sprite::init() {
    if (!Node::init()) return false;
    applyTextureRect(Rect(0, 0, 0, 0), false, Size(0, 0));
    return true;
}

bool Sprite::initWithFile(const std::string& fileName) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) {
        log("Sprite: picture \"%s\" not found", fileName.c_str());
        return false;
    }
    const Size size = texture->getContentSize();
    if (!initWithTexture(texture, Rect(0, 0, size.width, size.height), false)) return false;
    // Set only after success, because initWithTexture leaves the name alone. A sprite made
    // straight from a texture therefore starts with the name "".
    _resourceName = fileName;
    return true;
}

bool Sprite::initWithFileAndRect(const std::string& fileName, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) {
        log("Sprite: picture \"%s\" not found", fileName.c_str());
        return false;
    }
    if (!initWithTexture(texture, rect, false)) return false;
    _resourceName = fileName;
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    if (!texture) {
        log("Sprite: no texture given");
        return false;
    }
    setTexture(texture);
    // The untrimmed size equals the rect's size and the offset is zero, so the quad fills the
    // content box exactly.
    applyTextureRect(rect, rotated, rect.size);
    _offsetPosition = Vec2(0, 0);
    _fromFrame = false;
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!Node::init()) return false;
    if (!frame || !frame->getTexture()) {
        log("Sprite: no sprite frame given");
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("Sprite: sprite frame \"%s\" not found", frameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

// Null is accepted and leaves a sprite that fills its rect with colour. The new texture is
// retained before the old one is released, so the old one's going cannot take the new one with it.
void Sprite::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    safeRelease(_texture);
    _texture = texture;
}

void Sprite::setTexture(const std::string& fileName) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) {
        log("Sprite: picture \"%s\" not found", fileName.c_str());
        return;
    }
    setTexture(texture);
    const Size size = texture->getContentSize();
    applyTextureRect(Rect(0, 0, size.width, size.height), false, size);
    _offsetPosition = Vec2(0, 0);
    _resourceName = fileName;
    _fromFrame = false;
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// The name lookup comes last because it reads the rect stored by applyTextureRect.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    applyTextureRect(rect, rotated, untrimmedSize);
    _offsetPosition = Vec2(0, 0);
    nameFromTextureRect();
}

void Sprite::applyTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rect = rect;
    _rectRotated = rotated;
    _untrimmedSize = untrimmedSize;
    setContentSize(untrimmedSize);
}

// A sheet frame with this texture and rect wins over the file name. Without a texture, or with
// neither a frame nor a path to go by, the earlier name stays.
void Sprite::nameFromTextureRect() {
    if (!_texture) return;
    const std::string frameName = SpriteFrameCache::getInstance()->findFrameName(_texture, _rect);
    if (!frameName.empty()) {
        _resourceName = frameName;
        _fromFrame = true;
        return;
    }
    const std::string& path = _texture->getPath();
    if (!path.empty()) {
        // "art/hero.png" gives "hero.png". Without a slash rfind returns npos, and npos + 1 wraps
        // to 0, so the whole path is kept.
        _resourceName = path.substr(path.rfind('/') + 1);
        _fromFrame = false;
    }
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite: no sprite frame given");
        return;
    }
    frame->retain();   // the frame may be the only holder of its texture
    setTexture(frame->getTexture());
    // The fields are copied directly, since setTextureRect would zero the offset and search for a
    // name the frame already has.
    applyTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    _offsetPosition = frame->getOffset();
    _resourceName = frame->getName();
    _fromFrame = true;
    frame->release();
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("Sprite: sprite frame \"%s\" not found", frameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

// Each call builds another frame, so pointers from two calls differ; isFrameDisplayed compares
// contents instead. A sprite without a texture gives null.
SpriteFrame* Sprite::getSpriteFrame() const {
    if (!_texture) return nullptr;
    SpriteFrame* frame = SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _offsetPosition, _untrimmedSize);
    if (frame) frame->setName(_resourceName);
    return frame;
}

// Exact float comparison works for a frame given to setSpriteFrame, whose rect was copied
// unchanged. Rotation, offset and original size are not compared.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame || frame->getTexture() != _texture) return false;
    const Rect& r = frame->getRect();
    return r.origin.x == _rect.origin.x && r.origin.y == _rect.origin.y && r.size.width == _rect.size.width &&
           r.size.height == _rect.size.height;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (_displayedOpacity == 0 || _rect.size.width <= 0 || _rect.size.height <= 0) return;
    // The trimmed picture sits in the untrimmed box, moved by the frame's offset.
    const float x = (_untrimmedSize.width - _rect.size.width) / 2 + _offsetPosition.x;
    // Worked example: an untrimmed size of 100 x 80, a rect of 60 x 40 and an offset of (5, -3)
    // put the quad's bottom left at x = 20 + 5 = 25, y = 20 - 3 = 17.
    const float y = (_untrimmedSize.height - _rect.size.height) / 2 + _offsetPosition.y;
    QuadCommand quad = Renderer::makeQuad(Rect(x, y, _rect.size.width, _rect.size.height), nodeToWorld,
                                          Color4B(_displayedColor, _displayedOpacity), this);
    quad.blendFunc = _blendFunc;
    // Otherwise the quad goes out without a texture, as a coloured rectangle. The size checks also
    // keep the divisions by tw and th away from zero.
    if (_texture && _texture->getPixelsWide() > 0 && _texture->getPixelsHigh() > 0) {
        quad.texture = _texture;
        const float s = _texture->getContentScale();
        const float tw = static_cast<float>(_texture->getPixelsWide()), th = static_cast<float>(_texture->getPixelsHigh());
        // The rect is in points but tw and th are in pixels, so it is scaled before dividing.
        const float px = _rect.origin.x * s, py = _rect.origin.y * s;
        const float pw = _rect.size.width * s, ph = _rect.size.height * s;
        // Corners: bottom left, bottom right, top left, top right.
        Vec2 bl, br, tl, tr;
        if (_rectRotated) {
            // Stored turned a quarter clockwise in the sheet.
            const float left = px / tw, right = (px + ph) / tw, top = py / th, bottom = (py + pw) / th;
            // The rect keeps its upright size, so in the sheet its height runs along x and its
            // width along y. With px 20, py 40, pw 60, ph 80 in a 200 x 200 texture, left is 0.1,
            // right 0.5, top 0.2 and bottom 0.5; the picture's bottom left corner is found at
            // (0.1, 0.2).
            bl = Vec2(left, top);
            br = Vec2(left, bottom);
            tl = Vec2(right, top);
            tr = Vec2(right, bottom);
        } else {
            const float left = px / tw, right = (px + pw) / tw, top = py / th, bottom = (py + ph) / th;
            bl = Vec2(left, bottom);
            br = Vec2(right, bottom);
            tl = Vec2(left, top);
            tr = Vec2(right, top);
        }
        // Flips exchange texture coordinates and leave the quad's corners in place. They act on
        // the upright picture, after rotation is undone, so X and Y mean the same for rotated
        // frames. Both together give a half turn.
        if (_flippedX) {
            std::swap(bl, br);
            std::swap(tl, tr);
        }
        if (_flippedY) {
            std::swap(bl, tl);
            std::swap(br, tr);
        }
        quad.texCoords[0] = bl;
        quad.texCoords[1] = br;
        quad.texCoords[2] = tl;
        quad.texCoords[3] = tr;
    }
    renderer.drawQuad(quad);
}

} // namespace eng

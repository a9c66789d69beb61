/*
 * Gives a texture its size as soon as it is made and its pixels when they are needed. A texture
 * from a file takes its size from the first 24 bytes; the first request for pixels goes through
 * getImage(), which decodes the file once and keeps the result. A texture from memory has its
 * pixels from the start. The scale factor is read once, at init, so a later change of the
 * director's factor leaves the point sizes of existing textures alone.
 */
#include "Texture2D.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Director.h"
#include "Log.h"

namespace eng {

namespace {

uint32_t bigEndian32(const unsigned char* p) {
    // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int. The bytes 00 00 01 00 give 256.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads the picture size from a PNG file's header chunk.
bool readPngSize(const std::string& path, int& width, int& height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[24];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature fills bytes 0 to 7, the chunk length 8 to 11, the chunk type 12 to 15, then
    // width and height follow at 16 and 20. A file shorter than 24 bytes is refused too.
    if (got != sizeof head || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = bigEndian32(head + 16), h = bigEndian32(head + 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Pixels per point of the pictures loaded now: the director's content scale factor.
float currentContentScaleFactor() {
    const float factor = Director::getInstance()->getContentScaleFactor();
    // Point sizes are divided by this factor, so zero or less must not get through.
    return factor > 0 ? factor : 1.0f;
}

} // namespace

Texture2D* Texture2D::createWithFile(const std::string& fullPath) {
    return createWith(new (std::nothrow) Texture2D(), &Texture2D::initWithFile, fullPath);
}

Texture2D* Texture2D::createWithImage(const Image& image) {
    return createWith(new (std::nothrow) Texture2D(), &Texture2D::initWithImage, image);
}

bool Texture2D::initWithFile(const std::string& fullPath) {
    int w = 0, h = 0;
    if (fullPath.empty() || !readPngSize(fullPath, w, h)) {
        log("Texture2D: \"%s\" is missing or not a PNG picture", fullPath.c_str());
        return false;
    }
    _path = fullPath;
    _pixelsWide = w;
    _pixelsHigh = h;
    _scale = currentContentScaleFactor();
    _decoded = false;
    return true;
}

bool Texture2D::initWithImage(const Image& image) {
    if (!image.isValid()) {
        log("Texture2D: cannot make a texture from an empty picture");
        return false;
    }
    _image = image;
    _decoded = true;
    _pixelsWide = image.getWidth();
    _pixelsHigh = image.getHeight();
    _scale = currentContentScaleFactor();
    return true;
}

Size Texture2D::getContentSize() const {
    // A picture 200 pixels wide made at scale 2 is 100 points wide.
    return Size(static_cast<float>(_pixelsWide) / _scale, static_cast<float>(_pixelsHigh) / _scale);
}

Size Texture2D::getContentSizeInPixels() const {
    return Size(static_cast<float>(_pixelsWide), static_cast<float>(_pixelsHigh));
}

const Image& Texture2D::getImage() const {
    if (!_decoded) {
        // Set before decoding, so that a broken file is tried and logged once and not at every
        // draw.
        _decoded = true;
        Image decoded;
        // Layout may already have used the size from the header, so a decoded picture of another
        // size counts as a failure.
        if (decoded.initWithImageFile(_path) && decoded.getWidth() == _pixelsWide &&
            decoded.getHeight() == _pixelsHigh) {
            _image = std::move(decoded);
        } else {
            log("Texture2D: \"%s\" could not be decoded; it is drawn transparent", _path.c_str());
            _image.initWithSize(_pixelsWide, _pixelsHigh);
        }
    }
    return _image;
}

Image& Texture2D::getMutableImage() {
    // Decoding comes first; otherwise a later first read would replace what the caller had drawn.
    getImage();
    // The version rises at every call, even if the caller then changes nothing.
    ++_version;
    return _image;
}

const uint8_t* Texture2D::getRGBAPixels() const {
    const Image& image = getImage();
    return image.isValid() ? image.getData().data() : nullptr;
}

} // namespace eng

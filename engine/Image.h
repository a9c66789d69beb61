#pragma once
// A picture in memory: RGBA, 8 bits per channel, rows from the top, not premultiplied.
// Decodes and encodes PNG files; every failure is logged and reported by the return value.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class Image {
public:
    Image() = default;

    // A w x h picture filled with one colour. False (and logged) for a size of 0 or above 16384.
    bool initWithSize(int width, int height, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 0);
    // Decodes a PNG file (any bit depth and colour type, converted to RGBA8). The path is used as given.
    bool initWithImageFile(const std::string& fullPath);
    bool initWithPngData(const uint8_t* data, size_t size, const std::string& nameForLog = "<memory>");

    // Encodes as RGBA PNG. Writes to a temporary file beside the target, then renames it into place.
    bool saveToFile(const std::string& fullPath) const;
    bool encodePng(std::vector<uint8_t>& out) const;

    bool isValid() const { return _width > 0 && _height > 0; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    const std::vector<uint8_t>& getData() const { return _pixels; }
    std::vector<uint8_t>& getData() { return _pixels; }

    // Pixel access; out-of-range reads give transparent black and writes are ignored.
    uint32_t getPixel(int x, int y) const;   // 0xRRGGBBAA
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void fillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Copies src into this picture with its top-left corner at (x, y), clipped to both pictures.
    void blit(const Image& src, int x, int y);

private:
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
};

} // namespace eng

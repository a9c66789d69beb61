#include "Image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Log.h"

namespace eng {

namespace {
constexpr int kMaxSide = 16384;

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
} // namespace

bool Image::initWithSize(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        log("Image: invalid size %d x %d", width, height);
        return false;
    }
    _width = width;
    _height = height;
    _pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = r;
        _pixels[i + 1] = g;
        _pixels[i + 2] = b;
        _pixels[i + 3] = a;
    }
    return true;
}

bool Image::initWithImageFile(const std::string& fullPath) {
    std::vector<uint8_t> bytes;
    if (fullPath.empty() || !readWholeFile(fullPath, bytes)) {
        log("Image: cannot read \"%s\"", fullPath.c_str());
        return false;
    }
    return initWithPngData(bytes.data(), bytes.size(), fullPath);
}

bool Image::initWithPngData(const uint8_t* data, size_t size, const std::string& nameForLog) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        log("Image: \"%s\" is not a PNG file", nameForLog.c_str());
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        log("Image: cannot decode \"%s\": %s", nameForLog.c_str(), image.message);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        log("Image: \"%s\" has an unsupported size %u x %u", nameForLog.c_str(), image.width, image.height);
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        log("Image: cannot decode \"%s\": %s", nameForLog.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    _width = static_cast<int>(image.width);
    _height = static_cast<int>(image.height);
    _pixels.swap(pixels);
    return true;
}

bool Image::encodePng(std::vector<uint8_t>& out) const {
    out.clear();
    if (!isValid()) {
        log("Image: nothing to encode");
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(_width);
    image.height = static_cast<png_uint_32>(_height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, _pixels.data(), 0, nullptr)) {
        log("Image: cannot encode: %s", image.message);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, _pixels.data(), 0, nullptr)) {
        log("Image: cannot encode: %s", image.message);
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

bool Image::saveToFile(const std::string& fullPath) const {
    std::vector<uint8_t> bytes;
    if (!encodePng(bytes)) return false;
    const std::string tmp = fullPath + ".tmp";
    {
        std::ofstream outFile(tmp, std::ios::binary | std::ios::trunc);
        if (!outFile) {
            log("Image: cannot write \"%s\"", fullPath.c_str());
            return false;
        }
        outFile.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        outFile.close();
        if (!outFile) {
            log("Image: cannot write \"%s\"", fullPath.c_str());
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), fullPath.c_str()) != 0) {
        log("Image: cannot move the written picture into \"%s\"", fullPath.c_str());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

uint32_t Image::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void Image::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void Image::fillRect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int yy = std::max(0, y); yy < std::min(_height, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(_width, x + w); ++xx) setPixel(xx, yy, r, g, b, a);
}

void Image::blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src._height; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= _height) continue;
        for (int sx = 0; sx < src._width; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= _width) continue;
            std::memcpy(&_pixels[(static_cast<size_t>(dy) * _width + dx) * 4],
                        &src._pixels[(static_cast<size_t>(sy) * src._width + sx) * 4], 4);
        }
    }
}

} // namespace eng

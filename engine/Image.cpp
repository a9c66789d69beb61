/*
 * Holds a picture as tightly packed RGBA bytes, top row first, and converts it from and to PNG.
 * Loading from a file goes through the in-memory decoder, and saving goes through encodePng(), so
 * each direction has one path through libpng. Drawing works directly on the pixel array, clips to
 * the picture and replaces pixels without blending. A failed load or resize leaves the previous
 * picture in place.
 */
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
// Bounds the pixel buffer: 16384 x 16384 x 4 bytes is 1 GiB.
constexpr int kMaxSide = 16384;

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as read; initWithPngData() then rejects it for being shorter than a
    // signature.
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
    // The cast comes first so that the whole product is computed in size_t and not in int.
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
    // The length is tested first because the signature check reads eight bytes.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        log("Image: \"%s\" is not a PNG file", nameForLog.c_str());
        return false;
    }
    png_image image;
    // libpng expects a zeroed structure with just the version filled in before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        log("Image: cannot decode \"%s\": %s", nameForLog.c_str(), image.message);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        log("Image: \"%s\" has an unsupported size %u x %u", nameForLog.c_str(), image.width, image.height);
        // After a successful begin the structure owns decoder state, which an early exit has to
        // free.
        png_image_free(&image);
        return false;
    }
    // Makes libpng convert grey, palette and 16-bit pictures to four 8-bit channels. It must
    // precede PNG_IMAGE_SIZE, which depends on it: 2 x 3 pixels need 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        log("Image: cannot decode \"%s\": %s", nameForLog.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    // The members change only now, after decoding has succeeded.
    _width = static_cast<int>(image.width);
    _height = static_cast<int>(image.height);
    _pixels.swap(pixels);
    return true;
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but with null here libpng would install its stdio flush, which takes
// the output pointer for a FILE.
void flushPngBytes(png_structp) {}

// libpng reports a fault by jumping back to the setjmp point; nothing with a destructor lives between.
bool writePng(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out, std::string& message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        message = "out of memory";
        return false;
    }
    // Returns 0 when first called and non-zero after a fault. png and info are not reassigned
    // afterwards, so both are still valid for the cleanup here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        message = "libpng failed";
        return false;
    }
    png_set_write_fn(png, &out, appendPngBytes, flushPngBytes);
    // Screenshots and stand-in pictures are written often and read rarely: the fastest compression and
    // the cheapest filter keep them small enough.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows have no padding: at width 10, row 3 starts at byte 3 x 10 x 4 = 120. libpng only reads
    // the row, despite the non-const parameter.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool Image::encodePng(std::vector<uint8_t>& out) const {
    out.clear();
    if (!isValid()) {
        log("Image: nothing to encode");
        return false;
    }
    std::string message;
    if (!writePng(_pixels.data(), _width, _height, out, message)) {
        log("Image: cannot encode: %s", message.c_str());
        // A fault midway may already have appended part of a file.
        out.clear();
        return false;
    }
    return true;
}

// Writes a neighbouring temporary file and renames it, so a failed write leaves an existing
// picture untouched. Being in the same folder, the rename stays on one file system.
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
        // Closed before the test because buffered bytes may reach the disk only here, and a full
        // disk would otherwise go unnoticed.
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

// Packs red into the highest byte and alpha into the lowest: 255, 0, 0, 128 gives 0xFF000080. A
// point outside gives 0, the same as transparent black.
uint32_t Image::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    // Four bytes per pixel, row by row: at width 10, point (3, 2) is pixel 23 and starts at byte
    // 92.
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
    // The bounds are clipped before the loop: x = -2 with w = 5 fills columns 0 to 2. A zero or
    // negative size fills nothing.
    for (int yy = std::max(0, y); yy < std::min(_height, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(_width, x + w); ++xx) setPixel(xx, yy, r, g, b, a);
}

// Copies all four channels, so transparent source pixels overwrite too. Parts outside are skipped:
// at x = -1, source column 1 lands in column 0.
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

#pragma once
// A texture: the RGBA pixels of one picture, measured in points for layout. Its size in points is
// its size in pixels divided by the content scale factor that was in force when it was made (2 for
// the "HD" art). A texture made from a file reads only the picture's header at first and decodes
// the pixels the first time someone asks for them.
#include <string>

#include "Geometry.h"
#include "Image.h"
#include "Ref.h"
#include "Renderer.h"

namespace eng {

class Texture2D : public Ref, public TextureSource {
public:
    // From a PNG file (full path). Null (and logged) when the file is missing or not a PNG.
    static Texture2D* createWithFile(const std::string& fullPath);
    // From pixels in memory (render textures, tests); the image is copied.
    static Texture2D* createWithImage(const Image& image);

    bool initWithFile(const std::string& fullPath);
    bool initWithImage(const Image& image);

    int getPixelsWide() const override { return _pixelsWide; }
    int getPixelsHigh() const override { return _pixelsHigh; }
    const uint8_t* getRGBAPixels() const override;   // decodes on first use
    uint64_t getPixelsVersion() const override { return _version; }
    float getContentScale() const { return _scale; }   // pixels per point
    Size getContentSize() const;                         // in points
    Size getContentSizeInPixels() const;
    const std::string& getPath() const { return _path; }   // "" for textures from memory

    // The pixels, decoded on first use. A file that fails to decode then is logged once and reads
    // as transparent pixels of the announced size.
    const Image& getImage() const;
    // For drawing into the texture; counts as a change of its pixels.
    Image& getMutableImage();
    bool isDecoded() const { return _decoded; }

protected:
    Texture2D() = default;

private:
    std::string _path;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    float _scale = 1;
    mutable bool _decoded = false;
    mutable Image _image;
    uint64_t _version = 1;
};

} // namespace eng

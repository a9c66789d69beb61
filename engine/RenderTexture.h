#pragma once
// An off-screen picture that nodes are drawn into, kept in a software RGBA buffer.
//
// Size: created with a width and height in points; the buffer has points x content scale factor
// pixels. Drawing: between begin() and end(), renderNode(node) visits the node as if its parent lay at
// the picture's origin: window point (x, y) of the node's own transform lands on pixel
// (x, y) x content scale, from the bottom left. Whatever draws quads is drawn (sprites, nine-slices,
// labels, colour layers), textured or plain, with its blend function, colour and opacity.
//
// Blending follows the quad's blend function, per channel, alpha included:
//   result = source x srcFactor + destination x dstFactor (ZERO, ONE, SRC_ALPHA, ONE_MINUS_SRC_ALPHA,
//   DST_ALPHA, ONE_MINUS_DST_ALPHA, ...)
// and the colour mask chooses which channels are written. A brush with (ZERO, ONE_MINUS_SRC_ALPHA)
// drawn with only alpha writable erases the alpha under it and keeps the colour.
//
// The render texture shows its picture through its sprite (getSprite()), a child centred on the
// node; saveToFile writes the picture as PNG into the writable path.
#include <string>
#include <vector>

#include "Image.h"
#include "Node.h"
#include "Renderer.h"

namespace eng {

class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    enum class Format { PNG, JPEG };

    // Null (logged) for a size below 1 pixel or too large a picture.
    static RenderTexture* create(int width, int height);
    bool initWithSize(int width, int height);
    ~RenderTexture() override;

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    bool isDrawing() const { return _drawing; }
    // Fills the whole picture with the colour (0..1 each), whatever the colour mask. Works at any time.
    void clear(float r, float g, float b, float a);

    // Draws the node (and its subtree) into the picture; false (logged) outside begin()/end().
    bool renderNode(Node* node);

    // Which channels drawing may write (all four by default).
    void setColorMask(bool red, bool green, bool blue, bool alpha);

    // Writes the picture as PNG into the writable path (the name may not leave that folder).
    // JPEG is not supported: false and logged.
    bool saveToFile(const std::string& fileName, Format format = Format::PNG, bool isRGBA = true);

    Sprite* getSprite() const { return _sprite; }
    const Image& getImage() const;
    // 0xRRGGBBAA of a pixel, (0, 0) at the bottom left.
    uint32_t getPixel(int x, int y) const;
    int getPixelsWide() const { return getImage().getWidth(); }
    int getPixelsHigh() const { return getImage().getHeight(); }

    std::string getDescription() const override { return "RenderTexture"; }

private:
    class Canvas;

    Canvas* _canvas = nullptr;
    Texture2D* _texture = nullptr;   // retained; holds the pixels
    Sprite* _sprite = nullptr;       // child
    bool _drawing = false;
};

} // namespace eng

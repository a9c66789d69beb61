#pragma once
// What a person sees at a point: a renderer that draws nothing and keeps the quads of one frame of the
// running scene in draw order, so a probe can ask how opaque each quad is at a point and who drew it.
#include <vector>

#include "Renderer.h"

namespace eng {

class DrawProbe : public Renderer {
public:
    struct Quad {
        const Node* node = nullptr;
        Vec2 corners[4];      // bottom left, bottom right, top left, top right, in design points
        Vec2 texCoords[4];
        const TextureSource* texture = nullptr;
        float alpha = 1;      // the quad's colour alpha, 0..1
        bool additive = false;   // adds light: it hides nothing under it
        bool clipped = false;
        Rect clip;            // the area it may draw into, when clipped
    };

    // Draws the running scene into the probe (nothing without one), replacing the last capture.
    void capture();
    const std::vector<Quad>& getQuads() const { return _quads; }

    // How opaque the quad is at the point, 0..1: 0 outside it or its clip area, else the texture's
    // alpha there times the quad's (additive quads count as 0).
    static float opacityAt(const Quad& quad, const Vec2& point);
    // Where the quad lies: the bounding box of its corners (within its clip area).
    static Rect boundsOf(const Quad& quad);

    void beginFrame(const Size& frameSize, const Size& designSize) override;
    void drawQuad(const QuadCommand& quad) override;
    void pushClipRect(const Rect& rect) override;
    void popClipRect() override;
    void endFrame() override {}

private:
    std::vector<Quad> _quads;
    std::vector<Rect> _clips;   // each the intersection of the ones below it
};

// The overlap of two rectangles; false (and `out` untouched) when they do not overlap.
bool intersectRects(const Rect& a, const Rect& b, Rect& out);

} // namespace eng

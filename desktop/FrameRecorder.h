#pragma once
// Keeps what a frame drew (quads and clip rectangles, with each texture's identity and pixel version) so
// the window can tell a frame that looks exactly like the last one shown and skip drawing and presenting
// it: a still screen then costs the game's logic only. A frame that differs in anything it draws is
// replayed into the window's renderer.
#include <cstdint>
#include <vector>

#include "Renderer.h"

namespace desktop {

class FrameRecorder : public eng::Renderer {
public:
    void beginFrame(const eng::Size& frameSize, const eng::Size& designSize) override;
    void drawQuad(const eng::QuadCommand& quad) override;
    void pushClipRect(const eng::Rect& rect) override;
    void popClipRect() override;
    void endFrame() override {}   // draws after the game's frame (a panel over it) still belong to it

    // True when the frame recorded since beginFrame differs from the last one replayed (or none was).
    bool differsFromLastShown() const;
    // Draws the recorded frame through the renderer (begin, commands, end) and remembers it as shown.
    void replay(eng::Renderer& to);
    // The next frame is shown whatever it holds (the window was exposed or resized).
    void forgetShown() { _hasShown = false; }

private:
    struct Command {
        enum class Kind { Quad, PushClip, PopClip } kind;
        eng::QuadCommand quad;
        uint64_t textureId = 0, textureVersion = 0;
        eng::Rect clip;
        bool sameLookAs(const Command& o) const;
    };
    eng::Size _frameSize, _designSize;
    std::vector<Command> _commands, _shown;
    eng::Size _shownFrameSize, _shownDesignSize;
    bool _hasShown = false;
};

} // namespace desktop

/*
 * Collects a frame's draw calls in order and compares them with the list last replayed. The
 * expected order is beginFrame, the draws, differsFromLastShown, then replay when that returns
 * true. Only replay updates the shown copy, so a run of skipped frames is measured against what
 * was really drawn, not against one another.
 */
#include "FrameRecorder.h"

#include <cstddef>

namespace desktop {

namespace {

bool sameVec(const eng::Vec2& a, const eng::Vec2& b) { return a.x == b.x && a.y == b.y; }

bool sameRect(const eng::Rect& a, const eng::Rect& b) {
    return a.getMinX() == b.getMinX() && a.getMinY() == b.getMinY() && a.getMaxX() == b.getMaxX() &&
           a.getMaxY() == b.getMaxY();
}

bool sameSize(const eng::Size& a, const eng::Size& b) { return a.width == b.width && a.height == b.height; }

} // namespace

// Coordinates are compared exactly, so the slightest movement counts as a difference. The texture
// pointer is not compared: the id and pixel version taken at drawQuad stand for it, so new pixels
// in the same texture count too.
bool FrameRecorder::Command::sameLookAs(const Command& o) const {
    if (kind != o.kind) return false;
    if (kind == Kind::PushClip) return sameRect(clip, o.clip);
    if (kind == Kind::PopClip) return true;
    for (int i = 0; i < 4; ++i)
        if (!sameVec(quad.corners[i], o.quad.corners[i]) || !sameVec(quad.texCoords[i], o.quad.texCoords[i]))
            return false;
    return textureId == o.textureId && textureVersion == o.textureVersion && quad.color.r == o.quad.color.r &&
           quad.color.g == o.quad.color.g && quad.color.b == o.quad.color.b && quad.color.a == o.quad.color.a &&
           quad.blendFunc == o.quad.blendFunc;
}

void FrameRecorder::beginFrame(const eng::Size& frameSize, const eng::Size& designSize) {
    _frameSize = frameSize;
    _designSize = designSize;
    _commands.clear();
}

void FrameRecorder::drawQuad(const eng::QuadCommand& quad) {
    Command c{Command::Kind::Quad, quad, 0, 0, eng::Rect()};
    // A quad without a texture keeps 0 and 0, so two such quads are told apart by their other
    // fields alone.
    if (quad.texture) {
        c.textureId = quad.texture->getSourceId();
        c.textureVersion = quad.texture->getPixelsVersion();
    }
    _commands.push_back(c);
}

void FrameRecorder::pushClipRect(const eng::Rect& rect) {
    Command c{Command::Kind::PushClip, eng::QuadCommand(), 0, 0, rect};
    _commands.push_back(c);
}

void FrameRecorder::popClipRect() {
    Command c{Command::Kind::PopClip, eng::QuadCommand(), 0, 0, eng::Rect()};
    _commands.push_back(c);
}

bool FrameRecorder::differsFromLastShown() const {
    // The counts must match before the loop below, which indexes both lists with one i.
    if (!_hasShown || !sameSize(_frameSize, _shownFrameSize) || !sameSize(_designSize, _shownDesignSize) ||
        _commands.size() != _shown.size())
        return true;
    for (size_t i = 0; i < _commands.size(); ++i)
        if (!_commands[i].sameLookAs(_shown[i])) return true;
    return false;
}

void FrameRecorder::replay(eng::Renderer& to) {
    to.beginFrame(_frameSize, _designSize);
    for (const Command& c : _commands) {
        switch (c.kind) {
            case Command::Kind::Quad: to.drawQuad(c.quad); break;
            case Command::Kind::PushClip: to.pushClipRect(c.clip); break;
            case Command::Kind::PopClip: to.popClipRect(); break;
        }
    }
    to.endFrame();
    // A copy rather than a move, so the recorded frame can be replayed again before the next
    // beginFrame.
    _shown = _commands;
    _shownFrameSize = _frameSize;
    _shownDesignSize = _designSize;
    _hasShown = true;
}

} // namespace desktop

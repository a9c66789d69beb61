#pragma once
// Runs script steps against the director in fixed frames of 1/60 s, without a display. The game's logic
// runs every frame; a frame is drawn (into the software renderer) only when a screenshot reads it.
//
// Time: while a runner exists it installs a frame clock as the wall clock: it starts at the system time
// and advances exactly 1/60 s before every frame (and by the time a "pass" step names, without a frame), so timers measured on the wall clock (a simulated
// video, a countdown) keep pace with the frames however fast they run. Network replies: before a frame,
// while an HTTP request is in flight and no reply is waiting for the main thread, the runner waits for
// one (at most the client's total time-out), so a reply arrives in the frame after its request.
//
// The run starts with one frame (the first scene on screen). tap, tap-node, type and back are each
// followed by one frame. Touches are those a person can make (engine/Finger.h): every point of a tap,
// swipe or drag lies on the visible screen, and tap-node touches the centre of the node's part on the
// screen, only where the node is shown on top and takes the touch. A failing step (no node at the path,
// a touch a person cannot make, no focused edit box, a screenshot that cannot be written) stops the run
// with "line N: ..."; so does a step left over after the game ended. A check step that finds problems
// lets the run go on; the run then fails at its end with one "line N: screen check: ..." a problem.
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Clock.h"
#include "Script.h"

namespace eng {
class SoftwareRenderer;
}

namespace desktop {

constexpr double kScriptFrameSeconds = 1.0 / 60.0;

class FrameClock : public eng::WallClock {
public:
    explicit FrameClock(int64_t startMicros) : _start(startMicros), _micros(startMicros) {}
    int64_t nowMicros() const override { return _micros.load(); }
    void setFrames(uint64_t frames) {
        _frames = frames;
        _micros.store(_start + _passed +
                      static_cast<int64_t>(static_cast<double>(frames) * 1e6 * kScriptFrameSeconds + 0.5));
    }
    // Moves the clock forward without a frame (the "pass" step).
    void pass(int64_t micros) {
        _passed += micros;
        setFrames(_frames);
    }

private:
    int64_t _start;
    int64_t _passed = 0;
    uint64_t _frames = 0;
    std::atomic<int64_t> _micros;
};

class ScriptRunner {
public:
    // Screenshots are drawn with the renderer; dumps go to out.
    ScriptRunner(eng::SoftwareRenderer& renderer, std::ostream& out);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Shares the run's clock with another process (the local game server, which reads it with
    // eng::FileClock): the clock is written into the file at once, after every "pass" and whenever it
    // has moved a quarter of a second since the last write.
    void shareClock(const std::string& path);
    // True when every step ran; else false with the reason in error (also logged).
    bool run(const std::vector<ScriptStep>& steps, std::string& error);
    void stepFrame();
    uint64_t frames() const { return _frames; }

private:
    bool runStep(const ScriptStep& step, std::string& error);
    // False with "line N: ..." when a point of the step lies off the screen.
    bool touchable(const ScriptStep& step, const std::vector<eng::Vec2>& points, std::string& error) const;
    void waitForReplies();
    void publishClock(bool always);

    eng::SoftwareRenderer& _renderer;
    std::ostream& _out;
    FrameClock _clock;
    uint64_t _frames = 0;
    std::vector<std::string> _checkProblems;   // "line N: screen check: ..." of this run
    std::string _clockFile;                    // where the clock is shared, "" when it is not
    int64_t _published = 0;                    // the time last written there
    bool _publishFailed = false;
};

} // namespace desktop

/*
 * Carries out parsed script steps one after another by feeding touches, keys and text to the
 * engine and then running fixed frames. run hands each step to runStep; whatever needs the game to
 * react goes through stepFrame, which waits for network replies, advances the clock and then runs
 * the director's main loop. The frame count and the clock carry over from step to step. A step
 * that fails ends the run, while findings of screen checks are collected and reported at its end.
 */
#include "ScriptRunner.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <thread>

#include "Director.h"
#include "EditBox.h"
#include "EventDispatcher.h"
#include "Finger.h"
#include "HttpClient.h"
#include "Log.h"
#include "MainThread.h"
#include "Scene.h"
#include "ScreenCheck.h"
#include "SoftwareRenderer.h"
#include "SceneDump.h"

namespace desktop {

namespace {

std::string at(const ScriptStep& step, const std::string& message) {
    return "line " + std::to_string(step.line) + ": " + message;
}

} // namespace

// The start time is read in the initialiser list, before the body installs the clock, so it comes
// from the time source in force until then.
ScriptRunner::ScriptRunner(eng::SoftwareRenderer& renderer, std::ostream& out)
    : _renderer(renderer), _out(out), _clock(eng::clock::unixMicros()) {
    eng::clock::setWallClock(&_clock);
}

ScriptRunner::~ScriptRunner() {
    // The installed clock is a member of this runner, so the engine must let go of it before the
    // member is destroyed.
    eng::clock::setWallClock(nullptr);
}

// Blocks in real time while the script's clock stands still, so a slow server costs no frames.
// Returns at once when no request is in flight or when something is already queued for the main
// thread.
void ScriptRunner::waitForReplies() {
    eng::HttpClient* client = eng::HttpClient::getInstance();
    if (client->pendingCount() == 0 || eng::mainthread::pendingCount() > 0) return;
    using Steady = std::chrono::steady_clock;
    // Five seconds beyond the client's own time-out leave room for a timed-out request to report
    // its failure before the run goes on; a time-out of 30 s gives 35 s here.
    const auto limit = client->getTotalTimeout() + std::chrono::seconds(5);
    const auto deadline = Steady::now() + limit;
    // Either condition ends the wait: a request may also finish without queueing anything for the
    // main thread.
    while (client->pendingCount() > 0 && eng::mainthread::pendingCount() == 0) {
        if (Steady::now() >= deadline) {
            eng::log("script: no HTTP reply within %lld ms, going on", static_cast<long long>(limit.count()));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// An empty path turns sharing off, since publishClock returns early for it.
void ScriptRunner::shareClock(const std::string& path) {
    _clockFile = path;
    publishClock(true);
}

// With always set the quarter second threshold is skipped. Otherwise a write at frame 0 is
// followed by the next at frame 15: frame 14 is 233333 microseconds later, frame 15 exactly
// 250000.
void ScriptRunner::publishClock(bool always) {
    if (_clockFile.empty()) return;
    const int64_t now = _clock.nowMicros();
    if (!always && now - _published < 250000) return;
    // The time is noted only after a successful write, so when a due write fails the following
    // frames try again; the failure is logged once.
    if (eng::writeClockFile(_clockFile, now)) {
        _published = now;
    } else if (!_publishFailed) {
        _publishFailed = true;
        eng::log("script: cannot write the shared clock file %s", _clockFile.c_str());
    }
}

// The order matters: replies must be queued before the main loop runs, and the clock must be moved
// and shared before the game reads it in this frame.
void ScriptRunner::stepFrame() {
    waitForReplies();
    ++_frames;
    // The clock is computed from the frame count, not by adding a rounded step: frame 1 is 16667
    // microseconds after the start and frame 3 is 50000, where three added steps would give 50001.
    _clock.setFrames(_frames);
    publishClock(false);
    eng::Director::getInstance()->mainLoop(static_cast<float>(kScriptFrameSeconds));
}

// One frame runs even for an empty list. Only the check problems are reset, so a second run on the
// same runner continues the frame count and the time of the first.
bool ScriptRunner::run(const std::vector<ScriptStep>& steps, std::string& error) {
    eng::Director* director = eng::Director::getInstance();
    _checkProblems.clear();
    stepFrame();
    // Problems the checks found come first, then the step that could not be done, if any.
    auto finish = [this, &error](const std::string& failure) {
        std::string all;
        for (const std::string& problem : _checkProblems) all += (all.empty() ? "" : "\n") + problem;
        if (!failure.empty()) all += (all.empty() ? "" : "\n") + failure;
        error = all;
        return all.empty();
    };
    for (const ScriptStep& step : steps) {
        // Tested before a step and not after it, so a game that ends during the last step still
        // counts as a complete run.
        if (director->hasEnded()) {
            const std::string failure = at(step, "the game ended before this step");
            eng::log("script: %s", failure.c_str());
            return finish(failure);
        }
        std::string failure;
        if (!runStep(step, failure)) {
            eng::log("script: %s", failure.c_str());
            return finish(failure);
        }
    }
    return finish("");
}

// Stops at the first point refused. Callers use it before sending any touch, so a refused swipe or
// drag leaves no finger down.
bool ScriptRunner::touchable(const ScriptStep& step, const std::vector<eng::Vec2>& points, std::string& error) const {
    for (const eng::Vec2& point : points) {
        const std::string why = eng::finger::checkPoint(point);
        if (!why.empty()) {
            error = at(step, why);
            return false;
        }
    }
    return true;
}

bool ScriptRunner::runStep(const ScriptStep& step, std::string& error) {
    eng::Director* director = eng::Director::getInstance();
    eng::EventDispatcher* events = director->getEventDispatcher();
    switch (step.kind) {
        case ScriptStep::Kind::Wait: {
            // Rounded to the nearest frame: 0.5 s gives 30. A positive time that rounds to none,
            // such as 0.005 s (0.3 frames), still runs one; 0 s runs none.
            long long frames = std::llround(step.seconds / kScriptFrameSeconds);
            if (frames < 1 && step.seconds > 0) frames = 1;
            for (long long i = 0; i < frames && !director->hasEnded(); ++i) stepFrame();
            return true;
        }
        case ScriptStep::Kind::Tap:
            if (!touchable(step, {step.point}, error)) return false;
            events->touchBegan(0, step.point);
            events->touchEnded(0, step.point);
            stepFrame();
            return true;
        case ScriptStep::Kind::TapNode: {
            // Looked up when the step runs, so nodes brought up by earlier steps are found.
            eng::Node* node = eng::findByTagPath(director->getRunningScene(), step.tagPath);
            if (!node) {
                error = at(step, "no node at the tag path " + step.text);
                return false;
            }
            std::string why;
            if (!eng::finger::tap(node, 0, why)) {
                error = at(step, "tap-node " + step.text + ": " + why);
                return false;
            }
            stepFrame();
            return true;
        }
        case ScriptStep::Kind::Swipe: {
            constexpr int kMoves = 5;
            if (!touchable(step, {step.point, step.point + step.by}, error)) return false;
            events->touchBegan(0, step.point);
            // A frame runs before each move, so the press is handled first. A swipe of 100 points
            // reaches 20, 40, 60, 80 and 100; the last move and the lift share the final frame.
            for (int i = 1; i <= kMoves; ++i) {
                stepFrame();
                events->touchMoved(0, step.point + step.by * (static_cast<float>(i) / kMoves));
            }
            events->touchEnded(0, step.point + step.by);
            stepFrame();
            return true;
        }
        case ScriptStep::Kind::Backspace:
            if (!eng::EditBox::deleteBackward()) {
                error = at(step, "no edit box has the focus to delete from");
                return false;
            }
            stepFrame();
            return true;
        case ScriptStep::Kind::Type:
            if (!eng::EditBox::typeText(step.text)) {
                error = at(step, "no edit box has the focus to type into");
                return false;
            }
            stepFrame();
            return true;
        case ScriptStep::Kind::Back:
            events->keyPressAndRelease(eng::EventKeyboard::KeyCode::KEY_BACK);
            stepFrame();
            return true;
        case ScriptStep::Kind::Drag: {
            // One move a frame along the path, the length of each leg shared evenly by the frames.
            const std::vector<eng::Vec2>& p = step.points;
            if (!touchable(step, p, error)) return false;
            // The path needs at least two points: legs counts the stretches between them, and the
            // indexing below relies on there being one.
            const long long legs = static_cast<long long>(p.size()) - 1;
            // At least one frame a leg, so a drag of 0 s over three legs still makes three moves
            // and touches every point.
            const long long frames = std::max(legs, static_cast<long long>(std::llround(step.seconds / kScriptFrameSeconds)));
            events->touchBegan(0, p.front());
            stepFrame();
            for (long long f = 1; f <= frames && !director->hasEnded(); ++f) {
                const double along = static_cast<double>(f) * legs / frames;   // 0 .. legs
                // With 2 legs and 60 frames, frame 45 gives along 1.5: leg 1, t 0.5, halfway from
                // the second point to the third. At frame 60 along is 2; the limit keeps leg at 1
                // with t 1, where leg 2 would read past the last point.
                const long long leg = std::min(legs - 1, static_cast<long long>(along));
                const float t = static_cast<float>(along - leg);
                const eng::Vec2 at = p[leg] + (p[leg + 1] - p[leg]) * t;
                events->touchMoved(0, at);
                stepFrame();
            }
            events->touchEnded(0, p.back());
            stepFrame();
            return true;
        }
        case ScriptStep::Kind::Pass:
            _clock.pass(static_cast<int64_t>(std::llround(step.seconds * 1e6)));
            // No frame follows this step, so the new time is written here.
            publishClock(true);
            eng::log("script: the clock moves %.0f s forward", step.seconds);
            return true;
        case ScriptStep::Kind::Check: {
            eng::ScreenCheckOptions options;
            options.overlapAllowed = step.overlapAllowed;
            const std::vector<std::string> problems = eng::checkScreen(options);
            for (const std::string& problem : problems) {
                // Kept for finish as well as logged, so a later step that fails does not hide
                // them.
                _checkProblems.push_back(at(step, "screen check: " + problem));
                eng::log("script: %s", _checkProblems.back().c_str());
            }
            if (problems.empty()) eng::log("script: line %d: screen check passed", step.line);
            return true;
        }
        case ScriptStep::Kind::Dump:
            _out << eng::dumpTree(director->getRunningScene());
            _out.flush();
            return true;
        case ScriptStep::Kind::Screenshot:
            // Frames are drawn only when one is read: the scene as the last frame left it.
            director->drawFrame(_renderer);
            if (!_renderer.saveToFile(step.text)) {
                error = at(step, "cannot write the screenshot " + step.text);
                return false;
            }
            eng::log("script: screenshot %s", step.text.c_str());
            return true;
    }
    // Reached only for a kind that has no case above.
    error = at(step, "unknown step");
    return false;
}

} // namespace desktop

/*
 * Drives the game frame by frame and owns the scene stack. Scene requests are only queued; at the
 * start of a later mainLoop, applyChanges works them into the stack and setRunning switches to
 * whatever ends up on top, after which the scheduler updates and the scene is drawn. Each stack
 * entry holds a reference to its scene and _runningScene holds another, so a scene taken off the
 * stack survives until it has left. While a transition runs the queue waits, until
 * transitionFinished puts the incoming scene in the transition's place.
 */
#include "Director.h"

#include <algorithm>

#include "ActionManager.h"
#include "Log.h"
#include "MainThread.h"
#include "Renderer.h"
#include "Scene.h"
#include "Scheduler.h"
#include "Transition.h"

namespace eng {

namespace {
const Size kDefaultFrameSize(640, 1136);
}

Director* Director::getInstance() {
    // Lives as long as the process: nodes reach it from their destructors, whenever those run.
    static Director* instance = new Director();
    return instance;
}

Director::Director() {
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    _eventDispatcher = new EventDispatcher();
    _nullRenderer = new NullRenderer();
    _frameSize = kDefaultFrameSize;
    // Actions are advanced by the scheduler, so the single update in mainLoop moves both timers
    // and actions.
    ActionManager* actions = _actionManager;
    _scheduler->scheduleUpdate([actions](float dt) { actions->update(dt); }, actions, Scheduler::PRIORITY_SYSTEM,
                               false);
}

// ---- geometry -------------------------------------------------------------------------------------------

void Director::setFrameSize(float width, float height) {
    if (width <= 0 || height <= 0) {
        log("Director::setFrameSize: invalid size %gx%g", static_cast<double>(width), static_cast<double>(height));
        return;
    }
    _frameSize = Size(width, height);
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) {
        log("Director::setDesignResolutionSize: invalid size %gx%g", static_cast<double>(width),
            static_cast<double>(height));
        return;
    }
    _designSize = Size(width, height);
    _designSet = true;
    _policy = policy;
}

// Until a design size is set the frame size stands in for it, which makes both scales 1.
Size Director::getDesignResolutionSize() const { return _designSet ? _designSize : _frameSize; }
Size Director::getWinSize() const { return getDesignResolutionSize(); }
Size Director::getWinSizeInPixels() const { return getWinSize() * _contentScaleFactor; }
Size Director::getVisibleSize() const { return getDesignResolutionSize(); }
Vec2 Director::getVisibleOrigin() const { return Vec2::ZERO; }
float Director::getScaleX() const { return _frameSize.width / getDesignResolutionSize().width; }
float Director::getScaleY() const { return _frameSize.height / getDesignResolutionSize().height; }

void Director::setContentScaleFactor(float factor) {
    if (factor <= 0) {
        log("Director::setContentScaleFactor: invalid factor %g", static_cast<double>(factor));
        return;
    }
    _contentScaleFactor = factor;
}

// Flips the y axis, as pixels count down from the top and points up from the bottom. With a
// 640x1136 frame and a 320x568 design size both scales are 2, so pixel (100, 136) becomes point
// (50, 500); convertToUI turns it back.
Vec2 Director::convertToGL(const Vec2& pixels) const {
    return Vec2(pixels.x / getScaleX(), (_frameSize.height - pixels.y) / getScaleY());
}

Vec2 Director::convertToUI(const Vec2& point) const {
    return Vec2(point.x * getScaleX(), _frameSize.height - point.y * getScaleY());
}

// ---- frame loop -----------------------------------------------------------------------------------------

void Director::setAnimationInterval(double seconds) {
    if (seconds <= 0) {
        log("Director::setAnimationInterval: invalid interval %g", seconds);
        return;
    }
    _animationInterval = seconds;
}

void Director::stopAnimation() { _animating = false; }
void Director::startAnimation() { _animating = true; }

void Director::mainLoop(float dt) {
    if (_animating && !_ended) {
        // Scenes change before anything updates, so a frame runs entirely with one stack state.
        // The change may be an end, hence the second look at _ended.
        applyChanges();
        if (!_ended) {
            mainthread::runPending();
            _scheduler->update(dt);
            if (_renderer) drawFrame(*_renderer);
            ++_totalFrames;
        }
    }
    // Drained even while paused or ended, or autoreleased objects would pile up.
    AutoreleasePool::drainCurrent();
}

// The frame is begun and ended even without a scene, so the renderer still gets an empty frame.
void Director::drawFrame(Renderer& renderer) {
    renderer.beginFrame(_frameSize, getDesignResolutionSize());
    if (_runningScene) _runningScene->visit(renderer, AffineTransform::IDENTITY);
    renderer.endFrame();
}

void Director::setRenderer(Renderer* renderer) { _renderer = renderer; }
// Falls back to the null renderer, so callers always get an object; mainLoop draws only to an
// installed one.
Renderer* Director::getRenderer() const { return _renderer ? _renderer : _nullRenderer; }

// ---- scenes ---------------------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene: null scene");
        return;
    }
    // The queue is checked too, so a second call before the first scene has started is also
    // refused.
    if (!_stack.empty() || _runningScene || !_changes.empty()) {
        log("Director::runWithScene: a scene is already running; use replaceScene");
        return;
    }
    scene->retain();
    _changes.push_back({Change::Kind::Run, scene});
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene: null scene");
        return;
    }
    // The queue needs its own reference: the pool is drained at the end of the frame, before the
    // change is applied.
    scene->retain();
    _changes.push_back({Change::Kind::Replace, scene});
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director::pushScene: null scene");
        return;
    }
    scene->retain();
    _changes.push_back({Change::Kind::Push, scene});
}

void Director::popScene() { _changes.push_back({Change::Kind::Pop, nullptr}); }

void Director::end() { _changes.push_back({Change::Kind::End, nullptr}); }

bool Director::isInTransition() const { return _runningScene && _runningScene->isTransition(); }

void Director::applyChanges() {
    if (_changes.empty() || isInTransition()) return;
    // Works on a swapped-out batch, so a request made by scene code during the switch goes into
    // the fresh queue and waits for a later frame.
    std::vector<Change> changes;
    changes.swap(_changes);
    bool end = false;
    for (Change& change : changes) {
        // Requests queued after an end are dropped, but the references they hold must still be
        // given back.
        if (end) {
            safeRelease(change.scene);
            continue;
        }
        switch (change.kind) {
        case Change::Kind::Run:
        case Change::Kind::Push:
            _stack.push_back(change.scene);   // the stack takes the reference
            break;
        case Change::Kind::Replace:
            if (_stack.empty()) {
                _stack.push_back(change.scene);
            } else {
                Scene* old = _stack.back();
                _stack.back() = change.scene;
                old->release();   // the running scene holds its own reference until it leaves
            }
            break;
        case Change::Kind::Pop:
            if (_stack.empty()) {
                log("Director::popScene: no scene to pop");
            } else if (_stack.size() == 1) {
                log("Director::popScene: the last scene was popped; ending");
                // The last scene stays on the stack here; purgeAllScenes below exits and releases
                // it.
                end = true;
            } else {
                Scene* old = _stack.back();
                _stack.pop_back();
                old->release();
            }
            break;
        case Change::Kind::End:
            end = true;
            break;
        }
        change.scene = nullptr;
    }
    if (end) {
        purgeAllScenes();
        _ended = true;
        return;
    }
    // Only the final top counts. Replacing A by B and then by C in one frame never enters B, and a
    // push followed by a pop leaves the running scene undisturbed.
    Scene* top = _stack.empty() ? nullptr : _stack.back();
    if (top != _runningScene) setRunning(top);
}

// Makes next the running scene, handing over the reference kept in _runningScene. A previous scene
// that is still on the stack, as after a push, exits but is not cleaned up, so a later pop can
// enter it again.
void Director::setRunning(Scene* next) {
    Scene* previous = _runningScene;
    bool previousStays = previous && std::find(_stack.begin(), _stack.end(), previous) != _stack.end();

    if (next && next->isTransition()) {
        // The transition takes the outgoing scene over and enters the incoming one now; it exits the
        // outgoing scene at its end.
        next->retain();
        _runningScene = next;
        if (previous) _eventDispatcher->cancelAllTouches();
        // The cast relies on isTransition being true for TransitionFade objects only. start comes
        // before the old running reference is released, while previous is certain to be alive.
        static_cast<TransitionFade*>(next)->start(previous, previousStays);
        next->onEnter();
        safeRelease(previous);
        return;
    }
    if (previous) leaveScene(previous, !previousStays);
    if (next) next->retain();
    // Set before onEnter, so code called from there already finds the new scene as the running
    // one.
    _runningScene = next;
    safeRelease(previous);
    if (next) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

void Director::leaveScene(Scene* scene, bool destroy) {
    // Touches are cancelled first, while the scene is still running and can react to it.
    _eventDispatcher->cancelAllTouches();
    if (scene->isRunning()) {
        scene->onExitTransitionDidStart();
        scene->onExit();
    }
    if (destroy) scene->cleanup();
}

// Moves both of the director's references from the transition to inScene: one for the stack entry,
// one for _runningScene. The release beside the stack entry cannot destroy the transition, as the
// running reference lasts until the final line.
void Director::transitionFinished(Scene* transition, Scene* inScene) {
    if (transition != _runningScene) {
        log("Director::transitionFinished: not the running transition");
        return;
    }
    auto it = std::find(_stack.begin(), _stack.end(), transition);
    if (inScene) inScene->retain();
    if (it != _stack.end()) {
        *it = inScene;   // the stack's reference to the transition goes below
        if (inScene) inScene->retain();
        transition->release();
    }
    _runningScene = inScene;
    // The transition leaves without a trace: it is no longer on the stack.
    transition->onExit();
    transition->cleanup();
    transition->release();
}

// Empties _runningScene and _stack before any scene code runs, so callbacks don't see a
// half-cleared stack. The running scene leaves first; the loop then skips its exit and cleanup but
// still releases the stack's reference to it.
void Director::purgeAllScenes() {
    Scene* running = _runningScene;
    _runningScene = nullptr;
    if (running) {
        leaveScene(running, true);
        running->release();
    }
    std::vector<Scene*> stack;
    stack.swap(_stack);
    for (Scene* scene : stack) {
        if (scene != running) {
            if (scene->isRunning()) scene->onExit();
            scene->cleanup();
        }
        scene->release();
    }
}

// ---- input ----------------------------------------------------------------------------------------------

void Director::handleTouchesInPixels(EventTouch::EventCode code, const std::vector<TouchPoint>& pixels) {
    std::vector<TouchPoint> points;
    points.reserve(pixels.size());
    for (const TouchPoint& p : pixels) points.push_back({p.id, convertToGL(p.location)});
    _eventDispatcher->dispatchTouches(code, points);
}

void Director::handleKey(EventKeyboard::KeyCode code, bool pressed) { _eventDispatcher->dispatchKey(code, pressed); }

// ---- reset ----------------------------------------------------------------------------------------------

void Director::reset() {
    for (Change& change : _changes) safeRelease(change.scene);
    _changes.clear();
    purgeAllScenes();
    AutoreleasePool::drainCurrent();
    _actionManager->removeAllActions();
    _scheduler->unscheduleAll();
    _eventDispatcher->reset();
    // The renderer is not owned, so the pointer is just dropped.
    _renderer = nullptr;
    _frameSize = kDefaultFrameSize;
    _designSize = Size::ZERO;
    _designSet = false;
    _policy = ResolutionPolicy::EXACT_FIT;
    _contentScaleFactor = 1.0f;
    _animationInterval = 1.0 / 60.0;
    _animating = true;
    _ended = false;
    _totalFrames = 0;
}

} // namespace eng

#pragma once
// The director: the window geometry, the scene stack and the frame loop.
//
// The frame (mainLoop(dt), dt in seconds supplied by the caller: the window's clock, or 1/60 in tests):
//   1. apply the scene changes asked for since the last frame (run, replace, push, pop, end);
//   2. run the work posted to the main thread (eng::mainthread::runPending);
//   3. step the scheduler by dt (actions, per-frame updates, timers);
//   4. draw the running scene through the renderer, when one is set (headless runs set none and draw a
//      frame only when something reads it, through drawFrame);
//   5. drain the autorelease pool.
// While the animation is stopped (stopAnimation) a frame only drains the autorelease pool: nothing moves,
// nothing is drawn, posted work and scene changes wait until startAnimation.
//
// Scene changes take effect at the next frame, in the order they were asked for. The scene that leaves
// gets onExitTransitionDidStart and onExit; a replaced or popped scene is then cleaned up and released
// (so its destructor runs once nothing else holds it); a scene under a pushed one is only paused and resumes
// unchanged when it comes back on top. Popping the last scene ends the director. Through a fade
// (TransitionFade) the incoming scene enters when the fade takes over and the outgoing one leaves when it
// ends (see Transition.h). While a transition runs, further changes wait until it has finished.
//
// Geometry: the frame size is the window in pixels. The design resolution is the size in points the game
// lays out in; with the exact-fit policy it fills the frame (each axis scaled on its own). Until a design
// resolution is set, it equals the frame size. The window size and the visible size are the design size;
// the visible origin is (0, 0).
#include <functional>
#include <vector>

#include "EventDispatcher.h"
#include "Geometry.h"

namespace eng {

class ActionManager;
class Renderer;
class Scene;
class Scheduler;

enum class ResolutionPolicy { EXACT_FIT };

class Director {
public:
    static Director* getInstance();

    // ---- geometry ----
    void setFrameSize(float widthPixels, float heightPixels);
    Size getFrameSize() const { return _frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const;
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    Size getWinSize() const;            // design points
    Size getWinSizeInPixels() const;    // window size x content scale factor
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const;            // frame pixels per design point
    float getScaleY() const;
    void setContentScaleFactor(float factor);   // pixels of the picture files per point
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Window pixels (origin top left, y down) to design points (origin bottom left, y up), and back.
    Vec2 convertToGL(const Vec2& pixels) const;
    Vec2 convertToUI(const Vec2& point) const;

    // ---- frame loop ----
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return _animationInterval; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return _animating; }
    void mainLoop(float dt);
    uint64_t getTotalFrames() const { return _totalFrames; }

    // ---- scenes ----
    void runWithScene(Scene* scene);   // the first scene; refused when there already is one
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void end();                        // at the next frame: every scene leaves, hasEnded() turns true
    bool hasEnded() const { return _ended; }
    Scene* getRunningScene() const { return _runningScene; }
    size_t getSceneCount() const { return _stack.size(); }   // after the changes applied so far
    bool isInTransition() const;
    // Called by a transition when it is done.
    void transitionFinished(Scene* transition, Scene* inScene);

    // ---- services ----
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    // The renderer every frame draws through; not owned. Null (the default): frames are not drawn.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const;   // a null renderer when none is set
    // Draws the running scene once, as it stands, through the renderer (a screenshot of a headless run).
    void drawFrame(Renderer& renderer);

    // ---- input from the window (pixels) ----
    void handleTouchesInPixels(EventTouch::EventCode code, const std::vector<TouchPoint>& pixels);
    void handleKey(EventKeyboard::KeyCode code, bool pressed);

    // For tests: every scene is dropped (exit, cleanup, release), timers, actions, listeners and touches
    // are cleared, the geometry and the animation state return to their defaults.
    void reset();

private:
    Director();
    struct Change {
        enum class Kind { Run, Replace, Push, Pop, End } kind;
        Scene* scene;   // retained until applied
    };
    void applyChanges();
    void setRunning(Scene* next);
    void leaveScene(Scene* scene, bool destroy);
    void purgeAllScenes();

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;
    Renderer* _nullRenderer = nullptr;

    Size _frameSize;
    Size _designSize;
    bool _designSet = false;
    ResolutionPolicy _policy = ResolutionPolicy::EXACT_FIT;
    float _contentScaleFactor = 1.0f;
    double _animationInterval = 1.0 / 60.0;
    bool _animating = true;
    bool _ended = false;
    uint64_t _totalFrames = 0;

    std::vector<Scene*> _stack;           // retained; the back is on top
    Scene* _runningScene = nullptr;       // retained
    std::vector<Change> _changes;
};

} // namespace eng

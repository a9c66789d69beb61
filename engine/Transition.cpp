/*
 * Fades from one scene to another by drawing one of them under a coloured quad of changing
 * opacity. start() takes over the outgoing scene and enters the incoming one; update() then counts
 * time, swaps the shown scene at half the duration and calls finish() at the end. A transition
 * dropped midway is wound up by cleanup() instead, and _finished keeps the two endings from both
 * running.
 */
#include "Transition.h"

#include <new>

#include "Director.h"
#include "Log.h"
#include "Renderer.h"
#include "Scheduler.h"

namespace eng {

TransitionFade::TransitionFade() = default;

TransitionFade::~TransitionFade() {
    safeRelease(_inScene);
    safeRelease(_outScene);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B::BLACK);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    TransitionFade* t = new (std::nothrow) TransitionFade();
    if (t && t->initWithDuration(duration, scene, color)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    if (!scene) {
        log("TransitionFade: null scene");
        return false;
    }
    if (scene->isTransition()) {
        log("TransitionFade: the incoming scene is itself a transition");
        return false;
    }
    if (!Scene::init()) return false;
    // A negative or NaN duration becomes zero.
    _duration = duration > 0 ? duration : 0;
    _color = color;
    scene->retain();
    _inScene = scene;
    return true;
}

uint8_t TransitionFade::getCoverOpacity() const {
    if (_finished) return 0;
    double half = _duration / 2.0;
    // With no duration there is nothing to divide by: the cover is opaque until the swap and gone
    // after it.
    if (half <= 0) return _swapped ? 0 : 255;
    // For a duration of 2, half is 1: at 0.5 the level is 0.5, giving 128, and at 1.5 it is 1 -
    // 0.5 / 1, again 128.
    double level = _swapped ? 1.0 - (_elapsed - half) / half : _elapsed / half;
    // The swap may come up to kTimeEpsilon early, which lifts the level just above 1, and a late
    // frame can push it below 0.
    if (level < 0) level = 0;
    if (level > 1) level = 1;
    return static_cast<uint8_t>(level * 255.0 + 0.5);
}

void TransitionFade::start(Scene* outScene, bool outSceneStaysInStack) {
    // Retained before the old one is released, in case both are the same scene.
    if (outScene) outScene->retain();
    safeRelease(_outScene);
    _outScene = outScene;
    _outStaysInStack = outSceneStaysInStack;
    _elapsed = 0;
    _swapped = false;
    _finished = false;
    if (_outScene && _outScene->isRunning()) _outScene->onExitTransitionDidStart();
    if (_inScene->isRunning()) {
        log("TransitionFade: the incoming scene is already running");
    } else {
        _inScene->onEnter();
    }
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    scheduleUpdateWithPriority(0);
}

void TransitionFade::onExit() { Scene::onExit(); }

void TransitionFade::cleanup() {
    Scene::cleanup();
    if (_finished) return;
    // Dropped before it finished (the director was reset or ended): let both scenes go.
    _finished = true;
    if (_outScene) {
        if (_outScene->isRunning()) _outScene->onExit();
        // A scene that stays in the stack is only exited, since it will be shown again.
        if (!_outStaysInStack) _outScene->cleanup();
    }
    if (_inScene && _inScene->isRunning()) {
        _inScene->onExit();
        _inScene->cleanup();
    }
    safeRelease(_outScene);
}

void TransitionFade::finish() {
    _finished = true;
    unscheduleUpdate();
    Scene* out = _outScene;
    // The member is cleared before the callbacks run; the local pointer carries the reference
    // until the release at the end.
    _outScene = nullptr;
    if (out && out != _inScene) {
        if (out->isRunning()) out->onExit();
        if (!_outStaysInStack) out->cleanup();
    }
    Scene* in = _inScene;
    // The director may let go of this transition in transitionFinished(), and with it the
    // reference to the incoming scene. This extra one keeps the scene alive, and from that call on
    // only locals are used.
    in->retain();
    Director::getInstance()->transitionFinished(this, in);
    in->onEnterTransitionDidFinish();
    in->release();
    safeRelease(out);
}

void TransitionFade::update(float dt) {
    if (_finished) return;
    _elapsed += dt;
    double half = _duration / 2.0;
    // Both conditions can hold in one update, so a long frame or a zero duration swaps and
    // finishes at once.
    if (!_swapped && _elapsed + kTimeEpsilon >= half) _swapped = true;
    if (_swapped && _elapsed + kTimeEpsilon >= _duration) finish();
}

void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Without an outgoing scene, the first half draws the cover alone.
    Scene* shown = _swapped ? _inScene : _outScene;
    if (shown) shown->visit(renderer, parentToWorld);
    uint8_t opacity = getCoverOpacity();
    if (opacity == 0) return;
    Size win = Director::getInstance()->getWinSize();
    QuadCommand quad = Renderer::makeQuad(Rect(0, 0, win.width, win.height), parentToWorld,
                                          Color4B(_color, opacity), this);
    renderer.drawQuad(quad);
}

} // namespace eng

#pragma once
// Shared fixture of the scene-graph suites: a fresh director with a 640x1136 frame and a 320x568 design
// size, frames stepped at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Action.h"
#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "ActionManager.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "Layer.h"
#include "Log.h"
#include "Node.h"
#include "Renderer.h"
#include "Scene.h"
#include "Scheduler.h"
#include "Touch.h"
#include "Transition.h"

namespace scenetest {

constexpr float kFrame = 1.0f / 60.0f;

// A node that counts its life-cycle calls and its destruction.
class ProbeNode : public eng::Node {
public:
    static ProbeNode* create(int* destroyed = nullptr) {
        auto* n = new ProbeNode();
        n->_destroyed = destroyed;
        n->init();
        n->autorelease();
        return n;
    }
    ~ProbeNode() override {
        if (_destroyed) ++*_destroyed;
    }
    void onEnter() override {
        eng::Node::onEnter();
        ++enters;
        if (onEnterHook) onEnterHook();
    }
    void onExit() override {
        eng::Node::onExit();
        ++exits;
    }
    void update(float dt) override {
        ++updates;
        updateTime += dt;
    }
    int enters = 0;
    int exits = 0;
    int updates = 0;
    double updateTime = 0;
    std::function<void()> onEnterHook;

private:
    int* _destroyed = nullptr;
};

// A scene that reports its destruction.
class ProbeScene : public eng::Scene {
public:
    static ProbeScene* create(int* destroyed = nullptr) {
        auto* s = new ProbeScene();
        s->_destroyed = destroyed;
        s->init();
        s->autorelease();
        return s;
    }
    ~ProbeScene() override {
        if (_destroyed) ++*_destroyed;
    }
    void onEnter() override {
        eng::Scene::onEnter();
        ++enters;
    }
    void onExit() override {
        eng::Scene::onExit();
        ++exits;
    }
    void onEnterTransitionDidFinish() override {
        eng::Scene::onEnterTransitionDidFinish();
        ++transitionFinished;
    }
    int enters = 0;
    int exits = 0;
    int transitionFinished = 0;

private:
    int* _destroyed = nullptr;
};

// Records the node of every quad drawn.
class RecordingRenderer : public eng::Renderer {
public:
    void beginFrame(const eng::Size&, const eng::Size&) override { quads.clear(); }
    void drawQuad(const eng::QuadCommand& quad) override { quads.push_back(quad); }
    void pushClipRect(const eng::Rect&) override {}
    void popClipRect() override {}
    void endFrame() override {}
    std::vector<eng::QuadCommand> quads;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        director()->reset();
        director()->setFrameSize(640, 1136);
        director()->setDesignResolutionSize(320, 568, eng::ResolutionPolicy::EXACT_FIT);
    }
    void TearDown() override {
        director()->reset();
        eng::AutoreleasePool::drainCurrent();
    }

    static eng::Director* director() { return eng::Director::getInstance(); }
    static eng::EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }
    static eng::Scheduler* scheduler() { return director()->getScheduler(); }

    // Destruction counters that outlive the scenes a test leaves running (they go in TearDown).
    int destroyed = 0;
    int destroyedBase = 0;

    // Runs a fresh scene (entered after one frame).
    eng::Scene* runScene() {
        eng::Scene* scene = eng::Scene::create();
        director()->runWithScene(scene);
        step();
        return scene;
    }
    static void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director()->mainLoop(kFrame);
    }
    // Whole frames of 1/60 s.
    static void advance(double seconds) { step(static_cast<int>(std::lround(seconds * 60.0))); }
};

} // namespace scenetest

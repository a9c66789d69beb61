#pragma once
// A scene change through a fade to a colour (black by default), given to Director::replaceScene or
// pushScene in place of the incoming scene.
//
// Timeline of a fade of duration d (time counted from the frame in which the transition takes over):
//   0          the outgoing scene gets onExitTransitionDidStart and takes no more input; the incoming scene
//              enters (onEnter): its actions and schedules start counting from here, as if it had been
//              shown directly, and they are stepped in this frame already;
//   0 .. d/2   the outgoing scene is shown (still running) under a cover that fades in to opaque;
//   d/2 .. d   the incoming scene is shown under a cover that fades out (both scenes still run);
//   d          the outgoing scene exits (onExit) and, when replaced, is cleaned up and released; the incoming
//              scene gets onEnterTransitionDidFinish and becomes the running scene.
// No touch or key reaches any scene while the transition runs.
#include "Scene.h"

namespace eng {

class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    TransitionFade();
    ~TransitionFade() override;
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    bool isTransition() const override { return true; }
    std::string getDescription() const override { return "TransitionFade"; }

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneShown() const { return _swapped; }
    uint8_t getCoverOpacity() const;   // 0 .. 255

    // Called by the director when the transition takes over from `outScene` (may be null).
    void start(Scene* outScene, bool outSceneStaysInStack);

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;

private:
    void finish();

    Scene* _inScene = nullptr;    // retained
    Scene* _outScene = nullptr;   // retained while the transition runs
    bool _outStaysInStack = false;
    float _duration = 0;
    double _elapsed = 0;
    Color3B _color = Color3B::BLACK;
    bool _swapped = false;
    bool _finished = false;
};

} // namespace eng

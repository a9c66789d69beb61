#pragma once
// Actions that take time, and the composites that combine actions.
// Every create() returns an autoreleased action, or null (with a log line) for invalid arguments.
#include <memory>
#include <vector>

#include "Action.h"
#include "Geometry.h"

namespace eng {

// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float t) override;
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
};

// Runs its actions one after the other; the time one overshoots goes to the next. The last action may
// run forever (a RepeatForever, or a Sequence ending in one): the sequence is then never done, and its
// duration is the time until that last action starts.
class Sequence : public ActionInterval {
public:
    // At least one action; null entries are refused.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... A>
    static Sequence* create(FiniteTimeAction* first, A*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Sequence() override;

    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void stepTo(double elapsed) override;
    void update(float t) override;
    bool isDone() const override;
    bool runsForever() const override;
    Sequence* clone() const override;
    Sequence* reverse() const override;

private:
    std::vector<FiniteTimeAction*> _actions;   // retained
    std::vector<double> _starts;               // start time of each action
    size_t _current = 0;                       // first action not finished
    bool _currentStarted = false;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... A>
    static Spawn* create(FiniteTimeAction* first, A*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void stepTo(double elapsed) override;
    void update(float t) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

private:
    std::vector<FiniteTimeAction*> _actions;   // retained
    std::vector<bool> _finished;
};

// Runs an action `times` times.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    ~Repeat() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void stepTo(double elapsed) override;
    void update(float t) override;
    bool isDone() const override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    FiniteTimeAction* getInnerAction() const { return _inner; }

private:
    FiniteTimeAction* _inner = nullptr;   // retained
    unsigned int _times = 0;
    unsigned int _completed = 0;
    bool _innerStarted = false;
};

// Runs an action again and again; never done. Inside a composite only as the last part of a Sequence.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void stepTo(double elapsed) override;   // elapsed counts from the start of the first round
    bool isDone() const override { return false; }
    bool runsForever() const override { return true; }
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    ActionInterval* getInnerAction() const { return _inner; }

private:
    ActionInterval* _inner = nullptr;   // retained
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

protected:
    Vec2 _delta;
    Vec2 _start;
    Vec2 _end;   // where it arrives (set when it starts)
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    MoveTo* reverse() const override;   // null: no reverse

private:
    Vec2 _destination;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;   // null: no reverse

protected:
    float _endX = 1, _endY = 1;
    float _startX = 1, _startY = 1;
};

// Multiplies the scale the target has when the action starts.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;

private:
    float _factorX = 1, _factorY = 1;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaDegrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override;
    RotateBy* reverse() const override;

protected:
    float _delta = 0;
    float _start = 0;
};

// Turns the shorter way to the angle (the end angle is the given one, as given).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override;
    RotateTo* reverse() const override;   // null: no reverse

private:
    float _end = 0;
    float _start = 0;
    float _delta = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;
    // A fade, of the same duration, back to the opacity the target had when this action last started.
    // It may be made before this action starts (Sequence::create(fade, fade->reverse())): it reads that
    // opacity when it starts itself, and fades to full opacity if this action has not started by then.
    FadeTo* reverse() const override;

protected:
    struct StartOpacity {
        bool known = false;
        uint8_t value = 255;
    };
    uint8_t _to = 255;
    uint8_t _from = 255;
    std::shared_ptr<StartOpacity> _started = std::make_shared<StartOpacity>();   // read by its reverses
    std::shared_ptr<const StartOpacity> _backTo;   // set on a reverse: the start of the fade it reverses
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);   // to 255
    FadeIn* clone() const override;
    FadeTo* reverse() const override;        // a FadeOut
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);  // to 0
    FadeOut* clone() const override;
    FadeTo* reverse() const override;        // a FadeIn
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;
    TintTo* reverse() const override;   // null: no reverse

private:
    Color3B _to;
    Color3B _from;
};

// Toggles visibility `times` times (each blink: hidden for the first half, shown for the second);
// the original visibility comes back when it stops.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Blink* clone() const override;
    Blink* reverse() const override;

private:
    int _times = 1;
    bool _originalVisible = true;
};

// Moves by `delta` while making `jumps` hops of `height`.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    Vec2 _start;
    Vec2 _delta;
    Vec2 _end;
    float _height = 0;
    int _jumps = 1;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    void startWithTarget(Node* target) override;
    JumpTo* clone() const override;
    JumpTo* reverse() const override;   // null: no reverse

private:
    Vec2 _destination;
};

} // namespace eng

#pragma once
// Actions: changes of a node over time, run by the action manager once per frame.
//
// Timing rules
//   - An action started with Node::runAction is stepped by every frame that follows: after frames whose
//     deltas add up to its duration it has reached its end state exactly (a tolerance of kActionTimeEpsilon
//     absorbs the rounding of frame deltas). An action started on a node that is not running waits until
//     the node runs; a scene entering at the start of a frame (a scene change) is stepped by that frame.
//     An action started while the action manager is stepping (from another action's callback) is first
//     stepped on the next frame.
//   - Composite actions (Sequence, Repeat, RepeatForever) carry the time a frame overshoots one part into
//     the next part, so a chain ends at the sum of its durations.
//   - "Wait, then repeat for ever" has one form: a Sequence whose last part is the RepeatForever, e.g.
//     Sequence::create(DelayTime::create(1), Show::create(), RepeatForever::create(blink)). The forever
//     part starts when the parts before it have ended. A RepeatForever anywhere else in a composite (not
//     last in a Sequence, in a Spawn or a Repeat, under an ease) is refused with a log line.
//   - update(t) receives the progress 0..1 (eased actions may pass values outside that range); step(dt)
//     advances the action's own clock.
//
// Writing an action: derive from ActionInterval (or ActionInstant), override startWithTarget (call the
// base first), update(t), clone() and reverse(); reverse() returns null when there is no reverse (and logs).
// clone() and reverse() return new autoreleased actions.
#include "Ref.h"

namespace eng {

class Node;

constexpr double kActionTimeEpsilon = 1e-6;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    virtual Action* clone() const = 0;
    virtual Action* reverse() const = 0;

    // Called when the action is added to a node (and again each time a composite restarts it).
    virtual void startWithTarget(Node* target);
    // Called when the action finishes or is removed from its node; the target is forgotten.
    virtual void stop();
    virtual bool isDone() const;
    // Advances the action by dt seconds.
    virtual void step(float dt);
    // Sets the state for the progress t (0 start .. 1 end).
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setTarget(Node* target) { _target = target; }

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action();
    Node* _target = nullptr;          // not retained: the action manager keeps the target alive
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a duration.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;
    // Never done: a RepeatForever, or a Sequence that ends in one. Such an action can only be run on a
    // node or be the last part of a Sequence.
    virtual bool runsForever() const { return false; }

protected:
    float _duration = 0.0f;
};

// An action that takes time. The progress given to update() is elapsed / duration, clamped to 0..1;
// a duration of 0 finishes on the first step.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);

    void startWithTarget(Node* target) override;
    bool isDone() const override;
    // Adds dt to the elapsed time and calls stepTo.
    void step(float dt) override;
    // Brings the action to `elapsed` seconds after its start: the base sets the elapsed time and calls
    // update(elapsed / duration, clamped to 0..1). Composites override it to drive their parts in seconds.
    virtual void stepTo(double elapsed);

    float getElapsed() const { return static_cast<float>(_elapsed); }
    double getElapsedExact() const { return _elapsed; }
    // Time by which the last step went past the end (0 while not done).
    double getOvershoot() const;

    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    double _elapsed = 0.0;
};

// An action that happens at once: its first step calls update(1) and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;

    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

protected:
    bool _done = false;
};

} // namespace eng

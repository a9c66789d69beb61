/*
 * Declares easings that can stand in for the interval action they hold. ActionEase keeps the inner
 * action and is abstract: a subclass supplies ease, the curve itself. The concrete classes pair a
 * static create with clone, which returns the same type, and reverse, which returns the matching
 * curve. In and Out classes name each other as their reverse, while the InOut ones reverse into
 * their own type.
 */
#pragma once
// Easings: wrap an interval action and reshape its progress. They last as long as the inner action,
// and map progress 0 to 0 and 1 to 1 exactly.
#include "Action.h"

namespace eng {

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    bool initWithAction(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    // An inner Sequence does not go back to a part it has finished, so a curve that falls again
    // cannot undo a part boundary it has already passed.
    void update(float t) override;
    // Lends the pointer without adding a reference. It is null until an inner action is set, and a
    // caller that keeps it longer than this easing must retain it.
    ActionInterval* getInnerAction() const { return _inner; }
    // The eased progress for t in 0..1.
    virtual float ease(float t) const = 0;

protected:
    ActionInterval* _inner = nullptr;   // retained
};

// Overshoot 1.70158.
class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);
    float ease(float t) const override;
    EaseBackIn* clone() const override;
    // Typed as ActionEase because EaseBackOut is not yet defined here, and a covariant return type
    // must be a complete class or the class being defined.
    ActionEase* reverse() const override;   // EaseBackOut of the inner reverse
};

// Overshoot at this end means progress above 1. FadeTo, TintTo, RotateTo and JumpBy hold their end
// value for any progress from 1 up, so the overshoot does not show on them.
class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;   // EaseBackIn of the inner reverse
};

// Overshoot 1.70158 x 1.525.
class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseBackInOut* clone() const override;
    EaseBackInOut* reverse() const override;
};

// t ^ rate.
class EaseIn : public ActionEase {
public:
    // With rate 2, progress 0.5 becomes 0.25, a slow start. The rate must be above 0, since t ^ 0
    // would be 1 even at the start.
    static EaseIn* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseIn* clone() const override;
    ActionEase* reverse() const override;   // EaseOut
    float getRate() const { return _rate; }

private:
    float _rate = 1;
};

// t ^ (1 / rate).
class EaseOut : public ActionEase {
public:
    // Undoes EaseIn of the same rate: with rate 2, 0.25 becomes 0.5.
    static EaseOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseOut* clone() const override;
    ActionEase* reverse() const override;   // EaseIn
    float getRate() const { return _rate; }

private:
    float _rate = 1;
};

class EaseInOut : public ActionEase {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;
    float getRate() const { return _rate; }

private:
    float _rate = 1;
};

class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);
    float ease(float t) const override;
    EaseSineIn* clone() const override;
    ActionEase* reverse() const override;   // EaseSineOut
};

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseSineOut* clone() const override;
    ActionEase* reverse() const override;   // EaseSineIn
};

class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseSineInOut* clone() const override;
    EaseSineInOut* reverse() const override;
};

// Elastic easings with a period (default 0.3).
class EaseElasticIn : public ActionEase {
public:
    // The period is the length of one swing in units of progress, so 0.3 gives a little over three
    // swings across 0..1.
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;   // EaseElasticOut

private:
    float _period = 0.3f;
};

class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;   // EaseElasticIn

private:
    float _period = 0.3f;
};

class EaseElasticInOut : public ActionEase {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticInOut* clone() const override;
    EaseElasticInOut* reverse() const override;

private:
    float _period = 0.3f;
};

class EaseBounceIn : public ActionEase {
public:
    static EaseBounceIn* create(ActionInterval* action);
    float ease(float t) const override;
    EaseBounceIn* clone() const override;
    ActionEase* reverse() const override;   // EaseBounceOut
};

class EaseBounceOut : public ActionEase {
public:
    static EaseBounceOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseBounceOut* clone() const override;
    ActionEase* reverse() const override;   // EaseBounceIn
};

class EaseBounceInOut : public ActionEase {
public:
    static EaseBounceInOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseBounceInOut* clone() const override;
    EaseBounceInOut* reverse() const override;
};

} // namespace eng

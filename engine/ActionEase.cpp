/*
 * Wraps an interval action so that its progress follows a curve. The wrapper runs on its own clock
 * with the inner action's duration; each update bends the progress through ease() and hands it to
 * the inner action's update(), so the inner action is started and stopped but never stepped from
 * here. The factories go through makeEase, which refuses unusable actions and gives null. clone()
 * wraps a copy of the inner action, and reverse() wraps its reverse in the opposite curve, or in
 * the same one for the in-out kinds.
 */
#include "ActionEase.h"

#include <cmath>
#include <new>

#include "Log.h"

namespace eng {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kBackOvershoot = 1.70158;
constexpr double kBackInOutOvershoot = 1.70158 * 1.525;

// Shared by the create functions: gives an autoreleased ease that retains the action, or null.
// Callers that set a rate or a period afterwards must check for null first.
template <typename T>
T* makeEase(ActionInterval* action) {
    if (!action) {
        log("Ease: null action");
        return nullptr;
    }
    // An ease spreads its curve over the inner action's duration, so it needs an action that ends.
    if (action->runsForever()) {
        log("Ease: an action that repeats for ever cannot be eased");
        return nullptr;
    }
    auto* ease = new (std::nothrow) T();
    if (!ease) return nullptr;
    ease->initWithAction(action);
    ease->autorelease();
    return ease;
}

// Four parabolas over 0..1, each reaching 1 where it meets the next. 7.5625 is 2.75 squared, so
// the first one arrives at 1 when t is 1/2.75. The later ones are centred on their lowest points,
// 0.75, 0.9375 and 0.984375, which makes the bounces smaller and smaller. For t = 0.5 the second
// applies: 7.5625 * (0.5 - 1.5/2.75)^2 + 0.75 = 0.765625.
double bounceOut(double t) {
    if (t < 1.0 / 2.75) return 7.5625 * t * t;
    if (t < 2.0 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

} // namespace

// ---- base ----

ActionEase::~ActionEase() { safeRelease(_inner); }

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) return false;
    // Retained before the old one is released, so passing the action already held does not destroy
    // it.
    action->retain();
    safeRelease(_inner);
    _inner = action;
    // The duration is copied now; a later setDuration on the inner action does not change the
    // ease.
    return initWithDuration(action->getDuration());
}

// Needs a successful initWithAction before it, as _inner is used without a check.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action is stopped too, so that it also forgets the target.
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The ends bypass the curve, so the inner action gets exactly 0 and 1 whatever rounding ease()
    // has. Between them the value may leave 0..1 with the back and elastic curves; when the inner
    // action is itself an ease, it cuts such a value back to the range here.
    float eased = t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : ease(t));
    _inner->update(eased);
}

// ---- back ----

float EaseBackIn::ease(float t) const {
    double x = t;
    return static_cast<float>(x * x * ((kBackOvershoot + 1) * x - kBackOvershoot));
}
// EaseBackIn turned round, 1 - in(1 - t), so it runs past the end and returns: t = 0.5 gives about
// 1.088.
float EaseBackOut::ease(float t) const {
    double x = t - 1.0;
    return static_cast<float>(x * x * ((kBackOvershoot + 1) * x + kBackOvershoot) + 1);
}
// Each half is a back curve at half height, and both give 0.5 in the middle. The larger overshoot
// makes up for some of that halving: t = 0.25 gives about -0.1.
float EaseBackInOut::ease(float t) const {
    double x = t * 2.0;
    const double o = kBackInOutOvershoot;
    if (x < 1) return static_cast<float>((x * x * ((o + 1) * x - o)) / 2.0);
    x -= 2;
    return static_cast<float>((x * x * ((o + 1) * x + o)) / 2.0 + 1);
}

// ---- rate ----

float EaseIn::ease(float t) const { return static_cast<float>(std::pow(static_cast<double>(t), _rate)); }
// The inverse power of EaseIn: with rate 2, EaseIn takes 0.25 to 0.0625 and this takes 0.0625 back
// to 0.25.
float EaseOut::ease(float t) const { return static_cast<float>(std::pow(static_cast<double>(t), 1.0 / _rate)); }
// The second half mirrors the first: with rate 2, 0.25 gives 0.125 and 0.75 gives 0.875.
float EaseInOut::ease(float t) const {
    double x = t * 2.0;
    if (x < 1) return static_cast<float>(0.5 * std::pow(x, _rate));
    return static_cast<float>(1.0 - 0.5 * std::pow(2.0 - x, _rate));
}

// ---- sine ----

float EaseSineIn::ease(float t) const { return static_cast<float>(1.0 - std::cos(t * kPiD / 2.0)); }
float EaseSineOut::ease(float t) const { return static_cast<float>(std::sin(t * kPiD / 2.0)); }
// Half a cosine wave, slow at both ends: 0.25 gives about 0.146 and 0.5 gives 0.5.
float EaseSineInOut::ease(float t) const { return static_cast<float>(-0.5 * (std::cos(kPiD * t) - 1.0)); }

// ---- elastic ----

float EaseElasticIn::ease(float t) const {
    // x runs from -1 to 0, so the swing grows towards the end. The shift s of a quarter period
    // puts the sine at -1 when x is 0, which makes the curve end on 1. With a period of 0.3, t =
    // 0.85 gives about -0.354.
    double p = _period, s = p / 4.0, x = t - 1.0;
    return static_cast<float>(-std::pow(2.0, 10.0 * x) * std::sin((x - s) * 2.0 * kPiD / p));
}
// The mirror of EaseElasticIn: the swing is widest at the start and dies away around 1. With a
// period of 0.3, t = 0.15 gives about 1.354.
float EaseElasticOut::ease(float t) const {
    double p = _period, s = p / 4.0, x = t;
    return static_cast<float>(std::pow(2.0, -10.0 * x) * std::sin((x - s) * 2.0 * kPiD / p) + 1.0);
}
float EaseElasticInOut::ease(float t) const {
    // x runs from -1 to 1 and changes sign at half time, where both formulas give 0.5.
    double p = _period, s = p / 4.0, x = t * 2.0 - 1.0;
    if (x < 0) return static_cast<float>(-0.5 * std::pow(2.0, 10.0 * x) * std::sin((x - s) * 2.0 * kPiD / p));
    return static_cast<float>(std::pow(2.0, -10.0 * x) * std::sin((x - s) * 2.0 * kPiD / p) * 0.5 + 1.0);
}

// ---- bounce ----

float EaseBounceIn::ease(float t) const { return static_cast<float>(1.0 - bounceOut(1.0 - t)); }
float EaseBounceOut::ease(float t) const { return static_cast<float>(bounceOut(t)); }
// The bounce-in curve squeezed into the first half and bounce-out into the second: 0.25 gives
// about 0.117 and 0.75 about 0.883.
float EaseBounceInOut::ease(float t) const {
    double x = t;
    if (x < 0.5) return static_cast<float>((1.0 - bounceOut(1.0 - x * 2.0)) * 0.5);
    return static_cast<float>(bounceOut(x * 2.0 - 1.0) * 0.5 + 0.5);
}

// ---- factories, copies and reverses ----

EaseBackIn* EaseBackIn::create(ActionInterval* action) { return makeEase<EaseBackIn>(action); }
// The inner action is copied as well, so the two eases share no running state. If that copy is
// null, makeEase logs it and the result is null.
EaseBackIn* EaseBackIn::clone() const { return create(_inner->clone()); }
// Reverses the inner action and swaps the curve for its mirror, so the motion is played back with
// the same timing. An inner action without a reverse gives null.
ActionEase* EaseBackIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseBackIn::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseBackOut::create(inner);
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) { return makeEase<EaseBackOut>(action); }
EaseBackOut* EaseBackOut::clone() const { return create(_inner->clone()); }
ActionEase* EaseBackOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseBackOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseBackIn::create(inner);
}

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) { return makeEase<EaseBackInOut>(action); }
EaseBackInOut* EaseBackInOut::clone() const { return create(_inner->clone()); }
// The curve is symmetric about its middle, so it serves as its own reverse.
EaseBackInOut* EaseBackInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseBackInOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseBackInOut::create(inner);
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    EaseIn* ease = makeEase<EaseIn>(action);
    // The rate is set after makeEase has initialised the ease, which works because only ease()
    // reads it here.
    if (ease) ease->_rate = rate;
    return ease;
}
EaseIn* EaseIn::clone() const { return create(_inner->clone(), _rate); }
ActionEase* EaseIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseIn::reverse: the inner action has no reverse");
        return nullptr;
    }
    // The rate goes along unchanged; EaseOut itself turns it into 1 / rate.
    return EaseOut::create(inner, _rate);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    EaseOut* ease = makeEase<EaseOut>(action);
    if (ease) ease->_rate = rate;
    return ease;
}
EaseOut* EaseOut::clone() const { return create(_inner->clone(), _rate); }
ActionEase* EaseOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseIn::create(inner, _rate);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    EaseInOut* ease = makeEase<EaseInOut>(action);
    if (ease) ease->_rate = rate;
    return ease;
}
EaseInOut* EaseInOut::clone() const { return create(_inner->clone(), _rate); }
EaseInOut* EaseInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseInOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseInOut::create(inner, _rate);
}

EaseSineIn* EaseSineIn::create(ActionInterval* action) { return makeEase<EaseSineIn>(action); }
EaseSineIn* EaseSineIn::clone() const { return create(_inner->clone()); }
ActionEase* EaseSineIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseSineIn::reverse: the inner action has no reverse");
        return nullptr;
    }
    // Sine in and sine out are exact mirrors in time, so this plays the eased motion backwards.
    return EaseSineOut::create(inner);
}

EaseSineOut* EaseSineOut::create(ActionInterval* action) { return makeEase<EaseSineOut>(action); }
EaseSineOut* EaseSineOut::clone() const { return create(_inner->clone()); }
ActionEase* EaseSineOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseSineOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseSineIn::create(inner);
}

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) { return makeEase<EaseSineInOut>(action); }
EaseSineInOut* EaseSineInOut::clone() const { return create(_inner->clone()); }
EaseSineInOut* EaseSineInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseSineInOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseSineInOut::create(inner);
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    EaseElasticIn* ease = makeEase<EaseElasticIn>(action);
    if (ease) ease->_period = period;
    return ease;
}
EaseElasticIn* EaseElasticIn::clone() const { return create(_inner->clone(), _period); }
ActionEase* EaseElasticIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseElasticIn::reverse: the inner action has no reverse");
        return nullptr;
    }
    // The period has to be handed on: the two elastic curves mirror each other only when it is the
    // same.
    return EaseElasticOut::create(inner, _period);
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    EaseElasticOut* ease = makeEase<EaseElasticOut>(action);
    if (ease) ease->_period = period;
    return ease;
}
EaseElasticOut* EaseElasticOut::clone() const { return create(_inner->clone(), _period); }
ActionEase* EaseElasticOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseElasticOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseElasticIn::create(inner, _period);
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    EaseElasticInOut* ease = makeEase<EaseElasticInOut>(action);
    if (ease) ease->_period = period;
    return ease;
}
EaseElasticInOut* EaseElasticInOut::clone() const { return create(_inner->clone(), _period); }
EaseElasticInOut* EaseElasticInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseElasticInOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseElasticInOut::create(inner, _period);
}

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) { return makeEase<EaseBounceIn>(action); }
EaseBounceIn* EaseBounceIn::clone() const { return create(_inner->clone()); }
ActionEase* EaseBounceIn::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseBounceIn::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseBounceOut::create(inner);
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) { return makeEase<EaseBounceOut>(action); }
EaseBounceOut* EaseBounceOut::clone() const { return create(_inner->clone()); }
ActionEase* EaseBounceOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseBounceOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    return EaseBounceIn::create(inner);
}

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) { return makeEase<EaseBounceInOut>(action); }
EaseBounceInOut* EaseBounceInOut::clone() const { return create(_inner->clone()); }
EaseBounceInOut* EaseBounceInOut::reverse() const {
    ActionInterval* inner = _inner->reverse();
    if (!inner) {
        log("EaseBounceInOut::reverse: the inner action has no reverse");
        return nullptr;
    }
    // Each half mirrors the other, so the same curve fits the reversed action.
    return EaseBounceInOut::create(inner);
}

} // namespace eng

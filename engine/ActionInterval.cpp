/*
 * Runs the actions that take time. Simple ones capture the node's state in startWithTarget and
 * then set an absolute value for progress t in update, so frames may be skipped without error
 * building up. Composites (Sequence, Spawn, Repeat, RepeatForever) work in seconds instead: stepTo
 * brings the running parts to a point in time through driveTo, and finishPart takes a part to its
 * exact end and stops it. A part may run a callback that removes the node, so composites look at
 * _target again after finishing a part.
 */
#include "ActionInterval.h"

#include <cmath>
#include <new>

#include "Log.h"
#include "Node.h"

namespace eng {

namespace {

template <typename T>
T* handOut(T* action) {
    if (action) action->autorelease();
    return action;
}

// Brings a part of a composite to `local` seconds after the part's start.
void driveTo(FiniteTimeAction* action, double local) {
    if (auto* interval = dynamic_cast<ActionInterval*>(action)) {
        // Progress from an easing may lie below 0, which would otherwise ask the part for a time
        // before its start.
        interval->stepTo(local < 0 ? 0 : local);
    }
    // Instant actions wait until their moment; they are run by finishPart.
}

// Runs a part to its end state and stops it.
void finishPart(FiniteTimeAction* action) {
    if (auto* interval = dynamic_cast<ActionInterval*>(action)) {
        // Stepping to the exact duration gives the part its end state even when the frame ran past
        // it.
        interval->stepTo(interval->getDuration());
    } else {
        action->step(0);
    }
    action->stop();
}

// The parts of a composite: at least one, none null; only the last part of a Sequence may run forever.
bool checkParts(const std::vector<FiniteTimeAction*>& actions, const char* who, bool lastMayRunForever = false) {
    if (actions.empty()) {
        log("%s: no actions", who);
        return false;
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        FiniteTimeAction* a = actions[i];
        if (!a) {
            log("%s: null action", who);
            return false;
        }
        // Nothing could follow a part without an end, hence the exception only for the final
        // index.
        if (a->runsForever() && !(lastMayRunForever && i + 1 == actions.size())) {
            log("%s: an action that repeats for ever never ends; it can only be the last part of a Sequence",
                who);
            return false;
        }
    }
    return true;
}

// Clamps before rounding, as converting an out-of-range value to a byte would wrap or be
// undefined: -3 gives 0, 260 gives 255 and 127.5 gives 128.
uint8_t toByte(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

} // namespace

// ---- DelayTime ----

DelayTime* DelayTime::create(float duration) {
    auto* a = new (std::nothrow) DelayTime();
    if (a) a->initWithDuration(duration);
    return handOut(a);
}

// Waiting needs no work on the node; the duration alone holds up whatever comes next in a
// Sequence.
void DelayTime::update(float) {}
DelayTime* DelayTime::clone() const { return create(_duration); }
DelayTime* DelayTime::reverse() const { return create(_duration); }

// ---- Sequence ----

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = new (std::nothrow) Sequence();
    if (a && a->initWithActions(actions)) return handOut(a);
    // The object has not been autoreleased yet, so a failed init is cleaned up by a plain delete,
    // which does nothing if the allocation gave null.
    delete a;
    return nullptr;
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    return create(std::vector<FiniteTimeAction*>{one, two});
}

Sequence::~Sequence() {
    // One release per entry matches one retain per entry, so an action listed twice is balanced
    // too.
    for (FiniteTimeAction* a : _actions) a->release();
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    // All parts are checked before the first is retained, so a refused list leaves nothing to
    // undo.
    if (!checkParts(actions, "Sequence", true)) return false;
    double total = 0;
    for (FiniteTimeAction* a : actions) {
        a->retain();
        _actions.push_back(a);
        // Start times are running totals kept in double: durations 0.5, 0 and 1 give starts 0, 0.5
        // and 0.5 and a total of 1.5.
        _starts.push_back(total);
        total += a->getDuration();
    }
    initWithDuration(static_cast<float>(total));
    return true;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No part is started here. A part such as MoveBy reads the node's position when it starts, so
    // it has to wait until the parts before it have finished.
    _current = 0;
    _currentStarted = false;
}

void Sequence::stop() {
    // Only the running part needs stopping: earlier ones were stopped by finishPart and later ones
    // have not started.
    if (_currentStarted && _current < _actions.size()) _actions[_current]->stop();
    _currentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float t) { stepTo(static_cast<double>(t) * _duration); }

// back() needs a non-empty list, which checkParts guarantees.
bool Sequence::runsForever() const { return _actions.back()->runsForever(); }

// A RepeatForever part adds 0 to the total duration, so the time test alone would report the end
// while that part still has to run.
bool Sequence::isDone() const { return !runsForever() && ActionInterval::isDone(); }

// Finishes as many parts as the elapsed time covers, then drives the next one. With durations 0.5,
// 0 and 1 and elapsed 0.7, the first part is finished, the instant one runs, and the third is
// started and brought to 0.2 seconds.
void Sequence::stepTo(double elapsed) {
    _elapsed = elapsed;
    Node* target = _target;
    while (target && _current < _actions.size()) {
        FiniteTimeAction* part = _actions[_current];
        if (!_currentStarted) {
            part->startWithTarget(target);
            _currentStarted = true;
        }
        double end = _starts[_current] + part->getDuration();
        // The epsilon keeps rounding in the summed times from pushing a part's end into the next
        // frame.
        if (!part->runsForever() && elapsed + kActionTimeEpsilon >= end) {
            finishPart(part);
            _currentStarted = false;
            ++_current;
            if (!_target) return;   // a part removed the node and its actions
            continue;
        }
        driveTo(part, elapsed - _starts[_current]);
        break;
    }
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : _actions) copies.push_back(a->clone());
    // create retains the autoreleased copies, and refuses the list if one of them could not be
    // made.
    return create(copies);
}

// Reverses the order as well as the parts: A then B becomes reverse B, then reverse A. When the
// last of several parts runs forever, it would come first, so create refuses the list and the
// result is null.
Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = _actions.rbegin(); it != _actions.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        if (!r) {
            log("Sequence::reverse: a part has no reverse");
            return nullptr;
        }
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---- Spawn ----

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = new (std::nothrow) Spawn();
    if (a && a->initWithActions(actions)) return handOut(a);
    delete a;
    return nullptr;
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    return create(std::vector<FiniteTimeAction*>{one, two});
}

Spawn::~Spawn() {
    for (FiniteTimeAction* a : _actions) a->release();
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    // Parts that run forever are refused, as the Spawn ends with its longest part.
    if (!checkParts(actions, "Spawn")) return false;
    float longest = 0;
    for (FiniteTimeAction* a : actions) {
        a->retain();
        _actions.push_back(a);
        if (a->getDuration() > longest) longest = a->getDuration();
    }
    initWithDuration(longest);
    return true;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Must be reset before each run, or parts finished last time would be skipped.
    _finished.assign(_actions.size(), false);
    // All parts capture the node's state at the same moment. Two that set the same property do not
    // add up: while both run, the later one in the list overwrites the earlier.
    for (FiniteTimeAction* a : _actions) a->startWithTarget(target);
}

void Spawn::stop() {
    // The size test covers a stop before the first start, when _finished is still empty.
    for (size_t i = 0; i < _actions.size(); ++i)
        if (i < _finished.size() && !_finished[i]) _actions[i]->stop();
    _finished.assign(_actions.size(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) { stepTo(static_cast<double>(t) * _duration); }

void Spawn::stepTo(double elapsed) {
    _elapsed = elapsed;
    for (size_t i = 0; i < _actions.size() && _target; ++i) {
        if (_finished[i]) continue;
        FiniteTimeAction* part = _actions[i];
        if (elapsed + kActionTimeEpsilon >= part->getDuration()) {
            // Marked before the part runs its end, so that if a callback stops this Spawn, stop()
            // passes over this part and finishPart stops it.
            _finished[i] = true;
            finishPart(part);
        } else {
            driveTo(part, elapsed);
        }
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : _actions) copies.push_back(a->clone());
    return create(copies);
}

// Shorter parts still start at the beginning. With parts of 1 and 2 seconds, the reversed short
// one runs from 0 to 1, not from 1 to 2.
Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (FiniteTimeAction* a : _actions) {
        FiniteTimeAction* r = a->reverse();
        if (!r) {
            log("Spawn::reverse: a part has no reverse");
            return nullptr;
        }
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    // Refuses null and an action that runs forever, since its first round would not end. A count
    // of 0 is accepted: the result is done at once and the inner action does not run.
    if (!checkParts({action}, "Repeat")) return nullptr;
    auto* a = new (std::nothrow) Repeat();
    if (!a) return nullptr;
    action->retain();
    a->_inner = action;
    a->_times = times;
    a->initWithDuration(static_cast<float>(static_cast<double>(action->getDuration()) * times));
    return handOut(a);
}

Repeat::~Repeat() { safeRelease(_inner); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _completed = 0;
    _innerStarted = false;
}

void Repeat::stop() {
    if (_innerStarted) _inner->stop();
    _innerStarted = false;
    ActionInterval::stop();
}

// Counts rounds instead of time, so repeats of an instant action, whose total duration is 0, still
// have to run before this is done.
bool Repeat::isDone() const { return _completed >= _times; }

void Repeat::update(float t) { stepTo(static_cast<double>(t) * _duration); }

void Repeat::stepTo(double elapsed) {
    _elapsed = elapsed;
    double round = _inner->getDuration();
    Node* target = _target;
    while (target && _completed < _times) {
        if (!_innerStarted) {
            _inner->startWithTarget(target);
            _innerStarted = true;
        }
        // Multiplied from the round number rather than summed, so error does not build up. With
        // rounds of 0.5 and elapsed 1.2, two rounds finish and the third is driven to 0.2. Rounds
        // of length 0 all run in the same step.
        double end = round * (_completed + 1);
        if (elapsed + kActionTimeEpsilon >= end) {
            finishPart(_inner);
            _innerStarted = false;
            ++_completed;
            if (!_target) return;
            continue;
        }
        driveTo(_inner, elapsed - round * _completed);
        break;
    }
}

Repeat* Repeat::clone() const { return create(_inner->clone(), _times); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = _inner->reverse();
    if (!r) {
        log("Repeat::reverse: the action has no reverse");
        return nullptr;
    }
    return create(r, _times);
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: null action");
        return nullptr;
    }
    // An inner action without an end would leave the first round unfinished.
    if (action->runsForever()) {
        log("RepeatForever: the action already repeats for ever");
        return nullptr;
    }
    auto* a = new (std::nothrow) RepeatForever();
    if (!a) return nullptr;
    action->retain();
    a->_inner = action;
    a->initWithDuration(0);
    return handOut(a);
}

RepeatForever::~RepeatForever() { safeRelease(_inner); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    ActionInterval::stop();
}

// Moves on in seconds, because a duration of 0 gives no progress to work from. A negative dt
// counts as 0.
void RepeatForever::step(float dt) { stepTo(_elapsed + (dt > 0 ? dt : 0)); }

void RepeatForever::stepTo(double elapsed) {
    // Must be worked out before _elapsed is overwritten: the inner action's own time plus the
    // seconds gained since the last call.
    double local = _inner->getElapsedExact() + (elapsed - _elapsed);
    _elapsed = elapsed;
    double round = _inner->getDuration();
    if (!_target) return;
    // Kept apart from the loop below, which would never end with rounds of length 0.
    if (round <= 0) {
        // Nothing to wait for: one round per frame.
        finishPart(_inner);
        if (_target) _inner->startWithTarget(_target);
        return;
    }
    while (_target) {
        if (local + kActionTimeEpsilon >= round) {
            finishPart(_inner);
            if (!_target) return;
            // Carries the surplus into the next round to keep the rhythm: rounds of 1 and a local
            // time of 1.15 restart the inner action at 0.15. The epsilon can end a round slightly
            // early, so the remainder is kept from going below 0.
            local -= round;
            if (local < 0) local = 0;
            _inner->startWithTarget(_target);
            continue;
        }
        _inner->stepTo(local);
        break;
    }
}

RepeatForever* RepeatForever::clone() const { return create(_inner->clone()); }

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = _inner->reverse();
    if (!r) {
        log("RepeatForever::reverse: the action has no reverse");
        return nullptr;
    }
    return create(r);
}

// ---- MoveBy / MoveTo ----

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new (std::nothrow) MoveBy();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_delta = delta;
    return handOut(a);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
    // Fixed at each start, so running the action again moves the node on from where it is then.
    _end = _start + _delta;
}

void MoveBy::update(float t) {
    // Sets the position outright, so any other change to it during the move is overwritten on the
    // next update.
    if (_target) _target->setPosition(_start.lerp(_end, t));
}

MoveBy* MoveBy::clone() const { return create(_duration, _delta); }
MoveBy* MoveBy::reverse() const { return create(_duration, -_delta); }

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new (std::nothrow) MoveTo();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_destination = position;
    return handOut(a);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
    // The end is the stored destination, wherever the node starts; the delta follows from it.
    _end = _destination;
    _delta = _end - _start;
}

MoveTo* MoveTo::clone() const { return create(_duration, _destination); }

// Going back would need the position the node had before the move, which is not known when the
// reverse is built.
MoveTo* MoveTo::reverse() const {
    log("MoveTo has no reverse");
    return nullptr;
}

// ---- ScaleTo / ScaleBy ----

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new (std::nothrow) ScaleTo();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_endX = scaleX;
    a->_endY = scaleY;
    return handOut(a);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (_target) _target->setScale(lerpf(_startX, _endX, t), lerpf(_startY, _endY, t));
}

ScaleTo* ScaleTo::clone() const { return create(_duration, _endX, _endY); }

ScaleTo* ScaleTo::reverse() const {
    log("ScaleTo has no reverse");
    return nullptr;
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = new (std::nothrow) ScaleBy();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_factorX = scaleX;
    a->_factorY = scaleY;
    return handOut(a);
}

void ScaleBy::startWithTarget(Node* target) {
    // Must come first, as it reads the start scale that the ends are computed from: start 2 and
    // factor 1.5 give 3.
    ScaleTo::startWithTarget(target);
    _endX = _startX * _factorX;
    _endY = _startY * _factorY;
}

ScaleBy* ScaleBy::clone() const { return create(_duration, _factorX, _factorY); }

ScaleBy* ScaleBy::reverse() const {
    // A single zero factor is enough to refuse, since its inverse 1 / 0 does not exist. A factor
    // of 2 reverses to 0.5.
    if (_factorX == 0 || _factorY == 0) {
        log("ScaleBy by 0 has no reverse");
        return nullptr;
    }
    return create(_duration, 1.0f / _factorX, 1.0f / _factorY);
}

// ---- RotateBy / RotateTo ----

RotateBy* RotateBy::create(float duration, float deltaDegrees) {
    auto* a = new (std::nothrow) RotateBy();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_delta = deltaDegrees;
    return handOut(a);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
}

void RotateBy::update(float t) {
    // The delta is not reduced to one turn, so 720 degrees makes two full turns.
    if (_target) _target->setRotation(lerpf(_start, _start + _delta, t));
}

RotateBy* RotateBy::clone() const { return create(_duration, _delta); }
RotateBy* RotateBy::reverse() const { return create(_duration, -_delta); }

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new (std::nothrow) RotateTo();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_end = degrees;
    return handOut(a);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
    // Turn the shorter way round.
    float diff = std::fmod(_end - _start, 360.0f);
    // fmod leaves a value between -360 and 360, so one correction is enough. From 350 to 10 the
    // difference is -340, which becomes 20; from 0 to 270 it becomes -90. Exactly 180 either way
    // is kept.
    if (diff > 180.0f) diff -= 360.0f;
    if (diff < -180.0f) diff += 360.0f;
    _delta = diff;
}

void RotateTo::update(float t) {
    if (!_target) return;
    // Start plus delta may differ from the wanted angle by full turns: 350 + 20 is 370, but the
    // node must end at 10.
    if (t >= 1.0f) {
        _target->setRotation(_end);
    } else {
        _target->setRotation(lerpf(_start, _start + _delta, t));
    }
}

RotateTo* RotateTo::clone() const { return create(_duration, _end); }

RotateTo* RotateTo::reverse() const {
    log("RotateTo has no reverse");
    return nullptr;
}

// ---- fades ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new (std::nothrow) FadeTo();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_to = opacity;
    return handOut(a);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // A reverse is often built before the original has run, so its goal is looked up only now, in
    // the record the original filled at its start. If the original has not started, the goal is
    // 255.
    if (_backTo) _to = _backTo->known ? _backTo->value : 255;
    _from = target->getOpacity();
    // Publishes the opacity found at the start for any reverse that shares this record.
    _started->known = true;
    _started->value = _from;
}

void FadeTo::update(float t) {
    if (!_target) return;
    if (t >= 1.0f) {
        _target->setOpacity(_to);
    } else {
        // Fading from 200 to 50 gives 125 at half progress.
        _target->setOpacity(toByte(_from + (static_cast<double>(_to) - _from) * t));
    }
}

FadeTo* FadeTo::clone() const {
    FadeTo* copy = create(_duration, _to);
    // A copy of a reverse must keep the link, or it would stay with the goal known at copying
    // time.
    if (copy) copy->_backTo = _backTo;
    return copy;
}

FadeTo* FadeTo::reverse() const {
    // This goal is provisional: once _backTo is set, startWithTarget looks it up again. With a
    // node at 200, FadeTo(50) followed by its reverse ends at 200.
    FadeTo* back = create(_duration, _started->known ? _started->value : 255);
    if (back) back->_backTo = _started;
    return back;
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new (std::nothrow) FadeIn();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_to = 255;
    return handOut(a);
}

FadeIn* FadeIn::clone() const { return create(_duration); }
// Goes to 0 whatever opacity the node had before, unlike FadeTo's reverse, which returns to the
// recorded one.
FadeTo* FadeIn::reverse() const { return FadeOut::create(_duration); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new (std::nothrow) FadeOut();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_to = 0;
    return handOut(a);
}

FadeOut* FadeOut::clone() const { return create(_duration); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(_duration); }

// ---- TintTo ----

TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* a = new (std::nothrow) TintTo();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_to = color;
    return handOut(a);
}

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    return create(duration, Color3B(r, g, b));
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    if (t >= 1.0f) {
        _target->setColor(_to);
        return;
    }
    // Mixes each channel on its own; toByte keeps it in range when an easing gives progress below
    // 0.
    auto mix = [t](uint8_t a, uint8_t b) { return toByte(a + (static_cast<double>(b) - a) * t); };
    _target->setColor(Color3B(mix(_from.r, _to.r), mix(_from.g, _to.g), mix(_from.b, _to.b)));
}

TintTo* TintTo::clone() const { return create(_duration, _to); }

TintTo* TintTo::reverse() const {
    log("TintTo has no reverse");
    return nullptr;
}

// ---- Blink ----

Blink* Blink::create(float duration, int times) {
    // Also protects the division by _times in update.
    if (times <= 0) {
        log("Blink: times must be above 0 (got %d)", times);
        return nullptr;
    }
    auto* a = new (std::nothrow) Blink();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_times = times;
    return handOut(a);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalVisible = target->isVisible();
}

void Blink::update(float t) {
    // Once done, the node is left alone so that stop() has the last word on visibility.
    if (!_target || isDone()) return;
    double slice = 1.0 / _times;
    // Each blink is hidden in its first half and shown in its second. With 2 blinks a slice is
    // 0.5, so progress 0.1 hides the node, 0.3 shows it and 0.6 hides it again.
    double within = std::fmod(static_cast<double>(t), slice);
    _target->setVisible(within > slice / 2.0);
}

void Blink::stop() {
    // Restores the visibility seen at the start while _target is still set, so stopping halfway
    // does not leave the node hidden.
    if (_target) _target->setVisible(_originalVisible);
    ActionInterval::stop();
}

Blink* Blink::clone() const { return create(_duration, _times); }
Blink* Blink::reverse() const { return create(_duration, _times); }

// ---- JumpBy / JumpTo ----

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    // 0 is allowed: the hop stays 0 and the node moves in a straight line.
    if (jumps < 0) {
        log("JumpBy: jumps must not be negative (got %d)", jumps);
        return nullptr;
    }
    auto* a = new (std::nothrow) JumpBy();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_delta = delta;
    a->_height = height;
    a->_jumps = jumps;
    return handOut(a);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
    _end = _start + _delta;
}

void JumpBy::update(float t) {
    if (!_target) return;
    if (t >= 1.0f) {
        _target->setPosition(_end);
        return;
    }
    double frac = std::fmod(static_cast<double>(t) * _jumps, 1.0);
    // A parabola that is 0 at both ends of a jump and reaches the full height in the middle. With
    // 2 jumps, progress 0.25 gives frac 0.5 and a hop of exactly _height.
    double hop = _height * 4.0 * frac * (1.0 - frac);
    Vec2 base = _start.lerp(_end, t);
    _target->setPosition(Vec2(base.x, static_cast<float>(base.y + hop)));
}

JumpBy* JumpBy::clone() const { return create(_duration, _delta, _height, _jumps); }
// Only the path is negated; the height keeps its sign, so the hops point the same way on the
// return.
JumpBy* JumpBy::reverse() const { return create(_duration, -_delta, _height, _jumps); }

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    if (jumps < 0) {
        log("JumpTo: jumps must not be negative (got %d)", jumps);
        return nullptr;
    }
    auto* a = new (std::nothrow) JumpTo();
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->_destination = position;
    a->_height = height;
    a->_jumps = jumps;
    return handOut(a);
}

void JumpTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
    _end = _destination;
    // Derived anew at each start, as it depends on where the node is; clone passes on the
    // destination instead.
    _delta = _end - _start;
}

JumpTo* JumpTo::clone() const { return create(_duration, _destination, _height, _jumps); }

JumpTo* JumpTo::reverse() const {
    log("JumpTo has no reverse");
    return nullptr;
}

} // namespace eng

/*
 * Keeps the clock of timed actions and turns it into progress for update(). step() adds the
 * frame's time and passes the total to stepTo(), which subclasses may override, while instant
 * actions fire on their step. startWithTarget() must come first, since it sets the target and
 * rewinds the state for a restart.
 */
#include "Action.h"

#include "Node.h"

namespace eng {

Action::Action() = default;
Action::~Action() = default;

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

bool Action::isDone() const { return true; }

void Action::step(float) {}

void Action::update(float) {}

// ---- ActionInterval ----

bool ActionInterval::initWithDuration(float duration) {
    // Negative durations become 0, which isDone() reports as done at once.
    _duration = duration > 0 ? duration : 0;
    _elapsed = 0;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0;
}

bool ActionInterval::isDone() const { return _elapsed + kActionTimeEpsilon >= _duration; }

void ActionInterval::step(float dt) { stepTo(_elapsed + (dt > 0 ? dt : 0)); }

void ActionInterval::stepTo(double elapsed) {
    _elapsed = elapsed;
    float progress = 1.0f;
    // Skipping the division when done also covers a duration of 0, and makes the last update
    // exactly 1.
    if (!isDone()) {
        progress = static_cast<float>(_elapsed / _duration);
        if (progress < 0) progress = 0;
        if (progress > 1) progress = 1;
    }
    update(progress);
}

// _elapsed is not cut at the end, so 1.25 s into a 1 s action gives 0.25. Ending just short,
// within the tolerance, gives 0.
double ActionInterval::getOvershoot() const {
    if (!isDone()) return 0;
    double over = _elapsed - _duration;
    return over > 0 ? over : 0;
}

// ---- ActionInstant ----

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _done = false;
}

bool ActionInstant::isDone() const { return _done; }

void ActionInstant::step(float) {
    // Set before update(), so code called from there already sees the action as done.
    _done = true;
    update(1.0f);
}

} // namespace eng

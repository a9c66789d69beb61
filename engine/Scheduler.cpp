/*
 * Advances a clock by one step per update call and runs the callbacks that fall in it, first the
 * per-frame updates and then the interval timers. Scheduling and unscheduling may happen inside
 * those callbacks: removals then just set a dead flag, additions are marked fresh, and update
 * walks copies of the lists and purges at its end. The pause state is kept per target in _paused,
 * so a target's timers and its update share it. Times are doubles on the scheduler's own clock.
 */
#include "Scheduler.h"

#include <algorithm>

#include "Log.h"

namespace eng {

// nextDue is what the step compares with the clock. periodStart is kept beside it so that a
// changed interval can be measured from the start of the wait.
struct Scheduler::Timer {
    Callback callback;
    void* target = nullptr;
    std::string key;
    double interval = 0;
    double delay = 0;
    unsigned int repeat = REPEAT_FOREVER;   // calls after the first
    unsigned int fired = 0;
    double periodStart = 0;                 // scheduler time at which the current wait began
    double nextDue = 0;                     // scheduler time of the next call
    uint64_t sequence = 0;
    uint64_t firedInFrame = 0;              // for interval 0: the frame it last ran in
    bool dead = false;
    bool fresh = false;                     // scheduled during the running frame

    // The delay stands in for the interval until the first call: delay 2 and interval 0.5 give
    // calls at 2, 2.5 and 3.
    double currentPeriod() const { return (fired == 0 && delay > 0) ? delay : interval; }
};

struct Scheduler::Update {
    Callback callback;
    void* target = nullptr;
    int priority = 0;
    uint64_t sequence = 0;
    bool dead = false;
    bool fresh = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// Dead timers are passed over, so a key unscheduled during a step can be scheduled again at once
// as a new timer.
std::shared_ptr<Scheduler::Timer> Scheduler::findTimer(const std::string& key, const void* target) const {
    for (const auto& timer : _timers)
        if (!timer->dead && timer->target == target && timer->key == key) return timer;
    return nullptr;
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, unsigned int repeat, float delay,
                         bool paused, const std::string& key) {
    if (!callback) {
        log("Scheduler::schedule(%s): empty callback", key.c_str());
        return;
    }
    if (!target) {
        log("Scheduler::schedule(%s): no target", key.c_str());
        return;
    }
    if (key.empty()) {
        log("Scheduler::schedule: empty key");
        return;
    }
    // The flag belongs to the target, so this also pauses or resumes whatever else is scheduled
    // for it.
    if (paused) {
        _paused[target] = true;
    } else {
        _paused.erase(target);
    }
    // Inside a step the wait is counted from the end of the running frame, so that frame's time is
    // not charged to a timer it created.
    double now = _updating ? _frameEnd : _now;
    // With a wait begun at 10 and the clock at 12, changing the interval to 3 makes the timer due
    // at 13; changing it to 1 gives 11, which is raised to 12.
    if (auto timer = findTimer(key, target)) {
        // Same key again: only the interval changes (callback, repeat count and delay stay); the time
        // already waited stays too.
        timer->interval = interval > 0 ? interval : 0;
        // A shorter interval that has already passed gives one call at the next step, not a catch-up.
        timer->nextDue = std::max(timer->periodStart + timer->currentPeriod(), now);
        return;
    }
    auto timer = std::make_shared<Timer>();
    timer->callback = callback;
    timer->target = target;
    timer->key = key;
    timer->interval = interval > 0 ? interval : 0;
    timer->delay = delay > 0 ? delay : 0;
    timer->repeat = repeat;
    timer->periodStart = now;
    timer->nextDue = now + timer->currentPeriod();
    timer->sequence = _nextSequence++;
    // Per-frame updates run before the timer list is copied, so a timer they add gets into the
    // copy; this flag holds it back until the next step.
    timer->fresh = _updating;
    _timers.push_back(timer);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (auto timer = findTimer(key, target)) timer->dead = true;
    if (!_updating) purgeDead();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::scheduleUpdate(const Callback& callback, void* target, int priority, bool paused) {
    if (!callback || !target) {
        log("Scheduler::scheduleUpdate: no callback or no target");
        return;
    }
    if (paused) {
        _paused[target] = true;
    } else {
        _paused.erase(target);
    }
    for (auto& update : _updates) {
        if (!update->dead && update->target == target) {
            if (update->priority == priority) {
                // The running step's copy points at this same object, so a new callback set before
                // its turn is used in that step.
                update->callback = callback;
                return;
            }
            update->dead = true;   // re-added below with its new priority
            break;
        }
    }
    auto update = std::make_shared<Update>();
    update->callback = callback;
    update->target = target;
    update->priority = priority;
    update->sequence = _nextSequence++;
    // A priority changed during a step leaves a dead entry and a fresh one, so a target not yet
    // called in that step waits for the next.
    update->fresh = _updating;
    // upper_bound gives the place after equal priorities, which keeps them in scheduling order:
    // adding 0 to 0, 0, 5 inserts before the 5.
    auto it = std::upper_bound(_updates.begin(), _updates.end(), update,
                               [](const std::shared_ptr<Update>& a, const std::shared_ptr<Update>& b) {
                                   return a->priority < b->priority;
                               });
    _updates.insert(it, update);
    if (!_updating) purgeDead();
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& update : _updates)
        if (update->target == target) update->dead = true;
    if (!_updating) purgeDead();
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    for (const auto& update : _updates)
        if (!update->dead && update->target == target) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& timer : _timers)
        if (timer->target == target) timer->dead = true;
    for (auto& update : _updates)
        if (update->target == target) update->dead = true;
    // The key is a bare address; a flag left behind would pause a later object created at the same
    // place.
    _paused.erase(target);
    if (!_updating) purgeDead();
}

void Scheduler::unscheduleAll() {
    for (auto& timer : _timers) timer->dead = true;
    for (auto& update : _updates)
        if (update->priority != PRIORITY_SYSTEM) update->dead = true;
    // This drops the pause flags of the system updates that stay scheduled too.
    _paused.clear();
    if (!_updating) purgeDead();
}

void Scheduler::unscheduleAllWithSystem() {
    for (auto& timer : _timers) timer->dead = true;
    for (auto& update : _updates) update->dead = true;
    _paused.clear();
    if (!_updating) purgeDead();
}

// The flag is set even when the target has nothing scheduled yet.
void Scheduler::pauseTarget(void* target) {
    if (target) _paused[target] = true;
}

void Scheduler::resumeTarget(void* target) { _paused.erase(target); }

bool Scheduler::isTargetPaused(const void* target) const { return _paused.count(target) != 0; }

size_t Scheduler::getTimerCount() const {
    size_t n = 0;
    for (const auto& timer : _timers)
        if (!timer->dead) ++n;
    return n;
}

// remove_if keeps the order of what remains, and the sorted insert into _updates depends on that
// order.
void Scheduler::purgeDead() {
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(),
                                 [](const std::shared_ptr<Timer>& t) { return t->dead; }),
                  _timers.end());
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                  [](const std::shared_ptr<Update>& u) { return u->dead; }),
                   _updates.end());
}

void Scheduler::update(float dt) {
    // A nested step would change _frame and _frameEnd under the one that is running.
    if (_updating) {
        log("Scheduler::update: called from inside an update");
        return;
    }
    double delta = dt > 0 ? dt : 0;
    _updating = true;
    // Raised before use, so the first step is 1 and the initial firedInFrame of 0 cannot look like
    // a call made in it.
    ++_frame;
    _frameEnd = _now + delta;

    // Per-frame updates, by priority.
    std::vector<std::shared_ptr<Update>> updates = _updates;
    for (auto& update : updates) {
        // The flags are read just before the call, so one callback can cancel or pause those after
        // it in the same step.
        if (update->dead || update->fresh || isTargetPaused(update->target)) continue;
        // The callback may schedule its target again and replace update->callback while it runs;
        // the copy keeps the running function alive.
        Callback callback = update->callback;
        callback(dt);
    }

    // Timers of paused targets do not age.
    std::vector<std::shared_ptr<Timer>> timers = _timers;
    for (auto& timer : timers) {
        // Moving both times by the frame keeps the remaining wait: due at 5 with the clock at 3
        // becomes due at 6 with the clock at 4.
        if (!timer->dead && !timer->fresh && isTargetPaused(timer->target)) {
            timer->periodStart += delta;
            timer->nextDue += delta;
        }
    }

    // Interval timers, in the order of their due times (ties: the order they were scheduled).
    for (;;) {
        std::shared_ptr<Timer> next;
        for (auto& timer : timers) {
            if (timer->dead || timer->fresh || isTargetPaused(timer->target)) continue;
            // An interval of 0 runs once per step, but with a delay it waits like a normal timer
            // until its first call.
            if (timer->interval <= 0 && !(timer->fired == 0 && timer->delay > 0)) {
                if (timer->firedInFrame == _frame) continue;
            } else if (timer->nextDue > _frameEnd + kTimeEpsilon) {
                continue;
            }
            if (!next || timer->nextDue < next->nextDue ||
                (timer->nextDue == next->nextDue && timer->sequence < next->sequence)) {
                next = timer;
            }
        }
        if (!next) break;

        // This and the argument read fired, so they are worked out before it is raised.
        bool everyFrame = next->interval <= 0 && !(next->fired == 0 && next->delay > 0);
        float argument = everyFrame ? dt : static_cast<float>(next->currentPeriod());
        // The next wait starts at the due time and not at the frame's end, so lateness does not
        // add up.
        double fireTime = everyFrame ? _frameEnd : next->nextDue;
        ++next->fired;
        next->firedInFrame = _frame;
        next->periodStart = fireTime;
        next->nextDue = fireTime + next->interval;
        // With repeat 2 the third call makes fired 3 and ends the timer. It is marked before the
        // callback, which can therefore schedule the same key anew.
        if (next->repeat != REPEAT_FOREVER && next->fired > next->repeat) next->dead = true;
        Callback callback = next->callback;   // the callback may unschedule or replace itself
        callback(argument);
    }

    // The live lists are used, because entries added after the copies were made are found there
    // alone.
    for (auto& timer : _timers) timer->fresh = false;
    for (auto& update : _updates) update->fresh = false;
    _now = _frameEnd;
    _updating = false;
    purgeDead();
}

} // namespace eng

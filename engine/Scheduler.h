#pragma once
// The scheduler: per-frame updates and keyed interval timers, stepped once per frame by the director.
//
// Order within a frame: system updates (the action manager), then per-frame updates by priority (lower
// first; equal priorities in the order they were scheduled), then interval timers.
//
// Interval timers (target + key)
//   - The first call comes one interval after scheduling (or `delay` after it, when a delay is given), then
//     one every interval; `repeat` is the number of calls after the first (REPEAT_FOREVER: no end).
//     An interval of 0 calls once every frame, with the frame's delta.
//   - Time counts from the next scheduler step after scheduling (a scene entering at the start of a frame
//     is stepped by that frame), and only while the target is not paused.
//   - A long frame makes up for every interval it spans: a timer fires as many times as whole intervals
//     have elapsed, each call receiving the interval as its argument, and the remainder is carried to the
//     next frame. So the number of calls after T seconds never depends on how T was cut into frames.
//     Calls due in one frame run in the order of their due times; timers due at the same moment fire in
//     the order they were scheduled.
//   - Scheduling a key that the target already has only changes that timer's interval, instead of adding
//     a second timer: its callback, repeat count, delay and calls made so far stay, and so does the time
//     it has already waited (the next call comes when the new interval has elapsed since the last one,
//     or at once on the next step when that time has passed). To replace a timer, unschedule it first.
//   - Unscheduling works from anywhere, also from inside the timer's own callback. A timer scheduled during
//     a frame gets its first time on the next frame.
//   - Frame deltas are summed in double precision; a due time counts as reached within kTimeEpsilon.
// Targets are not retained: whoever schedules for a target unschedules before the target goes away
// (nodes do so in cleanup and in their destructor).
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Ref.h"

namespace eng {

constexpr double kTimeEpsilon = 1e-6;

class Scheduler : public Ref {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned int REPEAT_FOREVER = UINT_MAX - 1;
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    // Interval timers.
    void schedule(const Callback& callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const Callback& callback, void* target, float interval, bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Per-frame updates: one per target.
    void scheduleUpdate(const Callback& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(const void* target) const;

    void unscheduleAllForTarget(void* target);   // timers and update
    void unscheduleAll();                        // except the system updates
    void unscheduleAllWithSystem();

    // A paused target's timers and update do not run and do not count time.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    void update(float dt);

    // Number of live timers (for tests).
    size_t getTimerCount() const;

private:
    struct Timer;
    struct Update;
    std::shared_ptr<Timer> findTimer(const std::string& key, const void* target) const;
    void purgeDead();

    std::vector<std::shared_ptr<Timer>> _timers;     // in scheduling order
    std::vector<std::shared_ptr<Update>> _updates;   // sorted by priority, then scheduling order
    std::unordered_map<const void*, bool> _paused;
    uint64_t _nextSequence = 0;
    uint64_t _frame = 0;
    double _now = 0;        // seconds stepped so far
    double _frameEnd = 0;   // during update(): the time the frame steps to
    bool _updating = false;
};

} // namespace eng

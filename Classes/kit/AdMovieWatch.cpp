/*
 * Turns a platform video that can only be polled into one callback per start: the poll and the
 * guard race on the host, and whichever settles the wait first clears waiting, so that the other
 * finds it false and reports nothing.
 */
#include "kit/AdMovieWatch.h"

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Node.h"
#include "core/AppPlatform.h"

namespace {
constexpr float kPollSeconds = 0.5f;
constexpr float kGuardSeconds = 60.0f;
} // namespace

void AdMovieWatch::start(eng::Node* host, const Done& whenDone) {
    if (!host) return;
    done = whenDone;
    eng::Audio::pauseBackgroundMusic();
    host->schedule([this, host](float) { check(host); }, kPollSeconds, timerKey);
    waiting = true;
    host->stopActionByTag(guardTag);
    eng::Action* guard = eng::Sequence::create(eng::DelayTime::create(kGuardSeconds),
                                               eng::CallFunc::create([this]() { timeout(); }));
    guard->setTag(guardTag);
    host->runAction(guard);
    AppPlatform::startAdMovie();
}

void AdMovieWatch::check(eng::Node* host) {
    if (!waiting || !AppPlatform::isAdMovieEnd()) return;
    waiting = false;
    host->unschedule(timerKey);
    if (done) done(AppPlatform::isAdMovieReward());
    host->stopActionByTag(guardTag);
}

void AdMovieWatch::timeout() {
    // A video that has ended or paid by now is left to the poll, which reports its real result;
    // answering false here would deny a reward already earned.
    if (!waiting || AppPlatform::isAdMovieEnd() || AppPlatform::isAdMovieReward()) return;
    waiting = false;
    if (done) done(false);
}

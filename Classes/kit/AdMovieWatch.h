#pragma once
// AdMovieWatch: the wait for a rewarded video that a screen starts. Starting it pauses the background
// music, polls the video's end every 0.5 s on the host (a timer under the watch's key), arms a 60 s
// guard on the host (an action with the watch's tag) and starts the video. When the video ends, the
// poll stops, the guard is dropped and done(true) runs if it paid its reward, done(false) otherwise;
// when 60 s pass with the video neither ended nor rewarded, the wait ends and done(false) runs.
//
// The watch is held by its host (the callbacks it schedules on the host refer to it).
#include <functional>
#include <string>
#include <utility>

namespace eng {
class Node;
} // namespace eng

class AdMovieWatch {
public:
    using Done = std::function<void(bool rewarded)>;

    AdMovieWatch(std::string timerKey, int guardTag) : timerKey(std::move(timerKey)), guardTag(guardTag) {}

    void start(eng::Node* host, const Done& done);
    // True from start until the video is settled.
    bool isWaiting() const { return waiting; }

private:
    void check(eng::Node* host);
    void timeout();

    std::string timerKey;
    int guardTag;
    bool waiting = false;
    Done done;
};

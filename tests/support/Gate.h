#pragma once
// Holds a loopback server's handler until the test lets it go (bounded, so that a failing test cannot
// hang the server): what the game does before a reply arrives does not depend on how fast the loopback
// answers.
//
//   auto gate = std::make_shared<testing_support::Gate>();
//   server.post("/api/x.php", [gate](const auto&, auto& reply) { gate->pass(); reply.body = "1"; });
//   ... the request is out, its reply held ...
//   gate->release();
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing_support {

struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool entered = false;
    // On the server's thread: waits until released (at most 10 s).
    void pass() {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
    // Whether a request reached the handler (within 10 s).
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [this] { return entered; });
    }
};

} // namespace testing_support

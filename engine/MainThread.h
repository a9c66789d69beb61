#pragma once
// Work handed to the main thread. Any thread may post; the frame loop runs what was posted, in order,
// once per frame, on the main thread. The game itself never takes a lock: everything it sees runs here.
#include <cstddef>
#include <functional>

namespace eng {
namespace mainthread {

void post(std::function<void()> task);   // thread-safe
size_t runPending();                      // runs what was posted before the call; returns how many ran
size_t pendingCount();

} // namespace mainthread
} // namespace eng

#include "HttpPump.h"

#include <chrono>
#include <thread>

#include "HttpClient.h"
#include "MainThread.h"

namespace testing_support {

bool pumpHttp(double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        eng::mainthread::runPending();
        // Looked up each time: a handler may have reset the client.
        if (eng::HttpClient::getInstance()->pendingCount() == 0) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace testing_support

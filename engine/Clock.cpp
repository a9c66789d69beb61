#include "Clock.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace eng {
namespace clock {

namespace {
const WallClock* g_clock = nullptr;

struct StartZone {
    bool had = false;
    std::string value;
    StartZone() {
        if (const char* tz = std::getenv("TZ")) { had = true; value = tz; }
    }
};
StartZone& startZone() {
    static StartZone z;
    return z;
}
} // namespace

void setWallClock(const WallClock* wallClock) { g_clock = wallClock; }

int64_t unixMicros() {
    if (g_clock) return g_clock->nowMicros();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t unixSeconds() {
    int64_t us = unixMicros();
    return us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
}

time_t now() { return static_cast<time_t>(unixSeconds()); }

bool localTime(time_t t, struct tm* out) { return localtime_r(&t, out) != nullptr; }

bool utcTime(time_t t, struct tm* out) { return gmtime_r(&t, out) != nullptr; }

time_t makeLocalTime(struct tm* tmValue) { return mktime(tmValue); }

void setTimeZone(const std::string& tz) {
    StartZone& z = startZone();
    if (tz.empty()) {
        if (z.had) setenv("TZ", z.value.c_str(), 1);
        else unsetenv("TZ");
    } else {
        setenv("TZ", tz.c_str(), 1);
    }
    tzset();
}

} // namespace clock
} // namespace eng

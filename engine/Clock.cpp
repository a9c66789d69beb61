/*
 * Supplies the time in microseconds from an installed clock or, without one, from the system
 * clock; seconds and time_t values derive from that single reading. A file-backed clock falls back
 * to the system clock when its content is malformed. The time zone is process-wide state, changed
 * through the TZ variable.
 */
#include "Clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace eng {

namespace {
int64_t systemMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

int64_t FileClock::nowMicros() const {
    char text[32] = {0};
    size_t length = 0;
    if (FILE* file = std::fopen(_path.c_str(), "rb")) {
        length = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
    }
    // Digits and one line end, nothing else.
    if (length < 2 || length > 20 || text[length - 1] != '\n') return systemMicros();
    int64_t micros = 0;
    for (size_t i = 0; i + 1 < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return systemMicros();
        micros = micros * 10 + (text[i] - '0');
    }
    return micros;
}

bool writeClockFile(const std::string& path, int64_t micros) {
    // The reader accepts digits only, so a minus sign would make it ignore the file.
    if (micros < 0) return false;
    const std::string temporary = path + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fprintf(file, "%lld\n", static_cast<long long>(micros)) > 0;
    // Output is buffered, so a full disk may show up only when the file is closed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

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
// TZ is captured on the first call, so setTimeZone must call this before it changes the variable.
StartZone& startZone() {
    static StartZone z;
    return z;
}
} // namespace

void setWallClock(const WallClock* wallClock) { g_clock = wallClock; }

int64_t unixMicros() {
    if (g_clock) return g_clock->nowMicros();
    return systemMicros();
}

int64_t unixSeconds() {
    int64_t us = unixMicros();
    // Rounds down on both sides of the epoch: -1 microsecond gives -1 second and -1500000 gives
    // -2, where plain division would give 0 and -1.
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
    // localtime_r need not reread TZ by itself, so the new zone is applied here.
    tzset();
}

} // namespace clock
} // namespace eng

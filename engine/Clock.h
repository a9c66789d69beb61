#pragma once
// The wall clock, reached through one seam. Production reads the system clock; tests install a
// ManualClock and set the time zone, so dates and time-outs are reproducible without sleeping.
// (Frame time is separate: the frame loop advances by the delta its caller supplies.)
#include <cstdint>
#include <ctime>
#include <string>

namespace eng {

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual int64_t nowMicros() const = 0;   // microseconds since the Unix epoch
};

// A clock that stands still until told otherwise.
class ManualClock : public WallClock {
public:
    explicit ManualClock(int64_t unixSeconds = 0) : _micros(unixSeconds * 1000000) {}
    int64_t nowMicros() const override { return _micros; }
    void setSeconds(int64_t unixSeconds) { _micros = unixSeconds * 1000000; }
    void setMicros(int64_t micros) { _micros = micros; }
    void advanceSeconds(double seconds) { _micros += static_cast<int64_t>(seconds * 1e6); }

private:
    int64_t _micros;
};

namespace clock {

// Installs a clock (not owned; nullptr restores the system clock).
void setWallClock(const WallClock* wallClock);

int64_t unixSeconds();
int64_t unixMicros();
time_t now();                                    // unixSeconds() as time_t

// Local and UTC calendar conversions of the C library, under the current time zone.
bool localTime(time_t t, struct tm* out);
bool utcTime(time_t t, struct tm* out);
time_t makeLocalTime(struct tm* tmValue);        // mktime

// Sets the process time zone (a TZ value such as "Asia/Taipei" or "UTC"); an empty text restores
// the zone the process started with.
void setTimeZone(const std::string& tz);

} // namespace clock
} // namespace eng

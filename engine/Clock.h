#pragma once
// The wall clock, reached through one seam. Production reads the system clock; tests install a
// ManualClock and set the time zone, so dates and time-outs are reproducible without sleeping.
// (Frame time is separate: the frame loop advances by the delta its caller supplies.)
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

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

// A clock shared through a file, so that two processes keep one time: a scripted run writes its clock
// (writeClockFile) and the local game server reads it. The file holds the Unix time in microseconds,
// decimal digits and a line end. While the file is missing, empty or holds anything else, the system
// clock answers. A test seam: nothing reads or writes such a file unless its path is given.
class FileClock : public WallClock {
public:
    explicit FileClock(std::string path) : _path(std::move(path)) {}
    int64_t nowMicros() const override;

private:
    std::string _path;
};

// Writes the time into a clock file (a new file renamed over the old one, so a reader never sees half
// of it). False when it cannot be written.
bool writeClockFile(const std::string& path, int64_t micros);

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

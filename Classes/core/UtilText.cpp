// Util: text, number, date and random helpers, and the play and life times.
#include "core/Util.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Clock.h"
#include "Log.h"
#include "UserDefault.h"
#include "core/UtilKeys.h"

#include "core/UtilInternal.h"

using namespace util_internal;

namespace {
// The process-wide engine behind Util::getRand, built with the default seed 5489 at load time.
std::mt19937 g_randomEngine;
std::optional<uint32_t> g_shuffleSeedForTesting;
} // namespace

namespace util_internal {

int cappedAdd(int a, int b) {
    int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

int cappedDifference(int64_t a, int64_t b) {
    return static_cast<int>(std::clamp<int64_t>(a - b, INT_MIN, INT_MAX));
}

} // namespace util_internal

int Util::heldSum(int64_t a, int64_t b) {
    // Each held within half the 64-bit range first, so the sum itself cannot overflow.
    a = std::clamp<int64_t>(a, INT64_MIN / 2, INT64_MAX / 2);
    b = std::clamp<int64_t>(b, INT64_MIN / 2, INT64_MAX / 2);
    return static_cast<int>(std::clamp<int64_t>(a + b, 0, INT32_MAX));
}

namespace util_internal {

// One 32-bit value from the device's random source. A test seam: with DEBTGAME_RANDOM_SEED=N in the
// environment (read once) the values come from a generator seeded with N instead, so that two runs of
// a scripted session draw the same numbers; only the crash tests' program runs set it.
uint32_t deviceRandom32() {
    static std::optional<std::mt19937> fixed = []() -> std::optional<std::mt19937> {
        const char* seed = std::getenv("DEBTGAME_RANDOM_SEED");
        if (!seed || !*seed) return std::nullopt;
        eng::log("random numbers from the fixed seed %s (test runs)", seed);
        return std::mt19937(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
    }();
    if (fixed) return (*fixed)();
    uint32_t value = 0;
    FILE* source = std::fopen("/dev/urandom", "rb");
    bool ok = source && std::fread(&value, sizeof value, 1, source) == 1;
    if (source) std::fclose(source);
    if (ok) return value;
    // No device source: fall back on the clock so that the seed still changes between starts.
    eng::log("random source unavailable, seeding from the clock");
    uint64_t micros = static_cast<uint64_t>(eng::clock::unixMicros());
    return static_cast<uint32_t>(micros ^ (micros >> 32));
}

} // namespace util_internal

// =================================================================================================
// Text, number, date and random helpers
// =================================================================================================

std::string Util::trim(std::string text) {
    static const char* const kBlanks = " \t\v\r\n";
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

int Util::strlen_utf8(const char* text) {
    if (!text) return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t n = std::strlen(text);
    size_t pos = 0;
    if (n > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) pos = 3;
    int count = 0;
    while (pos < n) {
        ++count;
        unsigned char b = bytes[pos];
        if (b < 0x80) {
            pos += 1;
            continue;
        }
        unsigned char rest = static_cast<unsigned char>(b & 0xFC);
        size_t ones = 0;
        while (ones < 8 && (rest & (0x80u >> ones))) ++ones;
        pos += ones;
    }
    return count;
}

void Util::strReplace(std::string& text, const std::string& search, const std::string& replacement) {
    if (search.empty()) return;   // nothing to look for
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
}

std::string Util::formatNumber(int number) {
    long long magnitude = number < 0 ? -static_cast<long long>(number) : static_cast<long long>(number);
    std::string text;
    char group[32];
    do {
        int g = static_cast<int>(magnitude % 1000);
        magnitude /= 1000;
        if (magnitude == 0)
            std::snprintf(group, sizeof group, "%d", g);
        else
            std::snprintf(group, sizeof group, ",%03d", g);
        text = group + text;
    } while (magnitude != 0);
    if (number < 0) text = "-" + text;
    return text;
}

void Util::init_rand() {
    std::mt19937 seeded(deviceRandom32());
    g_randomEngine = seeded;
}

int Util::getRand(int a, int b) {
    if (a > b) std::swap(a, b);   // no caller asks for it; draw from the range the bounds span
    std::uniform_int_distribution<int> distribution(a, b);
    return distribution(g_randomEngine);
}

std::vector<std::string> Util::getOneChara(std::string text) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[pos]);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        pieces.push_back(text.substr(pos, length));   // cut at the end of the text
        pos += length;
    }
    return pieces;
}

int Util::getDateInteger(int dayOffset) {
    struct tm today = {};
    eng::clock::localTime(eng::clock::now(), &today);
    struct tm wanted = {};
    wanted.tm_year = today.tm_year;
    wanted.tm_mon = today.tm_mon;
    wanted.tm_mday = static_cast<int>(std::clamp<long long>(static_cast<long long>(today.tm_mday) + dayOffset,
                                                            INT_MIN, INT_MAX));
    wanted.tm_isdst = 0;
    time_t normalised = eng::clock::makeLocalTime(&wanted);
    struct tm result = {};
    if (!eng::clock::localTime(normalised, &result)) result = wanted;
    int date = (result.tm_year + 1900) * 10000 + (result.tm_mon + 1) * 100 + result.tm_mday;
    eng::log("date => %d", date);
    return date;
}

int Util::getSystemCurrentTimeSec() { return static_cast<int>(eng::clock::unixSeconds()); }

int Util::getPlayStartTime() { return settings()->getIntegerForKey(keys::kPlayStartTime, 0); }
int Util::getPlayEndTime() { return settings()->getIntegerForKey(keys::kPlayEndTime, 0); }
void Util::setPlayStartTime() { storeInt(keys::kPlayStartTime, getSystemCurrentTimeSec()); }
void Util::setPlayEndTime() { storeInt(keys::kPlayEndTime, getSystemCurrentTimeSec()); }

int Util::getLastUpdateTime() {
    int last = settings()->getIntegerForKey(keys::kLastLifeUpdateTime, 0);
    if (last <= 0) {
        last = getSystemCurrentTimeSec();
        storeInt(keys::kLastLifeUpdateTime, last);
    }
    return last;
}

int Util::getRemainTime() {
    int last = getLastUpdateTime();
    return static_cast<int>(static_cast<int64_t>(last) - getSystemCurrentTimeSec());
}

void Util::setLastUpdateTime(int seconds) {
    int now = getSystemCurrentTimeSec();
    storeInt(keys::kLastLifeUpdateTime, seconds < 1 ? now : cappedAdd(now, -seconds));
}

std::mt19937& Util::randomEngine() { return g_randomEngine; }

void Util::setShuffleSeedForTesting(std::optional<uint32_t> seed) { g_shuffleSeedForTesting = seed; }

uint32_t Util::shuffleSeed() { return g_shuffleSeedForTesting ? *g_shuffleSeedForTesting : deviceRandom32(); }

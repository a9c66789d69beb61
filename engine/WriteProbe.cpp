/*
 * Counts save writes and can kill the process at a chosen one; the environment is read once, on
 * first use, into one static state.
 */
#include "WriteProbe.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace eng {

namespace {

struct ProbeState {
    bool enabled = false;
    long long killAt = 0;   // 0: never
    long long count = 0;
};

ProbeState& state() {
    static ProbeState probe = [] {
        ProbeState s;
        const char* value = std::getenv("DEBTGAME_KILL_AT_WRITE");
        if (!value || !*value) return s;
        char* end = nullptr;
        const long long n = std::strtoll(value, &end, 10);
        s.enabled = true;
        // Text that is not wholly a positive number, such as "3x" or "-1", gives 0: writes are
        // still counted and reported, but nothing is killed.
        s.killAt = (end && *end == '\0' && n > 0) ? n : 0;
        return s;
    }();
    return probe;
}

} // namespace

bool WriteProbe::enabled() { return state().enabled; }

void WriteProbe::hit(const char* what) {
    ProbeState& s = state();
    if (!s.enabled) return;
    ++s.count;
    std::fprintf(stderr, "write probe: #%lld %s\n", s.count, what ? what : "");
    std::fflush(stderr);
    if (s.killAt != 0 && s.count == s.killAt) ::kill(::getpid(), SIGKILL);
}

} // namespace eng

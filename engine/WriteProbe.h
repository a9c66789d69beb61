#pragma once
// A test seam for crash tests: every write to the player's save (the save database's file writes and
// the settings file's flush) passes WriteProbe::hit(). It does nothing unless the environment variable
// DEBTGAME_KILL_AT_WRITE is set when the first write happens:
//   DEBTGAME_KILL_AT_WRITE=N   (N >= 1) the process kills itself with SIGKILL just before its N-th write
//   DEBTGAME_KILL_AT_WRITE=0   nothing is killed
// When set, every write is also reported on standard error as "write probe: #K WHAT" (K from 1), so a
// test can count the writes of a session. Only the desktop program's test runs set it.
namespace eng {

class WriteProbe {
public:
    static void hit(const char* what);
    // True when DEBTGAME_KILL_AT_WRITE is set (read once).
    static bool enabled();
};

} // namespace eng

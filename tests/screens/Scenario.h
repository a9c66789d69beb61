#pragma once
// A screen scenario: how a player reaches screens of the game, as a scripted run (desktop/Script.h)
// from a prepared player, with a "check" step on each screen to look at. One file a scenario,
// tests/screens/<area>/<name>.txt, run in both design frames (320 x 568 and 320 x 480).
//
// Lines (blank lines and "#" comments skipped; the last comment before a check names its screen in the
// gallery):
//   player new | registered     who starts: a new install, or (the default) the prepared player: registered
//                               as 阿明 with every tutorial step seen (see tests/screens/player.txt)
//   save SQL                    a statement run on the save (app.db) before the start
//   server SQL                  a statement run on the local server's file (server.db) before the start
//   flag KEY N                  an integer-key value of the save (user_default_int), e.g. "flag tutorial18 0"
//   setting KEY VALUE           a value of the game's settings store (UserDefault.xml): an integer, true,
//                               false or a text; "today" is the date of the run as yyyymmdd
//   then-save SQL               a statement run on the save after the run (for the prepared player)
//   568: STEP / 480: STEP       a step for one frame only (a point that differs between the frames)
//   check [overlap TEXT | ...]  the screen check, then a screenshot of the screen for the gallery
//   any other step              as in a scripted run (wait, tap, tap-node, swipe, drag, type, pass, ...)
#include <string>
#include <utility>
#include <vector>

namespace screens {

struct Shot {
    int sourceLine = 0;     // the check's line in the scenario
    int scriptLine = 0;     // its line in the script run
    std::string file;       // the screenshot, in the scenario's output folder
    std::string caption;
};

struct Scenario {
    bool newPlayer = false;
    std::vector<std::string> saveSql, serverSql, thenSaveSql;
    std::vector<std::pair<std::string, int>> flags;
    std::vector<std::pair<std::string, std::string>> settings;
    std::string script;                 // the steps of this frame, one a line
    std::vector<int> sourceOfScriptLine;   // [script line - 1] = the scenario's line
    std::vector<Shot> shots;
};

// Reads a scenario for one frame (its design height, 568 or 480). False with "line N: ..." messages.
bool parseScenario(const std::string& text, int designHeight, Scenario& out, std::vector<std::string>& errors);

} // namespace screens

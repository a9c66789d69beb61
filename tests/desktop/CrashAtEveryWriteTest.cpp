// A play session killed at every write: the program itself in its scripted mode behind the local game
// server, with the write probe (DEBTGAME_KILL_AT_WRITE, see engine/WriteProbe.h) killing it with SIGKILL
// just before its N-th write to the save database (file writes, syncs and the journal's deletion) or to
// the settings file, for every N of a stage. Each time the game is started again on what was left: the
// save opens, holds its invariants, and the game reaches its home screen.
//
// The session is a list of stages, each one program run from the save another stage left (or from no
// save at all): first start, home, a casino visit, a repayment, then one stage for every step of the game
// that writes what the player owns: a visitor, a job's start, its quick end and its pay-out, forced
// labour, slot spins, a race, a lottery ticket, a scratch card bought and scratched, one won by a video,
// an item and gold wings bought, a cabaret gift, a move, the roulette of a new cycle and a game over. A
// stage is its script in parts: each part ends where the player's state is whole (a step done). Cut
// anywhere, and started again, the player's state is the one before the stage or the one after one of its
// parts: nothing paid twice, no stake taken without its game, no purchase lost, nothing below 0. A new
// stage is one more entry in kSession: the stage it follows, the SQL and settings that make the test
// player ready for it, its script (a returning start, then its own steps) and the scene its last dump
// must show.
//
// The runs draw their random numbers from a fixed seed (DEBTGAME_RANDOM_SEED), so that a cut run
// follows the uncut one write for write up to its cut.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempDir.h"

extern char** environ;

#ifdef DEBTGAME_SERVER_PROGRAM

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- the scripts ------------------------------------------------------------------------------------

// Loading, then the title's tap (the title asks for it once its checks are answered).
const char* const kToTitleTap =
    "wait 4.1\n"
    "tap 160 284\n"
    "wait 1\n"
    "dump\n";

// A new player: consent (it comes after two seconds), nickname, registration.
const std::string kConsentStart = std::string("wait 2.6\ntap 160 204\nwait 0.6\n") +
                                  "tap-node -1/4/9\ntype 阿明\ntap 160 244\nwait 0.2\n" + kToTitleTap;
// Consent given, no player yet: the nickname panel is up at once.
const std::string kNicknameStart =
    std::string("wait 0.6\ntap-node -1/4/9\ntype 阿明\ntap 160 244\nwait 0.2\n") + kToTitleTap;
// A registered player: loading, title, then the opening story (first time) or the home screen.
const std::string kReturningStart = kToTitleTap;

// From the home screen: the navigation bar's casino button (the bar is tag 13 of the home screen's layer).
const std::string kToCasino = "tap-node -1/13/1/11\nwait 3\n";
const std::string kCasinoVisit = kReturningStart + kToCasino + "dump\n";
// The navigation bar's work button: the work screen shows its view once its time check has passed.
const std::string kToWork = "tap-node -1/13/1/13\nwait 3\n";
// The status bar's shop button: the shop over the home screen.
const std::string kToShop = "tap 240 532\nwait 1.5\n";

// A start on the repayment day (the week used up): the collectors arrive, the first tap shows their line,
// the next the dialog.
const std::string kRepaymentDialog = "wait 7.2\ntap 160 300\nwait 0.3\ntap 160 300\nwait 0.6\n";
// The amount dialog: its edit box, the amount, the pay button; the result screen follows.
const std::string kPayAmount = "tap-node -1/1/9/10/16\ntype 26000\ntap-node -1/1/9/10/25/1\nwait 1.2\n";
const std::string kRepayment = kReturningStart + kRepaymentDialog + kPayAmount + "dump\n";
// A tap on the result screen for each of its lines (each locked for 0.75 s).
std::string resultLines(int taps) {
    std::string lines;
    for (int i = 0; i < taps; ++i) lines += "tap 160 200\nwait 0.8\n";
    return lines;
}

// One spin of the slot machine: the spin button, then the three stops; settled 0.5 s after the last reel.
const std::string kSpin = "tap 35 214\nwait 0.5\ntap 100 214\nwait 0.2\ntap 160 214\nwait 0.2\ntap 220 214\nwait 3\n";

// ---- the stages -------------------------------------------------------------------------------------

struct Stage {
    const char* name;
    int from;                // the stage whose save this one starts from; -1: no save at all
    std::string prepare;     // SQL run on the save before the stage: what a test player needs
    std::vector<std::pair<std::string, std::string>> settings;   // keys set in the settings file first
    // The script in parts: after each part the player's state is whole. The first part of a stage that
    // follows another is the returning start, whose writes that stage leaves uncut (the stage "home"
    // cuts them).
    std::vector<std::string> parts;
    const char* reaches;     // the scene of the last dump
    bool changes;            // the stage's step changes what the player owns
};

// Every tutorial step marked as seen, so that no tutorial window holds a stage's taps.
std::string allTutorialsSeen() {
    std::string sql = "DELETE FROM user_default_int WHERE keyname LIKE 'tutorial%';";
    for (int i = 1; i <= 36; ++i)
        sql += "INSERT INTO user_default_int (keyname,keyvalue) VALUES('tutorial" + std::to_string(i) + "',1);";
    return sql;
}
// No daily event on the status bar (the free scratch card, the hostess's message): its popup would
// cover a stage's screen.
const std::vector<std::pair<std::string, std::string>> kNoDailyEvents = {{"last_scratch_day", "99991231"},
                                                                        {"last_lime_check_day", "99991231"}};
// A player past the tutorials, from the home stage's save.
Stage ready(const char* name, const std::string& prepare, std::vector<std::string> steps, const char* reaches,
            int from = 1) {
    std::vector<std::string> parts{kReturningStart};
    parts.insert(parts.end(), steps.begin(), steps.end());
    return {name, from, (from == 1 ? allTutorialsSeen() : std::string()) + prepare, kNoDailyEvents, parts,
            reaches, true};
}

const std::string kRaceLineUp = "DELETE FROM run_horse; INSERT INTO run_horse (horse_index,race_no,horse_no) VALUES"
                                "(1,1,8),(2,1,3),(3,1,4),(4,1,5),(5,1,1),(6,1,2),(7,1,6),(8,1,7);";

// Indexes of the stages that others follow.
constexpr int kHome = 1;
constexpr int kJobStart = 5;
constexpr int kQuickEnd = 6;

const std::vector<Stage> kSession = {
    {"first start", -1, "", {}, {kConsentStart}, "StoryScene", true},
    {"home", 0, "", {}, {kReturningStart}, "RoomScene", false},
    {"casino visit", kHome, "", {}, {kCasinoVisit}, "CasinoScene", false},
    {"repayment", 2, "UPDATE user_status SET action_count=7, money=30000", {}, {kRepayment}, "HensaiResultScene", true},
    // A lucky visitor (every 2 s): the door button, the room tap for the money popup, its OK, the tap
    // that sends the visitor away.
    ready("visitor", "INSERT INTO user_default_int (keyname,keyvalue) VALUES('lucky_visitor_count',3);",
          {"wait 2.5\ntap-node -1/1/11/-1\nwait 1\ntap 160 300\nwait 0.8\ntap-node -1/1/9/10/25/1\nwait 0.7\ntap 160 300\n"
           "wait 1.5\ndump\n"},
          "RoomScene"),
    // The job offer's start button: the work screen comes again with the job running.
    ready("job start", "UPDATE user_status SET gold_wing=20;", {kToWork + "tap-node -1/1/20/21/1\nwait 4.5\ndump\n"},
          "WorkScene"),
    // The running job's quick-end button and the confirmation's yes: twelve gold wings for the hour left.
    ready("quick end", "", {kToWork + "tap-node -1/1/17/1\nwait 0.6\ntap-node -1/1/7/8/30/1\nwait 1.6\ndump\n"},
          "WorkScene", kJobStart),
    // The finished job's button, the pay-out's OK: home. (A run's clock starts at the wall clock's time and
    // runs faster: the wait makes sure it has passed the moment of the quick end, an earlier run's.)
    ready("pay-out", "", {kToWork + "wait 10\ntap-node -1/1/10/1\nwait 0.6\ntap-node -1/1/7/8/30/1\nwait 3.5\ndump\n"},
          "RoomScene", kQuickEnd),
    // The hub's slot entry, the 50 machine, four spins (the fourth wins).
    ready("slot spins", "",
          {kToCasino + "tap-node -1/1/12/12\nwait 1\ntap 60 194\nwait 3\n" + kSpin, kSpin, kSpin, kSpin + "dump\n"},
          "SlotPlayScene"),
    // The hub's races entry, race 1 (its line-up stored), the carousel turned, 20 tickets, buy and yes; the
    // race with its skip and gauge stop; the result's OK back to the hub.
    ready("race", kRaceLineUp + "INSERT INTO user_default_int (keyname,keyvalue) VALUES('kaiba_play_count',1);",
          {kToCasino +
           "tap-node -1/1/11/11\nwait 0.4\ntap-node -1/1/16/1\nwait 2.5\nswipe 250 330 left\nwait 0.4\n"
           "tap-node -1/1/6\nbackspace\ntype 20\ntap 127 308\nwait 0.6\ntap-node -1/1/29/-1\nwait 0.6\n"
           "tap 120 190\nwait 6\ntap-node -1/11/-1\nwait 1.2\ntap 160 172\nwait 10\ntap 160 152\nwait 3.5\ndump\n"},
          "CasinoScene"),
    // The hub's lottery entry, the ticket panel, a drawn number, buy.
    ready("lottery ticket", "",
          {kToCasino + "tap-node -1/1/13/13\nwait 1\ntap-node -1/1/30/1\ntap-node -1/1/31/1\nwait 0.6\n"
                       "tap-node -1/16/17/20/1\nwait 0.6\ndump\n"},
          "KujiScene"),
    // The scratch panel, one card bought; the card comes up: three cells of the same mark scratched by
    // drags (the card the seed draws wins), the result's OK.
    ready("scratch card", "",
          {kToCasino + "tap-node -1/1/13/13\nwait 1\ntap-node -1/1/30/2\nwait 0.6\ntap-node -1/1/31/1\nwait 0.6\n"
                       "tap-node -1/16/17/20/1\nwait 2.5\n",
           "drag 0.3 160 284 135 259 185 309\ndrag 0.3 240 284 215 259 265 309\ndrag 0.3 240 219 215 194 265 244\n"
           "wait 2\ntap 160 219\nwait 1\ndump\n"},
          "KujiScene"),
    // The scratch panel's free card: the video counts as watched after three seconds.
    ready("free card", "",
          {kToCasino + "tap-node -1/1/13/13\nwait 1\ntap-node -1/1/30/2\nwait 0.6\ntap-node -1/1/34/1\nwait 4.5\n"
                       "dump\n"},
          "KujiScene"),
    // The shop's first item and its buy button, for three gold wings.
    ready("shop item", "UPDATE user_status SET gold_wing=20;", {kToShop + "tap 110 291\nwait 1\ntap 100 181\nwait 1.5\ndump\n"},
          "RoomScene"),
    // Too few gold wings for the item: the shortage popup's yes, the purchase screen's five wings, back.
    ready("gold wings", "",
          {kToShop + "tap 110 291\nwait 1\ntap 100 181\nwait 1.5\ntap 100 219\nwait 1.5\ntap-node -1/1/2/-1\nwait 1\n"
                     "tap-node -1/1/3/-1\nwait 1\ndump\n"},
          "RoomScene"),
    // Club 1, its first hostess, her designate button: the floor (an outing); the gift menu, her second
    // favourite, yes.
    ready("cabaret gift", "",
          {"tap-node -1/13/1/12\nwait 1.5\ntap-node -1/1/2/1\nwait 0.4\ntap-node -1/1/20/1\nwait 0.6\n"
           "tap-node -1/9/4/5/1\nwait 6.4\n",
           "tap-node -1/1/12/1\nwait 0.6\ntap-node -1/1/2/3/4/2\nwait 0.6\ntap-node -1/1/19/3/4/1\nwait 4\ndump\n"},
          "KyabaFloorScene"),
    // The repayment, the result's lines, the move offer: level 7 (one cleared debt opens it) for 25,000,
    // yes; the wife's answer; home.
    ready("move", "UPDATE user_status SET action_count=7, money=60000, clear_count=1;",
          {kRepaymentDialog + kPayAmount,
           resultLines(5) + "tap-node -1/5/11/7\nwait 0.7\ntap-node -1/5/2/3/6/1\nwait 1.2\ntap 160 200\nwait 0.8\ntap 160 200\n"
                            "wait 2.5\ndump\n"},
          "RoomScene"),
    // The whole debt paid; the result's lines, the level ending skipped; the roulette's start message,
    // STOP; the end message's OK: home, where the status bar credits the carried-over cash.
    ready("roulette", "UPDATE user_status SET action_count=7, money=30000, syakin=20000;",
          {kRepaymentDialog + "tap-node -1/1/9/10/25/1\nwait 1.2\n",
           resultLines(5) + "wait 0.7\ntap-node -1/0/5/1\nwait 1.5\ntap-node -1/6/7/8/1\nwait 0.8\ntap-node -1/1/8/1\n"
                            "wait 1.8\n",
           "tap-node -1/6/7/8/1\nwait 3.5\ndump\n"},
          "RoomScene"),
    // Giving up with a job running (no cash): the result's lines, the fourth of which leads the wife away
    // to forced labour and moves the job's end later; home.
    ready("forced labour", "UPDATE user_status SET action_count=7, money=0;",
          {kRepaymentDialog + "wait 0.6\ntap-node -1/1/9/10/25/3\nwait 2.8\n", resultLines(3), resultLines(4) + "wait 2\ndump\n"},
          "RoomScene", kJobStart),
    // Giving up at level 1 (no cash): the result's game-over lines, then the game-over story, which starts
    // the cycle again.
    ready("game over", "UPDATE user_status SET level=1, action_count=7, money=0;",
          {kRepaymentDialog + "wait 0.6\ntap-node -1/1/9/10/25/3\nwait 2.8\n", resultLines(4) + "wait 0.7\ndump\n"}, "StoryScene"),
};

// ---- the program ------------------------------------------------------------------------------------

struct ProgramRun {
    int exitCode = -1;
    bool killed = false;      // ended by the probe's SIGKILL (the wrapper reports 128 + 9)
    std::string out;
    std::string err;
    int writes = 0;           // probe lines
};

int probeLines(const std::string& err) {
    int n = 0;
    for (size_t at = err.find("write probe: #"); at != std::string::npos; at = err.find("write probe: #", at + 1)) ++n;
    return n;
}

// One program run in `folder` (the save), its files beside it; killAt 0 counts the writes only.
ProgramRun runProgram(const std::string& folder, const std::string& name, const std::string& script, int killAt) {
    const std::string base = folder + "../" + name;
    {
        std::ofstream f(base + ".txt", std::ios::binary);
        f << script;
    }
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u DEBTGAME_GAME_SERVER -u DEBTGAME_PROMO_SERVER -u DEBTGAME_PROMO_KEY"
        " DEBTGAME_RANDOM_SEED=7 DEBTGAME_KILL_AT_WRITE=" + std::to_string(killAt) + " APP_WRITABLE_PATH='" + folder +
        "' DEBTGAME_CONFIG='" + base + ".none.ini' DEBTGAME_SERVER_BIN='" + DEBTGAME_SERVER_PROGRAM + "' '" +
        DEBTGAME_SOURCE_DIR + "/desktop/server/with-local-server.sh' '" + DEBTGAME_PROGRAM + "' --headless --script '" +
        base + ".txt' >'" + base + ".out' 2>'" + base + ".err' </dev/null";
    ProgramRun r;
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return r;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.killed = r.exitCode == 128 + SIGKILL;
    r.out = readFile(base + ".out");
    r.err = readFile(base + ".err");
    r.writes = probeLines(r.err);
    return r;
}

// The scene of the last dump ("" without one): the screen's layer under the running scene, or the
// transition that runs instead ("TransitionFade").
std::string lastScene(const std::string& out) {
    size_t root = std::string::npos;   // the last line that starts without indentation
    for (size_t at = 0; at < out.size();) {
        if (out[at] != ' ' && out[at] != '\n') root = at;
        const size_t end = out.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (root == std::string::npos) return std::string();
    const auto nameAt = [&out](size_t at) { return out.substr(at, out.find_first_of(" \n", at) - at); };
    const std::string name = nameAt(root);
    if (name != "Scene") return name;
    const size_t line = out.find('\n', root);
    if (line == std::string::npos || out.compare(line + 1, 2, "  ") != 0) return std::string();
    return nameAt(line + 3);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& part : parts) all += part;
    return all;
}

// ---- the save and the settings ----------------------------------------------------------------------

// Rows of a query as text, columns separated by "|"; the error text as the only row when it fails.
std::vector<std::string> query(const std::string& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        rows.push_back("error: cannot open " + file);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* value = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + std::string(value ? reinterpret_cast<const char*>(value) : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

bool fileExists(const std::string& path) { return fs::exists(path); }

bool hasTables(const std::string& folder) {
    return fileExists(folder + "app.db") &&
           query(folder + "app.db", "SELECT count(*) FROM sqlite_master WHERE name IN ('user_status', "
                                    "'user_default_int', 'user_item')") == std::vector<std::string>{"3"};
}

std::string firstRow(const std::string& folder, const std::string& sql) {
    if (!hasTables(folder)) return "";
    const auto rows = query(folder + "app.db", sql);
    return rows.empty() ? "" : rows.back();
}

std::string intKey(const std::string& folder, const char* key) {
    return firstRow(folder, std::string("SELECT keyvalue FROM user_default_int WHERE keyname='") + key + "'");
}

// The player's row as level|money|syakin|gold_wing|action_count|total_return_money, "" when there is none.
std::string player(const std::string& folder) {
    return firstRow(folder, "SELECT level, money, syakin, gold_wing, action_count, total_return_money FROM user_status");
}

// The settings file's keys and values.
std::map<std::string, std::string> settingsOf(const std::string& folder) {
    std::map<std::string, std::string> values;
    const std::string text = readFile(folder + "UserDefault.xml");
    static const std::regex entry("<key>([^<]*)</key>\\s*<string>([^<]*)</string>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
        values[(*it)[1]] = (*it)[2];
    return values;
}

// Sets keys in the settings file (as the game writes it) before a stage.
void setSettings(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& keys) {
    if (keys.empty()) return;
    std::string text = readFile(folder + "UserDefault.xml");
    for (const auto& [key, value] : keys) {
        text = std::regex_replace(text, std::regex("\\s*<key>" + key + "</key>\\s*<string>[^<]*</string>"), "");
        const size_t end = text.rfind("</dict>");
        ASSERT_NE(end, std::string::npos) << "no settings file in " << folder;
        text.insert(end, "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n");
    }
    std::ofstream(folder + "UserDefault.xml", std::ios::binary) << text;
}

// What the player owns and what a step writes with it, in the save and in the settings file. Dates (a
// run may end on the next day) and tutorial flags are left out; a hostess's empty satisfaction row
// counts as none, an empty stock as no stock.
struct State {
    std::string save;
    std::string settings;
    bool stakeOpen = false;   // a game charged and not settled
    int recorded = 0;         // settings keys of a step not yet in the settings file
    bool operator==(const State& o) const { return save == o.save && settings == o.settings; }
};

const char* const kStateQueries[] = {
    // A count the game has never written reads as 0, like the game reads it.
    "SELECT level, money, syakin, gold_wing, IFNULL(action_count, 0), IFNULL(hensai_days, 0), "
    "IFNULL(total_return_money, 0), IFNULL(renzoku_hensai, 0), IFNULL(clear_count, 0), IFNULL(miss_count, 0) "
    "FROM user_status",
    "SELECT group_concat(item_no || ':' || num) FROM (SELECT item_no, num FROM user_item WHERE num != 0 ORDER BY item_no)",
    "SELECT group_concat(kuji_no || ':' || status) FROM (SELECT kuji_no, status FROM user_kuji ORDER BY no)",
    "SELECT group_concat(num) FROM scratch",
    "SELECT sum(num) FROM scratch_buy",
    "SELECT group_concat(kyaba_no || ':' || rate || ':' || level) FROM (SELECT * FROM user_kyaba_manzoku_rate "
    "WHERE rate != 0 OR level != 0 ORDER BY kyaba_no)",
    "SELECT group_concat(level) FROM (SELECT level FROM clear_level ORDER BY level)",
    "SELECT group_concat(keyname || '=' || keyvalue) FROM (SELECT keyname, keyvalue FROM user_default_int WHERE "
    "keyname IN ('lucky_visitor_count', 'last_mitsugi_girl_no', 'kaiba_play_count') OR keyname LIKE 'item%' "
    "ORDER BY keyname)",
};
const char* const kStateSettings[] = {"current_work", "is_wife_force_work", "goRoomFromClear", "kurikoshi_money",
                                      "use_item_no"};

// A running job's end against its hour from the start (the stages' job is an hour long): as started,
// later (forced labour adds 300 s) or earlier (a quick end moves it to that moment); and whether
// forced labour has an end.
std::string jobTimes(const std::map<std::string, std::string>& settings) {
    const auto at = [&settings](const char* key) {
        const auto it = settings.find(key);
        return it == settings.end() ? std::string() : it->second;
    };
    std::string times;
    if (!at("current_work").empty() && at("current_work") != "0" && !at("work_end_time").empty())
    {
        const long long over = std::stoll(at("work_end_time")) - std::stoll("0" + at("work_start_time")) - 3600;
        times += over == 0 ? "job as started " : over > 0 ? "job " + std::to_string(over) + " s later " : "job ended early ";
    }
    if (!at("wife_force_work_end_time").empty()) times += "forced labour ends ";
    return times;
}

State stateOf(const std::string& folder) {
    State state;
    if (player(folder).empty()) return state;   // no player yet, whatever tables there are
    for (const char* sql : kStateQueries) state.save += firstRow(folder, sql) + "\n";
    const auto settings = settingsOf(folder);
    for (const char* key : kStateSettings) {
        const auto it = settings.find(key);
        std::string value = it == settings.end() ? "" : it->second;
        if (value == "0" || value == "false") value = "";   // as good as missing
        state.settings += std::string(key) + "=" + value + " ";
    }
    state.settings += jobTimes(settings);
    state.stakeOpen = firstRow(folder, "SELECT count(*) FROM user_default_int WHERE keyname LIKE 'open_stake%'") != "0";
    state.recorded = std::stoi("0" + firstRow(folder, "SELECT count(*) FROM user_default_int WHERE keyname LIKE 'settings.%'"));
    return state;
}

// What must hold whenever the save is opened: the file is sound, at most one player with cash, debt and
// gold wings not negative and a level the game knows (0 between a give-up at level 1 and the game-over
// story), no stock or count below 0.
void checkInvariants(const std::string& folder, std::vector<std::string>& faults) {
    if (!hasTables(folder)) return;   // cut before the tables were made: the next start makes them
    const std::string save = folder + "app.db";
    const auto check = query(save, "PRAGMA integrity_check");
    if (check != std::vector<std::string>{"ok"}) faults.push_back("integrity: " + (check.empty() ? "" : check[0]));
    const auto players = query(save, "SELECT count(*) FROM user_status");
    if (players.empty() || (players[0] != "0" && players[0] != "1")) faults.push_back("players: " + players[0]);
    const auto bad = query(save, "SELECT count(*) FROM user_status WHERE money < 0 OR gold_wing < 0 OR syakin < 0 "
                                 "OR action_count < 0 OR hensai_days < 0");
    if (bad != std::vector<std::string>{"0"}) faults.push_back("negative cash, debt, gold wings or days");
    std::set<std::string> levels{"0"};
    for (const auto& l : query(folder + "data.db", "SELECT DISTINCT level FROM work_data")) levels.insert(l);
    for (const auto& l : query(save, "SELECT level FROM user_status"))
        if (!levels.count(l)) faults.push_back("unknown level " + l);
    const auto stock = query(save, "SELECT (SELECT count(*) FROM user_item WHERE num < 0) + (SELECT count(*) FROM "
                                   "scratch WHERE num < 0) + (SELECT count(*) FROM user_default_int WHERE keyname = "
                                   "'lucky_visitor_count' AND keyvalue < 0)");
    if (stock != std::vector<std::string>{"0"}) faults.push_back("a stock below 0");
}

// Starts the game again on what a run left until its home screen shows (a first start ever goes through
// the opening story first, the start after that home; a save left at level 0 goes through the game-over
// story and the title). The script follows what the save says the game will show: consent, nickname, or
// the returning player's loading.
bool recover(const std::string& folder, const std::string& tag, std::vector<std::string>& faults) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const bool registered = !player(folder).empty();
        const std::string& script =
            registered ? kReturningStart : (intKey(folder, "is_send_data") == "1" ? kNicknameStart : kConsentStart);
        const ProgramRun r = runProgram(folder, tag + "-again" + std::to_string(attempt), script, 0);
        if (r.exitCode != 0) {
            faults.push_back("restart " + std::to_string(attempt) + " ended with " + std::to_string(r.exitCode) +
                             ": " + r.err.substr(r.err.size() > 600 ? r.err.size() - 600 : 0));
            return false;
        }
        checkInvariants(folder, faults);
        const std::string scene = lastScene(r.out);
        if (scene == "RoomScene" && firstRow(folder, "SELECT level FROM user_status") != "0") return true;
        if (scene != "StoryScene" && scene != "RoomScene" && scene != "TransitionFade") {
            faults.push_back("restart " + std::to_string(attempt) + " stopped on \"" + scene + "\"");
            return false;
        }
    }
    faults.push_back("the home screen was not reached in three starts");
    return false;
}

// Every statement of `sql` on the save.
void runSql(const std::string& folder, const std::string& sql) {
    if (sql.empty()) return;
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open_v2((folder + "app.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
}

void copyFolder(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    if (!from.empty()) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The stage's save made ready: the save its stage before it left, its SQL and settings.
void prepareStage(const Stage& stage, const std::string& from, const std::string& folder) {
    copyFolder(from, folder);
    runSql(folder, stage.prepare);
    setSettings(folder, stage.settings);
}

// Every N when the session is short enough; a sanitizer build (several times slower) takes every
// fourth (each stage's first and last write always).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStride = 4;
#else
constexpr int kStride = 1;
#endif

// One case a stage (so that each stays well within a test's time): the stages it follows run once
// without a kill, then the stage itself part by part (the whole states it may be left in), then it is
// cut at each of its writes.
class CrashAtEveryWriteTest : public ::testing::TestWithParam<size_t> {};

TEST_P(CrashAtEveryWriteTest, TheSaveHoldsAndTheGameReachesHomeAfterAKillAtAnyWrite) {
    testing_support::TempDir dir;
    const size_t cutStage = GetParam();
    const Stage& stage = kSession[cutStage];

    // The stages before it, uncut: the save each one leaves.
    std::vector<size_t> chain{cutStage};
    while (kSession[chain.back()].from >= 0) chain.push_back(static_cast<size_t>(kSession[chain.back()].from));
    std::reverse(chain.begin(), chain.end());
    std::string from;   // the save the next stage starts from ("" none)
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
        const Stage& earlier = kSession[chain[k]];
        const std::string folder = dir.file("after" + std::to_string(chain[k]) + "/");
        prepareStage(earlier, from, folder);
        const ProgramRun r = runProgram(folder, "stage" + std::to_string(chain[k]), joined(earlier.parts), 0);
        ASSERT_EQ(0, r.exitCode) << earlier.name << "\n" << r.err;
        ASSERT_EQ(earlier.reaches, lastScene(r.out)) << earlier.name << "\n" << r.out;
        from = folder;
    }

    // The stage part by part, uncut: the whole states it may leave, how many writes it makes.
    const std::string base = dir.file("before/");
    prepareStage(stage, from, base);
    std::vector<State> whole{stateOf(base)};
    int startWrites = 0, writes = 0;
    for (size_t n = 1; n <= stage.parts.size(); ++n) {
        const std::string folder = dir.file("part" + std::to_string(n) + "/");
        copyFolder(base, folder);
        const std::vector<std::string> prefix(stage.parts.begin(), stage.parts.begin() + static_cast<long>(n));
        const ProgramRun r = runProgram(folder, "part" + std::to_string(n) + "run", joined(prefix), 0);
        ASSERT_EQ(0, r.exitCode) << stage.name << " part " << n << "\n" << r.err;
        std::vector<std::string> faults;
        checkInvariants(folder, faults);
        ASSERT_TRUE(faults.empty()) << stage.name << " part " << n << ": " << faults[0];
        const State state = stateOf(folder);
        ASSERT_FALSE(state.stakeOpen) << stage.name << " part " << n << " leaves a game unsettled";
        ASSERT_EQ(0, state.recorded) << stage.name << " part " << n << " leaves settings unwritten";
        whole.push_back(state);
        if (n == 1 && stage.from >= 0 && stage.parts.size() > 1) startWrites = r.writes;
        if (n == stage.parts.size()) {
            ASSERT_EQ(stage.reaches, lastScene(r.out)) << stage.name << "\n" << r.out;
            ASSERT_GT(r.writes, 0) << stage.name << "\n" << r.err;
            writes = r.writes;
        }
    }
    if (cutStage == 0) {
        EXPECT_EQ("5|15000|50000|1|NULL|NULL", player(dir.file("part1/")));
    }
    if (stage.changes) {
        EXPECT_FALSE(whole.front() == whole.back()) << "the stage makes its step:\n" << whole.back().save;
    }

    std::vector<int> cuts;
    for (int n = startWrites + 1; n <= writes; ++n)
        if (n % kStride == 0 || n == startWrites + 1 || n == writes) cuts.push_back(n);

    auto isWhole = [&](const State& state, bool saveOnly) {
        for (const State& w : whole)
            if (saveOnly ? w.save == state.save : w == state) return true;
        return false;
    };
    std::mutex lock;
    std::vector<std::string> failures;
    int killedRuns = 0;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t j = next++; j < cuts.size(); j = next++) {
            const int n = cuts[j];
            const std::string tag = "n" + std::to_string(n);
            const std::string folder = dir.file(tag + "/save/");
            copyFolder(base, folder);
            std::vector<std::string> faults;
            const ProgramRun r = runProgram(folder, "../" + tag, joined(stage.parts), n);
            // A run may write a little less than the counted one (a reply came later): it then ends whole.
            if (!r.killed && r.exitCode != 0) faults.push_back("the cut run ended with " + std::to_string(r.exitCode));
            if (r.killed && r.writes != n) faults.push_back("killed after " + std::to_string(r.writes) + " writes");
            checkInvariants(folder, faults);
            // Cut anywhere, the save holds a whole state, or a game whose stake the next start gives back.
            const State cut = stateOf(folder);
            if (!cut.stakeOpen && !isWhole(cut, true)) faults.push_back("a half-made step after the kill:\n" + cut.save);
            if (recover(folder, "../" + tag, faults)) {
                const State again = stateOf(folder);
                if (!isWhole(again, false))
                    faults.push_back("a half-made step after the restart:\n" + again.save + again.settings);
                if (again.stakeOpen) faults.push_back("a game's stake still open after the restart");
                if (again.recorded != 0) faults.push_back("a step's settings still unwritten after the restart");
                if (player(folder).empty()) faults.push_back("no player after the restart");
            }
            std::lock_guard<std::mutex> held(lock);
            killedRuns += r.killed ? 1 : 0;
            for (const std::string& f : faults)
                failures.push_back(std::string(stage.name) + ", killed at write " + std::to_string(n) + ": " + f);
            if (faults.empty()) fs::remove_all(dir.file(tag));
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::min(4u, std::max(2u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < count; ++t) workers.emplace_back(worker);
    for (std::thread& t : workers) t.join();

    std::string all;
    for (size_t i = 0; i < failures.size() && i < 20; ++i) all += failures[i] + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cuts.size() << " cuts failed:\n" << all;
    // Nearly every cut run was really cut (the rest wrote less than the counted run).
    EXPECT_GE(killedRuns * 10, static_cast<int>(cuts.size()) * 9) << killedRuns << " of " << cuts.size();
    RecordProperty("cuts", static_cast<int>(cuts.size()));
    std::printf("%s: %d writes (%zu part(s)), %zu cuts\n", stage.name, writes, stage.parts.size(), cuts.size());
}

INSTANTIATE_TEST_SUITE_P(Session, CrashAtEveryWriteTest, ::testing::Range<size_t>(0, kSession.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = kSession[info.param].name;
                             for (char& c : name)
                                 if (c == ' ' || c == '-') c = '_';
                             return name;
                         });

} // namespace

#endif // DEBTGAME_SERVER_PROGRAM

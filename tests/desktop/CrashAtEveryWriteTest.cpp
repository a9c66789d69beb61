// A play session killed at every write: the program itself in its scripted mode behind the local game
// server, with the write probe (DEBTGAME_KILL_AT_WRITE, see engine/WriteProbe.h) killing it with SIGKILL
// just before its N-th write to the save database (file writes, syncs and the journal's deletion) or to
// the settings file, for every N of the session. Each time the game is started again on what was left:
// the save opens, holds its invariants, and the game reaches its home screen.
//
// The session is a list of stages, each one program run from where the stage before it left the save:
// first start (consent, nickname, registration, title, opening), home, a casino visit, a repayment. A
// stage a screen adds (a visitor, a job, a purchase) is one more entry in kSession: the SQL that makes
// the test player ready for it, its script (a returning start, then its own steps), the scene its last
// dump must show, and the sums its settlement keeps. Cut anywhere, the player's row is the one before
// the stage or the one after it (a settlement whole or not at all).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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
const std::string kCasinoVisit = kReturningStart + "tap-node -1/13/1/11\nwait 3\ndump\n";

// A start on the repayment day (the week used up): the collectors arrive, the first tap shows their line,
// the next the amount dialog; its edit box, the amount, the pay button.
const std::string kRepayment = kReturningStart +
                               "wait 7.2\ntap 160 300\nwait 0.3\ntap 160 300\nwait 0.6\n"
                               "tap-node -1/1/9/10/16\ntype 26000\ntap-node -1/1/9/10/25/1\nwait 1.2\ndump\n";

struct Stage {
    const char* name;
    const char* prepare;     // SQL run on the save before the stage ("" none): what a test player needs
    std::string script;
    const char* reaches;     // the scene of the stage's last dump
    // Expressions over the player's row that the stage's settlement keeps (a repayment moves cash to the
    // debt): the same after a cut anywhere as before and after the stage.
    std::vector<const char*> conserved;
};

// Cut anywhere in a stage, the player's row is the one before the stage or the one after it: each stage
// here makes at most one settlement.
const std::vector<Stage> kSession = {
    {"first start", "", kConsentStart, "StoryScene", {}},
    {"home", "", kReturningStart, "RoomScene", {}},
    {"casino visit", "", kCasinoVisit, "CasinoScene", {}},
    {"repayment", "UPDATE user_status SET action_count=7, money=30000", kRepayment, "HensaiResultScene",
     {"money - syakin", "syakin + IFNULL(total_return_money, 0)"}},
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
        " DEBTGAME_KILL_AT_WRITE=" + std::to_string(killAt) + " APP_WRITABLE_PATH='" + folder +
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

// The scene of the last dump ("" without one).
std::string lastScene(const std::string& out) {
    const size_t at = out.rfind("\nScene ");
    const size_t start = at == std::string::npos ? (out.rfind("Scene ", 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (start == std::string::npos) return std::string();
    const size_t line = out.find('\n', start);
    if (line == std::string::npos) return std::string();
    const size_t end = out.find(' ', line + 3);
    return out.substr(line + 3, end == std::string::npos ? std::string::npos : end - line - 3);
}

// ---- the save ---------------------------------------------------------------------------------------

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

std::string intKey(const std::string& folder, const char* key) {
    if (!hasTables(folder)) return "";
    const auto rows = query(folder + "app.db", std::string("SELECT keyvalue FROM user_default_int WHERE keyname='") +
                                                   key + "'");
    return rows.empty() ? "" : rows.back();
}

// The player's row as level|money|syakin|gold_wing|action_count|total_return_money, "" when there is none.
std::string player(const std::string& folder) {
    if (!hasTables(folder)) return "";
    const auto rows = query(folder + "app.db", "SELECT level, money, syakin, gold_wing, action_count, total_return_money FROM user_status");
    return rows.empty() ? "" : rows[0];
}

// What must hold whenever the save is opened: the file is sound, at most one player with cash, debt and
// gold wings not negative and a level the game knows, no stock below 0.
void checkInvariants(const std::string& folder, std::vector<std::string>& faults) {
    if (!hasTables(folder)) return;   // cut before the tables were made: the next start makes them
    const std::string save = folder + "app.db";
    const auto check = query(save, "PRAGMA integrity_check");
    if (check != std::vector<std::string>{"ok"}) faults.push_back("integrity: " + (check.empty() ? "" : check[0]));
    const auto players = query(save, "SELECT count(*) FROM user_status");
    if (players.empty() || (players[0] != "0" && players[0] != "1")) faults.push_back("players: " + players[0]);
    const auto bad = query(save, "SELECT count(*) FROM user_status WHERE money < 0 OR gold_wing < 0 OR syakin < 0");
    if (bad != std::vector<std::string>{"0"}) faults.push_back("negative cash, debt or gold wings");
    std::set<std::string> levels;
    for (const auto& l : query(folder + "data.db", "SELECT DISTINCT level FROM work_data")) levels.insert(l);
    for (const auto& l : query(save, "SELECT level FROM user_status"))
        if (!levels.count(l)) faults.push_back("unknown level " + l);
    const auto stock = query(save, "SELECT count(*) FROM user_item WHERE num < 0");
    if (stock != std::vector<std::string>{"0"}) faults.push_back("item stock below 0");
}

// Starts the game again on what a run left until its home screen shows (a first start ever goes through
// the opening story first, the start after that home). The script follows what the save says the game
// will show: consent, nickname, or the returning player's loading.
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
        if (scene == "RoomScene") return true;
        if (scene != "StoryScene") {
            faults.push_back("restart " + std::to_string(attempt) + " stopped on \"" + scene + "\"");
            return false;
        }
    }
    faults.push_back("the home screen was not reached in three starts");
    return false;
}

std::string conservedValue(const std::string& folder, const char* expression) {
    if (!hasTables(folder)) return "";
    const auto rows = query(folder + "app.db", std::string("SELECT ") + expression + " FROM user_status");
    return rows.empty() ? "" : rows[0];
}

void runSql(const std::string& folder, const char* sql) {
    if (!*sql) return;
    const auto rows = query(folder + "app.db", sql);
    if (!rows.empty()) ADD_FAILURE() << sql << ": " << rows[0];
}

void copyFolder(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    if (!from.empty()) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Every N when the session is short enough; a sanitizer build (several times slower) takes every
// fourth (each stage's last write always).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStride = 4;
#else
constexpr int kStride = 1;
#endif

// One case a stage (so that each stays well within a test's time): the session runs once without a kill
// up to the end of that stage, then the stage is cut at each of its writes.
class CrashAtEveryWriteTest : public ::testing::TestWithParam<size_t> {};

TEST_P(CrashAtEveryWriteTest, TheSaveHoldsAndTheGameReachesHomeAfterAKillAtAnyWrite) {
    testing_support::TempDir dir;
    const size_t cutStage = GetParam();

    // The session once without a kill: how many writes each stage makes, and the save after it.
    std::vector<int> writes;
    std::vector<std::string> after;   // the save folder after each stage
    std::vector<std::string> playerBefore, playerAfter;
    std::vector<std::vector<std::string>> conserved;
    const std::string session = dir.file("session/");
    fs::create_directories(session);
    for (size_t i = 0; i <= cutStage; ++i) {
        const Stage& stage = kSession[i];
        runSql(session, stage.prepare);
        playerBefore.push_back(player(session));
        conserved.emplace_back();
        for (const char* e : stage.conserved) conserved.back().push_back(conservedValue(session, e));
        const ProgramRun r = runProgram(session, "stage" + std::to_string(i), stage.script, 0);
        ASSERT_EQ(0, r.exitCode) << stage.name << "\n" << r.err;
        ASSERT_EQ(stage.reaches, lastScene(r.out)) << stage.name << "\n" << r.out;
        ASSERT_GT(r.writes, 0) << stage.name << "\n" << r.err;
        writes.push_back(r.writes);
        after.push_back(dir.file("after" + std::to_string(i) + "/"));
        copyFolder(session, after.back());
        std::vector<std::string> faults;
        checkInvariants(session, faults);
        ASSERT_TRUE(faults.empty()) << stage.name << ": " << faults[0];
        playerAfter.push_back(player(session));
        for (size_t e = 0; e < stage.conserved.size(); ++e)
            ASSERT_EQ(conserved[i][e], conservedValue(session, stage.conserved[e])) << stage.name;
    }
    if (cutStage == 0) {
        EXPECT_EQ("5|15000|50000|1|NULL|NULL", playerAfter[0]);
    }
    if (std::string(kSession[cutStage].name) == "repayment") {
        EXPECT_NE(playerBefore.back(), playerAfter.back()) << "the repayment was made";
    }

    struct Job {
        size_t stage;
        int n;
    };
    std::vector<Job> jobs;
    for (int n = 1; n <= writes[cutStage]; ++n)
        if (n % kStride == 0 || n == 1 || n == writes[cutStage]) jobs.push_back({cutStage, n});

    std::mutex lock;
    std::vector<std::string> failures;
    int killedRuns = 0;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t j = next++; j < jobs.size(); j = next++) {
            const Job job = jobs[j];
            const Stage& stage = kSession[job.stage];
            const std::string tag = "s" + std::to_string(job.stage) + "n" + std::to_string(job.n);
            const std::string folder = dir.file(tag + "/save/");
            copyFolder(job.stage == 0 ? std::string() : after[job.stage - 1], folder);
            runSql(folder, stage.prepare);
            std::vector<std::string> faults;
            const ProgramRun r = runProgram(folder, "../" + tag, stage.script, job.n);
            // A run may write a little less than the counted one (a reply came later): it then ends whole.
            if (!r.killed && r.exitCode != 0) faults.push_back("the cut run ended with " + std::to_string(r.exitCode));
            if (r.killed && r.writes != job.n) faults.push_back("killed after " + std::to_string(r.writes) + " writes");
            checkInvariants(folder, faults);
            // Cut anywhere, the player is as before the stage or as after it, and the settlement kept its sums.
            const std::string before = playerBefore[job.stage], whole = playerAfter[job.stage];
            auto checkPlayer = [&](const char* when) {
                const std::string now = player(folder);
                if (now != before && now != whole)
                    faults.push_back(std::string("a half-made player ") + when + ": \"" + now + "\"");
                for (size_t e = 0; e < stage.conserved.size(); ++e)
                    if (conservedValue(folder, stage.conserved[e]) != conserved[job.stage][e])
                        faults.push_back(std::string(stage.conserved[e]) + " changed " + when);
            };
            checkPlayer("after the kill");
            if (recover(folder, "../" + tag, faults)) {
                checkPlayer("after the restart");
                if (player(folder).empty()) faults.push_back("no player after the restart");
            }
            std::lock_guard<std::mutex> held(lock);
            killedRuns += r.killed ? 1 : 0;
            for (const std::string& f : faults)
                failures.push_back(std::string(stage.name) + ", killed at write " + std::to_string(job.n) + ": " + f);
            if (faults.empty()) fs::remove_all(dir.file(tag));
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::min(6u, std::max(2u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < count; ++t) workers.emplace_back(worker);
    for (std::thread& t : workers) t.join();

    std::string all;
    for (size_t i = 0; i < failures.size() && i < 20; ++i) all += failures[i] + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << jobs.size() << " cuts failed:\n" << all;
    // Nearly every cut run was really cut (the rest wrote less than the counted run).
    EXPECT_GE(killedRuns * 10, static_cast<int>(jobs.size()) * 9) << killedRuns << " of " << jobs.size();
    RecordProperty("cuts", static_cast<int>(jobs.size()));
}

INSTANTIATE_TEST_SUITE_P(Session, CrashAtEveryWriteTest, ::testing::Range<size_t>(0, kSession.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = kSession[info.param].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

} // namespace

#endif // DEBTGAME_SERVER_PROGRAM

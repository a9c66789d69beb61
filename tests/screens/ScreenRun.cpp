// screen_run: runs one screen scenario (Scenario.h) in one frame: prepares the player, runs the
// program in its scripted mode behind the local game server (desktop/server/with-local-server.sh),
// and writes what the gallery shows (the screenshots and result.txt) into
// <out>/<design height>/<area>/<name>/. The exit code is 0 when every step ran and every check passed.
//
//   screen_run --scenario FILE --frame WxH --out DIR [--player DIR | --save-to DIR]
//     --player DIR    the prepared player's save folder, copied for a "player registered" scenario
//     --save-to DIR   keeps the save folder the run leaves (how the prepared player is made)
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FileUtils.h"
#include "Scenario.h"
#include "UserDefault.h"

namespace fs = std::filesystem;

namespace {

// An unreadable file and an empty one both come back as an empty string. main uses that to report
// a scenario it cannot read, and a missing log.txt simply gives no lines to parse.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Makes one shell word for the command line in main. Inside single quotes the shell expands
// nothing, so just the quote itself needs care: it closes the string, adds an escaped quote and
// opens the string again, which turns it's into 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the statements in order and stops at the first failure, leaving that statement and SQLite's
// message in error. No transaction is opened here, so statements before the failing one are not
// undone. An empty list succeeds even when the file does not exist, which lets a new player's
// scenario without SQL pass.
bool runSql(const fs::path& file, const std::vector<std::string>& statements, std::string& error) {
    if (statements.empty()) return true;
    if (!fs::exists(file)) {
        error = "no " + file.filename().string() + " to change (a new player has none before the start)";
        return false;
    }
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
    bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < statements.size(); ++i) {
        char* message = nullptr;
        if (sqlite3_exec(db, statements[i].c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error = statements[i] + ": " + (message ? message : "failed");
            ok = false;
        }
        // On success message is still null, and sqlite3_free accepts null.
        sqlite3_free(message);
    }
    // A failed statement has already set error, so an empty one here means the open failed and the
    // loop was skipped.
    if (!ok && error.empty()) error = "cannot open " + file.string();
    // SQLite can hand out a handle even when the open fails, so the close runs on both paths;
    // closing null does nothing.
    sqlite3_close(db);
    return ok;
}

// Makes an SQL string literal: a quote inside is doubled, so it's becomes 'it''s'.
std::string sqlText(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Packs the local calendar date into one integer, for example 1 March 2015 into 20150301. tm_year
// counts from 1900 and tm_mon from 0, hence the two corrections.
int today() {
    const time_t now = std::time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// Stores each setting with a type chosen from its text: "today" as the date number, "true" and
// "false" as a bool, a whole decimal number as an integer, anything else as a string. The writable
// path is switched to the run's save folder before the store is reloaded, so keep that order.
bool writeSettings(const fs::path& save, const std::vector<std::pair<std::string, std::string>>& settings) {
    if (settings.empty()) return true;
    eng::FileUtils::getInstance()->setWritablePath(save.string() + "/");
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->reload();
    for (const auto& [key, value] : settings) {
        char* end = nullptr;
        // end shows how far the number reached: "12" stops at the terminator and is stored as an
        // integer, while "12x" stops at the x and stays a string.
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value == "today") store->setIntegerForKey(key, today());
        else if (value == "true" || value == "false") store->setBoolForKey(key, value == "true");
        else if (*end == '\0') store->setIntegerForKey(key, static_cast<int>(n));
        else store->setStringForKey(key, value);
    }
    return store->flush();
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    // Reads the arguments as flag and value pairs; a last flag without a value is dropped, and a
    // repeated flag keeps its last value. Looking up an absent flag below gives an empty string.
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    const std::string scenarioFile = args["--scenario"], frame = args["--frame"], outRoot = args["--out"];
    int width = 0, height = 0;
    if (scenarioFile.empty() || outRoot.empty() || std::sscanf(frame.c_str(), "%dx%d", &width, &height) != 2 ||
        width <= 0 || height <= 0) {
        std::cerr << "usage: screen_run --scenario FILE --frame WxH --out DIR [--player DIR | --save-to DIR]\n";
        return 2;
    }
    // The frame's height picks the design height: 1136 gives 568, while 960 and anything lower
    // give 480.
    const int designHeight = height > 960 ? 568 : 480;
    const fs::path source(scenarioFile);
    // The scenario's place names its output: shop/buy.txt gives the area "shop" and the name
    // "buy".
    const std::string area = source.parent_path().filename().string(), name = source.stem().string();
    screens::Scenario scenario;
    std::vector<std::string> errors;
    const std::string text = readFile(source);
    // Exit code 2 stands for bad arguments or an unusable scenario; 1 is kept for a failed
    // preparation or run.
    if (text.empty() || !screens::parseScenario(text, designHeight, scenario, errors)) {
        if (text.empty()) errors.push_back("cannot read the scenario");
        for (const std::string& e : errors) std::cerr << scenarioFile << ": " << e << "\n";
        return 2;
    }

    const fs::path out = fs::path(outRoot) / std::to_string(designHeight) / area / name;
    const fs::path save = out / "save";
    std::error_code ec;
    // Clears the last run's output, so that old screenshots or an old log cannot pass for this
    // run's.
    fs::remove_all(out, ec);
    fs::create_directories(save, ec);
    if (!scenario.newPlayer) {
        const fs::path player = args["--player"];
        if (player.empty() || !fs::exists(player / "app.db")) {
            std::cerr << scenarioFile << ": no prepared player at " << player
                      << " (the test screens/player makes it)\n";
            return 1;
        }
        // The scenario changes and plays this copy, so the prepared player stays as it was for
        // other scenarios.
        fs::copy(player, save, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::cerr << scenarioFile << ": cannot copy the prepared player: " << ec.message() << "\n";
            return 1;
        }
    }
    // The flags follow the scenario's own statements, so a flag wins over an earlier change of the
    // same key. Deleting before inserting leaves one row per key.
    std::vector<std::string> saveSql = scenario.saveSql;
    for (const auto& [key, value] : scenario.flags) {
        saveSql.push_back("DELETE FROM user_default_int WHERE keyname=" + sqlText(key));
        saveSql.push_back("INSERT INTO user_default_int (keyname, keyvalue) VALUES(" + sqlText(key) + ", " +
                          std::to_string(value) + ")");
    }
    std::string error;
    // The chain stops at the first failure. writeSettings gives no text of its own, so an empty
    // error below is reported as "settings".
    if (!runSql(save / "app.db", saveSql, error) || !runSql(save / "server.db", scenario.serverSql, error) ||
        !writeSettings(save, scenario.settings)) {
        std::cerr << scenarioFile << ": the player cannot be prepared: " << (error.empty() ? "settings" : error) << "\n";
        return 1;
    }
    writeFile(out / "script.txt", scenario.script);

    // The program as a person would start it, without a display, a settings file or the machine's servers.
    const std::string command =
        "cd " + quote(out.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u DEBTGAME_GAME_SERVER" +
        " -u DEBTGAME_PROMO_SERVER -u DEBTGAME_PROMO_KEY -u DEBTGAME_SIGNING_KEY APP_WRITABLE_PATH=" +
        quote(save.string()) + " DEBTGAME_CONFIG=" + quote((out / "none.ini").string()) +
        " DEBTGAME_SERVER_BIN=" + quote(DEBTGAME_SERVER_PROGRAM) + " " +
        quote(std::string(DEBTGAME_SOURCE_DIR) + "/desktop/server/with-local-server.sh") + " " +
        quote(DEBTGAME_PROGRAM) + " --headless --frame " + frame + " --script script.txt >dump.txt 2>log.txt </dev/null";
    const int status = std::system(command.c_str());
    // -1 marks a command that could not be started or did not exit normally; a real exit code is 0
    // to 255.
    const int exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    // The run's own reports: "script.txt: line N: ...", a screen check's problems among them.
    std::map<int, std::vector<std::string>> problems;   // by the check's script line
    std::vector<std::string> failures;
    std::istringstream log(readFile(out / "log.txt"));
    std::string line;
    const std::string mark = "script.txt: line ";
    while (std::getline(log, line)) {
        // rfind with position 0 can match just at the start of the line, so this is a prefix test.
        if (line.rfind(mark, 0) != 0) continue;
        const int scriptLine = std::atoi(line.c_str() + mark.size());
        const std::string what = line.substr(line.find(": ", mark.size()) + 2);
        const int sourceLine = scriptLine >= 1 && static_cast<size_t>(scriptLine) <= scenario.sourceOfScriptLine.size()
                                   ? scenario.sourceOfScriptLine[scriptLine - 1]
                                   : 0;
        const std::string where = scenarioFile + ":" + std::to_string(sourceLine) + ": ";
        const std::string checkMark = "screen check: ";
        // Screen check problems wait under their script line for the matching shot below; other
        // reports count as failed steps.
        if (what.rfind(checkMark, 0) == 0) problems[scriptLine].push_back(what.substr(checkMark.size()));
        else failures.push_back(where + what);
    }
    // A failed run that reported nothing still needs an entry, or result.txt would show no reason
    // for it.
    if (exitCode != 0 && failures.empty() && problems.empty())
        failures.push_back(scenarioFile + ": the run ended with exit code " + std::to_string(exitCode) + " (see " +
                           (out / "log.txt").string() + ")");
    // These statements change the save after a successful run, so a folder kept by --save-to
    // contains their effect.
    if (exitCode == 0 && !runSql(save / "app.db", scenario.thenSaveSql, error)) failures.push_back(error);

    std::ostringstream result;
    result << "scenario\t" << area << "/" << name << "\nframe\t" << designHeight << "\nexit\t" << exitCode << "\n";
    size_t count = 0;
    for (const screens::Shot& shot : scenario.shots) {
        result << "shot\t" << shot.file << "\t" << shot.caption << "\t" << shot.sourceLine << "\n";
        for (const std::string& p : problems[shot.scriptLine]) {
            result << "problem\t" << shot.file << "\t" << p << "\n";
            std::cout << scenarioFile << ":" << shot.sourceLine << ": " << shot.caption << ": " << p << "\n";
            ++count;
        }
    }
    for (const std::string& f : failures) {
        result << "error\t" << f << "\n";
        std::cout << f << "\n";
    }
    writeFile(out / "result.txt", result.str());
    std::cout << area << "/" << name << " (" << designHeight << "): " << scenario.shots.size() << " screen(s) checked, "
              << count << " problem(s), " << failures.size() << " failed step(s); output in " << out.string() << "\n";

    const std::string keep = args["--save-to"];
    // Problems found by screen checks do not prevent keeping the save; a failed step or a nonzero
    // exit code does.
    if (!keep.empty() && exitCode == 0 && failures.empty()) {
        fs::remove_all(keep, ec);
        fs::create_directories(fs::path(keep).parent_path(), ec);
        fs::copy(save, keep, fs::copy_options::recursive, ec);
        if (ec) {
            std::cout << "cannot keep the save in " << keep << ": " << ec.message() << "\n";
            return 1;
        }
    }
    return exitCode == 0 && failures.empty() && count == 0 ? 0 : 1;
}

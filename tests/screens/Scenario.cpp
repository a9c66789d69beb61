/*
 * Turns a scenario's text into the data for a run in one design frame. Set-up lines go into the
 * lists of the Scenario, while other steps are tried with the desktop script parser and then
 * appended to the script. A check also adds a screenshot step and a Shot that describes the
 * picture. The script and sourceOfScriptLine must grow together, one entry for each script line,
 * so that a script line can be traced to its source. A bad line is reported and reading goes on,
 * so one pass collects the faults of the whole text.
 */
#include "Scenario.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Script.h"

namespace screens {

namespace {

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Splits "word rest" at the first blank.
void split(const std::string& line, std::string& word, std::string& rest) {
    const size_t blank = line.find_first_of(" \t");
    word = line.substr(0, blank);
    rest = blank == std::string::npos ? "" : trim(line.substr(blank));
}

// The whole text must be a number: "12x" is refused. out is left alone on failure.
bool integer(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < -2147483647L || value > 2147483647L) return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

// Success means no new errors, so the list may already hold some from elsewhere. out is reset
// first, and after a failure it holds whatever could be read.
bool parseScenario(const std::string& text, int designHeight, Scenario& out, std::vector<std::string>& errors) {
    const size_t errorsBefore = errors.size();
    out = Scenario();
    std::istringstream in(text);
    std::string raw, caption;
    int lineNo = 0;
    const std::string thisFrame = std::to_string(designHeight) + ":";
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw);
        auto fail = [&](const std::string& message) {
            errors.push_back("line " + std::to_string(lineNo) + ": " + message);
        };
        if (line.empty()) continue;
        if (line[0] == '#') {
            // Kept across other steps until a check uses it; a later comment replaces it.
            caption = trim(line.substr(1));
            continue;
        }
        if (line.rfind("568:", 0) == 0 || line.rfind("480:", 0) == 0) {
            // Skipped before any checking, so a fault in such a line shows only when the other
            // frame is parsed.
            if (line.rfind(thisFrame, 0) != 0) continue;   // the other frame's step
            line = trim(line.substr(4));
            if (line.empty()) {
                fail("a frame's step is missing after \"" + thisFrame + "\"");
                continue;
            }
        }
        std::string word, rest;
        split(line, word, rest);
        if (word == "player") {
            if (rest != "new" && rest != "registered") fail("player is \"new\" or \"registered\"");
            out.newPlayer = rest == "new";
        } else if (word == "save" || word == "server" || word == "then-save") {
            if (rest.empty()) {
                fail(word + " needs an SQL statement");
                continue;
            }
            (word == "save" ? out.saveSql : word == "server" ? out.serverSql : out.thenSaveSql).push_back(rest);
        } else if (word == "flag") {
            std::string key, value;
            split(rest, key, value);
            int n = 0;
            if (key.empty() || !integer(value, n)) {
                fail("flag needs a key and an integer");
                continue;
            }
            out.flags.emplace_back(key, n);
        } else if (word == "setting") {
            std::string key, value;
            split(rest, key, value);
            if (key.empty() || value.empty()) {
                fail("setting needs a key and a value");
                continue;
            }
            out.settings.emplace_back(key, value);
        } else {
            // A step of the scripted run, checked here so that its faults name the scenario's line.
            std::vector<desktop::ScriptStep> steps;
            std::vector<std::string> stepErrors;
            if (!desktop::parseScript(line, steps, stepErrors)) {
                // The parser saw a single line, so its own position before ": " is cut off and
                // fail puts the scenario's line number there.
                for (const std::string& e : stepErrors) fail(e.substr(e.find(": ") + 2));
                continue;
            }
            out.script += line + "\n";
            out.sourceOfScriptLine.push_back(lineNo);
            if (word == "check") {
                Shot shot;
                shot.sourceLine = lineNo;
                shot.scriptLine = static_cast<int>(out.sourceOfScriptLine.size());
                char file[32];
                std::snprintf(file, sizeof file, "screen-%02zu.png", out.shots.size() + 1);
                shot.file = file;
                shot.caption = caption.empty() ? "line " + std::to_string(lineNo) : caption;
                out.shots.push_back(shot);
                out.script += "screenshot " + shot.file + "\n";
                out.sourceOfScriptLine.push_back(lineNo);
                // Cleared so that the next check without a comment gets "line N" and not this
                // caption.
                caption.clear();
            }
        }
    }
    return errors.size() == errorsBefore;
}

} // namespace screens

/*
 * Turns script text into a list of steps, one per line, and collects a message for each line it
 * cannot accept. loadScript reads the file and passes its text to parseScript, which trims each
 * line, splits off the command word and checks the arguments in that command's branch. A bad line
 * is reported and dropped while parsing goes on, so one run shows the mistakes of the whole
 * script. Steps from good lines are appended even when the result is false, so callers must look
 * at the result before using them.
 */
#include "Script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SceneDump.h"

namespace desktop {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Splits off the first word; rest is what follows it with the separating blanks removed.
void firstWord(const std::string& line, std::string& word, std::string& rest) {
    size_t i = 0;
    while (i < line.size() && !isSpace(line[i])) ++i;
    word = line.substr(0, i);
    while (i < line.size() && isSpace(line[i])) ++i;
    // Assigned last because words passes the same string as line and rest; writing it earlier
    // would change line while it is still being read.
    rest = line.substr(i);
}

// Expects text without leading blanks, which would give an empty first word. firstWord's rest
// already meets this.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word, rest = text;
    while (!rest.empty()) {
        firstWord(rest, word, rest);
        out.push_back(word);
    }
    return out;
}

bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Each test stops a different input: overflow such as 1e999, text with no number, trailing
    // characters as in 2.6s, and the words inf and nan, which strtod accepts. out is left alone on
    // failure.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// A number, 0 or more, with the unit s, m, h or d, in seconds (at most 10 years).
bool parseDuration(const std::string& text, double& seconds) {
    if (text.size() < 2) return false;
    const char unit = text.back();
    // An unknown unit gives scale 0, which the next test refuses. 1.5h becomes 1.5 * 3600 = 5400
    // seconds.
    const double scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
    double value = 0;
    if (scale == 0 || !parseNumber(text.substr(0, text.size() - 1), value) || value < 0) return false;
    seconds = value * scale;
    // The limit is 316224000 seconds, so 3660d passes and 3661d does not. seconds has been written
    // even when this returns false.
    return seconds <= 10.0 * 366 * 86400;
}

std::string trimRight(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && (isSpace(s[end - 1]) || s[end - 1] == '\r')) --end;
    return s.substr(0, end);
}

} // namespace

bool parseScript(const std::string& text, std::vector<ScriptStep>& steps, std::vector<std::string>& errors) {
    // errors may already hold messages from earlier calls; the result speaks for this call only.
    const size_t errorsBefore = errors.size();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // file.
        ++lineNo;
        std::string line = trimRight(raw);
        size_t start = 0;
        while (start < line.size() && isSpace(line[start])) ++start;
        line = line.substr(start);
        // A # starts a comment only at the beginning of a line, so "type #1" still types #1.
        if (line.empty() || line[0] == '#') continue;

        // Only records the message. Each branch must continue after it, or the half-filled step
        // would reach push_back at the end of the loop.
        auto fail = [&](const std::string& message) {
            errors.push_back("line " + std::to_string(lineNo) + ": " + message);
        };
        std::string command, rest;
        firstWord(line, command, rest);
        const std::vector<std::string> args = words(rest);
        ScriptStep step;
        step.line = lineNo;
        if (command == "wait") {
            step.kind = ScriptStep::Kind::Wait;
            if (args.size() != 1 || !parseNumber(args[0], step.seconds) || step.seconds < 0) {
                fail("wait needs one number of seconds, 0 or more: \"" + line + "\"");
                continue;
            }
        } else if (command == "tap") {
            step.kind = ScriptStep::Kind::Tap;
            double x = 0, y = 0;
            if (args.size() != 2 || !parseNumber(args[0], x) || !parseNumber(args[1], y)) {
                fail("tap needs two numbers, X and Y in design points: \"" + line + "\"");
                continue;
            }
            step.point = eng::Vec2(static_cast<float>(x), static_cast<float>(y));
        } else if (command == "drag") {
            step.kind = ScriptStep::Kind::Drag;
            // One duration plus X Y pairs makes an odd count, and two points make at least five:
            // "drag 0.5 160 400 160 200" gives 0.5 seconds and the points (160, 400) and (160,
            // 200).
            bool ok = args.size() >= 5 && args.size() % 2 == 1 && parseNumber(args[0], step.seconds) &&
                      step.seconds >= 0;
            for (size_t i = 1; ok && i + 1 < args.size(); i += 2) {
                double x = 0, y = 0;
                ok = parseNumber(args[i], x) && parseNumber(args[i + 1], y);
                // A pair that fails to parse is still added here, but ok then ends the loop and
                // the whole step is dropped.
                step.points.emplace_back(static_cast<float>(x), static_cast<float>(y));
            }
            if (!ok) {
                fail("drag needs SECONDS and two or more points X Y: \"" + line + "\"");
                continue;
            }
        } else if (command == "tap-node") {
            step.kind = ScriptStep::Kind::TapNode;
            if (args.size() != 1 || !eng::parseTagPath(args[0], step.tagPath)) {
                fail("tap-node needs one tag path such as 10/3/2: \"" + line + "\"");
                continue;
            }
            step.text = args[0];
        } else if (command == "swipe") {
            step.kind = ScriptStep::Kind::Swipe;
            double x = 0, y = 0;
            // Offsets of 100 design points with y growing upwards, so up is positive.
            static const std::pair<const char*, eng::Vec2> kDirections[] = {
                {"left", eng::Vec2(-100, 0)}, {"right", eng::Vec2(100, 0)}, {"up", eng::Vec2(0, 100)}, {"down", eng::Vec2(0, -100)}};
            bool known = false;
            if (args.size() == 3) {
                for (const auto& [name, by] : kDirections) {
                    if (args[2] == name) {
                        step.by = by;
                        known = true;
                    }
                }
            }
            if (!known || !parseNumber(args[0], x) || !parseNumber(args[1], y)) {
                fail("swipe needs X, Y and left, right, up or down: \"" + line + "\"");
                continue;
            }
            step.point = eng::Vec2(static_cast<float>(x), static_cast<float>(y));
        } else if (command == "type") {
            step.kind = ScriptStep::Kind::Type;
            if (rest.empty()) {
                fail("type needs the text to type");
                continue;
            }
            // Takes rest rather than args, so blanks inside the text are kept as written. Those
            // around it are already gone.
            step.text = rest;
        } else if (command == "back" || command == "dump" || command == "backspace") {
            step.kind = command == "back"   ? ScriptStep::Kind::Back
                        : command == "dump" ? ScriptStep::Kind::Dump
                                            : ScriptStep::Kind::Backspace;
            if (!args.empty()) {
                fail(command + " takes nothing after it: \"" + line + "\"");
                continue;
            }
        } else if (command == "pass") {
            step.kind = ScriptStep::Kind::Pass;
            if (args.size() != 1 || !parseDuration(args[0], step.seconds)) {
                fail("pass needs a time such as 90s, 30m, 2h or 1d: \"" + line + "\"");
                continue;
            }
        } else if (command == "check") {
            step.kind = ScriptStep::Kind::Check;
            // A bare check is valid and leaves overlapAllowed empty.
            if (!rest.empty()) {
                std::string word, texts;
                firstWord(rest, word, texts);
                bool ok = word == "overlap" && !texts.empty();
                size_t start = 0;
                // For "A | B" the first pass finds the bar at 1, takes A and moves start to 4. The
                // second finds none, takes B up to the end at 5 and sets start to 8, which ends
                // the loop. An empty entry between two separators makes the line fail.
                while (ok && start <= texts.size()) {
                    size_t bar = texts.find(" | ", start);
                    if (bar == std::string::npos) bar = texts.size();
                    std::string text = texts.substr(start, bar - start);
                    while (!text.empty() && isSpace(text.back())) text.pop_back();
                    while (!text.empty() && isSpace(text.front())) text.erase(0, 1);
                    ok = !text.empty();
                    step.overlapAllowed.push_back(text);
                    start = bar + 3;
                }
                if (!ok) {
                    fail("check takes nothing, or \"overlap\" and texts separated by \" | \": \"" + line + "\"");
                    continue;
                }
            }
        } else if (command == "screenshot") {
            step.kind = ScriptStep::Kind::Screenshot;
            if (args.size() != 1) {
                fail("screenshot needs one file name (no spaces): \"" + line + "\"");
                continue;
            }
            step.text = args[0];
        } else {
            fail("unknown step \"" + command + "\"");
            continue;
        }
        steps.push_back(step);
    }
    return errors.size() == errorsBefore;
}

bool loadScript(const std::string& path, std::vector<ScriptStep>& steps, std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back("cannot read the script " + path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        errors.push_back("cannot read the script " + path);
        return false;
    }
    // An empty file gives no steps and no errors, and counts as success.
    return parseScript(text.str(), steps, errors);
}

} // namespace desktop

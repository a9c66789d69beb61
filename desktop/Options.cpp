/*
 * Turns the argument list into an Options value in one pass from left to right, so a later size
 * option overrides an earlier one: --small --frame 800x600 gives 800 by 600. The work goes into a
 * local copy, and the caller's options change only when the whole command line is accepted.
 */
#include "Options.h"

#include <cerrno>
#include <cstdlib>

namespace desktop {

namespace {

bool parseSide(const std::string& text, int& out) {
    // strtol alone would accept leading blanks and a sign, so " 640" and "+640" are refused here.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // The range is checked on the long, so the cast to int below cannot lose anything.
    if (errno != 0 || *end != '\0' || v < 1 || v > 8192) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseFrame(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    // 640x960 splits at index 3 into 640 and 960. In 640x960x2 the second part is 960x2, which
    // parseSide refuses. w may already be set when the height fails.
    return parseSide(text.substr(0, x), w) && parseSide(text.substr(x + 1), h);
}

} // namespace

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    Options parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--small") {
            parsed.frameWidth = 640;
            parsed.frameHeight = 960;
        } else if (a == "--frame") {
            if (i + 1 >= args.size() || !parseFrame(args[i + 1], parsed.frameWidth, parsed.frameHeight)) {
                error = "--frame needs a size such as 640x960 (each side 1 to 8192)";
                return false;
            }
            ++i;
        } else if (a == "--headless") {
            parsed.headless = true;
        } else if (a == "--script") {
            // An empty name is refused because an empty scriptFile means that no script was given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--script needs a file";
                return false;
            }
            parsed.scriptFile = args[++i];
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // True when exactly one of headless and a script is given. A request for help skips this test,
    // though not the errors found in the loop.
    if (!parsed.help && parsed.headless != !parsed.scriptFile.empty()) {
        error = parsed.headless ? "--headless needs --script FILE" : "--script runs only with --headless";
        return false;
    }
    options = parsed;
    return true;
}

std::string usage(const std::string& program) {
    return "usage: " + program + " [--small | --frame WxH] [--headless] [--script FILE]\n"
           "  --frame WxH     frame size in pixels (default 640x1136)\n"
           "  --small         the 640x960 frame\n"
           "  --script FILE   run the steps in FILE, then quit (with --headless)\n"
           "  --headless      no display: offscreen drawing, fixed 1/60 s frames (needs --script)\n";
}

} // namespace desktop

#pragma once
// The program's command line:
//   --frame WxH        the frame in pixels (default 640x1136)
//   --small            the same as --frame 640x960
//   --headless         no window: draws offscreen in fixed frames of 1/60 s (needs --script)
//   --script FILE      runs the steps in FILE (see Script.h), then quits (only with --headless)
//   --help             prints the usage
#include <string>
#include <vector>

namespace desktop {

struct Options {
    int frameWidth = 640;
    int frameHeight = 1136;
    bool headless = false;
    std::string scriptFile;
    bool help = false;
};

// False with the reason in error for an unknown option, a missing value, a malformed or out-of-range
// frame size (each side 1..8192), or --headless without --script (and the other way round).
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
std::string usage(const std::string& program);

} // namespace desktop

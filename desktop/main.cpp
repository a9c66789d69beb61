// The program a person runs: the game in a window, or a scripted run without a display.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "DesktopJava.h"
#include "DesktopPush.h"
#include "Director.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "Launch.h"
#include "Log.h"
#include "Options.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "SdlWindow.h"
#include "SoftwareRenderer.h"

namespace {

int runHeadless(const desktop::Options& options) {
    std::vector<desktop::ScriptStep> steps;
    std::vector<std::string> errors;
    if (!desktop::loadScript(options.scriptFile, steps, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", options.scriptFile.c_str(), e.c_str());
        return 2;
    }
    eng::SoftwareRenderer renderer;
    desktop::ScriptRunner runner(renderer, std::cout);
    // The local game server's wrapper shares a clock file, so that "pass" moves the server's time too.
    if (const char* shared = std::getenv("DEBTGAME_SCRIPT_CLOCK"); shared && *shared) runner.shareClock(shared);
    if (!desktop::launchGame()) return 1;
    std::string error;
    if (!runner.run(steps, error)) {
        // One line a problem, each with the script's name.
        size_t start = 0;
        while (start < error.size()) {
            size_t end = error.find('\n', start);
            if (end == std::string::npos) end = error.size();
            std::fprintf(stderr, "%s: %s\n", options.scriptFile.c_str(), error.substr(start, end - start).c_str());
            start = end + 1;
        }
        return 1;
    }
    eng::log("script: %zu step(s) done in %llu frame(s)", steps.size(),
             static_cast<unsigned long long>(runner.frames()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    desktop::Options options;
    std::string error;
    const std::string program = argc > 0 ? argv[0] : "debtgame";
    if (!desktop::parseOptions(args, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), desktop::usage(program).c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", desktop::usage(program).c_str());
        return 0;
    }

    auto* files = eng::FileUtils::getInstance();
    eng::log("debtgame %s%s", DEBTGAME_VERSION, options.headless ? " (headless)" : "");
    eng::log("resources: %s", files->getResourceRoot().c_str());
    eng::log("save data: %s", files->getWritablePath().c_str());

    platform::AppConfig::loadCurrent();
    platform::DesktopJava java;
    platform::DesktopPush push;
    platform::installDesktopPlatform(java, push);
    eng::Director::getInstance()->setFrameSize(static_cast<float>(options.frameWidth),
                                               static_cast<float>(options.frameHeight));

    const int code = options.headless ? runHeadless(options) : desktop::runWindow(options, java);

    // Replies still on their way are dropped; the network thread ends before the stand-ins go.
    eng::HttpClient::destroyInstance();
    platform::uninstallDesktopPlatform();
    return code;
}

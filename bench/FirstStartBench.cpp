// A scripted first start of the program itself (consent, nickname, registration, loading, title, the
// opening story) behind the local game server, against the game time it covers. Target: at least 50 times
// faster than the game time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TempDir.h"

namespace {

// Without screenshots a headless run draws nothing; with them, three frames are drawn and written as PNG.
const char* const kFirstStart =
    "wait 2.6\n"
    "tap 160 204\n"
    "wait 0.6\n"
    "tap-node -1/4/9\n"
    "type 阿明\n"
    "tap 160 244\n"
    "wait 4.1\n"
    "tap 160 284\n"
    "wait 1\n";
const char* const kFirstStartWithScreenshots =
    "wait 2.6\n"
    "screenshot consent.png\n"
    "tap 160 204\n"
    "wait 0.6\n"
    "tap-node -1/4/9\n"
    "type 阿明\n"
    "tap 160 244\n"
    "wait 4.1\n"
    "screenshot title.png\n"
    "tap 160 284\n"
    "wait 1\n"
    "screenshot story.png\n";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The frame count of the program's closing line "script: N step(s) done in F frame(s)"; 0 when absent.
long long framesOf(const std::string& log) {
    const std::string mark = "done in ";
    const size_t at = log.rfind(mark);
    return at == std::string::npos ? 0 : std::atoll(log.c_str() + at + mark.size());
}

void runFirstStart(benchmark::State& state, const char* script) {
    double wallSeconds = 0, gameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TempDir dir;
        {
            std::ofstream f(dir.file("first.txt"), std::ios::binary);
            f << script;
        }
        const std::string command =
            "cd '" + dir.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u DEBTGAME_GAME_SERVER" +
            " -u DEBTGAME_PROMO_SERVER -u DEBTGAME_PROMO_KEY APP_WRITABLE_PATH='" + dir.file("save") +
            "' DEBTGAME_CONFIG='" + dir.file("none.ini") + "' DEBTGAME_SERVER_BIN='" + DEBTGAME_SERVER_PROGRAM + "' '" +
            DEBTGAME_SOURCE_DIR + "/desktop/server/with-local-server.sh' '" + DEBTGAME_PROGRAM +
            "' --headless --script first.txt >first.out 2>first.err </dev/null";
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const long long frames = framesOf(readFile(dir.file("first.err")));
        if (status != 0 || frames <= 0) {
            state.SkipWithError("the scripted first start failed");
            state.ResumeTiming();
            break;
        }
        wallSeconds += wall;
        gameSeconds += static_cast<double>(frames) / 60.0;
        state.ResumeTiming();
    }
    state.counters["game_seconds"] = state.iterations() ? gameSeconds / static_cast<double>(state.iterations()) : 0;
    state.counters["times_faster"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["target_times_faster"] = 50;
}

} // namespace

void BM_ScriptedFirstStart(benchmark::State& state) { runFirstStart(state, kFirstStart); }
void BM_ScriptedFirstStartWithScreenshots(benchmark::State& state) { runFirstStart(state, kFirstStartWithScreenshots); }

BENCHMARK(BM_ScriptedFirstStart)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScriptedFirstStartWithScreenshots)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

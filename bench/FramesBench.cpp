// Frames on a 640 x 1136 device: the consent popup over the loading screen, the home screen with its
// bars and the slot machine mid-spin (the busiest screen), drawn by the software renderer (and, for comparison, by its general loop alone); and a frame of
// the home screen's game logic as a headless run steps it (no drawing).
// Targets: a drawn frame of the busiest screen under 4 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AudioRecording.h"
#include "Director.h"
#include "Harness.h"
#include "Recording.h"
#include "Scene.h"
#include "SoftwareRenderer.h"
#include "SpriteFrameCache.h"
#include "core/Util.h"
#include "UserDefault.h"
#include "casino/SlotPlayScene.h"
#include "core/UtilKeys.h"
#include "home/RoomScene.h"
#include "start/LoadingScene.h"
#include "start/ScreenFactories.h"

namespace {

constexpr double kTargetMs = 4.0;

// A device with the recording platform and silent sound, the game's shared sheets and its screen table
// (the home screen's and the slot machine's item bars come from it).
struct Device {
    testing_support::Harness harness{640, 1136};
    platform::ScopedRecordingPlatform platform;
    eng::ScopedAudioRecorder audio;

    Device() { ScreenFactories::install(); }

    void loadSheets() {
        for (const char* sheet : {"parts1.plist", "parts2.plist", "parts3.plist", "parts4.plist", "parts5.plist",
                                  "parts6.plist", "oyaji1.plist", "items1.plist", "visitor1.plist", "ending1.plist",
                                  "slot1.plist"})
            eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    }
    // A player of level 5 with the packaged master data.
    void makePlayer() {
        std::filesystem::copy_file(std::string(DEBTGAME_RESOURCES_DIR) + "/data.db", harness.writablePath() + "/data.db",
                                   std::filesystem::copy_options::overwrite_existing);
        Util::create_user_tables();
        Util::initUserStatus(7, "device-1", "阿明");
        Util::setLevel(5);
        Util::setMoney(15000);
    }
};

// The consent popup shows two seconds after a new player's loading screen opens.
void openConsent(Device& device) {
    Util::create_user_tables();
    device.harness.run(LoadingScene::createScene());
    device.harness.advance(2.2);
}

void openHome(Device& device) {
    device.loadSheets();
    device.makePlayer();
    device.harness.run(RoomScene::createScene());
    device.harness.advance(1.0);
}

// The busiest screen: the 20000 slot machine with its lights, reels, bars and buttons, mid-spin.
void openSlotMachine(Device& device) {
    device.loadSheets();
    device.makePlayer();
    Util::setMoney(1000000);
    eng::UserDefault::getInstance()->setIntegerForKey(keys::kSlotNo, 20000);
    device.harness.run(SlotPlayScene::createScene());
    device.harness.advance(1.0);
    if (auto* slot = dynamic_cast<SlotPlayScene*>(device.harness.scene()->getChildren().empty()
                                                      ? nullptr
                                                      : device.harness.scene()->getChildren()[0]))
        slot->onSpinButton();
    device.harness.advance(0.3);
}

void drawFrames(benchmark::State& state, void (*open)(Device&), bool fastPaths) {
    Device device;
    open(device);
    eng::SoftwareRenderer renderer;
    renderer.setFastPaths(fastPaths);
    eng::Director* director = eng::Director::getInstance();
    director->drawFrame(renderer);   // texture copies made once, as in a running game
    for (auto _ : state) {
        director->drawFrame(renderer);
        benchmark::DoNotOptimize(renderer.getPixel(320, 568));
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["target_ms"] = kTargetMs;
}

void BM_ConsentPopupDrawn(benchmark::State& state) { drawFrames(state, openConsent, true); }
void BM_ConsentPopupDrawnByTheGeneralLoop(benchmark::State& state) { drawFrames(state, openConsent, false); }
void BM_HomeScreenDrawn(benchmark::State& state) { drawFrames(state, openHome, true); }
void BM_HomeScreenDrawnByTheGeneralLoop(benchmark::State& state) { drawFrames(state, openHome, false); }
void BM_SlotMachineDrawn(benchmark::State& state) { drawFrames(state, openSlotMachine, true); }
void BM_SlotMachineDrawnByTheGeneralLoop(benchmark::State& state) { drawFrames(state, openSlotMachine, false); }

// One frame of game logic on the home screen, as a headless run steps it: nothing is drawn.
void BM_HomeScreenLogicFrame(benchmark::State& state) {
    Device device;
    openHome(device);
    eng::Director* director = eng::Director::getInstance();
    for (auto _ : state) director->mainLoop(testing_support::kFrameSeconds);
    state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ConsentPopupDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsentPopupDrawnByTheGeneralLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScreenDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScreenDrawnByTheGeneralLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlotMachineDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlotMachineDrawnByTheGeneralLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScreenLogicFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

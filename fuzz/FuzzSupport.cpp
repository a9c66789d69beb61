/*
 * Sets the game up once per process and feeds a handler one made-up server reply per input.
 * withReply() does the setup itself, calls the handler, then runs the work it queued and drains
 * the autorelease pool, so that this work belongs to the input that caused it.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "AppConfig.h"
#include "Director.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "HttpResponse.h"
#include "Ref.h"
#include "MainThread.h"
#include "UserDefault.h"
#include "core/Util.h"

namespace fuzz {

void setUpGame() {
    static bool done = false;
    if (done) return;
    done = true;
    // A memory-backed folder when there is one: the handlers write the save and the settings.
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // The process id keeps fuzzers running side by side out of each other's files.
    std::string folder = std::string(base) + "/debtgame-fuzz-" + std::to_string(::getpid()) + "/";
    eng::FileUtils::getInstance()->setWritablePath(folder);
    eng::UserDefault::getInstance()->reload();
    platform::AppConfig config;
    config.set("DEBTGAME_GAME_SERVER", "http://127.0.0.1:9");
    config.set("DEBTGAME_PROMO_SERVER", "http://127.0.0.1:9");
    platform::AppConfig::setCurrent(config);
    eng::Director::getInstance()->setFrameSize(640, 1136);
    Util::init_db();
    // Requests the handlers sent are dropped at exit, not reported as leaks.
    std::atexit([] { eng::HttpClient::destroyInstance(); });
}

void withReply(const uint8_t* data, size_t size, const std::function<void(eng::HttpResponse*)>& handle) {
    setUpGame();
    auto* response = new eng::HttpResponse(nullptr);
    response->setSucceed(true);
    response->setResponseCode(200);
    response->setResponseData(std::string(reinterpret_cast<const char*>(data), size));
    handle(response);
    // Gives up the reference held since new, before the queued work runs; work that still needs
    // the response must hold its own reference.
    response->release();
    runMainThread();
}

void runMainThread() {
    eng::mainthread::runPending();
    eng::AutoreleasePool::drainCurrent();
}

} // namespace fuzz

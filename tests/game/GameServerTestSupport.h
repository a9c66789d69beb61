#pragma once
// A save database plus a loopback game server and cross-promotion server (one server serves both)
// that the settings point at, and recording platform services. Replies go through the engine's
// HTTP client; pump() runs them on this thread.
#include <string>

#include "AppConfig.h"
#include "GameTestSupport.h"
#include "HttpClient.h"
#include "HttpPump.h"
#include "LoopbackServer.h"
#include "MainThread.h"
#include "Recording.h"

namespace game_test {

class ServerTest : public SaveDbTest {
protected:
    void SetUp() override {
        SaveDbTest::SetUp();
        ASSERT_TRUE(server.ok());
        platform::AppConfig config;
        config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
        config.set("DEBTGAME_PROMO_SERVER", server.baseUrl() + "/promo");
        config.set("DEBTGAME_PROMO_KEY", "12345678abc");
        platform::AppConfig::setCurrent(config);
        ASSERT_EQ(Util::getKyabaRepliesDue(), 0) << "a refresh of an earlier test is still running";
    }
    void TearDown() override {
        EXPECT_TRUE(testing_support::pumpHttp());
        eng::HttpClient::destroyInstance();
        eng::mainthread::runPending();
        platform::AppConfig::setCurrent(platform::AppConfig());
        SaveDbTest::TearDown();
    }

    void pump() { ASSERT_TRUE(testing_support::pumpHttp()); }
    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path ? 1 : 0;
        return n;
    }

    testing_support::LoopbackServer server;
    platform::ScopedRecordingPlatform rec;
};

} // namespace game_test

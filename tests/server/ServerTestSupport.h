#pragma once
// A game server on a loopback port with its file in a fresh folder, and a plain HTTP client for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Clock.h"
#include "GameServer.h"
#include "TempDir.h"

namespace server_test {

struct HttpResult {
    int status = 0;   // 0: no answer
    std::string body;
};

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts (again) on the file in the temp folder, with these options over the defaults.
    bool startServer(gameserver::ServerOptions options = {});
    void stopServer();

    HttpResult post(const std::string& path, const std::string& body);
    HttpResult get(const std::string& path);
    // Registers players "device-1" .. "device-N" (named "p1" ...), so numbers 1 to N exist; false when
    // one is not answered with its number.
    bool registerPlayers(int count);

    // Sets the wall clock (UTC seconds) and the time zone for the case; both restored afterwards.
    void setClock(int64_t unixSeconds, const std::string& zone = "UTC");

    std::string dbPath() const { return dir.file("server.db"); }

    testing_support::TempDir dir;
    std::unique_ptr<gameserver::GameServer> server;
    eng::ManualClock clock;

private:
    bool _clockSet = false;
};

// The promotion key the fixture's server accepts unless a case sets another.
extern const char* const kPromoKey;

// The lowercase hex SHA-256 of the text, as the game signs its requests.
std::string sha256Hex(const std::string& text);

} // namespace server_test

/*
 * Starts a game server for each case and speaks to it over 127.0.0.1. startServer must have run
 * before post or get, since both read the port from the current server object, and each request
 * opens a client of its own. The database path stays the same throughout a case, so a restart
 * carries on with the file of the previous server.
 */
#include "ServerTestSupport.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <cstdio>

namespace server_test {

const char* const kPromoKey = "20151231zzq";

void ServerFixture::SetUp() {}

void ServerFixture::TearDown() {
    // The server goes before the clock is put back, so it does not run on into the restored time.
    stopServer();
    if (_clockSet) {
        // The engine was given the address of a fixture member, which must be withdrawn before the
        // fixture is destroyed.
        eng::clock::setWallClock(nullptr);
        eng::clock::setTimeZone("");
    }
}

bool ServerFixture::startServer(gameserver::ServerOptions options) {
    // Releases the old server first, so that two never share the database file.
    stopServer();
    options.dbPath = dbPath();
    if (options.promoKey.empty()) options.promoKey = kPromoKey;
    server = std::make_unique<gameserver::GameServer>(options);
    std::string error;
    bool ok = server->start(&error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

void ServerFixture::stopServer() { server.reset(); }

namespace {
HttpResult toResult(const httplib::Result& r) {
    HttpResult out;
    // Without a response the defaults stay: status 0 and an empty body.
    if (r) {
        out.status = r->status;
        out.body = r->body;
    }
    return out;
}
} // namespace

HttpResult ServerFixture::post(const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", server->port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return toResult(client.Post(path.c_str(), body, "application/x-www-form-urlencoded"));
}

HttpResult ServerFixture::get(const std::string& path) {
    httplib::Client client("127.0.0.1", server->port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return toResult(client.Get(path.c_str()));
}

bool ServerFixture::registerPlayers(int count) {
    for (int n = 1; n <= count; ++n) {
        const HttpResult r = post("/api/create_user.php", "uuid=device-" + std::to_string(n) + "&name=p" +
                                                              std::to_string(n) + "&o=Android");
        // The reply must be exactly the loop number, so numbering has to begin at 1.
        if (r.status != 200 || r.body != std::to_string(n)) return false;
    }
    return true;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    std::string out;
    char byte[3];
    for (unsigned int i = 0; i < size; ++i) {
        // Two digits keep leading zeros: the value 10 becomes "0a".
        std::snprintf(byte, sizeof(byte), "%02x", digest[i]);
        out += byte;
    }
    return out;
}

void ServerFixture::setClock(int64_t unixSeconds, const std::string& zone) {
    clock.setSeconds(unixSeconds);
    eng::clock::setWallClock(&clock);
    eng::clock::setTimeZone(zone);
    _clockSet = true;
}

} // namespace server_test

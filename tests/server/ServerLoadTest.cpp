// The local game server under load and bad input, over loopback only: many clients at once, malformed,
// oversized and slow requests. It keeps answering the others, refuses the bad ones with a clear status
// and stores nothing for them. Every loop is bounded in count, every wait in time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

namespace {

using server_test::ServerFixture;

// A connection to the server; every receive gives up after `seconds`.
class RawClient {
public:
    RawClient(int port, double seconds) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{static_cast<time_t>(seconds), static_cast<suseconds_t>((seconds - static_cast<int>(seconds)) * 1e6)};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    bool send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    void endSending() { ::shutdown(fd, SHUT_WR); }
    // Everything until the server closes or the time runs out; closed tells which.
    std::string receiveAll(bool* closed = nullptr) {
        std::string in;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                in.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (closed) *closed = n == 0 || errno == ECONNRESET;
            return in;
        }
    }
    int fd = -1;
    bool connected = false;
};

// The status of an HTTP reply's first line, 0 when there is none.
int statusOf(const std::string& reply) {
    if (reply.compare(0, 9, "HTTP/1.1 ") != 0 && reply.compare(0, 9, "HTTP/1.0 ") != 0) return 0;
    return std::atoi(reply.c_str() + 9);
}

std::string postRequest(const std::string& path, const std::string& body, const std::string& extraHeaders = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + extraHeaders + "\r\n" + body;
}

// A POST whose body comes in these chunks.
std::string chunkedPost(const std::string& path, const std::vector<std::string>& chunks) {
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[32];
    for (const std::string& chunk : chunks) {
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        request += size + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
}

// `count` header lines of about `length` bytes each.
std::string headerLines(int count, size_t length) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "X-Pad-" + std::to_string(i) + ": " + std::string(length, 'v') + "\r\n";
    return lines;
}

class ServerLoadTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // A short read time-out for the tests of stalled clients; the load test runs with the default one,
        // so a busy machine's late request is not taken for a stalled client.
        gameserver::ServerOptions options;
        options.requestTimeoutMs = isLoadTest() ? gameserver::ServerOptions().requestTimeoutMs : 300;
        ASSERT_TRUE(startServer(options));
    }
    static bool isLoadTest() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return info && std::string(info->name()).rfind("ManyClients", 0) == 0;
    }
    int users() {
        sqlite3* db = nullptr;
        int n = -1;
        if (sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM users", -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return n;
    }
    // A time query answered with this status; the server may take a moment to see a connection go.
    void expectAnsweredSoon(int status) {
        int got = 0;
        for (int i = 0; i < 100 && got != status; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            got = get("/api/gettime.php").status;
        }
        EXPECT_EQ(status, got);
    }
    // A request the server must answer at once.
    void expectAnswering() {
        const server_test::HttpResult r = get("/api/gettime.php");
        EXPECT_EQ(200, r.status);
    }
};

TEST_F(ServerLoadTest, ManyClientsAtOnceAreAllAnsweredAndEachPlayerIsStoredOnce) {
    constexpr int kClients = 64;
    constexpr int kRounds = 5;
    std::atomic<int> answered{0}, retried{0};
    std::vector<std::string> unos(kClients);
    std::vector<std::thread> clients;
    // A connection the kernel could not queue would fail before any reply; such a request is sent again,
    // at most twice, and the retries are counted: with the system's full listen backlog there are none.
    auto withRetry = [&retried](const std::function<server_test::HttpResult()>& send) {
        server_test::HttpResult r = send();
        for (int i = 0; i < 2 && r.status == 0; ++i) {
            ++retried;
            r = send();
        }
        return r;
    };
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int round = 0; round < kRounds; ++round) {
                // Each client registers again every round (a reinstall): always the same number.
                const server_test::HttpResult r = withRetry([&] {
                    return post("/api/create_user.php",
                                "uuid=device-" + std::to_string(c) + "&name=p" + std::to_string(round) + "&o=Android");
                });
                if (r.status != 200 || r.body.empty() || (round > 0 && r.body != unos[c])) return;
                unos[c] = r.body;
                if (withRetry([&] { return get("/api/gettime.php"); }).status != 200) return;
                ++answered;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(kClients * kRounds, answered.load());
    EXPECT_EQ(retried.load(), 0) << "connections failed";
    EXPECT_EQ(kClients, users());
    std::vector<std::string> distinct(unos);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(distinct.end(), std::unique(distinct.begin(), distinct.end()));
}

TEST_F(ServerLoadTest, BadRequestsAreRefusedWithAClearStatusAndStoreNothing) {
    const std::string registration = "uuid=device-1&name=a&o=Android";
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    } cases[] = {
        {"not HTTP", std::string("\x16\x03\x01\x02\x00junk\r\n\r\n", 14), 400},
        {"a body over the limit", postRequest("/api/create_user.php", registration + std::string(17 * 1024, 'x')), 413},
        {"a length over the limit, no body",
         "POST /api/create_user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 100000000\r\n\r\n", 413},
        // A negative length reads as one beyond any limit.
        {"a negative length", "POST /api/create_user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: -5\r\n\r\n" +
                                  registration, 413},
        // A registration the server would take, but for its size.
        {"a chunked body over the limit", chunkedPost("/api/create_user.php", {registration + "&pad=" + std::string(40000, 'a')}),
         413},
        {"chunks over the limit together",
         chunkedPost("/api/create_user.php", {registration + "&pad=", std::string(9000, 'a'), std::string(9000, 'a')}), 413},
        {"a header line too long", "GET /api/gettime.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX: " +
                                       std::string(20000, 'h') + "\r\n\r\n", 400},
        {"headers too large together", "GET /api/gettime.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                           headerLines(40, 1000) + "\r\n", 400},
        {"too many header lines", "GET /api/gettime.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                      headerLines(150, 4) + "\r\n", 431},
        {"a malformed form", postRequest("/api/create_user.php", "uuid=%zz&name=a"), 400},
        {"a NUL in the form", postRequest("/api/create_user.php", "uuid=a%00b&name=a"), 400},
        {"a field too long", postRequest("/api/create_user.php", "uuid=" + std::string(4000, 'u') + "&name=a"), 400},
        {"an unknown path", postRequest("/api/nothing.php", registration), 404},
        {"the wrong method", "GET /api/create_user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 405},
        {"an unknown method", "BREW /api/gettime.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server->port(), 5);
        ASSERT_TRUE(client.connected);
        client.send(c.bytes);
        const std::string reply = client.receiveAll();
        EXPECT_EQ(c.status, statusOf(reply)) << reply.substr(0, 200);
        expectAnswering();
    }
    // A body cut short (the client stops sending mid-way) is refused, never handled.
    {
        RawClient client(server->port(), 5);
        const std::string whole = postRequest("/api/create_user.php", registration);
        client.send(whole.substr(0, whole.size() - 5));
        client.endSending();
        EXPECT_EQ(400, statusOf(client.receiveAll()));
    }
    expectAnswering();
    EXPECT_EQ(0, users());
}

TEST_F(ServerLoadTest, SlowClientsAreCutOffAndTheOthersAreStillAnswered) {
    // More stalled clients than the server has workers: half a request each, then nothing.
    constexpr int kSlow = 24;
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<RawClient>(server->port(), 5));
        ASSERT_TRUE(slow.back()->connected);
        slow.back()->send(i % 2 ? "POST /api/create_user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 40\r\n\r\nuuid="
                                : "GET /api/getti");
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) expectAnswering();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(3));
    // Each stalled client is cut off by the server (its read time-out), not left open.
    for (auto& client : slow) {
        bool closed = false;
        const std::string reply = client->receiveAll(&closed);
        EXPECT_TRUE(closed || statusOf(reply) == 408 || statusOf(reply) == 400) << reply;
    }
    EXPECT_EQ(0, users());
    expectAnswering();
}

} // namespace

namespace {

TEST_F(ServerLoadTest, AChunkedBodyWithinTheLimitIsTaken) {
    RawClient client(server->port(), 5);
    ASSERT_TRUE(client.connected);
    client.send(chunkedPost("/api/create_user.php", {"uuid=device-1&name=", "a&o=Android&pad=" + std::string(8000, 'a')}));
    const std::string reply = client.receiveAll();
    EXPECT_EQ(200, statusOf(reply)) << reply.substr(0, 200);
    EXPECT_EQ(1, users());
}

// Sends the head, then `piece` over and over, up to `most` bytes; the bytes sent before the server
// stopped taking them (it refused the request and closed the connection).
size_t sendEndlessly(int port, const std::string& head, const std::string& piece, size_t most) {
    RawClient client(port, 5);
    if (!client.connected || !client.send(head)) return 0;
    size_t sent = head.size();
    while (sent < most && client.send(piece)) sent += piece.size();
    return sent;
}

TEST_F(ServerLoadTest, EndlessHeadsAndBodiesAreCutOffEarly) {
    constexpr size_t kMost = 64 * 1024 * 1024;
    struct Case {
        const char* name;
        std::string head;
        std::string piece;
    } cases[] = {
        {"header lines without end", "GET /api/gettime.php HTTP/1.1\r\nHost: 127.0.0.1\r\n", headerLines(64, 1000)},
        {"a request line without end", "GET /api/gettime.php?", std::string(64 * 1024, 'q')},
        {"chunks without end",
         "POST /api/create_user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + std::string(0x10000, 'a') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(sendEndlessly(server->port(), c.head, c.piece, kMost), kMost) << "the server took it all";
        expectAnswering();
    }
    EXPECT_EQ(0, users());
}

TEST_F(ServerLoadTest, ManyClientsReportingStakesAtOnceAllCount) {
    // Signed stake reports on two machines from 64 registered players at once, with jackpots won on a
    // third machine and pool and winner queries in between: every report is counted exactly.
    const std::string key = "0123456789abcdef";
    gameserver::ServerOptions options;
    options.signingKey = key;
    ASSERT_TRUE(startServer(options));
    constexpr int kClients = 64;
    constexpr int kReports = 20;
    ASSERT_TRUE(registerPlayers(kClients));
    auto report = [&key](int uno, int sno) {
        const int m = 5 * sno;
        const std::string numbers = std::to_string(uno) + std::to_string(sno) + std::to_string(m);
        return "uno=" + std::to_string(uno) + "&sno=" + std::to_string(sno) + "&m=" + std::to_string(m) +
               "&sid=" + server_test::sha256Hex(key + numbers);
    };
    std::atomic<int> refused{0};
    std::vector<std::thread> clients;
    for (int uno = 1; uno <= kClients; ++uno) {
        clients.emplace_back([&, uno] {
            const std::string on500 = report(uno, 500), on5000 = report(uno, 5000);
            const std::string jackpot = "uno=" + std::to_string(uno) + "&sno=50&sid=" +
                                        server_test::sha256Hex(key + std::to_string(uno) + "50");
            for (int i = 0; i < kReports; ++i) {
                if (post("/api/slot_money_upload.php", on500).body != "1") ++refused;
                if (post("/api/slot_money_upload.php", i % 2 ? on5000 : report(uno, 50)).body != "1") ++refused;
                if (i % 5 == 0 && post("/api/jackpot_check.php", jackpot).body != "1") ++refused;
                if (i % 4 == 0 && post("/api/getJackpot.php", "uno=1&sno=500").status != 200) ++refused;
                if (i % 4 == 2 && post("/api/getJackpotUser.php", "uno=1&sno=50").status != 200) ++refused;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(post("/api/getJackpot.php", "uno=1&sno=500").body, std::to_string(50000 + kClients * kReports * 2500));
    EXPECT_EQ(post("/api/getJackpot.php", "uno=1&sno=5000").body,
              std::to_string(500000 + kClients * (kReports / 2) * 25000));
    const std::string winner = post("/api/getJackpotUser.php", "uno=1&sno=50").body;
    EXPECT_EQ(winner.rfind("p", 0), 0u) << winner;
}

// A client that sends one byte of an endless request head every interval.
class Trickler {
public:
    explicit Trickler(int port) : client(port, 5) {
        ok = client.connected && client.send("GET /api/gettime.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    bool trickle() { return ok && client.send("a"); }
    // Whether the server closed the connection or answered on it.
    bool cutOff() {
        char byte;
        const ssize_t n = ::recv(client.fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    RawClient client;
    bool ok = false;
};

TEST_F(ServerLoadTest, TricklingClientsHoldOnlyTheirOwnConnectionsAndTheOthersAreAnswered) {
    // Far more tricklers than a pool of workers would have, and a time limit they stay well within.
    gameserver::ServerOptions options;
    options.requestTimeoutMs = 60000;
    ASSERT_TRUE(startServer(options));
    constexpr int kTricklers = 40;
    std::vector<std::unique_ptr<Trickler>> tricklers;
    for (int i = 0; i < kTricklers; ++i) {
        tricklers.push_back(std::make_unique<Trickler>(server->port()));
        ASSERT_TRUE(tricklers.back()->ok);
    }
    std::atomic<bool> done{false};
    std::thread trickling([&] {
        while (!done) {
            for (auto& t : tricklers) t->trickle();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    for (int i = 0; i < 8; ++i) expectAnswering();
    EXPECT_EQ(post("/api/create_user.php", "uuid=device-1&name=a&o=Android").body, "1");
    done = true;
    trickling.join();
    // The others were answered while every trickler still held its connection.
    int held = 0;
    for (auto& t : tricklers) held += t->cutOff() ? 0 : 1;
    EXPECT_EQ(held, kTricklers);
}

TEST_F(ServerLoadTest, ATricklingClientIsCutOffAtTheRequestDeadline) {
    // The deadline is 300 ms for the whole request; a byte every 50 ms would keep a per-read time-out
    // from ever running out.
    struct Case {
        const char* name;
        std::string start;
    } cases[] = {
        {"its head", "GET /api/gettime.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "},
        {"its body", "POST /api/create_user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\nuuid=x&name="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server->port(), 5);
        ASSERT_TRUE(client.send(c.start));
        int bytes = 0;
        bool cut = false;
        // Bounded: 200 bytes are 10 s, over thirty times the deadline.
        for (; bytes < 200 && !cut; ++bytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            char byte;
            const ssize_t n = ::recv(client.fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            cut = n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !client.send("a");
        }
        EXPECT_TRUE(cut) << "still served after " << bytes << " bytes";
        bool closed = false;
        const std::string reply = client.receiveAll(&closed);
        EXPECT_TRUE(closed) << reply;
        if (!reply.empty()) {
            EXPECT_TRUE(statusOf(reply) == 408 || statusOf(reply) == 400) << reply.substr(0, 100);
        }
    }
    EXPECT_EQ(0, users());
    expectAnswering();
}

TEST_F(ServerLoadTest, PastTheConnectionLimitAClientIsToldTheServerIsBusy) {
    gameserver::ServerOptions options;
    options.requestTimeoutMs = 60000;
    options.maxConnections = 3;
    ASSERT_TRUE(startServer(options));
    std::vector<std::unique_ptr<Trickler>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<Trickler>(server->port()));
        ASSERT_TRUE(held.back()->ok);
    }
    expectAnsweredSoon(503);
    held.pop_back();   // one lets go: its place is free again
    expectAnsweredSoon(200);
}

} // namespace

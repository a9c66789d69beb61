// The HTTP client against servers that misbehave, all on loopback: garbage instead of HTTP, replies cut
// short or reset, replies larger than the limit, a server that trickles. Each is a clear failure to the
// handler, with no part of a body (nothing a handler could half-apply), and the client goes on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "HttpClient.h"
#include "HttpPump.h"
#include "LoopbackServer.h"
#include "MainThread.h"

using namespace std::chrono_literals;

namespace {

// A TCP server on 127.0.0.1 that answers each connection with `behave(socket)` after reading what the
// client sent first; stops (closing every connection) when destroyed. At most 16 connections.
class RawServer {
public:
    // If any socket call fails, no thread is started and the port stays 0; the destructor copes
    // with that by checking joinable().
    explicit RawServer(std::function<void(int)> behave) : _behave(std::move(behave)) {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-filled, so the port is 0 and the system picks a free one. getsockname below reads
        // back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_listen, 8) != 0 ||
            ::getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] {
            for (int served = 0; served < 16 && !_stop; ++served) {
                pollfd p{_listen, POLLIN, 0};
                // Waits in steps of 20 ms so that a stop is noticed; a plain accept() would block
                // for as long as no client connects.
                while (!_stop && ::poll(&p, 1, 20) == 0) {
                }
                if (_stop) break;
                const int fd = ::accept(_listen, nullptr, nullptr);
                if (fd < 0) break;
                // The request is read even where the answer ignores it, because closing a socket
                // with unread data can send a reset and turn a plain close into a different fault.
                readRequest(fd);
                _behave(fd);
                ::close(fd);
            }
        });
    }
    ~RawServer() {
        // The flag must come before the join, or the thread would go on waiting for connections.
        // The listening socket is closed last, when the thread no longer uses it. A behaviour that
        // runs long has to watch stopping(), as the join waits for it.
        _stop = true;
        if (_thread.joinable()) _thread.join();
        ::close(_listen);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/api/test.php"; }
    bool stopping() const { return _stop; }

    static void sendAll(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // One call may take only part of the data, hence the loop. MSG_NOSIGNAL matters
            // because the client hangs up early in some tests, and the resulting SIGPIPE would end
            // the whole test process.
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

private:
    // Up to the end of the head (the test requests carry no body).
    static void readRequest(int fd) {
        std::string in;
        char buffer[2048];
        // Searches everything gathered so far, since the blank line that ends the head can be
        // split across two reads. Silence for 2 s, a closed connection or 64 KiB without an end
        // also stops the reading.
        while (in.find("\r\n\r\n") == std::string::npos && in.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            in.append(buffer, static_cast<size_t>(n));
        }
    }

    std::function<void(int)> _behave;
    int _listen = -1;
    int _port = 0;
    // Atomic because the test thread sets it while the server thread reads it.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

struct Outcome {
    int calls = 0;
    // Starts as true so that a handler that never ran cannot pass for the expected failure.
    bool succeed = true;
    long code = -1;
    size_t bodySize = 0;
    std::string error;
};

class HttpFaultTest : public ::testing::Test {
protected:
    void TearDown() override { eng::HttpClient::destroyInstance(); }

    // Sends one request and blocks until it is answered. The handler writes to a local variable by
    // reference, so the pump has to finish before this returns.
    Outcome fetch(const std::string& url) {
        Outcome outcome;
        auto* request = new eng::HttpRequest();
        request->setUrl(url);
        request->setRequestType(eng::HttpRequest::Type::GET);
        request->setTag("fault");
        request->setResponseCallback([&outcome](eng::HttpClient*, eng::HttpResponse* response) {
            ++outcome.calls;
            outcome.succeed = response->isSucceed();
            outcome.code = response->getResponseCode();
            outcome.bodySize = response->getResponseData().size();
            outcome.error = response->getErrorText();
        });
        eng::HttpClient::getInstance()->send(request);
        request->release();
        EXPECT_TRUE(testing_support::pumpHttp());
        return outcome;
    }
};

void reply(int fd, const std::string& bytes) { RawServer::sendAll(fd, bytes); }

TEST_F(HttpFaultTest, BrokenRepliesFailClearlyAndHandOverNoBody) {
    // The cut replies promise more than they send: Content-Length 100 with 5 bytes, or a chunk of
    // hex 10, which is 16 bytes, with 5. The broken chunk size "zz" is not a hex number.
    struct Case {
        const char* name;
        std::function<void(int)> behave;
    } cases[] = {
        {"garbage", [](int fd) { reply(fd, "NOT HTTP AT ALL\r\n\x01\x02\x03\r\n\r\n"); }},
        {"closed at once", [](int) {}},
        {"cut short", [](int fd) { reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n12345"); }},
        {"chunks cut short",
         [](int fd) { reply(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n12345"); }},
        {"a broken chunk size",
         [](int fd) { reply(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n12345\r\n0\r\n\r\n"); }},
        {"head cut short", [](int fd) { reply(fd, "HTTP/1.1 200 OK\r\nContent-Le"); }},
        {"reset mid-body",
         [](int fd) {
             reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x'));
             // Lingering switched on with a time of 0 makes the close after this send a reset
             // instead of an orderly end, with 5000 of the 100000 promised bytes written.
             linger hard{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.behave);
        const Outcome o = fetch(server.url());
        EXPECT_EQ(1, o.calls);
        EXPECT_FALSE(o.succeed);
        // Holds even where a 200 status and part of the body had arrived, so a handler never sees
        // a truncated body.
        EXPECT_EQ(0u, o.bodySize);
        EXPECT_FALSE(o.error.empty());
    }
}

TEST_F(HttpFaultTest, AReplyOverTheLimitFailsAndOneAtTheLimitIsWhole) {
    eng::HttpClient::getInstance()->setMaxReplyBytes(4096);
    // The last two rows announce no total, so the limit has to be checked as data arrives. In the
    // chunked row hex 1000 is 4096 bytes, exactly the limit, and the one-byte chunk after it makes
    // 4097.
    struct Case {
        const char* name;
        std::string bytes;
        bool succeed;
        size_t body;
    } cases[] = {
        {"at the limit", "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + std::string(4096, 'a'), true, 4096},
        {"one byte over", "HTTP/1.1 200 OK\r\nContent-Length: 4097\r\n\r\n" + std::string(4097, 'a'), false, 0},
        {"over, without a length",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100000, 'a'), false, 0},
        {"over, in chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + std::string(4096, 'a') +
                                "\r\n1\r\nb\r\n0\r\n\r\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes;
        RawServer server([bytes](int fd) { reply(fd, bytes); });
        const Outcome o = fetch(server.url());
        EXPECT_EQ(c.succeed, o.succeed) << o.error;
        EXPECT_EQ(c.body, o.bodySize);
        if (!c.succeed) {
            EXPECT_EQ("reply larger than 4096 bytes", o.error);
        }
    }
    // The default limit takes far more than any game reply, and refuses nothing below it.
    eng::HttpClient::destroyInstance();
    EXPECT_EQ(eng::HttpClient::kDefaultMaxReplyBytes, eng::HttpClient::getInstance()->getMaxReplyBytes());
    // Zero is not taken as "no limit"; the call leaves the current value as it was.
    eng::HttpClient::getInstance()->setMaxReplyBytes(0);
    EXPECT_EQ(eng::HttpClient::kDefaultMaxReplyBytes, eng::HttpClient::getInstance()->getMaxReplyBytes());
}

TEST_F(HttpFaultTest, ATricklingServerRunsIntoTheTotalTimeOut) {
    eng::HttpClient::getInstance()->setTotalTimeout(300ms);
    // The behaviour needs the server that is still being constructed, so it reaches it through
    // this pointer. It first runs when fetch() connects, after the pointer has been set.
    RawServer* self = nullptr;
    RawServer server([&self](int fd) {
        reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        // A byte every 20 ms, for at most 5 s or until the test ends.
        for (int i = 0; i < 250 && !(self && self->stopping()); ++i) {
            // Steady progress like this would keep resetting a time-out that only measures
            // silence, so just the limit on the whole transfer can end it.
            reply(fd, "x");
            std::this_thread::sleep_for(20ms);
        }
    });
    self = &server;
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = fetch(server.url());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(o.succeed);
    EXPECT_EQ(0u, o.bodySize);
    // Well above the 300 ms limit to allow for slow machines, yet below the 5 s of trickling, so a
    // client that waited for the server to finish would fail.
    EXPECT_LT(took, 3s);
    EXPECT_NE(std::string::npos, o.error.find("timed out")) << o.error;
}

TEST_F(HttpFaultTest, TheClientGoesOnAfterAFault) {
    RawServer bad([](int fd) { reply(fd, "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort"); });
    testing_support::LoopbackServer good;
    good.get("/ok", "42");
    // The first reply delivers 5 of 50 promised bytes. The same client instance then serves the
    // next request, so the fault must leave nothing behind that spoils it.
    EXPECT_FALSE(fetch(bad.url()).succeed);
    const Outcome o = fetch(good.url("/ok"));
    EXPECT_TRUE(o.succeed);
    EXPECT_EQ(2u, o.bodySize);
}

} // namespace

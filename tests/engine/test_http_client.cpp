/*
 * Runs the HTTP client end to end against servers on the loopback interface. Tests register
 * routes, queue requests, then either pump with pumpHttp or run the main-thread queue by hand,
 * because handlers run from that queue and not from the network side. Requests queued through the
 * fixture's send() write into a shared Reply, so a test reads the record afterwards and a call
 * count of zero means the reply was dropped. The client is a singleton, so teardown destroys it
 * and drains the queue to keep settings and late replies out of the next test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileUtils.h"
#include "Gate.h"
#include "HttpClient.h"
#include "HttpPump.h"
#include "Lifeline.h"
#include "LoopbackServer.h"
#include "Log.h"
#include "MainThread.h"
#include "TempDir.h"

using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using testing_support::Gate;
using testing_support::LoopbackReply;
using testing_support::LoopbackRequest;
using testing_support::LoopbackServer;
using testing_support::pumpHttp;
using testing_support::TempDir;
using namespace std::chrono_literals;

namespace {

// What a handler saw.
struct Reply {
    int calls = 0;
    bool succeed = false;
    // Starts at -1 because 0 is the code of a transfer that got no HTTP status, so an untouched
    // record can be told from a failed one.
    long code = -1;
    std::string body;
    std::string error;
    std::string tag;
};

// Knows when the client let go of it.
class TrackedRequest : public HttpRequest {
public:
    // The flag is shared with the test because it has to be readable after the request itself has
    // been deleted.
    explicit TrackedRequest(std::shared_ptr<bool> destroyed) : _destroyed(std::move(destroyed)) {}
    ~TrackedRequest() override { *_destroyed = true; }

private:
    std::shared_ptr<bool> _destroyed;
};

// Polls every millisecond for up to 10 s and returns false when time runs out. It does not run
// main-thread work, so a test can use it to catch a reply that is queued but not yet delivered.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A file that cannot be opened gives an empty string, so a search in the result fails the
// expectation instead of stopping the test.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns 256 * repeat bytes, so allBytes(4) is 1024 bytes long. The pattern contains zero bytes,
// which shows up code that treats a body as a C string.
std::string allBytes(size_t repeat) {
    std::string bytes;
    for (size_t r = 0; r < repeat; ++r) {
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

class HttpClientTest : public ::testing::Test {
protected:
    // Work left in the queue by earlier code is run first, so that pendingCount() in a test counts
    // only what that test caused. A failed assertion here keeps the test body from running.
    void SetUp() override {
        eng::mainthread::runPending();
        ASSERT_TRUE(server.ok());
    }
    // The client goes first so that it can queue nothing more; the drain then clears what it left
    // behind. The reset undoes a writable path set by a cookie test.
    void TearDown() override {
        HttpClient::destroyInstance();
        eng::mainthread::runPending();
        eng::FileUtils::getInstance()->reset();
    }

    // Looks the instance up on each call, since some tests destroy the client midway and a stored
    // pointer would dangle. The next call after that yields a new client with default settings.
    static HttpClient* client() { return HttpClient::getInstance(); }

    // Sends a request whose handler records into the returned Reply; the sender's reference is released.
    std::shared_ptr<Reply> send(HttpRequest::Type type, const std::string& url, const std::string& body = "",
                                const std::string& tag = "test", const eng::Lifeline* owner = nullptr,
                                HttpRequest* request = nullptr) {
        // Held by both the handler and the test, so the record stays valid whichever of them goes
        // first.
        auto reply = std::make_shared<Reply>();
        // A request passed in hands its reference over to this function, which gives it up below;
        // the caller must not release it again.
        if (!request) request = new HttpRequest();
        request->setUrl(url);
        request->setRequestType(type);
        // Passes pointer and length, so zero bytes inside a body count as data.
        request->setRequestData(body.data(), body.size());
        request->setTag(tag);
        if (owner) request->setOwner(*owner);
        request->setResponseCallback([reply](HttpClient* c, HttpResponse* response) {
            EXPECT_EQ(c, HttpClient::getInstance());
            ++reply->calls;
            reply->succeed = response->isSucceed();
            reply->code = response->getResponseCode();
            reply->body = response->getResponseDataString();
            reply->error = response->getErrorText();
            reply->tag = response->getHttpRequest() ? response->getHttpRequest()->getTag() : "<none>";
        });
        // Uses EXPECT because gtest's ASSERT macros need a function returning void. It also holds
        // for bad addresses, which are accepted here and fail later in the handler.
        EXPECT_TRUE(client()->send(request));
        // From here the client's own reference keeps the request alive until its reply is
        // delivered or dropped.
        request->release();
        return reply;
    }
    std::shared_ptr<Reply> get(const std::string& path, const std::string& tag = "test") {
        return send(HttpRequest::Type::GET, server.url(path), "", tag);
    }
    std::shared_ptr<Reply> post(const std::string& path, const std::string& body, const std::string& tag = "test") {
        return send(HttpRequest::Type::POST, server.url(path), body, tag);
    }

    // Fixture members are destroyed after TearDown, so the server outlives the client that talks
    // to it.
    LoopbackServer server;
    TempDir dir;
};

struct StatusCase {
    int status;
    std::string body;
    bool succeed;
};

TEST_F(HttpClientTest, SuccessIsTwoHundredsOnlyAndKeepsCodeAndBody) {
    // The failing rows have bodies too: a 503 with "-999" must report failure yet still hand over
    // its code and text. 302 counts as a failure just like 404.
    const std::vector<StatusCase> cases = {
        {200, "2015-03-01 12:00:00", true},
        {201, "created", true},
        {204, "", true},
        {302, "moved", false},
        {404, "missing", false},
        {500, "boom", false},
        {503, "-999", false},
    };
    // The requests are all queued before the pump runs, and the numbered tags show that each reply
    // was matched to its own request.
    std::vector<std::shared_ptr<Reply>> replies;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = "/case" + std::to_string(i);
        server.get(path, cases[i].body, cases[i].status);
        replies.push_back(get(path, "tag" + std::to_string(i)));
    }
    ASSERT_TRUE(pumpHttp());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("status " + std::to_string(cases[i].status));
        const Reply& r = *replies[i];
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.succeed, cases[i].succeed);
        EXPECT_EQ(r.code, cases[i].status);
        // HTTP gives a 204 reply no body, so there is nothing to compare.
        if (cases[i].status != 204) {
            EXPECT_EQ(r.body, cases[i].body);
        }
        // Error text is present exactly when the request failed, even where the transfer itself
        // completed, as with 404.
        EXPECT_EQ(r.error.empty(), cases[i].succeed);
        EXPECT_EQ(r.tag, "tag" + std::to_string(i));
    }
}

TEST_F(HttpClientTest, ConnectionRefusedIsAFailureWithErrorText) {
    // The inner server exists only to obtain a port. It is gone when its scope ends, so the
    // address is well formed but has no listener.
    std::string url;
    {
        LoopbackServer gone;
        url = gone.url("/api/gettime.php");
    }
    auto reply = send(HttpRequest::Type::GET, url);
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(reply->calls, 1);
    EXPECT_FALSE(reply->succeed);
    // Code 0 tells a handler that no HTTP status arrived, as opposed to an error status from a
    // server.
    EXPECT_EQ(reply->code, 0);
    EXPECT_FALSE(reply->error.empty());
    EXPECT_TRUE(reply->body.empty());
}

TEST_F(HttpClientTest, SlowServerRunsIntoTheTotalTimeOut) {
    // The gate holds the server's handler, so the reply cannot win the race against the time-out
    // on a fast machine.
    auto gate = std::make_shared<Gate>();
    server.get("/slow", [gate](const LoopbackRequest&, LoopbackReply& reply) {
        gate->pass();
        reply.body = "late";
    });
    client()->setTotalTimeout(200ms);
    auto reply = get("/slow");
    ASSERT_TRUE(pumpHttp());
    // Released only after the failure is in, and needed so that the blocked server handler can
    // finish before the server is torn down.
    gate->release();
    EXPECT_EQ(reply->calls, 1);
    EXPECT_FALSE(reply->succeed);
    EXPECT_EQ(reply->code, 0);
    EXPECT_NE(reply->error.find("timed out"), std::string::npos) << reply->error;
}

TEST_F(HttpClientTest, UntrustedCertificateIsRejected) {
    LoopbackServer tls(LoopbackServer::Scheme::Https);
    ASSERT_TRUE(tls.ok());
    tls.get("/api/gettime.php", "-1");
    auto reply = send(HttpRequest::Type::GET, tls.url("/api/gettime.php"));
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(reply->calls, 1);
    EXPECT_FALSE(reply->succeed);
    EXPECT_EQ(reply->code, 0);
    EXPECT_NE(reply->error.find("certificate"), std::string::npos) << reply->error;
    // The certificate is turned down during the TLS handshake, before the request is sent, so no
    // URL or body reaches the server.
    EXPECT_EQ(tls.requestCount(), 0u);
}

TEST_F(HttpClientTest, TimeOutsBelowOneMillisecondAreRefused) {
    eng::LogCapture logs;
    EXPECT_EQ(client()->getConnectTimeout(), HttpClient::kDefaultConnectTimeout);
    EXPECT_EQ(client()->getTotalTimeout(), HttpClient::kDefaultTotalTimeout);
    // A refused value leaves the earlier one in place: after -5 ms the connect time-out is still
    // 1500 ms, not the default. The two refusals, 0 ms and -5 ms, account for the two log lines
    // expected below.
    client()->setConnectTimeout(1500ms);
    client()->setTotalTimeout(0ms);
    client()->setConnectTimeout(-5ms);
    EXPECT_EQ(client()->getConnectTimeout(), 1500ms);
    EXPECT_EQ(client()->getTotalTimeout(), HttpClient::kDefaultTotalTimeout);
    EXPECT_EQ(logs.count("refused"), 2u);
}

struct BodyCase {
    const char* name;
    std::string body;
};

TEST_F(HttpClientTest, PostBodyArrivesByteForByteAsAForm) {
    // The sizes run from 0 through 1024 bytes to 12295 * 256 = 3147520 bytes. The form row has
    // characters outside ASCII, for which Content-Length must count bytes, not characters.
    const std::vector<BodyCase> cases = {
        {"empty", ""},
        {"form", "uuid=ab-12&name=小明&o=Android"},
        {"every byte value", allBytes(4)},
        {"several megabytes", allBytes(3 * 4096 + 7)},
    };
    server.post("/api/upload.php", "1");
    for (const auto& c : cases) post("/api/upload.php", c.body, c.name);
    ASSERT_TRUE(pumpHttp());
    // Entry i belongs to case i because the client sends its requests one after another in the
    // order they were queued.
    const auto received = server.requests();
    ASSERT_EQ(received.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(received[i].method, "POST");
        EXPECT_EQ(received[i].path, "/api/upload.php");
        EXPECT_EQ(received[i].body, cases[i].body);
        EXPECT_EQ(received[i].header("Content-Length"), std::to_string(cases[i].body.size()));
        EXPECT_EQ(received[i].header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST_F(HttpClientTest, GetSendsNoBodyEvenWhenOneIsSet) {
    server.get("/api/gettime.php", "-1");
    // The body is set on purpose; the server's view of the request below shows that it was left
    // out.
    auto reply = send(HttpRequest::Type::GET, server.url("/api/gettime.php"), "ignored=1");
    ASSERT_TRUE(pumpHttp());
    EXPECT_TRUE(reply->succeed);
    EXPECT_EQ(reply->body, "-1");
    const auto last = server.lastRequest();
    EXPECT_EQ(last.method, "GET");
    EXPECT_TRUE(last.body.empty());
}

TEST_F(HttpClientTest, EmptyAndLargeReplyBodies) {
    const std::string large = allBytes(5 * 4096);   // 5 MB
    server.get("/empty", "");
    server.get("/large", large);
    auto empty = get("/empty");
    auto big = get("/large");
    ASSERT_TRUE(pumpHttp());
    EXPECT_TRUE(empty->succeed);
    EXPECT_EQ(empty->code, 200);
    EXPECT_TRUE(empty->body.empty());
    EXPECT_TRUE(big->succeed);
    EXPECT_EQ(big->body.size(), large.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(big->body == large);
}

TEST_F(HttpClientTest, RequestsRunAndRepliesArriveInSendOrder) {
    std::vector<std::string> delivered;
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/r" + std::to_string(i);
        server.get(path, "reply" + std::to_string(i));
        server.post(path, "reply" + std::to_string(i));
    }
    for (int i = 0; i < 6; ++i) {
        auto* request = new HttpRequest();
        request->setUrl(server.url("/r" + std::to_string(i)));
        // Even numbers are GET and odd ones POST, which shows that the order holds across both
        // methods.
        request->setRequestType(i % 2 ? HttpRequest::Type::POST : HttpRequest::Type::GET);
        request->setTag("t" + std::to_string(i));
        request->setResponseCallback([&delivered](HttpClient*, HttpResponse* response) {
            delivered.push_back(response->getHttpRequest()->getTag() + "=" + response->getResponseDataString());
        });
        client()->send(request);
        request->release();
    }
    // Counts requests until their reply is delivered. Some transfers may already be finished here,
    // but no main-thread work has run, so the count is still 6.
    EXPECT_EQ(client()->pendingCount(), 6u);
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(client()->pendingCount(), 0u);
    EXPECT_EQ(delivered, (std::vector<std::string>{"t0=reply0", "t1=reply1", "t2=reply2", "t3=reply3",
                                                   "t4=reply4", "t5=reply5"}));
    // The order seen by the server is checked as well, since ordered delivery alone would not
    // prove that the requests went out in order.
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(received[i].path, "/r" + std::to_string(i));
}

TEST_F(HttpClientTest, RepliesAreDeliveredOnlyWhenTheMainThreadRunsItsWork) {
    server.get("/ping", "pong");
    auto reply = get("/ping");
    // pumpHttp would deliver the reply, so this only waits for it to reach the queue. The handler
    // must not have run by then, and the request still counts as pending.
    ASSERT_TRUE(waitFor([] { return eng::mainthread::pendingCount() > 0; }));
    EXPECT_EQ(reply->calls, 0);
    EXPECT_EQ(client()->pendingCount(), 1u);
    eng::mainthread::runPending();
    EXPECT_EQ(reply->calls, 1);
    EXPECT_EQ(reply->body, "pong");
    EXPECT_EQ(client()->pendingCount(), 0u);
}

TEST_F(HttpClientTest, TheClientKeepsTheRequestUntilItsHandlerRan) {
    server.get("/ping", "pong");
    auto destroyed = std::make_shared<bool>(false);
    auto* request = new TrackedRequest(destroyed);
    auto reply = send(HttpRequest::Type::GET, server.url("/ping"), "", "keep", nullptr, request);
    // send() has already released the test's reference, so only the client can be keeping the
    // request alive. The answer cannot race this check, because delivery waits for the pump on
    // this thread.
    EXPECT_FALSE(*destroyed);
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(reply->tag, "keep");
    EXPECT_TRUE(*destroyed);
}

TEST_F(HttpClientTest, AHandlerMaySendTheNextRequest) {
    server.get("/first", "1");
    server.get("/second", "2");
    std::string seen;
    auto* request = new HttpRequest();
    request->setUrl(server.url("/first"));
    // Runs while the first reply is being delivered, so send() has to accept work from inside a
    // handler. The pump must then go on until the second reply is in, giving "1" followed by "2".
    request->setResponseCallback([&](HttpClient* c, HttpResponse* first) {
        seen += first->getResponseDataString();
        auto* next = new HttpRequest();
        next->setUrl(server.url("/second"));
        next->setResponseCallback([&](HttpClient*, HttpResponse* second) { seen += second->getResponseDataString(); });
        c->send(next);
        next->release();
    });
    client()->send(request);
    request->release();
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(seen, "12");
}

TEST_F(HttpClientTest, BadAddressesFailThroughTheHandler) {
    // send() accepts both addresses and the failure arrives later through the handler, so callers
    // have one place to deal with errors. Code 0 again means that no server answered.
    auto unsupported = send(HttpRequest::Type::GET, "ftp://127.0.0.1/file");
    auto empty = send(HttpRequest::Type::POST, "", "a=1");
    ASSERT_TRUE(pumpHttp());
    for (const auto& reply : {unsupported, empty}) {
        EXPECT_EQ(reply->calls, 1);
        EXPECT_FALSE(reply->succeed);
        EXPECT_EQ(reply->code, 0);
        EXPECT_FALSE(reply->error.empty());
    }
}

TEST_F(HttpClientTest, SendingNothingIsRefused) {
    eng::LogCapture logs;
    // With no request there is no handler to tell, so this refusal shows in the return value and
    // one log line, and nothing becomes pending.
    EXPECT_FALSE(client()->send(nullptr));
    EXPECT_EQ(client()->pendingCount(), 0u);
    EXPECT_EQ(logs.count("http"), 1u);
}

TEST_F(HttpClientTest, LogsNameThePathAndTagButNeverTheBodyOrQuery) {
    server.post("/api/create_user.php", "42");
    eng::LogCapture logs;
    send(HttpRequest::Type::POST, server.url("/api/create_user.php?k=hiddenkey"), "uuid=secretvalue", "send id");
    ASSERT_TRUE(pumpHttp());
    // Without this flag a client that logged nothing would pass. One single line has to hold both
    // the path and the tag.
    bool named = false;
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.find("secretvalue"), std::string::npos) << line;
        EXPECT_EQ(line.find("hiddenkey"), std::string::npos) << line;
        if (line.find("/api/create_user.php") != std::string::npos && line.find("send id") != std::string::npos) {
            named = true;
        }
    }
    EXPECT_TRUE(named);
}

// ---- cookies ----

void serveLogin(LoopbackServer& server) {
    // Path=/ makes the cookie apply to /check as well, which is where the tests look for it coming
    // back.
    server.post("/login", [](const LoopbackRequest&, LoopbackReply& reply) {
        reply.headers.push_back({"Set-Cookie", "sid=abc123; Path=/"});
        reply.body = "ok";
    });
    server.post("/check", "ok");
}

TEST_F(HttpClientTest, CookiesAreKeptInTheFileAndSentBack) {
    serveLogin(server);
    const std::string jar = dir.file("jar.txt");
    ASSERT_TRUE(client()->enableCookies(jar));
    EXPECT_TRUE(client()->isCookieEnabled());
    EXPECT_EQ(client()->getCookieFilename(), jar);
    // Both are queued before anything is pumped. Since requests run in order, the cookie from the
    // login is stored by the time the check goes out.
    post("/login", "");
    post("/check", "");
    ASSERT_TRUE(pumpHttp());
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].hasHeader("Cookie"));
    EXPECT_EQ(received[1].header("Cookie"), "sid=abc123");
    // Read while the client still exists, so the cookie must reach the file without waiting for
    // the client to be destroyed.
    const std::string stored = readFile(jar);
    EXPECT_NE(stored.find("sid"), std::string::npos);
    EXPECT_NE(stored.find("abc123"), std::string::npos);

    // A new client (a new run of the game) reads them back from the file.
    HttpClient::destroyInstance();
    // Forgets the earlier traffic, so the cookie found below can only come from the new client,
    // which starts with cookies off and has to enable them again.
    server.clearRequests();
    ASSERT_TRUE(client()->enableCookies(jar));
    post("/check", "");
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(server.lastRequest().header("Cookie"), "sid=abc123");
}

TEST_F(HttpClientTest, WithoutCookiesNothingIsStoredOrSent) {
    serveLogin(server);
    EXPECT_FALSE(client()->isCookieEnabled());
    post("/login", "");
    post("/check", "");
    ASSERT_TRUE(pumpHttp());
    EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
}

TEST_F(HttpClientTest, CookiesSettingIsTakenAtSend) {
    serveLogin(server);
    post("/login", "");                       // sent before cookies were on: its cookie is not kept
    // The login may still be queued or in flight here. It goes by the setting in force when it was
    // sent, so turning cookies on now does not catch its cookie.
    ASSERT_TRUE(client()->enableCookies(dir.file("jar.txt")));
    post("/check", "");
    ASSERT_TRUE(pumpHttp());
    EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
}

TEST_F(HttpClientTest, DefaultCookieFileLivesInTheWritablePath) {
    eng::FileUtils::getInstance()->setWritablePath(dir.path());
    serveLogin(server);
    ASSERT_TRUE(client()->enableCookies());
    // A name without a folder is placed in the writable path, while the full path in the earlier
    // test was used as given. The same rule turns "other.txt" into a file in that folder.
    EXPECT_EQ(client()->getCookieFilename(), dir.path() + "cookieStore");
    post("/login", "");
    ASSERT_TRUE(pumpHttp());
    EXPECT_NE(readFile(dir.path() + "cookieStore").find("abc123"), std::string::npos);
    ASSERT_TRUE(client()->enableCookies("other.txt"));
    EXPECT_EQ(client()->getCookieFilename(), dir.path() + "other.txt");
}

TEST_F(HttpClientTest, CookieFileInAMissingFolderIsRefused) {
    eng::LogCapture logs;
    // Folders are not created on the way. The refused call leaves cookies off, so later requests
    // go out without them.
    EXPECT_FALSE(client()->enableCookies(dir.file("no/such/folder/jar.txt")));
    EXPECT_FALSE(client()->isCookieEnabled());
    EXPECT_EQ(logs.count("cookies"), 1u);
}

// ---- owners ----

struct Screen {
    // Requests name this as their owner. It ends together with the screen, which is how the client
    // learns that a reply has nobody left to receive it.
    eng::Lifeline lifeline;
};

TEST_F(HttpClientTest, ReplyToAScreenThatIsGoneIsDropped) {
    server.get("/api/create_user.php", "42");
    auto destroyed = std::make_shared<bool>(false);
    auto* screen = new Screen();
    eng::LogCapture logs;
    auto reply = send(HttpRequest::Type::GET, server.url("/api/create_user.php"), "", "send id", &screen->lifeline,
                      new TrackedRequest(destroyed));
    // Deleted before any main-thread work has run, so the handler cannot have been called yet. The
    // reply is dropped with a log line, and the request must still be freed.
    delete screen;
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(reply->calls, 0);
    EXPECT_TRUE(*destroyed);
    EXPECT_EQ(logs.count("owner is gone"), 1u);
    EXPECT_EQ(server.requestCount(), 1u);   // the request itself still went out
}

TEST_F(HttpClientTest, OwnerGoneAfterTheReplyCameButBeforeItsFrameDropsIt) {
    server.get("/x", "1");
    Screen* screen = new Screen();
    auto reply = send(HttpRequest::Type::GET, server.url("/x"), "", "t", &screen->lifeline);
    // By now the transfer is over and its reply is queued. Deleting the screen after this point
    // shows that the owner is checked at delivery, not only when the transfer ends.
    ASSERT_TRUE(waitFor([] { return eng::mainthread::pendingCount() > 0; }));
    delete screen;
    eng::mainthread::runPending();
    EXPECT_EQ(reply->calls, 0);
    EXPECT_EQ(client()->pendingCount(), 0u);
}

TEST_F(HttpClientTest, LivingOwnersAndOwnerlessRequestsGetTheirReplies) {
    server.get("/x", "1");
    Screen alive;
    // No request names this screen, so its end must not affect either reply.
    auto* gone = new Screen();
    auto owned = send(HttpRequest::Type::GET, server.url("/x"), "", "owned", &alive.lifeline);
    auto free = send(HttpRequest::Type::GET, server.url("/x"), "", "free");
    delete gone;
    ASSERT_TRUE(pumpHttp());
    EXPECT_EQ(owned->calls, 1);
    EXPECT_EQ(free->calls, 1);
}

// ---- shutdown ----

TEST_F(HttpClientTest, DestroyingTheClientAbortsAndForgetsWhatIsUndelivered) {
    auto gate = std::make_shared<Gate>();
    server.get("/hang", [gate](const LoopbackRequest&, LoopbackReply&) { gate->pass(); });
    server.get("/x", "1");
    auto flyingGone = std::make_shared<bool>(false);
    auto queuedGone = std::make_shared<bool>(false);
    // The first request is held by the gate inside the server, and the second waits behind it
    // because transfers run one at a time. This covers both a transfer under way and one not
    // started.
    auto flying = send(HttpRequest::Type::GET, server.url("/hang"), "", "t", nullptr, new TrackedRequest(flyingGone));
    auto queued = send(HttpRequest::Type::GET, server.url("/x"), "", "t", nullptr, new TrackedRequest(queuedGone));
    // Makes sure the first request has reached the server; otherwise both might still be queued
    // and no running transfer would be aborted.
    ASSERT_TRUE(gate->waitEntered());
    HttpClient::destroyInstance();   // must not wait for the server
    // Opened only after destroyInstance() has returned, which shows that it did not depend on the
    // server's answer.
    gate->release();
    eng::mainthread::runPending();
    EXPECT_EQ(flying->calls, 0);
    EXPECT_EQ(queued->calls, 0);
    EXPECT_TRUE(*flyingGone);
    EXPECT_TRUE(*queuedGone);
    // This call creates a new client, which must start with nothing pending.
    EXPECT_EQ(client()->pendingCount(), 0u);
}

TEST_F(HttpClientTest, ReplyWaitingForItsFrameWhenTheClientGoesIsDropped) {
    server.get("/x", "1");
    auto destroyed = std::make_shared<bool>(false);
    auto reply = send(HttpRequest::Type::GET, server.url("/x"), "", "t", nullptr, new TrackedRequest(destroyed));
    // The finished reply now sits in the main-thread queue, which outlives the client. Running
    // that work later must notice that the client is gone and skip the handler.
    ASSERT_TRUE(waitFor([] { return eng::mainthread::pendingCount() > 0; }));
    HttpClient::destroyInstance();
    eng::mainthread::runPending();
    EXPECT_EQ(reply->calls, 0);
    EXPECT_TRUE(*destroyed);
}

TEST_F(HttpClientTest, ProcessExitsCleanlyWithATransferInFlight) {
    // The fixture's server already runs threads, and a plain fork would not carry them over. This
    // style starts the test program afresh for the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, with one transfer held at the gate and another behind it. The
    // gate is never opened, so std::exit has to get through static destruction without waiting for
    // the reply; a crash or another exit code fails the test.
    EXPECT_EXIT(
        {
            auto gate = std::make_shared<Gate>();
            server.get("/hang", [gate](const LoopbackRequest&, LoopbackReply&) { gate->pass(); });
            get("/hang");
            get("/hang");
            gate->waitEntered();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

#pragma once
// A small HTTP server on 127.0.0.1 for tests, on a free port, serving on its own threads until destroyed.
//
//   testing_support::LoopbackServer server;
//   server.post("/api/create_user.php", "123");                       // fixed reply
//   server.get("/api/gettime.php", [](const auto& request, auto& reply) {
//       reply.body = "2015-03-01 12:00:00";
//   });
//   ... request server.baseUrl() + "/api/gettime.php" ...
//   EXPECT_EQ(server.requests().at(0).body, "uno=1");
//
// Paths are matched exactly (the query is not part of the path). Every request is recorded before its
// handler runs, including those that no handler serves (they get 404).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct LoopbackRequest {
    std::string method;                                      // "GET", "POST"
    std::string path;                                        // without the query
    std::map<std::string, std::string> query;               // decoded query parameters
    std::string body;                                        // byte for byte
    std::vector<std::pair<std::string, std::string>> headers;
    // First header of that name (case-insensitive), "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct LoopbackReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;   // extra headers, e.g. {"Set-Cookie", "a=b"}
};

using LoopbackHandler = std::function<void(const LoopbackRequest&, LoopbackReply&)>;

class LoopbackServer {
public:
    // Https serves with a freshly made self-signed certificate for 127.0.0.1, which no client trusts.
    enum class Scheme { Http, Https };

    explicit LoopbackServer(Scheme scheme = Scheme::Http);   // listening when constructed (check ok())
    ~LoopbackServer();                                      // stops and waits for the serving threads
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }
    std::string baseUrl() const;                         // "http://127.0.0.1:<port>" (or https)
    std::string url(const std::string& path) const { return baseUrl() + path; }

    // Handlers run on the server's threads. A later registration for the same method and path replaces the
    // earlier one.
    void get(const std::string& path, LoopbackHandler handler);
    void post(const std::string& path, LoopbackHandler handler);
    void get(const std::string& path, const std::string& body, int status = 200);
    void post(const std::string& path, const std::string& body, int status = 200);

    std::vector<LoopbackRequest> requests() const;       // in arrival order
    size_t requestCount() const;
    LoopbackRequest lastRequest() const;                 // empty when none arrived
    void clearRequests();

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
    Scheme _scheme;
    int _port = 0;
};

} // namespace testing_support

/*
 * Serves scripted HTTP or HTTPS replies through cpp-httplib. The constructor binds a port and
 * starts a thread for the accept loop; two catch-all routes pass GET and POST requests to
 * Impl::route, which logs the request, finds a handler by method and path, runs it and copies its
 * reply out. Test threads and serving threads share the handler table and the request log, both
 * guarded by one mutex. The destructor ends the loop and joins the thread before Impl is freed.
 */
#include "LoopbackServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>

namespace testing_support {

namespace {
// Sizes are compared first, so std::equal cannot read past the end of b. The unsigned char
// parameters keep bytes above 127 in the range std::tolower accepts.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
// A self-signed certificate for 127.0.0.1, valid for a day.
std::unique_ptr<httplib::Server> makeTlsServer() {
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    X509* cert = X509_new();
    std::unique_ptr<httplib::Server> server;
    if (key && cert) {
        // The version field counts from zero, so 2 means X.509 v3, which extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Validity starts a minute in the past, which tolerates a small clock difference.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        // Signing comes last because the signature covers everything set above. If it fails,
        // server stays null and the constructor leaves the port at 0.
        if (X509_sign(cert, key, EVP_sha256()) > 0) server = std::make_unique<httplib::SSLServer>(cert, key);
    }
    // The server's SSL context holds its own references, so these are released on success and
    // failure alike; both calls accept null.
    X509_free(cert);
    EVP_PKEY_free(key);
    return server;
}

} // namespace

std::string LoopbackRequest::header(const std::string& name) const {
    for (const auto& h : headers) {
        if (sameName(h.first, name)) return h.second;
    }
    return std::string();
}

bool LoopbackRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); });
}

struct LoopbackServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> finished{false};
    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, LoopbackHandler> handlers;   // (method, path)
    std::vector<LoopbackRequest> received;

    void route(const httplib::Request& in, httplib::Response& out, std::string body) {
        LoopbackRequest request;
        request.method = in.method;
        request.path = in.path;
        // emplace keeps the first value of a repeated parameter: "a=1&a=2" yields "1" for a.
        for (const auto& p : in.params) request.query.emplace(p.first, p.second);
        request.body = std::move(body);
        for (const auto& h : in.headers) request.headers.emplace_back(h.first, h.second);

        LoopbackHandler handler;
        {
            // The lock covers only the log and the lookup. The handler is copied out and runs
            // unlocked, so it may call requests() or register handlers without deadlocking on this
            // non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(request);
            auto it = handlers.find({request.method, request.path});
            if (it != handlers.end()) handler = it->second;
        }
        LoopbackReply reply;
        if (handler) {
            handler(request, reply);
        } else {
            reply.status = 404;
            reply.body = "no handler for " + request.method + " " + request.path;
        }
        out.status = reply.status;
        for (const auto& h : reply.headers) out.headers.emplace(h.first, h.second);
        out.set_content(reply.body, reply.contentType.c_str());
    }
};

LoopbackServer::LoopbackServer(Scheme scheme) : _impl(std::make_unique<Impl>()), _scheme(scheme) {
    Impl* impl = _impl.get();
    impl->server = scheme == Scheme::Https ? makeTlsServer() : std::make_unique<httplib::Server>();
    // On this path _port stays 0, so ok() is false, and no thread exists for the destructor to
    // join.
    if (!impl->server || !impl->server->is_valid()) {
        impl->server.reset();
        return;
    }
    // An idle keep-alive connection occupies a serving thread, so a short time-out keeps shutdown
    // quick.
    impl->server->set_keep_alive_timeout(1);
    // 256 << 20 is 268435456 bytes, or 256 MiB.
    impl->server->set_payload_max_length(size_t(256) << 20);
    // One catch-all per method; the exact path is looked up in our own table.
    // POST bodies are read raw: the library's own reading caps form bodies at a few kilobytes.
    impl->server->Get(".*", [impl](const httplib::Request& in, httplib::Response& out) {
        impl->route(in, out, in.body);
    });
    impl->server->Post(".*", [impl](const httplib::Request& in, httplib::Response& out,
                                   const httplib::ContentReader& reader) {
        std::string body;
        // The body can arrive in several pieces; returning true asks for the next one.
        reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        impl->route(in, out, std::move(body));
    });
    // Binding happens before the thread starts, so the port is known once the constructor returns.
    _port = impl->server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) {
        _port = 0;
        return;
    }
    // The thread captures the Impl pointer, so Impl must outlive it. finished is set however the
    // loop ends, including a failed listen.
    impl->thread = std::thread([impl] {
        impl->server->listen_after_bind();
        impl->finished = true;
    });
    // stop() only takes effect once the accept loop runs, so wait for it (the socket already listens).
    for (int i = 0; i < 5000 && !impl->server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer() {
    // No thread was started if setup or binding failed.
    if (!_impl->thread.joinable()) return;
    // A stop() before the accept loop runs is lost, so repeat it until the loop has ended.
    while (!_impl->finished) {
        if (_impl->server->is_running()) _impl->server->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    _impl->thread.join();
}

std::string LoopbackServer::baseUrl() const {
    return std::string(_scheme == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
}

void LoopbackServer::get(const std::string& path, LoopbackHandler handler) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    // Assignment replaces an earlier entry; a request that already copied the old handler still
    // finishes with it.
    _impl->handlers[{"GET", path}] = std::move(handler);
}

void LoopbackServer::post(const std::string& path, LoopbackHandler handler) {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    _impl->handlers[{"POST", path}] = std::move(handler);
}

// The lambda owns copies of body and status, so it can answer repeatedly after the arguments are
// gone.
void LoopbackServer::get(const std::string& path, const std::string& body, int status) {
    get(path, [body, status](const LoopbackRequest&, LoopbackReply& reply) {
        reply.status = status;
        reply.body = body;
    });
}

void LoopbackServer::post(const std::string& path, const std::string& body, int status) {
    post(path, [body, status](const LoopbackRequest&, LoopbackReply& reply) {
        reply.status = status;
        reply.body = body;
    });
}

// Returns a copy, so the caller can iterate while serving threads append.
std::vector<LoopbackRequest> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->received;
}

size_t LoopbackServer::requestCount() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->received.size();
}

LoopbackRequest LoopbackServer::lastRequest() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->received.empty() ? LoopbackRequest() : _impl->received.back();
}

// Empties only the log; registered handlers stay.
void LoopbackServer::clearRequests() {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    _impl->received.clear();
}

} // namespace testing_support

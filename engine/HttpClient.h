#pragma once
// The HTTP client: one network thread that performs the requests one at a time, in the order they were
// sent, and hands each reply to the main thread (eng::mainthread), where the request's handler runs during
// a frame.
//
//   auto* request = new eng::HttpRequest();
//   request->setUrl(base + "/api/gettime.php");
//   request->setRequestType(eng::HttpRequest::Type::GET);
//   request->setTag("check time");
//   request->setResponseCallback(onServerTimeResponse);
//   eng::HttpClient::getInstance()->send(request);
//   request->release();
//
// A request tied to an owner (HttpRequest::setOwner with the owner's Lifeline) whose owner has been destroyed
// by the time its reply is delivered is dropped without running its handler (the request itself is still
// performed). A screen whose handler captures `this` keeps an eng::Lifeline member and ties its requests to
// it. Requests without an owner always get their handler called, with a failed response when the transfer
// failed. Redirects are not followed (a 3xx answer is a failure).
//
// TLS peer and host names are always verified. Every transfer is bounded by a connect time-out and a total
// time-out, and every reply body by a size limit. A transfer that fails hands its handler no body (a
// reply cut short is never taken for a whole one). Logs name the method, the address without its query, the tag and the outcome; bodies are never
// logged.
//
// Everything here is for the main thread, except that the network thread runs the transfers.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "HttpRequest.h"
#include "HttpResponse.h"

namespace eng {

class HttpClient {
public:
    static constexpr const char* kDefaultCookieFile = "cookieStore";
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{10000};
    static constexpr std::chrono::milliseconds kDefaultTotalTimeout{30000};
    static constexpr size_t kDefaultMaxReplyBytes = 8 * 1024 * 1024;

    static HttpClient* getInstance();
    // Stops the network thread (an unfinished transfer is aborted) and forgets every request that has not
    // been delivered yet: their handlers do not run. The next getInstance() starts afresh with the default
    // settings. Also done at process exit.
    static void destroyInstance();

    // Queues the request (the client takes its own reference). Client settings (cookies, time-outs) are
    // those in force at this call. False, with a log line, only for a null request.
    bool send(HttpRequest* request);

    // Keeps cookies in a file from now on: received cookies are stored there and sent back with later
    // requests. An empty path means kDefaultCookieFile in the writable path; a relative path is taken
    // inside the writable path. False (cookies stay as they were) when the file's folder does not exist.
    bool enableCookies(const std::string& path = std::string());
    bool isCookieEnabled() const { return !_cookieFile.empty(); }
    const std::string& getCookieFilename() const { return _cookieFile; }

    // Time-outs for connecting and for the whole transfer. Values below 1 ms are refused (logged): every
    // transfer stays bounded.
    void setConnectTimeout(std::chrono::milliseconds timeout);
    void setTotalTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds getConnectTimeout() const { return _connectTimeout; }
    std::chrono::milliseconds getTotalTimeout() const { return _totalTimeout; }

    // The largest reply body taken; a larger one fails the transfer ("reply larger than N bytes"). 0 is
    // refused (logged). Taken at send(), like the time-outs.
    void setMaxReplyBytes(size_t bytes);
    size_t getMaxReplyBytes() const { return _maxReplyBytes; }

    // Requests sent whose reply has not been delivered (or dropped) yet.
    size_t pendingCount() const;

    struct Core;   // shared with the network thread and with replies on their way to the main thread

private:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<Core> _core;
    std::string _cookieFile;
    std::chrono::milliseconds _connectTimeout = kDefaultConnectTimeout;
    std::chrono::milliseconds _totalTimeout = kDefaultTotalTimeout;
    size_t _maxReplyBytes = kDefaultMaxReplyBytes;
};

} // namespace eng

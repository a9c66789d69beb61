/*
 * Carries a request from send() to its handler and back across two threads. send() copies the
 * request into a Job on the shared Core's queue, run() takes it on the worker thread, perform()
 * drives the curl transfer, and deliver() builds the response on the main thread. The reference
 * taken in send() travels with the Job and is given up once, by deliver(), by ~Delivery or by the
 * client's destructor. Core is held through shared pointers by the client, the worker and the
 * posted replies, so a late reply finds a null client and not a dangling one.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "FileUtils.h"
#include "Log.h"
#include "MainThread.h"

namespace eng {

namespace {

// What the network thread needs of one request, copied at send() so that it never touches the request
// object itself (reference counts are only ever changed on the main thread).
struct Job {
    HttpRequest* request = nullptr;   // the client's reference
    HttpRequest::Type type = HttpRequest::Type::GET;
    std::string url;
    std::string body;
    std::string cookieFile;           // empty: no cookies
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
    size_t maxReplyBytes = 0;
    std::string logName;              // method, address without query, tag
};

// What perform() hands back. A failed transfer has no data, but responseCode may still be set if
// the status arrived before the failure.
struct Result {
    bool transferred = false;         // the transfer completed (whatever the status)
    long responseCode = 0;
    std::vector<char> data;
    std::string errorText;
};

// Scheme, host, port and path of an address; never the query, fragment or user info.
std::string addressForLog(const std::string& url) {
    std::string out = "<invalid address>";
    CURLU* parsed = curl_url();
    if (!parsed) return out;
    // With no flags curl refuses an address that lacks a scheme, so such an address is logged as
    // invalid.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        char* path = nullptr;
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(parsed, CURLUPART_HOST, &host, 0);
        curl_url_get(parsed, CURLUPART_PORT, &port, 0);
        curl_url_get(parsed, CURLUPART_PATH, &path, 0);
        out = std::string(scheme ? scheme : "") + "://" + (host ? host : "");
        // curl yields a port only when the address spells one out; a default port is not added to
        // the log.
        if (port) out += std::string(":") + port;
        out += path ? path : "/";
        // The parts are allocated by curl and must go back through curl_free(), which accepts null
        // for a part that was absent.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        curl_free(path);
    }
    curl_url_cleanup(parsed);
    return out;
}

// The reply body as it arrives, up to a limit: a larger reply ends the transfer.
struct BodySink {
    std::vector<char>* data = nullptr;
    size_t limit = 0;
    bool tooLarge = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t bytes = size * count;
    // Written as a subtraction because the stored size never exceeds the limit, whereas adding
    // could overflow. With a limit of 100 and 90 bytes held, a chunk of 10 is taken and one of 11
    // is refused.
    if (bytes > sink->limit - sink->data->size()) {
        sink->tooLarge = true;
        return 0;   // curl ends the transfer with a write error
    }
    sink->data->insert(sink->data->end(), data, data + bytes);
    return bytes;
}

// Whether the reply's head came to its end (the blank line): a connection closed inside the head is a
// transfer cut short, never a reply.
size_t watchHead(char* data, size_t size, size_t count, void* user) {
    const size_t bytes = size * count;
    // curl passes one whole header line per call, so the blank line comes alone: two bytes with CR
    // LF, one with a bare LF.
    if ((bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n'))
        *static_cast<bool*>(user) = true;
    return bytes;
}

// Once per process: curl's global state outlives destroyInstance() and serves the next client too.
std::once_flag g_curlInit;
bool g_curlReady = false;
// No lock guards this pointer, so getInstance() and destroyInstance() must stay on one thread.
HttpClient* g_instance = nullptr;
std::once_flag g_exitHook;

} // namespace

// A reply on its way to the main thread; it holds the request until it is delivered.
struct Delivery {
    Delivery(Job j, Result r) : job(std::move(j)), result(std::move(r)) {}
    // A copy would release the same reference a second time.
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() {
        if (job.request) job.request->release();
    }
    Job job;
    Result result;
};

// The mutex guards queue, unfinished and stopping. The atomics are read without it, and the
// remaining fields rely on the order of construction, join and cleanup.
struct HttpClient::Core {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;            // sent, not yet started
    std::vector<Job> unfinished;      // started but cut short by shutdown
    bool stopping = false;
    // Says the same as stopping, but perform() can read it in mid-transfer without taking the
    // mutex.
    std::atomic<bool> stopFlag{false};
    // Raised in send() and lowered after the handler returns or the request is dropped, so it
    // covers queued, running and undelivered requests.
    std::atomic<size_t> pending{0};
    HttpClient* client = nullptr;     // main thread only; null once the client has been destroyed
    // Created before the worker starts and cleaned up after it is joined. In between only the
    // worker uses it, apart from curl_multi_wakeup(), which curl allows from another thread.
    CURLM* multi = nullptr;
    std::thread worker;

    void run(const std::shared_ptr<Core>& self);
    Result perform(const Job& job);
    static void deliver(const std::shared_ptr<Core>& core, Job job, Result result);
};

// The worker's loop. The mutex is not held during perform(), so send() never waits for a transfer.
void HttpClient::Core::run(const std::shared_ptr<Core>& self) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // Stopping wins over a non-empty queue; the jobs left there are released by the
            // client's destructor.
            if (stopping) return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        Result result = perform(job);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A stop during the transfer discards even a completed result. The job goes back
            // through unfinished so that its reference is released by the destructor and not on
            // this thread.
            if (stopping) {
                unfinished.push_back(std::move(job));
                return;
            }
        }
        // The task may outlive the client; it holds the core, which knows whether the client is still there.
        // A task that never runs (the process ends first) still lets its request go.
        auto task = std::make_shared<Delivery>(std::move(job), std::move(result));
        // The shared pointer keeps this lambda copyable although Delivery is not. If the client is
        // destroyed after the check above, the task still runs and deliver() sees the null client.
        mainthread::post([self, task] {
            Job delivered = std::move(task->job);
            // Moving a Job leaves its raw pointer set in the source, so without this ~Delivery
            // would release the request again.
            task->job.request = nullptr;   // deliver() lets it go now
            deliver(self, std::move(delivered), std::move(task->result));
        });
    }
}

// Uses the multi interface for a single transfer because its poll can be interrupted from another
// thread.
Result HttpClient::Core::perform(const Job& job) {
    Result result;
    CURL* easy = curl_easy_init();
    if (!easy || !multi) {
        result.errorText = "could not start a transfer";
        if (easy) curl_easy_cleanup(easy);
        return result;
    }
    // Zeroed so that an empty first byte later means curl left no text. curl keeps the address, so
    // the buffer must live until curl_easy_cleanup(), as must sink and headEnded.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    struct curl_slist* headers = nullptr;

    curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
    // An address with another scheme, such as file, fails the transfer.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which would not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes the certificate's name match the host; the peer check alone would accept a
    // valid certificate issued for another host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job.connectTimeoutMs);
    // Includes the connecting phase: with 30000 ms in total, a connection that took 9000 ms leaves
    // 21000 ms for the rest.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job.totalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
    BodySink sink{&result.data, job.maxReplyBytes, false};
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    bool headEnded = false;
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, watchHead);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headEnded);
    if (job.type == HttpRequest::Type::POST) {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        // An empty value removes the Expect header, with which curl could otherwise hold back a
        // larger body while waiting for the server's go-ahead.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets a body with zero bytes go out whole; without it curl would
        // measure the body with strlen().
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        // curl does not copy this buffer, so job.body must stay unchanged until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.body.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (!job.cookieFile.empty()) {
        // Each job has a fresh easy handle, so cookies pass from one to the next only through this
        // file. That works because cleanup writes it before the next job starts.
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, job.cookieFile.c_str());
        curl_easy_setopt(easy, CURLOPT_COOKIEJAR, job.cookieFile.c_str());
    }

    // Stands unless a finished message replaces it, so a failure to add or drive the handle is
    // also reported as an error.
    CURLcode code = CURLE_FAILED_INIT;
    bool aborted = false;
    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            if (running == 0) break;
            if (stopFlag.load()) {
                aborted = true;
                break;
            }
            // Woken early by shutdown (curl_multi_wakeup); the transfer's own time-outs bound the rest.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            // Tested again after the poll so that a shutdown does not start another round of
            // curl_multi_perform().
            if (stopFlag.load()) {
                aborted = true;
                break;
            }
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) code = message->data.result;
        }
        // The handle must leave the multi handle before its cleanup. The result was copied out
        // first, since messages do not survive the removal.
        curl_multi_remove_handle(multi, easy);
    }

    if (aborted) {
        result.errorText = "transfer aborted: the client was shut down";
    } else if (code == CURLE_OK && !headEnded) {
        result.errorText = "reply cut short in its head";
    } else if (code == CURLE_OK) {
        result.transferred = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.responseCode);
    } else {
        // When collectBody() refuses data curl reports just a write error, so the flag selects the
        // clearer text.
        result.errorText = sink.tooLarge ? "reply larger than " + std::to_string(job.maxReplyBytes) + " bytes"
                                         : std::string(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        long responseCode = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
        result.responseCode = responseCode;
    }
    curl_easy_cleanup(easy);   // also writes the cookie file
    // Freed after the easy handle, which refers to the list until then; for GET it is null, which
    // curl accepts.
    curl_slist_free_all(headers);
    // A transfer that failed (cut short, timed out, too large) hands over no part of a body.
    if (!result.transferred) result.data.clear();
    return result;
}

void HttpClient::Core::deliver(const std::shared_ptr<Core>& core, Job job, Result result) {
    HttpRequest* request = job.request;
    HttpClient* client = core->client;
    if (!client) {
        log("http: %s reply dropped, the client was shut down", job.logName.c_str());
    } else if (request->getOwner().expired()) {
        log("http: %s reply dropped, its owner is gone", job.logName.c_str());
    } else {
        auto* response = new HttpResponse(request);
        // Both parts are needed: a 200 whose body passed the limit has a good status but no
        // complete transfer. A completed 204 succeeds; a completed 302 or 404 does not.
        const bool succeed = result.transferred && result.responseCode >= 200 && result.responseCode < 300;
        response->setSucceed(succeed);
        response->setResponseCode(result.responseCode);
        if (result.transferred && !succeed) {
            result.errorText = "HTTP status " + std::to_string(result.responseCode);
        }
        if (succeed) {
            log("http: %s -> %ld", job.logName.c_str(), result.responseCode);
        } else {
            log("http: %s failed: %s", job.logName.c_str(), result.errorText.c_str());
        }
        response->setErrorText(result.errorText);
        response->setResponseData(std::move(result.data));
        // A copy: the handler may replace the request's handler while it runs.
        const HttpResponseCallback callback = request->getResponseCallback();
        if (callback) callback(client, response);
        // A handler that keeps the response beyond its return must hold its own reference.
        response->release();
    }
    request->release();
    // Goes through core because the handler may have destroyed the client.
    core->pending.fetch_sub(1);
}

HttpClient* HttpClient::getInstance() {
    std::call_once(g_curlInit, [] { g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    if (!g_instance) {
        g_instance = new HttpClient();
        // Registered after everything the network thread uses exists, so it runs before any of it goes.
        std::call_once(g_exitHook, [] { std::atexit([] { HttpClient::destroyInstance(); }); });
    }
    return g_instance;
}

void HttpClient::destroyInstance() {
    HttpClient* client = g_instance;
    // Cleared before the delete, so a getInstance() call during destruction creates a new client
    // and does not return the dying one.
    g_instance = nullptr;
    delete client;
}

HttpClient::HttpClient() : _core(std::make_shared<Core>()) {
    _core->client = this;
    if (!g_curlReady) log("http: the network library could not be initialised");
    _core->multi = curl_multi_init();
    if (!_core->multi) log("http: could not create the transfer engine; every request will fail");
    std::shared_ptr<Core> core = _core;
    // Started last: the worker reads multi without a lock, so it must be set by now.
    _core->worker = std::thread([core] { core->run(core); });
}

// The order matters: signal, wake, join, then free what the worker was using.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(_core->mutex);
        // Set under the mutex so that the worker cannot test its condition, miss the change and
        // then sleep through the notification.
        _core->stopping = true;
        _core->stopFlag = true;
    }
    _core->wake.notify_all();
    // The notification above reaches an idle worker; this reaches one waiting inside
    // curl_multi_poll().
    if (_core->multi) curl_multi_wakeup(_core->multi);
    if (_core->worker.joinable()) _core->worker.join();
    _core->client = nullptr;

    std::vector<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(_core->mutex);
        dropped.assign(std::make_move_iterator(_core->queue.begin()), std::make_move_iterator(_core->queue.end()));
        _core->queue.clear();
        for (Job& job : _core->unfinished) dropped.push_back(std::move(job));
        _core->unfinished.clear();
    }
    // Done outside the lock, since letting a request go can run the destructors of whatever its
    // handler captured.
    for (Job& job : dropped) {
        job.request->release();
        _core->pending.fetch_sub(1);
    }
    if (_core->multi) {
        curl_multi_cleanup(_core->multi);
        _core->multi = nullptr;
    }
}

// A malformed address is still queued and returns true; its failure reaches the handler later.
bool HttpClient::send(HttpRequest* request) {
    if (!request) {
        log("http: send() without a request");
        return false;
    }
    Job job;
    job.request = request;
    job.type = request->getRequestType();
    job.url = request->getUrl();
    if (job.type == HttpRequest::Type::POST) job.body = request->getRequestData();
    job.cookieFile = _cookieFile;
    job.connectTimeoutMs = static_cast<long>(_connectTimeout.count());
    job.totalTimeoutMs = static_cast<long>(_totalTimeout.count());
    job.maxReplyBytes = _maxReplyBytes;
    job.logName = std::string(HttpRequest::typeName(job.type)) + " " + addressForLog(job.url) + " [" +
                  request->getTag() + "]";

    request->retain();
    _core->pending.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(_core->mutex);
        _core->queue.push_back(std::move(job));
    }
    _core->wake.notify_one();
    return true;
}

bool HttpClient::enableCookies(const std::string& path) {
    std::string file;
    if (path.empty()) {
        // Joined without a separator, so the writable path has to end with one.
        file = FileUtils::getInstance()->getWritablePath() + kDefaultCookieFile;
    } else if (path.front() == '/') {
        file = path;
    } else {
        file = FileUtils::getInstance()->getWritablePath() + path;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // A path ending in a slash has no file name and is refused. The error argument makes a failed
    // lookup return false instead of throwing.
    if (std::filesystem::path(file).filename().empty() || !std::filesystem::is_directory(folder, error)) {
        log("http: cannot keep cookies in %s: no such folder", file.c_str());
        return false;
    }
    _cookieFile = file;
    return true;
}

void HttpClient::setConnectTimeout(std::chrono::milliseconds timeout) {
    // Zero would make curl fall back to its own, much longer connect limit.
    if (timeout.count() < 1) {
        log("http: connect time-out of %lld ms refused", static_cast<long long>(timeout.count()));
        return;
    }
    _connectTimeout = timeout;
}

void HttpClient::setTotalTimeout(std::chrono::milliseconds timeout) {
    // Zero would mean no limit at all to curl.
    if (timeout.count() < 1) {
        log("http: total time-out of %lld ms refused", static_cast<long long>(timeout.count()));
        return;
    }
    _totalTimeout = timeout;
}

void HttpClient::setMaxReplyBytes(size_t bytes) {
    if (bytes == 0) {
        log("http: a reply limit of 0 bytes refused");
        return;
    }
    _maxReplyBytes = bytes;
}

size_t HttpClient::pendingCount() const { return _core->pending.load(); }

} // namespace eng

/*
 * Serves HTTP requests on a loopback socket, with cpp-httplib doing the parsing and reply writing
 * on top of a stream that enforces the limits. serve() accepts connections and hands each to a
 * detached thread, where serveConnection() runs requests one after another through the library.
 * The library calls back into the handlers set up in the constructor, which find their stream
 * through a thread-local pointer, gather the body and pass the exchange to the caller's handler.
 * The set of open descriptors, guarded by the mutex, both counts connections and tells stop() when
 * the last thread is done. listen() has to succeed before serve() does anything.
 */
#include "HttpFront.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

#include "Log.h"

namespace gameserver {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kWriteTimeoutMs = 5000;
constexpr int kMaxRequestsPerConnection = 100;

// Milliseconds left, kept within 0 and INT_MAX. A passed deadline must give 0 and not a negative
// number, because poll() takes a negative timeout as "wait without end".
int msUntil(SteadyClock::time_point when) {
    const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(when - SteadyClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// 1 when fd is ready for the events (or the peer is gone: the next call says so), 0 when the time ran
// out, -1 on an error.
int waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int rc;
    do rc = ::poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc > 0 ? 1 : rc;
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size)
                        : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    char text[INET_ADDRSTRLEN] = "";
    // On a failure the text stays empty and the port becomes 0, so the caller gets defined values
    // either way.
    if (rc == 0 && address.sin_family == AF_INET) ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    ip = text;
    port = rc == 0 ? ntohs(address.sin_port) : 0;
}

// The headers the client sent (the library adds four of its own: the two addresses and ports).
size_t clientHeaderCount(const httplib::Request& request) {
    // Twelve entries with the library's four among them give 8. The min() keeps the unsigned count
    // from wrapping below zero.
    size_t count = request.headers.size();
    for (const char* own : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
        count -= std::min(count, request.headers.count(own));
    return count;
}

} // namespace

// The library's server, for its request parsing and reply writing on a stream of ours.
struct HttpFront::Library : httplib::Server {
    using httplib::Server::process_request;
};

// One client connection: the stream a request is read from and its reply written to. Reading stops
// (fails) at the request's deadline and once the request has taken its allowance of bytes.
class HttpFront::Connection : public httplib::Stream {
public:
    // Borrows both arguments: the descriptor is closed by serveConnection(), and the limits belong
    // to the HttpFront, which must outlive the connection.
    Connection(int fd, const HttpLimits& limits) : _fd(fd), _limits(limits) {}

    // A new request, due whole by `deadline`; its head may take maxHeadBytes.
    void startRequest(SteadyClock::time_point deadline) {
        _deadline = deadline;
        // _begin and _end are left alone on purpose. One recv() can bring in the start of the next
        // request along with the end of this one, and those bytes must still be there to read.
        _used = 0;
        _allowance = _limits.maxHeadBytes;
        _over = _late = _close = false;
        _refusal = 0;
    }
    // The head is in: the body may take its limit, with room for a chunked body's framing.
    void headDone() { _allowance = _used + 2 * _limits.maxBodyBytes + 1024; }
    // Only noted here, since the setup callback that calls it has no reply to fill; the request
    // handler looks it up and answers. 0 means no refusal.
    void refuse(int status) { _refusal = status; }
    int refusal() const { return _refusal; }
    void closeAfterReply() { _close = true; }
    bool overAllowance() const { return _over; }
    bool late() const { return _late; }
    // In these cases part of the request may still be unread, and a kept-alive connection would
    // take those leftover bytes for the start of the next request.
    bool mustClose() const { return _over || _late || _close; }
    // Whether a byte is there before `until` (a closed connection counts: the read tells).
    bool waitForData(SteadyClock::time_point until) const {
        // The buffer is looked at first: poll() knows only what the kernel still holds, so a
        // request already read into _buffer would otherwise sit there until the timeout.
        return _begin < _end || waitFor(_fd, POLLIN, msUntil(until)) == 1;
    }

    bool is_readable() const override { return waitForData(_deadline); }
    bool is_writable() const override { return waitFor(_fd, POLLOUT, kWriteTimeoutMs) == 1; }

    ssize_t read(char* ptr, size_t size) override {
        if (size == 0) return 0;
        // With an allowance of 16384 bytes, exactly 16384 can be read and the next read fails.
        // headDone() raises the allowance before the body is read, so a head of just that size
        // passes.
        if (_used >= _allowance) {
            _over = true;
            return -1;
        }
        if (_begin == _end) {
            // With no time left the socket isn't even polled: bytes that wait there after the
            // deadline count as late too.
            const int wait = msUntil(_deadline);
            const int ready = wait == 0 ? 0 : waitFor(_fd, POLLIN, wait);
            if (ready == 0) _late = true;
            if (ready != 1) return -1;
            ssize_t n;
            do n = ::recv(_fd, _buffer, sizeof _buffer, 0);
            while (n < 0 && errno == EINTR);
            // A closed peer (0) or a socket error (-1) sets neither _over nor _late, which is how
            // the handler comes to answer 400 for a body cut short.
            if (n <= 0) return n;
            _begin = 0;
            _end = static_cast<size_t>(n);
        }
        // The smallest of three bounds. Asked for 8192 with 1000 bytes buffered and 300 left of
        // the allowance, it hands over 300, and the next read reports the overrun.
        const size_t n = std::min({size, _end - _begin, _allowance - _used});
        std::memcpy(ptr, _buffer + _begin, n);
        _begin += n;
        _used += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        size_t done = 0;
        while (done < size) {
            if (waitFor(_fd, POLLOUT, kWriteTimeoutMs) != 1) break;
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // would by default end the whole process. A partial send carries on from `done`.
            const ssize_t n = ::send(_fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // Reports a short count when some bytes went out before the failure, and -1 only when none
        // did.
        return done > 0 || size == 0 ? static_cast<ssize_t>(done) : -1;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(_fd, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(_fd, false, ip, port); }
    socket_t socket() const override { return _fd; }

private:
    const int _fd;
    const HttpLimits& _limits;
    char _buffer[4096];
    // The unread part of _buffer is [_begin, _end); equal values mean it is empty and the next
    // read refills it.
    size_t _begin = 0, _end = 0;
    // _used counts bytes handed to the library for the current request, not bytes received, so
    // buffered bytes of a following request are not charged to this one.
    size_t _used = 0, _allowance = 0;
    SteadyClock::time_point _deadline;
    bool _over = false, _late = false, _close = false;
    int _refusal = 0;
};

namespace {
// The connection whose request the running thread serves (the library calls the handlers on it).
thread_local HttpFront::Connection* tConnection = nullptr;

void refusal(httplib::Response& out, int status, const char* text) {
    out.status = status;
    out.set_content(text, "text/plain; charset=utf-8");
}
} // namespace

HttpFront::HttpFront(HttpLimits limits, Handler handler)
    : _limits(limits), _handler(std::move(handler)), _library(std::make_unique<Library>()) {
    _library->set_payload_max_length(_limits.maxBodyBytes);
    _library->set_keep_alive_max_count(kMaxRequestsPerConnection);
    // Rounds up to whole seconds, at least 1: 5000 ms gives 5, 5001 gives 6, 0 gives 1. The
    // waiting and counting between requests is done by the loop in serveConnection().
    _library->set_keep_alive_timeout(std::max(1, (_limits.requestTimeoutMs + 999) / 1000));
    // Shared by GET and POST; a null reader marks a GET. It captures `this`, so the HttpFront must
    // stay at one address, which the deleted copy operations ensure.
    auto respond = [this](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader* reader) {
        Connection* connection = tConnection;
        if (!connection) return refusal(out, 500, "server error");
        // The body has not been read at this point, so the connection can't be reused after the
        // reply.
        if (connection->refusal()) {
            connection->closeAfterReply();
            return refusal(out, connection->refusal(), "request refused: too many header lines");
        }
        HttpExchange exchange;
        exchange.post = reader != nullptr;
        exchange.path = in.path;
        if (reader) {
            if (in.is_multipart_form_data()) {
                connection->closeAfterReply();
                return refusal(out, 400, "bad request: multipart bodies are not taken");
            }
            bool tooLarge = false;
            // Called for each piece as it arrives, so the limit holds without a declared length.
            // With 16000 bytes gathered and a limit of 16384, a piece of 500 is refused before it
            // is stored; returning false ends the reading.
            const bool whole = (*reader)([&](const char* data, size_t size) {
                if (exchange.body.size() + size > _limits.maxBodyBytes) {
                    tooLarge = true;
                    return false;
                }
                exchange.body.append(data, size);
                return true;
            });
            if (!whole) {
                connection->closeAfterReply();
                // Too large can show in three ways: our own count, the stream's allowance (chunk
                // framing included), or the library's 413 for the declared length.
                if (tooLarge || connection->overAllowance() || out.status == 413)
                    return refusal(out, 413, "request refused: the body is too large");
                if (connection->late()) return refusal(out, 408, "request refused: it took too long");
                return refusal(out, 400, "bad request: the body is incomplete");
            }
        }
        _handler(exchange);
        out.status = exchange.status;
        out.set_content(exchange.reply, exchange.contentType.c_str());
    };
    _library->Get(".*", [respond](const httplib::Request& in, httplib::Response& out) { respond(in, out, nullptr); });
    // The form with a content reader leaves the body unread until respond() asks for it, so a
    // request refused for its header lines costs no body reading.
    _library->Post(".*", [respond](const httplib::Request& in, httplib::Response& out,
                                   const httplib::ContentReader& reader) { respond(in, out, &reader); });
}

HttpFront::~HttpFront() {
    // Must come first: the connection threads are detached and use this object until stop() has
    // seen them all finish.
    stop();
    if (_listenFd >= 0) ::close(_listenFd);
    for (int fd : _wakeFds)
        if (fd >= 0) ::close(fd);
}

bool HttpFront::listen(int port, std::string* error) {
    if (port < 0 || port > 65535) {
        *error = "port out of range";
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    // Address reuse only (a quick restart), never port sharing: a port in use is refused.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // getsockname() writes the bound address back, which is where the real port comes from when 0
    // was asked for. The pipe is made last, so a failed bind leaves no pipe behind.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || ::pipe2(_wakeFds, O_CLOEXEC) != 0) {
        *error = port == 0 ? "cannot bind 127.0.0.1 to a free port" : "cannot bind 127.0.0.1:" + std::to_string(port);
        ::close(fd);
        return false;
    }
    _listenFd = fd;
    _port = ntohs(address.sin_port);
    return true;
}

void HttpFront::serve() {
    while (_listenFd >= 0 && !_stopping) {
        pollfd ready[2] = {{_listenFd, POLLIN, 0}, {_wakeFds[0], POLLIN, 0}};
        const int rc = ::poll(ready, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) {
            eng::log("server: waiting for connections failed: %s", std::strerror(errno));
            return;
        }
        // The wake byte is not read out, so the pipe stays readable and a later serve() ends as
        // well. Looked at before accepting, so no new connection is taken once stop() was called.
        if (ready[1].revents) return;
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: give the open connections a moment to end.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        int yes = 1;
        // A reply leaves in more than one write (head, then body): without this the body would wait
        // for the client's delayed acknowledgement.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        bool full = false;
        {
            std::lock_guard<std::mutex> held(_mutex);
            // Tested under the lock. stop() sets the flag before it takes the same lock, so either
            // the flag is seen here or the descriptor is already in _open when stop() walks it.
            if (_stopping) {
                ::close(fd);
                return;
            }
            full = _open.size() >= static_cast<size_t>(_limits.maxConnections);
            if (!full) _open.insert(fd);
        }
        if (full) {
            refuseBusy(fd);
            continue;
        }
        try {
            // The descriptor is in _open before the thread starts; that entry stands in for a
            // join, as stop() waits for it to go.
            std::thread([this, fd] { serveConnection(fd); }).detach();
        } catch (const std::system_error& e) {
            eng::log("server: no thread for a connection: %s", e.what());
            {
                std::lock_guard<std::mutex> held(_mutex);
                _open.erase(fd);
            }
            refuseBusy(fd);
        }
    }
}

void HttpFront::refuseBusy(int fd) {
    // A ready-made reply, sent with no thread and no library. "busy" is the 4 bytes of
    // Content-Length, and the send doesn't wait, so a slow client can't hold up the accept loop.
    static const char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                "Content-Length: 4\r\nConnection: close\r\n\r\nbusy";
    eng::log("server: a connection refused: %d are open", _limits.maxConnections);
    (void)!::send(fd, kBusy, sizeof kBusy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

void HttpFront::serveConnection(int fd) {
    {
        Connection connection(fd, _limits);
        tConnection = &connection;
        // Runs when the head is parsed and before the body is read: it raises the allowance and
        // counts the header lines. With a limit of 100, 100 lines pass and 101 get 431.
        auto setup = [this, &connection](httplib::Request& request) {
            connection.headDone();
            if (clientHeaderCount(request) > _limits.maxHeaderLines) connection.refuse(431);
        };
        const auto timeout = std::chrono::milliseconds(_limits.requestTimeoutMs);
        // The first request is due whole within the time from the connection; a later one from its
        // first byte, which must come within the same time.
        SteadyClock::time_point due = SteadyClock::now() + timeout;
        for (int n = 0; n < kMaxRequestsPerConnection && !_stopping; ++n) {
            if (!connection.waitForData(due)) break;
            // With 5000 ms, the first request must be whole 5 s after the thread starts serving. A
            // later one has 5 s to show its first byte and, from then, 5 s to be whole.
            connection.startRequest(n == 0 ? due : SteadyClock::now() + timeout);
            bool closed = false;
            const bool served =
                _library->process_request(connection, n + 1 == kMaxRequestsPerConnection, closed, setup);
            if (!served || closed || connection.mustClose()) break;
            due = SteadyClock::now() + timeout;
        }
        tConnection = nullptr;
    }
    std::lock_guard<std::mutex> held(_mutex);
    // Erased and closed under one lock. Once closed, the number can be given to a new connection,
    // and a stale entry would then be confused with it.
    _open.erase(fd);
    ::close(fd);
    // Notified with the lock still held, so stop() can't return, and the object can't be
    // destroyed, before this call is made.
    _idle.notify_all();
}

void HttpFront::stop() {
    // The flag comes first, then the byte that wakes serve() from its endless poll, then the lock.
    _stopping = true;
    if (_wakeFds[1] >= 0) {
        const char wake = 1;
        (void)!::write(_wakeFds[1], &wake, 1);
    }
    std::unique_lock<std::mutex> held(_mutex);
    // shutdown() and not close(): it wakes a thread blocked on the socket, while the descriptor
    // stays valid until that thread closes it itself.
    for (int fd : _open) ::shutdown(fd, SHUT_RDWR);
    // The wait gives up the mutex, which the threads need to remove their entries. A handler must
    // not call stop(): its own connection would stay in _open and the wait would not end.
    _idle.wait(held, [this] { return _open.empty(); });
}

} // namespace gameserver

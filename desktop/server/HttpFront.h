#pragma once
// The server's HTTP side: cpp-httplib reads the requests and writes the replies, our code around it
// bounds what a client can take. A listening socket of our own on 127.0.0.1 (with the system's full
// backlog, not the library's 5), a thread for each connection (at most maxConnections at once; one more
// is answered 503 and closed), and under every request a stream that holds it to its limits: the head
// (request line and headers) at most maxHeadBytes and maxHeaderLines lines, the body at most
// maxBodyBytes whether it comes with a length or chunked (413), and the whole request within
// requestTimeoutMs of its first byte (408), so a client that trickles its bytes holds one connection
// for that long and no more. An idle kept-alive connection is closed after the same time.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace gameserver {

struct HttpLimits {
    size_t maxHeadBytes = 16 * 1024;
    size_t maxHeaderLines = 100;
    size_t maxBodyBytes = 16 * 1024;
    int requestTimeoutMs = 5000;
    int maxConnections = 256;
};

struct HttpExchange {
    bool post = false;
    std::string path;
    std::string body;
    // The reply.
    int status = 200;
    std::string reply;
    std::string contentType;
};

class HttpFront {
public:
    // Runs on a connection's thread for every whole request (GET or POST).
    using Handler = std::function<void(HttpExchange& exchange)>;

    HttpFront(HttpLimits limits, Handler handler);
    ~HttpFront();   // stops serving
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Listens on 127.0.0.1 at the port (0: any free one); false with a reason.
    bool listen(int port, std::string* error);
    int port() const { return _port; }
    // Accepts connections until stop(); returns at once when not listening.
    void serve();
    // Ends serve(), closes every connection and waits for their threads; safe to call twice.
    void stop();

    struct Library;
    class Connection;

private:
    void serveConnection(int fd);
    void refuseBusy(int fd);

    HttpLimits _limits;
    Handler _handler;
    std::unique_ptr<Library> _library;
    int _listenFd = -1;
    int _wakeFds[2] = {-1, -1};
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::mutex _mutex;
    std::condition_variable _idle;
    std::set<int> _open;   // the connections being served
};

} // namespace gameserver

#include "GameServer.h"

#include <algorithm>

#include <httplib.h>

#include <chrono>
#include <ctime>

#include "Clock.h"
#include "Log.h"

namespace gameserver {

namespace {
const size_t kMaxBody = 16 * 1024;
}

Reply Reply::text(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
}

Reply Reply::json(std::string body) {
    Reply r;
    r.body = std::move(body);
    r.contentType = "application/json; charset=utf-8";
    return r;
}

Reply Reply::badRequest(const std::string& why) {
    Reply r;
    r.status = 400;
    r.body = "bad request: " + why;
    return r;
}

Reply Reply::maintenance() { return text("-999"); }

const char* methodName(Method method) { return method == Method::Get ? "GET" : "POST"; }

bool RouteContext::intField(const std::string& key, int* out) const {
    return form.has(key) && parseInt(form.text(key), out);
}

struct GameServer::Http {
    httplib::Server server;
    std::atomic<bool> finished{false};
};

GameServer::GameServer(ServerOptions options) : _options(std::move(options)), _maintenance(_options.maintenance) {
    addGameRoutes(*this);
}

GameServer::~GameServer() { stop(); }

bool GameServer::addRoute(Route route) {
    if (_running) {
        eng::log("server: route %s %s refused: routes are added before serving", methodName(route.method),
                 route.path.c_str());
        return false;
    }
    if (route.path.empty() || route.path[0] != '/' || !route.handler) {
        eng::log("server: route %s \"%s\" refused: it needs a path and a handler", methodName(route.method),
                 route.path.c_str());
        return false;
    }
    auto key = std::make_pair(route.method, route.path);
    if (_routes.count(key)) {
        eng::log("server: route %s %s is already there", methodName(route.method), route.path.c_str());
        return false;
    }
    _routes.emplace(key, std::move(route));
    return true;
}

bool GameServer::hasRoute(Method method, const std::string& path) const {
    return _routes.count(std::make_pair(method, path)) > 0;
}

bool GameServer::inMaintenance() { return _maintenance || _store.maintenance(); }

Reply GameServer::handle(Method method, const std::string& path, const std::string& body) {
    auto it = _routes.find(std::make_pair(method, path));
    if (it == _routes.end()) {
        Method other = method == Method::Get ? Method::Post : Method::Get;
        Reply r;
        if (_routes.count(std::make_pair(other, path))) {
            r.status = 405;
            r.body = "method not allowed";
        } else {
            r.status = 404;
            r.body = "not found";
        }
        return r;
    }
    const Route& route = it->second;
    if (route.honoursMaintenance && inMaintenance()) return Reply::maintenance();
    Form form;
    if (method == Method::Post) {
        std::string error;
        if (!Form::parse(body, &form, &error)) return Reply::badRequest(error);
    }
    RouteContext context{form, _store, _options};
    return route.handler(context);
}

bool GameServer::start(std::string* error) {
    if (_running) {
        *error = "already serving";
        return false;
    }
    if (!_store.isOpen() && !_store.open(_options.dbPath, error)) return false;
    _http = std::make_unique<Http>();
    httplib::Server& server = _http->server;
    server.set_payload_max_length(kMaxBody);
    const int timeoutMs = std::max(1, _options.readTimeoutMs);
    server.set_read_timeout(timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    server.set_keep_alive_timeout(std::max(1, (timeoutMs + 999) / 1000));
    // A reply leaves in more than one write (head, then body): without this the body would wait for the
    // client's delayed acknowledgement, some 40 ms a request.
    server.set_tcp_nodelay(true);
    // Address reuse only (a quick restart), never port sharing: a port in use is refused.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    auto serve = [this](Method method) {
        return [this, method](const httplib::Request& in, httplib::Response& out) {
            Reply reply;
            try {
                reply = handle(method, in.path, in.body);
            } catch (const std::exception& e) {
                eng::log("server: %s %s failed: %s", methodName(method), in.path.c_str(), e.what());
                reply = Reply();
                reply.status = 500;
                reply.body = "server error";
            }
            eng::log("server: %s %s -> %d", methodName(method), in.path.c_str(), reply.status);
            out.status = reply.status;
            out.set_content(reply.body, reply.contentType.c_str());
        };
    };
    server.Get(".*", serve(Method::Get));
    server.Post(".*", serve(Method::Post));

    int port = _options.port;
    if (port < 0 || port > 65535) {
        *error = "port out of range";
        return false;
    }
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            *error = "cannot bind 127.0.0.1 to a free port";
            return false;
        }
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        *error = "cannot bind 127.0.0.1:" + std::to_string(port);
        return false;
    }
    _port = port;
    _running = true;
    Http* http = _http.get();
    _thread = std::thread([http] {
        http->server.listen_after_bind();
        http->finished = true;
    });
    // A stop() only takes effect once the accept loop runs (the socket listens already): wait for it.
    for (int i = 0; i < 5000 && !http->server.is_running() && !http->finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void GameServer::stop() {
    if (_thread.joinable()) {
        // A stop() that comes before the accept loop runs is lost: repeat it until the loop has ended.
        while (!_http->finished) {
            if (_http->server.is_running()) _http->server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        _thread.join();
    }
    _http.reset();
    _running = false;
}

std::string GameServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

std::string utcTimeText() {
    struct tm t {};
    eng::clock::utcTime(eng::clock::now(), &t);
    char text[64];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

int yesterdayDate() {
    struct tm t {};
    eng::clock::localTime(eng::clock::now(), &t);
    t.tm_mday -= 1;
    t.tm_hour = 12;   // clear of daylight-saving edges
    t.tm_isdst = -1;
    eng::clock::makeLocalTime(&t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

} // namespace gameserver

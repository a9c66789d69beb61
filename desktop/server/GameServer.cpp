/*
 * Answers requests by looking up method and exact path in a routing table filled by the
 * constructor and closed to additions while serving. start() opens the store, binds the port and
 * runs HttpFront on its own thread; each exchange then goes through handle(), which picks the
 * route, applies maintenance, parses the form and calls the handler. The reply is copied back into
 * the exchange, and stop() undoes the serving part but leaves the store open.
 */
#include "GameServer.h"

#include <algorithm>

#include <ctime>

#include "Clock.h"
#include "Log.h"
#include "SafeText.h"

namespace gameserver {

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

// The status stays 200, so a client can tell maintenance only from the body.
Reply Reply::maintenance() { return text("-999"); }

const char* methodName(Method method) { return method == Method::Get ? "GET" : "POST"; }

// A missing field leaves out untouched, since parseInt is not reached.
bool RouteContext::intField(const std::string& key, int* out) const {
    return form.has(key) && parseInt(form.text(key), out);
}

// The flag is read from _options because the parameter has already been moved from; this relies on
// _options being declared before _maintenance.
GameServer::GameServer(ServerOptions options) : _options(std::move(options)), _maintenance(_options.maintenance) {
    addGameRoutes(*this);
}

GameServer::~GameServer() { stop(); }

bool GameServer::addRoute(Route route) {
    // handle() reads the table without a lock, so it must not change while requests are being
    // served.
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

// Either switch is enough: setMaintenance(false) does not end maintenance that is set in the
// store.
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
    // Checked before the form is parsed, so during maintenance even a malformed POST to such a
    // route gets "-999", not 400.
    if (route.honoursMaintenance && inMaintenance()) return Reply::maintenance();
    Form form;
    if (method == Method::Post) {
        std::string error;
        if (!Form::parse(body, &form, &error)) return Reply::badRequest(error);
    }
    // The context holds references, and form dies with this call, so a handler must not keep the
    // context.
    RouteContext context{form, _store, _options};
    return route.handler(context);
}

bool GameServer::start(std::string* error) {
    if (_running) {
        *error = "already serving";
        return false;
    }
    // After a stop() the store is still open, and a restart reuses it.
    if (!_store.isOpen() && !_store.open(_options.dbPath, error)) return false;
    HttpLimits limits;
    // Zero or negative limits become 1.
    limits.requestTimeoutMs = std::max(1, _options.requestTimeoutMs);
    limits.maxConnections = std::max(1, _options.maxConnections);
    auto serve = [this](HttpExchange& exchange) {
        const Method method = exchange.post ? Method::Post : Method::Get;
        Reply reply;
        try {
            reply = handle(method, exchange.path, exchange.body);
        } catch (const std::exception& e) {
            eng::log("server: %s %s failed: %s", methodName(method), eng::loggableText(exchange.path).c_str(), e.what());
            // A fresh Reply gives the 500 the default content type.
            reply = Reply();
            reply.status = 500;
            reply.body = "server error";
        }
        eng::log("server: %s %s -> %d", methodName(method), eng::loggableText(exchange.path).c_str(), reply.status);
        exchange.status = reply.status;
        exchange.reply = std::move(reply.body);
        exchange.contentType = std::move(reply.contentType);
    };
    auto http = std::make_unique<HttpFront>(limits, serve);
    // Kept in a local until listening succeeds, so a failed start leaves _http and _running
    // unchanged and can be retried.
    if (!http->listen(_options.port, error)) return false;
    _http = std::move(http);
    // Asked of the listener, because the option may be 0 for any free port.
    _port = _http->port();
    _running = true;
    _thread = std::thread([front = _http.get()] { front->serve(); });
    return true;
}

void GameServer::stop() {
    if (_http) _http->stop();
    // The thread uses a raw pointer to the front, so it must finish before _http is reset.
    if (_thread.joinable()) _thread.join();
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
    // On the first of a month this gives day 0, which makeLocalTime must normalise: 1 March 2024
    // becomes 29 February, returned as 20240229.
    t.tm_mday -= 1;
    t.tm_hour = 12;   // clear of daylight-saving edges
    t.tm_isdst = -1;
    eng::clock::makeLocalTime(&t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

} // namespace gameserver

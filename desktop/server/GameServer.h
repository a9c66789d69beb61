#pragma once
// The local game server: answers the game's requests on 127.0.0.1 from its SQLite file.
//
// The HTTP side and its limits (head, body, time, connections) are HttpFront's (HttpFront.h).
// Requests are found in a routing table by method and exact path. A POST body is read as a form
// (ServerForm.h); a malformed one is refused with HTTP 400 and a short text before any route sees it.
// While maintenance is on (the --maintenance start option, setMaintenance(), or the switch kept in the
// file, which an operator command turns on and off), the routes that honour it answer "-999".
//
// A subsystem adds its requests with a function that calls addRoute(), listed in addGameRoutes()
// (ServerRoutes.cpp).
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "HttpFront.h"
#include "ServerForm.h"
#include "ServerStore.h"

namespace gameserver {

struct ServerOptions {
    std::string dbPath;
    int port = 0;               // 0: any free port
    std::string promoKey;       // the cross-promotion access key; empty refuses every app-list query
    std::string signingKey;     // the request-signing constant (from the environment); empty refuses signed requests
    bool maintenance = false;   // maintenance from the start
    // A test seam for scripted runs: the server's wall clock read from this file (eng::FileClock),
    // which the scripted run writes; empty: the system clock. Given on the command line only.
    std::string clockFile;
    // How long a client may take to send one whole request, head and body (and an idle kept-alive
    // connection may stay): a client that stalls or trickles its bytes then loses its connection.
    int requestTimeoutMs = 5000;
    // Connections served at once; one more is answered 503 and closed.
    int maxConnections = 256;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";

    static Reply text(std::string body);
    static Reply json(std::string body);
    static Reply badRequest(const std::string& why);   // 400 "bad request: why"
    static Reply maintenance();                        // "-999"
};

enum class Method { Get, Post };
const char* methodName(Method method);

class GameServer;

// What a route's handler gets: the decoded form (empty for GET), the store and the options.
struct RouteContext {
    const Form& form;
    Store& store;
    const ServerOptions& options;

    // The form's field as a whole int; false when missing or not a number.
    bool intField(const std::string& key, int* out) const;
};

using RouteHandler = std::function<Reply(const RouteContext& context)>;

struct Route {
    Method method = Method::Post;
    std::string path;
    bool honoursMaintenance = true;
    RouteHandler handler;
};

class GameServer {
public:
    explicit GameServer(ServerOptions options);   // with the game's routes (addGameRoutes)
    ~GameServer();                                 // stops serving
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // False (logged) for a path already routed with that method, an empty path, no handler, or once
    // serving has started.
    bool addRoute(Route route);
    bool hasRoute(Method method, const std::string& path) const;

    // Opens the store and starts serving on 127.0.0.1 on the serving thread; false with a reason.
    bool start(std::string* error);
    void stop();                                   // waits for the serving thread; safe to call twice
    bool isRunning() const { return _running; }
    int port() const { return _port; }
    std::string baseUrl() const;                   // "http://127.0.0.1:<port>"

    void setMaintenance(bool on) { _maintenance = on; }
    bool inMaintenance();                          // the option, setMaintenance() or the stored switch

    // One request through the routing table, as the serving threads run it.
    Reply handle(Method method, const std::string& path, const std::string& body);

    Store& store() { return _store; }
    const ServerOptions& options() const { return _options; }

private:
    ServerOptions _options;
    Store _store;
    std::map<std::pair<Method, std::string>, Route> _routes;
    std::atomic<bool> _maintenance{false};
    std::atomic<bool> _running{false};
    int _port = 0;
    std::unique_ptr<HttpFront> _http;
    std::thread _thread;
};

// Adds every request the game sends (ServerRoutes.cpp).
void addGameRoutes(GameServer& server);
// The slot machine's jackpot requests (SlotRoutes.cpp).
void addSlotRoutes(GameServer& server);
// The slot machines' stakes (50, 500, 2000, 5000, 20000); a pool's seed is 100 stakes, at least 2000.
bool isSlotMachine(int sno);
int slotPoolSeed(int sno);
// Operator commands on the file: a machine's pool (at least 1) and the last winner's name.
bool setSlotPool(Store& store, int sno, int pool);
bool setSlotWinner(Store& store, int sno, const std::string& name);
// True when sid is the lowercase hex SHA-256 of the signing constant followed by the numbers.
bool signatureMatches(const std::string& signingKey, const std::string& numbers, const std::string& sid);

// The server's clock as the replies give it: UTC "%04d-%02d-%02d %02d:%02d:%02d", and yesterday's
// local date as yyyymmdd.
std::string utcTimeText();
int yesterdayDate();

} // namespace gameserver

// The slot machine's requests: the jackpot pool of each machine, the stake reports that feed it, the
// jackpot confirmation and the last winner's name.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <string>

#include "GameServer.h"
#include "Log.h"
#include "SafeText.h"

namespace gameserver {

namespace {

// The machines that exist. The number is also an amount: slotPoolSeed derives the starting pool
// from it and slotMoneyUpload expects a report of five times it, so a machine added here needs no
// second table in this file.
const int kMachines[] = {50, 500, 2000, 5000, 20000};

// poolOf runs this on each call, so the other functions here reach the table by calling poolOf
// first. winner stays NULL until setSlotWinner writes a name.
bool ensureTables(Store& store) {
    return store.execute("CREATE TABLE IF NOT EXISTS slot_pool (sno INTEGER PRIMARY KEY, pool INTEGER NOT NULL, "
                         "winner TEXT)");
}

// The machine's pool, seeded when missing; 0 on failure.
int poolOf(Store& store, int sno) {
    // Held from the lookup to the insert, so two threads cannot both find the row missing and seed
    // it. The mutex is recursive, which lets callers that already hold the lock, or run inside a
    // transaction, call this.
    Store::Lock lock = store.lock();
    if (!ensureTables(store)) return 0;
    Statement find(store, "SELECT pool FROM slot_pool WHERE sno = ?");
    find.bind(1, sno);
    // A stored value below 1 is given as 1, because callers read 0 as a failure.
    if (find.step()) return find.columnInt(0) < 1 ? 1 : find.columnInt(0);
    // step() is false both for no row and for an error; only a missing row may go on to the
    // seeding.
    if (find.failed()) return 0;
    Statement seed(store, "INSERT INTO slot_pool (sno, pool) VALUES (?, ?)");
    seed.bind(1, sno).bind(2, slotPoolSeed(sno));
    return seed.run() ? slotPoolSeed(sno) : 0;
}

// Replaces the pool, held to 1..INT_MAX so that poolOf can read it back as an int and never as its
// failure value. poolOf comes first because an UPDATE of a missing row changes nothing and still
// succeeds.
bool storePool(Store& store, int sno, long long pool) {
    Store::Lock lock = store.lock();
    if (poolOf(store, sno) == 0) return false;
    if (pool < 1) pool = 1;
    if (pool > INT_MAX) pool = INT_MAX;
    Statement put(store, "UPDATE slot_pool SET pool = ? WHERE sno = ?");
    put.bind(1, pool).bind(2, sno);
    return put.run();
}

// Adds to the machine's pool (seeded first when missing) in one statement of one transaction, held at
// the largest int: reports that come at once all count.
bool addToPool(Store& store, int sno, int amount) {
    return store.transaction([&store, sno, amount] {
        // Seeding and adding commit together: the first report of 250 on machine 50 seeds 5000 and
        // leaves 5250.
        if (poolOf(store, sno) == 0) return false;
        // SQLite adds in 64 bits, so the sum is whole when MIN caps it: 2147483000 + 1000 is
        // stored as 2147483647.
        Statement put(store, "UPDATE slot_pool SET pool = MIN(pool + ?, 2147483647) WHERE sno = ?");
        put.bind(1, amount).bind(2, sno);
        return put.run();
    });
}

// SHA-256 as 64 lower-case hex digits, or an empty string when the digest fails, which
// signatureMatches takes as no match.
std::string hexSha256(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) return std::string();
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High half of the byte first: 0xa7 becomes "a7".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

// For storage failures; requests refused by the slot rules get the text "-1" instead.
Reply serverError() {
    Reply r = Reply::text("server error");
    r.status = 500;
    return r;
}

// uno and sno of a slot request; a refusal when either is missing or the machine is unknown.
bool slotFields(const RouteContext& c, int* uno, int* sno, Reply* refusal) {
    if (!c.intField("uno", uno)) {
        *refusal = Reply::badRequest("uno missing or not a number");
        return false;
    }
    if (!c.intField("sno", sno)) {
        *refusal = Reply::badRequest("sno missing or not a number");
        return false;
    }
    // sno is only known to be a number here; each handler checks it with isSlotMachine itself.
    return true;
}

// Passes a request when a signing key is set, sid matches and the player is registered; otherwise
// refusal is filled with "-1". numbers holds the signed fields in decimal with nothing between
// them, in the order uno, sno, m: player 12, machine 50 and stake 250 give "1250250".
bool signedBy(const RouteContext& c, int uno, const std::string& numbers, Reply* refusal) {
    if (c.options.signingKey.empty()) {
        eng::log("server: signed request refused: no signing constant is configured");
        *refusal = Reply::text("-1");
        return false;
    }
    if (!c.form.has("sid") || !signatureMatches(c.options.signingKey, numbers, c.form.text("sid"))) {
        eng::log("server: signed request refused: wrong signature");
        *refusal = Reply::text("-1");
        return false;
    }
    if (!c.store.hasUser(uno)) {
        eng::log("server: signed request of unregistered player %d refused", uno);
        *refusal = Reply::text("-1");
        return false;
    }
    return true;
}

// Replies with the pool in decimal. Asking for a machine nobody has used yet creates its row, so
// machine 500 starts by answering 50000.
Reply getJackpot(const RouteContext& c) {
    int uno = 0, sno = 0;
    Reply refusal;
    if (!slotFields(c, &uno, &sno, &refusal)) return refusal;
    if (!isSlotMachine(sno)) return Reply::text("-1");
    const int pool = poolOf(c.store, sno);
    if (pool == 0) return serverError();
    return Reply::text(std::to_string(pool));
}

Reply slotMoneyUpload(const RouteContext& c) {
    int uno = 0, sno = 0, m = 0;
    Reply refusal;
    if (!slotFields(c, &uno, &sno, &refusal)) return refusal;
    if (!c.intField("m", &m)) return Reply::badRequest("m missing or not a number");
    if (!signedBy(c, uno, std::to_string(uno) + std::to_string(sno) + std::to_string(m), &refusal)) return refusal;
    if (!isSlotMachine(sno)) return Reply::text("-1");
    // A report stands for exactly five times the machine's number: machine 500 takes 2500 and
    // refuses anything else.
    if (static_cast<long long>(m) != 5LL * sno) {
        eng::log("server: stake report of %d refused for machine %d", m, sno);
        return Reply::text("-1");
    }
    if (!addToPool(c.store, sno, m)) return serverError();
    return Reply::text("1");
}

Reply jackpotCheck(const RouteContext& c) {
    int uno = 0, sno = 0;
    Reply refusal;
    if (!slotFields(c, &uno, &sno, &refusal)) return refusal;
    if (!signedBy(c, uno, std::to_string(uno) + std::to_string(sno), &refusal)) return refusal;
    if (!isSlotMachine(sno)) return Reply::text("-1");
    // The winner and the reset in one transaction: a report that comes meanwhile counts after the reset.
    const std::string name = c.store.userName(uno);
    // A false from either call rolls both back, so a new winner is never stored beside a pool that
    // was not reset. Machine 20000 goes back to 2000000.
    if (!c.store.transaction([&] { return setSlotWinner(c.store, sno, name) && storePool(c.store, sno, slotPoolSeed(sno)); }))
        return serverError();
    eng::log("server: jackpot of machine %d won by player %d", sno, uno);
    return Reply::text("1");
}

// "-1" answers both an unknown machine and one without a winner.
Reply getJackpotUser(const RouteContext& c) {
    int uno = 0, sno = 0;
    Reply refusal;
    if (!slotFields(c, &uno, &sno, &refusal)) return refusal;
    if (!isSlotMachine(sno)) return Reply::text("-1");
    // A Statement may only be used under the store's lock, so it is held until the name has been
    // read.
    Store::Lock lock = c.store.lock();
    // Also makes sure that the table exists before the SELECT on it is prepared.
    if (poolOf(c.store, sno) == 0) return serverError();
    Statement find(c.store, "SELECT winner FROM slot_pool WHERE sno = ?");
    find.bind(1, sno);
    std::string name;
    // Names stored before registration refused control characters are cleaned as they leave.
    if (find.step() && !find.columnIsNull(0)) name = eng::showableText(find.columnText(0), 64);
    return Reply::text(name.empty() ? "-1" : name);
}

void addRoute(GameServer& server, const char* path, bool honoursMaintenance, RouteHandler handler) {
    Route route;
    route.method = Method::Post;
    route.path = path;
    route.honoursMaintenance = honoursMaintenance;
    route.handler = std::move(handler);
    server.addRoute(std::move(route));
}

} // namespace

bool isSlotMachine(int sno) {
    for (int machine : kMachines)
        if (machine == sno) return true;
    return false;
}

// A hundred times the machine's number, at least 2000: machine 50 gives 5000. The floor only acts
// on numbers below 20, which kMachines does not have.
int slotPoolSeed(int sno) {
    const long long seed = 100LL * sno;
    return seed < 2000 ? 2000 : static_cast<int>(seed);
}

// Refuses unknown machines; storePool's limits apply, so a pool of 0 is stored as 1.
bool setSlotPool(Store& store, int sno, int pool) { return isSlotMachine(sno) && storePool(store, sno, pool); }

bool setSlotWinner(Store& store, int sno, const std::string& name) {
    if (!isSlotMachine(sno)) return false;
    Store::Lock lock = store.lock();
    if (poolOf(store, sno) == 0) return false;
    Statement put(store, "UPDATE slot_pool SET winner = ? WHERE sno = ?");
    // An empty name clears the winner, and getJackpotUser then answers "-1".
    if (name.empty()) put.bindNull(1);
    else put.bind(1, name);
    put.bind(2, sno);
    return put.run();
}

// Hashes the key followed by the numbers and compares the result with sid, which must be in
// lower-case hex. The sizes are compared first because CRYPTO_memcmp reads sid.size() bytes from
// both sides; its time does not depend on where they differ.
bool signatureMatches(const std::string& signingKey, const std::string& numbers, const std::string& sid) {
    std::string text = signingKey + numbers;
    const std::string expected = hexSha256(text);
    // Wipes this copy of the key before its memory is given back.
    OPENSSL_cleanse(&text[0], text.size());
    return !expected.empty() && expected.size() == sid.size() &&
           CRYPTO_memcmp(expected.data(), sid.data(), sid.size()) == 0;
}

void addSlotRoutes(GameServer& server) {
    addRoute(server, "/api/getJackpot.php", true, getJackpot);
    addRoute(server, "/api/slot_money_upload.php", true, slotMoneyUpload);
    addRoute(server, "/api/jackpot_check.php", true, jackpotCheck);
    // The last winner's line is shown whatever the server is doing.
    addRoute(server, "/api/getJackpotUser.php", false, getJackpotUser);
}

} // namespace gameserver

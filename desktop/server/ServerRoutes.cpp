// The requests of the game and of the cross-promotion service, with the replies the game reads.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Clock.h"
#include "GameServer.h"
#include "Log.h"
#include "SafeText.h"

namespace gameserver {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The size is passed along, so a zero byte inside the value would be escaped by the writer instead
// of ending the text early.
void member(JsonWriter& w, const char* name, const std::string& value) {
    w.Key(name);
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// Numbers go out as JSON strings too: 5 is written as "5", not as a bare 5.
void member(JsonWriter& w, const char* name, int value) { member(w, name, std::to_string(value)); }

// Texts the server keeps: present, at most this many bytes, well-formed UTF-8 without control
// characters or escapes (they are shown to other players).
const size_t kMaxText = 200;

// False covers an absent, empty, overlong or unshowable field alike, which is why the callers'
// messages name several reasons. *out may already hold the refused text, so it is to be used only
// after true.
bool textField(const RouteContext& c, const char* key, std::string* out) {
    if (!c.form.has(key)) return false;
    *out = c.form.text(key);
    return !out->empty() && out->size() <= kMaxText && eng::isShowableText(*out);
}

// ---- players

Reply createUser(const RouteContext& c) {
    std::string uuid, name;
    if (!textField(c, "uuid", &uuid)) return Reply::badRequest("uuid missing, too long or not a plain text");
    if (!textField(c, "name", &name)) return Reply::badRequest("name missing, too long or not a plain text");
    // Unlike uuid and name, o has no presence or emptiness test of its own: an absent field reads
    // as "" and goes through the same length and text checks.
    std::string os = c.form.text("o");
    if (os.size() > kMaxText || !eng::isShowableText(os)) return Reply::badRequest("o too long or not a plain text");
    int uno = c.store.createUser(uuid, name, os);
    // The store numbers players from 1, so 0 is free to mean that the database failed.
    if (uno == 0) {
        Reply r = Reply::text("server error");
        r.status = 500;
        return r;
    }
    eng::log("server: player %d registered", uno);
    return Reply::text(std::to_string(uno));
}

Reply changeUser(const RouteContext& c) {
    int uno = 0;
    std::string name;
    if (!c.intField("uu", &uno)) return Reply::badRequest("uu missing or not a number");
    if (!textField(c, "name", &name)) return Reply::badRequest("name missing, too long or not a plain text");
    // The store answers 1 for renamed, 0 for no such player and below 0 for a database failure.
    // Only the last becomes a 500; an unknown player gets the plain reply "0".
    int result = c.store.renameUser(uno, name);
    if (result < 0) {
        Reply r = Reply::text("server error");
        r.status = 500;
        return r;
    }
    if (result == 0) eng::log("server: rename of unknown player %d", uno);
    return Reply::text(result == 1 ? "1" : "0");
}

Reply getTime(const RouteContext&) { return Reply::text(utcTimeText()); }

// ---- apology gifts

Reply getOwabi(const RouteContext& c) {
    int uno = 0;
    if (!c.intField("uno", &uno)) return Reply::badRequest("uno missing or not a number");
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartArray();
    // Reading the list does not mark anything as delivered. A gift keeps appearing here until
    // retOwabi records the acknowledgement for this player.
    for (const Owabi& gift : c.store.pendingOwabi(uno)) {
        w.StartObject();
        member(w, "owabi_no", gift.owabiNo);
        member(w, "title", gift.title);
        member(w, "message", gift.message);
        member(w, "addpoint", gift.addPoint);
        w.EndObject();
    }
    w.EndArray();
    return Reply::json(buffer.GetString());
}

Reply retOwabi(const RouteContext& c) {
    int uno = 0, ono = 0;
    if (!c.intField("uno", &uno)) return Reply::badRequest("uno missing or not a number");
    if (!c.intField("ono", &ono)) return Reply::badRequest("ono missing or not a number");
    // Acknowledging the same gift again still gives 1, because the store ignores the second mark;
    // 0 means the gift does not exist or is addressed to another player.
    int result = c.store.markOwabiDelivered(uno, ono);
    if (result < 0) {
        Reply r = Reply::text("server error");
        r.status = 500;
        return r;
    }
    if (result == 0) eng::log("server: gift %d is not one for player %d", ono, uno);
    return Reply::text(result == 1 ? "1" : "0");
}

// ---- yesterday's cabaret results

Reply yesterdayNo1(const RouteContext& c) {
    // The date is taken once and used for both the reply and the query, so the two agree even if
    // midnight passes in between.
    int date = yesterdayDate();
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    member(w, "date", date);
    w.Key("no1_data");
    w.StartArray();
    for (const YesterdayNo1& row : c.store.yesterdayNo1(date)) {
        w.StartObject();
        member(w, "level", row.level);
        member(w, "girl_no", row.girlNo);
        member(w, "money", row.money);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return Reply::json(buffer.GetString());
}

Reply yesterdayInfo(const RouteContext& c) {
    int uno = 0;
    if (!c.intField("uno", &uno)) return Reply::badRequest("uno missing or not a number");
    // One reading of the date serves both the "date" member and the rows, as in yesterdayNo1.
    int date = yesterdayDate();
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    member(w, "date", date);
    w.Key("yesterday_info");
    w.StartArray();
    for (const YesterdayGift& row : c.store.yesterdayGifts(date, uno)) {
        w.StartObject();
        member(w, "level", row.level);
        member(w, "girl_no", row.girlNo);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return Reply::json(buffer.GetString());
}

// CRYPTO_memcmp takes the same time wherever the first difference lies. It reads a.size() bytes
// from both sides, so the sizes have to be compared first.
bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// ---- the cabaret's gift uploads and rankings

// Whether sid is the signature of the values: the digest of the signing constant followed by the values
// in decimal (the one check every signed request goes through). Neither the constant nor the signed text
// is logged.
bool signatureMatches(const RouteContext& c, const std::vector<int>& values, const std::string& sid) {
    // Without a configured key there is nothing to check against, so every signed request is
    // refused instead of being measured against a digest made with an empty key.
    if (c.options.signingKey.empty()) {
        eng::log("server: signed request refused: no signing key is configured");
        return false;
    }
    std::string numbers;
    // The numbers are joined without a separator, in the order given: 7, 2, 15 and 300 become
    // "7215300". A caller must list its values in the order the sender signed them.
    for (int value : values) numbers += std::to_string(value);
    // The gameserver:: prefix reaches the function declared in the namespace itself; an
    // unqualified call would find only this one, whose parameters do not fit.
    return gameserver::signatureMatches(c.options.signingKey, numbers, sid);
}

// Packs the local day into one sortable int: tm_year 100, tm_mon 0 and tm_mday 5 give 2000 * 10000
// + 1 * 100 + 5 = 20000105. Uploads are stored under this number, so the dates used to query them
// must have the same form.
int todayDate() {
    struct tm t {};
    eng::clock::localTime(eng::clock::now(), &t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// Sums are held as long long but leave the server no larger than the biggest 32-bit int:
// 3000000000 is sent as 2147483647.
std::string cappedMoney(long long money) { return std::to_string(money > 0x7fffffff ? 0x7fffffff : money); }

// Limits only the rows listed in a ranking reply; the asking player's own rank is looked up among
// all standings.
const size_t kRankingRows = 10;

// Reads the whole-int fields; the name of the first one missing or not a number ("" when all are there).
std::string missingIntField(const RouteContext& c, std::initializer_list<std::pair<const char*, int*>> fields) {
    // Fields are read in list order and reading stops at the first bad one, so the outputs before
    // it are already set and those after it keep their old values.
    for (const auto& field : fields) {
        if (!c.intField(field.first, field.second)) return field.first;
    }
    return std::string();
}

// Stores one signed gift score. The signature is checked before the store is asked anything, and
// the range checks come after it, so a wrongly signed request gets 403 whatever its numbers are.
Reply kyabaMoneyUpload(const RouteContext& c) {
    int uno = 0, level = 0, gno = 0, score = 0;
    std::string missing = missingIntField(c, {{"uno", &uno}, {"level", &level}, {"gno", &gno}, {"score", &score}});
    if (!missing.empty()) return Reply::badRequest(missing + " missing or not a number");
    if (!c.form.has("sid")) return Reply::badRequest("sid missing");
    if (!signatureMatches(c, {uno, level, gno, score}, c.form.text("sid"))) {
        eng::log("server: cabaret score of player %d refused: bad signature", uno);
        Reply r = Reply::text("bad signature");
        r.status = 403;
        return r;
    }
    // addKyabaGift inserts without looking at the users table, so this is the test that keeps
    // gifts of unknown players out.
    if (!c.store.hasUser(uno)) return Reply::badRequest("uno not registered");
    if (level < 1 || level > 3) return Reply::badRequest("level outside 1-3");
    if (gno < 1) return Reply::badRequest("gno not positive");
    if (score < 1) return Reply::badRequest("score not positive");
    // The gift is filed under the server's own day; the request carries no date.
    if (!c.store.addKyabaGift(todayDate(), uno, level, gno, score)) {
        Reply r = Reply::text("server error");
        r.status = 500;
        return r;
    }
    return Reply::text("1");
}

Reply kyabaRanking(const RouteContext& c) {
    int uno = 0, level = 0, gno = 0, type = 0;
    std::string missing = missingIntField(c, {{"uno", &uno}, {"level", &level}, {"gno", &gno}, {"type", &type}});
    if (!missing.empty()) return Reply::badRequest(missing + " missing or not a number");
    if (type != 1 && type != 2) return Reply::badRequest("type is 1 or 2");
    // Type 2 ranks yesterday's gifts only. Type 1 passes 0, which the store takes as "no date
    // filter" and so sums the gifts of all days.
    std::vector<KyabaStanding> standings = c.store.kyabaStandings(level, gno, type == 2 ? yesterdayDate() : 0);
    // Points into standings, so that vector must not be changed until the reply is written.
    const KyabaStanding* mine = nullptr;
    for (const KyabaStanding& row : standings) {
        if (row.uno == uno) mine = &row;
    }
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    member(w, "uno", uno);
    // A player without a gift for this hostess gets rank 0 and money "0"; real ranks start at 1.
    member(w, "rank", mine ? mine->rank : 0);
    member(w, "money", mine ? cappedMoney(mine->money) : std::string("0"));
    w.Key("ranking_data");
    w.StartArray();
    for (size_t i = 0; i < standings.size() && i < kRankingRows; ++i) {
        w.StartObject();
        member(w, "uno", standings[i].uno);
        // Names stored before registration refused control characters are cleaned as they leave.
        member(w, "name", eng::showableText(standings[i].name, kMaxText));
        member(w, "rank", standings[i].rank);
        member(w, "money", cappedMoney(standings[i].money));
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return Reply::json(buffer.GetString());
}

// ---- cross-promotion list

Reply appList(const RouteContext& c) {
    if (!c.form.has("k")) return Reply::badRequest("k missing");
    // An unset key must be caught before the comparison, since an empty k would equal an empty
    // promoKey and be let in.
    if (c.options.promoKey.empty()) {
        eng::log("server: app list refused: no access key is configured");
        return Reply::text("-1");
    }
    if (!sameSecret(c.form.text("k"), c.options.promoKey)) {
        eng::log("server: app list refused: wrong access key");
        return Reply::text("-1");
    }
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartArray();
    for (const PromoApp& app : c.store.promoApps()) {
        w.StartObject();
        member(w, "appId", app.appId);
        member(w, "urlscheme", app.urlScheme);
        member(w, "packagename", app.packageName);
        member(w, "storeId", app.storeId);
        w.EndObject();
    }
    w.EndArray();
    return Reply::json(buffer.GetString());
}

// ---- repayment history

Reply historyUpload(const RouteContext& c) {
    // This order does three jobs: it is the order of reading, the order of the signed numbers, and
    // the meaning of v[0] to v[7] below. Moving or inserting a name changes the signed text and
    // shifts the record's members.
    static const char* const kFields[] = {"uno", "m", "l", "h", "s", "cl", "g", "ih"};
    std::vector<int> v;
    for (const char* key : kFields) {
        int n = 0;
        if (!c.intField(key, &n)) return Reply::badRequest(std::string(key) + " missing or not a number");
        v.push_back(n);
    }
    if (!c.form.has("sid")) return Reply::badRequest("sid missing");
    // A refusal here is the plain text "0", also for an unregistered player, unlike the 403 and
    // bad-request replies of kyabaMoneyUpload.
    if (!signatureMatches(c, v, c.form.text("sid"))) {
        eng::log("server: history refused: bad signature");
        return Reply::text("0");
    }
    if (!c.store.hasUser(v[0])) {
        eng::log("server: history of unregistered player %d refused", v[0]);
        return Reply::text("0");
    }
    HistoryRecord r;
    r.uno = v[0];
    r.money = v[1];
    r.level = v[2];
    r.repaid = v[3];
    r.debt = v[4];
    r.clears = v[5];
    r.wings = v[6];
    r.paid = v[7];
    if (!c.store.addHistory(r)) {
        Reply failed = Reply::text("server error");
        failed.status = 500;
        return failed;
    }
    return Reply::text("1");
}

// honoursMaintenance is true for routes that give way to the maintenance reply and false for those
// answered regardless; the handler is moved through the Route into the server.
void addRoute(GameServer& server, Method method, const char* path, bool honoursMaintenance, RouteHandler handler) {
    Route route;
    route.method = method;
    route.path = path;
    route.honoursMaintenance = honoursMaintenance;
    route.handler = std::move(handler);
    server.addRoute(std::move(route));
}

void addStartRoutes(GameServer& server) {
    addRoute(server, Method::Post, "/api/create_user.php", true, createUser);
    addRoute(server, Method::Post, "/api/change_user.php", true, changeUser);
    // The time check reads only "-1" or a time: it is answered during maintenance too.
    addRoute(server, Method::Get, "/api/gettime.php", false, getTime);
    addRoute(server, Method::Post, "/api/getowabi.php", true, getOwabi);
    // The game credits a gift before it acknowledges it: an acknowledgement is always taken, so a
    // gift is never handed out twice.
    addRoute(server, Method::Post, "/api/retowabi.php", false, retOwabi);
}

void addKyabaRoutes(GameServer& server) {
    addRoute(server, Method::Post, "/api/kyaba_getYesterdayNo1.php", true, yesterdayNo1);
    addRoute(server, Method::Post, "/api/kyaba_getYesterdayInfo.php", true, yesterdayInfo);
    addRoute(server, Method::Post, "/api/kyaba_money_upload.php", true, kyabaMoneyUpload);
    addRoute(server, Method::Post, "/api/kyaba_getRanking.php", true, kyabaRanking);
}

void addHomeRoutes(GameServer& server) {
    // historyUpload goes through the maintenance check like the cabaret routes, so no history is
    // taken while the switch is on.
    addRoute(server, Method::Post, "/api/history_upload.php", true, historyUpload);
}

void addPromoRoutes(GameServer& server) {
    // The cross-promotion service has no maintenance reply.
    addRoute(server, Method::Post, "/getlist.php", false, appList);
}

} // namespace

// The one entry point of these routes: the handlers and helpers above sit in the unnamed namespace
// and are reached only through the routes registered here.
void addGameRoutes(GameServer& server) {
    addStartRoutes(server);
    addKyabaRoutes(server);
    addHomeRoutes(server);
    addPromoRoutes(server);
    addSlotRoutes(server);
}

} // namespace gameserver

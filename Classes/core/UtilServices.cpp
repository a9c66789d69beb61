// Util: the game server's services (requests, the server-time check, yesterday's cabaret results,
// the cross-promotion app list).
#include "core/Util.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>

#include <rapidjson/document.h>

#include "AppConfig.h"
#include "Clock.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Log.h"
#include "Platform.h"
#include "UserDefault.h"
#include "SafeText.h"
#include "core/AppPlatform.h"
#include "core/ServerReply.h"
#include "core/UtilKeys.h"

#include "core/UtilInternal.h"

using namespace util_internal;

// =================================================================================================
// Server requests
// =================================================================================================

std::string Util::urlEncode(const std::string& value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Unsigned, because isalnum needs a non-negative value and c >> 4 must stay within 0 to 15; a
    // negative char would index before the table.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then the low one: a space, 0x20, becomes %20, and a two-byte UTF-8
            // character gives two such groups.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string Util::requestSignature(std::initializer_list<int> numbers) {
    std::string input = platform::AppConfig::current().signingKey();
    // Without a key no hash is taken. This case and a failed hash both reach the caller as an
    // empty string, so it has to test for one.
    if (input.empty()) {
        eng::log("signed request: no signing constant is configured");
        return std::string();
    }
    // Appended in decimal after the key in the order given: 5, 20 adds "520", while 20, 5 adds
    // "205".
    for (int n : numbers) input += std::to_string(n);
    std::string sid = AppPlatform::createSha256(input.c_str());
    // Has to follow createSha256, which still reads this buffer; it overwrites the copy of the key
    // held here.
    std::fill(input.begin(), input.end(), '\0');
    if (sid.empty()) eng::log("signed request: no signature could be made");
    return sid;
}

eng::HttpRequest* Util::sendRequest(const std::string& url, eng::HttpRequest::Type type, const std::string& body,
                                    const char* tag, eng::HttpResponseCallback callback, bool cookies,
                                    const eng::LifelineHandle& owner) {
    auto* request = new eng::HttpRequest();
    request->setUrl(url);
    request->setRequestType(type);
    request->setResponseCallback(std::move(callback));
    // The body goes out with POST only; for another type the argument is dropped.
    if (type == eng::HttpRequest::Type::POST) request->setRequestData(body.data(), body.size());
    request->setTag(tag);
    request->setOwner(owner);
    eng::HttpClient* client = eng::HttpClient::getInstance();
    // The client is shared, and passing false leaves its cookie setting as it is rather than
    // turning it off.
    if (cookies) client->enableCookies();
    client->send(request);
    // Gives up the reference from new, so from here the client's hold keeps the request alive. The
    // returned pointer carries no reference of its own for the caller.
    request->release();
    return request;
}

namespace {

// How much of a time reply the log shows.
constexpr size_t kLoggedReplyBytes = 64;

std::string gameServerUrl(const char* path) { return platform::AppConfig::current().gameServer() + path; }

// The three lines every reply of the cabaret and app-list queries starts with.
void logReply(eng::HttpResponse* response) {
    eng::log("http request completed");
    eng::HttpRequest* request = response->getHttpRequest();
    eng::log("url     :%s", request ? request->getUrl().c_str() : "");
    eng::log("tag     :%s", request ? request->getTag().c_str() : "");
}

// Reads a server number: optional blanks, an optional sign and at least one digit, whatever
// follows ignored; false when there is no number or it does not fit an int.
bool parseServerInt(const char* text, int* out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    // At most one sign is taken, so "+-5" fails on the digit test below, while " -12ab" gives -12.
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // One above INT_MAX is let through because 2147483648 is still good after a minus sign;
        // stopping here also keeps a long run of digits from overflowing value.
        if (value > static_cast<int64_t>(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    // Turns down a positive 2147483648, which the loop admitted, while -2147483648 passes. The
    // output is written on success alone.
    if (value < INT_MIN || value > INT_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// A string member holding a server number.
bool memberInt(const rapidjson::Value& object, const char* name, int* out) {
    if (!object.IsObject()) return false;
    auto it = object.FindMember(name);
    // A bare JSON number is refused: the member has to be quoted, as in "12". The object test
    // above must come first, since FindMember may be called on objects alone.
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    return parseServerInt(it->value.GetString(), out);
}

// The six numbers a text begins with, read as "%04d-%02d-%02d %02d:%02d:%02d", as broken-down local
// time fields (daylight saving unknown; fields out of their range are left for mktime to carry over);
// false when the text does not begin with six such numbers. Each number has at most four digits.
bool scanTimeFields(const std::string& text, struct tm* out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.c_str(), "%04d-%02d-%02d %02d:%02d:%02d", &year, &month, &day, &hour, &minute, &second) != 6)
        return false;
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so 2024-03 is stored as 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    *out = t;
    return true;
}

// As scanTimeFields, and false too when a field is out of its plausible range.
bool parseTimeText(const std::string& text, struct tm* out) {
    struct tm t = {};
    if (!scanTimeFields(text, &t)) return false;
    const int year = t.tm_year + 1900, month = t.tm_mon + 1;
    // Second 60 is allowed, as for a leap second. The day is checked against 31 whatever the
    // month, so February 30 passes here.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour < 0 ||
        t.tm_hour > 23 || t.tm_min < 0 || t.tm_min > 59 || t.tm_sec < 0 || t.tm_sec > 60)
        return false;
    *out = t;
    return true;
}

} // namespace

// =================================================================================================
// Server-time check
// =================================================================================================

void Util::sendPlayTime() {
    int start = getPlayStartTime();
    int end = getPlayEndTime();
    // With either time at 0 there is no span to report, and nothing is sent.
    if (start == 0 || end == 0) return;
    eng::log("send play time");
    // Widened first so the subtraction can't overflow an int; the division drops the rest, so a
    // difference of 119 counts as 1 minute.
    int64_t minutes = (static_cast<int64_t>(end) - static_cast<int64_t>(start)) / 60;
    std::string body = "uno=" + urlEncode(std::to_string(getUserNo())) +
                       "&m=" + urlEncode(std::to_string(minutes));
    // Goes to oldGameServer, unlike the requests built with gameServerUrl. The reply is just
    // logged, so a failed upload isn't sent again from here.
    sendRequest(platform::AppConfig::current().oldGameServer() + "/api/do_upload.php",
                eng::HttpRequest::Type::POST, body, "send score",
                [](eng::HttpClient*, eng::HttpResponse* response) {
                    eng::log("send play time reply: %s %d", response->isSucceed() ? "ok" : "failed",
                             static_cast<int>(response->getResponseCode()));
                },
                true);
}

void Util::checkServerTime() {
    // The answer comes through the callback: until onServerTimeResponse has judged it, isTimeError
    // still gives the last stored verdict.
    sendRequest(gameServerUrl("/api/gettime.php"), eng::HttpRequest::Type::GET, "", "check time",
                &Util::onServerTimeResponse, false);
}

void Util::onServerTimeResponse(eng::HttpClient*, eng::HttpResponse* response) {
    // A connection that fails counts as a time error, while a reply that can't be read as a time
    // leaves the verdict alone.
    if (!response || !response->isSucceed()) {
        eng::log("time check error : connection failed");
        setTimeError(true);
        return;
    }
    std::string text = response->getResponseDataString();
    if (text == "-1") return;

    // Every reply that begins with the six numbers of a time is judged, whatever follows them.
    struct tm server = {};
    // The server's text is converted as if it were local time. The device's UTC fields get the
    // same treatment below, so the zone offset is in both values and drops out of the difference.
    time_t serverSeconds = scanTimeFields(text, &server) ? eng::clock::makeLocalTime(&server) : time_t(-1);
    if (serverSeconds == time_t(-1)) {
        eng::log("time check error : unexpected reply (%zu bytes)", text.size());
        return;   // the verdict stays as it was
    }
    std::string shown = trim(text);
    if (shown.size() > kLoggedReplyBytes) shown.resize(kLoggedReplyBytes);
    eng::log("server gmttime=>%s", shown.c_str());

    struct tm deviceUtc = {};
    eng::clock::utcTime(eng::clock::now(), &deviceUtc);
    eng::log("device gmttime=>%04d-%02d-%02d %02d:%02d:%02d", deviceUtc.tm_year + 1900, deviceUtc.tm_mon + 1,
             deviceUtc.tm_mday, deviceUtc.tm_hour, deviceUtc.tm_min, deviceUtc.tm_sec);
    // Copied field by field into a cleared struct, with tm_isdst at -1 as for the server's time:
    // the 0 that a UTC conversion sets could shift the result by an hour in summer time.
    struct tm device = {};
    device.tm_year = deviceUtc.tm_year;
    device.tm_mon = deviceUtc.tm_mon;
    device.tm_mday = deviceUtc.tm_mday;
    device.tm_hour = deviceUtc.tm_hour;
    device.tm_min = deviceUtc.tm_min;
    device.tm_sec = deviceUtc.tm_sec;
    device.tm_isdst = -1;
    time_t deviceSeconds = eng::clock::makeLocalTime(&device);

    double difference = std::difftime(deviceSeconds, serverSeconds);
    // Casting a double outside the int range is undefined, so it is bounded first. The lower bound
    // is -2147483647 and not INT_MIN, so the negation below can't overflow.
    double clamped = std::clamp(difference, -2147483647.0, 2147483647.0);
    int seconds = static_cast<int>(clamped);
    // Whole minutes, whichever clock is ahead: 659 seconds give 10 and pass, 660 give 11 and count
    // as an error.
    int minutes = static_cast<int>((seconds < 0 ? -seconds : seconds) / 60.0);
    if (minutes < 11) {
        setTimeError(false);
    } else {
        eng::log("Time ERROR!! past min %d", minutes);
        setTimeError(true);
    }
}

bool Util::isTimeError() { return settings()->getBoolForKey(keys::kIsTimeError, false); }
void Util::setTimeError(bool error) { storeBool(keys::kIsTimeError, error); }

int Util::getAdMovieRemainTime() { return cappedDifference(getAdMovieLastUpdateTime(), getSystemCurrentTimeSec()); }

void Util::setAdMovieLastUpdateTime(int seconds) {
    int now = getSystemCurrentTimeSec();
    storeInt(keys::kLastAdMovieTime, seconds < 1 ? now : cappedDifference(now, seconds));
}

void Util::setOkusanWork() { storeInt(keys::kOkusanWorkTime, getSystemCurrentTimeSec()); }

bool Util::isOkusanWork() {
    int t = settings()->getIntegerForKey(keys::kOkusanWorkTime, 0);
    // The state lasts 60 seconds from setOkusanWork: started at 1000, 1059 is the last second
    // inside. A stored 0 means no start was recorded.
    return t > 0 && static_cast<int64_t>(getSystemCurrentTimeSec()) - t < 60;
}

bool Util::isReview() { return settings()->getBoolForKey(keys::kIsReview, false); }
void Util::setReview(bool review) { storeBool(keys::kIsReview, review); }

// =================================================================================================
// Yesterday's cabaret results
// =================================================================================================

namespace util_internal {

namespace {
// One followed request: gives its count back once, at its first call or when it goes uncalled.
class Ticket {
public:
    // Counts at once, when the ticket is made, so the request is included before it has been sent.
    explicit Ticket(std::shared_ptr<int> count) : _count(std::move(count)) { ++*_count; }
    ~Ticket() { giveBack(); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    void giveBack() {
        // Dropping the pointer makes a second call do nothing, so the destructor after a delivered
        // reply doesn't count down twice.
        if (_count) --*_count;
        _count.reset();
    }

private:
    std::shared_ptr<int> _count;
};
} // namespace

eng::HttpResponseCallback RequestsInFlight::follow(eng::HttpResponseCallback handler) {
    // A Ticket can't be copied, so copies of the callback share this one. If the callback goes
    // uncalled, the end of its last copy gives the count back, so a dropped request doesn't block
    // later refreshes.
    auto ticket = std::make_shared<Ticket>(_count);
    return [ticket, handler = std::move(handler)](eng::HttpClient* client, eng::HttpResponse* response) {
        // Before the handler, so that a handler asking for the count no longer finds its own
        // request in it.
        ticket->giveBack();
        if (handler) handler(client, response);
    };
}

} // namespace util_internal

namespace {
// The requests of the running cabaret refresh.
RequestsInFlight& kyabaRequests() {
    // Made at the first call and shared by both requests, so one count covers the whole refresh.
    static RequestsInFlight requests;
    return requests;
}

// The common part of both replies: logs, maintenance and parsing. True with the document and the
// results' date when the reply is a JSON object with a valid "date".
bool readYesterdayReply(eng::HttpResponse* response, rapidjson::Document* doc, int* date) {
    logReply(response);
    if (!response->isSucceed()) {
        eng::log("send kyaba score ret=> server error");
        return false;
    }
    std::string text = response->getResponseDataString();
    // Compared before parsing, as -999 is also valid JSON and would otherwise be reported as a
    // reply without a date.
    if (text == "-999") {
        eng::log("send kyaba score ret=> server maintenance");
        return false;
    }
    eng::log("ret message => >>%s<<", eng::loggableText(text).c_str());
    if (!ServerReply::parseJson(text, doc, "yesterday data")) {
        eng::log("parse error!!");
        return false;
    }
    // Both handlers rely on this test: replyList calls FindMember on the document, which has to be
    // an object.
    if (!doc->IsObject() || !memberInt(*doc, "date", date)) {
        eng::log("yesterday data reply without a valid date: ignored");
        return false;
    }
    return true;
}

// The array member of a reply, or null when it is absent; *ok turns false when it is present but
// not an array.
const rapidjson::Value* replyList(const rapidjson::Document& doc, const char* name, bool* ok) {
    auto it = doc.FindMember(name);
    // An absent list isn't an error: the flag stays as it was and the handler stores no rows.
    if (it == doc.MemberEnd()) return nullptr;
    if (!it->value.IsArray()) {
        *ok = false;
        return nullptr;
    }
    return &it->value;
}
} // namespace

void Util::checkKyabaData() {
    int stored = getDateKyabaYesterdayNo1();
    int yesterday = getDateInteger(-1);
    if (stored >= yesterday) return;
    // The handlers insert rows without looking for earlier ones, so a second refresh during the
    // first could store the results twice.
    if (kyabaRequests().count() > 0) {
        eng::log("yesterday kyaba data refresh still running");
        return;
    }
    // Both tables are emptied before the requests go out, so the replies fill empty tables. A
    // reply that fails leaves its table empty.
    removeKyabaYesterdayNo1();
    removeKyabaYesterdatMitsugiInfo();
    getKyabaYesterdayNo1FromServer();
    getKyabaYesterdayMitsugiInfoFromSerer();
}

// Reads 2 once checkKyabaData has sent its pair, then one less for each request answered or
// dropped.
int Util::getKyabaRepliesDue() { return kyabaRequests().count(); }

void Util::getKyabaYesterdayNo1FromServer() {
    eng::log("check kyagaNo1 Data from server");
    sendRequest(gameServerUrl("/api/kyaba_getYesterdayNo1.php"), eng::HttpRequest::Type::POST, "", "get yesterday no1",
                kyabaRequests().follow(&Util::onYesterdayNo1Response), true);
}

void Util::getKyabaYesterdayMitsugiInfoFromSerer() {
    eng::log("check kyaga Mitsugi Data from server");
    std::string body = "uno=" + urlEncode(std::to_string(getUserNo()));
    // The tag is the same as in the request above, so the URL line tells the two apart in the log.
    sendRequest(gameServerUrl("/api/kyaba_getYesterdayInfo.php"), eng::HttpRequest::Type::POST, body,
                "get yesterday no1", kyabaRequests().follow(&Util::onYesterdayGiftInfoResponse), true);
}

void Util::onYesterdayNo1Response(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response) return;
    rapidjson::Document doc;
    int date = 0;
    if (!readYesterdayReply(response, &doc, &date)) return;

    struct Row {
        int level, kyabaNo, money;
    };
    // Gathered first and stored after the loop, so one malformed element means that no row of the
    // reply is written.
    std::vector<Row> rows;
    bool ok = true;
    if (const rapidjson::Value* list = replyList(doc, "no1_data", &ok)) {
        for (const auto& element : list->GetArray()) {
            Row row = {};
            if (!memberInt(element, "level", &row.level) || !memberInt(element, "girl_no", &row.kyabaNo) ||
                !memberInt(element, "money", &row.money)) {
                ok = false;
                break;
            }
            rows.push_back(row);
        }
    }
    if (!ok) {
        eng::log("yesterday no1 reply with a malformed no1_data: ignored");
        return;
    }
    // Ranking is fixed at 1, the value getKyabaYesterdayNo1 selects on. The rows share the reply's
    // date, which is why getDateKyabaYesterdayNo1 can read it from any one of them.
    for (const Row& row : rows) setKyabaYesterdayNo1(row.level, row.kyabaNo, row.money, date, 1);
}

void Util::onYesterdayGiftInfoResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response) return;
    rapidjson::Document doc;
    int date = 0;
    if (!readYesterdayReply(response, &doc, &date)) return;

    std::vector<std::pair<int, int>> rows;   // level, hostess
    bool ok = true;
    if (const rapidjson::Value* list = replyList(doc, "yesterday_info", &ok)) {
        for (const auto& element : list->GetArray()) {
            int level = 0, kyabaNo = 0;
            if (!memberInt(element, "level", &level) || !memberInt(element, "girl_no", &kyabaNo)) {
                ok = false;
                break;
            }
            rows.emplace_back(level, kyabaNo);
        }
    }
    if (!ok) {
        eng::log("yesterday info reply with a malformed yesterday_info: ignored");
        return;
    }
    for (const auto& row : rows) setKyabaYesterdayMitsugiInfo(date, row.first, row.second);
}

void Util::setKyabaYesterdayNo1(int level, int kyabaNo, int money, int date, int ranking) {
    // The placeholders put kyaba_no before level, unlike the parameters; all five are ints, so the
    // compiler wouldn't notice a swap.
    write("INSERT INTO yesterday_kyaba_ranking (kyaba_no,level,money,date,ranking) VALUES(?,?,?,?,?)",
          {kyabaNo, level, money, date, ranking});
}

void Util::removeKyabaYesterdayNo1() { write("DELETE FROM yesterday_kyaba_ranking ", {}); }

int Util::getKyabaYesterdayNo1(int level) {
    return readInt("SELECT kyaba_no FROM yesterday_kyaba_ranking WHERE level = ? AND ranking = 1", {level});
}

int Util::getDateKyabaYesterdayNo1() { return readInt("SELECT date FROM yesterday_kyaba_ranking LIMIT 1"); }

void Util::setKyabaYesterdayMitsugiInfo(int date, int level, int kyabaNo) {
    write("INSERT INTO yesterday_kyaba (kyaba_no,level,date) VALUES(?,?,?)", {kyabaNo, level, date});
}

void Util::removeKyabaYesterdatMitsugiInfo() { write("DELETE FROM yesterday_kyaba ", {}); }

std::vector<int> Util::getKyabaYesterdayMitsugiInfo() {
    std::vector<int> hostesses;
    query(DbFile::User, "SELECT kyaba_no FROM yesterday_kyaba", {},
          [&](sqlite3_stmt* s) { hostesses.push_back(columnInt(s, 0)); });
    return hostesses;
}

// =================================================================================================
// Cross-promotion app list and download reward
// =================================================================================================

namespace {
struct PromotedApp {
    std::string appId, urlscheme, packagename, storeId;
};

// Needs an object: onAppListResponse tests IsObject before its first call. On false, the output is
// unchanged.
bool stringMember(const rapidjson::Value& object, const char* name, std::string* out) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return false;
    out->assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

std::string mapText(const eng::ValueMap& map, const char* key) {
    auto it = map.find(key);
    // A missing key and a value of another type both give an empty string, which can't lead to a
    // reward: apps without an appId are skipped, and pastTimeCheck gives 0 for an empty limit.
    if (it == map.end() || it->second.getType() != eng::Value::Type::String) return std::string();
    return it->second.asString();
}
} // namespace

void Util::checkInstalledApp() {
    const platform::AppConfig& config = platform::AppConfig::current();
    std::string body = "&k=" + urlEncode(config.promoKey());
    sendRequest(config.promoServer() + "/getlist.php", eng::HttpRequest::Type::POST, body, "getlist",
                &Util::onAppListResponse, false);
}

void Util::onAppListResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (!response) return;
    logReply(response);
    eng::log("status  :%ld", response->getResponseCode());
    if (!response->isSucceed()) return;
    std::string text = response->getResponseDataString();
    if (text == "-1") return;

    rapidjson::Document doc;
    if (!ServerReply::parseJson(text, &doc, "app list")) {
        eng::log("parse error!!");
        return;
    }
    if (!doc.IsArray()) {
        eng::log("app list reply is not a list: ignored");
        return;
    }
    std::vector<PromotedApp> apps;
    for (const auto& element : doc.GetArray()) {
        PromotedApp app;
        // The chain stops at the first member that is missing or not a string; one such entry ends
        // the call before any file is read or written.
        if (!element.IsObject() || !stringMember(element, "appId", &app.appId) ||
            !stringMember(element, "urlscheme", &app.urlscheme) ||
            !stringMember(element, "packagename", &app.packagename) ||
            !stringMember(element, "storeId", &app.storeId)) {
            eng::log("app list reply with a malformed entry: ignored");
            return;
        }
        apps.push_back(std::move(app));
    }

    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string writable = files->getWritablePath();
    std::string rewardAppId;
    std::string rewardLimit;
    bool reward = false;
    std::string rewardPath = writable + "rewardInfo.svd";
    if (files->isFileExist(rewardPath)) {
        eng::ValueMap info = files->getValueMapFromFile(rewardPath);
        rewardAppId = mapText(info, "appId");
        rewardLimit = mapText(info, "limit");
    }

    std::vector<std::string> known;
    std::string listPath = writable + "applist.svd";
    if (!files->isFileExist(listPath)) {
        eng::log("applist.svd NG\n");
    } else {
        eng::ValueMap stored = files->getValueMapFromFile(listPath);
        auto it = stored.find("listArray");
        if (it != stored.end()) {
            for (const eng::Value& v : it->second.asValueVector()) {
                if (v.getType() == eng::Value::Type::String) known.push_back(v.asString());
            }
        }
        eng::log("applist.svd OK");
    }
    for (const std::string& name : known) eng::log("install list => %s", name.c_str());
    eng::log("data array size => %d", static_cast<int>(apps.size()));

    eng::ValueVector found;
    for (const PromotedApp& app : apps) {
        eng::log("%s,%s,%s,%s", app.appId.c_str(), app.urlscheme.c_str(), app.packagename.c_str(),
                 app.storeId.c_str());
        if (app.packagename.empty()) continue;
        // Recorded before: kept on the list without asking again whether it is installed, and with
        // no second tag or reward.
        if (std::find(known.begin(), known.end(), app.packagename) != known.end()) {
            found.push_back(eng::Value(app.packagename));
            continue;
        }
        if (!AppPlatform::isInstalledApp(app.packagename)) {
            eng::log("%s is not installed.", app.urlscheme.c_str());
            continue;
        }
        eng::log("%s is installed.", app.urlscheme.c_str());
        // Left off the list as well, so such an app is looked at again with the next reply that
        // names it.
        if (app.appId.empty()) continue;
        platform::Platform::push().setTag("zolappTag" + app.appId, "1");
        found.push_back(eng::Value(app.packagename));
        // Negative means that the limit still lies ahead: an hour to go gives -3600. At 0, which
        // also stands for an unreadable limit, there is no reward.
        if (app.appId == rewardAppId && pastTimeCheck(rewardLimit) < 0) reward = true;
    }

    eng::ValueMap list;
    // Replaces the stored list with what this reply confirmed: a known package the reply no longer
    // names drops out, and would count as new if it came back.
    list["listArray"] = eng::Value(std::move(found));
    if (!files->writeValueMapToFile(list, listPath)) eng::log("applist.svd could not be written");
    // Only the status bar takes a reward back; a reply can only grant one.
    if (reward) storeBool(keys::kIsReward, true);
}

double Util::pastTimeCheck(std::string text) {
    if (text.empty()) return 0;
    struct tm moment = {};
    // The text is taken as local time; -1 covers both an unreadable text and a time that can't be
    // converted.
    time_t seconds = parseTimeText(text, &moment) ? eng::clock::makeLocalTime(&moment) : time_t(-1);
    if (seconds == time_t(-1)) {
        eng::log("time text is not a time: %s", text.c_str());
        return 0;
    }
    // Positive for a moment in the past, negative for one in the future.
    return std::difftime(eng::clock::now(), seconds);
}

bool Util::isPushNotification() { return settings()->getBoolForKey(keys::kPushNotification, true); }

void Util::setPushNotification(bool on) {
    platform::Platform::push().setTag("PushNotification", on ? "ON" : "OFF");
    storeBool(keys::kPushNotification, on);
}

int Util::getSnsPostRemainTime() {
    int t = settings()->getIntegerForKey(keys::kLastSnsPostTime, 0);
    // The wait ends 3600 seconds after the stored post: for a post at 10000 the end is 13600.
    // Widened before the addition, which could otherwise overflow an int.
    if (t > 0) return cappedDifference(static_cast<int64_t>(t) + 3600, getSystemCurrentTimeSec());
    return 0;
}

void Util::setSnsPostTime() { storeInt(keys::kLastSnsPostTime, getSystemCurrentTimeSec()); }

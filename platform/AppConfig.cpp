/*
 * Gathers the deployment's settings into one map of names to values and answers the game's
 * questions from it. load() reads the file first, then goes through the known names and lets the
 * environment override it; set() normalises each value on its way in. Most getters go through
 * required(), which logs a gap once per configuration. One shared instance is replaced in place by
 * setCurrent(), and each instance guards its own map with a mutex, so readers and a replacement
 * can run on different threads.
 */
#include "AppConfig.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "FileUtils.h"
#include "Log.h"

namespace platform {

namespace {
const char kGameServer[] = "DEBTGAME_GAME_SERVER";
const char kSupportSite[] = "DEBTGAME_SUPPORT_SITE";
const char kOldGameServer[] = "DEBTGAME_OLD_GAME_SERVER";
const char kPromoServer[] = "DEBTGAME_PROMO_SERVER";
const char kPromoKey[] = "DEBTGAME_PROMO_KEY";
const char kPushAppId[] = "DEBTGAME_PUSH_APP_ID";
const char kPushKey[] = "DEBTGAME_PUSH_KEY";
const char kPushSenderId[] = "DEBTGAME_PUSH_SENDER_ID";
const char kSigningKey[] = "DEBTGAME_SIGNING_KEY";
const char kTextureKey[] = "DEBTGAME_TEXTURE_KEY";
const char kInstalledApps[] = "DEBTGAME_INSTALLED_APPS";
// Looked up in the environment alone. It is not in names(), so a line with this name inside the
// settings file is skipped as unknown.
const char kConfigPath[] = "DEBTGAME_CONFIG";

// Text of nothing but blanks comes back empty, which the callers here treat as no value. The "\r"
// in the set also takes care of files with Windows line ends.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool isAddress(const std::string& name) {
    return name == kGameServer || name == kSupportSite || name == kPromoServer || name == kOldGameServer;
}

// What the code does with a value as it is read in.
std::string normalise(const std::string& name, std::string value) {
    if (isAddress(name))
        while (!value.empty() && value.back() == '/') value.pop_back();
    return value;
}

// Writes to out only when the whole text is valid, so a failed parse leaves the caller's array
// untouched.
bool parseTextureKey(const std::string& text, std::array<uint32_t, 4>* out) {
    if (text.size() != 32) return false;
    std::array<uint32_t, 4> parts{};
    for (size_t i = 0; i < 32; ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return false;
        // Each digit pushes the earlier ones up by four bits, so the first digit of a group of
        // eight ends up highest: "0000001f" gives 0x1f. Index 8 starts part 1.
        parts[i / 8] = (parts[i / 8] << 4) | digit;
    }
    *out = parts;
    return true;
}

// Reads "NAME = value" lines into values; logs (by line number and name only) what it skips.
void readSettingsFile(const std::string& path, std::map<std::string, std::string>* values) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        eng::log("config: no settings file at %s", path.c_str());
        return;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Left in place, the mark would stick to the first name and make it unknown, or hide a "#"
        // at the start of the line.
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);   // UTF-8 mark
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        // The first "=" splits the line, so a value may contain more of them: "NAME = a=b" gives
        // "a=b".
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            eng::log("config: %s line %d ignored: not NAME = value", path.c_str(), lineNo);
            continue;
        }
        std::string name = trim(t.substr(0, eq));
        if (name.empty()) {
            eng::log("config: %s line %d ignored: no name before \"=\"", path.c_str(), lineNo);
            continue;
        }
        const std::vector<std::string>& known = AppConfig::names();
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            // Show the name only when it looks like one (so a stray secret is not echoed).
            bool nameLike = name.compare(0, 9, "DEBTGAME_") == 0 &&
                            std::all_of(name.begin(), name.end(), [](char c) {
                                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                            });
            if (nameLike)
                eng::log("config: %s line %d ignored: unknown name %s", path.c_str(), lineNo, name.c_str());
            else
                eng::log("config: %s line %d ignored: unknown name", path.c_str(), lineNo);
            continue;
        }
        std::string value = trim(t.substr(eq + 1));
        // An empty value also cancels an earlier line with the same name, so the last line decides
        // in both cases.
        if (value.empty())
            values->erase(name);
        else
            (*values)[name] = value;   // a later line wins
    }
}
} // namespace

AppConfig::Environment AppConfig::processEnvironment() {
    // A variable that is set but empty still counts as found here; load() and settingsFilePath()
    // are what treat it as unset.
    return [](const std::string& name, std::string* value) {
        const char* v = std::getenv(name.c_str());
        if (!v) return false;
        *value = v;
        return true;
    };
}

const std::vector<std::string>& AppConfig::names() {
    // The list decides which names the settings file may use and which ones load() looks up, so a
    // new setting has to be added here as well as given a constant.
    static const std::vector<std::string> n = {kGameServer, kSupportSite, kPromoServer, kPromoKey,
                                               kPushAppId,  kPushKey,     kPushSenderId, kSigningKey,
                                               kTextureKey, kInstalledApps, kOldGameServer};
    return n;
}

bool AppConfig::isSecret(const std::string& name) {
    return name == kPromoKey || name == kPushKey || name == kSigningKey || name == kTextureKey;
}

std::string AppConfig::settingsFilePath(const std::string& writablePath, const Environment& env) {
    std::string path;
    if (env && env(kConfigPath, &path) && !path.empty()) return path;
    std::string dir = writablePath;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "config.ini";
}

AppConfig AppConfig::load(const std::string& writablePath, const Environment& env, const std::string& filePath) {
    AppConfig config;
    std::map<std::string, std::string> fromFile;
    readSettingsFile(filePath.empty() ? settingsFilePath(writablePath, env) : filePath, &fromFile);
    for (const std::string& name : names()) {
        std::string v;
        // A blank variable does not hide the file's value: it falls through to the branch below.
        // Values are trimmed here because, unlike the file's, they have not been yet.
        if (env && env(name, &v) && !trim(v).empty())
            config.set(name, trim(v));
        else if (fromFile.count(name))
            config.set(name, fromFile[name]);
    }
    if (config.has(kTextureKey)) {
        std::array<uint32_t, 4> parts;
        // This check just logs. The malformed text stays in the map, so has() is still true for
        // it, while hasTextureKey() is false and textureKeyParts() gives zeros.
        if (!parseTextureKey(config._values[kTextureKey], &parts))
            eng::log("config: %s ignored: it must be 32 hex digits", kTextureKey);
    }
    return config;
}

namespace {
// Covers access to the shared slot. The reference from current() outlives this lock, so later
// reads through it rely on the instance's own mutex.
std::mutex g_currentMutex;
AppConfig& currentSlot() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static AppConfig c;
    return c;
}
} // namespace

const AppConfig& AppConfig::current() {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return currentSlot();
}

void AppConfig::loadCurrent() {
    // The file is read before setCurrent() takes the lock, so readers are not held up by disk
    // access.
    setCurrent(load(eng::FileUtils::getInstance()->getWritablePath()));
}

void AppConfig::setCurrent(const AppConfig& config) {
    std::lock_guard<std::mutex> lock(g_currentMutex);
    // Assigns into the same object, so references handed out earlier by current() stay valid and
    // see the new values.
    currentSlot() = config;
}

// Written by hand because a mutex cannot be copied. The record of reported gaps is not taken over,
// so the copy logs its own.
AppConfig::AppConfig(const AppConfig& other) {
    std::lock_guard<std::mutex> lock(other._mutex);
    _values = other._values;
}

AppConfig& AppConfig::operator=(const AppConfig& other) {
    if (this == &other) return *this;
    // The values pass through a local map so that the two mutexes are never held together;
    // otherwise a = b on one thread and b = a on another could deadlock.
    std::map<std::string, std::string> values;
    {
        std::lock_guard<std::mutex> lock(other._mutex);
        values = other._values;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _values.swap(values);
    _reportedMissing.clear();   // a new configuration reports its own gaps
    return *this;
}

void AppConfig::set(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (value.empty())
        _values.erase(name);
    else
        _values[name] = normalise(name, value);
}

bool AppConfig::has(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _values.count(name) > 0;
}

std::string AppConfig::value(const std::string& name) const {
    const std::vector<std::string>& known = names();
    // Names outside the list and the installed-apps setting are read quietly; the rest go to
    // required(), which logs a gap.
    if (std::find(known.begin(), known.end(), name) == known.end() || name == kInstalledApps) {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _values.find(name);
        return it == _values.end() ? std::string() : it->second;
    }
    return required(name.c_str());
}

std::string AppConfig::required(const char* name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(name);
    if (it != _values.end()) return it->second;
    // insert() reports true just the first time a name goes in, which limits the log to one line
    // per name. The set is mutable because the getters are const.
    if (_reportedMissing.insert(name).second) eng::log("config: %s is not set", name);
    return std::string();
}

std::string AppConfig::gameServer() const { return required(kGameServer); }
std::string AppConfig::supportSite() const { return required(kSupportSite); }
std::string AppConfig::oldGameServer() const { return required(kOldGameServer); }
std::string AppConfig::promoServer() const { return required(kPromoServer); }
std::string AppConfig::promoKey() const { return required(kPromoKey); }
std::string AppConfig::pushAppId() const { return required(kPushAppId); }
std::string AppConfig::pushKey() const { return required(kPushKey); }
std::string AppConfig::pushSenderId() const { return required(kPushSenderId); }
std::string AppConfig::signingKey() const { return required(kSigningKey); }

std::array<uint32_t, 4> AppConfig::textureKeyParts() const {
    std::array<uint32_t, 4> parts{};
    std::string text = required(kTextureKey);
    if (!text.empty() && !parseTextureKey(text, &parts)) parts = {};
    return parts;
}

bool AppConfig::hasTextureKey() const {
    std::array<uint32_t, 4> parts;
    std::lock_guard<std::mutex> lock(_mutex);
    // Reads the map directly instead of calling required(), so merely asking whether there is a
    // key logs nothing.
    auto it = _values.find(kTextureKey);
    return it != _values.end() && parseTextureKey(it->second, &parts);
}

std::vector<std::string> AppConfig::installedApps() const {
    std::string list = value(kInstalledApps);
    std::vector<std::string> out;
    size_t start = 0;
    // With "a, b,,c" the turns give "a", "b", an empty item that is dropped, and "c". After the
    // last item start becomes size + 1, which ends the loop; an empty list takes one turn and
    // yields nothing.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string item = trim(list.substr(start, comma - start));
        if (!item.empty()) out.push_back(item);
        start = comma + 1;
    }
    return out;
}

bool AppConfig::isInstalledApp(const std::string& packageName) const {
    if (packageName.empty()) return false;
    std::vector<std::string> apps = installedApps();
    return std::find(apps.begin(), apps.end(), packageName) != apps.end();
}

} // namespace platform

/*
 * Keeps all settings as text in memory and gives them a type only when they are read. Getters and
 * setters first pass through ensureLoaded(), which reads the file on first use. Setters change
 * just the map; nothing reaches the disk until flush() writes the whole map back to the path it
 * was loaded from.
 */
#include "UserDefault.h"

#include "FileUtils.h"
#include "Log.h"
#include "Value.h"
#include "WriteProbe.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace eng {

namespace {
const char* const kFileName = "UserDefault.xml";

// A stored integer text; false when the text is not a whole number in range.
bool parseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // spoil a good number.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    // long long is wider than int here, so 3000000000 parses and is then refused instead of
    // wrapping.
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return false;
    *out = static_cast<int>(n);
    return true;
}
} // namespace

UserDefault* UserDefault::getInstance() {
    static UserDefault instance;
    return &instance;
}

UserDefault::UserDefault() = default;

std::string UserDefault::getFilePath() const { return FileUtils::getInstance()->getWritablePath() + kFileName; }

void UserDefault::ensureLoaded() const {
    if (_loaded) return;
    // Set at the start, so a missing or damaged file is not read again at every access; only
    // reload() tries once more.
    _loaded = true;
    // flush() writes to this remembered path, even if the writable path has changed since, until
    // the next reload().
    _loadedFrom = getFilePath();
    _values.clear();
    _damaged = false;
    FileUtils* fu = FileUtils::getInstance();
    if (!fu->isFileExist(_loadedFrom)) return;
    // An unparsable file is logged by the reader and comes back empty.
    ValueMap map;
    if (!FileUtils::parseValueMap(fu->getDataFromFile(_loadedFrom), map, _loadedFrom)) {
        _damaged = true;
        return;
    }
    for (const auto& kv : map) {
        const Value& v = kv.second;
        // Maps and lists have no text form. They are skipped, and so are absent from the file
        // after the next flush().
        if (v.getType() == Value::Type::Map || v.getType() == Value::Type::Vector) continue;
        _values[kv.first] = v.asString();
    }
}

void UserDefault::reload() {
    // Loading clears the map first, so changes not yet flushed are lost.
    _loaded = false;
    ensureLoaded();
}

bool UserDefault::getBoolForKey(const std::string& key) const { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    ensureLoaded();
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    if (it->second == "true") return true;
    if (it->second == "false") return false;
    int n = 0;
    // Numbers count as bools: "0" is false, "2" is true, and "maybe" gives the default.
    return parseInt(it->second, &n) ? n != 0 : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key) const { return getIntegerForKey(key, 0); }

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    ensureLoaded();
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    int n = 0;
    // The words setBoolForKey() stores are readable as integers too.
    if (it->second == "true") return 1;
    if (it->second == "false") return 0;
    return parseInt(it->second, &n) ? n : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key) const { return getStringForKey(key, std::string()); }

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    ensureLoaded();
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    ensureLoaded();
    _values[key] = value ? "true" : "false";
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    ensureLoaded();
    _values[key] = std::to_string(value);
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    ensureLoaded();
    _values[key] = value;
}

void UserDefault::deleteValueForKey(const std::string& key) {
    ensureLoaded();
    // The key leaves the file at the next flush(), which writes only what the map holds.
    _values.erase(key);
}

bool UserDefault::isFileDamaged() const {
    ensureLoaded();
    return _damaged;
}

bool UserDefault::flush() {
    ensureLoaded();
    ValueMap map;
    // Everything is written as text, so an integer 5 comes back as "5" and is parsed again when
    // asked for.
    for (const auto& kv : _values) map.emplace(kv.first, Value(kv.second));
    WriteProbe::hit("settings");
    if (!FileUtils::getInstance()->writeValueMapToFile(map, _loadedFrom)) {
        log("UserDefault: cannot save the settings to %s", _loadedFrom.c_str());
        return false;
    }
    // Cleared only after a successful write, so a failed save still reports the damage.
    _damaged = false;
    return true;
}

} // namespace eng

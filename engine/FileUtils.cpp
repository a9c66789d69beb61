/*
 * Finds and reads resource files, writes files by atomic replacement, and converts value trees to
 * and from XML property lists. A relative name is looked up in the search folders and then in the
 * resource root; the result goes to the raw reader, whose bytes the property-list functions parse
 * by recursive descent. Saving runs the other way: the whole tree becomes text first, and the file
 * is touched only if that succeeded. The resource root, writable path and search order are the
 * shared state, set from the environment at construction and on reset. Lookups join paths by plain
 * concatenation, so both folders are kept with a trailing slash.
 */
#include "FileUtils.h"

#include "Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#ifndef DEBTGAME_DEFAULT_RESOURCES
// A build can define this to set its own resource folder; it applies only when APP_RESOURCE_PATH
// is unset or empty.
#define DEBTGAME_DEFAULT_RESOURCES ""
#endif

namespace eng {

namespace fs = std::filesystem;

namespace {

// An empty path becomes "./" rather than "/", which would turn the current folder into the file
// system root.
std::string withSlash(std::string path) {
    if (path.empty()) return "./";
    if (path.back() != '/') path += '/';
    return path;
}

// Folders are kept absolute, so that a file under them is never taken for a name to look up.
std::string absoluteFolder(const std::string& path) {
    if (!path.empty() && path[0] == '/') return withSlash(path);
    std::error_code ec;
    // The path is normalized by its text alone, without resolving symbolic links: with /home/u as
    // current folder, "a/../b" gives /home/u/b/. Paths that were absolute already returned above
    // and keep their spelling.
    fs::path abs = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), ec);
    if (ec) return withSlash(path);
    return withSlash(abs.lexically_normal().string());
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Accepts whatever exists and is not a directory; stat follows symbolic links, so a link to a file
// counts and a dangling one does not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// An unset variable and one set to nothing look the same to callers, so both fall through to the
// next choice.
std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The first usable source wins: APP_WRITABLE_PATH, XDG_DATA_HOME, HOME, the user's passwd entry,
// then the current folder. An explicit path is used as given, while the others get a subfolder:
// XDG_DATA_HOME=/data gives /data/debtgame/, and HOME=/home/u gives
// /home/u/.local/share/debtgame/.
std::string defaultWritablePath() {
    std::string explicitPath = envOrEmpty("APP_WRITABLE_PATH");
    if (!explicitPath.empty()) return absoluteFolder(explicitPath);
    std::string xdg = envOrEmpty("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, since the result would depend on the folder the program
    // was started from.
    if (isAbsolute(xdg)) return withSlash(xdg) + "debtgame/";
    std::string home = envOrEmpty("HOME");
    if (home.empty()) {
        if (struct passwd* pw = ::getpwuid(::getuid())) {
            if (pw->pw_dir) home = pw->pw_dir;
        }
    }
    if (home.empty()) {
        log("FileUtils: no home folder, the writable path is debtgame/ in the current folder");
        return absoluteFolder("debtgame");
    }
    return withSlash(home) + ".local/share/debtgame/";
}

std::string defaultResourceRoot() {
    std::string explicitPath = envOrEmpty("APP_RESOURCE_PATH");
    if (!explicitPath.empty()) return absoluteFolder(explicitPath);
    return absoluteFolder(DEBTGAME_DEFAULT_RESOURCES);
}

// ---- property-list text ----

// Escapes text for element content so that the parser hands back exactly the same bytes: markup
// characters, carriage returns (which parsers fold into newlines), other control characters, and
// whitespace at either end (which would otherwise be taken for layout).
std::string escapeText(const std::string& text) {
    // These bounds mark the outer whitespace. In " a b" first is 1 and last is 3, so the leading
    // space is written as &#32; and the inner one stays plain. Text of whitespace alone has no
    // bounds, and every character counts as edge.
    size_t first = text.find_first_not_of(" \t\n");
    size_t last = text.find_last_not_of(" \t\n");
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative, pass the test for
        // control characters below and come out as broken references.
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool edge = first == std::string::npos || i < first || i > last;
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        default: break;
        }
        if (c == '\r' || (c < 0x20 && c != '\t' && c != '\n') || (edge && (c == ' ' || c == '\t' || c == '\n'))) {
            out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// XML cannot carry a NUL, not even as a character reference, so such text has to be refused rather
// than escaped.
bool hasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Declared ahead because maps and vectors write their children through it and it calls them in
// turn. On failure the writers return false with error set, and out may hold half a document that
// must be thrown away.
bool writeValue(const Value& value, int depth, std::string& out, std::string& error);

void indent(int depth, std::string& out) { out.append(static_cast<size_t>(depth), '\t'); }

bool writeString(const char* tag, const std::string& text, int depth, std::string& out, std::string& error) {
    if (hasNul(text)) {
        error = "a text holds a NUL character";
        return false;
    }
    indent(depth, out);
    out += "<"; out += tag; out += ">";
    out += escapeText(text);
    out += "</"; out += tag; out += ">\n";
    return true;
}

// Key and value are siblings one level deeper than the dict, in the order the reader expects: each
// key directly followed by its value.
bool writeMap(const ValueMap& map, int depth, std::string& out, std::string& error) {
    indent(depth, out);
    if (map.empty()) { out += "<dict/>\n"; return true; }
    out += "<dict>\n";
    for (const auto& kv : map) {
        if (kv.second.isNull()) continue;   // a property list has no empty value; the key is left out
        if (!writeString("key", kv.first, depth + 1, out, error)) return false;
        if (!writeValue(kv.second, depth + 1, out, error)) return false;
    }
    indent(depth, out);
    out += "</dict>\n";
    return true;
}

bool writeVector(const ValueVector& vector, int depth, std::string& out, std::string& error) {
    indent(depth, out);
    if (vector.empty()) { out += "<array/>\n"; return true; }
    out += "<array>\n";
    for (const Value& v : vector) {
        // Leaving the element out, as writeMap does with a key, would shift the index of
        // everything after it, so the whole write fails instead.
        if (v.isNull()) {
            error = "a list holds an empty value";
            return false;
        }
        if (!writeValue(v, depth + 1, out, error)) return false;
    }
    indent(depth, out);
    out += "</array>\n";
    return true;
}

bool writeValue(const Value& value, int depth, std::string& out, std::string& error) {
    switch (value.getType()) {
    case Value::Type::Int: return writeString("integer", value.asString(), depth, out, error);
    case Value::Type::Double: return writeString("real", value.asString(), depth, out, error);
    case Value::Type::String: return writeString("string", value.asString(), depth, out, error);
    case Value::Type::Bool:
        indent(depth, out);
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        return true;
    case Value::Type::Map: return writeMap(value.asValueMap(), depth, out, error);
    case Value::Type::Vector: return writeVector(value.asValueVector(), depth, out, error);
    // Maps and vectors deal with null children before calling here, so this case is reached only
    // by a null root.
    case Value::Type::None: break;
    }
    error = "an empty value";
    return false;
}

// An empty result means failure, which is unambiguous because a successful one contains at least
// the header. Partial output is dropped here.
std::string plistText(const Value& root, std::string& error) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!writeValue(root, 0, out, error)) return std::string();
    out += "</plist>\n";
    return out;
}

// ---- property-list reading ----

std::string textOf(const tinyxml2::XMLElement* e) {
    const char* t = e->GetText();
    return t ? std::string(t) : std::string();
}

Value readValue(const tinyxml2::XMLElement* e, const std::string& file);

// Walks the children in pairs, a key and then the element after it. If a key occurs twice the
// later value replaces the earlier one, and a value that reads as null leaves the map unchanged.
Value readDict(const tinyxml2::XMLElement* e, const std::string& file) {
    ValueMap map;
    const tinyxml2::XMLElement* child = e->FirstChildElement();
    while (child) {
        if (std::strcmp(child->Name(), "key") != 0) {
            log("FileUtils: %s: <%s> without a key in a dict, skipped", file.c_str(), child->Name());
            // Advances by one element only, so that pairing resumes at the next key.
            child = child->NextSiblingElement();
            continue;
        }
        std::string key = textOf(child);
        const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
        if (!valueElement) {
            log("FileUtils: %s: key \"%s\" has no value, skipped", file.c_str(), key.c_str());
            break;
        }
        Value v = readValue(valueElement, file);
        if (!v.isNull()) map[key] = std::move(v);
        child = valueElement->NextSiblingElement();
    }
    return Value(std::move(map));
}

// Unreadable elements leave no gap: an integer 1, an unknown element and an integer 2 give a
// vector of two values.
Value readArray(const tinyxml2::XMLElement* e, const std::string& file) {
    ValueVector vector;
    for (const tinyxml2::XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
        Value v = readValue(child, file);
        if (!v.isNull()) vector.push_back(std::move(v));
    }
    return Value(std::move(vector));
}

Value readInteger(const std::string& text) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(text.c_str(), &end, 10);
    // No digits were consumed, so the text counts as 0. Trailing characters are tolerated: "12abc"
    // gives 12.
    if (end == text.c_str()) return Value(0);
    // strtoll clamps on overflow, which is why the text is parsed again as a double: 3000000000
    // does not fit a 32-bit int and becomes 3e9.
    if (errno == ERANGE || n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) {
        return Value(std::strtod(text.c_str(), nullptr));   // too large for an int: keep the magnitude
    }
    return Value(static_cast<int>(n));
}

// Returns a null Value for an unknown element; readDict and readArray rely on that to skip it and
// carry on with the rest.
Value readValue(const tinyxml2::XMLElement* e, const std::string& file) {
    const char* name = e->Name();
    if (std::strcmp(name, "dict") == 0) return readDict(e, file);
    if (std::strcmp(name, "array") == 0) return readArray(e, file);
    // Dates and data blocks are kept as their raw text without decoding, so saving them again
    // writes plain strings.
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
        return Value(textOf(e));
    }
    if (std::strcmp(name, "integer") == 0) return readInteger(textOf(e));
    if (std::strcmp(name, "real") == 0) return Value(std::strtod(textOf(e).c_str(), nullptr));
    if (std::strcmp(name, "true") == 0) return Value(true);
    if (std::strcmp(name, "false") == 0) return Value(false);
    log("FileUtils: %s: unknown element <%s>, skipped", file.c_str(), name);
    return Value();
}

// The top value of a property-list file; a null Value when missing or unparsable (the latter logged).
Value readPlist(const Data& data, const std::string& file) {
    if (data.empty()) {
        log("FileUtils: %s is empty or unreadable", file.c_str());
        return Value();
    }
    // The first argument turns on entity processing, which converts the references made by
    // escapeText back into the original characters.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(reinterpret_cast<const char*>(data.data()), data.size()) != tinyxml2::XML_SUCCESS) {
        log("FileUtils: cannot parse %s: %s", file.c_str(), doc.ErrorStr());
        return Value();
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    // The plist wrapper is optional: a file whose root is directly a dict or array is read as
    // well. Inside a wrapper only the first element counts.
    if (root && std::strcmp(root->Name(), "plist") == 0) root = root->FirstChildElement();
    if (!root) {
        log("FileUtils: %s holds no value", file.c_str());
        return Value();
    }
    return readValue(root, file);
}

} // namespace

// The instance is created on the first call, which is also when the environment is first read. It
// is owned here and must not be deleted by callers.
FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils() { reset(); }

// Reads the environment again, so it also discards folders set through the setters.
void FileUtils::reset() {
    _writablePath = defaultWritablePath();
    _resourceRoot = defaultResourceRoot();
    _searchOrder.clear();
}

// The folder is created on demand rather than when the path is set. If that fails the path is
// still returned, and the failure shows up again when a file is written there.
std::string FileUtils::getWritablePath() const {
    if (!isDirectoryExist(_writablePath) && !createDirectory(_writablePath)) {
        log("FileUtils: cannot create the writable path %s", _writablePath.c_str());
    }
    return _writablePath;
}

void FileUtils::setWritablePath(const std::string& path) { _writablePath = absoluteFolder(path); }

std::string FileUtils::getResourceRoot() const { return _resourceRoot; }

void FileUtils::setResourceRoot(const std::string& path) { _resourceRoot = absoluteFolder(path); }

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& folders) { _searchOrder = folders; }

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const { return _searchOrder; }

// With root /res/, search order {"hd"} and name "a.png", this tries /res/hd/a.png and then
// /res/a.png; the first hit wins. An absolute name skips the search. The result is empty when
// nothing matches.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return std::string();
    if (isAbsolute(name)) return isRegularFile(name) ? name : std::string();
    for (const std::string& folder : _searchOrder) {
        std::string dir;
        // An entry naming the current folder stands for the resource root itself, which lets the
        // order place the root ahead of other folders.
        if (folder.empty() || folder == "." || folder == "./") dir = _resourceRoot;
        else if (isAbsolute(folder)) dir = withSlash(folder);
        else dir = _resourceRoot + withSlash(folder);
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) return candidate;
    }
    std::string candidate = _resourceRoot + name;
    return isRegularFile(candidate) ? candidate : std::string();
}

bool FileUtils::isFileExist(const std::string& path) const { return !fullPathForFilename(path).empty(); }

// A relative path is taken from the resource root only; the search folders are not consulted.
bool FileUtils::isDirectoryExist(const std::string& path) const {
    if (path.empty()) return false;
    std::string p = isAbsolute(path) ? path : _resourceRoot + path;
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        log("FileUtils: cannot create folder %s: %s", path.c_str(), ec.message().c_str());
        return false;
    }
    // create_directories creates missing parents too, and its return value is false for a folder
    // that already existed, so the outcome is judged by what is on disk.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing, unreadable or zero-length file gives the same empty Data; callers that must tell them
// apart need isFileExist as well.
Data FileUtils::getDataFromFile(const std::string& path) const {
    Data data;
    std::string full = fullPathForFilename(path);
    if (full.empty()) return data;
    FILE* f = std::fopen(full.c_str(), "rb");
    if (!f) {
        log("FileUtils: cannot open %s: %s", full.c_str(), std::strerror(errno));
        return data;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    if (std::ferror(f)) {
        log("FileUtils: error reading %s", full.c_str());
        // Drops what was read before the error, so that a truncated file is not handed on as a
        // complete one.
        data.clear();
    }
    std::fclose(f);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
    Data data = getDataFromFile(path);
    return std::string(data.begin(), data.end());
}

// The data goes to a temporary file that is renamed over the target, so readers see either the old
// content or the new, not a mixture. The target folder must already exist.
bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const {
    if (fullPath.empty() || fullPath.back() == '/') {
        log("FileUtils: cannot write to \"%s\": not a file name", fullPath.c_str());
        return false;
    }
    // The temporary file sits next to the target because rename cannot cross file systems. mkstemp
    // replaces the six X characters in place to get an unused name.
    std::string tmp = fullPath + ".tmp-XXXXXX";
    int fd = ::mkstemp(&tmp[0]);
    if (fd < 0) {
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    size_t done = 0;
    bool ok = true;
    // write may accept fewer bytes than asked. If 6 of 10 are taken, done becomes 6 and the next
    // round offers the remaining 4; an interrupted call is simply repeated.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The first error code is saved now, because the close and unlink calls that follow can
    // overwrite errno before it is logged.
    int err = ok ? 0 : errno;
    // The content must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) { ok = false; err = errno; }
    // close runs even after a failure, to release the descriptor, but its own error counts only
    // when nothing failed earlier.
    if (::close(fd) != 0 && ok) { ok = false; err = errno; }
    if (ok && ::rename(tmp.c_str(), fullPath.c_str()) != 0) { ok = false; err = errno; }
    if (!ok) {
        ::unlink(tmp.c_str());
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(err));
        return false;
    }
    // Make the rename itself durable.
    std::string dir = fs::path(fullPath).parent_path().string();
    // The new file is already in place, so a folder that cannot be opened or synced does not turn
    // the result into a failure.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeDataToFile(Data(text.begin(), text.end()), fullPath);
}

// The path is used as given, without the resource lookup. A file that does not exist counts as a
// failure and is logged.
bool FileUtils::removeFile(const std::string& fullPath) const {
    if (fullPath.empty()) return false;
    if (::unlink(fullPath.c_str()) != 0) {
        log("FileUtils: cannot remove %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// An existing file at the destination is replaced. Moving between file systems fails, since rename
// does not copy.
bool FileUtils::renameFile(const std::string& from, const std::string& to) const {
    if (from.empty() || to.empty()) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        log("FileUtils: cannot rename %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& path) const {
    std::string full = fullPathForFilename(path);
    if (full.empty()) return ValueMap();
    // The resolved path is absolute, so getDataFromFile takes it directly instead of searching
    // again, and log lines name the file that was really read.
    Value v = readPlist(getDataFromFile(full), full);
    if (!v.isNull() && v.getType() != Value::Type::Map) {
        log("FileUtils: %s does not hold a dict", full.c_str());
    }
    return v.asValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& path) const {
    std::string full = fullPathForFilename(path);
    if (full.empty()) return ValueVector();
    Value v = readPlist(getDataFromFile(full), full);
    if (!v.isNull() && v.getType() != Value::Type::Vector) {
        log("FileUtils: %s does not hold an array", full.c_str());
    }
    return v.asValueVector();
}

// The return value separates a valid empty dict (true) from bad input (false), which
// getValueMapFromFile cannot do. After a failure out is empty, whatever it held before.
bool FileUtils::parseValueMap(const Data& data, ValueMap& out, const std::string& name) {
    out.clear();
    Value v = readPlist(data, name);
    if (v.isNull()) return false;
    if (v.getType() != Value::Type::Map) {
        log("FileUtils: %s does not hold a dict", name.c_str());
        return false;
    }
    out = v.asValueMap();
    return true;
}

bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const {
    std::string error;
    // Conversion finishes before any file is opened, so a map that cannot be represented leaves an
    // existing file as it was. Null entries are omitted and will be missing when read back.
    std::string text = plistText(Value(map), error);
    if (text.empty()) {
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    return writeStringToFile(text, fullPath);
}

// Stricter than the map version: a single null element makes the write fail and keeps the existing
// file.
bool FileUtils::writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const {
    std::string error;
    std::string text = plistText(Value(vector), error);
    if (text.empty()) {
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    return writeStringToFile(text, fullPath);
}

} // namespace eng

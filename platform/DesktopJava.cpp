/*
 * Stands in for the app's Java side on a desktop. The constructor registers one handler per Java
 * method the game may call, while one-way commands arrive through Commands and end in command().
 * Both routes can open a page or a mail through the replaceable opener, and results such as a
 * finished purchase go back to the game through NativeCallbacks. Ads, sharing and, without a hook,
 * purchases are simulated. The opener, the hook and the video and banner state share one mutex,
 * which is released before an opener or hook is called.
 */
#include "DesktopJava.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "AppConfig.h"
#include "Clock.h"
#include "FileUtils.h"
#include "Log.h"
#include "NativeCallbacks.h"
#include "Platform.h"

#ifndef DEBTGAME_VERSION
#define DEBTGAME_VERSION "0.0.0"
#endif

// POSIX leaves it to the program to declare this; xdgOpener() passes it on so that the child gets
// the game's environment.
extern char** environ;

namespace platform {

const char* const kActivityClass = "com/zentra/app/tamsel7/parvoTek/QuendalActivity";

namespace {

// The JNI descriptor of a String, joined into method signatures below: "(" + t + ")Z" is a method
// that takes one String and returns a boolean.
const char kTextSig[] = "Ljava/lang/String;";

// A missing argument or one of another type reads as "", so the handlers need no checks of their
// own before using it.
std::string arg(const JavaArgs& args, size_t i) {
    return i < args.size() && std::holds_alternative<std::string>(args[i]) ? std::get<std::string>(args[i])
                                                                            : std::string();
}

// Accepts the form newInstallId() produces: 36 characters, dashes at 8, 13, 18 and 23, lower-case
// hex elsewhere. Upper-case digits are refused, and the version and variant digits are not
// checked.
bool isInstallId(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string newInstallId() {
    unsigned char bytes[16];
    // Without random bytes there is no id at all; the empty text tells installId() to give up
    // rather than store a predictable one.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) return std::string();
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);   // version 4 (random)
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);   // the standard variant
    static const char hex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 16; ++i) {
        // The counter runs over bytes, two digits each, so dashes before bytes 4, 6, 8 and 10 give
        // groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += hex[bytes[i] >> 4];
        id += hex[bytes[i] & 0x0f];
    }
    return id;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: "é" turns
// into "%C3%A9".
std::string percentEncode(const std::string& text, const char* alsoKeep) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // The test for 0 is needed because strchr() also finds the terminator of alsoKeep, which
        // would let a NUL byte through unescaped.
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || (c != 0 && std::strchr(alsoKeep, c) != nullptr);
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        }
    }
    return out;
}

// Only web addresses go to the desktop's opener: a page link may come from outside (a push message),
// and the opener would also open local files and programs.
bool isWebAddress(const std::string& url) {
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

} // namespace

// ---- opening things on the desktop

std::string findExecutable(const std::string& name, const std::string& searchPath) {
    // A name with a slash would be a path of its own and could lead out of the folders searched.
    if (name.empty() || name.find('/') != std::string::npos) return std::string();
    size_t start = 0;
    while (start <= searchPath.size()) {
        size_t end = searchPath.find(':', start);
        if (end == std::string::npos) end = searchPath.size();
        std::string dir = searchPath.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/') continue;   // only absolute folders, never the current one
        std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
        struct stat st;
        // Folders usually carry the execute bit as well, so access() alone would accept a folder
        // of that name; hence the test for a regular file.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
}

Opener xdgOpener() {
    return [](const std::string& target) {
        const char* pathVar = std::getenv("PATH");
        std::string program = findExecutable("xdg-open", pathVar ? pathVar : "");
        if (program.empty()) {
            eng::log("desktop: no xdg-open on this machine, not opened: %s", target.c_str());
            return false;
        }
        // The target is a single argument and no shell is involved, so characters such as "&" or
        // ";" in an address have no special meaning. The casts serve the C signature;
        // posix_spawn() does not change the strings.
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()), nullptr};
        pid_t pid = 0;
        // The error comes back as the return value, not through errno.
        int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (rc != 0) {
            eng::log("desktop: xdg-open could not be started (error %d)", rc);
            return false;
        }
        // Reaped in the background; the game does not wait for the browser.
        std::thread([pid] {
            int status = 0;
            // Without this wait the finished child would stay a zombie for as long as the game
            // runs. The pid is captured by value because the thread outlives this call.
            waitpid(pid, &status, 0);
        }).detach();
        // Success means the program was started; whether it managed to open the target is not
        // known.
        return true;
    };
}

// ---- the command channel

class DesktopJava::Commands : public CommandChannel {
public:
    explicit Commands(DesktopJava& java) : _java(java) {}
    void send(const std::string& command, const std::string& argument) override { _java.command(command, argument); }

private:
    // A plain reference is enough, since the DesktopJava that owns this object outlives it.
    DesktopJava& _java;
};

// ---- DesktopJava

DesktopJava::DesktopJava() : _commands(std::make_unique<Commands>(*this)), _opener(xdgOpener()) { registerMethods(); }

// Defaulted here because the unique_ptr needs the full definition of Commands to delete it, and
// that class is defined in this file.
DesktopJava::~DesktopJava() = default;

CommandChannel& DesktopJava::commands() { return *_commands; }

void DesktopJava::setOpener(Opener opener) {
    std::lock_guard<std::mutex> lock(_mutex);
    _opener = std::move(opener);
}

void DesktopJava::setPurchaseHook(PurchaseHook hook) {
    std::lock_guard<std::mutex> lock(_mutex);
    _purchaseHook = std::move(hook);
}

void DesktopJava::reportPurchaseSuccess(const std::string& productId) {
    NativeCallbacks::deliver(kActivityClass, "onSuccess", {productId});
}

void DesktopJava::reportPurchaseCancel() { NativeCallbacks::deliver(kActivityClass, "onCancel"); }

void DesktopJava::setVideoSeconds(double seconds) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A negative length counts as 0, so the video ends at once. The value is used by the next
    // startVideo(); one already playing keeps its end time.
    _videoSeconds = seconds < 0 ? 0 : seconds;
}

double DesktopJava::videoSecondsLeft() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // A negative end time means no video has been started. A finished one also gives -1, so
    // callers cannot tell the two apart here.
    if (_videoEndMicros < 0) return -1;
    int64_t left = _videoEndMicros - eng::clock::unixMicros();
    return left > 0 ? static_cast<double>(left) / 1e6 : -1;
}

bool DesktopJava::isBannerShown() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _bannerShown;
}

std::string DesktopJava::appVersion() { return DEBTGAME_VERSION; }

std::string DesktopJava::sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest() sets size to the real digest length, 32 bytes for SHA-256, so the result has 64
    // hex digits.
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        eng::log("desktop: SHA-256 failed");
        return std::string();
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

// Keeps the id the same from run to run: a valid stored one is returned, and otherwise a new one
// is made and stored.
std::string DesktopJava::installId() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string path = files->getWritablePath() + kInstallIdFile;
    if (files->isFileExist(path)) {
        // The file is written with a final newline, and isInstallId() wants exactly 36 characters,
        // so line ends come off before the check.
        std::string id = files->getStringFromFile(path);
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
        if (isInstallId(id)) return id;
        eng::log("desktop: the install id in %s is unreadable; a new one is made", path.c_str());
    }
    std::string id = newInstallId();
    if (id.empty()) {
        eng::log("desktop: no random source for an install id");
        return std::string();
    }
    if (!files->writeStringToFile(id + "\n", path)) {
        eng::log("desktop: the install id cannot be stored in %s", path.c_str());
        // An id that could not be stored is not handed out, because the next call would make a
        // different one.
        return std::string();
    }
    eng::log("desktop: new install id stored in %s", path.c_str());
    return id;
}

std::string DesktopJava::mailtoAddress(const std::string& address, const std::string& subject,
                                       const std::string& body) {
    // The address keeps "@" and "+" readable. Subject and body keep neither, so their text cannot
    // start another field: "a&b" becomes "a%26b", and a space becomes "%20".
    return "mailto:" + percentEncode(address, "@+") + "?subject=" + percentEncode(subject, "") +
           "&body=" + percentEncode(body, "");
}

bool DesktopJava::open(const std::string& target) {
    // The opener is copied under the lock and called without it, so a slow opener blocks no other
    // call and one that calls back into this object does not deadlock.
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        opener = _opener;
    }
    // An empty function is how a host turns opening off.
    if (!opener) {
        eng::log("desktop: opening is switched off: %s", target.c_str());
        return false;
    }
    return opener(target);
}

void DesktopJava::startVideo() {
    std::lock_guard<std::mutex> lock(_mutex);
    // The end is kept as an absolute time in microseconds, so no timer is needed: 2.5 s adds
    // 2,500,000. Starting again while a video plays simply moves the end.
    _videoEndMicros = eng::clock::unixMicros() + static_cast<int64_t>(_videoSeconds * 1e6);
    _videoEndLogged = false;
    eng::log("rewarded video (simulated on the desktop): playing for %.1f s", _videoSeconds);
}

// The game polls this. It is false before the first video and while one plays, then stays true
// until startVideo() sets a new end time; the flag keeps repeated polls to one log line.
bool DesktopJava::videoEnded() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_videoEndMicros < 0 || eng::clock::unixMicros() < _videoEndMicros) return false;
    if (!_videoEndLogged) {
        _videoEndLogged = true;
        eng::log("rewarded video (simulated on the desktop): ended, reward earned");
    }
    return true;
}

void DesktopJava::command(const std::string& name, const std::string& argument) {
    if (name == "show_site") {
        // The argument may come from outside the game, so it is checked before it reaches the
        // opener.
        if (!isWebAddress(argument)) {
            eng::log("desktop: show_site refused: not a web address: %s", argument.c_str());
            return;
        }
        eng::log("desktop: show_site %s", argument.c_str());
        open(argument);
    } else if (name == "show_ad_movie") {
        startVideo();
    } else if (name == "load_interstitial") {
        eng::log("interstitial ad (simulated on the desktop): loaded");
    } else if (name == "show_interstitial") {
        eng::log("interstitial ad (simulated on the desktop): shown and closed");
    } else if (name == "show_adview" || name == "hide_adview") {
        bool show = name == "show_adview";
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _bannerShown = show;
        }
        eng::log("banner ad (simulated on the desktop): %s", show ? "shown" : "hidden");
    } else if (name == "request_review") {
        eng::log("store review request (simulated on the desktop)");
    } else if (name == "send_tracking_id") {
        eng::log("tracking event %s (simulated on the desktop)", argument.c_str());
    } else if (name == "show_exit_dialog") {
        eng::log("desktop: show_exit_dialog has no dialog of its own here");
    } else {
        // An unknown name is logged and otherwise ignored, so a command the desktop lacks does not
        // stop the game.
        eng::log("desktop: unknown command %s (%s)", name.c_str(), argument.c_str());
    }
}

void DesktopJava::registerMethods() {
    const std::string c = kActivityClass;
    const std::string t = kTextSig;
    add(c, "checkIntalledApp_Java", "(" + t + ")Z", [](const JavaArgs& a) -> JavaValue {
        return AppConfig::current().isInstalledApp(arg(a, 0));
    });
    add(c, "sendMail_Java", "(" + t + t + t + ")V", [this](const JavaArgs& a) -> JavaValue {
        std::string address = arg(a, 0), subject = arg(a, 1), body = arg(a, 2);
        eng::log("desktop: mail to %s, subject %s (%zu bytes of text)", address.c_str(), subject.c_str(),
                 body.size());
        open(mailtoAddress(address, subject, body));
        return std::monostate();
    });
    add(c, "shareSNS_Java", "(I" + t + t + t + ")V", [](const JavaArgs& a) -> JavaValue {
        // The button number falls back to 0 when the argument is missing or not an int.
        int type = a.size() > 0 && std::holds_alternative<int>(a[0]) ? std::get<int>(a[0]) : 0;
        eng::log("share (simulated on the desktop) with button %d: \"%s\" %s, picture %s: reported as shared", type,
                 arg(a, 1).c_str(), arg(a, 2).c_str(), arg(a, 3).c_str());
        NativeCallbacks::deliver(kActivityClass, "shareOK");
        return std::monostate();
    });
    add(c, "createSha256", "(" + t + ")" + t, [](const JavaArgs& a) -> JavaValue { return sha256Hex(arg(a, 0)); });
    add(c, "getUUID", "()" + t, [](const JavaArgs&) -> JavaValue { return installId(); });
    add(c, "getAppVer", "()" + t, [](const JavaArgs&) -> JavaValue { return appVersion(); });
    add(c, "requestPurchasing_Java", "(" + t + ")V", [this](const JavaArgs& a) -> JavaValue {
        std::string productId = arg(a, 0);
        // Copied under the lock for the same reason as in open(): a hook may call
        // setPurchaseHook() or another locking method.
        PurchaseHook hook;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            hook = _purchaseHook;
        }
        // With a hook set, nothing is confirmed here; the hook's owner has to report success or
        // cancellation. Without one the purchase succeeds at once.
        if (hook) {
            hook(productId);
        } else {
            eng::log("purchase of %s (simulated on the desktop): confirmed", productId.c_str());
            reportPurchaseSuccess(productId);
        }
        return std::monostate();
    });
    add(c, "isLoadVideo_Java", "()Z", [](const JavaArgs&) -> JavaValue { return true; });
    add(c, "isAdMovieEnd_Java", "()Z", [this](const JavaArgs&) -> JavaValue { return videoEnded(); });
    // The same answer as for the end of the video: a simulated one cannot be skipped, so reaching
    // its end earns the reward.
    add(c, "isAdMovieReward_Java", "()Z", [this](const JavaArgs&) -> JavaValue { return videoEnded(); });
    add(c, "isShowBannerAd_Java", "()Z", [this](const JavaArgs&) -> JavaValue { return isBannerShown(); });
}

// ---- installation

void installDesktopPlatform(DesktopJava& java, DesktopPush& push) {
    // The message box is connected last, so the channel is in place before any command can be
    // routed to it. Platform is given plain pointers, so java and push must live until
    // uninstallDesktopPlatform() has run.
    Platform::setJavaBridge(&java);
    Platform::setCommands(&java.commands());
    Platform::setPush(&push);
    Platform::connectMessageBox();
}

void uninstallDesktopPlatform() {
    // Goes first, so no message box is routed to a channel that is being taken away.
    Platform::disconnectMessageBox();
    Platform::setJavaBridge(nullptr);
    Platform::setCommands(nullptr);
    Platform::setPush(nullptr);
}

} // namespace platform

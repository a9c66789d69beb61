#pragma once
// The desktop stand-in of the app's Java part: the static methods of the activity class, registered
// under their names and signatures, and the commands it takes through the message box.
//
// What a desktop can do, it does: a stable install id kept in the writable path, the build's version,
// SHA-256 in lower-case hexadecimal, installed apps from the configuration (DEBTGAME_INSTALLED_APPS),
// web pages and mail handed to the desktop's opener (xdg-open, when there is one). What only a phone
// has is simulated and says so in the log: a rewarded video is a short countdown after which it has
// ended and earned its reward; a share succeeds; a purchase succeeds (until a host sets a hook that
// asks the player); interstitials, banners, reviews and tracking events are logged.
//
// Results the Java part reports come back through NativeCallbacks, so they run on the main thread.
// Everything here is called on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CommandChannel.h"
#include "DesktopPush.h"
#include "JavaBridge.h"

namespace platform {

// The activity class whose static methods and native callbacks the game uses.
extern const char* const kActivityClass;

// Opens a web address or a mailto: address on the desktop; false when it could not.
using Opener = std::function<bool(const std::string& target)>;
// The desktop's opener: xdg-open from $PATH, started with an argument vector (no shell) and left to run;
// when there is no xdg-open it logs that and returns false.
Opener xdgOpener();
// The full path of an executable file called name in a ":"-separated list of folders; "" when none.
std::string findExecutable(const std::string& name, const std::string& searchPath);

class DesktopJava : public JavaMethodRegistry {
public:
    using PurchaseHook = std::function<void(const std::string& productId)>;
    static constexpr double kDefaultVideoSeconds = 3.0;

    DesktopJava();   // registers the methods; pages open with xdgOpener()
    ~DesktopJava() override;
    DesktopJava(const DesktopJava&) = delete;
    DesktopJava& operator=(const DesktopJava&) = delete;

    // The Java part's command channel ("show_site", "show_ad_movie", ...).
    CommandChannel& commands();

    // How pages and mail are opened (tests install a recorder); nullptr opens nothing.
    void setOpener(Opener opener);
    // What a purchase request does. The default reports success at once; a window sets a hook that asks
    // the player and then calls reportPurchaseSuccess or reportPurchaseCancel. nullptr restores the default.
    void setPurchaseHook(PurchaseHook hook);
    static void reportPurchaseSuccess(const std::string& productId);   // "onSuccess" with the product id
    static void reportPurchaseCancel();                                // "onCancel"

    // The simulated video's length (from "show_ad_movie" to its end), measured on the wall clock seam.
    void setVideoSeconds(double seconds);
    // Seconds until the playing video ends; -1 when none is playing.
    double videoSecondsLeft() const;
    bool isBannerShown() const;

    // The parts, also usable on their own.
    // The install id (a random UUID text) kept in the writable path; made and stored on first use. ""
    // (logged) when it cannot be stored, so that no id is handed out that the next start would not know.
    static std::string installId();
    static std::string sha256Hex(const std::string& text);
    static std::string appVersion();
    // "mailto:" with the address, subject and body percent-encoded.
    static std::string mailtoAddress(const std::string& address, const std::string& subject,
                                     const std::string& body);
    static constexpr const char* kInstallIdFile = "install_id";

private:
    class Commands;
    friend class Commands;
    void registerMethods();
    void command(const std::string& name, const std::string& argument);
    bool open(const std::string& target);
    void startVideo();
    bool videoEnded();

    std::unique_ptr<Commands> _commands;
    mutable std::mutex _mutex;
    Opener _opener;
    PurchaseHook _purchaseHook;
    double _videoSeconds = kDefaultVideoSeconds;
    int64_t _videoEndMicros = -1;   // -1: no video started
    bool _videoEndLogged = false;
    bool _bannerShown = false;
};

// Installs the desktop stand-ins into Platform (not owned: they must outlive the installation) and routes
// the message boxes to the Java part's commands. Call it on the main thread before the game starts.
void installDesktopPlatform(DesktopJava& java, DesktopPush& push);
// Puts the defaults back.
void uninstallDesktopPlatform();

} // namespace platform

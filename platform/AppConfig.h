#pragma once
// The deployment's settings: server addresses, service ids and keys. None is written in the code.
//
// Each value comes from an environment variable of its name, else from the settings file, else it is
// empty. The file holds "NAME = value" lines (spaces around "=" and around the value are ignored;
// blank lines and lines starting with "#" or ";" are skipped; a malformed line or an unknown name is
// skipped with a log line that never shows the value). Its path is $DEBTGAME_CONFIG, else
// <writable path>/config.ini; a missing file is not an error.
//
//   DEBTGAME_GAME_SERVER     game server base address            (a trailing "/" is dropped)
//   DEBTGAME_SUPPORT_SITE    support site base address           (a trailing "/" is dropped)
//   DEBTGAME_OLD_GAME_SERVER older game server base address    (a trailing "/" is dropped)
//   DEBTGAME_PROMO_SERVER    cross-promotion base address        (a trailing "/" is dropped)
//   DEBTGAME_PROMO_KEY       cross-promotion access key          secret
//   DEBTGAME_PUSH_APP_ID     push service application id
//   DEBTGAME_PUSH_KEY        push service credential key         secret
//   DEBTGAME_PUSH_SENDER_ID  push service sender id
//   DEBTGAME_SIGNING_KEY     request-signing constant            secret
//   DEBTGAME_TEXTURE_KEY     texture key, 32 hex digits          secret
//   DEBTGAME_INSTALLED_APPS  comma-separated package names the desktop host reports as installed
//
// A value that is asked for but missing is logged once by its name. Secrets never reach the log.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform {

class AppConfig {
public:
    // Looks a variable up: true and its value when set. The default reads the process environment.
    using Environment = std::function<bool(const std::string& name, std::string* value)>;
    static Environment processEnvironment();

    // Builds a configuration from the environment and the settings file (at filePath, or when that
    // is empty at $DEBTGAME_CONFIG from env, else writablePath + "config.ini").
    static AppConfig load(const std::string& writablePath, const Environment& env = processEnvironment(),
                          const std::string& filePath = std::string());
    // The file that load() reads for these arguments.
    static std::string settingsFilePath(const std::string& writablePath,
                                        const Environment& env = processEnvironment());

    // The process-wide configuration the game reads (empty until one is set or loaded).
    static const AppConfig& current();
    // load() with the process environment and the engine's writable path, made current.
    static void loadCurrent();
    static void setCurrent(const AppConfig& config);

    AppConfig() = default;
    AppConfig(const AppConfig& other);
    AppConfig& operator=(const AppConfig& other);

    std::string gameServer() const;
    std::string supportSite() const;
    // The older game server that took play-time reports.
    std::string oldGameServer() const;
    std::string promoServer() const;
    std::string promoKey() const;
    std::string pushAppId() const;
    std::string pushKey() const;
    std::string pushSenderId() const;
    std::string signingKey() const;
    // The 128-bit texture key as four 32-bit parts, part 0 from the first 8 hex digits. All zero
    // (and hasTextureKey() false) when missing or not exactly 32 hex digits.
    std::array<uint32_t, 4> textureKeyParts() const;
    bool hasTextureKey() const;
    // Empty when not set (not logged: no app installed is an ordinary answer).
    std::vector<std::string> installedApps() const;
    bool isInstalledApp(const std::string& packageName) const;

    // Any setting by name ("" when missing, logged once); for names not listed above "" unlogged.
    std::string value(const std::string& name) const;
    bool has(const std::string& name) const;
    // Sets one value directly (tests, hosts); an empty value removes it.
    void set(const std::string& name, const std::string& value);

    static const std::vector<std::string>& names();
    static bool isSecret(const std::string& name);

private:
    std::string required(const char* name) const;
    std::map<std::string, std::string> _values;
    mutable std::mutex _mutex;
    mutable std::set<std::string> _reportedMissing;
};

} // namespace platform

#pragma once
// The push-notification service as the game uses it: start-up with the service account's ids, the
// device token, device tags, event tracking, the app badge, and handlers for an opened message.
// All calls run on the main thread; a service delivers opened messages on the main thread too
// (eng::mainthread::post).
#include <functional>
#include <map>
#include <string>

namespace platform {

// The data of an opened message: text keys to text values.
using PushMessage = std::map<std::string, std::string>;
// Returns true when it handled the message.
using PushIntentHandler = std::function<bool(const PushMessage& message)>;

class PushService {
public:
    virtual ~PushService() = default;

    // applicationId and credentialKey identify the service account; environment selects the
    // service's environment (the game passes 2). The credential key is a secret.
    virtual void initialize(const std::string& applicationId, const std::string& credentialKey,
                            int environment) = 0;
    virtual void requestDeviceToken(const std::string& senderId) = 0;
    virtual void setDefaultTags() = 0;
    virtual void setTag(const std::string& key, const std::string& value) = 0;
    virtual void trackEvent(const std::string& name) = 0;
    virtual void clearBadge() = 0;

    // Opened-message handlers: clear the list, then add in order. The no-op handler takes messages
    // without a link, the URL handler opens a message's link itself, a custom handler gets the data.
    virtual void clearIntentHandlers() = 0;
    virtual void addNoOpIntentHandler() = 0;
    virtual void addUrlIntentHandler() = 0;
    virtual void addIntentHandler(PushIntentHandler handler) = 0;
};

// The default: logs each call (never the credential key), keeps nothing, delivers no message.
class LoggingPushService : public PushService {
public:
    void initialize(const std::string& applicationId, const std::string& credentialKey,
                    int environment) override;
    void requestDeviceToken(const std::string& senderId) override;
    void setDefaultTags() override;
    void setTag(const std::string& key, const std::string& value) override;
    void trackEvent(const std::string& name) override;
    void clearBadge() override;
    void clearIntentHandlers() override;
    void addNoOpIntentHandler() override;
    void addUrlIntentHandler() override;
    void addIntentHandler(PushIntentHandler handler) override;
};

} // namespace platform

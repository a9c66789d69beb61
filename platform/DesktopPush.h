#pragma once
// The push service on the desktop: there is no push network, so each call is logged and recorded (for
// a look from a test or a debugging host). The credential key is neither logged nor kept: its record
// says only "given" or "missing". No message is ever opened.
#include <map>
#include <string>
#include <vector>

#include "PushService.h"
#include "Recording.h"

namespace platform {

class DesktopPush : public PushService {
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

    // Every call in order, with its arguments as texts (the environment in decimal).
    const std::vector<PushCall>& calls() const { return _calls; }
    const std::map<std::string, std::string>& tags() const { return _tags; }   // the latest value per key
    size_t intentHandlerCount() const { return _handlerCount; }

private:
    void record(const std::string& operation, std::vector<std::string> args = {});
    std::vector<PushCall> _calls;
    std::map<std::string, std::string> _tags;
    size_t _handlerCount = 0;
};

} // namespace platform

/*
 * Turns each push call into one log line and keeps no state, so no call depends on an earlier one.
 */
#include "PushService.h"

#include "Log.h"

namespace platform {

void LoggingPushService::initialize(const std::string& applicationId, const std::string& credentialKey,
                                    int environment) {
    // The key is tested only for being empty: "" logs "missing", and a key such as "abc" logs
    // "given".
    eng::log("push: initialize application %s, credential key %s, environment %d", applicationId.c_str(),
             credentialKey.empty() ? "missing" : "given", environment);
}

void LoggingPushService::requestDeviceToken(const std::string& senderId) {
    eng::log("push: request device token for sender %s", senderId.c_str());
}

void LoggingPushService::setDefaultTags() { eng::log("push: set default tags"); }

void LoggingPushService::setTag(const std::string& key, const std::string& value) {
    eng::log("push: set tag %s = %s", key.c_str(), value.c_str());
}

void LoggingPushService::trackEvent(const std::string& name) { eng::log("push: track event %s", name.c_str()); }

void LoggingPushService::clearBadge() { eng::log("push: clear badge"); }

void LoggingPushService::clearIntentHandlers() { eng::log("push: clear intent handlers"); }

void LoggingPushService::addNoOpIntentHandler() { eng::log("push: add no-op intent handler"); }

void LoggingPushService::addUrlIntentHandler() { eng::log("push: add URL intent handler"); }

// The parameter has no name because the handler is dropped: it is gone once the call ends, and
// nothing it captured is kept alive by this service.
void LoggingPushService::addIntentHandler(PushIntentHandler) {
    eng::log("push: add custom intent handler (no messages arrive without a push service)");
}

} // namespace platform

/*
 * Turns each push operation into a log line and an entry in the call list, both made by record,
 * while setTag and the handler methods also update the tag map and the handler count that the
 * getters report.
 */
#include "DesktopPush.h"

#include "Log.h"

namespace platform {

void DesktopPush::record(const std::string& operation, std::vector<std::string> args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : ", ") + a;
    eng::log("push (desktop, no push network): %s(%s)", operation.c_str(), text.c_str());
    // The log text is complete by now, so args can be moved into the entry.
    _calls.push_back(PushCall{operation, std::move(args)});
}

void DesktopPush::initialize(const std::string& applicationId, const std::string& credentialKey, int environment) {
    record("initialize", {applicationId, credentialKey.empty() ? "missing" : "given", std::to_string(environment)});
}

void DesktopPush::requestDeviceToken(const std::string& senderId) { record("requestDeviceToken", {senderId}); }

void DesktopPush::setDefaultTags() { record("setDefaultTags"); }

void DesktopPush::setTag(const std::string& key, const std::string& value) {
    record("setTag", {key, value});
    _tags[key] = value;
}

void DesktopPush::trackEvent(const std::string& name) { record("trackEvent", {name}); }

void DesktopPush::clearBadge() { record("clearBadge"); }

void DesktopPush::clearIntentHandlers() {
    record("clearIntentHandlers");
    _handlerCount = 0;
}

void DesktopPush::addNoOpIntentHandler() { record("addNoOpIntentHandler"); }

void DesktopPush::addUrlIntentHandler() { record("addUrlIntentHandler"); }

void DesktopPush::addIntentHandler(PushIntentHandler handler) {
    record("addIntentHandler");
    // An empty handler leaves a record but is not counted; a real one is counted and then dropped,
    // never stored or run.
    if (handler) ++_handlerCount;
}

} // namespace platform

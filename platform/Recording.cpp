/*
 * Appends each call to a list in memory before doing anything else with it, so tests see the order
 * in which calls came. Java lookups and results are then answered from the script, while push
 * calls also update the tags and the handler list. The scope at the end points Platform at these
 * objects and later puts the earlier pointers back.
 */
#include "Recording.h"

#include <utility>

#include "Log.h"
#include "MessageBox.h"
#include "Platform.h"

namespace platform {

// ---- RecordingJavaBridge

void RecordingJavaBridge::setMissing(const std::string& methodName, bool missing) {
    if (missing)
        _missing.insert(methodName);
    else
        _missing.erase(methodName);
}

// The key is the method name alone: methods of the same name in different classes share one
// result, and a second call replaces the first value.
void RecordingJavaBridge::setResult(const std::string& methodName, JavaValue value) {
    _results[methodName] = std::move(value);
}

bool RecordingJavaBridge::findStaticMethod(const std::string& className, const std::string& methodName,
                                           const std::string& signature, JavaMethod* out) {
    _lookups.push_back(methodName + " " + signature);
    JavaSignature sig;
    // The signature is parsed before the missing set is consulted, so a malformed one fails even
    // for a method that would otherwise exist. Both failures leave *out untouched.
    if (!parseJavaSignature(signature, &sig)) {
        eng::log("java method %s.%s: unsupported signature %s", className.c_str(), methodName.c_str(),
                 signature.c_str());
        return false;
    }
    if (_missing.count(methodName)) {
        eng::log("java method %s.%s%s not found", className.c_str(), methodName.c_str(), signature.c_str());
        return false;
    }
    // A null out is allowed and only asks whether the method exists.
    if (out) *out = JavaMethod{className, methodName, signature, sig};
    return true;
}

JavaValue RecordingJavaBridge::invoke(const JavaMethod& method, const JavaArgs& args) {
    _calls.push_back(JavaCall{method.className, method.methodName, method.signatureText, args});
    // A void method gives the empty value even when a result was scripted for its name.
    if (method.signature.result == JavaType::Void) return std::monostate();
    auto it = _results.find(method.methodName);
    // The kind of the scripted value is not compared with the signature here. For an int method, a
    // scripted 5 gives 5 and no script gives 0.
    if (it != _results.end()) return it->second;
    switch (method.signature.result) {
    case JavaType::Bool: return false;
    case JavaType::Int: return 0;
    default: return std::string();
    }
}

// Returns copies, which stay valid after clear() or further calls, unlike the reference from
// calls().
std::vector<JavaCall> RecordingJavaBridge::callsTo(const std::string& methodName) const {
    std::vector<JavaCall> out;
    for (const JavaCall& c : _calls)
        if (c.methodName == methodName) out.push_back(c);
    return out;
}

void RecordingJavaBridge::clear() {
    _calls.clear();
    _lookups.clear();
}

// ---- RecordingCommandChannel

void RecordingCommandChannel::send(const std::string& command, const std::string& argument) {
    _sent.push_back(Command{command, argument});
}

std::vector<std::string> RecordingCommandChannel::arguments(const std::string& command) const {
    std::vector<std::string> out;
    for (const Command& c : _sent)
        if (c.command == command) out.push_back(c.argument);
    return out;
}

// ---- RecordingPushService

void RecordingPushService::record(const std::string& operation, std::vector<std::string> args) {
    _calls.push_back(PushCall{operation, std::move(args)});
}

void RecordingPushService::initialize(const std::string& applicationId, const std::string& credentialKey,
                                      int environment) {
    record("initialize", {applicationId, credentialKey, std::to_string(environment)});
}

void RecordingPushService::requestDeviceToken(const std::string& senderId) {
    record("requestDeviceToken", {senderId});
}

void RecordingPushService::setDefaultTags() { record("setDefaultTags"); }

void RecordingPushService::setTag(const std::string& key, const std::string& value) {
    record("setTag", {key, value});
    // The call list keeps both of two settings of one key, the map only the last: a=1 then a=2
    // leaves two calls and the tag a=2.
    _tags[key] = value;
}

void RecordingPushService::trackEvent(const std::string& name) { record("trackEvent", {name}); }

void RecordingPushService::clearBadge() { record("clearBadge"); }

void RecordingPushService::clearIntentHandlers() {
    record("clearIntentHandlers");
    _handlers.clear();
}

// This handler and the URL one are only recorded. They do not enter _handlers, so they neither
// count in intentHandlerCount() nor take a simulated message.
void RecordingPushService::addNoOpIntentHandler() { record("addNoOpIntentHandler"); }

void RecordingPushService::addUrlIntentHandler() { record("addUrlIntentHandler"); }

void RecordingPushService::addIntentHandler(PushIntentHandler handler) {
    record("addIntentHandler");
    // An empty handler is recorded but not stored, since calling an empty std::function in
    // simulateOpenedMessage() would throw.
    if (handler) _handlers.push_back(std::move(handler));
}

std::vector<std::string> RecordingPushService::operations() const {
    std::vector<std::string> out;
    for (const PushCall& c : _calls) out.push_back(c.operation);
    return out;
}

std::vector<std::string> RecordingPushService::events() const {
    std::vector<std::string> out;
    // at(0) holds because trackEvent() records exactly one argument.
    for (const PushCall& c : _calls)
        if (c.operation == "trackEvent") out.push_back(c.args.at(0));
    return out;
}

void RecordingPushService::clear() {
    _calls.clear();
    _tags.clear();
}

bool RecordingPushService::simulateOpenedMessage(const PushMessage& message) {
    // Handlers added or cleared during the loop take effect from the next message.
    std::vector<PushIntentHandler> handlers = _handlers;   // a handler may change the list
    for (const PushIntentHandler& h : handlers)
        if (h(message)) return true;
    return false;
}

// ---- ScopedRecordingPlatform

ScopedRecordingPlatform::ScopedRecordingPlatform()
    : _previousJava(Platform::installedJavaBridge()),
      _previousCommands(Platform::installedCommands()),
      _previousPush(Platform::installedPush()),
      _previousMessageBoxHandler(eng::getMessageBoxHandler()) {
    // The initializers above have already read the earlier pointers. Read after these calls, they
    // would be this object's own members, and the destructor would leave Platform pointing at
    // destroyed services.
    Platform::setJavaBridge(&_java);
    Platform::setCommands(&_commands);
    Platform::setPush(&_push);
    Platform::connectMessageBox();
}

ScopedRecordingPlatform::~ScopedRecordingPlatform() {
    // The body runs before the members are destroyed, so Platform lets go of them in time. Nested
    // scopes must end in reverse order, or an inner one puts back an outer one that is gone.
    Platform::setJavaBridge(_previousJava);
    Platform::setCommands(_previousCommands);
    Platform::setPush(_previousPush);
    // Puts the saved handler back instead of disconnecting, so an enclosing scope keeps receiving
    // message boxes.
    eng::setMessageBoxHandler(_previousMessageBoxHandler);
}

} // namespace platform

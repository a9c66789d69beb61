#pragma once
// Recording stand-ins of the platform services, for tests: each records every call in order, with its
// arguments, and can be scripted. ScopedRecordingPlatform installs all three (and routes message boxes
// to the recording command channel) for its lifetime.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CommandChannel.h"
#include "JavaBridge.h"
#include "MessageBox.h"
#include "PushService.h"

namespace platform {

struct JavaCall {
    std::string className;
    std::string methodName;
    std::string signature;
    JavaArgs args;
};

// Every method exists (with any class and signature) unless made missing; a call returns what was
// scripted for its method name, else the empty result (false, 0, "").
class RecordingJavaBridge : public JavaBridge {
public:
    void setMissing(const std::string& methodName, bool missing = true);
    // The value must be of the method's result kind (bool, int or text); another kind is refused by
    // the call, logged, and gives the empty result.
    void setResult(const std::string& methodName, JavaValue value);

    bool findStaticMethod(const std::string& className, const std::string& methodName,
                          const std::string& signature, JavaMethod* out) override;

    const std::vector<JavaCall>& calls() const { return _calls; }
    std::vector<JavaCall> callsTo(const std::string& methodName) const;
    // Lookups asked, found or not, as "method signature", in order.
    const std::vector<std::string>& lookups() const { return _lookups; }
    void clear();   // forgets the calls and lookups, keeps the script

protected:
    JavaValue invoke(const JavaMethod& method, const JavaArgs& args) override;

private:
    std::set<std::string> _missing;
    std::map<std::string, JavaValue> _results;
    std::vector<JavaCall> _calls;
    std::vector<std::string> _lookups;
};

struct Command {
    std::string command;
    std::string argument;
    bool operator==(const Command& o) const { return command == o.command && argument == o.argument; }
};

class RecordingCommandChannel : public CommandChannel {
public:
    void send(const std::string& command, const std::string& argument) override;
    const std::vector<Command>& sent() const { return _sent; }
    std::vector<std::string> arguments(const std::string& command) const;   // of that command, in order
    void clear() { _sent.clear(); }

private:
    std::vector<Command> _sent;
};

// One push call: its operation name (the PushService method) and its arguments as texts
// (the environment code in decimal). addIntentHandler records no argument.
struct PushCall {
    std::string operation;
    std::vector<std::string> args;
    bool operator==(const PushCall& o) const { return operation == o.operation && args == o.args; }
};

class RecordingPushService : public PushService {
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

    const std::vector<PushCall>& calls() const { return _calls; }
    std::vector<std::string> operations() const;                 // just the names, in order
    const std::map<std::string, std::string>& tags() const { return _tags; }   // the latest value per key
    std::vector<std::string> events() const;                     // tracked events, in order
    size_t intentHandlerCount() const { return _handlers.size(); }
    void clear();   // forgets the calls and tags, keeps the handlers

    // An opened message arrives: the custom handlers run in the order they were added, until one
    // returns true. Returns whether one did (false when there is none). Call it on the main thread.
    bool simulateOpenedMessage(const PushMessage& message);

private:
    void record(const std::string& operation, std::vector<std::string> args = {});
    std::vector<PushCall> _calls;
    std::map<std::string, std::string> _tags;
    std::vector<PushIntentHandler> _handlers;
};

// Installs a fresh recording bridge, command channel and push service, and routes message boxes to
// the command channel; restores what was there before when it goes away.
class ScopedRecordingPlatform {
public:
    ScopedRecordingPlatform();
    ~ScopedRecordingPlatform();
    ScopedRecordingPlatform(const ScopedRecordingPlatform&) = delete;
    ScopedRecordingPlatform& operator=(const ScopedRecordingPlatform&) = delete;

    RecordingJavaBridge& java() { return _java; }
    RecordingCommandChannel& commands() { return _commands; }
    RecordingPushService& push() { return _push; }

private:
    RecordingJavaBridge _java;
    RecordingCommandChannel _commands;
    RecordingPushService _push;
    JavaBridge* _previousJava;
    CommandChannel* _previousCommands;
    PushService* _previousPush;
    eng::MessageBoxHandler _previousMessageBoxHandler;
};

} // namespace platform

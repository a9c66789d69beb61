/*
 * Keeps three global pointers and, at each call, returns the installed object or, while the
 * pointer is null, a default built on first use. A caller that holds on to a returned reference
 * therefore does not see a later installation.
 */
#include "Platform.h"

#include "MessageBox.h"

namespace platform {

namespace {
JavaBridge* g_bridge = nullptr;
CommandChannel* g_commands = nullptr;
PushService* g_push = nullptr;

JavaMethodRegistry& defaultBridge() {
    static JavaMethodRegistry empty;
    return empty;
}
LoggingCommandChannel& defaultCommands() {
    static LoggingCommandChannel c;
    return c;
}
LoggingPushService& defaultPush() {
    static LoggingPushService p;
    return p;
}
} // namespace

JavaBridge& Platform::javaBridge() { return g_bridge ? *g_bridge : defaultBridge(); }
CommandChannel& Platform::commands() { return g_commands ? *g_commands : defaultCommands(); }
PushService& Platform::push() { return g_push ? *g_push : defaultPush(); }

void Platform::setJavaBridge(JavaBridge* bridge) { g_bridge = bridge; }
void Platform::setCommands(CommandChannel* commands) { g_commands = commands; }
void Platform::setPush(PushService* push) { g_push = push; }

JavaBridge* Platform::installedJavaBridge() { return g_bridge; }
CommandChannel* Platform::installedCommands() { return g_commands; }
PushService* Platform::installedPush() { return g_push; }

void Platform::connectMessageBox() {
    // The lambda captures no channel but asks commands() for each message box, so a channel
    // installed or restored after connecting gets the next one.
    eng::setMessageBoxHandler([](const std::string& title, const std::string& message) {
        Platform::commands().send(title, message);
    });
}

void Platform::disconnectMessageBox() { eng::setMessageBoxHandler(nullptr); }

} // namespace platform

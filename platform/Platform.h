#pragma once
// Where the game finds the host's services: static Java-like calls, the command channel and the push
// service. Until a host installs its own, safe defaults answer: every Java lookup fails (logged once
// per method), commands and push calls are logged and do nothing.
//
// Implementations are not owned and must outlive their installation; nullptr restores the default.
// Install them before the game starts and from the main thread.
#include "CommandChannel.h"
#include "JavaBridge.h"
#include "PushService.h"

namespace platform {

class Platform {
public:
    static JavaBridge& javaBridge();
    static CommandChannel& commands();
    static PushService& push();

    static void setJavaBridge(JavaBridge* bridge);
    static void setCommands(CommandChannel* commands);
    static void setPush(PushService* push);

    // What is installed (nullptr for a default), so a scope can put it back.
    static JavaBridge* installedJavaBridge();
    static CommandChannel* installedCommands();
    static PushService* installedPush();

    // Routes the engine's message boxes to commands(): title = command, message = argument.
    static void connectMessageBox();
    static void disconnectMessageBox();   // message boxes are only logged again
};

} // namespace platform

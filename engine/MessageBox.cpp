/*
 * Passes a title and message to one process-wide, replaceable handler, or to the log when none is
 * set.
 */
#include "MessageBox.h"

#include "Log.h"

namespace eng {

namespace {
MessageBoxHandler& handlerSlot() {
    // Built on first use, so a handler can be installed even during static initialisation.
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

void messageBox(const std::string& title, const std::string& message) {
    MessageBoxHandler handler = handlerSlot();   // a copy: the handler may replace itself
    if (handler) {
        handler(title, message);
        return;
    }
    log("message box [%s] %s", title.c_str(), message.c_str());
}

void setMessageBoxHandler(MessageBoxHandler handler) { handlerSlot() = std::move(handler); }

bool hasMessageBoxHandler() { return static_cast<bool>(handlerSlot()); }

MessageBoxHandler getMessageBoxHandler() { return handlerSlot(); }

} // namespace eng

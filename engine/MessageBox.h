#pragma once
// The message box: a title and a message for the host to show. On the phone the host also read
// certain titles as commands (the platform layer installs a handler that routes them to its command
// channel). Without a handler the box is only logged.
#include <functional>
#include <string>

namespace eng {

using MessageBoxHandler = std::function<void(const std::string& title, const std::string& message)>;

void messageBox(const std::string& title, const std::string& message);

// Replaces the handler; an empty one restores the logging default. Main thread only.
void setMessageBoxHandler(MessageBoxHandler handler);
bool hasMessageBoxHandler();
MessageBoxHandler getMessageBoxHandler();   // a copy; empty when none

} // namespace eng

/*
 * Turns a command without a host into one log line, with no error to the sender.
 */
#include "CommandChannel.h"

#include "Log.h"

namespace platform {

void LoggingCommandChannel::send(const std::string& command, const std::string& argument) {
    eng::log("platform command %s (%s): no host to carry it out", command.c_str(), argument.c_str());
}

} // namespace platform

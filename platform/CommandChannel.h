#pragma once
// One-way commands to the host ("show_site" with a URL, "request_review", "load_interstitial", ...).
// The game sends them as message boxes whose title names the command and whose message carries the
// argument ("" when there is none); Platform::connectMessageBox() routes those here.
#include <string>

namespace platform {

class CommandChannel {
public:
    virtual ~CommandChannel() = default;
    virtual void send(const std::string& command, const std::string& argument) = 0;
};

// The default: logs each command and does nothing else.
class LoggingCommandChannel : public CommandChannel {
public:
    void send(const std::string& command, const std::string& argument) override;
};

} // namespace platform

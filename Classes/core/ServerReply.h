#pragma once
// The JSON of a server reply as the game takes it: a body of at most kMaxJsonBytes, nested at most
// kMaxJsonDepth arrays and objects deep, parsed without recursion (a deep reply cannot use up the
// stack). A body past either limit is refused with a log line naming the reply; one that does not
// parse is refused too, and the caller logs that as it always has.
#include <cstddef>
#include <string>

#include <rapidjson/document.h>

class ServerReply {
public:
    static constexpr size_t kMaxJsonBytes = 64 * 1024;
    static constexpr int kMaxJsonDepth = 16;

    // True with the document filled; false (the document left empty) for a body that is too large,
    // too deep or not JSON. `what` names the reply in the log.
    static bool parseJson(const std::string& body, rapidjson::Document* doc, const char* what);
};

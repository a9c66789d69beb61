// The local game server's request bodies ("k=v&k=v" with %XX escapes).
#include <cstdlib>
#include <string>

#include "ServerForm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    gameserver::Form form;
    std::string error;
    const bool ok = gameserver::Form::parse(body, &form, &error);
    if (ok == !error.empty()) std::abort();   // a refusal always says why, an accepted body never
    int n = 0;
    if (gameserver::parseInt(body, &n) && std::to_string(n) != body && "-" + std::to_string(-n) != body &&
        body.find_first_not_of("-0123456789") != std::string::npos)
        std::abort();
    return 0;
}

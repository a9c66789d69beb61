// The registration reply: the user number the loading screen takes from the body.
#include <climits>
#include <cstdlib>
#include <string>

#include "start/LoadingScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const int uno = LoadingScene::parseUserNo(body);
    // Only a body of blanks, signs and digits gives a number.
    if (uno != 0 && body.find_first_not_of("-0123456789 \t") != std::string::npos) std::abort();
    return 0;
}

// The server time reply ("-1" or a time), as the time check reads it.
#include "FuzzSupport.h"
#include "core/Util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::withReply(data, size, [](eng::HttpResponse* r) { Util::onServerTimeResponse(nullptr, r); });
    return 0;
}

// The promotion list reply (the other apps offered), as the game stores it.
#include "FuzzSupport.h"
#include "core/Util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::withReply(data, size, [](eng::HttpResponse* r) { Util::onAppListResponse(nullptr, r); });
    return 0;
}

// The promotion list reply (the other apps offered), as the game stores it.
#include "FuzzSupport.h"
#include "HttpResponse.h"
#include "core/Util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpGame();
    eng::HttpResponse* response = fuzz::reply(data, size);
    Util::onAppListResponse(nullptr, response);
    response->release();
    fuzz::runMainThread();
    return 0;
}

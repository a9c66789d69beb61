// The server time reply ("-1" or a time), as the time check reads it.
#include "FuzzSupport.h"
#include "HttpResponse.h"
#include "core/Util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpGame();
    eng::HttpResponse* response = fuzz::reply(data, size);
    Util::onServerTimeResponse(nullptr, response);
    response->release();
    fuzz::runMainThread();
    return 0;
}

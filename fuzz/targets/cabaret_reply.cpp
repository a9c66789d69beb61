// The cabaret's replies of yesterday: the top club and the gift information. The first byte picks the
// reply, the rest is its body.
#include "FuzzSupport.h"
#include "HttpResponse.h"
#include "core/Util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::setUpGame();
    eng::HttpResponse* response = fuzz::reply(data + 1, size - 1);
    if (data[0] & 1)
        Util::onYesterdayGiftInfoResponse(nullptr, response);
    else
        Util::onYesterdayNo1Response(nullptr, response);
    response->release();
    fuzz::runMainThread();
    return 0;
}

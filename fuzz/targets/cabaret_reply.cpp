// The cabaret's replies of yesterday: the top club and the gift information. The first byte picks the
// reply, the rest is its body.
#include "FuzzSupport.h"
#include "core/Util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool info = data[0] & 1;
    fuzz::withReply(data + 1, size - 1, [info](eng::HttpResponse* r) {
        if (info)
            Util::onYesterdayGiftInfoResponse(nullptr, r);
        else
            Util::onYesterdayNo1Response(nullptr, r);
    });
    return 0;
}

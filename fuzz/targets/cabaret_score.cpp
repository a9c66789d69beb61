// The reply to the cabaret visit's score report.
#include "FuzzSupport.h"
#include "cabaret/KyabaFloorScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::withReply(data, size, [](eng::HttpResponse* r) { KyabaFloorScene::onMitsuguScoreResponse(nullptr, r); });
    return 0;
}

// The cabaret ranking reply: the whole body checked against the ranking format.
#include <cstdlib>
#include <string>

#include "cabaret/KyabaRankingScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    KyabaRankingScene::Reply reply;
    if (KyabaRankingScene::parseReply(body, &reply) && !reply.hasRows && !reply.rows.empty()) std::abort();
    int n = 0;
    KyabaRankingScene::parseDecimal(body, &n);
    return 0;
}

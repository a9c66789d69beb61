// The apology-gift reply the title screen reads (a JSON list of gifts).
#include "FuzzSupport.h"
#include "HttpResponse.h"
#include "start/TitleScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpGame();
    TitleScene* title = TitleScene::create();
    if (!title) return 0;
    title->retain();
    eng::HttpResponse* response = fuzz::reply(data, size);
    title->onOwabiResponse(nullptr, response);
    response->release();
    fuzz::runMainThread();
    title->release();
    return 0;
}

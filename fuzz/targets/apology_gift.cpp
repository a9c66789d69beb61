// The apology-gift reply the title screen reads (a JSON list of gifts).
#include "FuzzSupport.h"
#include "start/TitleScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpGame();
    TitleScene* title = TitleScene::create();
    if (!title) return 0;
    title->retain();
    fuzz::withReply(data, size, [title](eng::HttpResponse* r) { title->onOwabiResponse(nullptr, r); });
    title->release();
    return 0;
}

// The slot machine's jackpot replies: the pool (first byte even) and the last winner's name (odd).
#include <cstdlib>
#include <string>

#include "casino/SlotPlayScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        // Fit for a label: at most 64 bytes, no control character.
        const std::string name = SlotPlayScene::winnerText(body);
        if (name.size() > 64) std::abort();
        for (unsigned char c : name)
            if (c < 0x20 || c == 0x7f) std::abort();
    } else if (SlotPlayScene::parsePool(body) < 0) {
        std::abort();
    }
    return 0;
}

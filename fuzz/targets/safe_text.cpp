// Texts from outside made fit to show and log: whatever comes in, what goes out is well-formed UTF-8
// without control characters or escapes, within its length, and cleaning it again changes nothing.
#include <cstdlib>
#include <string>

#include "SafeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool lineBreaks : {false, true}) {
        const std::string shown = eng::showableText(text, 40, lineBreaks);
        if (!eng::isShowableText(shown, lineBreaks)) std::abort();
        if (shown.size() > 40 * 4 || shown.size() > text.size()) std::abort();
        if (eng::showableText(shown, 40, lineBreaks) != shown) std::abort();
        if (eng::isShowableText(text, lineBreaks) && text.size() <= 40 && shown != text) std::abort();
    }
    const std::string logged = eng::loggableText(text, 64);
    if (logged.size() > 64 + 32) std::abort();
    return 0;
}

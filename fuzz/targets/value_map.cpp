// Value-map files, the settings file among them: what parses is written back and reads
// back to the same file.
#include <cstdlib>

#include "FileUtils.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpGame();
    eng::ValueMap map;
    if (!eng::FileUtils::parseValueMap(eng::Data(data, data + size), map, "fuzz input")) return 0;
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string path = files->getWritablePath() + "round-trip.plist";
    if (!files->writeValueMapToFile(map, path)) return 0;   // e.g. a text with a NUL: refused, not written
    // Written, read and written again: the same text (values compared as written, so NaN is itself).
    const eng::Data first = files->getDataFromFile(path);
    eng::ValueMap again;
    if (!eng::FileUtils::parseValueMap(first, again, path)) std::abort();
    if (!files->writeValueMapToFile(again, path)) std::abort();
    if (files->getDataFromFile(path) != first) std::abort();
    return 0;
}

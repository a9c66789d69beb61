// The desktop program's script files.
#include <string>
#include <vector>

#include "Script.h"

// Parses the input as script text into fresh lists and ignores both, so the parser merely has to
// survive it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<desktop::ScriptStep> steps;
    std::vector<std::string> errors;
    desktop::parseScript(std::string(reinterpret_cast<const char*>(data), size), steps, errors);
    return 0;
}

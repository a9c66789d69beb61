/*
 * Creates a uniquely named folder through mkdtemp, which fills in the pattern's X characters in
 * place.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "debtgame-test-XXXXXX").string();
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
    _path = pattern + "/";
}

TempDir::~TempDir() {
    // With an error code, a failed removal doesn't throw.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

} // namespace testing_support

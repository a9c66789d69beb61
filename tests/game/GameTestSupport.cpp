/*
 * Counts the entries of Linux's /proc/self/fd, one per open descriptor of this process.
 */
#include "GameTestSupport.h"

#include <filesystem>

namespace game_test {

int openDescriptorCount() {
    int count = 0;
    std::error_code ec;
    // The listing's own descriptor counts too; an unreadable folder gives 0.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

} // namespace game_test

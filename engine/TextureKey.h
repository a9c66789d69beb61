#pragma once
// The key of encrypted textures: 128 bits given as four 32-bit parts (part 0 holds the most
// significant bits). Our packaged textures are not encrypted, so the key is only kept, for whoever
// needs to read it back. It is never logged.
#include <array>
#include <cstdint>

namespace eng {

class TextureKey {
public:
    using Parts = std::array<uint32_t, 4>;

    static void set(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3);
    static bool isSet();
    static Parts get();   // all zero until set
    static void reset();  // forgets the key (tests)
};

} // namespace eng

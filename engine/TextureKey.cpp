/*
 * Keeps the four parts and a flag behind one mutex, so that a reader on another thread gets the
 * parts of a single set() and not a mixture of two.
 */
#include "TextureKey.h"

#include <mutex>

namespace eng {

namespace {
std::mutex g_mutex;
TextureKey::Parts g_parts{};
bool g_set = false;
} // namespace

void TextureKey::set(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_parts = {part0, part1, part2, part3};
    g_set = true;
}

bool TextureKey::isSet() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_set;
}

TextureKey::Parts TextureKey::get() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The copy is made while the lock is still held.
    return g_parts;
}

void TextureKey::reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_parts = {};
    g_set = false;
}

} // namespace eng

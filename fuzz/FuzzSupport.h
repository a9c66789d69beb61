#pragma once
// What the fuzz targets share: the game's surroundings set up once (a writable folder of its own with
// the save tables, no game server to reach: requests a handler sends go to a closed loopback port), and
// a server reply built from the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace eng {
class HttpResponse;
}

namespace fuzz {

// Once per process: the writable path, the save tables, the master data, the configuration.
void setUpGame();

// The bytes as a successful reply (status 200) handed to `handle`, then what the handler posted to the
// main thread is run; the game is set up first.
void withReply(const uint8_t* data, size_t size, const std::function<void(eng::HttpResponse*)>& handle);

// Runs what the handlers handed to the main thread and drains the autorelease pool.
void runMainThread();

} // namespace fuzz

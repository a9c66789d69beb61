#pragma once
// What the Util*.cpp files share and nothing else includes: column readers, the settings store and
// the capped sums. The one access routine itself is Util's private part (Util.h).
#include <cstdint>
#include <memory>
#include <string>

#include "HttpRequest.h"

struct sqlite3_stmt;

namespace eng {
class UserDefault;
}

namespace util_internal {

int columnInt(sqlite3_stmt* stmt, int column);
std::string columnText(sqlite3_stmt* stmt, int column);   // "" for NULL
// A master-data text in which every "/" stands for a line break.
std::string columnLines(sqlite3_stmt* stmt, int column);

eng::UserDefault* settings();
// Each stores one settings value and flushes the store.
void storeInt(const char* key, int value);
void storeBool(const char* key, bool value);
void storeString(const char* key, const std::string& value);

// Writable path + name.
std::string databasePath(const char* name);

// a + b and a - b without signed overflow: held at the ends of int.
int cappedAdd(int a, int b);
int cappedDifference(int64_t a, int64_t b);

// One 32-bit value from the device's random source (the clock when there is none).
uint32_t deviceRandom32();

// Releases the record held so far and keeps the next one.
template <typename T>
void replaceRecord(T*& current, T* next) {
    if (current) current->release();
    current = next;
}

// Requests of one kind in flight, counted explicitly: one more for each handler followed, one less
// when it is first called (a reply or a failure) or, never called, when its last copy goes with the
// request (a drop). How long the client holds its requests does not matter.
class RequestsInFlight {
public:
    eng::HttpResponseCallback follow(eng::HttpResponseCallback handler);
    int count() const { return *_count; }

private:
    std::shared_ptr<int> _count = std::make_shared<int>(0);
};

} // namespace util_internal

/*
 * Formats each message into one string, then passes it to every live LogCapture and, unless one of
 * them is quiet, to standard error. One mutex guards both the list of captures and the lines they
 * hold.
 */
#include "Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace eng {

namespace {
// Built at first use, so logging also works during the static initialisation of other files.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> c;
    return c;
}
} // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

void logv(const char* format, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (n > 0) {
        // One extra byte for the terminator vsnprintf writes, trimmed afterwards: "abc" needs 4,
        // then shrinks to 3.
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&line[0], line.size(), format, args);
        line.resize(static_cast<size_t>(n));
    }
    std::lock_guard<std::mutex> lock(logMutex());
    bool quiet = false;
    for (LogCapture* c : captures()) {
        c->append(line);
        quiet = quiet || c->_quiet;
    }
    if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
}

LogCapture::LogCapture(bool quiet) : _quiet(quiet) {
    std::lock_guard<std::mutex> lock(logMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(logMutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

// Takes no lock because logv() already holds the mutex, which cannot be locked twice by one
// thread.
void LogCapture::append(const std::string& line) { _lines.push_back(line); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(logMutex());
    return _lines;
}

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

size_t LogCapture::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(logMutex());
    return static_cast<size_t>(std::count_if(_lines.begin(), _lines.end(),
        [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(logMutex());
    _lines.clear();
}

} // namespace eng

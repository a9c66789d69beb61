#pragma once
// The engine's log: printf-style lines written to standard error, which tests can also read back.
#include <cstdarg>
#include <string>
#include <vector>

namespace eng {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

// While a capture exists, every line logged is also kept in memory (captures nest; each sees all lines
// logged during its life). quiet=true keeps the lines off standard error.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;   // some line contains text
    size_t count(const std::string& text) const;    // lines containing text
    void clear();

private:
    friend void logv(const char*, va_list);
    void append(const std::string& line);
    bool _quiet;
    std::vector<std::string> _lines;
};

} // namespace eng

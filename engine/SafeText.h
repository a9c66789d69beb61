#pragma once
// Texts that come from outside (server replies, what a client sends) made fit to show, store or log:
// well-formed UTF-8 only (no overlong forms, surrogates or code points past U+10FFFF), no control
// characters (C0, DEL, C1) and no terminal escape sequences, cut to a length.
#include <cstddef>
#include <string>

namespace eng {

// True when the text is well-formed UTF-8 without control characters; a line break is refused too
// unless lineBreaks.
bool isShowableText(const std::string& text, bool lineBreaks = false);

// The text without its malformed bytes, control characters and escape sequences (an escape with
// what belongs to it), line breaks kept when lineBreaks, cut after maxChars characters.
std::string showableText(const std::string& text, size_t maxChars, bool lineBreaks = false);

// A text for one log line: showableText without line breaks, at most maxBytes bytes (cut on a
// character boundary), followed by "... (N bytes)" with the original size when it was cut.
std::string loggableText(const std::string& text, size_t maxBytes = 256);

} // namespace eng

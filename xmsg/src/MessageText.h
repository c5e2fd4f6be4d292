// The message a box shows, made from the words of a command line and held to
// the size of the programs' message buffer.
#pragma once

#include <cstddef>
#include <string>

namespace xmsg {

// The message buffer's size, its terminating NUL included.
constexpr std::size_t kMessageBufferSize = 64 * 1024;

// The words joined with one blank after each (trailingBlank) or between them.
// A text that would not fit the buffer is cut before the first character that
// does not fit whole, so no multibyte character of the locale is split.
std::string joinWords(char* const* words, int count, bool trailingBlank,
                      std::size_t bufferSize = kMessageBufferSize);

// The longest start of text of at most maxBytes bytes that ends on a
// character boundary of the current locale. A byte that does not begin a
// valid character counts as one character of its own.
std::size_t characterBoundary(const std::string& text, std::size_t maxBytes);

// The number of characters of text in the current locale (invalid bytes count
// one each).
std::size_t characterCount(const std::string& text);

}  // namespace xmsg

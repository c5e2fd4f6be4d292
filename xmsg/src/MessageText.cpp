#include "MessageText.h"

#include <cwchar>

namespace xmsg {

namespace {

// The length of the character at text[at], never 0 and never past the end.
std::size_t characterLength(const std::string& text, std::size_t at, std::mbstate_t* state) {
    std::size_t n = std::mbrlen(text.data() + at, text.size() - at, state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
        // Invalid or truncated sequences and embedded NULs advance one byte;
        // the shift state starts afresh after them.
        *state = std::mbstate_t();
        return 1;
    }
    return n;
}

}  // namespace

std::size_t characterBoundary(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t n = characterLength(text, at, &state);
        if (at + n > maxBytes) break;
        at += n;
    }
    return at;
}

std::size_t characterCount(const std::string& text) {
    std::mbstate_t state{};
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) at += characterLength(text, at, &state);
    return count;
}

std::string joinWords(char* const* words, int count, bool trailingBlank, std::size_t bufferSize) {
    std::size_t room = bufferSize > 0 ? bufferSize - 1 : 0;
    std::string text;
    for (int i = 0; i < count && text.size() <= room; ++i) {
        if (!trailingBlank && i > 0) text += ' ';
        text += words[i];
        if (trailingBlank) text += ' ';
    }
    text.resize(characterBoundary(text, room));
    return text;
}

}  // namespace xmsg

/*
 * Finds, escapes and restores the record delimiters. omEscapeValue adds one backslash where a
 * value holds a delimiter and unescparm takes one away, so a%Pb travels as a\%Pb and comes back
 * unchanged.
 */
#include "om_text.h"

#include <cstring>

size_t finddelim(const std::string& text, const char* delim, size_t from) {
    size_t at = from;
    while ((at = text.find(delim, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] != '\\') return at;
        ++at;
    }
    return std::string::npos;
}

namespace {

bool isDelimLetter(char c) { return c == 'S' || c == 'P' || c == 'E'; }

}  // namespace

std::string& unescparm(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the backslash is skipped; the percent sign and the letter are copied by the next
        // turns. A backslash before other text stays.
        if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == '%' && isDelimLetter(text[i + 2])) continue;
        out += text[i];
    }
    text.swap(out);
    return text;
}

int chknumeric(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return 0;
}

std::string omEscapeValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 1 < value.size() && isDelimLetter(value[i + 1])) out += '\\';
        out += value[i];
    }
    return out;
}

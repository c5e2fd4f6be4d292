// The fields of an unsealed request and the words of a settings line. A
// request is whatever a client chose to send: no field is trusted to be
// terminated, or to fit the record field it goes into, until checked here.
#include <string.h>

#include "zrsd_parse.h"

bool zrsd_takeText(const char* buf, int length, int& at, std::string& out, size_t max, size_t min) {
    if (!buf || at < 0 || at >= length) return false;
    const void* end = memchr(buf + at, '\0', static_cast<size_t>(length - at));
    if (!end) return false;
    const size_t n = static_cast<size_t>(static_cast<const char*>(end) - (buf + at));
    if (n < min || n > max) return false;
    out.assign(buf + at, n);
    at += static_cast<int>(n) + 1;
    return true;
}

bool zrsd_takeField(const char* buf, int length, int& at, char* out, size_t max, size_t min) {
    std::string text;
    if (!zrsd_takeText(buf, length, at, text, max, min)) return false;
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::vector<std::string> zrsd_splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Address and string pattern checks. Digit runs of any length are compared
// by their digits, never converted, so no run overflows.
#include "regexp_check.h"

#include <regex.h>

#include <cstring>
#include <string>
#include <vector>

#include "safe_regex.h"

namespace {

// A run of at least one digit whose value is at most 255.
bool byteNumber(const std::string& s) {
    if (s.empty()) return false;
    size_t i = 0;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    while (i + 1 < s.size() && s[i] == '0') ++i;
    size_t n = s.size() - i;
    return n < 3 || (n == 3 && s.compare(i, 3, "255") <= 0);
}

// A pattern the compiler would choke on is no valid pattern either.
bool compiles(const char* text) {
    regex_t re;
    if (qzRegcomp(&re, text, REG_EXTENDED | REG_NOSUB) != 0) return false;
    regfree(&re);
    return true;
}

bool rangePart(const std::string& s) {
    size_t dash = s.find('-');
    if (dash == std::string::npos) return byteNumber(s);
    return byteNumber(s.substr(0, dash)) && byteNumber(s.substr(dash + 1));
}

// One part of the collection rules' form.
bool addressPart(const std::string& s) {
    if (s == "*") return true;
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
        std::string inner = s.substr(1, s.size() - 2);
        return inner.find('-') != std::string::npos && rangePart(inner);
    }
    return rangePart(s);
}

std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        if (at == std::string::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + sep.size();
    }
}

}  // namespace

int regexp_check_ipaddr(const char* text) {
    if (!text || !*text) return 1;
    std::string s(text);
    if (s.find('\\') == std::string::npos) {
        std::vector<std::string> parts = split(s, ".");
        if (parts.size() != 4) return 1;
        for (const std::string& p : parts)
            if (!addressPart(p)) return 1;
        return 0;
    }
    std::vector<std::string> parts = split(s, "\\.");
    if (parts.size() != 4) return 1;
    for (const std::string& p : parts)
        if (p.empty()) return 1;
    return compiles(text) ? 0 : 1;
}

int regexp_check_string(const char* text) {
    if (!text || !*text) return 1;
    return compiles(text) ? 0 : 1;
}

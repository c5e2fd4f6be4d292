#include "lrf_text.h"

#include <cstdio>

#include "qzsmsg.h"
#include "qzshost.h"

namespace {

bool printable(unsigned char c) {
    const char ch = static_cast<char>(c);
    return QZsisprint(&ch, 1) != 0;
}
bool octal(char c) { return c >= '0' && c <= '7'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string escape(unsigned char c) {
    char b[8];
    std::snprintf(b, sizeof b, "\\%03o", c);
    return b;
}

// One pass: special replaced by with. keepEscaped: the characters that a
// later pass gives a meaning to, kept as escapes when the record escaped them.
bool expand(const std::string& text, char special, const std::string& with, const std::string& keepEscaped,
            std::string* out) {
    std::string r;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            if (i + 3 >= text.size() || !digit(text[i + 1]) || !digit(text[i + 2]) || !digit(text[i + 3]))
                return false;
            int v = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            if (v < 256 && printable(static_cast<unsigned char>(v))) {
                char d = static_cast<char>(v);
                if (d == '\\' || keepEscaped.find(d) != std::string::npos) r += text.substr(i, 4);
                else r += d;
            } else {
                r += text.substr(i, 4);  // the backslash, and the digits as they are
            }
            i += 3;
        } else if (c == static_cast<unsigned char>(special)) {
            if (with.empty()) {
                LRF_Message(21, 0, {});
                return false;
            }
            r += with;
        } else if (printable(c)) {
            r += static_cast<char>(c);
        } else {
            r += escape(c);
        }
        if (r.size() > kLrfInstanceMax) return false;
    }
    *out = r;
    return true;
}

}  // namespace

bool QZsstr2octets(const std::string& text, size_t max, std::string* octets) {
    std::string r;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\') {
            if (i + 3 >= text.size() || !octal(text[i + 1]) || !octal(text[i + 2]) || !octal(text[i + 3]))
                return false;
            int v = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            if (v > 255) return false;
            r += static_cast<char>(v);
            i += 3;
        } else {
            r += text[i];
        }
        if (r.size() > max) return false;
    }
    *octets = r;
    return true;
}

std::string QZsoctets2str(const std::string& octets) {
    std::string r;
    for (char ch : octets) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (printable(c) && c != '\\') r += ch;
        else r += escape(c);
    }
    return r;
}

bool LRF_Canonical(const std::string& text, size_t max, std::string* out) {
    std::string o;
    if (!QZsstr2octets(text, max, &o)) return false;
    *out = QZsoctets2str(o);
    return true;
}

bool LRF_ExpandHost(const std::string& text, const std::string& host, std::string* out) {
    return expand(text, '!', host, "~", out);
}

bool LRF_ExpandAddr(const std::string& text, const std::string& addr, std::string* out) {
    return expand(text, '~', addr, "", out);
}

/*
 * Formats reply numbers and texts and takes request text apart. Tokens walks separated fields and
 * answers exhausted input with 0 or an empty string, while Scan works like a scanf format and,
 * once a step fails, yields nothing more. Both turn digits into numbers through tokenNumber, so
 * they share its limits.
 */
#include "wire.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace jqzw {

// Accepts only what can stand as a single path component: "a/b", ".." and the empty name fail,
// "..x" passes.
bool plainAppName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

RequestText splitRequest(const std::string& text) {
    RequestText r;
    Scan s(text);
    // The first number is parsed only to get past it; the second is the request code.
    s.dec();
    s.blank();
    r.code = s.dec();
    s.blank();
    r.args = s.line();
    if (!s.ok() && r.code == 0) r.args.clear();
    return r;
}

std::string intReply(long value) {
    char buf[32];
    // Right-aligned to ten characters: 42 gets eight spaces before it. A longer value widens the
    // field and is not cut.
    std::snprintf(buf, sizeof buf, "%10ld", value);
    return buf;
}

// The length counts bytes, not characters, which matters for multi-byte text.
std::string textReply(const std::string& text) { return intReply(long(text.size())) + text; }

int tokenNumber(const std::string& token) { return tokenNumber(token.data(), token.size()); }

int tokenNumber(const char* token, size_t n) {
    // Both words must match exactly, with no blanks around them: " true" falls through to the
    // digit loop and gives 0.
    if (n == 4 && std::memcmp(token, "true", 4) == 0) return 1;
    if (n == 5 && std::memcmp(token, "false", 5) == 0) return 0;
    size_t i = 0;
    while (i < n && (token[i] == ' ' || token[i] == '\t' || token[i] == '\n' || token[i] == '\r' ||
                     token[i] == '\v' || token[i] == '\f'))
        ++i;
    bool neg = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) neg = token[i++] == '-';
    long long v = 0;
    for (; i < n && token[i] >= '0' && token[i] <= '9'; ++i) {
        v = v * 10 + (token[i] - '0');
        // Holding v at one above INT_MAX keeps the next multiplication in range and still lets
        // "-2147483648" come out exact. Characters after the digits are ignored: "12ab" gives 12.
        if (v > (long long)INT_MAX + 1) v = (long long)INT_MAX + 1;
    }
    if (neg) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return int(v);
}

int Tokens::readInt(char sep) {
    if (nothing()) return tokenNumber("", 0);
    // A text ending in a separator has one more, empty token: the second read of "5|" lands here,
    // gives 0 and marks the end.
    if (pos_ >= text_.size()) {
        pos_ = std::string::npos;
        return tokenNumber("", 0);
    }
    const size_t at = text_.find(sep, pos_);
    const size_t n = (at == std::string::npos ? text_.size() : at) - pos_;
    const int v = tokenNumber(text_.data() + pos_, n);
    pos_ = at == std::string::npos ? std::string::npos : at + 1;
    return v;
}

std::string Tokens::readString(char sep) {
    if (nothing()) return std::string();
    // Must advance exactly as readInt does, since callers mix the two on one cursor.
    if (pos_ >= text_.size()) {
        pos_ = std::string::npos;
        return std::string();
    }
    const size_t at = text_.find(sep, pos_);
    std::string token = text_.substr(pos_, at == std::string::npos ? std::string::npos : at - pos_);
    pos_ = at == std::string::npos ? std::string::npos : at + 1;
    return token;
}

namespace {
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

void Scan::blank() {
    if (!ok_) return;
    while (p_ < t_.size() && space(t_[p_])) ++p_;
}

int Scan::dec() {
    if (!ok_) return 0;
    blank();
    size_t q = p_;
    if (q < t_.size() && (t_[q] == '+' || t_[q] == '-')) ++q;
    const size_t digits = q;
    while (q < t_.size() && t_[q] >= '0' && t_[q] <= '9') ++q;
    // A sign without digits fails too, and the position stays on the sign.
    if (q == digits) {
        ok_ = false;
        return 0;
    }
    const int v = tokenNumber(t_.data() + p_, q - p_);
    p_ = q;
    return v;
}

std::string Scan::take(bool (*stops)(char, char), char stop) {
    if (!ok_) return std::string();
    size_t q = p_;
    while (q < t_.size() && !stops(t_[q], stop)) ++q;
    // An empty match is a failure, as with scanf's %s.
    if (q == p_) {
        ok_ = false;
        return std::string();
    }
    std::string w = t_.substr(p_, q - p_);
    p_ = q;
    return w;
}

std::string Scan::word() {
    blank();
    return take([](char c, char) { return space(c); }, ' ');
}

std::string Scan::upTo(char stop) {
    // A request's body is one long run up to its end: found at once.
    if (!ok_) return std::string();
    // The stop character is not consumed; reaching the end of the text counts as a stop.
    size_t q = t_.find(stop, p_);
    if (q == std::string::npos) q = t_.size();
    if (q <= p_) {
        ok_ = false;
        return std::string();
    }
    std::string w = t_.substr(p_, q - p_);
    p_ = q;
    return w;
}

bool Scan::lit(char c) {
    if (!ok_) return false;
    if (p_ < t_.size() && t_[p_] == c) {
        ++p_;
        return true;
    }
    ok_ = false;
    return false;
}

std::string nextField(const std::string& text, size_t* pos, char sep) {
    // Runs of separators are skipped, so "a||b" gives "a", then "b", and an empty result means the
    // end. Start *pos at 0 and pass it back unchanged.
    size_t p = *pos;
    while (p < text.size() && text[p] == sep) ++p;
    size_t q = text.find(sep, p);
    if (q == std::string::npos) q = text.size();
    *pos = q;
    return text.substr(p, q - p);
}

}  // namespace jqzw

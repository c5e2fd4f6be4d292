// Writing and reading the token lines of node data.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "aotlog.h"
#include "zrtoken.h"

zrTokenString::zrTokenString() = default;
zrTokenString::zrTokenString(const char* text) : zrcString(text) {}
// Texts are taken up to their NUL, and a view no further than its length.
zrTokenString::zrTokenString(const zrString& text) : zrcString(text.c_str(), text.c_str() ? text.length() : 0) {}
zrTokenString::zrTokenString(const zrTokenString& other) : zrcString(other.c_str()) {}

void zrTokenString::setSpecialChars(char separator, char escape, char quote) {
    separator_ = separator;
    escape_ = escape;
    quote_ = quote;
    separatorText_ = separator;
    escapeText_ = escape;
    quoteText_ = quote;
}

zrString& zrTokenString::operator=(const zrString& text) {
    if (text.c_str() != c_str()) setValue(text.c_str(), text.c_str() ? text.length() : 0);
    return *this;
}

zrString& zrTokenString::operator=(const char* text) {
    setValue(text);
    return *this;
}

zrTokenString& zrTokenString::operator=(const zrTokenString& other) {
    if (this != &other) setValue(other.c_str());
    return *this;
}

int zrTokenString::addToken(const zrString& token) {
    if (length() > 0) append(separatorText_);
    int n = token.length();
    if (n <= 0 || token.c_str() == nullptr) {
        append(quoteText_);
        append(quoteText_);
        return 0;
    }
    bool quoted = std::memchr(token.c_str(), separator_, size_t(n)) != nullptr;
    if (quoted) append(quoteText_);
    char* work = new (std::nothrow) char[2 * size_t(n) + 1];
    if (work == nullptr) {
        AOT_ERROR << "new failed" << std::endl;
    } else {
        int w = 0;
        for (int i = 0; i < n && token.c_str()[i]; ++i) {
            char c = token.c_str()[i];
            if (c == escape_ || c == quote_) work[w++] = escape_;
            work[w++] = c;
        }
        work[w] = '\0';
        append(work);
        delete[] work;
    }
    if (quoted) append(quoteText_);
    return 0;
}

int zrTokenString::addToken(int number) { return addToken(static_cast<long>(number)); }

int zrTokenString::addToken(long number) {
    char b[32];
    std::snprintf(b, sizeof b, "%ld", number);
    return addToken(zrString(b));
}

// ---- zrTokenizer -----------------------------------------------------------

zrTokenizer::zrTokenizer(const zrString& line) : line_(line) {}

void zrTokenizer::setSpecialChars(char separator, char escape, char quote) {
    separator_ = separator;
    escape_ = escape;
    quote_ = quote;
}

bool zrTokenizer::locate(int& start, int& end, bool& quoted) {
    const char* t = line_.c_str();
    int n = t ? line_.length() : 0;
    while (position_ < n && t[position_] == separator_) ++position_;
    if (position_ >= n) return false;
    start = position_;
    quoted = t[start] == quote_;
    if (!quoted) {
        end = start;
        while (end < n && t[end] != separator_) ++end;
        return true;
    }
    ++start;
    bool escaped = false;
    for (end = start; end < n; ++end) {
        char c = t[end];
        if (c == escape_) {
            escaped = !escaped;
        } else if (c == quote_ && !escaped) {
            break;
        } else {
            escaped = false;
        }
    }
    return true;
}

int zrTokenizer::nextToken(zrString& out) {
    int saved = position_;
    int start = 0, end = 0;
    bool quoted = false;
    if (!locate(start, end, quoted)) {
        position_ = saved;
        out = "";
        return 0;
    }
    position_ = saved;
    zrcString raw(line_.c_str() + start, end - start);
    // Unescape: an escape character that is not itself escaped is dropped,
    // the character after it kept as it is.
    char* text = raw.newCopy();
    int w = 0;
    for (int i = 0; i < raw.length(); ++i) {
        if (text[i] == escape_ && i + 1 < raw.length()) ++i;
        else if (text[i] == escape_) continue;
        text[w++] = text[i];
    }
    zrcString token(text, w);
    delete[] text;
    out = token;
    return 0;
}

bool zrTokenizer::nextToken(int& out) {
    zrcString token;
    nextToken(token);
    int32_t v = 0;
    bool ok = token.length() > 0 && token.convert(v);
    out = ok ? v : 0;
    return ok;
}

int zrTokenizer::skipToken() {
    int start = 0, end = 0;
    bool quoted = false;
    int saved = position_;
    if (!locate(start, end, quoted)) {
        position_ = saved;
        return 0;
    }
    int after = end;
    if (after < line_.length() && line_.c_str()[after] == quote_) ++after;
    position_ = after + 1;
    return 0;
}

zrcString zrTokenizer::tokenAt(int n) {
    reset();
    for (int i = 0; i < n; ++i) skipToken();
    zrcString t;
    nextToken(t);
    return t;
}

// The engine's string classes and word helpers.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "aotlog.h"
#include "qzutil.h"
#include "zrstring.h"

namespace {

// strncmp over two counted texts: a position past a text's length reads as
// its end, so an unterminated view is never read beyond its length.
int compareCounted(const char* a, int alen, const char* b, int blen, int n) {
    for (int i = 0; i < n; ++i) {
        unsigned char ca = i < alen && a ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char cb = i < blen && b ? static_cast<unsigned char>(b[i]) : 0;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

int textLength(const char* text) { return static_cast<int>(strlen_new(text)); }

char* copyOf(const char* text, int n) {
    char* b = new char[size_t(n) + 1];
    if (n > 0) std::memcpy(b, text, size_t(n));
    b[n] = '\0';
    return b;
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// ---- zrString --------------------------------------------------------------

zrString::zrString(const char* text) : text_(const_cast<char*>(text)), length_(textLength(text)) {}

zrString::~zrString() {
    if (owns_) delete[] text_;
}

void zrString::adopt(char* buffer, int length) {
    if (owns_) delete[] text_;
    text_ = buffer;
    length_ = length;
    owns_ = buffer != nullptr;
}

uint32_t zrString::hash() {
    uint32_t v = 0;
    if (length_ == -1) length_ = textLength(text_);
    for (int i = 0; i < length_ && text_; ++i) v = (v << 1) ^ static_cast<uint32_t>(static_cast<int>(text_[i]));
    return v ^ (v >> 10) ^ (v >> 20);
}

zrString& zrString::operator=(const zrString& other) {
    if (this == &other || other.text_ == nullptr) return *this;
    adopt(copyOf(other.text_, other.length_), other.length_);
    return *this;
}

zrString& zrString::operator=(const char* text) {
    adopt(nullptr, 0);
    text_ = const_cast<char*>(text);
    length_ = textLength(text);
    return *this;
}

zrString& zrString::append(const zrString& other) {
    int add = other.length_ > 0 && other.text_ ? other.length_ : 0;
    int own = length_ > 0 && text_ ? length_ : 0;
    char* b = new char[size_t(own) + size_t(add) + 1];
    if (own) std::memcpy(b, text_, size_t(own));
    if (add) std::memcpy(b + own, other.text_, size_t(add));
    b[own + add] = '\0';
    adopt(b, own + add);
    return *this;
}

zrString& zrString::append(const char* text) { return append(zrString(text)); }

bool zrString::operator==(const zrString& other) const {
    return length_ == other.length_ && (length_ == 0 || std::memcmp(text_, other.text_, size_t(length_)) == 0);
}

bool zrString::operator==(const char* text) const { return *this == zrString(text); }

bool zrString::operator!=(const zrString& other) const { return !(*this == other); }

bool zrString::operator!=(const char* text) const { return ordering(text) != 0; }

int zrString::ordering(const char* other) const {
    return compareCounted(text_, length_, other, textLength(other), length_);
}

bool zrString::operator>(const zrString& o) const { return compareCounted(text_, length_, o.text_, o.length_, length_) > 0; }
bool zrString::operator>(const char* t) const { return ordering(t) > 0; }
bool zrString::operator>=(const zrString& o) const { return compareCounted(text_, length_, o.text_, o.length_, length_) >= 0; }
bool zrString::operator>=(const char* t) const { return ordering(t) >= 0; }
bool zrString::operator<(const zrString& o) const { return compareCounted(text_, length_, o.text_, o.length_, length_) < 0; }
bool zrString::operator<(const char* t) const { return ordering(t) < 0; }
bool zrString::operator<=(const zrString& o) const { return compareCounted(text_, length_, o.text_, o.length_, length_) <= 0; }
bool zrString::operator<=(const char* t) const { return ordering(t) <= 0; }

bool zrString::equalsIgnoringCase(const zrString& other) const {
    if (length_ != other.length_) return false;
    for (int i = 0; i < length_; ++i) {
        char a = text_[i], b = other.text_[i];
        if (a != b && std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

bool zrString::equalsIgnoringCase(const char* text) const { return equalsIgnoringCase(zrString(text)); }

zrcString zrString::concat(const zrString& a, const zrString& b) {
    int an = a.text_ ? a.length_ : 0, bn = b.text_ ? b.length_ : 0;
    char* buf = new char[size_t(an) + size_t(bn) + 1];
    if (an) std::memcpy(buf, a.text_, size_t(an));
    if (bn) std::memcpy(buf + an, b.text_, size_t(bn));
    buf[an + bn] = '\0';
    adopt(buf, an + bn);
    return zrcString(*this);
}

void zrString::setToSubstring(int start, int length) {
    if (start >= length_ || start < -length_) return;
    int pos = start >= 0 ? start : length_ + start;
    if (pos + length > length_) return;
    int n = length >= 0 ? length : length_ - pos;
    if (owns_) {
        // The text must stay this string's to free: keep the piece as a new buffer.
        adopt(copyOf(text_ + pos, n), n);
        return;
    }
    text_ += pos;
    length_ = n;
}

int zrString::search(int start, char c) const {
    if (start >= length_ || start < -length_) return -1;
    if (start >= 0) {
        for (int i = start; i < length_; ++i)
            if (text_[i] == c) return i;
        return -1;
    }
    for (int i = length_ + start; i >= 0; --i)
        if (text_[i] == c) return i;
    return -1;
}

bool zrString::convert(int32_t& out) const {
    NullTerminatedzrString t(*this);
    const char* s = t.c_str() ? t.c_str() : "";
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 0);
    // The engine's long is 32 bits: out-of-range texts saturate as strtol
    // saturates at that width.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    out = static_cast<int32_t>(v);
    return end != s;
}

bool zrString::convert(uint32_t& out) const {
    NullTerminatedzrString t(*this);
    const char* s = t.c_str() ? t.c_str() : "";
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(s, &end, 0);
    bool negative = std::strchr(s, '-') != nullptr && std::strchr(s, '-') < end;
    if (errno == ERANGE || (!negative && v > UINT32_MAX) ||
        (negative && v < 0xFFFFFFFF00000000ul && v > UINT32_MAX))
        v = UINT32_MAX;
    out = static_cast<uint32_t>(v);
    return end != s;
}

bool zrString::convert(float& out) const {
    double d = 0;
    bool ok = convert(d);
    out = static_cast<float>(d);
    return ok;
}

bool zrString::convert(double& out) const {
    NullTerminatedzrString t(*this);
    const char* s = t.c_str() ? t.c_str() : "";
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end != s;
}

void zrString::setValue(const char* text) { zrString::operator=(text); }

void zrString::setValue(const char* text, int length) {
    adopt(nullptr, 0);
    text_ = const_cast<char*>(text);
    length_ = length;
}

int zrString::asInt() const {
    int32_t v = 0;
    convert(v);
    return v;
}

int32_t zrString::asLong() const { return asInt(); }

uint32_t zrString::asUnsignedLong() const {
    uint32_t v = 0;
    convert(v);
    return v;
}

bool zrString::isAllDigits() const {
    if (text_ == nullptr) return false;
    for (int i = 0; i < length_ && text_[i]; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text_[i]))) return false;
    return true;
}

char* zrString::newCopy() const { return copyOf(text_, text_ ? length_ : 0); }

char* zrString::mallocCopy() const {
    int n = text_ ? length_ : 0;
    char* b = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (b == nullptr) return nullptr;
    if (n) std::memcpy(b, text_, size_t(n));
    b[n] = '\0';
    return b;
}

// ---- zrcString -------------------------------------------------------------

zrcString::zrcString(const char* text) { setValue(text); }
zrcString::zrcString(const char* text, int length) { setValue(text, length); }
zrcString::zrcString(const zrString& other) { setValue(other.c_str(), other.c_str() ? other.length() : 0); }
zrcString::zrcString(const zrcString& other) : zrString() { setValue(other.c_str(), other.length()); }

zrcString::zrcString(int number) { *this = number; }
zrcString::zrcString(long number) { *this = number; }
zrcString::zrcString(unsigned long number) { *this = number; }
zrcString::zrcString(char c) { *this = c; }

zrcString::~zrcString() { delete[] work_; }

zrString& zrcString::operator=(const zrString& other) {
    if (other.c_str() == text_ && other.length() == length_) return *this;
    setValue(other.c_str(), other.c_str() ? other.length() : 0);
    return *this;
}

zrString& zrcString::operator=(const char* text) {
    if (text != text_ || text == nullptr) setValue(text);
    return *this;
}

zrcString& zrcString::operator=(const zrcString& other) {
    zrcString::operator=(static_cast<const zrString&>(other));
    return *this;
}

zrcString& zrcString::operator=(int number) { return *this = static_cast<long>(number); }

// Numbers are written by hand, not by printf: an attribute's number turns
// into its text for each comparison a rule makes.
zrcString& zrcString::operator=(long number) {
    char b[32];
    assign(b, int(std::to_chars(b, b + sizeof b, number).ptr - b));
    return *this;
}

zrcString& zrcString::operator=(unsigned long number) {
    char b[32];
    assign(b, int(std::to_chars(b, b + sizeof b, number).ptr - b));
    return *this;
}

zrcString& zrcString::operator=(char c) {
    setValue(&c, 1);
    return *this;
}

void zrcString::setValue(const char* text) { setValue(text, textLength(text)); }

void zrcString::setValue(const char* text, int length) {
    if (text == nullptr || length <= 0) {
        adopt(nullptr, 0);
        return;
    }
    int n = static_cast<int>(strnlen(text, size_t(length)));
    adopt(copyOf(text, n), n);
}

void zrcString::assign(const char* text, int n) {
    if (text == nullptr || n <= 0) {
        adopt(nullptr, 0);
        return;
    }
    adopt(copyOf(text, n), n);
}

void zrcString::assignReplacing(const char* source, char from, char to) {
    setValue(source);
    for (int i = 0; i < length_; ++i)
        if (text_[i] == from) text_[i] = to;
}

zrcString zrcString::substring(int start, int length) const {
    if (work_ == nullptr) work_ = new char[kWorkBuffer];
    if (work_ == nullptr) {
        AOT_ERROR << "Out of memory! new failed in substr() " << std::endl;
        return zrcString("0");
    }
    if (start >= length_ || start < -length_) {
        AOT_ERROR << "start is too big" << std::endl;
        AOT_ERROR << "substr(" << start << "," << length << ")" << std::endl;
        AOT_ERROR << "zrstring('" << *this << "'," << length_ << ")" << std::endl;
        return *this;
    }
    int pos = start >= 0 ? start : length_ + start;
    if (pos + length > length_) {
        AOT_ERROR << "pos + length is too big." << std::endl;
        AOT_ERROR << "substr(" << start << "," << length << ")" << std::endl;
        AOT_ERROR << "zrcstring('" << *this << "'," << length_ << ")" << std::endl;
        return *this;
    }
    int n = length >= 0 ? length : length_ - pos;
    if (n >= kWorkBuffer) {
        AOT_ERROR << "substring is too long" << std::endl;
        n = kWorkBuffer - 1;
    }
    std::memcpy(work_, text_ + pos, size_t(n));
    work_[n] = '\0';
    return zrcString(work_, n);
}

// ---- NullTerminatedzrString ------------------------------------------------

NullTerminatedzrString::NullTerminatedzrString(const zrString& source) { take(source); }
NullTerminatedzrString::NullTerminatedzrString(const NullTerminatedzrString& source) : zrString() { take(source); }
NullTerminatedzrString::~NullTerminatedzrString() = default;

void NullTerminatedzrString::take(const zrString& source) {
    if (&source == this) return;
    if (source.isNullTerminated()) {
        adopt(nullptr, 0);
        text_ = const_cast<char*>(source.c_str());
        length_ = source.length();
        return;
    }
    adopt(copyOf(source.c_str(), source.c_str() ? source.length() : 0), source.c_str() ? source.length() : 0);
}

zrString& NullTerminatedzrString::operator=(const zrString& other) {
    take(other);
    return *this;
}

zrString& NullTerminatedzrString::operator=(const char* text) {
    zrString::operator=(text);
    return *this;
}

NullTerminatedzrString& NullTerminatedzrString::operator=(const NullTerminatedzrString& other) {
    take(other);
    return *this;
}

// ---- words -----------------------------------------------------------------

bool findWord(const zrString& s, int n, int& start, int& length) {
    const char* t = s.c_str();
    if (t == nullptr || n < 1) return false;
    int count = 0;
    bool inWord = false;
    for (int i = 0; i < s.length() && t[i]; ++i) {
        if (isBlank(t[i])) {
            if (inWord && count == n) {
                length = i - start;
                return true;
            }
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            if (++count == n) start = i;
        }
    }
    if (count == n) {
        length = -1;  // runs to the end
        return true;
    }
    return false;
}

zrcString nthWord(const zrString& s, int n) {
    int start = 0, length = 0;
    if (!findWord(s, n, start, length)) return zrcString();
    zrcString whole(s);
    return length < 0 ? whole.right(start) : whole.substring(start, length);
}

int wordCount(const zrString& s) {
    const char* t = s.c_str();
    int count = 0;
    bool inWord = false;
    for (int i = 0; t && i < s.length() && t[i]; ++i) {
        if (isBlank(t[i])) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

bool isDottedPrefix(const zrString& pattern, const zrString& s) {
    // Each text up to its NUL, and a view no further than its length.
    int pn = pattern.c_str() ? int(strnlen(pattern.c_str(), size_t(std::max(pattern.length(), 0)))) : 0;
    int sn = s.c_str() ? int(strnlen(s.c_str(), size_t(std::max(s.length(), 0)))) : 0;
    if (pn >= sn) return pn == sn && (sn == 0 || std::memcmp(pattern.c_str(), s.c_str(), size_t(sn)) == 0);
    // An empty pattern may have no text at all, and memcmp takes no null.
    return (pn == 0 || std::memcmp(pattern.c_str(), s.c_str(), size_t(pn)) == 0) && s.c_str()[pn] == '.';
}

bool hasPrefix(const char* text, const char* prefix) {
    size_t n = strlen_new(prefix);
    return strncmp_new(text, prefix, n) == 0 && strlen_new(text) >= n;
}

std::ostream& operator<<(std::ostream& os, const zrString& s) {
    if (s.c_str() && s.length() > 0) os.write(s.c_str(), std::streamsize(strnlen(s.c_str(), size_t(s.length()))));
    return os;
}

std::istream& operator>>(std::istream& is, zrcString& s) {
    char word[kWordMax + 1];
    int n = 0;
    int c;
    while ((c = is.get()) != EOF && isBlank(char(c))) {
    }
    while (c != EOF && !isBlank(char(c))) {
        if (n < kWordMax) word[n++] = char(c);  // beyond the buffer: skipped
        c = is.get();
    }
    if (c != EOF) is.unget();
    // The word read is the value, even when the input ended without one.
    if (is.eof()) is.clear(std::ios::eofbit);
    s.assign(word, n);
    return is;
}

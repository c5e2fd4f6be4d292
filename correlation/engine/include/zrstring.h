// The engine's strings. zrString is a view of characters it does not own,
// with an explicit length; zrcString owns a NUL-terminated copy;
// NullTerminatedzrString guarantees a terminator, copying only when its
// source has none. Character-pointer arguments are null-safe (null reads as
// the empty text).
//
// The comparisons are the engine's own and are asymmetric on purpose: ==
// tests lengths and bytes; != with a zrString tests lengths too, but with a
// character pointer only the first length() bytes; the orderings compare the
// first length() bytes of the left string, as strncmp does.
#pragma once

#include <cstdint>
#include <iosfwd>

class zrcString;

class zrString {
public:
    zrString() = default;
    zrString(const char* text);
    zrString(const char* text, int length) : text_(const_cast<char*>(text)), length_(length) {}
    zrString(const zrString& other) : text_(other.text_), length_(other.length_) {}
    virtual ~zrString();

    virtual uint32_t hash();
    virtual zrString& operator=(const zrString& other);
    virtual zrString& operator=(const char* text);
    virtual zrString& append(const zrString& other);
    virtual zrString& append(const char* text);
    virtual bool operator==(const zrString& other) const;
    virtual bool operator==(const char* text) const;
    virtual bool operator!=(const zrString& other) const;
    virtual bool operator!=(const char* text) const;
    virtual bool operator>(const zrString& other) const;
    virtual bool operator>(const char* text) const;
    virtual bool operator>=(const zrString& other) const;
    virtual bool operator>=(const char* text) const;
    virtual bool operator<(const zrString& other) const;
    virtual bool operator<(const char* text) const;
    virtual bool operator<=(const zrString& other) const;
    virtual bool operator<=(const char* text) const;
    virtual bool equalsIgnoringCase(const zrString& other) const;
    virtual bool equalsIgnoringCase(const char* text) const;
    virtual zrcString concat(const zrString& a, const zrString& b);
    virtual void setToSubstring(int start, int length);
    virtual int search(int start, char c) const;
    // int and the engine's 32-bit long are one type here: one form reads both.
    virtual bool convert(int32_t& out) const;
    virtual bool convert(uint32_t& out) const;  // the engine's 32-bit unsigned long
    virtual bool convert(float& out) const;
    virtual bool convert(double& out) const;
    virtual bool isNullTerminated() const { return false; }
    virtual void setValue(const char* text);
    virtual void setValue(const char* text, int length);

    const char* c_str() const { return text_; }
    int length() const { return length_; }
    char at(int position) const { return text_[position]; }
    int index(char c) const { return search(0, c); }
    int rindex(char c) const { return search(-1, c); }
    void setToLeft(int n) { setToSubstring(0, n); }
    void setToRight(int start) { setToSubstring(start, -1); }
    int asInt() const;
    int32_t asLong() const;
    uint32_t asUnsignedLong() const;
    bool isAllDigits() const;
    char* newCopy() const;
    char* mallocCopy() const;

protected:
    // Takes a new buffer, releasing the old text when this string owns it.
    virtual void adopt(char* buffer, int length);
    int ordering(const char* other) const;

    char* text_ = nullptr;
    int length_ = 0;
    bool owns_ = false;  // text_ is this string's own new[] buffer
};

class zrcString : public zrString {
public:
    zrcString() = default;
    zrcString(const char* text);
    zrcString(const char* text, int length);
    zrcString(const zrString& other);
    zrcString(const zrcString& other);
    explicit zrcString(int number);
    explicit zrcString(long number);
    explicit zrcString(unsigned long number);
    explicit zrcString(unsigned number) : zrcString(static_cast<unsigned long>(number)) {}
    explicit zrcString(char c);
    ~zrcString() override;

    zrString& operator=(const zrString& other) override;
    zrString& operator=(const char* text) override;
    zrcString& operator=(const zrcString& other);
    zrcString& operator=(int number);
    zrcString& operator=(long number);
    zrcString& operator=(unsigned long number);
    zrcString& operator=(char c);
    bool isNullTerminated() const override { return true; }
    void setValue(const char* text) override;
    void setValue(const char* text, int length) override;

    // The characters, "" for the empty string (never null).
    const char* text() const { return text_ ? text_ : ""; }
    void assign(const char* text, int n);
    void assignReplacing(const char* source, char from, char to);
    // Out-of-range requests write their trace lines (whatever the mask) and
    // give a copy of the whole string.
    zrcString substring(int start, int length) const;
    zrcString left(int n) const { return substring(0, n); }
    zrcString right(int start) const { return substring(start, -1); }

    static constexpr int kWorkBuffer = 9000;

private:
    mutable char* work_ = nullptr;
};

class NullTerminatedzrString : public zrString {
public:
    NullTerminatedzrString() = default;
    NullTerminatedzrString(const zrString& source);
    NullTerminatedzrString(const NullTerminatedzrString& source);
    ~NullTerminatedzrString() override;
    zrString& operator=(const zrString& other) override;
    zrString& operator=(const char* text) override;
    NullTerminatedzrString& operator=(const NullTerminatedzrString& other);
    bool isNullTerminated() const override { return true; }
    bool allocated() const { return owns_; }

private:
    void take(const zrString& source);
};

// The n-th run of non-white-space characters, counted from 1; empty when
// there are fewer (and for n below 1).
zrcString nthWord(const zrString& s, int n);
// Where nthWord's word n is: its start and length, or -1 for a word that
// runs to the end of s; false when there are fewer.
bool findWord(const zrString& s, int n, int& start, int& length);
int wordCount(const zrString& s);
// Whether s is pattern, or begins with pattern followed by "." (dotted
// object identifiers: 1.3.6 covers 1.3.6.1.4 but not 1.3.61).
bool isDottedPrefix(const zrString& pattern, const zrString& s);
bool hasPrefix(const char* text, const char* prefix);

std::ostream& operator<<(std::ostream& os, const zrString& s);
// One word: leading white space skipped, then up to white space or the end
// of input. A word longer than kWordMax is cut there; the rest of it is
// skipped.
std::istream& operator>>(std::istream& is, zrcString& s);
constexpr int kWordMax = 199;

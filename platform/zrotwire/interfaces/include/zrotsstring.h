// Reference-counted text strings: copies share one representation, and a
// string takes a private one only when it is about to change.
#pragma once

#include <cstdint>

typedef int32_t BOOL;

class SString {
public:
    SString();
    SString(const char* text);
    SString(const SString& other);
    ~SString();

    SString& operator=(const SString& other);
    SString& operator=(const char* text);
    SString& operator=(long value);
    // The concatenation of text and the further texts up to a null pointer;
    // at most 20 texts are taken, the rest ignored. All empty: unchanged.
    SString& Equals(const char* text, ...);

    int Length() const { return static_cast<int>(p->length); }
    operator char*() const { return p->s; }
    BOOL operator==(const SString& other) const;
    BOOL operator!=(const SString& other) const { return !(*this == other); }
    BOOL operator==(const char* text) const;
    BOOL operator!=(const char* text) const { return !(*this == text); }
    BOOL IsIn(const SString& other) const;

    SString& operator+=(const char* text);
    SString& operator+=(const SString& other);
    SString& operator+=(long value);
    SString& operator+=(int value) { return *this += static_cast<long>(value); }
    SString& operator+=(unsigned long value);
    // Cuts the string at the first occurrence of pattern (one at the very
    // start empties it); an empty or null pattern changes nothing.
    SString& Strip(const char* pattern);

private:
    struct srep {
        char* s = nullptr;
        uint32_t length = 0;
        int32_t n = 1;
        ~srep();
    };
    void deleteSrep();
    void unhookSrep();
    void unhookAndCopySrep(unsigned int count);
    void append(const char* text, unsigned int count);

    srep* p;
};

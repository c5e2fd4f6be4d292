// Counted byte strings of the topology-manager classes, with a printable text
// form in which every byte that is neither graphic nor white space is written
// as a backslash and two upper-case hexadecimal digits (a backslash as two).
#pragma once

#include <cstdint>

#include "zrotgtm.h"

typedef int boolean;

class OctetString {
public:
    OctetString();
    OctetString(const OctetString& other);
    OctetString(const char* bytes, unsigned int length);
    // Decodes the text form; stops at the end of the text, so a text that
    // ends inside an escape never reads beyond its NUL.
    explicit OctetString(const char* text);
    ~OctetString();

    unsigned int getLen() const { return octetLength; }
    char* getStr();
    char* getStrPtr() { return octetString; }
    const char* getStrPtr() const { return octetString; }
    operator char*() const;

    gtmReturnCode setOct(const char* bytes, unsigned int length);
    OctetString& operator=(const OctetString& other);
    OctetString& operator=(const char* text);
    void copy(const OctetString& other);
    void restart();
    void clear();

    // A new octet string on the heap that the caller deletes; null when it
    // could not be made.
    OctetString* operator+(const OctetString& other) const;
    boolean operator==(const OctetString& other) const;
    boolean operator!=(const OctetString& other) const { return !(*this == other); }

    int doEncode(char* buffer) const;
    char* encode() const;
    // One static buffer that every call overwrites. A string whose text form
    // does not fit is cut at a whole character and ends in "..." rather than
    // losing its end silently.
    const char* static_encode() const;

protected:
    char* octetString;
    uint32_t octetLength;
};

typedef OctetString DisplayString;
typedef OctetString OidString;

extern OctetString _nullDisplayString;

// Character stepping and the tokeniser cores shared by the double-byte string
// routines and the argument-vector splitter. The cores take the kept position
// as an argument so that the splitter can scan without touching the public
// tokenisers' positions.
#pragma once

#include <cstdlib>
#include <cwchar>

namespace qzdbcs {

// Length (1 or 2) of the character at p. The terminator is one byte.
inline int charLen(const char* p)
{
    if (p[0] == '\0' || p[1] == '\0' || MB_CUR_MAX < 2)
        return 1;
    std::mbstate_t st{};
    return std::mbrlen(p, 2, &st) == 2 ? 2 : 1;
}

// Character value: the byte, or first byte * 256 + second byte.
inline unsigned int charValue(const char* p, int len)
{
    unsigned int v = static_cast<unsigned char>(p[0]);
    if (len == 2)
        v = (v << 8) | static_cast<unsigned char>(p[1]);
    return v;
}

// Locale wide-character value of the character at p (len bytes). A byte the
// locale cannot convert keeps its character value, marked so that it equals
// only the same bytes.
inline unsigned long wideValue(const char* p, int len)
{
    std::mbstate_t st{};
    wchar_t w = 0;
    size_t r = std::mbrtowc(&w, p, static_cast<size_t>(len), &st);
    if (r == 0 || r == static_cast<size_t>(len))
        return static_cast<unsigned long>(w);
    return 0x80000000ul | charValue(p, len);
}

// Whether the character whose wide value is w is one of set's characters.
inline bool inSet(unsigned long w, const char* set)
{
    if (set == nullptr)
        return false;
    for (const char* q = set; *q != '\0';) {
        int ql = charLen(q);
        if (wideValue(q, ql) == w)
            return true;
        q += ql;
    }
    return false;
}

char* tokenByCharset(char* string, char** kept, const char* sepset, bool skipLeading,
                     bool emptyRestEnds);
char* tokenWithQuotes(char* string, char** kept, const char* sepSet, const char* delimSet,
                      int flags);
char* tokenBySeparatorList(char* string, char** kept, const char* const* sepList, int sepCnt,
                           int flags);

}  // namespace qzdbcs

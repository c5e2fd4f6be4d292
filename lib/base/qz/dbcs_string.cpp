// Double-byte-aware character searches and tokenisers.
#include "qzstr.h"

#include <cstring>

#include "dbcs_detail.h"

using qzdbcs::charLen;
using qzdbcs::charValue;
using qzdbcs::inSet;
using qzdbcs::wideValue;

namespace {

// A char argument with the high bit set reaches us sign-extended; take it as
// the byte it was.
inline unsigned int normalise(unsigned int c)
{
    return c >= 0xFFFFFF80u ? (c & 0xFFu) : c;
}

inline bool charInSet(const char* p, int len, const char* set)
{
    return inSet(wideValue(p, len), set);
}

// Overwrites the len bytes of a separator with NULs and returns the position
// behind it.
inline char* cut(char* sep, int len)
{
    std::memset(sep, 0, static_cast<size_t>(len));
    return sep + len;
}

// The process-wide positions of the public tokenisers.
char* strtokKept = nullptr;
char* strargKept = nullptr;
char* strStokKept = nullptr;
char* nlStrtokKept = nullptr;
char* nlStrtokModKept = nullptr;

}  // namespace

// ---- searches and lengths ----------------------------------------------------

const char* _QZstrchr(const char* s, unsigned int c)
{
    if (s == nullptr)
        return nullptr;
    c = normalise(c);
    for (const char* p = s;;) {
        int len = charLen(p);
        if (charValue(p, len) == c)
            return p;
        if (*p == '\0')
            return nullptr;
        p += len;
    }
}

const char* _QZstrrchr(const char* s, unsigned int c)
{
    if (s == nullptr)
        return nullptr;
    c = normalise(c);
    const char* last = nullptr;
    for (const char* p = s;;) {
        int len = charLen(p);
        if (charValue(p, len) == c)
            last = p;
        if (*p == '\0')
            return last;
        p += len;
    }
}

const char* _QZstrlchr(const char* s, unsigned int c)
{
    const char* p = _QZstrrchr(s, c);
    if (p == nullptr || *p == '\0')
        return nullptr;
    return p[charLen(p)] == '\0' ? p : nullptr;
}

size_t _QZstrnumc(const char* s)
{
    if (s == nullptr)
        return 0;
    size_t count = 0;
    for (const char* p = s; *p != '\0'; p += charLen(p))
        ++count;
    return count;
}

// Steps by whole characters, so that the second byte of a double-byte
// character is never taken for a break character.
const char* _QZstrpbrk(const char* string, const char* brkset)
{
    if (string == nullptr || brkset == nullptr)
        return nullptr;
    for (const char* p = string; *p != '\0';) {
        int len = charLen(p);
        if (charInSet(p, len, brkset))
            return p;
        p += len;
    }
    return nullptr;
}

size_t _QZstrspn(const char* string, const char* charset)
{
    if (string == nullptr || charset == nullptr)
        return 0;
    const char* p = string;
    while (*p != '\0') {
        int len = charLen(p);
        if (!charInSet(p, len, charset))
            break;
        p += len;
    }
    return static_cast<size_t>(p - string);
}

size_t _QZstrcspn(const char* string, const char* charset)
{
    if (string == nullptr || charset == nullptr)
        return 0;
    const char* p = string;
    while (*p != '\0') {
        int len = charLen(p);
        if (charInSet(p, len, charset))
            break;
        p += len;
    }
    return static_cast<size_t>(p - string);
}

const char* _QZstrstr(const char* string, const char* subStr)
{
    if (string == nullptr)
        return nullptr;
    if (subStr == nullptr || *subStr == '\0')
        return string;
    size_t n = std::strlen(subStr);
    for (const char* p = string; *p != '\0'; p += charLen(p)) {
        if (std::strncmp(p, subStr, n) == 0)
            return p;
    }
    return nullptr;
}

const char* _QZstrSstr(const char* string, const char* const* sepList, int sepCnt,
                       int* sepLen)
{
    if (sepLen != nullptr)
        *sepLen = 0;
    if (string == nullptr || sepList == nullptr)
        return nullptr;
    const char* best = nullptr;
    size_t bestLen = 0;
    for (int i = 0; i < sepCnt; ++i) {
        if (sepList[i] == nullptr)
            continue;
        const char* p = _QZstrstr(string, sepList[i]);
        if (p != nullptr && (best == nullptr || p < best)) {
            best = p;
            bestLen = std::strlen(sepList[i]);
            if (p == string)
                break;  // nothing can start earlier
        }
    }
    if (best != nullptr && sepLen != nullptr)
        *sepLen = static_cast<int>(bestLen);
    return best;
}

// Equivalent to moving on while _QZstrSstr finds a separator of length 1 or
// more at the current position, without searching the rest of the text each
// time: the first separator of the list that starts at the position is the one
// _QZstrSstr would report there.
size_t _QZstrSspn(const char* string, const char* const* sepList, int sepCnt)
{
    if (string == nullptr || sepList == nullptr)
        return 0;
    const char* p = string;
    for (;;) {
        size_t matched = 0;
        bool found = false;
        for (int i = 0; i < sepCnt && !found; ++i) {
            const char* sep = sepList[i];
            if (sep == nullptr)
                continue;
            size_t n = std::strlen(sep);
            if (std::strncmp(p, sep, n) == 0) {
                found = true;
                matched = n;
            }
        }
        if (!found || matched == 0)
            break;
        p += matched;
    }
    return static_cast<size_t>(p - string);
}

// ---- tokeniser cores -------------------------------------------------------------

namespace qzdbcs {

char* tokenByCharset(char* string, char** kept, const char* sepset, bool skipLeading,
                     bool emptyRestEnds)
{
    char* start = string != nullptr ? string : *kept;
    if (start == nullptr)
        return nullptr;
    if (skipLeading)
        start += _QZstrspn(start, sepset);
    if ((skipLeading || emptyRestEnds) && *start == '\0') {
        *kept = nullptr;
        return nullptr;
    }
    char* sep = _QZstrpbrk(start, sepset);
    *kept = sep != nullptr ? cut(sep, charLen(sep)) : nullptr;
    return start;
}

char* tokenWithQuotes(char* string, char** kept, const char* sepSet, const char* delimSet,
                      int flags)
{
    char* start = string != nullptr ? string : *kept;
    if (start == nullptr)
        return nullptr;
    if (flags & QZSTR_SKIPSEP) {
        start += _QZstrspn(start, sepSet);
        if (*start == '\0') {
            *kept = nullptr;
            return nullptr;
        }
    }
    // The terminator is never a quote character, even though a plain search of
    // the delimiter set would find it there.
    int qlen = charLen(start);
    if (*start != '\0' && charInSet(start, qlen, delimSet)) {
        char quote[2] = {start[0], qlen == 2 ? start[1] : '\0'};
        start += qlen;
        char* p = start;
        while (*p != '\0') {
            int len = charLen(p);
            if (len == qlen && std::memcmp(p, quote, static_cast<size_t>(len)) == 0)
                break;
            p += len;
        }
        *kept = *p != '\0' ? cut(p, qlen) : nullptr;
        return start;
    }
    char* sep = _QZstrpbrk(start, sepSet);
    *kept = sep != nullptr ? cut(sep, charLen(sep)) : nullptr;
    return start;
}

char* tokenBySeparatorList(char* string, char** kept, const char* const* sepList, int sepCnt,
                           int flags)
{
    char* start = string != nullptr ? string : *kept;
    if (start == nullptr)
        return nullptr;
    if (flags & QZSTR_SKIPSEP) {
        start += _QZstrSspn(start, sepList, sepCnt);
        if (*start == '\0') {
            *kept = nullptr;
            return nullptr;
        }
    }
    int len = 0;
    char* sep = _QZstrSstr(start, sepList, sepCnt, &len);
    *kept = (sep != nullptr && len > 0) ? cut(sep, len) : nullptr;
    return start;
}

}  // namespace qzdbcs

// ---- public tokenisers -------------------------------------------------------------

char* _QZstrtok(char* string, const char* sepset, int flags)
{
    return qzdbcs::tokenByCharset(string, &strtokKept, sepset, (flags & QZSTR_SKIPSEP) != 0,
                                  false);
}

char* _QZstrarg(char* string, const char* sepSet, const char* delimSet, int flags)
{
    return qzdbcs::tokenWithQuotes(string, &strargKept, sepSet, delimSet, flags);
}

char* _QZstrStok(char* string, const char* const* sepList, int sepCnt, int flags)
{
    return qzdbcs::tokenBySeparatorList(string, &strStokKept, sepList, sepCnt, flags);
}

char* nl_strtok(char* string, const char* sepset)
{
    return qzdbcs::tokenByCharset(string, &nlStrtokKept, sepset, true, false);
}

char* nl_strtok_mod(char* string, const char* sepset)
{
    return qzdbcs::tokenByCharset(string, &nlStrtokModKept, sepset, false, true);
}

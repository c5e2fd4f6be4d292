/*
 * Turns link addresses, IP addresses, object ids, times and numbers into text, and reads several
 * of them back. The formatters return static buffers or constants, so a caller copies a result
 * before calling the same one again; formatInt and formatUnsigned even share a buffer. The hex and
 * object id parsers edit the text they are given and return 1 or 0. Words meant for people are
 * looked up in the message catalogue, with an English default passed along.
 */
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "topo_format.h"

namespace {

// Most bytes a link-level address holds.
constexpr int maxLinkBytes = 30;

char hexBuf[70];
char oidBuf[320];
char timeBuf[50];
char durationBuf[160];
char numberBuf[24];

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Expects a character that isHex accepted; anything else gives a meaningless number.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// Appends text to the buffer, never past its end.
void append(char* buf, size_t size, const char* text) {
    size_t used = strlen(buf);
    if (used + 1 >= size) return;
    snprintf(buf + used, size - used, "%s", text);
}

}  // namespace

const char* formatHexBytes(const unsigned char* bytes, int length) {
    if (bytes == nullptr) return "<invalid>";
    if (length <= 0) return _qz_ipMsg(1, 53, "<none>");
    if (length > maxLinkBytes + 4) length = maxLinkBytes + 4;  // 2 + 2 per byte fits 70
    int n = snprintf(hexBuf, sizeof hexBuf, "0x%02X", bytes[0]);
    // Each step needs room for two digits and the terminator. After 33 bytes n is 68, and 68 + 3
    // exceeds 70, so the output ends there.
    for (int i = 1; i < length && n + 3 <= static_cast<int>(sizeof hexBuf); ++i)
        n += snprintf(hexBuf + n, sizeof hexBuf - n, "%02X", bytes[i]);
    return hexBuf;
}

// Reads the first blank-separated word and cuts the text behind it. On failure the length stays as
// passed in, but some bytes may already have been stored. The byte array needs room for
// maxLinkBytes.
int parseHexBytes(char* text, unsigned char* bytes, int* length) {
    if (text == nullptr || bytes == nullptr || length == nullptr) return 0;
    int given = *length;
    char* word = text + strspn(text, " \t\n");
    if (*word == '\0') return 0;
    word[strcspn(word, " \t\n")] = '\0';

    int count = 0;
    const char* p = word;
    bool prefixed = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (prefixed) p += 2;
    while (*p != '\0') {
        if (!isHex(*p)) {
            *length = given;
            return 0;
        }
        int value = hexValue(*p++);
        // A lone digit counts as a whole byte, so 8:0:20 gives 08 00 20. Digits without separators
        // pair from the left: 123 gives 12 03.
        if (isHex(*p)) value = value * 16 + hexValue(*p++);
        // Tested before storing, so the 31st byte fails the call instead of landing beyond the
        // limit.
        if (count == maxLinkBytes) {
            *length = given;
            return 0;
        }
        bytes[count++] = static_cast<unsigned char>(value);
        // One separator may follow a byte when there is no 0x in front. After 0x a colon is
        // refused by the digit test, and so is a second colon in a row.
        if (!prefixed && (*p == ':' || *p == '-')) ++p;
    }
    *length = count;
    return 1;
}

const char* formatIpAddress(uint32_t addressNetOrder) {
    struct in_addr a;
    a.s_addr = addressNetOrder;
    // The text sits in a static buffer of inet_ntoa, so two addresses cannot be formatted as
    // arguments of one call.
    return inet_ntoa(a);
}

const char* formatOid(const uint32_t* subids, int count) {
    oidBuf[0] = '\0';
    if (subids == nullptr) return oidBuf;
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        // Unsigned: a sub-identifier above 2^31 written as a negative number
        // could never be read back, and one such node made a whole stored
        // node list unreadable.
        int n = snprintf(oidBuf + used, sizeof oidBuf - used, i == 0 ? "%u" : ".%u",
                         static_cast<unsigned>(subids[i]));
        // No room for the whole number: the text stays cut at the end of the buffer and the rest
        // is dropped.
        if (n < 0 || used + n >= sizeof oidBuf) {
            oidBuf[sizeof oidBuf - 1] = '\0';
            break;
        }
        used += n;
    }
    return oidBuf;
}

// Writes a terminator over each dot, so the text is used up. The count is set on success alone,
// though subids may be partly filled after a failure.
int parseOid(char* text, uint32_t* subids, int* count, int max) {
    if (text == nullptr || subids == nullptr || count == nullptr) return 0;
    int n = 0;
    char* part = text;
    for (char* p = text;; ++p) {
        if (*p == '.' || *p == '\0') {
            bool last = *p == '\0';
            // 1.3.6. reads like 1.3.6, and an empty text succeeds with a count of 0.
            if (last && p == part) break;  // nothing after the last dot
            if (n >= max) return 0;
            *p = '\0';
            errno = 0;
            unsigned long v = strtoul(part, nullptr, 10);
            // Where unsigned long has 64 bits, 4294967296 converts without a range error, so the
            // 32-bit limit needs its own test.
            if (errno == ERANGE || v > 0xffffffffUL) return 0;
            subids[n++] = static_cast<uint32_t>(v);
            if (last) break;
            part = p + 1;
        } else if (!std::isdigit(static_cast<unsigned char>(*p))) {
            return 0;
        }
    }
    *count = n;
    return 1;
}

const char* formatTime(long seconds) {
    // Zero and the largest signed 32-bit value are shown as words, not as dates.
    if (seconds == 0) return _qz_ipMsg(1, 54, "0 (unset)");
    if (seconds == 2147483647L) return _qz_ipMsg(1, 55, "MAXIMUM TIME");
    time_t t = static_cast<time_t>(seconds);
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr || strftime(timeBuf, sizeof timeBuf, "%c", &tmv) == 0)
        return "<conversion error>";
    return timeBuf;
}

const char* formatDuration(long seconds) {
    if (seconds == 0) return _qz_ipMsg(1, 56, "0 seconds (unset)");
    struct Unit {
        long size;
        int one, many;
        const char *oneText, *manyText;
    };
    static const Unit units[] = {
        {86400, 57, 58, "1 day", "%d days"},
        {3600, 59, 60, "1 hour", "%d hours"},
        {60, 61, 62, "1 minute", "%d minutes"},
        {1, 63, 64, "1 second", "%d seconds"},
    };
    durationBuf[0] = '\0';
    long left = seconds;
    for (const Unit& u : units) {
        // Takes the units from large to small: 3725 gives 1 hour and leaves 125, then 2 minutes
        // and leaves 5, then 5 seconds.
        long n = left / u.size;
        left -= n * u.size;
        if (n == 0) continue;
        if (n == 1) {
            append(durationBuf, sizeof durationBuf, _qz_ipMsg(1, u.one, u.oneText));
        } else {
            // The catalogue's plural text carries exactly one %d; anything else
            // in it would read arguments that are not there.
            const char* fmt = _qz_ipMsg(1, u.many, u.manyText);
            const char* conv = strchr(fmt, '%');
            bool safe = conv != nullptr && conv[1] == 'd' && strchr(conv + 2, '%') == nullptr;
            char part[64];
            snprintf(part, sizeof part, safe ? fmt : u.manyText, static_cast<int>(n));
            append(durationBuf, sizeof durationBuf, part);
        }
        // The comma depends on what is left, not on the next unit: 86460 skips the hours and still
        // reads 1 day, 1 minute.
        if (left != 0) append(durationBuf, sizeof durationBuf, ", ");
    }
    return durationBuf;
}

const char* formatUnsigned(unsigned number) {
    snprintf(numberBuf, sizeof numberBuf, "%u", number);
    return numberBuf;
}

// Takes a leading decimal number and ignores what follows: 12abc gives 12. A failure cannot be
// told from a real 0.
unsigned scanUnsigned(const char* text) {
    unsigned value = 0;
    if (text == nullptr || sscanf(text, "%u", &value) != 1) return 0;
    return value;
}

// Stricter than scanUnsigned: the whole text must be a number, so 12abc gives 0. Base 0 also reads
// 0x10 as 16 and 010 as 8.
unsigned parseUnsigned(const char* text) {
    if (text == nullptr) return 0;
    char* end = nullptr;
    unsigned long value = strtoul(text, &end, 0);
    if (end == text || *end != '\0') return 0;
    return static_cast<unsigned>(value);
}

const char* formatInt(int number) {
    snprintf(numberBuf, sizeof numberBuf, "%d", number);
    return numberBuf;
}

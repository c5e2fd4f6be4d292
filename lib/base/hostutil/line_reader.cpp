// Configuration line reader: comments, blank lines, continuation lines.
#include "qzlinereader.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace {

char g_lineBuffer[QZ_LINE_BUFSIZE];
LineReaderWarnings g_warnings{0, 0};

struct Physical {
    enum Kind { Line, Eof, Error } kind = Eof;
    size_t len = 0;          // bytes stored before the comment (or the limit)
    bool comment = false;    // a '#' starts a comment on this line
    bool tooLong = false;    // the text before the comment did not fit
    bool backslash = false;  // the last character (no comment) is a backslash
};

// Whether the byte c and the next byte of fp form one double-byte character of
// the current locale. When they do, the second byte is consumed and returned
// through *second.
bool readDoubleByte(FILE* fp, int c, int* second) {
    // No locale in use encodes a double-byte character with an ASCII first byte.
    if (c < 0x80 || MB_CUR_MAX <= 1) return false;
    int c2 = std::getc(fp);
    if (c2 == EOF) return false;
    if (c2 != '\n') {
        char pair[2] = {static_cast<char>(c), static_cast<char>(c2)};
        std::mbstate_t state{};
        if (std::mbrlen(pair, 2, &state) == 2) {
            *second = c2;
            return true;
        }
    }
    std::ungetc(c2, fp);
    return false;
}

// Reads one physical line. Its text before a comment goes to dst (cap bytes,
// NUL included) when dst is not null; the rest of the line is only scanned, so
// that the decisions about comments and continuation see the whole line even
// when it does not fit. Characters are looked at whole, so neither byte of a
// double-byte character is taken for '#' or a backslash.
Physical readPhysical(FILE* fp, char* dst, size_t cap) {
    Physical r;
    bool any = false;
    bool lastIsBackslash = false;
    for (;;) {
        int c = std::getc(fp);
        if (c == EOF) {
            if (std::ferror(fp)) {
                r.kind = Physical::Error;
                return r;
            }
            if (!any) return r;  // Eof
            break;
        }
        any = true;
        if (c == '\n') break;
        int c2 = 0;
        bool wide = readDoubleByte(fp, c, &c2);
        if (r.comment) continue;
        if (!wide && c == '#') {
            r.comment = true;
            continue;
        }
        lastIsBackslash = !wide && c == '\\';
        size_t need = wide ? 2 : 1;
        if (dst && !r.tooLong) {
            if (r.len + need < cap) {
                dst[r.len++] = static_cast<char>(c);
                if (wide) dst[r.len++] = static_cast<char>(c2);
            } else {
                r.tooLong = true;
            }
        }
    }
    if (dst && cap > 0) dst[r.len] = '\0';
    r.backslash = lastIsBackslash && !r.comment;
    r.kind = Physical::Line;
    return r;
}

void countLine(int* linecnt) {
    if (linecnt && *linecnt < INT_MAX) ++*linecnt;
}

// Consumes the rest of a logical line whose physical line p did not fit, and
// records it. False on a read error.
bool skipLongLine(FILE* fp, Physical p, int* linecnt) {
    while (!p.comment && p.backslash) {
        p = readPhysical(fp, nullptr, 0);
        if (p.kind == Physical::Error) return false;
        if (p.kind == Physical::Eof) break;
        countLine(linecnt);
    }
    if (g_warnings.longLines < ULONG_MAX) ++g_warnings.longLines;
    g_warnings.lastLongLine = linecnt ? *linecnt : 0;
    return true;
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

char* getLine(FILE* fp, char* buf, int* linecnt) {
    if (!fp) return nullptr;
    if (!buf) buf = g_lineBuffer;

    for (;;) {
        Physical p = readPhysical(fp, buf, QZ_LINE_BUFSIZE);
        if (p.kind != Physical::Line) return nullptr;
        countLine(linecnt);
        if (p.tooLong) {
            if (!skipLongLine(fp, p, linecnt)) return nullptr;
            continue;
        }

        char* start = buf;
        while (isBlank(*start)) ++start;
        if (*start == '\0') continue;  // blank line or comment line

        size_t end = p.len;
        bool skipped = false;
        bool keepAsIs = false;
        while (p.backslash) {
            // The next physical line continues at the backslash's place.
            size_t pos = end - 1;
            Physical q = readPhysical(fp, buf + pos, QZ_LINE_BUFSIZE - pos);
            if (q.kind == Physical::Error) return nullptr;
            if (q.kind == Physical::Eof) {
                buf[pos] = '\0';
                if (*start == '\0') return nullptr;
                return start;
            }
            countLine(linecnt);
            if (q.tooLong) {
                if (!skipLongLine(fp, q, linecnt)) return nullptr;
                skipped = true;
                break;
            }
            end = pos + q.len;
            if (q.comment) {
                // Ends at the comment; white space before the '#' stays.
                keepAsIs = true;
                break;
            }
            p = q;
        }
        if (skipped) continue;
        buf[end] = '\0';
        if (!keepAsIs) {
            while (end > 0 && &buf[end] > start && isBlank(buf[end - 1])) buf[--end] = '\0';
        }
        if (*start == '\0') continue;
        return start;
    }
}

LineReaderWarnings getLineWarnings() { return g_warnings; }

void getLineResetWarnings() { g_warnings = LineReaderWarnings{0, 0}; }

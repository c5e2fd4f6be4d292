// The engine's message texts, the trace front end, nonces and hexadecimal
// key input.
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

namespace {

// Turns message numbers into texts or printed lines, formats trace records, obtains nonces and
// reads hexadecimal bytes from standard input. Messages go through lookup, which has DosGetMessage
// fill fetchBuffer; text then copies the result to strbuffer for the caller, while print writes it
// to standard output, folding it with gxqmsgwrap when asked. These buffers and the insertion table
// are static and have no lock, so a later call overwrites an earlier result. Traces take a
// separate path: TraceUtil expands the format with formatShortened and hands gxqtrerr one finished
// string.
enum { kFetchSize = 255, kResultSize = 1024, kWrapWidth = 75, kShownArg = 40 };

char strbuffer[kResultSize];
char fetchBuffer[kFetchSize];
char wrapBuffer[kFetchSize];
// One slot for each placeholder %1 to %9 that DosInsertMessage replaces. The entries are borrowed
// pointers, needed only until lookup returns.
const char* insertions[9];
int insertionCount = 0;

// Numbers 1 to 199 are treated as system error numbers: the strerror text becomes %1 and the
// caller's parameters move up one place. For number 2 with one parameter, that parameter is
// therefore %2.
zelta_error_code lookup(uint32_t number, int count, const char* const* params, int* length) {
    const char* path = get_qxsmsg_file();
    insertionCount = 0;
    const bool system = number >= 1 && number <= 199;
    // The slot taken by strerror counts too: number 150 allows eight parameters, number 200 allows
    // nine. The test must precede the loop below, which has no bound of its own.
    if (count < 0 || count + (system ? 1 : 0) > 9) return GXQ_E_MSG_NUMBER;
    if (system) insertions[insertionCount++] = strerror(static_cast<int>(number));
    for (int i = 0; i < count; ++i) insertions[insertionCount++] = params[i] ? params[i] : "";
    return DosGetMessage(insertions, insertionCount, fetchBuffer, kFetchSize,
                         static_cast<int>(number), path, length);
}

// Returns null on any lookup error; otherwise the result points into strbuffer and lasts until the
// next successful call.
char* text(uint32_t number, int count, const char* const* params) {
    int length = 0;
    if (lookup(number, count, params, &length) != 0) return nullptr;
    snprintf(strbuffer, sizeof strbuffer, "%s", fetchBuffer);
    return strbuffer;
}

zelta_error_code print(uint32_t number, int count, const char* const* params, bool wrap) {
    int length = 0;
    zelta_error_code rc = lookup(number, count, params, &length);
    if (rc) return rc;
    // Exactly 75 characters still go out in one piece; folding starts at 76.
    if (wrap && length > kWrapWidth)
        gxqmsgwrap(length, fetchBuffer);
    else
        DosPutMessage(stdout, length, fetchBuffer);
    return 0;
}

// Formats one value with one directive. The value was already taken from the argument list, so it
// can be formatted a second time when the small buffer is too short.
template <class T>
void append(std::string& out, const std::string& directive, T value) {
    char small[128];
    int n = snprintf(small, sizeof small, directive.c_str(), value);
    if (n < 0) return;
    // snprintf returns the full length without the terminator, so 127 fits in small and 128 needs
    // the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    snprintf(&big[0], big.size(), directive.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

// Formats like vsnprintf, but shows every "%s" argument longer than 40
// characters cut to 40 and "...". The caller's texts are left as they are.
std::string formatShortened(const char* format, va_list ap) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            continue;
        }
        // The directive is rebuilt piece by piece so that each argument can be fetched with its
        // own type. The scanning loops test *p first because strchr also finds the terminating
        // null.
        std::string directive = "%";
        while (*p && strchr("-+ #0'", *p)) directive += *p++;
        if (*p == '*') {
            // A width given as an argument is written into the directive as digits, so append
            // passes only the value. A negative width such as -5 becomes "-5", which keeps its
            // meaning of left alignment.
            directive += std::to_string(va_arg(ap, int));
            ++p;
        } else {
            while (isdigit(static_cast<unsigned char>(*p))) directive += *p++;
        }
        if (*p == '.') {
            directive += *p++;
            if (*p == '*') {
                directive += std::to_string(va_arg(ap, int));
                ++p;
            } else {
                while (isdigit(static_cast<unsigned char>(*p))) directive += *p++;
            }
        }
        std::string len;
        while (*p && strchr("hlLqjzt", *p)) len += *p++;
        const char conv = *p;
        // The format ended inside a directive: the fragment is copied as it stands, and the loop
        // must stop here because its ++p would step past the terminator.
        if (!conv) {
            out.append(start);
            break;
        }
        const std::string full = directive + len + conv;
        switch (conv) {
            case 'd':
            case 'i':
                if (len == "l") append(out, full, va_arg(ap, long));
                else if (len == "ll" || len == "q") append(out, full, va_arg(ap, long long));
                else if (len == "j") append(out, full, va_arg(ap, intmax_t));
                else if (len == "z") append(out, full, va_arg(ap, ssize_t));
                else if (len == "t") append(out, full, va_arg(ap, ptrdiff_t));
                else append(out, full, va_arg(ap, int));
                break;
            case 'o':
            case 'u':
            case 'x':
            case 'X':
                if (len == "l") append(out, full, va_arg(ap, unsigned long));
                else if (len == "ll" || len == "q") append(out, full, va_arg(ap, unsigned long long));
                else if (len == "j") append(out, full, va_arg(ap, uintmax_t));
                else if (len == "z") append(out, full, va_arg(ap, size_t));
                else if (len == "t") append(out, full, va_arg(ap, ptrdiff_t));
                else append(out, full, va_arg(ap, unsigned int));
                break;
            case 'c':
                if (len == "l") append(out, full, va_arg(ap, wint_t));
                else append(out, full, va_arg(ap, int));
                break;
            case 's':
                // Wide strings are passed on at full length.
                if (len == "l") {
                    append(out, full, va_arg(ap, const wchar_t*));
                } else {
                    const char* s = va_arg(ap, const char*);
                    // A text of 45 characters becomes 40 plus "...", 43 in all; width and
                    // precision in the directive then apply to that shortened copy.
                    if (s && strlen(s) > kShownArg) {
                        std::string shown(s, kShownArg);
                        shown += "...";
                        append(out, directive + "s", shown.c_str());
                    } else {
                        append(out, directive + "s", s ? s : "(null)");
                    }
                }
                break;
            case 'p': append(out, full, va_arg(ap, void*)); break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (len == "L") append(out, full, va_arg(ap, long double));
                else append(out, full, va_arg(ap, double));
                break;
            case 'n': (void)va_arg(ap, void*); break;  // never written through
            // An unknown conversion is echoed literally and takes no argument from the list.
            default: out.append(start, static_cast<size_t>(p - start + 1)); break;
        }
    }
    return out;
}

}  // namespace

char* gxqmsgstr(uint32_t number) { return text(number, 0, nullptr); }

char* gxqmsgst1(uint32_t number, const char* parameter) { return text(number, 1, &parameter); }

char* gxqmsgstn(uint32_t number, int count, const char* const* parameters) {
    return text(number, count, parameters);
}

// Empty because the texts live in a static buffer; passing one to free() would be an error.
void free_gxqmsgstr(char*) {}

zelta_error_code gxqmsgf(uint32_t number) { return print(number, 0, nullptr, true); }

zelta_error_code gxqmsgf1(uint32_t number, const char* parameter) {
    return print(number, 1, &parameter, true);
}

// Unlike gxqmsgf and gxqmsgf1, this prints the message unfolded, whatever its length.
zelta_error_code gxqmsgfn(uint32_t number, int count, const char* const* parameters) {
    return print(number, count, parameters, false);
}

// Prints the text in lines of at most 75 characters, breaking at the last blank in reach. With 100
// characters and a blank at offset 70, the first line has 70 characters, 71 are consumed and 29
// remain.
void gxqmsgwrap(int length, const char* text) {
    int left = length;
    const char* t = text;
    while (left > 0) {
        size_t n = strnlen(t, kWrapWidth);
        memcpy(wrapBuffer, t, n);
        wrapBuffer[n] = '\0';
        if (left < kWrapWidth + 1) {
            DosPutMessage(stdout, static_cast<int>(n), wrapBuffer);
            return;
        }
        char* blank = strrchr(wrapBuffer, ' ');
        int consumed;
        if (blank) {
            *blank = '\0';
            consumed = static_cast<int>(blank - wrapBuffer) + 1;
        } else {
            // Without a blank the line is cut hard at 75 characters.
            consumed = static_cast<int>(n);
        }
        DosPutMessage(stdout, static_cast<int>(strlen(wrapBuffer)), wrapBuffer);
        // Nothing was consumed, so the text ended before length did; without this return the loop
        // would never finish.
        if (consumed == 0) return;
        t += consumed;
        left -= consumed;
    }
}

void trunc_chars(char* text) {
    if (!text || strlen(text) <= kShownArg) return;
    memcpy(text + kShownArg, "...", 4);
}

// Only kinds 1 and 5 are reported; others return before any formatting is done. The result is 0 in
// every case.
int TraceUtil(int kind, int line, const char* module, int syserr, int code, const char* format,
              ...) {
    if (kind != 5 && kind != 1) return 0;
    if (!format) {
        gxqtrerr(line, module, syserr, code, nullptr);
        return 0;
    }
    va_list ap;
    va_start(ap, format);
    std::string shown = formatShortened(format, ap);
    va_end(ap);
    // The finished text goes in as an argument, so a percent sign that came from a traced value is
    // not read as a directive.
    gxqtrerr(line, module, syserr, code, "%s", shown.c_str());
    return 0;
}

// On success the caller owns the 8-byte block in nonce->data. On any error the block is freed and
// nonce stays unchanged.
zelta_error_code get_nonce(zelta_data* nonce, const zelta_keyblock* seed) {
    unsigned char* bytes = static_cast<unsigned char*>(malloc(8));
    if (!bytes) {
        TraceUtil(5, __LINE__, "gxqmsg", 0, GXQ_E_NOMEM,
                  "malloc failed in get_nonce function.  size = %d\n", 8);
        return GXQ_E_NOMEM;
    }
    zelta_error_code rc = init_random_number_generators(seed);
    if (rc) {
        free(bytes);
        TraceUtil(5, __LINE__, "gxqmsg", 0, rc, "init_random_number_generators failed in get_nonce.\n");
        return rc;
    }
    rc = gennonce(bytes);
    if (rc) {
        free(bytes);
        return rc;
    }
    nonce->length = 8;
    nonce->data = reinterpret_cast<char*>(bytes);
    return 0;
}

// Discards the rest of the input line, including its newline, so the next read starts on a fresh
// line.
void gxqcleanline(void) {
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
    }
}

// Reads exactly 2 * count hexadecimal digits from one line; with count 2, "0a ff" yields the bytes
// 0x0a and 0xff. The caller frees *bytes, which stays null on error or when count is not positive.
zelta_error_code gethex(unsigned char** bytes, int count) {
    *bytes = nullptr;
    if (count <= 0) return 0;
    // 127 bytes need 254 digits, the most that fit in the 255-character array.
    if (count > 127) return GXQ_E_HEX_LINE;
    char digits[kFetchSize];
    const int wanted = 2 * count;
    zelta_error_code rc = 0;
    for (int i = 0; i < wanted && rc == 0; ++i) {
        int c;
        // Blanks and tabs before a digit are skipped without using up a position in digits.
        do c = getchar();
        while (c == ' ' || c == '\t');
        // The line was too short. Its newline is already consumed, so gxqcleanline must not run
        // here: it would swallow the following line.
        if (c == '\n') {
            rc = GXQ_E_HEX_LINE;
        } else if (c == EOF || !isxdigit(c)) {
            if (c != EOF) gxqcleanline();
            rc = GXQ_E_HEX_CHAR;
        } else {
            digits[i] = static_cast<char>(c);
        }
    }
    if (rc == 0) {
        // The line must end directly after the last digit; even a trailing blank is refused.
        int c = getchar();
        if (c != '\n' && c != EOF) {
            gxqcleanline();
            rc = GXQ_E_HEX_LINE;
        }
    }
    if (rc == 0) {
        *bytes = static_cast<unsigned char*>(malloc(static_cast<size_t>(count)));
        if (!*bytes) {
            TraceUtil(5, __LINE__, "gxqmsg", 0, GXQ_E_NOMEM, "malloc failed in gethex fctn.  size = %d\n",
                      count);
            rc = GXQ_E_NOMEM;
        } else {
            for (int i = 0; i < count; ++i) {
                unsigned int v = 0;
                char pair[3] = {digits[2 * i], digits[2 * i + 1], '\0'};
                sscanf(pair, "%02X", &v);
                (*bytes)[i] = static_cast<unsigned char>(v);
            }
        }
    }
    // All paths that filled digits come through here, so the typed digits are wiped after failures
    // as well.
    explicit_bzero(digits, sizeof digits);
    return rc;
}

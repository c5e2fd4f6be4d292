// The printf family in which a null text prints as an empty one.
//
// A va_list cannot be patched in place, so the format is taken apart here: the
// arguments are fetched by the types that the conversions name (in positional
// order when the format numbers them with n$), a null text is replaced by "",
// and each conversion is printed on its own by the C library.
#include "qzutil.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

const char empty_text[] = "";
const wchar_t empty_wide_text[] = L"";

// Highest argument position a format may name (the C library's own limit).
constexpr int kMaxArguments = 4096;

enum class Kind : unsigned char {
    None, Int, Long, LongLong, IntMax, Size, PtrDiff, Double, LongDouble,
    Pointer, Text, WideText, WideChar, Count
};

enum class Length : unsigned char { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff };

struct Argument {
    Kind kind;
    union {
        long long i;
        intmax_t im;
        double d;
        long double ld;
        void* p;
    };
};

// One conversion of the format, with its text rewritten for a single call:
// without n$ positions, a '*' for every width or precision taken as argument.
struct Conversion {
    const char* start = nullptr;  // its '%' in the format
    const char* end = nullptr;    // one past its conversion character
    size_t directive = 0;              // offset of the rewritten text in the directive area
    int value = -1;               // argument index of the value, -1 for none
    int width = -1;               // argument index of a '*' width
    int precision = -1;           // argument index of a '*' precision
    Length length = Length::None;
    char conversion = 0;          // 0 when the conversion is not one printf knows
};

// Output gathered in a malloc'd buffer: the wrappers must not depend on an
// operator new that may return null.
class Output {
public:
    ~Output() { std::free(data_); }
    bool failed() const { return failed_; }
    size_t size() const { return size_; }
    const char* data() const { return data_ ? data_ : empty_text; }

    void append(const char* s, size_t n) {
        if (!reserve(n)) return;
        std::memcpy(data_ + size_, s, n);
        size_ += n;
        data_[size_] = '\0';
    }

    template <class... Values>
    void appendFormatted(const char* directive, Values... values) {
        if (failed_) return;
        char small[128];
        int n = std::snprintf(small, sizeof small, directive, values...);
        if (n < 0) {
            failed_ = true;
            return;
        }
        if (static_cast<size_t>(n) < sizeof small) {
            append(small, static_cast<size_t>(n));
            return;
        }
        if (!reserve(static_cast<size_t>(n))) return;
        std::snprintf(data_ + size_, static_cast<size_t>(n) + 1, directive, values...);
        size_ += static_cast<size_t>(n);
    }

private:
    bool reserve(size_t more) {
        if (failed_) return false;
        if (more > static_cast<size_t>(INT_MAX) - size_) {
            errno = EOVERFLOW;
            failed_ = true;
            return false;
        }
        size_t need = size_ + more + 1;
        if (need <= capacity_) return true;
        size_t cap = capacity_ ? capacity_ : 256;
        while (cap < need) cap *= 2;
        char* grown = static_cast<char*>(std::realloc(data_, cap));
        if (!grown) {
            failed_ = true;
            return false;
        }
        data_ = grown;
        capacity_ = cap;
        return true;
    }

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool failed_ = false;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "n$" at p; returns n (1 or more) and moves p past it, or 0 and leaves p.
int readPosition(const char*& p) {
    if (*p < '1' || *p > '9') return 0;
    const char* q = p;
    long n = 0;
    while (isDigit(*q)) {
        if (n <= kMaxArguments) n = n * 10 + (*q - '0');
        ++q;
    }
    if (*q != '$') return 0;
    p = q + 1;
    return n > kMaxArguments ? kMaxArguments + 1 : static_cast<int>(n);
}

Kind kindOf(char conversion, Length length) {
    switch (conversion) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        switch (length) {
        case Length::Long: return Kind::Long;
        case Length::LongLong: case Length::LongDouble: return Kind::LongLong;
        case Length::IntMax: return Kind::IntMax;
        case Length::Size: return Kind::Size;
        case Length::PtrDiff: return Kind::PtrDiff;
        default: return Kind::Int;
        }
    case 'c': return length == Length::Long ? Kind::WideChar : Kind::Int;
    case 'C': return Kind::WideChar;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        return length == Length::LongDouble ? Kind::LongDouble : Kind::Double;
    case 's': return length == Length::Long ? Kind::WideText : Kind::Text;
    case 'S': return Kind::WideText;
    case 'p': return Kind::Pointer;
    case 'n': return Kind::Count;
    default: return Kind::None;  // %% and %m take nothing
    }
}

// The parsed format: its conversions, their rewritten texts and the kind of
// every argument position.
class Format {
public:
    ~Format() {
        std::free(conversions_);
        std::free(directives_);
        std::free(kinds_);
    }

    // false when memory is short or the format names an impossible position.
    bool parse(const char* format) {
        size_t percents = 0;
        size_t length = 0;
        for (const char* p = format; *p; ++p, ++length)
            if (*p == '%') ++percents;
        conversions_ = static_cast<Conversion*>(std::calloc(percents + 1, sizeof(Conversion)));
        directives_ = static_cast<char*>(std::malloc(length + percents + 1));
        kinds_ = static_cast<Kind*>(std::calloc(kMaxArguments + 1, sizeof(Kind)));
        if (!conversions_ || !directives_ || !kinds_) return false;

        size_t directiveUsed = 0;
        int next = 0;  // next argument index of a format without positions
        for (const char* p = format; *p;) {
            if (*p != '%') {
                ++p;
                continue;
            }
            Conversion& c = *new (&conversions_[count_++]) Conversion();
            c.start = p++;
            c.directive = directiveUsed;
            char* out = directives_ + directiveUsed;
            *out++ = '%';

            int position = readPosition(p);
            while (*p && std::strchr(" #+-0'I", *p)) *out++ = *p++;
            if (*p == '*') {
                ++p;
                int at = readPosition(p);
                if (!take(at, next, Kind::Int, c.width)) return false;
                *out++ = '*';
            } else {
                while (isDigit(*p)) *out++ = *p++;
            }
            if (*p == '.') {
                *out++ = *p++;
                if (*p == '*') {
                    ++p;
                    int at = readPosition(p);
                    if (!take(at, next, Kind::Int, c.precision)) return false;
                    *out++ = '*';
                } else {
                    while (isDigit(*p)) *out++ = *p++;
                }
            }
            const char* lengthStart = p;
            c.length = readLength(p);
            while (lengthStart < p) *out++ = *lengthStart++;

            if (*p == '\0') {
                // A format ending inside a conversion: printed as written.
                c.end = p;
            } else {
                char conversion = *p++;
                c.end = p;
                if (std::strchr("diouxXcCeEfFgGaAsSpnm%", conversion)) {
                    c.conversion = conversion;
                    *out++ = conversion;
                    Kind kind = kindOf(conversion, c.length);
                    if (kind != Kind::None && !take(position, next, kind, c.value)) return false;
                }
            }
            *out++ = '\0';
            directiveUsed = static_cast<size_t>(out - directives_);
        }
        return true;
    }

    // Fetches every argument in position order, by the kind its conversion names.
    void fetch(va_list ap, Argument* args) const {
        for (int i = 0; i < highest_; ++i) {
            Argument& a = args[i];
            a.kind = kinds_[i];
            switch (a.kind) {
            case Kind::Int: case Kind::WideChar: a.i = va_arg(ap, int); break;
            case Kind::Long: a.i = va_arg(ap, long); break;
            case Kind::LongLong: a.i = va_arg(ap, long long); break;
            case Kind::IntMax: a.im = va_arg(ap, intmax_t); break;
            case Kind::Size: a.i = static_cast<long long>(va_arg(ap, size_t)); break;
            case Kind::PtrDiff: a.i = va_arg(ap, ptrdiff_t); break;
            case Kind::Double: a.d = va_arg(ap, double); break;
            case Kind::LongDouble: a.ld = va_arg(ap, long double); break;
            case Kind::Pointer: case Kind::Text: case Kind::WideText: case Kind::Count:
                a.p = va_arg(ap, void*);
                break;
            case Kind::None:
                // A position that no conversion names: taken as an int, the
                // C library's own guess.
                a.i = va_arg(ap, int);
                break;
            }
        }
    }

    int arguments() const { return highest_; }
    size_t count() const { return count_; }
    const Conversion& conversion(size_t i) const { return conversions_[i]; }
    const char* directive(const Conversion& c) const { return directives_ + c.directive; }

private:
    static Length readLength(const char*& p) {
        switch (*p) {
        case 'h':
            ++p;
            if (*p == 'h') {
                ++p;
                return Length::Char;
            }
            return Length::Short;
        case 'l':
            ++p;
            if (*p == 'l') {
                ++p;
                return Length::LongLong;
            }
            return Length::Long;
        case 'q': ++p; return Length::LongLong;
        case 'L': ++p; return Length::LongDouble;
        case 'j': ++p; return Length::IntMax;
        case 'z': case 'Z': ++p; return Length::Size;
        case 't': ++p; return Length::PtrDiff;
        default: return Length::None;
        }
    }

    // Assigns the argument at 1-based position (0: the next one in order) the
    // given kind and stores its 0-based index in slot.
    bool take(int position, int& next, Kind kind, int& slot) {
        int index = position > 0 ? position - 1 : next++;
        if (index >= kMaxArguments) {
            errno = EINVAL;
            return false;
        }
        if (kinds_[index] == Kind::None) kinds_[index] = kind;
        if (index + 1 > highest_) highest_ = index + 1;
        slot = index;
        return true;
    }

    Conversion* conversions_ = nullptr;
    char* directives_ = nullptr;
    Kind* kinds_ = nullptr;
    size_t count_ = 0;
    int highest_ = 0;
};

template <class Value>
void printOne(Output& out, const char* directive, const Conversion& c, const Argument* args, Value v) {
    if (c.width >= 0 && c.precision >= 0)
        out.appendFormatted(directive, static_cast<int>(args[c.width].i),
                            static_cast<int>(args[c.precision].i), v);
    else if (c.width >= 0)
        out.appendFormatted(directive, static_cast<int>(args[c.width].i), v);
    else if (c.precision >= 0)
        out.appendFormatted(directive, static_cast<int>(args[c.precision].i), v);
    else
        out.appendFormatted(directive, v);
}

void storeCount(const Conversion& c, void* where, size_t written) {
    if (!where) return;
    long long n = static_cast<long long>(written);
    switch (c.length) {
    case Length::Char: *static_cast<signed char*>(where) = static_cast<signed char>(n); break;
    case Length::Short: *static_cast<short*>(where) = static_cast<short>(n); break;
    case Length::Long: *static_cast<long*>(where) = static_cast<long>(n); break;
    case Length::LongLong: case Length::LongDouble: *static_cast<long long*>(where) = n; break;
    case Length::IntMax: *static_cast<intmax_t*>(where) = n; break;
    case Length::Size: *static_cast<size_t*>(where) = written; break;
    case Length::PtrDiff: *static_cast<ptrdiff_t*>(where) = static_cast<ptrdiff_t>(n); break;
    case Length::None: *static_cast<int*>(where) = static_cast<int>(n); break;
    }
}

// Formats into out. false when the format is unusable or memory is short.
bool formatNullSafe(Output& out, const char* format, va_list ap) {
    int savedErrno = errno;  // for %m, which prints the caller's errno
    Format f;
    if (!f.parse(format)) return false;
    Argument* args = nullptr;
    if (f.arguments() > 0) {
        args = static_cast<Argument*>(std::calloc(static_cast<size_t>(f.arguments()), sizeof(Argument)));
        if (!args) return false;
        f.fetch(ap, args);
    }

    const char* literal = format;
    for (size_t i = 0; i < f.count() && !out.failed(); ++i) {
        const Conversion& c = f.conversion(i);
        out.append(literal, static_cast<size_t>(c.start - literal));
        literal = c.end;
        const char* directive = f.directive(c);
        const Argument* value = c.value >= 0 ? &args[c.value] : nullptr;
        switch (c.conversion) {
        case 0:  // not a conversion: printed as written
            out.append(c.start, static_cast<size_t>(c.end - c.start));
            break;
        case '%':
            out.append("%", 1);
            break;
        case 'm':
            errno = savedErrno;
            printOne(out, directive, c, args, 0);
            break;
        default:
            // A position named by two conversions of different kinds was
            // fetched by the first; the other prints nothing rather than
            // reading the value as what it is not.
            if (value->kind != kindOf(c.conversion, c.length)) break;
            switch (value->kind) {
            case Kind::Int: printOne(out, directive, c, args, static_cast<int>(value->i)); break;
            case Kind::WideChar: printOne(out, directive, c, args, static_cast<wint_t>(value->i)); break;
            case Kind::Long: printOne(out, directive, c, args, static_cast<long>(value->i)); break;
            case Kind::LongLong: printOne(out, directive, c, args, value->i); break;
            case Kind::IntMax: printOne(out, directive, c, args, value->im); break;
            case Kind::Size: printOne(out, directive, c, args, static_cast<size_t>(value->i)); break;
            case Kind::PtrDiff: printOne(out, directive, c, args, static_cast<ptrdiff_t>(value->i)); break;
            case Kind::Double: printOne(out, directive, c, args, value->d); break;
            case Kind::LongDouble: printOne(out, directive, c, args, value->ld); break;
            case Kind::Pointer: printOne(out, directive, c, args, value->p); break;
            case Kind::Text:
                printOne(out, directive, c, args,
                         value->p ? static_cast<const char*>(value->p) : empty_text);
                break;
            case Kind::WideText:
                printOne(out, directive, c, args,
                         value->p ? static_cast<const wchar_t*>(value->p) : empty_wide_text);
                break;
            case Kind::Count: storeCount(c, value->p, out.size()); break;
            case Kind::None: break;
            }
        }
    }
    out.append(literal, std::strlen(literal));
    std::free(args);
    return !out.failed();
}

int writeOut(FILE* file, const Output& out) {
    if (out.size() > 0 && std::fwrite(out.data(), 1, out.size(), file) != out.size()) return -1;
    return static_cast<int>(out.size());
}

// The printing forms' common part: no file is EINVAL, no format prints nothing.
int printNullSafe(FILE* file, const char* format, va_list ap) {
    if (!file) {
        errno = EINVAL;
        return -1;
    }
    if (!format) return 0;
    Output out;
    return formatNullSafe(out, format, ap) ? writeOut(file, out) : -1;
}

}  // namespace

int printf_new(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = printNullSafe(stdout, format, ap);
    va_end(ap);
    return n;
}

int fprintf_new(FILE* file, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = printNullSafe(file, format, ap);
    va_end(ap);
    return n;
}

int sprintf_new(char* string, const char* format, ...) {
    if (!string) {
        errno = EINVAL;
        return -1;
    }
    string[0] = '\0';
    if (!format) return 0;
    Output out;
    va_list ap;
    va_start(ap, format);
    bool ok = formatNullSafe(out, format, ap);
    va_end(ap);
    if (!ok) return -1;
    std::memcpy(string, out.data(), out.size() + 1);
    return static_cast<int>(out.size());
}

int vfprintf_new(FILE* stream, const char* format, va_list ap) {
    if (!stream) {
        errno = EINVAL;
        return -1;
    }
    if (!format) return 0;
    if (!std::strchr(format, '%')) {
        size_t n = std::strlen(format);
        if (n > 0 && std::fwrite(format, 1, n, stream) != n) return -1;
        return static_cast<int>(n);
    }
    return std::vfprintf(stream, format, ap);
}

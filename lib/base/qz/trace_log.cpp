// The trace and log calls: packing a catalogue message into one record for the
// trace and log facility, and the other side, reading such a record back into
// a line.
//
// Arguments are packed by their real size on this machine: 64-bit integers
// (l, ll, j, z, t, q) and pointers keep all their bits, long doubles are read
// as what they are. The record is written field by field at explicit offsets,
// so its layout does not depend on how the compiler lays out a struct.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "ntl.h"
#include "qzbytes.h"
#include "qztl.h"

namespace {

constexpr int kRecSize = QZTL_RECORD_SIZE;
// The last entry whose table slot still ends inside the record buffer.
constexpr int kMaxEntry = (kRecSize - 8) / 8 - 1;

// ---- the format scanner, shared by the packer and the reader -----------------------

enum ArgKind : uint8_t { A_NONE, A_I32, A_I64, A_DBL, A_LDBL, A_PTR, A_STR, A_WSTR };

struct EntrySpec {
    uint8_t type;
    uint8_t kind;
    uint8_t cut;     // 16 or 8: an h or hh conversion keeps that many bits
    int precNum;     // a string's precision, -1 for none
    int precEntry;   // the entry of a string's * precision, 0 for none
};

struct Conv {
    enum What { Value, Percent, Errno, Unknown, Lone } what;
    char flags[8];
    int widthNum = -1, widthEntry = 0;
    int precNum = -1, precEntry = 0;
    char lenmod[3] = {0, 0, 0};
    char conv = 0;
    int entry = 0;
};

struct ScanResult {
    int maxindex = 9;
    EntrySpec ents[kMaxEntry + 1];
};

bool isLenChar(char c) { return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't'; }

// Type and argument kind of a conversion with its length modifier; false for
// a character that is no conversion.
bool classify(char conv, const char* lenmod, uint8_t* type, uint8_t* kind, uint8_t* cut) {
    bool longInt = lenmod[0] == 'l' || lenmod[0] == 'q' || lenmod[0] == 'j' || lenmod[0] == 'z' ||
                   lenmod[0] == 't' || (lenmod[0] == 'L');
    *cut = 0;
    switch (conv) {
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            *type = QZTL_DOUBLE;
            *kind = lenmod[0] == 'L' ? A_LDBL : A_DBL;
            return true;
        case 'p': case 'P':
            *type = QZTL_POINTER;
            *kind = A_PTR;
            return true;
        case 's': case 'S':
            *type = QZTL_STRING;
            *kind = (conv == 'S' || lenmod[0] == 'l') ? A_WSTR : A_STR;
            return true;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
            if (lenmod[0] == 'h') {
                *type = QZTL_SHORTCONV;
                *kind = A_I32;
                *cut = lenmod[1] == 'h' ? 8 : 16;
            } else if (longInt) {
                *type = QZTL_LONG;
                *kind = A_I64;
            } else {
                *type = QZTL_INTCONV;
                *kind = A_I32;
            }
            return true;
        case 'c':
            *type = QZTL_INT;
            *kind = A_I32;
            return true;
        case 'n':
            *type = QZTL_COUNT;
            *kind = A_PTR;
            return true;
        default:
            return false;
    }
}

int readNumber(const char*& p) {
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 100000) v = v * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int>(v);
}

// Walks fmt as printf does, giving every value an entry and a type. onConv is
// called with each conversion and the text before it. Returns false for a
// format that mixes positional and sequential arguments, gives one position
// two types, or names an entry beyond the record.
template <class Visit>
bool scanFormat(const char* fmt, ScanResult& r, Visit&& visit) {
    enum { Unknown, Sequential, Positional } mode = Unknown;
    r.maxindex = 9;
    memset(r.ents, 0, sizeof r.ents);
    int cur = 9;
    if (!fmt) fmt = "";
    const char* p = fmt;
    const char* textStart = p;
    auto setEntry = [&](int e, uint8_t type, uint8_t kind, uint8_t cut) {
        if (e > kMaxEntry) return false;
        EntrySpec& s = r.ents[e];
        if (s.type != QZTL_NONE && (s.type != type || s.kind != kind)) return false;
        s.type = type;
        s.kind = kind;
        s.cut = cut;
        s.precNum = -1;
        if (e > r.maxindex) r.maxindex = e;
        return true;
    };
    while (*p) {
        if (*p != '%') {
            ++p;
            continue;
        }
        const char* convStart = p;
        ++p;
        Conv c;
        c.what = Conv::Value;
        memset(c.flags, 0, sizeof c.flags);
        int valueArg = 0;
        int starsSeq = 0;      // sequential stars, taken ahead of the value
        int starEntries[2] = {0, 0};
        bool positionalStar = false;
        // n$ naming the value's argument
        {
            const char* q = p;
            if (*q >= '1' && *q <= '9') {
                int n = readNumber(q);
                if (*q == '$') {
                    valueArg = n;
                    p = q + 1;
                }
            }
        }
        size_t nf = 0;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0' || *p == '\'' || *p == 'I') {
            if (nf < sizeof c.flags - 1) c.flags[nf++] = *p;
            ++p;
        }
        auto star = [&](int* num, int* entry) -> bool {
            ++p;  // '*'
            const char* q = p;
            if (*q >= '1' && *q <= '9') {
                int m = readNumber(q);
                if (*q == '$') {
                    p = q + 1;
                    positionalStar = true;
                    *entry = m + 9;
                    return true;
                }
            }
            *num = -1;
            if (starsSeq >= 2) return false;
            starEntries[starsSeq++] = -1;  // filled once the mode is known
            *entry = -(starsSeq);          // placeholder: -1 width slot, -2 precision slot
            return true;
        };
        if (*p == '*') {
            if (!star(&c.widthNum, &c.widthEntry)) return false;
        } else if (*p >= '0' && *p <= '9') {
            c.widthNum = readNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                if (!star(&c.precNum, &c.precEntry)) return false;
            } else {
                c.precNum = readNumber(p);
            }
        }
        size_t nl = 0;
        while (isLenChar(*p) && nl < 2) c.lenmod[nl++] = *p++;
        c.conv = *p;
        visit(textStart, convStart, nullptr);  // the plain text before the conversion
        if (c.conv == '\0') {
            // A lone % at the end takes nothing but an entry of its own.
            c.what = Conv::Lone;
            if (mode != Positional) {
                if (++cur > kMaxEntry) return false;
                if (cur > r.maxindex) r.maxindex = cur;
            }
            visit(nullptr, nullptr, &c);
            textStart = p;
            break;
        }
        if (c.conv == '%' || c.conv == 'm') {
            c.what = c.conv == '%' ? Conv::Percent : Conv::Errno;
            ++p;
            visit(nullptr, nullptr, &c);
            textStart = p;
            continue;
        }
        uint8_t type = 0, kind = 0, cut = 0;
        if (!classify(c.conv, c.lenmod, &type, &kind, &cut)) {
            // Not a conversion: an entry without value, and the scan goes on
            // from this character as plain text.
            c.what = Conv::Unknown;
            if (mode != Positional) {
                if (++cur > kMaxEntry) return false;
                if (cur > r.maxindex) r.maxindex = cur;
            }
            visit(nullptr, nullptr, &c);
            textStart = p;
            continue;
        }
        ++p;
        bool positional = valueArg > 0;
        if (mode == Unknown) mode = positional ? Positional : Sequential;
        if (mode == Positional) {
            if (!positional || starsSeq > 0) return false;
            if (c.widthEntry > 0 && !setEntry(c.widthEntry, QZTL_INT, A_I32, 0)) return false;
            if (c.precEntry > 0 && !setEntry(c.precEntry, QZTL_INT, A_I32, 0)) return false;
            c.entry = valueArg + 9;
        } else {
            if (positional || positionalStar) return false;
            if (c.widthEntry < 0) {
                c.widthEntry = ++cur;
                if (!setEntry(cur, QZTL_INT, A_I32, 0)) return false;
            }
            if (c.precEntry < 0) {
                c.precEntry = ++cur;
                if (!setEntry(cur, QZTL_INT, A_I32, 0)) return false;
            }
            c.entry = ++cur;
        }
        if (!setEntry(c.entry, type, kind, cut)) return false;
        if (type == QZTL_STRING) {
            r.ents[c.entry].precNum = c.precEntry ? -1 : c.precNum;
            r.ents[c.entry].precEntry = c.precEntry;
        }
        visit(nullptr, nullptr, &c);
        textStart = p;
    }
    visit(textStart, p, nullptr);
    return true;
}

// ---- writing the record --------------------------------------------------------------

struct Packer {
    char* buf;
    int pos;  // next free byte
    int maxindex;

    void setEntry(int e, int type, int length) {
        QZputHost32(buf + 8 + 8 * e, type);
        QZputHost32(buf + 8 + 8 * e + 4, length);
    }
    // The item packer: an int (type 5) or a text (type 8); false when it does
    // not fit whole.
    bool loadInt(int e, int32_t v) {
        if (pos + 8 > kRecSize) return false;
        QZputHost32(buf + pos, v);
        setEntry(e, QZTL_INT, 8);
        pos += 8;
        return true;
    }
    bool loadText(int e, const char* s, size_t n) {
        size_t len = (n + 1 + 7) & ~static_cast<size_t>(7);
        if (static_cast<size_t>(pos) + len > static_cast<size_t>(kRecSize)) return false;
        memcpy(buf + pos, s, n);  // the buffer was cleared: the padding is NUL
        setEntry(e, QZTL_STRING, static_cast<int>(len));
        pos += static_cast<int>(len);
        return true;
    }
    bool loadWord(int e, int type, int64_t v) {
        if (pos + 8 > kRecSize) return false;
        QZputHost64(buf + pos, v);
        setEntry(e, type, 8);
        pos += 8;
        return true;
    }
    bool loadDouble(int e, double d) {
        if (pos + 8 > kRecSize) return false;
        memcpy(buf + pos, &d, 8);
        setEntry(e, QZTL_DOUBLE, 8);
        pos += 8;
        return true;
    }
};

// Converts a wide text to the record's multibyte form; false when it does not
// fit.
bool loadWide(Packer& pk, int e, const wchar_t* ws, int prec) {
    char tmp[kRecSize];
    size_t n = 0;
    mbstate_t st;
    memset(&st, 0, sizeof st);
    for (; ws && *ws; ++ws) {
        char mb[MB_LEN_MAX];
        size_t k = wcrtomb(mb, *ws, &st);
        if (k == static_cast<size_t>(-1)) {
            mb[0] = '?';
            k = 1;
        }
        if (prec >= 0 && n + k > static_cast<size_t>(prec)) break;
        if (n + k >= sizeof tmp) return false;
        memcpy(tmp + n, mb, k);
        n += k;
    }
    return pk.loadText(e, tmp, n);
}

// The argument packer: one value per entry from 10 on, read by its real type.
bool interpretCatalog(Packer& pk, const ScanResult& r, va_list ap) {
    for (int e = QZTL_FIRST_ARG; e <= r.maxindex; ++e) {
        const EntrySpec& s = r.ents[e];
        switch (s.type) {
            case QZTL_NONE:
                pk.setEntry(e, QZTL_NONE, 0);
                break;
            case QZTL_INT:
                if (!pk.loadInt(e, va_arg(ap, int))) return false;
                break;
            case QZTL_INTCONV:
                if (!pk.loadWord(e, QZTL_INTCONV, static_cast<uint32_t>(va_arg(ap, int)))) return false;
                break;
            case QZTL_SHORTCONV: {
                int v = va_arg(ap, int);
                uint32_t kept = s.cut == 8 ? static_cast<uint32_t>(v) & 0xFFu : static_cast<uint32_t>(v) & 0xFFFFu;
                if (!pk.loadWord(e, QZTL_INTCONV, kept)) return false;
                break;
            }
            case QZTL_LONG:
                if (!pk.loadWord(e, QZTL_LONG, va_arg(ap, long long))) return false;
                break;
            case QZTL_DOUBLE: {
                double d = s.kind == A_LDBL ? static_cast<double>(va_arg(ap, long double)) : va_arg(ap, double);
                if (!pk.loadDouble(e, d)) return false;
                break;
            }
            case QZTL_POINTER:
                if (!pk.loadWord(e, QZTL_POINTER, static_cast<int64_t>(reinterpret_cast<intptr_t>(va_arg(ap, void*)))))
                    return false;
                break;
            case QZTL_COUNT:
                (void)va_arg(ap, void*);
                if (!pk.loadWord(e, QZTL_COUNT, 0)) return false;
                break;
            case QZTL_STRING: {
                // A precision bounds what is read, as printf would: the text
                // need not end within it.
                int prec = s.precNum;
                if (s.precEntry > 0 && s.precEntry < e) {
                    // The star's value is packed already: find its data by the
                    // lengths of the entries before it.
                    int off = 8 + 8 * (pk.maxindex + 1);
                    for (int k = 2; k < s.precEntry; ++k) off += QZgetHostInt32(pk.buf + 8 + 8 * k + 4);
                    prec = QZgetHostInt32(pk.buf + off);
                }
                if (s.kind == A_WSTR) {
                    if (!loadWide(pk, e, va_arg(ap, const wchar_t*), prec)) return false;
                } else {
                    const char* t = va_arg(ap, const char*);
                    size_t n = !t ? 0 : prec >= 0 ? strnlen(t, static_cast<size_t>(prec)) : strlen(t);
                    if (!pk.loadText(e, t ? t : "", n)) return false;
                }
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// ---- process state -------------------------------------------------------------------

int initdone = 0;
char tl_hostname[256];
char tl_software[256];

union aligned_buffer {
    double align;
    char chars[kRecSize];
};
// One record buffer per thread: a thread that traces never tramples on
// another's record.
thread_local aligned_buffer lbuf;
thread_local ScanResult g_scan;

int vdotl(int tl, int subsys_id, unsigned int kc, const char* msgcat, int setnum, int msgnum, const char* fmt,
          va_list ap) {
    int save_errno = errno;
    int16_t ss = static_cast<int16_t>(subsys_id & 0xFFFF);
    ntlwrt_flag_type flags{};
    flags.trace_log_bit = tl ? 1 : 0;
    ntlwrt_flag_type traceFlags{};

    bool wanted = ntl_check(ss, kc, flags) == 0;
    bool copyToTrace = tl && ntl_check(ss, logging_trace_bit, traceFlags) == 0;
    if (!wanted && !copyToTrace) {
        errno = save_errno;
        return -1;
    }
    if (!initdone) QZuTLInit(0, nullptr);
    // Asked only for a record that is written: a call that writes nothing
    // makes no system call of its own.
    ntlwrt_info_type info{};
    info.log_instance = 0;
    info.invoke_id = getpid();
    info.cid = -1;
    info.uid = static_cast<int>(getuid());
    info.pathid = -1;

    char* buf = lbuf.chars;
    memset(buf, 0, kRecSize);
    if (!scanFormat(fmt, g_scan, [](const char*, const char*, const Conv*) {})) return 0;
    const int maxindex = g_scan.maxindex;
    Packer pk{buf, 0, maxindex};
    // entry 0: maxindex; entry 1: the table; then the fixed items
    QZputHost32(buf, maxindex);
    pk.setEntry(0, QZTL_INT, 8);
    pk.setEntry(1, QZTL_NONE, 8 * (maxindex + 1));
    pk.pos = 8 + 8 * (maxindex + 1);
    if (pk.pos > kRecSize) return 0;
    const char* cat = msgcat ? msgcat : "";
    const char* text = fmt ? fmt : "";
    if (!pk.loadInt(2, ss) || !pk.loadText(3, tl_hostname, strlen(tl_hostname)) ||
        !pk.loadText(4, tl_software, strlen(tl_software)) || !pk.loadText(5, cat, strlen(cat)) ||
        !pk.loadInt(6, setnum) || !pk.loadInt(7, msgnum) || !pk.loadInt(8, save_errno) ||
        !pk.loadText(9, text, strlen(text)))
        return 0;
    if (!interpretCatalog(pk, g_scan, ap)) return 0;

    vector_buf_type bufs[2] = {{buf, pk.pos}, {nullptr, 0}};
    if (wanted && ntl_write(QZTL_QZEXTERNAL, -1, kc, &info, flags, bufs) != 0) return 0;
    if (copyToTrace && ntl_write(QZTL_QZEXTERNAL, -1, logging_trace_bit, &info, traceFlags, bufs) != 0) return 0;
    errno = save_errno;
    return 1;
}

// ---- reading a record back -----------------------------------------------------------

struct Parsed {
    const char* rec;
    size_t len;
    int maxindex;
    int offsets[kMaxEntry + 1];
};

bool parseRecord(const char* rec, size_t len, Parsed* p) {
    if (!rec || len < 16 || len > static_cast<size_t>(kRecSize)) return false;
    int maxindex = QZgetHostInt32(rec);
    if (maxindex < 9 || maxindex > kMaxEntry) return false;
    size_t tableEnd = 8 + 8 * static_cast<size_t>(maxindex + 1);
    if (tableEnd > len) return false;
    p->rec = rec;
    p->len = len;
    p->maxindex = maxindex;
    p->offsets[0] = 0;
    p->offsets[1] = 8;
    size_t off = tableEnd;
    for (int e = 2; e <= maxindex; ++e) {
        int type = QZgetHostInt32(rec + 8 + 8 * e);
        int length = QZgetHostInt32(rec + 8 + 8 * e + 4);
        if (length < 0 || length % 8 != 0 || off + static_cast<size_t>(length) > len) return false;
        switch (type) {
            case QZTL_NONE:
                if (length != 0) return false;
                break;
            case QZTL_STRING:
                if (length == 0 || rec[off + static_cast<size_t>(length) - 1] != '\0') return false;
                break;
            case QZTL_DOUBLE: case QZTL_LONG: case QZTL_INT: case QZTL_INTCONV: case QZTL_COUNT: case QZTL_POINTER:
                if (length != 8) return false;
                break;
            default:
                return false;
        }
        p->offsets[e] = static_cast<int>(off);
        off += static_cast<size_t>(length);
    }
    static const int fixedTypes[] = {0, 0, QZTL_INT, QZTL_STRING, QZTL_STRING, QZTL_STRING,
                                     QZTL_INT, QZTL_INT, QZTL_INT, QZTL_STRING};
    for (int e = 2; e <= 9; ++e)
        if (QZgetHostInt32(rec + 8 + 8 * e) != fixedTypes[e]) return false;
    return true;
}

int entryType(const Parsed& p, int e) { return QZgetHostInt32(p.rec + 8 + 8 * e); }
const char* entryData(const Parsed& p, int e) { return p.rec + p.offsets[e]; }

struct Out {
    char* out;
    size_t cap;
    size_t n = 0;
    // What the line still takes: nothing of a conversion beyond it is ever
    // seen, so none of it is worked out.
    size_t room() const { return cap == 0 ? 0 : cap - 1 - n; }
    void add(const char* s, size_t k) {
        if (cap == 0) return;
        if (k > room()) k = room();
        memcpy(out + n, s, k);
        n += k;
        out[n] = '\0';
    }
    // Formats straight into the line; the caller has bounded the
    // conversion's width and precision by room().
    __attribute__((format(printf, 2, 3))) void addf(const char* convFmt, ...) {
        const size_t left = room();
        if (left == 0) return;
        va_list ap;
        va_start(ap, convFmt);
        int k = vsnprintf(out + n, left + 1, convFmt, ap);
        va_end(ap);
        if (k < 0) {
            out[n] = '\0';
            return;
        }
        n += static_cast<size_t>(k) < left ? static_cast<size_t>(k) : left;
    }
};

bool isUnsignedConv(char c) { return c == 'o' || c == 'u' || c == 'x' || c == 'X'; }

int formatRecord(const char* rec, size_t len, const char* text, char* out, size_t outlen) {
    if (outlen == 0) return -1;
    out[0] = '\0';
    static thread_local Parsed p;
    if (!parseRecord(rec, len, &p)) return -1;
    if (!text) text = entryData(p, 9);
    int savedErrno = QZgetHostInt32(entryData(p, 8));
    Out o{out, outlen};
    bool ok = true;
    static thread_local ScanResult scan;
    auto intOf = [&](int e, int* v) {
        if (e <= 0 || e > p.maxindex || entryType(p, e) != QZTL_INT) return false;
        *v = QZgetHostInt32(entryData(p, e));
        return true;
    };
    auto visit = [&](const char* from, const char* to, const Conv* c) {
        if (!ok) return;
        if (!c) {
            if (from && to > from) o.add(from, static_cast<size_t>(to - from));
            return;
        }
        switch (c->what) {
            case Conv::Percent: o.add("%", 1); return;
            case Conv::Errno: { const char* s = strerror(savedErrno); o.add(s, strlen(s)); return; }
            case Conv::Lone: o.add("%", 1); return;
            case Conv::Unknown: o.add("%", 1); return;
            case Conv::Value: break;
        }
        if (c->entry > p.maxindex) { ok = false; return; }
        // The conversion rebuilt with the record's own values for * and a length
        // modifier that matches how the value is passed here.
        char convFmt[64];
        size_t k = 0;
        convFmt[k++] = '%';
        for (const char* f = c->flags; *f; ++f) convFmt[k++] = *f;
        int w = c->widthNum, pr = c->precNum;
        if (c->widthEntry && !intOf(c->widthEntry, &w)) { ok = false; return; }
        if (c->precEntry && !intOf(c->precEntry, &pr)) { ok = false; return; }
        // Widths and precisions are the record's, and printf works a whole
        // conversion out however little of it the line takes: each is cut to
        // the room left in the line first, so that no record costs more than
        // its line. A negative * width is a - flag, a negative * precision
        // none, as printf takes them.
        const long long room = static_cast<long long>(o.room());
        if (c->widthEntry || c->widthNum >= 0) {
            long long width = w;
            if (width < 0) {
                convFmt[k++] = '-';
                width = -width;
            }
            if (width > room) width = room;
            k += static_cast<size_t>(snprintf(convFmt + k, 24, "%lld", width));
        }
        if (pr >= 0 && (c->precEntry || c->precNum >= 0)) {
            const long long prec = pr > room ? room : pr;
            k += static_cast<size_t>(snprintf(convFmt + k, 24, ".%lld", prec));
        }
        int type = entryType(p, c->entry);
        const char* data = entryData(p, c->entry);
        char conv = c->conv;
        auto finish = [&](const char* lm, char cv) {
            for (const char* q = lm; *q; ++q) convFmt[k++] = *q;
            convFmt[k++] = cv;
            convFmt[k] = '\0';
        };
        switch (conv) {
            case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c': {
                if (type != QZTL_INTCONV && type != QZTL_LONG && type != QZTL_INT) { ok = false; return; }
                long long v = type == QZTL_LONG ? static_cast<long long>(QZgetHostInt64(data))
                              : isUnsignedConv(conv) ? static_cast<long long>(static_cast<uint32_t>(QZgetHostInt32(data)))
                                                     : static_cast<long long>(QZgetHostInt32(data));
                if (conv == 'c') {
                    finish("", 'c');
                    o.addf(convFmt, static_cast<int>(v));
                } else if (c->lenmod[0] == 'h') {
                    finish(c->lenmod[1] == 'h' ? "hh" : "h", conv);
                    o.addf(convFmt, static_cast<int>(v));
                } else {
                    finish("ll", conv);
                    o.addf(convFmt, v);
                }
                return;
            }
            case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
                if (type != QZTL_DOUBLE) { ok = false; return; }
                double d;
                memcpy(&d, data, 8);
                finish("", conv);
                o.addf(convFmt, d);
                return;
            }
            case 's': case 'S': {
                if (type != QZTL_STRING) { ok = false; return; }
                finish("", 's');
                o.addf(convFmt, data);
                return;
            }
            case 'p': case 'P': {
                if (type != QZTL_POINTER) { ok = false; return; }
                finish("", 'p');
                o.addf(convFmt, reinterpret_cast<void*>(static_cast<intptr_t>(QZgetHostInt64(data))));
                return;
            }
            case 'n':
                if (type != QZTL_COUNT) ok = false;
                return;
            default:
                ok = false;
                return;
        }
    };
    if (!scanFormat(text, scan, visit) || !ok) {
        out[0] = '\0';
        return -1;
    }
    return static_cast<int>(o.n);
}

}  // namespace

extern "C" {

int QZuTLInit(int /*argc*/, char** argv) {
    initdone = 1;
    // The program's name does not depend on the host's: a station whose name
    // does not resolve still says which program wrote each record.
    snprintf(tl_software, sizeof tl_software, "%s", argv && argv[0] ? argv[0] : "");
    char name[256];
    if (gethostname(name, sizeof name) != 0) return 0;
    name[sizeof name - 1] = '\0';
    snprintf(tl_hostname, sizeof tl_hostname, "%s", name);
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    struct addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 0;
    if (res->ai_canonname) snprintf(tl_hostname, sizeof tl_hostname, "%s", res->ai_canonname);
    freeaddrinfo(res);
    return 1;
}

int dotl(int tl, int subsys_id, unsigned int kc, const char* msgcat, int setnum, int msgnum, const char* fmt,
         va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int rc = vdotl(tl, subsys_id, kc, msgcat, setnum, msgnum, fmt, copy);
    va_end(copy);
    return rc;
}

int QZuLog(unsigned int class_, const char* msgcat, int setnum, int msgnum, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = dotl(1, QZTL_QZEXTERNAL, class_, msgcat, setnum, msgnum, fmt, ap);
    va_end(ap);
    return rc;
}

int QZuLogS(int subsys_id, unsigned int class_, const char* msgcat, int setnum, int msgnum, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = dotl(1, subsys_id, class_, msgcat, setnum, msgnum, fmt, ap);
    va_end(ap);
    return rc;
}

int QZuTrace(unsigned int kind, const char* msgcat, int setnum, int msgnum, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = dotl(0, QZTL_QZEXTERNAL, kind, msgcat, setnum, msgnum, fmt, ap);
    va_end(ap);
    return rc;
}

int QZuTraceS(int subsys_id, unsigned int kind, const char* msgcat, int setnum, int msgnum, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = dotl(0, subsys_id, kind, msgcat, setnum, msgnum, fmt, ap);
    va_end(ap);
    return rc;
}

int QZuTLParseRecord(const char* rec, size_t len, QZuTLRecordInfo* info) {
    static thread_local Parsed p;
    if (!parseRecord(rec, len, &p)) return -1;
    if (info) {
        info->maxindex = p.maxindex;
        info->subsys = QZgetHostInt32(entryData(p, 2));
        info->host = entryData(p, 3);
        info->program = entryData(p, 4);
        info->msgcat = entryData(p, 5);
        info->setnum = QZgetHostInt32(entryData(p, 6));
        info->msgnum = QZgetHostInt32(entryData(p, 7));
        info->saved_errno = QZgetHostInt32(entryData(p, 8));
        info->fmt = entryData(p, 9);
    }
    return 0;
}

int QZuTLEntry(const char* rec, size_t len, int index, int* type, const char** data, int* length) {
    static thread_local Parsed p;
    if (!parseRecord(rec, len, &p) || index < 0 || index > p.maxindex) return -1;
    if (type) *type = QZgetHostInt32(rec + 8 + 8 * index);
    if (length) *length = QZgetHostInt32(rec + 8 + 8 * index + 4);
    if (data) *data = index == 1 ? rec + 8 : rec + p.offsets[index];
    return 0;
}

int QZuTLFormat(const char* rec, size_t len, const char* text, char* out, size_t outlen) {
    return formatRecord(rec, len, text, out, outlen);
}

}  // extern "C"

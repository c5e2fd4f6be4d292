// Universal tags, times and reals of the value forms (valueforms.h).
#include "valueforms.h"

#include <algorithm>
#include <cstdint>

#include "ber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qzcmapi {

namespace {
// Indexed by QZcASN1UnivType form.
const int kUnivTags[16] = {1, 3, 7, 9, 10, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 29};
}  // namespace

// The form is the index into the table, so the table's order must follow the enum. Form 10 gives
// tag 23, and form 16 gives -1.
int univTag(int form) { return form >= 0 && form < 16 ? kUnivTags[form] : -1; }

// The reverse lookup scans the same table, so the two directions cannot disagree. Tag 23 gives
// form 10, while tag 12, which is not in the table, gives -1.
int univForm(uint32_t tag) {
    for (int f = 0; f < 16; f++)
        if (static_cast<uint32_t>(kUnivTags[f]) == tag) return f;
    return -1;
}

bool univIsString(int form) {
    return form == QZC_UNIV_OBJDESCRIPTOR || (form >= QZC_UNIV_NUMERIC && form <= QZC_UNIV_IA5) ||
           (form >= QZC_UNIV_GRAPHIC && form <= QZC_UNIV_CHARSTRING);
}

// Writes to out only on success; a refused time leaves the caller's string as it was.
bool timeText(const QZcGenTime& t, bool utcTime, std::string* out) {
    if (t.sec < 0 || t.sec > 59 || t.minute < 0 || t.minute > 59 || t.hour < 0 || t.hour > 23 || t.mday < 0 ||
        t.mday > 31 || t.mon < 0 || t.mon > 11 || t.year < 0 || t.year > 9999 || t.msec < 0 || t.msec > 999 ||
        t.ofs_hour < -12 || t.ofs_hour > 12 || t.ofs_min < -59 || t.ofs_min > 59)
        return false;
    // An offset is one signed amount: hours and minutes of opposite signs
    // are no offset at all.
    if ((t.ofs_hour < 0 && t.ofs_min > 0) || (t.ofs_hour > 0 && t.ofs_min < 0)) return false;
    // Two digits of year cover 1950 to 2049; a UTCTime has no fraction.
    if (utcTime && (t.year < 1950 || t.year > 2049 || t.msec != 0)) return false;
    char buf[40];
    // The record counts months from 0 and the text from 1. Year 2003, month 3, day 7 starts a
    // UTCTime with 030407 and a GeneralizedTime with 20030407.
    int n = utcTime ? std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d", t.year % 100, t.mon + 1, t.mday, t.hour,
                                    t.minute, t.sec)
                    : std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.year, t.mon + 1, t.mday, t.hour,
                                    t.minute, t.sec);
    std::string s(buf, static_cast<size_t>(n));
    if (!utcTime && t.msec) {
        // Padding to three digits keeps the place value: 5 ms is ".005", and 250 ms is ".250", cut
        // to ".25". The cutting stops at a digit, because msec is not 0 here.
        std::snprintf(buf, sizeof buf, ".%03d", t.msec);
        std::string frac = buf;
        while (frac.back() == '0') frac.pop_back();
        s += frac;
    }
    // A universal time keeps its offset; one without is Z. A local time is
    // written with its fields' offset, as it always has been.
    if (t.utc && t.ofs_hour == 0 && t.ofs_min == 0) {
        s += 'Z';
    } else {
        // One signed total carries the sign even when the hours are 0: 0 hours and -45 minutes
        // give "-0045". Hours -5 and minutes -30 give -330 and so "-0530". This depends on the
        // check above that the signs agree.
        int total = t.ofs_hour * 60 + t.ofs_min;
        int a = std::abs(total);
        std::snprintf(buf, sizeof buf, "%c%02d%02d", total < 0 ? '-' : '+', a / 60, a % 60);
        s += buf;
    }
    *out = s;
    return true;
}

namespace {
// Reads exactly k digits and accepts no sign or space. On failure out keeps its value, so
// parseTime can probe for an optional field and go on from the same position.
bool digits(const char* s, size_t at, size_t k, size_t n, int* out) {
    if (at + k > n) return false;
    int v = 0;
    for (size_t i = at; i < at + k; i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}
}  // namespace

// Walks the text with one position, at, that moves past each field once it is accepted. The result
// is built in a local record, so out is untouched when the text is refused.
bool parseTime(const char* s, size_t n, bool utcTime, QZcGenTime* out) {
    QZcGenTime t{};
    size_t at = 0;
    int year, mon, v;
    if (utcTime) {
        if (!digits(s, 0, 2, n, &year)) return false;
        // Two digits map onto 1950 to 2049: 49 becomes 2049 and 50 becomes 1950.
        year += year < 50 ? 2000 : 1900;
        at = 2;
    } else {
        if (!digits(s, 0, 4, n, &year)) return false;
        at = 4;
    }
    if (!digits(s, at, 2, n, &mon) || mon < 1 || mon > 12) return false;
    at += 2;
    if (!digits(s, at, 2, n, &v) || v > 31) return false;
    t.mday = static_cast<int16_t>(v);
    at += 2;
    if (!digits(s, at, 2, n, &v) || v > 23) return false;
    t.hour = static_cast<int16_t>(v);
    at += 2;
    // Minutes are required in a UTCTime, seconds in neither.
    if (digits(s, at, 2, n, &v)) {
        if (v > 59) return false;
        t.minute = static_cast<int16_t>(v);
        at += 2;
        if (digits(s, at, 2, n, &v)) {
            if (v > 59) return false;
            t.sec = static_cast<int16_t>(v);
            at += 2;
        }
    } else if (utcTime) {
        return false;
    }
    if (!utcTime && at < n && (s[at] == '.' || s[at] == ',')) {
        at++;
        int ms = 0, k = 0;
        while (at < n && s[at] >= '0' && s[at] <= '9') {
            // Digits after the third are consumed but dropped, so ".1259" reads as 125 ms. The
            // loop after it fills up short fractions: ".5" gives 5, then 50, then 500.
            if (k < 3) ms = ms * 10 + (s[at] - '0');
            k++;
            at++;
        }
        if (k == 0) return false;
        for (int i = k; i < 3; i++) ms *= 10;
        t.msec = static_cast<int16_t>(ms);
    }
    if (at < n && s[at] == 'Z') {
        t.utc = 1;
        at++;
    } else if (at < n && (s[at] == '+' || s[at] == '-')) {
        int sign = s[at] == '-' ? -1 : 1, hh, mm = 0;
        if (!digits(s, at + 1, 2, n, &hh) || hh > 12) return false;
        at += 3;
        // The minutes may be absent: "+05" leaves mm at 0.
        if (digits(s, at, 2, n, &mm)) at += 2;
        if (mm > 59) return false;
        // The sign goes on both fields, so "-0330" gives -3 and -30, the form timeText accepts.
        t.ofs_hour = static_cast<int16_t>(sign * hh);
        t.ofs_min = static_cast<int16_t>(sign * mm);
        // An offset names a universal time. "+0000" is how a local time has
        // always been written, so it still reads as one.
        t.utc = (hh || mm) ? 1 : 0;
    } else if (utcTime) {
        return false;
    }
    // Whatever is left over makes the text invalid: "+05300" is read as +0530 with a 0 remaining.
    if (at != n) return false;
    t.year = static_cast<int16_t>(year);
    t.mon = static_cast<int16_t>(mon - 1);
    *out = t;
    return true;
}

std::string realContent(double v) {
    std::string c;
    if (v == 0) return c;
    if (std::isnan(v)) return std::string(1, '\x42');
    if (std::isinf(v)) return std::string(1, v > 0 ? '\x40' : '\x41');
    int e;
    double m = std::frexp(std::fabs(v), &e);  // m in [0.5, 1)
    // A double has 53 significant bits, so scaling by 2 to the 53rd gives an exact integer and
    // loses nothing.
    uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 53));
    int exp = e - 53;
    // Moves factors of two into the exponent until the mantissa is odd. For 0.5 the mantissa
    // shrinks from 2^52 to 1 while the exponent rises from -53 to -1, which gives the contents 80
    // ff 01. Zero has returned already, so the loop ends.
    while (!(mant & 1)) {
        mant >>= 1;
        exp++;
    }
    uint8_t first = static_cast<uint8_t>(0x80 | (v < 0 ? 0x40 : 0));
    // The exponent in one or two octets (its range is -1074 to 971).
    bool two = exp < -128 || exp > 127;
    // The low two bits tell the length of the exponent: 0 for one octet, 1 for two.
    c.push_back(static_cast<char>(first | (two ? 1 : 0)));
    if (two) c.push_back(static_cast<char>((exp >> 8) & 0xFF));
    c.push_back(static_cast<char>(exp & 0xFF));
    std::string mo;
    while (mant) {
        mo.insert(mo.begin(), static_cast<char>(mant & 0xFF));
        mant >>= 8;
    }
    return c + mo;
}

bool parseReal(const uint8_t* c, size_t n, double* out) {
    if (n == 0) {
        *out = 0;
        return true;
    }
    uint8_t f = c[0];
    if (f & 0x80) {
        int base = (f >> 4) & 3;
        if (base == 3) return false;
        int scale = (f >> 2) & 3;
        // Values 0 to 2 mean one to three exponent octets; 3 means that the next octet holds the
        // count.
        size_t el = (f & 3) + 1, at = 1;
        if ((f & 3) == 3) {
            if (n < 2) return false;
            el = c[1];
            at = 2;
        }
        if (el == 0 || el > 4 || at + el >= n + 1) return false;
        int64_t exp;
        if (at + el > n || !readSigned(c + at, el, INT32_MIN, INT32_MAX, &exp)) return false;
        at += el;
        // One to eight mantissa octets are accepted, as many as fit in mant.
        if (n - at > 8 || at >= n) return false;
        uint64_t mant = 0;
        for (size_t i = at; i < n; i++) mant = mant << 8 | c[i];
        // The exponent counts digits of the base, and this is the number of bits in such a digit.
        // For a0 ff 01 the base is 16 and the exponent -1, so the value is 1 times 2^-4, or 1/16.
        int bits = base == 0 ? 1 : base == 1 ? 3 : 4;
        // The clamp keeps the exponent within an int. It changes no result, because a mantissa of
        // at most 64 bits has long become infinity or zero at 2^100000 and 2^-100000.
        double v = std::ldexp(static_cast<double>(mant), static_cast<int>(std::max<int64_t>(-100000, std::min<int64_t>(100000, exp * bits))) + scale);
        *out = (f & 0x40) ? -v : v;
        return true;
    }
    if ((f & 0xC0) == 0x40) {
        if (n != 1) return false;
        if (f == 0x40) *out = std::numeric_limits<double>::infinity();
        else if (f == 0x41) *out = -std::numeric_limits<double>::infinity();
        else if (f == 0x42) *out = std::numeric_limits<double>::quiet_NaN();
        else if (f == 0x43) *out = -0.0;
        else return false;
        return true;
    }
    // Decimal: NR1, NR2 or NR3 text.
    if ((f & 0x3F) < 1 || (f & 0x3F) > 3 || n > 64) return false;
    char buf[72];
    size_t k = 0;
    for (size_t i = 1; i < n; i++) {
        char ch = static_cast<char>(c[i]);
        if (ch == ',') ch = '.';
        // The list of characters keeps out words and hexadecimal forms that strtod would take,
        // such as "inf" or "0x1". strchr also finds the terminating zero, hence the separate test
        // for it.
        if (!(std::strchr("0123456789+-.eE ", ch)) || ch == 0) return false;
        buf[k++] = ch;
    }
    buf[k] = 0;
    char* end;
    double v = std::strtod(buf, &end);
    while (*end == ' ') end++;
    if (end == buf || *end) return false;
    *out = v;
    return true;
}

}  // namespace qzcmapi

/*
 * Turns date-time texts from one layout into another by reading them into a Fields record and
 * writing that out again. Both public functions go through parse19, which checks separators,
 * digits and calendar ranges, and then write, which relies on those checks and makes none itself.
 * They differ in the separators they take, the one they write and in what may follow the first 19
 * characters.
 */
#include "qdldate.h"


namespace qdl {

namespace {

struct Fields {
    int year, month, day, hour, minute, second;
};

bool digits(const char* p, int n, int& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool valid(const Fields& f) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1) return false;
    // February 2000 gives 28 + 1 = 29, while February 1900 stays at 28, as 1900 divides by 100 but
    // not by 400.
    int dim = days[f.month - 1] + (f.month == 2 && leap(f.year) ? 1 : 0);
    // No second 60: PostgreSQL would carry it into the next minute.
    return f.day <= dim && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

// The 19 characters "YYYY?MM?DD?HH:MM:SS" with the given separators allowed.
bool parse19(const char* p, const char* dateSeps, const char* middleSeps, Fields& f) {
    auto oneOf = [](char c, const char* set) {
        for (; *set; ++set)
            if (c == *set) return true;
        return false;
    };
    // The second date separator must equal the first: a date such as "2024-03.05" is refused even
    // where both signs are allowed.
    if (!oneOf(p[4], dateSeps) || p[7] != p[4] || !oneOf(p[10], middleSeps) || p[13] != ':' || p[16] != ':')
        return false;
    return digits(p, 4, f.year) && digits(p + 5, 2, f.month) && digits(p + 8, 2, f.day) &&
           digits(p + 11, 2, f.hour) && digits(p + 14, 2, f.minute) && digits(p + 17, 2, f.second) && valid(f);
}

// Fills from the right with leading zeros, so 5 at width 2 becomes "05", and moves p past the
// digits.
void put(char*& p, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = static_cast<char>('0' + value % 10);
    p += width;
}

// Exactly 19 characters and the terminator; the fields are in range.
void write(const Fields& f, char sep, char out[20]) {
    char* p = out;
    put(p, f.year, 4);
    *p++ = sep;
    put(p, f.month, 2);
    *p++ = sep;
    put(p, f.day, 2);
    *p++ = ' ';
    put(p, f.hour, 2);
    *p++ = ':';
    put(p, f.minute, 2);
    *p++ = ':';
    put(p, f.second, 2);
    *p = '\0';
}

}  // namespace

bool dateToIso(const char* text, std::string& iso) {
    if (!text) return false;
    // Counting stops at 20, enough to tell that a text is too long without reading on.
    size_t n = 0;
    while (n < 20 && text[n]) ++n;
    Fields f{};
    if (n != 19 || !parse19(text, ".-", " ", f)) return false;
    char buf[20];
    write(f, '-', buf);
    iso = buf;
    return true;
}

bool dateFromStored(const char* data, size_t length, char out[20]) {
    Fields f{};
    if (!data || length < 19 || !parse19(data, "-.", " T", f)) return false;
    if (length > 19) {
        // Only a fraction of a second may follow.
        if (data[19] != '.' || length == 20) return false;
        for (size_t i = 20; i < length; ++i)
            if (data[i] < '0' || data[i] > '9') return false;
    }
    write(f, '.', out);
    return true;
}

}  // namespace qdl

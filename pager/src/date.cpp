#include "pager_date.h"

#include <clocale>
#include <cstdio>

namespace {
const char* format(time_t t, const char* fmt, char* buf, size_t size) {
    setlocale(LC_TIME, "");
    tzset();
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr || strftime(buf, size, fmt, &tmv) == 0) buf[0] = 0;
    return buf;
}
}  // namespace

const char* pagerTimeStamp(time_t t) {
    static char buf[21];
    return format(t, "%m/%d/%y %H:%M:%S", buf, sizeof buf);
}

const char* pagerDate(time_t t) {
    static char buf[21];
    return format(t, "%m/%d/%Y", buf, sizeof buf);
}

const char* pagerDuration(long seconds) {
    static char buf[64];
    snprintf(buf, sizeof buf, "%.1ld Days %.2ld:%.2ld:%.2ld", seconds / 86400, seconds % 86400 / 3600,
             seconds % 3600 / 60, seconds % 60);
    return buf;
}

time_t parsePagerTime(const char* text) {
    if (text == nullptr) return -1;
    int mon, day, year, hour, min, sec;
    if (sscanf(text, " %d/%d/%d %d:%d:%d", &mon, &day, &year, &hour, &min, &sec) != 6) return -1;
    if (!((year >= 0 && year <= 99) || year >= 1902)) return -1;
    if (mon < 1 || mon > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 ||
        sec > 59)
        return -1;
    tzset();
    if (year < 100) {
        time_t now = time(nullptr);
        struct tm nowTm;
        localtime_r(&now, &nowTm);
        year += (nowTm.tm_year + 1900) / 100 * 100;
    }
    if (year < 1902) return -1;
    struct tm tmv{};
    tmv.tm_year = year - 1900;
    tmv.tm_mon = mon - 1;
    tmv.tm_mday = day;
    tmv.tm_hour = hour;
    tmv.tm_min = min;
    tmv.tm_sec = sec;
    // The zone decides whether daylight time applies at that moment.
    tmv.tm_isdst = -1;
    const time_t t = mktime(&tmv);
    if (t == static_cast<time_t>(-1)) return -1;
    return t;
}

// The date-time texts of the relational tables: local time as
// "YYYY.MM.DD hh:mm:ss".
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "sql_internal.h"

extern "C" void formatDBtime(char* buffer, TimeStamp stamp) {
    time_t t = stamp;
    struct tm tm;
    if (!localtime_r(&t, &tm)) {
        snprintf(buffer, QDL_DATE_SIZE, "%04d.%02d.%02d %.02d:%.02d:%.02d", 1970, 1, 1, 0, 0, 0);
        return;
    }
    // Formatted wide and cut to its 19 characters, which a year of four
    // digits always fills.
    char wide[96];
    snprintf(wide, sizeof wide, "%04d.%02d.%02d %.02d:%.02d:%.02d", (tm.tm_year + 1900) % 10000, tm.tm_mon + 1,
             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    memcpy(buffer, wide, 19);
    buffer[19] = '\0';
}

// A text not of that form, or naming no time a record can hold, gives 0
// (unset) and -1.
extern "C" int parseDBtime(const char* text, TimeStamp* stamp) {
    *stamp = 0;
    if (!text) return -1;
    int year, month, day, hour, minute, second;
    char extra;
    if (sscanf(text, "%4d.%2d.%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &extra) != 6)
        return -1;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return -1;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1) || t < INT32_MIN || t > INT32_MAX) return -1;
    *stamp = static_cast<TimeStamp>(t);
    return 0;
}

// The permitted login window of a user: whether a login is allowed now and
// when the window next closes. Times are local; a window whose end is not
// after its start runs across midnight into the next day.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "zrsec.h"

namespace {

const int kRefused = 71;

bool parseHHMM(const char* text, int& hour, int& minute) {
    if (!text) return false;
    // Exactly one or two digits, a colon, two digits; 00:00 to 24:00.
    const char* colon = strchr(text, ':');
    if (!colon || colon == text || colon - text > 2 || strlen(colon + 1) != 2) return false;
    for (const char* p = text; *p; ++p)
        if (p != colon && (*p < '0' || *p > '9')) return false;
    hour = atoi(text);
    minute = atoi(colon + 1);
    if (minute > 59 || hour > 24 || (hour == 24 && minute != 0)) return false;
    return true;
}

bool unrestricted(const char* start, const char* end) {
    return start && end && !strcmp(start, "00:00") && !strcmp(end, "24:00");
}

int secondsOfDay(const struct tm& t) { return t.tm_hour * 3600 + t.tm_min * 60; }

// The day of `day` (local) at hour:minute:00, dayOffset days later.
time_t atTime(const struct tm& day, int hour, int minute, int dayOffset) {
    struct tm t = day;
    t.tm_mday += dayOffset;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 0;
    t.tm_isdst = -1;
    return mktime(&t);
}

struct Window {
    int startHour, startMinute, endHour, endMinute;
    int start() const { return startHour * 3600 + startMinute * 60; }
    int end() const { return endHour * 3600 + endMinute * 60; }
    bool acrossMidnight() const { return end() <= start(); }
};

bool parseWindow(const char* start, const char* end, Window& w) {
    return parseHHMM(start, w.startHour, w.startMinute) && parseHHMM(end, w.endHour, w.endMinute);
}

}  // namespace

int zrs_weekdayBit(time_t t) {
    struct tm local;
    if (!localtime_r(&t, &local)) return 0;
    // Sunday is the highest bit; Monday the lowest used (2).
    return local.tm_wday == 0 ? 128 : 1 << local.tm_wday;
}

int zrs_vfyPermLoginTimeAt(const char* xStartTime, const char* xEndTime, int xDayOfWeek, time_t now) {
    if ((xDayOfWeek & zrs_weekdayBit(now)) == 0) return kRefused;
    if (unrestricted(xStartTime, xEndTime)) return 0;
    Window w;
    struct tm today;
    if (!parseWindow(xStartTime, xEndTime, w) || !localtime_r(&now, &today)) return kRefused;
    if (!w.acrossMidnight()) {
        const time_t start = atTime(today, w.startHour, w.startMinute, 0);
        const time_t end = atTime(today, w.endHour, w.endMinute, 0);
        return now < start || now > end ? kRefused : 0;
    }
    const int s = secondsOfDay(today);
    return s < w.start() && s > w.end() ? kRefused : 0;
}

int zrs_vfyPermLoginTime(const char* xStartTime, const char* xEndTime, int xDayOfWeek) {
    return zrs_vfyPermLoginTimeAt(xStartTime, xEndTime, xDayOfWeek, time(nullptr));
}

long zrs_compForceOffTimeAt(const char* xStartTime, const char* xEndTime, time_t now) {
    if (unrestricted(xStartTime, xEndTime)) return 0;
    Window w;
    struct tm today;
    if (!parseWindow(xStartTime, xEndTime, w) || !localtime_r(&now, &today)) return 0;
    const time_t end = atTime(today, w.endHour, w.endMinute, 0);
    if (now < end) return static_cast<long>(end);
    // Tomorrow at the end's hour and minute, counted in calendar days so that
    // a change of summer time in between does not shift it.
    return static_cast<long>(atTime(today, w.endHour, w.endMinute, 1));
}

long zrs_compForceOffTime(const char* xStartTime, const char* xEndTime) {
    return zrs_compForceOffTimeAt(xStartTime, xEndTime, time(nullptr));
}

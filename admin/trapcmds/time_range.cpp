/*
 * Turns a "days/time" text into a TimeRange and renders that as the leading fields of cron lines.
 * parseTimeRange splits at the first slash, parseDays and parseTimes fill a local TimeRange, and
 * the caller's object is assigned only when both succeed. For example "1-2/8:30-17:00" gives the
 * start head "30 08 * * 1,2" and the end head "00 17 * * 1,2".
 */
#include "time_range.h"

#include <cctype>
#include <cstdio>

namespace {

// One or two digits, the value in *v; advances p.
bool readNumber(const char*& p, int* v)
{
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    int n = 0, digits = 0;
    while (isdigit(static_cast<unsigned char>(*p)) && digits < 2) {
        n = n * 10 + (*p++ - '0');
        ++digits;
    }
    // A third digit refuses the number, so "008" fails instead of being read as "00" with "8" left
    // over.
    if (isdigit(static_cast<unsigned char>(*p)))
        return false;
    *v = n;
    return true;
}

bool readTime(const char*& p, int* hour, int* minute)
{
    if (!readNumber(p, hour) || *p++ != ':' || !readNumber(p, minute))
        return false;
    return *hour <= 23 && *minute <= 59;
}

bool parseDays(const std::string& part, TimeRange& r)
{
    if (part == "-") {
        r.everyDay = true;
        return true;
    }
    const char* p = part.c_str();
    while (*p) {
        if (!isdigit(static_cast<unsigned char>(*p)))
            return false;
        int first = *p++ - '0';
        if (first > 6)
            return false;
        int last = first;
        if (*p == '-') {
            ++p;
            if (!isdigit(static_cast<unsigned char>(*p)))
                return false;
            last = *p++ - '0';
            if (last > 6 || last < first)
                return false;
        }
        // A comma must be followed by another item: "1,3" passes, "1," is refused.
        if (*p == ',') {
            if (!*++p)
                return false;
        } else if (*p) {
            return false;
        }
        for (int d = first; d <= last; ++d)
            r.days[d] = true;
    }
    // Counting the flags, not the items, lets repeats such as "1,1-2" count as two days. An empty
    // part names none and is refused, while "0-6" becomes everyDay, just like "-".
    int named = 0;
    for (bool d : r.days)
        named += d;
    if (named == 0)
        return false;
    if (named == 7)
        r.everyDay = true;
    return true;
}

bool parseTimes(const std::string& part, TimeRange& r)
{
    if (part == "-") {
        r.wholeDay = true;
        r.startHour = 0;
        r.startMinute = 0;
        r.endHour = 23;
        r.endMinute = 59;
        r.timeValues = 2;
        return true;
    }
    const char* p = part.c_str();
    if (!readTime(p, &r.startHour, &r.startMinute))
        return false;
    // With a single time the end fields stay at -1, so endHead has a real time only when
    // timeValues is 2.
    if (*p == '\0') {
        r.timeValues = 1;
        return true;
    }
    // The two times are not compared, so "22:00-6:00" is accepted as it stands.
    if (*p++ != '-' || !readTime(p, &r.endHour, &r.endMinute) || *p != '\0')
        return false;
    r.timeValues = 2;
    return true;
}

std::string head(int minute, int hour, const std::string& days)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %02d * * ", minute, hour);
    return buf + days;
}

}  // namespace

std::string TimeRange::dayField() const
{
    if (everyDay)
        return "*";
    std::string f;
    for (int d = 0; d < 7; ++d) {
        if (days[d]) {
            if (!f.empty())
                f += ',';
            f += static_cast<char>('0' + d);
        }
    }
    return f;
}

std::string TimeRange::startHead() const { return head(startMinute, startHour, dayField()); }
std::string TimeRange::endHead() const { return head(endMinute, endHour, dayField()); }

bool parseTimeRange(const std::string& text, TimeRange& out)
{
    TimeRange r;
    size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    if (!parseDays(text.substr(0, slash), r) || !parseTimes(text.substr(slash + 1), r))
        return false;
    out = r;
    return true;
}

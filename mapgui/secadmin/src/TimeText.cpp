#include "TimeText.h"

#include <ctype.h>
#include <stdio.h>

namespace zrsadmin {

namespace {

// The number the part's leading digits make; 0 without any.
int part(const std::string& text, size_t from, size_t length) {
    int value = 0;
    for (size_t i = from; i < text.size() && i < from + length; ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) break;
        // Past a few digits a seconds part is out of range anyway.
        if (value > 100000) break;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

ClockTime parseClockTime(const std::string& text, bool withSeconds) {
    ClockTime t;
    t.hours = part(text, 0, 2);
    t.minutes = part(text, 3, 2);
    t.seconds = withSeconds ? part(text, 6, text.size()) : 0;
    return t;
}

std::string formatClockTime(const ClockTime& t, bool withSeconds) {
    char out[48];
    if (withSeconds)
        snprintf(out, sizeof out, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
    else
        snprintf(out, sizeof out, "%02d:%02d", t.hours, t.minutes);
    return out;
}

std::string stepHourUp(const std::string& text, bool withSeconds) {
    ClockTime t = parseClockTime(text, withSeconds);
    t.hours = t.hours >= 24 ? 0 : t.hours + 1;
    return formatClockTime(t, withSeconds);
}

std::string stepHourDown(const std::string& text, bool withSeconds) {
    ClockTime t = parseClockTime(text, withSeconds);
    t.hours = t.hours <= 0 ? 24 : t.hours - 1;
    return formatClockTime(t, withSeconds);
}

bool checkClockTime(const std::string& text, bool withSeconds, std::string* normalised) {
    const ClockTime t = parseClockTime(text, withSeconds);
    const bool valid = t.hours <= 24 && t.minutes <= 60 && t.seconds <= 60 &&
                       (t.hours < 24 || (t.minutes == 0 && t.seconds == 0));
    if (valid && normalised) *normalised = formatClockTime(t, withSeconds);
    return valid;
}

}  // namespace zrsadmin

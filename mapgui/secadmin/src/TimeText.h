// The text of a time-of-day field: HH:MM, or HH:MM:SS with seconds. The
// arrows step the hour and leave the rest; the check allows the end of the
// day, 24:00, and nothing past it.
#pragma once

#include <string>

namespace zrsadmin {

struct ClockTime {
    int hours = 0, minutes = 0, seconds = 0;
};

// Hours from the first two characters, minutes from the fourth and fifth,
// seconds from the seventh on (with seconds only); a part that is missing
// or holds no digits counts as 0.
ClockTime parseClockTime(const std::string& text, bool withSeconds);
std::string formatClockTime(const ClockTime& t, bool withSeconds);

// The text one hour later (24 wraps to 0) or earlier (0 wraps to 24).
std::string stepHourUp(const std::string& text, bool withSeconds);
std::string stepHourDown(const std::string& text, bool withSeconds);

// Whether the text is a time from 00:00 to 24:00; a valid time is written
// back to normalised in its full form.
bool checkClockTime(const std::string& text, bool withSeconds, std::string* normalised);

}  // namespace zrsadmin

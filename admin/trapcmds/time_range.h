// The weekly time range of a scheduled filter switch: "days/time".
#pragma once

#include <string>

struct TimeRange {
    bool days[7] = {};
    bool everyDay = false;
    bool wholeDay = false;
    int startHour = -1, startMinute = -1;
    int endHour = -1, endMinute = -1;
    int timeValues = 0;   // 1 for one time, 2 for a range or the whole day

    // The day field of a cron line: "*" for every day, else the day numbers
    // in ascending order joined by ",".
    std::string dayField() const;
    // "MM HH * * <days>" for the start or the end time.
    std::string startHead() const;
    std::string endHead() const;
};

// False when the text is no time range. A range without "/", or one that
// names no day, is refused: it would give a cron line without a day field.
bool parseTimeRange(const std::string& text, TimeRange& out);

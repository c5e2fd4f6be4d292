// Time texts of the paging programs, in the local zone; each returns a
// static buffer that its next call overwrites.
#pragma once

#include <ctime>

const char* pagerTimeStamp(time_t t);   // "%m/%d/%y %H:%M:%S"
const char* pagerDate(time_t t);        // "%m/%d/%Y"
const char* pagerDuration(long seconds);
// "month/day/year hour:minute:second" as local time (the zone's own
// daylight rule), or -1.
time_t parsePagerTime(const char* text);

// The permitted login window: whether a login is allowed at a given time and
// when the window next closes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "zrsec.h"

namespace {

// Each day has one bit, from 2 for Monday doubling up to 128 for Sunday, so kAllDays is 254 and
// the bit of value 1 belongs to no day.
const int kMon = 2, kTue = 4, kWed = 8, kThu = 16, kAllDays = 2 | 4 | 8 | 16 | 32 | 64 | 128;

class LoginTime : public ::testing::Test {
protected:
    void SetUp() override {
        // at() builds its times in UTC, so the process zone is pinned to UTC as well; otherwise a
        // conversion to local time would shift hours and weekdays with the machine's own zone.
        // tzset() makes the C library take up the new value.
        setenv("TZ", "UTC0", 1);
        tzset();
    }
};

// Wednesday 16 December 2026 (UTC) at h:m:s, plus dayOffset days.
time_t at(int h, int m, int s = 0, int dayOffset = 0) {
    // tm_year counts from 1900 and tm_mon from 0, so 11 is December. timegm carries an
    // out-of-range day into the next or previous month.
    struct tm t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 16 + dayOffset;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return timegm(&t);
}

TEST_F(LoginTime, WeekdayBits) {
    EXPECT_EQ(zrs_weekdayBit(at(12, 0)), kWed);
    EXPECT_EQ(zrs_weekdayBit(at(12, 0, 0, -2)), kMon);
    // 16 - 3 gives 13 December, a Sunday: the week's last and highest bit, not its first.
    EXPECT_EQ(zrs_weekdayBit(at(12, 0, 0, -3)), 128);   // Sunday
    EXPECT_EQ(zrs_weekdayBit(at(12, 0, 0, 3)), 64);     // Saturday
}

TEST_F(LoginTime, PermittedNow) {
    // 0 permits and 71 refuses. The end counts to the second: 17:00:00 still passes, 17:00:30 does
    // not. A start later than the end wraps over midnight, and equal times leave the whole day
    // open, but the day mask still applies to both.
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        int days;
        time_t now;
        int expected;
    } cases[] = {
        {"unrestricted", "00:00", "24:00", kAllDays, at(3, 17), 0},
        {"unrestricted on a day not in the mask", "00:00", "24:00", kAllDays & ~kWed, at(12, 0), 71},
        {"empty mask", "08:00", "17:00", 0, at(12, 0), 71},
        {"only today", "08:00", "17:00", kWed, at(12, 0), 0},
        {"only yesterday and tomorrow", "08:00", "17:00", kTue | kThu, at(12, 0), 71},
        {"day window at its start", "08:00", "17:00", kAllDays, at(8, 0), 0},
        {"day window before its start", "08:00", "17:00", kAllDays, at(7, 59, 59), 71},
        {"day window at its end", "08:00", "17:00", kAllDays, at(17, 0), 0},
        {"day window just after its end", "08:00", "17:00", kAllDays, at(17, 0, 30), 71},
        {"night window late evening", "22:00", "06:00", kAllDays, at(23, 0), 0},
        {"night window early morning", "22:00", "06:00", kAllDays, at(5, 0), 0},
        {"night window at noon", "22:00", "06:00", kAllDays, at(12, 0), 71},
        {"night window at its start", "22:00", "06:00", kAllDays, at(22, 0), 0},
        {"night window a minute before its start", "22:00", "06:00", kAllDays, at(21, 59), 71},
        {"night window a minute after its end", "22:00", "06:00", kAllDays, at(6, 1), 71},
        {"start equals end", "09:30", "09:30", kAllDays, at(14, 0), 0},
        {"start equals end, not today", "09:30", "09:30", kThu, at(14, 0), 71},
        {"window up to midnight", "08:00", "24:00", kAllDays, at(23, 59, 59), 0},
        {"malformed start", "8h", "17:00", kAllDays, at(12, 0), 71},
        {"malformed end", "08:00", "25:00", kAllDays, at(12, 0), 71},
        {"minutes out of range", "08:61", "17:00", kAllDays, at(12, 0), 71},
        {"missing start", nullptr, "17:00", kAllDays, at(12, 0), 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zrs_vfyPermLoginTimeAt(c.start, c.end, c.days, c.now), c.expected);
    }
}

TEST_F(LoginTime, ForceOffTime) {
    // The result is the next closing time on the full minute, so a call at 12:00:45 still gives
    // 17:00:00. An end of 24:00 is 00:00 of the following day. 0 means no closing time, for an
    // unrestricted window and for a malformed one alike.
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        time_t now;
        long expected;
    } cases[] = {
        {"unrestricted", "00:00", "24:00", at(12, 0), 0},
        {"day window, today's end", "08:00", "17:00", at(12, 0, 45), at(17, 0)},
        {"day window after its end: tomorrow's", "08:00", "17:00", at(17, 30, 45), at(17, 0, 0, 1)},
        {"night window in the evening: tomorrow 06:00", "22:00", "06:00", at(23, 0, 20), at(6, 0, 0, 1)},
        {"night window in the morning: today 06:00", "22:00", "06:00", at(5, 0), at(6, 0)},
        {"window up to midnight", "08:00", "24:00", at(12, 0), at(0, 0, 0, 1)},
        {"malformed", "xx:00", "06:00", at(5, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zrs_compForceOffTimeAt(c.start, c.end, c.now), c.expected);
    }
}

TEST_F(LoginTime, NowFormsAgreeWithTheGivenTime) {
    const time_t before = time(nullptr);
    const long end = zrs_compForceOffTime("00:00", "00:01");
    const time_t after = time(nullptr);
    // The closing time jumps by a day when 00:01 passes. If that happens between the two clock
    // readings, the result matches one of them but perhaps not the other.
    EXPECT_TRUE(end == zrs_compForceOffTimeAt("00:00", "00:01", before) ||
                end == zrs_compForceOffTimeAt("00:00", "00:01", after));
    // An empty mask refuses at any hour and the full one with this window permits at any hour, so
    // neither check depends on when the test runs.
    EXPECT_EQ(zrs_vfyPermLoginTime("00:00", "24:00", 0), 71);
    EXPECT_EQ(zrs_vfyPermLoginTime("00:00", "24:00", kAllDays), 0);
}

}  // namespace

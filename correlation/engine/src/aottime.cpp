// Time stamps of the engine's lines and events.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "aotlog.h"

namespace {

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// As the editor has always shown them.
const char* const kMonths[] = {"January", "Febuary", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};

}  // namespace

// The date order is settled where a date is read or written, not for each
// time stamp: every event takes one.
AotTimeInfo::AotTimeInfo() { refresh(); }

AotTimeInfo::AotTimeInfo(int hour, int minute, int second) {
    refresh();
    tm_.tm_hour = hour;
    tm_.tm_min = minute;
    tm_.tm_sec = second;
}

AotTimeInfo::AotTimeInfo(const char* date, int hour, int minute, int second) {
    settleOrder();
    refresh();
    int a = 0, b = 0, year = 0;
    char c1 = 0, c2 = 0;
    if (date && std::sscanf(date, "%d%c%d%c%d", &a, &c1, &b, &c2, &year) == 5) {
        tm_.tm_mon = (order_ == 0 ? a : b) - 1;
        tm_.tm_mday = order_ == 0 ? b : a;
        tm_.tm_year = year;
    }
    tm_.tm_hour = hour;
    tm_.tm_min = minute;
    tm_.tm_sec = second;
    normalise();
}

AotTimeInfo::AotTimeInfo(const AotTimeInfo& other) { *this = other; }

AotTimeInfo& AotTimeInfo::operator=(const AotTimeInfo& other) {
    if (this == &other) return *this;
    order_ = other.order_;
    tm_ = other.tm_;
    value_ = other.value_;
    if (other.texts_)
        texts() = *other.texts_;
    else
        texts_.reset();
    status_ = other.status_;
    return *this;
}

AotTimeInfo::Texts& AotTimeInfo::texts() {
    if (!texts_) texts_.reset(new Texts{});
    return *texts_;
}

void AotTimeInfo::settleOrder() {
    const char* lang = std::getenv("LANG");
    order_ = lang && (std::strcmp(lang, "En_US") == 0 || std::strcmp(lang, "EN_US") == 0) ? 0 : 1;
}

void AotTimeInfo::refresh() {
    value_ = AotClock::now();
    // Every event takes its time stamp here, many in one second: the broken
    // down time of the last second asked is kept (per thread, as the zone
    // is read once per process) instead of converted again for each.
    thread_local time_t lastSecond = -1;
    thread_local struct tm lastBroken {};
    if (value_ != lastSecond) {
        localtime_r(&value_, &lastBroken);
        lastSecond = value_;
    }
    tm_ = lastBroken;
}

void AotTimeInfo::normalise() {
    tm_.tm_isdst = -1;
    value_ = mktime(&tm_);
    localtime_r(&value_, &tm_);
}

const char* AotTimeInfo::currentDate() {
    refresh();
    return dateString();
}

const char* AotTimeInfo::dateString() {
    settleOrder();
    int first = order_ == 0 ? tm_.tm_mon + 1 : tm_.tm_mday;
    int second = order_ == 0 ? tm_.tm_mday : tm_.tm_mon + 1;
    char* date = texts().date;
    std::snprintf(date, sizeof texts_->date, "%4d/%02d/%02d", tm_.tm_year + 1900, first, second);
    return date;
}

const char* AotTimeInfo::timeString(bool withSeconds) {
    char* time = texts().time;
    if (withSeconds)
        std::snprintf(time, sizeof texts_->time, "%02u:%02u:%02u", unsigned(tm_.tm_hour) % 100u,
                      unsigned(tm_.tm_min) % 100u, unsigned(tm_.tm_sec) % 100u);
    else
        std::snprintf(time, sizeof texts_->time, "%02u:%02u", unsigned(tm_.tm_hour) % 100u,
                      unsigned(tm_.tm_min) % 100u);
    return time;
}

const char* AotTimeInfo::weekdayName() const { return kWeekdays[unsigned(tm_.tm_wday) % 7]; }

const char* AotTimeInfo::monthName() const { return kMonths[unsigned(tm_.tm_mon) % 12]; }

const char* AotTimeInfo::longDate() {
    char* text = texts().text;
    std::snprintf(text, sizeof texts_->text, "%s %d %s %d", weekdayName(), tm_.tm_mday, monthName(),
                  tm_.tm_year + 1900);
    return text;
}

const char* AotTimeInfo::monthDate() {
    char* text = texts().text;
    std::snprintf(text, sizeof texts_->text, "%s %d %d", monthName(), tm_.tm_mday, tm_.tm_year + 1900);
    return text;
}

void AotTimeInfo::set(int year, int month, int day, int hour, int minute, int second) {
    if (year >= 0) tm_.tm_year = year;
    if (month >= 0) tm_.tm_mon = month - 1;
    if (day >= 0) tm_.tm_mday = day;
    if (hour >= 0) tm_.tm_hour = hour;
    if (minute >= 0) tm_.tm_min = minute;
    if (second >= 0) tm_.tm_sec = second;
    normalise();
}

AotTimeInfo& AotTimeInfo::operator+=(long seconds) {
    value_ += seconds;
    localtime_r(&value_, &tm_);
    return *this;
}

AotTimeInfo& AotTimeInfo::operator-=(long seconds) { return *this += -seconds; }

AotTimeInfo AotTimeInfo::operator+(long seconds) const {
    AotTimeInfo t(*this);
    t += seconds;
    return t;
}

AotTimeInfo AotTimeInfo::operator-(long seconds) const {
    AotTimeInfo t(*this);
    t -= seconds;
    return t;
}

std::ostream& operator<<(std::ostream& os, const AotTimeInfo& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.broken().tm_hour % 100, t.broken().tm_min % 100,
                  t.broken().tm_sec % 100);
    return os << text;
}

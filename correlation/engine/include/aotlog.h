// The engine's process-wide log (AotLog), trace mask (AotDebug) and time
// stamps (AotTimeInfo, AotCurrentTimeInfo).
//
// Every trace line starts with the date, the time of day and the writer's
// source name and line; AOT_TRACE writes only when the mask shares a bit with
// the line's, AOT_ERROR always. The log writes to standard output until the
// owning program opens its pair of files, which then take turns every `limit`
// lines so the log never outgrows two files.
//
// Log files hold communities and trap texts: they are made 0640, group qz
// when that group exists, opened without following a link and never taken
// over from another owner.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <memory>
#include <ostream>

#include "aotclock.h"

class AotTimeInfo {
public:
    // The current moment (from the engine clock).
    AotTimeInfo();
    // Today at the given time of day; the time value keeps the current moment.
    AotTimeInfo(int hour, int minute, int second);
    // A date text read with "%d%c%d%c%d": month, day, year (years since 1900)
    // when the date order is 0, day, month, year when it is 1; then the time.
    AotTimeInfo(const char* date, int hour, int minute, int second);
    AotTimeInfo(const AotTimeInfo& other);
    AotTimeInfo& operator=(const AotTimeInfo& other);

    void refresh();
    const char* currentDate();
    const char* dateString();
    const char* timeString(bool withSeconds = true);
    const char* weekdayName() const;
    const char* monthName() const;
    // "%s %d %s %d" weekday, day, month name, year; "%s %d %d" month, day, year.
    const char* longDate();
    const char* monthDate();
    // Fields whose argument is not negative; month from 1, year since 1900.
    void set(int year, int month, int day, int hour, int minute, int second);

    AotTimeInfo operator+(long seconds) const;
    AotTimeInfo operator-(long seconds) const;
    AotTimeInfo& operator+=(long seconds);
    AotTimeInfo& operator-=(long seconds);
    // The difference of the two time values, in seconds.
    long operator-(const AotTimeInfo& other) const { return long(value_ - other.value_); }

    time_t seconds() const { return value_; }
    const struct tm& broken() const { return tm_; }
    // 1: day before month (the default); 0 under LANG En_US or EN_US, as
    // LANG was when this time's date was last read or written.
    int dateOrder() const { return order_; }
    int status() const { return status_; }

private:
    void settleOrder();
    void normalise();

    int order_ = 1;
    struct tm tm_ {};
    time_t value_ = 0;
    int status_ = 0;
    // What the formatting calls return, made at the first of them: every
    // event holds its time, and few are ever written out.
    struct Texts {
        char date[28];
        char time[9];
        char text[64];
    };
    Texts& texts();
    std::unique_ptr<Texts> texts_;
};

std::ostream& operator<<(std::ostream& os, const AotTimeInfo& t);

class AotDebugMask {
public:
    // With no variable name every bit is set; otherwise the variable read as
    // hexadecimal (strtol base 16), 0 when unset or not a number.
    explicit AotDebugMask(const char* variable = nullptr);
    int32_t isSet(int32_t bits) const { return mask_ & bits; }
    AotDebugMask& operator=(int32_t mask) {
        mask_ = mask;
        return *this;
    }
    int32_t value() const { return mask_; }
    // Reads the variable again (a test sets AOTDEBUG after start-up).
    void reread(const char* variable);

private:
    int32_t mask_;
};

class AotLogger {
public:
    AotLogger();
    ~AotLogger();
    AotLogger(const AotLogger&) = delete;
    AotLogger& operator=(const AotLogger&) = delete;

    // Closes the current file; with an alternate name the previous run's
    // primary file becomes the alternate; then the primary file is opened
    // (emptied). A null or empty primary sends the lines to standard output.
    void open(const char* primary, const char* alternate, int limit);
    // Lines a full disk could not take written, as far as it takes them now
    // (a daemon's timer calls it); true once none is held.
    bool flushHeld();
    // Starts a line with the prefix text (changing files when the count
    // says so) and returns the stream the rest of the line goes to.
    std::ostream& stream(const char* prefix);
    // Starts a trace line of source `file` (a path or name; its directory
    // and extension are dropped) at `line`.
    std::ostream& line(const char* file, int line);
    std::ostream& current();
    AotLogger& operator<<(std::ostream& (*manip)(std::ostream&));
    // 0 standard error, 1 primary, 2 alternate, 3 standard output; other
    // values give -1 and change nothing.
    int setOutput(int n);
    int output() const { return output_; }
    // Lines stamped "YYYY-MM-DD hh:mm:ss" (ISO 8601, as a daemon's other
    // logs are) instead of the date in the station's order.
    void setIsoStamps(bool iso) { isoStamps_ = iso; }
    int count() const { return count_; }
    int limit() const { return limit_; }

private:
    struct File;
    bool openFile(const char* path);
    void closeFile();

    std::unique_ptr<char[]> primary_;
    std::unique_ptr<char[]> alternate_;
    int limit_ = 1000;
    std::unique_ptr<File> file_;
    int count_ = 0;
    int output_ = 3;
    bool isoStamps_ = false;
};

extern AotLogger AotLog;
extern AotDebugMask AotDebug;

// The trace mask set to `mask` for the length of a scope: an event made
// again for a dump traces nothing of its making in the middle of a line.
class AotMaskScope {
public:
    explicit AotMaskScope(int32_t mask) : saved_(AotDebug.value()) { AotDebug = mask; }
    ~AotMaskScope() { AotDebug = saved_; }
    AotMaskScope(const AotMaskScope&) = delete;
    AotMaskScope& operator=(const AotMaskScope&) = delete;

private:
    int32_t saved_;
};
extern AotTimeInfo AotCurrentTimeInfo;

// The source name of a path: no directory, no extension.
const char* aotSourceName(const char* file, char* buf, size_t size);

#define AOT_ERROR AotLog.line(__FILE__, __LINE__)
#define AOT_TRACE(bits)                                                              \
    for (bool aotOnce_ = AotDebug.isSet(bits) != 0; aotOnce_; aotOnce_ = false) \
    AotLog.line(__FILE__, __LINE__)

// Mask bits the engine's lines use.
enum : int32_t {
    AOT_EVENTS = 0x1,
    AOT_TRAPSETTINGS = 0x2,
    AOT_LOGINIT = 0x20,
    AOT_RESOLVE = 0x100,
    AOT_ACTIONS = 0x1000,
    AOT_STORE = 0x2000,
    AOT_NAMES = 0xffffff,
    AOT_RESOURCES = 0x1000000,
    AOT_LIFECYCLE = 0x2000000,
};

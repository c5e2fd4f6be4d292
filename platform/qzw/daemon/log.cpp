// The daemons' log writer: one line a call on standard error (the log file),
// and of each kind no more than a burst of lines in an interval, the rest
// said by one count when the interval ends, so that no door of any daemon
// can write the log at the rate its peers send.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "daemon_private.h"
#include "qzescape.h"
#include "qzlinekinds.h"
#include "qzlinelog.h"

namespace qzd {

namespace {

// A daemon says the same of each of a few dozen things at once (the
// programs it starts, the nodes that wait, the daemons it manages): a burst
// of a kind's lines goes out before the count.
constexpr unsigned kBurst = 40;

QZlineKinds& kinds() {
    static QZlineKinds k(std::chrono::seconds(10), 64, kBurst);
    return k;
}

bool countTimerSet = false;

std::string lineOf(const std::string& text) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmv);
    // Whatever a handler put in the line (a peer's text too) stays on it:
    // control characters are escaped, so no line can be forged.
    const std::string& name = state().desc.name;
    return std::string(stamp) + " " + (name.empty() ? "daemon" : name) + "[" + std::to_string(getpid()) +
           "]: " + QZescapeText(text.data(), text.size()) + "\n";
}

// Standard error is the log file: a line is in it whole or not at all, and
// what a full disk cannot take is held and written, in order, once it can.
// Lines come from the loop's thread and from others.
std::mutex logLock;
QZlineLog& heldLog() {
    static QZlineLog log([](const std::string& line) { return QZappendLines(2, line.data(), line.size()); });
    static bool noticeSet = false;
    if (!noticeSet) {
        noticeSet = true;
        log.setNotice([](int why, time_t from, time_t to, unsigned long long held, unsigned long long lost) {
            std::string said = QZlineLog::plainNotice(why, from, to, held, lost);
            said.pop_back();
            return lineOf(said);
        });
    }
    return log;
}

bool flushTimerSet = false;

// The timers are the loop's, on the main thread: what another thread's
// line left held waits for the next line or the loop's next turn at it.
void armFlushTimer() {
    if (syscall(SYS_gettid) != getpid() || flushTimerSet || !state().running) return;
    flushTimerSet = true;
    qzdAfter(250, [] {
        flushTimerSet = false;
        bool done;
        {
            std::lock_guard<std::mutex> hold(logLock);
            done = heldLog().flush();
        }
        if (!done) armFlushTimer();
    });
}

void writeLine(const std::string& text) {
    bool holding;
    {
        std::lock_guard<std::mutex> hold(logLock);
        heldLog().add(lineOf(text));
        holding = heldLog().holding();
    }
    if (holding) armFlushTimer();
}

void writeCount(unsigned long long more, const std::string& what, uint64_t) {
    const long secs = long(kinds().interval().count() / 1000);
    if (what.empty())
        writeLine(std::to_string(more) + " more lines of other kinds in " + std::to_string(secs) + " s not logged");
    else
        writeLine(std::to_string(more) + " more lines like \"" + what + "\" in " + std::to_string(secs) +
                  " s not logged");
}

// Counts held come out when their interval ends, whether or not the daemon
// logs anything after them. The timers are the loop's, on the main thread: a
// line of another thread leaves its count to the next line or the end.
void armCountTimer() {
    if (syscall(SYS_gettid) != getpid() || countTimerSet || !state().running) return;
    countTimerSet = true;
    qzdAfter(int(kinds().interval().count()), [] {
        countTimerSet = false;
        kinds().due(Clock::now(), writeCount);
        // Kinds whose interval began after this timer's have their turn.
        if (kinds().holdsCounts()) armCountTimer();
    });
}

std::string formatted(const char* fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(&text[0], size_t(n) + 1, fmt, again);
    va_end(again);
    return text;
}

}  // namespace

void logLine(const void* site, const char* fmt, va_list ap) {
    const std::string text = formatted(fmt, ap);
    const TimePoint now = Clock::now();
    kinds().due(now, writeCount);
    if (!kinds().admit(QZlineKinds::kindOf(site, fmt, text.c_str()),
                       [&] { return QZlineKinds::whatOf(fmt, text.c_str()); }, 0, now)) {
        armCountTimer();
        return;
    }
    writeLine(text);
}

void logHeldCounts() {
    kinds().all(writeCount);
    // The daemon ends: what the disk takes now is all it will get.
    std::lock_guard<std::mutex> hold(logLock);
    heldLog().flush();
}

}  // namespace qzd

void qzdLog(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    qzd::logLine(__builtin_return_address(0), fmt, ap);
    va_end(ap);
}

void qzdLogEach(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string text = qzd::formatted(fmt, ap);
    va_end(ap);
    qzd::writeLine(text);
}

// The gtm error, trace and message facility: the text of every code, the
// last error of the process, trace output, and a log file and a trace file
// that wrap in place after a set number of lines, and at their size whatever
// the number. A code reported again and again to the files (a peer's doing,
// as often as not) is written in a burst in an interval and counted after;
// trace output, which somebody switched on to watch, has every line. A
// line is in a file whole or not at all: what a full disk cannot take is
// held and written before the next line once there is room (or at the
// close), followed by one line saying how many were held and lost.
//
// Lines are formatted with bounded calls into a 5000-byte buffer. A code
// that came from a peer is reported with GtmReportCode, which prints its
// text as it stands: texts hold conversions such as "%1$s" whose arguments
// only a local caller can give.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qzlinekinds.h"
#include "qzlinelog.h"
#include "qztl.h"
#include "zrotgtm.h"
#include "qzsafefile.h"

// The texts' catalogue "gtm.cat", looked up in the messages locale of the
// environment.
QZ_DEFINE_MSG_CATALOG(_gtmMsg, "gtm.cat", Program)

int GtmTraceFlag = 0;
int GtmNewTraceFlag = 0;

namespace {

gtmReturnCode gtmErrno = 0;
bool isFileOpen = false;
unsigned int maxLines = 0;
const char* const errorCodeStr = " Error Code:";
char nlsTime[50];

enum { LINE_BUFFER = 5000 };

// What either file may hold before it starts again at its beginning.
constexpr off_t kFileBytes = 1 << 20;

// The kinds of reported lines: a code under a routine's label.
// A burst of a kind: a caller reporting the same thing of a few things at
// once (each refused name of a request) says it of each; a peer repeating
// one request costs the files the burst and a count an interval.
QZlineKinds& reportKinds() {
    static QZlineKinds k(std::chrono::seconds(10), 64, 40);
    return k;
}

const char* const gtmErrors[] = {" ", " File %1$s not found", " Memory Allocation Error", " GTM Internal Error",
                                 " GTM exit at the request of QZsPMD"};
const char* const gtmMessages[] = {" "};
const char* const dadiErrors[] = {""};
const char* const dadiMessages[] = {
    "", " The data passed as input parameter is invalid", " The operation was completed but the DN is ambiguous",
    " The operation was completed but the index is ambiguous",
    " The operation was completed but the index was not found",
    " The operation was not completed: The DN is ambiguous and the add operation failed"};
const char* const notifErrors[] = {""};
const char* const notifMessages[] = {""};
const char* const trapMethodsErrors[] = {
    "", " Attribute not found", " Invalid trap", " Index not found",
    " Element already exists - Variable Value Change on this table is not allowed"};
const char* const trapMethodsMessages[] = {"",
                                           " Create trap received for an existent Object.",
                                           " Create trap was incompleted",
                                           " Delete trap received for an inexistent Object.",
                                           " Delete trap contains attributes in addition to indexes",
                                           " New element created by GTM",
                                           " State attributes in Variable value change trap",
                                           " Variable value attributes in State change trap"};
const char* const moErrors[] = {""};
const char* const moMessages[] = {"", " Access Denied", " No such attribute", " Invalid attribute value",
                                  " Invalid operation", " Invalid operator"};
const char* const namingErrors[] = {"", " Inconsistent node", " Instance allocation error", " Invalid name binding",
                                    " Invalid DN"};
const char* const namingMessages[] = {"", " Instance not found", " DN not found"};
const char* const interfacesErrors[] = {
    " Phoneline receive failed.",
    " Phoneline send failed.",
    " Connection to EMS failed.",
    " GTM special operation not allwed.",
    " 7603 trap receive error.",
    "",
    " Received GTM Table ID is not valid.",
    " Response received is not valid.",
    " GTM Table ID must be known at this time.",
    " GTM invalid command requested by application.",
    " Table ID missing or table doesn't suport the received notification.",
    " The received entry has an incomplete index.",
    "",
    " Connection to EMS not established.",
    " Select System Call failed.",
    " GTM does not respond.",
    " Invalid Phoneline command received.",
    " Connection rejected by GTM.",
    " Received buffer is too large.",
    " Connection to Gtm not established.",
    " Received a Get Phoneline Creation message but Application ID already exists.",
    " Phoneline Creation Notification message with Application ID = 0.",
    " Phoneline Creation Notification not found, Application ID error.",
    " The application sent an invalid operation.",
    " Empty Entry received from network.",
    " GTM sent an invalid buffer.",
    " Cannot create the GTM clone to flush operation",
    " Cannot open the port to receive remote connection",
    " Cannot open the port to receive local connection",
};
const char* const interfacesMessages[] = {
    " Connection to EMS established.",
    " Add new application.",
    " Connection to GTM established.",
    " GTM Start is Ok.",
    " Closing connection to EMS.",
    " Tried to insert an Entry into an EntryLst but it was already there.",
    " An Entry given is not present in the EntryLst object.",
    " The socket connection to receive local application session failed.",
    " The socket connection to receive remote application session failed.",
    " Invalid 7603 trap received : %1$X.",
    " Connection to the application is down.",
    " Warning: The trap %1$X doesn't support the attribute: %2$s.",
    " Variable value type received from network is not valid.",
    " Variable Object Identifier is not defined in 7603 tables.",
    " Buffer is full. Try: dadi -b <size> ",
};
const char* const dataStorageErrors[] = {"", " File Operation has failed ", " Attempt to read file has failed ",
                                         " Attempt to write on file has failed "};
const char* const dataStorageMessages[] = {"", " End of file was found "};

// A row of a table, or `none` for an index beyond it.
// Every row's message number is 0, so the catalogue answers the built-in
// text itself; the lookup stays so that a catalogue can take over a text.
template <size_t N>
const char* row(const char* const (&table)[N], uint32_t index, const char* none) {
    return index < N ? _gtmMsg(1, 0, table[index]) : none;
}

template <size_t E, size_t M>
const char* pair(const char* const (&errors)[E], const char* const (&messages)[M], uint32_t code, uint32_t index,
                 const char* none) {
    if (code & 0x10000000u) return row(messages, index, none);
    if (code & 0x80000000u) return row(errors, index, none);
    return none;
}

const char* dadiGetMsg(uint32_t c) {
    uint32_t i = c & 0x007FFFFFu;
    switch (c & 0x0F800000u) {
        case 0x04000000u: return pair(dadiErrors, dadiMessages, c, i, nullptr);
        case 0x04800000u: return pair(notifErrors, notifMessages, c, i, nullptr);
        case 0x05800000u: return pair(trapMethodsErrors, trapMethodsMessages, c, i, nullptr);
        case 0x06000000u: return pair(moErrors, moMessages, c, i, nullptr);
        case 0x06800000u: return pair(namingErrors, namingMessages, c, i, nullptr);
        default: return "error user not defined";
    }
}

// One of the two files. Each line goes in with one write at the place the
// file has reached, whole or not at all; what a full disk cannot take is
// held, in order, and written ahead of the next line once there is room,
// with one line that says how many were held and lost.
class WrapFile {
public:
    WrapFile() : held_([this](const std::string& line) { return put(line); }) {
        held_.setNotice([](int why, time_t from, time_t to, unsigned long long held, unsigned long long lost) {
            return std::string(GetTime()) + " " + QZlineLog::plainNotice(why, from, to, held, lost);
        });
    }
    ~WrapFile() { close(); }
    // The file starts at the descriptor's offset.
    void take(int fd) {
        fd_ = fd;
        const off_t at = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : off_t(-1);
        at_ = at > 0 ? at : 0;
        counter_ = 1;
    }
    void line(const std::string& text) {
        if (fd_ >= 0) held_.add(text);
    }
    void close() {
        if (fd_ < 0) return;
        held_.flush();
        ::close(fd_);
        fd_ = -1;
    }

private:
    // A line that would take the file past its size wraps it in place first,
    // as the line count does, so no file grows past its size and the line is
    // written whole at the start; after the line, the file wraps when its
    // counter reached the limit.
    bool put(const std::string& text) {
        unsigned counter = counter_;
        off_t at = at_;
        if (at > 0 && at + off_t(text.size()) > kFileBytes) {
            at = 0;
            counter = 1;
        }
        if (lseek(fd_, at, SEEK_SET) != at || !QZappendLines(fd_, text.data(), text.size())) return false;
        at += off_t(text.size());
        if (maxLines != 0 && counter == maxLines) {
            at = 0;
            counter = 1;
        } else {
            counter++;
        }
        at_ = at;
        counter_ = counter;
        return true;
    }
    int fd_ = -1;
    off_t at_ = 0;
    unsigned counter_ = 1;
    QZlineLog held_;
};

WrapFile& logFile() {
    static WrapFile f;
    return f;
}
WrapFile& traceFile() {
    static WrapFile f;
    return f;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    char buf[LINE_BUFFER + 300];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// One line to a file: time stamp and routine, then the text.
void fileLine(WrapFile& f, bool error, const char* routine, const char* text) {
    f.line(printed(error ? "%s %s: %s\n" : "%s %s:%s\n", GetTime(), routine != nullptr ? routine : "", text));
}

void trace(const char* line) { QZuTraceS(50, 0x8000000u, "gtm", 1, 0, "%s", line); }

// The count of a code's lines left out, in the files its lines go to.
void writeCount(unsigned long long more, const std::string& what, uint64_t code) {
    if (!isFileOpen) return;
    const std::string text =
        std::to_string(more) + " more lines" + (what.empty() ? " of other codes" : " like \"" + what + "\"") +
        " in " + std::to_string(reportKinds().interval().count() / 1000) + " s not written";
    const std::string line = std::string(GetTime()) + " " + text + "\n";
    if (code & 0x40000000u || what.empty()) logFile().line(line);
    if (code & 0x20000000u) traceFile().line(line);
}

// The line of a code: its text formatted with the caller's arguments, or
// the text as it stands when `ap` is null.
void report(int code, const char* routine, bool error, va_list* ap) {
    uint32_t c = static_cast<uint32_t>(code);
    if (error) gtmErrno = code;
    if (code == 0 && error) return;
    const char* text = GtmGetMsg(code);
    if (text == nullptr) return;
    char body[LINE_BUFFER];
    if (ap != nullptr) vsnprintf(body, sizeof body, text, *ap);
    else snprintf(body, sizeof body, "%s", text);
    if (GtmTraceFlag && *text != '\0') {
        char line[LINE_BUFFER + 300];
        snprintf(line, sizeof line, error ? "%s: %s" : "%s:%s", routine != nullptr ? routine : "", body);
        trace(line);
    }
    if (!isFileOpen || (c & 0x60000000u) == 0) return;
    const auto now = QZlineKinds::Clock::now();
    reportKinds().due(now, writeCount);
    const uint64_t kind = (uint64_t(c) << 32) ^ std::hash<std::string>()(routine != nullptr ? routine : "");
    if (!reportKinds().admit(kind, [&] { return std::string(routine != nullptr ? routine : "") + ":" + text; }, c, now))
        return;
    if (c & 0x40000000u) fileLine(logFile(), error, routine, body);
    if (c & 0x20000000u) fileLine(traceFile(), error, routine, body);
}

// In the log directory, which the station's group may make names in: no
// link followed, the name taken back from what another user put there (said
// on stderr).
int openTruncated(const char* path) {
    std::string found;
    int fd = QZopenNoFollow(path, QZ_SAFE_TRUNCATE, 0644, static_cast<uid_t>(-1), &found);
    if (!found.empty()) fprintf(stderr, "%s\n", found.c_str());
    return fd;
}

// Both files or none: half a facility is none.
void takeFiles(int logFd, int traceFd, unsigned int wrapLines) {
    isFileOpen = logFd >= 0 && traceFd >= 0;
    if (!isFileOpen) {
        if (logFd >= 0) close(logFd);
        if (traceFd >= 0) close(traceFd);
        logFd = traceFd = -1;
    }
    logFile().take(logFd);
    traceFile().take(traceFd);
    maxLines = wrapLines;
}

}  // namespace

const char* InterfacesGetMsg(int code) {
    uint32_t c = static_cast<uint32_t>(code);
    return pair(interfacesErrors, interfacesMessages, c, c & 0x03FFFFFFu, "N/A");
}

const char* GtmGetMsg(int code) {
    uint32_t c = static_cast<uint32_t>(code);
    uint32_t index = c & 0x03FFFFFFu;
    switch (c & 0x0C000000u) {
        case 0x04000000u: return dadiGetMsg(c);
        case 0x08000000u: return InterfacesGetMsg(code);
        case 0x0C000000u: return pair(dataStorageErrors, dataStorageMessages, c, index, "N/A");
        default: return pair(gtmErrors, gtmMessages, c, index, nullptr);
    }
}

void GtmError(int code, const char* label, ...) {
    va_list ap;
    va_start(ap, label);
    report(code, label, true, &ap);
    va_end(ap);
}

void GtmReportCode(int code, const char* label) { report(code, label, true, nullptr); }

void GtmMsg(int code, const char* label, ...) {
    va_list ap;
    va_start(ap, label);
    report(code, label, false, &ap);
    va_end(ap);
}

void GtmLogText(const char* text) {
    if (isFileOpen) logFile().line(printed("%s %s\n", GetTime(), text != nullptr ? text : ""));
}

void GtmForwardError(const char* label) {
    char line[LINE_BUFFER];
    if (GtmTraceFlag) {
        snprintf(line, sizeof line, "%s: %s %X", label != nullptr ? label : "", errorCodeStr,
                 static_cast<unsigned>(gtmErrno));
        trace(line);
    }
    if ((static_cast<uint32_t>(gtmErrno) & 0x20000000u) && isFileOpen) {
        traceFile().line(printed("%s %s: %s %X\n", GetTime(), label != nullptr ? label : "", errorCodeStr,
                                 static_cast<unsigned>(gtmErrno)));
    }
}

void GtmInTrace(const char* routine) {
    if (!GtmTraceFlag) return;
    char line[LINE_BUFFER];
    snprintf(line, sizeof line, "In Trace:   %s", routine != nullptr ? routine : "");
    trace(line);
    if (isFileOpen) traceFile().line(printed("%s In Trace:  %s\n", GetTime(), routine != nullptr ? routine : ""));
}

void GtmOutTrace(const char* routine) {
    if (!GtmTraceFlag) return;
    char line[LINE_BUFFER];
    snprintf(line, sizeof line, "Out Trace:  %s", routine != nullptr ? routine : "");
    trace(line);
    if (isFileOpen) traceFile().line(printed("%s Out Trace: %s\n", GetTime(), routine != nullptr ? routine : ""));
}

std::string GtmSourceName(const char* file) {
    if (file == nullptr) return "";
    const char* slash = strrchr(file, '/');
    return slash != nullptr ? std::string("./") + (slash + 1) : std::string(file);
}

void GtmDebug_impl(const char* file, int line, const char* routine, const char* format, ...) {
    if (!GtmTraceFlag) return;
    const std::string source = GtmSourceName(file);
    file = source.c_str();
    char text[LINE_BUFFER] = "", out[LINE_BUFFER + 300];
    if (format != nullptr) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
    }
    if (routine != nullptr) snprintf(out, sizeof out, "%s[%d] %s: %s", file, line, routine, text);
    else snprintf(out, sizeof out, "%s[%d]: %s", file, line, text);
    trace(out);
    // Tracing is switched on to watch a running daemon: its lines show as
    // they come.
    if (isFileOpen) traceFile().line(printed("%s Debug: %s:%s\n", GetTime(), routine != nullptr ? routine : "", text));
}

gtmReturnCode GtmGetError() { return gtmErrno; }

void OpenGtmError(const char* logName, const char* traceName, unsigned int wrapLines) {
    // Files already open are closed first, so a second open leaks nothing.
    CloseGtmError();
    gtmErrno = 0;
    const int logFd = openTruncated(logName != nullptr ? logName : "/usr/QZ/log/dadi.log");
    const int traceFd = openTruncated(traceName != nullptr ? traceName : "/usr/QZ/log/dadi.trace");
    takeFiles(logFd, traceFd, wrapLines);
}

void OpenGtmError(const char* baseName, unsigned int wrapLines) {
    if (baseName == nullptr) {
        OpenGtmError(nullptr, nullptr, wrapLines);
        return;
    }
    char log[256], trc[256];
    if (snprintf(log, sizeof log, "%s.log", baseName) >= static_cast<int>(sizeof log) ||
        snprintf(trc, sizeof trc, "%s.trace", baseName) >= static_cast<int>(sizeof trc)) {
        // A name that does not fit is refused rather than cut to another file.
        return;
    }
    OpenGtmError(log, trc, wrapLines);
}

void OpenGtmError(unsigned int wrapLines) { OpenGtmError(nullptr, nullptr, wrapLines); }

void OpenGtmErrorFiles(int logFd, int traceFd, unsigned int wrapLines) {
    CloseGtmError();
    gtmErrno = 0;
    takeFiles(logFd, traceFd, wrapLines);
}

void CloseGtmError() {
    if (!isFileOpen) return;
    reportKinds().all(writeCount);
    logFile().close();
    traceFile().close();
    isFileOpen = false;
}

const char* GetTime() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(nlsTime, sizeof nlsTime, "%x %X", &local);
    return nlsTime;
}

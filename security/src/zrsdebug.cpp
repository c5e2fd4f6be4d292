// The security service's plain debug log, read by the people who maintain
// it: a header per line naming the source place and the time, the dump of
// the daemon's data, and the request that asks the daemon for that dump.
#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "qzlookup.h"
#include "qzsafefile.h"
#include "zrstransport.h"

// Writes debug text to one shared log, dumps the process's security data there, and can ask the
// daemon to do the same. Text for the log ends in appendToLog, which opens and closes the file on
// each call, so no descriptor is held in between. Dump lines and zrs_debugLine pass through
// line(), which puts the header and the prefix in front. The user and connection parts of a dump
// come from functions registered with zrs_setDumpSections, which must therefore run first.
// zrs_debugMessage works over the global connection record _sec and drops it once the request is
// sent.
SecLog secLog;
// Switches on the zrs_debugLine output of every kind but ZRS_DEBUG_MEMORY, which SecMemDebug
// governs alone. Dumps and secDebugLog heed neither switch.
int SecDebug = 0;
int SecMemDebug = 0;
// Holds the latest header only. getLogHeader returns a pointer to it, so the text has to be used
// or copied before the next call.
char LogHeader[100];

namespace {

// While a section is null, the dump shows its heading with nothing beneath it.
ZRSDumpSection dumpUsers = nullptr;
ZRSDumpSection dumpConnections = nullptr;

const char kStars[] = "************************************************************\n";
const char kHyphens[] = "------------------------------------------------------------\n";

// Appends the bytes to the log: 0, or the error number of the failed open.
// Every program of every user that uses the library appends to the one log,
// the daemon as root among them: the station's shared log of group qz,
// never opened through a link nor when another user's thing is there.
int appendToLog(const char* bytes, size_t length) {
    const int fd = QZopenSharedLog(ZRS_SEC_DEBUG_LOG);
    if (fd < 0) return errno;
    size_t done = 0;
    while (done < length) {
        // A write may take fewer bytes than offered. If 60 of 100 are taken, the next turn offers
        // the 40 left from offset 60; an interrupted call is simply repeated.
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return 0;
}

std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    // Measuring uses up an argument list, and the text is formatted in a second pass, so the first
    // pass works on a copy.
    va_copy(copy, ap);
    const int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    // vsnprintf needs room for a terminator, which the resize below takes off again. A length of 5
    // gives a string of 6, then 5.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&out[0], out.size(), fmt, ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Declared apart from its definition to carry the attribute, by which the compiler checks
// arguments against the format text.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

// The limit that lets zrs_dumpSettings copy a prefix into an array of ZRS_PREFIX_MAX + 1 bytes.
bool validPrefix(const char* prefix) { return prefix && strlen(prefix) <= ZRS_PREFIX_MAX; }

std::string pointerText(const void* p) {
    return format("0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
}

// Falls back to the plain number of seconds when the time cannot be broken down or printed.
std::string timeText(time_t t) {
    struct tm local;
    char text[64];
    if (!localtime_r(&t, &local) || !strftime(text, sizeof text, "%a %b %d %T %Y", &local))
        return std::to_string(static_cast<long long>(t));
    return text;
}

// One debug line: header, prefix, text.
void line(const char* file, int lineNo, const char* prefix, const std::string& text) {
    // The three pieces are joined first, so that they go out in one append and not in three that
    // other programs' output could come between.
    secLog.puts((std::string(getLogHeader(file, lineNo)) + prefix + text).c_str());
}

// Uses the real user id, so a set-uid program still names the person who started it. The result is
// empty when there is no entry or it does not fit the buffer.
std::string realUserName() {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found) return "";
    return found->pw_name;
}

// Resets _sec to null after the delete, so that a later request builds a new record instead of
// using a freed one.
void forgetConnection() {
    if (!_sec) return;
    _sec->ch.shutdown();
    delete _sec;
    _sec = nullptr;
}

// Connects the new connection record as the security-level request does:
// 0, or 4 with the record forgotten.
int connectToDaemon() {
    if (!ZRisClient()) {
        // With a socket path, a nonzero result from call means connected. The two port forms below
        // report the opposite way, with zero for connected, so the tests must not be made alike.
        if (_sec->ch.call(ZRS_SEC_SOCKET)) return 0;
        forgetConnection();
        secLogMsg(4, 1, 0, "\nProcess: %d could not connect to server UNIX domain socket: %s n",
                  static_cast<int>(getpid()), ZRS_SEC_SOCKET);
        return 4;
    }
    const int port = QZwGetServicePort(ZRS_SEC_SERVICE, ZRS_SEC_PORT_DEFAULT);
    const bool named = defhost && *defhost;
    if (named ? _sec->ch.call(defhost, port) != 0 : _sec->ch.call(port) != 0) return 0;
    forgetConnection();
    // The record is already gone here; the message uses only defhost and the port, which is turned
    // to host order for printing alone.
    secLogMsg(4, 1, 0, "\nProcess: %d could not connect to server: %s port: %d: \n",
              static_cast<int>(getpid()), named ? defhost : "localhost",
              static_cast<int>(ntohs(static_cast<uint16_t>(port))));
    return 4;
}

}  // namespace

// ---- the log stream ----------------------------------------------------------------------------

void SecLog::puts(const char* text) {
    const char* t = text ? text : "NULL POINTER IN LOG DATA";
    const int rc = appendToLog(t, strlen(t));
    // Keeps the latest failure: a later append that succeeds does not set errVal back.
    if (rc) errVal = rc;
}

// Each insertion is an append of its own, so in a chain of them another program's text may come
// between two parts.
SecLog& SecLog::operator<<(const char* text) {
    puts(text);
    return *this;
}

SecLog& SecLog::operator<<(int value) {
    puts(std::to_string(value).c_str());
    return *this;
}

SecLog& SecLog::operator<<(const void* pointer) {
    puts(pointerText(pointer).c_str());
    return *this;
}

const char* getLogHeader(const char* file, int lineNo) {
    const char* name = file ? file : "";
    // Keeps what follows the last slash, so a long build path does not fill the column.
    if (const char* slash = strrchr(name, '/')) name = slash + 1;
    char when[32];
    const time_t now = time(nullptr);
    struct tm local;
    // A full date and time is 8 + 1 + 8 = 17 characters. Anything else is replaced by 17 blanks,
    // which keeps the columns in line.
    if (!localtime_r(&now, &local) || strftime(when, sizeof when, "%m/%d/%y %H:%M:%S", &local) != 17)
        snprintf(when, sizeof when, "%17s", "");
    snprintf(LogHeader, sizeof LogHeader, "%20s[%4.4d] %s | ", name, lineNo, when);
    return LogHeader;
}

// Writes the bare text, with no header or prefix, and adds no newline. Unlike SecLog::puts it does
// not record a failed open in errVal.
void secDebugLog(const char* fmt, ...) {
    if (!fmt) return;
    va_list ap;
    va_start(ap, fmt);
    const std::string text = vformat(fmt, ap);
    va_end(ap);
    appendToLog(text.data(), text.size());
}

void zrs_debugLine(int kind, const char* file, int lineNo, const char* prefix, const char* fmt, ...) {
    const bool wanted = kind == ZRS_DEBUG_MEMORY ? SecMemDebug != 0 : SecDebug != 0;
    if (!wanted || !fmt) return;
    va_list ap;
    va_start(ap, fmt);
    const std::string text = vformat(fmt, ap);
    va_end(ap);
    line(file, lineNo, prefix ? prefix : "", text);
}

// Indents in place by five blanks. The buffer must hold ZRS_PREFIX_MAX + 1 bytes; a prefix that
// would grow past the limit stays as it is, so deep nesting merely stops indenting.
void growPrefix(char* prefix) {
    if (!prefix) return;
    const size_t n = strlen(prefix);
    if (n + 5 > ZRS_PREFIX_MAX) return;
    memset(prefix + n, ' ', 5);
    prefix[n + 5] = '\0';
}

void growPrefix(char* newPrefix, const char* prefix) {
    if (!newPrefix || !prefix) return;
    const size_t n = strlen(prefix);
    // Here newPrefix is left untouched, not filled with the old prefix, so the caller should have
    // put a valid string in it beforehand.
    if (n + 5 > ZRS_PREFIX_MAX) return;
    // memmove, unlike memcpy, allows the two buffers to overlap; the length was taken before
    // anything is overwritten.
    memmove(newPrefix, prefix, n);
    memset(newPrefix + n, ' ', 5);
    newPrefix[n + 5] = '\0';
}

// ---- dumps ---------------------------------------------------------------------------------------

void zrs_dumpSettings(ZRSContext* settings, const char* prefix) {
    // A null or overlong prefix gives way to the default, which keeps the strcpy into grown within
    // its bounds.
    const char* p = validPrefix(prefix) ? prefix : ZRS_DEFAULT_PREFIX;
    if (!settings) return;
    line(__FILE__, __LINE__, p, "ZRSContext (" + pointerText(settings) + ") \n");
    line(__FILE__, __LINE__, p, "==================\n");
    char grown[ZRS_PREFIX_MAX + 1];
    strcpy(grown, p);
    growPrefix(grown);
    auto field = [&](const char* name, const std::string& value) {
        line(__FILE__, __LINE__, grown, std::string(" ") + name + "= " + value + "\n");
    };
    GList<Auditlog>* archives = settings->get_auditlogListX();
    field("auditlogListX", pointerText(archives));
    char inner[ZRS_PREFIX_MAX + 1];
    // Archive entries are indented one step further in a copy, because field goes on using grown
    // for the settings after the loop.
    strcpy(inner, grown);
    growPrefix(inner);
    for (int i = 0; i < archives->size(); ++i) {
        const Auditlog* a = (*archives)[i];
        if (!a) continue;
        line(__FILE__, __LINE__, grown, "AuditLog:\n");
        line(__FILE__, __LINE__, inner,
             std::string(" logname= ") + (a->logname ? a->logname : "NULL") + "\n");
        line(__FILE__, __LINE__, inner, " fsize= " + std::to_string(a->fsize) + "\n");
    }
    field("file_flag", std::to_string(settings->GetFileStatus()));
    field("security_level_flag", std::to_string(settings->get_sec_level()));
    field("security_audit_mask", std::to_string(settings->retrieve_audit_mask()));
    field("security_audit_cursize", std::to_string(settings->retrieve_audit_cursize()));
    field("security_audit_numlog", std::to_string(settings->retrieve_audit_numlog()));
    field("security_audit_spfile", std::to_string(settings->retrieve_audit_spfile()));
    field("security_audit_spsize", std::to_string(settings->retrieve_audit_spsize()));
    field("testmode_machine", settings->getTestHost());
    field("testmode_userid", settings->getTestID());
    field("audit_logname", settings->retrieve_audit_logname());
    field("login_retry_limit", std::to_string(settings->get_login_retry_limit()));
    field("zrsec_server_name", settings->getZRSecServerName());
    field("zrcc_distrib_flag", std::to_string(settings->getDistributionServerFlag()));
    field("prompt_for_login", std::to_string(settings->getPromptForLogin()));
    field("WakeUpTime", timeText(settings->getWakeUpTime()));
    field("last_time_updated", timeText(settings->getLastTimeUpdated()));
    // field takes a std::string, which must not be built from a null pointer, so an unset
    // directory gets a line of its own.
    if (settings->get_auditlog_altdir())
        field("auditlog_altdir", settings->get_auditlog_altdir());
    else
        line(__FILE__, __LINE__, grown, " auditlog_altdir= NULL\n");
}

void zrs_setDumpSections(ZRSDumpSection users, ZRSDumpSection connections) {
    dumpUsers = users;
    dumpConnections = connections;
}

void dumpSecurityDataAreas() {
    const char* p = ZRS_DEFAULT_PREFIX;
    line(__FILE__, __LINE__, p, kStars);
    line(__FILE__, __LINE__, p, "dumping data\n");
    line(__FILE__, __LINE__, p, kStars);
    line(__FILE__, __LINE__, p, "zruser_list:\n");
    if (dumpUsers) dumpUsers(p);
    line(__FILE__, __LINE__, p, kHyphens);
    line(__FILE__, __LINE__, p, "connectxn_tab:\n");
    if (dumpConnections) dumpConnections(p);
    line(__FILE__, __LINE__, p, kHyphens);
    line(__FILE__, __LINE__, p, "sec_context:\n");
    if (sec_context)
        zrs_dumpSettings(sec_context, p);
    else
        line(__FILE__, __LINE__, p, "sec_context is NULL \n");
    line(__FILE__, __LINE__, p, kHyphens);
    line(__FILE__, __LINE__, p, "sec_loginfo:\n");
    // Only the address of sec_loginfo is logged, not what it holds.
    if (sec_loginfo)
        line(__FILE__, __LINE__, p, "sec_loginfo=" + pointerText(sec_loginfo) + "\n");
    else
        line(__FILE__, __LINE__, p, "sec_loginfo is NULL \n");
    line(__FILE__, __LINE__, p, kHyphens);
}

// ---- the dump request ----------------------------------------------------------------------------

int zrs_debugMessage(int kind) {
    // A process that has sec_context itself sends nothing and gets the security level back instead
    // of a status.
    if (sec_context) return sec_context->get_sec_level();
    if (!_sec) {
        _sec = new (std::nothrow) secInfo;
        if (!_sec) return 3;
    }
    // Looked up once and then kept in the global for later calls.
    if (!defhost) defhost = QZDefaultServerName();
    int rc = connectToDaemon();
    // connectToDaemon has already dropped the record on failure, so nothing is left to undo.
    if (rc) return rc;

    // Kind 1 picks the first request; any other value picks the second.
    _APiMsg msg(kind == 1 ? ZRS_MSG_SEC_DUMP_DATA : ZRS_MSG_SEC_DUMP_DATA_2);
    const std::string user = realUserName();
    if (msg.setParameter(defhost ? defhost : "", StaticParm) < 0 ||
        msg.setParameter(user.c_str(), StaticParm) < 0) {
        forgetConnection();
        return 3;
    }
    if (msg.send(&_sec->ch) < 0) {
        msg.deleteParameters();
        forgetConnection();
        secLogMsg(4, 1, 0, "Error sending APiMsg. MsgChannel shutdown.\n");
        return 6;
    }
    msg.deleteParameters();
    secTraceMsg(1, 0, "\n<-------- _MSG_SEC_DUMP_DATA  request sent from process: %d to host %s: \n",
                static_cast<int>(getpid()), defhost ? defhost : "");
    // The daemon does not answer; the connection has done its work.
    forgetConnection();
    return 0;
}

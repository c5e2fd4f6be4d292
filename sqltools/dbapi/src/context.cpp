// The handle's one-time initialisation from the settings and dbconf.dat,
// the commit mode, the row buffer and the small checks the layer and the
// tools share.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "qzlookup.h"

using zrdb::format;

int initflag = 0;
int db_retry_cnt = 0;
// The first run is not counted, so 3 allows four runs in all.
int db_retry_max = 3;
std::string trace_str;

namespace {

// The kinds for which zrInitDb also wants a user and a password, and reads dbconf.dat when either
// is missing. Case does not matter, as the test comes before the kind is put in capitals.
bool keyword(const std::string& kind) {
    return !strcasecmp(kind.c_str(), "SYBASE") || !strcasecmp(kind.c_str(), "ORACLE") ||
           !strcasecmp(kind.c_str(), "RQ9/Axel");
}

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

// One line of dbconf.dat: at most 99 characters kept, the last character
// (its newline) dropped. False at the end of the file.
bool readLine(FILE* f, std::string* out) {
    char buf[100];
    if (!fgets(buf, sizeof buf, f)) return false;
    size_t n = strlen(buf);
    if (n > 0) buf[n - 1] = '\0';
    out->assign(buf);
    // A longer line's rest is not the next line.
    if (n == sizeof buf - 1 && buf[n - 1] != '\n') {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {
        }
    }
    return true;
}

void wipe(std::string& s) {
    // clear() alone would leave the characters in the string's memory, and an ordinary memset
    // before it could be optimised away; explicit_bzero is not.
    if (!s.empty()) explicit_bzero(&s[0], s.size());
    s.clear();
}

// A runner the file's mode keeps out learns which group lets it in: the
// installation gives the file to root and group qz alone.
void tellGroupNeeded(const char* path) {
    struct stat st;
    // The message is only a hint, so a failing lstat ends it silently. A group without a name is
    // shown by its number.
    if (lstat(path, &st) != 0) return;
    const struct group* g = getgrgid(st.st_gid);
    const std::string name = g && g->gr_name ? g->gr_name : std::to_string(st.st_gid);
    fprintf(stderr, _reldbapiMsg(1, 5, "Only root and the members of group %s may read %s: run the tool as one of them.\n"),
            name.c_str(), path);
}

}  // namespace

int zrReadDbConf(zrDbHandle* h, zrDbSettings* conf) {
    char path[PATH_MAX];
    // Sixteen bytes stay free behind the directory: enough for the ten characters of dbconf.dat, a
    // separator and the closing null.
    snprintf(path, sizeof path - 16, "%s", _QZconfDirName());
    _QZConcatPath(path, "dbconf.dat");
    // Never through a link: the file steers where the log is written.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "r");
    if (!f) {
        // errno is saved at once, since close and fprintf may change it before the EACCES test.
        const int why = errno;
        if (fd >= 0) close(fd);
        fprintf(stderr, _reldbapiMsg(1, 2, "Could not open %s file.\n"), path);
        if (why == EACCES) tellGroupNeeded(path);
        return 1;
    }
    // The order of this table is the order of the lines in the file: kind, user, password,
    // instance, log, trace. The trace mask, a number, follows them and is read separately.
    struct Line {
        std::string* field;
        size_t limit;
    } lines[] = {{&conf->databaseKind, ZR_KIND_MAX}, {&conf->userId, ZR_USER_MAX},
                 {&conf->password, ZR_PASSWORD_MAX}, {&conf->instanceName, ZR_INSTANCE_MAX},
                 {&conf->logFile, ZR_PATH_MAX},      {&conf->traceFile, ZR_PATH_MAX}};
    std::string mask;
    int result = 0;
    // A short file leaves the later fields empty (the defaults then) and the
    // trace mask not given.
    conf->traceMask = -1;
    bool more = true;
    for (const Line& l : lines) {
        if (!(more = readLine(f, l.field))) break;
        // A field over its limit fails the whole read, and the mask is then not looked at. A file
        // that merely ends early is no failure.
        if (zrCheckStrLen(h, *l.field, l.limit)) {
            result = 1;
            more = false;
            break;
        }
    }
    // A line without leading digits gives 0 from strtol, which is a given mask of 0 and not the -1
    // for a missing one.
    if (more && readLine(f, &mask)) conf->traceMask = int(strtol(mask.c_str(), nullptr, 10));
    fclose(f);
    // The layer authenticates through libqdl: the password is not kept.
    wipe(conf->password);
    return result;
}

int zrInitDb(zrDbHandle* h, zrDbSettings* s, const char* applicationId) {
    // The flag belongs to the process, not to the handle: after one success a call with any other
    // handle also ends with error 29. A failed call leaves it 0, so the initialisation can be
    // tried again.
    if (initflag) {
        zrSetError(h, 29);
        return -1;
    }
    // A state left by an earlier failed attempt is used again rather than allocated twice.
    if (!h->state) h->state = new (std::nothrow) zrDbState();
    if (!h->state) {
        zrSetError(h, 9);
        return -1;
    }
    zrDbState* st = h->state;
    *st = zrDbState();
    std::string app = applicationId ? applicationId : "";
    // No log is open yet on a first attempt, so a text over 30 characters only sets error 28 in
    // the handle.
    if (zrCheckStrLen(h, app, ZR_APPID_MAX)) return -1;
    st->applicationId = app;
    st->commitMode = 1;

    zrDbSettings conf;
    // One missing setting is enough to read the file. When all are given, dbconf.dat is not opened
    // and conf keeps its empty defaults.
    bool mustRead = s->databaseKind.empty() ||
                    (keyword(s->databaseKind) && (s->userId.empty() || s->password.empty())) ||
                    s->instanceName.empty() || s->traceFile.empty() || s->logFile.empty() || s->traceMask == -1;
    if (mustRead && zrReadDbConf(h, &conf)) return -1;

    // The log.
    if (s->logFile.empty()) {
        // The given setting comes first, then dbconf.dat, then the built-in path. The choice is
        // written back into the caller's settings, as with the other fields. Values from the file
        // need no test here because zrReadDbConf has tested their length.
        s->logFile = conf.logFile.empty() ? ZR_DEFAULT_DBLOG : conf.logFile;
    } else if (zrCheckStrLen(h, s->logFile, ZR_PATH_MAX)) {
        return -1;
    }
    h->logPath = s->logFile;
    // An attempt that failed after this point has left its log open; it is closed before the
    // handle gets the new one.
    if (h->logFile) fclose(h->logFile);
    h->logFile = zrdb::openAppend(h->logPath);
    if (!h->logFile) {
        fprintf(stderr, _reldbapiMsg(1, 1, "Could not open %s file. Please check privileges.\n"), h->logPath.c_str());
        return -1;
    }

    // The trace.
    if (s->traceFile.empty()) {
        s->traceFile = conf.traceFile.empty() ? ZR_DEFAULT_DBTRACE : conf.traceFile;
    } else if (zrCheckStrLen(h, s->traceFile, ZR_PATH_MAX)) {
        return -1;
    }
    h->tracePath = s->traceFile;
    if (h->traceFile) fclose(h->traceFile);
    h->traceFile = zrdb::openAppend(h->tracePath);
    // Unlike the log, the trace is optional: the failure is reported and logged, the mask becomes
    // 0 and the initialisation goes on. The log must therefore be opened first.
    if (!h->traceFile) {
        fprintf(stderr, _reldbapiMsg(1, 1, "Could not open %s file. Please check privileges.\n"),
                h->tracePath.c_str());
        zrLog(h, format("Could not open %s file. Please check privileges.", h->tracePath.c_str()));
        st->activeTraceMask = 0;
    }

    // The mask.
    if (s->traceMask == -1 && conf.traceMask >= 0) s->traceMask = conf.traceMask;
    h->traceMask = s->traceMask;
    if (h->traceFile)
        zrSetTraceMask(h, h->traceMask);
    else
        zrLog(h, "Tracing is not enabled because tracefile is not open.");

    // The kind and the instance.
    if (s->databaseKind.empty()) {
        s->databaseKind = conf.databaseKind;
    } else if (zrCheckStrLen(h, s->databaseKind, ZR_KIND_MAX)) {
        return -1;
    }
    s->databaseKind = upper(s->databaseKind);
    // This holds the kind keyword only until zrOpenDb succeeds and replaces it with the vendor
    // name.
    h->databaseKind = s->databaseKind;
    if (s->instanceName.empty()) {
        s->instanceName = conf.instanceName;
    } else if (zrCheckStrLen(h, s->instanceName, ZR_INSTANCE_MAX)) {
        return -1;
    }
    h->instanceName = s->instanceName;

    std::string summary = format("Application Id: %s,     Logfile name: %s, Tracefile name: %s, Tracemask: %d",
                                 st->applicationId.c_str(), h->logPath.c_str(), h->tracePath.c_str(), h->traceMask);
    zrLog(h, summary);
    ZR_TRACE(h, "Data taken after initialization.", ZR_TRACE_MISC);
    ZR_TRACE(h, summary, ZR_TRACE_MISC);
    st->initialised = 1;
    // Set last, so that each early return above leaves the process uninitialised.
    initflag = 1;
    return 0;
}

int zrSetCommit(zrDbHandle* h, int mode) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrSetCommit");
    if (mode != 0 && mode != 1) {
        ZR_LOG_ERROR(h, 21);
        if (h->state) ZR_TRACE(h, h->errorText, ZR_TRACE_ERROR);
        return -1;
    }
    if (!h->state) return 0;
    h->state->commitMode = mode;
    // On an open connection the batching follows the mode at once: on for mode 0, off for mode 1.
    // Before the open only the mode is stored, and zrOpenDbSQL acts on it.
    if (h->state->connected &&
        !zrdb::protectedCall(h, __LINE__, [&] { QDL_batch_inserts(h->qdlInstance, h->qdlConnection, mode == 0); }))
        return -1;
    return 0;
}

int zrIsDbOpen(zrDbHandle* h) { return zrdb::connected(h) ? 1 : 0; }

namespace zrdb {

void dropRows(zrDbHandle* h) {
    if (!h->state || h->state->rows.empty()) return;
    // The buffer owns its rows; the virtual destructor of zrRowRecord lets each derived record be
    // deleted through the base pointer.
    for (auto it = h->state->rows.rbegin(); it != h->state->rows.rend(); ++it) delete *it;
    h->state->rows.clear();
    h->state->cursor = 0;
    h->state->selectionKind = ZR_SEL_NONE;
}

int startSelection(zrDbHandle* h) {
    h->rowCount = 0;
    zrDbState* st = h->state;
    // With 5 rows and the cursor at 3, two rows are still unread and the new selection is refused
    // with error 10; the caller must fetch them or call zrCancelSelect. With the cursor at 5 the
    // old rows are dropped.
    if (st->cursor < st->rows.size()) {
        ZR_LOG_ERROR(h, 10);
        ZR_TRACE(h, st->traceText, ZR_TRACE_ERROR);
        return 1;
    }
    // Every row was fetched but the selection was not ended: its rows go, so
    // that the fetch hands out the new selection's.
    dropRows(h);
    return 0;
}

}  // namespace zrdb

int zrCancelSelect(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCancelSelect");
    zrdb::dropRows(h);
    return 0;
}

int updateLinkList(zrDbHandle* h, zrRowRecord* row) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "updateLinkList");
    try {
        h->state->rows.push_back(row);
    } catch (const std::bad_alloc&) {
        // The row belongs to the buffer even when it could not be stored, so the caller must not
        // delete it after a failure.
        delete row;
        ZR_LOG_ERROR(h, 9);
        ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
        return 1;
    }
    ++h->rowCount;
    return 0;
}

int zrParseTime(zrDbHandle* h, const char* text, time_t* result) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
    // 03052024140759 is read as 3 May 2024, 14:07; the seconds are ignored. Missing fields stay 0,
    // so 03052024 means midnight, while a missing day or month fails the test below.
    sscanf(text ? text : "", "%2d%2d%4d%2d%2d", &day, &month, &year, &hour, &minute);
    struct tm t {};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    // -1 lets mktime find out whether summer time applies on that date.
    t.tm_isdst = -1;
    time_t when = mktime(&t);
    struct tm back {};
    // mktime shifts impossible dates instead of refusing them: 31 February 2024 becomes 2 March.
    // Converting back and comparing each field finds this, and also an hour skipped when summer
    // time begins. On failure the caller's result stays untouched.
    bool same = when != time_t(-1) && localtime_r(&when, &back) && back.tm_mday == day && back.tm_mon == month - 1 &&
                back.tm_year == year - 1900 && back.tm_hour == hour && back.tm_min == minute;
    if (!same) {
        zrLog(h, format("%s is not a valid time string in the command.", text ? text : ""));
        return 1;
    }
    *result = when;
    return 0;
}

int zrParseTimeString(zrDbHandle* h, const char* text, time_t* result) { return zrParseTime(h, text, result); }

// 0 means numeric and -1 not. A sign is no digit, so -5 is refused; an empty or null text has no
// wrong character and gives 0.
int zrIsNumeric(const char* text) {
    for (const char* p = text ? text : ""; *p; ++p)
        if (!isdigit(static_cast<unsigned char>(*p))) return -1;
    return 0;
}

int zrCheckStrLen(zrDbHandle* h, const std::string& text, size_t maximum) {
    if (text.size() <= maximum) return 0;
    // zrInitDb calls this before the log is open; the error then goes into the handle only.
    if (h->logFile)
        ZR_LOG_ERROR(h, 28);
    else
        zrSetError(h, 28);
    return 1;
}

int zrCheckTrapCategory(zrDbHandle* h, int category) {
    // Categories 0 to 8 are valid. The -1 that means any category in a filter fails here, so a
    // caller must test for it first.
    if (category >= 0 && category <= 8) return 0;
    h->status = -1;
    ZR_LOG_ERROR(h, 24);
    return 1;
}

int zrCheckTrapSource(zrDbHandle* h, const std::string& source) {
    // Only the first character is compared with the letters, and an empty source is refused.
    if (!source.empty() && strchr(ZR_TRAP_SOURCES, source[0])) return 0;
    h->status = -1;
    ZR_LOG_ERROR(h, 23);
    return 1;
}

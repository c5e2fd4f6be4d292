// Login, shift-in and logout of a security user at the daemon, the login
// record that the process keeps for the session, and the start of the
// security client daemon on a client station.
//
// The passkey of the session is always the one the user gave: the daemon's
// answer to a login carries the status, its start time and its process id,
// and nothing in an answer can replace the passkey the client holds.
#include <errno.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzhost.h"
#include "qzlookup.h"
#include "zrstransport.h"

int cmd_line_flag = 0;

namespace {

const int kRefusedBeforeSending = 26;
const int kNoLoginRecord = 35;
const int kMalformedAnswer = 33;
const int kLoginBufferSize = 1024;
// The logout's process list comes in one answer.
const int kProcListBufferSize = 64 * 1024;

bool realUserName(std::string& name) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found) return false;
    name = found->pw_name;
    return true;
}

// The station's canonical name; the name itself when the host database does
// not know it (the daemon checks the client against the user's profile).
bool canonicalHost(std::string& host) {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return false;
    const char* official = qzgethost(name);
    host = official && *official ? official : name;
    return true;
}

bool lengthIn(const char* text, size_t max) {
    if (!text) return false;
    const size_t n = strnlen(text, max + 1);
    return n >= 1 && n <= max;
}

void copyField(char* to, size_t size, const char* from) {
    snprintf(to, size, "%s", from ? from : "");
}

// The NUL-terminated fields of an answer, read without passing its end.
class Fields {
public:
    Fields(const char* buf, int length) : p_(buf), end_(buf + (length > 0 ? length : 0)) {}
    bool next(std::string& text) {
        const void* nul = p_ < end_ ? memchr(p_, '\0', static_cast<size_t>(end_ - p_)) : nullptr;
        if (!nul) return false;
        text.assign(p_, static_cast<const char*>(nul));
        p_ = static_cast<const char*>(nul) + 1;
        return true;
    }
    bool nextNumber(long& value) {
        std::string text;
        if (!next(text) || text.empty()) return false;
        char* stop = nullptr;
        errno = 0;
        value = strtol(text.c_str(), &stop, 10);
        return errno == 0 && *stop == '\0';
    }

private:
    const char* p_;
    const char* end_;
};

// The status at the head of an answer, or kMalformedAnswer.
int answerStatus(const char* buf, int length) {
    Fields f(buf, length);
    long status = 0;
    if (!f.nextNumber(status) || status < 0 || status > 0x7fffffff) return kMalformedAnswer;
    return static_cast<int>(status);
}

// Makes sure the process talks to the daemon through a security context.
int connectForLogin() {
    if (!sec_context) {
        const int level = zrs_isSecOn();
        if (level != ZRS_SEC_ON && level != ZRS_SEC_OFF && level != ZRS_SEC_TESTMODE) return level;
    }
    if (_sec && _sec->isConnected && client_context_handle == GSS_C_NO_CONTEXT) return zrs_do_gss_init();
    return 0;   // without a connection the send answers why
}

// Ends the session of the record at the daemon and stops the processes the
// daemon names. 0, or the status of the step that failed.
int logoutAtDaemon(const ZRSLogInfo& record) {
    unsigned char packed[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(record, packed);
    int rc = zrs_secSendMsg(reinterpret_cast<const char*>(packed), ZRS_LOGINFO_SIZE,
                            ZRS_MSG_SEC_USER_LOGOUT, 1);
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending Logout APiMsg. MsgChannel shutdown.\n");
        return rc;
    }
    secTraceMsg(1, 0, "<------- _MSG_SEC_USER_LOGOUT request sent to server: %s \n", defhost ? defhost : "");

    char answer[64];
    int length = 0;
    rc = zrs_secRecvMsg(answer, sizeof answer, length, ZRS_MSG_SEC_USER_LOGOUT);
    if (rc) {
        secLogMsg(4, 1, 0, "Error receiving Logout APiMsg. MsgChannel shutdown.\n");
        return rc;
    }
    rc = answerStatus(answer, length);
    if (rc) return rc;

    rc = zrs_secRecvMsg(answer, sizeof answer, length, ZRS_MSG_SEC_USER_LOGOUT);
    if (rc) {
        secLogMsg(4, 1, 0, "Logout: Error receiving APiMsg result: %d.\n", rc);
        return rc;
    }
    long count = 0;
    Fields countField(answer, length);
    if (!countField.nextNumber(count) || count < 0 || count > kProcListBufferSize / 4) {
        secLogMsg(4, 1, 0, "Logout: malformed number of processes.\n");
        return kMalformedAnswer;
    }
    secTraceMsg(1, 0, "zrs_userLogout: has %d processes to kill.\n", static_cast<int>(count));
    if (count == 0) return 0;

    std::vector<char> list(kProcListBufferSize);
    rc = zrs_secRecvMsg(list.data(), static_cast<int>(list.size()), length, ZRS_MSG_SEC_USER_LOGOUT);
    if (rc) {
        secLogMsg(4, 1, 0, "Logout: Error receiving APiMsg result: %d.\n", rc);
        return rc;
    }
    std::vector<ZRSProcEntry> entries;
    rc = zrs_parseProcList(list.data(), length, static_cast<int>(count), entries);
    if (rc) {
        secLogMsg(4, 1, 0, "Logout: malformed process list.\n");
        return rc;
    }
    char user[sizeof record.client_id];
    copyField(user, sizeof user, record.client_id);
    int killed = 0;
    for (ZRSProcEntry& e : entries) {
        if (e.pid <= 0) continue;
        const int result = zrs_ZRproccesskiller(user, e.pid, &e.name[0]);
        if (result == 0) ++killed;
        secTraceMsg(1, 0, "Logout user %s kill process id: %d result=%d.\n", user, e.pid, result);
    }
    secTraceMsg(1, 0, "User Logout killed %d QZ processes.\n", killed);
    return 0;
}

}  // namespace

int zrs_userLogin(char* zrid, char* zrgid, unsigned char* p_key) {
    int status = kRefusedBeforeSending;
    std::string user, host;
    if (!realUserName(user)) {
        secLogMsg(4, 1, 0, "Cannot read login name from password file.");
        return status;
    }
    if (!canonicalHost(host)) {
        secLogMsg(4, 1, 0, "Client hostname length invalid\n");
        return status;
    }
    if (!lengthIn(zrid, 8)) {
        secLogMsg(4, 1, 0, "zrlogin name length is invalid.\n");
        return status;
    }
    if (!lengthIn(zrgid, 8)) {
        secLogMsg(4, 1, 0, "zrgroupid name length is invalid.\n");
        return status;
    }
    if (!lengthIn(user.c_str(), 8)) {
        secLogMsg(4, 1, 0, "User name length invalid\n");
        return status;
    }
    if (!lengthIn(host.c_str(), 255)) {
        secLogMsg(4, 1, 0, "login hostname length invalid\n");
        return status;
    }
    if (!p_key) {
        secLogMsg(4, 1, 0, "login passkey missing.\n");
        return status;
    }
    std::string request;
    for (const char* field : {static_cast<const char*>(zrid), static_cast<const char*>(zrgid), user.c_str(),
                              host.c_str()}) {
        request += field;
        request += '\0';
    }
    request.append(reinterpret_cast<const char*>(p_key), 8);

    status = connectForLogin();
    if (status) return status;
    status = zrs_secSendMsg(request.data(), static_cast<int>(request.size()), ZRS_MSG_SEC_USER_LOGIN, 1);
    if (status) {
        secLogMsg(4, 1, 0, "Error sending Login message\n");
        return status;
    }
    secTraceMsg(1, 0, "<-------- _MSG_SEC_USER_LOGIN req sent to server %s\n", defhost ? defhost : "");

    char answer[kLoginBufferSize];
    int length = 0;
    status = zrs_secRecvMsg(answer, sizeof answer, length, ZRS_MSG_SEC_USER_LOGIN);
    if (status) {
        secLogMsg(4, 1, 0, "Error receiving Login message\n");
        return status;
    }
    status = answerStatus(answer, length);
    if (security_verbose)
        secTraceMsg(1, 0, "-------> _MSG_SEC_USER_LOGIN response: %d recvd from :%s\n\n", status,
                    defhost ? defhost : "");
    if (status) return status;
    Fields f(answer, length);
    std::string ignored;
    long startTime = 0, daemonPid = 0;
    if (!f.next(ignored) || !f.nextNumber(startTime) || !f.nextNumber(daemonPid)) {
        secLogMsg(4, 1, 0, "Login answer is incomplete.\n");
        return kMalformedAnswer;
    }

    ZRSLogInfo* record = new ZRSLogInfo();
    copyField(record->zrlogin, sizeof record->zrlogin, zrid);
    copyField(record->zrgroup, sizeof record->zrgroup, zrgid);
    copyField(record->client_id, sizeof record->client_id, user.c_str());
    copyField(record->client_host, sizeof record->client_host, host.c_str());
    copyField(record->servername, sizeof record->servername, defhost);
    record->status = ZRLOGIN;
    record->sync_val = static_cast<int32_t>(startTime);
    memcpy(record->passkey, p_key, sizeof record->passkey);
    record->qzw_pid = cmd_line_flag == 3 ? static_cast<int32_t>(getppid()) : 0;
    char display[256] = {};
    if (zrs_setupDisplayName(display) == 0)
        copyField(record->display, sizeof record->display, display);
    else
        secLogMsg(4, 1, 0, "login could not store user DISPLAY setting.\n");
    delete sec_loginfo;
    sec_loginfo = record;

    status = zrs_update_Cache(sec_loginfo);
    if (status) {
        // Without the cache no later process of the user knows the session;
        // it is ended at the daemon rather than left behind unusable.
        (void)logoutAtDaemon(*sec_loginfo);
        delete sec_loginfo;
        sec_loginfo = nullptr;
        secTraceMsg(1, 0, "login updateCache result: %d\n", status);
        return status;
    }
    (void)startup_clientd();
    return 0;
}

int zrs_shiftLogin(char* zrid, unsigned char* p_key) {
    if (!sec_loginfo) {
        secLogMsg(4, 1, 0, "Shift-In could not retrieve login cache info\n");
        return kNoLoginRecord;
    }
    if (!lengthIn(zrid, 8) || !p_key) {
        secLogMsg(4, 1, 0, "zrlogin name length is invalid.\n");
        return kRefusedBeforeSending;
    }
    if (!strcmp(zrid, sec_loginfo->zrlogin) && !memcmp(p_key, sec_loginfo->passkey, 8)) return 0;

    std::string request;
    for (const char* field : {static_cast<const char*>(zrid), static_cast<const char*>(sec_loginfo->zrgroup),
                              static_cast<const char*>(sec_loginfo->client_id),
                              static_cast<const char*>(sec_loginfo->client_host)}) {
        request += field;
        request += '\0';
    }
    request.append(reinterpret_cast<const char*>(p_key), 8);
    request += sec_loginfo->zrlogin;
    request += '\0';

    int status = connectForLogin();
    if (status) return status;
    status = zrs_secSendMsg(request.data(), static_cast<int>(request.size()), ZRS_MSG_SEC_USER_SHIFT_IN, 1);
    if (status) {
        secLogMsg(4, 1, 0, "Error sending shift Login message\n");
        return status;
    }
    secTraceMsg(1, 0, "<-------- _MSG_SEC_USER_SHIFT_IN request sent to server: %s \n", defhost ? defhost : "");
    char answer[kLoginBufferSize];
    int length = 0;
    // The daemon answers a shift-in as a login.
    status = zrs_secRecvMsg(answer, sizeof answer, length, ZRS_MSG_SEC_USER_LOGIN);
    if (status) return status;
    status = answerStatus(answer, length);
    secTraceMsg(1, 0, "--------> _MSG_SEC_USER_SHIFT_IN response %d from server: %s \n", status,
                defhost ? defhost : "");
    if (status) return status;

    copyField(sec_loginfo->zrlogin, sizeof sec_loginfo->zrlogin, zrid);
    sec_loginfo->status = ZRSHIFTIN;
    memcpy(sec_loginfo->passkey, p_key, sizeof sec_loginfo->passkey);
    status = zrs_update_Cache(sec_loginfo);
    if (status) secLogMsg(4, 1, 0, "Could not open Uuid cachefile\n");
    return status;
}

int zrs_userLogout(char*) {
    if (!sec_loginfo) {
        secLogMsg(4, 1, 0, "Logout without a login record.\n");
        return kNoLoginRecord;
    }
    const int status = logoutAtDaemon(*sec_loginfo);
    if (status) return status;
    // The session is gone at the daemon; so is the user's cache (and with
    // it the process's record).
    (void)zrs_delete_Cache(sec_loginfo);
    return 0;
}

int startup_clientd() {
    if (!ZRisClient()) return 0;
    FILE* f = fopen(ZRS_CLIENTD_PIDFILE, "re");
    if (f) {
        int pid = 0;
        const bool read = fscanf(f, "%d", &pid) == 1;
        fclose(f);
        if (read && pid > 0) {
            char name[256];
            zrs_getprocmd(name, pid);
            if (!strcmp(name, "zrsecltd")) return 0;
        }
        // A pid file that names nothing, or another program, does not keep
        // the client daemon from being started.
    }
    // The client daemon runs as root, started with the station; a user's
    // login never starts one of its own (it could not act for the station).
    if (geteuid() != 0) {
        secLogMsg(4, 1, 0, "The security client daemon is not running on this station.\n");
        return 69;
    }
    fflush(stdout);
    fflush(stderr);
    // The daemon is started through an intermediate child that ends at once,
    // so it belongs to nobody here and leaves no zombie behind.
    const pid_t child = fork();
    if (child < 0) return 69;
    if (child == 0) {
        const pid_t daemon = fork();
        if (daemon == 0) {
            setsid();
            execlp(ZRS_CLIENTD_PROGRAM, ZRS_CLIENTD_PROGRAM, static_cast<char*>(nullptr));
            _exit(1);
        }
        _exit(daemon < 0 ? 1 : 0);
    }
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return 69;
    secTraceMsg(1, 0, "Login started zrsecltd daemon\n.");
    return 0;
}

void zrs_loadLoginCache(long syncValue) {
    ZRSLogInfo* record = new ZRSLogInfo();
    if (zrs_retrieve_Cache(record, defhost) != 0) {
        delete record;
        return;
    }
    if (record->sync_val != static_cast<int32_t>(syncValue)) {
        // A record from before the daemon's last start names a session the
        // daemon no longer knows.
        if (!sec_loginfo) (void)zrs_delete_Cache(record);
        delete record;
        secLogMsg(2, 1, 0, "User cachefile discarded, does not match current zrsecd time value.\n");
        return;
    }
    if (sec_loginfo) {
        delete record;   // a record the process already holds stays
        return;
    }
    sec_loginfo = record;
}

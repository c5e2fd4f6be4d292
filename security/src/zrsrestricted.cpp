// Restricted applications: programs that only the security daemon starts, on
// behalf of a logged-on user whose group may execute them, with their
// windows on the user's display. The client asks for the start and may later
// have the program signalled through the daemon.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "zrsrequest.h"
#include "zrstransport.h"

namespace {

enum { kRequestSize = 1024, kMaxArguments = 999 };

const char* server() { return defhost ? defhost : ""; }

// The connection and the context, made once for the process.
int connectOnce() {
    if (isConnected) return 0;
    const int level = zrs_isSecOn();
    if (level == ZRS_SEC_OFF) {
        // The daemon starts nothing without a login; the missing login
        // record says so below. Later authorizations are granted at once.
        isSecurityOFF = 1;
        return 0;
    }
    if (level != ZRS_SEC_ON) return 6;
    // A context that could not be made is reported rather than leaving the
    // process marked connected with nothing to seal its requests.
    const int rc = zrs_initSecContext();
    if (rc) return rc;
    isConnected = 1;
    return 0;
}

int buildRun(zrs::Request& req, const char* executable, const char* title, const char* args,
             va_list ap) {
    int status = 0;
    const char* prefix = "zrs_runRestrictedAppl().";
    if (!req.field(sec_loginfo->zrlogin, sizeof sec_loginfo->zrlogin, 8, prefix,
                   "zrlogin name length is invalid [%s]. File: %s, Line: %d.", 30, &status) ||
        !req.field(sec_loginfo->zrgroup, sizeof sec_loginfo->zrgroup, 8, prefix,
                   "zrgroupid name length is invalid [%s]. File: %s, Line: %d.", 28, &status) ||
        !req.field(sec_loginfo->client_id, sizeof sec_loginfo->client_id, 8, prefix,
                   "system login id name length is invalid[%s]. File: %s, Line: %d.", 28,
                   &status) ||
        !req.field(sec_loginfo->client_host, sizeof sec_loginfo->client_host, 255, prefix,
                   "system login id name length is invalid[%s]. File: %s, Line: %d.", 29,
                   &status) ||
        !req.field(executable, 256, 255, prefix,
                   "executable name length is invalid [%s]. File: %s, Line: %d.", 48, &status) ||
        !req.field(title, 256, 255, prefix,
                   "title name length is invalid [%s]. File: %s, Line: %d.", 48, &status))
        return status;

    char display[256] = "";
    if (zrs_setupDisplayName(display) != 0) display[0] = '\0';
    if (!req.field(display, sizeof display, 255, prefix,
                   "Display name invalid [%s]. File: %s, Line: %d.", 48, &status))
        return status;

    // The count goes in as "000" and is overwritten once the arguments are in.
    const size_t countAt = static_cast<size_t>(req.size());
    if (!req.text("000")) return 33;
    int count = 0;
    for (const char* arg = args; arg; arg = va_arg(ap, const char*)) {
        // An empty argument would read as the end of the request.
        if (!*arg) {
            secLogMsg(4, 1, 0, "zrs_runRestrictedAppl(). Empty argument %d. File: %s, Line: %d.",
                      count + 1, __FILE__, __LINE__);
            return 48;
        }
        if (count == kMaxArguments || !req.text(arg)) {
            secLogMsg(4, 1, 0,
                      "zrs_runRestrictedAppl(). The arguments do not fit in the request. File: "
                      "%s, Line: %d.",
                      __FILE__, __LINE__);
            return 33;
        }
        ++count;
    }
    if (!req.bytes("", 1)) {
        secLogMsg(4, 1, 0,
                  "zrs_runRestrictedAppl(). The arguments do not fit in the request. File: %s, "
                  "Line: %d.",
                  __FILE__, __LINE__);
        return 33;
    }
    char* digits = req.at(countAt);   // count is at most 999
    digits[0] = static_cast<char>('0' + count / 100);
    digits[1] = static_cast<char>('0' + count / 10 % 10);
    digits[2] = static_cast<char>('0' + count % 10);
    return 0;
}

}  // namespace

void zrs_runRestrictedAppl(const char* executable, const char* title, int* status,
                           int* authorization, pid_t* applPid, const char* args, ...) {
    int ignoredStatus = 0, ignoredAuthorization = 0;
    pid_t ignoredPid = 0;
    if (!status) status = &ignoredStatus;
    if (!authorization) authorization = &ignoredAuthorization;
    if (!applPid) applPid = &ignoredPid;
    *status = connectOnce();
    if (*status) return;
    if (!sec_loginfo) {
        secLogMsg(4, 1, 0,
                  "zrs_runRestrictedAppl(). Could not retrieve login cache info. File: %s, Line: "
                  "%d.",
                  __FILE__, __LINE__);
        *status = 36;
        return;
    }

    zrs::Request req(kRequestSize);
    va_list ap;
    va_start(ap, args);
    const int built = buildRun(req, executable, title, args, ap);
    va_end(ap);
    if (built) {
        *status = built;
        return;
    }

    int rc = zrs_secSendMsg(req.data(), req.size(), ZRS_MSG_SEC_RUN_RESTRICTED_APPL, 1);
    if (rc) {
        secLogMsg(4, 1, 0,
                  "zrs_runRestrictedAppl(). Error sending runRestrictedAppl message. File: %s, "
                  "Line: %d.",
                  __FILE__, __LINE__);
        *status = rc;
        return;
    }
    secTraceMsg(1, 0, "----------> _MSG_SEC_RUN_RESTRICTED_APPL sent from %s to %s. File: %s, Line: %d.",
                sec_loginfo->zrlogin, server(), __FILE__, __LINE__);
    char reply[kRequestSize + 1];
    int length = 0;
    rc = zrs_secRecvMsg(reply, kRequestSize, length, ZRS_MSG_SEC_RUN_RESTRICTED_APPL);
    if (rc) {
        secLogMsg(4, 1, 0, "Error receiving runRestrictedAppl message.  File: %s, Line: %d.",
                  __FILE__, __LINE__);
        *status = rc;
        return;
    }
    secTraceMsg(1, 0, "<---------- _MSG_SEC_RUN_RESTRICTED_APPL received from %s. File: %s, Line: %d.",
                server(), __FILE__, __LINE__);
    int verdict = 0, pid = 0;
    // An answer that cannot be read grants nothing.
    if (!zrs::replyInts(reply, length, &verdict, &pid)) {
        *status = 33;
        return;
    }
    *authorization = verdict;
    *applPid = static_cast<pid_t>(pid);
    *status = 0;
}

void zrs_signalRestrictedAppl(int signal, pid_t appPid, int* status) {
    int ignoredStatus = 0;
    if (!status) status = &ignoredStatus;
    if (!isConnected) {
        *status = 5;
        return;
    }
    char request[32];
    const int n = snprintf(request, sizeof request, "%d %d", static_cast<int>(appPid), signal);
    int rc = zrs_secSendMsg(request, n + 1, ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, 1);
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending signalRestrictedAppl message. File: %s, Line: %d.",
                  __FILE__, __LINE__);
        *status = rc;
        return;
    }
    secTraceMsg(1, 0,
                "----------> _MSG_SEC_SIGNAL_RESTRICTED_APPL sent from %s to %s. File: %s, Line: %d.",
                sec_loginfo ? sec_loginfo->zrlogin : "", server(), __FILE__, __LINE__);
    char reply[kRequestSize];
    int length = 0;
    rc = zrs_secRecvMsg(reply, sizeof reply, length, ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL);
    if (rc) {
        secLogMsg(4, 1, 0, "Error receiving signalRestrictedAppl message. File: %s, Line: %d.",
                  __FILE__, __LINE__);
        *status = rc;
        return;
    }
    secTraceMsg(1, 0,
                "<---------- _MSG_SEC_SIGNAL_RESTRICTED_APPL received from %s. File: %s, Line: %d.",
                server(), __FILE__, __LINE__);
    *status = 0;
}

void zrs_killRestrictedAppl(pid_t appPid, int* status) {
    zrs_signalRestrictedAppl(9, appPid, status);
}

// The administration's requests to the security daemon: lock, unlock and
// reload (2317), a message to a logged-on user (2322), a forced log-off
// (2321) and the distribution of the security files to another server
// (2326). The user and profile-list queries are zrsquery.cpp's.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "qzlookup.h"
#include "zrsdaemon.h"
#include "zrsrequest.h"
#include "zrstransport.h"

namespace {

const char* server() { return defhost ? defhost : ""; }

enum { kAdminRequestSize = 1024 };

// Appends the text and its NUL when it has 1 to max characters.
bool takeField(std::string& request, const char* text, size_t max) {
    const size_t n = text ? strnlen(text, max + 1) : 0;
    if (n < 1 || n > max) return false;
    request.append(text, n).push_back('\0');
    return true;
}

// login, client id and client host, checked as they go: 0, 30 or 29.
int sessionFields(std::string& request, const char* zrlogin, const char* clientId, const char* clientHost) {
    if (!takeField(request, zrlogin, 8)) {
        secLogMsg(4, 1, 0, "zrlogin name length is invalid.\n");
        return 30;
    }
    if (!takeField(request, clientId, 8)) {
        secLogMsg(4, 1, 0, "client id name length is invalid.\n");
        return 29;
    }
    if (!takeField(request, clientHost, 265)) {
        secLogMsg(4, 1, 0, "client hostname name length invalid\n");
        return 29;
    }
    return 0;
}

// The status of a reply of at most 1024 bytes.
int receiveStatus(int type, int* status) {
    char reply[kAdminRequestSize];
    int length = 0;
    const int rc = zrs_secRecvMsg(reply, sizeof reply, length, type);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        return rc;
    }
    if (!zrs::replyInt(reply, length, status)) return 33;
    return 0;
}

// A decimal integer at the start of the text (within end); the position
// after it, or null.
const char* leadingInt(const char* at, const char* end, int* value) {
    std::string text(at, strnlen(at, static_cast<size_t>(end - at)));
    char* stop = nullptr;
    const long v = strtol(text.c_str(), &stop, 10);
    if (stop == text.c_str()) return nullptr;
    *value = static_cast<int>(v);
    return at + (stop - text.c_str());
}

// A plain connection of its own to the local daemon (or the server's, on a
// client station), for a process that holds none.
bool connectOwn(secInfo& own) {
    if (!defhost) defhost = QZDefaultServerName();
    if (!ZRisClient()) return own.ch.call(ZRS_SEC_SOCKET) != 0;
    const int port = QZwGetServicePort(ZRS_SEC_SERVICE, ZRS_SEC_PORT_DEFAULT);
    return defhost && *defhost ? own.ch.call(defhost, port) != 0 : own.ch.call(port) != 0;
}

}  // namespace

int zrs_refreshContext(int code) {
    // An established connection carries the administrator's session, which
    // the daemon checks; without one (security off), the request goes on a
    // connection of the process's own, which the daemon takes only from
    // local root.
    secInfo* own = nullptr;
    secInfo* conn = _sec && _sec->isConnected ? _sec : nullptr;
    if (!conn) {
        own = new secInfo;
        if (!connectOwn(*own)) {
            delete own;
            secLogMsg(4, 1, 0, "\nProcess: %d could not connect to the security server.\n", static_cast<int>(getpid()));
            return _sec ? 6 : 4;
        }
        conn = own;
    }
    _APiMsg msg(ZRS_MSG_SEC_REFRESH_CONTEXT);
    bool ok = msg.setParameter(code) >= 0;
    if (ok && code == ZRS_REFRESH_LOCK && sec_loginfo)
        ok = msg.setParameter(sec_loginfo->zrlogin, StaticParm) >= 0 &&
             msg.setParameter(sec_loginfo->client_id, StaticParm) >= 0 &&
             msg.setParameter(sec_loginfo->client_host, StaticParm) >= 0;
    if (!ok) {
        delete own;
        return 3;
    }
    if (msg.send(&conn->ch) < 0) {
        conn->isConnected = 0;
        conn->ch.shutdown();
        delete own;
        secLogMsg(4, 1, 0, "Error sending Refresh APiMsg. MsgChannel shutdown.\n");
        return 6;
    }
    msg.deleteParameters();
    secTraceMsg(1, 0, "\n<-------- _MSG_SEC_REFRESH_CONTEXT req sent from process: %d\n", static_cast<int>(getpid()));
    conn->sb.addInput(conn->ch.id());
    int status = 0;
    if (conn->sb.messagePending(zrs_replyTimeout()) < 0 || msg.getResponse(&conn->ch, &conn->sb) < 0 ||
        msg.getFirstParameter(status) < 0) {
        conn->ch.shutdown();
        if (own) {
            delete own;
        } else {
            delete _sec;
            _sec = nullptr;
        }
        secLogMsg(4, 1, 0, "Error receiving Refresh APiMsg repsonse. MsgChannel shutdown.\n");
        return 6;
    }
    msg.deleteParameters();
    if (own) {
        own->ch.shutdown();
        delete own;
    }
    secTraceMsg(1, 0, "\n--------> _MSG_SEC_REFRESH_CONTEXT response: %d recvd from :%s\n", status, server());
    return status;
}

int zrs_AdminMessageUser(const char* zrlogin, const char* client_id, const char* client_host, const char* message) {
    if (!_sec) return 5;
    if (!_sec->isConnected) return 6;
    std::string request;
    int rc = sessionFields(request, zrlogin, client_id, client_host);
    if (rc) return rc;
    // The message is refused whole rather than cut: a cut notice could say
    // something else than the administrator wrote.
    const size_t limit = kAdminRequestSize;
    const size_t n = message ? strnlen(message, limit) : limit;
    if (request.size() + n + 1 > kAdminRequestSize) {
        secLogMsg(4, 1, 0, "The message to the user is too long.\n");
        return 33;
    }
    request.append(message, n).push_back('\0');
    rc = zrs_secSendMsg(request.data(), static_cast<int>(request.size()), ZRS_MSG_SEC_ADMIN_MESSAGE, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d sending APiMsg.\n", rc);
        return rc;
    }
    secTraceMsg(1, 0, "<------- _MSG_SEC_MESSAGE_USER req sent to :%s\n", server());
    int status = 0;
    rc = receiveStatus(ZRS_MSG_SEC_ADMIN_MESSAGE, &status);
    return rc ? rc : status;
}

int zrs_AdminForceUser(const char* zrlogin, const char* client_id, const char* client_host) {
    std::string request;
    int rc = sessionFields(request, zrlogin, client_id, client_host);
    if (rc) return rc;
    rc = zrs_secSendMsg(request.data(), static_cast<int>(request.size()), ZRS_MSG_SEC_FORCE_USER, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending Login message\n");
        return rc;
    }
    secTraceMsg(1, 0, "<-------- _MSG_SEC_FORCE_USER req sent to :%s\n", server());
    int status = 0;
    rc = receiveStatus(ZRS_MSG_SEC_FORCE_USER, &status);
    return rc ? rc : status;
}

int zrs_AdminDistributeFiles(const char* target_server, int mask, int* result_mask) {
    if (result_mask) *result_mask = 0;
    if (!(mask & (2 | 4 | 8))) return 63;
    if (!_sec) return 5;
    if (!_sec->isConnected) return 6;
    if (!sec_loginfo) return 36;
    std::string request;
    char kinds[16];
    snprintf(kinds, sizeof kinds, "%i", mask);
    request.append(kinds).push_back('\0');
    if (!takeField(request, sec_loginfo->zrlogin, 8) || !takeField(request, sec_loginfo->client_id, 8)) return 36;
    if (!takeField(request, target_server, 255)) {
        secLogMsg(4, 1, 0, "The target server name length is invalid.\n");
        return 33;
    }
    // Sent whole, as the daemon reads it: the fields and zeros.
    request.resize(kAdminRequestSize, '\0');
    int rc = zrs_secSendMsg(request.data(), static_cast<int>(request.size()), ZRS_MSG_SEC_ADMIN_DISTRIBUTION, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending _MSG_SEC_ADMIN_DISTRIBUTION  APiMsg. MsgChannel shutdown.\n");
        return rc;
    }
    secTraceMsg(1, 0, "\n<-------- _MSG_SEC_ADMIN_DISTRIBUTION req sent from process: %d \n", static_cast<int>(getpid()));
    char reply[kAdminRequestSize];
    int length = 0;
    rc = zrs_secRecvMsg(reply, sizeof reply, length, ZRS_MSG_SEC_ADMIN_DISTRIBUTION);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        return rc;
    }
    const char* end = reply + length;
    int status = 0, done = 0;
    const char* after = length > 0 ? leadingInt(reply, end, &status) : nullptr;
    if (!after) return 33;
    // The status, one separator, the mask of the kinds distributed.
    if (after + 1 < end && leadingInt(after + 1, end, &done) && result_mask) *result_mask = done;
    return status;
}

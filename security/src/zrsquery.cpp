// Read-only questions to the security daemon about a security user: the text
// of the user's profile, the user's groups, and which elements of a list of
// permissions the logged-on user is not granted.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "zrsrequest.h"
#include "zrstransport.h"

namespace {

const char* server() { return defhost ? defhost : ""; }

// Walks the NUL-terminated fields of an answer; a last field without its
// terminator ends at the answer's end.
class Fields {
public:
    Fields(const char* data, int length) : data_(data), end_(length > 0 ? length : 0) {}
    bool next(std::string& field) {
        if (pos_ >= end_) return false;
        const size_t n = strnlen(data_ + pos_, end_ - pos_);
        field.assign(data_ + pos_, n);
        pos_ += n + 1;
        return true;
    }

private:
    const char* data_;
    size_t end_;
    size_t pos_ = 0;
};

void freeResult(ListPerm* lists, int count) {
    if (!lists) return;
    zrs_freeListPerm(lists, count);
    free(lists);
}

bool appendElement(ListPerm& list, const std::string& name) {
    StringList* e = static_cast<StringList*>(malloc(sizeof(StringList)));
    if (!e) return false;
    e->element = strdup(name.c_str());
    e->next = nullptr;
    if (!e->element) {
        free(e);
        return false;
    }
    if (list.TailList) list.TailList->next = e;
    else list.ElmList = e;
    list.TailList = e;
    return true;
}

// The answer: the count, " ", then per permission its name, the elements
// the user lacks and " ". Null when it is not that.
ListPerm* parseUnauth(const char* reply, int length, int expected) {
    Fields f(reply, length);
    std::string field;
    int count = -1;
    if (!f.next(field) || sscanf(field.c_str(), "%d", &count) != 1 || count != expected) return nullptr;
    if (!f.next(field) || field != " ") return nullptr;
    ListPerm* lists = static_cast<ListPerm*>(calloc(static_cast<size_t>(count), sizeof(ListPerm)));
    if (!lists) return nullptr;
    for (int i = 0; i < count; ++i) {
        if (!f.next(field) || field == " " || !(lists[i].permission = strdup(field.c_str()))) {
            freeResult(lists, count);
            return nullptr;
        }
        bool closed = false;
        while (f.next(field)) {
            if (field == " ") {
                closed = true;
                break;
            }
            if (!appendElement(lists[i], field)) break;
        }
        if (!closed) {
            freeResult(lists, count);
            return nullptr;
        }
    }
    return lists;
}

}  // namespace

int zrs_retrieveProfile(const char* zrid, char* msg_buf, int& profile_len) {
    profile_len = 0;
    if (!msg_buf) return 33;
    // The request is the 9 bytes of a login-name field: an id that does not
    // fit is refused, not sent cut short as somebody else's.
    char id[9] = {0};
    if (!zrid || !*zrid || strnlen(zrid, sizeof id) >= sizeof id) return 30;
    memcpy(id, zrid, strlen(zrid));
    int rc = zrs_secSendMsg(id, sizeof id, ZRS_MSG_SEC_SHOW_PROFILE, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d sending APiMsg.\n", rc);
        return rc;
    }
    secTraceMsg(1, 0, "--------> _MSG_SEC_SHOW_PROFILE req sent to :%s\n", server());
    int length = 0;
    rc = zrs_secRecvMsg(msg_buf, ZRS_PROFILE_BUFSIZE, length, ZRS_MSG_SEC_SHOW_PROFILE);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        return rc;
    }
    int status = 0;
    // Exactly 4 bytes holding a number is the daemon's status.
    if (length == 4 && zrs::replyInt(msg_buf, length, &status)) {
        secTraceMsg(1, 0, "<-------- _MSG_SEC_SHOW_PROFILE response: %d recvd from :%s\n\n", status,
                    server());
        return status;
    }
    profile_len = length;
    secTraceMsg(1, 0, "<-------- _MSG_SEC_SHOW_PROFILE response: %d recvd from :%s\n\n", 0, server());
    return 0;
}

namespace {

const char kRefreshLost[] = "Error receiving Refresh APiMsg repsonse. MsgChannel shutdown.\n";
const char kQueryLost[] = "Error receiving QueryUser response APiMsg. MsgChannel shutdown.\n";

// A plain answer that did not come leaves the connection out of step: it
// is shut and forgotten.
void lostAnswer(const char* text = kRefreshLost) {
    _sec->ch.shutdown();
    delete _sec;
    _sec = nullptr;
    secLogMsg(4, 1, 0, "%s", text);
}

// Waits, as every request does, at most the reply time for the answer.
int takeAnswer(_APiMsg& msg, const char* lost = kRefreshLost) {
    _sec->sb.addInput(_sec->ch.id());
    if (_sec->sb.messagePending(zrs_replyTimeout()) < 0) {
        _sec->ch.shutdown();
        delete _sec;
        _sec = nullptr;
        secLogMsg(4, 1, 0, " Operation terminated socket message timeout.\n");
        return 75;
    }
    if (msg.getResponse(&_sec->ch, &_sec->sb) < 0) {
        lostAnswer(lost);
        return 6;
    }
    return 0;
}

}  // namespace

int zrs_getUserGroupList(const char* u_name, int& list_count, char*& grp_list) {
    list_count = 0;
    grp_list = nullptr;
    _APiMsg msg(ZRS_MSG_SEC_QUERY_GROUPS);
    if (!_sec) return 5;
    if (!_sec->isConnected) return 6;
    if (!u_name) return 30;
    if (msg.setParameter(u_name, StaticParm) < 0) return 3;
    if (msg.send(&_sec->ch) < 0) {
        _sec->isConnected = 0;
        _sec->ch.shutdown();
        secLogMsg(4, 1, 0, "Error sending Refresh APiMsg. MsgChannel shutdown.\n");
        return 6;
    }
    msg.deleteParameters();
    secTraceMsg(1, 0, "\n<-------- _MSG_SEC_QUERY_GROUPS req sent from process: %d\n",
                static_cast<int>(getpid()));

    int rc = takeAnswer(msg);
    if (rc) return rc;
    int status = 0, count = 0;
    if (msg.getFirstParameter(status) < 0) {
        lostAnswer();
        return 6;
    }
    if (status) return status;
    if (msg.getNextParameter(count) < 0 || count < 0) {
        lostAnswer();
        return 6;
    }
    if (count == 0) return 0;

    msg.deleteParameters();
    rc = takeAnswer(msg);
    if (rc) return rc;
    grp_list = static_cast<char*>(calloc(ZRS_GROUPLIST_SIZE, 1));
    if (!grp_list) return 3;
    size_t used = 0;
    int names = 0;
    const char* name = nullptr;
    for (int got = msg.getFirstParameter(name); got >= 0 && names < count;
         got = msg.getNextParameter(name)) {
        const size_t n = strlen(name);
        // Names that would not fit with their blank and the terminator stay out.
        if (used + n + 1 >= ZRS_GROUPLIST_SIZE) break;
        memcpy(grp_list + used, name, n);
        grp_list[used + n] = ' ';
        used += n + 1;
        ++names;
    }
    list_count = names;
    if (names == 0) {
        free(grp_list);
        grp_list = nullptr;
    }
    return 0;
}

void zrs_getUnauthPermissionsElements(const stringArray* perms, int* status,
                                      ListPerm** UnauthElements) {
    int ignoredStatus = 0;
    ListPerm* ignoredResult = nullptr;
    if (!status) status = &ignoredStatus;
    if (!UnauthElements) UnauthElements = &ignoredResult;
    *status = 0;
    *UnauthElements = nullptr;
    if (isSecurityOFF) return;
    if (!isConnected && zrs_isSecOn() == ZRS_SEC_OFF) {
        secTraceMsg(1, 0, "The Security OFF for server: %s. File: %s, Line: %d.", server(), __FILE__,
                    __LINE__);
        isSecurityOFF = 1;
        return;
    }
    if (!sec_loginfo) {
        secLogMsg(4, 1, 0,
                  "zrs_getUnauthElements(). Could not retrieve login cache info.  File: %s,  Line: "
                  "%d.",
                  __FILE__, __LINE__);
        *status = 36;
        return;
    }
    if (!perms || perms->count < 0 || (perms->count > 0 && !perms->string)) {
        *status = 49;
        return;
    }
    if (perms->count == 0) return;   // nothing asked, nothing lacking

    zrs::Request req(ZRS_UNAUTH_BUFSIZE);
    const char* prefix = "zrs_getUnauthElements().";
    if (!req.accessHeader(*sec_loginfo, prefix, status))
        return;
    char count[16];
    snprintf(count, sizeof count, "%d", perms->count);
    bool fits = req.text(count);
    for (int i = 0; fits && i < perms->count; ++i) {
        const char* name = perms->string[i];
        // An empty name would read as the end of a permission.
        if (!name || !*name || !strcmp(name, " ")) {
            *status = 49;
            return;
        }
        fits = req.text(name);
    }
    if (!fits) {
        secLogMsg(4, 1, 0, "zrs_getUnauthElements(). The permissions do not fit in the request. File: %s, Line: %d.",
                  __FILE__, __LINE__);
        *status = 33;
        return;
    }

    int rc = zrs_secSendMsg(req.data(), req.size(), ZRS_MSG_SEC_UNAUTH_ELEMENTS, 1);
    if (rc) {
        secLogMsg(4, 1, 0,
                  "zrs_getUnauthElements(). Error sending getUnauthElements message. File: %s, "
                  "Line: %d.",
                  __FILE__, __LINE__);
        *status = rc;
        return;
    }
    secTraceMsg(1, 0, "----------> _MSG_SEC_UNAUTH_ELEMENTS sent from %s to %s. File: %s, Line: %d.",
                sec_loginfo->zrlogin, server(), __FILE__, __LINE__);
    std::string reply(ZRS_UNAUTH_BUFSIZE, '\0');
    int length = 0;
    rc = zrs_secRecvMsg(&reply[0], ZRS_UNAUTH_BUFSIZE, length, ZRS_MSG_SEC_UNAUTH_ELEMENTS);
    if (rc) {
        secLogMsg(4, 1, 0,
                  "zrs_getUnauthElements(). Error receiving getUnauthElements message. File: %s, "
                  "Line: %d.",
                  __FILE__, __LINE__);
        *status = rc;
        return;
    }
    secTraceMsg(1, 0, "----------> _MSG_SEC_UNAUTH_ELEMENTS received from %s. File: %s, Line: %d.",
                server(), __FILE__, __LINE__);
    // A refused request is answered with its status alone.
    int refused = 0;
    if (length > 0 && strnlen(reply.data(), length) + 1 == static_cast<size_t>(length) &&
        zrs::replyInt(reply.data(), length, &refused) && refused != 0) {
        *status = refused;
        return;
    }
    ListPerm* lists = parseUnauth(reply.data(), length, perms->count);
    if (!lists) {
        secLogMsg(4, 1, 0, "zrs_getUnauthElements(). Malformed getUnauthElements answer. File: %s, Line: %d.",
                  __FILE__, __LINE__);
        *status = 33;
        return;
    }
    *UnauthElements = lists;
}

// ---- the administration's lists -------------------------------------------------------------------

namespace {

// Copies a text into a fixed field, cut to fit.
void copyField(char* field, size_t size, const char* text) {
    snprintf(field, size, "%s", text ? text : "");
}

// One logged-on user's message: user id, group, client id, client host,
// login time, process names, process count.
bool readUser(_APiMsg& msg, ZRSQueryUser& u) {
    const char *id = nullptr, *group = nullptr, *clientId = nullptr, *host = nullptr,
               *procs = nullptr;
    long loginTime = 0;
    unsigned int processes = 0;
    if (msg.getFirstParameter(id) < 0 || msg.getNextParameter(group) < 0 ||
        msg.getNextParameter(clientId) < 0 || msg.getNextParameter(host) < 0 ||
        msg.getNextParameter(loginTime) < 0 || msg.getNextParameter(procs) < 0 ||
        msg.getNextParameter(processes) < 0)
        return false;
    copyField(u.zruserid, sizeof u.zruserid, id);
    copyField(u.zrgroup, sizeof u.zrgroup, group);
    copyField(u.zrclient_id, sizeof u.zrclient_id, clientId);
    copyField(u.zrclient_host, sizeof u.zrclient_host, host);
    u.login_time = loginTime;
    copyField(u.zrprocs, sizeof u.zrprocs, procs);
    u.process_cnt = processes;
    return true;
}

// More users than any daemon keeps logged on is no count.
const int kMaxUsers = 65536;

}  // namespace

ZRSQuser zrs_queryUsers(int type, const char* zrid) {
    ZRSQuser result = {0, 0, nullptr};
    if (!_sec) {
        result.errval = 5;
        return result;
    }
    if (!_sec->isConnected) {
        result.errval = 6;
        return result;
    }
    const char* name = type == USER_QUERY ? zrid : "ALL";
    // The request has 13 bytes: a user id of more than 8 characters does not
    // fit and is refused rather than cut to somebody else's.
    if (!name || !*name || strnlen(name, 9) > 8) {
        result.errval = 30;
        return result;
    }
    char request[13] = {0};
    const int n = snprintf(request, sizeof request, "%i", type);
    if (n < 0 || static_cast<size_t>(n) + 1 + strlen(name) + 1 > sizeof request) {
        result.errval = 33;
        return result;
    }
    memcpy(request + n + 1, name, strlen(name));
    secTraceMsg(1, 0, "\n--------> _MSG_SEC_QUERY_USER req sent from process: %d\n",
                static_cast<int>(getpid()));
    int rc = zrs_secSendMsg(request, sizeof request, ZRS_MSG_SEC_QUERY_USER, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending QueryUser query APiMsg. MsgChannel shutdown.\n");
        result.errval = rc;
        return result;
    }
    _APiMsg msg(ZRS_MSG_SEC_QUERY_USER);
    rc = takeAnswer(msg, kQueryLost);
    if (rc) {
        result.errval = rc;
        return result;
    }
    int status = 0, count = 0;
    if (msg.getFirstParameter(status) < 0) {
        lostAnswer(kQueryLost);
        result.errval = 6;
        return result;
    }
    if (status) {
        result.errval = status;
        return result;
    }
    if (msg.getNextParameter(count) < 0 || count < 0 || count > kMaxUsers) {
        lostAnswer(kQueryLost);
        result.errval = 6;
        return result;
    }
    secTraceMsg(1, 0, "QueryUser count = %d\n", count);
    ZRSQueryUser* users = count ? new ZRSQueryUser[count]() : nullptr;
    for (int i = 0; i < count; ++i) {
        msg.deleteParameters();
        rc = takeAnswer(msg, kQueryLost);
        if (!rc && !readUser(msg, users[i])) {
            lostAnswer(kQueryLost);
            rc = 6;
        }
        if (rc) {
            delete[] users;
            result.errval = rc;
            return result;
        }
    }
    result.count = count;
    result.user_ptr = users;
    return result;
}

int zrs_resolveProfileList(int type, int& count, char*& list) {
    count = 0;
    list = nullptr;
    // Sent whole, as the daemon reads it: the type and zeros.
    std::string request(ZRS_PROFILE_BUFSIZE, '\0');
    snprintf(&request[0], request.size(), "%i", type);
    int rc = zrs_secSendMsg(request.data(), static_cast<int>(request.size()),
                            ZRS_MSG_SEC_QUERY_LIST, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error sending APiMsg. MsgChannel shutdown.\n");
        return rc;
    }
    secTraceMsg(1, 0, "\n--------> _MSG_SEC_QUERY_LIST req sent from process: %d\n",
                static_cast<int>(getpid()));
    std::string reply(ZRS_PROFILE_BUFSIZE, '\0');
    int length = 0;
    rc = zrs_secRecvMsg(&reply[0], ZRS_PROFILE_BUFSIZE, length, ZRS_MSG_SEC_QUERY_LIST);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        return rc;
    }
    int status = 0, announced = 0;
    if (!zrs::replyInts(reply.data(), length, &status, &announced) || announced < 0) return 33;
    count = announced;
    if (status) return status;
    if (announced == 0) return 0;

    rc = zrs_secRecvMsg(&reply[0], ZRS_PROFILE_BUFSIZE, length, ZRS_MSG_SEC_QUERY_LIST);
    if (rc) {
        count = 0;
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        return rc;
    }
    // The caller walks count names: there are never more than the buffer
    // holds, and the last one is always terminated.
    int present = 0;
    for (int at = 0; at < length; at += static_cast<int>(strnlen(&reply[at], length - at)) + 1) ++present;
    count = announced < present ? announced : present;
    if (count == 0) return 0;
    list = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (!list) {
        count = 0;
        return 3;
    }
    memcpy(list, reply.data(), static_cast<size_t>(length));
    list[length] = '\0';
    return 0;
}

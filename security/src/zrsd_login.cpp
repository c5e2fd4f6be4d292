// The daemon's login (2308), shift-in (2312) and logout (2311) handlers and
// the end of a session.
//
// A login always proves the passkey: the prompt-for-login setting only tells
// the client whether to ask its user, and no answer ever carries the passkey
// that the profile keeps. Wrong passkeys are counted per user on the daemon
// (zrsd_lockout.cpp), so the settings' retry limit holds whatever the client
// does.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "qzhost.h"
#include "zrsaudit.h"
#include "zrsdaemon.h"
#include "zrsd_parse.h"
#include "zrslogin.h"
#include "zrstransport.h"

namespace {

const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
const char* kWebGroup = "web";
// The logout's process list: the size of the client's buffer.
const int kProcListSize = 32664;

// ---- request parsing ----------------------------------------------------------------------

bool takeKey(const char* buf, int length, int& at, unsigned char key[8]) {
    if (length - at < 8) return false;
    memcpy(key, buf + at, 8);
    at += 8;
    return true;
}

// login, group, client id, client host, passkey: the head of 2308 and 2312.
bool parseLoginFields(const char* buf, int length, int& at, ZRSLogInfo& info) {
    return zrsd_takeField(buf, length, at, info.zrlogin, 8, 1) && zrsd_takeField(buf, length, at, info.zrgroup, 8, 1) &&
           zrsd_takeField(buf, length, at, info.client_id, 8, 1) && zrsd_takeField(buf, length, at, info.client_host, 255, 1) &&
           takeKey(buf, length, at, info.passkey);
}

// ---- sessions --------------------------------------------------------------------------------

// Profiles of "web" logins, by the channel whose entry they are bound to.
// A profile whose channel's entry is gone, or bound to something else, is
// no longer used by anybody and is dropped.
std::map<int, ZRUser*>& webSessions() {
    static auto* sessions = new std::map<int, ZRUser*>;   // reachable to the end
    return *sessions;
}

void pruneWebSessions() {
    auto& sessions = webSessions();
    for (auto it = sessions.begin(); it != sessions.end();) {
        ZRSConnectxn* entry = zrs_findConnectxn(it->first);
        if (entry && entry->getUserProfile() == it->second) {
            ++it;
            continue;
        }
        delete it->second;
        it = sessions.erase(it);
    }
}

void bindWebSession(_MsgChannel* ch, ZRUser* user) {
    pruneWebSessions();
    ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
    if (!entry) {
        delete user;
        return;
    }
    auto& sessions = webSessions();
    auto old = sessions.find(ch->id());
    entry->setZRUser(user);
    if (old != sessions.end()) {
        delete old->second;
        old->second = user;
    } else {
        sessions[ch->id()] = user;
    }
}

ZRUser* findSession(const ZRSLogInfo& info) { return zrs_isUserOn(info); }

ZRUser* sessionAt(const char* clientId, const char* clientHost) {
    if (!zruser_list) return nullptr;
    TemplateListIt<ZRUser> it(*zruser_list);
    it.reset();
    for (ZRUser* u; (u = it++) != nullptr;)
        if (!strcmp(u->retrieve_actual_client_id(), clientId) && !strcmp(u->retrieve_actual_client_host(), clientHost))
            return u;
    return nullptr;
}

// The wake-up time of the timer covers the new session's end.
void scheduleSessionEnd(const ZRUser* user) {
    if (!sec_context) return;
    const time_t end = zrsd_sessionEndAfter(user, time(nullptr));
    const time_t wake = sec_context->getWakeUpTime();
    if (end != 0 && (wake == 0 || end < wake)) sec_context->setWakeUpTime(end);
}

// ---- failed logins -----------------------------------------------------------------------------

// The passkey check of a login or shift-in: 0, or 37 (wrong passkey, or the
// user has used up the retries).
int checkPasskey(const ZRUser& user, const ZRSLogInfo& info) {
    const time_t now = time(nullptr);
    if (zrsd_loginLockedOut(info.zrlogin, now)) return 37;
    if (user.verifyPasskey(info.passkey) != 0) {
        zrsd_countFailedLogin(info.zrlogin, now);
        return 37;
    }
    zrsd_loginSucceeded(info.zrlogin);
    return 0;
}

// ---- the checks of a login --------------------------------------------------------------------

bool inGroupList(ZRUser& user, const char* group) {
    for (const char* g = user.GetFirstGroup(); g && *g; g = user.GetCurGroup())
        if (!strcmp(g, group)) return true;
    return false;
}

// 28 when the group is not the user's or has no profile. The group cache
// counts a use only once the login has succeeded.
int verifyGroupId(ZRUser& user, const char* group) {
    if (!inGroupList(user, group)) return 28;
    return groupFind(group, 0) ? 0 : 28;
}

// This server's names as a manager list may give them.
bool managerMatches(ZRUser& user) {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    if (user.verifyManager(name) == 0) return true;
    const char* official = name[0] ? qzgethost(name) : nullptr;
    return official && *official && user.verifyManager(official) == 0;
}

// The user's profile for an attempt: null when there is no usable profile.
std::unique_ptr<ZRUser> loadProfile(const char* login, int& status) {
    if (!zrs_validProfileName(login, ZRS_NAME_USER)) {
        status = 30;
        return nullptr;
    }
    std::unique_ptr<ZRUser> user(new ZRUser(login));
    // A profile that did not read whole has no trustworthy lists or passkey.
    if (user->IsNewUser() || user->ParserError()) {
        status = 44;
        return nullptr;
    }
    if (strcmp(user->GetUserId(), login) != 0) {
        status = 30;
        return nullptr;
    }
    status = 0;
    return user;
}

void audit(const ZRSLogInfo& info, int type, int set, int number, const char* text) {
    const int rc = zrs_iAudit(&info, type, _zrsecMsg(set, number, text), static_cast<const char*>(nullptr));
    if (rc && rc != 23 && rc != 50) secLogMsg(4, 1, 0, "Audit record of %s not written: %d\n", info.zrlogin, rc);
}

int sendText(_MsgChannel* ch, const std::string& text, int type, int conf, const char* what) {
    const int rc = zrs_secSendMsg(text.data(), static_cast<int>(text.size()), ch, type, conf);
    if (rc) secLogMsg(4, 1, 0, "Error %d sending %s\n", rc, what);
    return rc;
}

std::string statusText(int status) { return std::to_string(status) + '\0'; }

// The channel may act for the session: it is bound to it, or its context
// authenticated the session's user.
bool channelSpeaksFor(_MsgChannel* ch, const ZRUser* user, const char* login) {
    ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
    if (!entry) return false;
    if (user && entry->getUserProfile() == user) return true;
    return entry->getPeerName()[0] && !strcmp(entry->getPeerName(), login);
}

}  // namespace

// ---- login ------------------------------------------------------------------------------------------

int cb_login_exit(const ZRSLogInfo& info, _MsgChannel* ch, int status) {
    std::string reply = statusText(status);
    if (status) {
        audit(info, ZRS_AUDIT_LOGON, 1, 1, "Login Failed.");
    } else {
        audit(info, ZRS_AUDIT_LOGON, 1, 2, "Login Succeeded.");
        reply += std::to_string(static_cast<long>(zrsec_startTime)) + '\0';
        reply += std::to_string(static_cast<int>(getpid())) + '\0';
    }
    sendText(ch, reply, ZRS_MSG_SEC_USER_LOGIN, 1, "APiMsg message");
    return status;
}

int zrs_verifyUserLogin(_MsgChannel* ch, ZRSLogInfo& info) {
    if (SEC_LOCK) return cb_login_exit(info, ch, 64);
    int status = 0;
    std::unique_ptr<ZRUser> user = loadProfile(info.zrlogin, status);
    if (!user) return cb_login_exit(info, ch, status);
    status = zrs_vfyPermLoginTime(user->getPermStartTime(), user->getPermEndTime(), user->getDayOfWeek());
    if (status) return cb_login_exit(info, ch, status);
    if (ZRUser* current = sessionAt(info.client_id, info.client_host)) {
        // The user of the session logging on again to its group with the
        // right passkey has what was asked for: answered as before, and not
        // a failure. Anything else, another group too, fails without
        // touching the session.
        if (strcmp(current->GetUserId(), info.zrlogin) != 0 ||
            strcmp(current->retrieve_actual_group_id(), info.zrgroup) != 0)
            return cb_login_exit(info, ch, 34);
        status = checkPasskey(*user, info);
        if (status) return cb_login_exit(info, ch, status);
        audit(info, ZRS_AUDIT_LOGON, 1, 2, "Login Succeeded.");
        sendText(ch, statusText(34), ZRS_MSG_SEC_USER_LOGIN, 1, "APiMsg message");
        return 0;
    }
    status = verifyGroupId(*user, info.zrgroup);
    if (status) return cb_login_exit(info, ch, status);
    status = user->verifyClient(info.client_host);
    if (status) return cb_login_exit(info, ch, status);
    if (!managerMatches(*user)) return cb_login_exit(info, ch, 76);
    status = checkPasskey(*user, info);
    if (status) return cb_login_exit(info, ch, status);

    user->setLoginValues(info);
    if (!strcmp(info.zrgroup, kWebGroup)) {
        // Not a session of the list: only this channel acts under it.
        bindWebSession(ch, user.release());
    } else {
        scheduleSessionEnd(user.get());
        groupLoginSucceeded(info.zrgroup);
        zrs_setLoginZRUser(ch, user.get());
        if (zruser_list) zruser_list->insert(user.get());
        user.release();
        zrsd_saveSessions();
    }
    return cb_login_exit(info, ch, 0);
}

int CB_iSecLogin(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_USER_LOGIN) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[1024];
    int length = 0;
    const int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving Login message\n", rc);
        return ch->id() < 0 ? -1 : 0;
    }
    pruneWebSessions();
    ZRSLogInfo info;
    if (!zrsd_parseLoginRequest(buf, length, info)) {
        // Nothing of it can be trusted to name whom to audit.
        sendText(ch, statusText(33), ZRS_MSG_SEC_USER_LOGIN, 1, "APiMsg message");
        return 0;
    }
    // The session's account and host are what the daemon verified.
    const int verified = zrsd_verifyClientFields(ch, info);
    if (verified != 0) {
        cb_login_exit(info, ch, verified);
        fprintf(stderr, "Login verification failed!\n");
    } else if (zrs_verifyUserLogin(ch, info) != 0) {
        fprintf(stderr, "Login verification failed!\n");
    }
    explicit_bzero(buf, sizeof buf);
    explicit_bzero(info.passkey, sizeof info.passkey);
    return ch->id() < 0 ? -1 : 0;
}

// ---- shift-in ----------------------------------------------------------------------------------------

int cb_shiftin_exit(const ZRSLogInfo& info, _MsgChannel* ch, int status) {
    if (status)
        audit(info, ZRS_AUDIT_SHIFTIN, 1, 3, "Shift_in Failed.");
    else
        audit(info, ZRS_AUDIT_SHIFTIN, 1, 4, "Shift_in Succeeded.");
    secTraceMsg(1, 0, "Sending message: %d \n", status);
    sendText(ch, statusText(status), ZRS_MSG_SEC_USER_LOGIN, 0, "Login message");
    return status;
}

namespace {

int shiftIn(_MsgChannel* ch, ZRSLogInfo& info, const char* current) {
    if (SEC_LOCK) return 64;
    ZRSLogInfo old = info;
    snprintf(old.zrlogin, sizeof old.zrlogin, "%s", current);
    ZRUser* oldUser = findSession(old);
    if (!oldUser) return 36;
    // Only the session's own processes may hand it over.
    if (!channelSpeaksFor(ch, oldUser, current)) return 46;
    // The session keeps its group (and the group's use).
    if (strcmp(info.zrgroup, oldUser->retrieve_actual_group_id()) != 0) return 28;
    int status = 0;
    std::unique_ptr<ZRUser> user = loadProfile(info.zrlogin, status);
    if (!user) return status;
    if ((status = verifyGroupId(*user, info.zrgroup)) != 0) return status;
    if ((status = user->verifyClient(info.client_host)) != 0) return status;
    if (!managerMatches(*user)) return 76;
    if ((status = checkPasskey(*user, info)) != 0) return status;

    user->setLoginValues(info);
    ZRUser* fresh = user.release();
    scheduleSessionEnd(fresh);
    zrs_setLoginZRUser(ch, fresh);
    if (zruser_list) zruser_list->insert(fresh);
    zrs_replaceUserConnectxns(ch, oldUser, fresh);
    if (zruser_list) zruser_list->remove(oldUser);
    delete oldUser;
    zrsd_saveSessions();
    return 0;
}

}  // namespace

int CB_iSecShiftIn(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_USER_SHIFT_IN) {
        if (ch) ch->shutdown();
        if (msg) msg->deleteParameters();
        return -1;
    }
    char buf[1024];
    int length = 0;
    const int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    if (rc) {
        fprintf(stderr, "Error %d receiving Login message\n", rc);
        return ch->id() < 0 ? -1 : 0;
    }
    pruneWebSessions();
    ZRSLogInfo info;
    char current[9] = {};
    if (!zrsd_parseShiftInRequest(buf, length, info, current)) {
        sendText(ch, statusText(33), ZRS_MSG_SEC_USER_LOGIN, 0, "Login message");
        return 0;
    }
    const int verified = zrsd_verifyClientFields(ch, info);
    cb_shiftin_exit(info, ch, verified ? verified : shiftIn(ch, info, current));
    explicit_bzero(buf, sizeof buf);
    explicit_bzero(info.passkey, sizeof info.passkey);
    return ch->id() < 0 ? -1 : 0;
}

// ---- logout -------------------------------------------------------------------------------------------

int cb_logout_exit(const ZRSLogInfo& info, _MsgChannel* ch, int status) {
    if (status == 0) audit(info, ZRS_AUDIT_LOGOFF, 1, 10, "Logoff Succeeded.");
    return sendText(ch, statusText(status), ZRS_MSG_SEC_USER_LOGOUT, 0, "APiMsg.");
}

int zrs_doServerLogout(const ZRSLogInfo& info, _MsgChannel* ch) {
    ZRUser* user = findSession(info);
    if (!user) {
        secLogMsg(4, 1, 0, "logout error: user not logged on\n");
        return 36;
    }
    zrs_deleteConnectxns(ch ? LOGOUT_t : FORCE_t, ch, &info, -1);
    // Whatever entry is left bound to the session (the logout's own channel)
    // must not keep the profile that goes now.
    zrs_replaceUserConnectxns(ch, user, nullptr);
    if (zruser_list) zruser_list->remove(user);
    groupDiscard(user->retrieve_actual_group_id());
    secTraceMsg(1, 0, "zrs_doServerLogout: user %s profile deleted.\n", user->GetUserId());
    delete user;
    zrsd_saveSessions();
    return 0;
}

int zrsd_resumeSession(const ZRSLogInfo& info, time_t loginTime, time_t now) {
    int status = 0;
    std::unique_ptr<ZRUser> user = loadProfile(info.zrlogin, status);
    if (!user) return status;
    // Its lifetime: the session the timer would have ended by now, had the
    // daemon run all along, is over.
    if (zrs_vfyPermLoginTimeAt(user->getPermStartTime(), user->getPermEndTime(), user->getDayOfWeek(), now) != 0)
        return 71;
    const time_t end = zrsd_sessionEndAfter(user.get(), loginTime);
    if (end != 0 && end <= now) return 71;
    if (sessionAt(info.client_id, info.client_host)) return 34;
    if ((status = verifyGroupId(*user, info.zrgroup)) != 0) return status;
    if ((status = user->verifyClient(info.client_host)) != 0) return status;
    user->setLoginValues(info);
    user->setLoginTime(loginTime);
    scheduleSessionEnd(user.get());
    groupLoginSucceeded(info.zrgroup);
    if (zruser_list) zruser_list->insert(user.release());
    return 0;
}

int CB_iSecLogout(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_USER_LOGOUT) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[ZRS_LOGINFO_SIZE];
    int length = 0;
    const int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving APiMsg.\n", rc);
        if (ch->id() >= 0) cb_logout_exit(ZRSLogInfo(), ch, 38);
        return ch->id() < 0 ? -1 : 0;
    }
    pruneWebSessions();
    ZRSLogInfo info;
    if (!zrsd_parseLogoutRequest(buf, length, info)) {
        cb_logout_exit(info, ch, 33);
        return ch->id() < 0 ? -1 : 0;
    }
    ZRUser* user = zrsd_verifyClientFields(ch, info) == 0 ? findSession(info) : nullptr;
    if (!user) {
        secLogMsg(4, 1, 0, "logout error: user not logged on\n");
        cb_logout_exit(info, ch, 36);
        return ch->id() < 0 ? -1 : 0;
    }
    // A session is ended only by its own processes.
    if (!channelSpeaksFor(ch, user, info.zrlogin)) {
        cb_logout_exit(info, ch, 46);
        return ch->id() < 0 ? -1 : 0;
    }
    std::unique_ptr<char[]> list(new char[kProcListSize]);
    int count = 0, used = 0;
    zrs_generateProcList(info, list.get(), kProcListSize, count, used);
    if (cb_logout_exit(info, ch, 0) != 0) return ch->id() < 0 ? -1 : 0;
    if (sendText(ch, statusText(count), ZRS_MSG_SEC_USER_LOGOUT, 0, "APiMsg.") != 0) return ch->id() < 0 ? -1 : 0;
    if (count != 0 && zrs_secSendMsg(list.get(), used, ch, ZRS_MSG_SEC_USER_LOGOUT, 0) != 0) {
        secLogMsg(4, 1, 0, "Error %d sending APiMsg.\n", 6);
        return ch->id() < 0 ? -1 : 0;
    }
    zrs_doServerLogout(info, ch);
    return ch->id() < 0 ? -1 : 0;
}

void zrsd_loginFailedAtContext(const char* login, const char* clientId, const char* clientHost) {
    if (!login || !*login) return;
    ZRSLogInfo info;
    memset(&info, 0, sizeof info);
    snprintf(info.zrlogin, sizeof info.zrlogin, "%s", login);
    snprintf(info.client_id, sizeof info.client_id, "%s", clientId ? clientId : "");
    snprintf(info.client_host, sizeof info.client_host, "%s", clientHost ? clientHost : "");
    // Past the limit the user is refused already; the lock is not extended.
    if (!zrsd_loginLockedOut(login, time(nullptr))) zrsd_countFailedLogin(login, time(nullptr));
    audit(info, ZRS_AUDIT_LOGON, 1, 1, "Login Failed.");
}

// ---- bookkeeping for the tests and the administrator -----------------------------------------

int zrsd_webSessionCount() {
    pruneWebSessions();
    return static_cast<int>(webSessions().size());
}

void zrsd_endAllSessions() {
    // The daemon ends, its users' sessions do not.
    zrsd_holdSessions(true);
    while (zruser_list && !zruser_list->isEmpty()) {
        TemplateListIt<ZRUser> it(*zruser_list);
        it.reset();
        ZRUser* user = it++;
        const ZRSLogInfo info = zrsd_sessionRecord(user);
        if (zrs_doServerLogout(info, nullptr) != 0) {
            // Not findable by its own values: taken out all the same.
            zrs_replaceUserConnectxns(nullptr, user, nullptr);
            zruser_list->remove(user);
            delete user;
        }
    }
    for (auto& web : webSessions()) {
        zrs_replaceUserConnectxns(nullptr, web.second, nullptr);
        delete web.second;
    }
    webSessions().clear();
    zrsd_holdSessions(false);
}

// Until the administrator-message family sends the daemon's own messages,
// the timer's warnings are not delivered (and the grace period applies).
__attribute__((weak)) int zrsd_sendAdminMessage(const char*, const char*, const char*, const char*, const char*) {
    return 69;
}

void zrsd_registerLoginHandlers() {
    zrsd_registerHandler(ZRS_MSG_SEC_USER_LOGIN, CB_iSecLogin);
    zrsd_registerHandler(ZRS_MSG_SEC_USER_SHIFT_IN, CB_iSecShiftIn);
    zrsd_registerHandler(ZRS_MSG_SEC_USER_LOGOUT, CB_iSecLogout);
    zrsd_setTimerHook(zrsd_loginTimer);
}

// ---- request parsing ----------------------------------------------------------------------------

bool zrsd_parseLoginRequest(const char* buf, int length, ZRSLogInfo& info) {
    memset(&info, 0, sizeof info);
    int at = 0;
    return parseLoginFields(buf, length, at, info) && at == length;
}

bool zrsd_parseShiftInRequest(const char* buf, int length, ZRSLogInfo& info, char current[9]) {
    memset(&info, 0, sizeof info);
    int at = 0;
    return parseLoginFields(buf, length, at, info) && zrsd_takeField(buf, length, at, current, 8, 1) && at == length;
}

bool zrsd_parseLogoutRequest(const char* buf, int length, ZRSLogInfo& info) {
    memset(&info, 0, sizeof info);
    return length == ZRS_LOGINFO_SIZE && zrs_unpackLogInfo(reinterpret_cast<const unsigned char*>(buf), info) == 0;
}

// The daemon's context handlers: the security level (2301), the acceptance
// of a process's security context (2307) and its deletion (2310), the
// binding of a connection to its process and logged-on user (2320), and the
// administrator's lock, unlock and reload (2317).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>

#include "qzdaemon.h"
#include "qzhost.h"
#include "zrsaudit.h"
#include "zrsdaemon.h"
#include "zrsd_parse.h"
#include "zrgss/zelta_session.h"
#include "zrstransport.h"

time_t zrsec_startTime = 0;
int acceptStatus = 0;
int SEC_LOCK = 0;

namespace {

// The first parameter as a ZRSNetMsg; the bytes become the caller's.
bool takeNetMsg(_APiMsg* msg, ZRSNetMsg& net) {
    memset(&net, 0, sizeof net);
    msg->rewindParameters();
    return msg->getFirstParameter(net) >= 0;
}

// The peer's credentials on a UNIX-domain channel; false over TCP.
bool peerCredentials(_MsgChannel* ch, struct ucred& cred) {
    ZRSPeer peer;
    if (!ch || !zrsd_peerOf(ch->id(), peer) || !peer.local || peer.pid <= 0) return false;
    cred.pid = peer.pid;
    cred.uid = peer.uid;
    cred.gid = peer.gid;
    return true;
}

void releaseContext(gss_ctx_id_t& ctx) {
    if (ctx == GSS_C_NO_CONTEXT) return;
    OM_uint32 minor = 0;
    gss_buffer_desc token = {0, nullptr};
    gss_delete_sec_context(&minor, &ctx, &token);
    gss_release_buffer(&minor, &token);
    ctx = GSS_C_NO_CONTEXT;
}

int sendStatus(_MsgChannel* ch, int type, int status, const char* what) {
    char text[16];
    const int n = snprintf(text, sizeof text, "%d", status);
    int rc = zrs_secSendMsg(text, n + 1, ch, type, 0);
    if (rc) secLogMsg(4, 1, 0, "Error %d sending %s message\n", rc, what);
    return rc;
}

}  // namespace

int zrsd_invalidRequest(_MsgChannel* ch, _APiMsg* msg, const char* text) {
    const int pid = static_cast<int>(zrsd_verifiedPid(ch));
    if (ch) ch->shutdown();
    if (msg) msg->deleteParameters();
    secLogMsg(4, 1, 0, text, pid);
    return -1;
}

// ---- 2301: the security level ---------------------------------------------------------------

int CB_iSecOn(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_ON) return zrsd_invalidRequest(ch, msg, kInvalid);
    const char* host = nullptr;
    const char* login = nullptr;
    msg->rewindParameters();
    if (msg->parmCount() < 2 || msg->getFirstParameter(host) < 0 || msg->getNextParameter(login) < 0)
        return zrsd_invalidRequest(ch, msg, kInvalid);
    const int configured = sec_context ? sec_context->get_sec_level() : ZRS_SEC_ON;
    int level = configured;
    // Test mode is only ever a configured level: a caller gets on or off.
    if (sec_context && configured == ZRS_SEC_TESTMODE) {
        // The test user is who the daemon verified the peer to be, at the
        // host its log-ons are recorded from: the request's names are the
        // caller's words (and its host names the server, not the caller).
        ZRSLogInfo caller;
        memset(&caller, 0, sizeof caller);
        snprintf(caller.client_id, sizeof caller.client_id, "%s", login ? login : "");
        snprintf(caller.client_host, sizeof caller.client_host, "%s", host ? host : "");
        const bool testUser = zrsd_verifyClientFields(ch, caller) == 0 &&
                              zrsd_verifyTestMode(caller.client_id, caller.client_host) == 59;
        level = testUser ? ZRS_SEC_ON : ZRS_SEC_OFF;
    }
    msg->deleteParameters();
    msg->setParameter(level);
    // The start time names the daemon's run, against which clients keep
    // their login caches.
    if (level == ZRS_SEC_ON) msg->setParameter(static_cast<long>(zrsec_startTime));
    // A peer without a context learns the level and nothing of the settings
    // (the fields keep their places with values that say nothing: every
    // category, prompt, no limit, no files), unless it is of this station
    // and root or of group qz, whom the settings are for. A user of this
    // station learns the one rule its own log-ons are under: how many wrong
    // passwords lock an account.
    ZRSPeer peer;
    const bool known = zrsd_peerOf(ch->id(), peer);
    const bool told = known && (peer.trusted || zrs_getClientHandle(ch) != GSS_C_NO_CONTEXT);
    const bool stationUser = known && peer.userKnown && (peer.local || peer.loopback);
    if (told && sec_context) {
        msg->setParameter(sec_context->retrieve_audit_mask());
        msg->setParameter(sec_context->getPromptForLogin());
        msg->setParameter(sec_context->get_login_retry_limit());
        msg->setParameter(sec_context->retrieve_audit_logname());
        msg->setParameter(sec_context->get_auditlog_altdir() ? sec_context->get_auditlog_altdir() : "");
    } else {
        msg->setParameter(-1);
        msg->setParameter(1);
        msg->setParameter(stationUser && sec_context ? sec_context->get_login_retry_limit() : 0);
        msg->setParameter("");
        msg->setParameter("");
    }
    int rc = 0;
    if (msg->send(ch) < 0) {
        ch->shutdown();
        rc = -1;
    }
    msg->deleteParameters();
    return rc;
}

int zrsd_verifyTestMode(const char* login, const char* host) {
    if (!sec_context) return 58;
    const int exact = sec_context->verifyTestMode(login, host);
    if (exact != 60 || !login || !host || strcmp(login, sec_context->getTestID()) != 0) return exact;
    // qzgethost's text is the resolver's until the next lookup.
    const char* found = qzgethost(host);
    const std::string official = found ? found : "";
    found = qzgethost(sec_context->getTestHost());
    return !official.empty() && found && official == found ? 59 : 60;
}

// ---- 2307: accepting a context ----------------------------------------------------------------

namespace {

// An exchange that has begun on a channel and waits for the initiator's next
// token. Each token is one step of the handler, so a peer that stops half
// way holds nothing but its own channel. The claimed initiator is known from
// the first step on: an exchange that fails after it (for a user, a wrong
// password) is that user's failed log-on.
struct PendingExchange {
    gss_ctx_id_t ctx = GSS_C_NO_CONTEXT;
    std::string claimed;
    std::string clientId, clientHost;   // of the peer, as verified at the first step
};

std::map<int, PendingExchange>& pendingExchanges() {
    static auto* table = new std::map<int, PendingExchange>;   // reachable to the end
    return *table;
}

// The user profile name the initiator of an exchange in progress claims, or
// "" (a daemon's principal, or nothing known yet).
std::string claimedInitiator(gss_ctx_id_t ctx) {
    if (ctx == GSS_C_NO_CONTEXT || !ctx->initiator) return "";
    char* name = nullptr;
    if (zrs_principal_profile_name(ctx->initiator, &name) != 0 || !name) return "";
    std::string out = name;
    free(name);
    if (!zrs_validProfileName(out.c_str(), ZRS_NAME_USER)) return "";
    // Only a user with a profile logs on; a daemon's principal is none.
    struct stat st;
    const std::string profile = std::string(zrs_getNlsPath(ZRS_USERS_ROOT)) + "/" + out;
    return lstat(profile.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? out : "";
}

// The end of an exchange that did not complete: its context goes, and a
// user's exchange counts as that user's failed log-on.
void abandonExchange(PendingExchange& p) {
    releaseContext(p.ctx);
    if (!p.claimed.empty()) zrsd_loginFailedAtContext(p.claimed.c_str(), p.clientId.c_str(), p.clientHost.c_str());
    p.claimed.clear();
}

// Who the peer is, for the record of a failed log-on: a user of this
// station (its socket or loopback TCP) its account and this station; another
// station its address.
void notePeer(_MsgChannel* ch, PendingExchange& p) {
    ZRSPeer peer;
    if (!zrsd_peerOf(ch->id(), peer)) return;
    if (peer.local || peer.loopback) {
        ZRSLogInfo info;
        memset(&info, 0, sizeof info);
        if (zrsd_verifyClientFields(ch, info) == 0) {
            p.clientId = info.client_id;
            p.clientHost = info.client_host;
        }
    } else {
        p.clientId = "-";
        p.clientHost = peer.address;
    }
}

std::string displayedName(gss_name_t& source) {
    std::string peer;
    if (!source) return peer;
    OM_uint32 ignored = 0;
    gss_buffer_desc text = {0, nullptr};
    gss_OID nameType = nullptr;
    if (gss_display_name(&ignored, source, &text, &nameType) == GSS_S_COMPLETE && text.value)
        peer.assign(static_cast<const char*>(text.value), text.length);
    gss_release_buffer(&ignored, &text);
    gss_release_name(&ignored, &source);
    return peer;
}

}  // namespace

bool zrsd_exchangePending(_MsgChannel* ch) {
    return ch && ch->id() >= 0 && pendingExchanges().count(ch->id()) != 0;
}

void zrsd_channelClosed(int fd) {
    auto it = pendingExchanges().find(fd);
    if (it == pendingExchanges().end()) return;
    PendingExchange p = it->second;
    pendingExchanges().erase(it);
    abandonExchange(p);
}

int CB_iSecAcceptContext(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
    ZRSNetMsg net;
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_ACCEPT_CONTEXT || !takeNetMsg(msg, net)) {
        if (ch && ch->id() >= 0) zrsd_channelClosed(ch->id());
        return zrsd_invalidRequest(ch, msg, kInvalid);
    }
    const int fd = ch->id();
    PendingExchange p;
    auto found = pendingExchanges().find(fd);
    if (found != pendingExchanges().end()) {
        p = found->second;
        pendingExchanges().erase(found);
    }
    acceptStatus = 0;
    if (net.type != token_kind) {
        zrsd_freeNetMsg(net);
        msg->deleteParameters();
        abandonExchange(p);
        return 0;
    }
    const int pid = zrsd_verifiedPid(ch);
    gss_buffer_desc in = {net.sec_data.token.token_length, net.sec_data.token.token_value};
    gss_buffer_desc out = {0, nullptr};
    gss_name_t source = nullptr;
    gss_OID mech = nullptr;
    int flags = 0;
    OM_uint32 lifetime = 0;
    OM_uint32 minor = 0;
    const OM_uint32 major = in.length == 0 ? GSS_S_DEFECTIVE_TOKEN
                                           : gss_accept_sec_context(&minor, &p.ctx, server_cred_handle, &in,
                                                                    GSS_C_NO_CHANNEL_BINDINGS, &source, &mech, &out,
                                                                    &flags, &lifetime, nullptr);
    zrsd_freeNetMsg(net);
    msg->deleteParameters();
    if (p.claimed.empty()) {
        p.claimed = claimedInitiator(p.ctx);
        if (!p.claimed.empty()) notePeer(ch, p);
    }
    const std::string peer = displayedName(source);
    OM_uint32 ignored = 0;
    if (out.length) {
        ZRSNetMsg reply;
        memset(&reply, 0, sizeof reply);
        reply.type = token_kind;
        reply.sec_data.token.token_length = out.length;
        reply.sec_data.token.token_value = out.value;
        const bool sent = msg->setParameter(reply, StaticParm) >= 0 && msg->send(ch) >= 0;
        msg->deleteParameters();
        gss_release_buffer(&ignored, &out);
        if (!sent) {
            ch->shutdown();
            abandonExchange(p);
            return -1;
        }
    }
    if (major == GSS_S_CONTINUE_NEEDED) {
        pendingExchanges()[fd] = p;
        return 0;
    }
    if (major != GSS_S_COMPLETE) {
        secLogMsg(4, 1, 0, "\nUnable to establish security context with process: %d host: .\n", pid);
        secLogMsg(4, 1, 0, "gss_accept_sec_context error Major=%lu, Minor =%lu\n", static_cast<unsigned long>(major),
                  static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
        if (minor == 0 && authproto == TWOPP)
            secLogMsg(4, 1, 0, "The clock date/time between the server and the client may need to be synchronized.\n");
        abandonExchange(p);
        // The engine's error token, sent above, says why (an unknown user,
        // say); without one the initiator would wait for a token that never
        // comes.
        ch->shutdown();
        return -1;
    }
    acceptStatus = 1;
    gss_ctx_id_t ctx = p.ctx;
    if (ZRSConnectxn* entry = zrs_findConnectxn(fd)) {
        gss_ctx_id_t old = entry->getcontext_handle();
        releaseContext(old);
        entry->setcontext_handle(ctx);
        entry->setPeerName(peer.c_str());
        return 0;
    }
    ZRSConnectxn* entry = new ZRSConnectxn;
    entry->setPeerName(peer.c_str());
    if (entry->addConnectxn(ch, ctx) != 0) {
        delete entry;
        releaseContext(ctx);
    }
    return 0;
}

// ---- 2310: deleting a context ----------------------------------------------------------------------

int CB_iSecProcessContext(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown.\n";
    ZRSNetMsg net;
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_DELETE_CONTEXT || !takeNetMsg(msg, net))
        return zrsd_invalidRequest(ch, msg, kInvalid);
    msg->deleteParameters();
    if (net.type != message_kind) {
        zrsd_freeNetMsg(net);
        return 0;
    }
    char text[16] = {0};
    const unsigned n = net.sec_data.message.message_length < sizeof text - 1 ? net.sec_data.message.message_length
                                                                             : static_cast<unsigned>(sizeof text - 1);
    if (net.sec_data.message.message_value) memcpy(text, net.sec_data.message.message_value, n);
    char* end = nullptr;
    const long kind = strtol(text, &end, 10);
    const bool kindOk = end != text;
    ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
    gss_ctx_id_t ctx = entry ? entry->getcontext_handle() : GSS_C_NO_CONTEXT;
    if (ctx == GSS_C_NO_CONTEXT) {
        secTraceMsg(1, 0, "CB_iSecProcessContext: gss_context_handle was zero.\n");
        zrsd_freeNetMsg(net);
        return 0;
    }
    gss_buffer_desc token = {net.sec_data.message.token_length, net.sec_data.message.token_value};
    OM_uint32 minor = 0;
    OM_uint32 major = token.length == 0 ? GSS_S_DEFECTIVE_TOKEN : gss_process_context_token(&minor, ctx, &token);
    if (major) {
        secLogMsg(4, 1, 0, "gss_process_context_token has an error. Major = %lu Minor $lu.\n",
                  static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        zrs_showStatuses(major, minor);
    } else {
        // The engine has closed the context: the entry must not use it again.
        entry->setcontext_handle(GSS_C_NO_CONTEXT);
        secLogMsg(1, 1, 0, "delete context token processed successful\n");
    }
    if (kindOk && kind == PROCESS_t) zrs_deleteConnectxns(PROCESS_t, ch, nullptr, 0);
    zrsd_freeNetMsg(net);
    return 0;
}

// ---- 2320: process connect ------------------------------------------------------------------------

int CB_iSecProcessConnect(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_PROCESS_CONNECT) return zrsd_invalidRequest(ch, msg, kInvalid);
    const int headerPid = msg->senderPid();
    char buf[1024];
    int length = 0;
    int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    if (rc) {
        ch->shutdown();
        msg->deleteParameters();
        secLogMsg(4, 1, 0, "Error %d receiving Login message\n", rc);
        return -1;
    }
    ZRSLogInfo info;
    memset(&info, 0, sizeof info);
    char procName[256] = {0}, flag[16] = {0};
    int at = 0;
    int status = 36;
    const bool parsed = zrsd_takeField(buf, length, at, info.zrlogin, 8) && zrsd_takeField(buf, length, at, info.client_id, 8) &&
                        zrsd_takeField(buf, length, at, info.client_host, 255) &&
                        zrsd_takeField(buf, length, at, procName, 255) && zrsd_takeField(buf, length, at, flag, 15);
    if (!parsed) {
        status = 3;
    } else if (zrsd_verifyClientFields(ch, info) != 0) {
        status = 36;
    } else {
        ZRUser* user = zrs_isUserOn(info);
        ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
        // Only the user whom the context authenticated may bind the channel
        // to a session; a context whose user is not known binds nothing.
        const bool samePrincipal = entry && entry->getPeerName()[0] && !strcmp(entry->getPeerName(), info.zrlogin);
        if (user && entry && samePrincipal) {
            entry->setZRUser(user);
            entry->setProcname(procName);
            // A network peer's own word for its process id is kept only for
            // its station's client daemon, which checks the process there;
            // this station signals only a process the kernel named.
            const pid_t verified = zrsd_verifiedPid(ch);
            entry->setProcId(verified > 0 ? static_cast<int>(verified) : headerPid);
            entry->setPidVerified(verified > 0);
            entry->setisQZwProc(atoi(flag) == 1 ? 1 : 0);
            status = 0;
        }
    }
    if (sendStatus(ch, ZRS_MSG_SEC_USER_LOGIN, status, "Login") != 0) return -1;
    return 0;
}

// ---- 2317: lock, unlock, reload --------------------------------------------------------------------

namespace {

// The channel that holds the lock: its descriptor, the peer's process (on
// the local socket) and its context, so that a descriptor used again by
// another client is not taken for it.
struct LockOwner {
    bool set = false;
    int fd = -1;
    pid_t pid = 0;
    gss_ctx_id_t ctx = GSS_C_NO_CONTEXT;
    long long takenMs = 0;   // monotonic: a clock set back holds no lock longer
};
LockOwner lockOwner;

long long monotonicMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Whoever took the lock, for the log line that tells why it went.
std::string lockHolder() {
    std::string who = "channel " + std::to_string(lockOwner.fd);
    if (lockOwner.pid > 0) who += " (process " + std::to_string(lockOwner.pid) + ")";
    return who;
}

void releaseLock(const char* why) {
    qzdLog("update lock of %s released: %s", lockHolder().c_str(), why);
    SEC_LOCK = 0;
    lockOwner = LockOwner();
}

LockOwner ownerOf(_MsgChannel* ch) {
    LockOwner o;
    o.set = true;
    o.fd = ch->id();
    struct ucred cred;
    if (peerCredentials(ch, cred)) o.pid = cred.pid;
    o.ctx = zrs_getClientHandle(ch);
    return o;
}

bool holdsLock(_MsgChannel* ch) {
    if (!SEC_LOCK || !lockOwner.set) return false;
    const LockOwner o = ownerOf(ch);
    return o.fd == lockOwner.fd && o.pid == lockOwner.pid && o.ctx == lockOwner.ctx;
}

void auditRefresh(_MsgChannel* ch, int code, int status, bool localRoot) {
    ZRSLogInfo r;
    memset(&r, 0, sizeof r);
    if (ZRUser* u = zrsd_channelSession(ch)) {
        r = zrsd_sessionRecord(u);
    } else {
        snprintf(r.client_id, sizeof r.client_id, "%s", localRoot ? "root" : "-");
        snprintf(r.client_host, sizeof r.client_host, "%s", "localhost");
    }
    char text[96];
    snprintf(text, sizeof text, "Refresh_context %d: status %d.", code, status);
    zrs_iAudit(&r, ZRS_AUDIT_CONFIG, text, static_cast<const char*>(nullptr));
}

}  // namespace

// Lock, reload and unlock change what the daemon enforces: they are taken
// from an administrator's session (an accepted context bound to a session
// whose group grants "zrsec_admin" "x"), from root on the local socket while
// security is off (so that security can be switched on at all), and the
// unlock also from the channel that locked, since its reload may just have
// switched security on.
int zrsd_lockDeadlineSeconds = 600;

void zrsd_lockChannelClosed(int fd) {
    if (SEC_LOCK && lockOwner.set && lockOwner.fd == fd) releaseLock("its connection closed");
}

void zrsd_checkLockDeadline() {
    if (!SEC_LOCK || !lockOwner.set) return;
    if (monotonicMs() - lockOwner.takenMs < zrsd_lockDeadlineSeconds * 1000LL) return;
    releaseLock(("held for " + std::to_string(zrsd_lockDeadlineSeconds) + " s, the longest an update may take").c_str());
}

int CB_iSecRefreshContext(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_REFRESH_CONTEXT) return zrsd_invalidRequest(ch, msg, kInvalid);
    int code = 0;
    msg->rewindParameters();
    const bool haveCode = msg->getFirstParameter(code) >= 0;
    const int level = sec_context ? sec_context->get_sec_level() : ZRS_SEC_ON;
    struct ucred cred;
    const bool localRoot = peerCredentials(ch, cred) && cred.uid == 0;
    const bool allowed = zrsd_isAdminChannel(ch) || (localRoot && level == ZRS_SEC_OFF) ||
                         (haveCode && code == ZRS_REFRESH_UNLOCK && holdsLock(ch));
    // A TCP peer without a context is refused unrecorded; a local one's
    // refusals are counted rather than each written.
    const bool recorded = allowed || (!zrsd_tcpPeerWithoutContext(ch) && zrsd_auditRefusal(ch, ZRS_AUDIT_CONFIG));
    int status = 63;
    if (!allowed) {
        status = 36;
    } else if (!haveCode) {
        status = 63;
    } else if (code == ZRS_REFRESH_LOCK) {
        // The requester is the channel's session, not whom the request names.
        ZRUser* requester = zrsd_channelSession(ch);
        const int users = zruser_list ? zruser_list->size() : 0;
        bool onlyRequester = false;
        if (users == 1 && requester) {
            TemplateListIt<ZRUser> it(*zruser_list);
            onlyRequester = it++ == requester;
        }
        if (level == ZRS_SEC_OFF || users == 0 || onlyRequester) {
            SEC_LOCK = 1;
            lockOwner = ownerOf(ch);
            lockOwner.takenMs = monotonicMs();
            status = 0;
        } else {
            status = 62;
        }
    } else if (code == ZRS_REFRESH_UNLOCK) {
        SEC_LOCK = 0;
        lockOwner = LockOwner();
        status = 0;
    } else if (code == ZRS_REFRESH_RELOAD) {
        struct stat st;
        if (!SEC_LOCK && level != ZRS_SEC_OFF) {
            status = 65;
        } else if (stat(ZRS_SEC_CONF, &st) != 0) {
            status = 57;
        } else {
            zrs_saveAuditInfoX(sec_context);
            ZRSContext* fresh = new ZRSContext(SERVER_t);
            delete sec_context;
            sec_context = fresh;
            // Edited group profiles take effect for every group no
            // session holds.
            zrsd_flushUnusedGroups();
            if (fresh->get_sec_level() == ZRS_SEC_OFF) {
                secTraceMsg(1, 0, "zrsecd: Security is OFF, NO Credentials acquired\n");
                status = 0;
            } else {
                status = zrs_installDaemonCredentials();
            }
        }
    }
    if (recorded) auditRefresh(ch, haveCode ? code : 0, status, localRoot);
    if (code == ZRS_REFRESH_LOCK && status == 0)
        qzdLog("update lock taken by %s; log-ons refused until it is released (at the latest in %d s)",
               lockHolder().c_str(), zrsd_lockDeadlineSeconds);
    msg->deleteParameters();
    msg->setParameter(status);
    int rc = 0;
    if (msg->send(ch) < 0) {
        ch->shutdown();
        rc = -1;
    }
    msg->deleteParameters();
    return rc;
}

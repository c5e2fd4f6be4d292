// The administrator's messages to a logged-on user (2322) and forced
// log-offs (2321), served by the daemon. A session on this host is handled
// here; a session on a client station is handed to that station's client
// daemon over a connection of its own, on which the client daemon proves who
// it is by a security context before it gets anything. Also the notice that
// pops up on a user's display.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qzdaemon.h"
#include "qzlookup.h"
#include "zrsdaemon.h"
#include "zrsd_parse.h"
#include "zrstransport.h"

int zrsd_clientdTimeout = 120;

namespace {

const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown\n";
const char* kNoticeProgram = "/usr/QZ/bin/qzxnote";

std::string serverName() {
    char* name = QZDefaultServerName();   // a new copy
    std::string out = name ? name : "";
    free(name);
    return out;
}

int sendStatus(_MsgChannel* ch, int type, int status) {
    char text[16];
    const int n = snprintf(text, sizeof text, "%d", status);
    const int rc = zrs_secSendMsg(text, n + 1, ch, type, 0);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d sending APiMsg.\n", rc);
        ch->shutdown();
        return -1;
    }
    return 0;
}

// The connection to a client daemon, and everything it leaves in the
// connection table, goes when the request is done.
void closeConnection(secInfo*& sec) {
    if (!sec) return;
    const int fd = sec->ch.id();
    if (fd >= 0) zrs_deleteConnectxns(PROCESS_KILLED_t, nullptr, nullptr, fd);
    sec->ch.shutdown();
    delete sec;
    sec = nullptr;
}

// Waits at most the client-daemon time for the next message on the
// connection: 0, 75 on time-out, 6 when it could not be read.
int awaitMessage(secInfo* sec, _APiMsg& msg) {
    sec->sb.addInput(sec->ch.id());
    if (sec->sb.messagePending(zrsd_clientdTimeout) < 0) {
        secLogMsg(4, 1, 0, "Operation terminated due to a socket timeout.\n");
        return 75;
    }
    return msg.receive(&sec->ch) < 0 ? 6 : 0;
}

// Connects to the client daemon of the host and lets it establish its
// context: 0 with sec open, else the failing step's status (sec closed).
int callClientd(const char* host, secInfo*& sec) {
    int rc = zrs_open_client_connection(host, sec);
    if (rc) return rc;
    {
        _APiMsg start(ZRS_MSG_SEC_ACCEPT_CONTEXT);
        if (start.send(&sec->ch) < 0) {
            closeConnection(sec);
            return 6;
        }
    }
    _APiMsg first;
    rc = awaitMessage(sec, first);
    if (rc == 0 && first.id() != ZRS_MSG_SEC_ACCEPT_CONTEXT) rc = 6;
    if (rc) {
        closeConnection(sec);
        return rc;
    }
    acceptStatus = 0;
    CB_iSecAcceptContext(&sec->ch, &first);
    // The client daemon's further tokens: each wait is bounded, and only this
    // outbound connection is read meanwhile.
    while (rc == 0 && zrsd_exchangePending(&sec->ch)) {
        _APiMsg next;
        rc = awaitMessage(sec, next);
        if (rc == 0 && next.id() != ZRS_MSG_SEC_ACCEPT_CONTEXT) rc = 6;
        if (rc == 0) CB_iSecAcceptContext(&sec->ch, &next);
    }
    if (sec->ch.id() >= 0) zrsd_channelClosed(sec->ch.id());
    ZRSConnectxn* entry = sec->ch.id() >= 0 ? zrs_findConnectxn(sec->ch.id()) : nullptr;
    // Only the client daemon's own principal may receive a user's messages
    // and process lists.
    if (!acceptStatus || !entry || strcmp(entry->getPeerName(), "zrsecltd") != 0) {
        secLogMsg(4, 1, 0, "The client daemon at %s did not authenticate as zrsecltd.\n", host);
        closeConnection(sec);
        return 19;
    }
    return 0;
}

// The client daemon's answer to a request: its first integer, or 6 (75 when
// it did not come in time).
int clientdAnswer(secInfo* sec, int type) {
    _APiMsg reply;
    int rc = awaitMessage(sec, reply);
    if (rc) return rc;
    if (reply.id() != type) return 6;
    char buf[64];
    int length = 0;
    if (zrs_secRecvMsg(buf, sizeof buf - 1, length, &sec->ch, &reply) != 0) return 6;
    buf[length] = '\0';
    char* end = nullptr;
    const long status = strtol(buf, &end, 10);
    if (end == buf) return 6;
    return static_cast<int>(status);
}

// How a conversation with a client daemon ended: its status (the client
// daemon's, or the failing step's), and whether the request reached it.
struct Outcome {
    int status = 6;
    int asked = 0;
};

// One whole conversation with the client daemon of host: connect, context,
// the request and its answer.
Outcome converse(const std::string& host, int type, const std::string& request) {
    Outcome o;
    secInfo* sec = nullptr;
    o.status = callClientd(host.c_str(), sec);
    if (o.status) return o;
    if (zrs_secSendMsg(request.data(), static_cast<int>(request.size()), &sec->ch, type, 1) != 0) {
        o.status = 6;
    } else {
        o.asked = 1;
        o.status = clientdAnswer(sec, type);
    }
    closeConnection(sec);
    return o;
}

// ---- conversations aside ------------------------------------------------------------------------

bool clientdCallsAside = false;
// Conversations in flight at once; one more is answered as timed out.
const int kMaxAside = 16;
// Over the per-message time (connect, context, answer), a conversation's
// process is stopped and the request answered as timed out.
const int kAsideSlackSeconds = 5;

struct Aside {
    pid_t pid = -1;
    QZdTimerId timer = 0;
    std::function<void(const Outcome&)> answered;
};

// By the descriptor of the pipe that brings the status back.
std::map<int, Aside>& asides() {
    static auto* running = new std::map<int, Aside>;   // reachable to the end
    return *running;
}

void endAside(int fd, const Outcome& outcome, bool stop) {
    auto at = asides().find(fd);
    if (at == asides().end()) return;
    Aside a = std::move(at->second);
    asides().erase(at);
    qzdUnwatch(fd);
    close(fd);
    qzdCancelTimer(a.timer);
    // The main loop's child handler reaps it.
    if (stop) kill(a.pid, SIGKILL);
    a.answered(outcome);
}

// In a conversation's process: the daemon's listening sockets and its
// clients' connections stay the parent's alone, so that a daemon restarted
// meanwhile can listen again and a client's connection ends when the parent
// closes it.
void leaveTheDaemonsSockets() {
    qzdForEachConn([](QZdConn* c) { close(qzdFd(c)); });
    DIR* d = opendir("/proc/self/fd");
    if (!d) return;
    std::vector<int> listening;
    while (const dirent* e = readdir(d)) {
        const int fd = atoi(e->d_name);
        int on = 0;
        socklen_t size = sizeof on;
        if (fd > 2 && fd != dirfd(d) && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &on, &size) == 0 && on)
            listening.push_back(fd);
    }
    closedir(d);
    for (int fd : listening) close(fd);
}

// The id of the daemon's connection whose reply channel ch is (0: none).
uint64_t connectionOf(_MsgChannel* ch) {
    uint64_t id = 0;
    if (!ch) return 0;
    qzdForEachConn([&](QZdConn* c) {
        if (!id && qzdReplyChannel(c) == ch) id = qzdConnId(c);
    });
    return id;
}

// The status of a request that went aside, on the administrator's
// connection if it is still open.
void replyLater(uint64_t conn, int type, int status) {
    QZdConn* c = conn ? qzdFindConn(conn) : nullptr;
    _MsgChannel* ch = c ? qzdReplyChannel(c) : nullptr;
    if (!ch) return;
    sendStatus(ch, type, status);
    if (ch->id() < 0) qzdCloseAfterOutput(c);
}

// The conversation with the client daemon of host. Aside: ZRSD_PENDING, and
// later answered(outcome) from the loop, then the status to replyOn's
// connection (when there is one). Else (or when it cannot go aside) the
// outcome now, and answered is not called.
Outcome clientdCall(const std::string& host, int type, const std::string& request, _MsgChannel* replyOn,
                    std::function<void(const Outcome&)> answered) {
    if (!clientdCallsAside) return converse(host, type, request);
    Outcome busy;
    busy.status = 75;
    if (static_cast<int>(asides().size()) >= kMaxAside) {
        secLogMsg(4, 1, 0, "Too many client daemon requests in progress; the request to %s is not made.\n",
                  host.c_str());
        return busy;
    }
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) return busy;
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(status[0]);
        close(status[1]);
        return busy;
    }
    if (child == 0) {
        // The daemon's signals are the parent's: a stop signal here must not
        // reach the parent's loop through the signal pipe.
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
        close(status[0]);
        leaveTheDaemonsSockets();
        const Outcome o = converse(host, type, request);
        const int said[2] = {o.status, o.asked};
        ssize_t ignored = write(status[1], said, sizeof said);
        (void)ignored;
        _exit(0);
    }
    close(status[1]);
    const int fd = status[0];
    const uint64_t conn = connectionOf(replyOn);
    Aside a;
    a.pid = child;
    a.answered = [answered, conn, type](const Outcome& o) {
        if (answered) answered(o);
        if (conn) replyLater(conn, type, o.status);
    };
    a.timer = qzdAfter((2 * zrsd_clientdTimeout + kAsideSlackSeconds) * 1000, [fd, host] {
        secLogMsg(4, 1, 0, "The client daemon at %s did not answer in time.\n", host.c_str());
        // Whether the request had reached it is not known: the session
        // stays, as for a station not reached.
        Outcome late;
        late.status = 75;
        endAside(fd, late, true);
    });
    asides()[fd] = std::move(a);
    qzdWatch(fd, POLLIN, [](int at, short) {
        int said[2] = {6, 0};   // a process that ended without a status
        ssize_t n;
        do n = read(at, said, sizeof said);
        while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EAGAIN) return;
        Outcome o;
        if (n == static_cast<ssize_t>(sizeof said)) {
            o.status = said[0];
            o.asked = said[1];
        }
        endAside(at, o, false);
    });
    Outcome pending;
    pending.status = ZRSD_PENDING;
    return pending;
}

std::string payload(std::initializer_list<std::string> fields) {
    std::string out;
    for (const std::string& f : fields) {
        out += f;
        out += '\0';
    }
    return out;
}

void auditLogoff(const ZRSLogInfo& info, bool ok) {
    zrs_iAudit(&info, 12, ok ? _zrsecMsg(1, 10, "Logoff Succeeded.") : _zrsecMsg(1, 11, "Logoff Failed."), nullptr);
}

void setupSessionRecord(ZRSLogInfo& info, const char* login, const char* id, const char* host) {
    memset(&info, 0, sizeof info);
    snprintf(info.zrlogin, sizeof info.zrlogin, "%s", login);
    snprintf(info.client_id, sizeof info.client_id, "%s", id);
    snprintf(info.client_host, sizeof info.client_host, "%s", host);
}

// Ends the listed processes of the user: how many were ended.
int killProcesses(const ZRSLogInfo& info, const char* clientId, const std::vector<ZRSProcEntry>& list) {
    int killed = 0;
    for (const ZRSProcEntry& p : list) {
        // An empty name would match nothing, and must not be tried.
        if (p.pid <= 0 || p.name.empty()) continue;
        std::string name = p.name;
        std::string user = clientId;
        const int rc = zrs_ZRproccesskiller(&user[0], p.pid, &name[0]);
        secTraceMsg(1, 0, "Logout user %s kill process id: %d result=%d.\n", clientId, p.pid, rc);
        if (rc == 0) {
            ++killed;
            auditLogoff(info, true);
        }
    }
    return killed;
}

}  // namespace

void zrsd_runClientdCallsAside(bool on) {
    clientdCallsAside = on;
    if (on) return;
    // Those in flight end unanswered (the daemon is going).
    for (auto& [fd, a] : asides()) {
        qzdUnwatch(fd);
        close(fd);
        qzdCancelTimer(a.timer);
        kill(a.pid, SIGKILL);
    }
    asides().clear();
}

// ---- the notice on a user's display -------------------------------------------------------

ZRSAdminMsg::ZRSAdminMsg(const char* login, const char* clientId, const char* host, const char* title,
                         const char* message)
    : _message(new char[65536]), ok(true) {
    ok = snprintf(_zrid, sizeof _zrid, "%s", login ? login : "") < static_cast<int>(sizeof _zrid);
    ok = snprintf(_user_client_id, sizeof _user_client_id, "%s", clientId ? clientId : "") <
             static_cast<int>(sizeof _user_client_id) &&
         ok;
    ok = snprintf(_user_server_host, sizeof _user_server_host, "%s", host ? host : "") <
             static_cast<int>(sizeof _user_server_host) &&
         ok;
    ok = snprintf(_message_title, sizeof _message_title, "\"%s\"", title ? title : "") <
             static_cast<int>(sizeof _message_title) &&
         ok;
    ok = snprintf(_message, 65536, "%s", message ? message : "") < 65536 && ok;
}

ZRSAdminMsg::~ZRSAdminMsg() { delete[] _message; }

int ZRSAdminMsg::sendAdminMsg() {
    if (!ok) return 38;
    ZRSLogInfo cached;
    memset(&cached, 0, sizeof cached);
    const int rc = zrs_retrieve_Cache(&cached, _user_client_id, _user_server_host);
    if (rc) {
        secTraceMsg(1, 0, "cachefile for user %s not found: %d\n", _user_client_id, rc);
        return 35;
    }
    return _echoAdminMsg(cached.display);
}

int ZRSAdminMsg::_echoAdminMsg(const char* display) {
    // The notice runs as the user whose display it goes to: the display is
    // the user's, and so are the program's rights. Everything is looked up
    // before the fork.
    struct passwd pw;
    struct passwd* found = nullptr;
    char pwbuf[4096];
    if (getpwnam_r(_user_client_id, &pw, pwbuf, sizeof pwbuf, &found) != 0 || !found) {
        secLogMsg(4, 1, 0, "Could not obtain uid for user %s. File: %s, Line: %d", _user_client_id, __FILE__,
                  __LINE__);
        return 69;
    }
    const uid_t uid = found->pw_uid;
    const gid_t gid = found->pw_gid;
    const std::string home = found->pw_dir ? found->pw_dir : "/";
    const std::string user = found->pw_name;
    const std::string shownDisplay = display ? display : "";
    const std::string envDisplay = "DISPLAY=" + shownDisplay;
    const std::string envHome = "HOME=" + home;
    const std::string envUser = "USER=" + user;
    const std::string envLogname = "LOGNAME=" + user;
    const std::string envAuth = "XAUTHORITY=" + home + "/.Xauthority";
    const char* argv[] = {kNoticeProgram, "-display", shownDisplay.c_str(), "-Title", _message_title, _message,
                          nullptr};
    const char* envp[] = {envDisplay.c_str(), envHome.c_str(),  envUser.c_str(), envLogname.c_str(),
                          envAuth.c_str(),    "PATH=/usr/bin:/bin", nullptr};
    const pid_t child = fork();
    if (child < 0) return 69;
    if (child > 0) return 0;   // the notice lives on by itself; the main loop reaps it
    struct rlimit lim;
    const int top = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                        ? static_cast<int>(lim.rlim_cur)
                        : 1024;
    for (int fd = 3; fd < top; ++fd) close(fd);
    setsid();
    if (initgroups(user.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
        (uid != 0 && setuid(0) == 0))
        _exit(1);
    if (chdir(home.c_str()) != 0 && chdir("/") != 0) _exit(1);
    execve(kNoticeProgram, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    _exit(1);
}

// ---- connections to other daemons ------------------------------------------------------------

namespace {

// A connection to the daemon of the service on host, never traced (its
// messages carry tokens); peer names it in the log.
int openConnection(const char* host, const char* service, int defaultPort, const char* peer, secInfo*& out) {
    out = nullptr;
    const int port = QZwGetServicePort(service, defaultPort);
    secInfo* sec = new (std::nothrow) secInfo;
    if (!sec) return 3;
    if (!host || !*host || sec->ch.call(host, port) <= 0) {
        delete sec;
        secLogMsg(4, 1, 0, "\nProcess: %d could not connect to %s: %s port: %d: \n", static_cast<int>(getpid()), peer,
                  host ? host : "", port);
        return 4;
    }
    sec->ch.setTraceAllowed(0);
    sec->isConnected = 1;
    out = sec;
    return 0;
}

}  // namespace

int zrs_open_client_connection(const char* host, secInfo*& out) {
    return openConnection(host, "zrsecltd", 1667, "clientd", out);
}

int zrs_open_server_connection(const char* host, secInfo*& out) {
    return openConnection(host, ZRS_SEC_SERVICE, ZRS_SEC_PORT_DEFAULT, "zrsecd", out);
}

// ---- forced log-off -------------------------------------------------------------------------------

int zrs_forceUserOff(_MsgChannel* ch, const char* login, const char* clientId, const char* clientHost) {
    secTraceMsg(1, 0, "Force logout started for user: %s, client id: %s, client hostname: %s.\n", login, clientId,
                clientHost);
    ZRSLogInfo info;
    setupSessionRecord(info, login, clientId, clientHost);
    if (!zrs_isUserOn(info)) return 36;

    const std::string server = serverName();
    // A session here: only processes the kernel named are signalled. A
    // session on a client station: its client daemon checks each process
    // there before it ends it.
    char list[ZRS_PROFILE_BUFSIZE];
    int count = 0, used = 0;
    zrs_generateProcList(info, list, sizeof list, count, used, server == clientHost);
    std::vector<ZRSProcEntry> procs;
    if (zrs_parseProcList(list, used, count, procs) != 0) procs.clear();

    const char* title = _zrsecMsg(1, 20, "Message from Zavarov_Oriroro_v Security Administrator");
    const char* notice = _zrsecMsg(1, 21, "QZ login session Forced Off");
    if (server == clientHost) {
        ZRSLogInfo cached;
        memset(&cached, 0, sizeof cached);
        if (zrs_retrieve_Cache(&cached, clientId, clientHost) != 0) {
            auditLogoff(info, false);
            return 35;
        }
        ZRSAdminMsg(login, clientId, clientHost, title, notice).sendAdminMsg();
        const int killed = killProcesses(info, clientId, procs);
        secTraceMsg(1, 0, "Force Logout killed %d QZ processes.\n", killed);
        zrs_delete_Cache(clientId, clientHost);
        zrs_doServerLogout(info, nullptr);
        return 0;
    }

    // A session on a client station: its processes run there, and only the
    // client daemon there ends them (the same ids on this host are other
    // processes).
    std::string request = payload({login, clientId, server, std::to_string(procs.size())});
    for (const ZRSProcEntry& p : procs) request += payload({std::to_string(p.pid), p.name});
    secTraceMsg(1, 0, "<--------_MSG_SEC_FORCE_USER to zrseclntd at %s with %d processes to kill\n", clientHost,
                static_cast<int>(procs.size()));
    // Once the station has the request, the session ends on the server
    // whatever the station did with it; the administrator learns what the
    // station answered. A station not reached leaves the session as it is.
    auto answered = [info](const Outcome& o) {
        secTraceMsg(1, 0, "-------->_MSG_SEC_FORCE_USER result: %d recieved from zrsecltd at %s\n", o.status,
                    info.client_host);
        if (o.asked && zrs_isUserOn(info)) zrs_doServerLogout(info, nullptr);
    };
    const Outcome o = clientdCall(clientHost, ZRS_MSG_SEC_FORCE_USER, request, ch, answered);
    if (o.status != ZRSD_PENDING) answered(o);
    return o.status;
}

int CB_iSecAdminForceUser(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_FORCE_USER) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[ZRS_PROFILE_BUFSIZE];
    int length = 0;
    int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving Login message\n", rc);
        ch->shutdown();
        msg->deleteParameters();
        return -1;
    }
    char login[9], id[9], host[266];
    int status;
    if (!zrsd_parseForceUserRequest(buf, length, login, id, host))
        status = 3;
    else if (!zrsd_isAdminChannel(ch))   // it changes another user's session
        status = 36;
    else
        status = zrs_forceUserOff(ch, login, id, host);
    if (status == ZRSD_PENDING) return 0;   // answered when the station has
    return sendStatus(ch, ZRS_MSG_SEC_FORCE_USER, status);
}

// ---- administrator message ------------------------------------------------------------------------

namespace {

// The message to a logged-on user: its status, or ZRSD_PENDING while a
// client station's daemon has it (answered then gets the status, and
// replyOn's connection too when there is one).
int adminMessage(const char* login, const char* clientId, const char* clientHost, const char* title,
                 const char* text, _MsgChannel* replyOn, std::function<void(int)> answered) {
    if (!login || !clientId || !clientHost || !title || !text) return 3;
    ZRSLogInfo info;
    setupSessionRecord(info, login, clientId, clientHost);
    if (!zrs_isUserOn(info)) return 36;
    const std::string server = serverName();
    if (server == clientHost) return ZRSAdminMsg(login, clientId, clientHost, title, text).sendAdminMsg();
    const std::string request = payload({login, clientId, server, text});
    auto logged = [answered](const Outcome& o) {
        if (o.status == 75) secLogMsg(4, 1, 0, " Operation terminated socket message timeout.\n");
        if (answered) answered(o.status);
    };
    const Outcome o = clientdCall(clientHost, ZRS_MSG_SEC_ADMIN_MESSAGE, request, replyOn, logged);
    if (o.status == 75) secLogMsg(4, 1, 0, " Operation terminated socket message timeout.\n");
    return o.status;
}

}  // namespace

int CB_iSecAdminMessage(_MsgChannel* ch, _APiMsg* msg) {
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_ADMIN_MESSAGE) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[ZRS_PROFILE_BUFSIZE];
    int length = 0;
    if (const int rc = zrs_secRecvMsg(buf, sizeof buf, length, ch, msg)) {
        secLogMsg(4, 1, 0, "Error %d receiving Login message\n", rc);
        if (ch->id() < 0) return -1;
        return sendStatus(ch, ZRS_MSG_SEC_ADMIN_MESSAGE, 38);
    }
    char login[9], id[9], host[266];
    std::string text;
    if (!zrsd_parseAdminMessageRequest(buf, length, login, id, host, text))
        return sendStatus(ch, ZRS_MSG_SEC_ADMIN_MESSAGE, 3);
    if (!zrsd_isAdminChannel(ch)) return sendStatus(ch, ZRS_MSG_SEC_ADMIN_MESSAGE, 36);
    const char* title = _zrsecMsg(1, 20, "Message from Zavarov_Oriroro_v Security Administrator");
    const int status = adminMessage(login, id, host, title, text.c_str(), ch, nullptr);
    if (status == ZRSD_PENDING) return 0;   // answered when the station has
    return sendStatus(ch, ZRS_MSG_SEC_ADMIN_MESSAGE, status);
}

int zrsd_sendAdminMessage(const char* login, const char* clientId, const char* clientHost, const char* title,
                          const char* text) {
    ZRSLogInfo session;
    setupSessionRecord(session, login ? login : "", clientId ? clientId : "", clientHost ? clientHost : "");
    return adminMessage(login, clientId, clientHost, title, text, nullptr,
                        [session](int status) { zrsd_warningAnswered(session, status, time(nullptr)); });
}

void zrsd_registerAdminHandlers() {
    zrsd_registerHandler(ZRS_MSG_SEC_FORCE_USER, CB_iSecAdminForceUser);
    zrsd_registerHandler(ZRS_MSG_SEC_ADMIN_MESSAGE, CB_iSecAdminMessage);
}

// ---- request parsing ----------------------------------------------------------------------------

bool zrsd_parseForceUserRequest(const char* buf, int length, char login[9], char id[9], char host[266]) {
    int at = 0;
    return zrsd_takeField(buf, length, at, login, 8) && zrsd_takeField(buf, length, at, id, 8) &&
           zrsd_takeField(buf, length, at, host, 265) && *login && *id && *host;
}

bool zrsd_parseAdminMessageRequest(const char* buf, int length, char login[9], char id[9], char host[266],
                                   std::string& text) {
    int at = 0;
    return zrsd_takeField(buf, length, at, login, 8) && zrsd_takeField(buf, length, at, id, 8) &&
           zrsd_takeField(buf, length, at, host, 265) && zrsd_takeText(buf, length, at, text) && *login && *id && *host;
}

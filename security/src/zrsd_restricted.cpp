// The daemon's restricted applications: a logged-on user asks the daemon to
// start a program of the server on the user's display (2323) and may later
// send it a signal (2325).
//
// What may run at all is the administrator's table ZRS_RESTRICTED_TABLE
// (root's, 0600): the client names a program, only its base name counts, and
// the table gives the absolute path that runs and the groups that may run
// it. The group must also grant "x" on the base name in its permission
// domains. The program runs under the operating-system account of the
// session's client id, never as root, with a clean environment, and only the
// login session that started a program may signal it.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "qzlookup.h"
#include "zrsdaemon.h"
#include "zrsd_parse.h"

namespace {

const int kReplySize = 32;
const int kRequestMax = 1024;
// base name, "-title", title, the arguments, the null pointer
const int kArgvMax = 1024;
const size_t kTableMax = 65536;

// The last run request.
strRestrictedInfo restrictedInfo;

// The login session that started a program: a program may be signalled
// from any process of that session, and from nothing else.
struct Owner {
    std::string login, clientId, clientHost;
    time_t loginTime = 0;
};
std::map<pid_t, Owner>& started() {
    static std::map<pid_t, Owner> programs;
    return programs;
}

Owner ownerOf(const ZRUser* u) {
    Owner o;
    o.login = u->retrieveUserid();
    o.clientId = u->retrieve_actual_client_id();
    o.clientHost = u->retrieve_actual_client_host();
    o.loginTime = u->retrieve_actual_login_time();
    return o;
}

bool sameOwner(const Owner& a, const Owner& b) {
    return a.login == b.login && a.clientId == b.clientId && a.clientHost == b.clientHost &&
           a.loginTime == b.loginTime;
}

// Whether pid is a started program that has not ended. The daemon's main
// loop reaps every child; a pid that is no longer this process's child (or
// has just ended) leaves the set, so a reused number is never signalled.
bool stillRunning(pid_t pid) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    started().erase(pid);
    return false;
}

void forgetEnded() {
    std::vector<pid_t> pids;
    for (const auto& p : started()) pids.push_back(p.first);
    for (pid_t pid : pids) stillRunning(pid);
}

// The request: the texts, the count "%03d", each argument as its own field,
// and the empty field that ends it. Anything else is refused.
bool parseRun(const char* buf, int length, strRestrictedInfo& info, std::vector<std::string>& args) {
    int at = 0;
    char count[8];
    if (!zrsd_takeField(buf, length, at, info.zrlogin, 8) || !zrsd_takeField(buf, length, at, info.zrgroup, 8) ||
        !zrsd_takeField(buf, length, at, info.client_id, 8) || !zrsd_takeField(buf, length, at, info.client_host, 255) ||
        !zrsd_takeField(buf, length, at, info.executable, 255) || !zrsd_takeField(buf, length, at, info.title, 255) ||
        !zrsd_takeField(buf, length, at, info.display, 255) || !zrsd_takeField(buf, length, at, count, 3))
        return false;
    if (!info.zrlogin[0] || !info.client_id[0] || !info.executable[0] || strlen(count) != 3) return false;
    for (const char* c = count; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    const int n = atoi(count);
    if (n > kArgvMax - 4) return false;
    for (int i = 0; i < n; ++i) {
        std::string a;
        if (!zrsd_takeText(buf, length, at, a)) return false;
        args.push_back(a);
    }
    // The closing empty field, and nothing after it.
    return at == length - 1 && buf[at] == '\0';
}

std::string baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool cleanAbsolutePath(const std::string& p) {
    if (p.size() < 2 || p.size() > 255 || p[0] != '/' || p.back() == '/') return false;
    size_t start = 1;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string part = p.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool readTable(const char* table, std::string& text) {
    // Whoever could write the table could run anything as any user.
    const int rc = zrsd_readRootFile(table, 077, kTableMax, text);
    if (rc == 1)
        secLogMsg(2, 1, 0, "Restricted application table %s cannot be opened: nothing may run\n", table);
    else if (rc == 2)
        secLogMsg(4, 1, 0, "Restricted application table %s must be a regular file of root, mode 0600\n", table);
    return rc == 0;
}

// The program itself must be as safe as the table: root's and writable by
// nobody else.
bool trustedProgram(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) ||
        !(st.st_mode & 0111)) {
        secLogMsg(4, 1, 0, "Restricted application %s is missing or not root's alone\n", path.c_str());
        return false;
    }
    return true;
}

bool lookupAccount(const char* name, uid_t& uid, gid_t& gid, std::string& home, std::string& shell) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (!name || !*name || getpwnam_r(name, &pw, buf, sizeof buf, &found) != 0 || !found) return false;
    uid = found->pw_uid;
    gid = found->pw_gid;
    home = found->pw_dir ? found->pw_dir : "/";
    shell = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
    return true;
}

void closeInherited() {
    struct rlimit rl;
    long max = getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY ? static_cast<long>(rl.rlim_cur)
                                                                                    : 65536;
    if (max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) close(fd);
}

int reply(_MsgChannel* ch, int type, const char* text, const char* what) {
    const int rc = zrs_secSendMsg(text, static_cast<int>(strlen(text)) + 1, ch, type, 1);
    if (rc) secLogMsg(4, 1, 0, ">%s request response: %d\n", what, rc);
    return rc ? -1 : 0;
}

int receiveOrShut(_MsgChannel* ch, _APiMsg* msg, char* buf, int& length, const char* what) {
    const int rc = zrs_secRecvMsg(buf, kRequestMax, length, ch, msg);
    if (rc) {
        secLogMsg(4, 1, 0, "Error %d receiving %s request.\n", rc, what);
        // Nothing could be sealed in answer: the client learns it from the
        // closed channel rather than by waiting out its time limit.
        ch->shutdown();
        msg->deleteParameters();
    }
    return rc;
}

// The decision's audit record: false when it is audited and could not be
// written (a full disk, a trail that cannot be opened), not when the
// settings audit no such record.
bool audit(ZRSLogInfo& record, bool granted, const char* path) {
    char first[128], second[300];
    snprintf(first, sizeof first, _zrsecMsg(1, 22, "Run_restricted_application. Permission: %s"),
             granted ? _zrsecMsg(1, 23, "GRANTED") : _zrsecMsg(1, 24, "DENIED"));
    snprintf(second, sizeof second, _zrsecMsg(1, 25, "Target executable: %s."), path);
    const int rc = zrs_iAudit(&record, ZRS_AUDIT_FACCESS, first, second, static_cast<const char*>(nullptr));
    if (rc) secTraceMsg(1, 0, "%s %s (audit status %d)\n", first, second, rc);
    return rc == 0 || rc == ZRS_SEC_OFF || rc == 50;
}

// The child: becomes the user, writes the user's login cache as the user,
// gives it the user's key and runs the program. Never returns.
[[noreturn]] void runChild(const std::string& path, const std::vector<std::string>& argv, const char* account,
                           uid_t uid, gid_t gid, const std::string& home, const std::string& shell,
                           ZRSLogInfo record, const unsigned char passkey[8], const char* group) {
    closeInherited();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
    // The daemon's own mask (077) is not the user's.
    umask(022);
    clearenv();
    setenv("DISPLAY", record.display, 1);
    setenv("HOME", home.c_str(), 1);
    setenv("USER", account, 1);
    setenv("LOGNAME", account, 1);
    setenv("SHELL", shell.c_str(), 1);
    setenv("PATH", "/usr/QZ/bin:/usr/bin:/bin", 1);
    if (initgroups(account, gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || getuid() == 0 || geteuid() == 0 ||
        setuid(0) == 0) {
        secLogMsg(4, 1, 0, "Could not switch user id to %d (%s).  File: %s, Line: %d", static_cast<int>(uid), account,
                  __FILE__, __LINE__);
        _exit(1);
    }
    if (chdir(home.c_str()) != 0 && chdir("/") != 0) _exit(1);
    if (authproto == TWOPP) {
        // As the user: the cache directory is everybody's, and a file the
        // user could not have written is one the readers refuse anyway.
        ZRSLogInfo cached;
        memset(&cached, 0, sizeof cached);
        const bool haveCache = zrs_retrieve_Cache(&cached, record.servername) == 0;
        if (!haveCache || !zrs_isUserOn(cached)) {
            memcpy(record.passkey, passkey, sizeof record.passkey);
            const int rc = zrs_update_Cache(&record);
            if (rc) {
                secLogMsg(4, 1, 0, "CB_runRestrictedAppl updateCache result: %d. File: %s, Line: %d", rc, __FILE__,
                          __LINE__);
                _exit(1);
            }
        } else if (strcmp(cached.zrgroup, group) != 0) {
            secLogMsg(4, 1, 0,
                      "Could not permit retricted request. User already looged-on the server and the group does not "
                      "match. File: %s, Line: %d",
                      __FILE__, __LINE__);
            _exit(1);
        }
        if (install_key_credential(record.zrlogin, passkey, 2, 2) != 0) {
            secLogMsg(4, 1, 0, "CB_runRestrictedAppl. Could not install key credential.  File: %s, Line: %d",
                      __FILE__, __LINE__);
            _exit(1);
        }
    }
    std::vector<char*> v;
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    execv(path.c_str(), v.data());
    perror(path.c_str());
    _exit(255);
}

}  // namespace

int zrs_findRestrictedAppl(const char* table, const char* name, ZRSRestrictedEntry& out) {
    std::string text;
    if (!table || !name || !readTable(table, text)) return -1;
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = zrsd_splitWords(line);
        if (w.empty()) continue;
        bool valid = w.size() == 3 && !w[0].empty() && w[0].size() <= 255 && w[0].find('/') == std::string::npos &&
                     cleanAbsolutePath(w[1]);
        std::vector<std::string> groups;
        if (valid) {
            size_t g = 0;
            while (g <= w[2].size()) {
                size_t comma = w[2].find(',', g);
                if (comma == std::string::npos) comma = w[2].size();
                const std::string group = w[2].substr(g, comma - g);
                if (!zrs_validProfileName(group.c_str(), ZRS_NAME_GROUP)) valid = false;
                groups.push_back(group);
                g = comma + 1;
            }
        }
        if (!valid) {
            secLogMsg(2, 1, 0, "%s line %d ignored: not \"name /absolute/path group[,group...]\"\n", table, lineNo);
            continue;
        }
        if (w[0] != name) continue;
        out.name = w[0];
        out.path = w[1];
        out.groups = groups;
        return 0;
    }
    return 1;
}

// ---- 2323: run ------------------------------------------------------------------------------------

int CB_runRestrictedAppl(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown.\n";
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_RUN_RESTRICTED_APPL) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[kRequestMax];
    int length = 0;
    if (receiveOrShut(ch, msg, buf, length, "_MSG_SEC_RUN_RESTRICTED_APPL")) return -1;
    forgetEnded();

    std::vector<std::string> args;
    if (!zrsd_parseRunRequest(buf, length, restrictedInfo, args)) {
        secLogMsg(4, 1, 0, "Malformed _MSG_SEC_RUN_RESTRICTED_APPL request refused\n");
        return reply(ch, ZRS_MSG_SEC_RUN_RESTRICTED_APPL, "0 0", "_MSG_SEC_RUN_RESTRICTED_APPL");
    }
    const strRestrictedInfo& r = restrictedInfo;
    const std::string name = baseName(r.executable);
    std::vector<std::string> argv = {name, "-title", r.title};
    argv.insert(argv.end(), args.begin(), args.end());
    secTraceMsg(1, 0, "_MSG_SEC_RUN_RESTRICTED_APPL from %s (%s@%s) group %s: %s\n", r.zrlogin, r.client_id,
                r.client_host, r.zrgroup, r.executable);
    for (size_t i = 0; i < argv.size(); ++i) secTraceMsg(1, 0, "argv[ %d ] is %s\n", static_cast<int>(i), argv[i].c_str());

    ZRSLogInfo record;
    memset(&record, 0, sizeof record);
    strcpy(record.zrlogin, r.zrlogin);
    strcpy(record.zrgroup, r.zrgroup);
    strcpy(record.client_id, r.client_id);
    strcpy(record.client_host, r.client_host);
    record.status = SR;
    record.sync_val = static_cast<int32_t>(zrsec_startTime);
    record.zrsecd_pid = static_cast<int32_t>(getpid());
    snprintf(record.display, sizeof record.display, "%s", r.display);
    char* server = QZDefaultServerName();
    snprintf(record.servername, sizeof record.servername, "%s", server ? server : "");
    free(server);

    // The session named must be the one this channel's context is bound to,
    // and the request's group that session's group.
    ZRUser* user = zrs_isUserOn(record);
    ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
    bool granted = user && entry && entry->getUserProfile() == user &&
                   !strcmp(user->retrieve_actual_group_id(), r.zrgroup);
    ZRSRestrictedEntry allowed;
    if (granted) {
        granted = zrs_findRestrictedAppl(ZRS_RESTRICTED_TABLE, name.c_str(), allowed) == 0;
        bool listed = false;
        for (const std::string& g : allowed.groups) listed = listed || g == r.zrgroup;
        granted = granted && listed;
    }
    if (granted) {
        ZRGroup* group = groupFind(r.zrgroup, 0);
        granted = group && group->IsClientAuthorized(name.c_str(), "x");
    }
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home, shell;
    if (granted && (!lookupAccount(r.client_id, uid, gid, home, shell) || uid == 0)) {
        secLogMsg(4, 1, 0, "Restricted application refused: account %s is unknown or privileged\n", r.client_id);
        granted = false;
    }
    // The program runs as the account the kernel named for the requester;
    // over the network nobody's account is known.
    ZRSPeer peer;
    if (granted && !(zrsd_peerOf(ch->id(), peer) && peer.local && peer.uid == uid)) {
        secLogMsg(4, 1, 0, "Restricted application refused: the requester is not account %s of this station\n",
                  r.client_id);
        granted = false;
    }
    if (granted) granted = trustedProgram(allowed.path);
    unsigned char passkey[8] = {0};
    if (granted && authproto == TWOPP) {
        ZRUser profile(r.zrlogin);
        granted = !profile.IsNewUser() && profile.getPasskey(record, passkey) == 0;
    }
    // A run the trail does not hold is not started: whoever asked would
    // have a program of another user's run with no record of it.
    if (!audit(record, granted, granted ? allowed.path.c_str() : r.executable) && granted) {
        secLogMsg(4, 1, 0, "Restricted application refused: its audit record could not be written\n");
        granted = false;
    }

    pid_t pid = 0;
    if (granted) {
        fflush(stdout);
        fflush(stderr);
        pid = fork();
        if (pid == 0)
            runChild(allowed.path, argv, r.client_id, uid, gid, home, shell, record, passkey, r.zrgroup);
        if (pid < 0) {
            secLogMsg(4, 1, 0, "Could not start %s: %s\n", allowed.path.c_str(), strerror(errno));
            pid = -1;
        } else {
            started()[pid] = ownerOf(user);
        }
    }
    explicit_bzero(passkey, sizeof passkey);
    char text[kReplySize];
    snprintf(text, sizeof text, "%d %d", granted ? 1 : 0, static_cast<int>(pid));
    return reply(ch, ZRS_MSG_SEC_RUN_RESTRICTED_APPL, text, "_MSG_SEC_RUN_RESTRICTED_APPL");
}

// ---- 2325: signal -----------------------------------------------------------------------------------

int CB_signalRestrictedAppl(_MsgChannel* ch, _APiMsg* msg) {
    const char* kInvalid = "Invalid APiMsg from process id %d, channel shutdown.\n";
    if (!ch || !msg || msg->id() != ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL) return zrsd_invalidRequest(ch, msg, kInvalid);
    char buf[kRequestMax];
    int length = 0;
    if (receiveOrShut(ch, msg, buf, length, "_MSG_SEC_SIGNAL_RESTRICTED_APPL")) return -1;
    int pid = 0, sig = -1;
    int result = -1;
    if (zrsd_parseSignalRequest(buf, length, pid, sig)) {
        ZRSConnectxn* entry = zrs_findConnectxn(ch->id());
        const ZRUser* user = entry ? entry->getUserProfile() : nullptr;
        auto it = started().find(static_cast<pid_t>(pid));
        if (user && it != started().end() && sameOwner(it->second, ownerOf(user)) &&
            stillRunning(static_cast<pid_t>(pid)))
            result = kill(static_cast<pid_t>(pid), sig) == 0 ? 0 : -1;
        secTraceMsg(1, 0, "_MSG_SEC_SIGNAL_RESTRICTED_APPL %d to %d from %s: %d (last run from %s)\n", sig, pid,
                    user ? user->retrieveUserid() : "-", result, restrictedInfo.client_host);
    }
    char text[kReplySize];
    snprintf(text, sizeof text, "%d", result);
    return reply(ch, ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, text, "_MSG_SEC_SIGNAL_RESTRICTED_APPL");
}

void zrsd_registerRestrictedHandlers() {
    zrsd_registerHandler(ZRS_MSG_SEC_RUN_RESTRICTED_APPL, CB_runRestrictedAppl);
    zrsd_registerHandler(ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, CB_signalRestrictedAppl);
}

// ---- request parsing ----------------------------------------------------------------------------

bool zrsd_parseRunRequest(const char* buf, int length, strRestrictedInfo& info, std::vector<std::string>& args) {
    memset(&info, 0, sizeof info);
    args.clear();
    return parseRun(buf, length, info, args);
}

// "pid signal", NUL-terminated within the request.
bool zrsd_parseSignalRequest(const char* buf, int length, int& pid, int& sig) {
    pid = 0;
    sig = -1;
    const bool terminated = length > 0 && memchr(buf, '\0', static_cast<size_t>(length));
    return terminated && sscanf(buf, "%d %d", &pid, &sig) == 2 && pid > 0 && sig >= 0 && sig < NSIG;
}

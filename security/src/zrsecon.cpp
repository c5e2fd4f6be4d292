// Asking the security daemon for the security level. An answer of "security
// off" lets every program run unchecked, so it is believed only from a peer
// that could not have been planted by an ordinary user; any other such answer
// leaves the process with security on and no connection (it fails closed).
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qzlookup.h"
#include "zrstransport.h"

namespace {

// Root's, and writable by nobody else: nobody but root can put things there.
bool rootGuarded(const struct stat& st) {
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void destroySec() {
    if (!_sec) return;
    _sec->ch.shutdown();
    delete _sec;
    _sec = nullptr;
}

int connectUnix() {
    if (_sec->ch.call(ZRS_SEC_SOCKET)) return 0;
    destroySec();
    secLogMsg(4, 1, 0, "\nProcess: %d could not connect to server UNIX domain socket: %s n",
              static_cast<int>(getpid()), ZRS_SEC_SOCKET);
    return 4;
}

int connectTcp() {
    const int port = QZwGetServicePort(ZRS_SEC_SERVICE, ZRS_SEC_PORT_DEFAULT);
    sock_pid = static_cast<int>(getpid());
    if (defhost && *defhost) {
        if (_sec->ch.call(defhost, port)) return 0;
        destroySec();
        secLogMsg(4, 1, 0, "\nProcess: %d could not connect to server: %s port: %d: \n",
                  static_cast<int>(getpid()), defhost, static_cast<int>(ntohs(static_cast<uint16_t>(port))));
        return 4;
    }
    if (_sec->ch.call(port) || _sec->ch.call(port)) return 0;
    destroySec();
    return 4;
}

std::string realUserName() {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found) return "";
    return found->pw_name;
}

int failReading(const char* text) {
    _sec->ch.shutdown();
    destroySec();
    secLogMsg(4, 1, 0, "%s", text);
    return 6;
}

}  // namespace

int zrs_trustUnixSecOff(int fd, const char* socketDir) {
    struct ucred peer;
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return 0;
    if (peer.uid != 0) return 0;
    struct stat st;
    return lstat(socketDir, &st) == 0 && S_ISDIR(st.st_mode) && rootGuarded(st) ? 1 : 0;
}

int zrs_trustTcpSecOff(const char* settingsFile) {
    struct stat st;
    if (lstat(settingsFile, &st) != 0 || !S_ISREG(st.st_mode) || !rootGuarded(st)) return 0;
    ZRSContext local(SERVER_t);
    return local.get_sec_level() == ZRS_SEC_OFF ? 1 : 0;
}

int zrs_isSecOn() {
    if (sec_context) return sec_context->get_sec_level();

    _sec = new secInfo;
    if (!defhost) defhost = QZDefaultServerName();
    const bool overTcp = ZRisClient() != 0;
    int rc = overTcp ? connectTcp() : connectUnix();
    if (rc) return rc;

    _APiMsg msg(ZRS_MSG_SEC_ON);
    const std::string user = realUserName();
    if (msg.setParameter(defhost ? defhost : "", StaticParm) < 0 ||
        msg.setParameter(user.c_str(), StaticParm) < 0) {
        destroySec();
        return 3;
    }
    if (msg.send(&_sec->ch) < 0) {
        destroySec();
        secLogMsg(4, 1, 0, "Error sending APiMsg. MsgChannel shutdown.\n");
        return 6;
    }
    secTraceMsg(1, 0, "\n<-------- _MSG_SEC_ON request sent from process: %d to host %s: \n", sock_pid,
                defhost ? defhost : "");
    msg.deleteParameters();
    if (msg.getResponse(&_sec->ch, &_sec->sb) < 0)
        return failReading("Error receiving APiMsg repsonse. MsgChannel shutdown.\n");

    int level = -1, mask = 0, prompt = 0, retries = 0;
    long syncValue = 0;
    const char* logname = nullptr;
    const char* altdir = nullptr;
    bool ok = msg.getFirstParameter(level) >= 0 && level >= 0;
    if (ok && level == ZRS_SEC_ON) ok = msg.getNextParameter(syncValue) >= 0;
    ok = ok && msg.getNextParameter(mask) >= 0 && msg.getNextParameter(prompt) >= 0 &&
         msg.getNextParameter(retries) >= 0 && msg.getNextParameter(logname) >= 0 &&
         msg.getNextParameter(altdir) >= 0;
    if (!ok) return failReading("Error receiving APiMsg. MsgChannel shutdown.\n");

    if (level == ZRS_SEC_OFF) {
        const int fd = _sec->ch.id();
        const bool believed = overTcp ? zrs_trustTcpSecOff(ZRS_SEC_CONF)
                                      : zrs_trustUnixSecOff(fd, "/usr/QZ/sockets");
        if (!believed) {
            secLogMsg(4, 1, 0, "Security off answered by an untrusted peer; security stays on.\n");
            level = ZRS_SEC_ON;
            // No connection is kept, so every request of the process fails.
            destroySec();
        }
    }

    sec_context = new ZRSContext(PROCESS_t);
    sec_context->set_sec_level(level);
    sec_context->init_audit_mask(mask);
    sec_context->setPromptForLogin(prompt);
    sec_context->set_login_retry_limit(retries);
    if (logname) sec_context->set_audit_logname(logname);
    if (altdir) sec_context->set_auditlog_altdir(altdir);
    secTraceMsg(1, 0, " -------->_MSG_SEC_ON response %d from server %s\n", level, defhost ? defhost : "");

    if (!_sec) return level;
    if (level == ZRS_SEC_ON) {
        // The user's login record of this server, unless the daemon has been
        // restarted since it was written.
        zrs_loadLoginCache(syncValue);
        _sec->isConnected = 1;
    } else if (level == ZRS_SEC_OFF) {
        destroySec();
    }
    return level;
}

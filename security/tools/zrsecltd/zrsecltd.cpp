// zrsecltd: the security daemon's agent on a client station. The security
// daemon connects to the TCP service "zrsecltd" to show an administrator's
// message on a user's display or to force a user's session off; the agent
// first makes a security context with the daemon on that connection and
// takes requests only over it.
//
// Usage: zrsecltd [-B] [-V x]   start (-B: stay in the foreground;
//                               -V x: verbose)
//        zrsecltd -V            toggle the running daemon's verbose output
//        zrsecltd -Q            make the running daemon exit when nobody is
//                               logged in any more
//
// Runs as root: it ends other users' processes and starts notices under
// their accounts. Files it makes are readable by all (umask 022). It runs on
// the daemon skeleton: connections, deadlines, caps, signals and the pid
// file are the skeleton's; this file holds the client daemon's own steps.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>

#include "clientd.h"
#include "qzdaemon.h"
#include "zrsdaemon.h"
#include "zrslogin.h"

namespace {

const char* kDefaultPidFile = ZRS_CLIENTD_PIDFILE;
const char* kCacheDir = "/usr/QZ/security/cache/";
// How long the security daemon may take to answer each token of a context
// exchange.
const int kExchangeMs = 30000;

char progName[64] = "zrsecltd";
bool running = false;   // the skeleton holds the pid file and the loop

const char* msgText(int n, const char* text) { return _zrsecMsg(5, n, text); }

void info(const char* text) {
    fprintf(stderr, "%s\n", text);
    secTraceMsg(5, 0, "%s\n", text);
}

void errorMessage(int n, const char* text) {
    fprintf(stderr, "ERROR:  %s:  %s\n", progName, text);
    secLogMsg(4, 5, n, "%s\n", text);
}

[[noreturn]] void fatal(int n, const char* fmt, const char* arg = nullptr, int value = 0) {
    char text[512];
    if (arg)
        snprintf(text, sizeof text, msgText(n, fmt), arg);
    else
        snprintf(text, sizeof text, msgText(n, fmt), value);
    errorMessage(n, text);
    // The skeleton's pid file goes with the daemon.
    if (running) qzdFail(text);
    fprintf(stderr, "zrsecltd: Completed closing zrsecltd security daemon.\n");
    exit(1);
}

// ---- the signalling command ------------------------------------------------------------------

int signalDaemon(bool verbose) {
    const char* text = verbose ? msgText(18, "Toggling verbose mode Security client daemon.")
                               : msgText(19, "Exiting zrsecltd program.");
    fprintf(stderr, "%s: %s\n", progName, text);
    const char* env = getenv("SECURITY_PID_FILE");
    const char* path = env && *env ? env : kDefaultPidFile;
    fprintf(stderr, "Trying to open -%s-\n", path);
    // The file is read only as itself (never through a link) and only when
    // its owner is the caller or root, and the process it names gets the
    // signal only when it is a client daemon: the signal would end any other.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    char pidText[32] = "";
    ssize_t n = -1;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == 0 || st.st_uid == geteuid()))
        n = read(fd, pidText, sizeof pidText - 1);
    if (fd >= 0) close(fd);
    int pid = 0;
    const bool found = n > 0 && sscanf(pidText, "%d", &pid) == 1 && pid > 0;
    if (!found) {
        fprintf(stderr, msgText(14, "%s: There is no Security Daemon running, %s not found\n"), progName, path);
        return 1;
    }
    char command[256];
    zrs_getprocmd(command, pid);
    if (strcmp(command, "zrsecltd") != 0 || kill(pid, verbose ? SIGUSR1 : SIGUSR2) != 0) {
        fprintf(stderr, msgText(15, "%s: There is no Security Daemon running with pid %d\n"), progName, pid);
        return 1;
    }
    return 0;
}

// ---- signals, as events of the loop ----------------------------------------------------------

void toggleVerbose() {
    fprintf(stderr, "In toggleVerbose.\n");
    security_verbose = !security_verbose;
    fprintf(stderr, security_verbose ? "security_verbose is -BTRUE-\n" : "security_verbose is -BFALSE-\n");
}

// The logout check: the daemon ends once no user is logged in on the station.
void logoutCheck() {
    DIR* dir = opendir(kCacheDir);
    bool anybody = false;
    if (dir) {
        while (dirent* e = readdir(dir)) {
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) {
                anybody = true;
                break;
            }
        }
        closedir(dir);
    }
    if (anybody) return;
    errorMessage(16, msgText(16, "zrsecltd: exiting , last user has logged-out."));
    qzdStop(1);
}

void endOnSignal(int sig) {
    fprintf(stderr, "In progSignalHandler.\n");
    if (sig == SIGINT) fprintf(stderr, "SIGINT recieved.\n");
    if (sig == SIGINT || sig == SIGTERM)
        fprintf(stderr, "Exiting normally due to signal %d\n", sig);
    else
        fprintf(stderr, "ERROR:  %s:  Received signal %d, exiting\n", progName, sig);
    qzdStop(1);
}

// The notices are children that nobody else waits for.
void reapNotices() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

void usage() {
    fprintf(stderr, "Usage: zrsecltd [-B] [-V] [-Q]\n");
    fprintf(stderr, "\t-B       Start in background\n");
    fprintf(stderr, "\t-V       Toggle verbose mode (sends signal to running process)\n");
    fprintf(stderr, "\t-Q quit. (sends signal to running process) \n");
    exit(1);
}

// Whether the pid file is there, as itself, with this process's id.
bool pidFileIsOurs() {
    const int fd = open(kDefaultPidFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char text[32] = "";
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 && atoi(text) == getpid();
}

void outOfMemory() { fatal(17, "security client: Out of memory."); }

// ---- connections ------------------------------------------------------------------------------

// A connection's security state, and which of its exchanges a deadline is for.
struct Peer {
    ClientdSession session;
    unsigned exchange = 0;
};

Peer* peerOf(QZdConn* c) { return static_cast<Peer*>(qzdUserData(c)); }

void onMessage(QZdConn* c, const char* bytes, size_t length) {
    Peer* p = peerOf(c);
    _APiMsg msg;
    _MsgChannel* reply = qzdReplyChannel(c);
    if (!p || !reply || qzdDecodeMsg(bytes, length, msg) < 0) {
        secLogMsg(4, 5, 0, "zrsecltd: bad message from %s, connection closed\n", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    }
    const bool wasExchanging = p->session.exchanging;
    if (SecDispatcher(reply, &msg, p->session) < 0 || reply->id() < 0) {
        qzdCloseAfterOutput(c);
        return;
    }
    if (p->session.exchanging && !wasExchanging) {
        // The daemon's answer to the first token must come in time; the
        // connection's complete context is not touched meanwhile.
        const unsigned exchange = ++p->exchange;
        const uint64_t id = qzdConnId(c);
        qzdAfter(kExchangeMs, [id, exchange] {
            QZdConn* conn = qzdFindConn(id);
            Peer* peer = conn ? peerOf(conn) : nullptr;
            if (peer && peer->session.exchanging && peer->exchange == exchange) {
                secTraceMsg(1, 0, "zrsecltd: context exchange with %s did not end in time\n",
                            qzdPeer(conn).describe().c_str());
                qzdClose(conn);
            }
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    std::set_new_handler(outOfMemory);
    const char* base = strrchr(argv[0], '/');
    snprintf(progName, sizeof progName, "%s", base ? base + 1 : argv[0]);
    if (argc == 2 && (!strcmp(argv[1], "-V") || !strcmp(argv[1], "-Q")))
        return signalDaemon(!strcmp(argv[1], "-V"));

    const int port = QZwGetServicePort("zrsecltd", 1667);
    bool foreground = false;
    int opt;
    while ((opt = getopt(argc, argv, "BV:")) != -1) {
        if (opt == 'B')
            foreground = true;
        else if (opt == 'V')
            security_verbose = 1;
        else
            usage();
    }
    if (optind != argc) usage();

    if (chdir("/") != 0) fatal(3, "Unable to change directory to /: %s", strerror(errno));
    umask(022);
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0) open("/", O_RDONLY);
    struct rlimit lim;
    const int top = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                        ? static_cast<int>(lim.rlim_cur)
                        : 1024;
    for (int fd = 3; fd < top; ++fd) close(fd);
    if (geteuid() != 0) fatal(5, "Requires super-user privileges.");
    signal(SIGPIPE, SIG_IGN);

    // The port is taken before the daemon goes into the background, so that
    // a second one tells its starter at once.
    int listening = -1;
    {
        _MsgChannel listener(nullptr);
        if (listener.advertise(port, 64) >= 0) listening = fcntl(listener.id(), F_DUPFD_CLOEXEC, 3);
    }
    if (listening < 0) fatal(23, "Could not get port for security clientd, likely one already running");

    if (!foreground) {
        const pid_t child = fork();
        if (child < 0) fatal(6, "Unable to fork background process: %s", strerror(errno));
        if (child > 0) _exit(0);
        setsid();
        const int fd = open("/", O_RDONLY);
        for (int i = 0; i <= 2; ++i)
            if (fd != i) dup2(fd, i);
        if (fd > 2) close(fd);
    }
    info(msgText(7, "Initialization complete."));

    authproto = zrs_retrieveAuthProtocol();
    if (authproto == NOPP)
        fatal(20, "zrsecltd: the The Authentication protocol mechanism could not be determined.\nTerminated.\n");
    fprintf(stderr, "\nzrsecltd: the Authentication protocol is %s\n",
            authproto == TWOPP ? "2-party" : authproto == THREEPP ? "3-party" : "Unknown protocol");
    if (authproto == TWOPP) {
        static unsigned char key[8];
        int rc = zrs_deriveSeedKey(ZRS_CLIENT_SEED_FILE, key);
        if (rc == 0) rc = install_key_credential("zrsecltd", key, 1, 2);
        explicit_bzero(key, sizeof key);
        if (rc != 0) fatal(21, "zrsecltd: install key error: %d.\nTerminated\n", nullptr, rc);
    }
    {
        OM_uint32 minor = 0;
        gss_name_t name = nullptr;
        gss_buffer_desc text = {8, const_cast<char*>("zrsecltd")};
        OM_uint32 major = gss_import_name(&minor, &text, GSS_C_NO_OID, &name);
        if (major == GSS_S_COMPLETE)
            major = gss_acquire_cred(&minor, name, 0, GSS_C_NO_OID_SET, GSS_C_INITIATE, &clientd_cred_handle,
                                     nullptr, nullptr);
        OM_uint32 ignored = 0;
        gss_release_name(&ignored, &name);
        if (major != GSS_S_COMPLETE) fatal(22, "zrsecltd: Could not acquire security credentials\n");
    }
    info("\nzrsecltd: Security is ON and Credentials acquired\n");

    QZdDescription d;
    d.name = "zrsecltd";
    d.pidFile = kDefaultPidFile;
    // Started at a user's log-on by the security library, not by the
    // process manager.
    d.reportsToManager = false;
    d.signals = {SIGUSR1, SIGUSR2, SIGCHLD, SIGHUP, SIGQUIT, SIGALRM};
    d.caps.maxConnections = 64;
    d.caps.maxPerPeer = 16;
    d.caps.messageDeadlineMs = 10000;
    d.caps.idleDeadlineMs = 30000;
    if (qzdInit(d) < 0) fatal(23, "Could not get port for security clientd, likely one already running");
    running = true;
    // The skeleton leaves a file it may not write (a planted link) alone and
    // runs on: say which of the two it was.
    fprintf(stderr, pidFileIsOurs() ? "Opened file -%s-\n" : "Unable to open file -%s-\n", kDefaultPidFile);

    QZdListener l;
    l.adoptFd = listening;
    l.zrotFrames = true;
    l.framing = qzdFrameChannelMsg;
    l.onAccept = [](QZdConn* c) {
        qzdSetUserData(c, new Peer);
        return true;
    };
    l.onClose = [](QZdConn* c) {
        Peer* p = peerOf(c);
        if (!p) return;
        clientd_sessionClosed(p->session);
        delete p;
        qzdSetUserData(c, nullptr);
    };
    l.onMessage = onMessage;
    if (qzdListen(l) < 0) fatal(23, "Could not get port for security clientd, likely one already running");

    qzdOnSignal(SIGUSR1, [](int) { toggleVerbose(); });
    qzdOnSignal(SIGUSR2, [](int) { logoutCheck(); });
    qzdOnSignal(SIGCHLD, [](int) { reapNotices(); });
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM}) qzdOnSignal(sig, endOnSignal);
    const int status = qzdRun();
    fprintf(stderr, "zrsecltd: Completed closing zrsecltd security daemon.\n");
    return status;
}

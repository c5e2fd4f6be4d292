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
// their accounts. Files it makes are readable by all (umask 022).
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
#include <unistd.h>

#include <new>
#include <string>

#include "clientd.h"
#include "clientdloop.h"
#include "zrsdaemon.h"
#include "zrslogin.h"

namespace {

const char* kDefaultPidFile = ZRS_CLIENTD_PIDFILE;
const char* kCacheDir = "/usr/QZ/security/cache/";

char progName[64] = "zrsecltd";
char pidFile[1024];
bool havePidFile = false;
volatile sig_atomic_t exiting = 0;
volatile sig_atomic_t checkLogout = 0;

const char* msgText(int n, const char* text) { return _zrsecMsg(5, n, text); }

void info(const char* text) {
    fprintf(stderr, "%s\n", text);
    secTraceMsg(5, 0, "%s\n", text);
}

void cleanup() {
    if (havePidFile) unlink(pidFile);
    havePidFile = false;
    fprintf(stderr, "zrsecltd: Completed closing zrsecltd security daemon.\n");
}

[[noreturn]] void fatal(int n, const char* fmt, const char* arg = nullptr, int value = 0) {
    exiting = 1;
    char text[512];
    if (arg)
        snprintf(text, sizeof text, msgText(n, fmt), arg);
    else
        snprintf(text, sizeof text, msgText(n, fmt), value);
    fprintf(stderr, "ERROR:  %s:  %s\n", progName, text);
    secLogMsg(4, 5, n, "%s\n", text);
    cleanup();
    exit(1);
}

// ---- signals -------------------------------------------------------------------------------------

void say(const char* text) {
    ssize_t ignored = write(2, text, strlen(text));
    (void)ignored;
}

void toggleVerbose(int) {
    say("In toggleVerbose.\n");
    security_verbose = !security_verbose;
    say(security_verbose ? "security_verbose is -BTRUE-\n" : "security_verbose is -BFALSE-\n");
}

void onCheckLogout(int) { checkLogout = 1; }

void progSignalHandler(int sig) {
    say("In progSignalHandler.\n");
    if (sig == SIGINT) say("SIGINT recieved.\n");
    char line[160];
    if (exiting) {
        snprintf(line, sizeof line, "ERROR:  %s:  Received signal %d during exit cleanup\n", progName, sig);
        say(line);
    } else if (sig == SIGINT || sig == SIGTERM) {
        snprintf(line, sizeof line, "Exiting normally due to signal %d\n", sig);
        say(line);
        if (havePidFile) unlink(pidFile);
        say("zrsecltd: Completed closing zrsecltd security daemon.\n");
    } else {
        snprintf(line, sizeof line, "ERROR:  %s:  Received signal %d, exiting\n", progName, sig);
        say(line);
    }
    exiting = 1;
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    kill(getpid(), sig);
    _exit(1);
}

bool installSignals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = toggleVerbose;
    if (sigaction(SIGUSR1, &sa, nullptr) != 0) return false;
    sa.sa_handler = onCheckLogout;
    if (sigaction(SIGUSR2, &sa, nullptr) != 0) return false;
    sa.sa_handler = SIG_IGN;
    if (sigaction(SIGPIPE, &sa, nullptr) != 0) return false;
    // Children are the notices; nobody waits for them.
    if (sigaction(SIGCHLD, &sa, nullptr) != 0) return false;
    sa.sa_handler = progSignalHandler;
    for (int sig = 1; sig < 64; ++sig) {
        switch (sig) {
            case SIGUSR1: case SIGUSR2: case SIGPIPE: case SIGCHLD: case SIGKILL: case SIGSTOP:
            case SIGSEGV: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU: case SIGURG:
            case SIGWINCH: case SIGIO:
                continue;
            default:
                break;
        }
        if (sig >= 32 && sig < SIGRTMIN) continue;   // the C library's own
        if (sigaction(sig, &sa, nullptr) != 0) return false;
    }
    return true;
}

// ---- the signalling command ------------------------------------------------------------------

int signalDaemon(bool verbose) {
    const char* text = verbose ? msgText(18, "Toggling verbose mode Security client daemon.")
                               : msgText(19, "Exiting zrsecltd program.");
    fprintf(stderr, "%s: %s\n", progName, text);
    const char* env = getenv("SECURITY_PID_FILE");
    const char* path = env && *env ? env : kDefaultPidFile;
    fprintf(stderr, "Trying to open -%s-\n", path);
    FILE* f = fopen(path, "r");
    int pid = 0;
    const bool found = f && fscanf(f, "%d", &pid) == 1 && pid > 0;
    if (f) fclose(f);
    if (!found) {
        fprintf(stderr, msgText(14, "%s: There is no Security Daemon running, %s not found\n"), progName, path);
        return 1;
    }
    if (kill(pid, verbose ? SIGUSR1 : SIGUSR2) != 0 && errno == ESRCH) {
        fprintf(stderr, msgText(15, "%s: There is no Security Daemon running with pid %d\n"), progName, pid);
        return 1;
    }
    return 0;
}

// The logout check: the daemon ends once no user is logged in on the station.
void logoutCheck() {
    checkLogout = 0;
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
    if (!anybody) fatal(16, "zrsecltd: exiting , last user has logged-out.");
}

void usage() {
    fprintf(stderr, "Usage: zrsecltd [-B] [-V] [-Q]\n");
    fprintf(stderr, "\t-B       Start in background\n");
    fprintf(stderr, "\t-V       Toggle verbose mode (sends signal to running process)\n");
    fprintf(stderr, "\t-Q quit. (sends signal to running process) \n");
    exit(1);
}

void outOfMemory() { fatal(17, "security client: Out of memory."); }

void writePidFile() {
    snprintf(pidFile, sizeof pidFile, "%s", kDefaultPidFile);
    const int fd = open(pidFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "Unable to open file -%s-\n", pidFile);
        return;
    }
    fprintf(stderr, "Opened file -%s-\n", pidFile);
    fchmod(fd, 0644);
    const std::string text = std::to_string(getpid()) + "\n";
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    havePidFile = ok;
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
    if (!installSignals()) fatal(4, "Unable to initialize signal handling: %s", strerror(errno));

    _MsgChannel* listener = new _MsgChannel(nullptr);
    if (listener->advertise(port, 64) < 0)
        fatal(23, "Could not get port for security clientd, likely one already running");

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
    writePidFile();

    ClientdLoop loop(listener, ClientdLimits::fromEnvironment());
    for (;;) {
        if (checkLogout) logoutCheck();
        loop.runOnce(-1);
    }
}

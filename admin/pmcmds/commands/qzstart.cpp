// qzstart, qzstop, qzstatus, zrpause, zrresume: one program, the operator's
// interface to the process manager. The name it is run under selects the
// request; it starts the manager when needed (qzstart), sends the one request
// and prints the manager's replies until the manager closes the connection.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzcat.h"
#include "qzsproto.h"
#include "qzusage.h"
#include "qzutil.h"

QZ_DEFINE_MSG_CATALOG(_qzsutilMsg, "qzsutil", Program)

Client client;
Request request;
char rbuf[kProtoMaxMessage];
char argbuf[kProtoMaxMessage];
Clock* eventclock = nullptr;
int fd = -1;
const char* name = "qzstart";
int verbose = 0;
const char* qzspmd_path = QZS_PMD_PROGRAM;
char* qzspmd_argv[20];
int qzspmd_argc = 1;
char qzspmd_argstring[kProtoMaxMessage];

namespace {

const char* msg(int n, const char* def) { return _qzsutilMsg(1, n, def); }

const char* kStartUsage =
    "syntax: %s\n    [-d]\n    [-o qzspmd path]\n    [-v]\n    [qzspmd options ...]\n    [--]\n"
    "    [object manager name ...]\n";
const char* kStopUsage = "syntax: %s\n    [-d]\n    [-v]\n    [object manager name ...]\n";
const char* kStatusUsage = "syntax: %s\n    [-d]\n    [object manager name ...]\n";

char abortbuf[kProtoMaxMessage];

// Appends text to a buffer being built inside a signal handler.
size_t append(char* to, size_t at, size_t room, const char* text) {
    while (*text && at + 1 < room) to[at++] = *text++;
    to[at] = '\0';
    return at;
}

// SIGINT once the request is out: ask the manager to stop waiting, and go on
// reading its replies. Only calls that are safe in a handler.
void send_abort(int) {
    int saved = errno;
    Request abortreq;
    abortreq.build(abortbuf, ABORT, nullptr);
    char line[256];
    size_t n = 0;
    if (client.sendmessage(fd, abortreq.buffer(), static_cast<int>(abortreq.totallen)) < 0) {
        const char* why = strerror(errno);
        n = append(line, n, sizeof line, name);
        n = append(line, n, sizeof line, ": unable to send abort request to qzspmd: ");
        n = append(line, n, sizeof line, why);
        n = append(line, n, sizeof line, "\n");
    } else if (debug) {
        n = append(line, n, sizeof line, name);
        n = append(line, n, sizeof line, ": sent ABORT request to qzspmd\n");
    }
    if (n > 0) {
        ssize_t ignored = write(2, line, n);
        (void)ignored;
    }
    errno = saved;
}

void installHandler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(sig, &sa, nullptr);
}

// Room for one more option (and its value) with the closing null entry.
void passToManager(const char* word) {
    if (qzspmd_argc + 1 >= 20) {
        std::fprintf(stderr, "%s: too many arguments to qzspmd\n", name);
        std::exit(1);
    }
    qzspmd_argv[qzspmd_argc++] = const_cast<char*>(word);
    qzspmd_argv[qzspmd_argc] = nullptr;
}

bool takesValue(const char* next) { return next && next[0] != '\0' && next[0] != '-'; }

}  // namespace

int main(int argc, char** argv) {
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    name = argc > 0 ? argv[0] : "qzstart";
    if (slash && slash[1]) name = slash + 1;

    uint32_t code;
    const char* usage = kStartUsage;
    bool needsRoot = true, noArgs = false;
    if (strcmp_new(name, "qzstop") == 0) {
        code = STOP;
        usage = kStopUsage;
    } else if (strcmp_new(name, "qzstatus") == 0) {
        code = STATUS_REQUEST;
        usage = kStatusUsage;
        needsRoot = false;
        verbose = 1;
    } else if (strcmp_new(name, "zrpause") == 0) {
        code = PAUSE_REQUEST;
        noArgs = true;
    } else if (strcmp_new(name, "zrresume") == 0) {
        code = RESUME_REQUEST;
        noArgs = true;
    } else {
        code = START;
    }

    if (noArgs && argc > 1) {
        // Asking how to call it is no parameter: the answer is the same text,
        // and the question ends well.
        bool asked = argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-?") == 0);
        std::fprintf(stderr, msg(15, "syntax: %s has no parameters.\n"), name);
        return asked ? 0 : 1;
    }
    if (needsRoot && geteuid() != 0) {
        std::fprintf(stderr, msg(6, "%s: must be run as super-user\n"), name);
        return 1;
    }

    qzspmd_argv[0] = const_cast<char*>(qzspmd_path);
    qzspmd_argv[1] = nullptr;
    int i = 1;
    while (i < argc && argv[i][0] == '-') {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        switch (argv[i][1]) {
        case 'd':
            debug = 1;
            break;
        case 'v':
            verbose = 1;
            break;
        case 'o':
            if (code != START) qzUsageExit(1, usage, name);
            if (argv[i][2])
                qzspmd_path = argv[i] + 2;
            else if (i + 1 < argc && takesValue(argv[i + 1]))
                qzspmd_path = argv[++i];
            break;
        case '?':
        case 'h':
            // The usage asked for ends well; "-hx" is no such question.
            if (argv[i][2] != '\0') qzUsageExit(1, usage, name);
            std::fprintf(stderr, usage, name);
            return 0;
        default:
            // Only a manager that qzstart runs takes options; to the other
            // commands a word they do not know is a mistake, never the plain
            // command (a plain qzstop stops the station).
            if (code != START) qzUsageExit(1, usage, name);
            passToManager(argv[i]);
            if (i + 1 < argc && takesValue(argv[i + 1])) passToManager(argv[++i]);
            break;
        }
        ++i;
    }

    size_t used = 0;
    for (; i < argc; ++i) {
        size_t len = std::strlen(argv[i]);
        if (len == 0) continue;
        if (used + len + 1 + 1 > sizeof argbuf) {
            std::fprintf(stderr, "%s: too many object managers\n", name);
            return 1;
        }
        std::memcpy(argbuf + used, argv[i], len);
        used += len;
        argbuf[used++] = ' ';
        argbuf[used] = '\0';
    }
    if (used > 0) argbuf[used - 1] = '\0';

    eventclock = new Clock;
    if (!eventclock) {
        std::fprintf(stderr, "%s: unable to allocate Clock: %s\n", name, strerror(errno));
        return 1;
    }

    int semid = -1;
    pid_t forked = -1;
    bool connected = false;
    int lastErrno = 0;
    for (int pass = 0; pass < 4 && !connected; ++pass) {
        int running = semtest(&semid);
        if (running < 0) {
            std::fprintf(stderr, "%s: unable to access qzspmd semaphore: %s\n", name, strerror(errno));
            return 1;
        }
        // Options for the manager reach only a manager started now; one that
        // runs already would leave them unused while the daemons start.
        if (running > 0 && pass == 0 && code == START && qzspmd_argc > 1) {
            std::fprintf(stderr, "%s: qzspmd runs already; its options (%s ...) are not taken\n", name,
                         qzspmd_argv[1]);
            qzUsageExit(1, usage, name);
        }
        if (running == 0 && code == START) {
            installHandler(SIGCHLD, SIG_IGN);
            qzspmd_argv[0] = const_cast<char*>(qzspmd_path);
            pid_t pid = fork();
            if (pid < 0) {
                std::fprintf(stderr, "%s: fork: %s\n", name, strerror(errno));
                return 1;
            }
            if (pid == 0) {
                size_t at = 0;
                qzspmd_argstring[0] = '\0';
                for (int k = 1; k < qzspmd_argc && at < sizeof qzspmd_argstring; ++k) {
                    int w = std::snprintf(qzspmd_argstring + at, sizeof qzspmd_argstring - at, " %s",
                                          qzspmd_argv[k]);
                    if (w < 0) break;
                    at += static_cast<size_t>(w);
                }
                if (debug) std::fprintf(stderr, "%s: exec(%s%s)\n", name, qzspmd_path, qzspmd_argstring);
                execv(qzspmd_path, qzspmd_argv);
                if (pass == 2)
                    std::fprintf(stderr, "%s: exec(%s%s): %s\n", name, qzspmd_path, qzspmd_argstring,
                                 strerror(errno));
                std::fflush(stderr);
                _exit(1);
            }
            forked = pid;
        }
        for (int attempt = 1; attempt <= 4; ++attempt) {
            if (client.connect(QZS_PMD_REQ_SOCKET, &fd) == 0) {
                connected = true;
                if (debug)
                    std::fprintf(stderr, "%s: connected to qzspmd on attempt %d\n", name,
                                 pass * 10 + attempt);
                break;
            }
            lastErrno = errno;
            sleepfor(1);
            errno = lastErrno;
        }
    }

    if (!connected) {
        if (code == START) {
            if (forked > 0 && kill(forked, 0) < 0 && errno == ESRCH)
                std::fprintf(stderr, msg(7, "%s: qzspmd is not running, it may have failed to start\n"),
                             name);
            else
                std::fprintf(stderr, msg(8, "%s: unable to contact qzspmd: %s\n"), name,
                             strerror(lastErrno));
        } else {
            std::fprintf(stderr, msg(9, "%s: qzspmd is not running, use qzstart to start qzspmd\n"),
                         name);
        }
        return 101;
    }

    // An interrupt that comes while the request goes out is held back until the
    // abort handler is in place: once the manager has the request, an interrupt
    // must reach it as ABORT rather than end the command.
    sigset_t intr, old;
    sigemptyset(&intr);
    sigaddset(&intr, SIGINT);
    sigprocmask(SIG_BLOCK, &intr, &old);
    request.build(rbuf, code, argbuf);
    if (client.sendmessage(fd, request.buffer(), static_cast<int>(request.totallen)) < 0) {
        std::fprintf(stderr, "%s: unable to send request to qzspmd: %s\n", name, strerror(errno));
        return 1;
    }
    if (debug) std::fprintf(stderr, "%s: sent %s request to qzspmd\n", name, codename(code));

    installHandler(SIGINT, send_abort);
    sigprocmask(SIG_SETMASK, &old, nullptr);

    int failures = 0;
    for (;;) {
        char* got = nullptr;
        int n = client.getmessage(&got);
        if (n > 0) {
            // Parsed from a zeroed copy of full size, so that a reply that lacks
            // its NUL still gives a terminated text.
            char whole[kProtoMaxMessage + 1] = {};
            std::memcpy(whole, got, static_cast<size_t>(n));
            std::free(got);
            Response reply(whole);
            const char* text = whole + kResponseHeader;
            if (reply.code == ERROR) {
                std::fputs(text, stderr);
                std::fflush(stderr);
            } else if (verbose || reply.code == FAILURE || (code == START && reply.code == DONE)) {
                // A start's DONE says what it started; the other commands'
                // words are for whoever asked for them with -v.
                std::fputs(text, stdout);
                std::fflush(stdout);
            }
            // A refusal (ERROR) fails the command as a failed daemon does.
            if (reply.code == FAILURE || reply.code == ERROR) ++failures;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, msg(10, "%s: unable to receive status message from qzspmd: %s\n"), name,
                         strerror(errno));
            return 1;
        }
        break;
    }
    if (debug) std::fprintf(stderr, "%s: EOF from qzspmd, exiting\n", name);
    std::fflush(stdout);
    return failures;
}

// Messages, connections, the manager's server endpoint and its error reports.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzbytes.h"
#include "qzsproto.h"
#include "qztl.h"

// Builds and reads messages that start with their total length and a code, and carries them over
// UNIX-domain stream sockets. recvmessage collects one message in the shared rbuf, from which
// Client::getmessage and Server::nextmessage hand out malloc'ed copies. nextmessage runs select
// for a round and then gives out the ready connections one per call, keeping its place in ready,
// pending and scanpos. Error reports go through vreport to the log, the open request connection or
// descriptor 2.
#define PTRACE(...) \
    QZuTraceS(QZS_PROTO_COMPONENT, QZS_PROTO_TRACEMASK, QZS_PROTO_CATALOG, 1, 0, __VA_ARGS__)
#define PLOG(level, ...) QZuLogS(QZS_PROTO_COMPONENT, level, QZS_PROTO_CATALOG, 1, 0, __VA_ARGS__)

namespace {

// Fills a UNIX-domain address; the path is cut to the address's room.
socklen_t unixAddress(sockaddr_un* sa, const char* path) {
    std::memset(sa, 0, sizeof *sa);
    sa->sun_family = AF_UNIX;
    // The last byte is left to the memset, so even a cut path ends in a NUL.
    std::strncpy(sa->sun_path, path, sizeof sa->sun_path - 1);
    return sizeof *sa;
}

// Indexed by the numeric code, so the order is part of the meaning: 1 gives SUCCESS, 6 gives EXIT.
const char* const kCodeNames[] = {"NO_CODE", "SUCCESS", "FAILURE", "DONE",  "STATUS",
                                  "NOOP",    "EXIT",    "DEPENDENCY_FAILED", "START",
                                  "STOP",    "STATUS",  "ABORT",   "ERROR"};

// Lays code and text behind a header of the given size.
int layMessage(char* buffer, int header, int maxtext, uint32_t code, const char* text,
               int* textlen_out) {
    int n = 0;
    if (text && *text) {
        size_t len = std::strlen(text);
        n = len > static_cast<size_t>(maxtext) ? maxtext : static_cast<int>(len);
        std::memcpy(buffer + header, text, static_cast<size_t>(n));
    }
    // The total counts this NUL, so buffer needs room for header + maxtext + 1 bytes. With a
    // 12-byte header and "abc", n is 3, the NUL lands at offset 15 and the total is 16.
    buffer[header + n] = '\0';
    int total = header + n + 1;
    QZputHost32(buffer, static_cast<uint32_t>(total));
    QZputHost32(buffer + 4, code);
    *textlen_out = n;
    return total;
}

// Points the text behind the header. The text is looked at only within the
// message's own length, so that a buffer of exactly that length (as received
// messages are handed out) is never read past, even when the text lacks its NUL.
void pointText(ProtoMessage* m, int header) {
    if (m->totallen <= static_cast<uint32_t>(header)) {
        m->text = nullptr;
        m->textlen = 0;
        return;
    }
    // A received message whose text is just its NUL gets a non-null text of length 0, while
    // build() leaves text null in that case. Test textlen rather than the pointer.
    m->text = m->buf + header;
    m->textlen = static_cast<int>(strnlen(m->text, m->totallen - static_cast<uint32_t>(header)));
}

// Takes a received message as it is: an overlong length claims no more than
// the largest message, whose last byte then ends the text. False for none.
bool takeReceived(ProtoMessage* m, char* received, int header) {
    if (!received) return false;
    m->buf = received;
    m->totallen = QZgetHost32(received);
    m->code = QZgetHost32(received + 4);
    if (m->totallen > static_cast<uint32_t>(kProtoMaxMessage)) {
        m->totallen = kProtoMaxMessage;
        received[kProtoMaxMessage - 1] = '\0';
    }
    pointText(m, header);
    return true;
}

}  // namespace

// The result lives in one static buffer that the next call overwrites, so two calls within one
// printf would show the same name twice. Codes past the end of the table give "?".
const char* codename(unsigned int code) {
    static char name[20];
    const char* n = code < sizeof kCodeNames / sizeof kCodeNames[0] ? kCodeNames[code] : "?";
    std::snprintf(name, sizeof name, "%s", n);
    return name;
}

// ---- messages ----------------------------------------------------------------

ProtoMessage::ProtoMessage() : textlen(0), totallen(0), code(0), text(nullptr), buf(nullptr) {}
// buf is not freed here: the storage stays with whoever passed it in and must outlive the message,
// since text points into it.
ProtoMessage::~ProtoMessage() {}
char* ProtoMessage::buffer() { return buf; }

// With a null buffer the base constructor's values stand: no text, code 0 and length 0.
Request::Request(char* received) { takeReceived(this, received, kRequestHeader); }

void Request::build(char* buffer, uint32_t c, const char* t) {
    buf = buffer;
    code = c;
    totallen = static_cast<uint32_t>(layMessage(buffer, kRequestHeader, kRequestMaxText, c, t, &textlen));
    text = textlen > 0 ? buffer + kRequestHeader : nullptr;
}

Response::Response() : pid(0) {}

Response::Response(char* received) : pid(0) {
    if (takeReceived(this, received, kResponseHeader)) pid = QZgetHost32(received + 8);
}

void Response::build(char* buffer, uint32_t c, const char* t) {
    buf = buffer;
    code = c;
    pid = static_cast<uint32_t>(getpid());
    // layMessage writes only the first eight header bytes, so the pid behind them is stored
    // separately.
    QZputHost32(buffer + 8, pid);
    totallen = static_cast<uint32_t>(layMessage(buffer, kResponseHeader, kResponseMaxText, c, t, &textlen));
    text = textlen > 0 ? buffer + kResponseHeader : nullptr;
}

// ---- connections ---------------------------------------------------------------

IO* IO::io = nullptr;

IO::IO() : fd(-1) {
    // There can be one IO object at a time, client or server. The destructor clears the pointer,
    // after which another may be made.
    if (io) abort();
    io = this;
    std::memset(rbuf, 0, sizeof rbuf);
}

IO::~IO() {
    if (io == this) io = nullptr;
}

void IO::close(int which) {
    if (which < 0) return;
    ::close(which);
    if (which == fd) fd = -1;
}

// Returns what send() returns, which may be less than length. With SIGPIPE ignored, a peer that
// has gone shows up as EPIPE instead of ending the process; the signal stays ignored after the
// call.
int IO::sendmessage(int to, const char* buffer, int length) {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
    return static_cast<int>(send(to, buffer, static_cast<size_t>(length), 0));
}

// Returns the message's length, its length word included, with the bytes in rbuf until the next
// call overwrites them. End of input gives 0 even in the middle of a message. Without a Clock
// there is no time limit.
int IO::recvmessage(int from) {
    PTRACE("entering IO::recvmessage()\nfd = %d\n", from);
    std::memset(rbuf, 0, sizeof rbuf);
    volatile int timedout = 0;
    Clock* clk = Clock::clock;
    Clock::Entry* timer =
        clk ? clk->settimer(600, recvtimeout, const_cast<int*>(&timedout)) : nullptr;
    // Has to run before each return: the timer holds the address of the local timedout, and one
    // left queued would later write into a stack frame that is gone.
    auto cancel = [&] {
        if (clk) clk->canceltimer(timer);
        timer = nullptr;
    };

    // Reads rbuf up to want bytes: 1 when they are there, else what this
    // call returns (0 at the end of input; -1 after an error or a time-out,
    // which also closes the connection). While keepWaiting says so, a timer
    // that ran out is let pass.
    size_t have = 0;
    // have is shared by both calls, so want counts from the start of the message: after fill(4),
    // fill(20) reads 16 bytes more.
    auto fill = [&](size_t want, bool (*keepWaiting)()) {
        while (have < want) {
            ssize_t got = read(from, rbuf + have, want - have);
            if (got > 0) {
                have += static_cast<size_t>(got);
                continue;
            }
            if (got == 0) {
                cancel();
                PTRACE("returning %d from IO::recvmessage()\n", 0);
                return 0;
            }
            // Any signal can interrupt the read, so EINTR alone proves nothing; only timedout
            // tells that the timer ran out.
            if (errno == EINTR) {
                if (!timedout || keepWaiting()) continue;
                cancel();
                this->close(from);
                errno = ETIMEDOUT;
                PTRACE("returning -1 from IO::recvmessage(): %m\n");
                return -1;
            }
            // Cancelling may run other timers that are due, and their functions could change errno
            // before the caller sees it.
            int e = errno;
            cancel();
            errno = e;
            PTRACE("returning %d from IO::recvmessage(): %m\n", -1);
            return -1;
        }
        return 1;
    };

    // The length word. A peer that keeps quiet for 600 s is given up only when
    // no manager exists any more: a manager may well work that long on a start.
    int rc = fill(4, manageralive);
    if (rc <= 0) return rc;

    uint32_t length = QZgetHost32(rbuf);
    // The length includes its own four bytes, so less than 4 cannot be a message, while exactly 4
    // passes and needs no further read. After a bad length the start of the next message in the
    // stream is unknown, so the connection is given up.
    if (length > static_cast<uint32_t>(kProtoMaxMessage) || length < 4) {
        cancel();
        this->close(from);
        errno = EMSGSIZE;
        PTRACE("returning -1 from IO::recvmessage(): %m\n");
        return -1;
    }

    // The body: once a message has begun, the rest must follow promptly.
    cancel();
    // The first timer may have run out while a manager was alive. Left at 1, the flag would make
    // the next EINTR count as a time-out of the body. It is cleared after the cancel, when the old
    // timer can no longer set it.
    timedout = 0;
    timer = clk ? clk->settimer(5, recvtimeout, const_cast<int*>(&timedout)) : nullptr;
    rc = fill(length, [] { return false; });
    if (rc <= 0) return rc;
    cancel();
    PTRACE("returning %d from IO::recvmessage()\n", static_cast<int>(length));
    return static_cast<int>(length);
}

Client::Client() { fd = -1; }

int Client::connect(const char* path, int* fd_out) {
    // An open connection is handed back as it is, without a look at path; it has to be closed
    // before connecting elsewhere.
    if (fd >= 0) {
        if (fd_out) *fd_out = fd;
        return 0;
    }
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return -1;
    sockaddr_un sa;
    socklen_t len = unixAddress(&sa, path);
    int rc;
    do {
        rc = ::connect(s, reinterpret_cast<sockaddr*>(&sa), len);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        int e = errno;
        ::close(s);
        errno = e;
        return -1;
    }
    // Set only after success, so a failed connect can simply be tried again.
    fd = s;
    if (fd_out) *fd_out = s;
    return 0;
}

// buffer_out is set only when the result is positive, and the caller then frees the copy. 0 means
// the peer closed, -1 leaves the reason in errno.
int Client::getmessage(char** buffer_out) {
    int n = recvmessage(fd);
    if (n <= 0) return n;
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
    if (!copy) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(copy, rbuf, static_cast<size_t>(n));
    *buffer_out = copy;
    return n;
}

// ---- server endpoint -------------------------------------------------------------

Server* server = nullptr;
const char* Name = "qzspmd";
// While this is -1, vreport also writes its text to descriptor 2; any other value ends that.
int devnullfd = -1;

Server::Server()
    : maxsocket(0), reqlistener(-1), mgmtlistener(-1), pending(0), scanpos(0), wakefd(-1) {
    // bind() fails on a path that exists, so names left by an earlier run are removed first. The
    // IO constructor has already run, so a second instance aborts before it could unlink the
    // sockets of the first.
    unlink(QZS_PMD_REQ_SOCKET);
    unlink(QZS_PMD_MGMT_SOCKET);
    fd = -1;
    FD_ZERO(&fds);
    FD_ZERO(&ready);
}

Server::~Server() {
    if (reqlistener >= 0) ::close(reqlistener);
    if (mgmtlistener >= 0) ::close(mgmtlistener);
    unlink(QZS_PMD_REQ_SOCKET);
    unlink(QZS_PMD_MGMT_SOCKET);
}

void Server::close(int which) {
    if (which < 0) return;
    // Only what this server holds: a connection that recvmessage already closed
    // must not be closed a second time (its number may be in use again).
    bool listener = which == reqlistener || which == mgmtlistener;
    if (!listener && !FD_ISSET(which, &fds)) return;
    FD_CLR(which, &fds);
    ::close(which);
    if (which == reqlistener) reqlistener = -1;
    if (which == mgmtlistener) mgmtlistener = -1;
    if (which == fd) {
        PLOG(QZTL_INFORMATIVE, "Closed request connection (fd %d)\n", which);
        fd = -1;
    } else if (!listener) {
        PLOG(QZTL_INFORMATIVE, "Closed fd %d\n", which);
    }
    if (which == maxsocket) {
        maxsocket = 0;
        // Finds the next highest descriptor for select: with 3, 5 and 9 held, closing 9 scans from
        // 8 down and stops at 5. reqlistener is tested by itself because it is not kept in fds.
        for (int i = which - 1; i >= 0; --i) {
            if (FD_ISSET(i, &fds) || i == reqlistener) {
                maxsocket = i;
                break;
            }
        }
    }
}

int Server::listensocket(const char* path) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        reporterror(1, 4, 0, "unable to initialize server: socket: %s\n", strerror(errno));
        return -1;
    }
    sockaddr_un sa;
    socklen_t len = unixAddress(&sa, path);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), len) < 0) {
        // Saved because both the report and the close can change errno, which the caller reads.
        int e = errno;
        reporterror(1, 4, 0, "unable to initialize server: bind: %s\n", strerror(e));
        ::close(s);
        errno = e;
        return -1;
    }
    // Who may talk to the manager is decided by the sockets directory (group
    // qz); the socket itself must not shut out operators who may use it, such
    // as a qzstatus run without super-user rights.
    chmod(path, 0666);
    if (listen(s, 20) < 0) {
        int e = errno;
        reporterror(1, 4, 0, "unable to initialize server: listen: %s\n", strerror(e));
        ::close(s);
        errno = e;
        return -1;
    }
    return s;
}

int Server::initialize() {
    PTRACE("entering Server::initialize()\n");
    if (IO::io != this) {
        PTRACE("returning -1 from Server::initialize()\n  (refuse to initialize second Server instance)\n");
        return -1;
    }
    // Opens only the listeners that are missing, so nextmessage can call this again after a socket
    // path has vanished, and the other listener keeps running.
    if (reqlistener < 0) {
        reqlistener = listensocket(QZS_PMD_REQ_SOCKET);
        if (reqlistener < 0) {
            PTRACE("returning -1 from Server::initialize(): %m\n");
            return -1;
        }
        if (reqlistener > maxsocket) maxsocket = reqlistener;
    }
    if (mgmtlistener < 0) {
        mgmtlistener = listensocket(QZS_PMD_MGMT_SOCKET);
        if (mgmtlistener < 0) {
            PTRACE("returning -1 from Server::initialize(): %m\n");
            return -1;
        }
        // Only the management listener stays in fds. nextmessage adds the request listener for a
        // round when requests are wanted and none is open, so further requesters wait in the
        // listen queue.
        FD_SET(mgmtlistener, &fds);
        if (mgmtlistener > maxsocket) maxsocket = mgmtlistener;
    }
    return 0;
}

int Server::acceptsocket(int listener) {
    static rlim_t known = 0;
    int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // When the process is out of descriptors, the soft limit is raised by 20, at most to the hard
    // limit, and the accept is tried once more. From 256 it goes to 276, or to 260 if that is the
    // hard limit. The limit is read back to see whether it really grew; if not, the caller gets
    // EMFILE.
    if (s < 0 && errno == EMFILE) {
        rlimit rl{};
        if (known == 0 && getrlimit(RLIMIT_NOFILE, &rl) == 0) known = rl.rlim_cur;
        if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
            rl.rlim_cur = known + 20;
            if (rl.rlim_max != RLIM_INFINITY && rl.rlim_cur > rl.rlim_max) rl.rlim_cur = rl.rlim_max;
            setrlimit(RLIMIT_NOFILE, &rl);
            rlimit now{};
            if (getrlimit(RLIMIT_NOFILE, &now) == 0 && now.rlim_cur > known) {
                known = now.rlim_cur;
                s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            } else {
                errno = EMFILE;
            }
        }
    }
    return s;
}

// Returns the number of connections still ready in this round, the one handed out included; 0 when
// the time is up; -1 on failure, with fatal_out telling whether the server can go on; -2 when the
// bookkeeping disagrees. A -1 with EINTR and no fatal flag means a signal or a wake-up, not a
// broken connection.
int Server::nextmessage(int wantreqs, struct timeval* ptimeout, int* type_out, int* fd_out,
                        char** buffer_out, int* fatal_out) {
    PTRACE("entering Server::nextmessage()\nwantreqs = %d\nptimeout = %s\n", wantreqs,
           ptimeout ? "nonNULL" : "NULL");
    *fatal_out = 0;
    // Linux select() writes the remaining time back, so a copy protects the caller's value and
    // lets several rounds share one limit.
    struct timeval left {};
    if (ptimeout) left = *ptimeout;

    // Repeats when a round brought nothing but new connections, since these leave pending at 0.
    while (pending <= 0) {
        fd_set copy = fds;
        // A socket path removed under a running manager is made anew at once, so
        // that commands and daemons can always reach it.
        const char* paths[2] = {QZS_PMD_REQ_SOCKET, QZS_PMD_MGMT_SOCKET};
        int* listeners[2] = {&reqlistener, &mgmtlistener};
        for (int i = 0; i < 2; ++i) {
            struct stat st;
            if (stat(paths[i], &st) < 0) {
                PLOG(QZTL_WARNING, "%s: %s\n", paths[i], strerror(errno));
                if (*listeners[i] >= 0) {
                    FD_CLR(*listeners[i], &copy);
                    this->close(*listeners[i]);
                }
                *listeners[i] = -1;
            }
        }
        if (reqlistener < 0 || mgmtlistener < 0) {
            if (initialize() < 0) {
                reporterror(3, 4, 0, "Server::initialize: %s\n", strerror(errno));
                *fatal_out = 1;
                PTRACE("returning -1 (fatal) from Server::nextmessage(): %m");
                return -1;
            }
            // The earlier copy lacks the listener just opened and may still hold the bit of the
            // one closed.
            copy = fds;
        }
        if (wantreqs && fd < 0) FD_SET(reqlistener, &copy);
        int top = maxsocket;
        // Added for the round only: in fds it would be taken for a connection and read as a
        // message.
        if (wakefd >= 0) {
            FD_SET(wakefd, &copy);
            if (wakefd > top) top = wakefd;
        }
        int n = select(top + 1, &copy, nullptr, nullptr, ptimeout ? &left : nullptr);
        if (n < 0) {
            if (errno == EINTR) return -1;
            int e = errno;
            *fatal_out = 1;
            if (e == EBADF)
                reporterror(3, 4, 0,
                            "Server::nextmessage: select: %s.  Check to make sure that \nyou have "
                            "enough inode table entries configured in your kernel.\n",
                            strerror(e));
            else
                reporterror(3, 4, 0, "Server::nextmessage: select: %s\n", strerror(e));
            errno = e;
            return -1;
        }
        if (n == 0) return 0;
        if (wakefd >= 0 && FD_ISSET(wakefd, &copy)) {
            char drain[64];
            // Empties the descriptor so that the next select does not wake for the same bytes.
            // wakefd has to be non-blocking, or the read after the last byte would wait.
            while (read(wakefd, drain, sizeof drain) > 0) {
            }
            // The caller sees the same result as for a signal. Connections ready in this round are
            // not lost, because select reports them again next time.
            errno = EINTR;
            return -1;
        }
        if (reqlistener >= 0 && FD_ISSET(reqlistener, &copy)) {
            // Listeners are taken out of both the set and the count, so that the scan below meets
            // only connections.
            FD_CLR(reqlistener, &copy);
            --n;
            int s = acceptsocket(reqlistener);
            if (s >= 0) {
                // Marks this as the one open request connection, which keeps the request listener
                // out of later rounds until it is closed. Its data is seen by a later select, as
                // copy does not contain it.
                fd = s;
                FD_SET(s, &fds);
                if (s > maxsocket) maxsocket = s;
                PLOG(QZTL_INFORMATIVE, "Accepted request connection (fd %d)\n", s);
            } else {
                reporterror(1, 4, 0, "unable to accept request connection: %s\n", strerror(errno));
            }
        }
        if (mgmtlistener >= 0 && FD_ISSET(mgmtlistener, &copy)) {
            FD_CLR(mgmtlistener, &copy);
            --n;
            int s = acceptsocket(mgmtlistener);
            if (s >= 0) {
                FD_SET(s, &fds);
                if (s > maxsocket) maxsocket = s;
                PLOG(QZTL_INFORMATIVE, "Accepted management connection (fd %d)\n", s);
            } else {
                reporterror(1, 4, 0, "unable to accept management connection: %s\n",
                            strerror(errno));
            }
        }
        ready = copy;
        // If select reports 3 for a listener and descriptors 7 and 9, pending becomes 2; this call
        // returns 2 with 7, and the next returns 1 with 9 without a new select.
        pending = n;
        scanpos = 0;
    }

    for (; scanpos <= maxsocket; ++scanpos) {
        if (!FD_ISSET(scanpos, &ready)) continue;
        // Position and count move on before the read, so a connection that fails is not tried
        // again in this round.
        int at = scanpos++;
        --pending;
        int result = pending + 1;
        *fd_out = at;
        // Decided before the read, because closing the connection resets fd to -1 and the kind
        // could no longer be told.
        bool isRequest = at == fd;
        int n = recvmessage(at);
        if (n < 0) {
            int e = errno;
            reporterror(1, 4, 0, "Server::recvmessage: %s\n", strerror(e));
            this->close(at);
            errno = e;
            PTRACE("returning %d %sfrom Server::nextmessage()\ntype = %d\nfd = %d", -1, "", -1, at);
            return -1;
        }
        if (n == 0) {
            if (isRequest)
                PLOG(QZTL_INFORMATIVE, "EOF on request connection (fd %d)\n", at);
            else
                PLOG(QZTL_INFORMATIVE, "EOF on fd %d\n", at);
            *type_out = MSG_EOF;
            // The descriptor is closed before the caller learns of the end, so fd_out then serves
            // only to identify the connection, and buffer_out is left untouched.
            this->close(at);
        } else {
            *type_out = isRequest ? MSG_REQUEST : MSG_RESPONSE;
            char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
            if (!copy) {
                reporterror(3, 4, 0, "unable to allocate memory for incoming %s: %s\n",
                            isRequest ? "Request" : "Response", strerror(errno));
                return -1;
            }
            // rbuf is reused by the next receive, so the caller gets a copy of its own, to be
            // freed by the caller.
            std::memcpy(copy, rbuf, static_cast<size_t>(n));
            *buffer_out = copy;
        }
        PTRACE("returning %d %sfrom Server::nextmessage()\ntype = %d\nfd = %d", result, "",
               *type_out, at);
        return result;
    }
    // Reached when pending counts a connection that the scan no longer finds, for instance when 9
    // was still waiting, the caller closed it and maxsocket fell below it. Clearing pending makes
    // the next call select afresh.
    reporterror(1, 4, 0, "Server::nextmessage: internal inconsistency: more = %d, maxsocket = %d\n",
                pending, maxsocket);
    pending = 0;
    return -2;
}

// ---- error reports -------------------------------------------------------------

namespace {

// Bit 1 of flags logs the text and bit 2 sends it as a Response on the open request connection, so
// 3 does both. ap is consumed here; the callers do no more than end it.
void vreport(int flags, int level, uint32_t code, bool prefixAlways, int number, const char* format,
             va_list ap) {
    if (flags & 1) {
        // dotl uses up the argument list it is given, and the same arguments are formatted again
        // below.
        va_list copy;
        va_copy(copy, ap);
        dotl(1, QZS_PROTO_COMPONENT, static_cast<unsigned>(level), QZS_PROTO_CATALOG, 1, number,
             format, copy);
        va_end(copy);
    }
    // With neither a client to answer nor descriptor 2 in use, nothing is left to format the text
    // for.
    if (!(flags & 2) && devnullfd != -1) return;
    char text[kProtoMaxMessage];
    size_t used = 0;
    if (prefixAlways || (format && *format)) {
        int k = std::snprintf(text, sizeof text, "%s: ", Name ? Name : "");
        used = k > 0 ? static_cast<size_t>(k) : 0;
        if (used >= sizeof text) used = sizeof text - 1;
    }
    text[used] = '\0';
    if (format) std::vsnprintf(text + used, sizeof text - used, format, ap);
    if ((flags & 2) && server && server->fd >= 0) {
        char msg[kProtoMaxMessage];
        Response r;
        // build() cuts the text to what a Response can hold, so a long report reaches the client
        // shortened but still ends in a NUL.
        r.build(msg, code, text);
        server->sendmessage(server->fd, msg, static_cast<int>(r.totallen));
    }
    if (devnullfd == -1) {
        ssize_t ignored = write(2, text, std::strlen(text));
        (void)ignored;
    }
}

}  // namespace

void reporterror(int flags, int level, int number, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vreport(flags, level, ERROR, true, number, format, ap);
    va_end(ap);
}

// Sends the caller's own code where reporterror sends ERROR. An empty or null format adds no name
// prefix, so the client gets a code without any text.
void reportcode(int flags, int level, int code, int number, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vreport(flags, level, static_cast<uint32_t>(code), false, number, format, ap);
    va_end(ap);
}

// Socket phones: listening and calling stream-socket ends, and connected lines.
#include "zrotphone.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The size of one full frame on the wire, the 4-byte length plus 32764 data bytes, so each socket
// buffer is asked to hold at least one whole frame.
const int kLineBufferSize = 32768;
// Nine interruptions in a row are retried and the tenth fails the receive; any arriving data
// starts the count again.
const int kMaxEintr = 9;
const size_t kMaxUnixPath = sizeof(((sockaddr_un*)nullptr)->sun_path);  // 108

// Closes a descriptor without disturbing errno: callers report the errno of
// the failure that made them close, not that of the close.
void closeKeepErrno(int fd) {
    int e = errno;
    close(fd);
    errno = e;
}

// Waits on one descriptor with poll, so descriptors above 1023 work as well.
// Returns poll's result: 1 ready, 0 time-out, -1 failure.
int waitReadable(int fd, int timeoutMs) {
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    // A hang-up or socket error also counts as ready, so the caller meets it in the call that
    // follows. A signal ends the wait with -1 and EINTR; it is not retried here.
    return poll(&p, 1, timeoutMs);
}

// Lets small messages leave at once instead of waiting for earlier data to be acknowledged. The
// result is ignored because a failure costs only delay.
void setNoDelay(int fd) {
    int one = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool lookupService(const char* name, int* portOut) {
    servent se;
    servent* res = nullptr;
    char buf[1024];
    // A name that is not found can still return 0 with a null res, so both have to be tested.
    if (getservbyname_r(name, "tcp", &se, buf, sizeof buf, &res) != 0 || !res) return false;
    *portOut = res->s_port;  // network byte order, passed on unchanged
    return true;
}

// Takes the first IPv4 address only, in network byte order. It is copied out before freeaddrinfo
// releases the list it lives in.
bool lookupHost(const char* host, in_addr* out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

}  // namespace

// Only ever raises a buffer. With new_size 32768, a current size of 16384 is raised and one of
// 212992 is left alone. A failed query also returns 0, the same as when nothing needed changing.
int set_sock_buf_size_if_larger(int sd, int buf_type, int new_size) {
    int cur = 0;
    socklen_t len = sizeof cur;
    if (getsockopt(sd, SOL_SOCKET, buf_type, &cur, &len) != 0 || cur >= new_size) return 0;
    return setsockopt(sd, SOL_SOCKET, buf_type, &new_size, sizeof new_size);
}

unsigned long getLoopbackAddr() {
    in_addr a;
    if (lookupHost("localhost", &a)) return a.s_addr;
    return htonl(INADDR_LOOPBACK);
}

// ---- _phoneline --------------------------------------------------------------

_phoneline::_phoneline(int s) : _phoneline(new _SharedSocket{s, 0}) {}

// Joins the holders of a socket. A line made from a plain descriptor starts the count at 0 and
// brings it to 1; a line made by a call finds the phone's 1 and brings it to 2. A descriptor of -1
// is accepted and gives a line that is closed from the start.
_phoneline::_phoneline(_SharedSocket* shared)
    : saveerrno(0), doBufferedIO(0), buf(nullptr), sock(shared), traceAllowed(true) {
    ++sock->holders;
    if (sock->fd >= 0) {
        set_sock_buf_size_if_larger(sock->fd, SO_RCVBUF, kLineBufferSize);
        set_sock_buf_size_if_larger(sock->fd, SO_SNDBUF, kLineBufferSize);
    }
}

_phoneline::~_phoneline() {
    // buf keeps its own copy of the descriptor number, so id() must be checked first: once the
    // socket is closed, that number may belong to something else the process opened. Deleting buf
    // sends nothing, hence the flush before it.
    if (doBufferedIO && buf && id() >= 0) buf->flush();
    delete buf;
    buf = nullptr;
    closeSocket();
    if (--sock->holders == 0) delete sock;
}

int _phoneline::id() const { return sock->fd; }

// Writes -1 into the shared record, not into the line alone, so the phone that made the call sees
// the close too and does not close the number a second time.
void _phoneline::closeSocket() {
    if (sock->fd >= 0) {
        closeKeepErrno(sock->fd);
        sock->fd = -1;
    }
}

// Saves errno before anything can change it, and hands it back in both saveerrno and errno. Data
// still gathered in buf is dropped, since the connection it was meant for is gone.
void _phoneline::closeOnFailure() {
    saveerrno = errno;
    closeSocket();
    delete buf;
    buf = nullptr;
    errno = saveerrno;
}

// Returns 0 on success, not a byte count. With buffering on, the bytes may only be gathered: 100
// bytes sent on an empty frame stay in buf until enddata, sendAndEnd, or enough further data to
// fill the frame.
int _phoneline::send(int size, const void* data) {
    if (id() < 0 || size < 0) return -1;
    if (doBufferedIO && buf) {
        if (buf->write(data, size) == -1) {
            closeOnFailure();
            return -1;
        }
    } else {
        const char* p = static_cast<const char*>(data);
        int sent = 0;
        while (sent < size) {
            ssize_t r = ::send(id(), p + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
            if (r < 0) {
                if (errno == EINTR) continue;
                closeOnFailure();
                return -1;
            }
            sent += static_cast<int>(r);
        }
    }
    saveerrno = 0;
    return 0;
}

// Returns size or fails and closes the line; a partial count is never reported. Unbuffered, a
// close by the peer gives 0 and an error -1, while buffered both give -1. A size of 0 returns 0
// with the line still open.
int _phoneline::receive(int size, void* data) {
    if (id() < 0 || size < 0) return -1;
    if (doBufferedIO && buf) {
        if (buf->read(data, size) == size) return size;
        closeOnFailure();
        return -1;
    }
    char* p = static_cast<char*>(data);
    int got = 0;
    int interrupted = 0;
    while (got < size) {
        ssize_t r = recv(id(), p + got, static_cast<size_t>(size - got), 0);
        if (r > 0) {
            got += static_cast<int>(r);
            interrupted = 0;
            continue;
        }
        if (r < 0 && errno == EINTR && ++interrupted <= kMaxEintr) continue;
        closeOnFailure();
        return r < 0 ? -1 : 0;
    }
    return size;
}

// Leaves the bytes in place for the next receive. Any result other than exactly size closes the
// line, and in buffered mode one peek sees no further than the current frame: with 60 bytes left
// in it, asking for 80 fails.
int _phoneline::peek(int size, void* data) {
    if (id() < 0 || size < 0) return -1;
    for (;;) {
        int r;
        if (doBufferedIO && buf) {
            r = buf->peek(data, size);
        } else {
            r = static_cast<int>(recv(id(), data, static_cast<size_t>(size), MSG_PEEK));
        }
        if (r == size) return size;
        if (r < 0 && errno == EINTR) continue;
        closeOnFailure();
        return -1;
    }
}

// Ends a message by sending the partly filled frame. After a read, flush sends nothing but still
// discards what is unread in the frame, so call this only when the incoming message has been
// consumed. On an unbuffered or closed line it does nothing and returns 0.
int _phoneline::enddata() {
    if (doBufferedIO && buf && id() >= 0 && buf->flush() < 0) {
        closeOnFailure();
        return -1;
    }
    return 0;
}

int _phoneline::sendAndEnd(int size, const void* data) {
    if (id() < 0 || size < 0) return -1;
    if (!(doBufferedIO && buf)) return send(size, data) < 0 ? -1 : enddata();
    if (buf->writeAndFlush(data, size) < 0) {
        closeOnFailure();
        return -1;
    }
    saveerrno = 0;
    return 0;
}

QZwBoolean _phoneline::waitForData(int timeoutMs) {
    // A closed line and a failed poll both answer 1, so that a caller goes on to receive and gets
    // the error there rather than waiting for data that cannot come.
    if (id() < 0) return 1;
    // Must come before the poll. If a frame of 100 bytes has arrived and 40 were read, the other
    // 60 are in buf and the socket may be empty, so poll could wait forever.
    if (buf && buf->holdsUnread()) return 1;
    int r = waitReadable(id(), timeoutMs);
    if (r < 0) {
        saveerrno = errno;
        return 1;
    }
    saveerrno = 0;
    return r > 0 ? 1 : 0;
}

QZwBoolean _phoneline::isDataAvailable() { return waitForData(0); }

QZwBoolean _phoneline::waitForData() { return waitForData(-1); }

void _phoneline::setBuffered(int doBuffering) {
    // Gathered bytes have to leave before the mode changes. The flush also discards unread
    // received bytes, even when buffering stays on, so switch only between messages. The peer must
    // switch at the same point, because only buffered data carries frame lengths.
    if (doBufferedIO && buf && id() >= 0) buf->flush();
    doBufferedIO = doBuffering;
    if (doBuffering) {
        if (!buf) {
            buf = new _BufIO(id());
            buf->allowTrace(traceAllowed);
            // Raised rather than set: the kernel's defaults are often larger
            // and shrinking them would only slow large messages down.
            if (id() >= 0) {
                set_sock_buf_size_if_larger(id(), SO_RCVBUF, kLineBufferSize);
                set_sock_buf_size_if_larger(id(), SO_SNDBUF, kLineBufferSize);
            }
        }
    } else if (buf) {
        delete buf;  // the socket stays open and stays the line's
        buf = nullptr;
        if (id() >= 0) {
            set_sock_buf_size_if_larger(id(), SO_RCVBUF, kLineBufferSize);
            set_sock_buf_size_if_larger(id(), SO_SNDBUF, kLineBufferSize);
        }
    }
}

// The choice is remembered even without a buffer, and setBuffered passes it on to the one it
// creates later.
void _phoneline::setTraceAllowed(int allow) {
    traceAllowed = allow != 0;
    if (buf) buf->allowTrace(traceAllowed);
}

// ---- _phone ------------------------------------------------------------------

_phone::_phone()
    : saveerrno(0), isListenSock(0), isUnixSock(0), listenSock(-1), callSock(nullptr),
      unixDev(0), unixIno(0), unixOwner(0) {
    unixPath[0] = '\0';
}

_phone::~_phone() {
    // Remove the socket file only when it is still the one this process bound:
    // neither a forked child nor a successor's socket at the same path is hit.
    if (isListenSock && isUnixSock && unixPath[0] && unixOwner == getpid()) {
        struct stat st;
        if (lstat(unixPath, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == unixDev &&
            st.st_ino == unixIno) {
            // The errno of an earlier failure survives the removal of the socket file.
            int e = errno;
            unlink(unixPath);
            errno = e;
        }
    }
    releaseSocket();
}

// The listening socket takes precedence. For a call, this turns to -1 as soon as its line closes
// the shared socket.
int _phone::id() const {
    if (listenSock >= 0) return listenSock;
    return callSock ? callSock->fd : -1;
}

// Closes the called socket even while a line still holds it; that line then finds -1 and treats
// itself as closed. A phone must therefore outlive the lines its calls returned, whereas lines
// from answer have sockets of their own.
void _phone::releaseSocket() {
    if (listenSock >= 0) {
        closeKeepErrno(listenSock);
        listenSock = -1;
    }
    if (callSock) {
        if (callSock->fd >= 0) {
            closeKeepErrno(callSock->fd);
            callSock->fd = -1;
        }
        if (--callSock->holders == 0) delete callSock;
        callSock = nullptr;
    }
}

void _phone::closeOnFailure() {
    saveerrno = errno;
    if (listenSock >= 0) {
        close(listenSock);
        listenSock = -1;
    }
    errno = saveerrno;
}

int _phone::setupListen(sockaddr* myaddr, int myaddr_size, int qlen) {
    // Set even if the steps below fail. The destructor still removes nothing then, because
    // unixPath is filled in only after a successful bind.
    isListenSock = 1;
    if (listenSock < 0) {
        // A phone that made a call before lets go of that socket; the line
        // that call returned keeps it.
        if (callSock) {
            // Gives up the phone's share without closing the descriptor. If the count reaches 0
            // the line is already gone, and its destructor closed the socket.
            if (--callSock->holders == 0) delete callSock;
            callSock = nullptr;
        }
        listenSock = socket(myaddr->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenSock < 0) {
            saveerrno = errno;
            return -1;
        }
    }
    int one = 1;
    // Has to precede bind to have effect. It lets a restarted server take its TCP port again while
    // old connections linger in TIME_WAIT; it does not help with an existing UNIX socket file.
    if (setsockopt(listenSock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        closeOnFailure();
        return -1;
    }
    if (myaddr->sa_family == AF_INET) setNoDelay(listenSock);
    if (bind(listenSock, myaddr, static_cast<socklen_t>(myaddr_size)) != 0 ||
        listen(listenSock, qlen) != 0) {
        closeOnFailure();
        return -1;
    }
    return 0;
}

int _phone::advertise(const char* service_or_path, int quelen) {
    if (!service_or_path) {
        saveerrno = EINVAL;
        return -1;
    }
    if (service_or_path[0] == '/') {
        size_t len = strlen(service_or_path);
        // A path of exactly 108 bytes is accepted and one of 109 is refused.
        if (len > kMaxUnixPath) {  // never bind a silently shortened path
            saveerrno = errno = ENAMETOOLONG;
            return -1;
        }
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        memcpy(sa.sun_path, service_or_path, len);  // no terminator when it fills all 108
        isUnixSock = 1;
        // Whatever is at the path, a socket file left by an earlier run
        // included, makes the bind fail: the phone removes no file it did
        // not make, and the daemon that owns the path clears it at its start.
        if (setupListen(reinterpret_cast<sockaddr*>(&sa), sizeof sa, quelen) != 0) return -1;
        memcpy(unixPath, service_or_path, len);
        // For a path of 108 bytes the terminator lands at index 108, so unixPath needs 109 bytes,
        // one more than sun_path.
        unixPath[len] = '\0';
        struct stat st;
        // Records the identity of the file just bound, for the destructor to compare. If lstat
        // fails, the device and inode stay as they were and the file is normally left in place.
        if (lstat(unixPath, &st) == 0) {
            unixDev = st.st_dev;
            unixIno = st.st_ino;
        }
        unixOwner = getpid();
        return listenSock;
    }
    int port = 0;
    if (!lookupService(service_or_path, &port)) {
        // Zero tells an unknown service name from a system call that failed.
        saveerrno = 0;
        return -1;
    }
    return advertise(port, quelen);
}

// The port is expected in network byte order, as lookupService delivers it: on a little-endian
// machine port 80 is passed as 20480. With port 0 the kernel picks a free one, which port() then
// reports.
int _phone::advertise(int port, int quelen) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = static_cast<in_port_t>(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (setupListen(reinterpret_cast<sockaddr*>(&sa), sizeof sa, quelen) != 0) return -1;
    return listenSock;
}

int _phone::port() {
    int fd = id();
    if (fd < 0) return -1;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
    // Also in network byte order, so the value can go straight to call or advertise.
    if (ss.ss_family == AF_INET) return reinterpret_cast<sockaddr_in*>(&ss)->sin_port;
    return 0;  // a UNIX-domain end has no port but is alive
}

QZwBoolean _phone::ringWait(int timeoutMs) {
    if (listenSock < 0) return 0;
    int r = waitReadable(listenSock, timeoutMs);
    if (r > 0) return 1;
    // A time-out and a failure both return 0; saveerrno is 0 for the first and the error for the
    // second. A signal can thus end even waitForRing without a caller, leaving EINTR.
    saveerrno = r < 0 ? errno : 0;
    return 0;
}

QZwBoolean _phone::isRinging() { return ringWait(0); }

QZwBoolean _phone::waitForRing() { return ringWait(-1); }

// Returns null when nobody is calling. If the accept itself fails, the result is a line whose id()
// is -1, so a caller must check that as well as the pointer. Accepted sockets do not inherit the
// non-blocking mode and so block on receive.
_phoneline* _phone::answer() {
    if (!isRinging()) return nullptr;
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    // The listening socket does not block, so a caller that gave up between
    // the ring and the accept cannot hang us here.
    int fd = accept4(listenSock, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) saveerrno = errno;
    else if (peer.ss_family == AF_INET) setNoDelay(fd);
    return new _phoneline(fd);
}

_phoneline* _phone::makeCall(const sockaddr* peeraddr) {
    // Each call has a socket of its own; the line of an earlier call keeps its.
    if (callSock) {
        if (--callSock->holders == 0) delete callSock;
        callSock = nullptr;
    }
    int family = peeraddr->sa_family;
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        saveerrno = errno;
        return nullptr;
    }
    if (family == AF_INET) setNoDelay(fd);
    socklen_t len = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_un);
    int r = connect(fd, peeraddr, len);
    // Calling connect again would report that an attempt is already under way, not how it ended,
    // so the result is fetched through poll and SO_ERROR.
    if (r != 0 && errno == EINTR) {
        // The connection goes on in the background; wait for its outcome.
        pollfd p{fd, POLLOUT, 0};
        while ((r = poll(&p, 1, -1)) < 0 && errno == EINTR) {
        }
        int err = 0;
        socklen_t elen = sizeof err;
        // Writable means only that the attempt is over. A refused connection also wakes the poll,
        // and SO_ERROR then holds ECONNREFUSED, which becomes errno below.
        if (r > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) == 0 && err == 0) r = 0;
        else {
            errno = err ? err : errno;
            r = -1;
        }
    }
    if (r != 0) {
        saveerrno = errno;
        closeKeepErrno(fd);
        return nullptr;
    }
    saveerrno = 0;
    // The count of 1 is the phone's own share and the line's constructor adds the second. Starting
    // at 0 would let the line delete the record while callSock still points to it.
    callSock = new _SharedSocket{fd, 1};
    return new _phoneline(callSock);
}

// Both address and port are in network byte order and are stored without conversion.
_phoneline* _phone::callAddress(unsigned long addr, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = static_cast<in_port_t>(port);
    sa.sin_addr.s_addr = static_cast<in_addr_t>(addr);
    return makeCall(reinterpret_cast<sockaddr*>(&sa));
}

_phoneline* _phone::call(const char* service_or_path) {
    if (!service_or_path) {
        saveerrno = EINVAL;
        return nullptr;
    }
    // Anything that does not start with a slash is a service name on this host.
    if (service_or_path[0] != '/') return call(nullptr, service_or_path);
    size_t len = strlen(service_or_path);
    if (len > kMaxUnixPath) {
        saveerrno = errno = ENAMETOOLONG;
        return nullptr;
    }
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    memcpy(sa.sun_path, service_or_path, len);
    isUnixSock = 1;
    return makeCall(reinterpret_cast<sockaddr*>(&sa));
}

_phoneline* _phone::call(const char* host, const char* service) {
    int port = 0;
    if (!service || !lookupService(service, &port)) {
        saveerrno = 0;
        return nullptr;
    }
    return call(host, port);
}

_phoneline* _phone::call(int port) { return call(static_cast<const char*>(nullptr), port); }

_phoneline* _phone::call(const char* host, int port) {
    char self[256];
    if (!host) {
        // Without a host, loopback is tried first, then the address of the machine's own name,
        // which reaches a listener bound to that address alone.
        if (_phoneline* line = callAddress(getLoopbackAddr(), port)) return line;
        if (gethostname(self, sizeof self) != 0) return nullptr;
        // gethostname may leave a name that was cut short without a terminator.
        self[sizeof self - 1] = '\0';
        host = self;
    }
    in_addr a;
    if (!lookupHost(host, &a)) return nullptr;
    return callAddress(a.s_addr, port);
}

// The event channel: a stream connection to trapd that carries the
// program's events as trap records and, for receiving channels, brings every
// trap back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "qzhost.h"
#include "qzwevent.h"

namespace {

// How long open_event waits for trapd's answer to the HELLO.
constexpr int kHelloTimeoutMs = 5000;

// What the library keeps per open channel, by descriptor: the record being
// reassembled (a receive interrupted by a signal or a non-blocking socket
// keeps its partial record) and the header of the last record handed out.
// A sending channel also keeps where it was opened, so that a trapd
// started again after the channel's end is reached again.
struct Channel {
    QZtrapStreamReader reader;
    trap_headerEMS last{};
    std::string address;
    int addressType = 0;
};

std::mutex gMutex;
std::map<int, std::unique_ptr<Channel>> gChannels;

Channel* channelFor(int fd) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gChannels.find(fd);
    if (it == gChannels.end()) it = gChannels.emplace(fd, std::make_unique<Channel>()).first;
    return it->second.get();
}

void forgetChannel(int fd) {
    std::lock_guard<std::mutex> lock(gMutex);
    gChannels.erase(fd);
}

bool sendAll(int fd, const void* a, size_t an, const void* b, size_t bn) {
    iovec iov[2] = {{const_cast<void*>(a), an}, {const_cast<void*>(b), bn}};
    int cnt = bn ? 2 : 1;
    iovec* v = iov;
    while (cnt > 0) {
        msghdr mh{};
        mh.msg_iov = v;
        mh.msg_iovlen = static_cast<size_t>(cnt);
        ssize_t n = sendmsg(fd, &mh, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t done = static_cast<size_t>(n);
        while (cnt > 0 && done >= v->iov_len) {
            done -= v->iov_len;
            ++v;
            --cnt;
        }
        if (cnt > 0) {
            v->iov_base = static_cast<char*>(v->iov_base) + done;
            v->iov_len -= done;
        }
    }
    return true;
}

// Reads into ch's reader until one whole record is there. 1 done, 0 the peer
// closed, -1 error (errno set). With timeoutMs >= 0 it gives up with
// ETIMEDOUT after that long.
int readRecord(int fd, Channel* ch, int timeoutMs) {
    uint8_t buf[8192];
    while (!ch->reader.complete()) {
        if (ch->reader.failed()) {
            errno = EBADMSG;
            return -1;
        }
        if (timeoutMs >= 0) {
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, timeoutMs);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) {
                errno = ETIMEDOUT;
                return -1;
            }
        }
        size_t want = ch->reader.wanted();
        if (want > sizeof buf) want = sizeof buf;
        ssize_t n = read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) return 0;
        if (ch->reader.feed(buf, static_cast<size_t>(n)) < 0) {
            errno = EBADMSG;
            return -1;
        }
    }
    return 1;
}

// Keeps a socket off descriptor 0: callers take a channel of 0 for "none".
int awayFromZero(int fd) {
    if (fd != 0) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// A stream socket of the family, kept off descriptor 0, connected to sa;
// -1 with the failing call's errno.
int connectStream(int family, const sockaddr* sa, socklen_t len) {
    int fd = awayFromZero(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd < 0) return -1;
    if (connect(fd, sa, len) < 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

int connectUnix(const char* path) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    if (!path || std::strlen(path) >= sizeof sa.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::strcpy(sa.sun_path, path);
    return connectStream(AF_UNIX, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

int connectTcp(const char* host, uint32_t* peer) {
    servent* se = getservbyname(QZ_TRAPD_CLIENT_SERVICE, "tcp");
    if (!se) {
        errno = ENOENT;  // no port is built in: the service must be defined
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) {
        errno = EHOSTUNREACH;
        return -1;
    }
    sockaddr_in sa = *reinterpret_cast<sockaddr_in*>(res->ai_addr);
    freeaddrinfo(res);
    sa.sin_port = static_cast<in_port_t>(se->s_port);
    int fd = connectStream(AF_INET, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (fd < 0) return -1;
    *peer = sa.sin_addr.s_addr;
    return fd;
}

bool namesThisHost(const char* host) {
    if (!host || !*host || std::strcmp(host, "localhost") == 0) return true;
    in_addr a{};
    if (inet_aton(host, &a) && (ntohl(a.s_addr) >> 24) == 127) return true;
    char mine[256] = "";
    if (gethostname(mine, sizeof mine - 1) != 0) return false;
    if (std::strcmp(mine, host) == 0) return true;
    std::string mineOfficial = qzgethost(mine) ? qzgethost(mine) : mine;
    const char* theirs = qzgethost(host);
    return theirs && mineOfficial == theirs;
}

uint32_t localAddress() {
    char mine[256] = "";
    if (gethostname(mine, sizeof mine - 1) == 0) {
        if (hostent* he = gethostbyname_new(mine)) {
            if (he->h_addrtype == AF_INET && he->h_addr_list && he->h_addr_list[0]) {
                uint32_t a;
                std::memcpy(&a, he->h_addr_list[0], 4);
                return a;
            }
        }
    }
    return htonl(INADDR_LOOPBACK);
}

uint32_t uptimeTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 100 +
                                 static_cast<uint64_t>(ts.tv_nsec) / 10000000);
}

// Sends a HELLO and reads until trapd's ACK, dropping any trap before it.
bool helloAcked(int fd, int kind, uint32_t target) {
    trap_headerEMS hello{};
    hello.src = static_cast<uint32_t>(kind);
    hello.pid = static_cast<int32_t>(getpid());
    hello.time = static_cast<int32_t>(time(nullptr));
    hello.status = QZ_TRAPSTREAM_HELLO;
    hello.target = target;
    Channel* ch = channelFor(fd);
    if (!sendAll(fd, &hello, sizeof hello, nullptr, 0)) return false;
    for (;;) {
        int r = readRecord(fd, ch, kHelloTimeoutMs);
        if (r <= 0) {
            if (r == 0) errno = ECONNRESET;
            return false;
        }
        bool ack = ch->reader.header().status == QZ_TRAPSTREAM_ACK;
        ch->reader.release();
        if (ack) return true;
    }
}

// A connection to trapd at the address of that kind; -1 with errno set.
int connectTo(const char* address, int addressType, uint32_t* manager) {
    switch (addressType) {
    case QZE_ADDR_SOCKET:
        if (!address) break;
        return connectUnix(address);
    case QZE_ADDR_HOST:
        return namesThisHost(address) ? connectUnix(QZ_TRAPD_SOCKET) : connectTcp(address, manager);
    case QZE_ADDR_TCP:
        if (!address) break;
        return connectTcp(address, manager);
    default:
        break;
    }
    errno = EINVAL;
    return -1;
}

// The sending channel's trapd has gone (a write found the connection
// closed): a new connection to where it was opened, greeted as the first
// was, takes the old one's descriptor number, which callers may hold.
bool reconnect(event_infoEMS* ei) {
    std::string address;
    int addressType = 0;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gChannels.find(ei->sd);
        if (it == gChannels.end() || it->second->addressType == 0) return false;
        address = it->second->address;
        addressType = it->second->addressType;
    }
    uint32_t manager = ei->manager;
    const int fd = connectTo(address.empty() ? nullptr : address.c_str(), addressType, &manager);
    if (fd < 0) return false;
    const bool ok = helloAcked(fd, ei->source, ei->target) && dup2(fd, ei->sd) == ei->sd;
    const int e = errno;
    forgetChannel(fd);
    close(fd);
    if (!ok) {
        errno = e;
        return false;
    }
    forgetChannel(ei->sd);
    Channel* ch = channelFor(ei->sd);
    ch->address = address;
    ch->addressType = addressType;
    ei->manager = manager;
    return true;
}


int sendEvent(event_infoEMS* ei, int eventId, const char* const* strings, int n) {
    if (!ei) {
        errno = EINVAL;
        return -1;
    }
    if (ei->sd <= 0) {
        ei->status = EBADF;
        errno = EBADF;
        return -1;
    }
    uint8_t msg[16384];
    int len = QZeEncodeEvent(msg, sizeof msg, ei->source, eventId, ei->agent, uptimeTicks(),
                             strings, n);
    if (len <= 0) {
        ei->status = EMSGSIZE;
        errno = EMSGSIZE;
        return -1;
    }
    trap_headerEMS h{};
    h.len = len;
    h.src = static_cast<uint32_t>(ei->source);
    h.pid = static_cast<int32_t>(getpid());
    h.time = static_cast<int32_t>(time(nullptr));
    h.status = QZ_TRAPSTREAM_TRAP;
    h.target = QZ_TRAPSTREAM_NO_CATEGORY;
    bool sent = sendAll(ei->sd, &h, sizeof h, msg, static_cast<size_t>(len));
    // A trapd that ended and was started again since the last event is
    // reached again for this one; one that does not answer loses it, as
    // before, with the error.
    if (!sent && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) && reconnect(ei))
        sent = sendAll(ei->sd, &h, sizeof h, msg, static_cast<size_t>(len));
    if (!sent) {
        ei->status = errno;
        return -1;
    }
    ei->time = h.time;
    ei->status = 0;
    return 0;
}

}  // namespace

int open_event(event_infoEMS* ei, int kind, const char* address, int addressType) {
    if (!ei) {
        errno = EINVAL;
        return -1;
    }
    uint32_t manager = htonl(INADDR_LOOPBACK);
    const int fd = connectTo(address, addressType, &manager);
    if (fd < 0) return -1;

    bool receives = kind < 1 || kind > QZE_LAST_SOURCE;
    uint32_t target = receives ? uint32_t(QZ_TRAPSTREAM_RECEIVES) : 0u;
    forgetChannel(fd);  // a descriptor number reused after a close without close_event
    // Until trapd has read the HELLO it takes the connection for a plain
    // trap reader and may send traps; they are dropped here, so that the
    // first record a caller reads came after the open.
    bool ok = helloAcked(fd, kind, target);
    if (!ok) {
        int e = errno;
        forgetChannel(fd);
        close(fd);
        errno = e;
        return -1;
    }
    if (!receives) {
        Channel* ch = channelFor(fd);
        ch->address = address ? address : "";
        ch->addressType = addressType;
    }
    ei->sd = fd;
    ei->trans = addressType;
    ei->source = kind;
    ei->agent = localAddress();
    ei->manager = manager;
    ei->time = 0;
    ei->status = 0;
    ei->target = target;
    return fd;
}

int QZeWaitHandled(event_infoEMS* ei) {
    if (!ei || ei->sd <= 0 || (ei->target & QZ_TRAPSTREAM_RECEIVES)) {
        errno = EINVAL;
        return -1;
    }
    // trapd handles a channel's records in order: its answer to a HELLO
    // after the events comes once it has handled them.
    if (!helloAcked(ei->sd, ei->source, ei->target)) {
        ei->status = errno;
        return -1;
    }
    return 0;
}

int send_event(event_infoEMS* ei, int eventId, const char* name, const char* description,
               const char* data, const char* appName) {
    const char* s[] = {name, description, data, appName};
    return sendEvent(ei, eventId, s, 4);
}

int send_event_ex(event_infoEMS* ei, int eventId, const char* name, const char* description,
                  const char* data, const char* dbName, const char* extra1, const char* extra2,
                  const char* extra3) {
    const char* s[] = {name, description, data, dbName, extra1, extra2, extra3};
    return sendEvent(ei, eventId, s, 7);
}

int send_event_ex_ex(event_infoEMS* ei, int eventId, const char* name, const char* description,
                     const char* data, const char* dbName, const char* extra1, const char* extra2,
                     const char* extra3, const char* extra4, const char* extra5) {
    const char* s[] = {name, description, data, dbName, extra1, extra2, extra3, extra4, extra5};
    return sendEvent(ei, eventId, s, 9);
}

int recv_event_hdr(event_infoEMS* ei, snmp_trap_infoEMS* trap, SnmpVarBindEMS* vars,
                   trap_headerEMS** header) {
    if (!ei || !trap) {
        errno = EINVAL;
        return -1;
    }
    if (ei->sd <= 0) {
        errno = EBADF;
        return -1;
    }
    Channel* ch = channelFor(ei->sd);
    for (;;) {
        int r = readRecord(ei->sd, ch, -1);
        if (r <= 0) {
            ei->status = r == 0 ? 0 : errno;
            return r;
        }
        ch->last = ch->reader.header();
        if (ch->last.status != QZ_TRAPSTREAM_TRAP) {  // a late control record
            ch->reader.release();
            continue;
        }
        int rc = QZeDecodeTrap(ch->reader.message(), ch->last.len, trap, vars);
        ch->reader.release();
        if (header) *header = &ch->last;
        if (rc < 0) {
            errno = EBADMSG;
            ei->status = EBADMSG;
            return -1;
        }
        trap->status = ch->last.status;
        trap->target = ch->last.target;
        ei->status = 0;
        return ch->last.len;
    }
}

int recv_event(event_infoEMS* ei, snmp_trap_infoEMS* trap, SnmpVarBindEMS* vars) {
    return recv_event_hdr(ei, trap, vars, nullptr);
}

int isTrapWyck(int generic, int /*specific*/, const ObjectID* enterprise) {
    if (generic != 6 || !enterprise) return 0;
    return std::memcmp(enterprise, QZ_EVENT_ENTERPRISE, sizeof QZ_EVENT_ENTERPRISE) == 0;
}

int close_event(event_infoEMS* ei) {
    if (!ei || ei->sd <= 0) return -1;
    forgetChannel(ei->sd);
    close(ei->sd);
    ei->sd = -1;
    return 0;
}

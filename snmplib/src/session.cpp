// Sessions: one UDP socket per agent, the list of outstanding requests with
// their back-off timers, the request ids, and the dispatch of what arrives to
// the callbacks.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "qzsnmp_addr.h"
#include "qzsnmp_api.h"
#include "qzsnmp_conf.h"
#include "qzsnmp_dump.h"
#include "qzsnmp_trapstream.h"
#include "trapresume_private.h"
#include "session_private.h"

// Keeps the linked list of open sessions and carries each request from QZsnmpOpen and QZsnmpSend
// to its answer or time-out. QZsnmpSend transmits a PDU, then queues a record of it with an expiry
// time. QZsnmpRead or _QZsnmpWaitAlone takes in what arrives, matches it to a queued record and
// hands it to a callback, while QZsnmpRecv returns it to the caller. QZsnmpDoRetry sends expired
// requests again, or gives them up with a time-out callback. Callbacks may close or open sessions,
// so loops over the shared list take care not to use a node after one has run.
unsigned long QZsnmpRequestID = 0;
// Set once, when the first session is opened. Trap time stamps that the caller leaves open are
// counted from here.
struct timeval start_time = {0, 0};
// Id of the request that timed out last. It is set just before the time-out callback runs, because
// that callback receives a null PDU and the request record is already freed.
int QZsnmpNoRspID = 0;
int QZsnmpDebug = 0;

// 1.3.6.1.4.1.99.12.2.1.1: the station's own product subtree.
const ObjectID _QZsnmpDefaultEnterprise[QZSNMP_DEFAULT_ENTERPRISE_LEN] = {1, 3, 6, 1, 4, 1, 99, 12, 2, 1};

// Set by the X toolkit calls when a session first joins an X event loop:
// drops the timers and the input an X session still has registered, so a
// plain close leaves no timer behind that would fire on freed records.
// Reached through this pointer, a program without X sessions carries and
// loads nothing of the toolkit.
void (*_QZsnmpXForgetHook)(QZsnmpInternalSession* isp) = nullptr;

namespace {

// Marks a port as not given. A remote_port of -1 becomes this value when QZsnmpOpen narrows it to
// 16 bits. It reads the same in host and network byte order, so it can be compared with sin_port
// directly.
constexpr uint16_t kAnyPort = 0xFFFF;
constexpr size_t kMaxDatagram = 65536;  // more than any UDP payload
// A receive time-out within this of the time left is used as it is: waking
// this much late costs less than a system call per request to set it.
constexpr long long kTimeoutSlackUs = 10000;
// In a PDU's destination or agent address this means "fill it in for me". Like kAnyPort it is the
// same in either byte order.
constexpr uint32_t kDefaultAddr = 0xFFFFFFFFu;

// Request ids come from the kernel's random source, a pool at a time: an id
// that can be guessed lets anyone who can reach our port answer in the
// agent's stead.
uint32_t randomWord() {
    static uint32_t pool[64];
    static size_t left = 0;
    if (left == 0) {
        size_t got = 0;
        // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on from where it got to until the whole pool is filled.
        while (got < sizeof pool) {
            ssize_t n = getrandom(reinterpret_cast<uint8_t*>(pool) + got, sizeof pool - got, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            got += static_cast<size_t>(n);
        }
        if (got < sizeof pool) {
            // No kernel source (very old system): fall back to the urandom device.
            int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ssize_t n = read(fd, pool, sizeof pool);
                (void)n;
                close(fd);
            }
        }
        left = sizeof pool / sizeof pool[0];
    }
    // Words are handed out from the top down: after a refill left is 64 and the first word taken
    // is pool[63]. No word is handed out twice from one filling.
    return pool[--left];
}

// Looks through the requests of all sessions, not just one, so an id names one pending request in
// the whole process. QZsnmpNoRspID relies on that, since it carries no session with it.
bool idPending(int id) {
    for (QZsnmpSessionList* n = Sessions; n; n = n->next)
        for (QZsnmpRequestList* r = n->internal->requests; r; r = r->next_request)
            if (r->request_id == id) return true;
    return false;
}

// A fresh positive request id that no pending request uses.
int nextRequestId() {
    int id;
    do {
        // Dropping the top bit keeps the id from being negative, which matters because QZsnmpSend
        // returns ids and uses -1 for failure. 0 is refused because a QZsnmpRequestID of 0 means
        // that initSnmp has not run yet.
        id = static_cast<int>(randomWord() & 0x7FFFFFFFu);
    } while (id == 0 || id == 1 || idPending(id));  // 1 is what traps carry
    QZsnmpRequestID = static_cast<unsigned long>(id);
    return id;
}

// Runs only once: drawing an id makes QZsnmpRequestID non-zero, and that is what QZsnmpOpen tests.
// The security pack's port is kept in host order and its address in network order, as setupConfig
// expects.
void initSnmp() {
    gettimeofday(&start_time, nullptr);
    nextRequestId();
    snmpri_port = getSecPackPort();
    if (snmpri_port != 0) {
        secPackAvailable = 1;
        snmpri_address = htonl(INADDR_LOOPBACK);
    }
}

// Returns a malloc'd copy that the caller must free, or null with *len untouched. The length
// leaves out the closing zero byte, though that byte is copied too.
char* copyText(const char* s, uint32_t* len) {
    size_t n = strlen(s);
    char* c = static_cast<char*>(malloc(n + 1));
    if (!c) return nullptr;
    memcpy(c, s, n + 1);
    if (len) *len = static_cast<uint32_t>(n);
    return c;
}

bool empty(const char* s) { return !s || !*s; }

void freeRequest(QZsnmpRequestList* r) {
    QZsnmpFreePdu(r->pdu);
    free(r);
}

// Releases all that a node owns. It also serves an open that failed half way, so parts may still
// be null and sock_fd may be -1. A node that was in the list must be unlinked first.
void freeSessionParts(QZsnmpSessionList* node) {
    QZsnmpSession* s = node->session;
    QZsnmpInternalSession* isp = node->internal;
    if (s) {
        QZsnmpTrapSieve* sieve = static_cast<QZsnmpTrapSieve*>(s->KVRderegSieve);
        if (sieve && sieve->release) sieve->release(sieve);
        free(s->community);
        free(s->setCommunity);
        if (s->sock_fd >= 0) close(s->sock_fd);
        free(s);
    }
    if (isp) {
        // Must come before the request records are freed, since X timers may still refer to them.
        if (_QZsnmpXForgetHook) _QZsnmpXForgetHook(isp);
        for (QZsnmpRequestList* r = isp->requests; r;) {
            QZsnmpRequestList* next = r->next_request;
            freeRequest(r);
            r = next;
        }
        free(isp->peer_hostname);
        // The reader was made with new and so needs delete. The structures around it come from
        // calloc and go back through free.
        delete isp->trapReader;
        _QZsnmpTrapResumeFree(isp->trapResume);
        free(isp);
    }
    free(node);
}

// Fills in the session from the arguments first, then the configuration entry for the peer, then
// built-in defaults. On failure some strings may already be allocated; they stay in the session
// and the caller releases them with freeSessionParts.
int setupConfig(QZsnmpSession* s, QZsnmpInternalSession* isp, const char* community,
                const char* peername, int retries, int interval, uint16_t remote_port) {
    if (empty(peername)) {
        QZsnmpErrno = QZSNMPERR_NOT_IN_HOSTS;
        return -1;
    }
    QZsnmpConfOpen(QZSNMP_CONF_READ);
    QZsnmpConfDest* dest = QZsnmpConfResolveDest(peername, QZSNMP_RESOLVE_TOLERANT);
    if (!dest || !dest->confEntry) {
        if (dest) QZsnmpConfFreeDest(dest);
        if (QZsnmpErrno == 0) QZsnmpErrno = QZSNMPERR_NOT_IN_HOSTS;
        return -1;
    }
    const QZsnmpConfEntry* e = dest->confEntry;
    int rc = -1;
    // A community given by the caller serves for both reading and setting. Without one, each comes
    // from the entry. Only the read community has a further default, so setCommunity may stay
    // null.
    const char* comm = !empty(community) ? community : e->community;
    const char* setComm = !empty(community) ? community : e->setCommunity;
    if (!comm) comm = _QZsnmpDefaultCommunity();
    do {
        if (!(s->community = reinterpret_cast<uint8_t*>(copyText(comm, &s->community_len)))) break;
        if (setComm && !(s->setCommunity = reinterpret_cast<uint8_t*>(copyText(setComm, &s->setCommunity_len))))
            break;
        if (!(isp->peer_hostname = copyText(peername, nullptr))) break;
        if (dest->isProxied && e->proxy && strcmp(e->proxy, QZSNMP_NO_PROXY) != 0) {
            s->session_flags |= QZSNMP_SESS_PROXIED;
            isp->flags |= QZSNMP_INT_PROXIED;
        }
        isp->ipAddr = dest->ipAddr;
        if (remote_port == kAnyPort) {
            // The entry's port is stored as it stands while 161 goes through htons, so the entry
            // must hold its port in network order. A port given by the caller is in host order and
            // replaces both the request port and the trap port.
            isp->snmp_port = e->remotePort != QZSNMP_UNSET_PORT ? e->remotePort : htons(161);
            isp->trap_port = htons(162);
        } else {
            isp->snmp_port = isp->trap_port = htons(remote_port);
        }
        // For a community name the security pack claims, the traffic goes to its port on the
        // loopback address instead. The real agent's address and port must be saved in
        // peer_remote_* before ipAddr and snmp_port are overwritten.
        if (secPackAvailable && secPackCommunityName(comm)) {
            isp->peer_remote_ipAddr = isp->ipAddr;
            isp->peer_remote_port = isp->snmp_port;
            isp->ipAddr = snmpri_address;
            isp->snmp_port = isp->trap_port = htons(snmpri_port);
        }
        // Only -1 asks for the configured value, with 3 retries and 20 tenths of a second behind
        // it. An explicit 0 retries is kept and means one transmission followed by the time-out.
        isp->retries = retries == -1 ? (e->retry >= 0 ? e->retry : 3) : retries;
        isp->interval = interval == -1 ? (e->timeout >= 0 ? e->timeout : 20) : interval;
        rc = 0;
    } while (false);
    if (rc != 0) QZsnmpErrno = QZSNMPERR_MALLOC;
    QZsnmpConfFreeDest(dest);
    return rc;
}

// Returns a UDP socket bound to the given address, or -1 with QZsnmpErrno set. The address is in
// network order but the port in host order; port 0 lets the kernel choose one.
int getSock(QZipAddr_t local, uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        QZsnmpErrno = QZSNMPERR_SOCKET;
        return -1;
    }
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = local;
    me.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
        close(fd);
        QZsnmpErrno = QZSNMPERR_BIND;
        return -1;
    }
    return fd;
}

// A socket bound to the local interface that routes to the peer, so that the
// agent answers to an address we actually own.
int setupSocket(QZipAddr_t peer, int local_port) {
    uint16_t lport = (local_port < 0 || local_port == kAnyPort) ? 0 : static_cast<uint16_t>(local_port);
    // Connecting a UDP socket sends nothing. It only makes the kernel choose a route, and
    // getsockname then tells which local address that route uses. The probe can be closed at once,
    // and the real socket is bound to the address it found.
    int probe = getSock(INADDR_ANY, 0);
    if (probe < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = peer;
    to.sin_port = htons(65535);
    if (connect(probe, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(probe);
        QZsnmpErrno = QZSNMPERR_CONNECT;
        return -1;
    }
    sockaddr_in me{};
    socklen_t len = sizeof me;
    getsockname(probe, reinterpret_cast<sockaddr*>(&me), &len);
    close(probe);
    return getSock(me.sin_addr.s_addr, lport);
}

// Compares the pointers with nodes that are in the list now and never follows the ones passed in,
// so it may be asked about a session that has already been freed.
bool listed(const QZsnmpSessionList* node, const QZsnmpSession* s, const QZsnmpInternalSession* isp) {
    for (QZsnmpSessionList* n = Sessions; n; n = n->next)
        if (n == node && n->session == s && n->internal == isp) return true;
    return false;
}

// The text lies in a static buffer of inet_ntoa that the next call overwrites, so use it no more
// than once in a single fprintf.
const char* dotted(QZipAddr_t a) {
    in_addr in{};
    in.s_addr = a;
    return inet_ntoa(in);
}

void dumpReceived(const uint8_t* data, int len, const sockaddr_in* from) {
    if (from)
        fprintf(QZsnmpDumpFp, "received %d bytes from %s at %s:\n", len, dotted(from->sin_addr.s_addr),
                QZsnmpHostName(from->sin_addr.s_addr));
    else
        fprintf(QZsnmpDumpFp, "received %d bytes from ???:\n", len);
    QZdumpPacket(data, len);
    fprintf(QZsnmpDumpFp, "\n\n");
}

// Returns a new PDU that the caller must free, or null with QZsnmpErrno set. With no sender known,
// the address is taken from the PDU's own agent address, which is there only after parsing, hence
// the second step below.
QZsnmpPdu* decode(const uint8_t* data, int len, const sockaddr_in* from) {
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    if (!pdu) {
        if (QZsnmpDebug) perror("malloc");
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    if (from) pdu->address = *from;
    if (snmp_parse(nullptr, pdu, data, len) != 0) {
        QZsnmpFreePdu(pdu);
        QZsnmpErrno = QZSNMPERR_BAD_PARSE;
        return nullptr;
    }
    if (!from) {
        pdu->address.sin_family = AF_INET;
        pdu->address.sin_addr.s_addr = pdu->agent_addr;
        pdu->address.sin_port = 0;
    }
    return pdu;
}

// Room for the largest datagram, one per thread: every datagram is decoded
// out of it before anything else can run.
uint8_t* receiveBuffer() {
    // Allocated on a thread's first receive and kept until the thread ends. If the allocation
    // fails the pointer stays null and the next call tries again.
    static thread_local std::unique_ptr<uint8_t[]> buf;
    if (!buf) buf.reset(new (std::nothrow) uint8_t[kMaxDatagram]);
    return buf.get();
}

// How a receive that returned no PDU ended.
enum class NoPdu { Dropped, TimedOut, Interrupted, Failed };

// One datagram of the session, decoded. flags 0 waits (up to the socket's
// receive time-out); *why tells why there is no PDU.
QZsnmpPdu* recvDatagram(QZsnmpSession* s, int flags, NoPdu* why) {
    NoPdu ignored;
    // Callers that don't need the reason pass null. The reason starts as Failed, so running out of
    // memory counts as a failure and not as a dropped datagram.
    if (!why) why = &ignored;
    *why = NoPdu::Failed;
    uint8_t* buf = receiveBuffer();
    if (!buf) {
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // An empty datagram is taken off the socket too (n == 0): left there it
    // would keep the socket readable for ever.
    ssize_t n = recvfrom(s->sock_fd, buf, kMaxDatagram, flags, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n <= 0) {
        if (n == 0)
            *why = NoPdu::Dropped;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            *why = NoPdu::TimedOut;
        else if (errno == EINTR)
            *why = NoPdu::Interrupted;
        else if (QZsnmpDebug)
            perror("recvfrom");
        // All outcomes without data share this one error code. Only *why tells a time-out from a
        // signal, an empty datagram or a broken socket.
        QZsnmpErrno = QZSNMPERR_RECVFROM;
        return nullptr;
    }
    *why = NoPdu::Dropped;  // from here on the datagram is off the socket
    bool haveFrom = fromLen >= sizeof(sockaddr_in) && from.sin_family == AF_INET;
    if (QZsnmpDumpPacket) dumpReceived(buf, static_cast<int>(n), haveFrom ? &from : nullptr);
    return decode(buf, static_cast<int>(n), haveFrom ? &from : nullptr);
}

// One record of the trap daemon's stream. The reader keeps a record that has
// arrived only in part until the rest comes; a record whose header cannot be
// right means the framing is lost, and the only safe course is to drop the
// stream (reported as the lost stream).
QZsnmpPdu* recvTrapStream(QZsnmpSession* s, QZsnmpInternalSession* isp) {
    if (!isp->trapReader) {
        isp->trapReader = new (std::nothrow) QZtrapStreamReader;
        if (!isp->trapReader) {
            QZsnmpErrno = QZSNMPERR_MALLOC;
            return nullptr;
        }
    }
    QZtrapStreamReader* r = isp->trapReader;
    // Once the framing is lost it stays lost: each later call reports the lost stream again
    // without reading from the socket.
    if (r->failed()) {
        QZsnmpErrno = QZSNMPERR_LOST_TRAPD;
        return nullptr;
    }
    uint8_t chunk[8192];
    while (!r->complete()) {
        // A read asks for no more than the reader still wants and no more than chunk holds. If
        // 20000 bytes are wanted, that takes at least three reads, of 8192, 8192 and 3616 bytes.
        size_t want = r->wanted() < sizeof chunk ? r->wanted() : sizeof chunk;
        ssize_t n = recv(s->sock_fd, chunk, want, MSG_DONTWAIT);
        if (n == 0) {
            QZsnmpErrno = QZSNMPERR_LOST_TRAPD;
            return nullptr;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            // EAGAIN: part of a record is here and the rest is on its way.
            QZsnmpErrno = QZSNMPERR_RECVFROM;
            return nullptr;
        }
        if (r->feed(chunk, static_cast<size_t>(n)) < 0) {
            // Ends the connection in both directions but leaves the descriptor open. It still
            // belongs to the session and is closed by freeSessionParts.
            shutdown(s->sock_fd, SHUT_RDWR);
            QZsnmpErrno = QZSNMPERR_LOST_TRAPD;
            return nullptr;
        }
    }
    trap_headerEMS h = r->header();
    QZsnmpPdu* pdu = nullptr;
    if (h.status != QZ_TRAPSTREAM_TRAP) {
        // A control record: nothing for the program. Only a session that
        // asked for the backlog is ever answered so.
        if (h.status == QZ_TRAPSTREAM_RESUMED && isp->trapResume)
            _QZsnmpTrapResumeAnswered(s, isp->trapResume, r->message());
        // Makes a control record look like a receive that found nothing. deliver passes only
        // QZSNMPERR_LOST_TRAPD on to the callback, so the program hears nothing of it.
        QZsnmpErrno = QZSNMPERR_RECVFROM;
        errno = EAGAIN;
    } else {
        if (QZsnmpDumpPacket) dumpReceived(r->message(), h.len, nullptr);
        // Counted whether or not it decodes: trapd numbered it.
        if (isp->trapResume) _QZsnmpTrapResumeCounted(s, isp->trapResume);
        pdu = decode(r->message(), h.len, nullptr);
        isp->lastTrapSrc = h.src;
        isp->lastTrapPid = h.pid;
    }
    // Readies the reader for the next record. It comes after every use of message() and also runs
    // when decode failed, otherwise the same record would still be complete at the next call.
    r->release();
    return pdu;
}

QZsnmpRequestList* findRequest(QZsnmpInternalSession* isp, int id) {
    for (QZsnmpRequestList* r = isp->requests; r; r = r->next_request)
        if (r->request_id == id) return r;
    return nullptr;
}

// The request a response answers: same id, and sent by the very address and
// port the request went to. Anybody else who guesses or sniffs the id is
// not the agent.
QZsnmpRequestList* matchResponse(QZsnmpInternalSession* isp, const QZsnmpPdu* rsp) {
    QZsnmpRequestList* r = findRequest(isp, rsp->request_id);
    if (!r || !r->pdu) return nullptr;
    // The kernel gives a connected socket only what its peer sent, so there is no address left to
    // compare. Otherwise the answer is checked against the request's own PDU, which must therefore
    // stay alive and unchanged while the request is pending.
    if (isp->flags & QZSNMP_INT_CONNECTED) return r;
    const sockaddr_in& to = r->pdu->address;
    if (rsp->address.sin_family != AF_INET || rsp->address.sin_addr.s_addr != to.sin_addr.s_addr ||
        rsp->address.sin_port != to.sin_port)
        return nullptr;
    return r;
}

// The interval is in tenths of a second. With a send time of 0.9 s past the second and an interval
// of 15, usec is 900000 + 1500000 = 2400000, which gives two seconds more and 400000 microseconds.
// Set time and interval before calling this.
void setExpiry(QZsnmpRequestList* r) {
    long usec = r->time.tv_usec + static_cast<long>(r->interval) * 100000L;
    r->expire.tv_sec = r->time.tv_sec + usec / 1000000L;
    r->expire.tv_usec = usec % 1000000L;
}

// Doubles the interval until it passes 50 tenths, then grows it by that fixed amount. Starting at
// 20 it goes 40, 80 (now the ceiling), 160, 240, so waits of 2, 4, 8, 16 and 24 seconds.
void backOff(QZsnmpRequestList* r) {
    r->interval = r->ceiling ? r->interval + r->ceiling : r->interval * 2;
    if (r->interval > 50 && r->ceiling == 0) r->ceiling = r->interval;
}

bool earlier(const timeval& a, const timeval& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec < b.tv_usec);
}

}  // namespace

// Returns a session that stays in the list until QZsnmpClose, or null with QZsnmpErrno set. Pass
// -1 for retries, interval or remote_port to take the configured value, and -1 for local_port to
// let the kernel choose.
QZsnmpSession* QZsnmpOpen(const char* community, const char* peername, int retries, int interval,
                          int local_port, int remote_port, QZsnmpCallback callback,
                          void* callback_data) {
    if (QZsnmpRequestID == 0) initSnmp();
    QZsnmpSessionList* node = static_cast<QZsnmpSessionList*>(calloc(1, sizeof *node));
    if (node) {
        node->internal = static_cast<QZsnmpInternalSession*>(calloc(1, sizeof(QZsnmpInternalSession)));
        node->session = static_cast<QZsnmpSession*>(calloc(1, sizeof(QZsnmpSession)));
    }
    if (!node || !node->internal || !node->session) {
        if (node) {
            free(node->internal);
            free(node->session);
            free(node);
        }
        QZsnmpErrno = QZSNMPERR_MALLOC;
        return nullptr;
    }
    QZsnmpSession* s = node->session;
    QZsnmpInternalSession* isp = node->internal;
    // calloc left this at 0, which is a valid descriptor. Without the -1, a failure in setupConfig
    // would make freeSessionParts close descriptor 0.
    s->sock_fd = -1;
    if (setupConfig(s, isp, community, peername, retries, interval,
                    static_cast<uint16_t>(remote_port)) != 0) {
        freeSessionParts(node);
        return nullptr;
    }
    s->sock_fd = setupSocket(isp->ipAddr, local_port);
    if (s->sock_fd < 0) {
        freeSessionParts(node);
        return nullptr;
    }
    isp->xinfo = nullptr;
    s->callback = callback;
    s->callback_data = callback_data;
    s->session_flags |= QZSNMP_SESS_FREE_PDU;
    // Linked in only when nothing can fail any more, so loops over the list never meet a
    // half-built session. New sessions go to the front, where a walk already under way does not
    // reach them.
    node->next = Sessions;
    Sessions = node;
    return s;
}

int QZsnmpClose(QZsnmpSession* session) {
    // Looks the session up by address alone, so closing null or a session that is already closed
    // ends in QZSNMPERR_BAD_SESSION without touching its memory.
    QZsnmpSessionList** link = &Sessions;
    while (*link && (*link)->session != session) link = &(*link)->next;
    if (!session || !*link) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    QZsnmpSessionList* node = *link;
    *link = node->next;
    freeSessionParts(node);
    return 0;
}

// Encodes and transmits once, for a first send and a retry alike, and leaves the request list
// alone. Returns the number of bytes encoded, or -1. Only a trap may go out without variables.
int _QZsnmpSendPdu(QZsnmpInternalSession* isp, QZsnmpSession* session, QZsnmpPdu* pdu, struct timeval* tv) {
    if (pdu->command != QZSNMP_TRAP && !pdu->variables) {
        QZsnmpErrno = QZSNMPERR_NO_VARS;
        return -1;
    }
    uint8_t packet[QZSNMP_WORK_AREA];
    int length = sizeof packet;
    if (snmp_build(session, pdu, packet, &length) != 0) {
        QZsnmpErrno = QZSNMPERR_BAD_BUILD;
        return -1;
    }
    if (QZsnmpDumpPacket) {
        QZsnmpDumpFp = stdout;
        QZipAddr_t a = pdu->address.sin_addr.s_addr;
        if ((isp->flags & QZSNMP_INT_PROXIED) && a == isp->ipAddr)
            fprintf(QZsnmpDumpFp, "Transmitted %d bytes to %s, proxied by %s (%s) port %d:\n", length,
                    isp->peer_hostname, dotted(a), QZsnmpHostName(a), ntohs(pdu->address.sin_port));
        else
            fprintf(QZsnmpDumpFp, "Transmitted %d bytes to %s (%s) port %d:\n", length, dotted(a),
                    QZsnmpHostName(a), ntohs(pdu->address.sin_port));
        if (pdu->command != QZSNMP_TRAP && pdu->command != QZSNMP_GET_RSP) {
            // QZsnmpSend queues the record after the first transmission, so finding none here
            // means this is the first. QZsnmpDoRetry has already raised retries to 2 by the first
            // resend, hence the - 1 to print "Retry #1".
            QZsnmpRequestList* r = findRequest(isp, pdu->request_id);
            if (r)
                fprintf(QZsnmpDumpFp, "Retry #%d  Timeout: %.2f seconds\n", r->retries - 1,
                        static_cast<double>(r->interval) / 10);
            else
                fprintf(QZsnmpDumpFp, "Initial Timeout: %.2f seconds\n", static_cast<double>(isp->interval) / 10);
        }
        QZdumpPacket(packet, length);
        fprintf(QZsnmpDumpFp, "\n\n");
    }
    // Taken right before the transmission, since the caller counts the expiry from this moment.
    gettimeofday(tv, nullptr);
    ssize_t n;
    if (isp->flags & QZSNMP_INT_CONNECTED)
        n = send(session->sock_fd, packet, static_cast<size_t>(length), MSG_NOSIGNAL);
    else
        n = sendto(session->sock_fd, packet, static_cast<size_t>(length), 0,
                   reinterpret_cast<const sockaddr*>(&pdu->address), sizeof pdu->address);
    if (n < 0) {
        QZsnmpErrno = QZSNMPERR_SENDTO;
        return -1;
    }
    return length;
}

// Returns the request id, or -1 on failure, in which case the PDU still belongs to the caller. On
// success a request's PDU is held by its record until the answer or time-out; a trap or response
// is freed at once if QZSNMP_SESS_FREE_PDU is set.
int QZsnmpSend(QZsnmpSession* session, QZsnmpPdu* pdu) {
    if (!session) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    if (!pdu) {
        QZsnmpErrno = QZSNMPERR_NO_PDU;
        return -1;
    }
    QZsnmpInternalSession* isp = QZsnmpFindInternal(session);
    if (!isp) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return -1;
    }
    if (pdu->command != QZSNMP_TRAP && !session->callback) {
        QZsnmpErrno = QZSNMPERR_NULL_CALLBACK;
        return -1;
    }
    QZsnmpRequestList* req = nullptr;
    switch (pdu->command) {
    case QZSNMP_GET_REQ:
    case QZSNMP_GETNEXT_REQ:
    case QZSNMP_SET_REQ:
        req = static_cast<QZsnmpRequestList*>(calloc(1, sizeof *req));
        if (!req) {
            QZsnmpErrno = QZSNMPERR_MALLOC;
            return -1;
        }
        pdu->address.sin_family = AF_INET;
        if (pdu->address.sin_addr.s_addr == kDefaultAddr) pdu->address.sin_addr.s_addr = isp->ipAddr;
        if (pdu->address.sin_port == kAnyPort) pdu->address.sin_port = isp->snmp_port;
        [[fallthrough]];
    case QZSNMP_GET_RSP:
        pdu->request_id = nextRequestId();
        pdu->error_status = 0;
        pdu->error_index = 0;
        break;
    case QZSNMP_TRAP:
        // Traps get no answer and share this id. nextRequestId never returns it, so it can't be
        // mistaken for a pending request.
        pdu->request_id = 1;
        pdu->address.sin_family = AF_INET;
        if (pdu->address.sin_addr.s_addr == kDefaultAddr) pdu->address.sin_addr.s_addr = isp->ipAddr;
        if (pdu->address.sin_port == kAnyPort) pdu->address.sin_port = isp->trap_port;
        if (pdu->time == 0xFFFFFFFFu) {
            timeval now;
            gettimeofday(&now, nullptr);
            // Hundredths of a second since start_time. From 100.95 s to 103.20 s that is 3 * 100 +
            // (-750000 / 10000) = 300 - 75 = 225. The negative part corrects for the seconds that
            // were counted too high.
            long long cs = (static_cast<long long>(now.tv_sec) - start_time.tv_sec) * 100 +
                           (now.tv_usec - start_time.tv_usec) / 10000;
            pdu->time = static_cast<uint32_t>(cs);
        }
        if (!pdu->enterprise || pdu->enterprise_length == 0) {
            // Covers an enterprise that is allocated but has length 0. The PDU owns this array and
            // it is released with free, so the default is copied to the heap and not just pointed
            // to.
            free(pdu->enterprise);
            pdu->enterprise = static_cast<ObjectID*>(malloc(sizeof _QZsnmpDefaultEnterprise));
            if (!pdu->enterprise) {
                pdu->enterprise_length = 0;
                QZsnmpErrno = QZSNMPERR_MALLOC;
                return -1;
            }
            memcpy(pdu->enterprise, _QZsnmpDefaultEnterprise, sizeof _QZsnmpDefaultEnterprise);
            pdu->enterprise_length = QZSNMP_DEFAULT_ENTERPRISE_LEN;
        }
        if (pdu->agent_addr == kDefaultAddr) pdu->agent_addr = _QZsnmpGetDefaultAddress(session);
        break;
    default:
        QZsnmpErrno = QZSNMPERR_BAD_PDU_TYPE;
        return -1;
    }
    timeval sent{};
    if (_QZsnmpSendPdu(isp, session, pdu, &sent) < 0) {
        free(req);
        return -1;
    }
    // Saved now because the PDU may be freed before the return.
    int id = pdu->request_id;
    if (req) {
        req->pdu = pdu;
        req->request_id = id;
        // Counts transmissions, the first included. QZsnmpDoRetry gives up once this exceeds the
        // session's retries, so 3 retries mean four transmissions, and with an interval of 20
        // about 2 + 4 + 8 + 16 = 30 seconds until the time-out.
        req->retries = 1;
        req->interval = static_cast<unsigned long>(isp->interval);
        req->ceiling = 0;
        req->time = sent;
        setExpiry(req);
        QZsnmpRequestList** tail = &isp->requests;
        while (*tail) tail = &(*tail)->next_request;
        *tail = req;
    } else if (session->session_flags & QZSNMP_SESS_FREE_PDU) {
        QZsnmpFreePdu(pdu);
    }
    return id;
}

// Unlinks the record and frees it, so copy what you need from it beforehand. The request's PDU
// goes with it only under QZSNMP_SESS_FREE_PDU; otherwise it stays with the program. The response
// is a separate PDU and is not touched.
void _QZsnmpDeleteReqPtr(QZsnmpInternalSession* isp, QZsnmpSession* session, QZsnmpRequestList* req) {
    for (QZsnmpRequestList** link = &isp->requests; *link; link = &(*link)->next_request) {
        if (*link == req) {
            *link = req->next_request;
            break;
        }
    }
    if (session->session_flags & QZSNMP_SESS_FREE_PDU) QZsnmpFreePdu(req->pdu);
    free(req);
}

// Never waits. The error is cleared first so that deliver judges by this receive and not by an
// older failure.
QZsnmpPdu* _QZsnmpRecvPdu(QZsnmpInternalSession* isp, QZsnmpSession* session) {
    QZsnmpErrno = 0;
    QZsnmpDumpFp = stdout;
    if (isp->flags & QZSNMP_INT_TRAPSTREAM) return recvTrapStream(session, isp);
    return recvDatagram(session, MSG_DONTWAIT, nullptr);
}

// Only judges whether the session wants the PDU: 0 for yes, -1 with QZsnmpErrno set for no. It
// frees nothing, so the caller must free a refused PDU. A 0 for a response also promises that
// matchResponse finds its request, and both callers rely on that.
int _QZsnmpProcessPdu(QZsnmpInternalSession* isp, QZsnmpSession* session, QZsnmpPdu* pdu) {
    switch (pdu->command) {
    case QZSNMP_GET_REQ:
    case QZSNMP_GETNEXT_REQ:
    case QZSNMP_SET_REQ:
        if (QZsnmpDebug) printf("QZsnmpRead: Received spurious data\nQZsnmpRead: Command type is %d\n", pdu->command);
        QZsnmpErrno = QZSNMPERR_UNRECOGNIZED_PDU;
        return -1;
    case QZSNMP_GET_RSP:
        if (matchResponse(isp, pdu)) return 0;
        if (QZsnmpDebug) printf("QZsnmpRead: dup response\n");
        QZsnmpErrno = QZSNMPERR_DUP_RESPONSE;
        return -1;
    case QZSNMP_TRAP:
        if (session->session_flags & QZSNMP_SESS_TRAPS) return 0;
        if (QZsnmpDebug) printf("QZsnmpRead: Received unwanted trap\n");
        QZsnmpErrno = QZSNMPERR_UNWANTED_TRAP;
        return -1;
    default:
        if (QZsnmpDebug) printf("QZsnmpRead: Received unknown command 0x%x\n", static_cast<unsigned>(pdu->command));
        QZsnmpErrno = QZSNMPERR_UNKNOWN_PDU;
        return -1;
    }
}

// Returns the highest descriptor plus one, as select wants it. Descriptors are only added to
// fdset, so the caller must clear it first. With no request pending the time-out is 0x7FFFFFFF
// seconds.
int QZsnmpGetRetryInfo(fd_set* fdset, struct timeval* timeout) {
    int maxfd = 0;
    bool any = false;
    timeval earliest{};
    for (QZsnmpSessionList* n = Sessions; n; n = n->next) {
        // An fd_set has room only for descriptors below FD_SETSIZE, and FD_SET on a larger one
        // would write outside it. QZsnmpRead makes the same test before FD_ISSET.
        if (n->session->sock_fd >= 0 && n->session->sock_fd < FD_SETSIZE) {
            FD_SET(n->session->sock_fd, fdset);
            if (n->session->sock_fd + 1 > maxfd) maxfd = n->session->sock_fd + 1;
        }
        for (QZsnmpRequestList* r = n->internal->requests; r; r = r->next_request) {
            if (!any || earlier(r->expire, earliest)) earliest = r->expire;
            any = true;
        }
    }
    timeout->tv_sec = 0x7FFFFFFF;
    timeout->tv_usec = 0;
    if (any) {
        timeval now;
        gettimeofday(&now, nullptr);
        // Worked out in microseconds so that no borrow between the two fields is needed: 12.1 s
        // less 10.9 s is 2000000 - 800000 = 1200000, or 1 s and 200000 us. An expiry already past
        // gives 0, so select returns at once.
        long long left = (static_cast<long long>(earliest.tv_sec) - now.tv_sec) * 1000000LL +
                         (earliest.tv_usec - now.tv_usec);
        if (left < 0) left = 0;
        timeout->tv_sec = static_cast<time_t>(left / 1000000LL);
        timeout->tv_usec = static_cast<suseconds_t>(left % 1000000LL);
    }
    return maxfd;
}

namespace {

// Applies to traps only. A session without a sieve, or a sieve without an accepts function, lets
// every trap through.
bool sievedOut(const QZsnmpSession* s, const QZsnmpPdu* pdu) {
    const QZsnmpTrapSieve* sieve = static_cast<const QZsnmpTrapSieve*>(s->KVRderegSieve);
    return pdu->command == QZSNMP_TRAP && sieve && sieve->accepts && !sieve->accepts(sieve, pdu);
}

// Hands what one session received (null: nothing usable) to its callbacks.
void deliver(QZsnmpSession* s, QZsnmpInternalSession* isp, QZsnmpPdu* pdu) {
    if (!pdu) {
        if (s->callback && QZsnmpErrno == QZSNMPERR_LOST_TRAPD)
            s->callback(QZSNMP_REASON_LOST_TRAPD, s, nullptr, s->callback_data);
        return;
    }
    if (_QZsnmpProcessPdu(isp, s, pdu) != 0) {
        if (QZsnmpDebug) printf("QZsnmpRead: Error processing PDU\n");
        QZsnmpFreePdu(pdu);
        return;
    }
    if (sievedOut(s, pdu)) {
        QZsnmpFreePdu(pdu);
        return;
    }
    if (pdu->command == QZSNMP_TRAP) {
        if (s->callback)
            s->callback(QZSNMP_TRAP, s, pdu, s->callback_data);
        else
            QZsnmpFreePdu(pdu);
        return;
    }
    QZsnmpRequestList* r = matchResponse(isp, pdu);
    QZsnmpCallback cb = r->callback ? r->callback : s->callback;
    void* data = r->callback_data ? r->callback_data : s->callback_data;
    // The callback gets the command of the request that was answered, not QZSNMP_GET_RSP. This and
    // the callback are read out first because the next step frees r.
    int reason = r->pdu->command;
    // The record goes before the callback runs, so the callback is free to send again or close the
    // session. The response PDU then belongs to the callback, and s and isp must not be used after
    // it.
    _QZsnmpDeleteReqPtr(isp, s, r);
    if (!cb) {
        QZsnmpFreePdu(pdu);
        return;
    }
    cb(reason, s, pdu, data);
}

// Microseconds until the session's earliest request expires; -1 for none.
long long timeLeftUs(const QZsnmpInternalSession* isp) {
    bool any = false;
    timeval earliest{};
    for (QZsnmpRequestList* r = isp->requests; r; r = r->next_request) {
        if (!any || earlier(r->expire, earliest)) earliest = r->expire;
        any = true;
    }
    if (!any) return -1;
    timeval now;
    gettimeofday(&now, nullptr);
    long long left = (static_cast<long long>(earliest.tv_sec) - now.tv_sec) * 1000000LL +
                     (earliest.tv_usec - now.tv_usec);
    // A request that is overdue gives 0, so that it is not confused with the -1 for no request at
    // all.
    return left < 0 ? 0 : left;
}

}  // namespace

void QZsnmpRead(fd_set* fdset) {
    QZsnmpSessionList* next;
    for (QZsnmpSessionList* n = Sessions; n; n = next) {
        next = n->next;
        QZsnmpSession* s = n->session;
        QZsnmpInternalSession* isp = n->internal;
        if (s->sock_fd < 0 || s->sock_fd >= FD_SETSIZE || !FD_ISSET(s->sock_fd, fdset)) continue;
        deliver(s, isp, _QZsnmpRecvPdu(isp, s));
        // A callback may have closed sessions after this one.
        bool stillThere = false;
        for (QZsnmpSessionList* m = Sessions; m; m = m->next)
            if (m == next) stillThere = true;
        // With the next node gone there is no sure place to go on from, so this pass ends.
        // Sessions not reached keep their data in the socket and show up as readable in the next
        // select.
        if (!stillThere) next = nullptr;
    }
}

// Returns 1 after a receive or a signal, 0 after the retries were looked at, and -1 if the caller
// must use the general wait. noDirectWait makes that -1 permanent for the session.
int _QZsnmpWaitAlone(QZsnmpSession* session, QZsnmpInternalSession* isp) {
    // Only a plain datagram session that is the process's only session may
    // wait on its own socket: otherwise the wait must serve the others too.
    if (!Sessions || Sessions->next || Sessions->session != session || Sessions->internal != isp ||
        session->sock_fd < 0 || (isp->flags & (QZSNMP_INT_X | QZSNMP_INT_TRAPSTREAM)) || isp->noDirectWait)
        return -1;
    long long left = timeLeftUs(isp);
    if (left < 0) return -1;  // nothing to wait for
    // Must be handled before the time-out is set, because an SO_RCVTIMEO of zero means to wait
    // without limit.
    if (left == 0) {
        QZsnmpDoRetry();
        return 0;
    }
    // The socket's receive time-out bounds the wait; it is set again only
    // when it is far from the time left, so a request answered within its
    // first interval costs one send and one receive.
    long long want = left;
    // rcvTimeoutUs remembers what the socket was last given, with 0 for nothing yet. If it is
    // 2000000, then 1995000 left keeps it, while 1900000 left is more than the slack away and sets
    // it anew.
    if (isp->rcvTimeoutUs == 0 || isp->rcvTimeoutUs > want + kTimeoutSlackUs ||
        isp->rcvTimeoutUs < want - kTimeoutSlackUs) {
        timeval tv{static_cast<time_t>(want / 1000000LL), static_cast<suseconds_t>(want % 1000000LL)};
        if (setsockopt(session->sock_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
            isp->noDirectWait = true;
            return -1;
        }
        isp->rcvTimeoutUs = want;
    }
    QZsnmpErrno = 0;
    QZsnmpDumpFp = stdout;
    NoPdu why = NoPdu::Dropped;
    QZsnmpPdu* pdu = recvDatagram(session, 0, &why);
    if (!pdu && why == NoPdu::TimedOut) {
        // A socket that does not block (its owner made it so) must not turn
        // the wait into a spin: back to the general wait for good.
        long long still = timeLeftUs(isp);
        if (still > kTimeoutSlackUs) {
            isp->noDirectWait = true;
            return -1;
        }
        // The wake may come up to the slack too early. That does no harm, since QZsnmpDoRetry
        // passes over requests that have not expired and the caller can wait again.
        QZsnmpDoRetry();
        return 0;
    }
    if (!pdu && why == NoPdu::Interrupted) return 1;
    if (!pdu && why == NoPdu::Failed) {
        // The general wait reports a socket that fails.
        isp->noDirectWait = true;
        return -1;
    }
    // After a dropped datagram pdu is null and deliver does nothing, as the error is not the lost
    // stream. The callback may have closed the session, so nothing of it is used afterwards.
    deliver(session, isp, pdu);
    return 1;
}

// Takes one PDU without waiting and without calling a callback. The PDU returned belongs to the
// caller; null means nothing usable came, with the reason in QZsnmpErrno.
QZsnmpPdu* QZsnmpRecv(QZsnmpSession* session) {
    QZsnmpInternalSession* isp = session ? QZsnmpFindInternal(session) : nullptr;
    if (!isp) {
        QZsnmpErrno = QZSNMPERR_BAD_SESSION;
        return nullptr;
    }
    QZsnmpPdu* pdu;
    // Refused traps are passed over; with nothing further waiting the
    // receive ends as a receive of nothing does.
    for (;;) {
        pdu = _QZsnmpRecvPdu(isp, session);
        if (!pdu) return nullptr;
        if (_QZsnmpProcessPdu(isp, session, pdu) != 0) {
            QZsnmpFreePdu(pdu);
            return nullptr;
        }
        if (!sievedOut(session, pdu)) break;
        QZsnmpFreePdu(pdu);
    }
    // Ends the request so that it is not sent again. matchResponse can't return null here, because
    // _QZsnmpProcessPdu has just accepted this response by the same test.
    if (pdu->command == QZSNMP_GET_RSP) _QZsnmpDeleteReqPtr(isp, session, matchResponse(isp, pdu));
    return pdu;
}

// Goes through the pending requests of all sessions and deals with those whose expiry has passed.
// To be called when the time from QZsnmpGetRetryInfo has run out; calling it early changes
// nothing.
void QZsnmpDoRetry() {
    timeval now;
restart:
    gettimeofday(&now, nullptr);
    for (QZsnmpSessionList* n = Sessions; n; n = n->next) {
        QZsnmpSession* s = n->session;
        QZsnmpInternalSession* isp = n->internal;
        QZsnmpRequestList* rnext;
        for (QZsnmpRequestList* r = isp->requests; r; r = rnext) {
            // Read ahead because r may be freed below. This is enough as long as no callback runs;
            // after one, the walk starts afresh with a new time, and since the expired request is
            // already gone it is not reported twice.
            rnext = r->next_request;
            if (!earlier(r->expire, now)) continue;
            if (r->retries > isp->retries) {
                QZsnmpCallback cb = r->callback ? r->callback : s->callback;
                void* data = r->callback_data ? r->callback_data : s->callback_data;
                QZsnmpNoRspID = r->request_id;
                _QZsnmpDeleteReqPtr(isp, s, r);
                if (cb) {
                    cb(QZSNMP_REASON_TIMEOUT, s, nullptr, data);
                    // The callback may have closed or sent on any session:
                    // the lists we hold may be gone.
                    goto restart;
                }
                continue;
            }
            r->retries++;
            // Comes before the send so that the dump shows the new interval. If the send fails,
            // time and expiry stay as they were, so the next call tries again at once, and that
            // attempt counts as a retry too.
            backOff(r);
            timeval sent;
            if (_QZsnmpSendPdu(isp, s, r->pdu, &sent) >= 0) {
                r->time = sent;
                setExpiry(r);
            }
        }
        if (!listed(n, s, isp)) goto restart;
    }
}

// Returns an IPv4 address of this host in network order: the one the session's socket is bound to,
// or else the first interface address other than 127.0.0.1. The result is 0 if there is none;
// session may be null.
QZipAddr_t _QZsnmpGetDefaultAddress(QZsnmpSession* session) {
    if (session && session->sock_fd >= 0) {
        sockaddr_in me{};
        socklen_t len = sizeof me;
        if (getsockname(session->sock_fd, reinterpret_cast<sockaddr*>(&me), &len) == 0 &&
            len == sizeof me && me.sin_family == AF_INET && me.sin_addr.s_addr != INADDR_ANY)
            return me.sin_addr.s_addr;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    QZipAddr_t found = 0;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        // Interfaces without an address have a null ifa_addr, so that must be tested before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        QZipAddr_t a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        if (a != htonl(INADDR_LOOPBACK)) found = a;
    }
    freeifaddrs(list);
    return found;
}

// trapd: the station's trap daemon. It receives SNMPv1 traps and SNMPv2c
// traps and informs (passed on in their SNMPv1 form) on UDP and
// events from the event channel, classifies each by the trap configuration,
// writes it to the trap log and passes it to every connected reader as a
// record of the trap stream (qzsnmp_trapstream.h). It runs on the daemon
// skeleton (qzdaemon.h): readers are served from one loop, a reader that
// falls too far behind is dropped, and a peer that sends part of a record
// holds only its own connection.
//
// Station events are believed only from the local event channel of root or
// group qz: a trap of the station's enterprise from anyone else (UDP, a
// client station, another local user) is an ordinary trap from the address
// it really came from. The TCP service for client stations listens on
// loopback unless stations are listed in /usr/QZ/conf/trapd.clients; then it
// listens on every address and refuses unlisted peers at accept.
//
// usage: trapd [-p udp-port] [-b address] [-t tcp-port] [-c trapd.conf] [-l trap-log] [-d]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "passed_sockets.h"
#include "qzdaemon.h"
#include "qzdrefusals.h"
#include "qzenvsetting.h"
#include "qzescape.h"
#include "qzkeptfile.h"
#include "qznamecache.h"
#include "qzpeers.h"
#include "qzsafefile.h"
#include "qzsnmp_addr.h"
#include "qzsnmp_trapstream.h"
#include "qzwevent.h"
#include "qzwtrapconf.h"
#include "backlog.h"
#include "informs.h"
#include "relay.h"
#include "spool.h"
#include "traplog.h"
#include "v2trap.h"

namespace {

// A reader that lets this much pile up unsent is too slow to keep: it is
// disconnected (it sees the stream end) rather than sent a broken record.
constexpr size_t kMaxQueuedBytes = 4u << 20;
constexpr size_t kMaxClients = 512;
// A spooling reader's records go to disk once this much waits in memory,
// and come back from disk while less than kRefillBelow waits.
constexpr size_t kSpoolAbove = kMaxQueuedBytes / 2;
constexpr size_t kRefillBelow = kMaxQueuedBytes / 4;
// The most one reader's spool holds: 256 MiB, or "TRAPD_SPOOL_BYTES".
size_t gSpoolCap = 256u << 20;
// The traps kept for readers that come back: the latest 100,000 and at most
// 64 MiB, or "TRAPD_BACKLOG_RECORDS" and "TRAPD_BACKLOG_BYTES".
size_t gBacklogRecords = 100000;
size_t gBacklogBytes = 64u << 20;
// How long a new connection is given nothing live while its first record
// may still come: 250 ms, or "TRAPD_FIRST_RECORD_MS" (0: no wait).
long gFirstRecordMs = 250;
const char kBacklogDir[] = "/usr/QZ/spool";
// The informs taken in the last minute, at most 8192: a sender retries an
// unanswered inform for a few seconds (net-snmp: 5 times a second apart).
constexpr size_t kInformsKept = 8192;
constexpr int64_t kInformWindowMs = 60000;

struct Options {
    int udpPort = 162;
    std::string bindAddress = "0.0.0.0";
    int tcpPort = -1;  // -1: the "zrtrapd-client" service when defined
    std::string conf = QZ_TRAPD_CONF;
    std::string log = "/usr/QZ/log/trapd.log";
    bool debug = false;
};

// What trapd knows of a connection of the trap stream.
struct Client {
    bool receives = true;  // a plain trap reader until a HELLO says otherwise
    bool trusted = false;  // a local peer of root or group qz: its events are the station's
    sockaddr_in from{};    // where an untrusted peer's traps come from
    uint32_t source = 0;
    int32_t pid = 0;       // the kernel's word, on the local socket only
    bool maySpool = false; // root on this station: slow, it is spooled rather than dropped
    std::unique_ptr<ReaderSpool> spool;  // while it is behind
    uint64_t spooled = 0;  // records that went through the spool this time
    // The sizes of the records handed to the skeleton whose last byte may
    // not have left yet, oldest first: what a dropped reader loses.
    std::deque<size_t> unsent;
    size_t unsentBytes = 0;
    bool resumed = false;   // it sent RESUME: it counts the trap records it gets
    bool replaying = false; // its records come from the backlog until it has them all
    uint64_t cursor = 0;    // while replaying: the number it gets next
    // The first trap it was given before its RESUME was read (0: none): the
    // replay stops short of it and goes on after the last one it was given
    // then (skipTo), saying so with a second RESUMED.
    uint64_t firstLive = 0;
    uint64_t skipAt = 0, skipTo = 0;
    // Newly connected, it is given nothing live until its first record (a
    // reader that comes back sends RESUME at once) or the wait's end: a trap
    // given before its RESUME was read could not be numbered by it. What
    // came meanwhile is in the backlog from heldFrom on (0: nothing came).
    bool waiting = true;
    uint64_t heldFrom = 0;
};

Options gOpt;
bool gDebug = false;
// The trap log: a line the disk cannot take is held and written later,
// with a line of its own saying how many were held (and lost past the
// bound), so the log keeps its order and tears no line.
std::unique_ptr<QZkeptFile> gLog;
long gLogHeldLines = long(QZlineLog::kHeldLines);
long gLogHeldBytes = long(QZlineLog::kHeldBytes);
// Said once each time informs begin to be left unanswered.
bool gInformsRefusedSaid = false;
// How long a stop waits for room to write the lines still held: 5 s, or
// "TRAPD_STOP_WAIT_MS" (the process manager waits 10 s for the end).
long gStopWaitMs = 5000;
uint16_t gRelayPort = 0;
const char* const kClientsFile = "/usr/QZ/conf/trapd.clients";
QZstationList gStations;

#define DEBUG(...)                          \
    do {                                    \
        if (gDebug) qzdLog(__VA_ARGS__);    \
    } while (0)

void usage(const char* prog) {
    fprintf(stderr,
            "usage: %s [-p udp-port] [-b address] [-t tcp-port] [-c trapd.conf] [-l trap-log] [-d]\n"
            "  -p  UDP port for traps (default 162; 0: none)\n"
            "  -b  address to receive traps on (default every address)\n"
            "  -t  TCP port for client stations (default the service \"%s\"; 0: none);\n"
            "      on loopback, or on the -b address when %s lists stations\n"
            "  -c  trap configuration (default %s)\n"
            "  -l  trap log (default /usr/QZ/log/trapd.log)\n"
            "  -d  report every trap on standard error\n",
            prog, QZ_TRAPD_CLIENT_SERVICE, kClientsFile, QZ_TRAPD_CONF);
}

bool parsePort(const char* s, int* out) {
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 65535) return false;
    *out = int(v);
    return true;
}

// ---- listening sockets ---------------------------------------------------------

constexpr int kUdpReceiveBuffer = 8 << 20;

int bindUdp(std::string* why) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *why = strerror(errno);
        return -1;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(gOpt.udpPort));
    if (inet_pton(AF_INET, gOpt.bindAddress.c_str(), &sa.sin_addr) != 1) {
        *why = "bad address " + gOpt.bindAddress;
        close(fd);
        return -1;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
        *why = "UDP port " + std::to_string(gOpt.udpPort) + ": " + strerror(errno);
        close(fd);
        return -1;
    }
    // A storm of traps comes faster than the log is written at moments (a
    // slow disk, a busy reader): the kernel's default buffer holds a few
    // hundred small datagrams and drops the rest. Root may pass the system's
    // limit; others get what it allows.
    const int want = kUdpReceiveBuffer;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
        (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
    return fd;
}

// The UDP socket the process manager holds for trapd across its restarts,
// when it passed one bound to the port and address trapd is to use: what
// came while trapd was down waits in it. Any other it passed is closed. -1
// when none fits.
int heldUdp() {
    std::vector<int> passed = takePassedSockets();
    PassedSocketWanted want;
    want.type = SOCK_DGRAM;
    want.anyAddress = false;
    if (inet_pton(AF_INET, gOpt.bindAddress.c_str(), &want.address) == 1) want.port = uint16_t(gOpt.udpPort);
    const int found = keepPassedSocket(passed, want);
    if (found >= 0) fcntl(found, F_SETFL, fcntl(found, F_GETFL) | O_NONBLOCK);
    return found;
}

int gHeldUdp = -1;

int openUdp(std::string* why) {
    if (int held = gHeldUdp; held >= 0) {
        qzdLog("receiving traps on UDP port %d as the process manager holds it: what came meanwhile is read first",
               gOpt.udpPort);
        const int want = kUdpReceiveBuffer;
        if (setsockopt(held, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
            (void)setsockopt(held, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
        return held;
    }
    return bindUdp(why);
}

// The TCP port for client stations: -t, else the service; 0 for none.
int clientPort() {
    if (gOpt.tcpPort >= 0) return gOpt.tcpPort;
    servent* se = getservbyname(QZ_TRAPD_CLIENT_SERVICE, "tcp");
    return se ? ntohs(uint16_t(se->s_port)) : 0;  // no service, no client stations
}

void loadStations() {
    std::string why;
    std::vector<std::string> notes;
    if (!gStations.load(kClientsFile, false, &why, &notes)) qzdLog("%s", why.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());
}

// ---- stream clients -------------------------------------------------------------

Client* clientOf(QZdConn* qc) { return static_cast<Client*>(qzdUserData(qc)); }

// Forgets the records whose every byte has left for the reader.
void settle(QZdConn* qc, Client& c) {
    const size_t pending = qzdPendingOutput(qc);
    while (!c.unsent.empty() && c.unsentBytes - c.unsent.front() >= pending) {
        c.unsentBytes -= c.unsent.front();
        c.unsent.pop_front();
    }
}

// Hands one record to the skeleton; false when the reader was dropped
// (logged with what it lost).
bool sendRecord(QZdConn* qc, Client& c, const std::string& rec) {
    settle(qc, c);
    const size_t behind = qzdPendingOutput(qc);
    const unsigned long long lost = c.unsent.size() + 1;
    uint64_t id = qzdConnId(qc);
    if (!qzdSend(qc, rec.data(), rec.size())) {
        // A record that finds the queue empty is always taken, and one that
        // fits under the cap is refused only because the reader hung up
        // (a reader that comes back by a resume request closes its old
        // line): neither fell behind.
        if (!qzdFindConn(id) && behind > 0 && behind + rec.size() > kMaxQueuedBytes)
            qzdLog("a reader fell %zu bytes behind; disconnected it: it lost %llu records", behind, lost);
        return false;
    }
    c.unsent.push_back(rec.size());
    c.unsentBytes += rec.size();
    return true;
}

std::set<uint64_t> gSpooling;
QZdTimerId gRefillTimer = 0;
bool gRefilling = false;

void dropSpooling(QZdConn* qc, Client& c, const char* why) {
    settle(qc, c);
    const size_t behind = qzdPendingOutput(qc) + c.spool->bytes();
    const unsigned long long lost = c.unsent.size() + c.spool->records() + 1;
    qzdLog("a reader fell %zu bytes behind; disconnected it (%s): it lost %llu records", behind, why, lost);
    gSpooling.erase(qzdConnId(qc));
    c.spool.reset();
    c.maySpool = false;
    qzdClose(qc);
}

// Moves spooled records back to memory as the reader takes them; true while
// the reader is still spooling.
bool refill(QZdConn* qc, Client& c) {
    std::string rec, why;
    while (!c.spool->empty() && qzdPendingOutput(qc) < kRefillBelow) {
        if (!c.spool->front(&rec, &why)) {
            dropSpooling(qc, c, why.c_str());
            return false;
        }
        c.spool->pop();
        if (!sendRecord(qc, c, rec)) {
            gSpooling.erase(qzdConnId(qc));
            return false;
        }
    }
    if (!c.spool->empty()) return true;
    qzdLog("reader %s caught up: %llu records went through its spool", qzdPeer(qc).describe().c_str(),
           static_cast<unsigned long long>(c.spooled));
    c.spool.reset();
    c.spooled = 0;
    gSpooling.erase(qzdConnId(qc));
    return false;
}

void refillAll() {
    std::vector<uint64_t> ids(gSpooling.begin(), gSpooling.end());
    for (uint64_t id : ids)
        if (QZdConn* qc = qzdFindConn(id)) {
            if (Client* c = clientOf(qc)) {
                if (c->spool) refill(qc, *c);
            }
        } else {
            gSpooling.erase(id);
        }
    if (gSpooling.empty() && gRefilling) {
        qzdCancelTimer(gRefillTimer);
        gRefilling = false;
    }
}

// Queues one record. A reader that cannot take it is dropped (it sees the
// stream end) rather than sent a broken record; a root reader is spooled
// first, and dropped only when its spool is full.
void enqueue(QZdConn* qc, const trap_headerEMS& h, const std::string& msg) {
    Client* cp = clientOf(qc);
    std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
    rec += msg;
    if (!cp) {
        qzdSend(qc, rec.data(), rec.size());
        return;
    }
    Client& c = *cp;
    const uint64_t id = qzdConnId(qc);
    if (c.spool && !refill(qc, c) && !qzdFindConn(id)) return;
    if (!c.spool && c.maySpool && qzdPendingOutput(qc) + rec.size() > kSpoolAbove) {
        std::string why;
        auto spool = std::make_unique<ReaderSpool>();
        if (spool->open(&why)) {
            c.spool = std::move(spool);
            gSpooling.insert(qzdConnId(qc));
            if (!gRefilling) {
                gRefillTimer = qzdEvery(20, refillAll);
                gRefilling = true;
            }
            qzdLog("reader %s is %zu bytes behind: its records wait in a spool on disk (at most %zu bytes)",
                   qzdPeer(qc).describe().c_str(), qzdPendingOutput(qc), gSpoolCap);
        } else {
            // Said once: from now on it is a reader like any other.
            c.maySpool = false;
            qzdLog("reader %s is behind and cannot be spooled: %s", qzdPeer(qc).describe().c_str(), why.c_str());
        }
    }
    if (!c.spool) {
        sendRecord(qc, c, rec);
        return;
    }
    std::string why = "its spool is full";
    if (c.spool->bytes() + rec.size() > gSpoolCap || !c.spool->append(rec, &why)) {
        dropSpooling(qc, c, why.c_str());
        return;
    }
    ++c.spooled;
}

// ---- readers that come back ------------------------------------------------------

std::unique_ptr<TrapBacklog> gBacklog;
std::set<uint64_t> gReplaying;
QZdTimerId gReplayTimer = 0;
bool gReplayTicking = false;

void sendResumed(QZdConn* qc, Client& c, uint64_t next, uint64_t missed) {
    trap_headerEMS h{};
    h.len = QZ_TRAPSTREAM_RESUMED_LEN;
    h.status = QZ_TRAPSTREAM_RESUMED;
    h.time = int32_t(time(nullptr));
    std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
    rec.append(reinterpret_cast<const char*>(&next), 8);
    rec.append(reinterpret_cast<const char*>(&missed), 8);
    sendRecord(qc, c, rec);
}

// Hands a replaying reader what the backlog holds for it, as fast as it
// takes it; false once it has it all (it is a live reader again) or is gone.
bool replay(QZdConn* qc, Client& c) {
    const uint64_t id = qzdConnId(qc);
    if (const uint64_t held = gBacklog->heldFrom(c.cursor); held != c.cursor) {
        // It read too slowly even for the backlog, or its next numbers are
        // of an earlier trapd that no longer holds them: it is told how many
        // went by, and goes on from the next still kept.
        uint64_t missed = held - c.cursor;
        uint64_t next = held;
        if (c.skipAt != 0 && next >= c.skipAt) {
            // The backlog went past the traps it was given live as well:
            // those are not missed, and it goes on after them at the least.
            missed = (c.skipAt - c.cursor) + (next > c.skipTo ? next - c.skipTo : 0);
            next = std::max(next, c.skipTo);
            c.skipAt = 0;
        }
        if (c.cursor < gBacklog->oldest())
            qzdLog("reader %s fell %llu traps behind the backlog during its replay; it is told and goes on",
                   qzdPeer(qc).describe().c_str(), static_cast<unsigned long long>(missed));
        else
            qzdLog("reader %s missed %llu traps after trap %llu that an earlier trapd gave and no longer holds; "
                   "it is told and goes on",
                   qzdPeer(qc).describe().c_str(), static_cast<unsigned long long>(missed),
                   static_cast<unsigned long long>(c.cursor - 1));
        c.cursor = next;
        sendResumed(qc, c, c.cursor, missed);
        if (!qzdFindConn(id)) return false;
    }
    while (c.cursor <= gBacklog->newest() && qzdPendingOutput(qc) < kRefillBelow) {
        if (c.skipAt != 0 && c.cursor >= c.skipAt) {
            c.cursor = c.skipTo;
            c.skipAt = 0;
            sendResumed(qc, c, c.cursor, 0);
            if (!qzdFindConn(id)) return false;
            continue;
        }
        if (gBacklog->heldFrom(c.cursor) != c.cursor) return replay(qc, c);
        if (!sendRecord(qc, c, gBacklog->at(c.cursor))) return false;
        ++c.cursor;
    }
    if (c.cursor <= gBacklog->newest()) return true;
    c.replaying = false;
    DEBUG("reader %s has its backlog", qzdPeer(qc).describe().c_str());
    return false;
}

void replayAll() {
    std::vector<uint64_t> ids(gReplaying.begin(), gReplaying.end());
    for (uint64_t id : ids) {
        QZdConn* qc = qzdFindConn(id);
        Client* c = qc ? clientOf(qc) : nullptr;
        if (!c || !c->replaying || !replay(qc, *c)) gReplaying.erase(id);
    }
    if (gReplaying.empty() && gReplayTicking) {
        qzdCancelTimer(gReplayTimer);
        gReplayTicking = false;
    }
}

void startReplay(QZdConn* qc, Client& c) {
    c.replaying = true;
    gReplaying.insert(qzdConnId(qc));
    if (!gReplayTicking) {
        gReplayTimer = qzdEvery(5, replayAll);
        gReplayTicking = true;
    }
    replayAll();
}

// The wait of a new connection ends without a RESUME (its first record was
// another, or none came in time): what came meanwhile goes to it from the
// backlog as it would have gone live, in order and ahead of what follows,
// through the same queue and spool.
void endWaiting(QZdConn* qc, Client& c) {
    if (!c.waiting) return;
    c.waiting = false;
    if (c.heldFrom == 0 || !c.receives) return;
    const uint64_t id = qzdConnId(qc);
    uint64_t seq = c.heldFrom;
    if (seq < gBacklog->oldest()) {
        qzdLog("reader %s lost %llu traps that came as it connected: the backlog no longer had them",
               qzdPeer(qc).describe().c_str(), static_cast<unsigned long long>(gBacklog->oldest() - seq));
        seq = gBacklog->oldest();
    }
    if (!c.resumed) c.firstLive = seq;
    for (; seq <= gBacklog->newest(); ++seq) {
        if (gBacklog->heldFrom(seq) != seq) continue;
        const std::string& rec = gBacklog->at(seq);
        if (rec.size() < sizeof(trap_headerEMS)) continue;
        trap_headerEMS h;
        std::memcpy(&h, rec.data(), sizeof h);
        enqueue(qc, h, rec.substr(sizeof h));
        if (!qzdFindConn(id)) return;
    }
}

// The wait's time is up: unless the connection's first record stands unread
// in its socket (a loaded loop reaches the time before the input), when the
// record is let come first, looked at again shortly, for at most 10 s.
void waitOrEnd(uint64_t id, int looksLeft) {
    QZdConn* q = qzdFindConn(id);
    Client* c = q ? clientOf(q) : nullptr;
    if (!c || !c->waiting) return;
    int pending = 0;
    if (looksLeft > 0 && ioctl(qzdFd(q), FIONREAD, &pending) == 0 && pending > 0) {
        qzdAfter(20, [id, looksLeft] { waitOrEnd(id, looksLeft - 1); });
        return;
    }
    endWaiting(q, *c);
}

// RESUME: the reader names the last number it took. Only a local reader of
// root or group qz gets the backlog; anyone else reads on from now, as a
// plain reader does.
void onResume(QZdConn* qc, Client& c, const char* message) {
    uint64_t last;
    std::memcpy(&last, message, 8);
    if (c.resumed) {
        qzdLog("reader %s sent RESUME twice; the second is passed over", qzdPeer(qc).describe().c_str());
        return;
    }
    c.resumed = true;
    // Asked while nothing was given it live: what came since it connected
    // is "now" for it, and it gets that from the backlog, numbered.
    const uint64_t held = c.waiting ? c.heldFrom : 0;
    c.waiting = false;
    const uint64_t newest = gBacklog->newest();
    uint64_t from = newest + 1, missed = 0;
    bool fromNow = true;
    if (last == QZ_TRAPSTREAM_FROM_NOW) {
        // A reader without a place yet: it learns where the stream stands.
    } else if (!c.trusted) {
        qzdLog("reader %s asked for the backlog: only root or group qz on this station gets it; it reads on from now",
               qzdPeer(qc).describe().c_str());
    } else if (last > newest) {
        qzdLog("reader %s took trap %llu, beyond the latest here (%llu): it reads on from now",
               qzdPeer(qc).describe().c_str(), static_cast<unsigned long long>(last),
               static_cast<unsigned long long>(newest));
    } else {
        fromNow = false;
        from = last + 1;
        // What it would get next may have left the backlog, or be of an
        // earlier trapd that no longer holds it: it is told how many.
        if (const uint64_t held = gBacklog->heldFrom(from); held != from) {
            missed = held - from;
            from = held;
        }
        // What it was given live before this request, it keeps: only what
        // came before that is replayed.
        if (c.firstLive != 0 && from >= c.firstLive) {
            from = newest + 1;
        } else if (c.firstLive != 0) {
            c.skipAt = c.firstLive;
            c.skipTo = newest + 1;
        }
    }
    if (held != 0 && fromNow) {
        from = held;
        if (const uint64_t kept = gBacklog->heldFrom(from); kept != from) {
            missed = kept - from;
            from = kept;
        }
    }
    sendResumed(qc, c, from, missed);
    if (from <= newest && qzdFindConn(qzdConnId(qc))) {
        qzdLog("reader %s comes back after trap %llu: %llu traps from the backlog%s",
               qzdPeer(qc).describe().c_str(), static_cast<unsigned long long>(last),
               static_cast<unsigned long long>(newest - from + 1),
               missed ? (", " + std::to_string(missed) + " had left it").c_str() : "");
        c.cursor = from;
        startReplay(qc, c);
    } else if (missed) {
        qzdLog("reader %s comes back after trap %llu: %llu traps after it are no longer held; it is told",
               qzdPeer(qc).describe().c_str(), static_cast<unsigned long long>(last),
               static_cast<unsigned long long>(missed));
    }
}

// Numbers one trap record, keeps it in the backlog and passes it to every
// reader (a replaying one gets it from the backlog in its turn).
void forward(const trap_headerEMS& h, const std::string& msg) {
    std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
    rec += msg;
    std::string why, markWhy;
    const uint64_t seq = gBacklog->append(rec, &why, &markWhy);
    if (!why.empty()) qzdLog("the backlog keeps traps in memory only from now: %s", why.c_str());
    if (!markWhy.empty())
        qzdLog("the highest number given is kept in memory only from now: %s: a trapd started again may give "
               "numbers its readers already took",
               markWhy.c_str());
    qzdForEachConn([&](QZdConn* qc) {
        Client* c = clientOf(qc);
        if (!c || !c->receives || c->replaying) return;
        if (c->waiting) {
            if (c->heldFrom == 0) c->heldFrom = seq;
            return;
        }
        if (!c->resumed && c->firstLive == 0) c->firstLive = seq;
        enqueue(qc, h, msg);
    });
}

bool onAccept(QZdConn* qc) {
    const QZdPeer& peer = qzdPeer(qc);
    auto c = std::make_unique<Client>();
    c->from.sin_family = AF_INET;
    c->from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (peer.kind == QZdPeerKind::Tcp) {
        const sockaddr* sa = reinterpret_cast<const sockaddr*>(&peer.address);
        if (!gStations.admits(sa)) {
            qzdLog("refused a reader at %s: not a listed station", peer.host.c_str());
            return false;
        }
        if (peer.address.ss_family == AF_INET) c->from = *reinterpret_cast<const sockaddr_in*>(&peer.address);
    } else {
        c->pid = peer.verified ? int32_t(peer.pid) : 0;
    }
    c->maySpool = peer.userKnown && peer.uid == 0 && (peer.kind == QZdPeerKind::Unix || peer.loopback);
    // A local user is believed alike by either door.
    c->trusted = peer.trusted;
    DEBUG("reader %s connected", peer.describe().c_str());
    c->waiting = gFirstRecordMs > 0;
    qzdSetUserData(qc, c.release());
    if (gFirstRecordMs > 0) {
        const uint64_t id = qzdConnId(qc);
        qzdAfter(int(gFirstRecordMs), [id] { waitOrEnd(id, 500); });
    }
    return true;
}

void onClose(QZdConn* qc) {
    gSpooling.erase(qzdConnId(qc));
    gReplaying.erase(qzdConnId(qc));
    delete clientOf(qc);
    qzdSetUserData(qc, nullptr);
}

// ---- traps -------------------------------------------------------------------------

// Classifies a trap, writes its log line and passes it on. msg is the
// complete message; src and pid describe the sender: an event's source
// number and process, or for any other trap the address it came from
// (pid 0). Only a trusted local channel's trap is taken for a station event
// (stationEvent).
//
// A trap that must be kept before it is acknowledged (mustKeep, an inform)
// is answered only once its line is in the file, after every line held
// before it: a line held in memory would be lost to a stop or a kill on a
// full disk. False when it is not in the file; it is then not passed on
// either and its sender sends it again. Any other trap's line is held while
// the disk is full (and lost past the bound: false), and the trap goes on
// to the readers all the same.
bool dispatch(const std::string& msg, uint32_t src, int32_t pid, bool stationEvent, bool mustKeep = false) {
    static snmp_trap_infoEMS trap;
    static SnmpVarBindEMS vars[256];
    std::memset(&trap, 0, sizeof trap);
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = 256;
    if (QZeDecodeTrap(reinterpret_cast<const uint8_t*>(msg.data()), int(msg.size()), &trap,
                      vars) < 0) {
        qzdLog("dropped a record that is no trap message");
        return true;
    }
    static char text[QZTC_FORMAT_TEXT];
    int formatIndex = -1;
    int category = trp_format(3, &trap, text, vars, &formatIndex, 1);
    trap_info* format = nullptr;
    if (category >= 0) find_trap_format(trap.enterprise, trap.elen, trap.generic, trap.specific,
                                        &format, nullptr, formatIndex);
    bool ownEvent = stationEvent && isTrapWyck(trap.generic, trap.specific, trap.enterprise);

    std::string description;
    if (category >= 0) {
        description = text;
    } else {
        description = "No format in trapd.conf for enterprise " +
                      std::string(oid_to_string(trap.enterprise, trap.elen)) + " generic " +
                      std::to_string(trap.generic) + " specific " + std::to_string(trap.specific);
        description += " with " + std::to_string(trap.vars) + " variables";
    }
    std::string host;
    if (ownEvent && trap.vars >= 2 && (vars[1].type == 0x04) && vars[1].val_len > 0)
        host.assign(reinterpret_cast<const char*>(vars[1].val.string), size_t(vars[1].val_len));
    // The agent's name when it is known, else its address: a lookup never
    // holds up the loop, its answer serves the agent's later traps.
    if (host.empty() || host.find_first_of(" \t") != std::string::npos)
        host = QZagentName(trap.agent);
    // The event's own letter only for a station event; a trap merely of the
    // station's enterprise takes its format's, as any trap does.
    char source = ownEvent || !isTrapWyck(trap.generic, trap.specific, trap.enterprise)
                      ? QZtrapSourceLetter(&trap, vars, format)
                      : (format && format->source ? format->source : '-');
    time_t now = time(nullptr);
    const std::string line =
        trapLogLine(now, category >= 0 ? category : QZTC_LOGONLY, host, std::string(1, source), description);
    const bool kept = mustKeep ? gLog->writeNow(line) : gLog->write(line);
    if (!kept && mustKeep) {
        if (!gInformsRefusedSaid)
            qzdLog("informs are left unanswered while the trap log cannot be written (%s, %zu lines of traps "
                   "held); their senders send them again",
                   strerror(errno), gLog->held().heldLines());
        gInformsRefusedSaid = true;
        return false;
    }
    if (mustKeep && gInformsRefusedSaid) {
        qzdLog("informs are answered again: the trap log is written");
        gInformsRefusedSaid = false;
    }
    DEBUG("trap from %s: enterprise %s generic %d specific %d category %d", QZescapeText(host.c_str()).c_str(),
          oid_to_string(trap.enterprise, trap.elen), trap.generic, trap.specific, category);

    trap_headerEMS h{};
    h.len = int32_t(msg.size());
    h.src = src;
    h.pid = pid;
    h.time = int32_t(now);
    h.status = QZ_TRAPSTREAM_TRAP;
    h.target = category >= 0 ? uint32_t(category) : QZ_TRAPSTREAM_NO_CATEGORY;
    forward(h, msg);

    if (ownEvent && trap.specific == QZTC_EVENT_CONF_CHANGED) {
        char* err = nullptr;
        if (read_trapspec_file(&err) < 0) qzdLog("keeping the trap formats: %s", err);
        else DEBUG("trap formats reread");
    }
    return kept;
}

// A datagram trapd cannot read is never dropped without a word, nor with a
// line each: anyone who reaches the trap port could fill the shared log. The
// first of each reason in an interval names its sender; the rest are counted.
constexpr int kUnreadableReportMs = 10000;
unsigned long long gUnreadable = 0;
// One of trapd's refusal logs, whose count line reads "<done> N more <what>
// in 10 s: REASON (T <sofar> so far)".
QZdRefusals countedLog(const char* done, const char* what, const char* sofar, const unsigned long long& total) {
    return QZdRefusals([](const std::string& line) { qzdLog("%s", line.c_str()); },
                       [done, what, sofar, &total](const std::string& why, unsigned long long more) {
                           return std::string(done) + " " + std::to_string(more) + " more " + what + " in " +
                                  std::to_string(kUnreadableReportMs / 1000) + " s" +
                                  (why.empty() ? std::string(" for other reasons") : ": " + why) + " (" +
                                  std::to_string(total) + " " + sofar + " so far)";
                       });
}
QZdRefusals gUnreadableLog = countedLog("dropped", "unreadable", "unreadable", gUnreadable);
// sender: the host (or local user) the count names, whatever port it used.
void unreadable(const char* what, const std::string& source, const std::string& sender, const char* why) {
    ++gUnreadable;
    char line[512];
    snprintf(line, sizeof line, "dropped %s from %s (%llu unreadable so far): %s", what,
             QZescapeText(source.c_str()).c_str(), gUnreadable, why);
    gUnreadableLog.note(why, line, sender);
}
void unreadable(const sockaddr_in& from, const char* why) {
    const std::string host = inet_ntoa(from.sin_addr);
    unreadable("a datagram", host + ":" + std::to_string(ntohs(from.sin_port)), host, why);
}

// An inform whose sender cannot be answered (an address no route leads
// to, a port of 0) is in the log all the same; that it went unanswered is
// said the way a refusal is, as anyone can send informs from such an
// address as fast as trapd reads them.
unsigned long long gUnanswered = 0;
QZdRefusals gUnansweredLog = countedLog("left", "informs unanswered", "unanswered", gUnanswered);
void unanswered(const sockaddr_in& from, int error) {
    ++gUnanswered;
    const std::string why = strerror(error);
    char line[512];
    snprintf(line, sizeof line, "cannot answer an inform from %s:%u (%llu unanswered so far): %s",
             inet_ntoa(from.sin_addr), unsigned(ntohs(from.sin_port)), gUnanswered, why.c_str());
    gUnansweredLog.note(why, line, inet_ntoa(from.sin_addr));
}

std::unique_ptr<InformMemory> gInforms;

int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void readUdp(int fd) {
    static uint8_t buf[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t flen = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: all read
        }
        if (n == 0) {
            unreadable(from, "an empty datagram");
            continue;
        }
        const uint8_t* message = buf;
        int length = int(n);
        V2Notification v2;
        std::string why;
        switch (translateV2c(buf, int(n), from, &v2, &why)) {
        case V2Result::Unreadable:
            unreadable(from, why.c_str());
            continue;
        case V2Result::Translated:
            message = reinterpret_cast<const uint8_t*>(v2.v1Message.data());
            length = int(v2.v1Message.size());
            break;
        case V2Result::NotV2c:
            break;
        }
        PreparedTrap t;
        if (!prepareTrap(message, length, from, gRelayPort, &t)) {
            unreadable(from, t.refused);
            continue;
        }
        if (t.rewritten) DEBUG("relay bindings handled in a trap from %s", inet_ntoa(from.sin_addr));
        const bool inform = !v2.response.empty();
        InformKey key;
        if (inform) {
            key.address = from.sin_addr.s_addr;
            key.port = from.sin_port;
            key.requestId = v2.requestId;
            key.community = v2.community;
            // A copy is the same message: another inform that reuses the
            // request id (a new one from the same port, or one forged from
            // another host) is taken, not answered as a copy.
            key.digest = informDigest(reinterpret_cast<const uint8_t*>(v2.bindings.data()), v2.bindings.size());
        }
        // A copy of an inform already taken (its answer was lost or late, or
        // came from a trapd that is gone) is answered again, not taken again.
        if (!inform || !gInforms->seen(key, nowMs())) {
            if (!dispatch(t.message, from.sin_addr.s_addr, 0, false, inform)) continue;
            if (inform) {
                std::string informWhy;
                gInforms->remember(key, nowMs(), &informWhy);
                if (!informWhy.empty()) qzdLog("informs taken are kept in memory only: %s", informWhy.c_str());
            }
        } else {
            DEBUG("inform %d from %s:%u answered again", int(v2.requestId), inet_ntoa(from.sin_addr),
                  unsigned(ntohs(from.sin_port)));
        }
        // An inform is answered once its trap is in the log file and the
        // backlog and its key is kept: a sender told it arrived never loses
        // it to a stop or a kill of trapd in between, and a copy sent
        // meanwhile is known.
        // Unanswered, it is sent again.
        if (inform && sendto(fd, v2.response.data(), v2.response.size(), MSG_DONTWAIT,
                             reinterpret_cast<const sockaddr*>(&from), sizeof from) < 0)
            unanswered(from, errno);
    }
}

// Datagrams are read at the start of the next round of the loop, after it
// has taken the readers that connected meanwhile (it takes new connections
// last): a reader that connected before a trap was sent is sure to get it.
bool gUdpScheduled = false;
void onUdp(int fd, short) {
    if (gUdpScheduled) return;
    gUdpScheduled = true;
    qzdAfter(0, [fd] {
        gUdpScheduled = false;
        readUdp(fd);
    });
}

// One whole record of a stream peer (the skeleton's framing checked its header).
void onMessage(QZdConn* qc, const char* bytes, size_t len) {
    Client* cp = clientOf(qc);
    if (!cp || len < sizeof(trap_headerEMS)) return;
    Client& c = *cp;
    trap_headerEMS h;
    std::memcpy(&h, bytes, sizeof h);
    const uint8_t* message = reinterpret_cast<const uint8_t*>(bytes) + sizeof h;
    if (h.status != QZ_TRAPSTREAM_HELLO && h.status != QZ_TRAPSTREAM_RESUME) endWaiting(qc, c);
    if (h.status == QZ_TRAPSTREAM_HELLO) {
        c.receives = (h.target & QZ_TRAPSTREAM_RECEIVES) != 0;
        endWaiting(qc, c);
        if (!qzdFindConn(qzdConnId(qc))) return;
        // Only a trusted channel names its source; a process id is only ever
        // the kernel's.
        if (c.trusted) c.source = h.src;
        trap_headerEMS ack{};
        ack.status = QZ_TRAPSTREAM_ACK;
        ack.time = int32_t(time(nullptr));
        enqueue(qc, ack, std::string());
        DEBUG("channel %s: source %u, %s", qzdPeer(qc).describe().c_str(), c.source,
              c.receives ? "receiving" : "sending only");
        return;
    }
    if (h.status == QZ_TRAPSTREAM_RESUME) {
        onResume(qc, c, bytes + sizeof h);
        return;
    }
    if (h.status != QZ_TRAPSTREAM_TRAP) return;
    if (c.trusted) {
        std::string msg(reinterpret_cast<const char*>(message), size_t(h.len));
        dispatch(msg, c.source ? c.source : h.src, c.pid, true);
        return;
    }
    // Anyone else's record is a trap as if it had come by UDP from the
    // peer's address, relay bindings not believed.
    PreparedTrap t;
    if (!prepareTrap(message, h.len, c.from, 0, &t)) {
        const QZdPeer& peer = qzdPeer(qc);
        unreadable("a record", peer.describe(),
                   peer.kind == QZdPeerKind::Tcp ? peer.host : "uid " + std::to_string(peer.uid), "no SNMPv1 trap");
        return;
    }
    dispatch(t.message, c.from.sin_addr.s_addr, 0, false);
}

// The line that closes a spell of a full disk in the trap log: a trap log
// line of the station's own, so the trap loader reads it as any other.
std::string logFullNotice(int why, time_t from, time_t to, unsigned long long held, unsigned long long lost) {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    std::string said = QZlineLog::plainNotice(why, from, to, held, lost);
    said.pop_back();
    return trapLogLine(to, QZTC_LOGONLY, host, "-", "trapd: " + said);
}

void openLog() {
    // A link planted at the log's place is never followed, and what another
    // user put there (as the log is moved aside for its reopen) is moved
    // aside in its turn: the trap log keeps its name.
    if (!gLog) {
        gLog = std::make_unique<QZkeptFile>(gOpt.log, 0, 0, 0644);
        gLog->onFound([](const std::string& found) { qzdLog("the trap log %s", found.c_str()); });
        gLog->held().setBound(size_t(gLogHeldBytes), size_t(gLogHeldLines));
        gLog->held().setNotice(logFullNotice);
    }
    // Lines held meanwhile go to the file it opens.
    if (!gLog->reopen()) qzdLog("cannot open the trap log %s: %s", gOpt.log.c_str(), strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    int opt;
    while ((opt = getopt(argc, argv, "p:b:t:c:l:dh")) != -1) {
        switch (opt) {
        case 'p':
            if (!parsePort(optarg, &gOpt.udpPort)) {
                usage(argv[0]);
                return 1;
            }
            break;
        case 'b': gOpt.bindAddress = optarg; break;
        case 't':
            if (!parsePort(optarg, &gOpt.tcpPort)) {
                usage(argv[0]);
                return 1;
            }
            break;
        case 'c': gOpt.conf = optarg; break;
        case 'l': gOpt.log = optarg; break;
        case 'd': gOpt.debug = true; break;
        default:
            usage(argv[0]);
            return 1;
        }
    }
    if (optind != argc) {
        usage(argv[0]);
        return 1;
    }
    gDebug = gOpt.debug;
    // Taken before anything of trapd's own can sit at those descriptors.
    gHeldUdp = heldUdp();
    if (const char* e = getenv("TRAPD_SPOOL_BYTES")) {
        char* end = nullptr;
        errno = 0;
        unsigned long long v = strtoull(e, &end, 10);
        if (end == e || *end || errno || v < (1u << 20) || v > (1ull << 40)) {
            fprintf(stderr, "trapd: TRAPD_SPOOL_BYTES must be 1048576 to 1099511627776, not \"%s\"\n", e);
            return 1;
        }
        gSpoolCap = size_t(v);
    }
    if (!qzEnvSetting("trapd", "TRAPD_FIRST_RECORD_MS", 0, 10000, &gFirstRecordMs) ||
        !qzEnvSetting("trapd", "TRAPD_LOG_HELD_LINES", 1, 100000000L, &gLogHeldLines) ||
        !qzEnvSetting("trapd", "TRAPD_LOG_HELD_BYTES", 4096, 1L << 36, &gLogHeldBytes) ||
        !qzEnvSetting("trapd", "TRAPD_STOP_WAIT_MS", 0, 9000, &gStopWaitMs))
        return 1;
    std::string nameWhy;
    if (QZnameCacheSettings names; !names.fromEnvironment(&nameWhy)) {
        fprintf(stderr, "trapd: %s\n", nameWhy.c_str());
        return 1;
    }
    struct {
        const char* name;
        unsigned long long lo, hi;
        size_t* out;
    } backlogSettings[] = {{"TRAPD_BACKLOG_RECORDS", 1000, 100000000ull, &gBacklogRecords},
                           {"TRAPD_BACKLOG_BYTES", 1u << 20, 1ull << 36, &gBacklogBytes}};
    for (const auto& b : backlogSettings)
        if (const char* e = getenv(b.name)) {
            char* end = nullptr;
            errno = 0;
            unsigned long long v = strtoull(e, &end, 10);
            if (end == e || *end || errno || v < b.lo || v > b.hi) {
                fprintf(stderr, "trapd: %s must be %llu to %llu, not \"%s\"\n", b.name, b.lo, b.hi, e);
                return 1;
            }
            *b.out = size_t(v);
        }

    QZdDescription d;
    d.name = "trapd";
    d.pidFile = "trapd.pid";
    d.signals = {SIGHUP};
    d.caps.outputCap = kMaxQueuedBytes;
    d.caps.maxConnections = int(kMaxClients);
    // Readers only read: silence is what they do.
    d.caps.idleDeadlineMs = 0;
    if (qzdInit(d) < 0) return 1;

    std::string why;
    QZtrapconfSetFile(gOpt.conf.c_str());
    char* err = nullptr;
    if (read_trapspec_file(&err) < 0) qzdLog("no trap formats: %s", err);
    gRelayPort = getSecPackPort();
    loadStations();
    openLog();
    // What the disk could not take goes in as soon as there is room.
    qzdEvery(250, [] {
        if (gLog->holding()) gLog->flush();
    });
    gBacklog = std::make_unique<TrapBacklog>(gBacklogRecords, gBacklogBytes);
    std::vector<std::string> backlogNotes;
    const bool backlogKept = gBacklog->open(kBacklogDir, &why, &backlogNotes);
    for (const std::string& n : backlogNotes) qzdLog("%s", n.c_str());
    if (!backlogKept) qzdLog("the backlog keeps traps in memory only: %s", why.c_str());
    if (gBacklog->records())
        qzdLog("the backlog holds traps %llu to %llu", static_cast<unsigned long long>(gBacklog->oldest()),
               static_cast<unsigned long long>(gBacklog->lostTo() ? gBacklog->lostFrom() - 1 : gBacklog->newest()));
    if (gBacklog->lostTo())
        qzdLog("traps %llu to %llu were given before and are no longer held (the backlog's files stopped short of "
               "them): a reader that comes back for them is told it missed them; numbers go on from %llu",
               static_cast<unsigned long long>(gBacklog->lostFrom()),
               static_cast<unsigned long long>(gBacklog->lostTo()),
               static_cast<unsigned long long>(gBacklog->lostTo() + 1));
    // The highest number given reaches the disk within a second.
    qzdEvery(1000, [] { gBacklog->sync(); });

    gInforms = std::make_unique<InformMemory>(kInformsKept, kInformWindowMs);
    std::vector<std::string> informNotes;
    const bool informsKept = gInforms->open(kBacklogDir, nowMs(), &why, &informNotes);
    for (const std::string& n : informNotes) qzdLog("%s", n.c_str());
    if (!informsKept) qzdLog("informs taken are kept in memory only: %s", why.c_str());

    QZdListener local;
    local.unixPath = QZ_TRAPD_SOCKET;
    local.mode = 0666;
    local.framing = qzdFrameTrapRecord;
    local.onAccept = onAccept;
    local.onMessage = onMessage;
    local.onClose = onClose;
    // A plain reader of the trap stream never says a word, not even a HELLO.
    local.strangerDeadlineMs = 0;

    // The local socket comes last: once it answers, everything else is ready.
    int udpFd = -1;
    if (gOpt.udpPort != 0) {
        udpFd = openUdp(&why);
        // Events still flow without the UDP port (another trap receiver may
        // hold it); say so and go on.
        if (udpFd < 0) qzdLog("receiving no traps from the network: %s", why.c_str());
        else qzdWatch(udpFd, POLLIN, onUdp);
    }
    if (int port = clientPort()) {
        QZdListener remote = local;
        remote.unixPath.clear();
        remote.tcpPort = port;
        // Without listed stations nobody but this host has a reason to connect.
        remote.bindAddress = gStations.empty() ? "127.0.0.1"
                             : gOpt.bindAddress == "0.0.0.0" ? std::string() : gOpt.bindAddress;
        if (qzdListen(remote) < 0)
            qzdLog("no client stations: TCP port %d: %s", port, strerror(errno));
    }
    if (qzdListen(local) < 0) return qzdFail(std::string(QZ_TRAPD_SOCKET) + ": " + strerror(errno));

    if (QZnameCacheShared().notifyFd() >= 0)
        qzdWatch(QZnameCacheShared().notifyFd(), POLLIN, [](int, short) {
            if (size_t n = QZnameCacheShared().collect()) DEBUG("%zu agent names looked up", n);
        });
    qzdOnSignal(SIGHUP, [](int) {
        char* e = nullptr;
        if (read_trapspec_file(&e) < 0) qzdLog("keeping the trap formats: %s", e);
        loadStations();
        openLog();
    });
    qzdEvery(kUnreadableReportMs, [] {
        gUnreadableLog.report();
        gUnansweredLog.report();
    });
    qzdOnExit([udpFd] {
        gUnreadableLog.report();
        gUnansweredLog.report();
        if (udpFd >= 0) close(udpFd);
        // What is still held (plain traps and events: no inform is held) is
        // written as soon as the disk takes it, for a while; a log that
        // cannot be opened is not waited for.
        if (gLog->holding() && !gLog->flush() && (errno == ENOSPC || errno == EDQUOT)) {
            qzdLog("trapd waits up to %ld ms for room to write the %zu trap log lines it holds", gStopWaitMs,
                   gLog->held().heldLines());
            const int64_t until = nowMs() + gStopWaitMs;
            while (!gLog->flush() && nowMs() < until) {
                const timespec pause{0, 50 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
            if (gLog->holding())
                qzdLog("trapd ends with %zu trap log lines it could not keep (traps, no inform: the disk had no "
                       "room for %ld ms)",
                       gLog->held().heldLines(), gStopWaitMs);
        } else if (gLog->holding()) {
            qzdLog("trapd ends with %zu trap log lines it could not keep (traps, no inform): %s",
                   gLog->held().heldLines(), strerror(errno));
        }
        gLog.reset();
        gBacklog.reset();
        gInforms.reset();
        QZtrapconfFree();
    });
    return qzdRun();
}

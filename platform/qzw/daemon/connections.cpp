// Listeners and connections of the daemon skeleton: accept with the peer's
// identity and the caps, non-blocking reads gathered into whole messages,
// queued output, deadlines.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "daemon_private.h"
#include "qzpeers.h"

namespace qzd {

namespace {

// Bytes read from one connection in one round before the others get their turn.
constexpr size_t kReadPerRound = 256 * 1024;
// Frame of a message channel's line: length word, then at most this much.
constexpr uint32_t kZrotFrameMax = 32764;

// A negative value means the listener did not set its own. Zero is kept as a setting: msOr(-1,
// 30000) gives 30000, but msOr(0, 30000) gives 0, which switches that deadline or per-peer limit
// off.
int msOr(int specific, int general) { return specific >= 0 ? specific : general; }

void setNonBlocking(int fd) {
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

// The peer as the kernel tells it; for an accepted loopback TCP peer also
// the owner of its socket, so that a local user is the same user by either door.
QZdPeer identify(int fd, const sockaddr_storage& from, bool accepted) {
    QZdPeer p;
    if (from.ss_family == AF_UNIX) {
        p.kind = QZdPeerKind::Unix;
        ucred cred{};
        socklen_t len = sizeof cred;
        // For a UNIX socket these are the credentials the kernel noted when the pair was
        // connected, so a later change of user in the peer does not show here.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred) {
            p.verified = true;
            p.userKnown = true;
            p.uid = cred.uid;
            p.gid = cred.gid;
            p.pid = cred.pid;
            p.trusted = QZunixPeerIsTrusted(fd);
        }
        return p;
    }
    p.kind = QZdPeerKind::Tcp;
    p.address = from;
    char text[INET6_ADDRSTRLEN] = "";
    if (from.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&from);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        p.port = ntohs(in->sin_port);
        p.loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        p.verified = true;
    } else if (from.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&from);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        p.port = ntohs(in6->sin6_port);
        p.loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) ||
                     (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127);
        p.verified = true;
    }
    p.host = text;
    uid_t owner = 0;
    // The owner is looked up for accepted loopback peers alone. An adopted TCP connection passes
    // accepted as false and so keeps an unknown user, even from 127.0.0.1.
    if (accepted && p.loopback && QZloopbackPeerUid(fd, &owner)) {
        p.userKnown = true;
        p.uid = owner;
        p.trusted = QZuidIsTrusted(owner);
    }
    return p;
}

// The uid means something only once userKnown is set; without that test an unfilled uid of 0 would
// pass for root.
bool isRoot(const QZdPeer& p) { return p.userKnown && p.uid == 0; }

// A local user is one share whichever door and address it uses (each of
// 127/8 is an address of its own); loopback peers whose owner is unknown
// share one.
std::string peerKeyOf(const QZdPeer& p) {
    // Root gets the empty key, which acceptAll, addConn and qzdClose all take as "not counted per
    // peer". User 1000 gets "uid:1000" both over the UNIX socket and over loopback TCP, so its
    // connections add up in one count.
    if (p.userKnown) return p.uid == 0 ? std::string() : "uid:" + std::to_string(p.uid);
    if (p.kind == QZdPeerKind::Unix) return "unix:?";
    if (p.loopback) return "tcp:loopback";
    return "tcp:" + p.host;
}

// How many connections in all a peer may find open and still be taken: the
// slots kept for root, and before them those kept for local users, are not
// every peer's.
int totalFor(const QZdPeer& p) {
    const QZdCaps& caps = state().desc.caps;
    int limit = caps.maxConnections;
    // The two deductions add up for a peer of unknown user. If keptSlots gives 4 and 10 out of a
    // maximum of 100, root may fill all 100, another known user is taken while fewer than 96 are
    // open, and a remote peer while fewer than 86 are.
    if (!isRoot(p)) limit -= keptSlots(caps.reservedForRoot, caps.maxConnections);
    if (!p.userKnown) limit -= keptSlots(caps.reservedForLocal, caps.maxConnections);
    return limit;
}

// Brings the input budget's count of c up to date.
void countInput(QZdConn* c) {
    // qzdClose has already taken a closed connection's share out of the budget; counting it again
    // would leave bytes in inputHeld that nothing removes.
    if (c->closed) return;
    State& s = state();
    size_t now = c->in.held();
    // inputHeld is the sum of heldCounted over the open connections, so the old share goes out as
    // the new one comes in: with 1000 in all, a connection going from 300 to 500 makes it 1200.
    s.inputHeld = s.inputHeld - c->heldCounted + now;
    c->heldCounted = now;
}

// What peers cause is logged one line a second at most (with a count of the
// lines left out), so that no peer can fill the log by misbehaving again and
// again.
void peerLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void peerLog(const char* fmt, ...) {
    State& s = state();
    TimePoint now = Clock::now();
    // A default TimePoint means no line was logged yet, so the first one passes. Of five lines
    // within a second, one is logged and four are counted; the count appears when the next line
    // gets through, not by itself.
    if (s.lastPeerLog != TimePoint{} && now - s.lastPeerLog < std::chrono::seconds(1)) {
        s.peerLogsHeld++;
        return;
    }
    if (s.peerLogsHeld > 0) qzdLog("%d more lines about peers not logged", s.peerLogsHeld);
    s.peerLogsHeld = 0;
    s.lastPeerLog = now;
    // Each line of its own kind, as its caller's format says.
    va_list ap;
    va_start(ap, fmt);
    logLine(__builtin_return_address(0), fmt, ap);
    va_end(ap);
}

// Registers the descriptor under a fresh id. state().conns owns the object, and the returned
// pointer holds until reapConns erases it. Code that must remember a connection for longer keeps
// the id and asks qzdFindConn.
QZdConn* addConn(int fd, const std::shared_ptr<const QZdListener>& setup, const QZdPeer& peer, bool accepted) {
    State& s = state();
    auto c = std::make_unique<QZdConn>(setup);
    c->id = s.nextConnId++;
    c->fd = fd;
    c->peer = peer;
    c->accepted = accepted;
    c->idleMs = msOr(setup->idleDeadlineMs, s.desc.caps.idleDeadlineMs);
    c->messageMs = msOr(setup->messageDeadlineMs, s.desc.caps.messageDeadlineMs);
    c->idleSince = Clock::now();
    c->acceptedAt = c->idleSince;
    // An adopted connection skips this block: it has no peer key and does not enter openCount or
    // perPeer. qzdClose tests the same flag, so that the counts go down exactly where they went
    // up.
    if (accepted) {
        c->strangerMs = msOr(setup->strangerDeadlineMs, s.desc.caps.strangerDeadlineMs);
        c->peerKey = peerKeyOf(peer);
        if (!c->peerKey.empty()) s.perPeer[c->peerKey]++;
        s.openCount++;
    }
    QZdConn* raw = c.get();
    s.conns[raw->id] = std::move(c);
    return raw;
}

// Hands every whole message gathered on c to its handler.
void deliver(QZdConn* c) {
    // A handler may close c or start draining it, so both are tested before each message; whole
    // messages still waiting behind that one are then not delivered.
    while (!c->closed && !c->draining) {
        const char* msg = nullptr;
        // next() gives a message's length, 0 when no whole message is there yet, or a negative
        // value for input that can't be one.
        long n = c->in.next(&msg);
        if (n < 0) {
            peerLog("closing the connection of %s: its input is no message", c->peer.describe().c_str());
            qzdClose(c);
            return;
        }
        if (n == 0) break;
        // Input changes only in readConn, never under a handler.
        c->idleSince = Clock::now();
        // The clock for a partial message starts afresh here, so a message whose beginning came in
        // behind this one gets its full time. Setting spoken ends the stranger deadline and the
        // stranger input cap.
        c->messageSince = c->idleSince;
        c->spoken = true;
        if (c->setup->onMessage) c->setup->onMessage(c, msg, size_t(n));
        // Emptying the reply channel after each handler keeps the replies in the order of the
        // messages and frees the pair's buffer for the next reply.
        drainReplyChannel(c);
    }
    c->in.compact();
    countInput(c);
}

// Over the input budget: the connections holding the most of a partial
// message are closed until the rest fit, another user's before root's.
void keepWithinBudget() {
    State& s = state();
    while (s.inputHeld > s.desc.caps.inputBudget) {
        QZdConn* largest = nullptr;
        for (auto& kv : s.conns) {
            QZdConn* c = kv.second.get();
            // Connections without a partial message are passed over. If none is left to choose,
            // the function returns even though the total is still above the budget.
            if (c->closed || !c->in.partial()) continue;
            // A non-root connection replaces a root one whatever their sizes; between two of the
            // same sort the larger wins. With root holding 8 MB, user 1000 1 MB and user 1001 2
            // MB, user 1001 goes first, then user 1000, then root.
            if (!largest || (isRoot(largest->peer) && !isRoot(c->peer)) ||
                (isRoot(largest->peer) == isRoot(c->peer) && c->heldCounted > largest->heldCounted))
                largest = c;
        }
        if (!largest) return;
        peerLog("closing the connection of %s: %zu bytes of input while all hold more than the budget of %zu",
                largest->peer.describe().c_str(), largest->heldCounted, s.desc.caps.inputBudget);
        // qzdClose subtracts the connection's share from inputHeld, which is what brings the loop
        // to its end. It marks the entry and erases nothing, so the map stays whole.
        qzdClose(largest);
    }
}

void dropForCap(QZdConn* c) {
    peerLog("dropping the connection of %s: %zu bytes of output it does not read", c->peer.describe().c_str(),
           c->out.size() - c->outSent);
    // Reset rather than close, so the peer learns at once and the kernel
    // stops trying to deliver what it does not read.
    linger abort{1, 0};
    // Linger switched on with a time of zero makes the later close() in reapConns discard unsent
    // data and, on TCP, send a reset.
    setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    qzdClose(c);
}

}  // namespace

void acceptAll(Listening& l) {
    State& s = state();
    // The bound keeps a flood of new connections from holding the loop here for ever; those beyond
    // 1024 wait in the backlog for a later call.
    for (int round = 0; round < 1024; ++round) {
        sockaddr_storage from{};
        socklen_t flen = sizeof from;
        int fd = accept4(l.fd, reinterpret_cast<sockaddr*>(&from), &flen, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        if (l.port < 0) from.ss_family = AF_UNIX;  // UNIX peers are mostly unnamed
        QZdPeer peer = identify(fd, from, true);
        std::string key = peerKeyOf(peer);
        int perPeer = msOr(l.setup->maxPerPeer, s.desc.caps.maxPerPeer);
        // The limit depends on who the peer is, which is why it is identified before being
        // refused. The descriptor is not registered yet, so it is closed directly and not through
        // qzdClose.
        if (s.openCount >= totalFor(peer)) {
            peerLog("refusing a connection from %s: too many connections", peer.describe().c_str());
            close(fd);
            continue;
        }
        // A limit of 0 or less means none. Looking up a new key creates an entry of 0, which
        // addConn raises to 1 straight after, so no empty entries stay behind.
        if (!key.empty() && perPeer > 0 && s.perPeer[key] >= perPeer) {
            peerLog("refusing a connection from %s: too many connections from that peer", peer.describe().c_str());
            close(fd);
            continue;
        }
        QZdConn* c = addConn(fd, l.setup, peer, true);
        // A connection turned away by onAccept is already counted and registered. It goes through
        // qzdClose, and reapConns will still call onClose for it.
        if (l.setup->onAccept && !l.setup->onAccept(c)) qzdClose(c);
    }
}

namespace {
// Goes up before each recv in readConn. Two messages that came in by the same recv are handled
// under the same serial, so a changed value tells a handler that the socket was read in between.
uint64_t g_inputSerial = 0;
}  // namespace

void readConn(QZdConn* c) {
    if (c->closed || c->draining) return;
    char chunk[65536];
    size_t got = 0;
    // 256 KiB is four full chunks of 65536 bytes; a connection with more waiting is left for the
    // next round.
    while (got < kReadPerRound) {
        ++g_inputSerial;
        ssize_t n = recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Zero is the peer's end of stream and closes like an error. Whole messages that came
        // before it were delivered in earlier passes of this loop.
        if (n <= 0) {
            qzdClose(c);
            return;
        }
        // The clock starts with the first bytes of a message and not with later pieces, so a peer
        // sending one byte at a time can't push its message deadline back.
        if (!c->in.partial()) c->messageSince = Clock::now();
        got += size_t(n);
        bool framed = c->in.add(chunk, size_t(n));
        countInput(c);
        if (!framed) {
            peerLog("closing the connection of %s: a frame no channel sends", c->peer.describe().c_str());
            qzdClose(c);
            return;
        }
        deliver(c);
        if (c->closed || c->draining) return;
        const QZdCaps& caps = state().desc.caps;
        // Tested after deliver, so what counts is what remains without a first whole message. A
        // large first message that is already whole has set spoken and passes. Root and adopted
        // connections are exempt.
        if (!c->spoken && c->accepted && !isRoot(c->peer) && c->in.pending() > caps.strangerInputCap) {
            peerLog("closing the connection of %s: more than %zu bytes before a whole message",
                    c->peer.describe().c_str(), caps.strangerInputCap);
            qzdClose(c);
            return;
        }
        keepWithinBudget();
        // The connection just read may be the one that keepWithinBudget chose to close.
        if (c->closed) return;
        // A short read means the socket was most likely emptied; stopping here saves a recv that
        // would mostly give EAGAIN.
        if (size_t(n) < sizeof chunk) break;
    }
}

void flushConn(QZdConn* c) {
    while (!c->closed && c->outSent < c->out.size()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an EPIPE error, handled below,
        // instead of a SIGPIPE that would by default end the daemon.
        ssize_t n = send(c->fd, c->out.data() + c->outSent, c->out.size() - c->outSent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            qzdClose(c);
            return;
        }
        c->outSent += size_t(n);
    }
    if (c->outSent == c->out.size()) {
        c->out.clear();
        c->outSent = 0;
        // This completes qzdCloseAfterOutput: the connection closes once the last queued byte has
        // gone to the kernel.
        if (c->draining) qzdClose(c);
    } else if (c->outSent > (1u << 20) && c->outSent * 2 > c->out.size()) {
        // Sent bytes are cut off the front only when they exceed 1 MiB and make up more than half
        // of the queue, so less is moved than is dropped. With 2 MiB of 3 sent, 1 MiB moves; with
        // 2 of 5 sent, the offset alone keeps the place.
        c->out.erase(c->out.begin(), c->out.begin() + long(c->outSent));
        c->outSent = 0;
    }
}

void flushGathered() {
    State& s = state();
    // A write that fails closes its connection, which adds nothing here.
    std::vector<uint64_t> ids;
    // The list is taken over whole, so an id added while these are being flushed lands in a fresh
    // list and does not disturb the loop.
    ids.swap(s.gathered);
    for (uint64_t id : ids) {
        QZdConn* c = qzdFindConn(id);
        // An id may be stale: its connection has closed, or a larger qzdSend has already flushed
        // it and cleared the flag.
        if (c == nullptr || !c->gathered) continue;
        c->gathered = false;
        flushConn(c);
    }
}

void drainReplyChannel(QZdConn* c) {
    if (c->replyFd < 0 || c->closed) return;
    char chunk[65536];
    for (;;) {
        ssize_t n = recv(c->replyFd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // An empty pair gives EAGAIN and ends the loop here, like an end of stream or an error;
        // none of these closes the connection.
        if (n <= 0) return;
        if (!qzdSend(c, chunk, size_t(n))) return;
    }
}

// Closes what is overdue and returns the earliest deadline still ahead, or TimePoint::max() if
// there is none, so the caller can tell how long it may wait. qzdClose leaves the map's entries in
// place, which makes it usable inside this loop.
TimePoint enforceDeadlines(TimePoint now) {
    TimePoint next = TimePoint::max();
    for (auto& kv : state().conns) {
        QZdConn* c = kv.second.get();
        if (c->closed) continue;
        // Once draining, a connection has drainUntil as its one deadline; the others no longer
        // apply.
        if (c->draining) {
            if (now >= c->drainUntil) qzdClose(c);
            else next = std::min(next, c->drainUntil);
            continue;
        }
        // Runs from the accept and is not extended by bytes that make no whole message.
        if (!c->spoken && c->strangerMs > 0) {
            TimePoint due = c->acceptedAt + std::chrono::milliseconds(c->strangerMs);
            if (now >= due) {
                peerLog("closing the connection of %s: no whole message within %d ms of connecting",
                        c->peer.describe().c_str(), c->strangerMs);
                qzdClose(c);
                continue;
            }
            next = std::min(next, due);
        }
        // Message and idle deadline exclude each other: while part of a message is held the first
        // counts, otherwise the second. Idle time starts again with each whole message received;
        // output sent to the peer does not renew it.
        if (c->in.partial() && c->messageMs > 0) {
            TimePoint due = c->messageSince + std::chrono::milliseconds(c->messageMs);
            if (now >= due) {
                peerLog("closing the connection of %s: a message not whole within %d ms", c->peer.describe().c_str(),
                       c->messageMs);
                qzdClose(c);
                continue;
            }
            next = std::min(next, due);
        } else if (!c->in.partial() && c->idleMs > 0) {
            TimePoint due = c->idleSince + std::chrono::milliseconds(c->idleMs);
            if (now >= due) {
                peerLog("closing the connection of %s: nothing sent within %d ms", c->peer.describe().c_str(),
                       c->idleMs);
                qzdClose(c);
                continue;
            }
            next = std::min(next, due);
        }
    }
    return next;
}

// The second half of every close: qzdClose marks, this calls onClose and frees. It must run when
// no caller still holds a QZdConn pointer from the round, since those dangle after the erase.
void reapConns() {
    State& s = state();
    for (auto it = s.conns.begin(); it != s.conns.end();) {
        QZdConn* c = it->second.get();
        if (!c->closed) {
            ++it;
            continue;
        }
        // The handler runs while the object and its descriptor still exist, so user data can be
        // released here. qzdFindConn no longer finds the connection, and qzdSend refuses it.
        if (c->setup->onClose) c->setup->onClose(c);
        c->replyChannel.reset();
        if (c->replyFd >= 0) close(c->replyFd);
        close(c->fd);
        it = s.conns.erase(it);
    }
}

void closeAllConns() {
    for (auto& kv : state().conns) qzdClose(kv.second.get());
    reapConns();
}

void closeListeners() {
    for (Listening& l : state().listeners) {
        if (!l.unixPath.empty()) {
            // Only our own socket file: another daemon may have taken the path.
            struct stat st;
            if (lstat(l.unixPath.c_str(), &st) == 0 && st.st_dev == l.dev && st.st_ino == l.ino)
                unlink(l.unixPath.c_str());
        }
        close(l.fd);
    }
    state().listeners.clear();
}

}  // namespace qzd

using namespace qzd;

std::string QZdPeer::describe() const {
    if (kind == QZdPeerKind::Tcp)
        return host + " port " + std::to_string(port) + (userKnown ? " uid " + std::to_string(uid) : "");
    if (!verified) return "a local peer of unknown identity";
    return "uid " + std::to_string(uid) + " gid " + std::to_string(gid) + " pid " + std::to_string(pid);
}

const QZdPeer& qzdPeer(const QZdConn* c) { return c->peer; }

// Says whether a peer may be served and logs a refusal; it closes nothing itself. The caller acts
// on false, for instance by returning it from onAccept.
bool qzdAdmitStationOrOperator(const QZdConn* c, const QZstationList& stations, const char* stationFile) {
    const QZdPeer& p = c->peer;
    // A known user is judged by trusted alone and does not fall through to the station list. A
    // user without that right is refused even if the loopback address is listed as a station.
    if (p.userKnown) {
        if (p.trusted) return true;
        peerLog("%s: neither root nor of group qz; refused", p.describe().c_str());
        return false;
    }
    if (p.kind == QZdPeerKind::Unix || p.loopback) {
        peerLog("%s: a local peer whose user cannot be told; refused", p.describe().c_str());
        return false;
    }
    if (!stations.find(reinterpret_cast<const sockaddr*>(&p.address))) {
        peerLog("%s: not a station of %s; refused", p.describe().c_str(), stationFile);
        return false;
    }
    return true;
}
int qzdListenForStationsAndOperators(QZdListener local, const char* path, QZdListener tcp, uint16_t port,
                                     QZstationList& stations, const char* stationFile) {
    std::string why;
    std::vector<std::string> notes;
    // The list is loaded before either listener opens, because the TCP bind address depends on it.
    // A failed load is logged and does not stop the start-up.
    if (!stations.load(stationFile, false, &why, &notes)) qzdLog("%s", why.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());

    local.unixPath = path;
    local.mode = 0660;
    if (qzdListen(local) < 0) return qzdFail(std::string("cannot listen on ") + path + ": " + strerror(errno));
    if (struct group* g = getgrnam("qz")) {
        // A uid of -1 leaves the owner as it is. The group matters because mode 0660 lets its
        // members connect.
        if (lchown(path, static_cast<uid_t>(-1), g->gr_gid) != 0) qzdLog("cannot give %s to group qz", path);
    }

    tcp.tcpPort = port;
    // Without stations the port is bound to loopback alone; an empty address makes qzdListen keep
    // INADDR_ANY. The choice is made once, so stations added to the list later do not widen an
    // existing listener.
    tcp.bindAddress = stations.empty() ? "127.0.0.1" : "";
    if (qzdListen(tcp) < 0)
        return qzdFail("cannot listen on port " + std::to_string(port) + ": " + strerror(errno));
    return 0;
}

int qzdListenerTag(const QZdConn* c) { return c->setup->tag; }
uint64_t qzdConnId(const QZdConn* c) { return c->id; }
int qzdFd(const QZdConn* c) { return c->fd; }
void qzdSetUserData(QZdConn* c, void* data) { c->user = data; }
void* qzdUserData(const QZdConn* c) { return c->user; }
size_t qzdPendingOutput(const QZdConn* c) { return c->out.size() - c->outSent; }
uint64_t qzdInputSerial() { return g_inputSerial; }
int qzdConnCount() { return state().openCount; }

// A closed connection counts as gone at once, although it stays in the map until reapConns.
QZdConn* qzdFindConn(uint64_t id) {
    auto it = state().conns.find(id);
    return it == state().conns.end() || it->second->closed ? nullptr : it->second.get();
}

void qzdForEachConn(const std::function<void(QZdConn*)>& f) {
    // Ids are collected first because f may close connections or adopt new ones. Those closed
    // meanwhile are skipped, and those added meanwhile are not visited.
    std::vector<uint64_t> ids;
    for (auto& kv : state().conns)
        if (!kv.second->closed) ids.push_back(kv.first);
    for (uint64_t id : ids)
        if (QZdConn* c = qzdFindConn(id)) f(c);
}

// Copies the bytes into the queue, so the caller may reuse its buffer. True means queued or passed
// to the kernel, not that the peer has read them.
bool qzdSend(QZdConn* c, const void* bytes, size_t n) {
    if (c == nullptr || c->closed) return false;
    size_t pending = c->out.size() - c->outSent;
    // The cap applies only while earlier output is waiting, so one reply larger than the cap can
    // still go out. With a cap of 1 MiB, 5 MiB on an empty queue is taken; if 3 MiB of it is still
    // unsent at the next call, one more byte drops the connection.
    if (pending > 0 && pending + n > state().desc.caps.outputCap) {
        dropForCap(c);
        return false;
    }
    const char* p = static_cast<const char*>(bytes);
    c->out.insert(c->out.end(), p, p + n);
    State& s = state();
    constexpr size_t kGatherAtMost = 64 * 1024;
    // Small output waits for flushGathered, so that several short replies go out in one send. At
    // 64 KiB or more it is sent at once, together with what had been gathered.
    if (s.desc.gatherOutput && s.running && c->out.size() - c->outSent < kGatherAtMost) {
        if (!c->gathered) {
            c->gathered = true;
            s.gathered.push_back(c->id);
        }
        return true;
    }
    c->gathered = false;
    flushConn(c);
    return !c->closed;
}

bool qzdSendMsg(QZdConn* c, _BaseMsg& m) {
    std::vector<char> wire;
    if (m.encodeWire(wire) < 0) return false;
    if (!c || !c->setup->zrotFrames) return qzdSend(c, wire.data(), wire.size());
    std::vector<char> framed;
    // Room for one length word per frame. For 70000 bytes, 70000 / 32764 + 1 = 3 frames of 32764,
    // 32764 and 4472 bytes, with 12 bytes of words. The word is in network order and does not
    // count itself.
    framed.reserve(wire.size() + (wire.size() / kZrotFrameMax + 1) * 4);
    for (size_t at = 0; at < wire.size(); at += kZrotFrameMax) {
        uint32_t len = uint32_t(std::min<size_t>(kZrotFrameMax, wire.size() - at));
        uint32_t word = htonl(len);
        framed.insert(framed.end(), reinterpret_cast<char*>(&word), reinterpret_cast<char*>(&word) + 4);
        framed.insert(framed.end(), wire.begin() + long(at), wire.begin() + long(at + len));
    }
    return qzdSend(c, framed.data(), framed.size());
}

void qzdClose(QZdConn* c) {
    if (c == nullptr || c->closed) return;
    // What was sent before the close goes as it would have gone at once.
    if (c->gathered) {
        // The flag is cleared first because flushConn may call back into qzdClose when the write
        // fails or a drain completes. That inner call then closes directly, and the test after the
        // flush keeps the counts from being lowered twice.
        c->gathered = false;
        flushConn(c);
        if (c->closed) return;
    }
    c->closed = true;
    State& s = state();
    s.inputHeld -= c->heldCounted;
    c->heldCounted = 0;
    if (c->accepted) {
        s.openCount--;
        // The entry goes when its count reaches zero, so the map does not grow with every address
        // that ever connected.
        if (!c->peerKey.empty() && --s.perPeer[c->peerKey] <= 0) s.perPeer.erase(c->peerKey);
    }
    // The descriptor itself goes when the round ends, so that its number is
    // not reused while the round still knows it.
}

void qzdCloseAfterOutput(QZdConn* c) {
    if (c == nullptr || c->closed) return;
    // A handler's last reply may still lie in its reply channel: it is
    // output too, and would be lost were an empty queue closed first.
    drainReplyChannel(c);
    if (c->closed) return;
    // Set before the flush, so that a queue emptied right away closes the connection in flushConn.
    // From here on readConn takes no more input.
    c->draining = true;
    // With the message deadline off, 10 seconds apply, so a peer that stops reading can't hold the
    // connection open without end.
    int ms = c->messageMs > 0 ? c->messageMs : 10000;
    c->drainUntil = Clock::now() + std::chrono::milliseconds(ms);
    flushConn(c);
}

// Also marks the connection as spoken, which lifts the stranger deadline and the stranger input
// cap. A value of 0 switches the idle deadline off; otherwise the time runs from this call.
void qzdSetIdleDeadline(QZdConn* c, int ms) {
    c->spoken = true;
    c->idleMs = ms;
    c->idleSince = Clock::now();
}

void qzdSetMessageDeadline(QZdConn* c, int ms) { c->messageMs = ms; }

// Made on first use and then kept for the life of the connection. What a handler sends into sv[0]
// comes out at sv[1], where drainReplyChannel moves it into the output queue.
_MsgChannel* qzdReplyChannel(QZdConn* c) {
    if (c == nullptr || c->closed) return nullptr;
    if (c->replyChannel) return c->replyChannel.get();
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) < 0) return nullptr;
    // Room for the largest reply, so that a handler's send never waits for
    // the loop that would empty the pair (root may exceed the system limit).
    int room = int(std::min<size_t>(state().desc.caps.outputCap, size_t(64) << 20));
    if (setsockopt(sv[0], SOL_SOCKET, SO_SNDBUFFORCE, &room, sizeof room) != 0)
        setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    // Should it still fill up, the send fails after the message deadline
    // instead of stopping the daemon.
    timeval tv{};
    // At least one second, because a zero timeout would mean waiting without limit. 2500 ms
    // becomes 2 s, 500 ms becomes 1 s. The value is fixed here; a later qzdSetMessageDeadline does
    // not change it.
    tv.tv_sec = std::max(1, c->messageMs / 1000);
    setsockopt(sv[0], SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setNonBlocking(sv[1]);
    c->replyChannel = std::make_unique<_MsgChannel>(new _phoneline(sv[0]));
    c->replyChannel->setTraceAllowed(0);
    c->replyFd = sv[1];
    return c->replyChannel.get();
}

// Gives the port really bound, which matters when tcpPort was 0 and the kernel chose one.
int qzdListenerPort(int tag) {
    for (const Listening& l : state().listeners)
        if (l.setup->tag == tag) return l.port;
    return -1;
}

bool qzd::bindUnix(const QZdListener& setup, Listening* l) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The path needs room for its closing NUL: with the 108 bytes Linux gives sun_path, 107
    // characters fit and 108 are refused.
    if (setup.unixPath.size() >= sizeof a.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(a.sun_path, setup.unixPath.c_str(), setup.unixPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file left by an earlier run is replaced; anything else in
    // the place is not ours to remove.
    struct stat st;
    if (lstat(setup.unixPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(setup.unixPath.c_str());
    // The mode is right from the start: no moment in which others may connect.
    mode_t old = umask(static_cast<mode_t>(~setup.mode & 0777));
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    umask(old);
    if (rc < 0 || chmod(setup.unixPath.c_str(), setup.mode) < 0 || lstat(setup.unixPath.c_str(), &st) < 0) {
        // close may overwrite errno, and callers report the cause from it.
        int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    l->fd = fd;
    l->unixPath = setup.unixPath;
    // Device and inode identify this very file, so that closeListeners can tell it from one put at
    // the same path later.
    l->dev = st.st_dev;
    l->ino = st.st_ino;
    return true;
}

// Takes the first that is set of adoptFd, unixPath and tcpPort, and returns the listening
// descriptor, or -1 with errno set.
int qzdListen(const QZdListener& setup) {
    Listening l;
    // One copy of the setup is shared by the listener and its connections, so their handlers
    // remain valid after closeListeners.
    l.setup = std::make_shared<const QZdListener>(setup);
    if (setup.adoptFd >= 0) {
        l.fd = setup.adoptFd;
        sockaddr_storage a{};
        socklen_t alen = sizeof a;
        if (getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &alen) == 0 && a.ss_family == AF_INET)
            l.port = ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
        else if (a.ss_family == AF_INET6)
            l.port = ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    } else if (!setup.unixPath.empty()) {
        if (!bindUnix(setup, &l)) return -1;
    } else if (setup.tcpPort >= 0) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(setup.tcpPort));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (!setup.bindAddress.empty() && inet_pton(AF_INET, setup.bindAddress.c_str(), &a.sin_addr) != 1) {
            errno = EINVAL;
            return -1;
        }
        l.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (l.fd < 0) return -1;
        int one = 1;
        // Lets a restarted daemon bind its port while connections of the earlier run are still in
        // TIME_WAIT.
        setsockopt(l.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        socklen_t alen = sizeof a;
        if (bind(l.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
            getsockname(l.fd, reinterpret_cast<sockaddr*>(&a), &alen) < 0) {
            int saved = errno;
            close(l.fd);
            errno = saved;
            return -1;
        }
        l.port = ntohs(a.sin_port);
    } else {
        errno = EINVAL;
        return -1;
    }
    if (listen(l.fd, SOMAXCONN) < 0) {
        int saved = errno;
        // On failure an adopted descriptor stays open for the caller; after success it is in the
        // listener list, and closeListeners closes it.
        if (setup.adoptFd < 0) close(l.fd);
        if (!l.unixPath.empty()) unlink(l.unixPath.c_str());
        errno = saved;
        return -1;
    }
    // acceptAll accepts until accept4 fails, so a blocking listener would stop the daemon there
    // once the backlog was empty.
    setNonBlocking(l.fd);
    state().listeners.push_back(l);
    if (setup.remakeRemovedPath && !l.unixPath.empty()) watchForRemoval(l.unixPath);
    return l.fd;
}

// Puts a new socket at the path of a UNIX listener. The old one is given up only after the new one
// listens, so on failure l is unchanged and the call can be repeated.
bool qzd::listenAnew(Listening& l) {
    Listening fresh;
    if (!bindUnix(*l.setup, &fresh)) return false;
    if (listen(fresh.fd, SOMAXCONN) < 0) {
        int saved = errno;
        close(fresh.fd);
        unlink(fresh.unixPath.c_str());
        errno = saved;
        return false;
    }
    setNonBlocking(fresh.fd);
    // Who connected before the path went is still served.
    acceptAll(l);
    close(l.fd);
    l.fd = fresh.fd;
    // Without the new identity closeListeners would take the fresh file for another daemon's and
    // leave it in place.
    l.dev = fresh.dev;
    l.ino = fresh.ino;
    return true;
}

// Takes over a connected descriptor: it is closed here if it has no peer, and otherwise by
// reapConns. The connection is outside the connection caps, and onAccept is not called for it.
QZdConn* qzdAdopt(int fd, const QZdListener& how) {
    sockaddr_storage a{};
    socklen_t alen = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &alen) < 0) {
        close(fd);
        return nullptr;
    }
    setNonBlocking(fd);
    return addConn(fd, std::make_shared<const QZdListener>(how), identify(fd, a, false), false);
}

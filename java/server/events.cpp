// Event subscriptions (request 4242) and the map's events forwarded to the
// subscribers as text lines on connections the server opens back to them.
//
// The back-connection goes only to the address the request came from, and is
// made from the loop without waiting: each try has a deadline, at most five
// tries 2 s apart, and a client whose connection cannot be made stays
// unsubscribed. Lines leave through the skeleton's output queue, so a client
// that does not read its back-connection is dropped alone.
//
// Anyone on the client's station may connect to its listening port before
// the server does, so each subscription is answered with a secret of its
// own, which the server sends first on the back-connection: the client takes
// the connection that shows it and drops the others.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "records.h"
#include "server.h"

namespace jqzw {

namespace {

constexpr int kConnectTries = 5;
constexpr int kRetryMs = 2000;
constexpr int kConnectDeadlineMs = 2000;
// Bytes of a subscription's secret (sent as twice as many hex digits).
constexpr size_t kSecretBytes = 16;

int registered[kEventKinds] = {};
bool ending = false;

// One back-connection being made.
struct Pending {
    uint64_t client = 0;
    sockaddr_storage to{};
    socklen_t toLen = 0;
    int flags[kEventKinds] = {};
    int tries = 0;
    int fd = -1;
    QZdTimerId deadline = 0;
    uint64_t generation = 0;
    std::string secret;   // the first line on the back-connection
};
std::map<uint64_t, Pending> pendingByClient;
uint64_t nextGeneration = 1;

QZwCallbackProc procOf(int kind);

// A fresh secret from the kernel's generator, in hex; empty when it gives none.
std::string newSecret() {
    unsigned char raw[kSecretBytes];
    size_t got = 0;
    while (got < sizeof raw) {
        const ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::string();
        got += size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : raw) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

void registerKinds(const int* flags) {
    for (int k = 1; k < kEventKinds; ++k)
        if (flags[k] != 0 && !registered[k]) {
            if (procOf(k) && QZwAddCallback(k, nullptr, procOf(k), nullptr) == 0)
                registered[k] = 1;
            else
                qzdLog("cannot register for event kind %d: %s", k, QZwErrorMsg(QZwError()));
        }
}

QZdListener backConnection() {
    QZdListener l;
    // Nothing is read from a client's listening port: whatever comes is
    // taken as one message and dropped.
    l.onMessage = [](QZdConn*, const char*, size_t) {};
    l.onClose = [](QZdConn* c) {
        const uint64_t id = qzdConnId(c);
        for (auto& kv : clients())
            if (kv.second.callbackConn == id) {
                kv.second.callbackConn = 0;
                std::memset(kv.second.eventFlags, 0, sizeof kv.second.eventFlags);
            }
    };
    l.idleDeadlineMs = 0;
    l.strangerDeadlineMs = 0;
    return l;
}

void tryConnect(uint64_t clientId);

// The next try of this subscription (not of one that replaced it), 2 s on.
void retryLater(uint64_t clientId, uint64_t gen) {
    qzdAfter(kRetryMs, [clientId, gen] {
        auto again = pendingByClient.find(clientId);
        if (again != pendingByClient.end() && again->second.generation == gen) tryConnect(clientId);
    });
}

void giveUp(Pending& p, const char* why) {
    qzdLog("no back-connection to client %llu after %d tries (%s): it stays unsubscribed",
           static_cast<unsigned long long>(p.client), p.tries, why);
    pendingByClient.erase(p.client);
}

void finishTry(uint64_t clientId, uint64_t generation, bool timedOut) {
    auto it = pendingByClient.find(clientId);
    if (it == pendingByClient.end() || it->second.generation != generation) return;
    Pending& p = it->second;
    const int fd = p.fd;
    qzdUnwatch(fd);
    if (!timedOut) qzdCancelTimer(p.deadline);
    p.fd = -1;
    int err = timedOut ? ETIMEDOUT : 0;
    socklen_t len = sizeof err;
    if (!timedOut && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (logLevel > 0) qzdLogEach("connect got %d", err);
    Client* c = clientOf(clientId);
    if (!c) {
        close(fd);
        pendingByClient.erase(it);
        return;
    }
    if (err == 0) {
        QZdConn* conn = qzdAdopt(fd, backConnection());
        if (!conn) return giveUp(p, "cannot serve the connection");
        const std::string first = p.secret + "\n";
        if (!qzdSend(conn, first.data(), first.size())) return giveUp(p, "cannot send on the connection");
        c->callbackConn = qzdConnId(conn);
        std::memcpy(c->eventFlags, p.flags, sizeof c->eventFlags);
        registerKinds(c->eventFlags);
        // From here on the map's events reach the client (its admission is
        // answered apart, and may come first).
        qzdLog("client %llu is given its events", static_cast<unsigned long long>(clientId));
        pendingByClient.erase(it);
        return;
    }
    close(fd);
    if (p.tries >= kConnectTries) return giveUp(p, std::strerror(err));
    retryLater(clientId, p.generation);
}

void tryConnect(uint64_t clientId) {
    auto it = pendingByClient.find(clientId);
    if (it == pendingByClient.end()) return;
    Pending& p = it->second;
    p.tries++;
    const int fd = socket(p.to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return giveUp(p, std::strerror(errno));
    p.fd = fd;
    const uint64_t gen = p.generation;
    if (connect(fd, reinterpret_cast<sockaddr*>(&p.to), p.toLen) == 0 || errno == EINPROGRESS) {
        qzdWatch(fd, POLLOUT, [clientId, gen](int, short) { finishTry(clientId, gen, false); });
        p.deadline = qzdAfter(kConnectDeadlineMs, [clientId, gen] { finishTry(clientId, gen, true); });
        return;
    }
    const int err = errno;
    close(fd);
    p.fd = -1;
    if (logLevel > 0) qzdLogEach("connect got %d", err);
    if (p.tries >= kConnectTries) return giveUp(p, std::strerror(err));
    retryLater(clientId, gen);
}

void cancelPending(uint64_t clientId) {
    auto it = pendingByClient.find(clientId);
    if (it == pendingByClient.end()) return;
    if (it->second.fd >= 0) {
        qzdUnwatch(it->second.fd);
        qzdCancelTimer(it->second.deadline);
        close(it->second.fd);
    }
    pendingByClient.erase(it);
}

// Answered with the subscription's secret, or an empty text when it is refused.
void subscribe(Request& r) {
    Scan s(r.args);
    const int port = s.dec();
    s.blank();
    const std::string flagText = s.line();
    Pending p;
    Tokens t(flagText);
    for (int k = 0; k < kEventKinds; ++k) p.flags[k] = t.readInt(' ');
    QZdConn* conn = qzdFindConn(r.client.conn);
    if (!conn || port <= 0 || port > 65535) {
        qzdLog("subscription of client %s refused: port %d", r.client.peerHost.c_str(), port);
        return r.sendText(std::string());
    }
    // A second subscription replaces the first: its connection goes now.
    cancelPending(r.client.conn);
    if (QZdConn* old = qzdFindConn(r.client.callbackConn)) qzdClose(old);
    r.client.callbackConn = 0;
    std::memset(r.client.eventFlags, 0, sizeof r.client.eventFlags);

    const QZdPeer& peer = qzdPeer(conn);
    std::memcpy(&p.to, &peer.address, sizeof p.to);
    if (p.to.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&p.to)->sin_port = htons(uint16_t(port));
        p.toLen = sizeof(sockaddr_in);
    } else if (p.to.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&p.to)->sin6_port = htons(uint16_t(port));
        p.toLen = sizeof(sockaddr_in6);
    } else {
        return r.sendText(std::string());
    }
    p.secret = newSecret();
    if (p.secret.empty()) {
        qzdLog("subscription of client %s refused: no secret from the kernel: %s", r.client.peerHost.c_str(),
               std::strerror(errno));
        return r.sendText(std::string());
    }
    r.sendText(p.secret);
    p.client = r.client.conn;
    p.generation = nextGeneration++;
    qzdLog("found client cb server, about to connect on port %d", port);
    pendingByClient[r.client.conn] = p;
    tryConnect(r.client.conn);
}

// ---- lines --------------------------------------------------------------------------

// How each kind's records are written: pairs of the separator before the
// record and its type (M map, S submap, Y symbol, O object, B bindings, L
// symbol list, J object list, U submap list, I object-id list, V
// verification list).
const char* layoutOf(int kind) {
    switch (kind) {
    case 2: return ",M";
    case 3: case 5: case 6: return "`M`B";
    case 7: case 8: return "`M`O`B";
    case 9: return "`M`S`B`B";
    case 10: return "`M`Y`B`B";
    case 11: return "`M`S`O`O`B`B";
    case 12: return "`M`Y`O`O`B`B";
    case 13: return "|M|V";
    case 14: case 17: case 23: case 24: case 25: return ",M,L";
    case 15: case 18: case 21: case 22: case 26: case 27: case 28: case 33: case 34: return ",M,J";
    case 16: case 19: return ",M,U";
    case 20: return ",M,Y";
    case 29: return ",M,S`Y";
    case 30: case 31: case 38: case 40: return ",M,S";
    case 32: return ",M,S`Y`Y`Y";
    case 35: return ",M,O";
    case 36: return "|M|M|I";
    case 37: return "|M|I";
    default: return nullptr;
    }
}

std::string recordText(char type, void* p) {
    switch (type) {
    case 'M': return p ? mapInfoText(*static_cast<QZwMapInfo*>(p)) : std::string();
    case 'S': return p ? submapInfoText(*static_cast<QZwSubmapInfo*>(p)) : std::string();
    case 'Y': return p ? symbolInfoText(*static_cast<QZwSymbolInfo*>(p)) : std::string();
    case 'O': return p ? objectInfoText(*static_cast<QZwObjectInfo*>(p)) : std::string();
    case 'B': return fieldBindListText(static_cast<QZwFieldBindList*>(p));
    case 'L': return symbolListText(static_cast<QZwSymbolList*>(p));
    case 'J': return objectListText(static_cast<QZwObjectList*>(p));
    case 'U': return submapListText(static_cast<QZwSubmapList*>(p));
    case 'I': return objectIdListText(static_cast<QZwObjectIdList*>(p));
    case 'V': return symbolVerifyListText(static_cast<QZwSymbolVerifyList*>(p));
    default: return std::string();
    }
}

void sendLine(int kind, const std::string& line) {
    std::vector<uint64_t> dropped;
    for (auto& kv : clients()) {
        Client& c = kv.second;
        if (c.eventFlags[kind] != 1 || !c.callbackConn) continue;
        QZdConn* back = qzdFindConn(c.callbackConn);
        if (!back || !qzdSend(back, line.data(), line.size())) {
            qzdLog("error sending callback to client %s: dropped", c.peerHost.c_str());
            dropped.push_back(kv.first);
        }
    }
    for (uint64_t id : dropped) removeClient(id);
}

void endOfSession(int normal) {
    sendLine(1, "1," + std::to_string(normal) + "\n");
    ending = true;
    // The clients get three seconds to take the line and go.
    qzdAfter(3000, [normal] {
        QZwDone();
        _exit(normal ? 0 : 1);
    });
}

void forward(int kind, std::vector<void*> records) {
    const char* layout = layoutOf(kind);
    if (!layout || records.size() * 2 != std::strlen(layout)) return;
    // The submap of a user's new submap comes after its symbol.
    if (kind == 29) std::swap(records[1], records[2]);
    std::string line = std::to_string(kind) + "," + std::to_string(kind);
    size_t i = 0;
    for (const char* l = layout; *l; l += 2) line += std::string(1, l[0]) + recordText(l[1], records[i++]);
    sendLine(kind, line + "\n");
}

// The library calls each procedure through its kind's own type.
void onEnd(void*, int, int normal) { endOfSession(normal); }
void onMapClose(void*, int, void* map, long closeTime) {
    sendLine(4, "4,4," + std::to_string(closeTime) + "," + recordText('M', map) + "\n");
    // Acknowledged whoever is subscribed now: the map waits for every
    // application that registered for the close.
    QZwMapInfo* m = static_cast<QZwMapInfo*>(map);
    const int rc = QZwAckMapClose(m, 0);
    qzdLog("acknowledged the close of map '%s': %d", m && m->map_name ? m->map_name : "", rc);
}
void onNormalize(void*, int, void* map, void* symbol, int n) {
    sendLine(39, "39,39," + std::to_string(n) + "," + recordText('M', map) + "," + recordText('Y', symbol) + "\n");
}
void on1(void*, int k, void* a) { forward(k, {a}); }
void on2(void*, int k, void* a, void* b) { forward(k, {a, b}); }
void on3(void*, int k, void* a, void* b, void* c) { forward(k, {a, b, c}); }
void on4(void*, int k, void* a, void* b, void* c, void* d) { forward(k, {a, b, c, d}); }
void on5(void*, int k, void* a, void* b, void* c, void* d, void* e) { forward(k, {a, b, c, d, e}); }
void on6(void*, int k, void* a, void* b, void* c, void* d, void* e, void* f) { forward(k, {a, b, c, d, e, f}); }

QZwCallbackProc procOf(int kind) {
    if (kind == 1) return reinterpret_cast<QZwCallbackProc>(&onEnd);
    if (kind == 4) return reinterpret_cast<QZwCallbackProc>(&onMapClose);
    if (kind == 39) return reinterpret_cast<QZwCallbackProc>(&onNormalize);
    const char* layout = layoutOf(kind);
    switch (layout ? std::strlen(layout) / 2 : 0) {
    case 1: return reinterpret_cast<QZwCallbackProc>(&on1);
    case 2: return reinterpret_cast<QZwCallbackProc>(&on2);
    case 3: return reinterpret_cast<QZwCallbackProc>(&on3);
    case 4: return reinterpret_cast<QZwCallbackProc>(&on4);
    case 5: return reinterpret_cast<QZwCallbackProc>(&on5);
    case 6: return reinterpret_cast<QZwCallbackProc>(&on6);
    default: return nullptr;
    }
}

}  // namespace

bool sessionEnding() { return ending; }

void forgetSubscription(uint64_t clientId) { cancelPending(clientId); }

bool subscribing(uint64_t clientId) { return pendingByClient.count(clientId) != 0; }

void removeAllCallbacks() {
    for (int k = 1; k < kEventKinds; ++k)
        if (registered[k]) {
            QZwRemoveCallback(k, procOf(k));
            registered[k] = 0;
        }
}

void addEventHandlers(std::map<int, HandlerEntry>& h) { h[4242] = {subscribe}; }

}  // namespace jqzw

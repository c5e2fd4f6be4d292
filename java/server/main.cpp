// JQZwServer: a map application that serves the map API to Java programs
// over TCP. Started by the map program from its registration file, it joins
// the map session, listens on the service "zrlibqzw" (7000 when the services
// database does not name it) and turns each client's text requests into
// map-library calls. A port in use is no reason to take another: clients
// know the service's port alone and whoever holds it would get them, so the
// server ends saying so, and the map starts it again later.
//
// Who may connect is what the kernel says: a loopback peer must run as this
// server's user or as root (the owner of its socket, from the socket table);
// another station must be listed in the root-owned
// /usr/QZ/conf/JQZwServer.clients, and one listed read-only is refused every
// request that creates, sets, unsets or deletes. The application name a client
// then sends must name a registration file.
//
// Root is one peer whose connections the skeleton caps only in total, so one
// root program could take them all: here root holds at most a local user's
// share, and a further connection of root's takes the place of root's
// longest-idle one that has no subscription.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "passed_sockets.h"
#include "qzpeers.h"
#include "server.h"
#include "wire.h"

namespace jqzw {

int logLevel = 0;
bool sessionEnding();
void forgetSubscription(uint64_t clientId);
bool subscribing(uint64_t clientId);

namespace {

const char* const kStationFile = "/usr/QZ/conf/JQZwServer.clients";
const char* const kRegistrationDir = "/usr/QZ/registration/C/";

// A name or request begun must be whole within this long.
constexpr int kWholeWithinMs = 10000;
// Root's connections at once: another local user's share.
constexpr int kRootShare = 32;

std::map<int, HandlerEntry> handlers;
QZstationList stations;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Root's connection to give up for a further one: a stranger's before an
// admitted client's, the longest idle first; never one that is subscribed
// or subscribing. 0 when there is none.
uint64_t rootsToGiveUp(uint64_t except) {
    const Client* best = nullptr;
    for (const auto& kv : clients()) {
        const Client& c = kv.second;
        if (!c.root || c.conn == except || c.callbackConn != 0 || subscribing(c.conn)) continue;
        if (!best || (best->admitted && !c.admitted) ||
            (best->admitted == c.admitted && c.lastInputMs < best->lastInputMs))
            best = &c;
    }
    return best ? best->conn : 0;
}

void usage() {
    std::fputs("Usage:\n", stderr);
    std::fputs(" \n", stderr);
    std::fputs("JQZwServer [-help] [-port n]\n", stderr);
    std::fputs("  -help  display this text.\n", stderr);
    std::fputs("  -port  run server on TCP/IP port n.\n", stderr);
    std::fputs(" \n", stderr);
}

bool admitPeer(QZdConn* c) {
    const QZdPeer& p = qzdPeer(c);
    Client cl;
    cl.conn = qzdConnId(c);
    cl.peerHost = p.describe();
    cl.lastInputMs = nowMs();
    if (p.loopback) {
        // The peer's user is the kernel's word, never the client's.
        if (!p.userKnown || (p.uid != geteuid() && p.uid != 0)) {
            qzdLog("refused %s: not this server's user nor root", cl.peerHost.c_str());
            return false;
        }
        cl.root = p.uid == 0;
        if (cl.root) {
            int held = 0;
            for (const auto& kv : clients()) held += kv.second.root;
            if (held >= kRootShare) {
                const uint64_t old = rootsToGiveUp(cl.conn);
                if (!old) {
                    qzdLog("refused %s: root holds %d connections, each subscribed", cl.peerHost.c_str(), held);
                    return false;
                }
                qzdLog("closing root's connection %s, idle longest, for a further one of root's",
                       clientOf(old)->peerHost.c_str());
                removeClient(old);
            }
        }
    } else {
        const QZstationList::Station* s = stations.find(reinterpret_cast<const sockaddr*>(&p.address));
        if (!s) {
            qzdLog("refused %s: not a station of %s", cl.peerHost.c_str(), kStationFile);
            return false;
        }
        cl.readWrite = s->readWrite;
        // Who came from the network stands in the log as those refused do.
        qzdLog("admitted %s, a %s station of %s", cl.peerHost.c_str(), cl.readWrite ? "read-write" : "read-only",
               kStationFile);
    }
    clients()[cl.conn] = cl;
    return true;
}

void admitApp(QZdConn* c, Client& cl, const std::string& name) {
    bool ok = false;
    if (plainAppName(name)) {
        struct stat st;
        ok = stat((kRegistrationDir + name + ".reg").c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (!ok) {
        qzdLog("Unable to locate the registration file for the \"%s\" application.", name.c_str());
        const std::string r = intReply(-1);
        qzdSend(c, r.data(), r.size());
        qzdCloseAfterOutput(c);
        return;
    }
    cl.admitted = true;
    // An admitted client may stay quiet for as long as it likes.
    qzdSetIdleDeadline(c, 0);
    const std::string r = intReply(0);
    qzdSend(c, r.data(), r.size());
}

// Events that came while a call waited for its answer are queued by the
// library, not left on the session's descriptor: they go out now.
void drainEvents() {
    while (QZwFileDescriptor() >= 0 && QZwPending())
        if (QZwProcessEvent() < 0) break;
}

void serveRequest(QZdConn* c, Client& cl, const std::string& text) {
    const RequestText rt = splitRequest(text);
    Request r{cl, rt.code, rt.args, std::string()};
    auto h = handlers.find(rt.code);
    if (h == handlers.end()) {
        qzdLog("Got unknown opcode %d", rt.code);
    } else if (h->second.changes && !cl.readWrite) {
        qzdLog("refused request %d of read-only station %s", rt.code, cl.peerHost.c_str());
        r.sendInt(-1);
    } else {
        // Asked for by the operator's log level: every one, however many.
        if (logLevel > 3) qzdLogEach("placeholderRequestCB read %s", text.c_str());
        h->second.run(r);
    }
    cl.lastError = QZwError();
    if (!r.out.empty()) qzdSend(c, r.out.data(), r.out.size());
}

// A name or request begun and not whole in time closes its connection;
// each unit gets its own deadline, from the first of its bytes seen. One
// timer a client at most, however many units it sends.
void checkDeadline(uint64_t id);
void armDeadline(Client& cl) {
    if (!cl.input.partial()) return;
    if (cl.deadlineFor != cl.unitsTaken) {
        cl.deadlineFor = cl.unitsTaken;
        cl.partialSinceMs = nowMs();
    }
    if (cl.deadlineArmed) return;
    cl.deadlineArmed = true;
    const uint64_t id = cl.conn;
    qzdAfter(int(cl.partialSinceMs + kWholeWithinMs - nowMs()) + 1, [id] { checkDeadline(id); });
}

void checkDeadline(uint64_t id) {
    Client* cl = clientOf(id);
    if (!cl) return;
    cl->deadlineArmed = false;
    if (!cl->input.partial() || cl->deadlineFor != cl->unitsTaken) return;
    if (nowMs() - cl->partialSinceMs < kWholeWithinMs) return armDeadline(*cl);
    qzdLog("closing %s: what it began to send was not whole within %d ms", cl->peerHost.c_str(), kWholeWithinMs);
    removeClient(id);
}

// The skeleton hands over what came; the client's framer tells its name and
// requests, which only the connection's history can.
void onInput(QZdConn* c, const char* bytes, size_t len) {
    const uint64_t id = qzdConnId(c);
    Client* cl = clientOf(id);
    if (!cl) return qzdClose(c);
    cl->lastInputMs = nowMs();
    cl->input.add(bytes, len);
    for (;;) {
        // A handler may have dropped this client (or its connection).
        cl = clientOf(id);
        if (!cl || !qzdFindConn(id)) return;
        InputFramer::Unit u = cl->input.next();
        if (u.kind == InputFramer::Kind::None) break;
        if (u.kind == InputFramer::Kind::Refused) {
            // Answered as a refused name is, so the client learns why it is closed.
            qzdLog("closing %s: a length word no request has", cl->peerHost.c_str());
            const std::string r = intReply(-1);
            qzdSend(c, r.data(), r.size());
            return qzdCloseAfterOutput(c);
        }
        cl->unitsTaken++;
        if (u.kind == InputFramer::Kind::Name) {
            admitApp(c, *cl, u.text);
            if (!cl->admitted) return;
        } else {
            serveRequest(c, *cl, u.text);
            drainEvents();
        }
    }
    armDeadline(*cl);
}

// The map session is a watch of the loop: each time it is readable one
// event is handled, then those already queued.
void onSession(int fd, short) {
    int rc = QZwProcessEvent();
    while (rc >= 0 && QZwPending()) rc = QZwProcessEvent();
    if (rc < 0) {
        qzdUnwatch(fd);
        // An end of session told to subscribers ends the process itself.
        if (!sessionEnding()) qzdStop(0);
    }
}

// The descriptors the map daemon handed on from the process manager,
// kept until the port is known.
std::vector<int> passed;

// The passed socket that listens on TCP at the port, or -1; every other
// passed descriptor is closed.
int heldListener(int port) {
    PassedSocketWanted want;
    want.type = SOCK_STREAM;
    want.port = uint16_t(port);
    return keepPassedSocket(passed, want);
}

int listenPort(int port) {
    QZdListener l;
    // Whatever came is handed over at once: each client's own framer takes it.
    l.framing = [](const char*, size_t have) { return long(have); };
    l.onAccept = admitPeer;
    l.onMessage = onInput;
    l.onClose = [](QZdConn* c) {
        const uint64_t id = qzdConnId(c);
        if (clientOf(id)) removeClient(id);
    };
    // Nobody but this station has a reason to come while no station is listed.
    l.bindAddress = stations.empty() ? "127.0.0.1" : "";
    l.tcpPort = port;
    // The port the process manager holds across this server's restarts (for
    // the map daemon that starts it): no other user could take it meanwhile.
    l.adoptFd = heldListener(port);
    if (l.adoptFd >= 0) {
        sockaddr_in sa{};
        socklen_t alen = sizeof sa;
        getsockname(l.adoptFd, reinterpret_cast<sockaddr*>(&sa), &alen);
        char address[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &sa.sin_addr, address, sizeof address);
        qzdLog("listening on %s port %d, which the map program holds for the server across its restarts", address,
               port);
        if (!stations.empty() && sa.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
            qzdLog("the held port is on loopback alone: the stations of %s cannot reach it until the map program "
                   "is started again (the map daemon: once the start-up file's line of zorvaned names tcp/%d in F6)",
                   kStationFile, port);
    }
    // A listener the map program handed over is used as it is. A port the
    // server binds itself (run by hand, or no listener came) that another
    // program has moves it to the next one up, which it names.
    for (;;) {
        l.tcpPort = port;
        if (qzdListen(l) >= 0) break;
        if (errno != EADDRINUSE || l.adoptFd >= 0) {
            qzdLog("bind() operation failed, error code: %d.", errno);
            return -1;
        }
        if (port >= 65535) {
            qzdLog("bind() operation failed because there are no free ports.");
            return -1;
        }
        qzdLog("Error binding to port %d (port already in use), trying port %d", port, port + 1);
        ++port;
    }
    qzdLog("Server successfully bound to port %d.", port);
    return port;
}

}  // namespace

void Request::sendInt(long v) { out += intReply(v); }
void Request::sendText(const std::string& s) { out += textReply(s); }

std::map<uint64_t, Client>& clients() {
    static std::map<uint64_t, Client> all;
    return all;
}

Client* clientOf(uint64_t conn) {
    auto it = clients().find(conn);
    return it == clients().end() ? nullptr : &it->second;
}

void removeClient(uint64_t conn) {
    auto it = clients().find(conn);
    if (it == clients().end()) return;
    const uint64_t back = it->second.callbackConn;
    clients().erase(it);
    forgetSubscription(conn);
    if (QZdConn* b = qzdFindConn(back)) qzdClose(b);
    if (QZdConn* c = qzdFindConn(conn)) qzdClose(c);
}

}  // namespace jqzw

int main(int argc, char** argv) {
    using namespace jqzw;
    passed = takePassedSockets();
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-help") == 0) {
            usage();
            return 1;
        }
        if (std::strcmp(argv[i], "-port") == 0) {
            port = i + 1 < argc ? tokenNumber(argv[i + 1]) : 0;
            if (port <= 0 || port > 65535) {
                usage();
                return 1;
            }
            ++i;
        } else if (std::strncmp(argv[i], "-logLevel=", 10) == 0) {
            std::sscanf(argv[i], "-logLevel=%d", &logLevel);
        } else {
            std::fprintf(stderr, "JQZwServer: unknown argument \"%s\"\n", argv[i]);
            usage();
            return 1;
        }
    }

    QZdDescription d;
    d.name = "JQZwServer";
    d.logFile = "JQZwServer.log";
    // The map program starts it and starts it again: no manager owns it.
    d.reportsToManager = false;
    d.caps.idleDeadlineMs = 60000;
    if (qzdInit(d) < 0) return 1;
    qzdLog("Hello from the JQZwServer application (logLevel %d).", logLevel);

    std::string why;
    std::vector<std::string> notes;
    if (!stations.load(kStationFile, true, &why, &notes)) qzdLog("%s: %s", kStationFile, why.c_str());
    for (const std::string& n : notes) qzdLog("%s: %s", kStationFile, n.c_str());

    addDatabaseHandlers(handlers);
    addMapHandlers(handlers);
    addStatusHandlers(handlers);
    addEventHandlers(handlers);

    if (QZwInit() != 0) {
        qzdLog("qzwinit() failed: %s", QZwErrorMsg(QZwError()));
        return 1;
    }
    if (port == 0) {
        const servent* se = getservbyname("zrlibqzw", "tcp");
        port = se ? ntohs(uint16_t(se->s_port)) : 7000;
    }
    if (listenPort(port) < 0) return qzdFail("cannot listen for Java clients");
    qzdWatch(QZwFileDescriptor(), POLLIN, onSession);
    // Events the library queued while joining are handed out at once.
    qzdAfter(0, drainEvents);
    const int rc = qzdRun();
    removeAllCallbacks();
    return rc;
}

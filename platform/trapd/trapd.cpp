// trapd: the station's trap daemon. It receives SNMPv1 traps on UDP and
// events from the event channel, classifies each by the trap configuration,
// writes it to the trap log and passes it to every connected reader as a
// record of the trap stream (qzsnmp_trapstream.h).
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qzpeers.h"
#include "qzs.h"
#include "qzsnmp_addr.h"
#include "qzsnmp_trapstream.h"
#include "qzwevent.h"
#include "qzwtrapconf.h"
#include "relay.h"
#include "traplog.h"

namespace {

// A reader that lets this much pile up unsent is too slow to keep: it is
// disconnected (it sees the stream end) rather than sent a broken record.
constexpr size_t kMaxQueuedBytes = 4u << 20;
constexpr size_t kMaxClients = 512;

struct Options {
    int udpPort = 162;
    std::string bindAddress = "0.0.0.0";
    int tcpPort = -1;  // -1: the "zrtrapd-client" service when defined
    std::string conf = QZ_TRAPD_CONF;
    std::string log = "/usr/QZ/log/trapd.log";
    bool debug = false;
};

struct Client {
    int fd = -1;
    bool receives = true;  // a plain trap reader until a HELLO says otherwise
    bool trusted = false;  // a local peer of root or group qz: its events are the station's
    sockaddr_in from{};    // where an untrusted peer's traps come from
    uint32_t source = 0;
    int32_t pid = 0;
    QZtrapStreamReader in;
    std::deque<std::string> out;
    size_t outOffset = 0;
    size_t queued = 0;
    bool dead = false;
};

Options gOpt;
bool gDebug = false;
int gSignalPipe[2] = {-1, -1};
FILE* gLog = nullptr;
uint16_t gRelayPort = 0;
const char* const kClientsFile = "/usr/QZ/conf/trapd.clients";
QZstationList gStations;
std::vector<std::unique_ptr<Client>> gClients;

void diag(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "trapd: ");
    vfprintf(stderr, fmt, ap);
    fprintf(stderr, "\n");
    va_end(ap);
}

#define DEBUG(...) \
    do {                     \
        if (gDebug) diag(__VA_ARGS__); \
    } while (0)

void onSignal(int sig) {
    int saved = errno;
    unsigned char b = static_cast<unsigned char>(sig);
    ssize_t r = write(gSignalPipe[1], &b, 1);
    (void)r;
    errno = saved;
}

void usage(const char* prog) {
    fprintf(stderr,
            "usage: %s [-p udp-port] [-b address] [-t tcp-port] [-c trapd.conf] [-l trap-log] [-d]\n"
            "  -p  UDP port for traps (default 162; 0: none)\n"
            "  -b  address to receive traps on (default every address)\n"
            "  -t  TCP port for client stations (default the service \"%s\"; 0: none)\n"
            "  -c  trap configuration (default %s)\n"
            "  -l  trap log (default /usr/QZ/log/trapd.log)\n"
            "  -d  report every trap on standard error\n",
            prog, QZ_TRAPD_CLIENT_SERVICE, QZ_TRAPD_CONF);
}

bool parsePort(const char* s, int* out) {
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 65535) return false;
    *out = int(v);
    return true;
}

// ---- listening sockets ---------------------------------------------------------

int openUdp(std::string* why) {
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
    return fd;
}

int openUnix(std::string* why) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strcpy(sa.sun_path, QZ_TRAPD_SOCKET);
    // A socket file left by a trapd that died is taken over; a live one is not.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        if (connect(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
            close(probe);
            *why = std::string(QZ_TRAPD_SOCKET) + ": another trapd is running";
            return -1;
        }
        close(probe);
    }
    unlink(QZ_TRAPD_SOCKET);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 ||
        chmod(QZ_TRAPD_SOCKET, 0666) < 0 || listen(fd, 64) < 0) {
        *why = std::string(QZ_TRAPD_SOCKET) + ": " + strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

int openTcp(std::string* why) {
    int port = gOpt.tcpPort;
    if (port < 0) {
        servent* se = getservbyname(QZ_TRAPD_CLIENT_SERVICE, "tcp");
        if (!se) return -1;  // no service, no client stations
        port = ntohs(uint16_t(se->s_port));
    }
    if (port == 0) return -1;
    // Without listed stations nobody but this host has a reason to connect.
    const char* address = gStations.empty() ? "127.0.0.1" : gOpt.bindAddress.c_str();
    return QZpeerListen(address, htons(uint16_t(port)), why);
}

void loadStations() {
    std::string why;
    std::vector<std::string> notes;
    if (!gStations.load(kClientsFile, false, &why, &notes)) diag("%s", why.c_str());
    for (const std::string& n : notes) diag("%s", n.c_str());
}

// ---- stream clients -------------------------------------------------------------

void flush(Client& c) {
    while (!c.dead && !c.out.empty()) {
        const std::string& r = c.out.front();
        ssize_t n = send(c.fd, r.data() + c.outOffset, r.size() - c.outOffset,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) c.dead = true;
            return;
        }
        c.outOffset += size_t(n);
        if (c.outOffset == r.size()) {
            c.queued -= r.size();
            c.out.pop_front();
            c.outOffset = 0;
        }
    }
}

void enqueue(Client& c, const trap_headerEMS& h, const std::string& msg) {
    if (c.dead) return;
    if (c.queued + sizeof h + msg.size() > kMaxQueuedBytes) {
        diag("a reader fell %zu bytes behind; disconnecting it", c.queued);
        c.dead = true;
        return;
    }
    std::string rec(reinterpret_cast<const char*>(&h), sizeof h);
    rec += msg;
    c.queued += rec.size();
    c.out.push_back(std::move(rec));
    flush(c);
}

void acceptClient(int listener, bool unixDomain) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t plen = sizeof peer;
        int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &plen, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        const sockaddr* sa = reinterpret_cast<sockaddr*>(&peer);
        if (!unixDomain && !gStations.admits(sa)) {
            diag("refused a reader at %s: not a listed station", QZpeerAddressText(sa).c_str());
            close(fd);
            continue;
        }
        if (gClients.size() >= kMaxClients) {
            diag("too many readers; refusing one");
            close(fd);
            continue;
        }
        auto c = std::make_unique<Client>();
        c->fd = fd;
        c->from.sin_family = AF_INET;
        c->from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (unixDomain) {
            ucred cred{};
            socklen_t len = sizeof cred;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) c->pid = cred.pid;
            c->trusted = QZunixPeerIsTrusted(fd);
        } else if (peer.ss_family == AF_INET) {
            c->from = *reinterpret_cast<sockaddr_in*>(&peer);
        }
        DEBUG("reader %d connected", fd);
        gClients.push_back(std::move(c));
    }
}

// ---- traps -------------------------------------------------------------------------

// Classifies a trap, writes its log line and passes it on. msg is the
// complete message; src and pid describe the sender of an event. Only a
// trusted local channel's trap is taken for a station event (stationEvent).
void dispatch(const std::string& msg, uint32_t src, int32_t pid, bool stationEvent) {
    static snmp_trap_infoEMS trap;
    static SnmpVarBindEMS vars[256];
    std::memset(&trap, 0, sizeof trap);
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = 256;
    if (QZeDecodeTrap(reinterpret_cast<const uint8_t*>(msg.data()), int(msg.size()), &trap,
                      vars) < 0) {
        diag("dropped a record that is no trap message");
        return;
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
    if (host.empty() || host.find_first_of(" \t") != std::string::npos)
        host = QZsnmpHostName(trap.agent);
    // The event's own letter only for a station event; a trap merely of the
    // station's enterprise takes its format's, as any trap does.
    char source = ownEvent || !isTrapWyck(trap.generic, trap.specific, trap.enterprise)
                      ? QZtrapSourceLetter(&trap, vars, format)
                      : (format && format->source ? format->source : '-');
    time_t now = time(nullptr);
    if (gLog) {
        std::string line = trapLogLine(now, category >= 0 ? category : QZTC_LOGONLY, host,
                                       std::string(1, source), description);
        fputs(line.c_str(), gLog);
        fflush(gLog);
    }
    DEBUG("trap from %s: enterprise %s generic %d specific %d category %d", host.c_str(),
          oid_to_string(trap.enterprise, trap.elen), trap.generic, trap.specific, category);

    trap_headerEMS h{};
    h.len = int32_t(msg.size());
    h.src = src;
    h.pid = pid;
    h.time = int32_t(now);
    h.status = QZ_TRAPSTREAM_TRAP;
    h.target = category >= 0 ? uint32_t(category) : QZ_TRAPSTREAM_NO_CATEGORY;
    for (auto& c : gClients)
        if (c->receives) enqueue(*c, h, msg);

    if (ownEvent && trap.specific == QZTC_EVENT_CONF_CHANGED) {
        char* err = nullptr;
        if (read_trapspec_file(&err) < 0) diag("keeping the trap formats: %s", err);
        else DEBUG("trap formats reread");
    }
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
        if (n == 0) continue;  // an empty datagram is read and dropped
        PreparedTrap t;
        if (!prepareTrap(buf, int(n), from, gRelayPort, &t)) {
            DEBUG("dropped a datagram from %s that is no SNMPv1 trap", inet_ntoa(from.sin_addr));
            continue;
        }
        if (t.rewritten) DEBUG("relay bindings handled in a trap from %s", inet_ntoa(from.sin_addr));
        dispatch(t.message, 0, 0, false);
    }
}

void handleRecord(Client& c) {
    const trap_headerEMS& h = c.in.header();
    if (h.status == QZ_TRAPSTREAM_HELLO) {
        c.receives = (h.target & QZ_TRAPSTREAM_RECEIVES) != 0;
        // Only a trusted channel names its source; a process id is only ever
        // the kernel's.
        if (c.trusted) c.source = h.src;
        trap_headerEMS ack{};
        ack.status = QZ_TRAPSTREAM_ACK;
        ack.time = int32_t(time(nullptr));
        enqueue(c, ack, std::string());
        DEBUG("channel %d: source %u, %s", c.fd, c.source, c.receives ? "receiving" : "sending only");
        return;
    }
    if (h.status != QZ_TRAPSTREAM_TRAP) return;
    if (c.trusted) {
        std::string msg(reinterpret_cast<const char*>(c.in.message()), size_t(h.len));
        dispatch(msg, c.source ? c.source : h.src, c.pid, true);
        return;
    }
    // Anyone else's record is a trap as if it had come by UDP from the
    // peer's address, relay bindings not believed.
    PreparedTrap t;
    if (!prepareTrap(c.in.message(), h.len, c.from, 0, &t)) {
        DEBUG("channel %d sent a record that is no SNMPv1 trap", c.fd);
        return;
    }
    dispatch(t.message, 0, 0, false);
}

void readClient(Client& c) {
    uint8_t buf[16384];
    for (;;) {
        size_t want = c.in.wanted();
        if (want > sizeof buf) want = sizeof buf;
        ssize_t n = read(c.fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) c.dead = true;
            return;
        }
        if (n == 0) {
            if (c.in.partial()) DEBUG("channel %d ended in the middle of a record", c.fd);
            c.dead = true;
            return;
        }
        if (c.in.feed(buf, size_t(n)) < 0) {
            diag("channel %d sent a corrupt record; disconnecting it", c.fd);
            c.dead = true;
            return;
        }
        if (c.in.complete()) {
            handleRecord(c);
            c.in.release();
        }
    }
}

void reapClients() {
    for (size_t i = 0; i < gClients.size();) {
        if (gClients[i]->dead) {
            DEBUG("reader %d gone", gClients[i]->fd);
            close(gClients[i]->fd);
            gClients.erase(gClients.begin() + long(i));
        } else {
            ++i;
        }
    }
}

bool openLog() {
    FILE* f = fopen(gOpt.log.c_str(), "a");
    if (!f) {
        diag("cannot open the trap log %s: %s", gOpt.log.c_str(), strerror(errno));
        return false;
    }
    if (gLog) fclose(gLog);
    gLog = f;
    return true;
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

    // Started by the process manager, trapd reports to it; started by hand, it
    // simply runs.
    int pmFd = -1;
    bool managed = QZsInit(&pmFd) == 0;
    auto fail = [&](const std::string& why) {
        diag("%s", why.c_str());
        if (managed) QZsInitComplete(FAILURE, ("trapd: " + why).c_str());
        return 1;
    };

    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) < 0) return fail("pipe: " + std::string(strerror(errno)));
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    QZtrapconfSetFile(gOpt.conf.c_str());
    char* err = nullptr;
    if (read_trapspec_file(&err) < 0) diag("no trap formats: %s", err);
    gRelayPort = getSecPackPort();
    loadStations();
    openLog();

    std::string why;
    int unixFd = openUnix(&why);
    if (unixFd < 0) return fail(why);
    int udpFd = -1;
    if (gOpt.udpPort != 0) {
        udpFd = openUdp(&why);
        // Events still flow without the UDP port (another trap receiver may
        // hold it); say so and go on.
        if (udpFd < 0) diag("receiving no traps from the network: %s", why.c_str());
    }
    why.clear();
    int tcpFd = openTcp(&why);
    if (tcpFd < 0 && !why.empty()) diag("no client stations: %s", why.c_str());
    if (managed) QZsInitComplete(SUCCESS, "trapd ready");

    bool running = true;
    while (running) {
        std::vector<pollfd> pfds;
        pfds.push_back({gSignalPipe[0], POLLIN, 0});
        pfds.push_back({unixFd, POLLIN, 0});
        pfds.push_back({udpFd, POLLIN, 0});
        pfds.push_back({tcpFd, POLLIN, 0});
        pfds.push_back({managed ? pmFd : -1, POLLIN, 0});
        const size_t first = pfds.size();
        for (auto& c : gClients)
            pfds.push_back({c->fd, short(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        if (poll(pfds.data(), pfds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return fail("poll: " + std::string(strerror(errno)));
        }
        if (pfds[0].revents) {
            unsigned char sig;
            while (read(gSignalPipe[0], &sig, 1) == 1) {
                if (sig == SIGHUP) {
                    if (read_trapspec_file(&err) < 0) diag("keeping the trap formats: %s", err);
                    loadStations();
                    openLog();
                } else {
                    running = false;
                }
            }
        }
        if (pfds[1].revents) acceptClient(unixFd, true);
        if (pfds[2].revents) readUdp(udpFd);
        if (pfds[3].revents) acceptClient(tcpFd, false);
        if (pfds[4].revents) {
            QZsPMDCommand cmd{};
            if (QZsReceive(&cmd) < 0) {
                managed = false;  // the manager is gone; carry on alone
            } else if (cmd.code == EXIT) {
                running = false;
            } else if (cmd.code == PAUSE) {
                QZsInitComplete(PAUSE_DONE, "");
            } else if (cmd.code == RESUME) {
                QZsInitComplete(SUCCESS, "");
            }
        }
        // Clients accepted during this round have no entry in pfds yet.
        size_t polled = pfds.size() - first;
        for (size_t i = 0; i < polled && i < gClients.size(); ++i) {
            Client& c = *gClients[i];
            short re = pfds[first + i].revents;
            if (re & POLLOUT) flush(c);
            if (re & (POLLIN | POLLHUP | POLLERR)) readClient(c);
        }
        reapClients();
    }

    for (auto& c : gClients) close(c->fd);
    gClients.clear();
    close(unixFd);
    unlink(QZ_TRAPD_SOCKET);
    if (udpFd >= 0) close(udpFd);
    if (tcpFd >= 0) close(tcpFd);
    if (gLog) fclose(gLog);
    QZtrapconfFree();
    if (managed) QZsDone("trapd done");
    return 0;
}

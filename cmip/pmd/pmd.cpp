// pmd: the postmaster. Applications register with it (the CMIP library's
// p_open, XMP), send operations that it routes to other registrations, to
// SNMP agents by UDP, and receive the indications and confirmations that
// come back; raw SNMP requests and traps come in on UDP ports of its own.
//
// Doors: the local socket /usr/QZ/sockets/QZcPMDSocket (0660, group qz:
// root or members of qz) and the TCP service "pmd", on loopback unless
// /usr/QZ/conf/pmd.clients lists stations. A message is one universal
// SEQUENCE of definite length, at most four length octets and 16 MiB;
// anything else closes that connection and no other. A local peer's user
// is the kernel's (SO_PEERCRED, or the socket table for loopback TCP): the
// names of the station's own daemons are opened only under root's, and a
// local receiver is told it with what a sender of this station sends.
//
// A destination on another station listed in pmd.clients goes to that
// station's pmd over its TCP service, on a link this pmd opens there as a
// registration of its own (one per station, kept open); answers come back
// on it.
//
// The decoder's notes of deep nesting, /tmp/testFilter.out, are turned over
// by the decoder at PMD_DECODER_NOTES_BYTES (1 MiB; 0 never),
// PMD_DECODER_NOTES_KEPT (1) older files kept.
//
// Options (the README names them): -snmp-timeout <ms> (5000), -snmp-retries
// <n> (1), -raw-request-port <port> (16161), -raw-trap-port <port> (16162);
// a port of 0 leaves that door shut; -link-connect-timeout <ms> (10000) and
// -link-user-timeout <ms> (30000), how long a link to another station may
// take to connect and leave what it sent unacknowledged.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <pwd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qzc_ber.h"
#include "framing.h"
#include "postmaster.h"
#include "qzdaemon.h"
#include "qzenvsetting.h"
#include "qzkeptfile.h"
#include "qzors_lookup.h"
#include "qzpeers.h"
#include "qzwmsgchannel.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/QZcPMDSocket";
const char* const kClientsFile = "/usr/QZ/conf/pmd.clients";
constexpr int kServicePort = 1674;
constexpr size_t kMaxDatagram = 65535;

QZstationList stations;
pmd::Postmaster* postmaster = nullptr;
int relayFd = -1;
int rawRequestFd = -1;
int rawTrapFd = -1;
uint16_t servicePort = kServicePort;  // host order
int linkConnectMs = 10000;
int linkUserTimeoutMs = 30000;

// What the station's files and name say is looked at once for all the
// messages of one read (qzdInputSerial): each was sent before the read, so
// a change its sender made first is seen. Datagrams count as reads too.
uint64_t datagramReads = 0;
uint64_t inputSerial() { return qzdInputSerial() + datagramReads; }

// The station's own IPv4 addresses, asked of the kernel again only after
// it told of a change: a routing socket subscribed to address changes is
// read without waiting before the addresses are used (once a read), and
// anything on it, or a lost notice, sends the next use to the kernel. The
// subscription comes before the first asking, so no change falls between.
bool localAddress(uint32_t addr) {
    if ((ntohl(addr) >> 24) == 127 || addr == 0) return true;
    static int notices = -2;
    static std::vector<uint32_t> mine;
    static bool known = false;
    static uint64_t seenAt = 0;
    if (notices == -2) {
        notices = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        sockaddr_nl groups{};
        groups.nl_family = AF_NETLINK;
        groups.nl_groups = RTMGRP_IPV4_IFADDR;
        if (notices >= 0 && bind(notices, reinterpret_cast<sockaddr*>(&groups), sizeof groups) != 0) {
            close(notices);
            notices = -1;
        }
    }
    if (notices < 0) {
        known = false;
    } else if (seenAt == 0 || seenAt != inputSerial()) {
        seenAt = inputSerial();
        char buf[8192];
        for (;;) {
            ssize_t n = recv(notices, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0 || (n < 0 && errno == ENOBUFS)) {
                known = false;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
    }
    if (!known) {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return false;
        mine.clear();
        for (ifaddrs* a = list; a != nullptr; a = a->ifa_next)
            if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET)
                mine.push_back(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        freeifaddrs(list);
        known = notices >= 0;
    }
    return std::find(mine.begin(), mine.end(), addr) != mine.end();
}

// Names are compared, never looked up: a slow resolver must not hold the
// loop.
bool localName(const std::string& name) {
    if (name == "localhost") return true;
    static std::string mine;
    static uint64_t seenAt = 0;
    if (seenAt == 0 || seenAt != inputSerial()) {
        char host[256] = {0};
        if (gethostname(host, sizeof host - 1) != 0) return false;
        mine = host;
        seenAt = inputSerial();
    }
    if (name == mine) return true;
    std::string shortName = mine.substr(0, mine.find('.'));
    return name == shortName || name.substr(0, name.find('.')) == shortName;
}

// A station named by its address, or by a name /etc/hosts gives an IPv4
// address; no resolver is asked, as it could hold the loop. The file is
// read again only when it changed: routing asks at every operation whose
// entry names a target host.
bool stationAddress(const std::string& name, uint32_t* addr) {
    in_addr a{};
    if (inet_pton(AF_INET, name.c_str(), &a) == 1) {
        *addr = a.s_addr;
        return true;
    }
    if (name.empty()) return false;
    static std::map<std::string, uint32_t> names;
    static struct stat seen {};
    static uint64_t seenAt = 0;
    struct stat st = seen;
    if (seenAt == 0 || seenAt != inputSerial()) {
        if (stat("/etc/hosts", &st) != 0) st = {};
        seenAt = inputSerial();
    }
    if (st.st_ino != seen.st_ino || st.st_dev != seen.st_dev || st.st_size != seen.st_size ||
        st.st_mtim.tv_sec != seen.st_mtim.tv_sec || st.st_mtim.tv_nsec != seen.st_mtim.tv_nsec) {
        seen = st;
        names.clear();
        std::ifstream hosts("/etc/hosts");
        std::string line;
        while (std::getline(hosts, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string address, alias;
            if (!(words >> address) || inet_pton(AF_INET, address.c_str(), &a) != 1) continue;
            while (words >> alias) names.emplace(alias, a.s_addr);  // the first line naming it holds
        }
    }
    auto it = names.find(name);
    if (it == names.end()) return false;
    *addr = it->second;
    return true;
}

QZdListener linkListener();

// The connections to other stations' pmds under way: the socket and the
// deadline of each, by the postmaster's key.
struct Connecting {
    int fd = -1;
    QZdTimerId deadline = 0;
};
std::map<uint64_t, Connecting> connecting;

void linkConnected(uint64_t key, bool timedOut) {
    auto it = connecting.find(key);
    if (it == connecting.end()) return;
    const Connecting c = it->second;
    connecting.erase(it);
    qzdUnwatch(c.fd);
    if (!timedOut) qzdCancelTimer(c.deadline);
    int err = 0;
    socklen_t len = sizeof err;
    if (timedOut || getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        qzdLog("the link %llu to another station's pmd: %s", static_cast<unsigned long long>(key),
               timedOut ? "no connection within the deadline" : std::strerror(err));
        close(c.fd);
        return postmaster->onStationLink(key, 0);
    }
    QZdConn* conn = qzdAdopt(c.fd, linkListener());
    if (conn == nullptr) return postmaster->onStationLink(key, 0);
    postmaster->onConnect(qzdConnId(conn), "the pmd of " + qzdPeer(conn).describe());
    postmaster->onStationLink(key, qzdConnId(conn));
}

// Only a listed station is reached, never this one.
bool connectStation(uint64_t key, uint32_t addr) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addr;
    to.sin_port = htons(servicePort);
    if (localAddress(addr) || stations.find(reinterpret_cast<const sockaddr*>(&to)) == nullptr) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A station that stops acknowledging ends the link instead of letting
    // its queue grow.
    unsigned userTimeout = unsigned(linkUserTimeoutMs);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Connecting c;
    c.fd = fd;
    // The outcome is told from the loop, even of a connect that fails at
    // once, so the postmaster never hears of it inside its own call.
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)
        c.deadline = qzdAfter(0, [key] { linkConnected(key, false); });
    else
        c.deadline = qzdAfter(linkConnectMs, [key] { linkConnected(key, true); });
    connecting[key] = c;
    qzdWatch(fd, POLLOUT, [key](int, short) { linkConnected(key, false); });
    return true;
}

void sendDatagram(pmd::Datagrams from, const sockaddr_in& to, const pmd::Octets& bytes) {
    int fd = from == pmd::Datagrams::Relay ? relayFd : rawRequestFd;
    if (fd < 0) return;
    // A full socket buffer loses the datagram, as the network may.
    sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

using DatagramHandler = void (pmd::Postmaster::*)(const uint8_t*, size_t, const sockaddr_in&);

// Takes what the socket holds now, a bounded number at a time, so a flood
// on one port leaves the loop to the others.
void readDatagrams(int fd, DatagramHandler handle, bool checkStation) {
    static uint8_t buf[kMaxDatagram];
    for (int i = 0; i < 64; ++i) {
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        ++datagramReads;
        ssize_t n = recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n < 0) return;
        if (from.sin_family != AF_INET) continue;
        if (checkStation && !stations.admits(reinterpret_cast<const sockaddr*>(&from))) continue;
        (postmaster->*handle)(buf, size_t(n), from);
    }
}

int udpSocket(uint32_t addr, uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The login name of a uid, looked up once per connection as its admission
// did; empty when the password file has none.
std::string accountName(uid_t uid) {
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || found == nullptr || found->pw_name == nullptr) return "";
    return found->pw_name;
}

// A peer gone, though its connection's end has not been read yet.
bool hungUp(uint64_t conn) {
    QZdConn* c = qzdFindConn(conn);
    if (c == nullptr) return true;
    pollfd p{qzdFd(c), POLLRDHUP, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

QZdListener listener(int tag) {
    QZdListener l;
    l.tag = tag;
    l.framing = [](const char* b, size_t have) {
        return pmd::frameMessage(reinterpret_cast<const unsigned char*>(b), have);
    };
    // The framing's limit is the only one: the skeleton's own would close
    // a connection at a little over 8 MiB.
    l.maxMessage = pmd::kMaxMessage;
    l.onAccept = [](QZdConn* c) {
        if (!qzdAdmitStationOrOperator(c, stations, kClientsFile)) return false;
        const QZdPeer& peer = qzdPeer(c);
        uint32_t remote = 0;
        if (peer.kind == QZdPeerKind::Tcp && !peer.loopback && peer.address.ss_family == AF_INET)
            remote = reinterpret_cast<const sockaddr_in*>(&peer.address)->sin_addr.s_addr;
        // As on the links this station opens: a message goes when it is
        // written, not after the peer's acknowledgement of the one before
        // (a series of short replies would wait for each).
        if (peer.kind == QZdPeerKind::Tcp) {
            int one = 1;
            setsockopt(qzdFd(c), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        pmd::PeerUser user;
        if (remote == 0 && peer.userKnown) {
            user.known = true;
            user.uid = peer.uid;
            user.account = accountName(peer.uid);
        }
        postmaster->onConnect(qzdConnId(c), peer.describe(), remote, user);
        return true;
    };
    l.onMessage = [](QZdConn* c, const char* msg, size_t len) {
        postmaster->onMessage(qzdConnId(c), reinterpret_cast<const uint8_t*>(msg), len);
    };
    l.onClose = [](QZdConn* c) { postmaster->onClose(qzdConnId(c)); };
    return l;
}

QZdListener linkListener() {
    QZdListener l = listener(3);
    l.onAccept = nullptr;
    l.idleDeadlineMs = 0;
    l.strangerDeadlineMs = 0;
    return l;
}

bool numberOption(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int usage() {
    std::fputs("usage: pmd [-snmp-timeout ms] [-snmp-retries n] [-raw-request-port port] [-raw-trap-port port]\n"
               "           [-link-connect-timeout ms] [-link-user-timeout ms]\n",
               stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    pmd::Settings settings;
    long requestPort = 16161, trapPort = 16162;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        long v = 0;
        if (i + 1 >= argc) return usage();
        const char* arg = argv[++i];
        if (opt == "-snmp-timeout" && numberOption(arg, 1, 600000, &v))
            settings.snmpTimeoutMs = int(v);
        else if (opt == "-snmp-retries" && numberOption(arg, 0, 10, &v))
            settings.snmpRetries = int(v);
        else if (opt == "-raw-request-port" && numberOption(arg, 0, 65535, &v))
            requestPort = v;
        else if (opt == "-raw-trap-port" && numberOption(arg, 0, 65535, &v))
            trapPort = v;
        else if (opt == "-link-connect-timeout" && numberOption(arg, 1, 600000, &v))
            linkConnectMs = int(v);
        else if (opt == "-link-user-timeout" && numberOption(arg, 1, 600000, &v))
            linkUserTimeoutMs = int(v);
        else
            return usage();
    }

    long notesBytes = 1L << 20, notesKept = 1;
    if (!qzEnvSetting("pmd", "PMD_DECODER_NOTES_BYTES", 0, 1L << 40, &notesBytes) ||
        !qzEnvSetting("pmd", "PMD_DECODER_NOTES_KEPT", 0, QZkeptFile::kMaxGenerations, &notesKept))
        return 1;
    aanotesbound(notesBytes, int(notesKept));

    QZdDescription d;
    d.name = "pmd";
    d.pidFile = "pmd.pid";
    d.logFile = "pmd.log";
    // One message may be 16 MiB: the queue of a reading peer holds one, a
    // peer that does not read is dropped past it.
    d.caps.outputCap = 20u << 20;
    // A round's messages to one peer (the operations of several managers
    // to one agent, the events of one change to a watcher) go in one write.
    d.gatherOutput = true;
    if (qzdInit(d) < 0) return 1;

    pmd::Outlet out;
    out.send = [](uint64_t conn, const uint8_t* bytes, size_t len) {
        QZdConn* c = qzdFindConn(conn);
        return c != nullptr && qzdSend(c, bytes, len);
    };
    out.close = [](uint64_t conn) {
        if (QZdConn* c = qzdFindConn(conn)) qzdClose(c);
    };
    out.registered = [](uint64_t conn) {
        if (QZdConn* c = qzdFindConn(conn)) qzdSetIdleDeadline(c, 0);
    };
    out.sendDatagram = sendDatagram;
    out.log = [](const std::string& line) { qzdLog("%s", line.c_str()); };
    out.after = [](int ms, std::function<void()> f) { return qzdAfter(ms, std::move(f)); };
    out.cancel = [](uint64_t id) { qzdCancelTimer(id); };
    out.isLocalAddress = localAddress;
    out.isLocalName = localName;
    out.lookupObjectManager = [](const std::string& c, const std::string& i, std::string* agent,
                                 std::string* host) { return pmd::lookupObjectManager(c, i, agent, host, inputSerial()); };
    out.stationAddress = stationAddress;
    out.connectStation = connectStation;
    out.hungUp = hungUp;
    pmd::Postmaster pm(out, settings);
    postmaster = &pm;

    uint16_t port = ntohs(static_cast<uint16_t>(QZwGetServicePort("pmd", kServicePort)));
    servicePort = port;
    if (int failed = qzdListenForStationsAndOperators(listener(1), kSocket, listener(2), port, stations, kClientsFile))
        return failed;

    relayFd = udpSocket(htonl(INADDR_ANY), 0);
    if (relayFd < 0) return qzdFail("cannot open the UDP socket of the SNMP relay");
    qzdWatch(relayFd, POLLIN, [](int fd, short) { readDatagrams(fd, &pmd::Postmaster::onRelayAnswer, false); });
    // The raw ports are for this station unless stations are listed.
    const uint32_t rawAddr = stations.empty() ? htonl(INADDR_LOOPBACK) : htonl(INADDR_ANY);
    if (requestPort != 0) {
        rawRequestFd = udpSocket(rawAddr, uint16_t(requestPort));
        if (rawRequestFd < 0) return qzdFail("cannot bind the raw SNMP request port " + std::to_string(requestPort));
        qzdWatch(rawRequestFd, POLLIN,
                 [](int fd, short) { readDatagrams(fd, &pmd::Postmaster::onRawRequest, true); });
    }
    if (trapPort != 0) {
        rawTrapFd = udpSocket(rawAddr, uint16_t(trapPort));
        if (rawTrapFd < 0) return qzdFail("cannot bind the raw SNMP trap port " + std::to_string(trapPort));
        qzdWatch(rawTrapFd, POLLIN, [](int fd, short) { readDatagrams(fd, &pmd::Postmaster::onRawTrap, true); });
    }
    qzdLog("SNMP relay: time-out %d ms, %d retries; raw SNMP requests on %ld, traps on %ld",
           settings.snmpTimeoutMs, settings.snmpRetries, requestPort, trapPort);
    return qzdRun();
}

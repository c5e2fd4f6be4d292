// Who is at the other end of a client's channel, as the kernel tells it, and
// the client id and host a request naming the caller's own session is taken
// under. A request's own texts are claims: for a user of this station (the
// station's socket, or loopback TCP whose socket the kernel's table names an
// owner of) the account is the peer's uid and the host this station; from
// another station the host is the peer's address (its claimed name only when
// that name resolves to the address), and an account that would be root is
// never taken from a claim.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>

#include "qzhost.h"
#include "qzpeers.h"
#include "zrsdaemon.h"

namespace {

bool accountName(uid_t uid, std::string& name) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name) return false;
    name = found->pw_name;
    return true;
}

bool accountIsRoot(const char* name) {
    if (!strcmp(name, "root")) return true;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    return getpwnam_r(name, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_uid == 0;
}

bool isLoopback(const sockaddr_storage& sa) {
    if (sa.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(sa).sin_addr.s_addr) >> 24) == 127;
    if (sa.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
        return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
    }
    return false;
}

// The peer's address as text, without a v4-mapped prefix.
std::string addressText(const sockaddr_storage& sa) {
    char text[INET6_ADDRSTRLEN] = "";
    if (sa.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, text, sizeof text);
    } else if (sa.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a))
            inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &a, text, sizeof text);
    }
    return text;
}

// Whether the name resolves to the peer's address (a loopback peer: to any
// loopback address, as a station's own name usually does).
bool nameIsAddress(const char* name, const ZRSPeer& peer) {
    if (!name || !*name) return false;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0) return false;
    bool match = false;
    for (addrinfo* a = list; a && !match; a = a->ai_next) {
        sockaddr_storage ss{};
        memcpy(&ss, a->ai_addr, a->ai_addrlen < sizeof ss ? a->ai_addrlen : sizeof ss);
        match = addressText(ss) == peer.address || (peer.loopback && isLoopback(ss));
    }
    freeaddrinfo(list);
    return match;
}

void copyText(char* to, size_t size, const std::string& from) { snprintf(to, size, "%s", from.c_str()); }

}  // namespace

namespace {

// Peers the main loop learnt at accept, by the id of the channel the
// handlers get (which need not be the peer's own socket).
std::map<int, ZRSPeer>& knownPeers() {
    static auto* peers = new std::map<int, ZRSPeer>;   // reachable to the end
    return *peers;
}

}  // namespace

void zrsd_notePeer(int channelId, const ZRSPeer& peer) {
    if (channelId >= 0) knownPeers()[channelId] = peer;
}

void zrsd_forgetPeer(int channelId) { knownPeers().erase(channelId); }

bool zrsd_peerOf(int fd, ZRSPeer& peer) {
    peer = ZRSPeer();
    if (fd < 0) return false;
    auto known = knownPeers().find(fd);
    if (known != knownPeers().end()) {
        peer = known->second;
        return true;
    }
    sockaddr_storage sa{};
    socklen_t length = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return false;
    if (sa.ss_family == AF_UNIX) {
        struct ucred cred;
        socklen_t size = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
        peer.local = true;
        peer.userKnown = true;
        peer.uid = cred.uid;
        peer.gid = cred.gid;
        peer.pid = cred.pid;
        peer.trusted = QZunixPeerIsTrusted(fd);
        return true;
    }
    length = sizeof sa;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return false;
    peer.address = addressText(sa);
    peer.loopback = isLoopback(sa);
    uid_t owner = 0;
    if (peer.loopback && QZloopbackPeerUid(fd, &owner)) {
        peer.userKnown = true;
        peer.uid = owner;
        peer.trusted = QZuidIsTrusted(owner);
    }
    return !peer.address.empty();
}

pid_t zrsd_verifiedPid(_MsgChannel* ch) {
    ZRSPeer peer;
    return ch && zrsd_peerOf(ch->id(), peer) && peer.local ? peer.pid : 0;
}

std::string zrsd_stationName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    const char* official = qzgethost(name);
    return official && *official ? official : name;
}

int zrsd_verifyClientFields(_MsgChannel* ch, ZRSLogInfo& info) {
    ZRSPeer peer;
    if (!ch || !zrsd_peerOf(ch->id(), peer)) return 29;
    // The host first, so that even a refusal is recorded where it came from.
    // A user of this station is its account here, whatever the request names:
    // over loopback TCP too, or any local user could log on in another's name
    // and keep the owner of that name from logging on.
    if (peer.local || peer.loopback) {
        copyText(info.client_host, sizeof info.client_host, zrsd_stationName());
        if (!peer.userKnown) return 29;
        std::string account;
        // An account whose name does not fit the field cannot be told apart.
        if (!accountName(peer.uid, account) || account.size() >= sizeof info.client_id) return 29;
        copyText(info.client_id, sizeof info.client_id, account);
        return 0;
    }
    if (!nameIsAddress(info.client_host, peer)) copyText(info.client_host, sizeof info.client_host, peer.address);
    return !info.client_id[0] || accountIsRoot(info.client_id) ? 29 : 0;
}

// Verified peer identity for the station's daemons: socket addresses, the
// owner of a loopback TCP peer's socket, group `qz` membership and the
// client-station files.
#include "qzpeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The address of sa as IPv6 (IPv4 mapped); false for other families.
bool asV6(const sockaddr* sa, in6_addr* out, uint16_t* port = nullptr) {
    if (!sa) return false;
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        std::memset(out, 0, sizeof *out);
        out->s6_addr[10] = 0xff;
        out->s6_addr[11] = 0xff;
        std::memcpy(&out->s6_addr[12], &in->sin_addr, 4);
        if (port) *port = ntohs(in->sin_port);
        return true;
    }
    if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        *out = in6->sin6_addr;
        if (port) *port = ntohs(in6->sin6_port);
        return true;
    }
    return false;
}

// sa as a plain IPv4 address when it is one, IPv4-mapped or not.
bool asV4(const sockaddr* sa, sockaddr_in* out) {
    in6_addr a;
    uint16_t port = 0;
    if (!asV6(sa, &a, &port) || !IN6_IS_ADDR_V4MAPPED(&a)) return false;
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    std::memcpy(&out->sin_addr, &a.s6_addr[12], 4);
    return true;
}

// An address and port as the kernel's socket table writes them: the address
// words in the host's order as hexadecimal, the port in hexadecimal.
std::string tableText(const sockaddr* sa) {
    char buf[64] = "";
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        snprintf(buf, sizeof buf, "%08X:%04X", unsigned(in->sin_addr.s_addr), unsigned(ntohs(in->sin_port)));
    } else if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        uint32_t w[4];
        std::memcpy(w, &in6->sin6_addr, sizeof w);
        snprintf(buf, sizeof buf, "%08X%08X%08X%08X:%04X", unsigned(w[0]), unsigned(w[1]), unsigned(w[2]),
                 unsigned(w[3]), unsigned(ntohs(in6->sin6_port)));
    }
    return buf;
}

// What a socket table or the kernel's socket diagnostics say of the peer's
// socket.
enum class Found { Nothing, Held, NotHeld };

// A socket a process still holds: the kernel names its inode and its state
// is one of a connection that has not ended. An orphan, a socket in
// TIME-WAIT and an embryonic one have no inode, and their owner may read as
// root whoever made them. The inode goes when the last descriptor of the
// socket is closed and never comes back, so it needs no search of the
// processes' descriptors (which a peer in another pid namespace would not
// pass).
bool held(unsigned state, unsigned long inode) {
    constexpr unsigned kLive = 1u << 1 /* ESTABLISHED */ | 1u << 4 /* FIN-WAIT-1 */ | 1u << 5 /* FIN-WAIT-2 */ |
                               1u << 8 /* CLOSE-WAIT */ | 1u << 9 /* LAST-ACK */ | 1u << 11 /* CLOSING */;
    return inode != 0 && state < 32 && (kLive >> state & 1u);
}

// Searches one socket table for the socket local -> remote. A daemon asks at
// every accept, so a line is only parsed once its addresses are seen to match.
Found searchTable(const char* path, const std::string& local, const std::string& remote, uid_t* uid) {
    std::ifstream in(path);
    const std::string needle = " " + local + " " + remote + " ";
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        if (line.find(needle) == std::string::npos) continue;
        std::istringstream words(line);
        std::string slot, own, other, queues, timer, retrans, timeout;
        unsigned long owner = 0, inode = 0;
        unsigned state = 0;
        if (!(words >> slot >> own >> other >> std::hex >> state >> std::dec >> queues >> timer >> retrans >>
              owner >> timeout >> inode))
            continue;
        if (!held(state, inode)) return Found::NotHeld;
        *uid = uid_t(owner);
        return Found::Held;
    }
    return Found::Nothing;
}

// Asks the kernel's socket diagnostics for the one TCP socket whose own end
// is `own` and whose other end is `other`, whatever its state: an exact
// look-up, where a read of the text table can pass over a line while other
// sockets come and go. Held with its owner when a process still holds it;
// NotHeld when the socket is there but nobody's any more (its owner may
// then read as root); Nothing when the kernel does not answer so (no such
// socket, or no socket diagnostics here).
Found diagLookup(const sockaddr* own, const sockaddr* other, uid_t* uid) {
    if (own->sa_family != other->sa_family) return Found::Nothing;
    int nl = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0) return Found::Nothing;
    struct {
        nlmsghdr h;
        inet_diag_req_v2 r;
    } req{};
    req.h.nlmsg_len = sizeof req;
    req.h.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    req.h.nlmsg_flags = NLM_F_REQUEST;
    req.h.nlmsg_seq = 1;
    req.r.sdiag_family = uint8_t(own->sa_family);
    req.r.sdiag_protocol = IPPROTO_TCP;
    req.r.idiag_states = ~0u;
    req.r.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    req.r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (own->sa_family == AF_INET) {
        const auto* o = reinterpret_cast<const sockaddr_in*>(own);
        const auto* t = reinterpret_cast<const sockaddr_in*>(other);
        req.r.id.idiag_sport = o->sin_port;
        req.r.id.idiag_dport = t->sin_port;
        std::memcpy(req.r.id.idiag_src, &o->sin_addr, 4);
        std::memcpy(req.r.id.idiag_dst, &t->sin_addr, 4);
    } else {
        const auto* o = reinterpret_cast<const sockaddr_in6*>(own);
        const auto* t = reinterpret_cast<const sockaddr_in6*>(other);
        req.r.id.idiag_sport = o->sin6_port;
        req.r.id.idiag_dport = t->sin6_port;
        std::memcpy(req.r.id.idiag_src, &o->sin6_addr, 16);
        std::memcpy(req.r.id.idiag_dst, &t->sin6_addr, 16);
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    Found found = Found::Nothing;
    if (sendto(nl, &req, sizeof req, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == ssize_t(sizeof req)) {
        // The kernel answers at once; the wait only guards against one that
        // never does.
        pollfd p{nl, POLLIN, 0};
        alignas(nlmsghdr) char buf[8192];
        ssize_t n = poll(&p, 1, 1000) == 1 ? recv(nl, buf, sizeof buf, 0) : -1;
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); n > 0 && NLMSG_OK(h, size_t(n)); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) break;
            const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            found = held(m->idiag_state, m->idiag_inode) ? Found::Held : Found::NotHeld;
            if (found == Found::Held) *uid = uid_t(m->idiag_uid);
            break;
        }
    }
    close(nl);
    return found;
}

gid_t qzGroup(bool* found) {
    group gr{};
    group* res = nullptr;
    // The entry lists every member: a large group needs a large buffer.
    std::vector<char> buf(4096);
    int rc;
    while ((rc = getgrnam_r("qz", &gr, buf.data(), buf.size(), &res)) == ERANGE && buf.size() < (1u << 24))
        buf.resize(buf.size() * 4);
    *found = rc == 0 && res;
    return *found ? res->gr_gid : 0;
}

}  // namespace

bool QZpeerIsLoopback(const sockaddr* sa) {
    in6_addr a;
    if (!asV6(sa, &a)) return false;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
}

std::string QZpeerAddressText(const sockaddr* sa) {
    in6_addr a;
    if (!asV6(sa, &a)) return "?";
    char buf[INET6_ADDRSTRLEN] = "?";
    if (IN6_IS_ADDR_V4MAPPED(&a))
        inet_ntop(AF_INET, &a.s6_addr[12], buf, sizeof buf);
    else
        inet_ntop(AF_INET6, &a, buf, sizeof buf);
    return buf;
}

bool QZloopbackPeerUid(int fd, uid_t* uid) {
    sockaddr_storage ours{}, theirs{};
    socklen_t ol = sizeof ours, tl = sizeof theirs;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &ol) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &tl) != 0)
        return false;
    // An IPv4 peer of an IPv6 socket has its socket in the IPv4 table.
    sockaddr_in o4{}, t4{};
    if (asV4(reinterpret_cast<sockaddr*>(&ours), &o4) && asV4(reinterpret_cast<sockaddr*>(&theirs), &t4)) {
        std::memcpy(&ours, &o4, sizeof o4);
        std::memcpy(&theirs, &t4, sizeof t4);
    }
    const sockaddr* o = reinterpret_cast<sockaddr*>(&ours);
    const sockaddr* t = reinterpret_cast<sockaddr*>(&theirs);
    if (!QZpeerIsLoopback(t) || o->sa_family != t->sa_family) return false;
    // The peer's socket has the peer's address as its own and ours as remote.
    // A socket found but held by nobody ends the search: the peer is gone.
    Found f = diagLookup(t, o, uid);
    const char* table = t->sa_family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6";
    if (f == Found::Nothing) f = searchTable(table, tableText(t), tableText(o), uid);
    if (f != Found::Nothing || t->sa_family != AF_INET) return f == Found::Held;
    // A dual-stack peer (a Java program, say) reaching an IPv4 socket has
    // its own socket in the IPv6 table, under the IPv4-mapped addresses.
    auto mapped = [](const sockaddr* v4) {
        sockaddr_in6 m{};
        const auto* in = reinterpret_cast<const sockaddr_in*>(v4);
        m.sin6_family = AF_INET6;
        m.sin6_port = in->sin_port;
        m.sin6_addr.s6_addr[10] = 0xff;
        m.sin6_addr.s6_addr[11] = 0xff;
        std::memcpy(&m.sin6_addr.s6_addr[12], &in->sin_addr, 4);
        return m;
    };
    const sockaddr_in6 t6 = mapped(t), o6 = mapped(o);
    f = diagLookup(reinterpret_cast<const sockaddr*>(&t6), reinterpret_cast<const sockaddr*>(&o6), uid);
    if (f == Found::Nothing)
        f = searchTable("/proc/net/tcp6", tableText(reinterpret_cast<const sockaddr*>(&t6)),
                        tableText(reinterpret_cast<const sockaddr*>(&o6)), uid);
    return f == Found::Held;
}

bool QZuidIsTrusted(uid_t uid) {
    if (uid == 0) return true;
    bool haveQz = false;
    gid_t qz = qzGroup(&haveQz);
    if (!haveQz) return false;
    passwd pw{};
    passwd* res = nullptr;
    char buf[4096];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &res) != 0 || !res) return false;
    if (res->pw_gid == qz) return true;
    std::vector<gid_t> groups(64);
    int n = int(groups.size());
    if (getgrouplist(res->pw_name, res->pw_gid, groups.data(), &n) < 0) {
        groups.resize(size_t(n));
        if (getgrouplist(res->pw_name, res->pw_gid, groups.data(), &n) < 0) return false;
    }
    for (int i = 0; i < n; ++i)
        if (groups[size_t(i)] == qz) return true;
    return false;
}

bool QZunixPeerIsTrusted(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (cred.uid == 0) return true;
    bool haveQz = false;
    gid_t qz = qzGroup(&haveQz);
    if (!haveQz) return false;
    if (cred.gid == qz) return true;
#ifdef SO_PEERGROUPS
    std::vector<gid_t> groups(256);
    socklen_t glen = socklen_t(groups.size() * sizeof(gid_t));
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &glen) == 0) {
        for (size_t i = 0; i < glen / sizeof(gid_t); ++i)
            if (groups[i] == qz) return true;
        return false;
    }
#endif
    return QZuidIsTrusted(cred.uid);
}

bool QZstationList::load(const std::string& path, bool modes, std::string* why, std::vector<std::string>* notes) {
    stations_.clear();
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        if (why) *why = path + ": " + strerror(errno);
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        close(fd);
        if (why) *why = path + ": not a regular file owned by root and writable by root alone; no station is listed";
        return false;
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    close(fd);

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string address, mode, extra;
        if (!(words >> address)) continue;
        words >> mode >> extra;
        Station s;
        in_addr v4{};
        bool ok = true;
        if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr = v4;
            asV6(reinterpret_cast<sockaddr*>(&sa), &s.address);
        } else if (inet_pton(AF_INET6, address.c_str(), &s.address) != 1) {
            ok = false;
        }
        if (mode == "read-write" && modes) s.readWrite = true;
        else if (!mode.empty() && !(mode == "read-only" && modes)) ok = false;
        if (!extra.empty()) ok = false;
        if (ok) stations_.push_back(s);
        else if (notes) notes->push_back(path + ":" + std::to_string(number) + ": not a station line; skipped");
    }
    return true;
}

const QZstationList::Station* QZstationList::find(const sockaddr* sa) const {
    in6_addr a;
    if (!asV6(sa, &a)) return nullptr;
    for (const Station& s : stations_)
        if (std::memcmp(&s.address, &a, sizeof a) == 0) return &s;
    return nullptr;
}

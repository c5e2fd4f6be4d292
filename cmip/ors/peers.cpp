// Whom a request came from: the postmaster names the sending station (this
// one for a local sender, the link's peer for a relayed one); the host a
// request names after its prefix is believed only when it is that station.
#include "peers.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "regsvcd.h"

namespace {

// What the resolver said of each name and this station's addresses, kept
// for a few seconds while /etc/hosts stays as it was: every event to a
// slave and every request naming a host asks, and a name no resolver knows
// costs a query each time.
struct Resolved {
    std::map<std::string, std::set<uint32_t>> names;
    std::set<uint32_t> own;
    bool ownKnown = false;
    time_t at = 0;
    struct stat hosts {};
};
constexpr time_t kKeepSeconds = 5;
constexpr size_t kMaxNames = 1024;  // whatever names peers send

Resolved& resolved() {
    static Resolved r;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    struct stat st {};
    if (stat("/etc/hosts", &st) != 0) st = {};
    if (now.tv_sec - r.at >= kKeepSeconds || st.st_ino != r.hosts.st_ino || st.st_dev != r.hosts.st_dev ||
        st.st_size != r.hosts.st_size || st.st_mtim.tv_sec != r.hosts.st_mtim.tv_sec ||
        st.st_mtim.tv_nsec != r.hosts.st_mtim.tv_nsec || r.names.size() >= kMaxNames) {
        r = Resolved();
        r.at = now.tv_sec;
        r.hosts = st;
    }
    return r;
}

// The IPv4 addresses of the host name (network byte order); empty when it
// does not resolve.
std::set<uint32_t> addressesOf(const std::string& host) {
    std::set<uint32_t> out;
    if (host.empty() || host.size() > 255) return out;
    Resolved& r = resolved();
    auto known = r.names.find(host);
    if (known != r.names.end()) return known->second;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) == 0) {
        for (addrinfo* a = res; a; a = a->ai_next)
            out.insert(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(res);
    }
    r.names[host] = out;
    return out;
}

bool isOwnAddress(uint32_t a) {
    if ((ntohl(a) >> 24) == 127) return true;
    Resolved& r = resolved();
    if (!r.ownKnown) {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return false;
        for (ifaddrs* i = list; i; i = i->ifa_next)
            if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
                r.own.insert(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        freeifaddrs(list);
        r.ownKnown = true;
    }
    return r.own.count(a) != 0;
}

}  // namespace

bool senderIs(const QZcPDUCntl& cntl, const std::string& host) {
    const QZcAddress& from = cntl.u.msg.addr;
    if (from.t == QZC_ADDR_LOCAL) {
        if (host == G_MyHostName) return true;
        for (uint32_t a : addressesOf(host))
            if (isOwnAddress(a)) return true;
        return false;
    }
    if (from.t == QZC_ADDR_NETWORK && from.u.network_address.t == QZC_NETADDR_IP) {
        uint32_t peer;
        std::memcpy(&peer, from.u.network_address.u.ipAddress, 4);
        return addressesOf(host).count(peer) != 0;
    }
    // A node name or presentation address is a claim the postmaster did not
    // verify.
    return false;
}

bool otherStation(const std::string& host, uint32_t* ip) {
    std::set<uint32_t> all = addressesOf(host);
    if (all.empty()) return false;
    for (uint32_t a : all)
        if (isOwnAddress(a)) return false;
    *ip = *all.begin();
    return true;
}

std::set<uint32_t> hostAddresses(const std::string& host) { return addressesOf(host); }

OrsDestination::OrsDestination(const std::string& host) : name(host) {
    uint32_t ip = 0;
    if (otherStation(host, &ip)) {
        to.t = QZC_ADDR_NETWORK;
        to.u.network_address.t = QZC_NETADDR_IP;
        std::memcpy(to.u.network_address.u.ipAddress, &ip, 4);
    } else {
        to.t = QZC_ADDR_NODE_NAME;
        to.u.node_name = &name[0];
    }
}

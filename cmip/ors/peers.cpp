// Whom a request came from: the postmaster names the sending station (this
// one for a local sender, the link's peer for a relayed one); the host a
// request names after its prefix is believed only when it is that station.
// A sender of this station speaks for it only when the postmaster verified
// it is root's: any user of group qz may reach the postmaster, and what
// this station may change is root's alone to ask.
#include "peers.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <set>

#include "qzcsession.h"
#include "qznamecache.h"
#include "regsvcd.h"

namespace {

// This station's addresses, read again every few seconds.
struct Own {
    std::set<uint32_t> addrs;
    bool known = false;
    time_t at = 0;
};
constexpr time_t kKeepSeconds = 5;

Own& own() {
    static Own o;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - o.at >= kKeepSeconds) {
        o = Own();
        o.at = now.tv_sec;
    }
    return o;
}

// The host name's address (network order) as the process's name cache
// knows it now: the hosts file at once, else an earlier answer; a name not
// looked up yet has none until its lookup, on a worker of the cache, is in.
// Every event to a slave and every request naming a host asks, so no
// lookup may hold up the loop.
std::set<uint32_t> addressesOf(const std::string& host) {
    std::set<uint32_t> out;
    if (host.empty() || host.size() > 255) return out;
    std::string official;
    uint32_t addr = 0;
    if (QZnameCacheShared().findHost(host, &official, &addr) == QZnameCache::Host::known && addr != 0)
        out.insert(addr);
    return out;
}

bool isOwnAddress(uint32_t a) {
    if ((ntohl(a) >> 24) == 127) return true;
    Own& o = own();
    if (!o.known) {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return false;
        for (ifaddrs* i = list; i; i = i->ifa_next)
            if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
                o.addrs.insert(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        freeifaddrs(list);
        o.known = true;
    }
    return o.addrs.count(a) != 0;
}

}  // namespace

bool senderIs(const QZcPDUCntl& cntl, const std::string& host) {
    const QZcAddress& from = cntl.u.msg.addr;
    if (from.t == QZC_ADDR_LOCAL) {
        uint32_t uid = 0;
        if (!QZcSenderUid(&cntl, &uid) || uid != 0) return false;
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

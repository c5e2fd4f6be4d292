// Whom a request came from: the postmaster names the sending station (this
// one for a local sender, the link's peer for a relayed one); the host a
// request names after its prefix is believed only when it is that station.
#include "peers.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <set>

#include "regsvcd.h"

namespace {

// The IPv4 addresses of the host name (network byte order); empty when it
// does not resolve.
std::set<uint32_t> addressesOf(const std::string& host) {
    std::set<uint32_t> out;
    if (host.empty() || host.size() > 255) return out;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return out;
    for (addrinfo* a = res; a; a = a->ai_next)
        out.insert(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(res);
    return out;
}

bool isOwnAddress(uint32_t a) {
    if ((ntohl(a) >> 24) == 127) return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            found = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == a;
    freeifaddrs(list);
    return found;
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

#include "sources.h"

#include <ifaddrs.h>

#include <algorithm>

namespace qzevlog {

namespace {

// An interface's addresses may change while the daemon runs; looked at
// again at most this often.
constexpr std::time_t kOwnRefreshSeconds = 10;

}  // namespace

bool TrapSources::load(const std::string& agentsFile, std::string* why, std::vector<std::string>* notes) {
    return agents_.load(agentsFile, false, why, notes);
}

bool TrapSources::own(uint32_t address, std::time_t now) {
    if (ownRead_ == 0 || now - ownRead_ >= kOwnRefreshSeconds || now < ownRead_) {
        ownRead_ = now ? now : 1;
        own_.clear();
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i; i = i->ifa_next)
                if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
                    own_.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            freeifaddrs(list);
        }
    }
    return std::find(own_.begin(), own_.end(), address) != own_.end();
}

Part TrapSources::partOf(const sockaddr_in* from, std::time_t now) {
    if (!from) return kNetworkPart;
    const sockaddr* sa = reinterpret_cast<const sockaddr*>(from);
    if (QZpeerIsLoopback(sa) || agents_.find(sa) || own(from->sin_addr.s_addr, now)) return kStationPart;
    return kNetworkPart;
}

}  // namespace qzevlog

// Who may reach the security daemon over the network: the client stations
// the administrator lists and the distribution servers it takes files from.
// Nobody else has a reason to come, so nobody else gets a connection.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzdaemon.h"
#include "qzpeers.h"
#include "zrsd_parse.h"
#include "zrsdaemon.h"

namespace {

// Answers whether a connecting socket address belongs to a listed client station or a distribution
// server. zrsd_loadNetworkPeers reads both lists and has to run before the two questions are
// asked; running it again rebuilds the server list. Server addresses are kept in a single
// sixteen-byte form, so a file entry and a peer can be compared byte for byte.
// zrsd_loopbackAddresses uses neither list: it works out the station's own 127.x addresses from
// its names.
QZstationList& clientStations() {
    static auto* list = new QZstationList;   // reachable to the end
    return *list;
}

// The distribution servers' addresses, IPv4 ones IPv4-mapped.
std::vector<in6_addr>& distributionServers() {
    static auto* list = new std::vector<in6_addr>;
    return *list;
}

bool numericAddress(const std::string& text, in6_addr& out) {
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        memset(&out, 0, sizeof out);
        out.s6_addr[10] = 0xff;
        out.s6_addr[11] = 0xff;
        memcpy(out.s6_addr + 12, &v4, 4);
        return true;
    }
    return inet_pton(AF_INET6, text.c_str(), &out) == 1;
}

bool sameAddress(const sockaddr* sa, const in6_addr& a) {
    in6_addr peer{};
    if (sa->sa_family == AF_INET) {
        peer.s6_addr[10] = 0xff;
        peer.s6_addr[11] = 0xff;
        memcpy(peer.s6_addr + 12, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
    } else if (sa->sa_family == AF_INET6) {
        // An IPv4 peer on a dual-stack socket already arrives in the mapped form, so a plain copy
        // still matches. Port and scope take no part in the comparison.
        peer = reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr;
    } else {
        return false;
    }
    return memcmp(&peer, &a, sizeof a) == 0;
}

bool isLoopback(const in6_addr& a) {
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

}  // namespace

void zrsd_loadNetworkPeers() {
    std::string why;
    std::vector<std::string> notes;
    if (!clientStations().load(ZRS_CLIENT_STATIONS, false, &why, &notes)) qzdLog("%s", why.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());

    // Emptied before the file is read, so servers from an earlier load do not stay admitted when
    // the file can no longer be used.
    distributionServers().clear();
    std::string text;
    // A file that is missing or not root's alone names nobody; the
    // distribution handlers say so when a server comes.
    if (zrsd_readRootFile(ZRS_DISTRIB_PEERS, 022, 65536, text) != 0) return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline is still taken; start then passes the end of the text and
        // stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = zrsd_splitWords(line);
        in6_addr a{};
        if (!w.empty() && numericAddress(w[0], a) && !isLoopback(a)) distributionServers().push_back(a);
    }
}

bool zrsd_anyNetworkPeer() { return !clientStations().empty() || !distributionServers().empty(); }

bool zrsd_networkPeerAdmitted(const sockaddr* sa) {
    if (!sa) return false;
    if (clientStations().admits(sa)) return true;
    for (const in6_addr& a : distributionServers())
        if (sameAddress(sa, a)) return true;
    return false;
}

std::vector<std::string> zrsd_loopbackAddresses() {
    std::vector<std::string> out = {"127.0.0.1"};
    // Zeroed and filled to one byte less than its size, so the name stays terminated even when it
    // is cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return out;
    for (const std::string& n : {std::string(name), zrsd_stationName()}) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (n.empty() || getaddrinfo(n.c_str(), nullptr, &hints, &list) != 0) continue;
        for (addrinfo* a = list; a; a = a->ai_next) {
            const in_addr in = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            if ((ntohl(in.s_addr) >> 24) != 127) continue;
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &in, text, sizeof text);
            bool known = false;
            for (const std::string& o : out) known = known || o == text;
            if (!known) out.push_back(text);
        }
        freeaddrinfo(list);
    }
    return out;
}

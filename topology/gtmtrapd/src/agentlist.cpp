/*
 * Decides which senders' topology traps count, from a root-kept file or the station's own
 * interfaces. Loading empties the list first and then appends entries in file order, and a lookup
 * returns the first entry whose masked network equals the sender's. Order therefore matters: a
 * narrow entry must stand before a wider one that covers it. Networks and masks are held in host
 * order, while addresses passed in are in network order and are converted on lookup.
 */
#include "gtmagentlist.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Larger than any list root would write: a file that is bigger is not one.
constexpr size_t kMaxFileBytes = 1 << 20;

// Shifting a 32-bit value by 32 is undefined, so prefix 0 is answered apart. Prefix 24 shifts by 8
// and gives 0xFFFFFF00.
uint32_t maskOf(int prefix) { return prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix); }

// Without a slash the prefix stays 32, a single host. *a is written only when the whole word is
// good.
bool parseNetwork(const std::string& word, TopoAgentList::Agent* a) {
    std::string address = word;
    int prefix = 32;
    size_t slash = word.find('/');
    if (slash != std::string::npos) {
        address = word.substr(0, slash);
        const std::string digits = word.substr(slash + 1);
        char* end = nullptr;
        long p = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || p < 0 || p > 32) return false;
        prefix = int(p);
    }
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) != 1) return false;
    a->mask = maskOf(prefix);
    a->network = ntohl(v4.s_addr) & a->mask;
    return true;
}

std::string networkText(const TopoAgentList::Agent& a) {
    in_addr v4{};
    v4.s_addr = htonl(a.network);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &v4, text, sizeof text);
    int prefix = 0;
    // Counts the one bits by shifting them out at the top, which gives the prefix because maskOf()
    // makes masks with no gaps.
    for (uint32_t m = a.mask; m != 0; m <<= 1) prefix++;
    return prefix == 32 ? std::string(text) : std::string(text) + "/" + std::to_string(prefix);
}

}  // namespace

// Appends to the list without clearing it, so a "station" line keeps the entries before it. If the
// interfaces cannot be read, the loopback network alone is added.
void TopoAgentList::addStationAddresses() {
    Agent loopback;
    loopback.mask = maskOf(8);
    loopback.network = INADDR_LOOPBACK & loopback.mask;
    agents_.push_back(loopback);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        Agent a;
        a.mask = 0xFFFFFFFFu;
        a.network = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        if (find(in_addr{htonl(a.network)}) == nullptr) agents_.push_back(a);
    }
    freeifaddrs(list);
}

void TopoAgentList::useStationAddresses() {
    agents_.clear();
    fromFile_ = false;
    addStationAddresses();
}

bool TopoAgentList::load(const std::string& path, std::string* why, std::vector<std::string>* notes) {
    agents_.clear();
    fromFile_ = true;
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO put at this path from
    // holding up the daemon.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            useStationAddresses();
            return true;
        }
        if (why) *why = path + ": " + strerror(errno) + "; no topology trap is applied";
        return false;
    }
    // Whoever may write the list decides what the network may do to the model.
    struct stat st{};
    // The checks use the open descriptor, not the path, so they concern the same file that is read
    // below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) ||
        st.st_size > off_t(kMaxFileBytes)) {
        close(fd);
        if (why)
            *why = path + ": not a regular file owned by root and writable by root alone; no topology trap is applied";
        return false;
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while (text.size() <= kMaxFileBytes && (n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    close(fd);

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string network, community, extra;
        // Blank lines and lines holding only a comment end here without a note.
        if (!(words >> network)) continue;
        words >> community >> extra;
        Agent a;
        // A third word spoils the line. "station" followed by a community also misses the branch
        // below, fails as an address and is noted.
        bool ok = extra.empty();
        if (ok && network == "station" && community.empty()) {
            addStationAddresses();
            continue;
        }
        ok = ok && parseNetwork(network, &a);
        a.needsCommunity = !community.empty();
        a.community = community;
        if (ok) agents_.push_back(a);
        else if (notes) notes->push_back(path + ":" + std::to_string(number) + ": not an agent line; skipped");
    }
    return true;
}

const TopoAgentList::Agent* TopoAgentList::find(in_addr sender) const {
    uint32_t a = ntohl(sender.s_addr);
    for (const Agent& g : agents_)
        if ((a & g.mask) == g.network) return &g;
    return nullptr;
}

std::string TopoAgentList::describe() const {
    if (agents_.empty()) return "none";
    std::string out;
    for (const Agent& a : agents_) {
        if (!out.empty()) out += ", ";
        out += networkText(a);
        // The community is the agent's secret: the log only says there is one.
        if (a.needsCommunity) out += " with a community";
    }
    return out;
}

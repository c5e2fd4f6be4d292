// Host and network names from addresses and back.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <rpcsvc/ypclnt.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzhost.h"
#include "topo_util.h"

namespace {

// Results are returned in these buffers, netBuf for netname and nisName for try_yp, so the next
// call of the same function replaces them.
char netBuf[65];
char nisKey[20];
char nisName[65];

unsigned firstOctet(uint32_t hostOrder) {
    return hostOrder >> 24;
}

}  // namespace

// Gives the address in network byte order, or all ones on failure. Dotted text is converted
// without asking the resolver, and then the entry stays null even though the call succeeded, so
// callers must test it separately.
uint32_t hostaddress(const char* name, struct hostent** entry) {
    if (entry != nullptr) *entry = nullptr;
    if (name == nullptr) return 0xFFFFFFFFu;
    in_addr_t a = inet_addr(name);
    if (a != INADDR_NONE) return a;
    struct hostent* h = gethostbyname_new(name);
    if (h == nullptr || h->h_addrtype != AF_INET || h->h_addr_list == nullptr || h->h_addr_list[0] == nullptr)
        return 0xFFFFFFFFu;
    if (entry != nullptr) *entry = h;
    uint32_t result;
    memcpy(&result, h->h_addr_list[0], sizeof result);
    return result;
}

const char* hostname(uint32_t address) {
    struct hostent* h = gethostbyaddr_new(&address, sizeof address, AF_INET);
    // The name belongs to the resolver's entry, and the fallback to inet_ntoa's buffer; copy
    // either before another lookup.
    if (h != nullptr && h->h_name != nullptr) return h->h_name;
    struct in_addr a;
    a.s_addr = address;
    return inet_ntoa(a);
}

const char* netname(uint32_t address, uint32_t mask) {
    uint32_t net = ntohl(address & mask);
    const char* found = nullptr;
    struct netent* n = getnetbyaddr(net, AF_INET);
    // With a full host mask the networks database name is not used and NIS is asked instead, as it
    // is when the database has no entry.
    if (n != nullptr && mask != 0xFFFFFFFFu)
        found = n->n_name;
    else
        found = try_yp(net);
    if (found != nullptr) {
        snprintf(netBuf, sizeof netBuf, "%s", found);
        return netBuf;
    }
    uint32_t a = ntohl(address);
    uint32_t m = ntohl(mask);
    netBuf[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < 4; ++i) {
        int shift = 24 - 8 * i;
        unsigned maskOctet = (m >> shift) & 0xFFu;
        // For the first octet shift + 8 is 32, a shift that is undefined for a 32-bit value, hence
        // the separate case.
        uint32_t rest = i == 0 ? a : (a & ((1u << (shift + 8)) - 1));
        if (maskOctet == 0 || (i > 0 && rest == 0)) break;
        unsigned octet = ((a >> shift) & 0xFFu) & maskOctet;
        used += snprintf(netBuf + used, sizeof netBuf - used, i == 0 ? "%u" : ".%u", octet);
    }
    return netBuf;
}

// Both lookups give numbers in host order, so the result is converted to network order. All ones
// means not found.
uint32_t netaddr(const char* name) {
    if (name == nullptr) return 0xFFFFFFFFu;
    struct netent* n = getnetbyname(name);
    if (n != nullptr) return htonl(n->n_net);
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
        in_addr_t v = inet_network(name);
        if (v != INADDR_NONE) return htonl(v);
    }
    return 0xFFFFFFFFu;
}

uint32_t getDefNetMask(uint32_t address) {
    unsigned o = firstOctet(ntohl(address));
    if (o >= 192 && o <= 223) return htonl(0xFFFFFF00u);
    if (o >= 128 && o <= 191) return htonl(0xFFFF0000u);
    return htonl(0xFF000000u);
}

const char* getNetName(uint32_t address) {
    uint32_t a = ntohl(address);
    unsigned o = firstOctet(a);
    uint32_t mask;
    int step;
    if (o < 128) {
        mask = 0xFF000000u;
        step = 8;
    } else if (o < 192) {
        mask = 0xFFFF0000u;
        step = 8;
    } else {
        mask = 0xFFFFFF00u;
        step = 4;
    }
    while ((a & ~mask) != 0) mask = static_cast<uint32_t>(static_cast<int32_t>(mask) >> step);
    uint32_t net = a & mask;
    const uint32_t widened = net;
    // Drops the zero octets at the end of the mask from both numbers: 0x0A010000 with mask
    // 0xFFFF0000 becomes 0x0A01.
    while (mask != 0 && (mask & 0xFFu) == 0) {
        net >>= 8;
        mask >>= 8;
    }
    // Networks databases differ in the form they keep: the short number
    // (10.1 as 0x0A01) or the number widened to 32 bits (0x0A010000).
    struct netent* n = getnetbyaddr(net, AF_INET);
    if (n == nullptr && widened != net) n = getnetbyaddr(widened, AF_INET);
    if (n != nullptr) return n->n_name;
    return try_yp(net);
}

const char* nisNetworkKey(uint32_t net) {
    // The number as the networks database keeps it: trailing zero octets
    // dropped, so its first octet is the highest non-zero one.
    uint32_t full = net;
    while (full != 0 && (full & 0xFF000000u) == 0) full <<= 8;
    unsigned octets[4] = {full >> 24, (full >> 16) & 0xFFu, (full >> 8) & 0xFFu, full & 0xFFu};
    int keep = octets[0] < 128 ? 1 : octets[0] < 192 ? 2 : octets[0] < 224 ? 3 : 4;
    int n = snprintf(nisKey, sizeof nisKey, "%u", octets[0]);
    for (int i = 1; i < 4; ++i) {
        // The octets of the class are kept even when zero; beyond them the first zero ends the
        // key. So 0x0A gives 10, 0x0A01 gives 10.1, and 0xAC gives 172.0.
        if (i >= keep && octets[i] == 0) break;
        n += snprintf(nisKey + n, sizeof nisKey - n, ".%u", octets[i]);
    }
    return nisKey;
}

const char* try_yp(uint32_t net) {
    char* domain = nullptr;
    if (yp_get_default_domain(&domain) != 0 || domain == nullptr || domain[0] == '\0') return nullptr;
    const char* key = nisNetworkKey(net);
    char* value = nullptr;
    int len = 0;
    if (yp_match(domain, "networks.byaddr", key, static_cast<int>(strlen(key)), &value, &len) != 0 ||
        value == nullptr)
        return nullptr;
    // The value comes with a length, which bounds the copy. The memory yp_match allocated is freed
    // once the text is in nisName.
    snprintf(nisName, sizeof nisName, "%.*s", len, value);
    free(value);
    return interpret(nisName, static_cast<int>(sizeof nisName - 1));
}

// Cuts the text at its first blank or tab, leaving the name at the start of a networks line. The
// terminator may land at text[length], so the buffer needs length + 1 bytes.
char* interpret(char* text, int length) {
    if (text == nullptr) return nullptr;
    int i = 0;
    while (i < length && text[i] != '\0' && text[i] != ' ' && text[i] != '\t') ++i;
    text[i] = '\0';
    return text;
}

// The registration programs' host and text helpers (qzshost.h).
#include "qzshost.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "qzhost.h"

int QZs_GetHostname(char* name, int size, char* osiName, char* network) {
    // Filled before the checks below, so the caller has the network kind even when the result is
    // -1.
    if (network) std::strcpy(network, "TCP");
    if (!name || size <= 0) return -1;
    // Zeroed and offered one byte short, so a host name cut by the system still ends in a null.
    char host[257] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) {
        name[0] = '\0';
        if (osiName && osiName != name) osiName[0] = '\0';
        return -1;
    }
    std::snprintf(name, static_cast<size_t>(size), "%s", host);
    // osiName is written with the same size as name, so it must have at least that much room.
    if (osiName && osiName != name) std::snprintf(osiName, static_cast<size_t>(size), "%s", host);
    return 0;
}

struct hostent* QZs_GetHostByName(const char* name, const char*, const char* network, struct hostent** entry) {
    struct hostent* h = nullptr;
    // A null network counts as not OSI and is looked up.
    if (name && *name && !(network && std::strcmp(network, "OSI") == 0)) {
        h = gethostbyname_new(name);
        if (h && !h->h_name) h = nullptr;
    }
    if (entry) *entry = h;
    return h;
}

char* QZsipAddr2str(const unsigned char* addr, char* out, size_t room) {
    if (!addr || !out) return nullptr;
    int n = std::snprintf(out, room, "%u.%u.%u.%u", addr[0], addr[1], addr[2], addr[3]);
    return n > 0 && static_cast<size_t>(n) < room ? out : nullptr;
}

int QZsisprint(const char* s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Compared unsigned, so octets from 0x80 up fail as too large.
        if (c < 0x20 || c >= 0x7f) return 0;
    }
    return 1;
}

int QZsmatches(const char* name, const char* wanted) {
    // A null matches nothing, not even another null.
    if (!name || !wanted) return 1;
    return std::strcmp(name, wanted) == 0 ? 0 : 1;
}

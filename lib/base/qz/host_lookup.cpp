// Host lookups that answer for the local host from a copy made once per
// process, so that the daemons' frequent questions about their own host do not
// each go to the resolver.
#include "qzhost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool firsttime = true;
struct hostent* local = nullptr;

void freeList(char** list) {
    if (!list) return;
    for (char** p = list; *p; ++p) std::free(*p);
    std::free(list);
}

void freeEntry(struct hostent* h) {
    if (!h) return;
    std::free(h->h_name);
    freeList(h->h_aliases);
    freeList(h->h_addr_list);
    std::free(h);
}

// A null-terminated copy of list whose items are each size bytes long, or
// strings when size is 0. false when memory is short.
bool copyList(char** from, size_t size, char*** to) {
    size_t n = 0;
    while (from && from[n]) ++n;
    char** list = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
    if (!list) return false;
    *to = list;
    for (size_t i = 0; i < n; ++i) {
        list[i] = size == 0 ? strdup(from[i]) : static_cast<char*>(std::malloc(size));
        if (!list[i]) return false;
        if (size != 0) std::memcpy(list[i], from[i], size);
    }
    return true;
}

// Deep copy of a resolver entry, which the next lookup would overwrite.
struct hostent* copyEntry(const struct hostent* from) {
    auto* h = static_cast<struct hostent*>(std::calloc(1, sizeof(struct hostent)));
    if (!h) return nullptr;
    h->h_addrtype = from->h_addrtype;
    h->h_length = from->h_length;
    h->h_name = strdup(from->h_name ? from->h_name : "");
    if (!h->h_name || !copyList(from->h_aliases, 0, &h->h_aliases) ||
        !copyList(from->h_addr_list, static_cast<size_t>(from->h_length), &h->h_addr_list)) {
        freeEntry(h);
        return nullptr;
    }
    return h;
}

// Makes the local host entry on the first lookup. When the host's name cannot
// be had or resolved, no entry is kept and every lookup goes to the resolver.
void learnLocalHost() {
    if (!firsttime) return;
    firsttime = false;
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return;
    if (const struct hostent* h = gethostbyname(name)) local = copyEntry(h);
}

}  // namespace

struct hostent* gethostbyname_new(const char* Name) {
    if (!Name) return nullptr;
    learnLocalHost();
    if (local && std::strcmp(Name, local->h_name) == 0) return local;
    return gethostbyname(Name);
}

struct hostent* gethostbyaddr_new(const void* addr, socklen_t len, int type) {
    if (!addr) return nullptr;
    // An address in network 0 is never a host's (0.x.x.x means "this network").
    if (len != 0 && static_cast<const unsigned char*>(addr)[0] == 0) return nullptr;
    learnLocalHost();
    if (local && static_cast<int>(len) == local->h_length && type == local->h_addrtype &&
        local->h_addr_list[0] && std::memcmp(addr, local->h_addr_list[0], len) == 0)
        return local;
    return gethostbyaddr(addr, len, type);
}

char* qzgethost(const char* name) {
    if (!name) return nullptr;
    struct in_addr address {};
    struct hostent* h = inet_pton(AF_INET, name, &address) == 1
                            ? gethostbyaddr_new(&address, sizeof address, AF_INET)
                            : gethostbyname_new(name);
    return h ? h->h_name : nullptr;
}

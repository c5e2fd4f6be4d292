#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "qzhost.h"
#include "qzwdb.h"
#include "zrutil.h"

namespace {

// A text of decimal digits only that fits an object id.
bool readObjectId(const char* text, QZwObjectId& id) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    errno = 0;
    unsigned long long v = strtoull(text, nullptr, 10);
    if (errno == ERANGE || v > 0xffffffffULL) return false;
    id = static_cast<QZwObjectId>(v);
    return true;
}

}  // namespace

QZwObjectId objectIdFromName(const char* text, bool numbersAccepted) {
    if (!text) return 0;
    QZwObjectId id = 0;
    if (numbersAccepted && readObjectId(text, id)) return id;
    if ((id = QZwDbSelectionNameToObjectId(text))) return id;
    if ((id = QZwDbHostnameToObjectId(text))) return id;
    if (struct hostent* h = gethostbyname_new(text)) {
        if (h->h_name && (id = QZwDbHostnameToObjectId(h->h_name))) return id;
    }
    // Only a text that reads as an address is looked up by address.
    struct in_addr addr;
    if (inet_aton(text, &addr)) {
        if (struct hostent* h = gethostbyaddr_new(&addr, 4, AF_INET)) {
            if (h->h_name && (id = QZwDbHostnameToObjectId(h->h_name))) return id;
        }
    }
    return 0;
}

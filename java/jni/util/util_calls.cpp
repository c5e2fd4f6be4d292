#include "util_calls.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <sys/stat.h>

#include <cstdio>

#include "qzhost.h"

namespace jniutil {

unsigned modeWith(unsigned mode, Permission kind, int options, bool set) {
    const unsigned owner = static_cast<unsigned>(kind);
    unsigned bits = 0;
    if (options & FP_USER) bits |= owner;
    if (options & FP_GROUP) bits |= owner >> 3;
    if (options & FP_OTHER) bits |= owner >> 6;
    return set ? (mode | bits) : (mode & ~bits);
}

int changePermission(const char* path, Permission kind, int options, bool set) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return -1;
    const unsigned mode = modeWith(st.st_mode & 07777, kind, options, set);
    return chmod(path, mode) == 0 ? 0 : -1;
}

int servicePort(const char* service, const char* protocol) {
    if (service == nullptr) return 0;
    errno = 0;
    const servent* s = getservbyname(service, protocol);
    if (s == nullptr) {
        std::fprintf(stderr, "getServicePort: getservbyname() failed (error:%d)\n", errno);
        return 0;
    }
    return ntohs(static_cast<uint16_t>(s->s_port));
}

bool hostnameExists(const char* name) { return name != nullptr && gethostbyname_new(name) != nullptr; }

QzSnmpConfInterface::QzSnmpConfInterface() { QZsnmpConfOpen(0); }

QzSnmpConfInterface::~QzSnmpConfInterface() {
    cleanupObject();
    QZsnmpConfClose();
}

void QzSnmpConfInterface::cleanupObject() {
    if (destEntry) QZsnmpConfFreeDest(destEntry);
    destEntry = nullptr;
    writeCommName = readCommName = nullptr;
    timeout = retry = pollInterval = -1;
}

const char* QzSnmpConfInterface::commlookupname(const char* nodeName, const char* address) {
    if (nodeName == nullptr && address == nullptr) return nullptr;
    if (destEntry) cleanupObject();
    // With no node name the address is the node.
    const char* key = nodeName && *nodeName ? nodeName : address ? address : "";
    destEntry = QZsnmpConfResolveDest(key, 1);
    if (destEntry == nullptr) return nullptr;
    const QZsnmpConfEntry* e = destEntry->confEntry;
    if (e == nullptr) return nullptr;
    readCommName = e->community;
    writeCommName = e->setCommunity;
    timeout = e->timeout;
    retry = e->retry;
    pollInterval = e->pollInterval;
    return e->community;
}

}  // namespace jniutil

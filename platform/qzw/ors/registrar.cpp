// The registrar's lookups (qzsregistrar.h) over the registration file.
#include "qzsregistrar.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "orsc.h"
#include "qzors.h"

namespace {

// The process's registrations, read again only when the file or its flush
// stamp changed; as large as the registration daemon's own cache.
ORSc& registrations() {
    static ORSc cache;
    static const bool made = cache.Create(100 << 10, 100 << 10, 100 << 10, 100 << 10) != 0;
    (void)made;
    return cache;
}

void copyCut(char* dst, size_t room, const std::string& src) {
    if (!dst) return;
    size_t n = src.size() < room - 1 ? src.size() : room - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// The host's IPv4 address: a dotted address as it stands, else the first
// address the resolver gives.
bool ipv4Of(const std::string& host, unsigned char out[4]) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
        std::memcpy(out, &a, 4);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    std::memcpy(out, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, 4);
    freeaddrinfo(res);
    return true;
}

}  // namespace

extern "C" int QZsInitRegistrar(void) { return 0; }

extern "C" void QZsSetRegistrarFile(const char* path) { registrations().SetDatabase(path ? path : QZS_ORS_FILE); }

extern "C" int QZsGetOMInfo(int, int, int, const char*, const char* kind, const char* key, char* omName,
                            QZcNetworkAddress* addr, int* stack, int* qos, int* opFlags, char* passwd) {
    if (!kind || !key || std::strcmp(kind, "AETITLE") != 0) return -2;
    QZsOrsEntry found;
    if (registrations().FindInstance(key, &found) != 1) return -1;
    const QZsOrsEntry* e = &found;
    unsigned char ip[4];
    if (!ipv4Of(e->targetHost, ip)) return -3;
    copyCut(omName, QZS_OM_NAME_MAX, e->agent);
    copyCut(passwd, QZS_OM_PASSWD_MAX, e->password);
    if (addr) {
        std::memset(addr, 0, sizeof *addr);
        addr->t = QZC_NETADDR_IP;
        std::memcpy(addr->u.ipAddress, ip, 4);
    }
    if (stack) *stack = e->stack == "QZs_ACMOT" ? QZS_STACK_ACMOT : e->stack == "QZs_ACMIP" ? QZS_STACK_ACMIP : QZS_STACK_UNKNOWN;
    if (qos) *qos = e->qos == "QZs_CMOT_TCP" ? QZS_QOS_CMOT_TCP : e->qos == "QZs_CMIP_EXP" ? QZS_QOS_CMIP_EXP : QZS_QOS_UNKNOWN;
    if (opFlags) {
        int f = 0;
        for (size_t i = 0; i < e->operations.size() && i < 31; i++)
            if (e->operations[i] == 'Y') f |= 1 << i;
        *opFlags = f;
    }
    return 0;
}

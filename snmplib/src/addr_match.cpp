// Host addresses: names and dotted texts to addresses, address patterns, and
// the form checks of address texts.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "qzhost.h"
#include "qzsnmp_addr.h"
#include "qzsnmp_hostaddr.h"
#include "qzstr.h"
#include "qzutil.h"

QZipAddr_t QZsnmpHostAddress(const char* host, struct hostent** hostEntry) {
    if (hostEntry) *hostEntry = nullptr;
    if (!host || !*host) return QZSNMP_NO_ADDR;
    QZipAddr_t addr = inet_addr(host);
    if (addr != QZSNMP_NO_ADDR) {
        if (hostEntry) {
            char name[256];
            strncpy(name, QZsnmpHostName(addr), sizeof name - 1);
            name[sizeof name - 1] = '\0';
            *hostEntry = gethostbyname_new(name);
        }
        return addr;
    }
    struct hostent* h = gethostbyname_new(host);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) return QZSNMP_NO_ADDR;
    memcpy(&addr, h->h_addr_list[0], sizeof addr);
    if (hostEntry) *hostEntry = h;
    return addr;
}

QZipAddr_t QZsnmpOfficialHostAddress(QZipAddr_t addr) {
    char name[256];
    strncpy(name, QZsnmpHostName(addr), sizeof name - 1);
    name[sizeof name - 1] = '\0';
    QZipAddr_t official = QZsnmpHostAddress(name, nullptr);
    return official == QZSNMP_NO_ADDR ? addr : official;
}

namespace {

// A decimal octet value of at most three digits and at most 255 up to the
// first non-digit; -1 when there is none or it is larger. Octets are never
// taken modulo 256: 256.1.1.1 must not stand for 0.1.1.1.
int octetValue(const char* s, const char* end) {
    int v = 0, digits = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (++digits > 3 || v > 255) return -1;
    }
    return digits ? v : -1;
}

}  // namespace

int QZsnmpInternetMatch(const char* pattern, QZipAddr_t addr) {
    if (!pattern) return -1;
    if (pattern[strspn(pattern, "0123456789-*.")] != '\0') return -1;
    char work[512];
    strncpy(work, pattern, sizeof work - 1);
    work[sizeof work - 1] = '\0';

    const char* fields[4] = {"*", "*", "*", "*"};
    int n = 0;
    char* save = nullptr;
    for (char* f = strtok_r(work, ".", &save); f && n < 4; f = strtok_r(nullptr, ".", &save)) fields[n++] = f;

    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&addr);
    for (int i = 0; i < 4; ++i) {
        const char* f = fields[i];
        const char* end = f + strlen(f);
        int byte = bytes[i];
        if (strcmp(f, "*") == 0) continue;
        if (strchr(f, '*')) return -1;
        const char* dash = strchr(f, '-');
        if (dash) {
            if (dash == f || dash[1] == '\0') return -1;
            int low = octetValue(f, dash);
            int high = octetValue(dash + 1, end);
            // Anything after the high number ("1-2-3") is as malformed as a
            // value out of range.
            if (low < 0 || high < 0 || strspn(dash + 1, "0123456789") != strlen(dash + 1)) return -1;
            if (byte < low || byte > high) return high < low ? -1 : 1;
            continue;
        }
        int v = octetValue(f, end);
        if (v < 0) return -1;
        if (v != byte) return 1;
    }
    return 0;
}

int verify3Dots(const char* text) {
    if (!text) return 0;
    int dots = 0;
    while (*text) {
        int len = mblen(text, 2);
        if (len == 2) {
            text += 2;
            continue;
        }
        if (*text == '.') ++dots;
        ++text;
    }
    return dots == 3 ? 1 : 0;
}

int _okIPAddr(const char* text) {
    if (!verify3Dots(text)) return 0;
    size_t len = strlen(text);
    if (text[0] == '.' || text[len - 1] == '.' || strstr(text, "..")) return 0;
    return 1;
}

int _QZsnmpIsIPaddr(const char* text) {
    if (!text || !*text) return 0;
    return _QZstrspn(text, "0123456789.") == strlen(text) ? 1 : 0;
}

// Host names of addresses and the security package's fixed parts.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "qzhost.h"
#include "qzsnmp_addr.h"

uint16_t snmpri_port = 0;
int secPackAvailable = 0;
QZipAddr_t snmpri_address = 0;
const int secPack_OID_len = 12;
const ObjectID spAgentAddressOID[] = {1, 3, 6, 1, 4, 1, 99, 12, 45, 1, 1, 0};
const ObjectID spNotificationAddressOID[] = {1, 3, 6, 1, 4, 1, 99, 12, 45, 2, 1, 0};

char* QZsnmpHostName(QZipAddr_t addr) {
    struct hostent* h = gethostbyaddr_new(&addr, sizeof addr, AF_INET);
    if (h && h->h_name) return h->h_name;
    struct in_addr a;
    a.s_addr = addr;
    return inet_ntoa(a);
}

uint16_t getSecPackPort() {
    struct servent* s = getservbyname("secpack", "udp");
    return s ? ntohs(static_cast<uint16_t>(s->s_port)) : 0;
}

int secPackCommunityName(const char* community) {
    if (!community || !community[0]) return 0;
    char a = community[0], b = community[1];
    if ((a == '1' || a == 'C') && b == '/') return 1;
    if (a == '3' && (b == 'N' || b == 'A' || b == 'P')) return 1;
    return 0;
}

int isSecPackAgentAddress(const ObjectID* oid) {
    return oid && std::memcmp(oid, spAgentAddressOID, sizeof(ObjectID) * secPack_OID_len) == 0;
}

int isSecPackNotificationAddress(const ObjectID* oid) {
    return oid &&
           std::memcmp(oid, spNotificationAddressOID, sizeof(ObjectID) * secPack_OID_len) == 0;
}

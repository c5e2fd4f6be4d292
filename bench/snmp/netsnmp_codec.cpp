/*
 * Builds one fixed SNMPv1 response and runs it through net-snmp's encoder and decoder. The start
 * function must run first, because encoding and decoding both take the session it fills. A
 * response can be encoded repeatedly before it is freed, while decoding makes and frees a PDU per
 * call.
 */
#include "netsnmp_codec.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>

namespace netsnmpanchor {

namespace {

netsnmp_session gSession;
char gCommunity[] = "public";

void add(netsnmp_pdu* pdu, oid column, u_char type, const void* value, size_t len) {
    // The last part is the row, so column 5 gives 1.3.6.1.2.1.2.2.1.5.3; it matches the index
    // value 3 sent in column 1.
    const oid name[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, column, 3};
    snmp_pdu_add_variable(pdu, name, sizeof name / sizeof name[0], type, value, len);
}

}  // namespace

bool start() {
    // No configuration files or MIBs: only the codec is measured.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    snmp_sess_init(&gSession);
    // These fields are set after snmp_sess_init, which clears the session.
    gSession.version = SNMP_VERSION_1;
    gSession.community = reinterpret_cast<u_char*>(gCommunity);
    gSession.community_len = strlen(gCommunity);
    return true;
}

void* makeResponse() {
    netsnmp_pdu* p = snmp_pdu_create(SNMP_MSG_RESPONSE);
    if (!p) return nullptr;
    p->version = SNMP_VERSION_1;
    p->reqid = 1804289383;
    // On the heap because snmp_free_pdu frees the community along with the PDU.
    p->community = static_cast<u_char*>(malloc(6));
    memcpy(p->community, "public", 6);
    p->community_len = 6;
    long index = 3, type = 6, mtu = 1500, speed = 1000000000, status = 1;
    // The octet count is above 2^31 but below 2^32, so it still fits an unsigned 32-bit counter.
    long octets = 3999999999L, packets = 123456789, ticks = 4410;
    const char descr[] = "eth0: Intel Corporation Ethernet Controller";
    const u_char mac[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
    add(p, 1, ASN_INTEGER, &index, sizeof index);
    add(p, 2, ASN_OCTET_STR, descr, sizeof descr - 1);
    add(p, 3, ASN_INTEGER, &type, sizeof type);
    add(p, 4, ASN_INTEGER, &mtu, sizeof mtu);
    add(p, 5, ASN_GAUGE, &speed, sizeof speed);
    add(p, 6, ASN_OCTET_STR, mac, sizeof mac);
    add(p, 8, ASN_INTEGER, &status, sizeof status);
    add(p, 9, ASN_TIMETICKS, &ticks, sizeof ticks);
    add(p, 10, ASN_COUNTER, &octets, sizeof octets);
    add(p, 11, ASN_COUNTER, &packets, sizeof packets);
    return p;
}

void freeResponse(void* pdu) { snmp_free_pdu(static_cast<netsnmp_pdu*>(pdu)); }

size_t encode(void* pdu, const uint8_t** message) {
    // net-snmp builds backwards from the end of a heap buffer, which it may
    // grow; one buffer serves every call, as in its own send path.
    static u_char* buf = static_cast<u_char*>(malloc(4096));
    static size_t cap = 4096;
    size_t offset = 0;
    // The build may replace buf and cap, so the start is computed afterwards: with cap 4096 and
    // offset 200 the message begins at buf + 3896. It holds only until the next call.
    if (!buf || snmp_build(&buf, &cap, &offset, &gSession, static_cast<netsnmp_pdu*>(pdu)) != 0)
        return 0;
    *message = buf + cap - offset;
    return offset;
}

bool decode(const uint8_t* data, size_t len, int* bindings) {
    netsnmp_pdu* p = snmp_pdu_create(0);
    if (!p) return false;
    bool ok = snmp_parse(nullptr, &gSession, p, const_cast<u_char*>(data), len) == 0;
    // Counted before the PDU is freed, and stored even when parsing failed; only a failed PDU
    // creation leaves *bindings untouched.
    int n = 0;
    for (netsnmp_variable_list* v = p->variables; v; v = v->next_variable) ++n;
    *bindings = n;
    snmp_free_pdu(p);
    return ok;
}

}  // namespace netsnmpanchor

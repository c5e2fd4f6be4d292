/*
 * Wraps net-snmp's blocking get behind an untyped session pointer. init comes first, open then
 * makes the session that getOnce can use again and again, and close ends it.
 */
#include "netsnmp_get.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>

namespace netsnmpget {

void init() {
    // No configuration files and no MIBs: names are given as numbers.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    // Both variables must be set before init_snmp, which reads them when it loads the MIBs.
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "/nonexistent", 1);
    init_snmp("bench_xmp_services");
}

void* open(const std::string& peer, const std::string& community) {
    std::string p = peer, c = community;
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_1;
    s.peername = &p[0];
    s.community = reinterpret_cast<u_char*>(&c[0]);
    s.community_len = c.size();
    s.retries = 0;
    // In microseconds, so 5 seconds; with no retries, a lost answer fails after one wait.
    s.timeout = 5000000;
    return snmp_open(&s);  // the session keeps copies of the peer and community
}

bool getOnce(void* session) {
    static const oid sysDescr[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(pdu, sysDescr, sizeof sysDescr / sizeof sysDescr[0]);
    netsnmp_pdu* response = nullptr;
    // The library takes over pdu here, so only the response is left to free, even when it carries
    // an error.
    int status = snmp_synch_response(static_cast<netsnmp_session*>(session), pdu, &response);
    bool ok = status == STAT_SUCCESS && response && response->errstat == SNMP_ERR_NOERROR && response->variables &&
              response->variables->type == ASN_OCTET_STR;
    if (response) snmp_free_pdu(response);
    return ok;
}

void close(void* session) {
    if (session) snmp_close(static_cast<netsnmp_session*>(session));
}

}  // namespace netsnmpget

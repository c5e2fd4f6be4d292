// Raw SNMP over the postmaster: an application registers as
// "QZCRAWSNMPREQ" to receive SNMP requests (and answers them by their
// transaction id) or as "QZCRAWAGENTTRAP" to receive traps. The handle of
// the calls is the connection's socket.
#pragma once

#include <netinet/in.h>

#include "qzc_pmclient.h"

#ifdef __cplusplus
extern "C" {
#endif

int QZcSNMPOpen(const char* objmgr_name, const char* passwd, const char* nmchar_name);
int QZcSNMPClose(int fd);
// source receives the sender's sockaddr_in (16 bytes); *buflen is the room
// of pdubuf in and the PDU's length out. The transaction id or a code.
int QZcSNMPReceive(int fd, void* source, unsigned char* pdubuf, int* buflen);
int QZcSNMPSendRsp(int fd, int tid, unsigned char* pdubuf, int pdulen);

enum { QZC_SNMP_BADCHAR = -201, QZC_SNMP_NOTREGISTERED = -204, QZC_SNMP_LINK = -215 };

#ifdef __cplusplus
}
#endif

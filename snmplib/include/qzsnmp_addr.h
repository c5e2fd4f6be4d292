// Host names of addresses, and what the message layer knows of the local
// security package: the relay that talks to agents on the manager's behalf
// and names the real agent in one extra binding of its own.
#pragma once

#include <cstdint>

#include "qzsnmp_types.h"

// The host name of addr (network order) by reverse lookup, or its dotted
// form when there is none. The text is not to be freed; the next call may
// overwrite it. It waits for the resolver: a daemon that names an agent per
// event takes QZagentName (qznamecache.h) instead, which never does.
char* QZsnmpHostName(QZipAddr_t addr);

// ---- security package -------------------------------------------------------

extern uint16_t snmpri_port;        // the package's UDP port, host order; 0 when absent
extern int secPackAvailable;        // 1 when snmpri_port is not 0
extern QZipAddr_t snmpri_address;   // 127.0.0.1 (network order) when available
extern const int secPack_OID_len;   // 12
extern const ObjectID spAgentAddressOID[];         // 1.3.6.1.4.1.99.12.45.1.1.0
extern const ObjectID spNotificationAddressOID[];  // 1.3.6.1.4.1.99.12.45.2.1.0

// The agent-address value: byte 0 the value 1, bytes 1-4 the agent's IPv4
// address, bytes 5-6 its UDP port, both in network order.
constexpr int QZSNMP_SECPACK_ADDR_LEN = 7;

// The package's port from the UDP service "secpack", host order; 0 when the
// service is not defined.
uint16_t getSecPackPort();

// 1 when community names a package profile ("1/", "C/", "3N", "3A", "3P" at
// its start), else 0; a null community names none.
int secPackCommunityName(const char* community);

// 1 when oid begins with the respective package OID, else 0; null gives 0.
// oid must have at least secPack_OID_len sub-identifiers: the caller checks
// the length, since none is passed.
int isSecPackAgentAddress(const ObjectID* oid);
int isSecPackNotificationAddress(const ObjectID* oid);

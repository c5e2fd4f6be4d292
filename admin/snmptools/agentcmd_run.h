// The shared state of the SNMP commands and the half that sends the request,
// prints the answer and ends the process.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "qzsnmp.h"
#include "qzsnmp_api.h"

extern const char* progname;
extern int cmdType;  // 0 get, 1 set, 2 get-next, 3 trap, 4 walk
extern int PDUTYPE;
extern int MINARGS;
extern int32_t retries;
extern int32_t interval;
extern int32_t remotePort;
extern int fulloid;
extern int html;
extern const char* mibWriteLock;
extern struct stat stat_buf;

[[noreturn]] void quit(int status);
// "<progname>: <library text of code>." on standard error, exit 1.
[[noreturn]] void snmpErrorExit(int code);

// Sends pdu over session and ends the process with the command's status.
// root: the walk's subtree (the last identifier parsed).
[[noreturn]] void runRequest(QZsnmpSession* session, QZsnmpPdu* pdu, QZsnmpPdu* templ, const ObjectID* root,
                             int rootLength);

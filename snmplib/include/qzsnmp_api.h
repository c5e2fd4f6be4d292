// The session layer of the SNMP library and what sits on it: opening a
// session to one agent, sending requests with back-off retransmission and
// getting the answers through callbacks, building PDUs, the blocking send,
// table walks, trap sessions on the trap daemon's stream, the X toolkit
// variants and the per-node parameter lookups.
//
// Every failure returns null or -1 and leaves its code in QZsnmpErrno
// (qzsnmp_errno.h); intervals count tenths of a second; addresses and ports
// kept in records are in network byte order.
#pragma once

#include <sys/select.h>
#include <sys/time.h>

#include <cstdint>

#include "qzsnmp_errno.h"
#include "qzsnmp_pdu.h"
#include "qzsnmp_session.h"
#include "qzsnmp_types.h"

// ---- process-wide state -------------------------------------------------------

extern unsigned long QZsnmpRequestID;  // the last request id handed out; 0 before the first open
extern struct timeval start_time;      // when the library initialised: trap time stamps count from here
extern int QZsnmpNoRspID;              // request id of the last request reported as timed out
extern int QZsnmpDebug;                // nonzero: receive and dispatch failures are printed

// The enterprise of traps that name none: the station's product subtree.
extern const ObjectID _QZsnmpDefaultEnterprise[];
constexpr int QZSNMP_DEFAULT_ENTERPRISE_LEN = 10;

// ---- sessions -----------------------------------------------------------------

// community null or empty: the configured one. retries, interval -1: the
// configured values. local_port, remote_port 0xFFFF (or -1): any local port,
// the configured remote port.
QZsnmpSession* QZsnmpOpen(const char* community, const char* peername, int retries, int interval,
                          int local_port, int remote_port, QZsnmpCallback callback,
                          void* callback_data);
int QZsnmpClose(QZsnmpSession* session);
// The request id put into the PDU (1 for a trap), or -1.
int QZsnmpSend(QZsnmpSession* session, QZsnmpPdu* pdu);
// Adds every session socket to fdset, stores the time until the earliest
// request expires (0x7FFFFFFF seconds when none) and returns the highest
// descriptor plus one.
int QZsnmpGetRetryInfo(fd_set* fdset, struct timeval* timeout);
void QZsnmpRead(fd_set* fdset);
// One checked PDU of one session, no callback; null with QZsnmpErrno set.
QZsnmpPdu* QZsnmpRecv(QZsnmpSession* session);
void QZsnmpDoRetry();

int _QZsnmpSendPdu(QZsnmpInternalSession* isp, QZsnmpSession* session, QZsnmpPdu* pdu,
                   struct timeval* tv);
void _QZsnmpDeleteReqPtr(QZsnmpInternalSession* isp, QZsnmpSession* session, QZsnmpRequestList* req);
int _QZsnmpProcessPdu(QZsnmpInternalSession* isp, QZsnmpSession* session, QZsnmpPdu* pdu);
QZsnmpPdu* _QZsnmpRecvPdu(QZsnmpInternalSession* isp, QZsnmpSession* session);
// The agent address of traps that name none: the session socket's local
// address, else the first interface other than loopback, else 0.
QZipAddr_t _QZsnmpGetDefaultAddress(QZsnmpSession* session);

// ---- PDU construction, blocking send, table walks -----------------------------

QZsnmpPdu* QZsnmpCreatePdu(int command);
QZsnmpPdu* QZsnmpCopyPdu(const QZsnmpPdu* pdu);
QZsnmpVarBind* QZsnmpAddNullVarBind(QZsnmpPdu* pdu, const ObjectID* oid, int oid_length);
QZsnmpVarBind* QZsnmpAddTypedVarBind(QZsnmpPdu* pdu, const ObjectID* oid, int oid_length, int type,
                                     const QZsnmpVal* value, int val_len);
// Consumes response; returns the request without the failing binding.
QZsnmpPdu* QZsnmpFixPdu(QZsnmpPdu* response, int command);
// The response (the caller frees it), or null.
QZsnmpPdu* QZsnmpBlockingSend(QZsnmpSession* session, QZsnmpPdu* pdu);
// The same, saying whether the request went out: from then on the session
// owns it (and frees it), before that the caller does.
QZsnmpPdu* _QZsnmpBlockingSendEx(QZsnmpSession* session, QZsnmpPdu* pdu, bool* sent);

typedef int (*QZsnmpTableRowProc)(QZsnmpVarBind* columns, int row_number, void* arg);
typedef int (*QZsnmpTableEntryProc)(QZsnmpVarBind* columns, void* arg);

// Rows passed to routine, or -1 (error 2 for a table without rows).
int QZsnmpGetTable(QZsnmpSession* session, const ObjectID* base, int base_length,
                   const ObjectID* columns, int column_count, QZsnmpTableRowProc routine, void* arg);
int QZsnmpGetTableEntry(QZsnmpSession* session, const ObjectID* base, int base_length,
                        const ObjectID* columns, int column_count, const ObjectID* key,
                        int key_length, QZsnmpTableEntryProc routine, void* arg);

// ---- trap sessions and the X toolkit ------------------------------------------

// A session on the trap daemon's stream; traps reach callback with reason 164.
QZsnmpSession* QZsnmpTrapOpen(QZsnmpCallback callback, void* callback_data);
// Where the trap a trap session last returned came from, as the trap daemon
// saw it (never what the trap says of itself): the address of a trap from the
// network, 127.0.0.1 for an event of a local process. False when there is
// none to tell.
bool QZsnmpTrapSender(QZsnmpSession* session, struct sockaddr_in* from);

// The toolkit's types, as its headers declare them.
typedef struct _XtAppStruct* XtAppContext;
typedef unsigned long XtIntervalId;
typedef unsigned long XtInputId;

struct QZsnmpXInfo {
    QZsnmpXInfo* next;
    QZsnmpSession* session;
    uint8_t type;            // command of the sent PDU: the reason given with its response
    int request_id;
    XtIntervalId intervalID;
    unsigned long interval;  // tenths of a second
    unsigned long ceiling;
};

QZsnmpSession* QZsnmpXOpen(XtAppContext app, const char* community, const char* peername,
                           int retries, int interval, int local_port, int remote_port,
                           QZsnmpCallback callback, void* callback_data);
QZsnmpSession* QZsnmpXTrapOpen(XtAppContext app, QZsnmpCallback callback, void* callback_data);
int QZsnmpXSend(QZsnmpSession* session, QZsnmpPdu* pdu);
int QZsnmpXClose(QZsnmpSession* session);
QZsnmpXInfo* del_from_list(QZsnmpInternalSession* isp, int request_id);

// ---- per-node parameters ------------------------------------------------------

typedef struct SNMPnodepw {
    char* name;
    uint32_t ipAddress;  // network order; 0 when unknown or proxied
    char* community;
    char* proxy;
    int32_t interval;
    int32_t retry;
    int32_t pollInterval;
    struct SNMPnodepw* next;
    char* setCommunity;
    int32_t nodeDownInterval;
    int32_t discoveryPoll;
    int32_t useAutoAdjust;
    int32_t fixedInterval;
    int32_t confInterval;
    int32_t routeEntries;
    int32_t discoverManage;
    uint16_t destPort;   // network order
} QZsnmpNodePw;

extern const char* QZsnmpDontProxyString;
extern int _QZfillInNodes;

void QZsnmpFillInNode(int fill);
QZsnmpNodePw* QZsnmpFindNodePwEx(const char* node, int use_cache);
QZsnmpNodePw* QZsnmpFindNodePw(const char* node);
QZsnmpNodePw* QZsnmpFindNodePwNoCache(const char* node);
char* QZsnmpGetNodeCommunity(const char* node);
char* QZsnmpGetNodeSetCommunity(const char* node);
char* QZsnmpGetNodeProxy(const char* node);
int QZsnmpGetNodeTimeout(const char* node);
int QZsnmpGetNodeRetry(const char* node);
int QZsnmpGetNodePollInterval(const char* node);
char* QZsnmpGetNodeCommunityViaIP(unsigned long addr, const char* node);
char* QZsnmpGetNodeSetCommunityViaIP(unsigned long addr, const char* node);
char* QZsnmpGetNodeProxyViaIP(unsigned long addr, const char* node);
int QZsnmpGetNodeTimeoutViaIP(unsigned long addr, const char* node);
int QZsnmpGetNodeRetryViaIP(unsigned long addr, const char* node);
int QZsnmpGetNodePollIntervalViaIP(unsigned long addr, const char* node);
QZsnmpNodePw* QZsnmpGetDefaultPw();

// Session records of the SNMP library: the public QZsnmpSession handed to
// every call and callback, and the private records behind it (the session's
// internal part, its pending requests and the process-wide session list).
// The message encoder reads the private part for the security package's
// agent-address binding.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "qzsnmp_pdu.h"
#include "qzsnmp_types.h"

struct QZsnmpSession;

// Called as callback(reason, session, pdu, callback_data). Reasons: the
// command of the answered request (160, 161, 163), 164 for a trap, 6 for a
// time-out (null PDU), 64 for a lost trap stream (null PDU).
typedef void (*QZsnmpCallback)(int reason, QZsnmpSession* session, QZsnmpPdu* pdu,
                               void* callback_data);

// Callback reasons that are not PDU commands.
enum : int {
    QZSNMP_REASON_TIMEOUT = 6,
    QZSNMP_REASON_LOST_TRAPD = 64,
};

// session_flags bits.
enum : uint16_t {
    QZSNMP_SESS_TRAPS = 0x1,     // the session accepts traps
    QZSNMP_SESS_PROXIED = 0x2,   // the destination is reached through a proxy
    QZSNMP_SESS_FREE_PDU = 0x4,  // the library frees PDUs it has sent
};

struct QZsnmpSession {
    uint8_t* community;          // for Get, GetNext and traps (owned)
    uint32_t community_len;
    int sock_fd;                 // -1 while none
    uint16_t session_flags;
    QZsnmpCallback callback;
    void* callback_data;
    uint8_t* setCommunity;       // for Set; may be null (owned)
    uint32_t setCommunity_len;
    // Zero or null at open; used only by the SNMP extension library.
    int32_t zrSnmpBind;
    uint8_t* KVRdecodeCnf;
    // A QZsnmpTrapSieve, owned by the session once set.
    void* KVRderegSieve;
};

// The trap sieve of a trap session: a received trap it refuses is dropped
// before any callback or QZsnmpRecv caller sees it, so that a program asking
// for some traps never handles the others. Closing the session releases it.
struct QZsnmpTrapSieve {
    bool (*accepts)(const QZsnmpTrapSieve* sieve, const QZsnmpPdu* pdu);
    void (*release)(QZsnmpTrapSieve* sieve);
};

// One outstanding Get, GetNext or Set.
struct QZsnmpRequestList {
    QZsnmpRequestList* next_request;
    int retries;             // transmissions so far
    int request_id;
    unsigned long interval;  // current time-out, tenths of a second
    unsigned long ceiling;   // back-off step once past 5 seconds; 0 before
    struct timeval time;     // last transmission
    struct timeval expire;
    QZsnmpPdu* pdu;          // kept for retransmission
    QZsnmpCallback callback; // null: the session's
    void* callback_data;     // null: the session's
};

struct QZsnmpXInfo;
class QZtrapStreamReader;

// Private flags of a session.
enum : uint16_t {
    QZSNMP_INT_X = 0x1,          // X toolkit session
    QZSNMP_INT_TRAPSTREAM = 0x2, // stream from the trap daemon
    QZSNMP_INT_CONNECTED = 0x4,  // transmit with send, not sendto
    QZSNMP_INT_PROXIED = 0x8,    // proxied destination (dump text only)
};

struct QZtrapResumeState;

struct QZsnmpInternalSession {
    QZsnmpRequestList* requests;  // oldest first
    char* peer_hostname;          // owned copy
    QZipAddr_t ipAddr;            // destination of requests and traps
    uint16_t snmp_port;           // network order
    uint16_t trap_port;           // network order
    int retries;
    long interval;                // tenths of a second
    uint16_t flags;               // QZSNMP_INT_*
    QZsnmpXInfo* xinfo;
    // The toolkit's application context and input id, kept opaque so that
    // programs without X need no toolkit headers.
    void* app_context;
    unsigned long inputID;
    // The real agent when the security package relays the session, else 0.
    uint16_t peer_remote_port;    // network order
    QZipAddr_t peer_remote_ipAddr;
    // A trap stream's record as far as it has arrived (trap sessions only):
    // the stream may deliver a record in pieces, and dropping a piece would
    // lose the framing of every record after it.
    QZtrapStreamReader* trapReader;
    // The sender words (src, pid) of the trap record QZsnmpRecv returned
    // last (trap sessions).
    uint32_t lastTrapSrc;
    int32_t lastTrapPid;
    // Where a reader that asked trapd for what it missed stands
    // (QZsnmpTrapResume); null on any other session.
    QZtrapResumeState* trapResume;
    // The receive time-out now set on the socket for the blocking send's
    // direct wait, in microseconds (0: none), and whether that wait is
    // unusable on this socket (it was found not to block).
    long long rcvTimeoutUs;
    bool noDirectWait;
};

struct QZsnmpSessionList {
    QZsnmpSessionList* next;
    QZsnmpSession* session;
    QZsnmpInternalSession* internal;
};

// Every open session of the process, newest first.
extern QZsnmpSessionList* Sessions;

// The private record of session, found through Sessions; null when the
// session is not listed.
QZsnmpInternalSession* QZsnmpFindInternal(const QZsnmpSession* session);

// The event channel: how the station's programs send events to the trap
// daemon trapd and, when they ask for it, receive every trap and event that
// trapd passes on.
//
// An event becomes an SNMPv1 trap of the station's enterprise
// (QZ_EVENT_ENTERPRISE, generic 6, specific = the event id) whose variables a
// receiver reads by position:
//   0       INTEGER  the channel's source number (the `kind` given at open)
//   1       string   node or object name
//   2       string   description
//   3       string   data
//   4       string   the sixth argument of send_event (a database or
//                    application name)
//   5 and on string  the extra strings of send_event_ex / send_event_ex_ex
// A null text is sent as an empty string.
//
// On the wire a channel speaks the trap stream of qzsnmp_trapstream.h: it
// opens with a HELLO record, waits for trapd's ACK, then sends each event as a
// trap record and (when receiving) reads trap records.
//
// Channels are not shared between threads; distinct channels may be used from
// distinct threads.
#pragma once

#include <cstdint>

#include "qzsnmp_trapstream.h"

// Capacities of the receive records.
constexpr int QZE_MAX_COMMUNITY = 128;   // bytes
constexpr int QZE_MAX_OID = 128;         // sub-identifiers
constexpr int QZE_MAX_VALUE = 512;       // bytes of a binding's value
constexpr int QZE_MAX_VARS = 40;         // bindings a caller usually makes room for

// One variable of a received trap.
struct SnmpVarBindEMS {
    ObjectID oid[QZE_MAX_OID];
    int oid_length;  // sub-identifiers
    int type;        // BER tag of the value (QZASN_*)
    union {
        int32_t integer;                  // INTEGER, Counter, Gauge, TimeTicks
        unsigned char string[QZE_MAX_VALUE];  // OCTET STRING, IpAddress, Opaque (not terminated)
        ObjectID objid[QZE_MAX_VALUE / sizeof(ObjectID)];
    } val;
    int val_len;  // bytes of a string, sub-identifiers of an OID, 1 for integers, 0 for NULL
};
typedef SnmpVarBindEMS EMSsnmpVarBind;

// A received trap. Before a receive the caller sets the capacities: clen
// (bytes of community, at most QZE_MAX_COMMUNITY), elen (sub-identifiers of
// enterprise, at most QZE_MAX_OID) and maxvars (room in the variable array);
// the receive replaces them by what was filled in. Longer values are cut to
// the capacity; bindings beyond maxvars are dropped.
struct snmp_trap_infoEMS {
    char community[QZE_MAX_COMMUNITY];  // not terminated
    int clen;
    ObjectID enterprise[QZE_MAX_OID];
    int elen;
    uint32_t agent;  // agent address, network order
    uint32_t time;   // the trap's time stamp, hundredths of a second
    int generic;
    int specific;
    int vars;        // bindings filled in
    int maxvars;     // capacity in; equal to vars after a receive
    int status;      // the record header's status
    uint32_t target; // the record header's target: category, or QZ_TRAPSTREAM_NO_CATEGORY
};

// A channel. Callers allocate it (often statically) and keep `sd` to poll it;
// the rest is the library's.
struct event_infoEMS {
    int sd;            // the connected socket, or -1 / 0 when there is none
    int trans;         // address type of the open: QZE_ADDR_*
    int source;        // the kind given at open: the source number of its events
    uint32_t agent;    // this host's address (network order): agent address of its events
    uint32_t manager;  // address of trapd's host (network order); 127.0.0.1 over a socket
    int32_t time;      // when the last event was sent, seconds
    int status;        // errno of the last failure, 0 after a success
    uint32_t target;   // flags of the channel (QZ_TRAPSTREAM_RECEIVES)
};
typedef event_infoEMS* EventInfo;

// Address types of open_event.
enum {
    QZE_ADDR_HOST = 1,    // a host name: trapd's socket when it names this host (or is null
                          // or empty), else TCP to its "zrtrapd-client" service
    QZE_ADDR_SOCKET = 2,  // the path of a UNIX-domain socket
    QZE_ADDR_TCP = 3,     // a host name or dotted address: TCP to its "zrtrapd-client" service
};

// Kinds: a kind from 1 to QZE_LAST_SOURCE names the source of a program that
// only sends (1 application, 14 services, ... as the event console shows
// them); such a channel receives nothing, so unread bytes never wait on it.
// Every other kind (0, 27, ...) opens a channel that also receives the trap
// stream.
constexpr int QZE_LAST_SOURCE = 21;

// Opens a channel to trapd and waits until trapd has registered it. Returns
// the descriptor (above 0; also stored in ei->sd), or -1 with errno set
// (ENOENT / ECONNREFUSED: trapd is not there; ETIMEDOUT: it did not answer).
// A null ei, or a null address with types 2 and 3, gives -1 (EINVAL).
int open_event(event_infoEMS* ei, int kind, const char* address, int addressType);

// Sends one event. Null texts count as empty; texts longer than
// QZE_MAX_VALUE bytes are cut. 0 on success, -1 with ei->status = errno on
// failure (no channel, trapd gone, message too large).
int send_event(event_infoEMS* ei, int eventId, const char* name, const char* description,
               const char* data, const char* appName);
int send_event_ex(event_infoEMS* ei, int eventId, const char* name, const char* description,
                  const char* data, const char* dbName, const char* extra1, const char* extra2,
                  const char* extra3);
int send_event_ex_ex(event_infoEMS* ei, int eventId, const char* name, const char* description,
                     const char* data, const char* dbName, const char* extra1, const char* extra2,
                     const char* extra3, const char* extra4, const char* extra5);

// The station event that tells the operator that a reader of the trap stream
// (zrcorrd, dadi) missed traps while it was away, because trapd's backlog no
// longer held them: the event console shows it under "Faults"; variable 1 is
// the reader's name, 2 the text, 3 the count.
constexpr int QZE_EVENT_TRAPS_MISSED = 0x03070040;
// Sends that event; 0, or -1 with errno as open_event and send_event leave it.
int QZeReportMissed(const char* reader, uint64_t missed);

// Waits (up to a few seconds) until trapd has handled every event sent on a
// channel that only sends: 0, or -1 with errno set (EINVAL on a receiving
// channel, ETIMEDOUT, ECONNRESET).
int QZeWaitHandled(event_infoEMS* ei);

// Receives one trap (blocking until a whole record has arrived) and decodes it
// into *trap and vars (see the capacities above). Returns the message's
// length (above 0); 0 when trapd closed the channel; -1 with errno set on a
// read error or a corrupt stream (EBADMSG), after which the channel is of no
// further use. A record whose message does not decode gives -1 with EBADMSG
// but leaves the channel usable.
int recv_event(event_infoEMS* ei, snmp_trap_infoEMS* trap, SnmpVarBindEMS* vars);

// As recv_event; *header (when not null) is set to the record's header, which
// stays valid until the next receive on the channel or its close.
int recv_event_hdr(event_infoEMS* ei, snmp_trap_infoEMS* trap, SnmpVarBindEMS* vars,
                   trap_headerEMS** header);

// 1 when a trap is one of the station's own events: generic 6 and an
// enterprise that begins with QZ_EVENT_ENTERPRISE. enterprise must hold at
// least QZ_EVENT_ENTERPRISE_LEN sub-identifiers (a snmp_trap_infoEMS's
// does); null gives 0. specific is not examined: every id is an event.
int isTrapWyck(int generic, int specific, const ObjectID* enterprise);

// Closes the channel; sd becomes -1. 0, or -1 when there was none.
int close_event(event_infoEMS* ei);

// ---- the message form, for trapd and tests ----------------------------------

// Decodes one SNMPv1 Trap message into *trap and vars, honouring the
// capacities as recv_event does. 0, or -1 when the bytes are not a Trap
// message. Relay bindings get no special treatment here: trapd has dealt with
// them before a message reaches the stream.
int QZeDecodeTrap(const uint8_t* msg, int len, snmp_trap_infoEMS* trap, SnmpVarBindEMS* vars);

// Encodes an event as the Trap message described at the top. strings[0..n-1]
// become variables 1..n. Returns the message length, or -1 when it does not
// fit into cap bytes.
int QZeEncodeEvent(uint8_t* out, int cap, int sourceNumber, int eventId, uint32_t agent,
                   uint32_t timeTicks, const char* const* strings, int n);

// Receiving topology events and decoding them into callbacks.
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qzstr.h"
#include "qzutil.h"
#include "topm_event.h"
#include "topo_format.h"

namespace {

using Slot = topoEventFunc topoEventSwitch::*;

int decodeFailed(TopoHandle th) {
    topoSetError(th, TOPO_E_EVDECODE, 0);
    return -1;
}

// ---- prefixes ----

// Words of the data: at least 2 and at least n. Send time, then the id.
int parseObjectPrefix(eventCallbackInfo* info, char* text, char** words, int n, TopoObjectId* id) {
    int got = splitEventData(text, words, n);
    if (got < 2 || got < n) return decodeFailed(info->th);
    unsigned t = 0;
    if (sscanf(words[0], "%u", &t) == 1) info->send_time = static_cast<TimeStamp>(t);
    *id = parseUnsigned(words[1]);
    if (*id == 0) return decodeFailed(info->th);
    return 0;
}

// The node's parser works on a copy of the data, leaving the event's own
// data string whole for the callback.
char dataForParsingTokens[128];

int parseNodePrefix(eventCallbackInfo* info, char** words, int n) {
    snprintf(dataForParsingTokens, sizeof dataForParsingTokens, "%s", info->data ? info->data : "");
    return parseObjectPrefix(info, dataForParsingTokens, words, n, &info->nodeid);
}

int parseIfPrefix(eventCallbackInfo* info, char** words, int n) {
    int got = splitEventData(info->data, words, n);
    if (got < 4 || got < n) return decodeFailed(info->th);
    info->ipaddr = inet_addr(words[0]);
    unsigned t = 0;
    if (sscanf(words[1], "%u", &t) == 1) info->send_time = static_cast<TimeStamp>(t);
    info->nodeid = parseUnsigned(words[2]);
    info->ifid = parseUnsigned(words[3]);
    if (info->nodeid == 0 || info->ifid == 0) return decodeFailed(info->th);
    return 0;
}

// ---- decoders ----

struct IdSlot {
    qzwevent_t id;
    Slot slot;
    TopoStatusType status;  // status events: the implied status
};

enum class Kind { Net, Seg, Node, If, Ack };

// What each decoder parses beyond its kind's prefix.
enum class Extra { None, Status, Flags, Segment, Oid };

struct Decoder {
    Kind kind;
    int words;  // data words parsed
    Extra extra;
    const IdSlot* ids;
    size_t count;
};

#define SLOT(name) &topoEventSwitch::name

const IdSlot ifIds[] = {{TOPM_EV_IF_ADDED, SLOT(newIfEvent), 0},
                        {TOPM_EV_IF_DELETED, SLOT(delIfEvent), 0},
                        {TOPM_EV_IF_DESCR, SLOT(ifDescChangedEvent), 0}};
const IdSlot ifStatusIds[] = {{TOPM_EV_IF_UP, SLOT(ifUpEvent), 2},          {TOPM_EV_IF_DOWN, SLOT(ifDownEvent), 4},
                              {TOPM_EV_IF_USER1, SLOT(ifUser1Event), 7},    {TOPM_EV_IF_USER2, SLOT(ifUser2Event), 8},
                              {TOPM_EV_IF_MANAGED, SLOT(ifMngdEvent), 1},   {TOPM_EV_IF_UNMANAGED, SLOT(ifUMngdEvent), 5},
                              {TOPM_EV_IF_UNREACHABLE, SLOT(ifUnreachEvent), 9}};
const IdSlot ifSegIds[] = {{TOPM_EV_IF_SEGMENT, SLOT(changeIfSegEvent), 0}};
const IdSlot ifFlagsIds[] = {{TOPM_EV_IF_FLAGS, SLOT(ifFlagsChangedEvent), 0}};
const IdSlot nodeIds[] = {{TOPM_EV_NODE_ADDED, SLOT(newNodeEvent), 0},
                          {TOPM_EV_NODE_DELETED, SLOT(delNodeEvent), 0},
                          {TOPM_EV_CNAT_NORMALIZED, SLOT(cnatNormalizedEvent), 0},
                          {TOPM_EV_NODE_NAME, SLOT(nodeNameChangedEvent), 0}};
const IdSlot nodeStatusIds[] = {
    {TOPM_EV_NODE_UP, SLOT(nodeUpEvent), 2},
    {TOPM_EV_NODE_DOWN, SLOT(nodeDownEvent), 4},
    {TOPM_EV_NODE_MARGINAL, SLOT(nodeMargEvent), 3},
    {TOPM_EV_NODE_MANAGED, SLOT(nodeMngdEvent), 1},
    {TOPM_EV_NODE_UNMANAGED, SLOT(nodeUMngdEvent), 5},
    {TOPM_EV_ROUTER_DOWN, SLOT(routerDownEvent), 4},
    {TOPM_EV_ROUTER_UNREACHABLE, SLOT(routerUnreachEvent), 9},
    {TOPM_EV_ROUTER_UP, SLOT(routerUpEvent), 2},
    {TOPM_EV_ROUTER_MARGINAL, SLOT(routerMargEvent), 3},
    {TOPM_EV_L2_UP, SLOT(nodeUpEvent), 2},
    {TOPM_EV_L2_DOWN, SLOT(nodeDownEvent), 4},
    {TOPM_EV_L2_MARGINAL, SLOT(nodeMargEvent), 3},
};
const IdSlot nodeOidIds[] = {{TOPM_EV_NODE_OID, SLOT(nodeOIDChangedEvent), 0}};
const IdSlot nodeFlagsIds[] = {{TOPM_EV_NODE_FLAGS, SLOT(nodeFlagsChangedEvent), 0}};
const IdSlot segIds[] = {{TOPM_EV_SEG_ADDED, SLOT(newSegEvent), 0}, {TOPM_EV_SEG_DELETED, SLOT(delSegEvent), 0}};
const IdSlot segStatusIds[] = {{TOPM_EV_SEG_UP, SLOT(segUpEvent), 2},
                               {TOPM_EV_SEG_DOWN, SLOT(segDownEvent), 4},
                               {TOPM_EV_SEG_MARGINAL, SLOT(segMargEvent), 3},
                               {TOPM_EV_SEG_MANAGED, SLOT(segMngdEvent), 1},
                               {TOPM_EV_SEG_UNMANAGED, SLOT(segUMngdEvent), 5}};
const IdSlot segFlagsIds[] = {{TOPM_EV_SEG_FLAGS, SLOT(segFlagsChangedEvent), 0}};
const IdSlot netIds[] = {{TOPM_EV_NET_ADDED, SLOT(newNetEvent), 0}, {TOPM_EV_NET_DELETED, SLOT(delNetEvent), 0}};
const IdSlot netStatusIds[] = {{TOPM_EV_NET_UP, SLOT(netUpEvent), 2},
                               {TOPM_EV_NET_DOWN, SLOT(netDownEvent), 4},
                               {TOPM_EV_NET_MARGINAL, SLOT(netMargEvent), 3},
                               {TOPM_EV_NET_UNREACHABLE, SLOT(netUnreachEvent), 9},
                               {TOPM_EV_NET_REACHABLE, SLOT(netReachAgainEvent), 1},
                               {TOPM_EV_NET_MANAGED, SLOT(netMngdEvent), 1},
                               {TOPM_EV_NET_UNMANAGED, SLOT(netUMngdEvent), 5}};
const IdSlot netFlagsIds[] = {{TOPM_EV_NET_FLAGS, SLOT(netFlagsChangedEvent), 0}};
const IdSlot ackIds[] = {{TOPM_EV_ACK, SLOT(evAckEvent), 0}, {TOPM_EV_UNACK, SLOT(evUnackEvent), 0}};

#undef SLOT

template <size_t N>
constexpr Decoder decoder(Kind k, int words, Extra e, const IdSlot (&ids)[N]) {
    return Decoder{k, words, e, ids, N};
}

const Decoder decoders[] = {
    decoder(Kind::If, 4, Extra::None, ifIds),
    decoder(Kind::If, 4, Extra::Status, ifStatusIds),
    decoder(Kind::If, 5, Extra::Segment, ifSegIds),
    decoder(Kind::If, 6, Extra::Flags, ifFlagsIds),
    decoder(Kind::Node, 2, Extra::None, nodeIds),
    decoder(Kind::Node, 2, Extra::Status, nodeStatusIds),
    decoder(Kind::Node, 3, Extra::Oid, nodeOidIds),
    decoder(Kind::Node, 4, Extra::Flags, nodeFlagsIds),
    decoder(Kind::Seg, 2, Extra::None, segIds),
    decoder(Kind::Seg, 2, Extra::Status, segStatusIds),
    decoder(Kind::Seg, 4, Extra::Flags, segFlagsIds),
    decoder(Kind::Net, 2, Extra::None, netIds),
    decoder(Kind::Net, 2, Extra::Status, netStatusIds),
    decoder(Kind::Net, 4, Extra::Flags, netFlagsIds),
    decoder(Kind::Ack, 0, Extra::None, ackIds),
};

int runDecoder(const Decoder& d, const IdSlot& is, topoEventSwitch* sw, eventCallbackInfo* info) {
    topoEventFunc fn = sw->*is.slot;
    if (!fn) return -4;
    char* words[8] = {};
    int r = 0;
    switch (d.kind) {
        case Kind::Net: r = parseObjectPrefix(info, info->data, words, d.words, &info->netid); break;
        case Kind::Seg: r = parseObjectPrefix(info, info->data, words, d.words, &info->segid); break;
        case Kind::Node: r = parseNodePrefix(info, words, d.words); break;
        case Kind::If: r = parseIfPrefix(info, words, d.words); break;
        case Kind::Ack: break;
    }
    if (r < 0) return -2;
    // The first word after the prefix.
    int extra = d.kind == Kind::If ? 4 : 2;
    asnObjid_t oid[TOPO_MAX_OID];
    switch (d.extra) {
        case Extra::None: break;
        case Extra::Status: info->newstatus = is.status; break;
        case Extra::Flags:
            info->new_flags = static_cast<flag_t>(atoi(words[extra]));
            info->old_flags = static_cast<flag_t>(atoi(words[extra + 1]));
            break;
        case Extra::Segment: info->segid = parseUnsigned(words[extra]); break;
        case Extra::Oid: {
            int count = 0;
            if (!parseOid(words[extra], oid, &count, TOPO_MAX_OID)) {
                topoSetError(info->th, TOPO_E_EVDECODE, 0);
                return -2;
            }
            info->new_oid = oid;
            info->new_oid_len = count;
            break;
        }
    }
    return fn(info) < 0 ? -1 : 0;
}

// Variable i's string value, terminated in its buffer.
char* stringVar(SnmpVarBindEMS* v) {
    int len = v->val_len;
    if (len < 0) len = 0;
    if (len >= QZE_MAX_VALUE) len = QZE_MAX_VALUE - 1;
    v->val.string[len] = '\0';
    return reinterpret_cast<char*>(v->val.string);
}

}  // namespace

int splitEventData(char* text, char** words, int n) {
    if (!text || n <= 0) return 0;
    int got = 0;
    for (char* w = _QZstrtok(text, " ", QZSTR_SKIPSEP); w && got < n; w = _QZstrtok(nullptr, " ", QZSTR_SKIPSEP))
        words[got++] = w;
    return got;
}

int decodeTopoEvent(topoEventSwitch* sw, eventCallbackInfo* info) {
    snmp_trap_infoEMS* sti = info->sti;
    SnmpVarBindEMS* vars = info->snmpvars;
    if (!sti || !vars || sti->vars < 5) {
        topoSetError(info->th, TOPO_E_EVDECODE, 0);
        return -2;
    }
    info->sourceid = vars[0].val.integer;
    info->objname = stringVar(&vars[1]);
    info->descr = stringVar(&vars[2]);
    info->data = stringVar(&vars[3]);
    info->db = stringVar(&vars[4]);
    info->ev_type = sti->specific;
    if (strcmp_new(info->db, info->th ? info->th->dbname : nullptr) != 0) return 0;
    for (const Decoder& d : decoders)
        for (size_t i = 0; i < d.count; ++i)
            if (d.ids[i].id == info->ev_type) return runDecoder(d, d.ids[i], sw, info);
    if (!sw->ignoreEvent) return -4;
    return sw->ignoreEvent(info) < 0 ? -1 : 0;
}

int topmHandleEvent(TopoHandle th, EventInfo ei, topoEventSwitch* sw) {
    static pid_t self = getpid();
    snmp_trap_infoEMS trap;
    memset(&trap, 0, sizeof trap);
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = QZE_MAX_VARS;
    static SnmpVarBindEMS vars[QZE_MAX_VARS];
    trap_headerEMS* header = nullptr;
    if (recv_event_hdr(ei, &trap, vars, &header) <= 0) {
        topoSetError(th, TOPO_E_EVRECV, errno);
        return -3;
    }
    if (header && header->pid == self) return 0;
    eventCallbackInfo info;
    memset(&info, 0, sizeof info);
    info.ei = ei;
    info.trap_header = header;
    info.sti = &trap;
    info.snmpvars = vars;
    info.th = th;
    if (isTrapWyck(trap.generic, trap.specific, trap.enterprise) && trap.specific != TOPM_EV_NOT_TOPO_1 &&
        trap.specific != TOPM_EV_NOT_TOPO_2) {
        int r = decodeTopoEvent(sw, &info);
        if (r != -4) return r;
    }
    if (sw->snmpEvent && sw->snmpEvent(&info) < 0) return -1;
    return 0;
}

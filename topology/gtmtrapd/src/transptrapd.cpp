/*
 * Takes traps off trapd's stream one at a time and turns each into an update entry. A receive
 * polls the socket, reads a PDU, asks the gate, copies the PDU into its decoded form and passes
 * that to var2Entry; whether this succeeds decides if the pending strings are released or left to
 * the entry. The session opened in the constructor may be null, and the methods that use it allow
 * for that. Outcomes are reported through the manager's current error, which the receive also
 * returns.
 */
#include "tmstransptrapd.h"

#include <arpa/inet.h>
#include <sys/select.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "qzsnmp_errno.h"
#include "qzsnmp_errors.h"
#include "qzsnmp_trapresume.h"
#include "zrsnmp_trapfilter.h"

namespace {

enum : uint32_t {
    TRAPD_EMS_ESTABLISHED = 0xB8000000u,
    TRAPD_EMS_CLOSING = 0xB8000004u,
    TRAPD_INVALID_TRAP = 0xB8000009u,
    TRAPD_EMS_FAILED = 0xE8000002u,
    TRAPD_RECEIVE_ERROR = 0xC8000004u,
    TRAPD_EMS_NOT_ESTABLISHED = 0xE800000Du,
    TRAPD_SELECT_FAILED = 0xC800000Eu,
};

// Builds "(PRESENT=SNMP_TRAP) && (SNMP_TRAP=6) && (" followed by one specific-number test for each
// topology trap, joined by "||". The closing bracket matters: it keeps the alternatives under the
// two conditions before them.
std::string specificsFilter() {
    std::string f = "(PRESENT=SNMP_TRAP) && (SNMP_TRAP=6) && (";
    for (int i = 0; i < TOPO_TRAP_COUNT; i++) {
        if (i > 0) f += " || ";
        f += "(SNMP_SPECIFIC=" + std::to_string(TOPO_TRAP_FIRST_SPECIFIC + i) + ")";
    }
    return f + ")";
}

// The static local keeps the text alive for the whole run, so the pointer taken from it for
// topoTrapFilter stays valid.
const std::string& filterText() {
    static const std::string f = specificsFilter();
    return f;
}

}  // namespace

const char* const topoTrapFilter = filterText().c_str();

// A failed open does not throw: the session stays null, the error is set, and later receives
// answer "not established".
TMSTranspTrapd::TMSTranspTrapd() : trapSession(zrSnmpTrapOpenFilter(nullptr, nullptr, topoTrapFilter)) {
    const char* place = "TMSTranspTrapd::TMSTranspTrapd()";
    if (trapSession == nullptr) {
        GtmError(gtmCode(TRAPD_EMS_FAILED), place);
        return;
    }
    errno = 0;
    GtmMsg(gtmCode(TRAPD_EMS_ESTABLISHED), place);
    GtmError(0, place);
    // The slots are process-wide, so kinds left by an earlier transport must not reach the first
    // trap of this one.
    resetEndpointKinds();
}

TMSTranspTrapd::~TMSTranspTrapd() {
    if (trapSession != nullptr) {
        GtmMsg(gtmCode(TRAPD_EMS_CLOSING), "TMSTranspTrapd::~TMSTranspTrapd()");
        QZsnmpClose(trapSession);
    }
}

gtmSocketIdType TMSTranspTrapd::getSocketId() { return trapSession != nullptr ? trapSession->sock_fd : -1; }

gtmReturnCode TMSTranspTrapd::recv7603Notif(Entry*& entry) {
    const char* place = "TMSTranspTrapd::recv7603Notif";
    if (trapSession == nullptr) {
        GtmError(gtmCode(TRAPD_EMS_NOT_ESTABLISHED), place);
        return GtmGetError();
    }
    int fd = trapSession->sock_fd;
    fd_set read;
    FD_ZERO(&read);
    // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET on a larger one would write
    // outside it.
    if (fd < 0 || fd >= FD_SETSIZE) {
        GtmError(gtmCode(TRAPD_SELECT_FAILED), place);
        return GtmGetError();
    }
    FD_SET(fd, &read);
    // A zero timeout makes select() a poll, which keeps the receive from waiting when nothing has
    // arrived.
    timeval none{0, 0};
    int ready = select(fd + 1, &read, nullptr, nullptr, &none);
    if (ready < 0) {
        GtmError(gtmCode(TRAPD_SELECT_FAILED), place);
        return GtmGetError();
    }
    if (ready == 0) {
        entry = nullptr;
        return GtmGetError();
    }
    QZsnmpPdu* pdu = QZsnmpRecv(trapSession);
    if (errno == ENOENT) errno = 0;
    if (pdu == nullptr) {
        // Only traps of other numbers, or part of a record, were waiting:
        // nothing to hand on yet, and the stream is sound.
        if (QZsnmpErrno == QZSNMPERR_RECVFROM && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            errno = 0;
            entry = nullptr;
            return GtmGetError();
        }
        GtmError(gtmCode(TRAPD_RECEIVE_ERROR), place);
        return GtmGetError();
    }
    // Counted before the gate is asked, because a refused trap has left the stream as well.
    takenCount++;
    if (!admitted(*pdu)) {
        // A refused trap never reaches pdu2TrapInfo, which frees the PDU on the other path, so it
        // is freed here.
        QZsnmpFreePdu(pdu);
        errno = 0;
        entry = nullptr;
        return GtmGetError();
    }
    snmp_trap_infoEMS trap;
    std::vector<SnmpVarBindEMS> vars(TOPO_TRAP_MAX_VARS);
    Entry* out = nullptr;
    // The PDU is gone after this call, whatever it returns. What is still needed must come from
    // trap, vars or the session.
    bool converted = pdu2TrapInfo(pdu, vars.data(), trap);
    // The agent a vertex made takes as its address is where the trap came
    // from as trapd saw it, never what the trap says of itself.
    trap.agent = vouchedSender();
    // A trap that did not fit has made no strings yet, so there is nothing pending to release.
    if (!converted) {
        entry = nullptr;
    } else if (!var2Entry(trap, vars.data(), out)) {
        deletePendingStrings();
        GtmForwardError(place);
        entry = nullptr;
    } else {
        // The entry now holds the strings, so only their records are dropped; deleting the strings
        // here would leave the entry with dangling pointers.
        forgetPendingStrings();
        GtmError(0, place);
        entry = out;
    }
    errno = 0;
    resetEndpointKinds();
    return GtmGetError();
}

// The number is loaded first so that an unusable state file is reported through why before
// anything is asked of trapd. The caller must pass a why that is not null.
bool TMSTranspTrapd::resume(const char* stateFile, std::string* why) {
    if (trapSession == nullptr) {
        *why = "no subscription";
        return false;
    }
    uint64_t last = QZ_TRAPSTREAM_FROM_NOW;
    if (!QZtrapResumeLoad(stateFile, &last, why)) return false;
    if (QZsnmpTrapResume(trapSession, stateFile) != 0) {
        *why = std::string("cannot ask trapd for the backlog: ") + QZsnmpErrString(QZsnmpErrno);
        return false;
    }
    return true;
}

void TMSTranspTrapd::settle() {
    if (trapSession != nullptr) (void)QZsnmpTrapResumeSave(trapSession);
}

uint64_t TMSTranspTrapd::missed() { return trapSession != nullptr ? QZsnmpTrapMissed(trapSession) : 0; }

uint32_t TMSTranspTrapd::vouchedSender() {
    sockaddr_in from{};
    if (trapSession == nullptr || !QZsnmpTrapSender(trapSession, &from)) return 0;
    return (ntohl(from.sin_addr.s_addr) >> 24) == 127 ? 0 : from.sin_addr.s_addr;
}

bool TMSTranspTrapd::admitted(const QZsnmpPdu& pdu) {
    if (gate == nullptr) return true;
    sockaddr_in from{};
    bool known = QZsnmpTrapSender(trapSession, &from);
    uint32_t s = static_cast<uint32_t>(pdu.specific_type);
    // The range test comes first because the number indexes the table. A number outside it counts
    // as adding, the stricter case for the gate.
    bool deletes = s >= TOPO_TRAP_FIRST_SPECIFIC && s < TOPO_TRAP_FIRST_SPECIFIC + TOPO_TRAP_COUNT &&
                   tableTrapConvTable[s - TOPO_TRAP_FIRST_SPECIFIC].notification == gtmDelete;
    return gate->admit(known ? &from.sin_addr : nullptr, pdu.community, pdu.community_length, !deletes);
}

// vars must have room for TOPO_TRAP_MAX_VARS elements. Lengths are checked before each copy, since
// the decoded arrays are of fixed size.
bool pdu2TrapInfo(QZsnmpPdu* pdu, SnmpVarBindEMS* vars, snmp_trap_infoEMS& trap) {
    memset(&trap, 0, sizeof trap);
    bool fits = pdu->community_length <= QZE_MAX_COMMUNITY && pdu->enterprise_length <= QZE_MAX_OID;
    if (fits) {
        if (pdu->community_length > 0) memcpy(trap.community, pdu->community, pdu->community_length);
        trap.clen = static_cast<int>(pdu->community_length);
        if (pdu->enterprise_length > 0)
            memcpy(trap.enterprise, pdu->enterprise, pdu->enterprise_length * sizeof(ObjectID));
        trap.elen = static_cast<int>(pdu->enterprise_length);
    }
    // This is the address the trap names for itself; recv7603Notif replaces it with the sender's
    // before converting.
    trap.agent = pdu->agent_addr;
    trap.time = pdu->time;
    trap.generic = pdu->generic_type;
    trap.specific = pdu->specific_type;
    int n = 0;
    // Variables past the limit are dropped without refusing the trap, whereas a single overlong
    // one ends the loop and refuses it all.
    for (const QZsnmpVarBind* b = pdu->variables; fits && b != nullptr && n < TOPO_TRAP_MAX_VARS;
         b = b->next_variable) {
        SnmpVarBindEMS& v = vars[n];
        memset(&v, 0, sizeof v);
        if (b->oid_length > QZE_MAX_OID) {
            fits = false;
            break;
        }
        memcpy(v.oid, b->oid, b->oid_length * sizeof(ObjectID));
        v.oid_length = static_cast<int>(b->oid_length);
        v.type = b->type;
        v.val_len = static_cast<int>(b->val_len);
        switch (b->type) {
        case QZASN_INTEGER:
        case QZASN_COUNTER:
        case QZASN_GAUGE:
        case QZASN_TIMETICKS:
            if (b->val.integer != nullptr) v.val.integer = *b->val.integer;
            break;
        case QZASN_OCTET_STR:
        case QZASN_IPADDRESS:
        case QZASN_OPAQUE:
            if (b->val_len > QZE_MAX_VALUE) fits = false;
            else if (b->val_len > 0) memcpy(v.val.string, b->val.string, b->val_len);
            break;
        case QZASN_OBJECT_ID:
            // For an OBJECT IDENTIFIER val_len counts sub-identifiers, not bytes, so the limit is
            // divided by their size and the copy multiplied by it.
            if (b->val_len > QZE_MAX_VALUE / sizeof(ObjectID)) fits = false;
            else if (b->val_len > 0) memcpy(v.val.objid, b->val.objid, b->val_len * sizeof(ObjectID));
            break;
        // Other types carry no value over; the length is zeroed so that nobody reads bytes that
        // were not copied.
        default: v.val_len = 0; break;
        }
        if (fits) n++;
    }
    // A refused trap hands on no variable at all.
    trap.vars = trap.maxvars = fits ? n : 0;
    if (!fits) GtmMsg(gtmCode(TRAPD_INVALID_TRAP), "pdu2TrapInfo", static_cast<unsigned>(trap.specific));
    QZsnmpFreePdu(pdu);
    return fits;
}

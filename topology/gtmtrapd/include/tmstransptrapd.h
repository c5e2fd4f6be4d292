// The transport of the topology manager's trap-daemon pseudo-session: it
// subscribes to the topology traps agents send to trapd and turns each into
// the update entry an application would have sent for the same change.
// Only the receive of updates does anything; it never blocks.
#pragma once

#include "gtmtrapconv.h"
#include "gtmtrapgate.h"
#include "qzsnmp.h"
#include "qzsnmp_api.h"
#include "zrottransp.h"

#include <string>

// The exact subscription: enterprise-specific traps numbered 0x70000000 to
// 0x70000024, whatever their enterprise.
extern const char* const topoTrapFilter;

class TMSTranspTrapd : public TMSTransp {
public:
    TMSTranspTrapd();
    ~TMSTranspTrapd() override;
    TMSTranspTrapd(const TMSTranspTrapd&) = delete;
    TMSTranspTrapd& operator=(const TMSTranspTrapd&) = delete;

    gtmReturnCode sendEntry(Entry&, unsigned int, commandType) override { return 0; }
    gtmReturnCode sendError(gtmReturnCode) override { return 0; }
    gtmReturnCode recvIndex(Entry*& entry) override {
        entry = nullptr;
        return 0;
    }
    gtmReturnCode send7603Notif(Entry&, unsigned char) override { return 0; }
    // One waiting trap as a new entry the caller owns, or null; the current
    // manager error after the call.
    gtmReturnCode recv7603Notif(Entry*& entry) override;
    gtmReturnCode sendBuffer(bufferTypeTMS&) override { return 0; }
    gtmReturnCode recvBufferAssync(bufferTypeTMS*&) override { return 0; }
    gtmReturnCode recvBufferLst(ObjectLst&) override { return 0; }
    gtmReturnCode recvEntryLst(EntryLst*&) override { return 0; }
    gtmSocketIdType getSocketId() override;

    // With a gate, a trap it refuses is taken off the stream and gives no
    // entry (and no error).
    void setGate(TopoTrapGate* g) { gate = g; }
    // The traps taken off the stream so far, applied or not.
    uint64_t taken() const { return takenCount; }
    // Asks trapd for every trap after the one whose number stateFile keeps,
    // and keeps the number there from now on (qzsnmp_trapresume.h). False
    // with why when the file cannot be used or the request not sent.
    bool resume(const char* stateFile, std::string* why);
    // Every trap received so far has had its turn: the state file says so.
    void settle();
    // Traps trapd's backlog no longer held when the subscription came back,
    // since the last call.
    uint64_t missed();

private:
    bool admitted(const QZsnmpPdu& pdu);
    // The address the last trap came from as trapd saw it, in network order;
    // 0 when unknown or a local process's (loopback).
    uint32_t vouchedSender();

    QZsnmpSession* trapSession;
    TopoTrapGate* gate = nullptr;
    uint64_t takenCount = 0;
};

// Copies a received trap into its decoded form and frees the PDU. False,
// with a note, for a trap with a field longer than the decoded form holds:
// a cut name would name another row, so such a trap is never cut.
bool pdu2TrapInfo(QZsnmpPdu* pdu, SnmpVarBindEMS* vars, snmp_trap_infoEMS& trap);

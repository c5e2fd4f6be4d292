// The MIB compare node ("Compare MIB Variable"): reads one MIB variable of
// the event's node by one SNMP Get and passes the event on when the rule's
// value compares with it as the rule says. It acts in every set-up.
//
// The rule's value is the left operand. Integer kinds compare as signed
// 32-bit numbers (a Counter of 2^31 or more is negative); the others as
// texts, the ordered comparisons over as many characters as the rule's
// value has.
//
// Where the program has work off the loop on (offloopwork.h), the Get runs
// in a process of its own and the event goes on when it ends.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "dnode.h"

class EventInst;
struct SNMPPdu;

class CompareMIBDnode : public Dnode {
public:
    CompareMIBDnode() = default;
    zrcString typeName() const override { return zrcString("CompareMIBDnode"); }
    zrcString argumentText() const override { return zrcString("CompareMIB"); }
    bool resolve(EventData* event) override;
    void setup(DnodeSetup* setup) override { setupChildren(setup); }
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "CompareMIB"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    CompareMIBDnode* asCompareMIBDnode() override { return this; }

    // The longest one Get waits for its agent, retransmissions included
    // (5 s unless set): the SNMP configuration's time-out and retries for
    // the target are cut to fit, so a silent agent holds the event (and,
    // when the Get runs in place, the rule sets) for that long at most.
    static void setDeadlineMs(int ms);
    static int deadlineMs();

    const zrcString& varName() const { return varName_; }
    void setVarName(const char* t) { varName_ = t ? t : ""; }
    const zrcString& targetAttr() const { return targetAttr_; }
    void setTargetAttr(const char* t) {
        targetAttr_ = t ? t : "";
        targetFlag_ = false;
    }
    bool targetFlag() const { return targetFlag_; }
    void setTargetFlag(bool f) {
        targetFlag_ = f;
        targetAttr_ = "";
    }
    const zrcString& compareValue() const { return compareValue_; }
    void setCompareValue(const char* t) {
        compareValue_ = t ? t : "";
        altCompareValue_ = "";
    }
    const zrcString& altCompareValue() const { return altCompareValue_; }
    void setAltCompareValue(const char* t) {
        altCompareValue_ = t ? t : "";
        compareValue_ = "";
    }
    const zrcString& auxTextA() const { return auxTextA_; }
    void setAuxTextA(const char* t) {
        auxTextA_ = t ? t : "";
        auxTextB_ = "";
    }
    const zrcString& auxTextB() const { return auxTextB_; }
    void setAuxTextB(const char* t) {
        auxTextB_ = t ? t : "";
        auxTextA_ = "";
    }
    const zrcString& community() const { return community_; }
    void setCommunity(const char* t) { community_ = t ? t : ""; }
    int32_t compareType() const { return compareType_; }
    void setCompareType(int32_t code) { compareType_ = code; }
    void setAuxFlag(bool f) { auxFlag_ = f; }

    // The host to ask; empty when the event names none or it is not known.
    std::string targetHost(EventInst* inst);
    // The Get of the variable on the target and the comparison: true when
    // the answer compares as the rule says; each failure logged.
    bool query(const std::string& target);
    // The name check and the comparison on the response's first binding.
    bool compareResponse(SNMPPdu* response);

private:
    zrcString varName_;
    zrcString targetAttr_;
    zrcString compareValue_;
    zrcString altCompareValue_;
    zrcString auxTextA_;
    zrcString auxTextB_;
    zrcString community_;
    int32_t compareType_ = 0;
    bool targetFlag_ = false;
    bool auxFlag_ = false;
};

// CompareMIBDnode(<varName>) and a line end.
std::ostream& operator<<(std::ostream& os, const CompareMIBDnode& node);

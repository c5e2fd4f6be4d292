// The SNMP set node ("Set MIB Variable"): when armed, has the action server
// run agentset on the event's node with the rule's variable, type and value,
// followed by the event's date and attributes. The event always goes on.
// The write community goes to agentset in its environment, never on its
// command line, which every user of the station may read.
//
// Every piece of the command, the rule's own as well as those from the
// event, passes nodehost::safePiece: the action server splits the command at
// blanks and at the first "~", so a piece with either, or with a quote,
// would change the command rather than fill its place.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "dnode.h"

class EventInst;

class SetMIBDnode : public Dnode {
public:
    SetMIBDnode();
    zrcString typeName() const override { return zrcString("SetMIBDnode"); }
    zrcString argumentText() const override { return zrcString("SetMIB"); }
    bool resolve(EventData* event) override;
    void setup(DnodeSetup* setup) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "SetMIB"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    SetMIBDnode* asSetMIBDnode() override { return this; }

    const zrcString& varName() const { return varName_; }
    void setVarName(const char* t) { varName_ = t ? t : ""; }
    const zrcString& varType() const { return varType_; }
    void setVarType(const char* t) { varType_ = t ? t : ""; }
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
    const zrcString& auxVarText() const { return auxVarText_; }
    void setAuxVarText(const char* t) {
        auxVarText_ = t ? t : "";
        varAttr_ = "";
    }
    const zrcString& varAttr() const { return varAttr_; }
    void setVarAttr(const char* t) {
        varAttr_ = t ? t : "";
        auxVarText_ = "";
    }
    const zrcString& setValue() const { return setValue_; }
    void setSetValue(const char* t) {
        setValue_ = t ? t : "";
        valueAttr_ = "";
    }
    const zrcString& valueAttr() const { return valueAttr_; }
    void setValueAttr(const char* t) {
        valueAttr_ = t ? t : "";
        setValue_ = "";
    }
    const zrcString& community() const { return community_; }
    void setCommunity(const char* t) { community_ = t ? t : ""; }
    void setUseEnterpriseId(bool f) { useEnterpriseId_ = f; }
    bool armed() const { return armed_; }

    std::string destinationHost(EventInst* inst);
    std::string varToBeSet(EventInst* inst);
    std::string valueToBeSet(EventInst* inst);
    // The command for the event's first instance; empty when something is
    // missing or refused (each logged).
    std::string commandLine(EventData* event);
    // What agentset's environment is given with the command: the community.
    std::vector<std::string> programEnv() const;

private:
    zrcString varName_;
    zrcString varType_;
    zrcString targetAttr_;
    zrcString auxVarText_;
    zrcString varAttr_;
    zrcString setValue_;
    zrcString valueAttr_;
    zrcString community_;
    bool targetFlag_ = false;
    bool useEnterpriseId_ = false;
    bool armed_ = false;
    std::string ruleSet_;
};

// SetMIBDnode(<varName>) and a line end.
std::ostream& operator<<(std::ostream& os, const SetMIBDnode& node);

// The correlation state node ("Set State"): when armed, has the action
// server run StateShift with the event's node and the state value, followed
// by the event's date and attributes. The event always goes on.
#pragma once

#include <iosfwd>
#include <string>

#include "dnode.h"

class EventInst;

class SetStateDnode : public Dnode {
public:
    SetStateDnode();
    zrcString typeName() const override { return zrcString("SetState"); }
    bool resolve(EventData* event) override;
    void setup(DnodeSetup* setup) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    SetStateDnode* asSetStateDnode() override { return this; }

    const zrcString& stateName() const { return stateName_; }
    void setStateName(const char* t) { stateName_ = t ? t : ""; }
    const zrcString& stateValue() const { return stateValue_; }
    void setStateValue(const char* t) {
        objectAttr_ = "";
        stateValue_ = t ? t : "";
    }
    const zrcString& objectAttr() const { return objectAttr_; }
    void setObjectAttr(const char* t) { objectAttr_ = t ? t : ""; }
    const zrcString& auxStateText() const { return auxStateText_; }
    void setAuxStateText(const char* t) {
        auxStateFlag_ = false;
        auxStateText_ = t ? t : "";
    }
    bool auxStateFlag() const { return auxStateFlag_; }
    void setAuxStateFlag(bool f) {
        auxStateText_ = "";
        auxStateFlag_ = f;
    }
    bool armed() const { return armed_; }

    std::string getOID(EventInst* inst);
    std::string stateToBeSet(EventInst* inst);
    // The command for the event's first instance; empty when something is
    // missing or refused (each logged).
    std::string commandLine(EventData* event);

private:
    zrcString stateName_;
    zrcString stateValue_;
    zrcString objectAttr_;
    zrcString auxStateText_;
    bool auxStateFlag_ = false;
    bool armed_ = false;
    std::string ruleSet_;
};

// SetStateDnode(<name>,<attribute>,<value>) and a line end.
std::ostream& operator<<(std::ostream& os, const SetStateDnode& node);

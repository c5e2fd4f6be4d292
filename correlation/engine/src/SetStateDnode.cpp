// The correlation state node.
#include "setstatednode.h"

#include <ostream>

#include "actiondnode.h"
#include "aotlog.h"
#include "nodehost.h"
#include "zrevent.h"
#include "zrtoken.h"

using nodehost::textOf;

using nodehost::attributeText;

// Builds a StateShift command from the host and state that an event yields, hands it to
// sendNodeLine and passes the event on to the children. An action setup must reach setup before
// resolve, since it arms the node and records the rule set. commandLine takes the host from getOID
// and the state from stateToBeSet, and gives an empty line when either is empty or fails its
// check. A new node has the same default text as name and label until load replaces them.
SetStateDnode::SetStateDnode() : stateName_("Set Corr State") { setLabel(stateName_); }

// A later null or non-action setup does not disarm the node, and the children are set up each
// time.
void SetStateDnode::setup(DnodeSetup* setup) {
    if (setup && setup->asActionSetup()) {
        AOT_TRACE(AOT_RESOLVE) << "SetStateDnode=" << *this << typeName() << std::endl;
        armed_ = true;
        ruleSet_ = ruleSetOfSetup(setup);
    }
    setupChildren(setup);
}

// The result is what hostOfText makes of the attribute's text, not the text itself.
std::string SetStateDnode::getOID(EventInst* inst) {
    if (objectAttr_.length() == 0) {
        AOT_ERROR << "SetStateDnode::getOID " << *this << "Failed" << std::endl;
        AOT_ERROR << "No OID Source identified" << std::endl;
        return "";
    }
    return nodehost::hostOfText(attributeText(inst, objectAttr_));
}

// A fixed stateValue_ wins: with "down" there, the event is not read.
std::string SetStateDnode::stateToBeSet(EventInst* inst) {
    if (stateValue_.length()) return textOf(stateValue_);
    if (objectAttr_.length()) return attributeText(inst, objectAttr_);
    AOT_ERROR << "SetStateDnode::stateToBeSet" << static_cast<const void*>(this) << "Failed" << std::endl;
    AOT_ERROR << "No State value identified" << std::endl;
    return "";
}

std::string SetStateDnode::commandLine(EventData* event) {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    if (inst == nullptr) return "";
    const std::string host = getOID(inst);
    AOT_ERROR << "corr setstate agent is " << host << std::endl;
    if (host.empty()) return "";
    const std::string state = stateToBeSet(inst);
    if (state.empty()) return "";
    // The texts are references to the two locals above, which outlive the array. Both go into the
    // line without quotes, and both are checked with alone true.
    const struct {
        const char* what;
        const std::string& text;
    } pieces[] = {{"host", host}, {"state value", state}};
    for (const auto& p : pieces) {
        std::string why;
        if (!nodehost::safePiece(p.text, true, &why)) {
            AOT_ERROR << "SetStateDnode::Resolve " << *this << " nothing sent: the " << p.what << " holds " << why
                      << std::endl;
            return "";
        }
    }
    // Host h1 and state down give /usr/QZ/bin/StateShift h1 down as the text handed to withEvent.
    return nodehost::withEvent("/usr/QZ/bin/StateShift " + host + " " + state, inst);
}

bool SetStateDnode::resolve(EventData* event) {
    AOT_TRACE(AOT_RESOLVE) << "SetStateDnode::Resolve " << *this << " = TRUE " << std::endl;
    if (!armed_) {
        nodehost::sendWhenArmed(false, std::string(), this);
    } else {
        // No environment entries go with this command. An empty line is passed on too, and the
        // node still returns true.
        sendNodeLine(commandLine(event), {}, ruleSet_, *this);
    }
    resolveChildren(event);
    return true;
}

int SetStateDnode::SetSig(ObjectSig& sig) {
    sig.add("SetStateDnode ");
    sig.add(stateName_);
    return 1;
}

void SetStateDnode::printAddress() {
    AotLog.current() << "SetStateDnode(" << getId() << ") name=" << stateName_ << " value=" << stateValue_
                     << " attrName=" << objectAttr_ << std::endl;
}

int SetStateDnode::store(zrTokenString& out) {
    out.addToken(stateName_);
    out.addToken(auxStateText_);
    out.addToken(int(auxStateFlag_));
    out.addToken(stateValue_);
    out.addToken(objectAttr_);
    out.addToken(getLabel());
    return 0;
}

// Tokens are matched by position with those of store. A flag is true for any number but 0.
int SetStateDnode::load(const zrString& data) {
    zrTokenReader r(data);
    stateName_ = r.text();
    auxStateText_ = r.text();
    auxStateFlag_ = r.number() != 0;
    stateValue_ = r.text();
    objectAttr_ = r.text();
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const SetStateDnode& node) {
    return os << "SetStateDnode(" << node.stateName() << "," << node.objectAttr() << "," << node.stateValue() << ")"
              << std::endl;
}

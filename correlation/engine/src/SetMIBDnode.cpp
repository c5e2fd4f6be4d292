// The SNMP set node.
#include "setmibdnode.h"

#include <ostream>

#include "actiondnode.h"
#include "actionfields.h"
#include "aotlog.h"
#include "nodehost.h"
#include "zrevent.h"
#include "zrtoken.h"

using nodehost::textOf;

using nodehost::attributeText;

// Builds a command line for an SNMP set from the event's first instance and hands it to
// sendNodeLine. An action setup has to reach setup first: it arms the node and records the rule
// set, and until then resolve builds no command. commandLine collects destination, variable and
// value through three helpers that return an empty string on failure, and one empty result
// abandons the command. The community travels apart from the command text, through programEnv.
SetMIBDnode::SetMIBDnode() : community_("public") {}

// A null or non-action setup leaves armed_ and ruleSet_ as they were, but the children are still
// set up.
void SetMIBDnode::setup(DnodeSetup* setup) {
    if (setup && setup->asActionSetup()) {
        AOT_TRACE(AOT_RESOLVE) << "SetMIBDnode=" << *this << typeName() << std::endl;
        armed_ = true;
        ruleSet_ = ruleSetOfSetup(setup);
    }
    setupChildren(setup);
}

// Two failures are logged apart: no text in the targetAttr_ attribute, and text for which
// hostOfText gives no host. Both return an empty string.
std::string SetMIBDnode::destinationHost(EventInst* inst) {
    const std::string text = attributeText(inst, targetAttr_);
    if (text.empty()) {
        AOT_ERROR << "SetMIBDnode::Resolve " << *this << "Failed" << std::endl;
        AOT_ERROR << "No Destination Address identified" << std::endl;
        return "";
    }
    std::string host = nodehost::hostOfText(text);
    if (host.empty()) AOT_ERROR << "SetMIBDnode::Resolve " << *this << " host '" << text << "' is not known" << std::endl;
    return host;
}

// A fixed name wins over one read from the event. The error below means that neither source is
// configured, not that the attribute was empty.
std::string SetMIBDnode::varToBeSet(EventInst* inst) {
    if (varName_.length()) return textOf(varName_);
    if (varAttr_.length()) return attributeText(inst, varAttr_);
    AOT_ERROR << "SetMIBDnode::varToBeSet" << static_cast<const void*>(this) << "Failed" << std::endl;
    AOT_ERROR << "No Variable Name identified" << std::endl;
    return "";
}

// The order is fixed value, attribute, enterprise. With setValue_ "7" and valueAttr_ also filled,
// the result is "7" and the event is not read.
std::string SetMIBDnode::valueToBeSet(EventInst* inst) {
    if (setValue_.length()) return textOf(setValue_);
    if (valueAttr_.length()) return attributeText(inst, valueAttr_);
    if (useEnterpriseId_) return attributeText(inst, zrString(EventInst::enterpriseIndex));
    AOT_ERROR << "SetMIBDnode::Resolve " << *this << " Failed" << std::endl;
    AOT_ERROR << "No variable value specified" << std::endl;
    return "";
}

std::string SetMIBDnode::commandLine(EventData* event) {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    if (inst == nullptr) return "";
    const std::string destination = destinationHost(inst);
    if (destination.empty()) return "";
    const std::string variable = varToBeSet(inst);
    if (variable.empty()) return "";
    const std::string value = valueToBeSet(inst);
    if (value.empty()) return "";
    // Each piece is checked before it joins the line. The value, the one piece the line puts in
    // double quotes, is passed with alone false.
    const struct {
        const char* what;
        std::string text;
        bool alone;
    } pieces[] = {{"destination", destination, true},
                  {"variable", variable, true},
                  {"type", textOf(varType_), true},
                  {"value", value, false}};
    for (const auto& p : pieces) {
        std::string why;
        if (!nodehost::safePiece(p.text, p.alone, &why)) {
            AOT_ERROR << "SetMIBDnode::Resolve " << *this << " nothing sent: the " << p.what << " holds " << why
                      << std::endl;
            return "";
        }
    }
    // Destination h1, variable v1, type t1 and value core 2 give /usr/QZ/bin/agentset h1 v1 t1
    // "core 2" as the text handed to withEvent.
    return nodehost::withEvent(
        "/usr/QZ/bin/agentset " + destination + " " + variable + " " + textOf(varType_) + " \"" + value + "\"", inst);
}

std::vector<std::string> SetMIBDnode::programEnv() const {
    return {std::string(actionfields::kCommunityVariable) + "=" + textOf(community_)};
}

bool SetMIBDnode::resolve(EventData* event) {
    AOT_TRACE(AOT_RESOLVE) << "SetMIBDnode::Resolve " << *this << " = TRUE " << std::endl;
    if (!armed_) {
        nodehost::sendWhenArmed(false, std::string(), this);
    } else {
        // An event that yields no command still gets here, with an empty line, and the children
        // run all the same.
        sendNodeLine(commandLine(event), programEnv(), ruleSet_, *this);
    }
    resolveChildren(event);
    return true;
}

int SetMIBDnode::SetSig(ObjectSig& sig) {
    sig.add("SetMIBDnode ");
    sig.add(varName_);
    return 1;
}

void SetMIBDnode::printAddress() {
    AotLog.current() << "SetMIBDnode Action=" << varName_ << " " << static_cast<const LabeledObject&>(*this)
                     << std::endl;
}

int SetMIBDnode::store(zrTokenString& out) {
    out.addToken(varName_);
    out.addToken(varType_);
    out.addToken(targetAttr_);
    out.addToken(int(targetFlag_));
    out.addToken(auxVarText_);
    out.addToken(varAttr_);
    out.addToken(setValue_);
    out.addToken(valueAttr_);
    out.addToken(int(useEnterpriseId_));
    out.addToken(community_);
    out.addToken(getLabel());
    return 0;
}

// Reads by position, so a token added to store needs its counterpart at the same place here.
// armed_ and ruleSet_ are not among the tokens, so loading does not arm a node.
int SetMIBDnode::load(const zrString& data) {
    zrTokenReader r(data);
    varName_ = r.text();
    varType_ = r.text();
    targetAttr_ = r.text();
    targetFlag_ = r.number() != 0;
    auxVarText_ = r.text();
    varAttr_ = r.text();
    setValue_ = r.text();
    valueAttr_ = r.text();
    useEnterpriseId_ = r.number() != 0;
    community_ = r.text();
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const SetMIBDnode& node) {
    return os << "SetMIBDnode(" << node.varName() << ")" << std::endl;
}

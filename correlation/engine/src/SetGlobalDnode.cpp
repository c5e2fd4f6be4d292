// The set-global node.
#include <cstring>
#include <ostream>

#include "aotlog.h"
#include "attrvalue.h"
#include "eventattrdnode.h"
#include "globaldnodes.h"
#include "globalvars.h"
#include "zrevent.h"
#include "zrtoken.h"

// Writes one value into a named global in zrGV whenever an event reaches the node, then passes the
// event on to its children. The value has one source: a literal, a word of an attribute, an
// attribute or trap field, or a step up or down from the global's present number. resolve tests
// the sources in a fixed order and uses the first that is set, so clearValueSource has to empty
// the old one before another is chosen. store and load carry the settings as a positional list of
// tokens.
SetGlobalDnode::SetGlobalDnode(const char* name, const char* literal) {
    // A node made without a literal has none: it sets nothing until it is
    // given a source.
    if (literal) literalValue = literal;
    if (name) {
        variableName = name;
        setLabel(zrString(name));
    }
}

// The name and label stay. A literal left behind would win over an attribute set later, because
// resolve looks at it first.
void SetGlobalDnode::clearValueSource() {
    literalValue = "";
    attributeName = "";
    fromEnterprise = fromGeneric = fromSpecific = increment = decrement = false;
    wordIndex = 0;
}

// Gives an empty string when there is no event instance. A host name of 300 characters comes back
// as its first 255.
zrcString SetGlobalDnode::originHost(EventData* e) {
    EventInst* inst = e ? e->eventInst(0) : nullptr;
    if (inst == nullptr) return zrcString();
    zrcString raw(inst->getAttribute(EventInst::agentIndex).asUnsigned());
    zrcString host = EventAttrDnode::originName(raw);
    return host.length() > 255 ? host.left(255) : host;
}

bool SetGlobalDnode::resolve(EventData* e) {
    EventInst* inst = e ? e->eventInst(0) : nullptr;
    const char* name = variableName.text();
    auto attr = [&](const char* n) { return inst ? inst->getAttribute(n) : AttrValue(); };
    if (literalValue.length() > 0) {
        zrGV->set(name, literalValue.text());
    } else if (wordIndex != 0) {
        // A word source has attributeName set as well, so it is tested before the attribute
        // branches, which would take the whole text.
        zrcString word = nthWord(attr(attributeName.text()).asString(), wordIndex);
        AOT_TRACE(AOT_RESOLVE) << "SetGlobalDnode::Resolve set global='" << name << "' (from attrName.wordlist) = '"
                               << word << "'" << std::endl;
        zrGV->set(name, word.text());
    } else if (attributeName == EventInst::agentIndex) {
        // The agent attribute needs its branch ahead of the general one, which would store the
        // attribute's text and not the origin name.
        zrcString host = originHost(e);
        AOT_TRACE(AOT_RESOLVE) << "SetGlobalDnode::Resolve Origin name is " << AttrValue(host) << std::endl;
        zrGV->set(name, host.text());
        AOT_TRACE(AOT_RESOLVE) << "SetGlobalDnode::Resolve set global='" << name << "' (from Origin) = '" << host
                               << "'" << std::endl;
    } else if (attributeName.length() > 0) {
        zrGV->set(name, attr(attributeName.text()).asString().text());
    } else if (fromEnterprise) {
        zrGV->set(name, attr(EventInst::enterpriseIndex).asString().text());
    } else if (fromGeneric) {
        zrGV->set(name, int(attr(EventInst::genericIndex).asLong()));
    } else if (fromSpecific) {
        zrGV->set(name, int(attr(EventInst::specificIndex).asLong()));
    } else if (increment || decrement) {
        Variable* v = zrGV->find(name);
        const int step = increment ? 1 : -1;
        // A global that does not exist yet counts as 0: the first increment stores 1, the first
        // decrement -1. From 4 they give 5 and 3. With both flags set, increment wins.
        zrGV->set(name, v ? int(v->intValue()) + step : step);
    }
    AOT_TRACE(AOT_RESOLVE) << "SetGlobalDnode::resolve " << *this << "= TRUE " << std::endl;
    if (Variable* v = zrGV->find(name))
        AOT_TRACE(AOT_RESOLVE) << "SetGlobalDnode::resolve Global " << name << " set to " << v->value() << std::endl;
    // Children run after the set, so they find the new value in zrGV. Their result does not change
    // this node's.
    resolveChildren(e);
    return true;
}

int SetGlobalDnode::SetSig(ObjectSig& sig) {
    sig.add("SetGlobalDnode ");
    sig.add(variableName);
    return 1;
}

void SetGlobalDnode::printAddress() {
    AotLog.current() << "SetGlobalDnode Action=" << variableName << " " << *static_cast<LabeledObject*>(this)
                     << std::endl;
}

int SetGlobalDnode::store(zrTokenString& out) {
    out.addToken(variableName);
    out.addToken(literalValue);
    out.addToken(attributeName);
    out.addToken(fromEnterprise ? 1 : 0);
    out.addToken(fromGeneric ? 1 : 0);
    out.addToken(fromSpecific ? 1 : 0);
    out.addToken(increment ? 1 : 0);
    out.addToken(decrement ? 1 : 0);
    out.addToken(label());
    out.addToken(wordIndex);
    return 0;
}

int SetGlobalDnode::load(const zrString& data) {
    // Tokens carry no names, so this must read them in the order in which store writes them.
    zrTokenReader r(data);
    variableName = r.text();
    literalValue = r.text();
    attributeName = r.text();
    // A flag keeps the low byte of the number, as a one-byte field does.
    fromEnterprise = (r.number() & 0xff) != 0;
    fromGeneric = (r.number() & 0xff) != 0;
    fromSpecific = (r.number() & 0xff) != 0;
    increment = (r.number() & 0xff) != 0;
    decrement = (r.number() & 0xff) != 0;
    setLabel(r.text());
    wordIndex = r.number();
    return 0;
}

std::ostream& operator<<(std::ostream& os, const SetGlobalDnode& n) {
    return os << "SetGlobalDnode(" << n.getVariableName() << ")" << std::endl;
}

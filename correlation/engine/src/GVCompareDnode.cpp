// The global-variable compare node.
#include <cstring>
#include <ostream>

#include "aotlog.h"
#include "attrvalue.h"
#include "globaldnodes.h"
#include "globalvars.h"
#include "zrevent.h"
#include "zrtoken.h"

// Compares a global variable, looked up through zrGV, with one operand and passes the event to the
// node's children only when the comparison holds. The constructors fill one operand field, or none
// when given null text or a zero number. On each event, resolve picks the operand in a fixed
// order, reduces the comparison to a strcmp-style number, and lets holds combine that number with
// the operator. The fields travel through store and load as a token sequence whose order both must
// share.
GVCompareDnode::GVCompareDnode(const char* name, const char* text, TextKind kind, int op) : compareOp(op) {
    if (name == nullptr) AOT_TRACE(AOT_NAMES) << "attribute name is null" << std::endl;
    variableName = name;
    if (text == nullptr) {
        AOT_TRACE(AOT_NAMES) << (kind == LITERAL     ? "attribute value is null"
                                 : kind == ATTRIBUTE ? "attribute name is null"
                                                     : "Enterprise Id is null")
                             << std::endl;
        // Leaves the operand field untouched, and resolve takes an empty text field as "not
        // given".
        return;
    }
    (kind == LITERAL ? literalValue : kind == ATTRIBUTE ? attributeName : enterpriseValue) = text;
}

// Zero cannot be used as an operand here: resolve reads a zero genericValue or specificValue as
// "not given", so a zero is only traced and the field keeps its initial value.
GVCompareDnode::GVCompareDnode(const char* name, int number, Field field, int op) : compareOp(op) {
    if (name == nullptr) AOT_TRACE(AOT_NAMES) << "attribute name is null" << std::endl;
    variableName = name;
    if (number == 0) {
        AOT_TRACE(AOT_NAMES) << (field == GENERIC ? "Generic Id is null" : "Specific Id is null") << std::endl;
        return;
    }
    (field == GENERIC ? genericValue : specificValue) = number;
}

// The operator is the index into the table, so the order of the words matters: 2 gives " gt ". A
// value outside 0 to 5, which load could read from stored data, gives the invalid text and not an
// out-of-range read.
const char* GVCompareDnode::compareWord(int op) {
    static const char* const words[] = {" eq ", " ne ", " gt ", " lt ", " ge ", " le "};
    return op >= 0 && op <= 5 ? words[op] : " INVALID COMPARE ";
}

// Here c is the sign of variable against operand, so GT means the variable sorts after the
// operand. The text branches of resolve compare characters, not numbers: variable "10" against
// literal "9" gives a negative c, so LT holds and GT does not. An unknown operator never holds.
bool GVCompareDnode::holds(int op, int c) {
    switch (op) {
    case EQ:
        return c == 0;
    case NE:
        return c != 0;
    case GT:
        return c > 0;
    case LT:
        return c < 0;
    case GE:
        return c >= 0;
    case LE:
        return c <= 0;
    default:
        return false;
    }
}

// The first operand that is set wins: literal, word of an attribute, origin host, whole attribute,
// then the trap fields. With none set, c stays 0, so EQ, GE and LE hold. A missing variable gives
// false whatever the operator, NE included. When the test holds, the result is that of the
// children, so a true comparison can still return false.
bool GVCompareDnode::resolve(EventData* e) {
    Variable* v = zrGV->find(variableName.text());
    if (v == nullptr) {
        AOT_TRACE(AOT_RESOLVE) << "GVDnode::resolve" << *this << "= FALSE, Global does not exist " << std::endl;
        return false;
    }
    EventInst* inst = e ? e->eventInst(0) : nullptr;
    // A null event, or one without a first instance, yields a default AttrValue here, so the
    // branches below need no null check of their own.
    auto attr = [&](const char* n) { return inst ? inst->getAttribute(n) : AttrValue(); };
    const zrcString mine = v->value();
    int c = 0;
    if (literalValue.length() > 0) {
        c = std::strcmp(mine.text(), literalValue.text());
    } else if (wordIndex != 0) {
        zrcString word = nthWord(attr(attributeName.text()).asString(), wordIndex);
        c = std::strcmp(mine.text(), word.text());
        AOT_TRACE(AOT_RESOLVE) << "GVCompareDnode::resolve Global '" << variableName << "' set to " << " Event Attr("
                               << attributeName << "." << wordIndex << ") = '" << word << "' compareResult = '" << c
                               << "'" << std::endl;
    } else if (attributeName == EventInst::agentIndex) {
        // This name has to be caught before the general attribute branch, which would read it from
        // the instance and not ask for the event's origin host.
        zrcString host = SetGlobalDnode::originHost(e);
        AOT_TRACE(AOT_RESOLVE) << "GVCompareDnode::Resolve Origin name is " << AttrValue(host) << std::endl;
        c = std::strcmp(mine.text(), host.text());
        AOT_TRACE(AOT_RESOLVE) << "GVCompareDnode::Resolve Global='" << variableName << "' (from Origin) = '" << host
                               << "'" << c << std::endl;
    } else if (attributeName.length() > 0) {
        zrcString value = attr(attributeName.text()).asString();
        c = std::strcmp(mine.text(), value.text());
        AOT_TRACE(AOT_RESOLVE) << "GVCompareDnode::resolve Global '" << variableName << "' set to '" << value
                               << "' compareResult = '" << c << "'" << std::endl;
    } else if (enterpriseValue.length() > 0 || genericValue != 0 || specificValue != 0) {
        // The trap-field tests: the first instance's field against the
        // stored value; 1 (greater) when equal, 0 (equal) when not. The
        // variable only has to exist.
        bool same = false;
        // Only one field is tested even if several are set: with both a generic and a specific
        // value, the specific one is not looked at.
        if (enterpriseValue.length() > 0)
            same = attr(EventInst::enterpriseIndex) == enterpriseValue;
        else if (genericValue != 0)
            same = attr(EventInst::genericIndex) == uint32_t(genericValue);
        else
            same = attr(EventInst::specificIndex) == uint32_t(specificValue);
        c = same ? 1 : 0;
    }
    const bool result = holds(compareOp, c);
    AOT_TRACE(AOT_RESOLVE) << "GVDnode::resolve" << *this << (result ? "= TRUE " : "= FALSE ") << std::endl;
    return result ? resolveChildren(e) : false;
}

int GVCompareDnode::SetSig(ObjectSig& sig) {
    sig.add("GVDnode");
    sig.add(variableName);
    sig.add(literalValue);
    return 1;
}

void GVCompareDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "GVCompareDnode Global=" << variableName << "Compare=" << compareOp;
    if (attributeName.length() > 0)
        os << "EventAttr=" << attributeName;
    else
        os << "Value=" << literalValue;
    os << std::endl;
}

// Tokens carry no names, so load must read them in exactly this order; a field added here needs
// its reader at the same position there.
int GVCompareDnode::store(zrTokenString& out) {
    out.addToken(variableName);
    out.addToken(literalValue);
    out.addToken(attributeName);
    out.addToken(compareOp);
    out.addToken(genericValue);
    out.addToken(specificValue);
    out.addToken(enterpriseValue);
    out.addToken(label());
    out.addToken(wordIndex);
    return 0;
}

int GVCompareDnode::load(const zrString& data) {
    zrTokenReader r(data);
    variableName = r.text();
    literalValue = r.text();
    attributeName = r.text();
    compareOp = r.number();
    genericValue = r.number();
    specificValue = r.number();
    enterpriseValue = r.text();
    setLabel(r.text());
    wordIndex = r.number();
    return 0;
}

// Used by the trace lines of resolve. Only the literal is printed on the right, so a node that
// compares with an attribute shows nothing after the operator.
std::ostream& operator<<(std::ostream& os, const GVCompareDnode& n) {
    return os << "GVCompareDnode(Attr:" << n.getVariableName() << GVCompareDnode::compareWord(n.getCompareOp())
              << n.getLiteralValue() << ")";
}

// The event attribute test node.
#include "eventattrdnode.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdlib>
#include <ostream>

#include "aotlog.h"
#include "attrvalue.h"
#include "qznamecache.h"
#include "zrevent.h"
#include "zrtoken.h"

// Tests one attribute of an event against a fixed text value and lets the child nodes run only
// when the comparison holds. The attribute is named as "name" or "name.N", where a word index of 0
// means the whole value. resolve() takes the left side from eventValue(), which turns an origin
// address into an agent name or picks out one word, and builds the right side from the stored
// text. store() and load() carry the same five fields in the same order.
EventAttrDnode::EventAttrDnode(const char* name, const char* value) {
    if (name == nullptr) AOT_TRACE(AOT_NAMES) << "attribute name is null" << std::endl;
    if (value == nullptr) AOT_TRACE(AOT_NAMES) << "attribute value is null" << std::endl;
    attributeName_ = name;
    value_ = value;
}

zrcString EventAttrDnode::argumentText() const {
    zrcString t(attributeName_);
    if (wordIndex_ != 0) {
        t.append(".");
        t.append(zrcString(wordIndex_));
    }
    return t;
}

// Splits at the dot: "1.3" gives name "1" and word 3. With no dot, or nothing after it, as in
// "1.", the index is 0, which eventValue() takes as the whole value.
void EventAttrDnode::setNameAndIndex(const char* typed) {
    zrcString t(typed);
    int dot = t.index('.');
    if (dot < 0) {
        attributeName_ = t;
        wordIndex_ = 0;
        return;
    }
    attributeName_ = t.left(dot);
    wordIndex_ = dot + 1 < t.length() ? t.right(dot + 1).asInt() : 0;
}

const char* EventAttrDnode::compareWord(int op) {
    static const char* const words[] = {" eq ", " ne ", " gt ", " lt ", " ge ", " le "};
    return op >= 0 && op <= 5 ? words[op] : " INVALID COMPARE ";
}

zrcString EventAttrDnode::originName(const zrString& text) {
    NullTerminatedzrString t(text);
    const char* s = t.c_str() ? t.c_str() : "";
    in_addr address{};
    // All digits means the address as one decimal number, put into s_addr as it stands. 4294967296
    // is one past 32 bits, so that text comes back unchanged.
    if (*s != '\0' && text.isAllDigits()) {
        char* end = nullptr;
        unsigned long raw = std::strtoul(s, &end, 10);
        if (*end != '\0' || raw > 0xFFFFFFFFul) return zrcString(text);
        address.s_addr = static_cast<in_addr_t>(raw);
    } else if (inet_pton(AF_INET, s, &address) != 1) {
        return zrcString(text);
    }
    // From the name cache: an unknown agent's events carry its address until
    // its lookup, made off this thread, gives a name.
    return zrcString(QZagentName(address.s_addr).c_str());
}

AttrValue EventAttrDnode::eventValue(EventData* event) const {
    EventInst* e = event ? event->eventInst(0) : nullptr;
    if (e == nullptr) return AttrValue();
    AttrValue v = e->getAttribute(attributeName_);
    // The origin is checked before the word index, so an index on the origin attribute has no
    // effect: the whole agent name is compared.
    if (attributeName_ == EventInst::agentIndex) return AttrValue(originName(v.asString()));
    if (wordIndex_ != 0) return AttrValue(nthWord(v.asString(), wordIndex_));
    return v;
}

bool EventAttrDnode::resolve(EventData* event) {
    AttrValue left = eventValue(event);
    AttrValue right(value_);
    bool holds = false;
    switch (compareOp_) {
    case EQ:
        holds = left == right;
        break;
    case NE:
        holds = left != right;
        break;
    case GT:
        holds = left > right;
        break;
    case LT:
        holds = left < right;
        break;
    case GE:
        holds = left >= right;
        break;
    case LE:
        holds = left <= right;
        break;
    // An operator outside the six leaves holds false, so the children do not run. load() takes the
    // number from the data without checking it.
    default:
        break;
    }
    AOT_TRACE(AOT_RESOLVE) << "EventAttributes::resolve(" << *this << (holds ? ") = TRUE " : ") = FALSE ")
                           << std::endl;
    return holds ? resolveChildren(event) : false;
}

int EventAttrDnode::SetSig(ObjectSig& sig) {
    sig.add("EventAttrDnode");
    sig.add(attributeName_);
    sig.add(value_);
    return 1;
}

void EventAttrDnode::printAddress() {
    AotLog.current() << "EventAttributes (Attr='" << attributeName_ << "' " << compareWord(compareOp_) << " Value='"
                     << value_ << "')" << std::endl;
}

// load() reads these tokens by position: name, operator, value, label, word index. A change of
// order here needs the same change there.
int EventAttrDnode::store(zrTokenString& out) {
    out.addToken(attributeName_);
    out.addToken(compareOp_);
    out.addToken(value_);
    out.addToken(label());
    out.addToken(wordIndex_);
    return 0;
}

int EventAttrDnode::load(const zrString& data) {
    zrTokenReader r(data);
    attributeName_ = r.text();
    compareOp_ = r.number();
    value_ = r.text();
    setLabel(r.text());
    wordIndex_ = r.number();
    return 0;
}

std::ostream& operator<<(std::ostream& os, const EventAttrDnode& n) {
    return os << "EventAttrDnode(Attr:" << n.getAttributeName() << EventAttrDnode::compareWord(n.getCompareOp())
              << n.getValue() << ")";
}

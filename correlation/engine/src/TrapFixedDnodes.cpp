// The trap field test nodes.
#include <cstdint>
#include <cstring>
#include <ostream>

#include "aotlog.h"
#include "trapdnodes.h"
#include "zrevent.h"
#include "zrtoken.h"

namespace {

EventInst* instanceOf(EventData* event) { return event ? event->eventInst(0) : nullptr; }

const char* truth(bool b) { return b ? "= TRUE" : "= FALSE"; }

bool allOf(const char* text, const char* allowed) {
    for (const char* p = text ? text : ""; *p; ++p)
        if (std::strchr(allowed, *p) == nullptr) return false;
    return true;
}

}  // namespace

// ---- Enterprise ------------------------------------------------------------

EnterpriseDnode::EnterpriseDnode(const char* enterpriseID) : enterpriseID_(enterpriseID) {}

bool EnterpriseDnode::resolve(EventData* event) {
    EventInst* e = instanceOf(event);
    bool holds = e && e->attributeEquals(EventInst::enterpriseIndex, enterpriseID_.c_str() ? enterpriseID_.c_str() : "");
    AOT_TRACE(AOT_RESOLVE) << "EnterpriseDnode: " << *this << truth(holds) << " "
                           << (e ? e->getAttribute(EventInst::enterpriseIndex).asString() : zrcString())
                           << (holds ? "==" : "!=") << enterpriseID_ << std::endl;
    return holds ? resolveChildren(event) : false;
}

int EnterpriseDnode::SetSig(ObjectSig& sig) {
    sig.add("EnterpriseDnode");
    sig.add(enterpriseID_);
    return 1;
}

void EnterpriseDnode::printAddress() {
    AotLog.current() << "EnterpriseDnode ID=" << enterpriseName_ << " " << static_cast<LabeledObject&>(*this)
                     << std::endl;
}

int EnterpriseDnode::store(zrTokenString& out) {
    out.addToken(enterpriseName_);
    out.addToken(enterpriseID_);
    out.addToken(label());
    return 0;
}

int EnterpriseDnode::load(const zrString& data) {
    zrTokenReader r(data);
    enterpriseName_ = r.text();
    enterpriseID_ = r.text();
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const EnterpriseDnode& n) {
    return os << "EnterpriseDnode(" << n.argumentText() << ")";
}

// ---- AgentAddr -------------------------------------------------------------

void AgentAddrDnode::setAddress(const char* text) {
    addressType_ = INVALID;
    addressText_ = text;
    if (std::strlen(text ? text : "") >= size_t(kTextMax)) return;
    if (allOf(text, "0123456789.")) {
        addressType_ = ADDRESS;
        address_.set(text);
    } else if (allOf(text, "0123456789.*")) {
        if (pattern_.set(text)) addressType_ = PATTERN;
    }
}

bool AgentAddrDnode::resolve(EventData* event) {
    EventInst* e = instanceOf(event);
    bool holds = false;
    if (e && addressType_ == ADDRESS) holds = e->originMatches(address_);
    else if (e && addressType_ == PATTERN) holds = e->originInAddress(pattern_);
    AOT_TRACE(AOT_RESOLVE) << "AgentAddrDnode: " << *this << truth(holds) << std::endl;
    return holds ? resolveChildren(event) : false;
}

int AgentAddrDnode::SetSig(ObjectSig& sig) {
    sig.add("AgentAddrDnode");
    sig.add(addressText_);
    return 1;
}

void AgentAddrDnode::printAddress() {
    AotLog.current() << "AgentAddrDnode addr=" << addressText_ << " " << static_cast<LabeledObject&>(*this)
                     << std::endl;
}

int AgentAddrDnode::store(zrTokenString& out) {
    out.addToken(addressText_);
    out.addToken(label());
    return 0;
}

int AgentAddrDnode::load(const zrString& data) {
    zrTokenReader r(data);
    zrcString text = r.text();
    setAddress(text.c_str());
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const AgentAddrDnode& n) {
    return os << "AgentAddrDnode(" << n.argumentText() << ")";
}

// ---- GenericID, SpecificID -------------------------------------------------

GenericIDDnode::GenericIDDnode(int id) : TrapNumberDnode(id, EventInst::genericIndex, "GenericIDDnode") {}

SpecificIDDnode::SpecificIDDnode(int id) : TrapNumberDnode(id, EventInst::specificIndex, "SpecificIDDnode") {}

bool TrapNumberDnode::resolve(EventData* event) {
    EventInst* e = instanceOf(event);
    bool holds = e && e->attributeEquals(attribute_, static_cast<uint32_t>(number_));
    AOT_TRACE(AOT_RESOLVE) << word_ << ": " << *this << truth(holds) << std::endl;
    return holds ? resolveChildren(event) : false;
}

int TrapNumberDnode::SetSig(ObjectSig& sig) {
    sig.add(word_);
    sig.add(number_);
    return 1;
}

void TrapNumberDnode::printAddress() {
    AotLog.current() << word_ << " ID=" << number_ << " " << static_cast<LabeledObject&>(*this) << std::endl;
}

int TrapNumberDnode::store(zrTokenString& out) {
    out.addToken(number_);
    out.addToken(label());
    return 0;
}

int TrapNumberDnode::load(const zrString& data) {
    zrTokenReader r(data);
    number_ = r.number();
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const TrapNumberDnode& n) {
    return os << n.word_ << "(" << n.number_ << ")";
}

// ---- TrapID ----------------------------------------------------------------

zrcString TrapIDDnode::argumentText() const {
    zrcString t(enterpriseName_);
    t.append(" ");
    return t;
}

bool TrapIDDnode::resolve(EventData* event) {
    EventInst* e = instanceOf(event);
    bool result = false;
    if (e) {
        zrcString enterprise = e->getAttribute(EventInst::enterpriseIndex).asString();
        result = isDottedPrefix(enterpriseID_, enterprise);
        AOT_TRACE(AOT_RESOLVE) << "Trap Settings: checking enterprise. result= " << result << std::endl;
        if (result && allTraps_ == 0) {
            zrcString generic = e->getAttribute(EventInst::genericIndex).asString();
            AttrValue specificValue = e->getAttribute(EventInst::specificIndex);
            zrcString specific = specificValue.asString();
            bool genericFound = false, specificFound = false;
            for (int i = 1, n = wordCount(genericList_); i <= n && !genericFound; ++i)
                genericFound = nthWord(genericList_, i) == generic;
            for (int i = 1, n = wordCount(specificList_); i <= n && !specificFound; ++i) {
                zrcString word = nthWord(specificList_, i);
                specificFound = word == specific ||
                                int64_t(word.asLong()) == int64_t(specificValue.asUnsigned());
            }
            result = genericFound && specificFound;
        }
    }
    bool passes = false;
    if (compareMode_ == EQUAL) {
        passes = result;
    } else if (compareMode_ == NOT_EQUAL) {
        passes = !result;
    } else {
        AOT_TRACE(AOT_TRAPSETTINGS) << "Trap Settings: invalid compare:" << compareMode_ << std::endl;
    }
    AOT_TRACE(AOT_TRAPSETTINGS) << "Trap Settings: " << *this << (passes ? " = TRUE" : " = FALSE") << std::endl;
    return passes ? resolveChildren(event) : false;
}

int TrapIDDnode::SetSig(ObjectSig& sig) {
    sig.add("TrapIDDnode");
    sig.add(enterpriseName_);
    sig.add(genericList_);
    sig.add(specificList_);
    return 1;
}

void TrapIDDnode::printAddress() {
    AotLog.current() << "Trap Settings(" << getId() << ") (" << enterpriseName_ << "," << enterpriseID_ << ","
                     << specificList_ << "," << genericList_ << ") " << static_cast<LabeledObject&>(*this)
                     << std::endl;
}

int TrapIDDnode::store(zrTokenString& out) {
    out.addToken(enterpriseName_);
    out.addToken(enterpriseID_);
    out.addToken(genericList_);
    out.addToken(specificList_);
    out.addToken(compareMode_);
    out.addToken(enterpriseEntry_);
    out.addToken(trapEntries_);
    out.addToken(label());
    out.addToken(allTraps_);
    return 0;
}

int TrapIDDnode::load(const zrString& data) {
    zrTokenReader r(data);
    enterpriseName_ = r.text();
    enterpriseID_ = r.text();
    genericList_ = r.text();
    specificList_ = r.text();
    compareMode_ = r.number();
    enterpriseEntry_ = r.text();
    trapEntries_ = r.text();
    setLabel(r.text());
    allTraps_ = r.number();
    return 0;
}

std::ostream& operator<<(std::ostream& os, const TrapIDDnode& n) {
    os << "TrapIDDnode('" << n.enterpriseID_ << "'," << n.specificList_ << "," << n.genericList_;
    switch (n.compareMode_) {
    case TrapIDDnode::EQUAL:
        return os << ", EQUAL)";
    case TrapIDDnode::NOT_EQUAL:
        return os << ", NOT_EQUAL)";
    default:
        return os << ", INVALID COMPARE)";
    }
}

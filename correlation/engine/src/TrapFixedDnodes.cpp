// The trap field test nodes.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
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

// An attribute's value where the instance keeps it (looked for first at the
// slot where every instance has it), or, for one it has not got yet, the
// value that getAttribute gives (which parses the instance first): the
// records of a parsed instance are not written for a look at its identity.
struct HeldValue {
    HeldValue(EventInst& e, int slot, const char* name, size_t length) {
        if (EventAttr* a = e.heldAttribute(slot, name, length)) {
            record = a;
            value = nullptr;
        } else {
            copy = e.getAttribute(name);
            value = &copy;
        }
    }
    const AttrValue& read() {
        if (value == nullptr) value = &record->eventValue();
        return *value;
    }
    AttrValue copy;
    const EventAttr* record = nullptr;
    const AttrValue* value;
};

// The text of a record whose value is an OID not yet written, written into
// room without making the value; false for any other value.
bool oidText(const HeldValue& held, char (&room)[kEnterpriseTextRoom], zrString& text) {
    uint32_t length = 0;
    const uint32_t* oid = held.record ? held.record->pendingOid(length) : nullptr;
    if (oid == nullptr) return false;
    text = zrString(zrOidText(room, oid, length));
    return true;
}

// Whether pattern is a dotted prefix of the OID's text (as isDottedPrefix
// decides), without writing the text: its parts are written one at a time
// and compared as they come, up to the pattern's end. Only for an OID whose
// text is never cut (kWholeParts parts, each at most eleven characters and
// a dot, stay below where the text is cut); -1 for a longer one.
constexpr uint32_t kWholeParts = 15;

int oidHasDottedPrefix(const zrString& pattern, const uint32_t* oid, uint32_t n) {
    if (n > kWholeParts) return -1;
    const char* p = pattern.c_str();
    const size_t pn = p ? strnlen(p, size_t(std::max(pattern.length(), 0))) : 0;
    if (pn == 0) return n == 0;  // only the empty text
    size_t at = 0;               // characters of the text compared
    for (uint32_t i = 0; i < n; ++i) {
        char part[16];
        char* end = part;
        if (i) *end++ = '.';
        end = std::to_chars(end, part + sizeof part, static_cast<int32_t>(oid[i])).ptr;
        const size_t w = size_t(end - part);
        if (at + w >= pn) {
            // The pattern ends in this part: it holds when the rest of the
            // pattern is the part's start and the part ends there (the text
            // then ends, or goes on with a dot).
            const size_t k = pn - at;
            return std::memcmp(part, p + at, k) == 0 && k == w;
        }
        if (std::memcmp(part, p + at, w) != 0) return 0;
        at += w;
    }
    return 0;  // the text is shorter than the pattern
}

// The value as AttrValue::asString gives it, without a copy: a text in
// place, a number written into room.
zrString textOf(const AttrValue& v, char (&room)[16]) {
    std::to_chars_result r{room, std::errc()};
    switch (v.type()) {
    case AttrValue::STRING:
        return v.text();
    case AttrValue::LONG:
        r = std::to_chars(room, room + sizeof room, static_cast<long>(v.asLong()));
        break;
    case AttrValue::ULONG:
        r = std::to_chars(room, room + sizeof room, static_cast<unsigned long>(v.asUnsigned()));
        break;
    default:
        return zrString();
    }
    return zrString(room, int(r.ptr - room));
}

// Whether test holds for some blank-separated word of the list (the words
// nthWord gives), each a view into the list.
template <class Test>
bool anyWord(const zrString& list, Test test) {
    const char* t = list.c_str();
    const int n = t ? list.length() : 0;
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    for (int i = 0; i < n && t[i];) {
        if (blank(t[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n && t[i] && !blank(t[i])) ++i;
        if (test(zrString(t + start, i - start))) return true;
    }
    return false;
}

// zrString::asLong of a word inside its list: the number stops at the blank
// or the NUL behind the word as it would at the end of a copy.
int32_t wordAsLong(const zrString& word) {
    const char* end = word.c_str() + word.length();
    if (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end))) return word.asLong();
    long v = std::strtol(word.c_str(), nullptr, 0);
    return static_cast<int32_t>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
}

// The unsigned 32-bit number whose decimal text (as AttrValue::asString
// writes it) the word is, or -1.
int64_t plainNumber(const zrString& word) {
    const char* t = word.c_str();
    const size_t n = t ? size_t(std::max(word.length(), 0)) : 0;
    uint32_t v = 0;
    const std::from_chars_result r = std::from_chars(t, t + n, v);
    if (n == 0 || r.ec != std::errc() || r.ptr != t + n) return -1;
    char back[16];
    const char* end = std::to_chars(back, back + sizeof back, static_cast<unsigned long>(v)).ptr;
    if (size_t(end - back) != n || std::memcmp(back, t, n) != 0) return -1;
    return int64_t(v);
}

// Whether a word of a list is the text (as zrString's == compares).
bool sameText(const std::string& word, const zrString& text) {
    return word.size() == size_t(text.length()) &&
           (word.empty() || std::memcmp(word.data(), text.c_str(), word.size()) == 0);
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
        // Read in place: the node runs for every event of its rule set.
        static const size_t enterpriseLength = std::strlen(EventInst::enterpriseIndex),
                            genericLength = std::strlen(EventInst::genericIndex),
                            specificLength = std::strlen(EventInst::specificIndex);
        HeldValue enterprise(*e, 0, EventInst::enterpriseIndex, enterpriseLength);
        char room[kEnterpriseTextRoom], numberRoom[16];
        uint32_t length = 0;
        const uint32_t* oid = enterprise.record ? enterprise.record->pendingOid(length) : nullptr;
        if (!partsRead_) readParts();
        int prefix = -1;
        if (oid && partsPlain_ && length <= kWholeParts)
            prefix = length >= parts_.size() && std::equal(parts_.begin(), parts_.end(), oid);
        else if (oid)
            prefix = oidHasDottedPrefix(enterpriseID_, oid, length);
        if (prefix >= 0) {
            result = prefix != 0;
        } else {
            zrString text;
            if (!oidText(enterprise, room, text)) text = textOf(enterprise.read(), numberRoom);
            result = isDottedPrefix(enterpriseID_, text);
        }
        AOT_TRACE(AOT_RESOLVE) << "Trap Settings: checking enterprise. result= " << result << std::endl;
        if (result && allTraps_ == 0) {
            HeldValue genericValue(*e, 1, EventInst::genericIndex, genericLength),
                specificValue(*e, 2, EventInst::specificIndex, specificLength);
            if (!listsRead_) readLists();
            const AttrValue& g = genericValue.read();
            const AttrValue& s = specificValue.read();
            const int64_t specificNumber = s.asUnsigned();
            bool genericHolds, specificHolds;
            if (g.type() == AttrValue::ULONG) {
                const int64_t number = g.asUnsigned();
                genericHolds = std::any_of(genericWords_.begin(), genericWords_.end(),
                                           [&](const GenericWord& word) { return word.plain == number; });
            } else {
                char room[16];
                const zrString generic = textOf(g, room);
                genericHolds = std::any_of(genericWords_.begin(), genericWords_.end(),
                                           [&](const GenericWord& word) { return sameText(word.text, generic); });
            }
            if (!genericHolds) {
                specificHolds = false;
            } else if (s.type() == AttrValue::ULONG) {
                specificHolds = std::any_of(specificWords_.begin(), specificWords_.end(), [&](const SpecificWord& word) {
                    return word.plain == specificNumber || word.number == specificNumber;
                });
            } else {
                char room[16];
                const zrString specific = textOf(s, room);
                specificHolds = std::any_of(specificWords_.begin(), specificWords_.end(), [&](const SpecificWord& word) {
                    return sameText(word.text, specific) || word.number == specificNumber;
                });
            }
            result = genericHolds && specificHolds;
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

void TrapIDDnode::readParts() {
    partsRead_ = true;
    partsPlain_ = false;
    parts_.clear();
    const char* p = enterpriseID_.c_str();
    const size_t n = p ? strnlen(p, size_t(std::max(enterpriseID_.length(), 0))) : 0;
    if (n == 0) return;
    for (size_t i = 0;;) {
        size_t j = i;
        while (j < n && p[j] != '.') ++j;
        int32_t v = 0;
        const std::from_chars_result r = std::from_chars(p + i, p + j, v);
        char back[16];
        const char* end = std::to_chars(back, back + sizeof back, v).ptr;
        if (r.ec != std::errc() || r.ptr != p + j || size_t(end - back) != j - i ||
            std::memcmp(back, p + i, j - i) != 0) {
            parts_.clear();
            return;
        }
        parts_.push_back(static_cast<uint32_t>(v));
        if (j == n) break;
        i = j + 1;
        if (i == n) {  // a dot at the end
            parts_.clear();
            return;
        }
    }
    partsPlain_ = true;
}

void TrapIDDnode::readLists() {
    genericWords_.clear();
    specificWords_.clear();
    anyWord(genericList_, [&](const zrString& word) {
        genericWords_.push_back({std::string(word.c_str(), size_t(word.length())), plainNumber(word)});
        return false;
    });
    anyWord(specificList_, [&](const zrString& word) {
        specificWords_.push_back(
            {std::string(word.c_str(), size_t(word.length())), int64_t(wordAsLong(word)), plainNumber(word)});
        return false;
    });
    listsRead_ = true;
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
    partsRead_ = false;
    genericList_ = r.text();
    specificList_ = r.text();
    listsRead_ = false;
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

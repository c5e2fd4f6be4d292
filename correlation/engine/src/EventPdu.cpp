// Turning an instance's trap PDU into attributes.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <climits>
#include <string>
#include <vector>

#include "eventpducodec.h"
#include "qzsnmp_pdu.h"
#include "qzwtrapconf.h"
#include "zrevent.h"

namespace {

constexpr size_t kOidRoom = kEnterpriseTextRoom;
constexpr size_t kOidStop = 190;    // past this the text is cut
constexpr int kMaxCommunity = 128;  // bytes of "Community"
constexpr int kConfVars = 50;       // bindings handed to the trap configuration

// Whether the locale's multibyte reading applies: LANG names a locale other
// than the byte-wise ones.
bool multibyteLang() {
    const char* lang = std::getenv("LANG");
    if (lang == nullptr) return false;
    for (const char* byteWise : {"C", "En_US", "en_US", "EN_US"})
        if (std::strcmp(lang, byteWise) == 0) return false;
    return true;
}

bool printable(const uint8_t* bytes, size_t n) {
    if (n == 0) return true;
    if (multibyteLang()) {
        std::mbstate_t state{};
        size_t at = 0;
        while (at < n) {
            wchar_t wc = 0;
            size_t used = std::mbrtowc(&wc, reinterpret_cast<const char*>(bytes) + at, n - at, &state);
            if (used == 0 || used == size_t(-1) || used == size_t(-2)) return false;
            if (!std::iswprint(wint_t(wc)) && !std::iswspace(wint_t(wc))) return false;
            at += used;
        }
        return true;
    }
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = bytes[i];
        if (b <= 7 || b == 127 || b >= 166) return false;
    }
    return true;
}

std::string octetText(const uint8_t* bytes, size_t n) {
    if (bytes == nullptr || n == 0) return "";
    if (printable(bytes, n)) return std::string(reinterpret_cast<const char*>(bytes), n);
    std::string out = "0x";
    char hex[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, "%2.2x", bytes[i]);
        out += hex;
    }
    return out;
}

std::string bindingText(const QZsnmpVarBind* v) {
    switch (v->type) {
    case QZASN_INTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        return v->val.integer ? std::to_string(*v->val.integer) : "0";
    case QZASN_OCTET_STR:
        return octetText(v->val.string, v->val_len);
    case QZASN_NULL:
        return "";
    case QZASN_OBJECT_ID:
        return dottedOid(v->val.objid, v->val_len, OidComponents::Signed);
    case QZASN_IPADDRESS: {
        uint8_t b[4] = {0, 0, 0, 0};
        if (v->val.string) std::memcpy(b, v->val.string, std::min<size_t>(4, v->val_len));
        char text[20];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
        return text;
    }
    default:
        return "UNKNOWN TYPE";
    }
}

std::string communityText(const QZsnmpPdu* pdu) {
    if (pdu->community == nullptr) return "";
    size_t n = std::min<size_t>(pdu->community_length, kMaxCommunity);
    const char* c = reinterpret_cast<const char*>(pdu->community);
    return std::string(c, strnlen(c, n));
}

}  // namespace

// The enterprise's text, written into the caller's room of kOidRoom bytes
// (an event takes it as its first attribute: no text of its own is made).
const char* zrOidText(char* text, const ObjectID* oid, uint32_t length) {
    // Traps of one enterprise come in runs: the last text made is kept (per
    // thread) and taken again for the same OID.
    thread_local std::vector<ObjectID> lastOid;
    thread_local std::string lastText;
    if (oid && length == lastOid.size() && !lastOid.empty() &&
        std::memcmp(oid, lastOid.data(), sizeof(ObjectID) * length) == 0) {
        std::memcpy(text, lastText.c_str(), lastText.size() + 1);
        return text;
    }
    size_t used = 0;
    text[0] = '\0';
    for (uint32_t i = 0; oid && i < length; ++i) {
        // Formatted by hand: this runs for every event received.
        char part[16];
        char* at = part;
        if (i) *at++ = '.';
        at = std::to_chars(at, part + sizeof part, static_cast<int32_t>(oid[i])).ptr;
        *at = '\0';
        int w = int(at - part);
        if (used + size_t(w) + 1 > kOidRoom) break;  // does not fit the room left
        std::memcpy(text + used, part, size_t(w) + 1);
        used += size_t(w);
        if (used > kOidStop) {
            AOT_ERROR << "overran the end of the OID buffer: '" << text << "' oid length in pdu=" << length
                      << std::endl;
            return text;  // not kept: the next such trap says so again
        }
    }
    if (oid && length > 0) {
        lastOid.assign(oid, oid + length);
        lastText.assign(text, used);
    }
    return text;
}

void EventInst::parse() {
    markParsed();
    settle();
}

void EventInst::markParsed() {
    if (parsed_) return;
    parsed_ = true;
    const QZsnmpPdu* p = pdu_.get();
    AOT_TRACE(AOT_EVENTS) << " Event CID=" << cid_ << " Attributes" << std::endl;
    AOT_TRACE(AOT_EVENTS) << "agentAddress=" << (p ? p->agent_addr : 0) << " sysUpTime=" << (p ? p->time : 0)
                          << " Community=" << (p ? communityText(p) : "") << std::endl;
    // A trap whose records would not all fit the table has them written at
    // once, so that the table's "full" lines come when they always came.
    int bindings = 0;
    for (const QZsnmpVarBind* v = p ? p->variables : nullptr; v; v = v->next_variable) ++bindings;
    if (6 + bindings + 3 > table_.capacity()) writeRecords();
}

void EventInst::writeRecords() const {
    if (written_) return;
    written_ = true;
    const QZsnmpPdu* p = pdu_.get();
    int bindings = 0;
    for (const QZsnmpVarBind* v = p ? p->variables : nullptr; v; v = v->next_variable) ++bindings;
    // The three of the trap's identity, these three, the bindings and what
    // the trap configuration adds.
    const size_t room = size_t(6 + bindings + 3);
    table_.reserve(room);
    records_.reserve(room);
    add(std::make_shared<EventAttr>(agentIndex, uint32_t(p ? p->agent_addr : 0)));
    add(std::make_shared<EventAttr>(timestampIndex, uint32_t(p ? p->time : 0)));
    add(std::make_shared<EventAttr>(communityIndex, p ? communityText(p).c_str() : ""));
    int position = 0;
    for (const QZsnmpVarBind* v = p ? p->variables : nullptr; v; v = v->next_variable) {
        const std::string name = std::to_string(++position);
        add(std::make_shared<EventAttr>(name.c_str(), bindingText(v).c_str()));
    }
    const TrapConfiguration& c = trapConfiguration();
    if (c.given >= 1) add(std::make_shared<EventAttr>(eventCategory, c.category));
    if (c.given < 3) return;
    const char source[2] = {c.source, '\0'};
    add(std::make_shared<EventAttr>(eventSource, source));
    add(std::make_shared<EventAttr>(eventSeverity, c.severity));
}

AttrValue EventInst::dueValue(const zrString& name) const {
    const char* text = name.c_str();
    const size_t length = text ? size_t(name.length()) : 0;
    auto is = [&](const char* fixed) { return std::strlen(fixed) == length && std::memcmp(fixed, text, length) == 0; };
    const QZsnmpPdu* p = pdu_.get();
    if (length > 0 && length <= 9 && text[0] >= '1' && text[0] <= '9') {
        // A binding, by its position: "1" is the first.
        int position = 0;
        for (size_t i = 0; i < length; ++i) {
            if (text[i] < '0' || text[i] > '9') return AttrValue();
            position = position * 10 + (text[i] - '0');
        }
        const QZsnmpVarBind* v = p ? p->variables : nullptr;
        for (int i = 1; v && i < position; ++i) v = v->next_variable;
        return v ? AttrValue(bindingText(v).c_str()) : AttrValue();
    }
    if (is(agentIndex)) return AttrValue(uint32_t(p ? p->agent_addr : 0));
    if (is(timestampIndex)) return AttrValue(uint32_t(p ? p->time : 0));
    if (is(communityIndex)) return AttrValue(p ? communityText(p).c_str() : "");
    const bool category = is(eventCategory), source = is(eventSource), severity = is(eventSeverity);
    if (!category && !source && !severity) return AttrValue();
    const TrapConfiguration& c = trapConfiguration();
    if (category) return c.given >= 1 ? AttrValue(c.category) : AttrValue();
    if (c.given < 3) return AttrValue();
    if (severity) return AttrValue(c.severity);
    const char letter[2] = {c.source, '\0'};
    return AttrValue(letter);
}

// Category, source letter and severity as the trap configuration gives them,
// through the very calls with which trapd files the same trap.
const EventInst::TrapConfiguration& EventInst::trapConfiguration() const {
    TrapConfiguration& c = configuration_;
    if (c.asked) return c;
    c.asked = true;
    const QZsnmpPdu* p = pdu_.get();
    if (p == nullptr) return c;
    snmp_trap_infoEMS trap{};
    trap.clen = int(std::min<uint32_t>(p->community_length, QZE_MAX_COMMUNITY));
    if (p->community) std::memcpy(trap.community, p->community, size_t(trap.clen));
    trap.elen = int(std::min<uint32_t>(p->enterprise_length, QZE_MAX_OID));
    if (p->enterprise) std::memcpy(trap.enterprise, p->enterprise, sizeof(ObjectID) * size_t(trap.elen));
    trap.agent = p->agent_addr;
    trap.time = p->time;
    trap.generic = p->generic_type;
    trap.specific = p->specific_type;
    // The bindings and the text are large: made once per thread, not per
    // trap. Only the first `n` bindings are read, each written whole here.
    thread_local std::vector<SnmpVarBindEMS> vars(kConfVars);
    thread_local std::vector<char> text(QZTC_FORMAT_TEXT);
    int n = 0;
    for (const QZsnmpVarBind* v = p->variables; v && n < kConfVars; v = v->next_variable, ++n) {
        SnmpVarBindEMS& e = vars[size_t(n)];
        std::memset(&e, 0, sizeof e);
        e.oid_length = int(std::min<uint32_t>(v->oid_length, QZE_MAX_OID));
        if (v->oid) std::memcpy(e.oid, v->oid, sizeof(ObjectID) * size_t(e.oid_length));
        e.type = v->type;
        switch (v->type) {
        case QZASN_INTEGER:
        case QZASN_COUNTER:
        case QZASN_GAUGE:
        case QZASN_TIMETICKS:
            e.val.integer = v->val.integer ? *v->val.integer : 0;
            e.val_len = 1;
            break;
        case QZASN_OCTET_STR:
        case QZASN_IPADDRESS:
        case QZASN_OPAQUE:
            e.val_len = int(std::min<uint32_t>(v->val_len, QZE_MAX_VALUE));
            if (v->val.string) std::memcpy(e.val.string, v->val.string, size_t(e.val_len));
            break;
        case QZASN_OBJECT_ID:
            e.val_len = int(std::min<uint32_t>(v->val_len, QZE_MAX_VALUE / sizeof(ObjectID)));
            if (v->val.objid) std::memcpy(e.val.objid, v->val.objid, sizeof(ObjectID) * size_t(e.val_len));
            break;
        default:
            break;
        }
    }
    trap.vars = trap.maxvars = n;

    int formatIndex = -1;
    const int category = trp_format(3, &trap, text.data(), vars.data(), &formatIndex, 1);
    if (category == -1) return c;
    c.given = 1;
    c.category = static_cast<uint32_t>(category);
    trap_info* entry = nullptr;
    enterprise_info* other = nullptr;
    if (!find_trap_format(trap.enterprise, trap.elen, trap.generic, trap.specific, &entry, &other, formatIndex) ||
        entry == nullptr)
        return c;
    c.given = 3;
    c.source = QZtrapSourceLetter(&trap, vars.data(), entry);
    c.severity = static_cast<uint32_t>(entry->severity);
    return c;
}

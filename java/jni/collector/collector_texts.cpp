/*
 * Turns SNMP, collection and resolver structures into strings and plain values without touching
 * Java. Pointers are checked before they are followed, and absent text mostly becomes an empty
 * string so that line positions in the results hold. The functions keep no state between calls
 * apart from the filter text, which is built once. The trap numbers stand both in trapFilterText
 * and in classifyTrap, so a change to one list has to be weighed against the other.
 */
#include "collector_texts.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qzsnmp_trapstream.h"

namespace jnicollector {

const std::string& trapFilterText() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::string text = [] {
        static const int32_t numbers[] = {50790416, 50790417, 50790418, 50790419, 50790441, 50790442,
                                          58785794, 58785795, 58916864, 58916865, 50790407, 50790408,
                                          58785792, 58785793, 58916866, 58916867, 58916970, 58982417,
                                          58982418, 58982422, 58982423, 58982424, 58982425, 58982426};
        const std::string blanks(24, ' ');
        std::string t = "(CLASS=." QZ_EVENT_ENTERPRISE_TEXT " && PRESENT=SNMP_TRAP &&" + blanks + "(";
        for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
            // Every sixth number starts after a run of 24 blanks, here at i = 6, 12 and 18, while
            // i = 0 gets no separator at all.
            if (i > 0) t += i % 6 == 0 ? " || " + blanks : " || ";
            t += "SNMP_SPECIFIC=" + std::to_string(numbers[i]);
        }
        // Closes the inner group of numbers and then the outer expression.
        return t + "))";
    }();
    return text;
}

TrapKind classifyTrap(int32_t specific) {
    switch (specific) {
    case 50790407: case 50790408: return TrapKind::NetAddDel;
    case 50790416: case 50790417: case 50790418: case 50790419:
    case 50790441: case 50790442: return TrapKind::Manage;
    case 58785792: case 58785793: return TrapKind::IntfAddDel;
    case 58785794: case 58785795: return TrapKind::NodeAddDel;
    case 58916864: case 58916865: return TrapKind::NodeStatus;
    case 58916866: case 58916867: case 58916970: return TrapKind::IntfStatus;
    case 58982422: case 58982423: return TrapKind::Service;
    case 58982424: case 58982425: case 58982426: return TrapKind::ZVQ;
    // Numbers 58982417 and 58982418 pass the filter but have no case here, so they count as
    // Unknown.
    default: return TrapKind::Unknown;
    }
}

bool ofStationEnterprise(const QZsnmpPdu& pdu) {
    // The lengths must agree before the comparison, because std::equal reads
    // QZ_EVENT_ENTERPRISE_LEN elements from pdu.enterprise. A longer identifier that merely begins
    // with the station's is refused.
    if (pdu.enterprise == nullptr || pdu.enterprise_length != static_cast<uint32_t>(QZ_EVENT_ENTERPRISE_LEN))
        return false;
    return std::equal(QZ_EVENT_ENTERPRISE, QZ_EVENT_ENTERPRISE + QZ_EVENT_ENTERPRISE_LEN, pdu.enterprise);
}

namespace {

// An OCTET STRING's bytes up to its length or its first zero byte.
std::string bytesOf(const QZsnmpVarBind& v) {
    if (v.val.string == nullptr) return "";
    const char* s = reinterpret_cast<const char*>(v.val.string);
    // strnlen bounds the search, since the bytes need not end in a zero. A val_len of 5 over "ab",
    // a zero and "cd" gives "ab".
    return std::string(s, strnlen(s, v.val_len));
}

std::string valueOf(const QZsnmpVarBind& v) {
    if (v.type == QZASN_INTEGER) return v.val.integer ? std::to_string(*v.val.integer) : "";
    return bytesOf(v);
}

}  // namespace

std::string trapText(const QZsnmpPdu& pdu) {
    // Steps over binding 0. With no bindings or just one, first is null and the text keeps an
    // empty second line before the agent.
    const QZsnmpVarBind* first = pdu.variables ? pdu.variables->next_variable : nullptr;
    std::string t = std::to_string(pdu.specific_type) + "\n";
    if (first) t += valueOf(*first);
    char agent[INET_ADDRSTRLEN] = "";
    in_addr a{};
    // inet_ntop expects network order, so agent_addr is passed on without conversion.
    a.s_addr = pdu.agent_addr;
    inet_ntop(AF_INET, &a, agent, sizeof agent);
    t += "\n";
    t += agent;
    // Starts again at first, so its value stands both before and after the agent. Empty strings,
    // null integers and other types add no line, so a line's position does not tell the binding's
    // index. Bindings 7, "web1" and 3 give the number, web1, the agent, web1 and 3.
    for (const QZsnmpVarBind* v = first; v; v = v->next_variable) {
        if (v->type == QZASN_OCTET_STR && v->val_len > 0)
            t += "\n" + bytesOf(*v);
        else if (v->type == QZASN_INTEGER && v->val.integer)
            t += "\n" + std::to_string(*v->val.integer);
    }
    return t;
}

std::string collectionText(int code, const char* name) {
    return std::to_string(code) + "\n" + (name ? name : "") + "\n";
}

std::string changeText(int code, const zrCollectionChangeList& change) {
    std::string t = collectionText(code, change.collection);
    // A null list ends the loop at once and leaves just the two header lines.
    for (int i = 0; change.list && i < change.list->count; ++i)
        t += std::to_string(change.list->object_ids[i]) + "\n";
    return t;
}

std::string fqdnOf(const hostent* host) {
    if (host == nullptr) return "";
    if (host->h_name && strchr(host->h_name, '.')) return host->h_name;
    for (char** alias = host->h_aliases; alias && *alias; ++alias)
        if (strchr(*alias, '.')) return *alias;
    // The length check matters because inet_ntop reads four bytes for AF_INET.
    if (host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list && host->h_addr_list[0]) {
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, host->h_addr_list[0], dotted, sizeof dotted);
        return dotted;
    }
    return "";
}

std::string snmpKey(const char* address) {
    std::string text = address ? address : "";
    // Leading separators are skipped, so "A12D7" gives start 1, end 3 and the key "12". Text that
    // is empty or holds nothing but these letters gives "".
    const size_t start = text.find_first_not_of("AD");
    if (start == std::string::npos) return "";
    const size_t end = text.find_first_of("AD", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

SnmpSettings settingsOf(const QZsnmpConfEntry& e) {
    SnmpSettings s;
    s.name = e.name ? e.name : "";
    s.community = e.community ? e.community : "";
    s.setCommunity = e.setCommunity ? e.setCommunity : "";
    s.proxy = e.proxy ? e.proxy : "";
    s.timeout = e.timeout == 0 ? 20 : e.timeout;
    s.retry = e.retry == 0 ? 3 : e.retry;
    s.pollInterval = e.pollInterval == 0 ? 300 : e.pollInterval;
    // The configuration keeps the port in network order.
    const int port = ntohs(e.remotePort);
    // Port 161 is the standard SNMP agent port.
    s.remotePort = port == 0 ? 161 : port;
    return s;
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    // The first vsnprintf uses up ap, so the second pass needs its own copy.
    va_copy(again, ap);
    const int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        // One extra byte makes room for the terminating zero that vsnprintf writes, and the last
        // resize drops it. A result of 9 characters is written into 10 bytes and cut back to 9. A
        // negative or zero n leaves the string empty.
        out.resize(static_cast<size_t>(n) + 1);
        vsnprintf(&out[0], out.size(), fmt, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

}  // namespace jnicollector

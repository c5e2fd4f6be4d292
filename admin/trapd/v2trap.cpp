// The SNMPv2c to SNMPv1 translation of notifications (RFC 3584 section 3.2).
#include "v2trap.h"

#include <cstring>
#include <vector>

#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"

namespace {

// Decodes one datagram from the outside in: the message wrapper, the PDU header with its three
// integers, then the bindings, gathered as Binding records. Only when the first two bindings have
// proved to be the required ones does it work out the v1 fields and encode them. Encoding runs
// from the inside out, because a BER header states the length of the contents that follow it.
// Bindings are passed on as received bytes, never encoded anew. No state survives between calls.
constexpr uint8_t kVersion2c = 1;
constexpr uint8_t kInformRequest = 0xA6;
constexpr uint8_t kTrapV2 = 0xA7;
constexpr uint8_t kCounter64 = 0x46;

// The names ending in 0 are complete instance names and are compared whole by named(); kSnmpTraps
// is a prefix to which a standard trap adds one more number.
const ObjectID kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const ObjectID kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const ObjectID kSnmpTrapEnterprise[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
const ObjectID kSnmpTrapAddress[] = {1, 3, 6, 1, 6, 3, 18, 1, 3, 0};
const ObjectID kSnmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};
constexpr int kSnmpTrapsLen = sizeof kSnmpTraps / sizeof kSnmpTraps[0];

// value points into the caller's datagram while raw is a copy, so a Binding is usable only as long
// as that buffer lives.
struct Binding {
    std::vector<ObjectID> name;
    uint8_t type = 0;
    const uint8_t* value = nullptr;  // the value element
    int valueSize = 0;               // its bytes, tag and length included
    std::string raw;                 // the whole binding as received
};

// N is deduced from the array, so sizeof oid covers the whole array. The length is compared first:
// a longer name that merely begins with oid does not match, and memcmp never reads past a shorter
// one.
template <size_t N>
bool named(const Binding& b, const ObjectID (&oid)[N]) {
    return b.name.size() == N && std::memcmp(b.name.data(), oid, sizeof oid) == 0;
}

// Leaves *out untouched on failure. n goes in as the capacity of oid and comes back as the number
// of subidentifiers read.
bool readOid(const Binding& b, std::vector<ObjectID>* out) {
    ObjectID oid[QZSNMP_MAX_SUBID_LEN];
    int n = QZSNMP_MAX_SUBID_LEN;
    int left = b.valueSize;
    uint8_t type = 0;
    if (b.type != QZASN_OBJECT_ID || !asn_parse_objid(b.value, &left, &type, oid, &n)) return false;
    out->assign(oid, oid + n);
    return true;
}

// The binding must carry exactly the expected type, so a plain INTEGER is not taken for TimeTicks
// even though both decode as integers.
bool readWord(const Binding& b, uint8_t type, int32_t* out) {
    int left = b.valueSize;
    uint8_t t = 0;
    return b.type == type && asn_parse_int(b.value, &left, &t, out, 4) != nullptr;
}

// One element, or the whole message, wrapped around its contents.
std::string element(uint8_t tag, const std::string& contents) {
    uint8_t head[8];
    int room = sizeof head;
    uint8_t* end = asn_build_header(head, &room, tag, int(contents.size()));
    if (!end) return std::string();
    return std::string(reinterpret_cast<char*>(head), size_t(end - head)) + contents;
}

std::string integer(uint8_t type, int32_t v) {
    uint8_t buf[16];
    int room = sizeof buf;
    uint8_t* end = asn_build_int(buf, &room, type, &v, 4);
    return std::string(reinterpret_cast<char*>(buf), size_t(end - buf));
}

std::string octets(uint8_t type, const uint8_t* s, int n) {
    // Eight bytes beyond the contents leave room for the tag and the length field.
    std::vector<uint8_t> buf(size_t(n) + 8);
    int room = int(buf.size());
    uint8_t* end = asn_build_string(buf.data(), &room, type, s, n);
    return std::string(reinterpret_cast<char*>(buf.data()), size_t(end - buf.data()));
}

// Returns false when the identifier cannot be encoded into the buffer, which the caller reports as
// an enterprise that cannot be carried.
bool objectId(const std::vector<ObjectID>& oid, std::string* out) {
    uint8_t buf[1024];
    int room = sizeof buf;
    uint8_t* end = asn_build_objid(buf, &room, QZASN_OBJECT_ID, oid.data(), int(oid.size()));
    if (!end) return false;
    out->assign(reinterpret_cast<char*>(buf), size_t(end - buf));
    return true;
}

// Lets each failure set its reason and return in one statement; why may be null.
V2Result refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return V2Result::Unreadable;
}

}  // namespace

V2Result translateV2c(const uint8_t* data, int len, const sockaddr_in& from, V2Notification* out,
                      std::string* why) {
    if (!data || len <= 0 || !out) return V2Result::NotV2c;
    uint8_t community[QZSNMP_MAX_COMMUNITY_LEN + 1];
    int clen = QZSNMP_MAX_COMMUNITY_LEN;
    int32_t version = -1;
    int left = len;
    const uint8_t* p = snmp_auth_parse(data, &left, community, &clen, &version);
    // A message that does not parse and one of another version end alike, without a reason in
    // *why, so the caller can offer the datagram elsewhere. From here on failures are Unreadable.
    if (!p || version != kVersion2c) return V2Result::NotV2c;

    uint8_t pduType = 0;
    const uint8_t* q = asn_parse_header(p, &left, &pduType);
    if (!q) return refuse(why, "an SNMPv2c message whose PDU does not decode");
    if (pduType != kTrapV2 && pduType != kInformRequest)
        return refuse(why, "an SNMPv2c message that is no trap or inform");
    // word only takes up the second and third integers, whose values are not used; the request id
    // is kept for an inform's Response.
    int32_t requestId = 0, word = 0;
    uint8_t type = 0;
    if (!(q = asn_parse_int(q, &left, &type, &requestId, 4)) ||
        !(q = asn_parse_int(q, &left, &type, &word, 4)) ||
        !(q = asn_parse_int(q, &left, &type, &word, 4)))
        return refuse(why, "an SNMPv2c notification whose header does not decode");
    // Remembers where the list's own header begins, since the Response repeats the list with its
    // tag and length.
    const uint8_t* listStart = q;
    int listLen = left;
    const uint8_t* v = asn_parse_header(q, &listLen, &type);
    if (!v || type != QZASN_SEQUENCE)
        return refuse(why, "an SNMPv2c notification without a binding list");
    // Must be fixed before the loop, which moves v and counts listLen down to zero. Bytes after
    // the list are thereby kept out of the Response.
    const uint8_t* listEnd = v + listLen;

    std::vector<Binding> bindings;
    while (listLen > 0) {
        Binding b;
        const uint8_t* start = v;
        ObjectID name[QZSNMP_MAX_SUBID_LEN];
        int nameLen = QZSNMP_MAX_SUBID_LEN;
        int valLen = 0;
        v = snmp_parse_var_op(v, name, &nameLen, &b.type, &valLen, &b.value, &listLen);
        if (!v) return refuse(why, "an SNMPv2c notification with a binding that does not decode");
        b.name.assign(name, name + nameLen);
        b.valueSize = int(v - b.value);
        b.raw.assign(reinterpret_cast<const char*>(start), size_t(v - start));
        bindings.push_back(std::move(b));
    }
    int32_t ticks = 0;
    std::vector<ObjectID> trapOid;
    // The size test has to come first, as the later operands index bindings 0 and 1. The order of
    // the two is fixed too: the same bindings the other way round are refused.
    if (bindings.size() < 2 || !named(bindings[0], kSysUpTime) ||
        !readWord(bindings[0], QZASN_TIMETICKS, &ticks) || !named(bindings[1], kSnmpTrapOid) ||
        !readOid(bindings[1], &trapOid) || trapOid.size() < 2)
        return refuse(why, "an SNMPv2c notification that does not begin with sysUpTime.0 and "
                           "snmpTrapOID.0");

    std::vector<ObjectID> enterprise;
    int32_t generic = 6, specific = 0;
    // Standard means snmpTraps plus one number from 1 to 6. Anything else, such as a seventh
    // number under snmpTraps, is treated as an enterprise's own trap.
    bool standard = trapOid.size() == size_t(kSnmpTrapsLen) + 1 &&
                    std::memcmp(trapOid.data(), kSnmpTraps, sizeof kSnmpTraps) == 0 &&
                    trapOid.back() >= 1 && trapOid.back() <= 6;
    // Already in network byte order, so its four bytes can go into the address element unchanged.
    uint32_t agent = from.sin_addr.s_addr;
    std::string kept;
    for (size_t i = 2; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        // Only a standard trap takes its enterprise from this binding; otherwise the trap
        // identifier supplies it and the binding is merely passed along with the rest.
        if (named(b, kSnmpTrapEnterprise) && standard && !readOid(b, &enterprise))
            return refuse(why, "an SNMPv2c notification whose snmpTrapEnterprise.0 is no "
                               "identifier");
        int32_t address = 0;
        if (named(b, kSnmpTrapAddress) && readWord(b, QZASN_IPADDRESS, &address))
            std::memcpy(&agent, &address, 4);
        if (b.type != kCounter64) kept += b.raw;
    }
    if (standard) {
        // For example, snmpTraps.3 becomes generic 2 with specific left at 0.
        generic = int32_t(trapOid.back()) - 1;
        if (enterprise.empty()) enterprise.assign(kSnmpTraps, kSnmpTraps + kSnmpTrapsLen);
    } else {
        // specific is a signed 32-bit integer, so a number from 2147483648 up would turn negative.
        if (trapOid.back() > 0x7FFFFFFFu)
            return refuse(why, "an SNMPv2c notification whose trap number SNMPv1 cannot carry");
        specific = int32_t(trapOid.back());
        enterprise.assign(trapOid.begin(), trapOid.end() - 1);
        // A zero before the last number is dropped as well: 1.3.6.1.4.1.9999.0.7 and
        // 1.3.6.1.4.1.9999.7 both give enterprise 1.3.6.1.4.1.9999 and specific 7.
        if (enterprise.size() >= 2 && enterprise.back() == 0) enterprise.pop_back();
    }
    std::string enterpriseElement;
    if (enterprise.size() < 2 || !objectId(enterprise, &enterpriseElement))
        return refuse(why, "an SNMPv2c notification whose enterprise SNMPv1 cannot carry");

    // The order is fixed by the v1 Trap-PDU: enterprise, agent address, generic, specific, time
    // stamp, bindings.
    std::string pdu = enterpriseElement +
                      octets(QZASN_IPADDRESS, reinterpret_cast<const uint8_t*>(&agent), 4) +
                      integer(QZASN_INTEGER, generic) + integer(QZASN_INTEGER, specific) +
                      integer(QZASN_TIMETICKS, ticks) + element(QZASN_SEQUENCE, kept);
    std::string head = integer(QZASN_INTEGER, 0) + octets(QZASN_OCTET_STR, community, clen);
    out->v1Message = element(QZASN_SEQUENCE, head + element(QZSNMP_TRAP, pdu));
    // Clears what an earlier call may have left, since an empty response marks a plain trap. The
    // request id, community and bindings are set for an inform only.
    out->response.clear();
    if (pduType == kInformRequest) {
        // The Response carries the inform's own request id and bindings.
        std::string list(reinterpret_cast<const char*>(listStart), size_t(listEnd - listStart));
        // The two zeros are error status and error index, meaning that the inform was accepted.
        std::string rsp = integer(QZASN_INTEGER, requestId) + integer(QZASN_INTEGER, 0) +
                          integer(QZASN_INTEGER, 0) + list;
        out->requestId = requestId;
        out->community.assign(reinterpret_cast<const char*>(community), size_t(clen));
        out->bindings = list;
        out->response = element(QZASN_SEQUENCE, integer(QZASN_INTEGER, kVersion2c) +
                                                    octets(QZASN_OCTET_STR, community, clen) +
                                                    element(QZSNMP_GET_RSP, rsp));
    }
    if (out->v1Message.empty() || (pduType == kInformRequest && out->response.empty()))
        return refuse(why, "an SNMPv2c notification too large to pass on");
    return V2Result::Translated;
}

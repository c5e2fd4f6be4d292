// A complete Trap message with one binding, from plain arguments. It is
// written front to back in one pass, with two-byte provisional headers for
// the message, the PDU and the binding list; each is then rewritten with its
// true length, innermost first, moving what follows it when the length needs
// more bytes.
#include <cstring>

#include "qzsnmp_ber.h"
#include "qzsnmp_pdu.h"

namespace {

constexpr int kProvisionalLength = 90;  // any value below 128: a one-byte length

// Rewrites the two-byte provisional header at hdr whose contents end at
// *end; the buffer ends at limit. false when the wider header does not fit.
bool fixHeader(uint8_t* hdr, uint8_t** end, const uint8_t* limit) {
    uint8_t* contents = hdr + 2;
    int length = static_cast<int>(*end - contents);
    int extra = length < 0x80 ? 0 : length <= 0xFF ? 1 : 2;
    if (extra) {
        if (limit - *end < extra) return false;
        shift_array(contents, length, extra);
        *end += extra;
    }
    int room = 2 + extra;
    return asn_build_header(hdr, &room, hdr[0], length) != nullptr;
}

}  // namespace

int snmp_build_trap(uint8_t* out_data, int* length, const ObjectID* sysOid, int sysOidLen,
                    QZipAddr_t myAddr, int trapType, int specificType, unsigned long time,
                    const ObjectID* varName, int varNameLen, uint8_t varType, int varLen,
                    const void* varVal) {
    if (!out_data || !length || *length <= 0) return 0;
    const uint8_t* limit = out_data + *length;
    int left = *length;
    const int32_t version = 0;
    const int32_t generic = trapType;
    const int32_t specific = specificType;
    const int32_t stamp = static_cast<int32_t>(static_cast<uint32_t>(time));
    uint8_t addr[4];
    std::memcpy(addr, &myAddr, 4);

    uint8_t* message = out_data;
    uint8_t* p = asn_build_header(message, &left, QZASN_SEQUENCE, kProvisionalLength);
    if (p) p = asn_build_int(p, &left, QZASN_INTEGER, &version, 4);
    if (p)
        p = asn_build_string(p, &left, QZASN_OCTET_STR,
                             reinterpret_cast<const uint8_t*>(QZsnmpDefaultCommunity),
                             static_cast<int>(std::strlen(QZsnmpDefaultCommunity)));
    uint8_t* pduHdr = p;
    if (p) p = asn_build_header(p, &left, static_cast<uint8_t>(QZSNMP_TRAP), kProvisionalLength);
    if (p) p = asn_build_objid(p, &left, QZASN_OBJECT_ID, sysOid, sysOidLen);
    if (p) p = asn_build_string(p, &left, QZASN_IPADDRESS, addr, 4);
    if (p) p = asn_build_int(p, &left, QZASN_INTEGER, &generic, 4);
    if (p) p = asn_build_int(p, &left, QZASN_INTEGER, &specific, 4);
    if (p) p = asn_build_int(p, &left, QZASN_TIMETICKS, &stamp, 4);
    uint8_t* listHdr = p;
    if (p) p = asn_build_header(p, &left, QZASN_SEQUENCE, kProvisionalLength);
    if (p) p = snmp_build_var_op(p, varName, &varNameLen, varType, varLen, varVal, &left);
    if (!p) return 0;

    uint8_t* end = p;
    if (!fixHeader(listHdr, &end, limit) || !fixHeader(pduHdr, &end, limit) ||
        !fixHeader(message, &end, limit))
        return 0;
    *length = static_cast<int>(end - out_data);
    return *length;
}

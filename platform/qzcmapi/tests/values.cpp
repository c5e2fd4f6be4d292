// The deep comparison and hex helpers of values.h.
#include "values.h"

#include <cmath>
#include <cstring>

namespace mapitest {

namespace {

// Unequal lengths return before memcmp, so it stays within both buffers. The la > 0 test keeps
// null pointers away from it, since Values::keep gives null for empty content.
std::string bytesDiffer(int32_t la, const uint8_t* a, int32_t lb, const uint8_t* b, const std::string& at) {
    if (la != lb) return at + ": length " + std::to_string(la) + " against " + std::to_string(lb);
    if (la > 0 && std::memcmp(a, b, static_cast<size_t>(la)) != 0) return at + ": octets " + toHex(a, la) + " against " + toHex(b, lb);
    return "";
}

// The equal-length check comes first because the loop bounds both arrays by a.length. The message
// gives the index of the arc, not its value: 1.3.6 against 1.3.7 reports arc 2.
std::string oidDiffer(const QZcObjectId& a, const QZcObjectId& b, const std::string& at) {
    if (a.length != b.length) return at + ": arcs " + std::to_string(a.length) + " against " + std::to_string(b.length);
    for (unsigned i = 0; i < a.length; i++)
        if (a.id[i] != b.id[i]) return at + ": arc " + std::to_string(i);
    return "";
}

// Returns "" on equality, so callers can return the result directly or test it with empty() and go
// on to the next field.
std::string num(const std::string& at, long a, long b) {
    return a == b ? "" : at + ": " + std::to_string(a) + " against " + std::to_string(b);
}

}  // namespace

// Walks both values together, depth first, and stops at the first difference. Each level adds to
// the path in at, so a record whose second part holds 5 in one value and 7 in the other gives
// "value[1].number: 5 against 7". At each level the t fields must match before a union member is
// read, since t says which member was filled.
std::string differ(const QZcValue& a, const QZcValue& b, const std::string& at) {
    if (a.t != b.t) return num(at + ".t", a.t, b.t);
    std::string d;
    switch (a.t) {
        case QZC_VAL_OS: {
            const QZcObjectSyntax &x = a.u.os, &y = b.u.os;
            if (x.t != y.t) return num(at + ".os.t", x.t, y.t);
            switch (x.t) {
                case QZC_OS_ADDRESS:
                    return bytesDiffer(4, x.u.address.u.ipAddress, 4, y.u.address.u.ipAddress, at + ".address");
                case QZC_OS_COUNTER: return num(at + ".counter", x.u.counter, y.u.counter);
                case QZC_OS_GAUGE: return num(at + ".gauge", x.u.gauge, y.u.gauge);
                case QZC_OS_TICKS: return num(at + ".ticks", x.u.ticks, y.u.ticks);
                case QZC_OS_ARBITRARY:
                    return bytesDiffer(x.u.arbitrary.length, x.u.arbitrary.value, y.u.arbitrary.length, y.u.arbitrary.value, at + ".arbitrary");
                case QZC_OS_NUMBER: return num(at + ".number", x.u.number, y.u.number);
                case QZC_OS_STRING:
                    return bytesDiffer(x.u.string.length, x.u.string.value, y.u.string.length, y.u.string.value, at + ".string");
                case QZC_OS_OBJECT: return oidDiffer(x.u.object, y.u.object, at + ".object");
                // QZC_OS_EMPTY, as Values::null builds it, ends here: it has no content, so equal
                // forms are enough.
                default: return "";
            }
        }
        case QZC_VAL_SYSID: {
            const QZcCmotSystemId &x = a.u.sysid, &y = b.u.sysid;
            if (x.t != y.t) return num(at + ".sysid.t", x.t, y.t);
            if (x.t == QZC_SYSID_PROXY) return num(at + ".proxy", x.u.proxy, y.u.proxy);
            if (x.t == QZC_SYSID_INET) return bytesDiffer(4, x.u.inetAddr, 4, y.u.inetAddr, at + ".inet");
            if (x.t == QZC_SYSID_ADMIN) return oidDiffer(x.u.adminId, y.u.adminId, at + ".admin");
            // The remaining forms are read as text, the member that Values::sysidText fills.
            return bytesDiffer(x.u.string.length, x.u.string.value, y.u.string.length, y.u.string.value, at + ".sysid");
        }
        // Length and octets decide; the encoded flag is not compared.
        case QZC_VAL_ANY:
            return bytesDiffer(a.u.any.len, a.u.any.ptr, b.u.any.len, b.u.any.ptr, at + ".any");
        case QZC_VAL_REC: {
            // Two nonzero types may differ and still match: 3 against 5 goes on to the parts,
            // while 0 against 5 is reported here.
            if (a.u.rec.t != b.u.rec.t && (a.u.rec.t == 0) != (b.u.rec.t == 0)) return num(at + ".rec.t", a.u.rec.t, b.u.rec.t);
            // The counts must agree before the loop, which indexes both arrays by a's count. With
            // a count of 0 the array pointers, null for an empty record from Values, are not
            // followed.
            if (a.u.rec.n != b.u.rec.n) return num(at + ".rec.n", a.u.rec.n, b.u.rec.n);
            const QZcValue* pa = static_cast<const QZcValue*>(a.u.rec.v);
            const QZcValue* pb = static_cast<const QZcValue*>(b.u.rec.v);
            for (int i = 0; i < a.u.rec.n; i++)
                if (!(d = differ(pa[i], pb[i], at + "[" + std::to_string(i) + "]")).empty()) return d;
            return "";
        }
        case QZC_VAL_TAG: {
            const QZcTaggedType &x = a.u.tag, &y = b.u.tag;
            if (!(d = num(at + ".class", x.asn1Class, y.asn1Class)).empty()) return d;
            if (!(d = num(at + ".number", x.asn1ClassNumber, y.asn1ClassNumber)).empty()) return d;
            // Flags are compared by truth, so 1 and another nonzero value are the same.
            if (!(d = num(at + ".implicit", x.implicitFlag != 0, y.implicitFlag != 0)).empty()) return d;
            // Both value pointers are followed without a null check; Values::tagged sets them to a
            // stored copy of the inner value.
            return differ(*static_cast<const QZcValue*>(x.value), *static_cast<const QZcValue*>(y.value), at + ".tag");
        }
        case QZC_VAL_UNIV: {
            const QZcASN1UnivType &x = a.u.univ, &y = b.u.univ;
            if (x.t != y.t) return num(at + ".univ.t", x.t, y.t);
            switch (x.t) {
                case QZC_UNIV_BOOLEAN: return num(at + ".bool", x.u.boolVal != 0, y.u.boolVal != 0);
                case QZC_UNIV_BITSTRING:
                    // A count of bits, in the octets that hold them.
                    if (x.u.bitString.length != y.u.bitString.length) return num(at + ".bits", x.u.bitString.length, y.u.bitString.length);
                    // Rounds the bit count up to whole octets: 12 bits give (12 + 7) / 8 = 2. The
                    // last octet is compared whole, so its bits beyond the count matter too.
                    return bytesDiffer((x.u.bitString.length + 7) / 8, x.u.bitString.value, (y.u.bitString.length + 7) / 8,
                                       y.u.bitString.value, at + ".bits");
                case QZC_UNIV_REAL:
                    // NaN is unequal to itself under ==, so without this test two NaN values would
                    // be reported as different.
                    if (std::isnan(x.u.realVal) && std::isnan(y.u.realVal)) return "";
                    return x.u.realVal == y.u.realVal ? "" : at + ".real: " + std::to_string(x.u.realVal) + " against " + std::to_string(y.u.realVal);
                case QZC_UNIV_ENUMERATED: return num(at + ".enum", x.u.enumVal, y.u.enumVal);
                case QZC_UNIV_UTCTIME:
                case QZC_UNIV_GENTIME: {
                    const QZcGenTime &s = *x.u.timeVal, &t = *y.u.timeVal;
                    // The order of these pointers sets the field number in the message, and both
                    // arrays must list the fields alike. Field 0 is sec, 5 is year and 8 is
                    // ofs_hour.
                    const int16_t* fa[] = {&s.sec, &s.minute, &s.hour, &s.mday, &s.mon, &s.year, &s.msec, &s.ofs_min, &s.ofs_hour};
                    const int16_t* fb[] = {&t.sec, &t.minute, &t.hour, &t.mday, &t.mon, &t.year, &t.msec, &t.ofs_min, &t.ofs_hour};
                    for (int i = 0; i < 9; i++)
                        if (*fa[i] != *fb[i]) return num(at + ".time field " + std::to_string(i), *fa[i], *fb[i]);
                    return num(at + ".utc", s.utc != 0, t.utc != 0);
                }
                // The other universal forms share the string member, which Values::text fills.
                default:
                    return bytesDiffer(x.u.string.length, x.u.string.value, y.u.string.length, y.u.string.value, at + ".string");
            }
        }
    }
    // Reached when both values have the same t and no case handles it; they then count as equal.
    return "";
}

// Takes two digits at a time, so "0aff" gives the octets 10 and 255. There is no room for
// separators between pairs, an odd last digit is dropped, and std::stoi throws when a pair does
// not start with a number.
Bytes fromHex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

// Writes the high half of each octet first, in lower case, so 0x3f becomes "3f" and fromHex can
// read the result back. With n of 0 the pointer is not read.
std::string toHex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

}  // namespace mapitest

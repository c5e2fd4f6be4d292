// QZcEncode: a caller's value as one BER element.
//
//   os      the SNMP forms: IpAddress, Counter, Gauge, TimeTicks, Opaque as
//           [APPLICATION 0..4] (implicit), INTEGER, OCTET STRING, OBJECT
//           IDENTIFIER, NULL
//   sysid   [2] { [t] IMPLICIT member }, as the PEI message carries it
//   any     the caller's element, unchanged
//   rec     SEQUENCE (t 0) or SET of the components
//   tag     [class number] around the value: explicit, or the value's own
//           identifier replaced when implicit
//   univ    the universal type of the form; BIT STRING without unused bits,
//           REAL binary base 2, times as text, CHARACTER STRING primitive
#include <cstring>
#include <new>
#include <stdexcept>

#include "ber.h"
#include "qzcmapi.h"
#include "valueforms.h"

namespace qzcmapi {
namespace {

// Serialises a QZcValue tree into one element. value() dispatches on the form and is called again
// for record components and tagged values. Constructed levels gather their contents in a vector of
// their own first, because the length octets come before the contents. Refusals are thrown as
// Fail, mostly through need(), and QZcEncode turns them into return codes. The caller's buffer is
// written once at the end, so a failure leaves no partial element in it.
struct Fail {
    int code;
};

// The condition is evaluated before the call, so a null check has to be a separate, earlier need()
// than a test that reads through the pointer.
void need(bool ok, int code) {
    if (!ok) throw Fail{code};
}

void octets(Bytes& out, uint8_t cls, uint32_t num, int32_t length, const uint8_t* value) {
    need(length >= 0, QZC_MAPI_BAD_VALUE);
    // A null pointer is fine for an empty string, which is how the decoder hands one back.
    need(length == 0 || value, QZC_MAPI_NULL_ARGUMENT);
    putElement(out, cls, false, num, value, static_cast<size_t>(length));
}

Bytes oid(const QZcObjectId& id) {
    // An empty identifier passes this test even with a null pointer; oidContent then refuses it
    // for having fewer than two arcs, giving QZC_MAPI_BAD_VALUE.
    need(id.length == 0 || id.id, QZC_MAPI_NULL_ARGUMENT);
    Bytes c;
    need(oidContent(id.id, id.length, c), QZC_MAPI_BAD_VALUE);
    return c;
}

void objectSyntax(Bytes& out, const QZcObjectSyntax& os) {
    switch (os.t) {
        case QZC_OS_ADDRESS:
            need(os.u.address.t == QZC_NETADDR_IP, QZC_MAPI_BAD_FORM);
            putElement(out, kApplication, false, 0, os.u.address.u.ipAddress, 4);
            return;
        case QZC_OS_COUNTER:
        case QZC_OS_GAUGE:
        case QZC_OS_TICKS: {
            uint32_t v = os.t == QZC_OS_COUNTER ? os.u.counter : os.t == QZC_OS_GAUGE ? os.u.gauge : os.u.ticks;
            // The unsigned value is widened to int64_t, so a set top bit does not turn it
            // negative: 0x80000000 is written as 00 80 00 00 00, five octets. os.t itself serves
            // as the tag number.
            putElement(out, kApplication, false, static_cast<uint32_t>(os.t), integerContent(v));
            return;
        }
        case QZC_OS_ARBITRARY:
            octets(out, kApplication, 4, os.u.arbitrary.length, os.u.arbitrary.value);
            return;
        case QZC_OS_NUMBER:
            putElement(out, kUniversal, false, 2, integerContent(os.u.number));
            return;
        case QZC_OS_STRING:
            octets(out, kUniversal, 4, os.u.string.length, os.u.string.value);
            return;
        case QZC_OS_OBJECT:
            putElement(out, kUniversal, false, 6, oid(os.u.object));
            return;
        case QZC_OS_EMPTY:
            putElement(out, kUniversal, false, 5, nullptr, 0);
            return;
        default:
            throw Fail{QZC_MAPI_BAD_FORM};
    }
}

void systemId(Bytes& out, const QZcCmotSystemId& s) {
    Bytes inner;
    uint32_t t = static_cast<uint32_t>(s.t);
    switch (s.t) {
        case QZC_SYSID_PROXY:
            putElement(inner, kContext, false, t, integerContent(s.u.proxy));
            break;
        case QZC_SYSID_INET:
            putElement(inner, kContext, false, t, s.u.inetAddr, 4);
            break;
        case QZC_SYSID_ADMIN:
            putElement(inner, kContext, false, t, oid(s.u.adminId));
            break;
        default:
            // The remaining string kinds share one layout, so a range test is enough. It also
            // stops a negative s.t, which the cast above has turned into a large tag number.
            need(s.t >= QZC_SYSID_ARBITRARY && s.t <= QZC_SYSID_SNA, QZC_MAPI_BAD_FORM);
            octets(inner, kContext, t, s.u.string.length, s.u.string.value);
    }
    putElement(out, kContext, true, 2, inner);
}

void universal(Bytes& out, const QZcASN1UnivType& u) {
    int tag = univTag(u.t);
    // A negative result from univTag means the form has no universal tag, so it must be refused
    // before the cast to unsigned.
    need(tag >= 0, QZC_MAPI_BAD_FORM);
    uint32_t num = static_cast<uint32_t>(tag);
    if (univIsString(u.t)) {
        octets(out, kUniversal, num, u.u.string.length, u.u.string.value);
        return;
    }
    switch (u.t) {
        case QZC_UNIV_BOOLEAN: {
            uint8_t b = u.u.boolVal ? 0xFF : 0x00;
            putElement(out, kUniversal, false, num, &b, 1);
            return;
        }
        case QZC_UNIV_BITSTRING: {
            // The length counts bits, as the record says and its readers and
            // printers take it: the octets are the ones that hold them, led
            // by the count of unused bits in the last.
            need(u.u.bitString.length >= 0, QZC_MAPI_BAD_VALUE);
            need(u.u.bitString.length == 0 || u.u.bitString.value, QZC_MAPI_NULL_ARGUMENT);
            // Rounds up to whole octets: 12 bits need 2 octets, and the leading octet becomes 2 *
            // 8 - 12 = 4 unused bits. The decoder reads a BIT STRING back in this form only when
            // that count is 0.
            size_t octets = (static_cast<size_t>(u.u.bitString.length) + 7) / 8;
            Bytes c{static_cast<uint8_t>(octets * 8 - static_cast<size_t>(u.u.bitString.length))};
            c.insert(c.end(), u.u.bitString.value, u.u.bitString.value + octets);
            putElement(out, kUniversal, false, num, c);
            return;
        }
        case QZC_UNIV_REAL: {
            std::string c = realContent(u.u.realVal);
            // Passed with its explicit size, so zero octets within the binary contents do not end
            // it early.
            putElement(out, kUniversal, false, num, reinterpret_cast<const uint8_t*>(c.data()), c.size());
            return;
        }
        case QZC_UNIV_ENUMERATED:
            putElement(out, kUniversal, false, num, integerContent(u.u.enumVal));
            return;
        case QZC_UNIV_UTCTIME:
        case QZC_UNIV_GENTIME: {
            // Must precede the timeText call, which dereferences the pointer.
            need(u.u.timeVal != nullptr, QZC_MAPI_NULL_ARGUMENT);
            std::string text;
            need(timeText(*u.u.timeVal, u.t == QZC_UNIV_UTCTIME, &text), QZC_MAPI_BAD_VALUE);
            putElement(out, kUniversal, false, num, reinterpret_cast<const uint8_t*>(text.data()), text.size());
            return;
        }
        default:
            throw Fail{QZC_MAPI_BAD_FORM};
    }
}

void value(Bytes& out, const QZcValue* v, int depth);

void tagged(Bytes& out, const QZcTaggedType& t, int depth) {
    need(t.asn1Class >= QZC_CLASS_UNIVERSAL && t.asn1Class <= QZC_CLASS_PRIVATE, QZC_MAPI_BAD_FORM);
    need(t.asn1ClassNumber >= 0, QZC_MAPI_BAD_VALUE);
    need(t.value != nullptr, QZC_MAPI_NULL_ARGUMENT);
    // Turns the class number into identifier bits, for example 2 into 0x80, which is kContext. The
    // range check above keeps the shift within one octet.
    uint8_t cls = static_cast<uint8_t>(t.asn1Class << 6);
    uint32_t num = static_cast<uint32_t>(t.asn1ClassNumber);
    Bytes inner;
    value(inner, static_cast<const QZcValue*>(t.value), depth + 1);
    if (!t.implicitFlag) {
        putElement(out, cls, true, num, inner);
        return;
    }
    // The inner element's identifier gives way to the tag; its length and
    // contents stay.
    Element e;
    // The inner octets may come from an already-encoded value supplied by the caller, so they are
    // parsed before being cut. The parse also yields the constructed flag.
    need(readElement(inner.data(), inner.data() + inner.size(), &e), QZC_MAPI_BAD_VALUE);
    // Finds where the inner identifier ends. For BF 81 49 the loop passes 81, stops at 49, and the
    // final step makes it 3. The successful readElement above guarantees that the loop finds a
    // last octet.
    size_t idLen = 1;
    if ((inner[0] & 0x1F) == 0x1F) {
        while (inner[idLen] & 0x80) idLen++;
        idLen++;
    }
    // The constructed bit comes from the inner element, since the contents keep their form:
    // INTEGER 5, 02 01 05, under an implicit context tag 0 becomes 80 01 05.
    putIdentifier(out, cls, e.constructed, num);
    out.insert(out.end(), inner.begin() + static_cast<long>(idLen), inner.end());
}

void value(Bytes& out, const QZcValue* v, int depth) {
    need(v != nullptr, QZC_MAPI_NULL_ARGUMENT);
    // Bounds the recursion, which also ends a tree that refers back to itself.
    need(depth < QZC_MAPI_MAX_DEPTH, QZC_MAPI_TOO_DEEP);
    switch (v->t) {
        case QZC_VAL_OS:
            objectSyntax(out, v->u.os);
            return;
        case QZC_VAL_SYSID:
            systemId(out, v->u.sysid);
            return;
        case QZC_VAL_ANY:
            // An already-encoded value must be flagged as such and hold at least one octet, since
            // an element cannot be empty.
            need(v->u.any.encoded && v->u.any.len >= 1, QZC_MAPI_BAD_VALUE);
            need(v->u.any.ptr != nullptr, QZC_MAPI_NULL_ARGUMENT);
            out.insert(out.end(), v->u.any.ptr, v->u.any.ptr + v->u.any.len);
            return;
        case QZC_VAL_REC: {
            need(v->u.rec.n >= 0, QZC_MAPI_BAD_VALUE);
            need(v->u.rec.n == 0 || v->u.rec.v, QZC_MAPI_NULL_ARGUMENT);
            Bytes c;
            const QZcValue* parts = static_cast<const QZcValue*>(v->u.rec.v);
            // Components are appended in the order given, for a SET as well; no sorting takes
            // place.
            for (int32_t i = 0; i < v->u.rec.n; i++) value(c, &parts[i], depth + 1);
            putElement(out, kUniversal, true, v->u.rec.t == 0 ? 16 : 17, c);
            return;
        }
        case QZC_VAL_TAG:
            tagged(out, v->u.tag, depth);
            return;
        case QZC_VAL_UNIV:
            universal(out, v->u.univ);
            return;
        default:
            throw Fail{QZC_MAPI_BAD_FORM};
    }
}

}  // namespace
}  // namespace qzcmapi

extern "C" int QZcEncode(const QZcAttributeValue* v, unsigned char* buffer, int room) {
    using namespace qzcmapi;
    // A null v is not tested here, because value() reports it with the same code.
    if (!buffer || room < 0) return QZC_MAPI_NULL_ARGUMENT;
    // Running out of memory or exceeding a vector's maximum size is also turned into a return
    // code, so these exceptions do not leave through the C interface.
    try {
        Bytes out;
        value(out, v, 0);
        // An exact fit is accepted. Passing this test also means the size fits the int that is
        // returned.
        if (out.size() > static_cast<size_t>(room)) return QZC_MAPI_ENCODE_ROOM;
        if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
        return static_cast<int>(out.size());
    } catch (const Fail& f) {
        return f.code;
    } catch (const std::bad_alloc&) {
        return QZC_MAPI_BAD_VALUE;
    } catch (const std::length_error&) {
        return QZC_MAPI_BAD_VALUE;
    }
}

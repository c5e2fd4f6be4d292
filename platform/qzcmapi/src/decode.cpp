// QZcDecode: one BER element of unknown syntax as a caller's value, laid out
// inside the caller's buffer.
//
// The reading is the inverse of QZcEncode's writing, and an element that no
// form holds exactly (an INTEGER beyond 32 bits, a BIT STRING with unused
// bits, a type the forms do not know) comes back as an already-encoded value
// (form any) holding its octets, so nothing is lost. Where two writings meet
// in one encoding, the reading takes one: [2] around one context-tagged
// primitive of 0 to 9 is a system identifier; a non-universal constructed
// element around exactly one element is an explicit tag, around any other
// number an implicit tag over a SEQUENCE; a non-universal primitive is an
// implicit tag over an OCTET STRING, unless it is one of the SNMP
// application types.
#include <cstring>
#include <new>
#include <stdexcept>

#include "ber.h"
#include "qzcmapi.h"
#include "valueforms.h"

namespace qzcmapi {
namespace {

// Turns one encoded element into a tree of QZcValue records. Both entry points go through decode,
// which locates the outer element and lets Reader::value try the forms in a fixed order, recursing
// into components. Whatever the tree points to is taken from one Arena over the caller's buffer,
// so it lives as long as that buffer and is not released piece by piece. Errors deep in the
// recursion are thrown as Fail and become return codes in decode, whereas a form that merely does
// not fit returns false and the next one is tried.
struct Fail {
    int code;
};

// The caller's buffer, filled from its start; used is the high-water mark.
class Arena {
public:
    // A negative room would become a huge size here, so decode rejects it before the Arena is
    // built.
    Arena(unsigned char* base, int room) : base_(base), room_(static_cast<size_t>(room)) {}

    // Alignment is worked out on the real address, because the buffer may start anywhere; align
    // must be a power of two. With an aligned base, 5 octets used and align 8, the block starts at
    // offset 8.
    void* alloc(size_t size, size_t align) {
        uintptr_t at = reinterpret_cast<uintptr_t>(base_) + used_;
        uintptr_t aligned = (at + align - 1) & ~(uintptr_t)(align - 1);
        size_t off = used_ + (aligned - at);
        // The offset is tested first so that room_ - off cannot wrap around. used_ moves only
        // after both tests pass.
        if (off > room_ || size > room_ - off) throw Fail{QZC_MAPI_DECODE_ROOM};
        used_ = off + size;
        return base_ + off;
    }
    uint8_t* copy(const uint8_t* p, size_t n) {
        // Empty contents become a null pointer with length 0, a pair the encoder accepts.
        if (n == 0) return nullptr;
        uint8_t* d = static_cast<uint8_t*>(alloc(n, 1));
        std::memcpy(d, p, n);
        return d;
    }
    size_t used() const { return used_; }

private:
    unsigned char* base_;
    size_t room_;
    size_t used_ = 0;
};

// The elements of a constructed element's contents, in order.
std::vector<Element> children(const Element& e) {
    std::vector<Element> out;
    const uint8_t* p = e.content;
    const uint8_t* end = e.content + e.contentLen;
    while (p < end) {
        Element c;
        // readElement checks only the extent of a definite-length element, so a fault in its
        // contents first shows up here and fails the whole decode.
        if (!readElement(p, end, &c)) throw Fail{QZC_MAPI_MALFORMED};
        out.push_back(c);
        p = c.end;
    }
    return out;
}

// Fills values from located elements. The form methods return false before they write to the value
// or take from the Arena, which lets value() try the next form on a record that is still zeroed.
class Reader {
public:
    explicit Reader(Arena& a) : a_(a) {}

    void value(const Element& e, QZcValue* out, int depth) {
        // The encoder applies the same bound, so levels 0 to QZC_MAPI_MAX_DEPTH - 1 are usable in
        // both directions.
        if (depth >= QZC_MAPI_MAX_DEPTH) throw Fail{QZC_MAPI_TOO_DEEP};
        std::memset(out, 0, sizeof *out);
        // Universal elements that fit no form end in any(). The other classes do not get that far,
        // because tagged() takes what is left of them. systemId() has to come before tagged(),
        // which would otherwise claim each [2].
        if (e.cls == kUniversal ? universal(e, out, depth) : e.cls == kApplication && application(e, out)) return;
        if (e.cls == kContext && systemId(e, out)) return;
        if (e.cls != kUniversal) {
            tagged(e, out, depth);
            return;
        }
        any(e, out);
    }

private:
    bool universal(const Element& e, QZcValue* out, int depth) {
        const uint8_t* c = e.content;
        size_t n = e.contentLen;
        int64_t iv;
        if (e.constructed) {
            // A string sent in constructed form is refused here too, so any() keeps its segments
            // as they came.
            if (e.num != 16 && e.num != 17) return false;
            std::vector<Element> parts = children(e);
            out->t = QZC_VAL_REC;
            out->u.rec.t = e.num == 16 ? 0 : 1;
            out->u.rec.n = static_cast<int32_t>(parts.size());
            QZcValue* v = nullptr;
            // The siblings get one contiguous array before the first is filled, since the record
            // addresses them as v[0] to v[n - 1]. What they point to lands behind it. An empty
            // record keeps a null pointer.
            if (!parts.empty()) v = static_cast<QZcValue*>(a_.alloc(sizeof(QZcValue) * parts.size(), alignof(QZcValue)));
            out->u.rec.v = v;
            for (size_t i = 0; i < parts.size(); i++) value(parts[i], &v[i], depth + 1);
            return true;
        }
        QZcObjectSyntax& os = out->u.os;
        QZcASN1UnivType& u = out->u.univ;
        switch (e.num) {
            case 1:
                if (n != 1) return false;
                out->t = QZC_VAL_UNIV;
                u.t = QZC_UNIV_BOOLEAN;
                u.u.boolVal = c[0] != 0;
                return true;
            case 2:
                // An INTEGER such as 00 80 00 00 00 (2147483648) exceeds int32_t and is left to
                // any().
                if (!readSigned(c, n, INT32_MIN, INT32_MAX, &iv)) return false;
                out->t = QZC_VAL_OS;
                os.t = QZC_OS_NUMBER;
                os.u.number = static_cast<int32_t>(iv);
                return true;
            case 3:
                // The first content octet counts unused bits and must be 0 here. The size bound
                // keeps 8 * (n - 1) within int32_t: contents 00 A5 C0 have n = 3 and give 16 bits.
                if (n < 1 || c[0] != 0 || n - 1 > static_cast<size_t>(INT32_MAX / 8)) return false;
                out->t = QZC_VAL_UNIV;
                u.t = QZC_UNIV_BITSTRING;
                // A count of bits, as the record has it.
                u.u.bitString.length = static_cast<int32_t>(8 * (n - 1));
                u.u.bitString.value = a_.copy(c + 1, n - 1);
                return true;
            case 4:
                out->t = QZC_VAL_OS;
                os.t = QZC_OS_STRING;
                os.u.string.length = static_cast<int32_t>(n);
                os.u.string.value = a_.copy(c, n);
                return true;
            case 5:
                if (n != 0) return false;
                out->t = QZC_VAL_OS;
                os.t = QZC_OS_EMPTY;
                return true;
            case 6: {
                size_t arcs;
                // This pass validates and counts without storing. The limit comes from the
                // uint16_t length that objectId() fills.
                if (!readOid(c, n, nullptr, &arcs) || arcs > 0xFFFF) return false;
                out->t = QZC_VAL_OS;
                os.t = QZC_OS_OBJECT;
                objectId(c, n, arcs, &os.u.object);
                return true;
            }
            case 9: {
                double d;
                if (!parseReal(c, n, &d)) return false;
                out->t = QZC_VAL_UNIV;
                u.t = QZC_UNIV_REAL;
                u.u.realVal = d;
                return true;
            }
            case 10:
                if (!readSigned(c, n, INT16_MIN, INT16_MAX, &iv)) return false;
                out->t = QZC_VAL_UNIV;
                u.t = QZC_UNIV_ENUMERATED;
                u.u.enumVal = static_cast<int16_t>(iv);
                return true;
            case 23:
            case 24: {
                QZcGenTime t;
                // Parsed into a local first, so no buffer is spent on text that turns out not to
                // be a time.
                if (!parseTime(reinterpret_cast<const char*>(c), n, e.num == 23, &t)) return false;
                out->t = QZC_VAL_UNIV;
                u.t = e.num == 23 ? QZC_UNIV_UTCTIME : QZC_UNIV_GENTIME;
                u.u.timeVal = static_cast<QZcGenTime*>(a_.alloc(sizeof(QZcGenTime), alignof(QZcGenTime)));
                *u.u.timeVal = t;
                return true;
            }
            default: {
                int form = univForm(e.num);
                if (form < 0 || !univIsString(form)) return false;
                out->t = QZC_VAL_UNIV;
                u.t = form;
                u.u.string.length = static_cast<int32_t>(n);
                u.u.string.value = a_.copy(c, n);
                return true;
            }
        }
    }

    // A refused element goes on to tagged(): [APPLICATION 0] with five octets, for instance, comes
    // back as an implicit tag over an OCTET STRING.
    bool application(const Element& e, QZcValue* out) {
        if (e.constructed || e.num > 4) return false;
        QZcObjectSyntax& os = out->u.os;
        uint32_t v;
        if (e.num == 0) {
            if (e.contentLen != 4) return false;
            os.t = QZC_OS_ADDRESS;
            os.u.address.t = QZC_NETADDR_IP;
            std::memcpy(os.u.address.u.ipAddress, e.content, 4);
        } else if (e.num == 4) {
            os.t = QZC_OS_ARBITRARY;
            os.u.arbitrary.length = static_cast<int32_t>(e.contentLen);
            os.u.arbitrary.value = a_.copy(e.content, e.contentLen);
        } else {
            if (!readUnsigned32(e.content, e.contentLen, &v)) return false;
            // The codes for counter, gauge and ticks have to equal tag numbers 1, 2 and 3. The
            // encoder depends on the same match when it writes os.t as the tag.
            os.t = static_cast<int32_t>(e.num);
            (e.num == 1 ? os.u.counter : e.num == 2 ? os.u.gauge : os.u.ticks) = v;
        }
        out->t = QZC_VAL_OS;
        return true;
    }

    bool systemId(const Element& e, QZcValue* out) {
        if (!e.constructed || e.num != 2) return false;
        // The children are read before it is known whether this is a system identifier. For an
        // ordinary [2] tag, tagged() reads them a second time.
        std::vector<Element> parts = children(e);
        if (parts.size() != 1) return false;
        const Element& m = parts[0];
        if (m.cls != kContext || m.constructed || m.num > QZC_SYSID_ADMIN) return false;
        QZcCmotSystemId& s = out->u.sysid;
        int64_t iv;
        size_t arcs;
        switch (m.num) {
            case QZC_SYSID_PROXY:
                if (!readSigned(m.content, m.contentLen, INT16_MIN, INT16_MAX, &iv)) return false;
                s.u.proxy = static_cast<int16_t>(iv);
                break;
            case QZC_SYSID_INET:
                if (m.contentLen != 4) return false;
                std::memcpy(s.u.inetAddr, m.content, 4);
                break;
            case QZC_SYSID_ADMIN:
                if (!readOid(m.content, m.contentLen, nullptr, &arcs) || arcs > 0xFFFF) return false;
                objectId(m.content, m.contentLen, arcs, &s.u.adminId);
                break;
            default:
                s.u.string.length = static_cast<int32_t>(m.contentLen);
                s.u.string.value = a_.copy(m.content, m.contentLen);
        }
        s.t = static_cast<int32_t>(m.num);
        out->t = QZC_VAL_SYSID;
        return true;
    }

    void tagged(const Element& e, QZcValue* out, int depth) {
        // The tagged value is one level below the tag, also when it is made
        // here without a call of value(): the writer counts it so, and a
        // value read at the last level must be one it writes.
        if (depth + 1 >= QZC_MAPI_MAX_DEPTH) throw Fail{QZC_MAPI_TOO_DEEP};
        QZcTaggedType& t = out->u.tag;
        out->t = QZC_VAL_TAG;
        // Moves the class bits down to 0 to 3, so context 0x80 becomes 2; the encoder shifts them
        // back up.
        t.asn1Class = static_cast<int16_t>(e.cls >> 6);
        t.asn1ClassNumber = static_cast<int32_t>(e.num);
        QZcValue* inner = static_cast<QZcValue*>(a_.alloc(sizeof(QZcValue), alignof(QZcValue)));
        t.value = inner;
        if (!e.constructed) {
            t.implicitFlag = 1;
            // Arena memory is not zeroed, and this path does not pass through value(), which would
            // clear it.
            std::memset(inner, 0, sizeof *inner);
            inner->t = QZC_VAL_OS;
            inner->u.os.t = QZC_OS_STRING;
            inner->u.os.u.string.length = static_cast<int32_t>(e.contentLen);
            inner->u.os.u.string.value = a_.copy(e.content, e.contentLen);
            return;
        }
        std::vector<Element> parts = children(e);
        if (parts.size() == 1) {
            t.implicitFlag = 0;
            value(parts[0], inner, depth + 1);
            return;
        }
        t.implicitFlag = 1;
        std::memset(inner, 0, sizeof *inner);
        inner->t = QZC_VAL_REC;
        inner->u.rec.t = 0;
        inner->u.rec.n = static_cast<int32_t>(parts.size());
        QZcValue* v = nullptr;
        if (!parts.empty()) v = static_cast<QZcValue*>(a_.alloc(sizeof(QZcValue) * parts.size(), alignof(QZcValue)));
        inner->u.rec.v = v;
        // The implied SEQUENCE takes level depth + 1, so its components are at depth + 2, just as
        // the encoder recurses through the tag and then the record.
        for (size_t i = 0; i < parts.size(); i++) value(parts[i], &v[i], depth + 2);
    }

    void any(const Element& e, QZcValue* out) {
        out->t = QZC_VAL_ANY;
        out->u.any.encoded = 1;
        // The span from begin to end includes the identifier, the length and, for an indefinite
        // length, the closing 00 00, none of which contentLen counts.
        size_t n = static_cast<size_t>(e.end - e.begin);
        out->u.any.len = static_cast<int32_t>(n);
        out->u.any.ptr = a_.copy(e.begin, n);
    }

    void objectId(const uint8_t* c, size_t n, size_t arcs, QZcObjectId* id) {
        id->length = static_cast<uint16_t>(arcs);
        id->id = static_cast<QZcOIdType*>(a_.alloc(sizeof(QZcOIdType) * arcs, alignof(QZcOIdType)));
        size_t k;
        // The result needs no check, because both callers have already run readOid over the same
        // octets to get arcs.
        readOid(c, n, id->id, &k);
    }

    Arena& a_;
};

int decode(const unsigned char* octets, int length, unsigned char* buffer, int room, QZcAttributeValue* into) {
    if (!octets || !buffer || length < 0 || room < 0) return QZC_MAPI_NULL_ARGUMENT;
    try {
        Element e;
        if (!readElement(octets, octets + length, &e)) return QZC_MAPI_MALFORMED;
        // readElement stops after the first element, so octets left behind it have to be detected
        // here.
        if (e.end != octets + length) return QZC_MAPI_TRAILING;
        Arena arena(buffer, room);
        Reader r(arena);
        // Without into, the root takes the first aligned place in the buffer, ahead of everything
        // it points to. With it, the root stays outside and the return value counts only what
        // hangs below, which is 0 for a small INTEGER.
        QZcValue* v = into ? into : static_cast<QZcValue*>(arena.alloc(sizeof(QZcValue), alignof(QZcValue)));
        r.value(e, v, 0);
        return static_cast<int>(arena.used());
    } catch (const Fail& f) {
        return f.code;
    } catch (const std::bad_alloc&) {
        return QZC_MAPI_MALFORMED;
    }
}

}  // namespace
}  // namespace qzcmapi

extern "C" int QZcDecode(const unsigned char* octets, int length, unsigned char* buffer, int room) {
    return qzcmapi::decode(octets, length, buffer, room, nullptr);
}

extern "C" int QZcDecodeValue(const unsigned char* octets, int length, unsigned char* buffer, int room,
                              QZcAttributeValue* value) {
    // A null must be stopped here, because decode() takes it as the request to place the root in
    // the buffer.
    if (!value) return QZC_MAPI_NULL_ARGUMENT;
    return qzcmapi::decode(octets, length, buffer, room, value);
}

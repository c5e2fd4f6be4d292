// QZeCnvFilter: a filter record as the value of the sieve-construct
// attribute, that is the CMIS filter of ITU-T X.711 written as a value tree
// that QZcEncode encodes:
//
//   CMISFilter ::= CHOICE { item [8] FilterItem, and [9] IMPLICIT SET OF
//                  CMISFilter, or [10] IMPLICIT SET OF CMISFilter,
//                  not [11] CMISFilter }
//   FilterItem ::= CHOICE { equality [0] IMPLICIT Attribute,
//                  substrings [1] IMPLICIT SEQUENCE OF CHOICE {
//                    initialString [0] IMPLICIT SEQUENCE { AttributeId, ANY },
//                    anyString [1] ..., finalString [2] ... },
//                  greaterOrEqual [2] ..., lessOrEqual [3] ..., present [4]
//                  AttributeId, subsetOf [5] ..., supersetOf [6] ...,
//                  nonNullSetIntersection [7] IMPLICIT Attribute }
//   AttributeId ::= CHOICE { globalForm [0] IMPLICIT OBJECT IDENTIFIER,
//                  localForm [1] IMPLICIT INTEGER }
//
// the same octets the PEI records of a CMIS filter give. Everything the
// value points to is copied into the caller's buffer, so the buffer stands
// alone once the filter is released.
#include <cstring>

#include "qzems.h"

namespace {

// Thrown by Buffer::take when the room runs out. QZeCnvFilter turns it into QZE_ROOM, so no step
// in between has to pass a failure upward.
struct Short {};
// Thrown for a filter that cannot be converted at any buffer size; code is what QZeCnvFilter
// returns.
struct Bad {
    int code;
};

// Values nest at most this deep in the tree that is built.
constexpr int kMaxDepth = 31;

// Hands out pieces of the caller's buffer from front to back. Nothing is given back singly: a
// failed conversion abandons the whole buffer, and a retry starts again with a new Buffer.
class Buffer {
public:
    Buffer(void* base, int room) : base_(static_cast<uint8_t*>(base)), room_(static_cast<size_t>(room)) {}

    template <class T>
    T* take(size_t count = 1) {
        // Rounds the start up to a multiple of 8: with 13 octets used, the next piece starts at
        // 16. This aligns offsets only, so the buffer itself must be 8-aligned.
        size_t at = (used_ + 7) & ~static_cast<size_t>(7);
        // Dividing the space left avoids a product of count and size that could overflow, and
        // testing at first keeps room_ - at from wrapping. With room 20 and at 16, an 8-octet
        // piece is refused.
        if (at > room_ || count > (room_ - at) / sizeof(T)) throw Short{};
        used_ = at + sizeof(T) * count;
        T* p = reinterpret_cast<T*>(base_ + at);
        // Fields that the converter does not set are thus zero or null, whatever the caller's
        // buffer held before.
        std::memset(static_cast<void*>(p), 0, sizeof(T) * count);
        return p;
    }
    uint8_t* octets(const uint8_t* from, int32_t length) {
        if (length < 0) throw Bad{QZE_BAD_FILTER};
        // An empty string takes no room, and its copy gets null rather than a pointer into the
        // source.
        if (length == 0) return nullptr;
        if (!from) throw Bad{QZE_NULL_ARGUMENT};
        uint8_t* to = take<uint8_t>(static_cast<size_t>(length));
        std::memcpy(to, from, static_cast<size_t>(length));
        return to;
    }
    // id is a record already copied into the tree whose pointer still leads to the source's arcs.
    // They are copied here and the pointer is turned to the copy.
    void arcs(QZcObjectId* id) {
        if (id->length && !id->id) throw Bad{QZE_NULL_ARGUMENT};
        if (!id->length) return;
        QZcOIdType* to = take<QZcOIdType>(id->length);
        std::memcpy(to, id->id, sizeof(QZcOIdType) * id->length);
        id->id = to;
    }
    int used() const { return static_cast<int>(used_); }

private:
    uint8_t* base_;
    size_t room_;
    size_t used_ = 0;
};

class Converter {
public:
    explicit Converter(Buffer& b) : b_(b) {}

    // Writes f into out, which already lies in the buffer. depth counts levels of the value tree,
    // not of the filter: a tag adds one, and a tag with a set or sequence in it adds two.
    void filter(const QZcFilter* f, QZcValue* out, int depth) {
        if (!f) throw Bad{QZE_NULL_ARGUMENT};
        switch (f->t) {
            case QZC_FILTER_ITEM:
                // The tag is explicit because FilterItem is a CHOICE: an implicit tag would
                // replace the identifier that tells the alternatives apart. The same holds for not
                // and for present.
                item(f->u.item, tag(out, 8, false, depth), depth + 1);
                return;
            case QZC_FILTER_AND:
            case QZC_FILTER_OR: {
                int32_t n = f->u.andor.n;
                if (n < 0 || n > QZC_FILTER_ANDOR_MAX) throw Bad{QZE_BAD_FILTER};
                QZcValue* set = tag(out, f->t == QZC_FILTER_AND ? 9 : 10, true, depth);
                // All n members are taken as one array before any is filled, since the set refers
                // to them by a single pointer. An and or or without members becomes an empty set.
                QZcValue* members = record(set, 1, n);
                for (int32_t i = 0; i < n; i++) filter(f->u.andor.v[i], &members[i], depth + 2);
                return;
            }
            case QZC_FILTER_NOT:
                filter(f->u.Not, tag(out, 11, false, depth), depth + 1);
                return;
            default:
                throw Bad{QZE_BAD_FILTER};
        }
    }

private:
    // out becomes a context tag of number n around (or, implicit, in place
    // of the identifier of) the value returned.
    QZcValue* tag(QZcValue* out, int32_t n, bool implicit, int depth) {
        // A filter text at its 12-level limit stays below this: eleven nested ands put the item at
        // depth 22, and the identifier of a substring inside it is tagged at 27.
        if (depth >= kMaxDepth) throw Bad{QZE_TOO_MANY};
        QZcValue* inner = b_.take<QZcValue>();
        out->t = QZC_VAL_TAG;
        out->u.tag.asn1Class = QZC_CLASS_CONTEXT;
        out->u.tag.asn1ClassNumber = n;
        out->u.tag.implicitFlag = implicit ? 1 : 0;
        out->u.tag.value = inner;
        return inner;
    }
    // out becomes a SEQUENCE (t 0) or SET of n values, returned.
    QZcValue* record(QZcValue* out, int32_t t, int32_t n) {
        // With n 0 nothing is taken and null is returned, so callers must not touch the parts
        // then.
        QZcValue* parts = n ? b_.take<QZcValue>(static_cast<size_t>(n)) : nullptr;
        out->t = QZC_VAL_REC;
        out->u.rec.t = t;
        out->u.rec.n = n;
        out->u.rec.v = parts;
        return parts;
    }

    void attributeId(const QZcAttributeId* id, QZcValue* out, int depth) {
        if (!id) throw Bad{QZE_NULL_ARGUMENT};
        QZcValue* v = tag(out, id->t == QZC_GLOBAL_FORM ? 0 : 1, true, depth);
        v->t = QZC_VAL_OS;
        if (id->t == QZC_GLOBAL_FORM) {
            v->u.os.t = QZC_OS_OBJECT;
            // This copies the record with its pointer to the filter's own arcs; the next call
            // replaces that pointer. Without it the result would dangle once the filter is freed.
            v->u.os.u.object = id->u.globalForm;
            b_.arcs(&v->u.os.u.object);
        } else if (id->t == QZC_LOCAL_FORM) {
            v->u.os.t = QZC_OS_NUMBER;
            v->u.os.u.number = id->u.localForm;
        } else {
            throw Bad{QZE_BAD_FILTER};
        }
    }

    // SEQUENCE { AttributeId, value } in the tag of number n.
    void pair(int32_t n, const QZcAttributeId* id, const QZcValue* value, QZcValue* out, int depth) {
        if (!value) throw Bad{QZE_NULL_ARGUMENT};
        // The implicit tag stands in for the sequence's identifier. Attribute and the substring
        // entries have this same shape, so both are built here; the parts lie two levels down,
        // below tag and sequence.
        QZcValue* parts = record(tag(out, n, true, depth), 0, 2);
        attributeId(id, &parts[0], depth + 2);
        copy(value, &parts[1], depth + 2);
    }

    void item(const QZcFilterItem& it, QZcValue* out, int depth) {
        switch (it.t) {
            case QZC_FI_EQUALITY:
            case QZC_FI_GREATER_OR_EQUAL:
            case QZC_FI_LESS_OR_EQUAL:
            case QZC_FI_SUBSET_OF:
            case QZC_FI_SUPERSET_OF:
            case QZC_FI_NON_NULL_INTERSECTION:
                if (!it.u.attribute) throw Bad{QZE_NULL_ARGUMENT};
                // The item's kind doubles as the tag number, so the QZC_FI constants used here
                // have to equal the numbers in the FilterItem CHOICE.
                pair(it.t, &it.u.attribute->attributeId, &it.u.attribute->attributeValue, out, depth);
                return;
            case QZC_FI_PRESENT:
                attributeId(it.u.present, tag(out, 4, false, depth), depth + 1);
                return;
            case QZC_FI_SUBSTRINGS: {
                const QZcSubstrings* s = it.u.substrings;
                if (!s) throw Bad{QZE_NULL_ARGUMENT};
                if (s->n < 0 || s->n > QZC_SUBSTRINGS_MAX) throw Bad{QZE_BAD_FILTER};
                QZcValue* entries = record(tag(out, 1, true, depth), 0, s->n);
                for (int32_t i = 0; i < s->n; i++) {
                    // The entry's kind also serves as its tag number: 0 initial, 1 any, 2 final.
                    // Anything else would encode as an alternative that does not exist.
                    if (s->v[i].t < 0 || s->v[i].t > 2) throw Bad{QZE_BAD_FILTER};
                    pair(s->v[i].t, s->v[i].type, s->v[i].string, &entries[i], depth + 2);
                }
                return;
            }
            default:
                throw Bad{QZE_BAD_FILTER};
        }
    }

    // A copy of value with everything it points to in the buffer.
    void copy(const QZcValue* from, QZcValue* to, int depth) {
        if (!from) throw Bad{QZE_NULL_ARGUMENT};
        // Values inside the filter may nest tags and records themselves, so the limit that tag()
        // keeps is checked here too, counting on from the depth of the filter around them.
        if (depth >= kMaxDepth) throw Bad{QZE_TOO_MANY};
        *to = *from;
        switch (from->t) {
            case QZC_VAL_OS:
                switch (from->u.os.t) {
                    case QZC_OS_STRING:
                        to->u.os.u.string.value = b_.octets(from->u.os.u.string.value, from->u.os.u.string.length);
                        break;
                    case QZC_OS_ARBITRARY:
                        to->u.os.u.arbitrary.value =
                            b_.octets(from->u.os.u.arbitrary.value, from->u.os.u.arbitrary.length);
                        break;
                    case QZC_OS_OBJECT:
                        b_.arcs(&to->u.os.u.object);
                        break;
                    // The other kinds keep the plain copy made above, which suffices for numbers,
                    // counters and the like held in the record itself. A kind that holds a pointer
                    // needs its own case.
                    default:
                        break;
                }
                return;
            case QZC_VAL_ANY:
                to->u.any.ptr = b_.octets(from->u.any.ptr, from->u.any.len);
                return;
            case QZC_VAL_SYSID:
                if (from->u.sysid.t == QZC_SYSID_ADMIN)
                    b_.arcs(&to->u.sysid.u.adminId);
                else if (from->u.sysid.t != QZC_SYSID_PROXY && from->u.sysid.t != QZC_SYSID_INET)
                    to->u.sysid.u.string.value =
                        b_.octets(from->u.sysid.u.string.value, from->u.sysid.u.string.length);
                return;
            case QZC_VAL_UNIV:
                if (from->u.univ.t == QZC_UNIV_UTCTIME || from->u.univ.t == QZC_UNIV_GENTIME) {
                    if (!from->u.univ.u.timeVal) throw Bad{QZE_NULL_ARGUMENT};
                    QZcGenTime* t = b_.take<QZcGenTime>();
                    *t = *from->u.univ.u.timeVal;
                    to->u.univ.u.timeVal = t;
                } else if (from->u.univ.t != QZC_UNIV_BOOLEAN && from->u.univ.t != QZC_UNIV_REAL &&
                           from->u.univ.t != QZC_UNIV_ENUMERATED) {
                    to->u.univ.u.string.value = b_.octets(from->u.univ.u.string.value, from->u.univ.u.string.length);
                }
                return;
            case QZC_VAL_TAG: {
                QZcValue* inner = b_.take<QZcValue>();
                // A tag without a value ends in copy's null check.
                copy(static_cast<const QZcValue*>(from->u.tag.value), inner, depth + 1);
                to->u.tag.value = inner;
                return;
            }
            case QZC_VAL_REC: {
                int32_t n = from->u.rec.n;
                // The bound is checked before n becomes a size, so a negative count cannot turn
                // into a huge one.
                if (n < 0 || n > 4096) throw Bad{QZE_BAD_FILTER};
                if (n && !from->u.rec.v) throw Bad{QZE_NULL_ARGUMENT};
                QZcValue* parts = n ? b_.take<QZcValue>(static_cast<size_t>(n)) : nullptr;
                for (int32_t i = 0; i < n; i++) copy(&static_cast<const QZcValue*>(from->u.rec.v)[i], &parts[i], depth + 1);
                to->u.rec.v = parts;
                return;
            }
            default:
                throw Bad{QZE_BAD_FILTER};
        }
    }

    Buffer& b_;
};

}  // namespace

extern "C" {

int QZeCnvFilter(const QZcFilter* filter, void* buffer, int room, QZcAttribute** attribute) {
    if (attribute) *attribute = nullptr;
    if (!filter || !buffer || !attribute) return QZE_NULL_ARGUMENT;
    // Buffer casts room to size_t, where a negative value would look like an enormous buffer.
    if (room < 0) return QZE_ROOM;
    Buffer b(buffer, room);
    try {
        // The value and the attribute come first, whatever the filter.
        QZcValue* value = b.take<QZcValue>();
        QZcAttribute* attr = b.take<QZcAttribute>();
        Converter(b).filter(filter, value, 0);
        attr->attributeId.t = QZC_GLOBAL_FORM;
        attr->attributeId.u.globalForm.length = 11;
        // The id stays outside the buffer, in the library's constant; the cast only fits the
        // record's field type. Callers must not write through it or free it.
        attr->attributeId.u.globalForm.id = const_cast<QZcOIdType*>(SIEVE_CONSTRUCT_ATTRIBUTE_ID);
        // Copies only the top record: the value at the start of the buffer and the attribute's
        // value share all parts below. The filter must be converted first, as value is still zero
        // until then.
        attr->attributeValue = *value;
        *attribute = attr;
    } catch (const Short&) {
        return QZE_ROOM;
    } catch (const Bad& bad) {
        return bad.code;
    }
    // On success this is above zero, as the value and the attribute are taken for any filter.
    return b.used();
}

}  // extern "C"

// Filters as values and back: QZdProcessFilter writes a CMIS filter
// record as the value tree of ITU-T X.711's CMISFilter that QZcEncode
// encodes,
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
// and QZdLoadFilter reads such a tree back into filter records, whether it
// was built here or decoded from octets by QZcDecode (which reads an
// implicit tag around a primitive as an octet string, and a constructed
// tag around one element as an explicit tag). Everything either writes
// lies in the caller's buffer behind the running offset.
#include <cstring>

#include "qzcerrors.h"
#include "qzcmapi.h"
#include "value_buffer.h"

namespace {

using namespace qzcmapi;
// Writes CMIS filter records as trees of tagged values and reads such trees back into records.
// Converter walks a record and Loader walks a tree, both by recursion, taking the storage they
// need from one Buffer over the caller's memory. Errors travel as exceptions, Bad with a result
// code and Short for lack of room, which the two extern functions turn into return values. The
// caller's running offset is stored back only after success. Loader accepts both the typed values
// Converter writes and the raw octet strings that decoding leaves under an implicit tag.
class Converter {
public:
    explicit Converter(Buffer& b) : b_(b), c_(b) {}
    // Public because Loader copies attribute values through it too.
    void copy(const QZcValue* from, QZcValue* to, int depth) { c_.copy(from, to, depth); }

    // Depth counts levels of the value tree, not of the filter: an explicit tag adds one, an
    // implicit tag with its record adds two. For an AND at depth 0, its members start at depth 2
    // and the content of an item among them at depth 3.
    void filter(const QZcFilter* f, QZcValue* out, int depth) {
        // The recursive calls pass member pointers on unchecked, so this test also catches a null
        // member of an AND or OR and a null operand of a NOT.
        if (!f) throw Bad{QZC_MAPI_NULL_ARGUMENT};
        switch (f->t) {
            case QZC_FILTER_ITEM:
                // FilterItem and CMISFilter are CHOICEs without a tag of their own that an
                // implicit tag could replace, so 8 and 11 are explicit, while the SETs under 9 and
                // 10 are implicit.
                item(f->u.item, tag(out, 8, false, depth), depth + 1);
                return;
            case QZC_FILTER_AND:
            case QZC_FILTER_OR: {
                int32_t n = f->u.andor.n;
                // The count is checked before it sizes an allocation or indexes the member array.
                if (n < 0 || n > QZC_FILTER_ANDOR_MAX) throw Bad{QZC_MAPI_BAD_FORM};
                QZcValue* set = tag(out, f->t == QZC_FILTER_AND ? 9 : 10, true, depth);
                QZcValue* members = record(set, 1, n);
                // With n = 0 the members pointer is null and the loop does not run, which leaves
                // an empty SET.
                for (int32_t i = 0; i < n; i++) filter(f->u.andor.v[i], &members[i], depth + 2);
                return;
            }
            case QZC_FILTER_NOT:
                filter(f->u.Not, tag(out, 11, false, depth), depth + 1);
                return;
            default:
                throw Bad{QZC_MAPI_BAD_FORM};
        }
    }

private:
    // out becomes a context tag of number n around (or, implicit, in place
    // of the identifier of) the value returned.
    QZcValue* tag(QZcValue* out, int32_t n, bool implicit, int depth) {
        // Each nested filter passes through here, so this test bounds the recursion. A NOT that
        // refers to itself ends with an error instead of exhausting the stack.
        if (depth >= kMaxDepth) throw Bad{QZC_MAPI_TOO_DEEP};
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
        // An empty record takes no storage and has a null array, a form Loader's list accepts. The
        // count must not be negative, since it is cast to size_t; the callers see to that.
        QZcValue* parts = n ? b_.take<QZcValue>(static_cast<size_t>(n)) : nullptr;
        out->t = QZC_VAL_REC;
        out->u.rec.t = t;
        out->u.rec.n = n;
        out->u.rec.v = parts;
        return parts;
    }

    void attributeId(const QZcAttributeId* id, QZcValue* out, int depth) {
        if (!id) throw Bad{QZC_MAPI_NULL_ARGUMENT};
        // Any form but the global one gets tag 1 here; a form that is not local either is refused
        // in the last branch below.
        QZcValue* v = tag(out, id->t == QZC_GLOBAL_FORM ? 0 : 1, true, depth);
        v->t = QZC_VAL_OS;
        if (id->t == QZC_GLOBAL_FORM) {
            v->u.os.t = QZC_OS_OBJECT;
            v->u.os.u.object = id->u.globalForm;
            // Works on the copied identifier in the tree, so the caller's filter, which is const,
            // keeps its own.
            b_.arcs(&v->u.os.u.object);
        } else if (id->t == QZC_LOCAL_FORM) {
            v->u.os.t = QZC_OS_NUMBER;
            v->u.os.u.number = id->u.localForm;
        } else {
            throw Bad{QZC_MAPI_BAD_FORM};
        }
    }

    // SEQUENCE { AttributeId, value } in the tag of number n.
    void pair(int32_t n, const QZcAttributeId* id, const QZcValue* value, QZcValue* out, int depth) {
        if (!value) throw Bad{QZC_MAPI_NULL_ARGUMENT};
        // The tag stands at depth and the sequence one below it, which puts both parts at depth +
        // 2.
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
                if (!it.u.attribute) throw Bad{QZC_MAPI_NULL_ARGUMENT};
                // The item's kind serves directly as its tag number, so the QZC_FI_ constants must
                // stay equal to the numbers of FilterItem's alternatives. Loader relies on the
                // same equality in the other direction.
                pair(it.t, &it.u.attribute->attributeId, &it.u.attribute->attributeValue, out, depth);
                return;
            case QZC_FI_PRESENT:
                // AttributeId is a CHOICE, so tag 4 is explicit and two tags nest: [4] around [0]
                // or [1].
                attributeId(it.u.present, tag(out, 4, false, depth), depth + 1);
                return;
            case QZC_FI_SUBSTRINGS: {
                const QZcSubstrings* s = it.u.substrings;
                if (!s) throw Bad{QZC_MAPI_NULL_ARGUMENT};
                if (s->n < 0 || s->n > QZC_SUBSTRINGS_MAX) throw Bad{QZC_MAPI_BAD_FORM};
                QZcValue* entries = record(tag(out, 1, true, depth), 0, s->n);
                for (int32_t i = 0; i < s->n; i++) {
                    // The substring's kind becomes its tag number, 0 for initial, 1 for any and 2
                    // for final, so other values have no encoding.
                    if (s->v[i].t < 0 || s->v[i].t > 2) throw Bad{QZC_MAPI_BAD_FORM};
                    pair(s->v[i].t, s->v[i].type, s->v[i].string, &entries[i], depth + 2);
                }
                return;
            }
            default:
                throw Bad{QZC_MAPI_BAD_FORM};
        }
    }

    Buffer& b_;
    // Works on the same Buffer as b_, so copied values and tree nodes share one running offset.
    Copier c_;
};


// Reads a value tree back into filter records.
class Loader {
public:
    Loader(Buffer& b, Converter& c) : b_(b), c_(c) {}

    // Rebuilds one filter from its tag number. Depth rises by one for each nested filter here, not
    // by tree level as in Converter.
    void filter(const QZcValue* v, QZcFilter* out, int depth) {
        if (depth >= kMaxDepth) throw Bad{QZC_MAPI_TOO_DEEP};
        int n;
        const QZcValue* inner = tag(v, &n);
        // Only the members counted below are set; zeroing leaves the remaining slots of the member
        // array null. It comes after the tag has been read, so a value that is no context tag
        // leaves the record as it was.
        std::memset(static_cast<void*>(out), 0, sizeof *out);
        switch (n) {
            case 8:
                out->t = QZC_FILTER_ITEM;
                item(inner, &out->u.item, depth + 1);
                return;
            case 9:
            case 10: {
                out->t = n == 9 ? QZC_FILTER_AND : QZC_FILTER_OR;
                const QZcValue* members;
                // The tag is passed along with its content because its implicit flag decides
                // whether the content is a list or a single member.
                int32_t count = list(v, inner, &members);
                // The member array in the record has a fixed size, so the count from the tree is
                // checked before anything is stored. It cannot be negative, as list refuses that.
                if (count > QZC_FILTER_ANDOR_MAX) throw Bad{QZC_MAPI_BAD_FORM};
                out->u.andor.n = count;
                for (int32_t i = 0; i < count; i++) {
                    out->u.andor.v[i] = b_.take<QZcFilter>();
                    filter(&members[i], out->u.andor.v[i], depth + 1);
                }
                return;
            }
            case 11:
                out->t = QZC_FILTER_NOT;
                out->u.Not = b_.take<QZcFilter>();
                filter(single(v, inner), out->u.Not, depth + 1);
                return;
            default:
                throw Bad{QZC_MAPI_BAD_FORM};
        }
    }

private:
    // The context tag's number and its value.
    static const QZcValue* tag(const QZcValue* v, int* n) {
        if (!v) throw Bad{QZC_MAPI_NULL_ARGUMENT};
        // Demanding a non-null value here lets the callers use the returned pointer without a test
        // of their own.
        if (v->t != QZC_VAL_TAG || v->u.tag.asn1Class != QZC_CLASS_CONTEXT || !v->u.tag.value)
            throw Bad{QZC_MAPI_BAD_FORM};
        *n = v->u.tag.asn1ClassNumber;
        return static_cast<const QZcValue*>(v->u.tag.value);
    }
    // The members of an implicit SET or SEQUENCE: a record, or the one
    // element that a decoded tag around a single member reads as.
    static int32_t list(const QZcValue* tagged, const QZcValue* inner, const QZcValue** members) {
        // Typical shapes under tag 9: an implicit tag over a record of two members gives 2, and a
        // decoded tag around one member arrives as explicit, its content being that member, and
        // gives 1.
        if (tagged->u.tag.implicitFlag && inner->t == QZC_VAL_REC) {
            // A null array is accepted only with a count of 0, which is how Converter writes an
            // empty set.
            if (inner->u.rec.n < 0 || (inner->u.rec.n && !inner->u.rec.v)) throw Bad{QZC_MAPI_BAD_FORM};
            *members = static_cast<const QZcValue*>(inner->u.rec.v);
            return inner->u.rec.n;
        }
        // An empty set has no content octets, so after decoding it looks like a primitive of
        // length 0. That means no members, not an error.
        if (tagged->u.tag.implicitFlag && inner->t == QZC_VAL_OS && inner->u.os.t == QZC_OS_STRING &&
            inner->u.os.u.string.length == 0) {
            *members = nullptr;
            return 0;
        }
        if (tagged->u.tag.implicitFlag) throw Bad{QZC_MAPI_BAD_FORM};
        *members = inner;
        return 1;
    }
    // The one value of an explicit tag.
    static const QZcValue* single(const QZcValue* tagged, const QZcValue* inner) {
        // The value inside is a CHOICE with a tag of its own, which an implicit tag would have
        // replaced, leaving no way to tell the alternative.
        if (tagged->u.tag.implicitFlag) throw Bad{QZC_MAPI_BAD_FORM};
        return inner;
    }

    // [0] IMPLICIT OBJECT IDENTIFIER or [1] IMPLICIT INTEGER.
    void attributeId(const QZcValue* v, QZcAttributeId* out) {
        int n;
        const QZcValue* inner = tag(v, &n);
        if (n != 0 && n != 1) throw Bad{QZC_MAPI_BAD_FORM};
        if (inner->t != QZC_VAL_OS) throw Bad{QZC_MAPI_BAD_FORM};
        const QZcObjectSyntax& os = inner->u.os;
        if (n == 0) {
            out->t = QZC_GLOBAL_FORM;
            // A tree built by Converter holds a typed identifier; one decoded from octets holds
            // the bare contents as a string, which oidContents has to take apart. The local form
            // below has the same two cases.
            if (os.t == QZC_OS_OBJECT) {
                out->u.globalForm = os.u.object;
                b_.arcs(&out->u.globalForm);
            } else if (os.t == QZC_OS_STRING) {
                oidContents(os.u.string.value, os.u.string.length, &out->u.globalForm);
            } else {
                throw Bad{QZC_MAPI_BAD_FORM};
            }
        } else {
            out->t = QZC_LOCAL_FORM;
            if (os.t == QZC_OS_NUMBER) {
                out->u.localForm = os.u.number;
            } else if (os.t == QZC_OS_STRING) {
                out->u.localForm = intContents(os.u.string.value, os.u.string.length);
            } else {
                throw Bad{QZC_MAPI_BAD_FORM};
            }
        }
    }
    // Reads the BER contents of an object identifier, seven bits per octet with the high bit set
    // on all but an arc's last octet. The octets 2A 86 48 give 1.2.840: 2A is 42, which splits
    // into 1 and 2, and 86 48 is 6 * 128 + 72.
    void oidContents(const uint8_t* p, int32_t n, QZcObjectId* out) {
        if (n < 1 || n > 512 || !p) throw Bad{QZC_MAPI_BAD_FORM};
        // One more than the 512 octets allowed: each octet ends at most one arc, and the first
        // value yields two.
        QZcOIdType arcs[513];
        int count = 0;
        uint64_t v = 0;
        for (int32_t i = 0; i < n; i++) {
            // Tested before the shift, so the value never outgrows 32 bits: the largest one let
            // through, 0x1FFFFFF, becomes at most 0xFFFFFFFF.
            if (v > (UINT32_MAX >> 7)) throw Bad{QZC_MAPI_BAD_FORM};
            v = v << 7 | (p[i] & 0x7F);
            if (p[i] & 0x80) {
                // A continuation bit on the last octet means that the arc is cut off.
                if (i == n - 1) throw Bad{QZC_MAPI_BAD_FORM};
                continue;
            }
            if (count == 0) {
                // The first value packs two arcs as 40 * first + second. Below 80 the first arc is
                // 0 or 1; from 80 on it is 2 and the second may exceed 39, so 1079 gives 2.999
                // where dividing by 40 would go wrong.
                arcs[count++] = v < 80 ? static_cast<QZcOIdType>(v / 40) : 2;
                arcs[count++] = static_cast<QZcOIdType>(v < 80 ? v % 40 : v - 80);
            } else {
                arcs[count++] = static_cast<QZcOIdType>(v);
            }
            v = 0;
        }
        if (count > 0xFFFF) throw Bad{QZC_MAPI_BAD_FORM};
        // The arcs move from the stack into the caller's buffer, because the record refers to them
        // after this call returns.
        QZcOIdType* to = b_.take<QZcOIdType>(static_cast<size_t>(count));
        std::memcpy(to, arcs, sizeof(QZcOIdType) * static_cast<size_t>(count));
        out->length = static_cast<uint16_t>(count);
        out->id = to;
    }
    static int32_t intContents(const uint8_t* p, int32_t n) {
        if (n < 1 || n > 4 || !p) throw Bad{QZC_MAPI_BAD_FORM};
        // The first octet carries the sign, so it is widened as a signed value. FF 7F starts as -1
        // and becomes 0xFFFFFF7F, which is -129.
        int32_t v = static_cast<int8_t>(p[0]);
        // The shift is done unsigned because shifting a negative signed value left is not defined
        // in older C++ standards. Four octets at most mean that no significant bit is lost.
        for (int32_t i = 1; i < n; i++) v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | p[i]);
        return v;
    }

    // SEQUENCE { AttributeId, value } under an implicit tag.
    void pair(const QZcValue* tagged, const QZcValue* inner, QZcAttributeId* id, QZcValue* value) {
        const QZcValue* parts;
        // Comparing with 2 also turns away an explicit tag, which list reports as one member, and
        // an empty sequence, so both parts can be read below.
        if (list(tagged, inner, &parts) != 2) throw Bad{QZC_MAPI_BAD_FORM};
        attributeId(&parts[0], id);
        // Depth starts afresh at 1 for the value, so the nesting of the filter around it does not
        // count against it.
        c_.copy(&parts[1], value, 1);
    }

    void item(const QZcValue* v, QZcFilterItem* out, int depth) {
        if (depth >= kMaxDepth) throw Bad{QZC_MAPI_TOO_DEEP};
        int n;
        const QZcValue* inner = tag(v, &n);
        // Stored before the number is checked; one that names no alternative is thrown out in the
        // default branch.
        out->t = n;
        switch (n) {
            case QZC_FI_EQUALITY:
            case QZC_FI_GREATER_OR_EQUAL:
            case QZC_FI_LESS_OR_EQUAL:
            case QZC_FI_SUBSET_OF:
            case QZC_FI_SUPERSET_OF:
            case QZC_FI_NON_NULL_INTERSECTION: {
                QZcAttribute* a = b_.take<QZcAttribute>();
                pair(v, inner, &a->attributeId, &a->attributeValue);
                out->u.attribute = a;
                return;
            }
            case QZC_FI_PRESENT: {
                QZcAttributeId* id = b_.take<QZcAttributeId>();
                attributeId(single(v, inner), id);
                out->u.present = id;
                return;
            }
            case QZC_FI_SUBSTRINGS: {
                const QZcValue* entries;
                int32_t count = list(v, inner, &entries);
                // Checked before the entries are written, as the substring array has a fixed size.
                if (count > QZC_SUBSTRINGS_MAX) throw Bad{QZC_MAPI_BAD_FORM};
                QZcSubstrings* s = b_.take<QZcSubstrings>();
                s->n = count;
                for (int32_t i = 0; i < count; i++) {
                    int k;
                    const QZcValue* e = tag(&entries[i], &k);
                    if (k < 0 || k > 2) throw Bad{QZC_MAPI_BAD_FORM};
                    // The tag number is the kind itself, the reverse of what Converter does.
                    s->v[i].t = k;
                    s->v[i].type = b_.take<QZcAttributeId>();
                    s->v[i].string = b_.take<QZcValue>();
                    pair(&entries[i], e, s->v[i].type, s->v[i].string);
                }
                out->u.substrings = s;
                return;
            }
            default:
                throw Bad{QZC_MAPI_BAD_FORM};
        }
    }

    Buffer& b_;
    Converter& c_;
};

}  // namespace

extern "C" int QZdProcessFilter(const QZcFilter* filter, QZcValue* value, unsigned char* buffer, int* used, int room) {
    if (!filter || !value || !buffer || !used) return QZC_MAPI_NULL_ARGUMENT;
    // The offset may equal room, meaning that nothing is left; the shortage then shows when
    // storage is first taken.
    if (*used < 0 || room < *used) return QZC_MAPI_ENCODE_ROOM;
    Buffer b(buffer, *used, room);
    try {
        // The root node is the caller's own value, and the nodes below it go into the buffer. The
        // tree is therefore usable only while the buffer lives.
        Converter(b).filter(filter, value, 0);
    } catch (const Short&) {
        return QZC_MAPI_ENCODE_ROOM;
    } catch (const Bad& bad) {
        return bad.code;
    }
    *used = b.used();
    return 0;
}

extern "C" int QZdLoadFilter(const QZcValue* value, QZcFilter* filter, unsigned char* buffer, int* used, int room) {
    if (!filter || !value || !buffer || !used) return QZC_MAPI_NULL_ARGUMENT;
    if (*used < 0 || room < *used) return QZC_MAPI_ENCODE_ROOM;
    Buffer b(buffer, *used, room);
    try {
        // Serves only for copying values. It must share this Buffer, so that the offset stored at
        // the end covers the copies as well as the records.
        Converter c(b);
        Loader(b, c).filter(value, filter, 0);
    } catch (const Short&) {
        return QZC_MAPI_ENCODE_ROOM;
    } catch (const Bad& bad) {
        return bad.code;
    }
    *used = b.used();
    return 0;
}

// Distinguished names as values and back: SEQUENCE OF SET OF SEQUENCE {
// OBJECT IDENTIFIER, value }, the parts in the caller's buffer behind the
// running offset.
#include <cstring>

#include "qzcerrors.h"
#include "qzcmapi.h"
#include "value_buffer.h"

namespace {

using namespace qzcmapi;

// Converts a distinguished name between its own structure, an array of pointers to relative names,
// and nested records: type 0 for the name, type 1 for a relative name, type 0 for an attribute
// pair. Both directions work inside run(), which wraps the caller's buffer and offset and turns a
// thrown Short or Bad into a return code. The offset is written back only on success, so
// successive calls can share one buffer and a failed call leaves it where it was.
QZcValue* record(Buffer& b, QZcValue* out, int32_t t, int32_t n) {
    QZcValue* parts = n ? b.take<QZcValue>(static_cast<size_t>(n)) : nullptr;
    out->t = QZC_VAL_REC;
    out->u.rec.t = t;
    out->u.rec.n = n;
    out->u.rec.v = parts;
    return parts;
}

// An empty record may carry a null pointer, so callers must look at n before they read a member.
const QZcValue* members(const QZcValue* v, int max, int32_t* n) {
    if (!v) throw Bad{QZC_MAPI_NULL_ARGUMENT};
    if (v->t != QZC_VAL_REC || v->u.rec.n < 0 || v->u.rec.n > max || (v->u.rec.n && !v->u.rec.v))
        throw Bad{QZC_MAPI_BAD_FORM};
    *n = v->u.rec.n;
    return static_cast<const QZcValue*>(v->u.rec.v);
}

template <class F>
int run(unsigned char* buffer, int* used, int room, F f) {
    if (!buffer || !used) return QZC_MAPI_NULL_ARGUMENT;
    if (*used < 0 || room < *used) return QZC_MAPI_ENCODE_ROOM;
    Buffer b(buffer, *used, room);
    try {
        f(b);
    } catch (const Short&) {
        return QZC_MAPI_ENCODE_ROOM;
    } catch (const Bad& bad) {
        return bad.code;
    }
    *used = b.used();
    return 0;
}

}  // namespace

extern "C" int QZdProcessDN(const QZcObjectInstance* oi, QZcValue* value, unsigned char* buffer, int* used, int room) {
    if (!oi || !value) return QZC_MAPI_NULL_ARGUMENT;
    return run(buffer, used, room, [&](Buffer& b) {
        // The count is bounded before it sizes the record array and steers the loop over dn.v.
        if ((oi->t != QZC_OI_DN && oi->t != QZC_OI_LOCALDN) || oi->u.dn.n < 0 || oi->u.dn.n > QZC_DN_MAX)
            throw Bad{QZC_MAPI_BAD_FORM};
        Copier c(b);
        QZcValue* rdns = record(b, value, 0, oi->u.dn.n);
        for (int32_t i = 0; i < oi->u.dn.n; i++) {
            const QZcRelativeDistinguishedName* r = oi->u.dn.v[i];
            if (!r) throw Bad{QZC_MAPI_NULL_ARGUMENT};
            if (r->n < 0 || r->n > QZC_RDN_MAX) throw Bad{QZC_MAPI_BAD_FORM};
            QZcValue* avas = record(b, &rdns[i], 1, r->n);
            for (int32_t k = 0; k < r->n; k++) {
                QZcValue* pair = record(b, &avas[k], 0, 2);
                pair[0].t = QZC_VAL_OS;
                pair[0].u.os.t = QZC_OS_OBJECT;
                // The assignment copies the pointer to the arcs, not the arcs. b.arcs is then
                // handed the new record, as the source is const.
                pair[0].u.os.u.object = r->ava[k].attributeType;
                b.arcs(&pair[0].u.os.u.object);
                c.copy(&r->ava[k].attributeValue, &pair[1], 1);
            }
        }
    });
}

extern "C" int QZdLoadDN(const QZcValue* value, QZcObjectInstance* oi, unsigned char* buffer, int* used, int room) {
    if (!oi || !value) return QZC_MAPI_NULL_ARGUMENT;
    return run(buffer, used, room, [&](Buffer& b) {
        Copier c(b);
        int32_t n;
        const QZcValue* rdns = members(value, QZC_DN_MAX, &n);
        // Cleared only once the outer record has passed its checks, so a value of the wrong shape
        // leaves oi untouched.
        std::memset(static_cast<void*>(oi), 0, sizeof *oi);
        oi->t = QZC_OI_DN;
        for (int32_t i = 0; i < n; i++) {
            int32_t k;
            const QZcValue* avas = members(&rdns[i], QZC_RDN_MAX, &k);
            QZcRelativeDistinguishedName* r = b.take<QZcRelativeDistinguishedName>();
            r->n = k;
            for (int32_t j = 0; j < k; j++) {
                int32_t two;
                const QZcValue* pair = members(&avas[j], 2, &two);
                // The count is tested first, because with fewer than two members pair may be null
                // or too short to read.
                if (two != 2 || pair[0].t != QZC_VAL_OS || pair[0].u.os.t != QZC_OS_OBJECT) throw Bad{QZC_MAPI_BAD_FORM};
                r->ava[j].attributeType = pair[0].u.os.u.object;
                b.arcs(&r->ava[j].attributeType);
                c.copy(&pair[1], &r->ava[j].attributeValue, 1);
            }
            oi->u.dn.v[i] = r;
            // The count grows with each stored pointer, so it does not cover an unfilled entry if
            // a later part throws.
            oi->u.dn.n = i + 1;
        }
    });
}

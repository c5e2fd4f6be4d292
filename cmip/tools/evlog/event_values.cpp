// The attributes of a logged event between the generic values they travel
// in and the interface's typed records, every record in the caller's buffer
// at a multiple of 8.
#include <cstring>

#include "qzcmapi.h"
#include "qzeclient.h"
#include "qzevlog.h"

namespace {

// Marks a value of the wrong shape. convert_event_value returns it as it is, while the encoders
// replace it with a code of their own.
constexpr int kShape = -222;
// Thrown by the helpers with the code to return. The extern "C" functions and encodeTwoForm catch
// it, so it does not cross the C interface.
struct Fail {
    int code;
};

size_t pad8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Hands out zeroed pieces of the caller's buffer from front to back. It owns nothing and frees
// nothing, and fill_ is a multiple of 8 after every step.
class Place {
public:
    // A negative room counts as 0, so the first piece asked for fails with -5.
    Place(void* base, int room) : base_(static_cast<unsigned char*>(base)), room_(room > 0 ? static_cast<size_t>(room) : 0) {}
    template <class T>
    T* take(size_t n = 1) {
        // Padding can carry fill_ past the room: with a room of 20, taking 18 bytes leaves fill_
        // at 24. The first test catches that before room_ - fill_ would wrap, and dividing by the
        // size avoids an overflow in sizeof(T) * n.
        if (fill_ > room_ || n > (room_ - fill_) / sizeof(T)) throw Fail{-5};
        T* p = reinterpret_cast<T*>(base_ + fill_);
        std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
        fill_ = pad8(fill_ + sizeof(T) * n);
        return p;
    }
    uint8_t* bytes(const uint8_t* from, int32_t n) {
        if (n < 0 || (n && !from)) throw Fail{kShape};
        // An empty string takes no room and is stored as a null pointer.
        if (!n) return nullptr;
        uint8_t* to = take<uint8_t>(static_cast<size_t>(n));
        std::memcpy(to, from, static_cast<size_t>(n));
        return to;
    }
    // Works in place: the caller first copies the id, which then still points at the source's
    // arcs, and this call redirects it to a copy in the buffer. Leaving it out would tie the
    // record to the source's lifetime.
    void arcs(QZcObjectId* id) {
        if (id->length && !id->id) throw Fail{kShape};
        if (!id->length) {
            id->id = nullptr;
            return;
        }
        QZcOIdType* to = take<QZcOIdType>(id->length);
        std::memcpy(to, id->id, sizeof(QZcOIdType) * id->length);
        id->id = to;
    }
    unsigned char* base() const { return base_; }
    size_t fill() const { return fill_; }
    // Takes over the offset after the support library has written to the same buffer, so that the
    // next take starts behind its parts.
    void setFill(size_t f) { fill_ = pad8(f); }
    size_t room() const { return room_; }

private:
    unsigned char* base_;
    size_t room_;
    size_t fill_ = 0;
};

// Checks that the value is a record of exactly n components before the cast, so callers may index
// c[0] to c[n - 1] freely.
const QZcValue* parts(const QZcValue* v, int n) {
    if (!v || v->t != QZC_VAL_REC || v->u.rec.n != n || !v->u.rec.v) throw Fail{kShape};
    return static_cast<const QZcValue*>(v->u.rec.v);
}
int32_t integer(const QZcValue& v) {
    if (v.t != QZC_VAL_OS || v.u.os.t != QZC_OS_NUMBER) throw Fail{kShape};
    return v.u.os.u.number;
}
// True for an optional attribute that was sent without content; the caller then succeeds with a
// null record.
bool empty(const QZcValue* v) { return v && v->t == QZC_VAL_OS && v->u.os.t == QZC_OS_EMPTY; }

// Serves both object classes and event types. *out is set before the checks are done, which works
// because convert_event_value clears it again when Fail arrives. For the trap form, allowed only
// for event types, the second component is not looked at.
void twoForm(const QZcValue* v, Place& p, void** out, bool eventType) {
    const QZcValue* c = parts(v, 2);
    QZcObjectClass* r = p.take<QZcObjectClass>();
    *out = r;
    r->t = integer(c[0]);
    if (r->t == QZC_GLOBAL_FORM) {
        if (c[1].t != QZC_VAL_OS || c[1].u.os.t != QZC_OS_OBJECT) throw Fail{kShape};
        r->u.globalForm = c[1].u.os.u.object;
        p.arcs(&r->u.globalForm);
    } else if (r->t == QZC_LOCAL_FORM) {
        r->u.localForm = integer(c[1]);
    } else if (!(eventType && r->t == QZC_SNMP_TRAP_FORM)) {
        throw Fail{kShape};
    }
}

// Expects five components in order: generic trap, specific trap, time stamp, community, list of
// bindings. Strings and object ids are copied, so the trap does not point back into the value.
QZcAgentTrap* trap(const QZcValue* v, Place& p) {
    const QZcValue* c = parts(v, 5);
    QZcAgentTrap* t = p.take<QZcAgentTrap>();
    t->generic_trap = integer(c[0]);
    t->specific_trap = integer(c[1]);
    t->time_stamp = static_cast<QZcTimeTicks>(integer(c[2]));
    if (c[3].t != QZC_VAL_OS || c[3].u.os.t != QZC_OS_STRING) throw Fail{kShape};
    t->community.length = c[3].u.os.u.string.length;
    t->community.value = p.bytes(c[3].u.os.u.string.value, c[3].u.os.u.string.length);
    const QZcValue& list = c[4];
    // The upper bound limits the index used on l->v below. An empty list may come without a
    // pointer and gives a list with n = 0.
    if (list.t != QZC_VAL_REC || list.u.rec.n < 0 || list.u.rec.n > QZC_VARBIND_MAX || (list.u.rec.n && !list.u.rec.v))
        throw Fail{kShape};
    QZcVarBindList* l = p.take<QZcVarBindList>();
    const QZcValue* binds = static_cast<const QZcValue*>(list.u.rec.v);
    for (int32_t i = 0; i < list.u.rec.n; i++) {
        const QZcValue* b = parts(&binds[i], 2);
        if (b[0].t != QZC_VAL_OS || b[0].u.os.t != QZC_OS_OBJECT || b[1].t != QZC_VAL_OS) throw Fail{kShape};
        QZcVarBind* vb = p.take<QZcVarBind>();
        vb->name = b[0].u.os.u.object;
        p.arcs(&vb->name);
        vb->value = b[1].u.os;
        // The assignment above copied only the pointers of these kinds, so their contents are
        // moved into the buffer here. Other kinds stay as the assignment left them.
        if (vb->value.t == QZC_OS_STRING || vb->value.t == QZC_OS_ARBITRARY)
            vb->value.u.string.value = p.bytes(vb->value.u.string.value, vb->value.u.string.length);
        else if (vb->value.t == QZC_OS_OBJECT)
            p.arcs(&vb->value.u.object);
        l->v[i] = vb;
        l->n = i + 1;
    }
    t->vbl = l;
    return t;
}

// Returns 0, or the result of ems_error when a name cannot be decoded; wrong shapes and lack of
// room are thrown instead.
int instance(const QZcValue* v, Place& p, void** out) {
    const QZcValue* c = parts(v, 2);
    QZcObjectInstance* oi = p.take<QZcObjectInstance>();
    *out = oi;
    oi->t = integer(c[0]);
    if (oi->t == QZC_OI_DN || oi->t == QZC_OI_LOCALDN) {
        // Kept aside because the record is handed to the library and cleared on failure; the form
        // is put back on both paths.
        int form = oi->t;
        int used = static_cast<int>(p.fill());
        // The library gets the whole buffer and the current fill, and writes behind the record
        // just taken. setFill below passes its new offset back to the Place.
        int r = QZdLoadDN(&c[1], oi, p.base(), &used, static_cast<int>(p.room()));
        if (r == QZC_MAPI_ENCODE_ROOM) throw Fail{-5};
        // Unlike a thrown failure, this return leaves *out pointing at the cleared record, so the
        // caller gets a record as well as an error code.
        if (r < 0) {
            // Written as an empty name: the report says why.
            std::memset(static_cast<void*>(oi), 0, sizeof *oi);
            oi->t = form;
            return ems_error(ems_state, 1, 1114, EMS_KIND_COMM, r,
                             "Cannot decode an ASN.1 encoded string to QZcValue.  (QZe 1114)");
        }
        oi->t = form;
        p.setFill(static_cast<size_t>(used));
        return 0;
    }
    if (oi->t == QZC_OI_NONSPECIFIC) {
        if (c[1].t != QZC_VAL_OS || c[1].u.os.t != QZC_OS_STRING) throw Fail{kShape};
        oi->u.nonSpecificForm.length = c[1].u.os.u.string.length;
        oi->u.nonSpecificForm.value = p.bytes(c[1].u.os.u.string.value, c[1].u.os.u.string.length);
        return 0;
    }
    throw Fail{kShape};
}

}  // namespace

// Returns 0 or an error code. A null *record together with 0 means that the information or the
// time was sent empty.
extern "C" int convert_event_value(int kind, const QZcValue* value, void* buffer, int room, void** record) {
    if (record) *record = nullptr;
    if (!value || !buffer || !record) return kShape;
    Place p(buffer, room);
    try {
        switch (kind) {
            case EVENT_VALUE_TYPE: twoForm(value, p, record, true); return 0;
            case EVENT_VALUE_CLASS: twoForm(value, p, record, false); return 0;
            case EVENT_VALUE_INSTANCE: return instance(value, p, record);
            case EVENT_VALUE_TRAP: *record = trap(value, p); return 0;
            case EVENT_VALUE_INFO: {
                if (empty(value)) return 0;
                QZcAnyType* any = p.take<QZcAnyType>();
                if (value->t == QZC_VAL_ANY) {
                    any->encoded = value->u.any.encoded;
                    any->len = value->u.any.len;
                    any->ptr = p.bytes(value->u.any.ptr, value->u.any.len);
                } else {
                    any->encoded = 0;
                    any->len = 0;
                    // Without an ANY the value must be an SNMP trap, and ptr leads to a
                    // QZcAgentTrap, not to octets. A len of 0 with a non-null ptr occurs only
                    // here, since an ANY of length 0 gets a null ptr from bytes.
                    any->ptr = reinterpret_cast<uint8_t*>(trap(value, p));
                }
                *record = any;
                return 0;
            }
            case EVENT_VALUE_TIME:
            case EVENT_VALUE_LOGGED_TIME: {
                if (empty(value)) return 0;
                if (value->t != QZC_VAL_UNIV || value->u.univ.t != QZC_UNIV_GENTIME || !value->u.univ.u.timeVal)
                    return kShape;
                QZcGenTime* t = p.take<QZcGenTime>();
                *t = *value->u.univ.u.timeVal;
                *record = t;
                return 0;
            }
            default: return kShape;
        }
    } catch (const Fail& f) {
        *record = nullptr;
        return f.code;
    }
}

namespace {

// The two components {form, second} and the record value, after the
// variable part the caller placed.
int twoComponents(Place& p, int32_t form, const QZcValue& second, QZcValue** out) {
    // What second points to must be in the buffer by now, as only the value itself is copied. The
    // result is the fill after both pieces, thus the total size rounded up to 8.
    QZcValue* c = p.take<QZcValue>(2);
    c[0].t = QZC_VAL_OS;
    c[0].u.os.t = QZC_OS_NUMBER;
    c[0].u.os.u.number = form;
    c[1] = second;
    QZcValue* v = p.take<QZcValue>();
    v->t = QZC_VAL_REC;
    v->u.rec.t = 0;
    v->u.rec.n = 2;
    v->u.rec.v = c;
    *out = v;
    return static_cast<int>(p.fill());
}

// unknown is the caller's own code for null arguments, an unsupported form and a malformed id;
// lack of room stays -5.
int encodeTwoForm(const QZcObjectClass* r, void* buffer, int room, QZcValue** out, bool eventType, int unknown) {
    if (out) *out = nullptr;
    if (!r || !buffer || !out) return unknown;
    Place p(buffer, room);
    try {
        QZcValue second{};
        second.t = QZC_VAL_OS;
        if (r->t == QZC_GLOBAL_FORM) {
            second.u.os.t = QZC_OS_OBJECT;
            second.u.os.u.object = r->u.globalForm;
            p.arcs(&second.u.os.u.object);
        } else if (r->t == QZC_LOCAL_FORM) {
            second.u.os.t = QZC_OS_NUMBER;
            second.u.os.u.number = r->u.localForm;
        } else if (eventType && r->t == QZC_SNMP_TRAP_FORM) {
            second.u.os.t = QZC_OS_NUMBER;
            // The trap form has no content of its own, but twoForm insists on two components, so a
            // 0 fills the second place.
            second.u.os.u.number = 0;
        } else {
            return unknown;
        }
        return twoComponents(p, r->t, second, out);
    } catch (const Fail& f) {
        *out = nullptr;
        return f.code == kShape ? unknown : f.code;
    }
}

}  // namespace

extern "C" int encode_event_type(const QZcEventType* type, void* buffer, int room, QZcValue** value) {
    return encodeTwoForm(type, buffer, room, value, true, -155);
}

extern "C" int encode_object_class(const QZcObjectClass* oc, void* buffer, int room, QZcValue** value) {
    return encodeTwoForm(oc, buffer, room, value, false, -371);
}

extern "C" int encode_object_instance(const QZcObjectInstance* oi, void* buffer, int room, QZcValue** value) {
    if (value) *value = nullptr;
    if (!oi || !buffer || !value) return -396;
    Place p(buffer, room);
    try {
        QZcValue second{};
        if (oi->t == QZC_OI_DN || oi->t == QZC_OI_LOCALDN) {
            // Nothing has been taken yet, so the library starts at the front of the buffer, and
            // the components and the record value follow its parts.
            int used = 0;
            int r = QZdProcessDN(oi, &second, p.base(), &used, static_cast<int>(p.room()));
            if (r == QZC_MAPI_ENCODE_ROOM) return -5;
            // Here *value stays null on a failed name, whereas instance hands out a cleared
            // record.
            if (r < 0)
                return ems_error(ems_state, 1, 1111, EMS_KIND_COMM, r,
                                 "Cannot convert object instance to QZcValue.  (QZe 1111)");
            p.setFill(static_cast<size_t>(used));
        } else if (oi->t == QZC_OI_NONSPECIFIC) {
            second.t = QZC_VAL_OS;
            second.u.os.t = QZC_OS_STRING;
            second.u.os.u.string.length = oi->u.nonSpecificForm.length;
            second.u.os.u.string.value = p.bytes(oi->u.nonSpecificForm.value, oi->u.nonSpecificForm.length);
        } else {
            return -396;
        }
        return twoComponents(p, oi->t, second, value);
    } catch (const Fail& f) {
        *value = nullptr;
        return f.code == kShape ? -396 : f.code;
    }
}

// The CMIS operation stream reader: scripted operations into the records
// that decoding a received indication would build, all in the caller's
// buffer (8-aligned placements from a fill position that starts at 0 for
// each call), so that one free releases an operation.
//
// The stream cannot be followed past a code it does not know, so an
// unknown value, filter, item or error code, a negative length and a count
// beyond the records' limits fail the operation with -1; too little room
// fails it with -5 after the stream is set back to the operation's start.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzcmapi.h"
#include "qzefake.h"
#include "qzems.h"

namespace {

// Both stay null until FakeBindStreams or the first use sets them. Reads and writes here go
// through fake_in() and fake_out(), which replace a null with stdin or stdout.
FILE* g_in = nullptr;
FILE* g_out = nullptr;

// Thrown from deep inside the recursive readers and turned into a return value by readOperation.
// filterValue catches it too: a -5 raised by its scratch area makes it enlarge that area, while a
// -5 raised by the caller's area goes on up.
struct Fail {
    int code;  // -5 room, -1 a bad stream
};
struct End {};  // the input ended inside an operation

// The most components oid() accepts. More than this is taken as a bad stream (-1), not as a lack
// of room (-5).
constexpr int kMaxArcs = 34;
constexpr int kMaxParms = 20;

// Rounds up to a multiple of 8: 13 gives 16, 16 stays 16 and 0 stays 0.
size_t pad8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Two octets, low one first, whatever the host's own byte order: 0x2C 0x01 gives 300 and 0xFF 0xFF
// gives -1.
int16_t s16() {
    unsigned char b[2];
    if (std::fread(b, 1, 2, fake_in()) != 2) throw End{};
    return static_cast<int16_t>(b[0] | b[1] << 8);
}
int32_t s32() {
    unsigned char b[4];
    if (std::fread(b, 1, 4, fake_in()) != 4) throw End{};
    // The octets are widened to unsigned before the shifts, because a top octet of 0x80 or more
    // shifted by 24 does not fit a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}
double f64() {
    unsigned char b[8];
    if (std::fread(b, 1, 8, fake_in()) != 8) throw End{};
    uint64_t v = 0;
    // The most significant octet comes last in the stream, so the loop runs down from it. The
    // finished 64 bits are then copied into the double unchanged, with no numeric conversion.
    for (int i = 7; i >= 0; i--) v = v << 8 | b[i];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
void raw(unsigned char* to, size_t n) {
    // With n of 0 nothing is read, so a null target is allowed then; an empty bit string relies on
    // this.
    if (n && std::fread(to, 1, n, fake_in()) != n) throw End{};
}
// A count of at most max; anything else is no stream this reader can follow.
int count(int max) {
    int16_t n = s16();
    // Callers index arrays with the result and do not test it again, so max must not exceed the
    // size of the array it guards.
    if (n < 0 || n > max) throw Fail{-1};
    return n;
}

// The placements of one call.
class Area {
public:
    // The base must be 8-aligned, since the placements align the fill position and not the
    // address. readOperation shifts the caller's buffer for this, and filterValue passes memory
    // from malloc().
    Area(unsigned char* base, size_t room) : base_(base), room_(room) {}
    template <class T>
    T* place(size_t n = 1) {
        // Dividing the remaining room avoids the overflow that sizeof(T) * n could have. The first
        // test is needed because padding can carry fill_ past room_: 17 octets in a room of 20
        // leave fill_ at 24, and room_ - fill_ would then wrap to a huge number.
        if (fill_ > room_ || n > (room_ - fill_) / sizeof(T)) throw Fail{-5};
        T* p = reinterpret_cast<T*>(base_ + fill_);
        // Fields that a reader leaves unset depend on this: they come out as null pointers and
        // zero counts, whatever the buffer held before.
        std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
        fill_ = pad8(fill_ + sizeof(T) * n);
        return p;
    }
    unsigned char* at() const { return base_ + fill_; }
    // Gives 0, not a wrapped difference, once padding has moved fill_ past room_.
    size_t left() const { return fill_ > room_ ? 0 : room_ - fill_; }
    // Claims octets already written at at(). It tests nothing, so n has to come from a call that
    // was given left() as its limit.
    void advance(size_t n) { fill_ = pad8(fill_ + n); }
    size_t fill() const { return fill_; }

private:
    unsigned char* base_;
    size_t room_;
    size_t fill_ = 0;
};

// The filter area: it grows only when a filter does not fit in it.
unsigned char* g_filter_buffer = nullptr;
// Doubled by filterValue and kept from call to call, so a later filter starts with the size that
// an earlier one needed.
size_t g_filter_buffer_size = 2048;

// A recursive descent over the stream. The methods consume their element's fields strictly in
// stream order, so swapping two reads misreads whatever follows. Records are linked by plain
// pointers into the area, and a failure throws and leaves them half built for readOperation to
// disown.
class Reader {
public:
    explicit Reader(Area& a) : a_(a) {}

    // A 16-bit length, then that many octets. Length 0 gives a null pointer and takes no room. The
    // pointer is stored once the octets have arrived, so it does not refer to a partial read.
    void bytes(int32_t* length, uint8_t** value) {
        int16_t n = s16();
        if (n < 0) throw Fail{-1};
        *length = n;
        *value = nullptr;
        if (n == 0) return;
        uint8_t* to = a_.place<uint8_t>(static_cast<size_t>(n));
        raw(to, static_cast<size_t>(n));
        *value = to;
    }
    void oid(QZcObjectId* id) {
        int n = count(kMaxArcs);
        id->length = static_cast<uint16_t>(n);
        id->id = nullptr;
        if (n == 0) return;
        QZcOIdType* arcs = a_.place<QZcOIdType>(static_cast<size_t>(n));
        // Components are 32 bits wide in the stream, unlike the 16-bit count before them, and are
        // read as signed so that ident() can recognise a negative one.
        for (int i = 0; i < n; i++) arcs[i] = static_cast<QZcOIdType>(s32());
        id->id = arcs;
    }
    // The form rule: one negative component is the local form.
    void ident(QZcObjectClass* out) {
        // The identifier is read as an ordinary object identifier first and then classified. A
        // count of 1 with component -5 gives localForm 5; a count of 1 with component 5 stays a
        // global identifier with one component.
        QZcObjectId id{};
        oid(&id);
        if (id.length == 1 && static_cast<int32_t>(id.id[0]) < 0) {
            // The lowest component is no local form's negation: no writer
            // makes it, and its own negation does not fit.
            if (static_cast<int32_t>(id.id[0]) == INT32_MIN) throw Fail{-1};
            out->t = QZC_LOCAL_FORM;
            out->u.localForm = -static_cast<int32_t>(id.id[0]);
        } else {
            out->t = QZC_GLOBAL_FORM;
            out->u.globalForm = id;
        }
    }
    // Ten 16-bit fields that occur in two orders, one the exact reverse of the other. Time
    // parameters (309, 310) start with utc, and time values (434, 435) start with sec. A wrong
    // flag would still consume the right number of octets, so the mistake would show in the fields
    // and not as an error.
    void time(QZcGenTime* t, bool utcFirst) {
        int16_t f[10];
        for (int16_t& v : f) v = s16();
        if (utcFirst) {
            t->utc = f[0], t->ofs_hour = f[1], t->ofs_min = f[2], t->msec = f[3], t->year = f[4];
            t->mon = f[5], t->mday = f[6], t->hour = f[7], t->minute = f[8], t->sec = f[9];
        } else {
            t->sec = f[0], t->minute = f[1], t->hour = f[2], t->mday = f[3], t->mon = f[4];
            t->year = f[5], t->msec = f[6], t->ofs_min = f[7], t->ofs_hour = f[8], t->utc = f[9];
        }
    }
    void instance(QZcObjectInstance* oi) {
        // The bound protects the fixed array u.dn.v, as the one for r->n below protects the array
        // ava.
        int n = count(QZC_DN_MAX);
        oi->t = QZC_OI_DN;
        oi->u.dn.n = n;
        for (int i = 0; i < n; i++) {
            // The record is linked before its contents are read. That is harmless on failure,
            // because readOperation sets the object and create outputs and the caller's vector
            // back to null.
            QZcRelativeDistinguishedName* r = a_.place<QZcRelativeDistinguishedName>();
            oi->u.dn.v[i] = r;
            r->n = count(QZC_RDN_MAX);
            for (int k = 0; k < r->n; k++) {
                oid(&r->ava[k].attributeType);
                value(&r->ava[k].attributeValue, 0);
            }
        }
    }
    QZcObject* object() {
        // The class comes before the instance in the stream. The object record that ties them
        // together is placed last, which has no effect on what is consumed.
        QZcObjectClass* oc = a_.place<QZcObjectClass>();
        ident(oc);
        QZcObjectInstance* oi = a_.place<QZcObjectInstance>();
        instance(oi);
        QZcObject* o = a_.place<QZcObject>();
        o->oc = oc;
        o->oi = oi;
        return o;
    }

    // Reads one value: a 16-bit code picks the kind and with it the layout of what follows. Nested
    // parts go back through this method with depth + 1, while their data goes into the same area.
    void value(QZcValue* v, int depth) {
        if (depth > QZC_MAPI_MAX_DEPTH) throw Fail{-1};
        // Needed because v can be a local variable of trap() or parms(), which place() has not
        // zeroed.
        std::memset(static_cast<void*>(v), 0, sizeof *v);
        int16_t code = s16();
        // These three name members of the same union, so just the one that matches v->t may be
        // written. The lambdas below set v->t and the inner kind together to keep them in step.
        QZcObjectSyntax& os = v->u.os;
        QZcCmotSystemId& sys = v->u.sysid;
        QZcASN1UnivType& un = v->u.univ;
        auto osOf = [&](int t) {
            v->t = QZC_VAL_OS;
            os.t = t;
        };
        auto sysOf = [&](int t) {
            v->t = QZC_VAL_SYSID;
            sys.t = t;
        };
        auto univOf = [&](int t) {
            v->t = QZC_VAL_UNIV;
            un.t = t;
        };
        switch (code) {
            case 401: osOf(QZC_OS_NUMBER); os.u.number = s32(); return;
            case 402: osOf(QZC_OS_STRING); bytes(&os.u.string.length, &os.u.string.value); return;
            case 403: osOf(QZC_OS_ADDRESS); os.u.address.t = QZC_NETADDR_IP; raw(os.u.address.u.ipAddress, 4); return;
            case 404: osOf(QZC_OS_COUNTER); os.u.counter = static_cast<uint32_t>(s32()); return;
            case 405: osOf(QZC_OS_GAUGE); os.u.gauge = static_cast<uint32_t>(s32()); return;
            case 406: osOf(QZC_OS_TICKS); os.u.ticks = static_cast<uint32_t>(s32()); return;
            case 407: osOf(QZC_OS_OBJECT); oid(&os.u.object); return;
            case 408: {
                v->t = QZC_VAL_REC;
                v->u.rec.t = s16();
                // Parts are counted in the stream, and this limit also bounds the block placed for
                // them. A count of 0 gives a record with a null part pointer.
                int n = count(4096);
                v->u.rec.n = n;
                // The parts are placed as one block before the first is read. Reading a part can
                // place data of its own, which would otherwise land between the elements of the
                // array.
                QZcValue* parts = n ? a_.place<QZcValue>(static_cast<size_t>(n)) : nullptr;
                v->u.rec.v = parts;
                for (int i = 0; i < n; i++) value(&parts[i], depth + 1);
                return;
            }
            case 409: sysOf(QZC_SYSID_INET); raw(sys.u.inetAddr, 4); return;
            case 410: sysOf(QZC_SYSID_ADMIN); oid(&sys.u.adminId); return;
            case 411: sysOf(QZC_SYSID_ARBITRARY); bytes(&sys.u.string.length, &sys.u.string.value); return;
            case 412: sysOf(QZC_SYSID_PROXY); sys.u.proxy = s16(); return;
            case 413: {
                v->t = QZC_VAL_TAG;
                v->u.tag.asn1Class = s16();
                v->u.tag.asn1ClassNumber = s32();
                v->u.tag.implicitFlag = s16() != 0;
                // The tagged value needs a record of its own, because a QZcValue can hold another
                // one only through a pointer.
                QZcValue* inner = a_.place<QZcValue>();
                value(inner, depth + 1);
                v->u.tag.value = inner;
                return;
            }
            case 420: {
                univOf(QZC_UNIV_BITSTRING);
                int16_t bits = s16();
                if (bits < 0) throw Fail{-1};
                un.u.bitString.length = bits;
                // The stream gives the length in bits, and the octets are rounded up: 13 bits take
                // 2 octets, 16 also take 2, and 0 take none and leave a null pointer. The record
                // keeps the bit count.
                size_t n = (static_cast<size_t>(bits) + 7) / 8;
                un.u.bitString.value = n ? a_.place<uint8_t>(n) : nullptr;
                raw(un.u.bitString.value, n);
                return;
            }
            case 421: univOf(QZC_UNIV_BOOLEAN); un.u.boolVal = s16() != 0; return;
            // The string kinds leave the switch with break and not return, so that the shared read
            // after it fetches their octets.
            case 422: univOf(QZC_UNIV_CHARSTRING); break;
            case 423: univOf(QZC_UNIV_ENUMERATED); un.u.enumVal = s16(); return;
            case 424: univOf(QZC_UNIV_GENERAL); break;
            case 425: univOf(QZC_UNIV_GRAPHIC); break;
            case 426: univOf(QZC_UNIV_IA5); break;
            case 427: univOf(QZC_UNIV_NUMERIC); break;
            case 428: univOf(QZC_UNIV_OBJDESCRIPTOR); break;
            // Two codes give the same kind, and nothing in the record tells which one was read.
            case 429:
            case 439: univOf(QZC_UNIV_PRINTABLE); break;
            case 430: univOf(QZC_UNIV_REAL); un.u.realVal = f64(); return;
            case 431: univOf(QZC_UNIV_TELETEX); break;
            case 432: univOf(QZC_UNIV_VIDEOTEX); break;
            case 433: univOf(QZC_UNIV_VISIBLE); break;
            case 434:
            case 435: {
                // Both time kinds are read with the same field order, seconds first; the
                // difference is kept in un.t alone.
                univOf(code == 434 ? QZC_UNIV_GENTIME : QZC_UNIV_UTCTIME);
                QZcGenTime* t = a_.place<QZcGenTime>();
                time(t, false);
                un.u.timeVal = t;
                return;
            }
            case 436: osOf(QZC_OS_EMPTY); return;
            case 437: osOf(QZC_OS_ARBITRARY); bytes(&os.u.arbitrary.length, &os.u.arbitrary.value); return;
            case 438: filterValue(v); return;
            case 440: nameValue(v); return;
            default: throw Fail{-1};
        }
        // Reached by the string kinds alone, which differ in un.t and share one layout of length
        // and octets.
        bytes(&un.u.string.length, &un.u.string.value);
    }

    // Builds the tree in this reader's own area: the caller's buffer for a filter parameter, the
    // scratch buffer for a filter value. The area decides who deals with a lack of room.
    void filter(QZcFilter* f, int depth) {
        // Bounds the nesting of AND, OR and NOT. The outermost filter has depth 0, so depth 64 is
        // still accepted and 65 is refused.
        if (depth > 64) throw Fail{-1};
        int16_t code = s16();
        switch (code) {
            case 501: f->t = QZC_FILTER_ITEM; item(&f->u.item); return;
            case 502:
            case 503: {
                f->t = code == 502 ? QZC_FILTER_AND : QZC_FILTER_OR;
                // A count of 0 is accepted and gives an AND or OR without operands.
                int n = count(QZC_FILTER_ANDOR_MAX);
                f->u.andor.n = n;
                for (int i = 0; i < n; i++) {
                    f->u.andor.v[i] = a_.place<QZcFilter>();
                    filter(f->u.andor.v[i], depth + 1);
                }
                return;
            }
            case 504:
                f->t = QZC_FILTER_NOT;
                f->u.Not = a_.place<QZcFilter>();
                filter(f->u.Not, depth + 1);
                return;
            default: throw Fail{-1};
        }
    }

    void item(QZcFilterItem* it) {
        int16_t code = s16();
        // Indexed by code - 601, so the order is part of the stream format: 603 picks the third
        // entry, less-or-equal. The range test has to come before the lookup.
        static const int kinds[] = {QZC_FI_EQUALITY, QZC_FI_GREATER_OR_EQUAL, QZC_FI_LESS_OR_EQUAL, QZC_FI_PRESENT,
                                    QZC_FI_SUBSTRINGS, QZC_FI_SUBSET_OF, QZC_FI_SUPERSET_OF,
                                    QZC_FI_NON_NULL_INTERSECTION};
        if (code < 601 || code > 608) throw Fail{-1};
        it->t = kinds[code - 601];
        // Presence carries an identifier and no value. Substrings carry a list of pieces, each
        // with its kind, identifier and value. The remaining six codes share one attribute with
        // its value.
        if (code == 604) {
            it->u.present = a_.place<QZcAttributeId>();
            ident(it->u.present);
        } else if (code == 605) {
            QZcSubstrings* s = a_.place<QZcSubstrings>();
            s->n = count(QZC_SUBSTRINGS_MAX);
            for (int i = 0; i < s->n; i++) {
                s->v[i].t = s16();
                s->v[i].type = a_.place<QZcAttributeId>();
                ident(s->v[i].type);
                s->v[i].string = a_.place<QZcValue>();
                value(s->v[i].string, 1);
            }
            it->u.substrings = s;
        } else {
            QZcAttribute* a = a_.place<QZcAttribute>();
            ident(&a->attributeId);
            value(&a->attributeValue, 1);
            it->u.attribute = a;
        }
    }

    // Reads a filter and stores its converted form as the value. The tree is built in scratch
    // memory, so the caller's buffer does not have to hold it as well as the converted form. When
    // the scratch area is too small, the read starts again from the remembered position with twice
    // the size.
    void filterValue(QZcValue* v) {
        long start = std::ftell(fake_in());
        if (start < 0) throw Fail{-1};
        QZcFilter* f = nullptr;
        for (;;) {
            if (!g_filter_buffer) {
                g_filter_buffer = static_cast<unsigned char*>(std::malloc(g_filter_buffer_size));
                if (!g_filter_buffer) {
                    std::fputs("malloc() out of memory. \n", fake_out());
                    std::fflush(fake_out());
                    std::exit(255);
                }
            }
            // Made anew for each attempt, so the retry fills the buffer from its start and keeps
            // no pointer into the one just freed.
            Area fa(g_filter_buffer, g_filter_buffer_size);
            Reader fr(fa);
            try {
                f = fa.place<QZcFilter>();
                fr.filter(f, 0);
                break;
            } catch (const Fail& fail) {
                // Anything but a lack of scratch room is a bad stream, which a bigger buffer would
                // not cure, so it is passed on. The end of the input is not a Fail and leaves the
                // loop in the same way.
                if (fail.code != -5) throw;
            }
            // Grown only when the filter did not fit; a stream that asks
            // for more than any script needs is refused.
            if (g_filter_buffer_size >= (static_cast<size_t>(1) << 24)) throw Fail{-1};
            std::free(g_filter_buffer);
            g_filter_buffer = nullptr;
            g_filter_buffer_size *= 2;
            // The failed attempt has consumed part of the filter, so the stream must return to its
            // first code before the next one.
            if (std::fseek(fake_in(), start, SEEK_SET) != 0) throw Fail{-1};
        }
        QZcAttribute* attr = nullptr;
        // The conversion writes straight into the unclaimed rest of the caller's area. Its limit
        // is an int, so a larger remainder is cut to INT32_MAX first.
        int r = QZeCnvFilter(f, a_.at(), static_cast<int>(a_.left() > INT32_MAX ? INT32_MAX : a_.left()), &attr);
        // Tested before the general case: -5 makes readOperation set the stream back, so that the
        // caller can retry with more room, and -1 does not.
        if (r == QZE_ROOM) throw Fail{-5};
        if (r < 0) throw Fail{-1};
        // Claims the r octets just written. Without this the next placement would overwrite the
        // value.
        a_.advance(static_cast<size_t>(r));
        *v = attr->attributeValue;
    }

    // Reads an object instance and stores its encoding as an octet string. The encoding arrives in
    // memory of its own, which must be freed here, so it is copied into the area to live as long
    // as the rest of the operation.
    void nameValue(QZcValue* v) {
        QZcObjectInstance oi{};
        instance(&oi);
        unsigned char* octets = nullptr;
        int length = 0;
        if (QZdEncodeObjectInstance(&oi, &octets, &length) < 0 || length <= 0) {
            std::free(octets);
            throw Fail{-1};
        }
        uint8_t* to;
        try {
            // This can throw -5 while octets is still owned here, and the handler frees it before
            // passing the failure on.
            to = a_.place<uint8_t>(static_cast<size_t>(length));
        } catch (...) {
            std::free(octets);
            throw;
        }
        std::memcpy(to, octets, static_cast<size_t>(length));
        std::free(octets);
        v->t = QZC_VAL_OS;
        v->u.os.t = QZC_OS_STRING;
        v->u.os.u.string.length = length;
        v->u.os.u.string.value = to;
    }

    QZcAnyType* anyValue() {
        QZcAnyType* any = a_.place<QZcAnyType>();
        int16_t selector = s16();
        // Selector 1 is followed by a trap, which is handed over as a record and not as octets:
        // encoded is 0, len is 0 and ptr addresses a QZcAgentTrap. Users of the result must test
        // encoded before they touch ptr. Other selectors are followed by a length and encoded
        // octets.
        if (selector == 1) {
            any->encoded = 0;
            any->len = 0;
            any->ptr = reinterpret_cast<uint8_t*>(trap());
        } else {
            any->encoded = 1;
            bytes(&any->len, &any->ptr);
        }
        return any;
    }

    QZcAgentTrap* trap() {
        QZcAgentTrap* t = a_.place<QZcAgentTrap>();
        int16_t g = s16();
        // The short -3232 is an escape saying that a 32-bit number follows. A plain 6 is read as
        // 6, while -3232 followed by the long 70000 gives 70000, which a short could not hold. The
        // same holds for specific_trap.
        t->generic_trap = g == -3232 ? s32() : g;
        int16_t s = s16();
        t->specific_trap = s == -3232 ? s32() : s;
        t->time_stamp = static_cast<QZcTimeTicks>(s32());
        bytes(&t->community.length, &t->community.value);
        QZcVarBindList* l = a_.place<QZcVarBindList>();
        l->n = count(QZC_VARBIND_MAX);
        for (int i = 0; i < l->n; i++) {
            QZcVarBind* b = a_.place<QZcVarBind>();
            oid(&b->name);
            // A local is enough here because just its os part is copied into the binding. Data it
            // points to lies in the area and outlives it.
            QZcValue v;
            value(&v, 1);
            b->value = v.u.os;
            l->v[i] = b;
        }
        t->vbl = l;
        return t;
    }

    QZcErrors* error() {
        QZcErrors* e = a_.place<QZcErrors>();
        e->t = s16();
        // The code decides which data follows. Four codes carry an object instance and share one
        // union member for it.
        switch (e->t) {
            case 1:
            case 11:
            case 12:
            case 17: {
                QZcObjectInstance* oi = a_.place<QZcObjectInstance>();
                instance(oi);
                e->u.noSuchObjectInstance = oi;
                return e;
            }
            case 3: {
                int32_t* sync = a_.place<int32_t>();
                *sync = s16();
                e->u.syncNotSupported = sync;
                return e;
            }
            case 25: {
                int16_t* op = a_.place<int16_t>();
                *op = s16();
                e->u.invalidOperator = op;
                return e;
            }
            default:
                throw Fail{-1};
        }
    }

    QZcModList* modList() {
        QZcModList* l = a_.place<QZcModList>();
        l->n = count(QZC_MOD_LIST_MAX);
        for (int i = 0; i < l->n; i++) {
            QZcModifyItem* m = a_.place<QZcModifyItem>();
            // The bits of m say what the stream holds next: 4 means an operator and 2 means a
            // value. With m of 6 the order is operator, identifier, value; with m of 0 there is
            // just the identifier. A missing operator is stored as 0, and a missing value stays
            // zeroed.
            m->m = s16();
            m->modifyOperator = (m->m & 4) ? s16() : 0;
            ident(&m->attributeId);
            if (m->m & 2) value(&m->attributeValue, 0);
            l->v[i] = m;
        }
        return l;
    }

    // A parameter list (after 203) into the caller's vector.
    void parms(QZcOpParmsPair* vv) {
        // Pairs are collected here first and reach the caller's vector after the closing 301, so a
        // list that fails halfway delivers nothing. Only the first n entries are ever set.
        QZcOpParmsPair got[kMaxParms];
        int n = 0;
        for (;;) {
            int16_t code = s16();
            if (code == 301) break;
            int kw = 0;
            void* p = nullptr;
            switch (code) {
                case 302: {
                    int k = count(QZC_ATTR_LIST_MAX);
                    // The identifiers form one block, and the list then points into it. The block
                    // must be placed first, since ident() places components between its calls.
                    // With k of 0 the list is still delivered, with n of 0.
                    QZcAttributeId* ids = k ? a_.place<QZcAttributeId>(static_cast<size_t>(k)) : nullptr;
                    for (int i = 0; i < k; i++) ident(&ids[i]);
                    QZcAttrIdList* l = a_.place<QZcAttrIdList>();
                    l->n = k;
                    for (int i = 0; i < k; i++) l->v[i] = &ids[i];
                    kw = QZC_KW_ATTR_ID_LIST, p = l;
                    break;
                }
                case 303: {
                    QZcFilter* f = a_.place<QZcFilter>();
                    filter(f, 0);
                    kw = QZC_KW_FILTER, p = f;
                    break;
                }
                case 305: {
                    QZcObjectInstance* oi = a_.place<QZcObjectInstance>();
                    instance(oi);
                    kw = QZC_KW_REF_OBJECT_INSTANCE, p = oi;
                    break;
                }
                case 306: {
                    QZcScope* s = a_.place<QZcScope>();
                    s->t = s32();
                    s->scope = s32();
                    kw = QZC_KW_SCOPE, p = s;
                    break;
                }
                case 307: {
                    int32_t* s = a_.place<int32_t>();
                    *s = s32();
                    kw = QZC_KW_SYNC, p = s;
                    break;
                }
                case 308: kw = QZC_KW_EVENT_INFO, p = anyValue(); break;
                case 318: kw = QZC_KW_EVENT_REPLY_INFO, p = anyValue(); break;
                case 309:
                case 310: {
                    // Same record as for a time value, but the fields arrive in the opposite
                    // order, utc first.
                    QZcGenTime* t = a_.place<QZcGenTime>();
                    time(t, true);
                    kw = code == 309 ? QZC_KW_EVENT_TIME : QZC_KW_CURRENT_TIME, p = t;
                    break;
                }
                case 311: {
                    int k = count(QZC_ATTR_LIST_MAX);
                    QZcAttribute* as = k ? a_.place<QZcAttribute>(static_cast<size_t>(k)) : nullptr;
                    for (int i = 0; i < k; i++) {
                        ident(&as[i].attributeId);
                        value(&as[i].attributeValue, 0);
                    }
                    QZcAttrList* l = a_.place<QZcAttrList>();
                    l->n = k;
                    for (int i = 0; i < k; i++) l->v[i] = &as[i];
                    kw = QZC_KW_ATTR_LIST, p = l;
                    break;
                }
                case 312: {
                    // The value is read and then encoded into the same area. Its own parts remain
                    // there beside the encoding and count toward the room used.
                    QZcValue v;
                    value(&v, 0);
                    int r = QZcEncode(&v, a_.at(), static_cast<int>(a_.left() > INT32_MAX ? INT32_MAX : a_.left()));
                    if (r == QZC_MAPI_ENCODE_ROOM) throw Fail{-5};
                    if (r < 0) throw Fail{-1};
                    // Taken before advance(), which moves at() past the encoding. With r of 13 the
                    // fill position moves on by 16, but len stays 13.
                    uint8_t* at = a_.at();
                    a_.advance(static_cast<size_t>(r));
                    QZcAnyType* any = a_.place<QZcAnyType>();
                    any->encoded = 1;
                    any->len = r;
                    any->ptr = at;
                    kw = QZC_KW_ACTION_INFO, p = any;
                    break;
                }
                case 313: kw = QZC_KW_ERROR, p = error(); break;
                case 314: {
                    QZcAddress* a = a_.place<QZcAddress>();
                    a->t = QZC_ADDR_LOCAL;
                    a->u.laddr = s32();
                    kw = QZC_KW_DEST_ADDRESS, p = a;
                    break;
                }
                case 315: {
                    QZcAccessControl* ac = a_.place<QZcAccessControl>();
                    ac->ctxid = s16();
                    QZcObjectId* id = a_.place<QZcObjectId>();
                    oid(id);
                    ac->oid = id;
                    int32_t dl;
                    uint8_t* dv;
                    bytes(&dl, &dv);
                    ac->objdesc = reinterpret_cast<char*>(dv);
                    ac->encoding = s16();
                    ac->residue = s16();
                    ac->length = s32();
                    int32_t bl;
                    bytes(&bl, &ac->data);
                    kw = QZC_KW_ACCESS_CONTROL, p = ac;
                    break;
                }
                case 316: kw = QZC_KW_MANAGED_OBJECT, p = object(); break;
                case 317: kw = QZC_KW_EVENT_TYPE_REPLY, p = eventType(); break;
                default: break;
            }
            // An unknown code sets no keyword, adds no pair, and the loop reads the next short as
            // a code.
            if (!kw) continue;
            // Twenty pairs fit; the twenty-first fails the operation before it could be written
            // past the array.
            if (n == kMaxParms) throw Fail{-1};
            got[n++] = {kw, reinterpret_cast<QZcOpVarType>(p)};
        }
        // The vector ends at keyword 0, and a null vector is allowed. Parameters the caller did
        // not ask for are dropped, though their records still take room. If a keyword occurs twice
        // in the list, the later one wins because the inner loop does not stop at a match.
        for (QZcOpParmsPair* e = vv; e && e->keyword; ++e)
            for (int i = 0; i < n; i++)
                if (got[i].keyword == e->keyword) e->variable = got[i].variable;
    }

    QZcEventType* eventType() {
        QZcEventType* t = a_.place<QZcEventType>();
        // 701 is followed by an identifier, 702 by a 32-bit number and 703 by nothing. Any other
        // selector also consumes nothing more and gives the global form with the zeroed identifier
        // from place().
        int16_t selector = s16();
        if (selector == 701) {
            t->t = QZC_GLOBAL_FORM;
            oid(&t->u.globalForm);
        } else if (selector == 702) {
            t->t = QZC_LOCAL_FORM;
            t->u.localForm = s32();
        } else if (selector == 703) {
            t->t = QZC_SNMP_TRAP_FORM;
        } else {
            t->t = QZC_GLOBAL_FORM;
        }
        return t;
    }

    QZcCreateObject* createObject(int t) {
        QZcObjectClass* oc = a_.place<QZcObjectClass>();
        ident(oc);
        QZcObjectInstance* oi = nullptr;
        // With t of 0 the stream holds no instance, so reading one would swallow the codes that
        // follow; oi stays null.
        if (t != 0) {
            oi = a_.place<QZcObjectInstance>();
            instance(oi);
        }
        QZcCreateObject* o = a_.place<QZcCreateObject>();
        o->oc = oc;
        o->t = t;
        o->oi = oi;
        return o;
    }

    Area& area() { return a_; }

private:
    Area& a_;
};

// The outputs of one indication reader.
struct Outs {
    QZcObject** object = nullptr;
    QZcCreateObject** create = nullptr;
    bool* confirmed = nullptr;
    QZcModList** modlist = nullptr;
    QZcActionType** action = nullptr;
    QZcEventType** event = nullptr;
    int objectCode = 205;
};

// Clears the variables but keeps the keywords, which are the caller's request and are still needed
// for a retry.
void clearVector(QZcOpParmsPair* vv) {
    for (; vv && vv->keyword; ++vv) vv->variable = nullptr;
}

// Reads codes until 202 and returns the octets used in the area, or -1 or -5. Outputs are reset
// before the first read, so an item absent from the stream leaves its default.
int readOperation(unsigned char* buffer, int room, QZcOpParmsPair* vv, const Outs& o, bool confirmedFirst) {
    // The records are placed 8-aligned from the buffer's start.
    uintptr_t mis = reinterpret_cast<uintptr_t>(buffer) % 8;
    // With an address 3 past a multiple of 8 the buffer moves by 5, while room shrinks by a flat
    // 8, so up to 7 octets at the end go unused.
    if (mis) {
        buffer += 8 - mis;
        room -= 8;
    }
    if (o.object) *o.object = nullptr;
    if (o.create) *o.create = nullptr;
    if (o.confirmed) *o.confirmed = confirmedFirst;
    if (o.modlist) *o.modlist = nullptr;
    if (o.action) *o.action = nullptr;
    if (o.event) *o.event = nullptr;
    clearVector(vv);
    // The position to return to when room runs out. An input without positions, such as a pipe,
    // fails here before anything is consumed.
    long start = std::ftell(fake_in());
    if (start < 0) {
        std::fputs("fseek error\n", fake_out());
        return -1;
    }
    // The room can be negative after the shift above; it becomes 0 here instead of a huge unsigned
    // size.
    Area area(buffer, room > 0 ? static_cast<size_t>(room) : 0);
    Reader r(area);
    try {
        for (;;) {
            int16_t code = s16();
            if (code == 202) return static_cast<int>(area.fill());
            if (code == 203) {
                r.parms(vv);
            } else if (code == 208 && o.confirmed) {
                *o.confirmed = s16() != 0;
            } else if (o.create && (code == 207 || code == 211 || code == 212)) {
                *o.create = r.createObject(code == 207 ? 1 : code == 211 ? 8 : 0);
            } else if (o.object && code == o.objectCode) {
                *o.object = r.object();
            } else if (o.modlist && code == 206) {
                *o.modlist = r.modList();
            } else if (o.action && code == 210) {
                QZcActionType* t = area.place<QZcActionType>();
                r.ident(t);
                *o.action = t;
            } else if (o.event && code == 209) {
                *o.event = r.eventType();
            }
        }
    } catch (const End&) {
        // The stream is not set back here: input that ended inside an operation would end there
        // again on a retry.
        clearVector(vv);
        if (o.object) *o.object = nullptr;
        if (o.create) *o.create = nullptr;
        return -1;
    } catch (const Fail& f) {
        clearVector(vv);
        if (o.object) *o.object = nullptr;
        if (o.create) *o.create = nullptr;
        if (f.code == -1) return -1;
        // Back at the operation's first code, the caller can repeat the call with a larger buffer
        // and read the same operation. If the seek fails, a retry would start in the wrong place,
        // so -1 is returned.
        return std::fseek(fake_in(), start, SEEK_SET) == 0 ? -5 : -1;
    }
}

}  // namespace

void FakeBindStreams(FILE* in, FILE* out) {
    // A null argument keeps the present stream, so one of the two can be replaced alone.
    if (in) g_in = in;
    if (out) g_out = out;
}
FILE* fake_in(void) { return g_in ? g_in : (g_in = stdin); }
FILE* fake_out(void) { return g_out ? g_out : (g_out = stdout); }

int FakeReadShort(void) {
    try {
        return s16();
    } catch (const End&) {
        // The end of the input and a stored -1 give the same result; a caller that must tell them
        // apart needs another sign.
        return -1;
    }
}
int FakeReadLong(void) {
    try {
        return s32();
    } catch (const End&) {
        return -1;
    }
}

int FakeCreateInd(unsigned char*, QZcPDUCntl*, unsigned char* buffer, int room, QZcCreateObject** object,
                  QZcOpParmsPair* vvector) {
    Outs o;
    o.create = object;
    // Confirmed has no output here, so the last argument has no effect; this also holds for
    // delete, get and confirmations.
    return readOperation(buffer, room, vvector, o, false);
}
int FakeDeleteInd(unsigned char*, QZcPDUCntl*, unsigned char* buffer, int room, QZcObject** object,
                  QZcOpParmsPair* vvector) {
    Outs o;
    o.object = object;
    return readOperation(buffer, room, vvector, o, false);
}
int FakeGetInd(unsigned char*, QZcPDUCntl*, unsigned char* buffer, int room, QZcObject** object,
               QZcOpParmsPair* vvector) {
    Outs o;
    o.object = object;
    return readOperation(buffer, room, vvector, o, false);
}
int FakeSetInd(unsigned char*, QZcPDUCntl*, unsigned char* buffer, int room, QZcObject** object, bool* confirmed,
               QZcModList** modlist, QZcOpParmsPair* vvector) {
    Outs o;
    o.object = object;
    o.confirmed = confirmed;
    o.modlist = modlist;
    // The operation counts as confirmed unless the stream says otherwise with code 208. Actions
    // start the same way, while events start as unconfirmed.
    return readOperation(buffer, room, vvector, o, true);
}
int FakeActionInd(unsigned char*, QZcPDUCntl*, unsigned char* buffer, int room, QZcObject** object, bool* confirmed,
                  QZcActionType** type, QZcOpParmsPair* vvector) {
    Outs o;
    o.object = object;
    o.confirmed = confirmed;
    o.action = type;
    return readOperation(buffer, room, vvector, o, true);
}
int FakeEventInd(unsigned char*, QZcPDUCntl*, unsigned char* buffer, int room, QZcObject** object, bool* confirmed,
                 QZcEventType** type, QZcOpParmsPair* vvector) {
    Outs o;
    o.object = object;
    o.confirmed = confirmed;
    o.event = type;
    // In an event the object is announced by 207 and not 205. This does not clash with creation,
    // because o.create is null here.
    o.objectCode = 207;
    return readOperation(buffer, room, vvector, o, false);
}

int FakeCnf(unsigned char*, QZcPDUCntl*, unsigned char* buffer, int room, QZcOpParmsPair* vvector) {
    Outs o;
    int r = readOperation(buffer, room, vvector, o, false);
    // The octets used are not reported: success is 0, and -1 or -5 pass through. With no outputs
    // set, just the parameter lists and the closing 202 have an effect.
    return r >= 0 ? 0 : r;
}

int FakeReceive(QZcRcvHandle, int mode, QZcPDUCntl* cntl, int32_t, unsigned char*) {
    // Answered before cntl or the stream is touched, so this call consumes nothing.
    if (mode == 1) return 2048;
    cntl->incoming_connect_flag = 0;
    cntl->u.msg.error = 0;
    try {
        int16_t code = s16();
        // Script commands that may precede a message and run in stream order. 107 sends this
        // process the signal whose number follows, 115 waits the given seconds if positive, and
        // 108 has no operand and does nothing.
        while (code == 107 || code == 108 || code == 115) {
            if (code == 107) {
                kill(getpid(), s32());
            } else if (code == 115) {
                int32_t s = s32();
                if (s > 0) sleep(static_cast<unsigned>(s));
            }
            code = s16();
        }
        if (code <= 0) return -1;
        auto& m = cntl->u.msg;
        m.stack = 1;
        // The default for messages of primitive 1; those of primitive 2 replace it below with a
        // number from the stream.
        m.req_id = 100;
        m.linked = 0;
        m.addr.t = QZC_ADDR_LOCAL;
        m.addr.u.laddr = 52;
        struct Kind {
            int code, fu, prim, cnf;
        };
        // Message code, then the values for fu_type, primitive and cnfmode. Code 109, for example,
        // gives 5, 2 and 1. Just 114 has a cnfmode of 0.
        static const Kind kinds[] = {{101, 4, 1, 1}, {102, 5, 1, 1}, {103, 6, 1, 1}, {104, 0, 1, 1},
                                     {105, 2, 1, 1}, {106, 3, 1, 1}, {109, 5, 2, 1}, {110, 6, 2, 1},
                                     {111, 0, 2, 1}, {112, 2, 2, 1}, {113, 4, 2, 1}, {114, 3, 2, 0}};
        for (const Kind& k : kinds)
            if (k.code == code) {
                m.fu_type = k.fu;
                m.primitive = k.prim;
                m.cnfmode = k.cnf;
            }
        if (m.primitive == 2) {
            // A message of primitive 2 must go on with 213 and a 32-bit request number, which ties
            // it to the request it answers. Any other code here fails the call.
            if (s16() != 213) return -1;
            m.req_id = s32();
        }
        return 1;
    } catch (const End&) {
        return -1;
    }
}

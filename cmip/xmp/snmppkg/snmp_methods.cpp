// The SNMP package's class methods: objects packed into the postmaster's
// SNMP message record (which the SNMP PDU codec then writes), and objects
// built from the record the codec read from a received PDU.
//
// Pack methods point the records at the objects' own octets (names,
// strings, the enterprise, opaque values) and copy only IP addresses, so
// the objects outlive the request's encoding. The codec releases what it
// read once the unpack returns, so unpack methods copy every octet they
// keep.
#include <ctime>

#include "snmp_int.h"
#include "xmp_pkg_module.h"

namespace {

constexpr int kMaxBindings = 64;

// Kinds of PDU the pack methods write, and the value choices both ways.
enum : int { kGetRequest = 0x4000, kGetNextRequest = 0x4001, kGetResponse = 0x4002, kSetRequest = 0x4003,
             kTrap = 0x4004 };
enum : int { kInteger = 2, kOctets = 4, kNull = 5, kOid = 6 };
enum : int { kPackIp = 0x2000, kPackCounter = 0x2001, kPackGauge = 0x2002, kPackTicks = 0x2003, kPackOpaque = 0x2004 };
enum : int { kReadIp = 0x40, kReadCounter = 0x41, kReadGauge = 0x42, kReadTicks = 0x43, kReadOpaque = 0x44 };
constexpr int kGetNextOp = 6;

void trace(OM_uint32 kind, const char* name, OM_uint32 type, uintptr_t value) {
    _mp_debug(LEVEL_OBJ, kind, name, 1, type, value, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
void enter(const char* name) { _mp_debug(LEVEL_OBJ, DEBUG_ENTRY, name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }
OM_return_code leave(const char* name, OM_return_code rc) {
    trace(rc == OM_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, name, DT_OM_RETURN, rc);
    return rc;
}
MP_status leaveUnpack(const char* name, MP_status st) {
    trace(st == MP_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, name, DT_MP_STATUS, reinterpret_cast<uintptr_t>(st));
    return st;
}

using xmppkg::allocate;
using xmppkg::Attr;
using xmppkg::concrete;
using xmppkg::handleOf;
using xmppkg::int32;
using xmppkg::object;
using xmppkg::packSub;
using xmppkg::query;
using xmppkg::recordOf;
using xmppkg::str;

// The values of a multi-valued attribute, in list order.
IMP_MVA_VALUE* firstValue(const Attr& a) {
    return a.present ? reinterpret_cast<IMP_MVA_VALUE*>(static_cast<IMP_MVA*>(a.slot)->next) : nullptr;
}
IMP_MVA_VALUE* nextValue(IMP_MVA_VALUE* v) { return reinterpret_cast<IMP_MVA_VALUE*>(v->link.next); }

// The BER contents octets of an identifier as the SNMP records hold them:
// the count of octets, a pointer to them in the first words of the arcs.
void setBerOid(objid* o, const OM_string& s) {
    o->length = static_cast<uint16_t>(s.length);
    memcpy(o->id, &s.elements, sizeof s.elements);
}
OM_string berOid(const objid& o) {
    void* p = nullptr;
    memcpy(&p, o.id, sizeof p);
    return OM_string{o.length, p};
}

// A copy of received octets with the zero octet the library's strings carry.
bool copyOctets(const void* p, OM_uint32 n, OM_string* out) {
    if (n && !p) return false;
    auto* c = static_cast<OM_uint8*>(_mp_malloc(static_cast<size_t>(n) + 1, OM_FALSE));
    if (!c) return false;
    if (n) memcpy(c, p, n);
    c[n] = 0;
    *out = OM_string{n, c};
    return true;
}

bool storeOctets(IMP_OBJECT* o, OM_type t, const void* p, OM_uint32 n) {
    Attr a = query(o, t);
    if (!a.slot || a.present || !copyOctets(p, n, static_cast<OM_string*>(a.slot))) return false;
    _mp_attr_set_present(o, a.index, OM_TRUE);
    return true;
}

template <class T>
bool storeValue(IMP_OBJECT* o, OM_type t, T v) {
    Attr a = query(o, t);
    if (!a.slot) return false;
    *static_cast<T*>(a.slot) = v;
    _mp_attr_set_present(o, a.index, OM_TRUE);
    return true;
}

bool markPresent(IMP_OBJECT* o, OM_type t) {
    Attr a = query(o, t);
    if (!a.slot) return false;
    _mp_attr_set_present(o, a.index, OM_TRUE);
    return true;
}

// A sub-object of the package's class s built from a record by its unpack
// method; null when it cannot be made or filled (nothing is left behind).
IMP_OBJECT* unpackSub(IMP_OBJECT* parent, const OM_uint8* cls, void* record) {
    OM_object_identifier id{10, const_cast<OM_uint8*>(cls)};
    IMP_OBJECT* sub = nullptr;
    if (_mp_internal_create(&id, OM_FALSE, _mp_obj_ws(parent), &sub, OM_FALSE, OM_FALSE) != OM_SUCCESS) return nullptr;
    const IMP_CONCRETE_DATA* cd = concrete(sub);
    OM_sint32 primitive = 0;
    if (!cd || !cd->unpack_method || cd->unpack_method(record, sub, &primitive, nullptr) != MP_SUCCESS) {
        _mp_internal_delete(sub, OM_TRUE);
        return nullptr;
    }
    return sub;
}

bool storeSub(IMP_OBJECT* o, OM_type t, IMP_OBJECT* sub) {
    Attr a = query(o, t);
    if (!sub || !a.slot || a.present) {
        if (sub) _mp_internal_delete(sub, OM_TRUE);
        return false;
    }
    *static_cast<OM_object*>(a.slot) = handleOf(sub);
    _mp_attr_set_present(o, a.index, OM_TRUE);
    return true;
}

// Appends one value to a multi-valued attribute; false (and the value's
// octets or sub-object released by the caller) when no element is had.
bool appendValue(IMP_OBJECT* o, OM_type t, const OM_descriptor& d) {
    Attr a = query(o, t);
    if (!a.slot) return false;
    auto* e = static_cast<IMP_MVA_VALUE*>(_mp_malloc(sizeof(IMP_MVA_VALUE), OM_TRUE));
    if (!e) return false;
    e->element = d;
    e->element.type = t;
    if (_mp_link_add_to_end(&e->link, static_cast<IMP_MVA*>(a.slot)) != OM_SUCCESS) {
        _mp_free(e);
        return false;
    }
    return true;
}

OM_descriptor objectValue(IMP_OBJECT* sub) {
    OM_descriptor d{};
    d.syntax = OM_S_OBJECT;
    d.value.object.padding = 0;
    d.value.object.object = handleOf(sub);
    return d;
}

// Each binding as an MP_C_VAR_BIND in the attribute t (MP_VAR_BIND_LIST).
bool unpackBindings(IMP_OBJECT* o, const PEIVarBindList& l) {
    if (l.n < 0 || l.n > kMaxBindings) return false;
    for (int i = 0; i < l.n; i++) {
        if (!l.v[i]) return false;
        IMP_OBJECT* sub = unpackSub(o, IMP_D_MP_C_VAR_BIND, l.v[i]);
        if (!sub) return false;
        if (!appendValue(o, MP_VAR_BIND_LIST, objectValue(sub))) {
            _mp_internal_delete(sub, OM_TRUE);
            return false;
        }
    }
    return true;
}

OM_return_code append(PEIVarBindList* l, PEIVarBind* b) {
    if (!b) return OM_POINTER_INVALID;
    if (l->n >= kMaxBindings) return OM_TOO_MANY_VALUES;
    l->v[l->n++] = b;
    return OM_SUCCESS;
}

// Every MP_VAR_BIND_LIST value packed into a binding of its own.
OM_return_code packBindings(IMP_OBJECT* o, IMP_SAF_REQ* r, PEIVarBindList* l) {
    OM_return_code rc = OM_SUCCESS;
    for (IMP_MVA_VALUE* v = firstValue(query(o, MP_VAR_BIND_LIST)); v && rc == OM_SUCCESS; v = nextValue(v)) {
        void* target = nullptr;
        rc = packSub(v->element.value.object.object, r, &target);
        if (rc == OM_SUCCESS) rc = append(l, static_cast<PEIVarBind*>(target));
    }
    return rc;
}

PEISNMPMsg* message(IMP_SAF_REQ* r) { return r ? static_cast<PEISNMPMsg*>(r->ppeimsg) : nullptr; }

// The PDU a response or error packs into: the one given, else the message's.
PEISNMPPDU* responsePdu(IMP_SAF_REQ* r, void** ppeiaddr) {
    if (ppeiaddr && *ppeiaddr) return static_cast<PEISNMPPDU*>(*ppeiaddr);
    PEISNMPMsg* m = message(r);
    return m ? &m->v.get_response : nullptr;
}

// The binding record a value class packs into, made when none is given.
PEIVarBind* bindingTarget(IMP_SAF_REQ* r, void** ppeiaddr) {
    if (!ppeiaddr || !r) return nullptr;
    if (!*ppeiaddr) *ppeiaddr = allocate<PEIVarBind>(r);
    return static_cast<PEIVarBind*>(*ppeiaddr);
}

// The responder address, when given, becomes the operation's destination;
// the request needs one from somewhere.
OM_return_code packDestination(IMP_OBJECT* o, IMP_SAF_REQ* r) {
    Attr ip = query(o, MP_RESPONDER_IP_ADDRESS);
    if (ip.present) {
        void* target = nullptr;
        OM_return_code rc = packSub(object(ip), r, &target);
        if (rc != OM_SUCCESS) return rc;
    }
    return r->preq->destination_address ? (OM_return_code)OM_SUCCESS : (OM_return_code)OM_WRONG_VALUE_MAKEUP;
}

OM_return_code packCommunity(IMP_OBJECT* o, IMP_SAF_REQ* r) {
    Attr ac = query(o, MP_ACCESS_CONTROL);
    if (!ac.present) return OM_SUCCESS;
    void* target = nullptr;
    return packSub(object(ac), r, &target);
}

struct Mapping {
    OM_sint32 xmp;
    OM_sint32 snmp;
};
// MP_GENERIC_TRAP and the PDU's generic-trap (RFC 1157).
const Mapping kGenericTraps[] = {{1, 4}, {2, 0}, {3, 5}, {4, 6}, {5, 2}, {6, 3}, {7, 1}};
// MP_PROBLEM and the PDU's error-status.
const Mapping kProblems[] = {{3001, 3}, {3002, 5}, {3003, 2}, {3004, 4}, {3005, 1}};

bool toSnmp(const Mapping* m, size_t n, OM_sint32 xmp, OM_sint32* out) {
    for (size_t i = 0; i < n; i++)
        if (m[i].xmp == xmp) return *out = m[i].snmp, true;
    return false;
}
bool toXmp(const Mapping* m, size_t n, OM_sint32 snmp, OM_sint32* out) {
    for (size_t i = 0; i < n; i++)
        if (m[i].snmp == snmp) return *out = m[i].xmp, true;
    return false;
}

// The trap's agent address seen as the connection address the network
// address's methods read and write (the two records differ in layout).
IMP_OBJECT* agentAddressObject(IMP_OBJECT* parent, const PEISNMPMsg_agent_addr& a) {
    PSERVERConnectionAddress view{};
    view.t = IMP_CADDR_NETWORK;
    view.v.networkaddress = a.v.internet;
    return unpackSub(parent, IMP_D_MP_C_NETWORK_ADDRESS, &view);
}

}  // namespace

extern "C" {

// ---- values -----------------------------------------------------------------------

OM_return_code _var_bind_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_var_bind_pack");
    PEIVarBind* b = bindingTarget(psaf_req, ppeiaddr);
    if (!b) return leave("_var_bind_pack", OM_MEMORY_INSUFFICIENT);
    Attr name = query(pobj, MP_NAME), value = query(pobj, MP_VALUE);
    if (!name.present || !value.present) return leave("_var_bind_pack", OM_WRONG_VALUE_MAKEUP);
    if (str(name).length > UINT16_MAX) return leave("_var_bind_pack", OM_WRONG_VALUE_LENGTH);
    setBerOid(&b->name, str(name));
    void* target = b;
    return leave("_var_bind_pack", packSub(object(value), psaf_req, &target));
}

MP_status _var_bind_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    enter("_var_bind_unpack");
    auto* b = static_cast<PEIVarBind*>(pvalue);
    OM_string name = b ? berOid(b->name) : OM_string{0, nullptr};
    if (!b || !storeOctets(pobj, MP_NAME, name.elements, name.length) ||
        !storeSub(pobj, MP_VALUE, unpackSub(pobj, IMP_D_MP_C_OBJECT_SYNTAX, b)))
        return leaveUnpack("_var_bind_unpack", MP_INSUFFICIENT_RESOURCES);
    return leaveUnpack("_var_bind_unpack", MP_SUCCESS);
}

OM_return_code _snmp_obj_syntax_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_snmp_obj_syntax_pack");
    PEIVarBind* b = bindingTarget(psaf_req, ppeiaddr);
    if (!b) return leave("_snmp_obj_syntax_pack", OM_MEMORY_INSUFFICIENT);
    void* target = b;
    Attr simple = query(pobj, MP_SIMPLE), wide = query(pobj, MP_APPLICATION_WIDE);
    if (simple.present) return leave("_snmp_obj_syntax_pack", packSub(object(simple), psaf_req, &target));
    if (wide.present) return leave("_snmp_obj_syntax_pack", packSub(object(wide), psaf_req, &target));
    return leave("_snmp_obj_syntax_pack", OM_PERMANENT_ERROR);
}

MP_status _snmp_obj_syntax_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    enter("_snmp_obj_syntax_unpack");
    auto* b = static_cast<PEIVarBind*>(pvalue);
    bool ok = false;
    if (b) {
        switch (b->ovalue.t) {
            case kInteger:
            case kOctets:
            case kNull:
            case kOid: ok = storeSub(pobj, MP_SIMPLE, unpackSub(pobj, IMP_D_MP_C_SIMPLE_SYNTAX, b)); break;
            case kReadIp:
            case kReadCounter:
            case kReadGauge:
            case kReadTicks:
            case kReadOpaque:
                ok = storeSub(pobj, MP_APPLICATION_WIDE, unpackSub(pobj, IMP_D_MP_C_APPLICATION_SYNTAX, b));
                break;
            default: break;
        }
    }
    return leaveUnpack("_snmp_obj_syntax_unpack", ok ? MP_SUCCESS : MP_INSUFFICIENT_RESOURCES);
}

OM_return_code _snmp_simple_syntax_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_snmp_simple_syntax_pack");
    PEIVarBind* b = bindingTarget(psaf_req, ppeiaddr);
    if (!b) return leave("_snmp_simple_syntax_pack", OM_MEMORY_INSUFFICIENT);
    PEIVarBind_ovalue& v = b->ovalue;
    Attr number = query(pobj, MP_NUMBER), octets = query(pobj, MP_STRING), oid = query(pobj, MP_OBJECT),
         empty = query(pobj, MP_EMPTY);
    if (number.present) {
        v.t = kInteger;
        v.v.snumber = int32(number);
    } else if (octets.present) {
        OM_string_length n = _mp_om_str_len(&str(octets));
        if (n > INT32_MAX) return leave("_snmp_simple_syntax_pack", OM_WRONG_VALUE_LENGTH);
        v.t = kOctets;
        v.v.sstring = octstgv{static_cast<int32_t>(n), static_cast<unsigned char*>(str(octets).elements)};
    } else if (oid.present) {
        if (str(oid).length > UINT16_MAX) return leave("_snmp_simple_syntax_pack", OM_WRONG_VALUE_LENGTH);
        v.t = kOid;
        setBerOid(&v.v.object, str(oid));
    } else if (empty.present) {
        v.t = kNull;
    } else {
        return leave("_snmp_simple_syntax_pack", OM_PERMANENT_ERROR);
    }
    return leave("_snmp_simple_syntax_pack", OM_SUCCESS);
}

MP_status _snmp_simple_syntax_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    enter("_snmp_simple_syntax_unpack");
    auto* b = static_cast<PEIVarBind*>(pvalue);
    bool ok = false;
    if (b) {
        const PEIVarBind_ovalue& v = b->ovalue;
        switch (v.t) {
            case kInteger: ok = storeValue<OM_sint32>(pobj, MP_NUMBER, v.v.snumber); break;
            case kOctets:
                ok = v.v.sstring.length >= 0 &&
                     storeOctets(pobj, MP_STRING, v.v.sstring.value, static_cast<OM_uint32>(v.v.sstring.length));
                break;
            case kOid: {
                OM_string s = berOid(v.v.object);
                ok = storeOctets(pobj, MP_OBJECT, s.elements, s.length);
                break;
            }
            case kNull: ok = markPresent(pobj, MP_EMPTY); break;
            default: break;
        }
    }
    return leaveUnpack("_snmp_simple_syntax_unpack", ok ? MP_SUCCESS : MP_INSUFFICIENT_RESOURCES);
}

OM_return_code _snmp_appl_syn_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_snmp_appl_syn_pack");
    PEIVarBind* b = bindingTarget(psaf_req, ppeiaddr);
    if (!b) return leave("_snmp_appl_syn_pack", OM_MEMORY_INSUFFICIENT);
    PEIVarBind_ovalue& v = b->ovalue;
    Attr address = query(pobj, MP_ADDRESS);
    if (address.present) {
        // Read from the address object itself: its pack method would make
        // it the operation's destination.
        Attr ip = object(address) ? query(recordOf(object(address)), MP_IP_ADDRESS) : Attr{};
        if (!ip.present) return leave("_snmp_appl_syn_pack", OM_WRONG_VALUE_MAKEUP);
        OM_string_length n = _mp_om_str_len(&str(ip));
        if (n > sizeof v.v.internet.value) return leave("_snmp_appl_syn_pack", OM_WRONG_VALUE_LENGTH);
        v.t = kPackIp;
        v.v.internet.length = static_cast<int16_t>(n);
        memcpy(v.v.internet.value, str(ip).elements, n);
        return leave("_snmp_appl_syn_pack", OM_SUCCESS);
    }
    // The 32 bits of a counter, gauge or time ticks go out as they are held.
    const struct {
        OM_type type;
        int t;
        uint32_t* member;
    } numbers[] = {{MP_COUNTER, kPackCounter, &v.v.counter},
                   {MP_GUAGE, kPackGauge, &v.v.gauge},
                   {MP_TICKS, kPackTicks, &v.v.ticks}};
    for (const auto& n : numbers) {
        Attr a = query(pobj, n.type);
        if (!a.present) continue;
        v.t = n.t;
        *n.member = static_cast<uint32_t>(int32(a));
        return leave("_snmp_appl_syn_pack", OM_SUCCESS);
    }
    Attr opaque = query(pobj, MP_ARBITRARY);
    if (opaque.present) {
        OM_string_length n = _mp_om_str_len(&str(opaque));
        if (n > INT32_MAX) return leave("_snmp_appl_syn_pack", OM_WRONG_VALUE_LENGTH);
        v.t = kPackOpaque;
        v.v.arbitrary = octstgv{static_cast<int32_t>(n), static_cast<unsigned char*>(str(opaque).elements)};
        return leave("_snmp_appl_syn_pack", OM_SUCCESS);
    }
    return leave("_snmp_appl_syn_pack", OM_PERMANENT_ERROR);
}

MP_status _snmp_appl_syn_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    enter("_snmp_appl_syn_unpack");
    auto* b = static_cast<PEIVarBind*>(pvalue);
    bool ok = false;
    if (b) {
        const PEIVarBind_ovalue& v = b->ovalue;
        switch (v.t) {
            case kReadIp: {
                PSERVERConnectionAddress view{};
                view.t = IMP_CADDR_NETWORK;
                view.v.networkaddress = v.v.internet;
                ok = storeSub(pobj, MP_ADDRESS, unpackSub(pobj, IMP_D_MP_C_NETWORK_ADDRESS, &view));
                break;
            }
            case kReadCounter: ok = storeValue<OM_sint32>(pobj, MP_COUNTER, static_cast<OM_sint32>(v.v.counter)); break;
            case kReadGauge: ok = storeValue<OM_sint32>(pobj, MP_GUAGE, static_cast<OM_sint32>(v.v.gauge)); break;
            case kReadTicks: ok = storeValue<OM_sint32>(pobj, MP_TICKS, static_cast<OM_sint32>(v.v.ticks)); break;
            case kReadOpaque:
                ok = v.v.arbitrary.length >= 0 && storeOctets(pobj, MP_ARBITRARY, v.v.arbitrary.value,
                                                               static_cast<OM_uint32>(v.v.arbitrary.length));
                break;
            default: break;
        }
    }
    return leaveUnpack("_snmp_appl_syn_unpack", ok ? MP_SUCCESS : MP_INSUFFICIENT_RESOURCES);
}

// ---- requests and results -------------------------------------------------------------

OM_return_code _snmp_get_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void**) {
    enter("_snmp_get_argument_pack");
    PEISNMPMsg* m = message(psaf_req);
    if (!m || !psaf_req->preq) return leave("_snmp_get_argument_pack", OM_POINTER_INVALID);
    m->t = psaf_req->preq->fu.op == kGetNextOp ? kGetNextRequest : kGetRequest;
    OM_return_code rc = packDestination(pobj, psaf_req);
    PEIVarBindList& l = m->v.get_request.variable_bindings;
    for (IMP_MVA_VALUE* v = firstValue(query(pobj, MP_VAR_ID_LIST)); v && rc == OM_SUCCESS; v = nextValue(v)) {
        const OM_string& id = v->element.value.string;
        auto* b = allocate<PEIVarBind>(psaf_req);
        if (!b) {
            rc = OM_MEMORY_INSUFFICIENT;
        } else if (id.length > UINT16_MAX) {
            rc = OM_WRONG_VALUE_LENGTH;
        } else {
            setBerOid(&b->name, id);
            b->ovalue.t = kNull;
            rc = append(&l, b);
        }
    }
    if (rc == OM_SUCCESS) rc = packCommunity(pobj, psaf_req);
    return leave("_snmp_get_argument_pack", rc);
}

MP_status _snmp_get_argument_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    enter("_snmp_get_argument_unpack");
    auto* m = static_cast<PEISNMPMsg*>(pvalue);
    const PEIVarBindList* l = m ? &m->v.get_request.variable_bindings : nullptr;
    bool ok = l && l->n >= 0 && l->n <= kMaxBindings;
    for (int i = 0; ok && i < l->n; i++) {
        OM_descriptor d{};
        d.syntax = OM_S_OBJECT_IDENTIFIER_STRING;
        OM_string name = l->v[i] ? berOid(l->v[i]->name) : OM_string{0, nullptr};
        ok = l->v[i] && copyOctets(name.elements, name.length, &d.value.string);
        if (ok && !appendValue(pobj, MP_VAR_ID_LIST, d)) {
            _mp_free(d.value.string.elements);
            ok = false;
        }
    }
    if (ok) ok = markPresent(pobj, MP_VAR_ID_LIST);
    return leaveUnpack("_snmp_get_argument_unpack", ok ? MP_SUCCESS : MP_INSUFFICIENT_RESOURCES);
}

OM_return_code _snmp_set_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void**) {
    enter("_snmp_set_argument_pack");
    PEISNMPMsg* m = message(psaf_req);
    if (!m || !psaf_req->preq) return leave("_snmp_set_argument_pack", OM_POINTER_INVALID);
    m->t = kSetRequest;
    OM_return_code rc = packDestination(pobj, psaf_req);
    if (rc == OM_SUCCESS) rc = packBindings(pobj, psaf_req, &m->v.set_request.variable_bindings);
    if (rc == OM_SUCCESS) rc = packCommunity(pobj, psaf_req);
    return leave("_snmp_set_argument_pack", rc);
}

// The set argument and both results read their bindings alike.
static MP_status bindingsUnpack(const char* name, void* pvalue, IMP_OBJECT* pobj) {
    enter(name);
    auto* m = static_cast<PEISNMPMsg*>(pvalue);
    bool ok = m && unpackBindings(pobj, m->v.get_response.variable_bindings) && markPresent(pobj, MP_VAR_BIND_LIST);
    return leaveUnpack(name, ok ? MP_SUCCESS : MP_INSUFFICIENT_RESOURCES);
}

MP_status _snmp_set_argument_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    return bindingsUnpack("_snmp_set_argument_unpack", pvalue, pobj);
}

static OM_return_code resultPack(const char* name, IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req) {
    enter(name);
    PEISNMPMsg* m = message(psaf_req);
    if (!m) return leave(name, OM_POINTER_INVALID);
    m->t = kGetResponse;
    return leave(name, packBindings(pobj, psaf_req, &m->v.get_response.variable_bindings));
}

OM_return_code _snmp_get_result_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void**) {
    return resultPack("_snmp_get_result_pack", pobj, psaf_req);
}
MP_status _snmp_get_result_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    return bindingsUnpack("_snmp_get_result_unpack", pvalue, pobj);
}
OM_return_code _snmp_set_result_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void**) {
    return resultPack("_snmp_set_result_pack", pobj, psaf_req);
}
MP_status _snmp_set_result_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    return bindingsUnpack("_snmp_set_result_unpack", pvalue, pobj);
}

OM_return_code _snmp_response_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_snmp_response_pack");
    PEISNMPPDU* p = responsePdu(psaf_req, ppeiaddr);
    if (!p) return leave("_snmp_response_pack", OM_POINTER_INVALID);
    if (PEISNMPMsg* m = message(psaf_req)) m->t = kGetResponse;
    Attr index = query(pobj, MP_ERROR_INDEX);
    p->error_index = index.present ? static_cast<int16_t>(int32(index) & 0xFFFF) : 0;
    return leave("_snmp_response_pack", packBindings(pobj, psaf_req, &p->variable_bindings));
}

MP_status _snmp_response_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    enter("_snmp_response_unpack");
    auto* p = static_cast<PEISNMPPDU*>(pvalue);
    bool ok = p && storeValue<OM_sint32>(pobj, MP_ERROR_INDEX, p->error_index) &&
              unpackBindings(pobj, p->variable_bindings) && markPresent(pobj, MP_VAR_BIND_LIST);
    return leaveUnpack("_snmp_response_unpack", ok ? MP_SUCCESS : MP_INSUFFICIENT_RESOURCES);
}

OM_return_code _snmp_service_error_init(IMP_OBJECT* pobj) {
    enter("_snmp_service_error_init");
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_hidden_type_query(pobj, IMP_ERR_TIME, &index, &present, &slot) == OM_SUCCESS) {
        *static_cast<time_t*>(slot) = time(nullptr);
        _mp_attr_set_present(pobj, index, OM_TRUE);
    }
    return leave("_snmp_service_error_init", OM_SUCCESS);
}

OM_return_code _snmp_service_error_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_snmp_service_error_pack");
    PEISNMPPDU* p = responsePdu(psaf_req, ppeiaddr);
    if (!p) return leave("_snmp_service_error_pack", OM_POINTER_INVALID);
    if (PEISNMPMsg* m = message(psaf_req)) m->t = kGetResponse;
    Attr problem = query(pobj, MP_PROBLEM);
    OM_sint32 status = 0;
    if (!problem.present || !toSnmp(kProblems, 5, int32(problem), &status))
        return leave("_snmp_service_error_pack", OM_WRONG_VALUE_MAKEUP);
    p->error_status = static_cast<int16_t>(status);
    Attr param = query(pobj, MP_PARAMETER);
    if (!param.present) return leave("_snmp_service_error_pack", OM_SUCCESS);
    void* target = p;
    return leave("_snmp_service_error_pack", packSub(object(param), psaf_req, &target));
}

OM_return_code _snmp_trap_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_snmp_trap_argument_pack");
    PEISNMPMsg* own = message(psaf_req);
    auto* m = ppeiaddr && *ppeiaddr ? static_cast<PEISNMPMsg*>(*ppeiaddr) : own;
    if (!m || !psaf_req->preq) return leave("_snmp_trap_argument_pack", OM_POINTER_INVALID);
    if (own) own->t = kTrap;
    PEISNMPMsg_trap& t = m->v.trap;
    OM_return_code rc = packDestination(pobj, psaf_req);
    Attr enterprise = query(pobj, MP_ENTERPRISE), agent = query(pobj, MP_AGENT_ADDR),
         generic = query(pobj, MP_GENERIC_TRAP), specific = query(pobj, MP_SPECIFIC_TRAP),
         stamp = query(pobj, mP_TIME_STAMP);
    if (rc == OM_SUCCESS && (!enterprise.present || !agent.present || !generic.present))
        rc = OM_WRONG_VALUE_MAKEUP;
    if (rc == OM_SUCCESS && str(enterprise).length > UINT16_MAX) rc = OM_WRONG_VALUE_LENGTH;
    if (rc == OM_SUCCESS) {
        setBerOid(&t.enterprise, str(enterprise));
        // The agent address travels inside the PDU only: the destination
        // its pack makes is dropped and the responder's put back.
        ADDR_T* destination = psaf_req->preq->destination_address;
        psaf_req->preq->destination_address = nullptr;
        PSERVERConnectionAddress view{};
        void* target = &view;
        rc = packSub(object(agent), psaf_req, &target);
        psaf_req->preq->destination_address = destination;
        if (rc == OM_SUCCESS) {
            t.agent_addr.t = view.t;
            t.agent_addr.v.internet = view.v.networkaddress;
        }
    }
    OM_sint32 g = 0;
    if (rc == OM_SUCCESS && !toSnmp(kGenericTraps, 7, int32(generic), &g)) rc = OM_WRONG_VALUE_MAKEUP;
    if (rc == OM_SUCCESS) {
        t.generic_trap = g;
        t.specific_trap = specific.present ? int32(specific) : 0;
        t.time_stamp = stamp.present ? static_cast<uint32_t>(int32(stamp)) : 0;
        rc = packBindings(pobj, psaf_req, &t.variable_bindings);
    }
    return leave("_snmp_trap_argument_pack", rc);
}

MP_status _snmp_trap_argument_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    enter("_snmp_trap_argument_unpack");
    auto* m = static_cast<PEISNMPMsg*>(pvalue);
    if (!m) return leaveUnpack("_snmp_trap_argument_unpack", MP_INSUFFICIENT_RESOURCES);
    const PEISNMPMsg_trap& t = m->v.trap;
    OM_string enterprise = berOid(t.enterprise);
    OM_sint32 generic = 0;
    bool ok = storeOctets(pobj, MP_ENTERPRISE, enterprise.elements, enterprise.length) &&
              storeSub(pobj, MP_AGENT_ADDR, agentAddressObject(pobj, t.agent_addr)) &&
              toXmp(kGenericTraps, 7, t.generic_trap, &generic) &&
              storeValue<OM_sint32>(pobj, MP_GENERIC_TRAP, generic) &&
              storeValue<OM_sint32>(pobj, MP_SPECIFIC_TRAP, t.specific_trap) &&
              storeValue<OM_sint32>(pobj, mP_TIME_STAMP, static_cast<OM_sint32>(t.time_stamp)) &&
              unpackBindings(pobj, t.variable_bindings);
    if (ok && t.variable_bindings.n > 0) ok = markPresent(pobj, MP_VAR_BIND_LIST);
    return leaveUnpack("_snmp_trap_argument_unpack", ok ? MP_SUCCESS : MP_INSUFFICIENT_RESOURCES);
}

}  // extern "C"

// The session class: its attributes (the public ones an application sets
// before binding, and the hidden ones the library keeps while the session
// is bound) and its methods. A bound session cannot be changed, and its
// addresses, titles, roles and access control pack into the postmaster's
// connection parameters.
#include "comn_int.h"

namespace {

using mpapi::comn::allocate;
using mpapi::comn::Attr;
using mpapi::comn::query;

#define ATTR(type, syntax, limits) \
    {type, syntax, #type, limits, 0, nullptr, nullptr, nullptr, nullptr, nullptr, OM_TRUE, IMP_NO_TAG, 0}
#define NOLIM IMP_ATTR_LIMITS()
#define RANGE(a, b) IMP_ATTR_LIMITS(IMP_LIMITS{a, b})
#define CLASS_OF(oid) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, IMP_OID(oid, 10)})

// Connection parameter presence bits the session sets.
constexpr int kRequestorAddress = 0x1;
constexpr int kRequestorTitle = 0x2;
constexpr int kRole = 0x4;
constexpr int kAccessControl = 0x40;

// The hidden attributes are found only by the hidden query.
bool bound(IMP_OBJECT* pobj) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    return _mp_hidden_type_query(pobj, IMP_SESSION_BIND_ID, &index, &present, &slot) == OM_SUCCESS && present;
}

// Packs the sub-object of attribute t, when present, into target and sets bit in m.
OM_return_code packInto(IMP_OBJECT* pobj, OM_type t, IMP_SAF_REQ* psaf_req, void* target, int bit, int* m) {
    Attr a = query(pobj, t);
    if (!a.present) return OM_SUCCESS;
    void* where = target;
    OM_return_code rc = _mp_sub_object_pack(*static_cast<OM_object*>(a.slot), psaf_req, &where);
    if (rc == OM_SUCCESS) *m |= bit;
    return rc;
}

}  // namespace

extern "C" {

const IMP_ATTRIBUTE _session_attribute_table[14] = {
    ATTR(MP_REQUESTOR_ADDRESS, OM_S_OBJECT, CLASS_OF(IMP_D_MP_C_ADDRESS)),
    ATTR(MP_REQUESTOR_TITLE, OM_S_OBJECT, CLASS_OF(IMP_D_MP_C_TITLE)),
    ATTR(MP_ROLE, OM_S_INTEGER, RANGE(0, 15)),
    ATTR(MP_FILE_DESCRIPTOR, OM_S_INTEGER | IMP_MANDATORY, NOLIM),
    ATTR(MP_RESPONDER_ADDRESS, OM_S_OBJECT, CLASS_OF(IMP_D_MP_C_ADDRESS)),
    ATTR(MP_RESPONDER_TITLE, OM_S_OBJECT, CLASS_OF(IMP_D_MP_C_TITLE)),
    ATTR(MP_ACCESS_CONTROL, OM_S_OBJECT, CLASS_OF(IMP_D_MP_C_ACCESS_CONTROL)),
    ATTR(MP_FUNCTIONAL_UNITS, OM_S_INTEGER, RANGE(0, 31)),
    ATTR(IMP_SESSION_CHARACTERISTICS, OM_S_OCTET_STRING | IMP_HIDDEN, NOLIM),
    ATTR(IMP_SESSION_MY_NAME, OM_S_OCTET_STRING | IMP_HIDDEN, NOLIM),
    ATTR(IMP_SESSION_BIND_ID, OM_S_INTEGER | IMP_HIDDEN, NOLIM),
    ATTR(IMP_SESSION_TERMINATED, OM_S_BOOLEAN | IMP_HIDDEN, NOLIM),
    ATTR(IMP_SESSION_PCON_QHEAD, IMP_S_PLL_HEAD | IMP_HIDDEN, NOLIM),
    ATTR(IMP_SESSION_PIND_QHEAD, IMP_S_PLL_HEAD | IMP_HIDDEN, NOLIM),
};

OM_return_code _comn_session_init(IMP_OBJECT* pobj) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_session_init");
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(pobj, MP_ROLE, &index, &present, &slot) == OM_SUCCESS) {
        *static_cast<OM_sint32*>(slot) = MP_T_MANAGING | MP_T_MONITORING | MP_T_PERFORMING | MP_T_REPORTING;
        _mp_attr_set_present(pobj, index, OM_TRUE);
    }
    if (_mp_type_query(pobj, MP_FILE_DESCRIPTOR, &index, &present, &slot) == OM_SUCCESS) {
        *static_cast<OM_sint32*>(slot) = -1;
        _mp_attr_set_present(pobj, index, OM_TRUE);
    }
    MPT_RC(LEVEL_OBJ, "_comn_session_init", OM_SUCCESS);
    return OM_SUCCESS;
}

OM_return_code _comn_session_delete(IMP_OBJECT* pobj) {
    // A session deleted while bound closes its connection first.
    if (bound(pobj)) mp_unbind(mpapi::handleOf(pobj));
    return OM_SUCCESS;
}

OM_return_code _comn_session_verify(IMP_OBJECT* pobj, OM_uint32 method_id) {
    // Copy, copy-value, put, remove and write change a session or make one
    // that shares its connection.
    bool changes = method_id == IMP_OM_COPY || method_id == IMP_OM_COPY_VALUE || method_id == IMP_OM_PUT ||
                   method_id == IMP_OM_REMOVE || method_id == 0x800u;
    OM_return_code rc = changes && bound(pobj) ? (OM_return_code)OM_FUNCTION_DECLINED : (OM_return_code)OM_SUCCESS;
    MPT_RC(LEVEL_OBJ, "_comn_session_verify", rc);
    return rc;
}

OM_return_code _comn_session_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** /*ppeiaddr*/) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_session_pack");
    OM_return_code rc = OM_SUCCESS;
    P_OP_REQ* req = psaf_req ? psaf_req->preq : nullptr;
    if (!req) rc = OM_FUNCTION_DECLINED;
    if (rc == OM_SUCCESS && !req->connectparms && !(req->connectparms = allocate<PSERVERConnectionParms>(psaf_req)))
        rc = OM_MEMORY_INSUFFICIENT;
    if (rc == OM_SUCCESS) {
        PSERVERConnectionParms* cp = req->connectparms;
        rc = packInto(pobj, MP_REQUESTOR_ADDRESS, psaf_req, &cp->requestoraddress, kRequestorAddress, &cp->m);
        if (rc == OM_SUCCESS)
            rc = packInto(pobj, MP_REQUESTOR_TITLE, psaf_req, &cp->requestortitle, kRequestorTitle, &cp->m);
        if (rc == OM_SUCCESS) {
            Attr role = query(pobj, MP_ROLE);
            OM_sint32 r = role.present ? *static_cast<OM_sint32*>(role.slot) : 0;
            cp->role.managing = (r & MP_T_MANAGING) != 0;
            cp->role.monitoring = (r & MP_T_MONITORING) != 0;
            cp->role.performing = (r & MP_T_PERFORMING) != 0;
            cp->role.reporting = (r & MP_T_REPORTING) != 0;
            cp->role.m = 15;
            cp->m |= kRole;
        }
        if (rc == OM_SUCCESS)
            rc = packInto(pobj, MP_RESPONDER_ADDRESS, psaf_req, &cp->responderaddress, IMP_CP_RESPONDER_ADDRESS,
                          &cp->m);
        if (rc == OM_SUCCESS)
            rc = packInto(pobj, MP_RESPONDER_TITLE, psaf_req, &cp->respondertitle, IMP_CP_RESPONDER_TITLE, &cp->m);
        if (rc == OM_SUCCESS)
            rc = packInto(pobj, MP_ACCESS_CONTROL, psaf_req, &cp->accesscontrol, kAccessControl, &cp->m);
    }
    MPT_RC(LEVEL_OBJ, "_comn_session_pack", rc);
    return rc;
}

}  // extern "C"

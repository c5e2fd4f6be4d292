// The response primitives: the answer to an indication checked against
// what its operation admits (a result, a service error of an allowed
// problem, or one reply of a linked series), packed by its class and sent
// through the sending half of the requests. Nothing is queued or awaited.
#include <initializer_list>

#include "xmp_service_int.h"

using namespace mpapi::service;

namespace {

#define CMIS_OID(s) IMP_PKG_CLASS_OID(2, s)
constexpr OM_uint8 kGetResult[10] = CMIS_OID(2024);
constexpr OM_uint8 kSetResult[10] = CMIS_OID(2029);
constexpr OM_uint8 kActionResult[10] = CMIS_OID(2013);
constexpr OM_uint8 kEventReportResult[10] = CMIS_OID(2020);
constexpr OM_uint8 kCreateResult[10] = CMIS_OID(2016);
constexpr OM_uint8 kDeleteResult[10] = CMIS_OID(2018);
constexpr OM_uint8 kLinkedReply[10] = CMIS_OID(2025);
constexpr OM_uint8 kServiceError[10] = CMIS_OID(2026);

// The postmaster client's link value of a reply that more replies follow.
constexpr int kLinkMore = 2;

bool exactly(const IMP_OBJECT* o, const OM_uint8* oid) {
    const OM_string& c = o->ext_desc.value.string;
    return c.length == 10 && memcmp(c.elements, oid, 10) == 0;
}

// A problem of the list, as the CMIS service error carries it.
bool problemIn(IMP_OBJECT* o, std::initializer_list<int> allowed) {
    OM_sint32 p = intAttr(o, MP_PROBLEM, -1);
    for (int a : allowed)
        if (a == p) return true;
    return false;
}

// A linked reply: the first of the attributes present is the reply sent.
bool linkedReply(IMP_OBJECT* o, IMP_SAF_REQ* r, std::initializer_list<OM_type> order) {
    for (OM_type t : order) {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        if (_mp_type_query(o, t, &index, &present, &slot) == OM_SUCCESS && present) {
            OM_object sub = *static_cast<OM_object*>(slot);
            if (!sub) return false;
            r->pxobj = mpapi::recordOf(sub);
            r->preq->linked = kLinkMore;
            return true;
        }
    }
    return false;
}

// get and set: any instance of the generic result or service error classes,
// the problem checked only for the CMIS service error itself.
bool genericAnswer(IMP_OBJECT* o, IMP_SAF_REQ* r, const OM_uint8* result, std::initializer_list<int> problems) {
    if (instanceOf(r->pws, o, result)) return true;
    if (!instanceOf(r->pws, o, IMP_D_MP_C_SERVICE_ERROR)) return false;
    return !exactly(o, kServiceError) || problemIn(o, problems);
}

bool exactAnswer(IMP_OBJECT* o, const OM_uint8* result, std::initializer_list<int> problems) {
    if (exactly(o, result)) return true;
    return exactly(o, kServiceError) && problemIn(o, problems);
}

}  // namespace

extern "C" {

OM_boolean _mp_get_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req) {
    if (!probj) return OM_FALSE;
    if (exactly(probj, kLinkedReply))
        return linkedReply(probj, psaf_req, {MP_GET_RESULT, MP_GET_LIST_ERROR, MP_PROCESSING_FAILURE});
    return genericAnswer(probj, psaf_req, IMP_D_MP_C_GET_RESULT, {0, 1, 2, 3, 4, 7, 10, 16, 19, 20, 23});
}

OM_boolean _mp_set_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req) {
    if (!probj) return OM_FALSE;
    if (exactly(probj, kLinkedReply))
        return linkedReply(probj, psaf_req, {MP_SET_RESULT, MP_SET_LIST_ERROR, MP_PROCESSING_FAILURE});
    return genericAnswer(probj, psaf_req, IMP_D_MP_C_SET_RESULT, {0, 1, 2, 3, 4, 8, 10, 16, 19, 20});
}

OM_boolean _mp_action_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req) {
    if (!probj) return OM_FALSE;
    if (exactly(probj, kLinkedReply))
        return linkedReply(probj, psaf_req, {MP_ACTION_RESULT, MP_ACTION_ERROR, MP_PROCESSING_FAILURE});
    return exactAnswer(probj, kActionResult, {0, 1, 2, 3, 4, 9, 10, 14, 15, 16, 19, 20});
}

OM_boolean _mp_event_report_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ*) {
    return probj && exactAnswer(probj, kEventReportResult, {0, 1, 10, 13, 14, 15});
}

OM_boolean _mp_create_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ*) {
    return probj && exactAnswer(probj, kCreateResult, {0, 1, 2, 5, 6, 10, 11, 12, 17, 18, 19});
}

OM_boolean _mp_delete_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ* psaf_req) {
    if (!probj) return OM_FALSE;
    if (exactly(probj, kLinkedReply))
        return linkedReply(probj, psaf_req, {MP_DELETE_RESULT, MP_DELETE_ERROR, MP_PROCESSING_FAILURE});
    return exactAnswer(probj, kDeleteResult, {0, 1, 2, 3, 4, 10, 16, 19, 20});
}

OM_boolean _mp_cancel_rsp_callback(IMP_OBJECT* probj, IMP_SAF_REQ*) {
    return !probj || (exactly(probj, kServiceError) && problemIn(probj, {10, 21, 22}));
}

MP_status _mp_xxx_rsp(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint32 invoke_id,
                      const OM_uint8* poid, OM_sint32 operation, IMP_RSP_CALLBACK pxxx_callback) {
    MPT_ENTRY1(LEVEL_MP, "_mp_xxx_rsp", DT_INT_DEC, operation);
    P_OP_REQ req{};
    IMP_SAF_REQ saf{};
    saf.preq = &req;
    req.fu.type = 2;
    req.fu.op = operation;
    req.transactid_supplied = 1;
    req.transactid = invoke_id;
    IMP_OBJECT* context = nullptr;
    IMP_OBJECT* result = nullptr;
    bool made = false;
    MP_status st = _mp_xxx_verify(psext, pcext, &saf, &context);
    if (st == MP_SUCCESS && prext) {
        OM_return_code rc = privateArgument(prext, saf.pws, true, &result, &made);
        if (rc == OM_MEMORY_INSUFFICIENT)
            st = MP_INSUFFICIENT_RESOURCES;
        else if (rc != OM_SUCCESS)
            st = libraryError(saf.pws, MP_E_BAD_RESULT);
    } else if (st == MP_SUCCESS && poid) {
        OM_object_identifier cls{10, const_cast<OM_uint8*>(poid)};
        if (_mp_internal_create(&cls, OM_FALSE, saf.pws, &result, OM_FALSE, OM_TRUE) != OM_SUCCESS)
            st = MP_INSUFFICIENT_RESOURCES;
        else
            made = true;
    }
    if (st == MP_SUCCESS && prext && !_mp_obj_validate(result)) st = libraryError(saf.pws, MP_E_BAD_RESULT);
    if (st == MP_SUCCESS) {
        saf.pxobj = result;
        if (!pxxx_callback(result, &saf)) st = libraryError(saf.pws, MP_E_BAD_RESULT);
    }
    if (st == MP_SUCCESS && saf.pxobj) st = packObject(saf.pxobj, &saf, MP_E_BAD_RESULT);
    if (st == MP_SUCCESS) st = _mp_p_operation(&saf, nullptr, nullptr);
    if (!pcext && context) _mp_internal_delete(context, OM_TRUE);
    if (made && result) _mp_internal_delete(result, OM_TRUE);
    _mp_free_list(saf.pmem);
    MPT(LEVEL_MP, st == MP_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, "_mp_xxx_rsp", 1, DT_MP_STATUS, st, 0, 0, 0, 0);
    return st;
}

#define MP_RSP(name, oid, op, check)                                                                 \
    MP_status name(OM_private_object psext, OM_private_object pcext, OM_object prext, OM_sint invoke_id) { \
        return _mp_xxx_rsp(psext, pcext, prext, invoke_id, oid, op, check);                          \
    }
MP_RSP(mp_get_rsp, kGetResult, 0, _mp_get_rsp_callback)
MP_RSP(mp_set_rsp, kSetResult, 1, _mp_set_rsp_callback)
MP_RSP(mp_action_rsp, kActionResult, 2, _mp_action_rsp_callback)
MP_RSP(mp_event_report_rsp, kEventReportResult, 3, _mp_event_report_rsp_callback)
MP_RSP(mp_create_rsp, kCreateResult, 4, _mp_create_rsp_callback)
MP_RSP(mp_delete_rsp, kDeleteResult, 5, _mp_delete_rsp_callback)
MP_RSP(mp_cancel_get_rsp, nullptr, 9, _mp_cancel_rsp_callback)
#undef MP_RSP

}  // extern "C"

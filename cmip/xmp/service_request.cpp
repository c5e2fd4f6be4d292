// The request primitives and the sending half that responses share: the
// session and context checked, the argument copied and packed by its class,
// the PDU encoded in BER and handed to the postmaster client, and for a
// confirmed request an entry on the session's confirmation queue, which a
// synchronous request then waits on.
#include <qzc_pmclient.h>

#include "xmp_ber.h"
#include "xmp_service_int.h"

namespace {

constexpr OM_uint8 kSnmpPackage[8] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x03};
constexpr OM_uint32 kErrorClassBit = 0x80000000u;
// The SNMP package's argument class that get-next requires.
constexpr OM_uint8 kSnmpGetArgument[10] = IMP_PKG_CLASS_OID(3, 3004);

bool sameClass(IMP_OBJECT* o, const OM_uint8* oid) {
    const OM_string& c = o->ext_desc.value.string;
    return c.length == 10 && memcmp(c.elements, oid, 10) == 0;
}

}  // namespace

namespace mpapi::service {

MP_status libraryError(IMP_WS_TABLE* pws, OM_enumeration problem) {
    return _mp_error_obj_build(pws, 2, problem, nullptr);
}

MP_status communicationsError(IMP_WS_TABLE* pws, OM_sint32 code) {
    OM_descriptor param{};
    param.syntax = OM_S_INTEGER;
    param.value.integer = code;
    return _mp_error_obj_build(pws, 1, MP_E_COMMUNICATIONS_PROBLEM, &param);
}

bool isSnmp(const IMP_OBJECT* o) {
    const OM_string& c = o->ext_desc.value.string;
    return c.length >= sizeof kSnmpPackage && memcmp(c.elements, kSnmpPackage, sizeof kSnmpPackage) == 0;
}

bool isErrorClass(const IMP_OBJECT* o) {
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(o);
    return cd && (cd->public_mask & kErrorClassBit) != 0;
}

bool instanceOf(IMP_WS_TABLE* pws, IMP_OBJECT* o, const OM_uint8* oid) {
    OM_object_identifier cls{10, const_cast<OM_uint8*>(oid)};
    OM_boolean inst = OM_FALSE;
    return _mp_internal_instance(pws, o, &cls, &inst) == OM_SUCCESS && inst;
}

bool hiddenPresent(IMP_OBJECT* o, OM_type t, void** slot) {
    OM_uint32 index = 0, present = 0;
    void* at = nullptr;
    if (_mp_hidden_type_query(o, t, &index, &present, &at) != OM_SUCCESS) return false;
    if (slot) *slot = at;
    return present != 0;
}

IMP_OBJECT* boundSession(OM_object h, OM_sint32* bind) {
    IMP_OBJECT* s = nullptr;
    if (!h || mpapi::privateObj(h, &s) != OM_SUCCESS || !sameClass(s, IMP_D_MP_C_SESSION)) return nullptr;
    void* slot = nullptr;
    if (!hiddenPresent(s, IMP_SESSION_BIND_ID, &slot)) return nullptr;
    if (bind) *bind = *static_cast<OM_sint32*>(slot);
    return s;
}

bool terminated(IMP_OBJECT* s) { return hiddenPresent(s, IMP_SESSION_TERMINATED, nullptr); }

LINK_list_head* queue(IMP_OBJECT* s, OM_type t) {
    void* slot = nullptr;
    return hiddenPresent(s, t, &slot) ? *static_cast<LINK_list_head**>(slot) : nullptr;
}

int descriptorOf(IMP_OBJECT* s) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(s, MP_FILE_DESCRIPTOR, &index, &present, &slot) != OM_SUCCESS || !present) return -1;
    return *static_cast<OM_sint32*>(slot);
}

OM_sint32 intAttr(IMP_OBJECT* o, OM_type t, OM_sint32 absent) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(o, t, &index, &present, &slot) != OM_SUCCESS || !present) return absent;
    return *static_cast<OM_sint32*>(slot);
}

// The object to send: a valid private object itself, or a private copy of a
// public one (*copy then set). OM codes of the failure.
OM_return_code privateArgument(OM_object h, IMP_WS_TABLE* pws, bool initial, IMP_OBJECT** out, bool* copy) {
    *out = nullptr;
    *copy = false;
    if (!h) return OM_POINTER_INVALID;
    if (h->syntax & OM_S_PRIVATE) {
        IMP_OBJECT* o = nullptr;
        OM_return_code rc = mpapi::privateObj(h, &o);
        if (rc == OM_SUCCESS) *out = o;
        return rc;
    }
    if (h->type != OM_CLASS || mpapi::syntaxNumber(h->syntax) != OM_S_OBJECT_IDENTIFIER_STRING)
        return OM_NOT_AN_ENCODING;
    IMP_OBJECT* o = nullptr;
    OM_return_code rc = _mp_internal_create(&h->value.string, initial ? OM_TRUE : OM_FALSE, pws, &o, OM_FALSE, OM_TRUE);
    if (rc != OM_SUCCESS) return rc;
    rc = om_put(mpapi::handleOf(o), OM_REPLACE_ALL, h, nullptr, 0, 0);
    if (rc != OM_SUCCESS) {
        _mp_internal_delete(o, OM_TRUE);
        return rc;
    }
    *out = o;
    *copy = true;
    return OM_SUCCESS;
}

// The PEI message of the request packed by the object's own class; a
// refusing method gives a library error of the problem.
MP_status packObject(IMP_OBJECT* o, IMP_SAF_REQ* r, OM_enumeration problem) {
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(o);
    if (!cd || !cd->pack_method) return MP_SUCCESS;
    r->ppeimsg = _mp_malloc_list(&r->pmem, sizeof(PEIMSG), OM_TRUE);
    if (!r->ppeimsg) return MP_INSUFFICIENT_RESOURCES;
    void* target = nullptr;
    return cd->pack_method(o, r, &target) == OM_SUCCESS ? MP_SUCCESS : libraryError(r->pws, problem);
}

}  // namespace mpapi::service

using namespace mpapi::service;

namespace {

// The PEI message tag of a CMIS operation (-1: none).
int peiTag(int op, bool confirmed, bool response) {
    switch (op) {
        case 0: return response ? 4 : 3;
        case 1: return response ? 7 : (confirmed ? 6 : 5);
        case 2: return response ? 10 : (confirmed ? 9 : 8);
        case 3: return response ? 2 : (confirmed ? 1 : 0);
        case 4: return response ? 12 : 11;
        case 5: return response ? 14 : 13;
        case 6: return 17;
        case 7: return response ? 16 : -1;
        case 9: return response ? 33 : 32;
        default: return -1;
    }
}

MP_status encodePdu(IMP_SAF_REQ* r, IMP_ENCODE* enc, int tag) {
    if (_mp_encode_buffer_init(enc, 0, OM_TRUE) != OM_SUCCESS) return MP_INSUFFICIENT_RESOURCES;
    if (r->preq->pei_type == PEI_CMASNMP)
        return _mp_ber_snmp_encode(enc, r) == OM_SUCCESS ? MP_SUCCESS : communicationsError(r->pws, 7000006);
    IMP_OBJECT* o = r->pxobj;
    if (o && isErrorClass(o)) tag = 16;
    if (_mp_ber_id_encode(enc, 0xA0, static_cast<OM_uint32>(tag)) != OM_SUCCESS) return MP_INSUFFICIENT_RESOURCES;
    OM_uint32 start = enc->next;
    OM_return_code rc;
    if (!o) {
        rc = _mp_ber_vid_encode(enc, 0x00, 5, 0);
        if (rc == OM_SUCCESS) rc = _mp_ber_length_encode(0, enc, enc->next);
    } else if (isErrorClass(o)) {
        rc = _mp_ber_error_encode(o, enc);
    } else {
        rc = _mp_ber_obj_encode(o, enc, OM_TRUE);
    }
    if (rc != OM_SUCCESS) return communicationsError(r->pws, 7000006);
    if (_mp_ber_length_encode(enc->next - start, enc, start) != OM_SUCCESS) return MP_INSUFFICIENT_RESOURCES;
    return MP_SUCCESS;
}

}  // namespace

extern "C" {

MP_status _mp_xxx_verify(OM_private_object psext, OM_private_object pcext, IMP_SAF_REQ* psaf_req,
                         IMP_OBJECT** pcobj) {
    *pcobj = nullptr;
    OM_sint32 bind = 0;
    IMP_OBJECT* s = boundSession(psext, &bind);
    if (!s) return MP_INVALID_SESSION;
    psaf_req->pws = _mp_obj_ws(s);
    psaf_req->laddr = static_cast<OM_sint16>(bind & 0xFFFF);
    if (terminated(s)) return libraryError(psaf_req->pws, MP_E_SESSION_TERMINATED);
    if (!_mp_obj_validate(s)) return MP_INVALID_SESSION;
    psaf_req->pses_obj = s;
    IMP_OBJECT* c = nullptr;
    if (pcext) {
        if (mpapi::privateObj(pcext, &c) != OM_SUCCESS || !sameClass(c, IMP_D_MP_C_CONTEXT) || !_mp_obj_validate(c))
            return libraryError(psaf_req->pws, MP_E_BAD_CONTEXT);
    } else {
        OM_object_identifier cls{10, const_cast<OM_uint8*>(IMP_D_MP_C_CONTEXT)};
        if (_mp_internal_create(&cls, OM_TRUE, psaf_req->pws, &c, OM_FALSE, OM_TRUE) != OM_SUCCESS)
            return MP_INSUFFICIENT_RESOURCES;
    }
    *pcobj = c;
    psaf_req->pcxt_obj = c;
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(c);
    void* target = nullptr;
    if (cd && cd->pack_method && cd->pack_method(c, psaf_req, &target) != OM_SUCCESS)
        return libraryError(psaf_req->pws, MP_E_BAD_CONTEXT);
    return MP_SUCCESS;
}

MP_status _mp_build_confirmq(IMP_SAF_REQ* psaf_req) {
    IMP_SAF_QUEUE* q = _mp_saf_queue_new();
    if (!q) return MP_INSUFFICIENT_RESOURCES;
    P_OP_REQ* req = psaf_req->preq;
    q->tid = !psaf_req->async || mpP_confirm_requestor_thread == 1 ? _get_tid() : 0;
    q->qtime = time(nullptr);
    q->id = req->transactid;
    q->fu_op = req->fu.op;
    q->pei_type = req->pei_type;
    q->async = psaf_req->async;
    if (!psaf_req->async) {
        OM_sint32 limit = psaf_req->pcxt_obj ? intAttr(psaf_req->pcxt_obj, MP_TIME_LIMIT, 0) : 0;
        if (limit > 0)
            q->ttime = q->qtime + limit;
        else if (mpP_response_timeout > 0)
            q->ttime = q->qtime + static_cast<time_t>(mpP_response_timeout);
        int op = req->fu.op;
        OM_sint32 size = psaf_req->pcxt_obj ? intAttr(psaf_req->pcxt_obj, MP_SIZE_LIMIT, 0) : 0;
        if ((op == 0 || op == 1 || op == 2 || op == 5) && size > 0) q->max_response = size;
    }
    LINK_list_head* head = _mp_confirm_queue(psaf_req->pses_obj, OM_TRUE);
    if (!head || _mp_link_insert_at_pos(&q->link, head, 0) != OM_SUCCESS) {
        _mp_saf_queue_delete(q, OM_FALSE);
        return MP_INSUFFICIENT_RESOURCES;
    }
    _mp_confirm_index_add(psaf_req->pses_obj, q);
    return MP_SUCCESS;
}

MP_status _mp_p_operation(IMP_SAF_REQ* psaf_req, OM_private_object* presult, OM_sint32* pinvoke_id) {
    if (presult) *presult = nullptr;
    if (pinvoke_id) *pinvoke_id = -1;
    P_OP_REQ* req = psaf_req->preq;
    IMP_OBJECT* o = psaf_req->pxobj;
    bool response = req->fu.type == 2;
    int op = req->fu.op;
    if (o && isSnmp(o)) {
        req->pei_type = PEI_CMASNMP;
        req->snmp_info.version = 0;
        if (op == 0 || op == 1 || op == 6) req->fu.cnfmode = 1;
        if (op == 3) req->fu.cnfmode = 0;
    } else {
        req->pei_type = PEI_CMACMIS;
        if (op == 0 || op == 4 || op == 5 || op == 9) req->fu.cnfmode = 1;
        if (response && (op == 1 || op == 2 || op == 3)) req->fu.cnfmode = 1;
    }
    int tag = peiTag(op, req->fu.cnfmode != 0, response);
    if (req->pei_type == PEI_CMACMIS && tag < 0 && !(o && isErrorClass(o)))
        return libraryError(psaf_req->pws, MP_E_BAD_ARGUMENT);
    bool confirmed_request = !response && req->fu.cnfmode;
    if (confirmed_request && mpP_max_outstanding_operations > 0) {
        LINK_list_head* q = _mp_confirm_queue(psaf_req->pses_obj, OM_FALSE);
        if (q && _mp_link_get_count(q) >= mpP_max_outstanding_operations)
            return libraryError(psaf_req->pws, MP_E_TOO_MANY_OPERATIONS);
    }
    IMP_ENCODE enc{};
    MP_status st = encodePdu(psaf_req, &enc, tag);
    if (st == MP_SUCCESS) {
        psaf_req->ppdu = enc.penc_start;
        psaf_req->n = static_cast<OM_sint32>(enc.next);
        _mp_saf_lock();
        int fd = -1;
        int r = p_operation(psaf_req->laddr, req, static_cast<PSERVERObjectClass*>(psaf_req->pobc),
                            static_cast<PSERVERObjectInstance*>(psaf_req->pobi), psaf_req->ppdu, psaf_req->n, &fd);
        psaf_req->fd = static_cast<OM_sint16>(fd);
        if (r < 0) {
            st = communicationsError(psaf_req->pws, 8000000 - r);
            // A failed send makes the postmaster client close the connection
            // and forget its address: nothing will ever be read for the
            // session again, and its descriptor may soon name another file.
            // So the session ends here, as when a read finds the connection
            // gone, rather than waiting on a descriptor that is no longer its.
            if (psaf_req->pses_obj && _get_applsd(psaf_req->laddr) < 0)
                _mp_session_terminate(psaf_req->pses_obj, 8000000 - r);
        } else {
            if (pinvoke_id) *pinvoke_id = req->transactid;
            if (confirmed_request) {
                st = _mp_build_confirmq(psaf_req);
                if (st == MP_SUCCESS && !psaf_req->async)
                    st = _mp_receive_sync(psaf_req->pses_obj, req->transactid, presult);
            }
        }
        _mp_saf_unlock();
    }
    _mp_encode_buffer_free(&enc);
    return st;
}

MP_status _mp_xxx_req(OM_private_object psext, OM_private_object pcext, OM_object paext, OM_private_object* presult,
                      OM_sint32* pinvoke_id, const OM_uint8* poid, OM_sint32 operation) {
    MPT_ENTRY1(LEVEL_MP, "_mp_xxx_req", DT_INT_DEC, operation);
    if (presult) *presult = nullptr;
    if (pinvoke_id) *pinvoke_id = 0;
    P_OP_REQ req{};
    IMP_SAF_REQ saf{};
    saf.preq = &req;
    req.fu.type = 0;
    req.fu.op = operation;
    IMP_OBJECT* context = nullptr;
    IMP_OBJECT* arg = nullptr;
    bool copy = false;
    MP_status st = _mp_xxx_verify(psext, pcext, &saf, &context);
    if (st == MP_SUCCESS) {
        OM_return_code rc = privateArgument(paext, saf.pws, false, &arg, &copy);
        if (rc == OM_MEMORY_INSUFFICIENT)
            st = MP_INSUFFICIENT_RESOURCES;
        else if (rc == OM_NO_SUCH_CLASS && operation == 6)
            st = libraryError(saf.pws, MP_E_NOT_SUPPORTED);
        else if (rc != OM_SUCCESS)
            st = libraryError(saf.pws, MP_E_BAD_ARGUMENT);
    }
    if (st == MP_SUCCESS && (!_mp_obj_validate(arg) || !instanceOf(saf.pws, arg, poid)))
        st = libraryError(saf.pws, MP_E_BAD_ARGUMENT);
    if (st == MP_SUCCESS) st = packObject(arg, &saf, MP_E_BAD_ARGUMENT);
    if (st == MP_SUCCESS) {
        saf.pxobj = arg;
        st = _mp_p_operation(&saf, presult, pinvoke_id);
    }
    if (!pcext && context) _mp_internal_delete(context, OM_TRUE);
    if (copy && arg) _mp_internal_delete(arg, OM_TRUE);
    _mp_free_list(saf.pmem);
    MPT(LEVEL_MP, st == MP_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, "_mp_xxx_req", 1, DT_MP_STATUS, st, 0, 0, 0, 0);
    return st;
}

#define MP_REQ(name, oid, op)                                                                              \
    MP_status name(OM_private_object psext, OM_private_object pcext, OM_object paext,                      \
                   OM_private_object* presult, OM_sint* pinvoke_id) {                                      \
        return _mp_xxx_req(psext, pcext, paext, presult, pinvoke_id, oid, op);                             \
    }
MP_REQ(mp_get_req, IMP_D_MP_C_GET_ARGUMENT, 0)
MP_REQ(mp_set_req, IMP_D_MP_C_SET_ARGUMENT, 1)
MP_REQ(mp_action_req, IMP_D_MP_C_ACTION_ARGUMENT, 2)
MP_REQ(mp_event_report_req, IMP_D_MP_C_EVENT_REPORT_ARGUMENT, 3)
MP_REQ(mp_create_req, IMP_D_MP_C_CREATE_ARGUMENT, 4)
MP_REQ(mp_delete_req, IMP_D_MP_C_DELETE_ARGUMENT, 5)
MP_REQ(mp_get_next_req, kSnmpGetArgument, 6)
#undef MP_REQ

MP_status mp_cancel_get_req(OM_private_object psext, OM_private_object pcext, OM_object paext, OM_sint* pinvoke_id) {
    // A synchronous cancel-get waits for its confirmation and drops what it carries.
    OM_private_object result = nullptr;
    MP_status st = _mp_xxx_req(psext, pcext, paext, &result, pinvoke_id, IMP_D_MP_C_CANCEL_GET_ARGUMENT, 9);
    if (result) om_delete(result);
    return st;
}

}  // extern "C"

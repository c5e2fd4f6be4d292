// The pack methods of the COMMON package's addresses, community name and
// context, into the postmaster's connection records and operation request,
// and the network address's unpack.
#include <qzcaddr.h>

#include "comn_int.h"

namespace {

using namespace mpapi::comn;

// A selector or network address as text in a buffer of its own; a value that
// does not fit with its terminating zero is refused, never cut.
constexpr size_t kSelectorRoom = 40;
constexpr size_t kNetworkRoom = 200;

bool asText(const OM_string& s, char* out, size_t room) {
    OM_string_length n = _mp_om_str_len(&s);
    if (n >= room) return false;
    memcpy(out, s.elements, n);
    out[n] = 0;
    return true;
}

}  // namespace

extern "C" {

OM_return_code _comn_n_addr_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_n_addr_pack");
    OM_return_code rc = OM_FUNCTION_DECLINED;
    Attr ip = query(pobj, MP_IP_ADDRESS);
    if (ppeiaddr && psaf_req && psaf_req->preq && ip.slot) {
        const OM_string& s = str(ip);
        auto* ca = static_cast<PSERVERConnectionAddress*>(*ppeiaddr);
        if (!ca && (ca = allocate<PSERVERConnectionAddress>(psaf_req)) != nullptr) *ppeiaddr = ca;
        P_OP_REQ* req = psaf_req->preq;
        if (!ca) {
            rc = OM_MEMORY_INSUFFICIENT;
        } else if (s.length > sizeof ca->v.networkaddress.value) {
            // The table asks for four octets; validation may have been skipped.
            rc = OM_WRONG_VALUE_LENGTH;
        } else if (!req->destination_address &&
                   !(req->destination_address = allocate<ADDR_T>(psaf_req))) {
            rc = OM_MEMORY_INSUFFICIENT;
        } else {
            ca->t = IMP_CADDR_NETWORK;
            ca->v.networkaddress.length = static_cast<int16_t>(s.length);
            memcpy(ca->v.networkaddress.value, s.elements, s.length);
            ADDR_T* dest = req->destination_address;
            dest->t = 0;
            dest->u.rm_addr.t = RM_ADDR;
            // The family and the address alone: a port already set stays.
            dest->u.rm_addr.u.addr.sin_family = AF_INET;
            memset(&dest->u.rm_addr.u.addr.sin_addr, 0, sizeof dest->u.rm_addr.u.addr.sin_addr);
            memcpy(&dest->u.rm_addr.u.addr.sin_addr, s.elements, s.length);
            rc = OM_SUCCESS;
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_n_addr_pack", rc);
    return rc;
}

MP_status _comn_n_addr_unpack(void* ppei, IMP_OBJECT* pobj, OM_sint32*, P_OP_RSP*) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_n_addr_unpack");
    auto* ca = static_cast<const PSERVERConnectionAddress*>(ppei);
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    MP_status st = MP_INSUFFICIENT_RESOURCES;
    if (ca && _mp_type_query(pobj, MP_IP_ADDRESS, &index, &present, &slot) == OM_SUCCESS) {
        int16_t len = ca->v.networkaddress.length;
        if (len >= 0 && static_cast<size_t>(len) <= sizeof ca->v.networkaddress.value) {
            auto* s = static_cast<OM_string*>(slot);
            s->length = static_cast<OM_uint32>(len);
            s->elements = _mp_malloc(static_cast<size_t>(len) + 1, OM_TRUE);
            if (s->elements) {
                memcpy(s->elements, ca->v.networkaddress.value, static_cast<size_t>(len));
                _mp_attr_set_present(pobj, index, OM_TRUE);
                st = MP_SUCCESS;
            }
        }
    }
    MPT(LEVEL_OBJ, st == MP_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, "_comn_n_addr_unpack", 1, DT_MP_STATUS, st, 0, 0, 0, 0);
    return st;
}

OM_return_code _comn_p_addr_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_p_addr_pack");
    auto* ca = ppeiaddr ? static_cast<PSERVERConnectionAddress*>(*ppeiaddr) : nullptr;
    OM_return_code rc = OM_FUNCTION_DECLINED;
    if (ca) {
        rc = OM_SUCCESS;
        if (!(ca->t == IMP_CADDR_PRESENTATION && ca->v.presentationaddress)) {
            auto* pa = allocate<PSERVERPresentationAddress>(psaf_req);
            if (!pa) rc = OM_MEMORY_INSUFFICIENT;
            else ca->v.presentationaddress = pa;
        }
        if (rc == OM_SUCCESS) {
            ca->t = IMP_CADDR_PRESENTATION;
            ca->v.presentationaddress->m = 0;
            char naddr[kNetworkRoom], psel[kSelectorRoom] = "", ssel[kSelectorRoom] = "", tsel[kSelectorRoom] = "";
            Attr n = query(pobj, MP_N_ADDRESSES);
            auto* list = n.slot ? static_cast<IMP_MVA*>(n.slot) : nullptr;
            OM_uint32 count = n.present && list ? _mp_link_get_count(list) : 0;
            if (count > 1) {
                rc = OM_TOO_MANY_VALUES;
            } else if (count == 0) {
                // Only when validation was skipped: no address to convert.
                rc = OM_WRONG_VALUE_MAKEUP;
            } else {
                auto* v = reinterpret_cast<IMP_MVA_VALUE*>(list->next);
                if (!asText(v->element.value.string, naddr, sizeof naddr)) rc = OM_WRONG_VALUE_LENGTH;
                struct {
                    OM_type type;
                    char* out;
                } sels[] = {{MP_P_SELECTOR, psel}, {MP_S_SELECTOR, ssel}, {MP_T_SELECTOR, tsel}};
                for (auto& s : sels) {
                    Attr a = query(pobj, s.type);
                    if (rc == OM_SUCCESS && a.present && !asText(str(a), s.out, kSelectorRoom))
                        rc = OM_WRONG_VALUE_LENGTH;
                }
                if (rc == OM_SUCCESS) {
                    switch (string2compP(psel, ssel, tsel, naddr, ca->v.presentationaddress)) {
                        case 0: rc = OM_SUCCESS; break;
                        case -1: rc = OM_WRONG_VALUE_LENGTH; break;
                        case -2:
                        case -3: rc = OM_WRONG_VALUE_MAKEUP; break;
                        default: rc = OM_FUNCTION_DECLINED; break;
                    }
                }
            }
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_p_addr_pack", rc);
    return rc;
}

OM_return_code _comn_community_name_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void**) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_community_name_pack");
    OM_return_code rc = OM_FUNCTION_DECLINED;
    Attr c = query(pobj, MP_COMMUNITY);
    if (psaf_req && psaf_req->preq && c.slot) {
        P_SNMP_INFO& info = psaf_req->preq->snmp_info;
        info.mask |= P_SNMP_COMMUNITY;
        info.community_name.length = static_cast<int32_t>(_mp_om_str_len(&str(c)));
        info.community_name.value = static_cast<OM_uint8*>(str(c).elements);
        rc = OM_SUCCESS;
    }
    MPT_RC(LEVEL_OBJ, "_comn_community_name_pack", rc);
    return rc;
}

OM_return_code _comn_context_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void**) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_context_pack");
    OM_return_code rc = OM_FUNCTION_DECLINED;
    P_OP_REQ* req = psaf_req ? psaf_req->preq : nullptr;
    if (req) {
        rc = OM_SUCCESS;
        Attr mode = query(pobj, MP_MODE);
        req->fu.cnfmode = mode.slot && *static_cast<OM_sint32*>(mode.slot) == MP_T_CONFIRMED ? 1 : 0;
        Attr addr = query(pobj, MP_RESPONDER_ADDRESS);
        Attr title = query(pobj, MP_RESPONDER_TITLE);
        if ((addr.present || title.present) && !req->connectparms &&
            !(req->connectparms = allocate<PSERVERConnectionParms>(psaf_req)))
            rc = OM_MEMORY_INSUFFICIENT;
        if (rc == OM_SUCCESS && addr.present) {
            void* target = &req->connectparms->responderaddress;
            rc = _mp_sub_object_pack(*static_cast<OM_object*>(addr.slot), psaf_req, &target);
            if (rc == OM_SUCCESS) req->connectparms->m |= IMP_CP_RESPONDER_ADDRESS;
        }
        if (rc == OM_SUCCESS && title.present) {
            void* target = &req->connectparms->respondertitle;
            rc = _mp_sub_object_pack(*static_cast<OM_object*>(title.slot), psaf_req, &target);
            if (rc == OM_SUCCESS) req->connectparms->m |= IMP_CP_RESPONDER_TITLE;
        }
        if (rc == OM_SUCCESS) {
            Attr async = query(pobj, MP_ASYNCHRONOUS);
            psaf_req->async = async.slot ? *static_cast<OM_boolean*>(async.slot) : OM_FALSE;
            Attr assoc = query(pobj, MP_ASSOCIATION_ID);
            req->fwd_evt_to_laddr = assoc.present ? *static_cast<OM_sint32*>(assoc.slot) : -1;
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_context_pack", rc);
    return rc;
}

}  // extern "C"

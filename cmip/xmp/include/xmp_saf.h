// The request record that the class methods fill for one postmaster
// operation, the operation request and address records it carries, and the
// class methods of the COMMON package.
#pragma once

#include <qzc_pmclient.h>
#include <qzc_pserver.h>

#include "xmp_pei_pack.h"

extern "C" {

// ---- the postmaster's operation request ------------------------------------------------------
// The records of the postmaster client (P_OP_REQ, ADDR_T, Snmpinfo) are
// libqzc's own, from qzc_pmclient.h.
#define P_SNMP_COMMUNITY 0x1
typedef Snmpinfo P_SNMP_INFO;

// ---- one operation being built ---------------------------------------------------------------
struct PEIMSG;
typedef struct IMP_SAF_REQ_s {
    OM_sint16 laddr;
    P_OP_REQ* preq;
    void* pobc;
    void* pobi;
    OM_uint8* ppdu;
    OM_sint32 n;
    OM_sint16 fd;
    void* ppeimsg;
    void* pmem;  // memory chain of every record packed for the request
    IMP_WS_TABLE* pws;
    IMP_OBJECT* pses_obj;
    IMP_OBJECT* pcxt_obj;
    OM_boolean async;
    IMP_OBJECT* pxobj;
} IMP_SAF_REQ;

// Choice codes of the connection records.
#define IMP_TITLE_AETITLE 0x4001
#define IMP_TITLE_ENTITY 0x4002
#define IMP_AETITLE_FORM1 0x4001
#define IMP_AETITLE_FORM2 0x4002
#define IMP_CADDR_PRESENTATION 16
#define IMP_CADDR_NETWORK 0x2000
// Presence bits of the AE-title forms and of the connection parameters.
#define IMP_AET_QUALIFIER 0x2
#define IMP_AET_AP_INVOC 0x4
#define IMP_AET_AE_INVOC 0x8
#define IMP_CP_RESPONDER_ADDRESS 0x10
#define IMP_CP_RESPONDER_TITLE 0x20

// ---- attribute values into presentation records ------------------------------------------------
OM_return_code _mp_attribute_value_pack(IMP_SAF_REQ* psaf_req, const OM_descriptor* pdesc, OM_sint32 type,
                                        PEIAttributeValue* pav);
OM_return_code _mp_any_value_pack(IMP_SAF_REQ* psaf_req, const OM_descriptor* pdesc, any_type* pav);
// Packs the sub-object held in an OM_S_OBJECT slot by its own class's method.
OM_return_code _mp_sub_object_pack(OM_object sub, IMP_SAF_REQ* psaf_req, void** ppeiaddr);

// ---- error objects and their texts ----------------------------------------------------------------
// An error object of set setid (1 communications, 2 library, 3 CMIS service,
// 4 SNMP service, 5 system error) in pws; never MP_SUCCESS.
MP_status _mp_error_obj_build(IMP_WS_TABLE* pws, OM_sint32 setid, OM_enumeration problem,
                              const OM_descriptor* pparameter);

// ---- the COMMON package ---------------------------------------------------------------------------
extern const IMP_PACKAGE_ENTRY _comn_pkg_table;
extern const IMP_PACKAGE_CLASS_ENTRY* const _comn_class_table[42];

OM_return_code _comn_ae_title_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_form1_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_form2_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_entity_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_ds_dn_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_ds_rdn_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_ava_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _ava_attribute_value_verify(OM_uint32 functype, const IMP_ATTRIBUTE* pattr,
                                           IMP_PUTSTRUCT* pput_struct);
OM_return_code _comn_n_addr_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
MP_status _comn_n_addr_unpack(void* ppei, IMP_OBJECT* pobj, OM_sint32* pprimitive, struct P_OP_RSP* pctrl);
OM_return_code _comn_p_addr_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_community_name_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
extern const IMP_ATTRIBUTE _session_attribute_table[14];
OM_return_code _comn_session_init(IMP_OBJECT* pobj);
OM_return_code _comn_session_delete(IMP_OBJECT* pobj);
OM_return_code _comn_session_verify(IMP_OBJECT* pobj, OM_uint32 method_id);
OM_return_code _comn_session_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_context_init(IMP_OBJECT* pobj);
OM_return_code _comn_context_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr);
OM_return_code _comn_extension_init(IMP_OBJECT* pobj);
OM_return_code _comn_commerr_init(IMP_OBJECT* pobj);
OM_return_code _comn_liberr_init(IMP_OBJECT* pobj);
OM_return_code _comn_syserr_init(IMP_OBJECT* pobj);
OM_boolean _comn_liberr_validation(IMP_OBJECT* pobj);

}  // extern "C"

namespace mpapi {
// A packed value in the connection records' own form of the same choice.
OM_return_code pserverValue(const PEIAttributeValue& in, PSERVERAttributeValue* out);
}  // namespace mpapi

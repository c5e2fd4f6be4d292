// Trace dumps of the postmaster's presentation records (CMIS and SNMP
// messages and what they point to). Each returns 0.
#pragma once

#include <stdio.h>

#include "xom.h"

// Incomplete types are enough here because the dumps take pointers only, so a user of this header
// need not pull in the record definitions. The code that reads a record's fields must include its
// definition as well.
struct PEIMSG;
struct PEIGetResult;
struct PEIActionArgument;
struct PEIActionInfo;
struct PEIActionResult;
struct PEIGetNextPDU;
struct PEIObjectClass;
struct PEIActionTypeId;
struct PEIObjectInstance;
struct PEIRDNSequence;
struct PEIRelativeDistinguishedName;
struct PEIAttributeValueAssertion;
struct PEIAttribute;
struct PEIAttributeValue;
struct any_type;
struct atime;
struct PEICMISFilter;
struct PEIFilterItem;
struct PEISNMPMsg;
struct PEISNMPPDU;
struct PEISNMPMsg_trap;
struct PEIVarBindList;
struct PEIVarBind;

extern "C" {
// C linkage rules out overloading, so each record type needs a dump name of its own. The
// parameters keep one order throughout: stream, record, depth, column.
int _mp_debug_peimsg_dump(FILE* debug_stream, const PEIMSG* pmsg, OM_uint32 depth, OM_uint32 column);
int _mp_debug_peisnmpmsg_dump(FILE* debug_stream, const PEISNMPMsg* pmsg, OM_uint32 depth, OM_uint32 column);
// Takes the whole PEIMSG, as _mp_debug_peimsg_dump does, while the get result and action argument
// dumps below take the inner record. Pass the message here, not a pointer to its argument.
int _mp_debug_cmis_get_req_dump(FILE* debug_stream, const PEIMSG* pmsg, OM_uint32 depth, OM_uint32 column);
int _mp_debug_cmis_get_rst_dump(FILE* debug_stream, const PEIGetResult* prst, OM_uint32 depth, OM_uint32 column);
int _mp_debug_cmis_act_arg_dump(FILE* debug_stream, const PEIActionArgument* parg, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_act_info_dump(FILE* debug_stream, const PEIActionInfo* pinfo, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_act_rst_dump(FILE* debug_stream, const PEIActionResult* prst, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_gnpdu_dump(FILE* debug_stream, const PEIGetNextPDU* ppdu, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_obj_clas_dump(FILE* debug_stream, const PEIObjectClass* pclass, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_atype_id_dump(FILE* debug_stream, const PEIActionTypeId* ptype, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_obj_inst_dump(FILE* debug_stream, const PEIObjectInstance* pinst, OM_uint32 depth, OM_uint32 column);
// A distinguished name has three levels, each with its own dump: the sequence, one relative name
// in it, and one attribute value assertion in that name.
int _mp_debug_pei_rdn_seq_dump(FILE* debug_stream, const PEIRDNSequence* pseq, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_rdn_dump(FILE* debug_stream, const PEIRelativeDistinguishedName* prdn, OM_uint32 depth,
                           OM_uint32 column);
int _mp_debug_pei_ava_dump(FILE* debug_stream, const PEIAttributeValueAssertion* pava, OM_uint32 depth,
                           OM_uint32 column);
// The same of the postmaster's request records (the AE titles of a connection).
int _mp_debug_pserver_rdn_seq_dump(FILE* debug_stream, const struct PSERVERRDNSequence* pseq, OM_uint32 depth,
                                   OM_uint32 column);
// The struct keyword in the parameter list also declares the type. In C++ that declaration lands
// in the enclosing namespace, so the PSERVER types need no forward declaration above.
int _mp_debug_pserver_rdn_dump(FILE* debug_stream, const struct PSERVERRelativeDistinguishedName* prdn,
                               OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_attr_dump(FILE* debug_stream, const PEIAttribute* pattr, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_attrv_dump(FILE* debug_stream, const PEIAttributeValue* pvalue, OM_uint32 depth, OM_uint32 column);
// Takes the any_type itself, whereas _mp_debug_pei_attrv_dump takes the PEIAttributeValue record.
int _mp_debug_pei_av_any_dump(FILE* debug_stream, const any_type* pany, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_atime_dump(FILE* debug_stream, const atime* ptime, OM_uint32 depth, OM_uint32 column);
// A CMIS filter is either one item or an and, or or not over further filters, so records of this
// type can nest. The single item has its own dump below.
int _mp_debug_pei_cmis_filter_dump(FILE* debug_stream, const PEICMISFilter* pfilter, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_filter_item_dump(FILE* debug_stream, const PEIFilterItem* pitem, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_snmp_pdu_dump(FILE* debug_stream, const PEISNMPPDU* ppdu, OM_uint32 depth, OM_uint32 column);
// An SNMP version 1 trap has other fields than the remaining PDUs, hence a separate record and
// dump.
int _mp_debug_pei_snmp_trap_dump(FILE* debug_stream, const PEISNMPMsg_trap* ptrap, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_varbindl_dump(FILE* debug_stream, const PEIVarBindList* plist, OM_uint32 depth, OM_uint32 column);
int _mp_debug_pei_varbind_dump(FILE* debug_stream, const PEIVarBind* pbind, OM_uint32 depth, OM_uint32 column);
}

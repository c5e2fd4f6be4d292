// The CMIS primitives of libqzc and the framework they share.
//
// A sending primitive (Req, Rsp) checks the caller's records, builds a PEI
// message from them in the API pool, encodes it and hands it to the
// postmaster client; a receiving primitive (Ind, Cnf) decodes the message
// QZcReceive left in the caller's buffer and builds the caller's records in
// the caller's decode buffer. Every primitive ends through QZc_clean_mem,
// which traces and releases the API pool, the decoder pool and the
// formatted trace buffers, on success and on failure alike.
//
// Single-threaded: the encode buffers, the decode cursor and both pools are
// process-wide. One primitive at a time per process.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "qzc_pei.h"
#include "qzc_pmclient.h"
#include "qzcerrors.h"
#include "qzcmapi.h"
#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- the records of M-SET ---------------------------------------------------------

// One modification: m tells which of the value (0x02) and the operator
// (0x04) are given; the operator is 0 replace, 1 add values, 2 remove
// values, 3 set to default.
typedef struct {
    int32_t m;
    QZcAttributeId attributeId;
    QZcAttributeValue attributeValue;
    int16_t modifyOperator;
} QZcModifyItem;

enum { QZC_MOD_VALUE = 0x02, QZC_MOD_OPERATOR = 0x04, QZC_MOD_LIST_MAX = 128 };

typedef struct {
    int32_t n;
    QZcModifyItem* v[QZC_MOD_LIST_MAX];
} QZcModList;

// ---- the primitives ---------------------------------------------------------------

int32_t QZcGetReq(int32_t nmcs_uid, QZcObject* base_object, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                  int32_t* status);
int32_t QZcGetInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcObject** bobj, QZcOpParmsPair* vvector);
int32_t QZcGetRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector);
int32_t QZcGetCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcOpParmsPair* vvector);

int32_t QZcSetReq(int32_t bind_id, QZcObject* base_object, int mode, QZcModList* mod_list, QZcOpParmsPair* vvector,
                  QZcRcvHandle* fd, int32_t* status);
int32_t QZcSetInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcObject** ppbobj, bool* mode, QZcModList** modlist, QZcOpParmsPair* vvector);
int32_t QZcSetRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector);
int32_t QZcSetCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcOpParmsPair* vvector);

int32_t QZcActionReq(int32_t bind_id, QZcObject* base_object, int mode, QZcActionType* action_type,
                     QZcOpParmsPair* vvector, QZcRcvHandle* fd, int32_t* status);
int32_t QZcActionInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcObject** ppbobj, bool* mode, QZcActionType** action_type, QZcOpParmsPair* vvector);
int32_t QZcActionRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector);
int32_t QZcActionCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcOpParmsPair* vvector);

int32_t QZcCreateReq(int32_t bind_id, QZcCreateObject* mngd_object, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                     int32_t* status);
int32_t QZcCreateInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcCreateObject** ppmngdobj, QZcOpParmsPair* vvector);
int32_t QZcCreateRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector);
int32_t QZcCreateCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcOpParmsPair* vvector);

int32_t QZcDeleteReq(int32_t nmcs_uid, QZcObject* base_object, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                     int32_t* status);
int32_t QZcDeleteInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcObject** bobj, QZcOpParmsPair* vvector);
int32_t QZcDeleteRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector);
int32_t QZcDeleteCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcOpParmsPair* vvector);

int32_t QZcEventReq(int32_t bind_id, QZcObject* mngd_obj, int mode, QZcEventType* event_type,
                    QZcDestNamePtr dest_name, QZcOpParmsPair* vvector, QZcRcvHandle* fd, int32_t* status);
int32_t QZcEventInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                    QZcObject** mngd_obj, bool* mode, QZcEventType** event_type, QZcOpParmsPair* vvector);
int32_t QZcEventRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector);
int32_t QZcEventCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                    QZcOpParmsPair* vvector);

int32_t QZcCancelGetReq(int32_t nmcs_uid, int32_t get_req_id, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                        int32_t* status);
int32_t QZcCancelGetInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff,
                        int32_t decode_buff_len, int32_t* get_req_id, QZcOpParmsPair* vvector);

int32_t QZcGetNxtInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcVarBindList** varbindlist, QZcCommunityName** community);
int32_t QZcGetNxtRsp(int32_t bind_id, int32_t req_id, QZcVarBindList* varbindlist, QZcCommunityName* community,
                     int32_t error_status, int32_t error_index);
int32_t QZcCancelGetRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector);
int32_t QZcCancelGetCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff,
                        int32_t decode_buff_len, QZcOpParmsPair* vvector);

// ---- the framework ----------------------------------------------------------------

// The operation numbers of the trace and of the error tables.
enum {
  QZC_OPN_GET = 0,
  QZC_OPN_GETNEXT = 1,
  QZC_OPN_SET = 2,
  QZC_OPN_EVENT = 3,
  QZC_OPN_ACTION = 4,
  QZC_OPN_CREATE = 5,
  QZC_OPN_DELETE = 6,
  QZC_OPN_CANCELGET = 8
};

// The API encode buffer (encodings of values made by the support library)
// and the PEI encoder's output buffer. Both grow by doubling; blocks the
// API encode buffer outgrew stay allocated until QZc_clean_mem, because the
// message under construction still points into them.
extern unsigned char* qzc_api_encode_buff;
extern int32_t qzc_api_encode_len;
extern unsigned char* qzcapi_encode_buff_curr;
extern int32_t qzcapi_encode_buff_len_remaining;
extern unsigned char* qzformat_buff;
extern int32_t qzformat_len;

// The decode buffer of the running receiving primitive.
extern unsigned char* QZc_gdbstart;
extern unsigned char* QZc_gdbnext;
extern unsigned char* QZc_gdbcurr;
extern int32_t QZc_gdbmaxlen;

int32_t QZc_init_encode_buff(void);
// Encodes m into the PEI output buffer: 0 with its start and length, or a code.
int QZc_encode_pei(PEIMSG* m, unsigned char** start, int* len);
int QZc_generate_reqid(int nmcs_uid, int pservertid);
int QZc_generate_pstid_from_reqid(int handle, int req_id);
int QZc_call_p_operation(int bindid, unsigned char* startOfPdu, int len, P_OP_REQ cntl, PSERVERObjectClass* obcp,
                         PSERVERObjectInstance* obip, QZcRcvHandle* fd);
int QZc_parse_pdu(unsigned char* startOfPdu, int lenOfPdu);

void QZc_init_decode(void);
int32_t QZc_init_decode_buff(unsigned char* start, int32_t len);
int QZc_next_element(unsigned len, void** p);
unsigned char* QZc_remaining_decode_buff_start(void);
int32_t QZc_decode_buff_len_remaining(void);
int increment_decode_buff_ptr(unsigned n);
void QZc_reset_decode_buff_ptr(unsigned char* p);
int32_t QZcDecodeBuffLenUsed(void);

int32_t QZc_clean_mem(int32_t err_code, int pptag, void* ptr, int32_t vvkw, QZcPrintData* inpparms);

// ---- keyword/value vectors ---------------------------------------------------------

void QZc_init_vv(QZcOpParmsPair* vv, int size);
int QZc_cp_vvector(QZcOpParmsPair* vv, QZcOpParmsPair* destvv, int32_t* ill_kw);
int QZc_op_kw_err(int32_t illkw);
int QZc_error_present(QZcOpParmsPair* vvector);
int QZc_cp2usr_chkvvector(QZcOpParmsPair* vv, QZcOpParmsPair* destvv, bool* boolarray);
int QZc_cp2usr_vvector(QZcOpParmsPair* destvv, QZcOpParmsPair* vv, int* ill_kw);

// ---- caller's records to PEI ----------------------------------------------------------

int QZc_cp_oid(QZcObjectId* oid, objid* outoid);
int QZc_cp_objclass(QZcObjectClass* oc, PEIObjectClass** outoc);
int QZc_cp_objinst(QZcObjectInstance* oi, PEIObjectInstance* outoi);
int QZc_cp_rdn(QZcRelativeDistinguishedName* rdn, PEIRelativeDistinguishedName** outrdn);
int QZc_cp_ava(QZcAttributeValueAssertion* ava, PEIAttributeValueAssertion* outava);
int QZc_cp_attrid(QZcAttributeId* attrid, PEIAttributeId* outattrid);
int QZc_cp_attridmalloc(QZcAttributeId* in, PEIAttributeId** out);
int QZc_cp_attrval(QZcAttributeValue* attrval, PEIAttributeValue* outattrval);
int QZc_cp_attrval_os(QZcAttributeValue* attrval, PEIAttributeValue* outattrval);
int QZc_cp_attrval_cmotsysid(QZcAttributeValue* attrval, PEIAttributeValue* outattrval);
int QZc_cp_attrval_any(QZcAttributeValue* attrval, PEIAttributeValue* outattrval);
int QZc_call_QZcEncode(QZcAttributeValue* attrval, PEIAttributeValue* outattrval);
int QZc_cp_any(QZcAnyType* pusrany, any_type* ppeiany);
int QZc_cp_octstgv(unsigned char* usrstr, unsigned char** ppeistr, int32_t length);
int QZc_cp_destaddr(QZcAddress* in, ADDR_T* out);
int QZc_cp_accesscntl(QZcExternal* pusrac, ext_type* ppeiac);
int QZc_cp_attrmalloc(QZcAttribute* attr, PEIAttribute** out);
int QZc_cp_time(QZcGenTime* usrtime, atime* peitime);
int QZc_cp_actiontype(QZcActionType* pusrat, PEIActionTypeId* ppeiat);
int QZc_cp_eventtype(QZcEventType* pusret, PEIEventTypeId* ppeiet);
int QZc_cp_eventarg(QZcAnyType* pusrea, PEIEventInfo* ppeiea, int flag);
int QZc_cp_agenttrapmalloc(QZcAgentTrap* pusrtrap, PEIAgentTrapData** pppeitrap);
int QZc_cp_vbl(QZcVarBindList* pusrvbl, PEIVarBindList* ppeivbl);
int QZc_cp_varbindmalloc(QZcVarBind* pusrvb, PEIVarBind** pppeivb);
int QZc_cp_vb_os(QZcObjectSyntax* pusros, PEIVarBind_ovalue* ppeivb);
int QZc_cp_scope(QZcScope* in, PEIScope* out);
int QZc_cp_sync(int32_t* in, int16_t* out);
int QZc_cp_filter(QZcFilter* pusrfilter, PEICMISFilter** pppeifilter);
int QZc_cp_filteritem(QZcFilterItem* pusrfilteritem, PEIFilterItem** pppeifilteritem);
int QZc_cp_substrings(QZcSubstrings* pusrss, PEIFilterItem* ppeifilteritem);
int QZc_chk_errcode(int operation, int err_code, int linked);
int QZc_cp_error(int operation, QZcErrors* pusrerr, PEINMErrorPDU** pppeierr, int linked);

// ---- PEI to caller's records ------------------------------------------------------------

int QZc_cp2usr_oid(objid* peioid, QZcObjectId* usroid);
int QZc_cp2usr_objclass(PEIObjectClass* in, QZcObjectClass** out);
int QZc_cp2usr_objclass_nomalloc(PEIObjectClass* in, QZcObjectClass* out);
int QZc_cp2usr_oi(PEIObjectInstance* in, QZcObjectInstance** out);
int QZc_cp2usr_oi_nomalloc(PEIObjectInstance* in, QZcObjectInstance* out);
int QZc_cp2usr_rdn(PEIRelativeDistinguishedName* in, QZcRelativeDistinguishedName** out);
int QZc_cp2usr_ava(PEIAttributeValueAssertion* in, QZcAttributeValueAssertion* out);
int QZc_cp2usr_attrid(PEIAttributeId* in, QZcAttributeId* out);
int QZc_cp2usr_attridmalloc(PEIAttributeIdL* in, QZcAttributeId** out);
int QZc_createusr_attridlist(QZcAttrIdList** out);
int QZc_createusr_attrlist(QZcAttrList** out);
int QZc_cp2usr_attrval(PEIAttributeValue* in, QZcAttributeValue* out);
int QZc_cp2usr_octstgv(unsigned char* ppeistr, unsigned char** ppusrstr, int32_t length);
int QZc_cp2usr_accesscntl(ext_type* in, QZcExternal** out);
int QZc_cp2usr_attrmalloc(PEIAttribute* ppeiattr, QZcAttribute** ppusrattr);
int QZc_cp2usr_time(atime* ppeitime, QZcGenTime** ppusrtime);
int QZc_cp2usr_actiontype(PEIActionTypeId* ppeiat, QZcActionType** ppuserat);
int QZc_cp2usr_actiontype_nomalloc(PEIActionTypeId* ppeiat, QZcActionType* puserat);
int QZc_cp2usr_eventtype(PEIEventTypeId* ppeiet, QZcEventType** ppusret);
int QZc_cp2usr_eventtype_nomalloc(PEIEventTypeId* ppeiet, QZcEventType* pusret);
int QZc_cp2usr_eventarg(PEIEventInfo* ppeiea, QZcAnyType** ppusrea, int flag);
int QZc_cp2usr_agenttrap(PEIAgentTrapData* ppeitrap, QZcAgentTrap** ppusrtrap);
int QZc_cp2usr_vblmalloc(PEIVarBindList* ppeivbl, QZcVarBindList** ppusrvbl);
int QZc_cp2usr_varbindmalloc(PEIVarBind* ppeivb, QZcVarBind** ppusrvb);
int QZc_cp2usr_vb_os(PEIVarBind_ovalue* ppeivb, QZcObjectSyntax* pusros);
int QZc_cp2usr_any(any_type* ppeiany, QZcAnyType** ppusrany);
int QZc_cp2usr_scope(PEIScope* in, QZcScope** ppout);
int QZc_cp2usr_scopenomall(PEIScope* in, QZcScope* out);
int QZc_cp2usr_sync(int16_t* in, int32_t** out);
int QZc_cp2usr_syncnomall(int16_t* in, int32_t* out);
int QZc_cp2usr_filter(PEICMISFilter* in, QZcFilter** out);
int QZc_cp2usr_filteritem(PEIFilterItem* in, QZcFilterItem* out);
int QZc_cp2usr_substrings(PEIFilterItem* in, QZcSubstrings** out);
int QZc_cp2usr_linkid(int32_t pserverlinkid, int32_t* plinkid);
int QZc_cp2usr_error(int operation, PEINMErrorPDU* ppeierr, QZcErrors** ppusrerr);

// ---- the modification list of M-SET ---------------------------------------------------

int QZc_cp_modattrmalloc(QZcModifyItem* pusrmodattr, PEIModifyAttribute** pppeimodattr);
int QZc_createusr_modattrlist(QZcModList** ppmodlist);
int QZc_cp2usr_moditemmalloc(PEIModifyAttribute* ppeimoditem, QZcModifyItem** ppusrmoditem);
// Exported and empty: nothing prints a PEI attribute id.
void QZc_print_peiattrid(PEIAttributeIdL* ppeiattrid);

#ifdef __cplusplus
}
#endif

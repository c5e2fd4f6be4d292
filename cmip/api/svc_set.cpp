// M-SET: request (confirmed or not) with its modification list, indication,
// response with linked replies, confirmation.
#include "op_flow.h"

using namespace qzc::op;

namespace {

constexpr int kOpSet = 1;  // the postmaster's operation code

}  // namespace

// Builds one pooled PDU item from a user item. The operator and the value are optional, each with
// a flag on the user side and a bit in a->m: with both given, a->m ends as 0x01 | 0x04 = 0x05. The
// attribute id has no flag and is copied for each item.
int QZc_cp_modattrmalloc(QZcModifyItem* pusrmodattr, PEIModifyAttribute** pppeimodattr) {
  if (!pusrmodattr) return -354;
  PEIModifyAttribute* a = pooled<PEIModifyAttribute>();
  if (!a) return -3;
  *pppeimodattr = a;
  if (pusrmodattr->m & QZC_MOD_OPERATOR) {
    a->m = 0x01;
    // Only operators 0 to 3 may be sent, so 4 gives -353. The range applies only when the flag
    // says an operator is there.
    if (pusrmodattr->modifyOperator < 0 || pusrmodattr->modifyOperator > 3) return -353;
    a->modifyOperator = pusrmodattr->modifyOperator;
  }
  int rc = QZc_cp_attrid(&pusrmodattr->attributeId, &a->attributeId);
  if (rc) return rc;
  if (pusrmodattr->m & QZC_MOD_VALUE) {
    // Without an operator nothing has set a->m before this, so the bit test on the other side
    // counts on pooled memory that starts zeroed.
    a->m |= 0x04;
    rc = QZc_cp_attrval(&pusrmodattr->attributeValue, &a->attributeValue);
  }
  return rc;
}

// Gets an empty list from the decode buffer. *ppmodlist is written only on success; the count and
// the items are for the caller to fill.
int QZc_createusr_modattrlist(QZcModList** ppmodlist) {
  if (!ppmodlist) return -355;
  void* p = nullptr;
  int rc = QZc_next_element(sizeof(QZcModList), &p);
  if (rc == 0) *ppmodlist = static_cast<QZcModList*>(p);
  return rc;
}

int QZc_cp2usr_moditemmalloc(PEIModifyAttribute* ppeimoditem, QZcModifyItem** ppusrmoditem) {
  if (!ppusrmoditem) return -1;
  if (!ppeimoditem) return -212;
  void* p = nullptr;
  int rc = QZc_next_element(sizeof(QZcModifyItem), &p);
  if (rc) return rc;
  QZcModifyItem* it = static_cast<QZcModifyItem*>(p);
  *ppusrmoditem = it;
  // The flags are cleared first because the bits below are added with |=.
  it->m = 0;
  if (ppeimoditem->m & 0x04) {
    it->m |= QZC_MOD_VALUE;
    if ((rc = QZc_cp2usr_attrval(&ppeimoditem->attributeValue, &it->attributeValue)) != 0) return rc;
  }
  // A missing operator reads as 0, which is also a valid operator; only the QZC_MOD_OPERATOR flag
  // tells the two apart.
  it->modifyOperator = 0;
  // A peer's operator is delivered as it came, even one outside 0 to 3.
  if (ppeimoditem->m & 0x01) {
    it->m |= QZC_MOD_OPERATOR;
    it->modifyOperator = ppeimoditem->modifyOperator;
  }
  return QZc_cp2usr_attrid(&ppeimoditem->attributeId, &it->attributeId);
}

void QZc_print_peiattrid(PEIAttributeIdL*) {}

int32_t QZcSetReq(int32_t bind_id, QZcObject* base_object, int mode, QZcModList* mod_list, QZcOpParmsPair* vvector,
                  QZcRcvHandle* fd, int32_t* status) {
  Primitive p(QZC_OPN_SET, QZC_PRIM_REQUEST, "setreq");
  int rc = startRequest(p, bind_id, fd, status);
  if (rc) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  if (!m) return p.exitAt(-3, __LINE__);
  // The address is that of the by-value parameter, so it is good only until this call returns.
  p.pd().mode = &mode;
  if (mode != 0 && mode != 1) return p.exit(-27, QZc_PP_MODE);
  m->t = mode == 1 ? kPeiConfSetRequest : kPeiSetRequest;
  PEISetArgument* a = &m->v.cmisSetRequest;
  p.pd().base_object = base_object;
  if ((rc = putBaseObject(base_object, &a->baseManagedObjectClass, &a->baseManagedObjectInstance)) != 0)
    return p.exit(rc, QZc_PP_BASE_OBJECT, base_object);
  p.pd().mod_list = mod_list;
  if (!mod_list) return p.exit(-355, QZc_PP_MOD_LIST);
  // An empty list passes; a negative or too long one is refused before its count drives the loop.
  if (mod_list->n < 0 || mod_list->n > QZC_MOD_LIST_MAX) return p.exit(-352, QZc_PP_MOD_LIST);
  a->modifyAttributeList.n = mod_list->n;
  // One bad item refuses the whole request, and nothing has been sent by then. A null item gives
  // -354.
  for (int i = 0; i < mod_list->n; i++)
    if ((rc = QZc_cp_modattrmalloc(mod_list->v[i], &a->modifyAttributeList.v[i])) != 0)
      return p.exit(rc, QZc_PP_MOD_LIST);

  Template t{QZC_KW_DEST_ADDRESS, QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_FILTER};
  P_OP_REQ req = requestOp(kOpSet, mode);
  ADDR_T dest{};
  // Set has no keyword of its own, since the modification list is a separate argument;
  // putRequestHead takes them all.
  return sendRequest(
      p, t, vvector, m, bind_id, &req, a->baseManagedObjectClass, &a->baseManagedObjectInstance, fd,
      [&](int k, void* v) { return putRequestHead(k, v, a, &a->m, &req, &dest); }, nothingToRefuse);
}

int32_t QZcSetInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcObject** ppbobj, bool* mode, QZcModList** modlist, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_SET, QZC_PRIM_INDICATION, "setind");
  PEIMSG* m = nullptr;
  int32_t result = 0;
  // Both PDU types are accepted, and the caller's mode pointer goes along with them so that it can
  // learn which one came.
  int rc = startIndication(p, cntl, msgbuff, decode_buff, decode_buff_len, vvector,
                           IndicationStart{kPeiSetRequest, kPeiConfSetRequest, mode}, &m, &result);
  if (rc) return result;
  PEISetArgument* a = &m->v.cmisSetRequest;
  if (!ppbobj) return p.exit(-375, QZc_PP_BASE_OBJECT);
  if ((rc = getManagedObject(0x03, a->baseManagedObjectClass, &a->baseManagedObjectInstance, ppbobj)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_BASE_OBJECT);
  QZcModList* l = nullptr;
  // This also refuses a null modlist with -355, so *modlist can be read on the next line.
  if ((rc = QZc_createusr_modattrlist(modlist)) != 0) return p.exit(rc, QZc_PP_MOD_LIST);
  l = *modlist;
  const PEIModifyAttributeList& in = a->modifyAttributeList;
  // The peer's count is checked before it is stored or used as a bound. The code is -351 here and
  // -352 for a list of the caller's own in QZcSetReq.
  if (in.n < 0 || in.n > QZC_MOD_LIST_MAX) return p.exit(-351, QZc_PP_MOD_LIST);
  l->n = in.n;
  for (int i = 0; i < in.n; i++)
    if ((rc = QZc_cp2usr_moditemmalloc(in.v[i], &l->v[i])) != 0) return p.exit(rc, QZc_PP_MOD_LIST);

  Template t{QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_FILTER};
  return deliverIndication(p, t, vvector, [&](int k, void** out) { return getRequestHead(k, a, out); });
}

int32_t QZcSetRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_SET, QZC_PRIM_RESPONSE, "setrsp");
  Template t{QZC_KW_LINKED_ID, QZC_KW_ATTR_LIST, QZC_KW_CURRENT_TIME, QZC_KW_ERROR, QZC_KW_MANAGED_OBJECT};
  // The same flow as QZcGetRsp, sharing putResultAttrList; only the operation, the PDU type and
  // the result type differ.
  return respond<PEISetResult>(
      p, nmcs_uid, req_id, vvector, t, ResponseCodes{QZC_OPN_SET, kOpSet, kPeiConfSetResult, true, false},
      putResultAttrList, nothingMore<PEISetResult>);
}

int32_t QZcSetCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_SET, QZC_PRIM_CONFIRMATION, "setcnf");
  Template t{QZC_KW_LINKED_ID, QZC_KW_MANAGED_OBJECT, QZC_KW_CURRENT_TIME, QZC_KW_ATTR_LIST, QZC_KW_ERROR};
  return confirm(p, msgbuff, cntl, decode_buff, decode_buff_len, vvector, t, QZC_OPN_SET, kPeiConfSetResult,
                 getAttrListResult);
}

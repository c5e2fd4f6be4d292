// M-ACTION: request (confirmed or not) with its action type and
// information, indication, response with the action reply and linked
// replies, confirmation.
#include "op_flow.h"

using namespace qzc::op;

namespace {

constexpr int kOpAction = 2;  // the postmaster's operation code

int actionResult(PEIMSG* m, const QZcPDUCntl* cntl, int kw, void** out) {
  PEIActionResult* r = m->v.cmisConfActionResult;
  int rc = getResultHead(kw, r, cntl, out);
  if (rc != 1) return rc;
  if (!(r->m & 0x08)) return kw == QZC_KW_ACTION_REPLY_INFO || kw == QZC_KW_ACTION_TYPE_REPLY ? 0 : 1;
  if (kw == QZC_KW_ACTION_REPLY_INFO)
    return QZc_cp2usr_any(&r->actionReply.actionReplyInfo, reinterpret_cast<QZcAnyType**>(out));
  if (kw == QZC_KW_ACTION_TYPE_REPLY)
    return QZc_cp2usr_actiontype(&r->actionReply.actionType, reinterpret_cast<QZcActionType**>(out));
  return 1;
}

}  // namespace

int32_t QZcActionReq(int32_t bind_id, QZcObject* base_object, int mode, QZcActionType* action_type,
                     QZcOpParmsPair* vvector, QZcRcvHandle* fd, int32_t* status) {
  Primitive p(QZC_OPN_ACTION, QZC_PRIM_REQUEST, "actionreq");
  int rc = startRequest(p, bind_id, fd, status);
  if (rc) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  PEIActionArgument* a = pooled<PEIActionArgument>();
  if (!m || !a) return p.exitAt(-3, __LINE__);
  p.pd().mode = &mode;
  if (mode != 0 && mode != 1) return p.exit(-27, QZc_PP_MODE);
  m->t = mode == 1 ? kPeiConfActionRequest : kPeiActionRequest;
  m->v.cmisActionRequest = a;
  p.pd().base_object = base_object;
  if ((rc = putBaseObject(base_object, &a->baseManagedObjectClass, &a->baseManagedObjectInstance)) != 0)
    return p.exit(rc, QZc_PP_BASE_OBJECT, base_object);
  p.pd().action_type = action_type;
  if ((rc = QZc_cp_actiontype(action_type, &a->actionInfo.actionType)) != 0)
    return p.exit(rc, QZc_PP_ACTION_TYPE, action_type);
  a->actionInfo.m = 0;

  Template t{QZC_KW_DEST_ADDRESS, QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_FILTER, QZC_KW_ACTION_INFO};
  P_OP_REQ req = requestOp(kOpAction, mode);
  ADDR_T dest{};
  return sendRequest(
      p, t, vvector, m, bind_id, &req, a->baseManagedObjectClass, &a->baseManagedObjectInstance, fd,
      [&](int k, void* v) {
        if (k != QZC_KW_ACTION_INFO) return putRequestHead(k, v, a, &a->m, &req, &dest);
        // The caller's octets go out as they are, uncopied.
        int r = QZc_cp_any(static_cast<QZcAnyType*>(v), &a->actionInfo.actionInfoArg);
        if (r == 0) a->actionInfo.m |= 0x02;
        return r;
      },
      nothingToRefuse);
}

int32_t QZcActionInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcObject** ppbobj, bool* mode, QZcActionType** action_type, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_ACTION, QZC_PRIM_INDICATION, "actionind");
  PEIMSG* m = nullptr;
  int32_t result = 0;
  int rc = startIndication(p, cntl, msgbuff, decode_buff, decode_buff_len, vvector,
                           IndicationStart{kPeiActionRequest, kPeiConfActionRequest, mode}, &m, &result);
  if (rc) return result;
  PEIActionArgument* a = m->v.cmisActionRequest;
  if (!ppbobj) return p.exit(-375, QZc_PP_BASE_OBJECT);
  if ((rc = getManagedObject(0x03, a->baseManagedObjectClass, &a->baseManagedObjectInstance, ppbobj)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_BASE_OBJECT);
  if ((rc = QZc_cp2usr_actiontype(&a->actionInfo.actionType, action_type)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_ACTION_TYPE);

  Template t{QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_FILTER, QZC_KW_ACTION_INFO};
  return deliverIndication(p, t, vvector, [&](int k, void** out) {
    if (k != QZC_KW_ACTION_INFO) return getRequestHead(k, a, out);
    if (!(a->actionInfo.m & 0x02)) return 0;
    return QZc_cp2usr_any(&a->actionInfo.actionInfoArg, reinterpret_cast<QZcAnyType**>(out));
  });
}

int32_t QZcActionRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_ACTION, QZC_PRIM_RESPONSE, "actionrsp");
  Template t{QZC_KW_LINKED_ID, QZC_KW_ACTION_REPLY_INFO, QZC_KW_CURRENT_TIME,
             QZC_KW_ERROR,     QZC_KW_MANAGED_OBJECT,    QZC_KW_ACTION_TYPE_REPLY};
  void* info = nullptr;
  void* type = nullptr;
  return respond<PEIActionResult>(
      p, nmcs_uid, req_id, vvector, t, ResponseCodes{QZC_OPN_ACTION, kOpAction, kPeiConfActionResult, true, false},
      [&](int kw, void* v, bool error, PEIActionResult* res) {
        int rc = 1;
        if (kw == QZC_KW_ACTION_REPLY_INFO) {
          if (error) return -78;
          if ((rc = QZc_cp_any(static_cast<QZcAnyType*>(v), &res->actionReply.actionReplyInfo)) == 0) info = v;
        } else if (kw == QZC_KW_ACTION_TYPE_REPLY) {
          if (error) return -78;
          if ((rc = QZc_cp_actiontype(static_cast<QZcActionType*>(v), &res->actionReply.actionType)) == 0) type = v;
        }
        if (rc == 0) res->m |= 0x08;
        return rc;
      },
      // The reply information and its action type go together or not at all.
      [&](PEIActionResult*, int* kw, void** bad) {
        if (info && !type) return *kw = QZC_KW_ACTION_REPLY_INFO, *bad = info, -134;
        if (type && !info) return *kw = QZC_KW_ACTION_TYPE_REPLY, *bad = type, -133;
        return 0;
      });
}

int32_t QZcActionCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_ACTION, QZC_PRIM_CONFIRMATION, "actioncnf");
  Template t{QZC_KW_LINKED_ID,         QZC_KW_MANAGED_OBJECT, QZC_KW_CURRENT_TIME,
             QZC_KW_ACTION_REPLY_INFO, QZC_KW_ERROR,          QZC_KW_ACTION_TYPE_REPLY};
  return confirm(p, msgbuff, cntl, decode_buff, decode_buff_len, vvector, t, QZC_OPN_ACTION, kPeiConfActionResult,
                 actionResult);
}

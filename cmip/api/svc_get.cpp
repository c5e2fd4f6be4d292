// The get family: M-GET (request, indication, response, confirmation, with
// linked replies), the get-next indication and response, and cancel-get.
#include "op_flow.h"

using namespace qzc::op;

namespace {

constexpr int kOpGet = 0;         // the postmaster's operation codes
constexpr int kOpGetNext = 6;
constexpr int kOpCancelGet = 9;

constexpr int kGetRequest = kPeiGetRequest;
constexpr int kGetResult = kPeiGetResult;
constexpr int kErrorPdu = kPeiErrorPdu;
constexpr int kGetNextPdu = kPeiGetNextPdu;
constexpr int kCancelGet = kPeiCancelGet;
constexpr int kCancelGetDone = kPeiCancelGetDone;

}  // namespace

int32_t QZcGetReq(int32_t nmcs_uid, QZcObject* base_object, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                  int32_t* status) {
  Primitive p(QZC_OPN_GET, QZC_PRIM_REQUEST, "getreq");
  int rc = startRequest(p, nmcs_uid, fd, status);
  if (rc) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  if (!m) return p.exitAt(-3, __LINE__);
  m->t = kGetRequest;
  // The get argument lies inside the message itself, so one allocation is enough; an event report
  // needs a second one for its argument.
  PEIGetArgument* a = &m->v.cmisGetRequest;
  p.pd().base_object = base_object;
  if ((rc = putBaseObject(base_object, &a->baseManagedObjectClass, &a->baseManagedObjectInstance)) != 0)
    return p.exit(rc, QZc_PP_BASE_OBJECT, base_object);

  Template t{QZC_KW_DEST_ADDRESS, QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_ATTR_ID_LIST,
             QZC_KW_FILTER};
  // The 1 stands where set and event pass their mode: a get has no unconfirmed form.
  P_OP_REQ req = requestOp(kOpGet, 1);
  ADDR_T dest{};
  return sendRequest(
      p, t, vvector, m, nmcs_uid, &req, a->baseManagedObjectClass, &a->baseManagedObjectInstance, fd,
      [&](int kw, void* v) {
        // The attribute id list is the one keyword peculiar to get. The rest go through
        // putRequestHead, shared with set, which may write to the argument, its presence bits, req
        // and dest.
        if (kw != QZC_KW_ATTR_ID_LIST) return putRequestHead(kw, v, a, &a->m, &req, &dest);
        QZcAttrIdList* l = static_cast<QZcAttrIdList*>(v);
        // The count is checked before it drives the loop over the fixed array. Zero is accepted,
        // and the list is then sent as present but empty, because 0x40 is set below whatever the
        // count.
        if (l->n < 0 || l->n > QZC_ATTR_LIST_MAX) return -214;
        a->attributeIdList.n = l->n;
        for (int k = 0; k < l->n; k++) {
          int rc = QZc_cp_attridmalloc(l->v[k], &a->attributeIdList.v[k]);
          if (rc) return rc;
        }
        a->m |= 0x40;
        return 0;
      },
      nothingToRefuse);
}

int32_t QZcGetInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcObject** bobj, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_GET, QZC_PRIM_INDICATION, "getind");
  PEIMSG* m = nullptr;
  int32_t result = 0;
  // A get has a single request PDU and no mode to report, so -1 and null fill the places where set
  // and event give their confirmed type and mode pointer.
  int rc = startIndication(p, cntl, msgbuff, decode_buff, decode_buff_len, vvector,
                           IndicationStart{kGetRequest, -1, nullptr}, &m, &result);
  if (rc) return result;
  PEIGetArgument* a = &m->v.cmisGetRequest;
  if (!bobj) return p.exit(-375, QZc_PP_BASE_OBJECT);
  if ((rc = getManagedObject(0x03, a->baseManagedObjectClass, &a->baseManagedObjectInstance, bobj)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_BASE_OBJECT);

  Template t{QZC_KW_ACCESS_CONTROL, QZC_KW_SYNC, QZC_KW_SCOPE, QZC_KW_ATTR_ID_LIST, QZC_KW_FILTER};
  return deliverIndication(p, t, vvector, [&](int kw, void** out) {
    if (kw != QZC_KW_ATTR_ID_LIST) return getRequestHead(kw, a, out);
    // A list the peer did not send is no error: 0 is returned and *out keeps its value.
    if (!(a->m & 0x40)) return 0;
    PEIAttributeIdList* l = &a->attributeIdList;
    // This count comes from the peer, so it is held to the array limit before anything is indexed
    // with it. The code differs from the -214 that QZcGetReq gives for the caller's own list.
    if (l->n < 0 || l->n > QZC_ATTR_LIST_MAX) return -211;
    QZcAttrIdList* ul = nullptr;
    int rc = QZc_createusr_attridlist(&ul);
    if (rc) return rc;
    ul->n = l->n;
    // The loop ends at the first id that cannot be copied, and its code is returned. A list of n 0
    // skips the loop and is delivered empty.
    for (int k = 0; rc == 0 && k < l->n; k++) rc = QZc_cp2usr_attridmalloc(l->v[k], &ul->v[k]);
    *out = ul;
    return rc;
  });
}

int32_t QZcGetRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_GET, QZC_PRIM_RESPONSE, "getrsp");
  Template t{QZC_KW_LINKED_ID, QZC_KW_ATTR_LIST, QZC_KW_CURRENT_TIME, QZC_KW_ERROR, QZC_KW_MANAGED_OBJECT};
  return respond<PEIGetResult>(
      p, nmcs_uid, req_id, vvector, t, ResponseCodes{QZC_OPN_GET, kOpGet, kGetResult, false, false},
      putResultAttrList, nothingMore<PEIGetResult>);
}

int32_t QZcGetCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                  QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_GET, QZC_PRIM_CONFIRMATION, "getcnf");
  Template t{QZC_KW_LINKED_ID, QZC_KW_MANAGED_OBJECT, QZC_KW_CURRENT_TIME, QZC_KW_ATTR_LIST, QZC_KW_ERROR};
  // getAttrListResult also serves QZcSetCnf; a change to it changes both confirmations.
  return confirm(p, msgbuff, cntl, decode_buff, decode_buff_len, vvector, t, QZC_OPN_GET, kGetResult, getAttrListResult);
}

// ---- get-next ----------------------------------------------------------------------

int32_t QZcGetNxtInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcVarBindList** varbindlist, QZcCommunityName** community) {
  Primitive p(QZC_OPN_GETNEXT, QZC_PRIM_INDICATION, "getnxtind");
  // This indication has no parameter vector, hence the null and the absence of a Template. Its
  // steps are written out here because it does not go through startIndication and
  // deliverIndication.
  p.startReceiving(cntl, &msgbuff, &decode_buff, &decode_buff_len, nullptr);
  if (!cntl || cntl->u.msg.len_read <= 0) return p.exitAt(-30, __LINE__);
  if (!msgbuff) return p.exitAt(-36, __LINE__);
  PEIMSG* m = nullptr;
  int rc = decodeReceived(msgbuff, cntl->u.msg.len_read, &m);
  if (rc) return p.exitAt(rc, __LINE__);
  // The calls below that build the caller's structures take no buffer argument; they rely on the
  // decode buffer set up here, so this must come before the first QZc_next_element.
  if ((rc = QZc_init_decode_buff(decode_buff, decode_buff_len)) != 0) return p.exit(rc, QZc_PP_DECODE_BUFF_LEN);
  // The type is tested first, so the union is read as a get-next PDU only when it holds one.
  // Either failure gives -23.
  if (m->t != kGetNextPdu || !m->v.getNextPDU) return p.exitAt(-23, __LINE__);
  PEIGetNextPDU* g = m->v.getNextPDU;
  if (!community) return p.exit(-500, QZc_PP_COMMUNITY);
  void* c = nullptr;
  if ((rc = QZc_next_element(sizeof(QZcCommunityName), &c)) != 0) return p.exit(rc, QZc_PP_NO_DEC_MEM);
  *community = static_cast<QZcCommunityName*>(c);
  (*community)->length = g->community.length;
  if ((rc = QZc_cp2usr_octstgv(g->community.value, &(*community)->value, g->community.length)) != 0)
    return p.exit(rc, QZc_PP_COMMUNITY);
  if ((rc = QZc_cp2usr_vblmalloc(&g->variable_bindings, varbindlist)) != 0) return p.exit(rc, QZc_PP_VARBINDLIST);
  // Success returns the amount of decode buffer used, so a caller must not take a positive result
  // for a failure.
  return p.done(QZcDecodeBuffLenUsed());
}

int32_t QZcGetNxtRsp(int32_t bind_id, int32_t req_id, QZcVarBindList* varbindlist, QZcCommunityName* community,
                     int32_t error_status, int32_t error_index) {
  Primitive p(QZC_OPN_GETNEXT, QZC_PRIM_RESPONSE, "getnxtrsp");
  p.startSending();
  int rc = QZc_search_bind_table_for_entry(bind_id);
  if (rc) return p.exitAt(rc, __LINE__);
  int handle = QZc_convert_uid_to_handle(bind_id);
  // The request id alone is not enough to address the answer: it is combined with the handle of
  // the binding. A negative tid is itself the error code and is passed on as such.
  int tid = QZc_generate_pstid_from_reqid(handle, req_id);
  if (tid < 0) return p.exitAt(tid, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  PEIGetNextPDU* g = pooled<PEIGetNextPDU>();
  if (!m || !g) return p.exitAt(-3, __LINE__);
  p.pd().varbindlist = varbindlist;
  p.pd().community = community;
  if ((rc = QZc_cp_vbl(varbindlist, &g->variable_bindings)) != 0) return p.exit(rc, QZc_PP_VARBINDLIST);
  if (!community) return p.exit(-500, QZc_PP_COMMUNITY);
  if ((rc = QZc_cp_octstgv(community->value, &g->community.value, community->length)) != 0)
    return p.exit(rc, QZc_PP_COMMUNITY);
  g->community.length = community->length;
  // Only the low 16 bits of the status are sent: 0x10002 goes out as 2.
  g->error_status = static_cast<int16_t>(error_status & 0xffff);
  g->error_index = error_index;
  g->m = 0;
  // The response uses the same PDU type as the indication, with the status and index filled in.
  m->t = kGetNextPdu;
  m->v.getNextPDU = g;
  // encodeAndSend wants somewhere to put a handle, but a response has none to give its caller, so
  // this one is dropped.
  QZcRcvHandle sock = -1;
  rc = encodeAndSend(m, bind_id, responseOp(kOpGetNext, tid, 0), nullptr, nullptr, &sock);
  return p.sent(rc, 0, false);
}

// ---- cancel-get ---------------------------------------------------------------------

int32_t QZcCancelGetReq(int32_t nmcs_uid, int32_t get_req_id, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                        int32_t* status) {
  Primitive p(QZC_OPN_CANCELGET, QZC_PRIM_REQUEST, "cancelreq");
  // The outputs get their values before the first check, so each early return leaves them defined.
  // Both pointers are optional at this point.
  if (fd) *fd = -1;
  if (status) *status = 0;
  p.startSending();
  int rc = QZc_init_encode_buff();
  if (rc) return p.exitAt(rc, __LINE__);
  if ((rc = QZc_search_bind_table_for_entry(nmcs_uid)) != 0) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  // The message holds a pointer to the id, not the id itself, so the id needs pooled storage of
  // its own.
  int32_t* id = pooled<int32_t>();
  if (!m || !id) return p.exitAt(-3, __LINE__);
  *id = get_req_id;
  m->t = kCancelGet;
  m->v.cmisCancelGetRequest = id;
  Template t{QZC_KW_DEST_ADDRESS};
  // ill receives the keyword that was refused, which the exit call then reports.
  int32_t ill = 0;
  if ((rc = QZc_cp_vvector(vvector, t.vv(), &ill)) != 0) return p.exit(rc, QZc_PP_VVECTOR, nullptr, ill);
  P_OP_REQ req = requestOp(kOpCancelGet, 1);
  // The id of the get to cancel travels twice: in the PDU and in the operation request. The two
  // must agree.
  req.cancelGetId = get_req_id;
  ADDR_T dest{};
  // The template has one keyword, so its value is at index 0. No destination leaves
  // req.destination_address as requestOp set it.
  if (void* v = t.value(0)) {
    if ((rc = QZc_cp_destaddr(static_cast<QZcAddress*>(v), &dest)) != 0)
      return p.exit(rc, QZc_PP_VVECTOR, v, QZC_KW_DEST_ADDRESS);
    req.destination_address = &dest;
  }
  rc = encodeAndSend(m, nmcs_uid, req, nullptr, nullptr, fd);
  return p.sent(rc, nmcs_uid, true);
}

int32_t QZcCancelGetInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff,
                        int32_t decode_buff_len, int32_t* get_req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_CANCELGET, QZC_PRIM_INDICATION, "cancelind");
  p.startReceiving(cntl, &msgbuff, &decode_buff, &decode_buff_len, &vvector);
  if (!cntl || cntl->u.msg.len_read <= 0) return p.exitAt(-30, __LINE__);
  if (!msgbuff) return p.exitAt(-36, __LINE__);
  if (!get_req_id) return p.exitAt(-1, __LINE__);
  *get_req_id = cntl->u.msg.reserved[0];
  return p.done(0);
}

int32_t QZcCancelGetRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_CANCELGET, QZC_PRIM_RESPONSE, "cancelrsp");
  p.startSending();
  int rc = QZc_init_encode_buff();
  if (rc) return p.exitAt(rc, __LINE__);
  if ((rc = QZc_search_bind_table_for_entry(nmcs_uid)) != 0) return p.exitAt(rc, __LINE__);
  int tid = QZc_generate_pstid_from_reqid(QZc_convert_uid_to_handle(nmcs_uid), req_id);
  if (tid < 0) return p.exitAt(tid, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  if (!m) return p.exitAt(-3, __LINE__);
  bool error = QZc_error_present(vvector);
  // The response starts as a plain acknowledgement and becomes an error PDU only once the error
  // has been copied.
  m->t = kCancelGetDone;
  Template t{QZC_KW_ERROR};
  int32_t ill = 0;
  if ((rc = QZc_cp_vvector(vvector, t.vv(), &ill)) != 0) return p.exit(rc, QZc_PP_VVECTOR, nullptr, ill);
  if (error) {
    void* v = t.value(0);
    // QZc_error_present found an error parameter but the template got no value for it, so the
    // keyword is reported instead of sending an acknowledgement.
    if (!v) return p.exit(QZc_op_kw_err(QZC_KW_ERROR), QZc_PP_VVECTOR, nullptr, QZC_KW_ERROR);
    if ((rc = QZc_cp_error(QZC_OPN_CANCELGET, static_cast<QZcErrors*>(v), &m->v.errorPDU, 0)) != 0)
      return p.exit(rc, QZc_PP_VVECTOR, v, QZC_KW_ERROR);
    m->t = kErrorPdu;
  }
  QZcRcvHandle sock = -1;
  rc = encodeAndSend(m, nmcs_uid, responseOp(kOpCancelGet, tid, 0), nullptr, nullptr, &sock);
  return p.sent(rc, 0, false);
}

int32_t QZcCancelGetCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff,
                        int32_t decode_buff_len, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_CANCELGET, QZC_PRIM_CONFIRMATION, "cancelcnf");
  p.startReceiving(cntl, &msgbuff, &decode_buff, &decode_buff_len, &vvector);
  // The vector is cleared before the first check that can fail, so an early return leaves no
  // values from a previous call in it.
  clearVector(vvector);
  int rc = QZc_init_decode_buff(decode_buff, decode_buff_len);
  if (rc) return p.exit(rc, QZc_PP_DECODE_BUFF_LEN);
  // Unlike the indications, a length of 0 is accepted here: no message is decoded, m stays null,
  // and the cancel counts as confirmed. Only a negative length is refused.
  if (!cntl || cntl->u.msg.len_read < 0) return p.exitAt(-30, __LINE__);
  PEIMSG* m = nullptr;
  if (cntl->u.msg.len_read > 0) {
    if (!msgbuff) return p.exitAt(-36, __LINE__);
    if ((rc = decodeReceived(msgbuff, cntl->u.msg.len_read, &m)) != 0) return p.exitAt(rc, __LINE__);
  }
  Template t{QZC_KW_ERROR};
  if ((rc = QZc_cp2usr_chkvvector(vvector, t.vv(), t.asked())) != 0) return p.exit(rc, QZc_PP_VVECTOR);
  if (m && m->t == kErrorPdu) {
    // An error PDU is reported through the vector alone. A caller that did not ask for
    // QZC_KW_ERROR gets 0 here, so it has to ask in order to learn that the cancel failed.
    if (!t.asked()[0]) return p.done(0);
    QZcErrors* e = nullptr;
    if ((rc = QZc_cp2usr_error(QZC_OPN_CANCELGET, m->v.errorPDU, &e)) != 0)
      return p.exit(rc, QZc_PP_VVECTOR, nullptr, QZC_KW_ERROR);
    t.deliver(0, e);
  } else if (m && m->t != kCancelGetDone) {
    return p.exitAt(-23, __LINE__);
  }
  int ill = 0;
  // Up to this point a delivered error sits only in the template; this call moves it to the
  // caller's vector.
  if ((rc = QZc_cp2usr_vvector(t.vv(), vvector, &ill)) != 0) return p.exit(rc, QZc_PP_VVECTOR, nullptr, ill);
  return p.done(QZcDecodeBuffLenUsed());
}

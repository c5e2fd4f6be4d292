// M-EVENT-REPORT: a report (confirmed or not) of a CMIS event or an SNMP
// trap, its indication, the response with the event reply, confirmation.
#include "op_flow.h"

using namespace qzc::op;

namespace {

constexpr int kOpEvent = 3;  // the postmaster's operation code

// Keyword callback that QZcEventCnf hands to confirm. getResultHead is asked first; its 1 means
// the keyword is not one it takes, and its other values are final. A reply element the peer left
// out gives 0 with *out untouched.
int eventResult(PEIMSG* m, const QZcPDUCntl* cntl, int kw, void** out) {
  PEIEventReportResult* r = m->v.cmisConfEventResult;
  int rc = getResultHead(kw, r, cntl, out);
  if (rc != 1) return rc;
  if (kw == QZC_KW_EVENT_TYPE_REPLY)
    return (r->m & 0x08) ? QZc_cp2usr_eventtype(&r->eventReply.eventType, reinterpret_cast<QZcEventType**>(out))
                         : 0;
  // Reply info is optional inside an optional reply, so two bits must be set: 0x08 in the result
  // for the reply and 0x02 in the reply for its info. A result with 0x08 alone delivers a type and
  // no info.
  if (kw == QZC_KW_EVENT_REPLY_INFO)
    return (r->m & 0x08) && (r->eventReply.m & 0x02)
               ? QZc_cp2usr_any(&r->eventReply.eventReplyInfo, reinterpret_cast<QZcAnyType**>(out))
               : 0;
  return 1;
}

}  // namespace

int32_t QZcEventReq(int32_t bind_id, QZcObject* mngd_obj, int mode, QZcEventType* event_type,
                    QZcDestNamePtr dest_name, QZcOpParmsPair* vvector, QZcRcvHandle* fd, int32_t* status) {
  Primitive p(QZC_OPN_EVENT, QZC_PRIM_REQUEST, "eventreq");
  int rc = startRequest(p, bind_id, fd, status);
  if (rc) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  PEIEventReportArgument* a = pooled<PEIEventReportArgument>();
  if (!m || !a) return p.exitAt(-3, __LINE__);
  p.pd().mode = &mode;
  // The form is read before QZc_cp_eventtype has seen the pointer, hence the null test. The flag
  // rules out a confirmed mode and an event time, and makes the event information compulsory.
  bool trap = event_type && event_type->t == QZC_SNMP_TRAP_FORM;
  // A trap is never confirmed: nothing would answer it.
  if (mode == 1 && trap) return p.exit(-494, QZc_PP_MODE);
  if (mode != 0 && mode != 1) return p.exit(-27, QZc_PP_MODE);
  // The mode picks the PDU type, but both types keep their argument in the same pointer member,
  // which QZcEventInd reads for either.
  m->t = mode == 1 ? kPeiConfEventReport : kPeiEventReport;
  m->v.cmisEventReport = a;
  p.pd().base_object = mngd_obj;
  if (!mngd_obj) return p.exit(-375, QZc_PP_BASE_OBJECT);
  if ((rc = QZc_cp_objclass(mngd_obj->oc, &a->managedObjectClass)) != 0 ||
      (rc = QZc_cp_objinst(mngd_obj->oi, &a->managedObjectInstance)) != 0)
    return p.exit(rc, QZc_PP_BASE_OBJECT, mngd_obj);
  p.pd().event_type = event_type;
  if ((rc = QZc_cp_eventtype(event_type, &a->eventType)) != 0) return p.exit(rc, QZc_PP_EVENT_TYPE, event_type);

  Template t{QZC_KW_DEST_ADDRESS, QZC_KW_EVENT_TIME, QZC_KW_EVENT_INFO};
  P_OP_REQ req = requestOp(kOpEvent, mode);
  req.destination_name = dest_name;
  // req holds only the address of dest, so dest must live until sendRequest has returned.
  ADDR_T dest{};
  return sendRequest(
      p, t, vvector, m, bind_id, &req, a->managedObjectClass, &a->managedObjectInstance, fd,
      [&](int k, void* v) {
        int r = -1;
        switch (k) {
          case QZC_KW_DEST_ADDRESS:
            if ((r = QZc_cp_destaddr(static_cast<QZcAddress*>(v), &dest)) == 0) req.destination_address = &dest;
            break;
          case QZC_KW_EVENT_TIME:
            if (trap) return -495;
            if ((r = QZc_cp_time(static_cast<QZcGenTime*>(v), &a->eventTime)) == 0) a->m |= 0x04;
            break;
          case QZC_KW_EVENT_INFO:
            // How the information is copied depends on the form of the event type. The 0x10 bit
            // set here is also what the last callback tests, so it must mark nothing but a copied
            // value.
            if ((r = QZc_cp_eventarg(static_cast<QZcAnyType*>(v), &a->eventInfo, event_type->t)) == 0) a->m |= 0x10;
            break;
        }
        return r;
      },
      // A trap is its information: one without it says nothing.
      [&](int* tag, void** bad) {
        // A trap given only a destination address leaves 0x10 clear and ends with -498, the event
        // type being named as the bad value.
        if (!trap || (a->m & 0x10)) return 0;
        *tag = QZc_PP_EVENT_TYPE, *bad = event_type;
        return -498;
      });
}

int32_t QZcEventInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                    QZcObject** mngd_obj, bool* mode, QZcEventType** event_type, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_EVENT, QZC_PRIM_INDICATION, "eventind");
  PEIMSG* m = nullptr;
  int32_t result = 0;
  int rc = startIndication(p, cntl, msgbuff, decode_buff, decode_buff_len, vvector,
                           IndicationStart{kPeiEventReport, kPeiConfEventReport, mode}, &m, &result);
  // After a nonzero rc the value to return is result, not rc.
  if (rc) return result;
  PEIEventReportArgument* a = m->v.cmisEventReport;
  if (!mngd_obj) return p.exit(-375, QZc_PP_MNGD_OBJ);
  // Here and below, -5 is reported against the decode memory and other codes against the parameter
  // being built.
  if ((rc = getManagedObject(0x03, a->managedObjectClass, &a->managedObjectInstance, mngd_obj)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_MNGD_OBJ);
  if ((rc = QZc_cp2usr_eventtype(&a->eventType, event_type)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_EVENT_TYPE);

  Template t{QZC_KW_EVENT_INFO, QZC_KW_EVENT_TIME};
  return deliverIndication(p, t, vvector, [&](int k, void** out) {
    if (k == QZC_KW_EVENT_INFO)
      return (a->m & 0x10) ? QZc_cp2usr_eventarg(&a->eventInfo, reinterpret_cast<QZcAnyType**>(out), a->eventType.t)
                           : 0;
    return (a->m & 0x04) ? QZc_cp2usr_time(&a->eventTime, reinterpret_cast<QZcGenTime**>(out)) : 0;
  });
}

int32_t QZcEventRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_EVENT, QZC_PRIM_RESPONSE, "eventrsp");
  Template t{QZC_KW_CURRENT_TIME, QZC_KW_MANAGED_OBJECT, QZC_KW_EVENT_TYPE_REPLY, QZC_KW_EVENT_REPLY_INFO,
             QZC_KW_ERROR};
  // info keeps the caller's pointer so that the last callback can name it as the bad value; typed
  // records that a reply type was copied.
  void* info = nullptr;
  bool typed = false;
  return respond<PEIEventReportResult>(
      p, bind_id, req_id, vvector, t, ResponseCodes{QZC_OPN_EVENT, kOpEvent, kPeiConfEventResult, true, false},
      [&](int kw, void* v, bool error, PEIEventReportResult* res) {
        // rc stays 1 for current time, managed object and error, the same answer eventResult gives
        // for a keyword it does not take.
        int rc = 1;
        if (kw == QZC_KW_EVENT_TYPE_REPLY) {
          // A reply belongs to a successful result, so a type or info given along with an error is
          // refused.
          if (error) return -78;
          if ((rc = QZc_cp_eventtype(static_cast<QZcEventType*>(v), &res->eventReply.eventType)) != 0) return rc;
          res->m |= 0x08;
          typed = true;
          if (static_cast<QZcEventType*>(v)->t == QZC_SNMP_TRAP_FORM) return -497;
        } else if (kw == QZC_KW_EVENT_REPLY_INFO) {
          if (error) return -78;
          if ((rc = QZc_cp_any(static_cast<QZcAnyType*>(v), &res->eventReply.eventReplyInfo)) == 0) {
            res->eventReply.m |= 0x02;
            info = v;
          }
        }
        return rc;
      },
      [&](PEIEventReportResult*, int* kw, void** bad) {
        // The comma expression fills both outputs and yields -154. The test stands apart from the
        // keyword callback so that the order of the two keywords does not matter: info alone is
        // refused, a type alone is accepted.
        if (info && !typed) return *kw = QZC_KW_EVENT_REPLY_INFO, *bad = info, -154;
        return 0;
      });
}

int32_t QZcEventCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                    QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_EVENT, QZC_PRIM_CONFIRMATION, "eventcnf");
  Template t{QZC_KW_CURRENT_TIME, QZC_KW_MANAGED_OBJECT, QZC_KW_EVENT_TYPE_REPLY, QZC_KW_EVENT_REPLY_INFO,
             QZC_KW_ERROR};
  return confirm(p, msgbuff, cntl, decode_buff, decode_buff_len, vvector, t, QZC_OPN_EVENT, kPeiConfEventResult,
                 eventResult);
}

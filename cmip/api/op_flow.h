// The two common flows every primitive follows, shared by the files of the
// service families: the sending side (Req, Rsp) from its set-up to the
// hand-over, and the receiving side (Ind, Cnf) from the decode to the
// caller's vector. Both leave through QZc_clean_mem on every path.
#pragma once

#include <cstring>
#include <initializer_list>

#include "qzcapitrace.h"
#include "qzcops.h"
#include "qzcsession.h"

namespace qzc::op {

// One template entry: its keyword; the value the caller gave or the one
// delivered.
constexpr int kMaxTemplate = 8;

class Template {
 public:
  Template(std::initializer_list<int> kws) {
    QZc_init_vv(vv_, kMaxTemplate + 1);
    int i = 0;
    for (int k : kws) vv_[i++].keyword = k;
    n_ = i;
  }
  QZcOpParmsPair* vv() { return vv_; }
  int size() const { return n_; }
  int keyword(int i) const { return vv_[i].keyword; }
  void* value(int i) const { return vv_[i].variable; }
  void deliver(int i, void* v) { vv_[i].variable = static_cast<QZcOpVarType>(v); }
  bool* asked() { return asked_; }

 private:
  QZcOpParmsPair vv_[kMaxTemplate + 1];
  bool asked_[kMaxTemplate + 1] = {};
  int n_ = 0;
};

// The state of one running primitive: its trace description and exit.
class Primitive {
 public:
  Primitive(int fu, int kind, const char* module) : fu_(fu), prim_(kind), module_(module) {}
  // The common exit; the module-and-line form for failures of the flow.
  int exitAt(int code, int line) { return QZc_clean_mem(code, QZc_PP_NULL, const_cast<char*>(module_), line, &pd_); }
  int exit(int code, int pptag, void* ptr = nullptr, int kw = 0) { return QZc_clean_mem(code, pptag, ptr, kw, &pd_); }
  int done(int result) { return QZc_clean_mem(result, QZc_PP_NEG_ONE, nullptr, 0, &pd_); }
  // The end of a sending primitive after the hand-over: a request gives its
  // request id, a response 0; a postmaster client's failure is traced as such.
  int sent(int rc, int32_t bind, bool request) {
    if (rc < 0) return exit(rc, rc <= -1101 && rc >= -1136 ? QZc_PP_SAF_ERR : QZc_PP_NULL);
    return done(request ? QZc_generate_reqid(bind, rc) : 0);
  }

  void startSending() {
    QZc_init_tracing();
    QZc_save_trace_info_enc(&fu_, &prim_, &pd_);
  }
  void startReceiving(QZcPDUCntl* cntl, unsigned char** msgbuff, unsigned char** db, int* dblen,
                      QZcOpParmsPair** vv) {
    QZc_init_decode();
    QZc_save_trace_info_dec(&fu_, &prim_, cntl, msgbuff, db, dblen, vv, &pd_);
  }
  QZcPrintData& pd() { return pd_; }

 private:
  int fu_;
  int prim_;
  const char* module_;
  QZcPrintData pd_{};
};

// The PEI message's alternatives, as the decoder reports their tags.
enum : int {
  kPeiEventReport = 0x4000,
  kPeiConfEventReport = 0x4001,
  kPeiConfEventResult = 0x4002,
  kPeiGetRequest = 0x4003,
  kPeiGetResult = 0x4004,
  kPeiSetRequest = 0x4005,
  kPeiConfSetRequest = 0x4006,
  kPeiConfSetResult = 0x4007,
  kPeiActionRequest = 0x4008,
  kPeiConfActionRequest = 0x4009,
  kPeiConfActionResult = 0x400a,
  kPeiCreateRequest = 0x400b,
  kPeiCreateResult = 0x400c,
  kPeiDeleteRequest = 0x400d,
  kPeiDeleteResult = 0x400e,
  kPeiErrorPdu = 0x4010,
  kPeiGetNextPdu = 0x4011,
  kPeiCancelGet = 0x4020,
  kPeiCancelGetDone = 0x4021
};

// Decodes the received message into the decoder pool: 0 with *m, -23 when
// its first tag is none of the PEI message's, or the codec's code.
int decodeReceived(unsigned char* msgbuff, int len, PEIMSG** m);

// Encodes m and hands it to the postmaster: the transaction id or a code.
int encodeAndSend(PEIMSG* m, int32_t bind, P_OP_REQ req, PSERVERObjectClass* oc, PSERVERObjectInstance* oi,
                  QZcRcvHandle* fd);

// The P_OP_REQ of a request and of a response, as the framework fills them.
P_OP_REQ requestOp(int op, int cnfmode);
P_OP_REQ responseOp(int op, int tid, int linked);

// The object class the postmaster routes by: the PEI record has its layout.
inline PSERVERObjectClass* routingClass(PEIObjectClass* c) { return reinterpret_cast<PSERVERObjectClass*>(c); }
// The instance it routes by, in the postmaster module's records: a
// non-specific instance as it is, a name of RDNs copied into the API pool.
// Null when there is none (or the pool is exhausted): then the class or the
// destination alone routes the request.
PSERVERObjectInstance* routingInstance(PEIObjectInstance* i);

// The result record's object, time and attribute list of a reply, as a
// response writes them: keyword 26, 7, 6. Bits as in the PEI result head.
int putManagedObject(QZcObject* o, PEIObjectClass** oc, PEIObjectInstance* oi, int* m);
int putAttrList(QZcAttrList* l, PEIAttributeList* out, int tooMany);

// The same delivered to a confirmation's caller.
int getManagedObject(int m, PEIObjectClass* oc, PEIObjectInstance* oi, QZcObject** out);
int getAttrList(PEIAttributeList* in, QZcAttrList** out, int tooMany);
// An int32 taken from the decode buffer holding v.
int getInt(int32_t v, int32_t** out);

// The first steps of a request: fd and status cleared, tracing, the
// encode buffer, the bind check. 0 or the code that ends the call.
int startRequest(Primitive& p, int32_t bind, QZcRcvHandle* fd, int32_t* status);
// The first steps of a response: tracing, the encode buffer, the bind check
// where the service makes it, and the transaction id of req_id into *tid.
int startResponse(Primitive& p, int32_t bind, int32_t req_id, bool bindCheck, int* tid);
// The checks of a received message and its decode: -30, -36, the codec's
// code or -23, else 0 with *m.
int receiveMessage(QZcPDUCntl* cntl, unsigned char* msgbuff, PEIMSG** m);
// The mode of a received request that has a confirmed and an unconfirmed
// alternative: -41 without a place for it, -23 when the message is neither.
int receivedMode(const PEIMSG* m, int unconfirmed, int confirmed, bool* mode);
// The base object of a request into its PEI head: -375 when null, else
// the class's and instance's copy codes.
int putBaseObject(QZcObject* o, PEIObjectClass** oc, PEIObjectInstance* oi);

// Walks the values the caller gave, in template order, through put(kw, v):
// 0, or the first failure's code with its keyword and value. The keyword
// of an error reply with a null value is refused: such a reply would carry
// no error.
template <class Put>
int walkGiven(Template& t, bool error, Put put, int* badKw, void** badV) {
  for (int i = 0; i < t.size(); i++) {
    void* v = t.value(i);
    int kw = t.keyword(i);
    int rc = 0;
    if (v) rc = put(kw, v);
    else if (kw == QZC_KW_ERROR && error) rc = QZc_op_kw_err(kw);
    if (rc == 1) rc = -1;  // a template keyword without a handler
    if (rc) {
      *badKw = kw, *badV = v;
      return rc;
    }
  }
  return 0;
}

// Delivers, in template order, the keywords the caller asked for through
// get(kw, &out): 0, or the first failure's code with its keyword.
template <class Get>
int deliverAsked(Template& t, Get get, int* badKw) {
  for (int i = 0; i < t.size(); i++) {
    if (!t.asked()[i]) continue;
    int kw = t.keyword(i);
    void* out = nullptr;
    int rc = get(kw, &out);
    if (rc == 1) rc = -1;
    if (rc) {
      *badKw = kw;
      return rc;
    }
    t.deliver(i, out);
  }
  return 0;
}

// Nulls the values of a receiving primitive's vector, so that a call that
// fails early delivers nothing.
inline void clearVector(QZcOpParmsPair* vv) {
  if (vv)
    for (QZcOpParmsPair* p = vv; p->keyword != 0; p++) p->variable = nullptr;
}

// A record from the API pool, cleared; null when the pool has no memory.
template <class T>
T* pooled() {
  T* p = static_cast<T*>(QZc_apiaamalloc(static_cast<int>(sizeof(T))));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
  return p;
}

// The keywords of a request's head (the get, set, action and delete
// arguments): 1 access control, 24 synchronisation, 17 scope, 13 filter,
// and 22 the destination into dest. 1 when kw is none of them, else 0 or
// the conversion's code; the presence bit and the postmaster's marks set.
template <class Arg>
int putRequestHead(int kw, void* v, Arg* a, int* mask, P_OP_REQ* req, ADDR_T* dest) {
  int rc = 1;
  switch (kw) {
    case QZC_KW_DEST_ADDRESS:
      if ((rc = QZc_cp_destaddr(static_cast<QZcAddress*>(v), dest)) == 0) req->destination_address = dest;
      break;
    case QZC_KW_ACCESS_CONTROL:
      if ((rc = QZc_cp_accesscntl(static_cast<QZcExternal*>(v), &a->accessControl)) == 0) *mask |= 0x04;
      break;
    case QZC_KW_SYNC:
      if ((rc = QZc_cp_sync(static_cast<int32_t*>(v), &a->synchronization)) == 0) *mask |= 0x08;
      break;
    case QZC_KW_SCOPE:
      if ((rc = QZc_cp_scope(static_cast<QZcScope*>(v), &a->scope)) == 0) *mask |= 0x10, req->scope_supplied = 1;
      break;
    case QZC_KW_FILTER:
      if ((rc = QZc_cp_filter(static_cast<QZcFilter*>(v), &a->filter)) == 0) *mask |= 0x20, req->filter_supplied = 1;
      break;
  }
  return rc;
}

// The same keywords (but 22) delivered by an indication, from the bits of
// the request's head. 1 when kw is none of them.
template <class Arg>
int getRequestHead(int kw, Arg* a, void** out) {
  switch (kw) {
    case QZC_KW_ACCESS_CONTROL:
      return (a->m & 0x04) ? QZc_cp2usr_accesscntl(&a->accessControl, reinterpret_cast<QZcExternal**>(out)) : 0;
    case QZC_KW_SYNC:
      return (a->m & 0x08) ? QZc_cp2usr_sync(&a->synchronization, reinterpret_cast<int32_t**>(out)) : 0;
    case QZC_KW_SCOPE:
      return (a->m & 0x10) ? QZc_cp2usr_scope(&a->scope, reinterpret_cast<QZcScope**>(out)) : 0;
    case QZC_KW_FILTER:
      return (a->m & 0x20) ? QZc_cp2usr_filter(a->filter, reinterpret_cast<QZcFilter**>(out)) : 0;
  }
  return 1;
}

// The start of an indication: tracing, the caller's vector cleared, the
// message's checks and decode, its alternative, the decode buffer. A
// service with a confirmed and an unconfirmed request (mode given) learns
// the mode before the decode buffer is set up; the others check the
// alternative (unconfirmed) after it. 0 with *m, else the call's end.
struct IndicationStart {
  int unconfirmed;  // the request's alternative
  int confirmed;    // its confirmed one, or -1
  bool* mode;
};
inline int startIndication(Primitive& p, QZcPDUCntl* cntl, unsigned char*& msgbuff, unsigned char*& decode_buff,
                           int32_t& decode_buff_len, QZcOpParmsPair*& vvector, IndicationStart s, PEIMSG** m,
                           int32_t* result) {
  p.startReceiving(cntl, &msgbuff, &decode_buff, &decode_buff_len, &vvector);
  clearVector(vvector);
  int rc = receiveMessage(cntl, msgbuff, m);
  if (rc) return *result = p.exitAt(rc, __LINE__), rc;
  if (s.confirmed >= 0 && (rc = receivedMode(*m, s.unconfirmed, s.confirmed, s.mode)) != 0)
    return *result = p.exit(rc, rc == -41 ? QZc_PP_MODE : QZc_PP_NULL), rc;
  if ((rc = QZc_init_decode_buff(decode_buff, decode_buff_len)) != 0)
    return *result = p.exit(rc, QZc_PP_DECODE_BUFF_LEN), rc;
  if (s.confirmed < 0 && (*m)->t != s.unconfirmed) return *result = p.exitAt(-23, __LINE__), -23;
  return 0;
}

// The end of an indication: the caller's vector checked against the
// template, the keywords asked for delivered through get(kw, &out) in
// template order, the caller's vector filled; the decode-buffer octets used.
template <class Get>
int32_t deliverIndication(Primitive& p, Template& t, QZcOpParmsPair* vvector, Get get) {
  int rc = QZc_cp2usr_chkvvector(vvector, t.vv(), t.asked());
  if (rc) return p.exit(rc, QZc_PP_VVECTOR);
  int kw = 0;
  if ((rc = deliverAsked(t, get, &kw)) != 0)
    return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_VVECTOR, nullptr, kw);
  int ill = 0;
  if ((rc = QZc_cp2usr_vvector(t.vv(), vvector, &ill)) != 0) return p.exit(rc, QZc_PP_VVECTOR, nullptr, ill);
  return p.done(QZcDecodeBuffLenUsed());
}

// The end of a request: the caller's vector copied into the template, each
// given value through put(kw, v) in template order, a last check(&pptag,
// &ptr) of what was given, the hand-over routed by the object oc, oi; the
// request id.
template <class Put, class Check>
int32_t sendRequest(Primitive& p, Template& t, QZcOpParmsPair* vvector, PEIMSG* m, int32_t bind, P_OP_REQ* req,
                    PEIObjectClass* oc, PEIObjectInstance* oi, QZcRcvHandle* fd, Put put, Check check) {
  int32_t ill = 0;
  int rc = QZc_cp_vvector(vvector, t.vv(), &ill);
  if (rc) return p.exit(rc, QZc_PP_VVECTOR, nullptr, ill);
  int kw = 0;
  void* bad = nullptr;
  if ((rc = walkGiven(t, false, put, &kw, &bad)) != 0) return p.exit(rc, QZc_PP_VVECTOR, bad, kw);
  int tag = QZc_PP_NULL;
  if ((rc = check(&tag, &bad)) != 0) return p.exit(rc, tag, bad);
  rc = encodeAndSend(m, bind, *req, routingClass(oc), routingInstance(oi), fd);
  return p.sent(rc, bind, true);
}

// A request's last check that finds nothing to refuse.
inline int nothingToRefuse(int*, void**) { return 0; }

// The keywords of a reply's result head as a response writes them: 25 the
// linked id, 7 the current time, 26 the managed object, 8 the error of
// operation opn (which makes the message an error PDU). 1 when kw is none.
template <class Res>
int putResultHead(int kw, void* v, bool error, Res* res, PEIMSG* m, int opn, int* linked) {
  int rc = 0;
  switch (kw) {
    case QZC_KW_LINKED_ID:
      if (*static_cast<int32_t*>(v) < 0) return -31;
      *linked = *static_cast<int32_t*>(v);
      return 0;
    case QZC_KW_CURRENT_TIME:
      if (error) return -78;
      if ((rc = QZc_cp_time(static_cast<QZcGenTime*>(v), &res->currentTime)) == 0) res->m |= 0x04;
      return rc;
    case QZC_KW_MANAGED_OBJECT:
      if (error) return -78;
      return putManagedObject(static_cast<QZcObject*>(v), &res->managedObjectClass, &res->managedObjectInstance,
                              &res->m);
    case QZC_KW_ERROR:
      if ((rc = QZc_cp_error(opn, static_cast<QZcErrors*>(v), &m->v.errorPDU, *linked)) == 0) m->t = kPeiErrorPdu;
      return rc;
  }
  return 1;
}

// The same keywords delivered by a confirmation of a result: 25 the link
// the control block reports, 26, 7; 8 stays null. 1 when kw is none.
template <class Res>
int getResultHead(int kw, Res* r, const QZcPDUCntl* cntl, void** out) {
  switch (kw) {
    case QZC_KW_LINKED_ID:
      return getInt(cntl->u.msg.linked, reinterpret_cast<int32_t**>(out));
    case QZC_KW_MANAGED_OBJECT:
      if (!(r->m & 0x03)) return 0;
      return getManagedObject(r->m, r->managedObjectClass, &r->managedObjectInstance,
                              reinterpret_cast<QZcObject**>(out));
    case QZC_KW_CURRENT_TIME:
      return (r->m & 0x04) ? QZc_cp2usr_time(&r->currentTime, reinterpret_cast<QZcGenTime**>(out)) : 0;
    case QZC_KW_ERROR:
      return 0;
  }
  return 1;
}

// The common confirmation: the decode buffer, the received message, the
// caller's vector against the template, then a result (alternative
// resultTag) keyword by keyword through get(result message, kw, &out), or an
// error reply of operation opn delivered with its link. An error reply the
// caller did not ask about gives 0 and delivers nothing.
using ResultGetter = int (*)(PEIMSG* m, const QZcPDUCntl* cntl, int kw, void** out);
int32_t confirm(Primitive& p, unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff,
                int32_t decode_buff_len, QZcOpParmsPair* vvector, Template& t, int opn, int resultTag,
                ResultGetter get);


// The common response: its start, an error or a result message, the
// caller's vector walked through the result head and then put(kw, v, error,
// res) for the service's own keywords, a last check(res, &kw, &v) of a
// result, the hand-over. linkedObject: a linked reply must name its object
// whole (delete).
struct ResponseCodes {
  int opn;        // the operation number of the trace and the error table
  int pmOp;       // the postmaster's operation code
  int resultTag;  // the result alternative of the message
  bool bindCheck;
  bool linkedObject;
};

template <class Res, class Put, class Check>
int32_t respond(Primitive& p, int32_t bind, int32_t req_id, QZcOpParmsPair* vv, Template& t, ResponseCodes c,
                Put put, Check check) {
  int tid = 0;
  int rc = startResponse(p, bind, req_id, c.bindCheck, &tid);
  if (rc) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  if (!m) return p.exitAt(-3, __LINE__);
  bool error = QZc_error_present(vv);
  Res* res = nullptr;
  if (!error) {
    if (!(res = pooled<Res>())) return p.exitAt(-3, __LINE__);
    m->t = c.resultTag;
    // Every result alternative of the message is a pointer to its record.
    *reinterpret_cast<Res**>(&m->v) = res;
  }
  int32_t ill = 0;
  if ((rc = QZc_cp_vvector(vv, t.vv(), &ill)) != 0) return p.exit(rc, QZc_PP_VVECTOR, nullptr, ill);
  int linked = 0, kw = 0;
  bool linkGiven = false;
  void* bad = nullptr;
  rc = walkGiven(
      t, error,
      [&](int k, void* v) {
        if (k == QZC_KW_LINKED_ID) linkGiven = true;
        if (k == QZC_KW_MANAGED_OBJECT && c.linkedObject && linkGiven && !error) {
          QZcObject* o = static_cast<QZcObject*>(v);
          int r = QZc_cp_objclass(o->oc, &res->managedObjectClass);
          if (r == 0) r = QZc_cp_objinst(o->oi, &res->managedObjectInstance);
          if (r == 0) res->m |= 0x03;
          return r;
        }
        int r = putResultHead(k, v, error, res, m, c.opn, &linked);
        return r == 1 ? put(k, v, error, res) : r;
      },
      &kw, &bad);
  if (rc == 0 && !error) rc = check(res, &kw, &bad);
  if (rc) return p.exit(rc, QZc_PP_VVECTOR, bad, kw);
  QZcRcvHandle sock = -1;
  rc = encodeAndSend(m, bind, responseOp(c.pmOp, tid, linked), nullptr, nullptr, &sock);
  return p.sent(rc, bind, false);
}

// A response's last check that finds nothing to refuse.
template <class Res>
int nothingMore(Res*, int*, void**) {
  return 0;
}

// The attribute list (6) of a get, set or create result, whose records share
// one layout: written from the caller's list (bit 0x08, also when empty) and
// delivered (null when empty). 1 for any other keyword.
int putResultAttrList(int kw, void* v, bool error, PEIGetResult* res);
int getAttrListResult(PEIMSG* m, const QZcPDUCntl* cntl, int kw, void** out);

}  // namespace qzc::op

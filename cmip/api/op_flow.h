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

// The result record's object, time and attribute list of a reply, as a
// response writes them: keyword 26, 7, 6. Bits as in the PEI result head.
int putManagedObject(QZcObject* o, PEIObjectClass** oc, PEIObjectInstance* oi, int* m);
int putAttrList(QZcAttrList* l, PEIAttributeList* out, int tooMany);

// The same delivered to a confirmation's caller.
int getManagedObject(int m, PEIObjectClass* oc, PEIObjectInstance* oi, QZcObject** out);
int getAttrList(PEIAttributeList* in, QZcAttrList** out, int tooMany);
// An int32 taken from the decode buffer holding v.
int getInt(int32_t v, int32_t** out);

}  // namespace qzc::op

// The pieces of the two common flows that every service family shares.
#include "op_flow.h"

namespace qzc::op {

namespace {

// The first tags of the PEI message's alternatives: [0] to [14], [16], [17],
// [32] and [33].
bool isPeiMessageTag(int code) {
  // A worked case: 0x4010 gives n = 16 and is accepted, 0x400f gives 15 and is refused. The -1
  // that stands for "no tag peeked" gives a negative n and is refused too.
  int n = code - 0x4000;
  return (n >= 0 && n <= 14) || n == 16 || n == 17 || n == 32 || n == 33;
}

}  // namespace

// The tag is peeked before the full decode, so a foreign message ends with -23 instead of a codec
// code. *m is written only on success, and the message lives in the decoder pool that
// QZc_clean_mem frees, so it must not be used after the primitive's exit.
int decodeReceived(unsigned char* msgbuff, int len, PEIMSG** m) {
  setp(msgbuff, len);
  int first = -1;
  int rc = aarecover([&] { first = aapeek(); });
  if (rc) return rc;
  if (!isPeiMessageTag(first)) return -23;
  PEIMSG* got = nullptr;
  rc = aarecover([&] { got = aPEIMSG(); });
  // Stored also when it is 0, so that a good decode replaces the code an earlier failure left.
  QZc_ostrel_error = rc;
  if (rc) return rc;
  // Callers read m->t without a null test, so a decode that ends without error but yields no
  // message must fail here.
  if (!got) return -23;
  *m = got;
  return 0;
}

// The encoded message lies in the format buffer of QZc_encode_pei, which the next encode
// overwrites or frees, so the hand-over has to follow directly. A negative handle is itself the
// code returned.
int encodeAndSend(PEIMSG* m, int32_t bind, P_OP_REQ req, PSERVERObjectClass* oc, PSERVERObjectInstance* oi,
                  QZcRcvHandle* fd) {
  unsigned char* start = nullptr;
  int len = 0;
  int rc = QZc_encode_pei(m, &start, &len);
  if (rc) return rc;
  int handle = QZc_convert_uid_to_handle(bind);
  if (handle < 0) return handle;
  return QZc_call_p_operation(handle, start, len, req, oc, oi, fd);
}

// The empty initialiser leaves transactid_supplied, scope_supplied, filter_supplied and the
// destination at zero; putRequestHead sets the last three when the caller gives those values.
P_OP_REQ requestOp(int op, int cnfmode) {
  P_OP_REQ r{};
  r.fu = FU_T{0, cnfmode, op};
  r.pei_type = PEI_QZCAPI;
  r.fwd_evt_to_laddr = -1;
  return r;
}

// Unlike a request, a response brings its own transaction id, the one startResponse derived from
// the request id.
P_OP_REQ responseOp(int op, int tid, int linked) {
  P_OP_REQ r{};
  r.fu = FU_T{2, 1, op};
  r.transactid_supplied = 1;
  r.transactid = tid;
  // The postmaster carries whether more linked replies follow (2) or not
  // (none): a linked id of 1 or more says more follow.
  r.linked = linked > 0 ? 2 : 0;
  r.pei_type = PEI_QZCAPI;
  r.fwd_evt_to_laddr = -1;
  return r;
}

int putManagedObject(QZcObject* o, PEIObjectClass** oc, PEIObjectInstance* oi, int* m) {
  // A class or instance the copy refuses is left out of the reply.
  if (o->oc && QZc_cp_objclass(o->oc, oc) == 0) *m |= 0x01;
  else *oc = nullptr;
  // The instance is a record inside the result, not a pointer, so its absence shows only in the
  // missing bit: a class that copies and an instance that does not leave 0x01 alone.
  if (o->oi && QZc_cp_objinst(o->oi, oi) == 0) *m |= 0x02;
  return 0;
}

// tooMany is the code the calling service uses for a count out of range; putResultAttrList passes
// -203. A count of 0 is valid and writes an empty list. When a copy fails, out is left partly
// filled and the caller must not set its presence bit.
int putAttrList(QZcAttrList* l, PEIAttributeList* out, int tooMany) {
  if (l->n < 0 || l->n > QZC_ATTR_LIST_MAX) return tooMany;
  out->n = l->n;
  for (int i = 0; i < l->n; i++) {
    int rc = QZc_cp_attrmalloc(l->v[i], &out->v[i]);
    if (rc) return rc;
  }
  return 0;
}

// The record comes from the caller's decode buffer, so a full buffer gives -5. Only the parts
// whose bits are set are converted: m = 0x02 gives a null oc and a filled oi.
int getManagedObject(int m, PEIObjectClass* oc, PEIObjectInstance* oi, QZcObject** out) {
  void* p = nullptr;
  int rc = QZc_next_element(sizeof(QZcObject), &p);
  if (rc) return rc;
  QZcObject* o = static_cast<QZcObject*>(p);
  o->oc = nullptr;
  o->oi = nullptr;
  if ((m & 0x01) && (rc = QZc_cp2usr_objclass(oc, &o->oc)) != 0) return rc;
  if ((m & 0x02) && (rc = QZc_cp2usr_oi(oi, &o->oi)) != 0) return rc;
  *out = o;
  return 0;
}

int getAttrList(PEIAttributeList* in, QZcAttrList** out, int tooMany) {
  if (in->n < 0 || in->n > QZC_ATTR_LIST_MAX) return tooMany;
  // An empty list takes no room in the decode buffer and leaves *out untouched; deliverAsked
  // starts it as null, so the caller sees null.
  if (in->n == 0) return 0;
  QZcAttrList* l = nullptr;
  int rc = QZc_createusr_attrlist(&l);
  if (rc) return rc;
  l->n = in->n;
  for (int i = 0; i < in->n; i++)
    if ((rc = QZc_cp2usr_attrmalloc(in->v[i], &l->v[i])) != 0) return rc;
  *out = l;
  return 0;
}

// The caller's vector holds pointers, so even a plain integer needs a place in the decode buffer
// that outlives the call.
int getInt(int32_t v, int32_t** out) {
  void* p = nullptr;
  int rc = QZc_next_element(sizeof(int32_t), &p);
  if (rc) return rc;
  *static_cast<int32_t*>(p) = v;
  *out = static_cast<int32_t*>(p);
  return 0;
}

int startRequest(Primitive& p, int32_t bind, QZcRcvHandle* fd, int32_t* status) {
  // Cleared before the first step that can fail, so an early exit still leaves defined values
  // behind.
  if (fd) *fd = -1;
  if (status) *status = 0;
  p.startSending();
  // This rewinds the shared encode buffer, so it must run before any attribute value of the
  // request is encoded.
  int rc = QZc_init_encode_buff();
  if (rc) return rc;
  return QZc_search_bind_table_for_entry(bind);
}

int startResponse(Primitive& p, int32_t bind, int32_t req_id, bool bindCheck, int* tid) {
  p.startSending();
  int rc = QZc_init_encode_buff();
  if (rc) return rc;
  if (bindCheck && (rc = QZc_search_bind_table_for_entry(bind)) != 0) return rc;
  *tid = QZc_generate_pstid_from_reqid(QZc_convert_uid_to_handle(bind), req_id);
  // A negative id ends the call with that number as its code; callers may use *tid only after a 0.
  return *tid < 0 ? *tid : 0;
}

int receiveMessage(QZcPDUCntl* cntl, unsigned char* msgbuff, PEIMSG** m) {
  // The length comes from the control block. It is tested first, so a call lacking both the length
  // and the buffer gets -30, not -36.
  if (!cntl || cntl->u.msg.len_read <= 0) return -30;
  if (!msgbuff) return -36;
  return decodeReceived(msgbuff, cntl->u.msg.len_read, m);
}

int receivedMode(const PEIMSG* m, int unconfirmed, int confirmed, bool* mode) {
  if (!mode) return -41;
  if (m->t == confirmed) *mode = true;
  else if (m->t == unconfirmed) *mode = false;
  else return -23;
  return 0;
}

// Stricter than putManagedObject: a class or instance that cannot be copied ends the request
// instead of being left out.
int putBaseObject(QZcObject* o, PEIObjectClass** oc, PEIObjectInstance* oi) {
  if (!o) return -375;
  int rc = QZc_cp_objclass(o->oc, oc);
  if (rc) return rc;
  return QZc_cp_objinst(o->oi, oi);
}

int32_t confirm(Primitive& p, unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff,
                int32_t decode_buff_len, QZcOpParmsPair* vvector, Template& t, int opn, int resultTag,
                ResultGetter get) {
  p.startReceiving(cntl, &msgbuff, &decode_buff, &decode_buff_len, &vvector);
  clearVector(vvector);
  // Set up before the message is looked at, so a bad decode buffer is reported ahead of a bad
  // message; startIndication does it the other way round.
  int rc = QZc_init_decode_buff(decode_buff, decode_buff_len);
  if (rc) return p.exit(rc, QZc_PP_DECODE_BUFF_LEN);
  PEIMSG* m = nullptr;
  if ((rc = receiveMessage(cntl, msgbuff, &m)) != 0) return p.exitAt(rc, __LINE__);
  // Fills t.asked(), which both the result and the error branch below read, so it has to come
  // before them.
  if ((rc = QZc_cp2usr_chkvvector(vvector, t.vv(), t.asked())) != 0) return p.exit(rc, QZc_PP_VVECTOR);
  int kw = 0;
  if (m->t == resultTag) {
    rc = deliverAsked(t, [&](int k, void** out) { return get(m, cntl, k, out); }, &kw);
    if (rc) return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_VVECTOR, nullptr, kw);
  } else if (m->t == kPeiErrorPdu) {
    // Positions in the template, with -1 for a keyword it does not have: with the linked id first
    // and the error fourth, link is 0 and err is 3.
    int err = -1, link = -1;
    for (int i = 0; i < t.size(); i++) {
      if (t.keyword(i) == QZC_KW_ERROR) err = i;
      if (t.keyword(i) == QZC_KW_LINKED_ID) link = i;
    }
    // An error reply the caller did not ask about: 0, nothing delivered.
    if (err < 0 || !t.asked()[err]) return p.done(0);
    QZcErrors* e = nullptr;
    if ((rc = QZc_cp2usr_error(opn, m->v.errorPDU, &e)) != 0)
      return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_VVECTOR, nullptr, QZC_KW_ERROR);
    t.deliver(err, e);
    if (link >= 0 && t.asked()[link]) {
      int32_t* l = nullptr;
      if ((rc = getInt(cntl->u.msg.linked, &l)) != 0) return p.exit(rc, QZc_PP_NO_DEC_MEM);
      t.deliver(link, l);
    }
  } else {
    return p.exitAt(-23, __LINE__);
  }
  int ill = 0;
  // Until this copy the converted values sit only in the template, so any failure above leaves the
  // caller's vector nulled.
  if ((rc = QZc_cp2usr_vvector(t.vv(), vvector, &ill)) != 0) return p.exit(rc, QZc_PP_VVECTOR, nullptr, ill);
  return p.done(QZcDecodeBuffLenUsed());
}

int putResultAttrList(int kw, void* v, bool error, PEIGetResult* res) {
  if (kw != QZC_KW_ATTR_LIST) return 1;
  // An error reply has no result record, respond passes res as null, so this test must come before
  // res is touched.
  if (error) return -78;
  int rc = putAttrList(static_cast<QZcAttrList*>(v), &res->attributeList, -203);
  if (rc == 0) res->m |= 0x08;
  return rc;
}

int getAttrListResult(PEIMSG* m, const QZcPDUCntl* cntl, int kw, void** out) {
  PEIGetResult* r = m->v.cmisGetResult;
  int rc = getResultHead(kw, r, cntl, out);
  // The head's getter answers 1 for a keyword that is not its own; any other value, 0 included, is
  // final. A keyword unknown here too goes back as 1, which deliverAsked turns into -1.
  if (rc != 1 || kw != QZC_KW_ATTR_LIST) return rc;
  return (r->m & 0x08) ? getAttrList(&r->attributeList, reinterpret_cast<QZcAttrList**>(out), -201) : 0;
}

}  // namespace qzc::op

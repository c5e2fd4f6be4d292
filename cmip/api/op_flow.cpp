// The pieces of the two common flows that every service family shares.
#include "op_flow.h"

namespace qzc::op {

namespace {

// The first tags of the PEI message's alternatives: [0] to [14], [16], [17],
// [32] and [33].
bool isPeiMessageTag(int code) {
  int n = code - 0x4000;
  return (n >= 0 && n <= 14) || n == 16 || n == 17 || n == 32 || n == 33;
}

}  // namespace

int decodeReceived(unsigned char* msgbuff, int len, PEIMSG** m) {
  setp(msgbuff, len);
  int first = -1;
  int rc = aarecover([&] { first = aapeek(); });
  if (rc) return rc;
  if (!isPeiMessageTag(first)) return -23;
  PEIMSG* got = nullptr;
  rc = aarecover([&] { got = aPEIMSG(); });
  QZc_ostrel_error = rc;
  if (rc) return rc;
  if (!got) return -23;
  *m = got;
  return 0;
}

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

P_OP_REQ requestOp(int op, int cnfmode) {
  P_OP_REQ r{};
  r.fu = FU_T{0, cnfmode, op};
  r.pei_type = PEI_QZCAPI;
  r.fwd_evt_to_laddr = -1;
  return r;
}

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
  if (o->oi && QZc_cp_objinst(o->oi, oi) == 0) *m |= 0x02;
  return 0;
}

int putAttrList(QZcAttrList* l, PEIAttributeList* out, int tooMany) {
  if (l->n < 0 || l->n > QZC_ATTR_LIST_MAX) return tooMany;
  out->n = l->n;
  for (int i = 0; i < l->n; i++) {
    int rc = QZc_cp_attrmalloc(l->v[i], &out->v[i]);
    if (rc) return rc;
  }
  return 0;
}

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

int getInt(int32_t v, int32_t** out) {
  void* p = nullptr;
  int rc = QZc_next_element(sizeof(int32_t), &p);
  if (rc) return rc;
  *static_cast<int32_t*>(p) = v;
  *out = static_cast<int32_t*>(p);
  return 0;
}

}  // namespace qzc::op

// M-CREATE: request naming the new object by its own instance or its
// superior's, indication, response, confirmation. Always confirmed.
#include "op_flow.h"

using namespace qzc::op;

namespace {

constexpr int kOpCreate = 4;  // the postmaster's operation code
constexpr int kSuperior = 0x4008;

// The choice of the new object's name holds an instance's own forms under
// the same tags and layout, so the instance copies fill it directly.
PEIObjectInstance* asInstance(PEICreateArgument_choice* c) { return reinterpret_cast<PEIObjectInstance*>(c); }

int putNewObject(QZcCreateObject* o, PEICreateArgument* a) {
  int rc = QZc_cp_objclass(o->oc, &a->managedObjectClass);
  if (rc || !o->oi) return rc;
  switch (o->t) {
    case 0:
      return 0;
    case 1:
      rc = QZc_cp_objinst(o->oi, asInstance(&a->choice));
      break;
    case 8:
      a->choice.t = kSuperior;
      rc = QZc_cp_objinst(o->oi, &a->choice.v.superiorObjectInstance);
      break;
    default:
      return -241;
  }
  if (rc == 0) a->m |= 0x02;
  return rc;
}

// The instance the postmaster routes a create by: the new object's own, or
// its superior's.
PEIObjectInstance* routedInstance(QZcCreateObject* o, PEICreateArgument* a) {
  if (!(a->m & 0x02)) return nullptr;
  return o->t == 8 ? &a->choice.v.superiorObjectInstance : asInstance(&a->choice);
}

}  // namespace

int32_t QZcCreateReq(int32_t bind_id, QZcCreateObject* mngd_object, QZcOpParmsPair* vvector, QZcRcvHandle* fd,
                     int32_t* status) {
  Primitive p(QZC_OPN_CREATE, QZC_PRIM_REQUEST, "createreq");
  int rc = startRequest(p, bind_id, fd, status);
  if (rc) return p.exitAt(rc, __LINE__);
  PEIMSG* m = pooled<PEIMSG>();
  PEICreateArgument* a = pooled<PEICreateArgument>();
  if (!m || !a) return p.exitAt(-3, __LINE__);
  m->t = kPeiCreateRequest;
  m->v.cmisCreateRequest = a;
  p.pd().create_obj = mngd_object;
  if (!mngd_object) return p.exit(-375, QZc_PP_CREATE_OBJ);
  if ((rc = putNewObject(mngd_object, a)) != 0) return p.exit(rc, QZc_PP_CREATE_OBJ, mngd_object);

  Template t{QZC_KW_DEST_ADDRESS, QZC_KW_ACCESS_CONTROL, QZC_KW_ATTR_LIST, QZC_KW_REF_OBJECT_INSTANCE};
  P_OP_REQ req = requestOp(kOpCreate, 1);
  ADDR_T dest{};
  return sendRequest(
      p, t, vvector, m, bind_id, &req, a->managedObjectClass, routedInstance(mngd_object, a), fd,
      [&](int k, void* v) {
        int r = -1;
        switch (k) {
          case QZC_KW_DEST_ADDRESS:
            if ((r = QZc_cp_destaddr(static_cast<QZcAddress*>(v), &dest)) == 0) req.destination_address = &dest;
            break;
          case QZC_KW_ACCESS_CONTROL:
            if ((r = QZc_cp_accesscntl(static_cast<QZcExternal*>(v), &a->accessControl)) == 0) a->m |= 0x04;
            break;
          case QZC_KW_ATTR_LIST:
            if ((r = putAttrList(static_cast<QZcAttrList*>(v), &a->attributeList, -203)) == 0) a->m |= 0x10;
            break;
          case QZC_KW_REF_OBJECT_INSTANCE:
            if ((r = QZc_cp_objinst(static_cast<QZcObjectInstance*>(v), &a->referenceObjectInstance)) == 0)
              a->m |= 0x08;
            break;
        }
        return r;
      },
      nothingToRefuse);
}

int32_t QZcCreateInd(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcCreateObject** ppmngdobj, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_CREATE, QZC_PRIM_INDICATION, "createind");
  PEIMSG* m = nullptr;
  int32_t result = 0;
  int rc = startIndication(p, cntl, msgbuff, decode_buff, decode_buff_len, vvector,
                           IndicationStart{kPeiCreateRequest, -1, nullptr}, &m, &result);
  if (rc) return result;
  PEICreateArgument* a = m->v.cmisCreateRequest;
  if (!ppmngdobj) return p.exit(-375, QZc_PP_CREATE_OBJ);
  void* place = nullptr;
  if ((rc = QZc_next_element(sizeof(QZcCreateObject), &place)) != 0) return p.exit(rc, QZc_PP_NO_DEC_MEM);
  QZcCreateObject* o = static_cast<QZcCreateObject*>(place);
  *ppmngdobj = o;
  o->oi = nullptr;
  o->t = 0;
  if ((rc = QZc_cp2usr_objclass(a->managedObjectClass, &o->oc)) != 0) return p.exit(rc, QZc_PP_CREATE_OBJ);
  if (a->m & 0x02) {
    bool superior = a->choice.t == kSuperior;
    rc = QZc_cp2usr_oi(superior ? &a->choice.v.superiorObjectInstance : asInstance(&a->choice), &o->oi);
    if (rc) return p.exit(rc, rc == -5 ? QZc_PP_NO_DEC_MEM : QZc_PP_CREATE_OBJ);
    o->t = superior ? 8 : 1;
  }

  Template t{QZC_KW_ACCESS_CONTROL, QZC_KW_ATTR_LIST, QZC_KW_REF_OBJECT_INSTANCE};
  return deliverIndication(p, t, vvector, [&](int k, void** out) {
    switch (k) {
      case QZC_KW_ACCESS_CONTROL:
        return (a->m & 0x04) ? QZc_cp2usr_accesscntl(&a->accessControl, reinterpret_cast<QZcExternal**>(out)) : 0;
      case QZC_KW_ATTR_LIST:
        return (a->m & 0x10) ? getAttrList(&a->attributeList, reinterpret_cast<QZcAttrList**>(out), -201) : 0;
      case QZC_KW_REF_OBJECT_INSTANCE:
        return (a->m & 0x08) ? QZc_cp2usr_oi(&a->referenceObjectInstance, reinterpret_cast<QZcObjectInstance**>(out))
                             : 0;
    }
    return 1;
  });
}

int32_t QZcCreateRsp(int32_t nmcs_uid, int32_t req_id, QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_CREATE, QZC_PRIM_RESPONSE, "creatersp");
  Template t{QZC_KW_ERROR, QZC_KW_ATTR_LIST, QZC_KW_MANAGED_OBJECT, QZC_KW_CURRENT_TIME};
  return respond<PEICreateResult>(
      p, nmcs_uid, req_id, vvector, t, ResponseCodes{QZC_OPN_CREATE, kOpCreate, kPeiCreateResult, true, false},
      putResultAttrList, nothingMore<PEICreateResult>);
}

int32_t QZcCreateCnf(unsigned char* msgbuff, QZcPDUCntl* cntl, unsigned char* decode_buff, int32_t decode_buff_len,
                     QZcOpParmsPair* vvector) {
  Primitive p(QZC_OPN_CREATE, QZC_PRIM_CONFIRMATION, "createcnf");
  Template t{QZC_KW_ERROR, QZC_KW_MANAGED_OBJECT, QZC_KW_CURRENT_TIME, QZC_KW_ATTR_LIST};
  return confirm(p, msgbuff, cntl, decode_buff, decode_buff_len, vvector, t, QZC_OPN_CREATE, kPeiCreateResult,
                 getAttrListResult);
}

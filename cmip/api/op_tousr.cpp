// PEI records into the caller's records, for the receiving primitives. All
// that is delivered is taken from the caller's decode buffer, never from the
// heap, and every octet string and arc array is copied, so nothing points
// into the decoder's records, which the common exit releases.
#include <cstring>

#include "op_copy.h"
#include "qzcops.h"

using qzc_copy::kApp;
using qzc_copy::kCtx;
using qzc_copy::take;

int QZc_cp2usr_oid(objid* peioid, QZcObjectId* usroid) {
  usroid->length = peioid->length;
  if (peioid->length > QZC_OID_MAX) return -381;
  void* p = nullptr;
  int rc = QZc_next_element(4u * peioid->length, &p);
  if (rc) return rc;
  usroid->id = static_cast<QZcOIdType*>(p);
  for (int i = 0; i < peioid->length; i++) usroid->id[i] = static_cast<QZcOIdType>(peioid->id[i]);
  return 0;
}

int QZc_cp2usr_objclass_nomalloc(PEIObjectClass* in, QZcObjectClass* out) {
  return qzc_copy::formToUsr(in, out, kCtx + 0, -371);
}

int QZc_cp2usr_objclass(PEIObjectClass* in, QZcObjectClass** out) {
  if (!in) return -371;
  int rc = take(out);
  if (rc) return rc;
  return QZc_cp2usr_objclass_nomalloc(in, *out);
}

int QZc_cp2usr_oi_nomalloc(PEIObjectInstance* in, QZcObjectInstance* out) {
  auto rdns = [&](PEIRDNSequence* s, int tooMany) {
    if (s->n < 0 || s->n > QZC_DN_MAX) return tooMany;
    out->u.dn.n = s->n;
    for (int i = 0; i < s->n; i++) {
      int rc = QZc_cp2usr_rdn(s->v[i], &out->u.dn.v[i]);
      if (rc) return rc;
    }
    return 0;
  };
  switch (in->t) {
    case kCtx + 2:
      out->t = QZC_OI_DN;
      return rdns(&in->v.distinguishedName, -393);
    case kCtx + 3:
      out->t = QZC_OI_NONSPECIFIC;
      if (in->v.nonSpecificForm.length < 0) return -395;
      out->u.nonSpecificForm.length = in->v.nonSpecificForm.length;
      return QZc_cp2usr_octstgv(in->v.nonSpecificForm.value, &out->u.nonSpecificForm.value,
                                in->v.nonSpecificForm.length);
    case kCtx + 4:
      out->t = QZC_OI_LOCALDN;
      return rdns(&in->v.localDistinguishedName, -394);
    default:
      return -391;
  }
}

int QZc_cp2usr_oi(PEIObjectInstance* in, QZcObjectInstance** out) {
  if (!in) return -392;
  int rc = take(out);
  if (rc) return rc;
  return QZc_cp2usr_oi_nomalloc(in, *out);
}

int QZc_cp2usr_rdn(PEIRelativeDistinguishedName* in, QZcRelativeDistinguishedName** out) {
  if (!in) return -431;
  QZcRelativeDistinguishedName* r = nullptr;
  int rc = take(&r);
  if (rc) return rc;
  if (in->n < 0 || in->n > QZC_RDN_MAX) return -431;
  r->n = in->n;
  for (int i = 0; i < in->n; i++)
    if ((rc = QZc_cp2usr_ava(&in->v[i], &r->ava[i])) != 0) return rc;
  *out = r;
  return 0;
}

int QZc_cp2usr_ava(PEIAttributeValueAssertion* in, QZcAttributeValueAssertion* out) {
  int rc = QZc_cp2usr_oid(&in->attributeType, &out->attributeType);
  if (rc) return rc;
  return QZc_cp2usr_attrval(&in->attributeValue, &out->attributeValue);
}

int QZc_cp2usr_attrid(PEIAttributeId* in, QZcAttributeId* out) {
  return qzc_copy::formToUsr(in, out, kCtx + 0, -213);
}

int QZc_cp2usr_attridmalloc(PEIAttributeIdL* in, QZcAttributeId** out) {
  if (!in) return -212;
  int rc = take(out);
  if (rc) return rc;
  return QZc_cp2usr_attrid(in, *out);
}

int QZc_createusr_attridlist(QZcAttrIdList** out) { return take(out); }

int QZc_createusr_attrlist(QZcAttrList** out) { return take(out); }

int QZc_cp2usr_octstgv(unsigned char* ppeistr, unsigned char** ppusrstr, int32_t length) {
  if (length < 0) return -511;
  if (length == 0) {
    *ppusrstr = nullptr;
    return 0;
  }
  void* p = nullptr;
  int rc = QZc_next_element(static_cast<unsigned>(length), &p);
  if (rc) return rc;
  std::memcpy(p, ppeistr, static_cast<size_t>(length));
  *ppusrstr = static_cast<unsigned char*>(p);
  return 0;
}

namespace {

int attrvalOs(PEIAttributeValue* in, QZcAttributeValue* out) {
  out->t = QZC_VAL_OS;
  QZcObjectSyntax* os = &out->u.os;
  switch (in->t) {
    case kApp + 0:
      if (in->v.internet.length < 0 || in->v.internet.length > 4) return -171;
      os->t = QZC_OS_ADDRESS;
      os->u.address.t = QZC_NETADDR_IP;
      std::memcpy(os->u.address.u.ipAddress, in->v.internet.value, static_cast<size_t>(in->v.internet.length));
      return 0;
    case kApp + 1: os->t = QZC_OS_COUNTER, os->u.counter = in->v.counter; return 0;
    case kApp + 2: os->t = QZC_OS_GAUGE, os->u.gauge = in->v.gauge; return 0;
    case kApp + 3: os->t = QZC_OS_TICKS, os->u.ticks = in->v.ticks; return 0;
    case kApp + 4:
      os->t = QZC_OS_ARBITRARY;
      os->u.arbitrary.length = in->v.arbitrary.length;
      return QZc_cp2usr_octstgv(in->v.arbitrary.value, &os->u.arbitrary.value, in->v.arbitrary.length);
    case 0x02: os->t = QZC_OS_NUMBER, os->u.number = in->v.snumber; return 0;
    case 0x04:
    case 0x09: {
      const octstgv& s = in->t == 0x04 ? in->v.sstring : in->v.real;
      os->t = QZC_OS_STRING;
      if (s.length < 0) return -511;
      os->u.string.length = s.length;
      return QZc_cp2usr_octstgv(s.value, &os->u.string.value, s.length);
    }
    case 0x05: os->t = QZC_OS_EMPTY; return 0;
    case 0x06: os->t = QZC_OS_OBJECT; return QZc_cp2usr_oid(&in->v.object, &os->u.object);
    default: return -221;
  }
}

int attrvalSysid(PEIAttributeValue* in, QZcAttributeValue* out) {
  out->t = QZC_VAL_SYSID;
  PEICmotSysId* p = &in->v.cmotSysId;
  QZcCmotSystemId* s = &out->u.sysid;
  int tag = p->t - kCtx;
  switch (tag) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      s->t = tag;
      s->u.string.length = p->v.arbitrary.length;
      return QZc_cp2usr_octstgv(p->v.arbitrary.value, &s->u.string.value, p->v.arbitrary.length);
    case 1: s->t = 1, s->u.proxy = p->v.proxyIndex; return 0;
    case 2: {
      s->t = 2;
      int n = p->v.inetAddr.length < 0 ? 0 : p->v.inetAddr.length > 4 ? 4 : p->v.inetAddr.length;
      std::memcpy(s->u.inetAddr, p->v.inetAddr.value, static_cast<size_t>(n));
      return 0;
    }
    case 9: s->t = 9; return QZc_cp2usr_oid(&p->v.adminId, &s->u.adminId);
    default: return -232;
  }
}

int attrvalAny(PEIAttributeValue* in, QZcAttributeValue* out) {
  if (QZc_decode_buff_len_remaining() < 1) return -5;
  QZcED_set_caller();
  int n = QZcDecodeValue(in->v.av.ptr, in->v.av.len, QZc_remaining_decode_buff_start(),
                         QZc_decode_buff_len_remaining(), out);
  if (n < 0) return n;
  return increment_decode_buff_ptr(static_cast<unsigned>(n));
}

}  // namespace

int QZc_cp2usr_attrval(PEIAttributeValue* in, QZcAttributeValue* out) {
  if (in->t == kCtx + 0) return attrvalAny(in, out);
  if (in->t == kCtx + 2) return attrvalSysid(in, out);
  return attrvalOs(in, out);
}

int QZc_cp2usr_accesscntl(ext_type* in, QZcExternal** out) {
  QZcExternal* e = nullptr;
  int rc = take(&e);
  if (rc) return rc;
  *out = e;
  e->ctxid = in->ctxid;
  e->oid = nullptr;
  if (in->ctxid < 0 || in->id.length != 0) {
    if ((rc = take(&e->oid)) != 0) return rc;
    if (in->id.length > QZC_OID_MAX) return -284;
    if ((rc = QZc_cp2usr_oid(&in->id, e->oid)) != 0) return rc;
  }
  size_t l = strnlen(in->objdesc, sizeof in->objdesc);
  if (l + 1 > 32) return -283;
  void* d = nullptr;
  if ((rc = QZc_next_element(static_cast<unsigned>(l + 1), &d)) != 0) return rc;
  std::memcpy(d, in->objdesc, l);
  static_cast<char*>(d)[l] = 0;
  e->objdesc = static_cast<char*>(d);
  if (in->encoding < kCtx || in->encoding > kCtx + 2) return -282;
  e->encoding = static_cast<int16_t>(in->encoding - kCtx);
  if (in->v.v.length < 0) return -281;
  e->length = in->v.v.length;
  e->residue = in->v.residue;
  return QZc_cp2usr_octstgv(in->v.v.data, &e->data, in->v.v.length);
}

int QZc_cp2usr_attrmalloc(PEIAttribute* ppeiattr, QZcAttribute** ppusrattr) {
  if (!ppeiattr) return -202;
  int rc = take(ppusrattr);
  if (rc) return rc;
  if ((rc = QZc_cp2usr_attrid(&ppeiattr->attributeId, &(*ppusrattr)->attributeId)) != 0) return rc;
  return QZc_cp2usr_attrval(&ppeiattr->attributeValue, &(*ppusrattr)->attributeValue);
}

int QZc_cp2usr_time(atime* t, QZcGenTime** out) {
  if (!out) return -322;
  if (!t) return -321;
  int rc = take(out);
  if (rc) return rc;
  **out = QZcGenTime{t->tm_sec, t->tm_min, t->tm_hour, t->tm_mday, t->tm_mon, t->tm_year, t->tm_msec,
                     t->ofs_min, t->ofs_hour, t->utc};
  return 0;
}

int QZc_cp2usr_actiontype_nomalloc(PEIActionTypeId* in, QZcActionType* out) {
  return qzc_copy::formToUsr(in, out, kCtx + 2, -136);
}

int QZc_cp2usr_actiontype(PEIActionTypeId* in, QZcActionType** out) {
  if (!out) return -138;
  int rc = take(out);
  if (rc) return rc;
  return QZc_cp2usr_actiontype_nomalloc(in, *out);
}

int QZc_cp2usr_eventtype_nomalloc(PEIEventTypeId* in, QZcEventType* out) {
  if (!in || !out) return -1;
  if (in->t == 5) {
    out->t = QZC_SNMP_TRAP_FORM;
    return 0;
  }
  return qzc_copy::formToUsr(in, out, kCtx + 6, -155);
}

int QZc_cp2usr_eventtype(PEIEventTypeId* in, QZcEventType** out) {
  if (!in) return -1;
  if (!out) return -153;
  int rc = take(out);
  if (rc) return rc;
  return QZc_cp2usr_eventtype_nomalloc(in, *out);
}

int QZc_cp2usr_eventarg(PEIEventInfo* in, QZcAnyType** out, int flag) {
  if (!in || !out) return -1;
  if (flag == 5) {
    int rc = take(out);
    if (rc) return rc;
    if (in->t != kCtx + 2) return -491;
    QZcAgentTrap* trap = nullptr;
    if ((rc = QZc_cp2usr_agenttrap(in->v.agenttrap, &trap)) != 0) return rc;
    **out = QZcAnyType{0, static_cast<int32_t>(sizeof(QZcAgentTrap)), reinterpret_cast<uint8_t*>(trap)};
    return 0;
  }
  if (in->t != kCtx + 1) return -151;
  return QZc_cp2usr_any(&in->v.cmisevent, out);
}

int QZc_cp2usr_agenttrap(PEIAgentTrapData* in, QZcAgentTrap** out) {
  if (!in || !out) return -1;
  int rc = take(out);
  if (rc) return rc;
  QZcAgentTrap* t = *out;
  t->generic_trap = in->generic_trap;
  t->specific_trap = in->specific_trap;
  t->time_stamp = in->time_stamp;
  if (in->community.length < 0) return -511;
  t->community.length = in->community.length;
  if ((rc = QZc_cp2usr_octstgv(in->community.value, &t->community.value, in->community.length)) != 0) return rc;
  return QZc_cp2usr_vblmalloc(&in->vbl, &t->vbl);
}

int QZc_cp2usr_vblmalloc(PEIVarBindList* in, QZcVarBindList** out) {
  if (!out) return -485;
  if (!in) return -1;
  int rc = take(out);
  if (rc) return rc;
  if (in->n < 0 || in->n > QZC_VARBIND_MAX) return -481;
  (*out)->n = in->n;
  for (int i = 0; i < in->n; i++)
    if ((rc = QZc_cp2usr_varbindmalloc(in->v[i], &(*out)->v[i])) != 0) return rc;
  return 0;
}

int QZc_cp2usr_varbindmalloc(PEIVarBind* in, QZcVarBind** out) {
  if (!in || !out) return -1;
  int rc = take(out);
  if (rc) return rc;
  if ((rc = QZc_cp2usr_oid(&in->name, &(*out)->name)) != 0) return rc;
  return QZc_cp2usr_vb_os(&in->ovalue, &(*out)->value);
}

int QZc_cp2usr_vb_os(PEIVarBind_ovalue* in, QZcObjectSyntax* out) {
  if (!in || !out) return -1;
  // A binding's value has the forms of an attribute's object syntax.
  PEIAttributeValue a{};
  a.t = in->t;
  switch (in->t) {
    case kApp + 0: a.v.internet = in->v.internet; break;
    case kApp + 1: a.v.counter = in->v.counter; break;
    case kApp + 2: a.v.gauge = in->v.gauge; break;
    case kApp + 3: a.v.ticks = in->v.ticks; break;
    case kApp + 4: a.v.arbitrary = in->v.arbitrary; break;
    case 0x02: a.v.snumber = in->v.snumber; break;
    case 0x04: a.v.sstring = in->v.sstring; break;
    case 0x09: a.v.real = in->v.real; break;
    case 0x06: a.v.object = in->v.object; break;
    default: break;
  }
  QZcAttributeValue v{};
  int rc = attrvalOs(&a, &v);
  *out = v.u.os;
  return rc;
}

int QZc_cp2usr_any(any_type* in, QZcAnyType** out) {
  if (!in || !out) return -1;
  int rc = take(out);
  if (rc) return rc;
  (*out)->len = in->len;
  (*out)->encoded = 1;
  return QZc_cp2usr_octstgv(in->ptr, &(*out)->ptr, in->len);
}

int QZc_cp2usr_scopenomall(PEIScope* in, QZcScope* out) {
  if (!in || !out) return -1;
  switch (in->t) {
    case 0x02:
      out->t = QZC_SCOPE_NAMED, out->scope = in->v.integer;
      return in->v.integer < 0 || in->v.integer > 2 ? -444 : 0;
    case kCtx + 1:
      out->t = QZC_SCOPE_INDIVIDUAL, out->scope = in->v.individualLevels;
      return in->v.individualLevels < 0 ? -443 : 0;
    case kCtx + 2:
      out->t = QZC_SCOPE_BASE_TO_NTH, out->scope = in->v.baseToNthLevel;
      return in->v.baseToNthLevel < 0 ? -442 : 0;
    default:
      return -441;
  }
}

int QZc_cp2usr_scope(PEIScope* in, QZcScope** out) {
  if (!in || !out) return -1;
  int rc = take(out);
  if (rc) return rc;
  return QZc_cp2usr_scopenomall(in, *out);
}

int QZc_cp2usr_syncnomall(int16_t* in, int32_t* out) {
  if (!in || !out) return -1;
  if (*in != 0 && *in != 1) return -521;
  *out = *in;
  return 0;
}

int QZc_cp2usr_sync(int16_t* in, int32_t** out) {
  if (!in || !out) return -1;
  if (*in != 0 && *in != 1) return -521;
  int rc = take(out);
  if (rc) return rc;
  **out = *in;
  return 0;
}

int QZc_cp2usr_filter(PEICMISFilter* in, QZcFilter** out) {
  if (!in) return -306;
  int rc = take(out);
  if (rc) return rc;
  QZcFilter* f = *out;
  f->t = in->t - kCtx;
  switch (f->t) {
    case QZC_FILTER_ITEM:
      return QZc_cp2usr_filteritem(in->v.item, &f->u.item);
    case QZC_FILTER_AND:
    case QZC_FILTER_OR: {
      PEIFilterList* l = f->t == QZC_FILTER_AND ? &in->v.and_ : &in->v.or_;
      if (l->n < 0 || l->n > QZC_FILTER_ANDOR_MAX) return -301;
      for (int i = 0; i < l->n; i++)
        if ((rc = QZc_cp2usr_filter(l->v[i], &f->u.andor.v[i])) != 0) return rc;
      f->u.andor.n = l->n;
      return 0;
    }
    case QZC_FILTER_NOT:
      return QZc_cp2usr_filter(in->v.not_, &f->u.Not);
    default:
      return -303;
  }
}

int QZc_cp2usr_filteritem(PEIFilterItem* in, QZcFilterItem* out) {
  if (!in) return -305;
  out->t = in->t - kCtx;
  switch (out->t) {
    case 0:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
      return QZc_cp2usr_attrmalloc(in->v.equality, &out->u.attribute);
    case 1:
      return QZc_cp2usr_substrings(in, &out->u.substrings);
    case 4:
      return QZc_cp2usr_attridmalloc(&in->v.present, &out->u.present);
    default:
      return -304;
  }
}

int QZc_cp2usr_substrings(PEIFilterItem* in, QZcSubstrings** out) {
  if (!in) return -305;
  int rc = take(out);
  if (rc) return rc;
  PEISubstringList* l = &in->v.substrings;
  if (l->n < 0 || l->n > QZC_SUBSTRINGS_MAX) return -302;
  (*out)->n = l->n;
  for (int i = 0; i < l->n; i++) {
    auto& e = (*out)->v[i];
    e.t = l->v[i].t - kCtx;
    if ((rc = QZc_cp2usr_attridmalloc(&l->v[i].attributeId, &e.type)) != 0) return rc;
    if ((rc = take(&e.string)) != 0) return rc;
    if ((rc = QZc_cp2usr_attrval(&l->v[i].strings, e.string)) != 0) return rc;
  }
  return 0;
}

int QZc_cp2usr_linkid(int32_t pserverlinkid, int32_t* plinkid) {
  *plinkid = pserverlinkid;
  return 0;
}

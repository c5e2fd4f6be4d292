// The caller's records into PEI records, for the sending primitives: objects,
// names, attributes and their values, addresses, access control, times,
// action and event types, event information and SNMP traps, scope, filter
// and synchronisation. What a copy allocates comes from the API pool and is
// released by the primitive's common exit; the caller's octets are pointed
// at, not copied, where the message is encoded before the call returns.
#include <cstring>

#include "qzcapitrace.h"
#include "op_copy.h"
#include "qzcops.h"

using qzc_copy::kApp;
using qzc_copy::kCtx;
using qzc_copy::take;

int QZc_cp_oid(QZcObjectId* oid, objid* outoid) {
  if (!oid || !outoid) return -383;
  if (oid->length == 0 || oid->length > QZC_OID_MAX || !oid->id) return -383;
  outoid->length = oid->length;
  for (int i = 0; i < oid->length; i++) outoid->id[i] = static_cast<int32_t>(oid->id[i]);
  return 0;
}

int QZc_cp_objclass(QZcObjectClass* oc, PEIObjectClass** outoc) {
  PEIObjectClass* c = take<PEIObjectClass>();
  if (!c) return -3;
  if (!oc) return -373;
  if (oc->t == QZC_GLOBAL_FORM) {
    if (oc->u.globalForm.length > QZC_OID_MAX) return -372;
    int rc = QZc_cp_oid(&oc->u.globalForm, &c->v.globalForm);
    if (rc) return rc;
    c->t = kCtx + 0;
  } else if (oc->t == QZC_LOCAL_FORM) {
    c->t = kCtx + 1;
    c->v.localForm = oc->u.localForm;
  } else {
    return -374;
  }
  *outoc = c;
  return 0;
}

namespace {

int cpRdnSequence(QZcObjectInstance* oi, PEIRDNSequence* seq, int tooMany) {
  if (oi->u.dn.n < 0 || oi->u.dn.n > QZC_DN_MAX) return tooMany;
  seq->n = 0;
  for (int i = 0; i < oi->u.dn.n; i++) {
    int rc = QZc_cp_rdn(oi->u.dn.v[i], &seq->v[i]);
    if (rc) return rc;
    seq->n = i + 1;
  }
  return 0;
}

}  // namespace

int QZc_cp_objinst(QZcObjectInstance* oi, PEIObjectInstance* outoi) {
  if (!oi) return -397;
  switch (oi->t) {
    case QZC_OI_DN:
      outoi->t = kCtx + 2;
      return cpRdnSequence(oi, &outoi->v.distinguishedName, -398);
    case QZC_OI_NONSPECIFIC:
      outoi->t = kCtx + 3;
      if (oi->u.nonSpecificForm.length < 0) return -400;
      outoi->v.nonSpecificForm.length = oi->u.nonSpecificForm.length;
      outoi->v.nonSpecificForm.value = oi->u.nonSpecificForm.value;
      return 0;
    case QZC_OI_LOCALDN:
      outoi->t = kCtx + 4;
      return cpRdnSequence(oi, &outoi->v.localDistinguishedName, -399);
    default:
      return -396;
  }
}

int QZc_cp_rdn(QZcRelativeDistinguishedName* rdn, PEIRelativeDistinguishedName** outrdn) {
  PEIRelativeDistinguishedName* r = take<PEIRelativeDistinguishedName>();
  if (!r) return -3;
  *outrdn = r;
  if (!rdn || rdn->n < 0 || rdn->n > QZC_RDN_MAX) return -432;
  for (int i = 0; i < rdn->n; i++) {
    int rc = QZc_cp_ava(&rdn->ava[i], &r->v[i]);
    if (rc) return rc;
    r->n = i + 1;
  }
  return 0;
}

int QZc_cp_ava(QZcAttributeValueAssertion* ava, PEIAttributeValueAssertion* outava) {
  outava->m = 0;
  int rc = QZc_cp_oid(&ava->attributeType, &outava->attributeType);
  if (rc) return rc;
  return QZc_cp_attrval(&ava->attributeValue, &outava->attributeValue);
}

int QZc_cp_attrid(QZcAttributeId* attrid, PEIAttributeId* outattrid) {
  if (!attrid) return -215;
  if (attrid->t == QZC_GLOBAL_FORM) {
    outattrid->t = kCtx + 0;
    return QZc_cp_oid(&attrid->u.globalForm, &outattrid->v.globalForm);
  }
  if (attrid->t == QZC_LOCAL_FORM) {
    outattrid->t = kCtx + 1;
    outattrid->v.localForm = attrid->u.localForm;
    return 0;
  }
  return -216;
}

int QZc_cp_attridmalloc(QZcAttributeId* in, PEIAttributeId** out) {
  if (!in) return -215;
  PEIAttributeId* a = take<PEIAttributeId>();
  if (!a) return -3;
  *out = a;
  return QZc_cp_attrid(in, a);
}

int QZc_cp_attrval(QZcAttributeValue* attrval, PEIAttributeValue* outattrval) {
  if (!attrval) return -222;
  switch (attrval->t) {
    case QZC_VAL_OS:
      return QZc_cp_attrval_os(attrval, outattrval);
    case QZC_VAL_SYSID:
      return QZc_cp_attrval_cmotsysid(attrval, outattrval);
    case QZC_VAL_ANY:
      return QZc_cp_attrval_any(attrval, outattrval);
    case QZC_VAL_REC:
    case QZC_VAL_TAG:
    case QZC_VAL_UNIV:
      return QZc_call_QZcEncode(attrval, outattrval);
    default:
      return -222;
  }
}

int QZc_cp_attrval_os(QZcAttributeValue* attrval, PEIAttributeValue* out) {
  QZcObjectSyntax* os = &attrval->u.os;
  switch (os->t) {
    case QZC_OS_ADDRESS:
      if (os->u.address.t != QZC_NETADDR_IP) return -419;
      out->t = kApp + 0;
      out->v.internet.length = 4;
      std::memcpy(out->v.internet.value, os->u.address.u.ipAddress, 4);
      return 0;
    case QZC_OS_COUNTER:
      out->t = kApp + 1, out->v.counter = os->u.counter;
      return 0;
    case QZC_OS_GAUGE:
      out->t = kApp + 2, out->v.gauge = os->u.gauge;
      return 0;
    case QZC_OS_TICKS:
      out->t = kApp + 3, out->v.ticks = os->u.ticks;
      return 0;
    case QZC_OS_ARBITRARY:
      if (os->u.arbitrary.length < 0) return -414;
      out->t = kApp + 4;
      out->v.arbitrary = octstgv{os->u.arbitrary.length, os->u.arbitrary.value};
      return 0;
    case QZC_OS_NUMBER:
      out->t = 0x02, out->v.snumber = os->u.number;
      return 0;
    case QZC_OS_STRING:
      if (os->u.string.length < 0) return -415;
      out->t = 0x04;
      out->v.sstring = octstgv{os->u.string.length, os->u.string.value};
      return 0;
    case QZC_OS_OBJECT:
      out->t = 0x06;
      return QZc_cp_oid(&os->u.object, &out->v.object);
    case QZC_OS_EMPTY:
      out->t = 0x05;
      return 0;
    default:
      return -412;
  }
}

int QZc_cp_attrval_cmotsysid(QZcAttributeValue* attrval, PEIAttributeValue* out) {
  QZcCmotSystemId* s = &attrval->u.sysid;
  out->t = kCtx + 2;
  PEICmotSysId* p = &out->v.cmotSysId;
  switch (s->t) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
      p->t = kCtx + s->t;
      // Every octet-string alternative has the same place in the union.
      p->v.arbitrary.length = s->u.string.length;
      return QZc_cp_octstgv(s->u.string.value, &p->v.arbitrary.value, s->u.string.length);
    }
    case 1:
      p->t = kCtx + 1, p->v.proxyIndex = s->u.proxy;
      return 0;
    case 2:
      p->t = kCtx + 2;
      p->v.inetAddr.length = 4;
      std::memcpy(p->v.inetAddr.value, s->u.inetAddr, 4);
      return 0;
    case 9:
      p->t = kCtx + 9;
      return QZc_cp_oid(&s->u.adminId, &p->v.adminId);
    default:
      return -233;
  }
}

int QZc_cp_attrval_any(QZcAttributeValue* attrval, PEIAttributeValue* out) {
  int rc = QZc_cp_any(&attrval->u.any, &out->v.av);
  if (rc) return rc;
  out->t = kCtx + 0;
  return 0;
}

int QZc_cp_any(QZcAnyType* pusrany, any_type* ppeiany) {
  if (!pusrany) return -192;
  if (pusrany->encoded == 0) return -193;
  if (!ppeiany) return -1;
  if (pusrany->len <= 0) return -191;
  ppeiany->len = pusrany->len;
  ppeiany->ptr = pusrany->ptr;
  ppeiany->error = static_cast<int16_t>(pusrany->encoded & 0xffff);
  return 0;
}

int QZc_cp_octstgv(unsigned char* usrstr, unsigned char** ppeistr, int32_t length) {
  if (length < 0) return -512;
  if (length == 0) return 0;
  unsigned char* c = static_cast<unsigned char*>(QZc_apiaamalloc(length));
  if (!c) return -3;
  std::memcpy(c, usrstr, static_cast<size_t>(length));
  *ppeistr = c;
  return 0;
}

int QZc_cp_destaddr(QZcAddress* in, ADDR_T* out) {
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  switch (in->t) {
    case QZC_ADDR_NODE_NAME:
      out->t = ADDR_REMOTE, out->u.rm_addr.t = RM_NODENAME, out->u.rm_addr.u.nodename = in->u.node_name;
      return 0;
    case QZC_ADDR_NETWORK:
      if (in->u.network_address.t != QZC_NETADDR_IP) return -172;
      out->t = ADDR_REMOTE, out->u.rm_addr.t = RM_ADDR;
      out->u.rm_addr.u.addr.sin_family = 0;
      std::memcpy(&out->u.rm_addr.u.addr.sin_addr, in->u.network_address.u.ipAddress, 4);
      return 0;
    case 3:
      return -174;
    case QZC_ADDR_LOCAL:
      out->t = ADDR_LOCAL, out->u.lc_addr.t = LC_LADDR;
      out->u.lc_addr.u.laddr = static_cast<short>(in->u.laddr & 0xffff);
      return 0;
    case QZC_ADDR_PADDR:
      out->t = ADDR_REMOTE, out->u.rm_addr.t = RM_PADDR;
      static_assert(sizeof(out->u.rm_addr.u.paddr) >= sizeof(QZcPaddr), "room for the address");
      std::memcpy(&out->u.rm_addr.u.paddr, &in->u.paddr, sizeof(QZcPaddr));
      return 0;
    default:
      return -173;
  }
}

int QZc_cp_accesscntl(QZcExternal* pusrac, ext_type* ppeiac) {
  ppeiac->ctxid = pusrac->ctxid;
  ppeiac->id.length = 0;
  if (pusrac->ctxid < 0 && !pusrac->oid) return -285;
  if (pusrac->oid) {
    if (pusrac->oid->length > QZC_OID_MAX) return -289;
    ppeiac->id.length = pusrac->oid->length;
    for (int i = 0; i < pusrac->oid->length; i++) ppeiac->id.id[i] = static_cast<int32_t>(pusrac->oid->id[i]);
  }
  if (pusrac->objdesc) {
    size_t l = strnlen(pusrac->objdesc, 32);
    if (l > 31) return -288;
    std::memcpy(ppeiac->objdesc, pusrac->objdesc, l);
    ppeiac->objdesc[l] = 0;
  } else {
    ppeiac->objdesc[0] = 0;
  }
  if (pusrac->encoding < 0 || pusrac->encoding > 2) return -287;
  ppeiac->encoding = static_cast<int16_t>(kCtx + pusrac->encoding);
  if (pusrac->length < 0) return -286;
  ppeiac->v.residue = pusrac->residue;
  ppeiac->v.v.length = pusrac->length;
  ppeiac->v.v.data = pusrac->data;
  return 0;
}

int QZc_cp_attrmalloc(QZcAttribute* attr, PEIAttribute** out) {
  if (!attr) return -204;
  PEIAttribute* a = take<PEIAttribute>();
  if (!a) return -3;
  *out = a;
  int rc = QZc_cp_attrid(&attr->attributeId, &a->attributeId);
  if (rc) return rc;
  return QZc_cp_attrval(&attr->attributeValue, &a->attributeValue);
}

int QZc_cp_time(QZcGenTime* t, atime* p) {
  if (!t) return -322;
  if (!p) return -321;
  if (t->sec < 0 || t->sec > 59) return -330;
  if (t->minute < 0 || t->minute > 59) return -325;
  if (t->hour < 0 || t->hour > 23) return -323;
  if (t->mday < 0 || t->mday > 31) return -324;
  if (t->mon < 0 || t->mon > 11) return -326;
  if (t->year < 0 || t->year > 9999) return -331;
  if (t->msec < 0 || t->msec > 999) return -327;
  if (t->ofs_hour < -12 || t->ofs_hour > 12) return -328;
  if (t->ofs_min < -59 || t->ofs_min > 59) return -329;
  *p = atime{t->sec, t->minute, t->hour, t->mday, t->mon, t->year, t->msec, t->ofs_min, t->ofs_hour, t->utc};
  return 0;
}

int QZc_cp_actiontype(QZcActionType* pusrat, PEIActionTypeId* ppeiat) {
  if (!pusrat) return -138;
  if (pusrat->t == QZC_GLOBAL_FORM) {
    ppeiat->t = kCtx + 2;
    return QZc_cp_oid(&pusrat->u.globalForm, &ppeiat->v.globalForm);
  }
  if (pusrat->t == QZC_LOCAL_FORM) {
    ppeiat->t = kCtx + 3, ppeiat->v.localForm = pusrat->u.localForm;
    return 0;
  }
  return -137;
}

int QZc_cp_eventtype(QZcEventType* pusret, PEIEventTypeId* ppeiet) {
  if (!pusret) return -153;
  if (!ppeiet) return -1;
  switch (pusret->t) {
    case QZC_GLOBAL_FORM:
      ppeiet->t = kCtx + 6;
      return QZc_cp_oid(&pusret->u.globalForm, &ppeiet->v.globalForm);
    case QZC_LOCAL_FORM:
      ppeiet->t = kCtx + 7, ppeiet->v.localForm = pusret->u.localForm;
      return 0;
    case QZC_SNMP_TRAP_FORM:
      ppeiet->t = 5;
      return 0;
    default:
      return -155;
  }
}

int QZc_cp_eventarg(QZcAnyType* pusrea, PEIEventInfo* ppeiea, int flag) {
  if (!pusrea) return -152;
  if (!ppeiea) return -1;
  if (flag == QZC_SNMP_TRAP_FORM) {
    if (pusrea->encoded != 0) return -493;
    ppeiea->t = kCtx + 2;
    return QZc_cp_agenttrapmalloc(reinterpret_cast<QZcAgentTrap*>(pusrea->ptr), &ppeiea->v.agenttrap);
  }
  if (pusrea->encoded == 0) return -492;
  ppeiea->t = kCtx + 1;
  return QZc_cp_any(pusrea, &ppeiea->v.cmisevent);
}

int QZc_cp_agenttrapmalloc(QZcAgentTrap* pusrtrap, PEIAgentTrapData** pppeitrap) {
  if (!pusrtrap) return -499;
  if (!pppeitrap) return -1;
  PEIAgentTrapData* d = take<PEIAgentTrapData>();
  if (!d) return -3;
  *pppeitrap = d;
  d->generic_trap = pusrtrap->generic_trap;
  d->specific_trap = pusrtrap->specific_trap;
  d->time_stamp = pusrtrap->time_stamp;
  int rc = QZc_cp_octstgv(pusrtrap->community.value, &d->community.value, pusrtrap->community.length);
  if (rc) return rc;
  d->community.length = pusrtrap->community.length;
  return QZc_cp_vbl(pusrtrap->vbl, &d->vbl);
}

int QZc_cp_vbl(QZcVarBindList* pusrvbl, PEIVarBindList* ppeivbl) {
  if (!pusrvbl) return -485;
  if (!ppeivbl) return -1;
  if (pusrvbl->n < 0 || pusrvbl->n > QZC_VARBIND_MAX) return -482;
  for (int i = 0; i < pusrvbl->n; i++) {
    int rc = QZc_cp_varbindmalloc(pusrvbl->v[i], &ppeivbl->v[i]);
    if (rc) return rc;
    ppeivbl->n = i + 1;
  }
  ppeivbl->n = pusrvbl->n;
  return 0;
}

int QZc_cp_varbindmalloc(QZcVarBind* pusrvb, PEIVarBind** pppeivb) {
  if (!pusrvb) return -483;
  if (!pppeivb) return -1;
  PEIVarBind* b = take<PEIVarBind>();
  if (!b) return -3;
  *pppeivb = b;
  int rc = QZc_cp_oid(&pusrvb->name, &b->name);
  if (rc) return rc;
  return QZc_cp_vb_os(&pusrvb->value, &b->ovalue);
}

int QZc_cp_vb_os(QZcObjectSyntax* pusros, PEIVarBind_ovalue* ppeivb) {
  if (!pusros) return -484;
  if (!ppeivb) return -1;
  // A binding's value has the forms of an attribute's object syntax, with
  // the bounds of an SNMP PDU and codes of its own.
  switch (pusros->t) {
    case QZC_OS_ADDRESS:
      if (pusros->u.address.t != QZC_NETADDR_IP) return -418;
      break;
    case QZC_OS_ARBITRARY:
      if (pusros->u.arbitrary.length < 0 || pusros->u.arbitrary.length > 512) return -416;
      break;
    case QZC_OS_STRING:
      if (pusros->u.string.length < 0 || pusros->u.string.length > 512) return -417;
      break;
    default:
      if (pusros->t < QZC_OS_ADDRESS || pusros->t > QZC_OS_EMPTY) return -413;
  }
  QZcAttributeValue v{};
  v.t = QZC_VAL_OS;
  v.u.os = *pusros;
  PEIAttributeValue a{};
  int rc = QZc_cp_attrval_os(&v, &a);
  if (rc) return rc;
  ppeivb->t = a.t;
  switch (a.t) {
    case kApp + 0: ppeivb->v.internet = a.v.internet; break;
    case kApp + 1: ppeivb->v.counter = a.v.counter; break;
    case kApp + 2: ppeivb->v.gauge = a.v.gauge; break;
    case kApp + 3: ppeivb->v.ticks = a.v.ticks; break;
    case kApp + 4: ppeivb->v.arbitrary = a.v.arbitrary; break;
    case 0x02: ppeivb->v.snumber = a.v.snumber; break;
    case 0x04: ppeivb->v.sstring = a.v.sstring; break;
    case 0x06: ppeivb->v.object = a.v.object; break;
    default: break;
  }
  return 0;
}

int QZc_cp_scope(QZcScope* in, PEIScope* out) {
  if (!in || !out) return -1;
  switch (in->t) {
    case QZC_SCOPE_NAMED:
      if (in->scope < 0 || in->scope > 2) return -448;
      out->t = 0x02, out->v.integer = static_cast<int16_t>(in->scope);
      return 0;
    case QZC_SCOPE_INDIVIDUAL:
      if (in->scope < 0) return -447;
      out->t = kCtx + 1, out->v.individualLevels = in->scope;
      return 0;
    case QZC_SCOPE_BASE_TO_NTH:
      if (in->scope < 0) return -446;
      out->t = kCtx + 2, out->v.baseToNthLevel = in->scope;
      return 0;
    default:
      return -445;
  }
}

int QZc_cp_sync(int32_t* in, int16_t* out) {
  if (!in || !out) return -1;
  if (*in != 0 && *in != 1) return -522;
  *out = static_cast<int16_t>(*in);
  return 0;
}

int QZc_cp_filter(QZcFilter* f, PEICMISFilter** out) {
  if (!f) return -312;
  PEICMISFilter* p = take<PEICMISFilter>();
  if (!p) return -3;
  *out = p;
  int rc = 0;
  switch (f->t) {
    case QZC_FILTER_ITEM:
      rc = QZc_cp_filteritem(&f->u.item, &p->v.item);
      break;
    case QZC_FILTER_AND:
    case QZC_FILTER_OR: {
      if (f->u.andor.n < 0 || f->u.andor.n > QZC_FILTER_ANDOR_MAX) return -307;
      PEIFilterList* l = f->t == QZC_FILTER_AND ? &p->v.and_ : &p->v.or_;
      for (int i = 0; i < f->u.andor.n && rc == 0; i++) rc = QZc_cp_filter(f->u.andor.v[i], &l->v[i]);
      l->n = f->u.andor.n;
      break;
    }
    case QZC_FILTER_NOT:
      rc = QZc_cp_filter(f->u.Not, &p->v.not_);
      break;
    default:
      return -309;
  }
  p->t = f->t + kCtx;
  return rc;
}

int QZc_cp_filteritem(QZcFilterItem* it, PEIFilterItem** out) {
  if (!it) return -311;
  PEIFilterItem* p = take<PEIFilterItem>();
  if (!p) return -3;
  *out = p;
  switch (it->t) {
    case 0:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
      p->t = it->t + kCtx;
      // Every attribute alternative has the same place in the union.
      return QZc_cp_attrmalloc(it->u.attribute, &p->v.equality);
    case 1:
      p->t = kCtx + 1;
      return QZc_cp_substrings(it->u.substrings, p);
    case 4:
      p->t = kCtx + 4;
      return QZc_cp_attrid(it->u.present, &p->v.present);
    default:
      return -310;
  }
}

int QZc_cp_substrings(QZcSubstrings* ss, PEIFilterItem* item) {
  if (!ss) return -313;
  if (ss->n < 0 || ss->n > QZC_SUBSTRINGS_MAX) return -308;
  item->v.substrings.n = ss->n;
  for (int i = 0; i < ss->n; i++) {
    PEISubstring* e = &item->v.substrings.v[i];
    e->t = ss->v[i].t + kCtx;
    int rc = QZc_cp_attrid(ss->v[i].type, &e->attributeId);
    if (rc) return rc;
    rc = QZc_cp_attrval(ss->v[i].string, &e->strings);
    if (rc) return rc;
  }
  return 0;
}

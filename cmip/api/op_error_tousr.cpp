// A received PEI error PDU into the caller's QZcErrors, inside the decode
// buffer. A received error is converted whatever operation it answers: the
// table of allowed errors binds the sender only.
#include "op_copy.h"
#include "qzcops.h"

using qzc_copy::kApp;
using qzc_copy::kCtx;
using qzc_copy::take;

namespace {

template <class H, class P>
int head(P* in, H* out) {
  int rc;
  out->m = 0;
  if (in->m & 0x01) {
    if ((rc = QZc_cp2usr_objclass(in->managedObjectClass, &out->moc)) != 0) return rc;
    out->m |= 0x01;
  }
  if (in->m & 0x02) {
    if ((rc = QZc_cp2usr_oi(&in->managedObjectInstance, &out->moi)) != 0) return rc;
    out->m |= 0x02;
  }
  if (in->m & 0x04) {
    if ((rc = QZc_cp2usr_time(&in->currentTime, &out->currentTime)) != 0) return rc;
    out->m |= 0x04;
  }
  return 0;
}

int getinfostatus(PEIGetInfoStatus* in, QZcGetInfoStatus** out) {
  int rc = take(out);
  if (rc) return rc;
  QZcGetInfoStatus* s = *out;
  if (!in) return -342;
  if (in->t == kCtx + 0) {
    if ((rc = take(&s->u.attributeIdError)) != 0) return rc;
    int st = in->v.attributeIdError.errorStatus;
    if (st != 2 && st != 5) return -92;
    s->u.attributeIdError->errorStatus = st;
    s->t = 0;
    return QZc_cp2usr_attridmalloc(&in->v.attributeIdError.attributeId, &s->u.attributeIdError->attributeId);
  }
  if (in->t == kCtx + 1) {
    s->t = 1;
    return QZc_cp2usr_attrmalloc(in->v.attribute, &s->u.attribute);
  }
  return -342;
}

int setinfostatus(PEISetInfoStatus* in, QZcSetInfoStatus** out) {
  int rc = take(out);
  if (rc) return rc;
  QZcSetInfoStatus* s = *out;
  if (!in) return -462;
  if (in->t == kCtx + 1) {
    s->t = 1;
    return QZc_cp2usr_attrmalloc(in->v.attribute, &s->u.attribute);
  }
  if (in->t != kCtx + 0) return -462;
  QZcAttributeError* e = nullptr;
  if ((rc = take(&e)) != 0) return rc;
  s->u.attributeError = e;
  s->t = 0;
  e->m = 0;
  const PEISetInfoStatus_attributeError& p = in->v.attributeError;
  int st = p.errorStatus;
  if (st != 2 && st != 5 && st != 6 && st != 24 && st != 25) return -91;
  e->errorStatus = st;
  if (p.m & 0x02) {
    e->m |= 0x04;
    if (p.modifyOperator < 0 || p.modifyOperator > 3) return -96;
    e->modifyOperator = p.modifyOperator;
  } else if (st == 24 || st == 25) {
    return -96;
  }
  if ((rc = take(&e->attributeInfo)) != 0) return rc;
  e->attributeInfo->m = 0;
  PEIAttributeId id = p.attributeId;
  if ((rc = QZc_cp2usr_attridmalloc(&id, &e->attributeInfo->attributeId)) != 0) return rc;
  if (p.m & 0x08) {
    e->attributeInfo->m |= 0x02;
    if ((rc = take(&e->attributeInfo->attributeValue)) != 0) return rc;
    PEIAttributeValue v = p.attributeValue;
    return QZc_cp2usr_attrval(&v, e->attributeInfo->attributeValue);
  }
  return 0;
}

int nosuchArgAction(PEINoSuchArgument* in, QZcNoSuchArgumentAction** out) {
  int rc = take(out);
  if (rc) return rc;
  if (!in || in->t != kCtx + 0) return -1;
  (*out)->m = 0;
  if (in->v.actionId.m & 0x01) {
    if ((rc = QZc_cp2usr_objclass(in->v.actionId.managedObjectClass, &(*out)->moc)) != 0) return rc;
    (*out)->m = 0x01;
  }
  return QZc_cp2usr_actiontype(&in->v.actionId.actionType, &(*out)->actionType);
}

int nosuchArgEvent(PEINoSuchArgument* in, QZcNoSuchArgumentEvent** out) {
  int rc = take(out);
  if (rc) return rc;
  if (!in || in->t != kCtx + 1) return -1;
  (*out)->m = 0;
  if (in->v.eventId.m & 0x01) {
    if ((rc = QZc_cp2usr_objclass(in->v.eventId.managedObjectClass, &(*out)->moc)) != 0) return rc;
    (*out)->m = 0x01;
  }
  return QZc_cp2usr_eventtype(&in->v.eventId.eventType, &(*out)->eventType);
}

int invalidArgAction(PEIActionInfo* in, QZcActionInfo** out) {
  int rc = take(out);
  if (rc) return rc;
  if ((rc = QZc_cp2usr_actiontype(&in->actionType, &(*out)->actionType)) != 0) return rc;
  (*out)->m = 0;
  if (in->m & 0x02) {
    if ((rc = QZc_cp2usr_any(&in->actionInfoArg, &(*out)->actionInfoArg)) != 0) return rc;
    (*out)->m = 2;
  }
  return 0;
}

int invalidArgEvent(PEIInvalidArgumentValue_eventValue* in, QZcEventValue** out) {
  int rc = take(out);
  if (rc) return rc;
  if ((rc = QZc_cp2usr_eventtype(&in->eventType, &(*out)->eventType)) != 0) return rc;
  (*out)->m = 0;
  if (in->m & 0x02) {
    if ((rc = QZc_cp2usr_eventarg(&in->eventInfo, &(*out)->eventInfo, in->eventType.t)) != 0) return rc;
    (*out)->m = 2;
  }
  return 0;
}

}  // namespace

int QZc_cp2usr_error(int, PEINMErrorPDU* in, QZcErrors** out) {
  if (!in) return -251;
  QZcErrors* e = nullptr;
  int rc = take(&e);
  if (rc) return rc;
  *out = e;
  auto& u = e->u;
  int alt = in->t - kCtx;
  e->t = alt;
  switch (alt) {
    case 0: return QZc_cp2usr_objclass(in->v.noSuchObjectClass, &u.noSuchObjectClass);
    case 1: return QZc_cp2usr_oi(&in->v.noSuchObjectInstance, &u.noSuchObjectInstance);
    case 11: return QZc_cp2usr_oi(&in->v.duplMOInstance, &u.duplicateMOI);
    case 12: return QZc_cp2usr_oi(&in->v.noSuchRefObject, &u.noSuchRefObj);
    case 17: return QZc_cp2usr_oi(&in->v.invalidObjectInstance, &u.invalidObjectInstance);
    case 2:
    case 24:
    case 102:
    case 103:
    case 104:
      return 0;
    case 21: e->t = 105; return 0;
    case 23: e->t = 106; return 0;
    case 105: e->t = 109; return 0;
    case 3: return QZc_cp2usr_sync(&in->v.syncNotSupported, &u.syncNotSupported);
    case 4: return QZc_cp2usr_filter(in->v.invalidFilter, &u.invalidFilter);
    case 5: return QZc_cp2usr_attridmalloc(&in->v.noSuchAttributeId, &u.noSuchAttribute);
    case 6: return QZc_cp2usr_attrmalloc(in->v.invalidAttributeValue, &u.invalidAttributeValue);
    case 7: {
      PEIGetListError* p = in->v.getListError;
      if (!p) return -341;
      QZcGetListError* g = nullptr;
      if ((rc = take(&g)) != 0) return rc;
      u.getListError = g;
      if ((rc = head(p, g)) != 0) return rc;
      if (p->getInfoList.n < 0 || p->getInfoList.n > QZC_ATTR_LIST_MAX) return -341;
      g->n = p->getInfoList.n;
      for (int i = 0; i < g->n; i++)
        if ((rc = getinfostatus(p->getInfoList.v[i], &g->v[i])) != 0) return rc;
      return 0;
    }
    case 8: {
      PEISetListError* p = in->v.setListError;
      if (!p) return -461;
      QZcSetListError* g = nullptr;
      if ((rc = take(&g)) != 0) return rc;
      u.setListError = g;
      if ((rc = head(p, g)) != 0) return rc;
      if (p->setInfoList.n < 0 || p->setInfoList.n > QZC_ATTR_LIST_MAX) return -461;
      g->n = p->setInfoList.n;
      for (int i = 0; i < g->n; i++)
        if ((rc = setinfostatus(p->setInfoList.v[i], &g->v[i])) != 0) return rc;
      return 0;
    }
    case 9: {
      PEINoSuchAction* p = in->v.noSuchAction;
      if (!p) return -1;
      if ((rc = take(&u.noSuchAction)) != 0) return rc;
      if ((rc = QZc_cp2usr_objclass(p->managedObjectClass, &u.noSuchAction->moc)) != 0) return rc;
      return QZc_cp2usr_actiontype(&p->actionType, &u.noSuchAction->actionType);
    }
    case 13: {
      PEINoSuchEventType* p = in->v.noSuchEventType;
      if (!p) return -1;
      if ((rc = take(&u.noSuchEventType)) != 0) return rc;
      if ((rc = QZc_cp2usr_objclass(p->managedObjectClass, &u.noSuchEventType->moc)) != 0) return rc;
      return QZc_cp2usr_eventtype(&p->eventType, &u.noSuchEventType->eventType);
    }
    case 10: {
      PEIProcessingFailure* p = in->v.processingFailure;
      if (!p || !(p->m & 0x01)) {
        e->t = 107;
        return 0;
      }
      QZcProcessingFailure* f = nullptr;
      if ((rc = take(&f)) != 0) return rc;
      u.processingFailure = f;
      PEIProcessingFailure_processfaildata* d = &p->processfaildata;
      if ((rc = QZc_cp2usr_objclass(d->managedObjectClass, &f->moc)) != 0) return rc;
      if (d->m & 0x02) {
        if ((rc = QZc_cp2usr_oi(&d->managedObjectInstance, &f->moi)) != 0) return rc;
        f->m = 2;
      }
      if ((rc = QZc_cp2usr_oid(&d->specificErrorInfo.errorId, &f->errorId)) != 0) return rc;
      return QZc_cp2usr_any(&d->specificErrorInfo.errorInfo, &f->errorInfo);
    }
    case 14:
      if (in->v.noSuchArgument && in->v.noSuchArgument->t == kCtx + 0)
        return nosuchArgAction(in->v.noSuchArgument, &u.noSuchArgumentAction);
      if (in->v.noSuchArgument && in->v.noSuchArgument->t == kCtx + 1) {
        e->t = 141;
        return nosuchArgEvent(in->v.noSuchArgument, &u.noSuchArgumentEvent);
      }
      return -361;
    case 15:
      if (in->v.invalidArgumentValue && in->v.invalidArgumentValue->t == kCtx + 0)
        return invalidArgAction(&in->v.invalidArgumentValue->v.actionValue, &u.invalidArgumentValueAction);
      if (in->v.invalidArgumentValue && in->v.invalidArgumentValue->t == kCtx + 1) {
        e->t = 151;
        return invalidArgEvent(&in->v.invalidArgumentValue->v.eventValue, &u.invalidArgumentValueEvent);
      }
      return -252;
    case 16: return QZc_cp2usr_scope(&in->v.invalidScope, &u.invalidScope);
    case 18: {
      PEIAttributeIdList* l = &in->v.missingAttributeValue;
      if (l->n < 0 || l->n > QZC_ATTR_LIST_MAX) return -211;
      if ((rc = QZc_createusr_attridlist(&u.missingAttributeValue)) != 0) return rc;
      u.missingAttributeValue->n = l->n;
      for (int i = 0; i < l->n; i++)
        if ((rc = QZc_cp2usr_attridmalloc(l->v[i], &u.missingAttributeValue->v[i])) != 0) return rc;
      return 0;
    }
    case 19: {
      if ((rc = take(&u.classInstanceConflict)) != 0) return rc;
      PEIBaseManagedObjectId* b = &in->v.classInstanceConflict;
      if ((rc = QZc_cp2usr_objclass(b->baseManagedObjectClass, &u.classInstanceConflict->oc)) != 0) return rc;
      return QZc_cp2usr_oi(&b->baseManagedObjectInstance, &u.classInstanceConflict->oi);
    }
    case 20: {
      PEIComplexityLimitation* p = in->v.complexityLimitation;
      if (!p || !(p->m & 0x01)) {
        e->t = 108;
        return 0;
      }
      QZcComplexityLimitation* c = nullptr;
      if ((rc = take(&c)) != 0) return rc;
      u.complexityLimitation = c;
      c->m = 0;
      PEIComplexityLimitation_complimitdata* d = &p->complimitdata;
      if (d->m & 0x01) {
        if ((rc = QZc_cp2usr_scopenomall(&d->scope, &c->scope)) != 0) return rc;
        c->m |= 0x01;
      }
      if (d->m & 0x02) {
        if ((rc = QZc_cp2usr_filter(d->filter, &c->filter)) != 0) return rc;
        c->m |= 0x02;
      }
      if (d->m & 0x04) {
        if ((rc = QZc_cp2usr_syncnomall(&d->sync, &c->sync)) != 0) return rc;
        c->m |= 0x04;
      }
      return 0;
    }
    case 22:
      if ((rc = take(&u.noSuchInvokeId)) != 0) return rc;
      *u.noSuchInvokeId = in->v.noSuchInvokeId ? *in->v.noSuchInvokeId : 0;
      return 0;
    case 25:
      if ((rc = take(&u.invalidOperator)) != 0) return rc;
      *u.invalidOperator = in->v.invalidOperator;
      return 0;
    case 100: {
      PEIActionError* p = in->v.actionError;
      if (!p) return -135;
      QZcActionError* a = nullptr;
      if ((rc = take(&a)) != 0) return rc;
      u.actionError = a;
      if ((rc = head(p, a)) != 0) return rc;
      QZcActionErrorInfo* i = nullptr;
      if ((rc = take(&i)) != 0) return rc;
      a->actionErrorInfo = i;
      i->errorStatus = p->actionErrorInfo.errorStatus;
      PEIActionError_errorInfo* ei = &p->actionErrorInfo.errorInfo;
      switch (ei->t) {
        case kCtx + 0:
          i->t = 0;
          return nosuchArgAction(ei->v.actionArgument, &i->u.noSuchArgumentAction);
        case kCtx + 1:
          i->t = 1;
          if (!ei->v.argumentValue || ei->v.argumentValue->t != kCtx + 0) return -135;
          return invalidArgAction(&ei->v.argumentValue->v.actionValue, &i->u.invalidArgumentValueAction);
        case kCtx + 2:
        case kCtx + 3: {
          i->t = 2;
          PEIActionTypeId at{};
          at.t = ei->t;
          if (ei->t == kCtx + 2) at.v.globalForm = ei->v.globalForm;
          else at.v.localForm = ei->v.localForm;
          return QZc_cp2usr_actiontype(&at, &i->u.actionType);
        }
        default:
          return -135;
      }
    }
    case 101: {
      PEIDeleteError* p = in->v.deleteError;
      if (!p) return -1;
      QZcDeleteError* d = nullptr;
      if ((rc = take(&d)) != 0) return rc;
      u.deleteError = d;
      if ((rc = head(p, d)) != 0) return rc;
      d->info = p->deleteErrorInfo;
      return 0;
    }
    default:
      return -251;
  }
}

// The caller's CMIS error into the PEI error PDU: which errors each
// operation may answer with, which only a linked reply may carry, and the
// conversion of every error's parameter.
#include <cstring>

#include "qzcapitrace.h"
#include "op_copy.h"
#include "qzcops.h"

using qzc_copy::kApp;
using qzc_copy::kCtx;
using qzc_copy::take;

namespace {


// The errors each operation may answer with, by operation number; 1 and 7
// allow none.
const int kGet[] = {0, 1, 2, 3, 4, 16, 7, 10, 107, 102, 103, 104, 109, 19, 20, 108, 106, -1};
const int kSet[] = {0, 1, 2, 3, 4, 16, 8, 24, 25, 10, 107, 102, 103, 104, 109, 19, 20, 108, -1};
const int kEvent[] = {0, 1, 10, 107, 102, 103, 104, 109, 13, 141, 151, -1};
const int kAction[] = {0, 1, 2, 3, 4, 16, 9, 14, 15, 100, 10, 107, 102, 103, 104, 109, 19, 20, 108, -1};
const int kCreate[] = {0, 1, 2, 5, 6, 11, 12, 17, 18, 10, 107, 102, 103, 104, 109, 19, 20, 108, -1};
const int kDelete[] = {0, 1, 2, 3, 4, 16, 10, 107, 102, 103, 104, 109, 19, 20, 108, 101, -1};
const int kCancelGet[] = {22, 105, -1};
const int kNone[] = {-1};
const int* const kErrTable[9] = {kGet, kNone, kSet, kEvent, kAction, kCreate, kDelete, kNone, kCancelGet};
const int kLegalForLinked[] = {7, 8, 10, 101, 100, -1};
const int kIllegalForNotLinked[] = {101, 100, -1};

bool in(const int* list, int code) {
  for (; *list != -1; list++)
    if (*list == code) return true;
  return false;
}

int head(int m, QZcObjectClass* moc, QZcObjectInstance* moi, QZcGenTime* t, int* pm, PEIObjectClass** pmoc,
         PEIObjectInstance* pmoi, atime* pt) {
  *pm = 0;
  if (m & 0x01) {
    int rc = QZc_cp_objclass(moc, pmoc);
    if (rc) return rc;
    *pm |= 0x01;
  }
  if (m & 0x02) {
    int rc = QZc_cp_objinst(moi, pmoi);
    if (rc) return rc;
    *pm |= 0x02;
  }
  if (m & 0x04) {
    int rc = QZc_cp_time(t, pt);
    if (rc) return rc;
    *pm |= 0x04;
  }
  return 0;
}

int getinfostatus(QZcGetInfoStatus* in, PEIGetInfoStatus** out) {
  if (!in) return -345;
  PEIGetInfoStatus* s = take<PEIGetInfoStatus>();
  if (!s) return -3;
  *out = s;
  if (in->t == 0) {
    QZcAttributeIdError* e = in->u.attributeIdError;
    if (!e) return -345;
    if (e->errorStatus != 2 && e->errorStatus != 5) return -95;
    s->v.attributeIdError.errorStatus = static_cast<int16_t>(e->errorStatus);
    int rc = QZc_cp_attrid(e->attributeId, &s->v.attributeIdError.attributeId);
    if (rc) return rc;
    s->v.attributeIdError.m = 0;
    s->t = kCtx + 0;
    return 0;
  }
  if (in->t == 1) {
    s->t = kCtx + 1;
    return QZc_cp_attrmalloc(in->u.attribute, &s->v.attribute);
  }
  return -344;
}

int setinfostatus(QZcSetInfoStatus* in, PEISetInfoStatus** out) {
  if (!in) return -465;
  PEISetInfoStatus* s = take<PEISetInfoStatus>();
  if (!s) return -3;
  *out = s;
  if (in->t == 1) {
    s->t = kCtx + 1;
    return QZc_cp_attrmalloc(in->u.attribute, &s->v.attribute);
  }
  if (in->t != 0) return -464;
  s->t = kCtx + 0;
  PEISetInfoStatus_attributeError* p = &s->v.attributeError;
  p->m = 0;
  QZcAttributeError* e = in->u.attributeError;
  if (!e) return -465;
  int st = e->errorStatus;
  if (st != 2 && st != 5 && st != 6 && st != 24 && st != 25) return -94;
  p->errorStatus = static_cast<int16_t>(st);
  if (e->m & 0x04) {
    p->m |= 0x02;
    if (e->modifyOperator < 0 || e->modifyOperator > 3) return -96;
    p->modifyOperator = e->modifyOperator;
  } else if (st == 24 || st == 25) {
    // These two errors name the operator they refuse.
    return -96;
  }
  if (!e->attributeInfo) return -465;
  int rc = QZc_cp_attrid(e->attributeInfo->attributeId, &p->attributeId);
  if (rc) return rc;
  if (e->attributeInfo->m & 0x02) {
    p->m |= 0x08;
    rc = QZc_cp_attrval(e->attributeInfo->attributeValue, &p->attributeValue);
    if (rc) return rc;
  }
  return 0;
}

int getlisterr(QZcGetListError* in, PEIGetListError** out) {
  if (!in) return -260;
  PEIGetListError* p = take<PEIGetListError>();
  if (!p) return -3;
  *out = p;
  int m = 0;
  int rc = head(in->m, in->moc, in->moi, in->currentTime, &m, &p->managedObjectClass, &p->managedObjectInstance,
                &p->currentTime);
  if (rc) return rc;
  if (in->n < 0 || in->n > QZC_ATTR_LIST_MAX) return -343;
  p->getInfoList.n = in->n;
  for (int i = 0; i < in->n; i++)
    if ((rc = getinfostatus(in->v[i], &p->getInfoList.v[i])) != 0) return rc;
  p->m = m;
  return 0;
}

int setlisterr(QZcSetListError* in, PEISetListError** out) {
  if (!in) return -269;
  PEISetListError* p = take<PEISetListError>();
  if (!p) return -3;
  *out = p;
  int m = 0;
  int rc = head(in->m, in->moc, in->moi, in->currentTime, &m, &p->managedObjectClass, &p->managedObjectInstance,
                &p->currentTime);
  if (rc) return rc;
  if (in->n < 0 || in->n > QZC_ATTR_LIST_MAX) return -463;
  p->setInfoList.n = in->n;
  for (int i = 0; i < in->n; i++)
    if ((rc = setinfostatus(in->v[i], &p->setInfoList.v[i])) != 0) return rc;
  p->m = m;
  return 0;
}

int nosuchAction(QZcNoSuchAction* in, PEINoSuchAction** out) {
  if (!in) return -264;
  PEINoSuchAction* p = take<PEINoSuchAction>();
  if (!p) return -3;
  *out = p;
  int rc = QZc_cp_objclass(in->moc, &p->managedObjectClass);
  if (rc) return rc;
  return QZc_cp_actiontype(in->actionType, &p->actionType);
}

int nosuchEventType(QZcNoSuchEventType* in, PEINoSuchEventType** out) {
  if (!in) return -266;
  PEINoSuchEventType* p = take<PEINoSuchEventType>();
  if (!p) return -3;
  *out = p;
  int rc = QZc_cp_objclass(in->moc, &p->managedObjectClass);
  if (rc) return rc;
  if (in->eventType && in->eventType->t == QZC_SNMP_TRAP_FORM) return -496;
  return QZc_cp_eventtype(in->eventType, &p->eventType);
}

int nosuchArgAction(QZcNoSuchArgumentAction* in, PEINoSuchArgument** out) {
  if (!in) return -267;
  PEINoSuchArgument* p = take<PEINoSuchArgument>();
  if (!p) return -3;
  *out = p;
  p->t = kCtx + 0;
  p->v.actionId.m = 0;
  if (in->m & 0x01) {
    int rc = QZc_cp_objclass(in->moc, &p->v.actionId.managedObjectClass);
    if (rc) return rc;
    p->v.actionId.m = 1;
  }
  return QZc_cp_actiontype(in->actionType, &p->v.actionId.actionType);
}

int nosuchArgEvent(QZcNoSuchArgumentEvent* in, PEINoSuchArgument** out) {
  if (!in) return -265;
  PEINoSuchArgument* p = take<PEINoSuchArgument>();
  if (!p) return -3;
  *out = p;
  p->t = kCtx + 1;
  p->v.eventId.m = 0;
  if (in->m & 0x01) {
    int rc = QZc_cp_objclass(in->moc, &p->v.eventId.managedObjectClass);
    if (rc) return rc;
    p->v.eventId.m = 1;
  }
  if (in->eventType && in->eventType->t == QZC_SNMP_TRAP_FORM) return -496;
  return QZc_cp_eventtype(in->eventType, &p->v.eventId.eventType);
}

int invalidArgAction(QZcActionInfo* in, PEIInvalidArgumentValue** out) {
  if (!in) return -262;
  PEIInvalidArgumentValue* p = take<PEIInvalidArgumentValue>();
  if (!p) return -3;
  *out = p;
  p->t = kCtx + 0;
  int rc = QZc_cp_actiontype(in->actionType, &p->v.actionValue.actionType);
  if (rc) return rc;
  p->v.actionValue.m = 0;
  if (in->m & 0x02) {
    if ((rc = QZc_cp_any(in->actionInfoArg, &p->v.actionValue.actionInfoArg)) != 0) return rc;
    p->v.actionValue.m = 0x02;
  }
  return 0;
}

int invalidArgEvent(QZcEventValue* in, PEIInvalidArgumentValue** out) {
  if (!in) return -263;
  PEIInvalidArgumentValue* p = take<PEIInvalidArgumentValue>();
  if (!p) return -3;
  *out = p;
  p->t = kCtx + 1;
  if (in->eventType && in->eventType->t == QZC_SNMP_TRAP_FORM) return -496;
  int rc = QZc_cp_eventtype(in->eventType, &p->v.eventValue.eventType);
  if (rc) return rc;
  p->v.eventValue.m = 0;
  if (in->m & 0x02) {
    rc = QZc_cp_eventarg(in->eventInfo, &p->v.eventValue.eventInfo, in->eventType->t);
    if (rc) return rc;
    p->v.eventValue.m = 0x02;
  }
  return 0;
}

int procfail(QZcProcessingFailure* in, PEIProcessingFailure** out, int err) {
  PEIProcessingFailure* p = take<PEIProcessingFailure>();
  if (!p) return -3;
  *out = p;
  p->m = 0;
  if (err == 107) return 0;
  if (!in) return -268;
  p->m = 1;
  PEIProcessingFailure_processfaildata* d = &p->processfaildata;
  d->m = 0;
  int rc = QZc_cp_objclass(in->moc, &d->managedObjectClass);
  if (rc) return rc;
  if (in->m & 0x02) {
    if ((rc = QZc_cp_objinst(in->moi, &d->managedObjectInstance)) != 0) return rc;
    d->m = 2;
  }
  if ((rc = QZc_cp_oid(&in->errorId, &d->specificErrorInfo.errorId)) != 0) return rc;
  return QZc_cp_any(in->errorInfo, &d->specificErrorInfo.errorInfo);
}

int complexityLim(QZcComplexityLimitation* in, PEIComplexityLimitation** out, int err) {
  PEIComplexityLimitation* p = take<PEIComplexityLimitation>();
  if (!p) return -3;
  *out = p;
  p->m = 0;
  if (err == 108) return 0;
  if (!in) return -257;
  p->m = 1;
  PEIComplexityLimitation_complimitdata* d = &p->complimitdata;
  d->m = 0;
  int rc;
  if (in->m & 0x01) {
    if ((rc = QZc_cp_scope(&in->scope, &d->scope)) != 0) return rc;
    d->m |= 0x01;
  }
  if (in->m & 0x02) {
    if ((rc = QZc_cp_filter(in->filter, &d->filter)) != 0) return rc;
    d->m |= 0x02;
  }
  if (in->m & 0x04) {
    if ((rc = QZc_cp_sync(&in->sync, &d->sync)) != 0) return rc;
    d->m |= 0x04;
  }
  return 0;
}

int actionError(QZcActionError* in, PEIActionError** out) {
  if (!in) return -256;
  PEIActionError* p = take<PEIActionError>();
  if (!p) return -3;
  *out = p;
  int rc = head(in->m, in->moc, in->moi, in->currentTime, &p->m, &p->managedObjectClass, &p->managedObjectInstance,
                &p->currentTime);
  if (rc) return rc;
  QZcActionErrorInfo* e = in->actionErrorInfo;
  if (!e) return -256;
  int st = e->errorStatus;
  if (st != 2 && st != 9 && st != 14 && st != 15) return -131;
  p->actionErrorInfo.errorStatus = static_cast<int16_t>(st);
  PEIActionError_errorInfo* ei = &p->actionErrorInfo.errorInfo;
  switch (e->t) {
    case 0:
      ei->t = kCtx + 0;
      return nosuchArgAction(e->u.noSuchArgumentAction, &ei->v.actionArgument);
    case 1:
      ei->t = kCtx + 1;
      return invalidArgAction(e->u.invalidArgumentValueAction, &ei->v.argumentValue);
    case 2: {
      // The action type's own tags are those of the alternatives here.
      PEIActionTypeId at{};
      if ((rc = QZc_cp_actiontype(e->u.actionType, &at)) != 0) return rc;
      ei->t = at.t;
      if (at.t == kCtx + 2) ei->v.globalForm = at.v.globalForm;
      else ei->v.localForm = at.v.localForm;
      return 0;
    }
    default:
      return -132;
  }
}

int deleteError(QZcDeleteError* in, PEIDeleteError** out) {
  if (!in) return -258;
  PEIDeleteError* p = take<PEIDeleteError>();
  if (!p) return -3;
  *out = p;
  int rc = head(in->m, in->moc, in->moi, in->currentTime, &p->m, &p->managedObjectClass, &p->managedObjectInstance,
                &p->currentTime);
  if (rc) return rc;
  if (in->info != 2) return -93;
  p->deleteErrorInfo = 2;
  return 0;
}

// The PEI alternative of each caller's code.
int alternativeOf(int code) {
  switch (code) {
    case 105: return 21;
    case 106: return 23;
    case 107: return 10;
    case 108: return 20;
    case 109: return 105;
    case 141: return 14;
    case 151: return 15;
    default: return code;
  }
}

}  // namespace

int QZc_chk_errcode(int operation, int err_code, int linked) {
  if (operation < 0 || operation > 8) return -255;
  if (!in(kErrTable[operation], err_code)) return -254;
  if (linked && !in(kLegalForLinked, err_code)) return -28;
  if (!linked && in(kIllegalForNotLinked, err_code)) return -29;
  return 0;
}

int QZc_cp_error(int operation, QZcErrors* e, PEINMErrorPDU** pppeierr, int linked) {
  if (!e) return -259;
  int rc = QZc_chk_errcode(operation, e->t, linked);
  if (rc) return rc;
  PEINMErrorPDU* p = take<PEINMErrorPDU>();
  if (!p) return -3;
  *pppeierr = p;
  p->t = kCtx + alternativeOf(e->t);
  auto& u = e->u;
  switch (e->t) {
    case 0: return QZc_cp_objclass(u.noSuchObjectClass, &p->v.noSuchObjectClass);
    case 1: return QZc_cp_objinst(u.noSuchObjectInstance, &p->v.noSuchObjectInstance);
    case 11: return QZc_cp_objinst(u.duplicateMOI, &p->v.duplMOInstance);
    case 12: return QZc_cp_objinst(u.noSuchRefObj, &p->v.noSuchRefObject);
    case 17: return QZc_cp_objinst(u.invalidObjectInstance, &p->v.invalidObjectInstance);
    case 3: return QZc_cp_sync(u.syncNotSupported, &p->v.syncNotSupported);
    case 16: return QZc_cp_scope(u.invalidScope, &p->v.invalidScope);
    case 4: return QZc_cp_filter(u.invalidFilter, &p->v.invalidFilter);
    case 5: return QZc_cp_attrid(u.noSuchAttribute, &p->v.noSuchAttributeId);
    case 6: return QZc_cp_attrmalloc(u.invalidAttributeValue, &p->v.invalidAttributeValue);
    case 7: return getlisterr(u.getListError, &p->v.getListError);
    case 8: return setlisterr(u.setListError, &p->v.setListError);
    case 9: return nosuchAction(u.noSuchAction, &p->v.noSuchAction);
    case 13: return nosuchEventType(u.noSuchEventType, &p->v.noSuchEventType);
    case 14: return nosuchArgAction(u.noSuchArgumentAction, &p->v.noSuchArgument);
    case 141: return nosuchArgEvent(u.noSuchArgumentEvent, &p->v.noSuchArgument);
    case 15: return invalidArgAction(u.invalidArgumentValueAction, &p->v.invalidArgumentValue);
    case 151: return invalidArgEvent(u.invalidArgumentValueEvent, &p->v.invalidArgumentValue);
    case 100: return actionError(u.actionError, &p->v.actionError);
    case 101: return deleteError(u.deleteError, &p->v.deleteError);
    case 10:
    case 107: return procfail(u.processingFailure, &p->v.processingFailure, e->t);
    case 20:
    case 108: return complexityLim(u.complexityLimitation, &p->v.complexityLimitation, e->t);
    case 18: {
      QZcAttrIdList* l = u.missingAttributeValue;
      if (!l || l->n < 0 || l->n > QZC_ATTR_LIST_MAX) return -214;
      p->v.missingAttributeValue.n = l->n;
      for (int i = 0; i < l->n; i++)
        if ((rc = QZc_cp_attridmalloc(l->v[i], &p->v.missingAttributeValue.v[i])) != 0) return rc;
      return 0;
    }
    case 19: {
      QZcObject* o = u.classInstanceConflict;
      if (!o) return -373;
      if ((rc = QZc_cp_objclass(o->oc, &p->v.classInstanceConflict.baseManagedObjectClass)) != 0) return rc;
      return QZc_cp_objinst(o->oi, &p->v.classInstanceConflict.baseManagedObjectInstance);
    }
    case 22:
      if (!u.noSuchInvokeId) return -271;
      p->v.noSuchInvokeId = u.noSuchInvokeId;
      return 0;
    case 25:
      if (!u.invalidOperator) return -261;
      p->v.invalidOperator = *u.invalidOperator;
      return 0;
    case 2:
    case 24:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
    case 109:
      return 0;
    default:
      return -253;
  }
}

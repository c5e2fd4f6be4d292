// Encoded PEI messages of every alternative the receiving primitives read,
// built from the test values with the library's own copies and encoder:
// the inputs of the bad-input tables and the seeds of the fuzz corpus.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "qzcapitrace.h"
#include "qzcops.h"
#include "svc_values.h"

namespace svctest {

using Octets = std::vector<unsigned char>;

inline Octets encodeMessage(PEIMSG* m) {
  unsigned char* start = nullptr;
  int len = 0;
  if (QZc_encode_pei(m, &start, &len) != 0) std::abort();
  return Octets(start, start + len);
}

template <class Head>
void fillRequestHead(Head* h) {
  Values& V = values();
  if (QZc_cp_objclass(V.base.oc, &h->baseManagedObjectClass) ||
      QZc_cp_objinst(V.base.oi, &h->baseManagedObjectInstance) || QZc_cp_scope(&V.scope, &h->scope) ||
      QZc_cp_filter(&V.filter, &h->filter) || QZc_cp_accesscntl(&V.ac, &h->accessControl))
    std::abort();
  h->synchronization = 1;
  h->m |= 0x04 | 0x08 | 0x10 | 0x20;
}

template <class Res>
void fillResultHead(Res* r) {
  Values& V = values();
  if (QZc_cp_objclass(V.base.oc, &r->managedObjectClass) || QZc_cp_objinst(V.base.oi, &r->managedObjectInstance) ||
      QZc_cp_time(&V.time, &r->currentTime))
    std::abort();
  r->m |= 0x07;
}

inline void fillAttrs(PEIAttributeList* l) {
  Values& V = values();
  l->n = V.list.n;
  for (int i = 0; i < V.list.n; i++)
    if (QZc_cp_attrmalloc(V.list.v[i], &l->v[i])) std::abort();
}

template <class T>
T* fresh() {
  T* p = static_cast<T*>(QZc_apiaamalloc(static_cast<int>(sizeof(T))));
  std::memset(static_cast<void*>(p), 0, sizeof(T));
  return p;
}

// Named messages, one of each alternative.
inline std::vector<std::pair<std::string, Octets>> sampleMessages() {
  Values& V = values();
  std::vector<std::pair<std::string, Octets>> out;
  if (QZc_init_encode_buff() != 0) std::abort();
  auto add = [&](const char* name, PEIMSG& m) { out.emplace_back(name, encodeMessage(&m)); };
  {
    PEIMSG m{};
    m.t = 0x4003;
    fillRequestHead(&m.v.cmisGetRequest);
    m.v.cmisGetRequest.attributeIdList.n = V.idList.n;
    for (int i = 0; i < V.idList.n; i++)
      if (QZc_cp_attridmalloc(V.idList.v[i], &m.v.cmisGetRequest.attributeIdList.v[i])) std::abort();
    m.v.cmisGetRequest.m |= 0x40;
    add("get-request", m);
  }
  {
    PEIMSG m{};
    m.t = 0x4006;
    fillRequestHead(&m.v.cmisConfSetRequest);
    m.v.cmisConfSetRequest.modifyAttributeList.n = V.modList.n;
    for (int i = 0; i < V.modList.n; i++)
      if (QZc_cp_modattrmalloc(V.modList.v[i], &m.v.cmisConfSetRequest.modifyAttributeList.v[i])) std::abort();
    add("set-request", m);
  }
  {
    PEIMSG m{};
    m.t = 0x4009;
    PEIActionArgument* a = fresh<PEIActionArgument>();
    fillRequestHead(a);
    if (QZc_cp_actiontype(&V.actionType, &a->actionInfo.actionType) ||
        QZc_cp_any(&V.info, &a->actionInfo.actionInfoArg))
      std::abort();
    a->actionInfo.m = 0x02;
    m.v.cmisConfActionRequest = a;
    add("action-request", m);
  }
  {
    PEIMSG m{};
    m.t = 0x400b;
    PEICreateArgument* a = fresh<PEICreateArgument>();
    if (QZc_cp_objclass(&V.oc, &a->managedObjectClass) ||
        QZc_cp_objinst(&V.oi, &a->choice.v.superiorObjectInstance) ||
        QZc_cp_objinst(&V.ref, &a->referenceObjectInstance) || QZc_cp_accesscntl(&V.ac, &a->accessControl))
      std::abort();
    a->choice.t = 0x4008;
    fillAttrs(&a->attributeList);
    a->m = 0x1e;
    m.v.cmisCreateRequest = a;
    add("create-request", m);
  }
  {
    PEIMSG m{};
    m.t = 0x400d;
    fillRequestHead(&m.v.cmisDeleteRequest);
    add("delete-request", m);
  }
  for (bool trap : {false, true}) {
    PEIMSG m{};
    m.t = trap ? 0x4000 : 0x4001;
    PEIEventReportArgument* a = fresh<PEIEventReportArgument>();
    if (QZc_cp_objclass(&V.oc, &a->managedObjectClass) || QZc_cp_objinst(&V.oi, &a->managedObjectInstance) ||
        QZc_cp_eventtype(trap ? &V.trapType : &V.eventType, &a->eventType) ||
        QZc_cp_eventarg(trap ? &V.trapInfo : &V.info, &a->eventInfo, trap ? QZC_SNMP_TRAP_FORM : QZC_LOCAL_FORM))
      std::abort();
    a->m = 0x10;
    if (!trap && QZc_cp_time(&V.time, &a->eventTime) == 0) a->m |= 0x04;
    m.v.cmisEventReport = a;
    add(trap ? "trap-report" : "event-report", m);
  }
  {
    PEIMSG m{};
    m.t = 0x4004;
    PEIGetResult* r = fresh<PEIGetResult>();
    fillResultHead(r);
    fillAttrs(&r->attributeList);
    r->m |= 0x08;
    m.v.cmisGetResult = r;
    add("get-result", m);
    m.t = 0x4007;
    add("set-result", m);
    m.t = 0x400c;
    add("create-result", m);
  }
  {
    PEIMSG m{};
    m.t = 0x400a;
    PEIActionResult* r = fresh<PEIActionResult>();
    fillResultHead(r);
    if (QZc_cp_actiontype(&V.replyType, &r->actionReply.actionType) ||
        QZc_cp_any(&V.reply, &r->actionReply.actionReplyInfo))
      std::abort();
    r->m |= 0x08;
    m.v.cmisConfActionResult = r;
    add("action-result", m);
  }
  {
    PEIMSG m{};
    m.t = 0x400e;
    PEIDeleteResult* r = fresh<PEIDeleteResult>();
    fillResultHead(r);
    m.v.cmisDeleteResult = r;
    add("delete-result", m);
  }
  {
    PEIMSG m{};
    m.t = 0x4002;
    PEIEventReportResult* r = fresh<PEIEventReportResult>();
    fillResultHead(r);
    if (QZc_cp_eventtype(&V.replyEventType, &r->eventReply.eventType) ||
        QZc_cp_any(&V.reply, &r->eventReply.eventReplyInfo))
      std::abort();
    r->eventReply.m = 0x02;
    r->m |= 0x08;
    m.v.cmisConfEventResult = r;
    add("event-result", m);
  }
  {
    PEIMSG m{};
    m.t = 0x4010;
    QZcErrors e{};
    e.t = 19;
    e.u.classInstanceConflict = &V.base;
    if (QZc_cp_error(QZC_OPN_GET, &e, &m.v.errorPDU, 0)) std::abort();
    add("error", m);
  }
  {
    PEIMSG m{};
    m.t = 0x4011;
    PEIGetNextPDU* g = fresh<PEIGetNextPDU>();
    if (QZc_cp_vbl(&V.vbl, &g->variable_bindings)) std::abort();
    static unsigned char pub[] = {'p', 'u', 'b'};
    g->community = octstgv{3, pub};
    m.v.getNextPDU = g;
    add("get-next", m);
  }
  return out;
}

}  // namespace svctest

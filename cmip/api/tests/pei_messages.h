// PEI messages for the exchanges of the client's tests, built and read with
// the codec as an application's primitives would.
#pragma once

#include "codec_fixture.h"
#include "qzc_pei.h"

namespace peitest {

using codectest::Bytes;

inline Bytes encodePei(const PEIMSG& m, int room = 4096) {
  Bytes out;
  if (codectest::encode(&out, room, [&] { return fPEIMSG(&m); }) != 0) std::abort();
  return out;
}

// A get of object class `cls` (local form), instance `inst`.
inline Bytes getRequest(int cls, const std::string& inst) {
  static PEIObjectClass c{};
  c.t = 0x4001;
  c.v.localForm = cls;
  PEIMSG m{};
  m.t = 0x4003;
  m.v.cmisGetRequest.baseManagedObjectClass = &c;
  m.v.cmisGetRequest.baseManagedObjectInstance.t = 0x4003;
  m.v.cmisGetRequest.baseManagedObjectInstance.v.nonSpecificForm =
      octstgv{static_cast<int32_t>(inst.size()), reinterpret_cast<unsigned char*>(const_cast<char*>(inst.data()))};
  return encodePei(m, 4096 + static_cast<int>(inst.size()));
}

// An event report of object class `cls` with event type `type`.
inline Bytes eventReport(int cls, int type) {
  static PEIObjectClass c{};
  c.t = 0x4001;
  c.v.localForm = cls;
  static unsigned char ab[] = {'a', 'b'};
  static PEIEventReportArgument arg{};
  arg.managedObjectClass = &c;
  arg.managedObjectInstance.t = 0x4003;
  arg.managedObjectInstance.v.nonSpecificForm = octstgv{2, ab};
  arg.eventType.t = 0x4007;
  arg.eventType.v.localForm = type;
  PEIMSG m{};
  m.t = 0x4000;
  m.v.cmisEventReport = &arg;
  return encodePei(m);
}

inline Bytes cancelGet(int id, bool answer) {
  static PEIInvokeIDType v;
  v = id;
  PEIMSG m{};
  m.t = answer ? 0x4021 : 0x4020;
  m.v.cmisCancelGetRequest = &v;
  return encodePei(m);
}

// The choice code of a PEI message, and for a get its object class; -1
// when the octets are no PEI message.
inline int choiceOf(const unsigned char* p, int n, int* cls = nullptr) {
  codectest::Decode d(Bytes(p, p + n));
  PEIMSG* m = nullptr;
  if (d.run([&] { m = aPEIMSG(); }) != 0 || !m) return -1;
  if (cls && m->t == 0x4003 && m->v.cmisGetRequest.baseManagedObjectClass)
    *cls = m->v.cmisGetRequest.baseManagedObjectClass->v.localForm;
  if (cls && m->t == 0x4000 && m->v.cmisEventReport && m->v.cmisEventReport->managedObjectClass)
    *cls = m->v.cmisEventReport->managedObjectClass->v.localForm;
  return m->t;
}

}  // namespace peitest

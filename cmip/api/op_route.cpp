// The object a request is routed by, in the postmaster module's records: the
// class and a non-specific instance have the PEI records' layout and go as
// they are; a name of RDNs is copied, since its values are of the other
// module, into records of the API pool (released at the primitive's exit).
#include <type_traits>

#include "op_flow.h"

namespace qzc::op {

namespace {

// The alternatives the PEI module's value shares with the postmaster's: the
// same tags, so the same choice codes, and the same records.
static_assert(sizeof(PEIWyckSmi) == sizeof(PSERVERWyckSmi), "the two modules' WyckSmi differ");
static_assert(sizeof(PEICmotSysId) == sizeof(PSERVERCmotSysId), "the two modules' CmotSysId differ");

bool copyValue(const PEIAttributeValue& in, PSERVERAttributeValue* out) {
  out->t = in.t;
  switch (in.t) {
    case 2: out->v.snumber = in.v.snumber; return true;
    case 4: out->v.sstring = in.v.sstring; return true;
    case 5: return true;
    case 6: out->v.object = in.v.object; return true;
    case 9: out->v.real = in.v.real; return true;
    case 0x2000: out->v.internet = in.v.internet; return true;
    case 0x2001: out->v.counter = in.v.counter; return true;
    case 0x2002: out->v.gauge = in.v.gauge; return true;
    case 0x2003: out->v.ticks = in.v.ticks; return true;
    case 0x2004: out->v.arbitrary = in.v.arbitrary; return true;
    case 0x4000: out->v.av = in.v.av; return true;
    case 0x4001: std::memcpy(&out->v.wycksmi, &in.v.wycksmi, sizeof in.v.wycksmi); return true;
    case 0x4002: std::memcpy(&out->v.cmotSysId, &in.v.cmotSysId, sizeof in.v.cmotSysId); return true;
    default: return false;
  }
}

bool copyName(const PEIRDNSequence& in, PSERVERRDNSequence* out) {
  if (in.n < 0 || in.n > 16) return false;
  out->n = in.n;
  for (int i = 0; i < in.n; i++) {
    const PEIRelativeDistinguishedName* rdn = in.v[i];
    if (!rdn || rdn->n < 0 || rdn->n > 6) return false;
    auto* r = static_cast<PSERVERRelativeDistinguishedName*>(QZc_apiaamalloc(sizeof(PSERVERRelativeDistinguishedName)));
    if (!r) return false;
    std::memset(r, 0, sizeof *r);
    r->n = rdn->n;
    for (int k = 0; k < rdn->n; k++) {
      r->v[k].m = rdn->v[k].m;
      r->v[k].attributeType = rdn->v[k].attributeType;
      if (!copyValue(rdn->v[k].attributeValue, &r->v[k].attributeValue)) return false;
    }
    out->v[i] = r;
  }
  return true;
}

}  // namespace

PSERVERObjectInstance* routingInstance(PEIObjectInstance* i) {
  if (!i) return nullptr;
  if (i->t == 0x4003) return reinterpret_cast<PSERVERObjectInstance*>(i);
  if (i->t != 0x4002 && i->t != 0x4004) return nullptr;
  auto* out = static_cast<PSERVERObjectInstance*>(QZc_apiaamalloc(sizeof(PSERVERObjectInstance)));
  if (!out) return nullptr;
  std::memset(out, 0, sizeof *out);
  out->t = i->t;
  // Both name forms have the one layout in either module.
  if (!copyName(i->v.distinguishedName, &out->v.distinguishedName)) return nullptr;
  return out;
}

}  // namespace qzc::op

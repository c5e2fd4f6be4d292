// The caller's records every service test sends, one of each kind a
// keyword takes, and the comparisons of what a peer delivered with them.
// Values are compared by their BER encoding through the support library,
// so that an encoded value delivered as the record it decodes to still
// counts as the same value.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "qzcmapi.h"
#include "qzcops.h"

namespace svctest {

inline bool sameOid(const QZcObjectId& a, const QZcObjectId& b) {
  if (a.length != b.length) return false;
  for (int i = 0; i < a.length; i++)
    if (a.id[i] != b.id[i]) return false;
  return true;
}

inline bool sameClass(const QZcObjectClass* a, const QZcObjectClass* b) {
  if (!a || !b) return a == b;
  if (a->t != b->t) return false;
  return a->t == QZC_LOCAL_FORM ? a->u.localForm == b->u.localForm
                                : a->t != QZC_GLOBAL_FORM || sameOid(a->u.globalForm, b->u.globalForm);
}

inline std::vector<unsigned char> encoded(const QZcAttributeValue* v) {
  std::vector<unsigned char> out(1 << 16);
  int n = QZcEncode(v, out.data(), static_cast<int>(out.size()));
  if (n < 0) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

inline bool sameValue(const QZcAttributeValue* a, const QZcAttributeValue* b) {
  if (!a || !b) return a == b;
  std::vector<unsigned char> ea = encoded(a), eb = encoded(b);
  return !ea.empty() && ea == eb;
}

inline bool sameBytes(int32_t la, const uint8_t* a, int32_t lb, const uint8_t* b) {
  return la == lb && (la == 0 || std::memcmp(a, b, static_cast<size_t>(la)) == 0);
}

inline bool sameInstance(const QZcObjectInstance* a, const QZcObjectInstance* b) {
  if (!a || !b) return a == b;
  if (a->t != b->t) return false;
  if (a->t == QZC_OI_NONSPECIFIC)
    return sameBytes(a->u.nonSpecificForm.length, a->u.nonSpecificForm.value, b->u.nonSpecificForm.length,
                     b->u.nonSpecificForm.value);
  if (a->u.dn.n != b->u.dn.n) return false;
  for (int i = 0; i < a->u.dn.n; i++) {
    const QZcRelativeDistinguishedName* ra = a->u.dn.v[i];
    const QZcRelativeDistinguishedName* rb = b->u.dn.v[i];
    if (ra->n != rb->n) return false;
    for (int k = 0; k < ra->n; k++)
      if (!sameOid(ra->ava[k].attributeType, rb->ava[k].attributeType) ||
          !sameValue(&ra->ava[k].attributeValue, &rb->ava[k].attributeValue))
        return false;
  }
  return true;
}

inline bool sameObject(const QZcObject* a, const QZcObject* b) {
  if (!a || !b) return a == b;
  return sameClass(a->oc, b->oc) && sameInstance(a->oi, b->oi);
}

inline bool sameAttrList(const QZcAttrList* a, const QZcAttrList* b) {
  if (!a || !b) return a == b;
  if (a->n != b->n) return false;
  for (int i = 0; i < a->n; i++)
    if (!sameClass(&a->v[i]->attributeId, &b->v[i]->attributeId) ||
        !sameValue(&a->v[i]->attributeValue, &b->v[i]->attributeValue))
      return false;
  return true;
}

inline bool sameTime(const QZcGenTime* a, const QZcGenTime* b) {
  if (!a || !b) return a == b;
  return a->sec == b->sec && a->minute == b->minute && a->hour == b->hour && a->mday == b->mday &&
         a->mon == b->mon && a->year == b->year && a->msec == b->msec && a->ofs_min == b->ofs_min &&
         a->ofs_hour == b->ofs_hour;
}

// An encoded value as given (encoded not 0) and as delivered (encoded 1).
inline bool sameAny(const QZcAnyType* a, const QZcAnyType* b) {
  if (!a || !b) return a == b;
  return b->encoded == 1 && sameBytes(a->len, a->ptr, b->len, b->ptr);
}

inline bool sameSyntax(const QZcObjectSyntax& a, const QZcObjectSyntax& b) {
  QZcAttributeValue va{}, vb{};
  va.t = vb.t = QZC_VAL_OS;
  va.u.os = a;
  vb.u.os = b;
  return sameValue(&va, &vb);
}

inline bool sameTrap(const QZcAgentTrap* a, const QZcAgentTrap* b) {
  if (!a || !b) return a == b;
  if (a->generic_trap != b->generic_trap || a->specific_trap != b->specific_trap || a->time_stamp != b->time_stamp ||
      !sameBytes(a->community.length, a->community.value, b->community.length, b->community.value))
    return false;
  if (a->vbl->n != b->vbl->n) return false;
  for (int i = 0; i < a->vbl->n; i++)
    if (!sameOid(a->vbl->v[i]->name, b->vbl->v[i]->name) || !sameSyntax(a->vbl->v[i]->value, b->vbl->v[i]->value))
      return false;
  return true;
}

inline bool sameExternal(const QZcExternal* a, const QZcExternal* b) {
  if (!a || !b) return a == b;
  return a->ctxid == b->ctxid && (!a->oid || (b->oid && sameOid(*a->oid, *b->oid))) &&
         std::string(a->objdesc ? a->objdesc : "") == std::string(b->objdesc ? b->objdesc : "") &&
         a->encoding == b->encoding && sameBytes(a->length, a->data, b->length, b->data);
}

inline bool sameScope(const QZcScope* a, const QZcScope* b) {
  if (!a || !b) return a == b;
  return a->t == b->t && a->scope == b->scope;
}

// Filters of items and their and/or/not trees.
inline bool sameFilter(const QZcFilter* a, const QZcFilter* b) {
  if (!a || !b) return a == b;
  if (a->t != b->t) return false;
  switch (a->t) {
    case QZC_FILTER_ITEM:
      if (a->u.item.t != b->u.item.t) return false;
      if (a->u.item.t == QZC_FI_PRESENT) return sameClass(a->u.item.u.present, b->u.item.u.present);
      if (a->u.item.t == QZC_FI_SUBSTRINGS) return a->u.item.u.substrings->n == b->u.item.u.substrings->n;
      return sameClass(&a->u.item.u.attribute->attributeId, &b->u.item.u.attribute->attributeId) &&
             sameValue(&a->u.item.u.attribute->attributeValue, &b->u.item.u.attribute->attributeValue);
    case QZC_FILTER_NOT:
      return sameFilter(a->u.Not, b->u.Not);
    default:
      if (a->u.andor.n != b->u.andor.n) return false;
      for (int i = 0; i < a->u.andor.n; i++)
        if (!sameFilter(a->u.andor.v[i], b->u.andor.v[i])) return false;
      return true;
  }
}

// One record of every kind a keyword of the services takes. Built once in
// the test process; the agents forked from it hold the same.
struct Values {
  QZcOIdType arcs[9] = {1, 3, 6, 1, 4, 1, 42, 7, 4294967295u};
  QZcObjectClass oc{};
  QZcObjectClass localClass{};
  QZcRelativeDistinguishedName rdn[2]{};
  QZcObjectInstance oi{};
  QZcObject base{&oc, &oi};
  QZcObjectInstance ref{};
  QZcExternal ac{};
  QZcObjectId acOid{4, arcs};
  uint8_t acData[3] = {1, 2, 3};
  int32_t sync = 1;
  QZcScope scope{QZC_SCOPE_BASE_TO_NTH, 3};
  QZcAttribute filterAttr{};
  QZcFilter leaf{}, notLeaf{}, filter{};
  std::vector<QZcAttributeId> ids;
  QZcAttrIdList idList{};
  // Every value form of an attribute: the object syntax kinds, CMOT
  // system ids, an encoded value, records, tagged and universal values.
  std::vector<QZcAttribute> attrs;
  QZcAttrList list{};
  QZcValue recItems[2]{};
  QZcValue tagged{};
  uint8_t anyOctets[5] = {0x04, 0x03, 'a', 'n', 'y'};
  uint8_t ip[4] = {10, 1, 2, 3};
  std::string opaque = std::string("\x00\x01\xff op", 6);
  std::string text = "a string value";
  // Tenths of a second and a zone (carried when utc is set) survive the
  // generalized time.
  QZcGenTime time{1, 2, 3, 4, 5, 2026, 600, 30, 1, 1};
  QZcActionType actionType{};
  QZcActionType replyType{};
  uint8_t infoOctets[4] = {0x02, 0x02, 0x01, 0x00};
  uint8_t replyOctets[6] = {0x30, 0x04, 0x02, 0x02, 0x7f, 0x7f};
  QZcAnyType info{1, 4, infoOctets};
  QZcAnyType reply{1, 6, replyOctets};
  QZcEventType eventType{};
  QZcEventType replyEventType{};
  QZcEventType trapType{};
  // A trap of 64 bindings, one a 512-octet string, and an empty community.
  std::vector<QZcVarBind> binds;
  QZcVarBindList vbl{};
  std::string big = std::string(512, 'x');
  QZcAgentTrap trap{};
  QZcAnyType trapInfo{0, 0, nullptr};
  std::vector<QZcModifyItem> mods;
  QZcModList modList{};

  Values() {
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = QZcObjectId{9, arcs};
    localClass.t = QZC_LOCAL_FORM;
    localClass.u.localForm = 77;
    for (int r = 0; r < 2; r++) {
      rdn[r].n = r + 1;
      for (int k = 0; k <= r; k++) {
        rdn[r].ava[k].attributeType = QZcObjectId{static_cast<uint16_t>(3 + k), arcs};
        rdn[r].ava[k].attributeValue.t = QZC_VAL_OS;
        rdn[r].ava[k].attributeValue.u.os.t = QZC_OS_STRING;
        rdn[r].ava[k].attributeValue.u.os.u.string.length = static_cast<int32_t>(text.size() - k);
        rdn[r].ava[k].attributeValue.u.os.u.string.value = reinterpret_cast<uint8_t*>(text.data());
      }
    }
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 2;
    oi.u.dn.v[0] = &rdn[0];
    oi.u.dn.v[1] = &rdn[1];
    ref.t = QZC_OI_NONSPECIFIC;
    ref.u.nonSpecificForm.length = 4;
    ref.u.nonSpecificForm.value = reinterpret_cast<uint8_t*>(text.data());
    ac.ctxid = 3;
    ac.oid = &acOid;
    ac.objdesc = const_cast<char*>("access");
    ac.encoding = QZC_EXT_OCTET_ALIGNED;
    ac.length = 3;
    ac.data = acData;

    auto addOs = [&](QZcObjectSyntax os) {
      QZcAttribute a{};
      a.attributeId.t = QZC_LOCAL_FORM;
      a.attributeId.u.localForm = static_cast<int32_t>(attrs.size());
      a.attributeValue.t = QZC_VAL_OS;
      a.attributeValue.u.os = os;
      attrs.push_back(a);
    };
    QZcObjectSyntax os{};
    os.t = QZC_OS_ADDRESS;
    os.u.address.t = QZC_NETADDR_IP;
    std::memcpy(os.u.address.u.ipAddress, ip, 4);
    addOs(os);
    os = QZcObjectSyntax{};
    os.t = QZC_OS_COUNTER, os.u.counter = 4000000000u;
    addOs(os);
    os.t = QZC_OS_GAUGE, os.u.gauge = 7;
    addOs(os);
    os.t = QZC_OS_TICKS, os.u.ticks = 123456;
    addOs(os);
    os.t = QZC_OS_ARBITRARY;
    os.u.arbitrary = QZcOpaque{static_cast<int32_t>(opaque.size()), reinterpret_cast<uint8_t*>(opaque.data())};
    addOs(os);
    os.t = QZC_OS_NUMBER, os.u.number = -2147483647;
    addOs(os);
    os.t = QZC_OS_STRING;
    os.u.string.length = static_cast<int32_t>(text.size());
    os.u.string.value = reinterpret_cast<uint8_t*>(text.data());
    addOs(os);
    os.t = QZC_OS_OBJECT, os.u.object = QZcObjectId{9, arcs};
    addOs(os);
    os = QZcObjectSyntax{};
    os.t = QZC_OS_EMPTY;
    addOs(os);
    QZcAttribute a{};
    a.attributeId.t = QZC_GLOBAL_FORM;
    a.attributeId.u.globalForm = QZcObjectId{8, arcs};
    a.attributeValue.t = QZC_VAL_SYSID;
    a.attributeValue.u.sysid.t = QZC_SYSID_INET;
    std::memcpy(a.attributeValue.u.sysid.u.inetAddr, ip, 4);
    attrs.push_back(a);
    a.attributeValue.u.sysid = QZcCmotSystemId{};
    a.attributeValue.u.sysid.t = QZC_SYSID_ADMIN;
    a.attributeValue.u.sysid.u.adminId = QZcObjectId{5, arcs};
    attrs.push_back(a);
    a.attributeValue.u.sysid = QZcCmotSystemId{};
    a.attributeValue.u.sysid.t = QZC_SYSID_DOMAIN;
    a.attributeValue.u.sysid.u.string.length = 6;
    a.attributeValue.u.sysid.u.string.value = reinterpret_cast<uint8_t*>(text.data());
    attrs.push_back(a);
    a.attributeValue = QZcValue{};
    a.attributeValue.t = QZC_VAL_ANY;
    a.attributeValue.u.any = QZcAnyType{1, 5, anyOctets};
    attrs.push_back(a);
    // A SEQUENCE of an INTEGER and a PrintableString, a [2] tagged BOOLEAN.
    recItems[0].t = QZC_VAL_OS;
    recItems[0].u.os.t = QZC_OS_NUMBER;
    recItems[0].u.os.u.number = 42;
    recItems[1].t = QZC_VAL_UNIV;
    recItems[1].u.univ.t = QZC_UNIV_PRINTABLE;
    recItems[1].u.univ.u.string.length = 5;
    recItems[1].u.univ.u.string.value = reinterpret_cast<uint8_t*>(text.data());
    a.attributeValue = QZcValue{};
    a.attributeValue.t = QZC_VAL_REC;
    a.attributeValue.u.rec = QZcRecordType{0, 2, recItems};
    attrs.push_back(a);
    tagged.t = QZC_VAL_UNIV;
    tagged.u.univ.t = QZC_UNIV_BOOLEAN;
    tagged.u.univ.u.boolVal = 1;
    a.attributeValue = QZcValue{};
    a.attributeValue.t = QZC_VAL_TAG;
    a.attributeValue.u.tag = QZcTaggedType{QZC_CLASS_CONTEXT, 2, 0, &tagged};
    attrs.push_back(a);
    a.attributeValue = recItems[1];
    attrs.push_back(a);
    list.n = static_cast<int32_t>(attrs.size());
    for (size_t i = 0; i < attrs.size(); i++) list.v[i] = &attrs[i];

    filterAttr = attrs[6];
    leaf.t = QZC_FILTER_ITEM;
    leaf.u.item.t = QZC_FI_EQUALITY;
    leaf.u.item.u.attribute = &filterAttr;
    notLeaf.t = QZC_FILTER_NOT;
    notLeaf.u.Not = &leaf;
    filter.t = QZC_FILTER_AND;
    filter.u.andor.n = 2;
    filter.u.andor.v[0] = &leaf;
    filter.u.andor.v[1] = &notLeaf;

    ids.resize(3);
    for (int i = 0; i < 3; i++) ids[i] = attrs[static_cast<size_t>(i) * 4].attributeId;
    ids[2] = a.attributeId;
    idList.n = 3;
    for (int i = 0; i < 3; i++) idList.v[i] = &ids[static_cast<size_t>(i)];

    actionType.t = QZC_GLOBAL_FORM;
    actionType.u.globalForm = QZcObjectId{7, arcs};
    replyType.t = QZC_LOCAL_FORM;
    replyType.u.localForm = 5;
    eventType.t = QZC_LOCAL_FORM;
    eventType.u.localForm = 12;
    replyEventType.t = QZC_GLOBAL_FORM;
    replyEventType.u.globalForm = QZcObjectId{6, arcs};
    trapType.t = QZC_SNMP_TRAP_FORM;

    binds.resize(QZC_VARBIND_MAX);
    for (size_t i = 0; i < binds.size(); i++) {
      binds[i].name = QZcObjectId{static_cast<uint16_t>(2 + i % 7), arcs};
      binds[i].value = attrs[i % 9].attributeValue.u.os;
    }
    binds[63].value.t = QZC_OS_STRING;
    binds[63].value.u.string.length = 512;
    binds[63].value.u.string.value = reinterpret_cast<uint8_t*>(big.data());
    vbl.n = QZC_VARBIND_MAX;
    for (size_t i = 0; i < binds.size(); i++) vbl.v[i] = &binds[i];
    trap.generic_trap = 6;
    trap.specific_trap = 17;
    trap.time_stamp = 99;
    trap.community = QZcCommunityName{0, nullptr};
    trap.vbl = &vbl;
    trapInfo.ptr = reinterpret_cast<uint8_t*>(&trap);

    // Every operator, one item without operator, one without value.
    mods.resize(6);
    for (size_t i = 0; i < mods.size(); i++) {
      mods[i].m = QZC_MOD_VALUE | QZC_MOD_OPERATOR;
      mods[i].attributeId = attrs[i].attributeId;
      mods[i].attributeValue = attrs[i].attributeValue;
      mods[i].modifyOperator = static_cast<int16_t>(i % 4);
    }
    mods[4].m = QZC_MOD_VALUE;
    mods[4].modifyOperator = 3;  // not sent: no operator bit
    mods[5].m = QZC_MOD_OPERATOR;
    modList.n = 6;
    for (size_t i = 0; i < mods.size(); i++) modList.v[i] = &mods[i];
  }
};

inline Values& values() {
  static Values v;
  return v;
}

inline bool sameMods(const QZcModList& a, const QZcModList* b) {
  if (!b || a.n != b->n) return false;
  for (int i = 0; i < a.n; i++) {
    const QZcModifyItem* x = a.v[i];
    const QZcModifyItem* y = b->v[i];
    if (x->m != y->m || !sameClass(&x->attributeId, &y->attributeId)) return false;
    if ((x->m & QZC_MOD_VALUE) && !sameValue(&x->attributeValue, &y->attributeValue)) return false;
    if (y->modifyOperator != ((x->m & QZC_MOD_OPERATOR) ? x->modifyOperator : 0)) return false;
  }
  return true;
}

}  // namespace svctest

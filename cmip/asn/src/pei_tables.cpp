// The tables of the PEI module: identifiers, names and values, the CMIS
// arguments and results, the error PDU and the SNMP types, with the readers
// and writers named after the types.
#include "asn_tables_common.h"

namespace qzc::asn::tables {

// The extern declaration comes first because a const object at namespace scope is otherwise
// private to its translation unit. With it, the definitions below keep external linkage, and a
// table may take the address of one defined further down.
extern const Type T_PEIAttributeSeq, T_PEIFilterList, T_PEIAttributeList, T_PEIAttributeIdList;

// One layout, three names: the forms differ only in how their users hold them.
CHOICE_TYPE(T_PEIObjectClass, PEIObjectClass, -1, 0,
            ALT(PEIObjectClass, globalForm, T_OID, IMPL(CTX(0)), 0),
            ALT(PEIObjectClass, localForm, T_INT32, IMPL(CTX(1)), 0));
// The offsets in the shared field array are computed from PEIObjectClass, while the size is this
// type's own. Moving a member in just one of these structs would make the codec read and write at
// the wrong place, with no compile error to tell of it.
const Type T_PEIAttributeId = mkType("PEIAttributeId", K_CHOICE, -1, -1, sizeof(PEIAttributeId),
                                     T_PEIObjectClass_fields, std::size(T_PEIObjectClass_fields));
// This is the element type of T_PEIAttributeIdList, so its size has to be that of PEIAttributeIdL
// and not that of PEIAttributeId.
const Type T_PEIAttributeIdL = mkType("PEIAttributeIdL", K_CHOICE, -1, -1, sizeof(PEIAttributeIdL),
                                      T_PEIObjectClass_fields, std::size(T_PEIObjectClass_fields));

// Tags [2] and [3] stay clear of the [0] and [1] of an object class, so where an optional class
// stands before an action type the first octet tells which of them is there. The OID 1.3.6 as
// globalForm is 82 02 2B 06, and localForm 5 is 83 01 05.
CHOICE_TYPE(T_PEIActionTypeId, PEIActionTypeId, -1, 0,
            ALT(PEIActionTypeId, globalForm, T_OID, IMPL(CTX(2)), 0),
            ALT(PEIActionTypeId, localForm, T_INT32, IMPL(CTX(3)), 0));

// NULL is the event type of an SNMP trap.
CHOICE_TYPE(T_PEIEventTypeId, PEIEventTypeId, -1, 0,
            NUL(PLAIN, 0),
            ALT(PEIEventTypeId, globalForm, T_OID, IMPL(CTX(6)), 0),
            ALT(PEIEventTypeId, localForm, T_INT32, IMPL(CTX(7)), 0));

// Tag 2 is the universal INTEGER. The kind has to agree with the width of PEIInvokeIDType, since
// the size given here is taken from that type.
const Type T_PEIInvokeIDType = mkPrim("PEIInvokeIDType", K_INT32, 2, sizeof(PEIInvokeIDType));
// Tag 10 is ENUMERATED: the contents are coded as for an INTEGER, but the identifier octet is 0A
// instead of 02.
const Type T_PEISupportedSync = mkPrim("PEISupportedSync", K_INT16, 10, sizeof(PEISupportedSync));

// The two name forms share one list type, and their implicit tags replace whatever tag the list
// would have, so [2] or [4] is all that tells a full name from a local one. The tags also avoid
// [0] and [1] of the class that stands before an instance, and [5] and up of the fields that
// follow it.
CHOICE_TYPE(T_PEIObjectInstance, PEIObjectInstance, -1, 0,
            ALT(PEIObjectInstance, distinguishedName, T_PEIRDNSequence, IMPL(CTX(2)), 0),
            ALT(PEIObjectInstance, nonSpecificForm, T_OCTV, IMPL(CTX(3)), 0),
            ALT(PEIObjectInstance, localDistinguishedName, T_PEIRDNSequence, IMPL(CTX(4)), 0));

// The -1 means the list has no tag of its own. Each use in these tables supplies an implicit one,
// [2] or [4]; a new field that refers to it as PLAIN would have no tag to be recognised by.
const Type T_PEIRDNSequence = mkList("PEIRDNSequence", -1, sizeof(PEIRDNSequence), offsetof(PEIRDNSequence, v),
                                     &T_PEIRelativeDistinguishedName, true, 16);
// 0x11 is the universal number of SET, so each element of a name starts with 31 on the wire, the
// constructed bit included, and holds its assertions as a SET OF.
const Type T_PEIRelativeDistinguishedName =
    mkList("PEIRelativeDistinguishedName", 0x11, sizeof(PEIRelativeDistinguishedName),
           offsetof(PEIRelativeDistinguishedName, v), &T_PEIAttributeValueAssertion, false, 6);

// The value is an untagged CHOICE, so the tag of the chosen alternative follows the OID directly.
// Type 1.3.6 with snumber 5 is 30 07 06 02 2B 06 02 01 05.
SEQ_TYPE(T_PEIAttributeValueAssertion, PEIAttributeValueAssertion, 0x10,
         FLD(PEIAttributeValueAssertion, attributeType, T_OID, PLAIN, 0),
         FLD(PEIAttributeValueAssertion, attributeValue, T_PEIAttributeValue, PLAIN, 0));

// The integer forms would all show the same universal INTEGER tag, so each has an explicit tag
// that also records its width: int16 5 is A3 03 02 01 05. The other alternatives have distinct
// universal tags and need no wrapper.
CHOICE_TYPE(T_PEIWyckSmi, PEIWyckSmi, -1, T_STRICT,
            ALT(PEIWyckSmi, boolean, T_BOOL, PLAIN, 0),
            ALT(PEIWyckSmi, bitstring, T_BITS, PLAIN, 0),
            ALT(PEIWyckSmi, real, T_REAL, PLAIN, 0),
            ALT(PEIWyckSmi, utctime, T_UTC, PLAIN, 0),
            ALT(PEIWyckSmi, gtime, T_GEN, PLAIN, 0),
            ALT(PEIWyckSmi, int64, T_RAWINT8, EXPL(CTX(0)), F_INLINE),
            ALT(PEIWyckSmi, int128, T_RAWINT16, EXPL(CTX(1)), F_INLINE),
            ALT(PEIWyckSmi, int32, T_INT32, EXPL(CTX(2)), F_INLINE),
            ALT(PEIWyckSmi, int16, T_INT16, EXPL(CTX(3)), F_INLINE));

// Most alternatives are octet strings, and the implicit tag replaces the universal one, so the tag
// number is the only record of which kind of identifier was sent. proxyIndex 7 is 81 01 07.
CHOICE_TYPE(T_PEICmotSysId, PEICmotSysId, -1, T_STRICT,
            ALT(PEICmotSysId, arbitrary, T_OCTV, IMPL(CTX(0)), 0),
            ALT(PEICmotSysId, proxyIndex, T_INT16, IMPL(CTX(1)), 0),
            ALT(PEICmotSysId, inetAddr, T_OCTS4, IMPL(CTX(2)), 0),
            ALT(PEICmotSysId, domainName, T_OCTV, IMPL(CTX(3)), 0),
            ALT(PEICmotSysId, mac802Addr, T_OCTV, IMPL(CTX(4)), 0),
            ALT(PEICmotSysId, x121Addr, T_OCTV, IMPL(CTX(5)), 0),
            ALT(PEICmotSysId, nsap, T_OCTV, IMPL(CTX(6)), 0),
            ALT(PEICmotSysId, netbiosName, T_OCTV, IMPL(CTX(7)), 0),
            ALT(PEICmotSysId, snaName, T_OCTV, IMPL(CTX(8)), 0),
            ALT(PEICmotSysId, adminId, T_OID, IMPL(CTX(9)), 0));

// Three tag classes keep the alternatives apart: universal tags for the plain values, application
// tags for the SNMP ones, and context tags for the rest. Thus 5 is 02 01 05 as snumber but 41 01
// 05 as counter. The context tags are explicit because an ANY or a CHOICE has no single tag that
// an implicit one could replace: proxyIndex 7 becomes A2 03 81 01 07. The NUL entry names no
// member, as there is no value to hold beyond the choice itself.
CHOICE_TYPE(T_PEIAttributeValue, PEIAttributeValue, -1, 0,
            ALT(PEIAttributeValue, snumber, T_INT32, PLAIN, 0),
            ALT(PEIAttributeValue, sstring, T_OCTV, PLAIN, 0),
            NUL(PLAIN, 0),
            ALT(PEIAttributeValue, object, T_OID, PLAIN, 0),
            ALT(PEIAttributeValue, real, T_REALOCTS, PLAIN, 0),
            ALT(PEIAttributeValue, internet, T_OCTS4, IMPL(APP(0)), 0),
            ALT(PEIAttributeValue, counter, T_UINT32, IMPL(APP(1)), 0),
            ALT(PEIAttributeValue, gauge, T_UINT32, IMPL(APP(2)), 0),
            ALT(PEIAttributeValue, ticks, T_UINT32, IMPL(APP(3)), 0),
            ALT(PEIAttributeValue, arbitrary, T_OCTV, IMPL(APP(4)), 0),
            ALT(PEIAttributeValue, av, T_ANY, EXPL(CTX(0)), 0),
            ALT(PEIAttributeValue, wycksmi, T_PEIWyckSmi, EXPL(CTX(1)), 0),
            ALT(PEIAttributeValue, cmotSysId, T_PEICmotSysId, EXPL(CTX(2)), 0));

// An Attribute has no tag of its own; in lists and in the error PDU it
// travels inside a SEQUENCE.
SEQ_TYPE(T_PEIAttribute, PEIAttribute, -1,
         FLD(PEIAttribute, attributeId, T_PEIAttributeId, PLAIN, 0),
         FLD(PEIAttribute, attributeValue, T_PEIAttributeValue, PLAIN, 0));
// This reuses the fields of T_PEIAttribute and adds only the SEQUENCE tag. Use this table where
// the attribute must bring its own tag, as in a list, and T_PEIAttribute where an implicit tag
// supplies it, as in a filter item.
const Type T_PEIAttributeSeq = mkType("PEIAttribute", K_SEQ, 0x10, -1, sizeof(PEIAttribute), T_PEIAttribute_fields,
                                      std::size(T_PEIAttribute_fields));

// An absent operator is recognised by the first tag, as [2] cannot be an attributeId, which is [0]
// or [1]. Id 1.3.6 alone is 30 04 80 02 2B 06; with operator 3 in front it is 30 07 82 01 03 80 02
// 2B 06. The value comes last, so its absence shows as the end of the SEQUENCE.
SEQ_TYPE(T_PEIModifyAttribute, PEIModifyAttribute, 0x10,
         FLD(PEIModifyAttribute, modifyOperator, T_INT16, IMPL(CTX(2)), F_OPT | F_ZERO),
         FLD(PEIModifyAttribute, attributeId, T_PEIAttributeId, PLAIN, 0),
         FLD(PEIModifyAttribute, attributeValue, T_PEIAttributeValue, PLAIN, F_OPT));

// The plain INTEGER is one alternative, and the two level counts are set apart from it by implicit
// tags: integer 2 is 02 01 02, baseToNthLevel 3 is 82 01 03. As this is a CHOICE, fields that tag
// it do so explicitly, so that level 3 in a request is A7 03 82 01 03.
CHOICE_TYPE(T_PEIScope, PEIScope, -1, 0,
            ALT(PEIScope, integer, T_INT16, PLAIN, 0),
            ALT(PEIScope, individualLevels, T_INT32, IMPL(CTX(1)), 0),
            ALT(PEIScope, baseToNthLevel, T_INT32, IMPL(CTX(2)), 0));

// The same pair opens every request, but here it is a SEQUENCE by itself, carried by the
// classInstanceConflict error.
SEQ_TYPE(T_PEIBaseManagedObjectId, PEIBaseManagedObjectId, 0x10,
         FLD(PEIBaseManagedObjectId, baseManagedObjectClass, T_PEIObjectClass, PLAIN, F_PTR),
         FLD(PEIBaseManagedObjectId, baseManagedObjectInstance, T_PEIObjectInstance, PLAIN, 0));

// There is no tag here because both users give an implicit one: [12] in the action argument and
// [0] in T_PEIInvalidArgumentValue. The argument is an ANY, whose own tag is not known beforehand,
// so [4] has to wrap it and cannot replace its tag.
SEQ_TYPE(T_PEIActionInfo, PEIActionInfo, -1,
         FLD(PEIActionInfo, actionType, T_PEIActionTypeId, PLAIN, 0),
         FLD(PEIActionInfo, actionInfoArg, T_ANY, EXPL(CTX(4)), F_OPT));

// The holders of this CHOICE wrap it in an explicit [8], so an agent trap is nested three deep:
// A8, then A2, then the SEQUENCE 30.
CHOICE_TYPE(T_PEIEventInfo, PEIEventInfo, -1, 0,
            ALT(PEIEventInfo, cmisevent, T_ANY, EXPL(CTX(1)), 0),
            ALT(PEIEventInfo, agenttrap, T_PEIAgentTrapData, EXPL(CTX(2)), F_PTR));

// ---- filters -------------------------------------------------------------------

const Type T_PEIFilterList = mkList("PEIFilterList", 0x11, sizeof(PEIFilterList), offsetof(PEIFilterList, v),
                                    &T_PEICMISFilter, true, 64);

// The type refers to itself, directly through not_ and through the elements of and_ and or_, so
// the nesting depth is set by the message and not by the table. not_ has to be held by pointer,
// since a struct cannot contain itself. Tags [8] to [11] fill the gap between scope [7] and the
// [12] that ends a request, where the filter stands untagged. A not_ around an and_ without
// elements is AB 02 A9 00.
CHOICE_TYPE(T_PEICMISFilter, PEICMISFilter, -1, 0,
            ALT(PEICMISFilter, item, T_PEIFilterItem, EXPL(CTX(8)), F_PTR),
            ALT(PEICMISFilter, and_, T_PEIFilterList, IMPL(CTX(9)), 0),
            ALT(PEICMISFilter, or_, T_PEIFilterList, IMPL(CTX(10)), 0),
            ALT(PEICMISFilter, not_, T_PEICMISFilter, EXPL(CTX(11)), F_PTR));

// A substrings element: its choice code t, then the implicit SEQUENCE that
// begins at m.
constexpr uint32_t kSubSeq = offsetof(PEISubstring, m);
// Offsets here count from m and not from the start of PEISubstring, because the outer table
// already adds kSubSeq. If m were at 8 and strings at 40, the entry would hold 32, and 8 + 32
// leads back to 40. Both members must lie at or after m, or the unsigned subtraction wraps to a
// huge offset.
static const Field T_PEISubstringSeq_fields[] = {
    {"attributeId", (uint32_t)offsetof(PEISubstring, attributeId) - kSubSeq, &T_PEIAttributeId, PLAIN, 0},
    {"strings", (uint32_t)offsetof(PEISubstring, strings) - kSubSeq, &T_PEIAttributeValue, PLAIN, 0},
};
// The size covers just the part from m to the end of the struct, matching the rebased offsets. The
// SEQUENCE tag given here is replaced by the implicit tag of the chosen alternative.
const Type T_PEISubstringSeq = mkType("PEISubstring", K_SEQ, 0x10, -1, sizeof(PEISubstring) - kSubSeq,
                                      T_PEISubstringSeq_fields, std::size(T_PEISubstringSeq_fields));
// All three alternatives use the same storage and the same type, so in memory only the choice code
// tells them apart, and on the wire only the tags A0, A1 and A2.
static const Field T_PEISubstring_fields[] = {
    {"initialString", kSubSeq, &T_PEISubstringSeq, IMPL(CTX(0)), 0},
    {"anyString", kSubSeq, &T_PEISubstringSeq, IMPL(CTX(1)), 0},
    {"finalString", kSubSeq, &T_PEISubstringSeq, IMPL(CTX(2)), 0},
};
// The ordinary macro derives an alternative's offset from a member of that name. These
// alternatives have no members of their own, so the type is built from the hand-written fields
// above, with the size of the whole struct, choice code included.
const Type T_PEISubstring = mkType("PEISubstring", K_CHOICE, -1, -1, sizeof(PEISubstring), T_PEISubstring_fields,
                                   std::size(T_PEISubstring_fields), T_STRICT);
// The elements form a SEQUENCE OF, so their order belongs to the value: initial, any and final
// parts stay in the order in which they are listed.
const Type T_PEISubstringList = mkList("PEISubstringList", 0x10, sizeof(PEISubstringList),
                                       offsetof(PEISubstringList, v), &T_PEISubstring, false, 8);

// The comparisons use the untagged T_PEIAttribute, with the implicit tag standing in for SEQUENCE.
// present wraps its id explicitly because an attribute id is a CHOICE and would lose its own tag.
// Equality of 1.3.6 with 5 is A0 07 80 02 2B 06 02 01 05, while present for the same id is A4 04
// 80 02 2B 06.
CHOICE_TYPE(T_PEIFilterItem, PEIFilterItem, -1, 0,
            ALT(PEIFilterItem, equality, T_PEIAttribute, IMPL(CTX(0)), F_PTR),
            ALT(PEIFilterItem, substrings, T_PEISubstringList, IMPL(CTX(1)), 0),
            ALT(PEIFilterItem, greaterOrEqual, T_PEIAttribute, IMPL(CTX(2)), F_PTR),
            ALT(PEIFilterItem, lessOrEqual, T_PEIAttribute, IMPL(CTX(3)), F_PTR),
            ALT(PEIFilterItem, present, T_PEIAttributeId, EXPL(CTX(4)), 0),
            ALT(PEIFilterItem, subsetOf, T_PEIAttribute, IMPL(CTX(5)), F_PTR),
            ALT(PEIFilterItem, supersetOf, T_PEIAttribute, IMPL(CTX(6)), F_PTR),
            ALT(PEIFilterItem, nonNullSetIntersection, T_PEIAttribute, IMPL(CTX(7)), F_PTR));

// ---- arguments -----------------------------------------------------------------

const Type T_PEIAttributeIdList = mkList("PEIAttributeIdList", 0x11, sizeof(PEIAttributeIdList),
                                         offsetof(PEIAttributeIdList, v), &T_PEIAttributeIdL, true, 128);
// The elements are of the SEQUENCE form, which keeps each id together with its value. One
// attribute 1.3.6 with value 5 gives 31 09 30 07 80 02 2B 06 02 01 05; where a field tags the list
// implicitly, its tag takes the place of the 31.
const Type T_PEIAttributeList = mkList("PEIAttributeList", 0x11, sizeof(PEIAttributeList),
                                       offsetof(PEIAttributeList, v), &T_PEIAttributeSeq, true, 128);
// In the set argument the implicit [12] replaces the tag given here, so the list begins with AC
// there. The 0x10 counts only where the list stands without such a tag.
const Type T_PEIModifyAttributeList = mkList("PEIModifyAttributeList", 0x10, sizeof(PEIModifyAttributeList),
                                             offsetof(PEIModifyAttributeList, v), &T_PEIModifyAttribute, true, 128);

// R is the struct whose members give the offsets, so each argument needs these members by name but
// may place them where it likes. The order of the entries is the wire order. The optional run can
// be read without doubt because its tags are distinct: [5], [6], [7], then [8] to [11] of the
// untagged filter, then the [12] of what follows. A new field must keep clear of all of these.
// There is no trailing comma, so that the macro can also stand alone.
#define REQUEST_HEAD(R)                                                          \
  FLD(R, baseManagedObjectClass, T_PEIObjectClass, PLAIN, F_PTR),                \
      FLD(R, baseManagedObjectInstance, T_PEIObjectInstance, PLAIN, 0),          \
      FLD(R, accessControl, T_EXT, EXPL(CTX(5)), F_OPT),                         \
      FLD(R, synchronization, T_INT16, IMPL(CTX(6)), F_OPT | F_ZERO),            \
      FLD(R, scope, T_PEIScope, EXPL(CTX(7)), F_OPT),                            \
      FLD(R, filter, T_PEICMISFilter, PLAIN, F_OPT | F_PTR)

// All three fields are optional and told apart by tag alone: [0] or [1] for the class, [2] to [4]
// for the instance, [5] for the time. What a result adds therefore starts at [6] or has a
// universal tag.
#define RESULT_HEAD(R)                                                           \
  FLD(R, managedObjectClass, T_PEIObjectClass, PLAIN, F_OPT | F_PTR),            \
      FLD(R, managedObjectInstance, T_PEIObjectInstance, PLAIN, F_OPT),          \
      FLD(R, currentTime, T_GEN, IMPL(CTX(5)), F_OPT)

// A missing id list and an empty one differ on the wire: the first simply ends the SEQUENCE, the
// second is AC 00.
SEQ_TYPE(T_PEIGetArgument, PEIGetArgument, 0x10, REQUEST_HEAD(PEIGetArgument),
         FLD(PEIGetArgument, attributeIdList, T_PEIAttributeIdList, IMPL(CTX(12)), F_OPT));

// Unlike the id list of a get, the modification list is required. Both use [12], so its meaning
// depends on the argument type, which the outer tag in T_PEIMSG selects.
SEQ_TYPE(T_PEISetArgument, PEISetArgument, 0x10, REQUEST_HEAD(PEISetArgument),
         FLD(PEISetArgument, modifyAttributeList, T_PEIModifyAttributeList, IMPL(CTX(12)), 0));

// The [12] stands in for the SEQUENCE tag that T_PEIActionInfo lacks, so the action type follows
// directly inside AC.
SEQ_TYPE(T_PEIActionArgument, PEIActionArgument, 0x10, REQUEST_HEAD(PEIActionArgument),
         FLD(PEIActionArgument, actionInfo, T_PEIActionInfo, IMPL(CTX(12)), 0));

// Nothing follows the common head, so the optional filter is the last thing that can appear.
SEQ_TYPE(T_PEIDeleteArgument, PEIDeleteArgument, 0x10, REQUEST_HEAD(PEIDeleteArgument));

// The first three alternatives repeat the tags and types of T_PEIObjectInstance; keep the two in
// step. The superior instance is itself such a CHOICE, so only the explicit [8] around it marks it
// as the parent: nonSpecificForm with the octets 61 62 is 83 02 61 62 for the new object but A8 04
// 83 02 61 62 for its superior.
CHOICE_TYPE(T_PEICreateArgument_choice, PEICreateArgument_choice, -1, 0,
            ALT(PEICreateArgument_choice, distinguishedName, T_PEIRDNSequence, IMPL(CTX(2)), 0),
            ALT(PEICreateArgument_choice, nonSpecificForm, T_OCTV, IMPL(CTX(3)), 0),
            ALT(PEICreateArgument_choice, localDistinguishedName, T_PEIRDNSequence, IMPL(CTX(4)), 0),
            ALT(PEICreateArgument_choice, superiorObjectInstance, T_PEIObjectInstance, EXPL(CTX(8)), 0));

// The optional instance choice uses [2], [3], [4] and [8], leaving [5] to [7] for the fields after
// it, so any of them may be absent without being mistaken for another.
SEQ_TYPE(T_PEICreateArgument, PEICreateArgument, 0x10,
         FLD(PEICreateArgument, managedObjectClass, T_PEIObjectClass, PLAIN, F_PTR),
         FLD(PEICreateArgument, choice, T_PEICreateArgument_choice, PLAIN, F_OPT),
         FLD(PEICreateArgument, accessControl, T_EXT, EXPL(CTX(5)), F_OPT),
         FLD(PEICreateArgument, referenceObjectInstance, T_PEIObjectInstance, EXPL(CTX(6)), F_OPT),
         FLD(PEICreateArgument, attributeList, T_PEIAttributeList, IMPL(CTX(7)), F_OPT));

// The event type is required but untagged, so what follows the instance is either time [5] or one
// of NULL, [6] and [7]. A trap shows 05 00 here, and its data then comes in the event information
// under [8].
SEQ_TYPE(T_PEIEventReportArgument, PEIEventReportArgument, 0x10,
         FLD(PEIEventReportArgument, managedObjectClass, T_PEIObjectClass, PLAIN, F_PTR),
         FLD(PEIEventReportArgument, managedObjectInstance, T_PEIObjectInstance, PLAIN, 0),
         FLD(PEIEventReportArgument, eventTime, T_GEN, IMPL(CTX(5)), F_OPT),
         FLD(PEIEventReportArgument, eventType, T_PEIEventTypeId, PLAIN, 0),
         FLD(PEIEventReportArgument, eventInfo, T_PEIEventInfo, EXPL(CTX(8)), F_OPT));

// ---- results -------------------------------------------------------------------

SEQ_TYPE(T_PEIGetResult, PEIGetResult, 0x10, RESULT_HEAD(PEIGetResult),
         FLD(PEIGetResult, attributeList, T_PEIAttributeList, IMPL(CTX(6)), F_OPT));
// This borrows the get result's fields, whose offsets come from PEIGetResult, so the members of
// the two structs must stay at the same places. A field added for one reply is added for all the
// types that share the array.
const Type T_PEISetResult = mkType("PEISetResult", K_SEQ, 0x10, -1, sizeof(PEISetResult), T_PEIGetResult_fields,
                                   std::size(T_PEIGetResult_fields));
// PEICreateResult is tied to the layout of PEIGetResult in the same way. Its attribute list is at
// [6], whereas the create request carries its list at [7].
const Type T_PEICreateResult = mkType("PEICreateResult", K_SEQ, 0x10, -1, sizeof(PEICreateResult),
                                      T_PEIGetResult_fields, std::size(T_PEIGetResult_fields));

// With every field absent this is a valid empty SEQUENCE, 30 00.
SEQ_TYPE(T_PEIDeleteResult, PEIDeleteResult, 0x10, RESULT_HEAD(PEIDeleteResult));

// The reply information is required here, while the action argument in T_PEIActionInfo is
// optional, so the two tables cannot be merged although their tags agree.
SEQ_TYPE(T_PEIActionResult_actionReply, PEIActionResult_actionReply, 0x10,
         FLD(PEIActionResult_actionReply, actionType, T_PEIActionTypeId, PLAIN, 0),
         FLD(PEIActionResult_actionReply, actionReplyInfo, T_ANY, EXPL(CTX(4)), 0));

// The implicit [6] replaces the SEQUENCE tag of the reply, so its action type comes directly
// inside A6.
SEQ_TYPE(T_PEIActionResult, PEIActionResult, 0x10, RESULT_HEAD(PEIActionResult),
         FLD(PEIActionResult, actionReply, T_PEIActionResult_actionReply, IMPL(CTX(6)), F_OPT));

SEQ_TYPE(T_PEIEventReportResult_eventReply, PEIEventReportResult_eventReply, 0x10,
         FLD(PEIEventReportResult_eventReply, eventType, T_PEIEventTypeId, PLAIN, 0),
         FLD(PEIEventReportResult_eventReply, eventReplyInfo, T_ANY, EXPL(CTX(8)), F_OPT));

// The reply is not tagged by the field. Its own SEQUENCE tag 30 sets it apart from the head, whose
// fields all carry context tags.
SEQ_TYPE(T_PEIEventReportResult, PEIEventReportResult, 0x10, RESULT_HEAD(PEIEventReportResult),
         FLD(PEIEventReportResult, eventReply, T_PEIEventReportResult_eventReply, PLAIN, F_OPT));

// ---- error PDU -----------------------------------------------------------------

SEQ_TYPE(T_PEIGetInfoStatus_attributeIdError, PEIGetInfoStatus_attributeIdError, 0x10,
         FLD(PEIGetInfoStatus_attributeIdError, errorStatus, T_ENUM, PLAIN, 0),
         FLD(PEIGetInfoStatus_attributeIdError, attributeId, T_PEIAttributeId, PLAIN, 0));

// Each entry of a partial get is either an error or an attribute that was read. Error 2 for id
// 1.3.6 is A0 07 0A 01 02 80 02 2B 06; a value that was read starts with A1 and has no ENUMERATED
// in front.
CHOICE_TYPE(T_PEIGetInfoStatus, PEIGetInfoStatus, -1, 0,
            ALT(PEIGetInfoStatus, attributeIdError, T_PEIGetInfoStatus_attributeIdError, IMPL(CTX(0)), 0),
            ALT(PEIGetInfoStatus, attribute, T_PEIAttribute, IMPL(CTX(1)), F_PTR));

// The operator is marked F_OPT alone, while T_PEIModifyAttribute adds F_ZERO to the same field, so
// the two entries are not interchangeable. Its [2] lies between a universal ENUMERATED and the [0]
// or [1] of the id, so its absence is plain from the tag.
SEQ_TYPE(T_PEISetInfoStatus_attributeError, PEISetInfoStatus_attributeError, 0x10,
         FLD(PEISetInfoStatus_attributeError, errorStatus, T_ENUM, PLAIN, 0),
         FLD(PEISetInfoStatus_attributeError, modifyOperator, T_INT16, IMPL(CTX(2)), F_OPT),
         FLD(PEISetInfoStatus_attributeError, attributeId, T_PEIAttributeId, PLAIN, 0),
         FLD(PEISetInfoStatus_attributeError, attributeValue, T_PEIAttributeValue, PLAIN, F_OPT));

CHOICE_TYPE(T_PEISetInfoStatus, PEISetInfoStatus, -1, 0,
            ALT(PEISetInfoStatus, attributeError, T_PEISetInfoStatus_attributeError, IMPL(CTX(0)), 0),
            ALT(PEISetInfoStatus, attribute, T_PEIAttribute, IMPL(CTX(1)), F_PTR));

// One list mixes failed and successful attributes, each element telling by its tag which it is. In
// the list error an implicit [6] replaces the SEQUENCE tag.
const Type T_PEIGetInfoList = mkList("PEIGetInfoList", 0x10, sizeof(PEIGetInfoList), offsetof(PEIGetInfoList, v),
                                     &T_PEIGetInfoStatus, true, 128);
const Type T_PEISetInfoList = mkList("PEISetInfoList", 0x10, sizeof(PEISetInfoList), offsetof(PEISetInfoList, v),
                                     &T_PEISetInfoStatus, true, 128);

// The list has the same [6] as the attribute list of a normal get result but is required here.
// Nothing inside the SEQUENCE tells the two apart; the enclosing message does.
SEQ_TYPE(T_PEIGetListError, PEIGetListError, 0x10, RESULT_HEAD(PEIGetListError),
         FLD(PEIGetListError, getInfoList, T_PEIGetInfoList, IMPL(CTX(6)), 0));

SEQ_TYPE(T_PEISetListError, PEISetListError, 0x10, RESULT_HEAD(PEISetListError),
         FLD(PEISetListError, setInfoList, T_PEISetInfoList, IMPL(CTX(6)), 0));

// The class is required here, but optional in T_PEINoSuchArgument_actionId, which otherwise has
// the same fields.
SEQ_TYPE(T_PEINoSuchAction, PEINoSuchAction, 0x10,
         FLD(PEINoSuchAction, managedObjectClass, T_PEIObjectClass, PLAIN, F_PTR),
         FLD(PEINoSuchAction, actionType, T_PEIActionTypeId, PLAIN, 0));

SEQ_TYPE(T_PEINoSuchEventType, PEINoSuchEventType, 0x10,
         FLD(PEINoSuchEventType, managedObjectClass, T_PEIObjectClass, PLAIN, F_PTR),
         FLD(PEINoSuchEventType, eventType, T_PEIEventTypeId, PLAIN, 0));

// When the class is left out, the first tag is [2] or [3] instead of [0] or [1], which is enough
// to see that the action type has already begun.
SEQ_TYPE(T_PEINoSuchArgument_actionId, PEINoSuchArgument_actionId, 0x10,
         FLD(PEINoSuchArgument_actionId, managedObjectClass, T_PEIObjectClass, PLAIN, F_OPT | F_PTR),
         FLD(PEINoSuchArgument_actionId, actionType, T_PEIActionTypeId, PLAIN, 0));

// After an absent class the event type may begin with NULL as well as with [6] or [7]; none of
// these can be taken for a class.
SEQ_TYPE(T_PEINoSuchArgument_eventId, PEINoSuchArgument_eventId, 0x10,
         FLD(PEINoSuchArgument_eventId, managedObjectClass, T_PEIObjectClass, PLAIN, F_OPT | F_PTR),
         FLD(PEINoSuchArgument_eventId, eventType, T_PEIEventTypeId, PLAIN, 0));

CHOICE_TYPE(T_PEINoSuchArgument, PEINoSuchArgument, -1, 0,
            ALT(PEINoSuchArgument, actionId, T_PEINoSuchArgument_actionId, IMPL(CTX(0)), 0),
            ALT(PEINoSuchArgument, eventId, T_PEINoSuchArgument_eventId, IMPL(CTX(1)), 0));

SEQ_TYPE(T_PEIInvalidArgumentValue_eventValue, PEIInvalidArgumentValue_eventValue, 0x10,
         FLD(PEIInvalidArgumentValue_eventValue, eventType, T_PEIEventTypeId, PLAIN, 0),
         FLD(PEIInvalidArgumentValue_eventValue, eventInfo, T_PEIEventInfo, EXPL(CTX(8)), F_OPT));

// The untagged action information gets its tag from the implicit [0]. The event branch has a
// SEQUENCE of its own instead, whose tag [1] replaces.
CHOICE_TYPE(T_PEIInvalidArgumentValue, PEIInvalidArgumentValue, -1, 0,
            ALT(PEIInvalidArgumentValue, actionValue, T_PEIActionInfo, IMPL(CTX(0)), 0),
            ALT(PEIInvalidArgumentValue, eventValue, T_PEIInvalidArgumentValue_eventValue, IMPL(CTX(1)), 0));

// The error information has no wrapper: whatever element follows the OID is taken as the value,
// and the OID is what gives it a meaning.
SEQ_TYPE(T_PEIProcessingFailure_specificErrorInfo, PEIProcessingFailure_specificErrorInfo, 0x10,
         FLD(PEIProcessingFailure_specificErrorInfo, errorId, T_OID, PLAIN, 0),
         FLD(PEIProcessingFailure_specificErrorInfo, errorInfo, T_ANY, PLAIN, 0));

// The [5] is explicit, so the SEQUENCE tag of the specific error stays inside it: A5, a length,
// then 30. It also keeps clear of the [2] to [4] of the optional instance.
SEQ_TYPE(T_PEIProcessingFailure_processfaildata, PEIProcessingFailure_processfaildata, 0x10,
         FLD(PEIProcessingFailure_processfaildata, managedObjectClass, T_PEIObjectClass, PLAIN, F_PTR),
         FLD(PEIProcessingFailure_processfaildata, managedObjectInstance, T_PEIObjectInstance, PLAIN, F_OPT),
         FLD(PEIProcessingFailure_processfaildata, specificErrorInfo, T_PEIProcessingFailure_specificErrorInfo,
             EXPL(CTX(5)), 0));

// The only field is an optional SEQUENCE, so a failure without details is 30 00 and one with
// details is a SEQUENCE directly inside a SEQUENCE.
SEQ_TYPE(T_PEIProcessingFailure, PEIProcessingFailure, 0x10,
         FLD(PEIProcessingFailure, processfaildata, T_PEIProcessingFailure_processfaildata, PLAIN, F_OPT));

// BER lets the members of a SET come in any order, so each needs a tag of its own. Scope and
// filter are CHOICE types and could not take an implicit tag in any case.
SET_TYPE(T_PEIComplexityLimitation_complimitdata, PEIComplexityLimitation_complimitdata, 0x11,
         FLD(PEIComplexityLimitation_complimitdata, scope, T_PEIScope, EXPL(CTX(0)), F_OPT),
         FLD(PEIComplexityLimitation_complimitdata, filter, T_PEICMISFilter, EXPL(CTX(1)), F_OPT | F_PTR),
         FLD(PEIComplexityLimitation_complimitdata, sync, T_ENUM, EXPL(CTX(2)), F_OPT));

SEQ_TYPE(T_PEIComplexityLimitation, PEIComplexityLimitation, 0x10,
         FLD(PEIComplexityLimitation, complimitdata, T_PEIComplexityLimitation_complimitdata, PLAIN, F_OPT));

// The first two alternatives are those of T_PEIActionTypeId with the same tags [2] and [3], placed
// directly in this CHOICE. The other two wrap CHOICE types that use [0] and [1] themselves, so an
// invalid action value starts with A1 and then A0.
CHOICE_TYPE(T_PEIActionError_errorInfo, PEIActionError_errorInfo, -1, T_STRICT,
            ALT(PEIActionError_errorInfo, globalForm, T_OID, IMPL(CTX(2)), 0),
            ALT(PEIActionError_errorInfo, localForm, T_INT32, IMPL(CTX(3)), 0),
            ALT(PEIActionError_errorInfo, actionArgument, T_PEINoSuchArgument, EXPL(CTX(0)), F_PTR),
            ALT(PEIActionError_errorInfo, argumentValue, T_PEIInvalidArgumentValue, EXPL(CTX(1)), F_PTR));

SEQ_TYPE(T_PEIActionError_actionErrorInfo, PEIActionError_actionErrorInfo, 0x10,
         FLD(PEIActionError_actionErrorInfo, errorStatus, T_ENUM, PLAIN, 0),
         FLD(PEIActionError_actionErrorInfo, errorInfo, T_PEIActionError_errorInfo, PLAIN, 0));

// Here [6] is explicit, unlike the implicit [6] of the reply in T_PEIActionResult, so A6 is
// followed by a whole SEQUENCE with its 30.
SEQ_TYPE(T_PEIActionError, PEIActionError, 0x10, RESULT_HEAD(PEIActionError),
         FLD(PEIActionError, actionErrorInfo, T_PEIActionError_actionErrorInfo, EXPL(CTX(6)), 0));

// With the head absent, error 2 is 30 05 A6 03 0A 01 02: the explicit [6] leaves the ENUMERATED
// tag visible inside.
SEQ_TYPE(T_PEIDeleteError, PEIDeleteError, 0x10, RESULT_HEAD(PEIDeleteError),
         FLD(PEIDeleteError, deleteErrorInfo, T_ENUM, EXPL(CTX(6)), 0));

// Every alternative is an explicit [n] whose tag number is the CMIP error
// code. A wrong value inside [n] is 3 where the reader tests a universal
// tag itself (marked inline), 4 where it leaves the element unread.
CHOICE_TYPE(T_PEINMErrorPDU, PEINMErrorPDU, -1, 0,
            ALT(PEINMErrorPDU, noSuchObjectClass, T_PEIObjectClass, EXPL(CTX(0)), F_PTR),
            ALT(PEINMErrorPDU, noSuchObjectInstance, T_PEIObjectInstance, EXPL(CTX(1)), 0),
            NUL(EXPL(CTX(2)), F_INLINE),
            ALT(PEINMErrorPDU, syncNotSupported, T_ENUM, EXPL(CTX(3)), F_INLINE),
            ALT(PEINMErrorPDU, invalidFilter, T_PEICMISFilter, EXPL(CTX(4)), F_PTR),
            ALT(PEINMErrorPDU, noSuchAttributeId, T_PEIAttributeId, EXPL(CTX(5)), 0),
            ALT(PEINMErrorPDU, invalidAttributeValue, T_PEIAttributeSeq, EXPL(CTX(6)), F_PTR | F_INLINE),
            ALT(PEINMErrorPDU, getListError, T_PEIGetListError, EXPL(CTX(7)), F_PTR),
            ALT(PEINMErrorPDU, setListError, T_PEISetListError, EXPL(CTX(8)), F_PTR),
            ALT(PEINMErrorPDU, noSuchAction, T_PEINoSuchAction, EXPL(CTX(9)), F_PTR),
            ALT(PEINMErrorPDU, processingFailure, T_PEIProcessingFailure, EXPL(CTX(10)), F_PTR),
            ALT(PEINMErrorPDU, duplMOInstance, T_PEIObjectInstance, EXPL(CTX(11)), 0),
            ALT(PEINMErrorPDU, noSuchRefObject, T_PEIObjectInstance, EXPL(CTX(12)), 0),
            ALT(PEINMErrorPDU, noSuchEventType, T_PEINoSuchEventType, EXPL(CTX(13)), F_PTR),
            ALT(PEINMErrorPDU, noSuchArgument, T_PEINoSuchArgument, EXPL(CTX(14)), F_PTR),
            ALT(PEINMErrorPDU, invalidArgumentValue, T_PEIInvalidArgumentValue, EXPL(CTX(15)), F_PTR),
            ALT(PEINMErrorPDU, invalidScope, T_PEIScope, EXPL(CTX(16)), 0),
            ALT(PEINMErrorPDU, invalidObjectInstance, T_PEIObjectInstance, EXPL(CTX(17)), 0),
            ALT(PEINMErrorPDU, missingAttributeValue, T_PEIAttributeIdList, EXPL(CTX(18)), F_INLINE),
            ALT(PEINMErrorPDU, classInstanceConflict, T_PEIBaseManagedObjectId, EXPL(CTX(19)), 0),
            ALT(PEINMErrorPDU, complexityLimitation, T_PEIComplexityLimitation, EXPL(CTX(20)), F_PTR),
            NUL(EXPL(CTX(21)), F_INLINE),
            ALT(PEINMErrorPDU, noSuchInvokeId, T_PEIInvokeIDType, EXPL(CTX(22)), F_PTR),
            NUL(EXPL(CTX(23)), F_INLINE),
            NUL(EXPL(CTX(24)), F_INLINE),
            ALT(PEINMErrorPDU, invalidOperator, T_ENUM, EXPL(CTX(25)), F_INLINE),
            ALT(PEINMErrorPDU, actionError, T_PEIActionError, EXPL(CTX(100)), F_PTR),
            ALT(PEINMErrorPDU, deleteError, T_PEIDeleteError, EXPL(CTX(101)), F_PTR),
            NUL(EXPL(CTX(102)), F_INLINE),
            NUL(EXPL(CTX(103)), F_INLINE),
            NUL(EXPL(CTX(104)), F_INLINE),
            NUL(EXPL(CTX(105)), F_INLINE));

// ---- SNMP ----------------------------------------------------------------------

CHOICE_TYPE(T_PEIVarBind_ovalue, PEIVarBind_ovalue, -1, T_STRICT,
            ALT(PEIVarBind_ovalue, snumber, T_INT32, PLAIN, 0),
            ALT(PEIVarBind_ovalue, sstring, T_OCTV, PLAIN, 0),
            NUL(PLAIN, 0),
            ALT(PEIVarBind_ovalue, object, T_OID, PLAIN, 0),
            ALT(PEIVarBind_ovalue, real, T_REALOCTS, PLAIN, 0),
            ALT(PEIVarBind_ovalue, internet, T_OCTS4, IMPL(APP(0)), 0),
            ALT(PEIVarBind_ovalue, counter, T_UINT32, IMPL(APP(1)), 0),
            ALT(PEIVarBind_ovalue, gauge, T_UINT32, IMPL(APP(2)), 0),
            ALT(PEIVarBind_ovalue, ticks, T_UINT32, IMPL(APP(3)), 0),
            ALT(PEIVarBind_ovalue, arbitrary, T_OCTV, IMPL(APP(4)), 0));

// The value is untagged and follows the name directly. Name 1.3.6 with a NULL value is 30 06 06 02
// 2B 06 05 00.
SEQ_TYPE(T_PEIVarBind, PEIVarBind, 0x10,
         FLD(PEIVarBind, name, T_OID, PLAIN, 0),
         FLD(PEIVarBind, ovalue, T_PEIVarBind_ovalue, PLAIN, 0));

const Type T_PEIVarBindList = mkList("PEIVarBindList", 0x10, sizeof(PEIVarBindList), offsetof(PEIVarBindList, v),
                                     &T_PEIVarBind, true, 64);

// The SEQUENCE tag is left out because the message supplies [0] to [3] in its place. All fields
// are required and three are plain integers, so position alone tells them apart: request 1 with no
// errors and no bindings, sent as get_request, is A0 0B 02 01 01 02 01 00 02 01 00 30 00.
SEQ_TYPE(T_PEISNMPPDU, PEISNMPPDU, -1,
         FLD(PEISNMPPDU, request_id, T_INT32, PLAIN, 0),
         FLD(PEISNMPPDU, error_status, T_INT16, PLAIN, 0),
         FLD(PEISNMPPDU, error_index, T_INT16, PLAIN, 0),
         FLD(PEISNMPPDU, variable_bindings, T_PEIVarBindList, PLAIN, 0));

// A CHOICE of one: it adds no octets of its own, and the address is known by its application tag,
// 40 on the wire.
CHOICE_TYPE(T_PEISNMPMsg_agent_addr, PEISNMPMsg_agent_addr, -1, T_STRICT,
            ALT(PEISNMPMsg_agent_addr, internet, T_OCTS4, IMPL(APP(0)), 0));

// The two trap numbers are both plain integers and must stay in this order; the time stamp has
// application tag 3, so 100 ticks is 43 01 64.
SEQ_TYPE(T_PEISNMPMsg_trap, PEISNMPMsg_trap, 0x10,
         FLD(PEISNMPMsg_trap, enterprise, T_OID, PLAIN, 0),
         FLD(PEISNMPMsg_trap, agent_addr, T_PEISNMPMsg_agent_addr, PLAIN, 0),
         FLD(PEISNMPMsg_trap, generic_trap, T_INT32, PLAIN, 0),
         FLD(PEISNMPMsg_trap, specific_trap, T_INT32, PLAIN, 0),
         FLD(PEISNMPMsg_trap, time_stamp, T_UINT32, IMPL(APP(3)), 0),
         FLD(PEISNMPMsg_trap, variable_bindings, T_PEIVarBindList, PLAIN, 0));

// The first four operations share one PDU layout and differ only in the tag, while [4] has a
// different set of fields and its own table.
CHOICE_TYPE(T_PEISNMPMsg, PEISNMPMsg, -1, 0,
            ALT(PEISNMPMsg, get_request, T_PEISNMPPDU, IMPL(CTX(0)), 0),
            ALT(PEISNMPMsg, get_next_request, T_PEISNMPPDU, IMPL(CTX(1)), 0),
            ALT(PEISNMPMsg, get_response, T_PEISNMPPDU, IMPL(CTX(2)), 0),
            ALT(PEISNMPMsg, set_request, T_PEISNMPPDU, IMPL(CTX(3)), 0),
            ALT(PEISNMPMsg, trap, T_PEISNMPMsg_trap, IMPL(CTX(4)), 0));

// This is not the trap of T_PEISNMPMsg: it has no enterprise or agent address and carries the
// community, between the time stamp and the bindings. The order of the entries is the order on the
// wire, so it cannot be read with the other table.
SEQ_TYPE(T_PEIAgentTrapData, PEIAgentTrapData, 0x10,
         FLD(PEIAgentTrapData, generic_trap, T_INT32, PLAIN, 0),
         FLD(PEIAgentTrapData, specific_trap, T_INT32, PLAIN, 0),
         FLD(PEIAgentTrapData, time_stamp, T_UINT32, IMPL(APP(3)), 0),
         FLD(PEIAgentTrapData, community, T_OCTV, PLAIN, 0),
         FLD(PEIAgentTrapData, vbl, T_PEIVarBindList, PLAIN, 0));

// Unlike T_PEISNMPPDU this has a community and no request id, and error_index is a 32-bit field
// here but a 16-bit one there. The table type must match the width of the member it points at.
SEQ_TYPE(T_PEIGetNextPDU, PEIGetNextPDU, 0x10,
         FLD(PEIGetNextPDU, community, T_OCTV, PLAIN, 0),
         FLD(PEIGetNextPDU, error_status, T_INT16, PLAIN, 0),
         FLD(PEIGetNextPDU, error_index, T_INT32, PLAIN, 0),
         FLD(PEIGetNextPDU, variable_bindings, T_PEIVarBindList, PLAIN, 0));

// ---- the message ---------------------------------------------------------------

// [3] and [13] read their SEQUENCE inline: a wrong value inside is 3.
CHOICE_TYPE(T_PEIMSG, PEIMSG, -1, 0,
            ALT(PEIMSG, cmisEventReport, T_PEIEventReportArgument, EXPL(CTX(0)), F_PTR),
            ALT(PEIMSG, cmisConfEventReport, T_PEIEventReportArgument, EXPL(CTX(1)), F_PTR),
            ALT(PEIMSG, cmisConfEventResult, T_PEIEventReportResult, EXPL(CTX(2)), F_PTR),
            ALT(PEIMSG, cmisGetRequest, T_PEIGetArgument, EXPL(CTX(3)), F_INLINE),
            ALT(PEIMSG, cmisGetResult, T_PEIGetResult, EXPL(CTX(4)), F_PTR),
            ALT(PEIMSG, cmisSetRequest, T_PEISetArgument, EXPL(CTX(5)), 0),
            ALT(PEIMSG, cmisConfSetRequest, T_PEISetArgument, EXPL(CTX(6)), 0),
            ALT(PEIMSG, cmisConfSetResult, T_PEISetResult, EXPL(CTX(7)), F_PTR),
            ALT(PEIMSG, cmisActionRequest, T_PEIActionArgument, EXPL(CTX(8)), F_PTR),
            ALT(PEIMSG, cmisConfActionRequest, T_PEIActionArgument, EXPL(CTX(9)), F_PTR),
            ALT(PEIMSG, cmisConfActionResult, T_PEIActionResult, EXPL(CTX(10)), F_PTR),
            ALT(PEIMSG, cmisCreateRequest, T_PEICreateArgument, EXPL(CTX(11)), F_PTR),
            ALT(PEIMSG, cmisCreateResult, T_PEICreateResult, EXPL(CTX(12)), F_PTR),
            ALT(PEIMSG, cmisDeleteRequest, T_PEIDeleteArgument, EXPL(CTX(13)), F_INLINE),
            ALT(PEIMSG, cmisDeleteResult, T_PEIDeleteResult, EXPL(CTX(14)), F_PTR),
            ALT(PEIMSG, errorPDU, T_PEINMErrorPDU, EXPL(CTX(16)), F_PTR),
            ALT(PEIMSG, getNextPDU, T_PEIGetNextPDU, EXPL(CTX(17)), F_PTR),
            ALT(PEIMSG, cmisCancelGetRequest, T_PEIInvokeIDType, EXPL(CTX(32)), F_PTR),
            NUL(EXPL(CTX(33)), F_INLINE));

}  // namespace qzc::asn::tables

// The list macro applies QZC_DEFINE_CODEC to its types, which yields the readers and writers. It
// stands after the closing brace so that they are defined outside the tables namespace. A table
// alone gives a type no functions here; the type has to be in the list as well.
QZC_PEI_TYPES(QZC_DEFINE_CODEC)

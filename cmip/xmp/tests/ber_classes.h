// Classes for the codec's tests and fuzz targets, in a package of their own
// {1 3 6 1 4 1 311 2}: each shows one way the tables lay an encoding out
// (untagged and tagged attributes, EXPLICIT and IMPLICIT, lists,
// sub-objects, ANY values in each postmaster mode, CHOICE and SET, a class
// that holds itself).
#pragma once

#include "mpapi_int.h"

namespace bertest {

// The closing zero is not part of the identifier: kPackage gives the length as 8 for these nine
// octets.
inline const OM_uint8 kPkg[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x00};
// The package's eight octets, one octet for the class and a zero outside the counted length. s
// must stay below 128, because from there on an identifier component takes more than one octet.
#define BT_OID(s) {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, (s), 0x00}
inline const OM_uint8 kPairOid[] = BT_OID(1);
inline const OM_uint8 kTaggedOid[] = BT_OID(2);
inline const OM_uint8 kChoiceOid[] = BT_OID(3);
inline const OM_uint8 kHolderOid[] = BT_OID(4);
inline const OM_uint8 kNestOid[] = BT_OID(5);
inline const OM_uint8 kPmOid[] = BT_OID(6);
inline const OM_uint8 kSetOid[] = BT_OID(7);
inline const OM_uint8 kNoEncOid[] = BT_OID(8);
inline const OM_uint8 kNeedyOid[] = BT_OID(9);
inline const OM_uint8 kBadTypeOid[] = BT_OID(10);

// Accepts just arrays of ten octets, the size BT_OID makes, and counts nine to leave out the
// closing zero. The const_cast fits the structure's non-const pointer; nothing may write through
// it, since the arrays are const.
inline OM_object_identifier cls(const OM_uint8 (&o)[10]) { return OM_object_identifier{9, const_cast<OM_uint8*>(o)}; }

// Each class has a block of numbers to itself, so a type found in the wrong object shows up at
// once. BT_ATTR turns the enumerator names into labels, so renaming one also changes its label in
// the table.
enum : OM_type {
    P_INT = 1000,
    P_STR = 1001,
    G_IMP = 1100,   // [1] IMPLICIT INTEGER
    G_EXP = 1101,   // [2] EXPLICIT INTEGER
    // 31 is the first tag number that does not fit the five-bit field of a BER identifier octet,
    // so the number moves to a second octet: BF 1F for the constructed context tag.
    G_HIGH = 1102,  // [31] EXPLICIT BOOLEAN
    G_LIST = 1103,  // [3] list of INTEGER
    G_REAL = 1104,
    G_OID = 1105,
    G_ENC = 1106,   // an encoding, written as it is
    G_SUB = 1107,   // a pair
    G_IA5 = 1108,   // [APPLICATION 5] IMPLICIT IA5String
    G_ANY = 1109,   // ANY, plain
    G_UINT = 1110,  // unlimited integer
    G_BITS = 1111,
    G_SUBS = 1112,  // list of pairs, untagged
    C_NUM = 1200,   // [0] IMPLICIT INTEGER
    C_TEXT = 1201,  // [1] IMPLICIT OCTET STRING
    H_CHOICE = 1300,
    H_INT = 1301,
    N_INT = 1400,
    N_SUB = 1401,
    M_WRAP = 1500,  // ANY in the wrapper mode
    M_TAGS = 1501,  // ANY in the tag-driven mode
    S_NUM = 1600,   // [0] INTEGER
    S_TEXT = 1601,  // [1] OCTET STRING
    D_INT = 1700,   // mandatory
    D_STR = 1701,
};

// A tag_type of 0xFF means no tag of its own. Otherwise it holds the BER class bits (0x80 context,
// 0x40 application), in some rows with the constructed bit 0x20 added. With a tag, expand chooses
// EXPLICIT (OM_TRUE) or IMPLICIT (OM_FALSE): by BER, G_IMP holding 5 is 81 01 05, the INTEGER's
// own tag being replaced.
#define BT_ATTR(type, syntax, limits, expand, tag_type, tag_value) \
    {type, syntax, #type, limits, 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr, nullptr, expand, tag_type, tag_value}
#define BT_NOLIM IMP_ATTR_LIMITS()
// Names the class of a sub-object by identifier, not by a pointer to its entry. That lets
// kNestAttrs name the class it belongs to.
#define BT_CLASS(o) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{9, const_cast<OM_uint8*>(o)}})
// Only ctl differs between the ANY attributes: 0 for the plain one, 0x1000 for wrapper mode and
// 0x2000 for tag-driven mode.
#define BT_ANY(ctl) IMP_ATTR_LIMITS(IMP_ANY_DEF{4, 0, ctl})

// Three classes share this table: kPairCd, kNoEncCd and kBadTypeCd. G_SUB and G_SUBS also hold
// objects of the pair class, so a change here reaches all of these.
inline const IMP_ATTRIBUTE kPairAttrs[] = {
    BT_ATTR(P_INT, OM_S_INTEGER, BT_NOLIM, OM_TRUE, 0xFF, 0),
    BT_ATTR(P_STR, OM_S_OCTET_STRING, BT_NOLIM, OM_TRUE, 0xFF, 0),
};
// No attribute is mandatory, so what tells one element from another is its tag, and no two rows
// carry the same one. The rows do not follow the type numbers: G_ENC is 1106 but comes after
// G_SUBS, 1112.
inline const IMP_ATTRIBUTE kTaggedAttrs[] = {
    BT_ATTR(G_IMP, OM_S_INTEGER, BT_NOLIM, OM_FALSE, 0x80, 1),
    BT_ATTR(G_EXP, OM_S_INTEGER, BT_NOLIM, OM_TRUE, 0x80, 2),
    BT_ATTR(G_HIGH, OM_S_BOOLEAN, BT_NOLIM, OM_TRUE, 0xA0, 31),
    BT_ATTR(G_LIST, OM_S_INTEGER | IMP_MULTIVALUE, BT_NOLIM, OM_TRUE, 0xA0, 3),
    BT_ATTR(G_REAL, OM_S_REAL, BT_NOLIM, OM_TRUE, 0xFF, 0),
    BT_ATTR(G_OID, OM_S_OBJECT_IDENTIFIER_STRING, BT_NOLIM, OM_TRUE, 0xFF, 0),
    BT_ATTR(G_SUB, OM_S_OBJECT, BT_CLASS(kPairOid), OM_TRUE, 0xA0, 4),
    BT_ATTR(G_IA5, OM_S_IA5_STRING, BT_NOLIM, OM_FALSE, 0x40, 5),
    BT_ATTR(G_ANY, 0, BT_ANY(0), OM_TRUE, 0xA0, 6),
    BT_ATTR(G_UINT, OM_S_UNLIMITED_INTEGER, BT_NOLIM, OM_FALSE, 0x80, 7),
    BT_ATTR(G_BITS, OM_S_BIT_STRING, BT_NOLIM, OM_FALSE, 0x80, 8),
    BT_ATTR(G_SUBS, OM_S_OBJECT | IMP_MULTIVALUE, BT_CLASS(kPairOid), OM_TRUE, 0xA0, 9),
    // Untagged, an encoding takes whatever element comes: it stands last.
    BT_ATTR(G_ENC, OM_S_ENCODING_STRING, BT_NOLIM, OM_TRUE, 0xFF, 0),
};
// Mandatory and exclusive together mean that exactly one of the two is present. The tag says
// which: by BER, 80 01 05 is C_NUM with 5, and 81 02 41 42 is C_TEXT with two octets.
inline const IMP_ATTRIBUTE kChoiceAttrs[] = {
    BT_ATTR(C_NUM, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, BT_NOLIM, OM_FALSE, 0x80, 0),
    BT_ATTR(C_TEXT, OM_S_OCTET_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, BT_NOLIM, OM_FALSE, 0x80, 1),
};
// The choice has no tag of its own, so H_CHOICE is recognised by the tag of its alternative, 80 or
// 81. H_INT starts with 02, so the two cannot be confused when the choice is absent.
inline const IMP_ATTRIBUTE kHolderAttrs[] = {
    BT_ATTR(H_CHOICE, OM_S_OBJECT, BT_CLASS(kChoiceOid), OM_FALSE, 0xFF, 0),
    BT_ATTR(H_INT, OM_S_INTEGER, BT_NOLIM, OM_TRUE, 0xFF, 0),
};
// N_SUB holds another object of this same class, and being optional it ends the nesting where it
// is left out. Two levels with 1 and 2 are 30 08 02 01 01 30 03 02 01 02. The table sets no limit
// on depth.
inline const IMP_ATTRIBUTE kNestAttrs[] = {
    BT_ATTR(N_INT, OM_S_INTEGER, BT_NOLIM, OM_TRUE, 0xFF, 0),
    BT_ATTR(N_SUB, OM_S_OBJECT, BT_CLASS(kNestOid), OM_TRUE, 0xFF, 0),
};
inline const IMP_ATTRIBUTE kPmAttrs[] = {
    BT_ATTR(M_WRAP, 0, BT_ANY(0x1000), OM_TRUE, 0xFF, 0),
    BT_ATTR(M_TAGS, 0, BT_ANY(0x2000), OM_TRUE, 0xFF, 0),
};
// BER lets the elements of a SET arrive in any order, so the two tags must stay different.
inline const IMP_ATTRIBUTE kSetAttrs[] = {
    BT_ATTR(S_NUM, OM_S_INTEGER, BT_NOLIM, OM_FALSE, 0x80, 0),
    BT_ATTR(S_TEXT, OM_S_OCTET_STRING, BT_NOLIM, OM_FALSE, 0x80, 1),
};
// Only D_INT is mandatory, so an object can hold D_STR and still be incomplete.
inline const IMP_ATTRIBUTE kNeedyAttrs[] = {
    BT_ATTR(D_INT, OM_S_INTEGER | IMP_MANDATORY, BT_NOLIM, OM_TRUE, 0xFF, 0),
    BT_ATTR(D_STR, OM_S_OCTET_STRING, BT_NOLIM, OM_TRUE, 0xFF, 0),
};

// Counts the rows with sizeof, so attrs must be the array itself; a pointer would give a wrong
// count. Adding a row needs no other change.
#define BT_CD(attrs, mask, type) \
    {sizeof(attrs) / sizeof(attrs[0]), attrs, mask, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, type}
inline const IMP_CONCRETE_DATA kPairCd = BT_CD(kPairAttrs, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kTaggedCd = BT_CD(kTaggedAttrs, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kChoiceCd = BT_CD(kChoiceAttrs, 0x575, IMP_CLASS_CHOICE);
inline const IMP_CONCRETE_DATA kHolderCd = BT_CD(kHolderAttrs, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kNestCd = BT_CD(kNestAttrs, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kPmCd = BT_CD(kPmAttrs, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kSetCd = BT_CD(kSetAttrs, 0x575, IMP_CLASS_SET);
// Same attributes as the pair class, but the mask lacks bit 0x20 (0x575 against 0x555), so any
// difference in behaviour comes from that bit.
inline const IMP_CONCRETE_DATA kNoEncCd = BT_CD(kPairAttrs, 0x555, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kNeedyCd = BT_CD(kNeedyAttrs, 0x575, IMP_CLASS_SEQUENCE);
// The pair class again, with 9 where the others have a sequence, set or choice constant, so that
// value alone sets it apart.
inline const IMP_CONCRETE_DATA kBadTypeCd = BT_CD(kPairAttrs, 0x575, 9);

inline const OM_object_identifier kTop{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)};
#define BT_ENTRY(o, name, cd) {OM_object_identifier{9, const_cast<OM_uint8*>(o)}, kTop, name, cd}
inline const IMP_PACKAGE_CLASS_ENTRY kPairEntry = BT_ENTRY(kPairOid, "B_PAIR", &kPairCd);
inline const IMP_PACKAGE_CLASS_ENTRY kTaggedEntry = BT_ENTRY(kTaggedOid, "B_TAGGED", &kTaggedCd);
inline const IMP_PACKAGE_CLASS_ENTRY kChoiceEntry = BT_ENTRY(kChoiceOid, "B_CHOICE", &kChoiceCd);
inline const IMP_PACKAGE_CLASS_ENTRY kHolderEntry = BT_ENTRY(kHolderOid, "B_HOLDER", &kHolderCd);
inline const IMP_PACKAGE_CLASS_ENTRY kNestEntry = BT_ENTRY(kNestOid, "B_NEST", &kNestCd);
inline const IMP_PACKAGE_CLASS_ENTRY kPmEntry = BT_ENTRY(kPmOid, "B_PM", &kPmCd);
inline const IMP_PACKAGE_CLASS_ENTRY kSetEntry = BT_ENTRY(kSetOid, "B_SET", &kSetCd);
inline const IMP_PACKAGE_CLASS_ENTRY kNoEncEntry = BT_ENTRY(kNoEncOid, "B_NOENC", &kNoEncCd);
inline const IMP_PACKAGE_CLASS_ENTRY kNeedyEntry = BT_ENTRY(kNeedyOid, "B_NEEDY", &kNeedyCd);
inline const IMP_PACKAGE_CLASS_ENTRY kBadTypeEntry = BT_ENTRY(kBadTypeOid, "B_BADTYPE", &kBadTypeCd);
// The entries follow the class numbers 1 to 10. Their count is written by hand in kPackage and has
// to change with this list: too small hides the last entries, too large reads past the end.
inline const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&kPairEntry,  &kTaggedEntry, &kChoiceEntry, &kHolderEntry,
                                                         &kNestEntry,  &kPmEntry,     &kSetEntry,    &kNoEncEntry,
                                                         &kNeedyEntry, &kBadTypeEntry};
inline const IMP_PACKAGE_ENTRY kPackage = {
    LINK_element{}, 0x00000100u, "BER", OM_object_identifier{8, const_cast<OM_uint8*>(kPkg)},
    0, 10, kClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

}  // namespace bertest

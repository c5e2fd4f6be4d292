// A workspace for the tests of the object layer, with a package of classes
// made for the edge cases (limits, value counts, hidden and exclusive
// attributes, wide classes, vetoes and validation answers), and helpers
// that build OM strings and descriptor arrays.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xmp_tables.h"

namespace xomtest {

// ---- the test package {1 3 6 1 4 1 311 1}: class s is {... s} ------------------------
inline const OM_uint8 kPkgOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x01, 0x00};
#define XT_CLASS_OID(s) {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x01, (s), 0x00}
inline const OM_uint8 kMixOid[] = XT_CLASS_OID(1);
inline const OM_uint8 kLeafOid[] = XT_CLASS_OID(2);
inline const OM_uint8 kNoCopyOid[] = XT_CLASS_OID(3);
inline const OM_uint8 kEmptyOid[] = XT_CLASS_OID(4);
inline const OM_uint8 kNoGetOid[] = XT_CLASS_OID(5);
inline const OM_uint8 kWide31Oid[] = XT_CLASS_OID(6);
inline const OM_uint8 kWide32Oid[] = XT_CLASS_OID(7);
inline const OM_uint8 kPs40Oid[] = XT_CLASS_OID(8);
inline const OM_uint8 kDefByOid[] = XT_CLASS_OID(9);
inline const OM_uint8 kVetoOid[] = XT_CLASS_OID(10);
inline const OM_uint8 kLeafSubOid[] = XT_CLASS_OID(11);
inline const OM_uint8 kNoCreateOid[] = XT_CLASS_OID(12);
// Package attributes naming the kind of a defined-by value.
inline const OM_uint8 kEnumAttrOid[] = XT_CLASS_OID(20);
inline const OM_uint8 kLeafAttrOid[] = XT_CLASS_OID(21);

inline OM_object_identifier oid(const OM_uint8* octets, OM_uint32 len) {
    return OM_object_identifier{len, const_cast<OM_uint8*>(octets)};
}
inline OM_object_identifier classOid(const OM_uint8 (&octets)[10]) { return oid(octets, 9); }

// Types of the mixed class.
enum : OM_type {
    T_INT = 100,      // integer 1..7
    T_STR = 101,      // octet string
    T_MSTR = 102,     // multi-valued octet string
    T_MINT2 = 103,    // multi-valued integer, at most 2 values
    T_OBJ = 104,      // sub-object of the leaf class
    T_MOBJ = 105,     // multi-valued sub-objects of the leaf class
    T_ANY = 106,      // ANY
    T_GTIME = 107,    // generalised time
    T_OPEN = 108,     // integer without bounds
    T_ENUM = 109,     // enumeration
    T_REAL = 110,     // real
    T_OID = 111,      // object identifier
    T_LEN = 112,      // octet string of 2 to 4 octets
    T_HIDDEN = 199,   // hidden bookkeeping integer
    T_LEAF_INT = 200, // the leaf's mandatory integer
    T_LEAF_STR = 201,
    T_DEF_OID = 800,  // defines T_DEF_BY_OID
    T_DEF_BY_OID = 801,
    T_DEF_INT = 802,  // defines T_DEF_BY_INT
    T_DEF_BY_INT = 803,
    T_ANY4 = 804,
    T_DEF_SUB = 805,  // a sub-object whose first attribute defines T_DEF_BY_SUB
    T_DEF_BY_SUB = 806,
    T_VETO_INT = 900,
};

// Answers of the veto class's methods, set by a test.
inline OM_return_code gVetoAnswer = OM_SUCCESS;
inline OM_boolean gValidAnswer = OM_TRUE;
inline int gValidCalls = 0;

inline OM_return_code vetoVerify(IMP_OBJECT*, OM_uint32) { return gVetoAnswer; }
inline OM_boolean vetoValidation(IMP_OBJECT*) {
    gValidCalls++;
    return gValidAnswer;
}

#define XT_ATTR(type, syntax, name, limits, mva) \
    {type, syntax, name, limits, mva, nullptr, nullptr, nullptr, nullptr, nullptr, OM_TRUE, 0xFF, 0}
#define XT_NOLIM IMP_ATTR_LIMITS()
#define XT_RANGE(a, b) IMP_ATTR_LIMITS(IMP_LIMITS{a, b})
#define XT_CLASS(o) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{9, const_cast<OM_uint8*>(o)}})
#define XT_ANY(t, by, ctl) IMP_ATTR_LIMITS(IMP_ANY_DEF{t, by, ctl})

inline const IMP_ATTRIBUTE kMixAttrs[] = {
    XT_ATTR(T_INT, OM_S_INTEGER, "T_INT", XT_RANGE(1, 7), 0),
    XT_ATTR(T_STR, OM_S_OCTET_STRING, "T_STR", XT_NOLIM, 0),
    XT_ATTR(T_MSTR, OM_S_OCTET_STRING | IMP_MULTIVALUE, "T_MSTR", XT_NOLIM, 0xFFFFFFFFu),
    XT_ATTR(T_MINT2, OM_S_INTEGER | IMP_MULTIVALUE, "T_MINT2", XT_NOLIM, 2),
    XT_ATTR(T_OBJ, OM_S_OBJECT, "T_OBJ", XT_CLASS(kLeafOid), 0),
    XT_ATTR(T_MOBJ, OM_S_OBJECT | IMP_MULTIVALUE, "T_MOBJ", XT_CLASS(kLeafOid), 0xFFFFFFFFu),
    XT_ATTR(T_ANY, 0, "T_ANY", XT_ANY(4, 0, 0), 0),
    XT_ATTR(T_GTIME, OM_S_GENERALISED_TIME_STRING, "T_GTIME", XT_NOLIM, 0),
    XT_ATTR(T_OPEN, OM_S_INTEGER, "T_OPEN", XT_NOLIM, 0),
    XT_ATTR(T_ENUM, OM_S_ENUMERATION, "T_ENUM", XT_RANGE(0xFFFFFFFFu, 3), 0),
    XT_ATTR(T_REAL, OM_S_REAL, "T_REAL", XT_NOLIM, 0),
    XT_ATTR(T_OID, OM_S_OBJECT_IDENTIFIER_STRING, "T_OID", XT_NOLIM, 0),
    XT_ATTR(T_LEN, OM_S_OCTET_STRING, "T_LEN", XT_RANGE(2, 4), 0),
    XT_ATTR(T_HIDDEN, OM_S_INTEGER | IMP_HIDDEN, "T_HIDDEN", XT_NOLIM, 0),
};
inline const IMP_ATTRIBUTE kLeafAttrs[] = {
    XT_ATTR(T_LEAF_INT, OM_S_INTEGER | IMP_MANDATORY, "T_LEAF_INT", XT_NOLIM, 0),
    XT_ATTR(T_LEAF_STR, OM_S_OCTET_STRING, "T_LEAF_STR", XT_NOLIM, 0),
};
inline const IMP_ATTRIBUTE kOneInt[] = {XT_ATTR(300, OM_S_INTEGER, "ONE", XT_NOLIM, 0)};

template <OM_type base, int n>
struct IntTable {
    IMP_ATTRIBUTE a[n];
    IntTable() {
        for (int i = 0; i < n; i++) a[i] = XT_ATTR(static_cast<OM_type>(base + i), OM_S_INTEGER, "W", XT_NOLIM, 0);
    }
};
inline const IntTable<500, 31> kWide31;
inline const IntTable<600, 32> kWide32;

inline const IMP_ATTRIBUTE kPs40Attrs[] = {
    XT_ATTR(700, OM_S_INTEGER, "I", XT_NOLIM, 0),
    XT_ATTR(701, OM_S_OCTET_STRING, "S", XT_NOLIM, 0),
    XT_ATTR(702, OM_S_OBJECT | IMP_MULTIVALUE, "M", XT_CLASS(kLeafOid), 0xFFFFFFFFu),
};
inline const IMP_ATTRIBUTE kDefByAttrs[] = {
    XT_ATTR(T_DEF_OID, OM_S_OBJECT_IDENTIFIER_STRING, "T_DEF_OID", XT_NOLIM, 0),
    XT_ATTR(T_DEF_BY_OID, 0, "T_DEF_BY_OID", XT_ANY(2, T_DEF_OID, 0), 0),
    XT_ATTR(T_DEF_INT, OM_S_INTEGER, "T_DEF_INT", XT_NOLIM, 0),
    XT_ATTR(T_DEF_BY_INT, 0, "T_DEF_BY_INT", XT_ANY(2, T_DEF_INT, 0), 0),
    XT_ATTR(T_ANY4, 0, "T_ANY4", XT_ANY(4, 0, 0), 0),
    XT_ATTR(T_DEF_SUB, OM_S_OBJECT, "T_DEF_SUB", XT_CLASS(kLeafOid), 0),
    XT_ATTR(T_DEF_BY_SUB, 0, "T_DEF_BY_SUB", XT_ANY(2, T_DEF_SUB, 0), 0),
};
inline const IMP_ATTRIBUTE kVetoAttrs[] = {
    XT_ATTR(T_VETO_INT, OM_S_INTEGER | IMP_MANDATORY, "T_VETO_INT", XT_NOLIM, 0),
};

#define XT_CD(attrs, n, mask, type) \
    {n, attrs, mask, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, type}
inline const IMP_CONCRETE_DATA kMixCd = XT_CD(kMixAttrs, 14, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kLeafCd = XT_CD(kLeafAttrs, 2, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kNoCopyCd = XT_CD(kOneInt, 1, 0x574, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kEmptyCd = XT_CD(nullptr, 0, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kNoCreateCd = XT_CD(kOneInt, 1, 0x50, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kNoGetCd = XT_CD(kOneInt, 1, 0x535, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kWide31Cd = XT_CD(kWide31.a, 31, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kWide32Cd = XT_CD(kWide32.a, 32, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kPs40Cd = XT_CD(kPs40Attrs, 3, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kDefByCd = XT_CD(kDefByAttrs, 7, 0x575, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kVetoCd = {1,       kVetoAttrs, 0x575,   nullptr,        nullptr,
                                          nullptr, vetoVerify, nullptr, nullptr,        nullptr,
                                          vetoValidation, IMP_CLASS_SEQUENCE};

#define XT_ENTRY(o, name, cd, super) \
    {OM_object_identifier{9, const_cast<OM_uint8*>(o)}, super, name, cd}
inline const OM_object_identifier kObjectSuper{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)};
inline const IMP_PACKAGE_CLASS_ENTRY kMixEntry = XT_ENTRY(kMixOid, "T_MIX", &kMixCd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kLeafEntry = XT_ENTRY(kLeafOid, "T_LEAF", &kLeafCd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kLeafSubEntry =
    XT_ENTRY(kLeafSubOid, "T_LEAF_SUB", &kLeafCd, (OM_object_identifier{9, const_cast<OM_uint8*>(kLeafOid)}));
inline const IMP_PACKAGE_CLASS_ENTRY kNoCopyEntry = XT_ENTRY(kNoCopyOid, "T_NOCOPY", &kNoCopyCd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kEmptyEntry = XT_ENTRY(kEmptyOid, "T_EMPTY", &kEmptyCd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kNoCreateEntry = XT_ENTRY(kNoCreateOid, "T_NOCREATE", &kNoCreateCd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kNoGetEntry = XT_ENTRY(kNoGetOid, "T_NOGET", &kNoGetCd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kWide31Entry = XT_ENTRY(kWide31Oid, "T_WIDE31", &kWide31Cd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kWide32Entry = XT_ENTRY(kWide32Oid, "T_WIDE32", &kWide32Cd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kPs40Entry = XT_ENTRY(kPs40Oid, "T_PS40", &kPs40Cd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kDefByEntry = XT_ENTRY(kDefByOid, "T_DEFBY", &kDefByCd, kObjectSuper);
inline const IMP_PACKAGE_CLASS_ENTRY kVetoEntry = XT_ENTRY(kVetoOid, "T_VETO", &kVetoCd, kObjectSuper);

inline const IMP_PACKAGE_CLASS_ENTRY* const kClassTable[] = {
    &kMixEntry,   &kLeafEntry,  &kNoCopyEntry, &kEmptyEntry, &kNoGetEntry, &kWide31Entry,
    &kWide32Entry, &kPs40Entry, &kDefByEntry,  &kVetoEntry,  &kLeafSubEntry, &kNoCreateEntry};

inline const IMP_ATTRIBUTE kEnumDesc = XT_ATTR(0, OM_S_ENUMERATION, "enum-0-7", XT_RANGE(0, 7), 0xFFFFFFFFu);
inline const IMP_ATTRIBUTE kLeafDesc = XT_ATTR(0, OM_S_OBJECT, "leaf", XT_CLASS(kLeafOid), 0xFFFFFFFFu);
inline const IMP_PACKAGE_ATTR_ENTRY kEnumAttr = {OM_object_identifier{9, const_cast<OM_uint8*>(kEnumAttrOid)},
                                                 &kEnumDesc};
inline const IMP_PACKAGE_ATTR_ENTRY kLeafAttr = {OM_object_identifier{9, const_cast<OM_uint8*>(kLeafAttrOid)},
                                                 &kLeafDesc};
inline const IMP_PACKAGE_ATTR_ENTRY* const kAttrTable[] = {&kEnumAttr, &kLeafAttr};

inline const IMP_PACKAGE_ENTRY kTestPackage = {
    LINK_element{}, 0x00000100u, "TST", OM_object_identifier{8, const_cast<OM_uint8*>(kPkgOid)},
    0, 12, kClassTable, 0, 2, kAttrTable, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

// Registers a package once, so that every workspace made afterwards knows it.
template <const IMP_PACKAGE_ENTRY& pkg>
inline void registerPackageOnce() {
    static bool done = [] {
        OM_workspace first = mp_initialize();
        if (!first) return false;
        OM_object_identifier id = pkg.oid;
        bool ok = _mp_package_feature_add(&id, pkg.pname, &pkg);
        mp_shutdown(first);
        return ok;
    }();
    ASSERT_TRUE(done) << "the test package " << pkg.pname << " could not be registered";
}
inline void registerTestPackage() { registerPackageOnce<kTestPackage>(); }

// ---- values and descriptor arrays ------------------------------------------------------
inline OM_descriptor intDesc(OM_type t, OM_sint32 v, OM_syntax s = OM_S_INTEGER) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    d.value.integer = v;
    return d;
}
inline OM_descriptor strDesc(OM_type t, const char* text, OM_syntax s = OM_S_OCTET_STRING) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    d.value.string = OM_string{static_cast<OM_uint32>(strlen(text)), const_cast<char*>(text)};
    return d;
}
inline OM_descriptor lenDesc(OM_type t, const std::string& text, OM_syntax s) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    d.value.string = OM_string{static_cast<OM_uint32>(text.size()), const_cast<char*>(text.data())};
    return d;
}
inline OM_descriptor objDesc(OM_type t, OM_object o) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = OM_S_OBJECT;
    d.value.object.object = o;
    return d;
}
inline OM_descriptor classDesc(const OM_object_identifier& cls) {
    OM_descriptor d{};
    d.type = OM_CLASS;
    d.syntax = OM_S_OBJECT_IDENTIFIER_STRING;
    d.value.string = cls;
    return d;
}
inline OM_descriptor endDesc() { return OM_descriptor{}; }

// A descriptor array an application builds: the descriptors and a terminator.
struct Source {
    std::vector<OM_descriptor> d;
    Source(std::initializer_list<OM_descriptor> l) : d(l) { d.push_back(endDesc()); }
    OM_object obj() { return d.data(); }
};

inline std::string str(const OM_string& s) {
    return std::string(static_cast<const char*>(s.elements), s.length);
}

class XomTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestPackage();
        ws = mp_initialize();
        ASSERT_NE(ws, nullptr);
        saved_atomic = mpP_om_put_atomic;
        saved_threshold = mpP_long_string_threshold;
        saved_max = mpP_max_objects;
    }
    void TearDown() override {
        mpP_om_put_atomic = saved_atomic;
        mpP_long_string_threshold = saved_threshold;
        mpP_max_objects = saved_max;
        if (ws) {
            EXPECT_EQ(mp_shutdown(ws), MP_SUCCESS);
        }
    }
    OM_private_object make(const OM_object_identifier& cls, OM_boolean init = OM_FALSE) {
        OM_private_object o = nullptr;
        EXPECT_EQ(om_create(cls, init, ws, &o), OM_SUCCESS);
        return o;
    }
    OM_private_object mix() { return make(classOid(kMixOid)); }
    OM_private_object leaf(OM_sint32 v) {
        OM_private_object o = make(classOid(kLeafOid));
        Source s{intDesc(T_LEAF_INT, v)};
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        return o;
    }
    static IMP_OBJECT* rec(OM_object h) { return _mp_handle_obj(h); }
    // The values of an attribute as om_get lists them (strings as text, numbers in decimal).
    std::vector<std::string> values(OM_private_object o, OM_type t) {
        OM_type types[] = {t, OM_NO_MORE_TYPES};
        OM_public_object pub = nullptr;
        OM_value_position n = 0;
        std::vector<std::string> out;
        EXPECT_EQ(om_get(o, OM_EXCLUDE_ALL_BUT_THESE_TYPES, types, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
        if (!pub) return out;
        for (OM_descriptor* d = pub; d->type != OM_NO_MORE_TYPES; d++) {
            OM_uint32 s = d->syntax & OM_S_SYNTAX;
            if (d->syntax & OM_S_NO_VALUE)
                out.push_back("-");
            else if (_mp_is_string_syntax(s))
                out.push_back(str(d->value.string));
            else
                out.push_back(std::to_string(d->value.integer));
        }
        om_delete(pub);
        return out;
    }
    OM_workspace ws = nullptr;
    OM_uint32 saved_atomic = 1, saved_threshold = 4096, saved_max = 0;
};

}  // namespace xomtest

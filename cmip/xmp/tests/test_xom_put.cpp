// om_put: every modification kind, positions, limits, sub-objects, and the
// atomic against the best-effort setting.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

class PutTest : public XomTest {
protected:
    OM_private_object list(std::initializer_list<const char*> vals) {
        OM_private_object o = mix();
        std::vector<OM_descriptor> d;
        for (const char* v : vals) d.push_back(strDesc(T_MSTR, v));
        d.push_back(endDesc());
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), OM_SUCCESS);
        return o;
    }
    OM_return_code putStrings(OM_private_object o, OM_modification mod, std::initializer_list<const char*> vals,
                              OM_value_position from, OM_value_position to) {
        std::vector<OM_descriptor> d;
        for (const char* v : vals) d.push_back(strDesc(T_MSTR, v));
        d.push_back(endDesc());
        return om_put(o, mod, d.data(), nullptr, from, to);
    }
};

using V = std::vector<std::string>;

// The same modifications from an application's array, from the library's
// public copy and from a private object must give the same lists.
TEST_F(PutTest, ModificationKindsAndPositions) {
    struct Case {
        const char* what;
        OM_modification mod;
        OM_value_position from, to;
        OM_return_code rc;
        V after;
    };
    const Case cases[] = {
        {"at the beginning", OM_INSERT_AT_BEGINNING, 0, 0, OM_SUCCESS, {"a", "b", "x", "y", "z"}},
        {"at point 1", OM_INSERT_AT_CERTAIN_POINT, 1, 0, OM_SUCCESS, {"x", "a", "b", "y", "z"}},
        {"at point 7", OM_INSERT_AT_CERTAIN_POINT, 7, 0, OM_SUCCESS, {"x", "y", "z", "a", "b"}},
        {"at point all-ones", OM_INSERT_AT_CERTAIN_POINT, OM_ALL_VALUES, 0, OM_SUCCESS, {"x", "y", "z", "a", "b"}},
        {"at the end", OM_INSERT_AT_END, 0, 0, OM_SUCCESS, {"x", "y", "z", "a", "b"}},
        {"replace all", OM_REPLACE_ALL, 0, 0, OM_SUCCESS, {"a", "b"}},
        {"replace 1 to 2", OM_REPLACE_CERTAIN_VALUES, 1, 2, OM_SUCCESS, {"x", "a", "b", "z"}},
        {"replace from 2 on", OM_REPLACE_CERTAIN_VALUES, 2, OM_ALL_VALUES, OM_SUCCESS, {"x", "y", "a", "b"}},
        {"replace 2 to 2", OM_REPLACE_CERTAIN_VALUES, 2, 2, OM_WRONG_VALUE_POSITION, {"x", "y", "z"}},
        {"replace 2 to 1", OM_REPLACE_CERTAIN_VALUES, 2, 1, OM_WRONG_VALUE_POSITION, {"x", "y", "z"}},
        {"no such kind 0", 0, 0, 0, OM_NO_SUCH_MODIFICATION, {"x", "y", "z"}},
        {"no such kind 6", 6, 0, 0, OM_NO_SUCH_MODIFICATION, {"x", "y", "z"}},
    };
    enum { kClient, kPublic, kPrivate };
    for (int source = kClient; source <= kPrivate; source++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " from source kind " << source);
            OM_private_object o = list({"x", "y", "z"});
            OM_private_object donor = list({"a", "b"});
            OM_public_object pub = nullptr;
            OM_value_position n;
            Source client{strDesc(T_MSTR, "a"), strDesc(T_MSTR, "b")};
            OM_object src = client.obj();
            if (source == kPublic) {
                ASSERT_EQ(om_get(donor, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
                src = pub;
            } else if (source == kPrivate) {
                src = donor;
            }
            EXPECT_EQ(om_put(o, c.mod, src, nullptr, c.from, c.to), c.rc);
            EXPECT_EQ(values(o, T_MSTR), c.after);
            if (pub) om_delete(pub);
            om_delete(donor);
            om_delete(o);
        }
    }
}

TEST_F(PutTest, AnObjectPutIntoItself) {
    struct Case {
        OM_modification mod;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {OM_REPLACE_ALL, {"x", "y"}},
        {OM_INSERT_AT_END, {"x", "y", "x", "y"}},
        {OM_INSERT_AT_BEGINNING, {"x", "y", "x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mod);
        OM_private_object o = list({"x", "y"});
        Source s{strDesc(T_STR, "same")};
        ASSERT_EQ(om_put(o, OM_INSERT_AT_END, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        EXPECT_EQ(om_put(o, c.mod, o, nullptr, 0, 0), OM_SUCCESS);
        EXPECT_EQ(values(o, T_MSTR), c.after);
        EXPECT_EQ(values(o, T_STR), (V{"same"}));
        om_delete(o);
    }
}

TEST_F(PutTest, ValueCountLimits) {
    OM_private_object o = mix();
    Source two{intDesc(T_MINT2, 1), intDesc(T_MINT2, 2)};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, two.obj(), nullptr, 0, 0), OM_SUCCESS);
    Source one{intDesc(T_MINT2, 3)};
    EXPECT_EQ(om_put(o, OM_INSERT_AT_END, one.obj(), nullptr, 0, 0), OM_TOO_MANY_VALUES);
    EXPECT_EQ(values(o, T_MINT2), (V{"1", "2"}));
    Source other{intDesc(T_MINT2, 7), intDesc(T_MINT2, 8)};
    EXPECT_EQ(om_put(o, OM_REPLACE_ALL, other.obj(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_EQ(values(o, T_MINT2), (V{"7", "8"}));
    Source three{intDesc(T_MINT2, 1), intDesc(T_MINT2, 2), intDesc(T_MINT2, 3)};
    EXPECT_EQ(om_put(o, OM_REPLACE_ALL, three.obj(), nullptr, 0, 0), OM_TOO_MANY_VALUES);
    EXPECT_EQ(values(o, T_MINT2), (V{"7", "8"})) << "atomic: the failed put changed nothing";
}

TEST_F(PutTest, ValueChecksTable) {
    std::string s1(1, '9'), s2(2, '9'), s100(100, '9'), s101(101, '9');
    OM_descriptor nullstr = strDesc(T_STR, "");
    nullstr.value.string = OM_string{3, nullptr};
    OM_descriptor unspecified = strDesc(T_LEN, "abc");
    unspecified.value.string.length = OM_LENGTH_UNSPECIFIED;
    OM_descriptor real{};
    real.type = T_REAL;
    real.syntax = OM_S_REAL;
    real.value.real = 2.5;
    struct Case {
        const char* what;
        OM_descriptor d;
        OM_return_code rc;
    };
    const Case cases[] = {
        {"integer 0 below 1..7", intDesc(T_INT, 0), OM_WRONG_VALUE_NUMBER},
        {"integer 8 above 1..7", intDesc(T_INT, 8), OM_WRONG_VALUE_NUMBER},
        {"integer 1", intDesc(T_INT, 1), OM_SUCCESS},
        {"integer 7", intDesc(T_INT, 7), OM_SUCCESS},
        {"open bounds, negative", intDesc(T_OPEN, -2000000000), OM_SUCCESS},
        {"open bounds, large", intDesc(T_OPEN, 2000000000), OM_SUCCESS},
        {"enumeration open below, 3", intDesc(T_ENUM, 3, OM_S_ENUMERATION), OM_SUCCESS},
        {"enumeration open below, 4", intDesc(T_ENUM, 4, OM_S_ENUMERATION), OM_WRONG_VALUE_NUMBER},
        {"enumeration open below, -9", intDesc(T_ENUM, -9, OM_S_ENUMERATION), OM_SUCCESS},
        {"time of 1 octet", lenDesc(T_GTIME, s1, OM_S_GENERALISED_TIME_STRING), OM_WRONG_VALUE_LENGTH},
        {"time of 2 octets", lenDesc(T_GTIME, s2, OM_S_GENERALISED_TIME_STRING), OM_SUCCESS},
        {"time of 100 octets", lenDesc(T_GTIME, s100, OM_S_GENERALISED_TIME_STRING), OM_SUCCESS},
        {"time of 101 octets", lenDesc(T_GTIME, s101, OM_S_GENERALISED_TIME_STRING), OM_WRONG_VALUE_LENGTH},
        {"string of 1 below 2..4", strDesc(T_LEN, "a"), OM_WRONG_VALUE_LENGTH},
        {"string of 5 above 2..4", strDesc(T_LEN, "abcde"), OM_WRONG_VALUE_LENGTH},
        {"string of 4", strDesc(T_LEN, "abcd"), OM_SUCCESS},
        {"zero-terminated string of 3", unspecified, OM_SUCCESS},
        {"empty identifier", strDesc(T_OID, "", OM_S_OBJECT_IDENTIFIER_STRING), OM_WRONG_VALUE_LENGTH},
        {"length without octets", nullstr, OM_WRONG_VALUE_MAKEUP},
        {"empty string", strDesc(T_STR, ""), OM_SUCCESS},
        {"wrong syntax", strDesc(T_INT, "x"), OM_WRONG_VALUE_SYNTAX},
        {"syntax without value into ANY", intDesc(T_ANY, 0, 11), OM_WRONG_VALUE_SYNTAX},
        {"real", real, OM_SUCCESS},
        {"type not in the class", intDesc(4242, 1), OM_NO_SUCH_TYPE},
        {"null sub-object", objDesc(T_OBJ, nullptr), OM_POINTER_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OM_private_object o = mix();
        std::vector<OM_descriptor> d = {c.d, endDesc()};
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), c.rc);
        EXPECT_EQ(values(o, c.d.type).size(), c.rc == OM_SUCCESS ? 1u : 0u);
        om_delete(o);
    }
}

TEST_F(PutTest, AdjacencyOfMultipleValues) {
    OM_private_object o = mix();
    Source split{strDesc(T_MSTR, "1"), strDesc(T_MSTR, "2"), strDesc(T_STR, "n"), strDesc(T_MSTR, "3")};
    EXPECT_EQ(om_put(o, OM_REPLACE_ALL, split.obj(), nullptr, 0, 0), OM_VALUES_NOT_ADJACENT);
    EXPECT_TRUE(values(o, T_MSTR).empty());
    EXPECT_TRUE(values(o, T_STR).empty());
    Source single{strDesc(T_STR, "first"), strDesc(T_STR, "second"), intDesc(T_INT, 2)};
    EXPECT_EQ(om_put(o, OM_REPLACE_ALL, single.obj(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_EQ(values(o, T_STR), (V{"first"}));
    EXPECT_EQ(values(o, T_INT), (V{"2"}));
}

// A failure part way: the atomic setting leaves the destination as it was,
// the best-effort setting keeps what was taken before the failure.
TEST_F(PutTest, AtomicAgainstBestEffort) {
    struct Case {
        OM_uint32 atomic;
        V int_after, str_after, list_after;
    };
    const Case cases[] = {
        {1, {"5"}, {"old"}, {"x", "y"}},
        {0, {"1"}, {"new"}, {"x", "y", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "atomic " << c.atomic);
        mpP_om_put_atomic = c.atomic;
        OM_private_object o = list({"x", "y"});
        Source before{intDesc(T_INT, 5), strDesc(T_STR, "old")};
        ASSERT_EQ(om_put(o, OM_INSERT_AT_END, before.obj(), nullptr, 0, 0), OM_SUCCESS);
        ASSERT_TRUE(_mp_obj_validate(rec(o)));
        Source bad{intDesc(T_INT, 1), strDesc(T_STR, "new"), strDesc(T_MSTR, "z"), strDesc(4242, "b")};
        EXPECT_EQ(om_put(o, OM_INSERT_AT_END, bad.obj(), nullptr, 0, 0), OM_NO_SUCH_TYPE);
        EXPECT_EQ(values(o, T_INT), c.int_after);
        EXPECT_EQ(values(o, T_STR), c.str_after);
        EXPECT_EQ(values(o, T_MSTR), c.list_after);
        EXPECT_EQ((_mp_ps_mask(rec(o)->pri.ps)[0] & IMP_VALIDATED_BIT) != 0, c.atomic == 1)
            << "an undone put leaves the validated mark as it was";
        om_delete(o);
    }
}

// Undoing an atomic put restores values replaced in lists, by exclusive
// groups and in sub-objects, not only those added.
TEST_F(PutTest, AtomicUndoRestoresEveryKindOfChange) {
    OM_private_object o = list({"a", "b", "c", "d"});
    Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 1)};
    Source first{objDesc(T_OBJ, sub.obj()), strDesc(T_ANY, "enc", OM_S_ENCODING_STRING)};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, first.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_private_object ext = make(oid(IMP_D_OM_C_EXTERNAL, 6));
    Source asn{strDesc(OM_ASN1_ENCODING, "ber", OM_S_ENCODING_STRING)};
    ASSERT_EQ(om_put(ext, OM_REPLACE_ALL, asn.obj(), nullptr, 0, 0), OM_SUCCESS);

    struct Case {
        const char* what;
        OM_private_object target;
        OM_modification mod;
        OM_value_position from, to;
        std::vector<OM_descriptor> d;
    };
    Source sub2{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 2)};
    const Case cases[] = {
        {"replace values 1 to 3", o, OM_REPLACE_CERTAIN_VALUES, 1, 3, {strDesc(T_MSTR, "n")}},
        {"replace the whole list", o, OM_REPLACE_ALL, 0, 0, {strDesc(T_MSTR, "n")}},
        {"insert at the beginning", o, OM_INSERT_AT_BEGINNING, 0, 0, {strDesc(T_MSTR, "n")}},
        {"a new sub-object of the same class", o, OM_REPLACE_ALL, 0, 0, {objDesc(T_OBJ, sub2.obj())}},
        {"a new ANY value", o, OM_REPLACE_ALL, 0, 0, {intDesc(T_ANY, 3)}},
        {"another alternative of a choice", ext, OM_REPLACE_ALL, 0, 0,
         {strDesc(OM_OCTET_ALIGNED_ENCODING, "oct")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OM_descriptor> d = c.d;
        d.push_back(intDesc(4242, 0));  // makes the put fail after the change
        d.push_back(endDesc());
        std::vector<V> before;
        for (OM_type t : std::vector<OM_type>{T_MSTR, T_OBJ, T_ANY, OM_ASN1_ENCODING, OM_OCTET_ALIGNED_ENCODING}) {
            OM_uint32 i, p;
            void* a;
            before.push_back(_mp_type_query(rec(c.target), t, &i, &p, &a) == OM_SUCCESS ? values(c.target, t) : V{});
        }
        OM_public_object sub_before = nullptr;
        OM_value_position n;
        ASSERT_EQ(om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &sub_before, &n), OM_SUCCESS);
        EXPECT_EQ(om_put(c.target, c.mod, d.data(), nullptr, c.from, c.to), OM_NO_SUCH_TYPE);
        std::vector<V> after;
        for (OM_type t : std::vector<OM_type>{T_MSTR, T_OBJ, T_ANY, OM_ASN1_ENCODING, OM_OCTET_ALIGNED_ENCODING}) {
            OM_uint32 i, p;
            void* a;
            after.push_back(_mp_type_query(rec(c.target), t, &i, &p, &a) == OM_SUCCESS ? values(c.target, t) : V{});
        }
        EXPECT_EQ(after, before);
        OM_public_object sub_after = nullptr;
        ASSERT_EQ(om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &sub_after, &n), OM_SUCCESS);
        // The sub-object's integer is where it was.
        OM_descriptor* a = sub_before;
        OM_descriptor* b = sub_after;
        while (a->type && a->type != T_OBJ) a++;
        while (b->type && b->type != T_OBJ) b++;
        ASSERT_EQ(a->type, T_OBJ);
        ASSERT_EQ(b->type, T_OBJ);
        EXPECT_EQ(a->value.object.object[1].value.integer, b->value.object.object[1].value.integer);
        om_delete(sub_before);
        om_delete(sub_after);
    }
}

// An atomic put changes the object in place: the values it does not touch
// stay the very same (no copy of the whole object is made and swapped in),
// which is what keeps n puts into one object linear.
TEST_F(PutTest, AnAtomicPutLeavesUntouchedValuesInPlace) {
    ASSERT_EQ(mpP_om_put_atomic, 1u);
    OM_private_object o = list({"a", "b", "c"});
    Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 1)};
    Source with_sub{objDesc(T_OBJ, sub.obj())};
    ASSERT_EQ(om_put(o, OM_INSERT_AT_END, with_sub.obj(), nullptr, 0, 0), OM_SUCCESS);
    IMP_OBJECT* r = rec(o);
    void* ps = r->pri.ps;
    auto elements = [&] {
        std::vector<LINK_element*> out;
        OM_uint32 i, p;
        void* slot;
        _mp_type_query(r, T_MSTR, &i, &p, &slot);
        for (LINK_element* e = static_cast<IMP_MVA*>(slot)->next; e; e = e->next) out.push_back(e);
        return out;
    };
    auto subobject = [&] {
        OM_uint32 i, p;
        void* slot;
        _mp_type_query(r, T_OBJ, &i, &p, &slot);
        return *static_cast<OM_object*>(slot);
    };
    std::vector<LINK_element*> before = elements();
    OM_object sub_before = subobject();
    Source one{strDesc(T_MSTR, "d"), intDesc(T_INT, 4)};
    ASSERT_EQ(om_put(o, OM_INSERT_AT_END, one.obj(), nullptr, 0, 0), OM_SUCCESS);
    std::vector<LINK_element*> after = elements();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<LINK_element*>(after.begin(), after.begin() + 3), before);
    EXPECT_EQ(r->pri.ps, ps);
    EXPECT_EQ(subobject(), sub_before);
    // And a failed one leaves them in place too.
    Source bad{strDesc(T_MSTR, "e"), intDesc(4242, 0)};
    ASSERT_EQ(om_put(o, OM_INSERT_AT_END, bad.obj(), nullptr, 0, 0), OM_NO_SUCH_TYPE);
    EXPECT_EQ(elements(), after);
    EXPECT_EQ(subobject(), sub_before);
}

TEST_F(PutTest, SubObjectsFromEverySourceBecomePrivate) {
    OM_private_object priv_leaf = leaf(11);
    OM_public_object pub_leaf = nullptr;
    OM_value_position n;
    ASSERT_EQ(om_get(priv_leaf, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub_leaf, &n), OM_SUCCESS);
    Source client_leaf{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 13)};
    Source sub_class{classDesc(classOid(kLeafSubOid)), intDesc(T_LEAF_INT, 14)};
    Source wrong_class{classDesc(classOid(kNoCopyOid)), intDesc(300, 1)};
    Source no_class{intDesc(T_LEAF_INT, 1)};
    OM_private_object mix_obj = mix();
    struct Case {
        const char* what;
        OM_object sub;
        OM_return_code rc;
        const char* value;
    };
    const Case cases[] = {
        {"a private leaf", priv_leaf, OM_SUCCESS, "11"},
        {"the library's public copy", pub_leaf, OM_SUCCESS, "11"},
        {"an application's array", client_leaf.obj(), OM_SUCCESS, "13"},
        {"a subclass of the root class", sub_class.obj(), OM_SUCCESS, "14"},
        {"an object of another class", wrong_class.obj(), OM_WRONG_VALUE_MAKEUP, nullptr},
        {"a private object of another class", mix_obj, OM_WRONG_VALUE_MAKEUP, nullptr},
        {"an array without class", no_class.obj(), OM_WRONG_VALUE_MAKEUP, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OM_private_object o = mix();
        Source s{objDesc(T_OBJ, c.sub)};
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), c.rc);
        if (c.value) {
            OM_uint32 i, p;
            void* slot;
            ASSERT_EQ(_mp_type_query(rec(o), T_OBJ, &i, &p, &slot), OM_SUCCESS);
            IMP_OBJECT* r = _mp_handle_obj(*static_cast<OM_object*>(slot));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(_mp_priv_obj_valid(r), OM_SUCCESS);
            EXPECT_NE(*static_cast<OM_object*>(slot), c.sub);
            EXPECT_EQ(r->int_desc.value.object.padding, 0u) << "a sub-object carries no top-level mark";
            EXPECT_EQ(values(*static_cast<OM_object*>(slot), T_LEAF_INT), (V{c.value}));
        }
        om_delete(o);
    }
    om_delete(pub_leaf);
}

TEST_F(PutTest, APublicSourceThatContainsItselfIsRefused) {
    OM_private_object o = mix();
    // A mixed object whose ANY value (no root class to stop it) leads back to itself.
    std::vector<OM_descriptor> loop = {classDesc(classOid(kMixOid)), objDesc(T_ANY, nullptr), endDesc()};
    loop[1].value.object.object = loop.data();
    EXPECT_EQ(om_put(o, OM_REPLACE_ALL, loop.data(), nullptr, 0, 0), OM_SYSTEM_ERROR);
}

TEST_F(PutTest, PutClearsTheValidatedMark) {
    OM_private_object o = leaf(1);
    OM_private_object donor = leaf(2);
    OM_uint32* mask = _mp_ps_mask(rec(o)->pri.ps);
    for (OM_object src : {static_cast<OM_object>(donor), static_cast<OM_object>(nullptr)}) {
        ASSERT_TRUE(_mp_obj_validate(rec(o)));
        Source s{intDesc(T_LEAF_INT, 3)};
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, src ? src : s.obj(), nullptr, 0, 0), OM_SUCCESS);
        EXPECT_EQ(mask[0] & IMP_VALIDATED_BIT, 0u);
    }
}

TEST_F(PutTest, ClassPermissionsAndVetoes) {
    Source s{intDesc(T_VETO_INT, 1)};
    OM_private_object veto = make(classOid(kVetoOid));
    gVetoAnswer = OM_WRONG_VALUE_TYPE;
    EXPECT_EQ(om_put(veto, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_WRONG_VALUE_TYPE);
    gVetoAnswer = OM_SUCCESS;
    EXPECT_EQ(om_put(veto, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_private_object empty = make(classOid(kEmptyOid));
    EXPECT_EQ(om_put(empty, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_FUNCTION_DECLINED);
    // A type list takes only the types it names.
    OM_private_object o = mix();
    OM_type only[] = {T_STR, OM_NO_MORE_TYPES};
    Source two{intDesc(T_INT, 2), strDesc(T_STR, "t")};
    EXPECT_EQ(om_put(o, OM_REPLACE_ALL, two.obj(), only, 0, 0), OM_SUCCESS);
    EXPECT_TRUE(values(o, T_INT).empty());
    EXPECT_EQ(values(o, T_STR), (V{"t"}));
}

TEST_F(PutTest, AttributeStuffReplacesThePresentValue) {
    OM_private_object o = mix();
    OM_string first = {5, nullptr}, second = {6, nullptr};
    OM_string src1 = {5, const_cast<char*>("first")}, src2 = {6, const_cast<char*>("second")};
    ASSERT_EQ(_mp_om_str_cpy(&src1, &first), OM_SUCCESS);
    ASSERT_EQ(_mp_om_str_cpy(&src2, &second), OM_SUCCESS);
    EXPECT_TRUE(_mp_attribute_stuff(rec(o), T_STR, &first));
    EXPECT_TRUE(_mp_attribute_stuff(rec(o), T_STR, &second));  // the first is released (leak checker)
    EXPECT_EQ(values(o, T_STR), (V{"second"}));
    IMP_OBJECT* sub = nullptr;
    OM_object_identifier leaf_cls = classOid(kLeafOid);
    ASSERT_EQ(_mp_internal_create(&leaf_cls, OM_FALSE, reinterpret_cast<IMP_WS_TABLE*>(ws), &sub, OM_FALSE,
                                  OM_TRUE),
              OM_SUCCESS);
    EXPECT_TRUE(_mp_attribute_stuff(rec(o), T_OBJ, &sub));
    EXPECT_EQ(sub->int_desc.value.object.padding, 0u) << "it became a sub-object";
    EXPECT_FALSE(_mp_attribute_stuff(rec(o), T_MSTR, &first)) << "single-valued attributes only";
    EXPECT_FALSE(_mp_attribute_stuff(rec(o), 4242, &first));
}

}  // namespace

// OM strings, identifiers, ANY values and value lists.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

// Fixture for the value list tests. It builds lists from plain texts and turns them back into
// texts, so that expected lists can be written out in a table.
class ValuesTest : public XomTest {
protected:
    // A list of octet-string values, built as the library builds them.
    IMP_MVA listOf(std::initializer_list<const char*> vals) {
        IMP_MVA l{};
        for (const char* v : vals) {
            OM_descriptor d = strDesc(T_MSTR, v);
            IMP_MVA_VALUE* e = _mp_build_mv_value(&d);
            // Gives the element its own copy of the octets. The descriptor above points to a
            // literal, which _mp_mva_destroy must not be left to release.
            EXPECT_EQ(_mp_om_str_cpy(&d.value.string, &e->element.value.string), OM_SUCCESS);
            _mp_link_add_to_end(&e->link, &l);
        }
        return l;
    }
    static std::vector<std::string> texts(IMP_MVA& l) {
        std::vector<std::string> out;
        // The cast from link to value works because the link stands at the start of the value
        // element.
        for (LINK_element* e = l.next; e; e = e->next) out.push_back(str(reinterpret_cast<IMP_MVA_VALUE*>(e)->element.value.string));
        // Compares the elements reached by walking with the list's own count, so each use of this
        // helper also checks that the two still agree.
        EXPECT_EQ(out.size(), l.count);
        return out;
    }
};

// A copy has its own storage and one zero octet more than its length. An empty string therefore
// still gets a buffer, even when its source pointer is null. The exception is a null pointer with
// unspecified length, which is passed on as it is without any storage.
TEST(OmStrings, CopyTable) {
    static char five[] = "abcde", xy[] = "xy";
    struct Case {
        OM_string in;
        OM_string_length length;
        bool octets;
        std::string text;
    };
    const Case cases[] = {
        {{5, five}, 5, true, "abcde"},
        {{OM_LENGTH_UNSPECIFIED, xy}, 2, true, "xy"},
        {{OM_LENGTH_UNSPECIFIED, nullptr}, OM_LENGTH_UNSPECIFIED, false, ""},
        {{0, five}, 0, true, ""},
        {{0, nullptr}, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both fields start with values that no case expects, so the function has to set each of
        // them. The address is never read.
        OM_string out = {123, reinterpret_cast<void*>(0x1)};
        EXPECT_EQ(_mp_om_str_cpy(&c.in, &out), OM_SUCCESS);
        EXPECT_EQ(out.length, c.length);
        if (!c.octets) {
            EXPECT_EQ(out.elements, nullptr);
            continue;
        }
        ASSERT_NE(out.elements, nullptr);
        EXPECT_NE(out.elements, c.in.elements);
        EXPECT_EQ(std::string(static_cast<char*>(out.elements), out.length), c.text);
        EXPECT_EQ(static_cast<char*>(out.elements)[out.length], 0);
        _mp_free(out.elements);
    }
}

TEST(OmStrings, IdentifierMatchTable) {
    // Two arrays with the same octets at different addresses, so a match must come from the
    // contents. The closing zero lets the unspecified length be measured as 3.
    static OM_uint8 a[] = {0x2B, 0x06, 0x01, 0x00}, b[] = {0x2B, 0x06, 0x01, 0x00};
    struct Case {
        OM_string x, y;
        bool match;
    };
    const Case cases[] = {
        {{3, a}, {OM_LENGTH_UNSPECIFIED, b}, true},
        {{2, a}, {3, b}, false},
        {{OM_LENGTH_UNSPECIFIED, nullptr}, {OM_LENGTH_UNSPECIFIED, nullptr}, true},
        {{0, a}, {0, nullptr}, true},
        {{3, a}, {3, b}, true},
        {{1, a + 1}, {1, b}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(_mp_oid_match(&c.x, &c.y) == OM_TRUE, c.match);
}

// The first subidentifier holds two arcs as 40 * first + second. 0x2B is 43 and gives 1 and 3,
// while 0x50 is 80 and gives 2 and 0. From 80 on the first arc stays 2, so 0x81 0x00, which is
// 128, gives 2 and 48. A last octet with its top bit set announces another one, so the identifier
// that ends in 0x86 is malformed.
TEST(Identifiers, ArcFormTable) {
    struct Case {
        std::vector<OM_uint8> octets;
        OM_return_code rc;
        std::vector<OM_sint32> arcs;
    };
    // As the first octet yields two arcs, 63 octets make 64 arcs, which is the most the record
    // takes, and 64 octets make 65.
    std::vector<OM_uint8> sixty_three(63, 0x01), sixty_four(64, 0x01);
    std::vector<OM_sint32> arcs63 = {0, 1};
    arcs63.insert(arcs63.end(), 62, 1);
    const Case cases[] = {
        {{0x2B, 0x06, 0x01, 0x02, 0x01}, OM_SUCCESS, {1, 3, 6, 1, 2, 1}},
        {{0x27}, OM_SUCCESS, {0, 39}},
        {{0x28}, OM_SUCCESS, {1, 0}},
        {{0x4F}, OM_SUCCESS, {1, 39}},
        {{0x50}, OM_SUCCESS, {2, 0}},
        {{0x81, 0x00}, OM_SUCCESS, {2, 48}},  // a first subidentifier of two octets
        {{}, OM_SUCCESS, {}},                 // no first subidentifier, no arc
        {{0x2A, 0x86}, OM_WRONG_VALUE_MAKEUP, {}},
        {sixty_three, OM_SUCCESS, arcs63},
        {sixty_four, OM_TOO_MANY_VALUES, {}},  // 65 arcs do not fit the record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.octets.size() << " octets");
        std::vector<OM_uint8> buf = c.octets;
        // Makes sure that data() is not null for the empty identifier. That case must succeed,
        // while the null pointer tested at the end must not.
        buf.push_back(0);
        OM_object_identifier id = {static_cast<OM_uint32>(c.octets.size()), buf.data()};
        IMP_PEI_OID pei;
        pei.len = 0xAAAA;
        EXPECT_EQ(_mp_oid_pack(&id, &pei), c.rc);
        if (c.rc != OM_SUCCESS) continue;
        EXPECT_EQ(pei.len, c.arcs.size());
        EXPECT_EQ(std::vector<OM_sint32>(pei.id, pei.id + pei.len), c.arcs);
    }
    OM_object_identifier none = {3, nullptr};
    IMP_PEI_OID pei;
    EXPECT_EQ(_mp_oid_pack(&none, &pei), OM_POINTER_INVALID);
}

// The range includes init and leaves out limit: 1 to 3 removes v1 and v2 and keeps v3. A limit
// past the end is cut to the list, and an init at or past the end removes nothing.
TEST_F(ValuesTest, DestroyingRangesOfAList) {
    struct Case {
        OM_value_position init, limit;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {1, OM_ALL_VALUES, {"v0"}},
        {4, OM_ALL_VALUES, {"v0", "v1", "v2", "v3"}},
        {OM_ALL_VALUES, OM_ALL_VALUES, {"v0", "v1", "v2", "v3"}},
        {1, 3, {"v0", "v3"}},
        {0, 99, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.init << ".." << c.limit);
        IMP_MVA l = listOf({"v0", "v1", "v2", "v3"});
        EXPECT_EQ(_mp_mva_destroy(&l, c.init, c.limit), OM_SUCCESS);
        EXPECT_EQ(texts(l), c.left);
        // Releases what the case left. In the last case the list is already empty by then.
        _mp_mva_destroy(&l, 0, OM_ALL_VALUES);
    }
}

// Start and end follow the same half-open rule: replacing 1 to 2 takes out d2 alone and puts both
// source values in its place. An unknown modification must fail before the target is touched.
TEST_F(ValuesTest, CopyingAListUnderEachModification) {
    struct Case {
        OM_modification mod;
        OM_value_position start, end;
        OM_return_code rc;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {OM_INSERT_AT_BEGINNING, 0, 0, OM_SUCCESS, {"s1", "s2", "d1", "d2", "d3"}},
        {OM_INSERT_AT_CERTAIN_POINT, 1, 0, OM_SUCCESS, {"d1", "s1", "s2", "d2", "d3"}},
        {OM_INSERT_AT_CERTAIN_POINT, OM_ALL_VALUES, 0, OM_SUCCESS, {"d1", "d2", "d3", "s1", "s2"}},
        {OM_INSERT_AT_END, 0, 0, OM_SUCCESS, {"d1", "d2", "d3", "s1", "s2"}},
        {OM_REPLACE_ALL, 0, 0, OM_SUCCESS, {"s1", "s2"}},
        {OM_REPLACE_CERTAIN_VALUES, 1, 2, OM_SUCCESS, {"d1", "s1", "s2", "d3"}},
        {9, 0, 0, OM_NO_SUCH_MODIFICATION, {"d1", "d2", "d3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "modification " << c.mod);
        IMP_MVA src = listOf({"s1", "s2"});
        IMP_MVA dst = listOf({"d1", "d2", "d3"});
        EXPECT_EQ(_mp_mva_copy(&src, &dst, c.mod, c.start, c.end), c.rc);
        EXPECT_EQ(texts(dst), c.after);
        // The copies own their octets: releasing the source leaves them whole.
        _mp_mva_destroy(&src, 0, OM_ALL_VALUES);
        EXPECT_EQ(texts(dst), c.after);
        _mp_mva_destroy(&dst, 0, OM_ALL_VALUES);
    }
    IMP_MVA empty{}, dst = listOf({"d1"});
    // Even with nothing to copy, the modification is checked, so a bad code is reported for an
    // empty source too.
    EXPECT_EQ(_mp_mva_copy(&empty, &dst, 77, 0, 0), OM_NO_SUCH_MODIFICATION);
    _mp_mva_destroy(&dst, 0, OM_ALL_VALUES);
}

TEST_F(ValuesTest, AnyCopiesOwnTheirValues) {
    OM_descriptor enc = strDesc(T_ANY, "encoded", OM_S_ENCODING_STRING);
    OM_descriptor src;
    // The first copy turns the literal into a value with storage of its own. src can then be given
    // to _mp_any_destroy, which would be wrong for enc.
    ASSERT_EQ(_mp_any_copy(&enc, &src), OM_SUCCESS);
    OM_descriptor copy;
    ASSERT_EQ(_mp_any_copy(&src, &copy), OM_SUCCESS);
    EXPECT_NE(copy.value.string.elements, src.value.string.elements);
    // Destroyed before the copy is read, so a copy that shared its octets with src would not stay
    // whole.
    _mp_any_destroy(&src);
    EXPECT_EQ(str(copy.value.string), "encoded");
    _mp_any_destroy(&copy);

    // A sub-object value is a new private object with the same values.
    OM_private_object l = leaf(21);
    OM_descriptor obj = objDesc(T_ANY, l), objcopy;
    ASSERT_EQ(_mp_any_copy(&obj, &objcopy), OM_SUCCESS);
    EXPECT_NE(objcopy.value.object.object, l);
    EXPECT_EQ(values(objcopy.value.object.object, T_LEAF_INT), (std::vector<std::string>{"21"}));
    _mp_any_destroy(&objcopy);

    // Syntax 15 is one that the copy refuses, and the error code has to say so.
    OM_descriptor novalue = intDesc(T_ANY, 0, 15), out;
    EXPECT_EQ(_mp_any_copy(&novalue, &out), OM_WRONG_VALUE_SYNTAX);
    OM_descriptor real{};
    real.syntax = OM_S_REAL;
    real.value.real = 1.25;
    ASSERT_EQ(_mp_any_copy(&real, &out), OM_SUCCESS);
    // An exact comparison is fine here because 1.25 has an exact binary form.
    EXPECT_EQ(out.value.real, 1.25);
}

TEST_F(ValuesTest, SuperclassesAndBitCounts) {
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    // Recognisable values, so the check after the first call can tell that a class without a
    // superclass leaves the result alone.
    OM_object_identifier super = {77, reinterpret_cast<void*>(0x9)};
    EXPECT_EQ(_mp_get_super_class(oid(IMP_D_OM_C_OBJECT, 6), &super, pws), UTIL_E_NO_MORE_CLASSES);
    EXPECT_EQ(super.length, 77u) << "left untouched";
    EXPECT_EQ(_mp_get_super_class(classOid(kLeafSubOid), &super, pws), UTIL_E_SUCCESS);
    EXPECT_TRUE(_mp_oid_match(&super, &kLeafEntry.subclass));
    // On success the identifier's octets are the caller's to release, and this has to happen after
    // the comparison that reads them.
    _mp_free(super.elements);
    static const OM_uint8 unknown[] = {0x2B, 0x7F};
    // A class that is not known gives the same answer as one at the top of the hierarchy, so a
    // caller cannot tell the two apart by the code.
    EXPECT_EQ(_mp_get_super_class(oid(unknown, 2), &super, pws), UTIL_E_NO_MORE_CLASSES);
    // The values cover no bits, the lowest bit, all 32 bits, and both ends of the word together.
    for (auto [v, n] : std::vector<std::pair<OM_uint32, OM_uint32>>{{0, 0}, {1, 1}, {0xFFFFFFFFu, 32}, {0x80000001u, 2}})
        EXPECT_EQ(_mp_bit_count(v), n);
}

}  // namespace

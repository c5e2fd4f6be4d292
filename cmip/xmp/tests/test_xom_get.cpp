// om_get: the public copy, its exclusions and its long strings.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

// Each test fills a private object through om_put, reads it back through om_get and checks the
// descriptors, the reported total and what was left unwritten. five() builds the object that most
// tests read, and get() turns a public copy into plain vectors, so a test can compare whole
// results in one step. Tests that look at raw pointers, sub-objects or untouched outputs call
// om_get themselves and delete the copy by hand. Results come in the class's table order, not in
// the order of the put, and the expected lists and fixed indices depend on that.
class GetTest : public XomTest {
protected:
    OM_private_object five() {
        OM_private_object o = mix();
        // T_STR is put last but is read back before the T_MSTR values. A full copy is therefore
        // class, T_INT, T_STR, then v0 to v4 at indices 3 to 7.
        Source s{intDesc(T_INT, 3),     strDesc(T_MSTR, "v0"), strDesc(T_MSTR, "v1"), strDesc(T_MSTR, "v2"),
                 strDesc(T_MSTR, "v3"), strDesc(T_MSTR, "v4"), strDesc(T_STR, "s")};
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        return o;
    }
    // The three vectors run in parallel: index i in each describes the same descriptor. The
    // terminator is not recorded.
    struct Got {
        std::vector<OM_type> types;
        std::vector<OM_uint16> syntaxes;
        std::vector<std::string> texts;
        OM_value_position total = 0;
    };
    Got get(OM_private_object o, OM_exclusions ex, OM_type_list types = nullptr, OM_value_position from = 0,
            OM_value_position to = 0) {
        Got g;
        OM_public_object pub = nullptr;
        EXPECT_EQ(om_get(o, ex, types, OM_FALSE, from, to, &pub, &g.total), OM_SUCCESS);
        // With no copy there is nothing to walk or delete; the vectors stay empty but total is
        // still handed back.
        if (!pub) return g;
        for (OM_descriptor* d = pub; d->type; d++) {
            g.types.push_back(d->type);
            g.syntaxes.push_back(d->syntax);
            // The flag bits are masked off before the syntax is tested. A descriptor marked as
            // without value or as a long string has no octets to read, so it gives "" and keeps
            // the indices aligned.
            bool text = _mp_is_string_syntax(d->syntax & OM_S_SYNTAX) && !(d->syntax & (OM_S_NO_VALUE | OM_S_LONG_STRING));
            g.texts.push_back(text ? str(d->value.string) : "");
        }
        // The texts were taken as std::string above, so the result outlives the copy deleted here.
        EXPECT_EQ(om_delete(pub), OM_SUCCESS);
        return g;
    }
};

TEST_F(GetTest, ExclusionTable) {
    OM_private_object o = five();
    OM_type int_and_str[] = {T_INT, T_STR, OM_NO_MORE_TYPES};
    OM_type with_class[] = {OM_CLASS, T_STR, OM_NO_MORE_TYPES};
    struct Case {
        const char* what;
        OM_exclusions ex;
        OM_type_list types;
        OM_value_position from, to;
        std::vector<OM_type> types_out;
        std::vector<std::string> texts;
    };
    // The identifier is binary, so its length is given instead of being sought by a terminating
    // zero.
    std::string cls(reinterpret_cast<const char*>(kMixOid), 9);
    // The value range is half-open: 1 to 3 gives v1 and v2. It restricts only the multi-valued
    // T_MSTR; T_INT and T_STR still appear although their one value is at position 0. A null type
    // list excludes nothing.
    const Case cases[] = {
        {"nothing excluded", OM_NO_EXCLUSIONS, nullptr, 0, 0,
         {OM_CLASS, T_INT, T_STR, T_MSTR, T_MSTR, T_MSTR, T_MSTR, T_MSTR},
         {cls, "", "s", "v0", "v1", "v2", "v3", "v4"}},
        {"types without the class", OM_EXCLUDE_ALL_BUT_THESE_TYPES, int_and_str, 0, 0, {T_INT, T_STR}, {"", "s"}},
        {"types with the class", OM_EXCLUDE_ALL_BUT_THESE_TYPES, with_class, 0, 0, {OM_CLASS, T_STR}, {cls, "s"}},
        {"a null type list", OM_EXCLUDE_ALL_BUT_THESE_TYPES, nullptr, 0, 0,
         {OM_CLASS, T_INT, T_STR, T_MSTR, T_MSTR, T_MSTR, T_MSTR, T_MSTR},
         {cls, "", "s", "v0", "v1", "v2", "v3", "v4"}},
        {"values 1 and 2", OM_EXCLUDE_ALL_BUT_THESE_VALUES, nullptr, 1, 3,
         {OM_CLASS, T_INT, T_STR, T_MSTR, T_MSTR}, {cls, "", "s", "v1", "v2"}},
        {"multiples", OM_EXCLUDE_MULTIPLES, nullptr, 0, 0, {OM_CLASS, T_INT, T_STR, T_MSTR}, {cls, "", "s", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Got g = get(o, c.ex, c.types, c.from, c.to);
        EXPECT_EQ(g.types, c.types_out);
        EXPECT_EQ(g.texts, c.texts);
        EXPECT_EQ(g.total, c.types_out.size()) << "total_number counts the top-level descriptors";
    }
    Got m = get(o, OM_EXCLUDE_MULTIPLES);
    EXPECT_EQ(m.syntaxes[3], OM_S_OCTET_STRING | OM_S_NO_VALUE) << "one descriptor with the first value's syntax";
}

TEST_F(GetTest, ExcludeValuesLeavesTypesAndSyntaxes) {
    OM_private_object o = five();
    Got g = get(o, OM_EXCLUDE_VALUES);
    ASSERT_FALSE(g.syntaxes.empty());
    EXPECT_EQ(g.types[0], OM_CLASS);
    EXPECT_EQ(g.syntaxes[0], OM_S_OBJECT_IDENTIFIER_STRING | OM_S_NO_VALUE | OM_S_SERVICE_GENERATED);
    for (size_t i = 1; i < g.syntaxes.size(); i++) EXPECT_TRUE(g.syntaxes[i] & OM_S_NO_VALUE) << i;
    // No value octets at all: the copy is descriptors alone.
    IMP_GETSTRUCT gs = {};
    // The rest of the structure stays zero, so the exclusion is the only request made of the
    // internal get.
    gs.params.exclusions = OM_EXCLUDE_VALUES;
    _mp_internal_get(rec(o), &gs);
    EXPECT_EQ(gs.control.count.data_count, 0u);
}

TEST_F(GetTest, ExcludeDescriptorsGivesTheCountAlone) {
    OM_private_object o = five();
    // A recognisable non-null address shows that the pointer is left alone, which a null start
    // could not tell from a null written by the call.
    OM_public_object pub = reinterpret_cast<OM_public_object>(0x5);
    OM_value_position total = 0;
    EXPECT_EQ(om_get(o, OM_EXCLUDE_DESCRIPTORS, nullptr, OM_FALSE, 0, 0, &pub, &total), OM_SUCCESS);
    EXPECT_EQ(pub, reinterpret_cast<OM_public_object>(0x5));
    // Class, T_INT, T_STR and five T_MSTR values make 8; the terminator is not counted.
    EXPECT_EQ(total, 8u);
    // No public copy was entered in the workspace's list either.
    EXPECT_EQ(reinterpret_cast<IMP_WS_TABLE*>(ws)->ppublic_ll->count, 0u);
}

TEST_F(GetTest, LongStringsAreMarkedNotCopied) {
    struct Case {
        OM_uint32 threshold;
        size_t length;
        bool marked;
    };
    // A string is marked once its length reaches the threshold: 4095 octets are copied, 4096 are
    // not. A threshold of 0 turns marking off, so 5000 octets are copied.
    const Case cases[] = {{4096, 5000, true}, {4096, 4095, false}, {4096, 4096, true}, {0, 5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << ", " << c.length << " octets");
        mpP_long_string_threshold = c.threshold;
        OM_private_object o = mix();
        std::string big(c.length, 'q');
        Source s{lenDesc(T_STR, big, OM_S_OCTET_STRING)};
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        IMP_GETSTRUCT gs = {};
        _mp_internal_get(rec(o), &gs);
        OM_public_object pub = nullptr;
        OM_value_position n;
        ASSERT_EQ(om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
        // T_STR is the only attribute put, so it directly follows the class descriptor.
        OM_descriptor& d = pub[1];
        // The true length is reported even when the elements are withheld.
        EXPECT_EQ(d.value.string.length, c.length);
        if (c.marked) {
            EXPECT_EQ(d.syntax, OM_S_OCTET_STRING | OM_S_LONG_STRING);
            EXPECT_EQ(d.value.string.elements, nullptr);
            // Nine octets of identifier plus its closing zero octet.
            EXPECT_EQ(gs.control.count.data_count, 9u + 1u) << "only the class identifier's octets";
        } else {
            EXPECT_EQ(d.syntax, OM_S_OCTET_STRING);
            EXPECT_EQ(str(d.value.string), big);
            EXPECT_EQ(static_cast<char*>(d.value.string.elements)[c.length], 0) << "a zero octet after the string";
        }
        om_delete(pub);
        om_delete(o);
    }
}

// Sub-objects come whole, whatever the top object excluded; every string is
// followed by a zero octet; the arrays of sub-objects carry the library's mark.
TEST_F(GetTest, SubObjectsAreCopiedWhole) {
    OM_private_object o = mix();
    Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 8), strDesc(T_LEAF_STR, "deep")};
    Source s{objDesc(T_OBJ, sub.obj()), strDesc(T_MSTR, "a"), strDesc(T_MSTR, "b"), objDesc(T_MOBJ, sub.obj())};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_type only[] = {T_OBJ, T_MSTR, OM_NO_MORE_TYPES};
    OM_public_object pub = nullptr;
    OM_value_position n;
    // T_MSTR is cut to position 1, "b", while the single T_OBJ at position 0 survives. The range
    // isn't applied inside the sub-object, and T_MOBJ and the class are dropped by the type list.
    ASSERT_EQ(om_get(o, OM_EXCLUDE_ALL_BUT_THESE_TYPES | OM_EXCLUDE_ALL_BUT_THESE_VALUES, only, OM_FALSE, 1, 2,
                     &pub, &n),
              OM_SUCCESS);
    // Table order: the list value first, then the sub-object.
    EXPECT_EQ(pub[0].type, T_MSTR);
    EXPECT_STREQ(static_cast<const char*>(pub[0].value.string.elements), "b");
    ASSERT_EQ(pub[1].type, T_OBJ);
    ASSERT_EQ(pub[1].syntax & OM_S_SYNTAX, OM_S_OBJECT);
    OM_descriptor* inner = pub[1].value.object.object;
    EXPECT_EQ(inner[0].type, OM_CLASS);
    EXPECT_TRUE(inner[0].syntax & OM_S_SERVICE_GENERATED);
    EXPECT_EQ(inner[-1].syntax, 0x107F) << "a hidden descriptor before the sub-object's array";
    EXPECT_EQ(inner[1].type, T_LEAF_INT);
    EXPECT_EQ(inner[1].value.integer, 8);
    EXPECT_STREQ(static_cast<const char*>(inner[2].value.string.elements), "deep");
    EXPECT_EQ(inner[3].type, OM_NO_MORE_TYPES);
    EXPECT_EQ(pub[2].type, OM_NO_MORE_TYPES);
    // The descriptors inside the sub-object are not counted, only the two at the top.
    EXPECT_EQ(n, 2u);
    om_delete(pub);

    // Under OM_EXCLUDE_VALUES the sub-object is neither given nor copied.
    Got g = get(o, OM_EXCLUDE_VALUES);
    // Index 3 because the class and the two T_MSTR values come first.
    EXPECT_EQ(g.types[3], T_OBJ);
    EXPECT_EQ(g.syntaxes[3], OM_S_OBJECT | OM_S_NO_VALUE);
    // Under OM_EXCLUDE_SUBOBJECTS it is the private sub-object's handle.
    ASSERT_EQ(om_get(o, OM_EXCLUDE_SUBOBJECTS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    EXPECT_EQ(pub[3].type, T_OBJ);
    EXPECT_EQ(pub[3].syntax, OM_S_OBJECT | OM_S_PRIVATE);
    IMP_OBJECT* priv = _mp_handle_obj(pub[3].value.object.object);
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(_mp_priv_obj_valid(priv), OM_SUCCESS);
    om_delete(pub);
}

TEST_F(GetTest, RefusedClassesWriteNothing) {
    for (const OM_uint8* cls : {kEmptyOid, kNoGetOid}) {
        OM_private_object o = make(oid(cls, 9));
        // Both outputs start with marker values, so a declined call that wrote either one would
        // show.
        OM_public_object pub = reinterpret_cast<OM_public_object>(0x7);
        OM_value_position n = 77;
        EXPECT_EQ(om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_FUNCTION_DECLINED);
        EXPECT_EQ(pub, reinterpret_cast<OM_public_object>(0x7));
        EXPECT_EQ(n, 77u);
    }
}

TEST_F(GetTest, ACopyIsIndependentOfItsObject) {
    OM_private_object o = five();
    OM_public_object pub = nullptr;
    OM_value_position n;
    ASSERT_EQ(om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    // The original goes first; the reads below then rely on the copy's own storage.
    EXPECT_EQ(om_delete(o), OM_SUCCESS);
    EXPECT_STREQ(static_cast<const char*>(pub[2].value.string.elements), "s");
    EXPECT_STREQ(static_cast<const char*>(pub[7].value.string.elements), "v4");
    EXPECT_EQ(pub[1].value.integer, 3);
    // The copy goes back into a new object as an application's array would.
    OM_private_object again = mix();
    // The copy must still be alive here, as a deleted one is refused as a put source. Its leading
    // class descriptor, marked as service generated, is accepted.
    EXPECT_EQ(om_put(again, OM_REPLACE_ALL, pub, nullptr, 0, 0), OM_SUCCESS);
    EXPECT_EQ(values(again, T_MSTR), (std::vector<std::string>{"v0", "v1", "v2", "v3", "v4"}));
    EXPECT_EQ(om_delete(pub), OM_SUCCESS);
}

}  // namespace

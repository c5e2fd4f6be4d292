// om_create, om_instance, om_delete and om_remove, over the XOM and LQN
// packages and the test package.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

// Adds a lookup of LQN classes by name, so that no test depends on their order in the table, and a
// short form of om_instance for calls that must succeed.
class CreateTest : public XomTest {
protected:
    const IMP_PACKAGE_CLASS_ENTRY* lqn(const char* name) {
        // The name must match pname exactly. Callers use the entry straight away, while a name not
        // found records a failure and gives null.
        for (OM_uint32 i = 0; i < LQN_pkg_table.num_class; i++)
            if (strcmp(LQN_pkg_table.pclass_tbl[i]->pname, name) == 0) return LQN_pkg_table.pclass_tbl[i];
        ADD_FAILURE() << "no LQN class " << name;
        return nullptr;
    }
    bool instance(OM_object o, const OM_object_identifier& cls) {
        // Starting from OM_FALSE makes a failed call read as "not an instance", besides the
        // failure that is recorded.
        OM_boolean yes = OM_FALSE;
        EXPECT_EQ(om_instance(o, cls, &yes), OM_SUCCESS);
        return yes;
    }
};

TEST_F(CreateTest, CreationOutcomesByClass) {
    struct Case {
        OM_object_identifier cls;
        OM_return_code rc;
    };
    static const OM_uint8 unknown[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x01, 0x7F};
    // The answers keep three refusals apart: a class that is known but abstract, one whose mask
    // forbids creation, and an identifier that no class has. The last row names the same class as
    // the first, but without a length, and must get the same answer.
    const Case cases[] = {
        {oid(IMP_D_OM_C_OBJECT, 6), OM_NOT_CONCRETE},
        {oid(IMP_D_OM_C_ENCODING, 6), OM_SUCCESS},
        {oid(IMP_D_OM_C_EXTERNAL, 6), OM_SUCCESS},
        {classOid(kNoCreateOid), OM_FUNCTION_DECLINED},   // a public mask of 0x50: get and read only
        {oid(unknown, 9), OM_NO_SUCH_CLASS},
        {oid(IMP_D_MP_C_ERROR, 10), OM_NOT_CONCRETE},              // an abstract COMMON class
        {oid(IMP_D_MP_C_KERBEROS_TICKET, 10), OM_NO_SUCH_CLASS},   // an identifier without a class
        {oid(IMP_D_OM_C_OBJECT, OM_LENGTH_UNSPECIFIED), OM_NOT_CONCRETE},  // zero-terminated
    };
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class of " << c.cls.length << " octets, expect " << c.rc);
        // Taken anew for each case, so the check after the call sees only what this creation
        // added: one object on success and none otherwise.
        OM_uint32 before = pws->pprivate_ll->count;
        OM_private_object o = nullptr;
        EXPECT_EQ(om_create(c.cls, OM_TRUE, ws, &o), c.rc);
        EXPECT_EQ(pws->pprivate_ll->count, before + (c.rc == OM_SUCCESS ? 1 : 0))
            << "nothing of a failed creation stays";
        if (c.rc == OM_SUCCESS) {
            EXPECT_TRUE(instance(o, oid(IMP_D_OM_C_OBJECT, 6)));
            EXPECT_EQ(om_delete(o), OM_SUCCESS);
        }
    }
    OM_private_object o = nullptr;
    // This class was created without trouble in the table above, so only the null workspace can
    // cause the refusal.
    EXPECT_EQ(om_create(oid(IMP_D_OM_C_EXTERNAL, 6), OM_FALSE, nullptr, &o), OM_NO_SUCH_WORKSPACE);
}

TEST_F(CreateTest, EveryLqnClassIsConcreteAndDescendsFromObject) {
    // Fixes the size of the table, so a class added or dropped shows up here before the loop runs.
    ASSERT_EQ(LQN_pkg_table.num_class, 13u);
    // The table holds pointers to its entries, so comparing pointers is enough to recognise this
    // class in the loop.
    const IMP_PACKAGE_CLASS_ENTRY* cmol = lqn("OMP_O_C_LQN_CMOL_ADDRESS");
    for (OM_uint32 i = 0; i < LQN_pkg_table.num_class; i++) {
        const IMP_PACKAGE_CLASS_ENTRY* ce = LQN_pkg_table.pclass_tbl[i];
        SCOPED_TRACE(ce->pname);
        EXPECT_EQ(ce->subclass.length, 10u);
        OM_private_object o = make(ce->subclass);
        ASSERT_NE(o, nullptr);
        // The CMOL address reaches OM_C_OBJECT through MP_C_ADDRESS, whose
        // class entry comes with the COMMON package's tables.
        if (ce != cmol) {
            EXPECT_TRUE(instance(o, oid(IMP_D_OM_C_OBJECT, 6)));
        }
        EXPECT_TRUE(instance(o, ce->subclass));
        EXPECT_EQ(instance(o, oid(IMP_D_MP_C_ADDRESS, 10)), ce == cmol) << "only the CMOL address is an address";
        // With present set to 1 the query looks for attributes that have a value. An object
        // created without initial values has none, so the first call already reports the end.
        OM_uint32 i2 = 0, present = 1;
        void* addr;
        EXPECT_EQ(_mp_index_query(rec(o), &i2, &present, &addr), OM_NO_MORE_TYPES) << "created empty";
        om_delete(o);
    }
}

TEST_F(CreateTest, InitialisationRunsTheInitMethod) {
    OM_private_object with = make(oid(IMP_D_OM_C_ENCODING, 6), OM_TRUE);
    OM_private_object without = make(oid(IMP_D_OM_C_ENCODING, 6), OM_FALSE);
    // The initialised object starts with 51 01, the identifier of the Basic Encoding Rules, as its
    // rules. The length 2 is passed so that the string takes exactly those octets.
    EXPECT_EQ(values(with, OM_RULES), (std::vector<std::string>{std::string("\x51\x01", 2)}));
    EXPECT_TRUE(values(without, OM_RULES).empty());
}

TEST_F(CreateTest, InstanceWalksTheSuperclasses) {
    // The chain runs from kLeafSubOid through kLeafOid to OM_C_OBJECT, and kMixOid lies outside
    // it.
    OM_private_object sub = make(classOid(kLeafSubOid));
    EXPECT_TRUE(instance(sub, classOid(kLeafSubOid)));
    EXPECT_TRUE(instance(sub, classOid(kLeafOid)));
    EXPECT_TRUE(instance(sub, oid(IMP_D_OM_C_OBJECT, 6)));
    EXPECT_FALSE(instance(sub, classOid(kMixOid)));
    // A public copy names its class in its class descriptor.
    OM_public_object pub = nullptr;
    OM_value_position n;
    ASSERT_EQ(om_get(sub, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    // The public copy was made from the subclass, so asking for kLeafOid shows that the
    // superclasses are followed for public objects as well.
    EXPECT_TRUE(instance(pub, classOid(kLeafOid)));
    // An application's array: the library cannot tell its class.
    Source client{classDesc(classOid(kLeafOid))};
    OM_boolean yes = OM_TRUE;
    // Called directly, because the helper expects OM_SUCCESS and this call must be refused.
    EXPECT_EQ(om_instance(client.obj(), classOid(kLeafOid), &yes), OM_NOT_THE_SERVICES);
}

TEST_F(CreateTest, SubObjectsGoOnlyWithTheirHolder) {
    OM_private_object holder = mix();
    OM_private_object l = leaf(3);
    Source s{objDesc(T_OBJ, l)};
    ASSERT_EQ(om_put(holder, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_public_object pub = nullptr;
    OM_value_position n;
    // Excluding sub-objects makes om_get return the private handle held in the attribute instead
    // of expanding it into a public copy. That handle is what the deletions below need.
    ASSERT_EQ(om_get(holder, OM_EXCLUDE_SUBOBJECTS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    OM_object inner = nullptr;
    // A descriptor of type 0 ends the array.
    for (OM_descriptor* d = pub; d->type; d++)
        if (d->type == T_OBJ) inner = d->value.object.object;
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, l) << "the holder keeps a copy of its own";
    // A sub-object belongs to its holder and cannot be deleted alone. The next check shows that
    // the refusal left it in place.
    EXPECT_EQ(om_delete(inner), OM_FUNCTION_DECLINED);
    EXPECT_EQ(values(holder, T_OBJ).size(), 1u);
    EXPECT_EQ(om_delete(holder), OM_SUCCESS);
    // The order matters here: the same handle was declined while the holder lived and is invalid
    // once the holder is gone. The application's own object l is separate and still has to be
    // deleted.
    EXPECT_EQ(om_delete(inner), OM_POINTER_INVALID) << "deleted with its holder";
    EXPECT_EQ(om_delete(l), OM_SUCCESS);
}

TEST_F(CreateTest, RemoveOutcomes) {
    OM_private_object o = leaf(3);
    // Sets the validated bit, so that the steps below can show which removal clears it.
    ASSERT_TRUE(_mp_obj_validate(rec(o)));
    // Points into the object itself, so each later read of mask[0] shows the state at that moment.
    OM_uint32* mask = _mp_ps_mask(rec(o)->pri.ps);
    EXPECT_EQ(om_remove(o, OM_CLASS, 0, OM_ALL_VALUES), OM_FUNCTION_DECLINED);
    EXPECT_EQ(om_remove(o, 4242, 0, OM_ALL_VALUES), OM_NO_SUCH_TYPE);
    EXPECT_EQ(om_remove(o, T_LEAF_STR, 0, OM_ALL_VALUES), OM_SUCCESS);
    EXPECT_EQ(mask[0] & IMP_VALIDATED_BIT, IMP_VALIDATED_BIT) << "removing an absent attribute changes nothing";
    // Taking away a value that was there may leave the object incomplete, so it no longer counts
    // as validated.
    EXPECT_EQ(om_remove(o, T_LEAF_INT, 0, OM_ALL_VALUES), OM_SUCCESS);
    EXPECT_EQ(mask[0] & IMP_VALIDATED_BIT, 0u);
    EXPECT_TRUE(values(o, T_LEAF_INT).empty());

    OM_private_object veto = make(classOid(kVetoOid));
    // om_remove must pass this answer on unchanged. The variable is global, so it is set back to
    // OM_SUCCESS right after the call.
    gVetoAnswer = OM_PERMANENT_ERROR;
    EXPECT_EQ(om_remove(veto, T_VETO_INT, 0, OM_ALL_VALUES), OM_PERMANENT_ERROR);
    gVetoAnswer = OM_SUCCESS;
    // The class that declines om_copy still allows its values to be removed, so the two rights are
    // separate.
    OM_private_object nocopy = make(classOid(kNoCopyOid));
    EXPECT_EQ(om_remove(nocopy, 300, 0, OM_ALL_VALUES), OM_SUCCESS);
}

TEST_F(CreateTest, RemovingMultipleValuesByPosition) {
    struct Case {
        OM_value_position from, to;
        std::vector<std::string> left;
    };
    // The end position is not included: from a, b, c the range 1 to 2 takes only b. A start at or
    // past the end, such as 3 with three values, removes nothing and still succeeds.
    const Case cases[] = {
        {1, OM_ALL_VALUES, {"a"}},
        {0, OM_ALL_VALUES, {}},
        {1, 2, {"a", "c"}},
        {3, OM_ALL_VALUES, {"a", "b", "c"}},
        {OM_ALL_VALUES, OM_ALL_VALUES, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        OM_private_object o = mix();
        Source s{strDesc(T_MSTR, "a"), strDesc(T_MSTR, "b"), strDesc(T_MSTR, "c")};
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        EXPECT_EQ(om_remove(o, T_MSTR, c.from, c.to), OM_SUCCESS);
        EXPECT_EQ(values(o, T_MSTR), c.left);
        OM_uint32 index = 0, present = 0;
        void* slot;
        // Once the last value is gone the attribute must count as absent, and not as present with
        // an empty list.
        _mp_type_query(rec(o), T_MSTR, &index, &present, &slot);
        EXPECT_EQ(present, c.left.empty() ? 0u : 1u);
        om_delete(o);
    }
}

// Every alternative of an LQN CHOICE class excludes every other: storing one
// destroys the one present.
TEST_F(CreateTest, ChoiceAlternativesExcludeEachOther) {
    const char* choices[] = {"OMP_O_C_LQN_ADDRESS_CHOICE", "OMP_O_C_LQN_CMOT_SYSTEM_ID", "OMP_O_C_LQN_Wyck_SMI",
                             "OMP_O_C_LQN_OBJECT_SYNTAX", "OMP_O_C_LQN_REMOTE_EXEC_RESPONSE"};
    for (const char* name : choices) {
        const IMP_PACKAGE_CLASS_ENTRY* ce = lqn(name);
        ASSERT_EQ(ce->pdata->class_type, IMP_CLASS_CHOICE);
        // Pick the alternatives that take an integer or an octet string.
        std::vector<OM_descriptor> alts;
        // The exclusive flag is checked on every alternative, but only integers and octet strings
        // are collected for storing, as they need no further object or special value.
        for (OM_uint32 i = 0; i < ce->pdata->num_attr; i++) {
            const IMP_ATTRIBUTE& a = ce->pdata->pattr_table[i];
            EXPECT_EQ(a.attr_syntax & IMP_EXCLUSIVE, IMP_EXCLUSIVE) << a.pname;
            OM_uint32 s = a.attr_syntax & OM_S_SYNTAX;
            if (s == OM_S_INTEGER) alts.push_back(intDesc(a.attr_type, 2));
            if (s == OM_S_OCTET_STRING) alts.push_back(strDesc(a.attr_type, "v"));
        }
        ASSERT_GE(alts.size(), 1u) << name;
        OM_private_object o = make(ce->subclass);
        // One object serves all the alternatives, so each put after the first meets the value of
        // the one before. With three alternatives, the second round must find 0, 1 and 0 values.
        for (size_t k = 0; k < alts.size(); k++) {
            SCOPED_TRACE(testing::Message() << name << " alternative " << alts[k].type);
            Source s{alts[k]};
            ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
            for (size_t j = 0; j < alts.size(); j++)
                EXPECT_EQ(values(o, alts[j].type).size(), j == k ? 1u : 0u);
        }
        om_delete(o);
    }
}

TEST_F(CreateTest, LqnNumberIsDestroyedByLqnCounter) {
    OM_private_object o = make(lqn("OMP_O_C_LQN_OBJECT_SYNTAX")->subclass);
    Source number{intDesc(21142, 5)}, counter{intDesc(21157, 6)};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, number.obj(), nullptr, 0, 0), OM_SUCCESS);
    // This put names only the type 21157. If 21142 is gone afterwards, that comes from the
    // exclusion and not from OM_REPLACE_ALL.
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, counter.obj(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_TRUE(values(o, 21142).empty());
    EXPECT_EQ(values(o, 21157), (std::vector<std::string>{"6"}));
}

TEST_F(CreateTest, LqnRangedAttributesTakeTheirBoundsOnly) {
    struct Case {
        const char* cls;
        OM_type type;
        OM_syntax syntax;
        OM_sint32 low, high;
    };
    const Case cases[] = {
        {"OMP_O_C_LQN_QZC_ADDRESS", 21171, OM_S_INTEGER, 1, 6},
        {"OMP_O_C_LQN_REMOTE_EXEC_ERROR_RESPONSE", 21038, OM_S_ENUMERATION, 1, 7},
        {"OMP_O_C_LQN_RESULT_STRINGS", 21019, OM_S_ENUMERATION, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        OM_private_object o = make(lqn(c.cls)->subclass);
        // Tries both bounds and the numbers just outside them. For the range 1 to 6 these are 0,
        // 1, 6 and 7, of which 0 and 7 must be refused.
        for (OM_sint32 v : {c.low - 1, c.low, c.high, c.high + 1}) {
            Source s{intDesc(c.type, v, c.syntax)};
            bool inside = v >= c.low && v <= c.high;
            EXPECT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0),
                      inside ? OM_SUCCESS : OM_WRONG_VALUE_NUMBER)
                << v;
        }
        om_delete(o);
    }
}

TEST_F(CreateTest, OnlyResultStringsTakeManyValues) {
    const IMP_PACKAGE_CLASS_ENTRY* out = lqn("OMP_O_C_LQN_COMMAND_OUTPUT");
    const IMP_PACKAGE_CLASS_ENTRY* rs = lqn("OMP_O_C_LQN_RESULT_STRINGS");
    // A public object with its class named first, as the library needs to know what to build from
    // it. The same array is stored five times below and gives five values.
    Source line{classDesc(rs->subclass), intDesc(21019, 1, OM_S_ENUMERATION),
                strDesc(21022, "line", OM_S_PRINTABLE_STRING)};
    std::vector<OM_descriptor> many;
    for (int i = 0; i < 5; i++) many.push_back(objDesc(21025, line.obj()));
    // This array is put together by hand, so it needs its own end descriptor.
    many.push_back(endDesc());
    OM_private_object o = make(out->subclass);
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, many.data(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_EQ(values(o, 21025).size(), 5u);
    for (OM_uint32 i = 0; i < LQN_pkg_table.num_class; i++) {
        const IMP_CONCRETE_DATA* cd = LQN_pkg_table.pclass_tbl[i]->pdata;
        for (OM_uint32 j = 0; j < cd->num_attr; j++) {
            // No attribute carries a numeric limit of its own, so the multivalue flag alone
            // decides whether many values are kept.
            EXPECT_EQ(cd->pattr_table[j].mva_max, 0xFFFFFFFFu);
            // Compares two truth values, so it fails both when 21025 lacks the flag and when
            // another attribute has it.
            EXPECT_EQ((cd->pattr_table[j].attr_syntax & IMP_MULTIVALUE) != 0, cd->pattr_table[j].attr_type == 21025)
                << cd->pattr_table[j].pname;
        }
    }
    // Two values for a single-valued attribute: the first is taken.
    OM_private_object info = make(lqn("OMP_O_C_LQN_REMOTE_EXEC_INFO")->subclass);
    Source two{strDesc(21001, "first", OM_S_IA5_STRING), strDesc(21001, "second", OM_S_IA5_STRING)};
    // The surplus value is no error: the put succeeds and "second" is dropped.
    ASSERT_EQ(om_put(info, OM_REPLACE_ALL, two.obj(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_EQ(values(info, 21001), (std::vector<std::string>{"first"}));
}

}  // namespace

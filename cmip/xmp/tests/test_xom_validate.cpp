// Object validation and the defined-by lookups.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

// Fixture for the validation tests. It separates asking for a validation, which may set the mark
// on an object, from merely looking at that mark.
class ValidateTest : public XomTest {
protected:
    bool valid(OM_private_object o) { return _mp_obj_validate(rec(o)) == OM_TRUE; }
    // Reads the bit in the first mask word and does not validate, so a test can see what an
    // earlier validation left behind.
    bool marked(OM_private_object o) { return _mp_ps_mask(rec(o)->pri.ps)[0] & IMP_VALIDATED_BIT; }
    // Takes the vector by value so that the end descriptor can be added without changing the
    // caller's table. om_put finds the end of the list by that descriptor.
    OM_private_object defBy(std::vector<OM_descriptor> d) {
        OM_private_object o = make(classOid(kDefByOid));
        d.push_back(endDesc());
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), OM_SUCCESS);
        return o;
    }
};

// A good answer is remembered in the mark and a failed one is not, so an object that failed can
// become valid once its missing attribute is put.
TEST_F(ValidateTest, MandatoryAttributesAndTheRememberedAnswer) {
    OM_private_object o = make(classOid(kLeafOid));
    EXPECT_FALSE(valid(o));
    EXPECT_FALSE(valid(o)) << "a failure is not remembered";
    EXPECT_FALSE(marked(o));
    Source s{intDesc(T_LEAF_INT, 1)};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_TRUE(valid(o));
    EXPECT_TRUE(marked(o));

    OM_private_object v = make(classOid(kVetoOid));
    Source vs{intDesc(T_VETO_INT, 1)};
    ASSERT_EQ(om_put(v, OM_REPLACE_ALL, vs.obj(), nullptr, 0, 0), OM_SUCCESS);
    // Of the three calls below, the first runs the method and is refused, the second runs it and
    // sets the mark, and the third is answered from the mark. The counter therefore stops at 2.
    gValidCalls = 0;
    gValidAnswer = OM_FALSE;
    EXPECT_FALSE(valid(v)) << "the class's own method refuses";
    gValidAnswer = OM_TRUE;
    EXPECT_TRUE(valid(v));
    EXPECT_TRUE(valid(v));
    EXPECT_EQ(gValidCalls, 2) << "the second TRUE comes from the mark, without the method";
}

TEST_F(ValidateTest, ChoicesNeedOneAlternative) {
    const IMP_PACKAGE_CLASS_ENTRY* choice = nullptr;
    // The class is looked up by name in the package table, so the test does not depend on its
    // place there.
    for (OM_uint32 i = 0; i < LQN_pkg_table.num_class; i++)
        if (strcmp(LQN_pkg_table.pclass_tbl[i]->pname, "OMP_O_C_LQN_OBJECT_SYNTAX") == 0)
            choice = LQN_pkg_table.pclass_tbl[i];
    ASSERT_NE(choice, nullptr);
    OM_private_object o = make(choice->subclass);
    EXPECT_FALSE(valid(o));
    // Giving a value to one alternative is enough to turn the same object from invalid to valid.
    Source s{intDesc(21142, 1)};
    ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_TRUE(valid(o));
    // Mandatory alternatives of a group that is no CHOICE are not required one by one.
    OM_private_object ext = make(oid(IMP_D_OM_C_EXTERNAL, 6));
    EXPECT_TRUE(valid(ext));
}

// Validation goes down into sub-objects wherever they are held: in a slot of their own, in a value
// list or in an ANY. The rows with a valid sub-object show that the holder fails because of the
// sub-object and nothing else.
TEST_F(ValidateTest, AnInvalidSubObjectMakesItsHolderInvalid) {
    struct Case {
        const char* what;
        OM_type type;
        bool sub_valid;
    };
    const Case cases[] = {
        {"a single sub-object", T_OBJ, false},
        {"a listed sub-object", T_MOBJ, false},
        {"a sub-object in an ANY", T_ANY, false},
        {"a valid single sub-object", T_OBJ, true},
        {"a valid sub-object in an ANY", T_ANY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source good{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 1)};
        // Lacks the integer that the leaf class requires. The string is there so that the object
        // is invalid without being empty.
        Source bad{classDesc(classOid(kLeafOid)), strDesc(T_LEAF_STR, "no integer")};
        OM_private_object o = mix();
        Source s{objDesc(c.type, c.sub_valid ? good.obj() : bad.obj())};
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        EXPECT_EQ(valid(o), c.sub_valid);
        OM_uint32 i, p;
        void* slot;
        ASSERT_EQ(_mp_type_query(rec(o), c.type, &i, &p, &slot), OM_SUCCESS);
        // The handle sits in a different place for each kind of slot. A T_OBJ slot is the handle
        // itself, an ANY slot is a whole descriptor, and a T_MOBJ slot is the head of a list whose
        // first element holds the descriptor.
        OM_object sub = c.type == T_OBJ    ? *static_cast<OM_object*>(slot)
                        : c.type == T_ANY  ? static_cast<OM_descriptor*>(slot)->value.object.object
                                           : reinterpret_cast<IMP_MVA_VALUE*>(static_cast<IMP_MVA*>(slot)->next)
                                                 ->element.value.object.object;
        EXPECT_EQ(marked(sub), c.sub_valid) << "a failed sub-object keeps its mark clear";
        om_delete(o);
    }
}

// An identifier in one attribute names the attribute that rules the value of another. The value is
// then checked against the syntax, range or class of the named attribute. Where the definer is an
// integer, or its identifier names no attribute, there is nothing to check against and the object
// counts as valid.
TEST_F(ValidateTest, DefinedByValuesTable) {
    // The descriptors in the table point into these sources, so they must live until the last case
    // has been put.
    Source good_leaf{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 1)};
    Source bad_leaf{classDesc(classOid(kLeafOid))};
    Source sub_leaf{classDesc(classOid(kLeafSubOid)), intDesc(T_LEAF_INT, 1)};
    Source other{classDesc(classOid(kNoCopyOid)), intDesc(300, 1)};
    OM_descriptor by_enum = strDesc(T_DEF_OID, "", OM_S_OBJECT_IDENTIFIER_STRING);
    // Replaces the string given to strDesc, leaving the type and syntax as set. The copies made
    // from by_enum below change the same field.
    by_enum.value.string = classOid(kEnumAttrOid);
    OM_descriptor by_leaf = by_enum;
    by_leaf.value.string = classOid(kLeafAttrOid);
    OM_descriptor by_unknown = by_enum;
    by_unknown.value.string = classOid(kMixOid);  // names a class, not an attribute
    struct Case {
        const char* what;
        std::vector<OM_descriptor> d;
        bool valid;
    };
    // The range 0..7 includes its lower end, so 0 passes and 9 fails. For sub-objects the class
    // must be the named one or a subclass of it, and the sub-object must also be valid itself.
    const Case cases[] = {
        {"enumeration 3 of 0..7", {by_enum, intDesc(T_DEF_BY_OID, 3, OM_S_ENUMERATION)}, true},
        {"enumeration 9 of 0..7", {by_enum, intDesc(T_DEF_BY_OID, 9, OM_S_ENUMERATION)}, false},
        {"enumeration 0 of 0..7", {by_enum, intDesc(T_DEF_BY_OID, 0, OM_S_ENUMERATION)}, true},
        {"an octet string where an enumeration is named", {by_enum, strDesc(T_DEF_BY_OID, "x")}, false},
        {"a definition by integer is not checked", {intDesc(T_DEF_INT, 5), strDesc(T_DEF_BY_INT, "x")}, true},
        {"an identifier naming no attribute", {by_unknown, strDesc(T_DEF_BY_OID, "x")}, true},
        {"a sub-object of the named class", {by_leaf, objDesc(T_DEF_BY_OID, good_leaf.obj())}, true},
        {"a sub-object of a subclass", {by_leaf, objDesc(T_DEF_BY_OID, sub_leaf.obj())}, true},
        {"an invalid sub-object of the named class", {by_leaf, objDesc(T_DEF_BY_OID, bad_leaf.obj())}, false},
        {"a sub-object of another class", {by_leaf, objDesc(T_DEF_BY_OID, other.obj())}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OM_private_object o = defBy(c.d);
        EXPECT_EQ(valid(o), c.valid);
        om_delete(o);
    }
}

// Looks up the definer for several attributes of one object. The definer may be an identifier, an
// integer, or a sub-object whose first attribute supplies the integer.
TEST_F(ValidateTest, DefinedByLookupOutcomes) {
    OM_descriptor by_enum = strDesc(T_DEF_OID, "", OM_S_OBJECT_IDENTIFIER_STRING);
    by_enum.value.string = classOid(kEnumAttrOid);
    Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 42)};
    OM_private_object o = defBy({by_enum, intDesc(T_DEF_INT, 17), objDesc(T_DEF_SUB, sub.obj())});
    struct Case {
        OM_type attr;
        OM_return_code rc;
        OM_uint32 id_type;
    };
    const Case cases[] = {
        {T_DEF_BY_OID, OM_SUCCESS, IMP_DEFINED_BY_OID},
        {T_DEF_BY_INT, OM_SUCCESS, IMP_DEFINED_BY_INT},
        {T_DEF_BY_SUB, OM_SUCCESS, IMP_DEFINED_BY_INT},  // the sub-object's first attribute, an integer
        {T_DEF_OID, OM_WRONG_VALUE_SYNTAX, 0},          // a typed attribute
        {T_ANY4, OM_WRONG_VALUE_MAKEUP, 0},             // not of the defined-by kind
        {4242, OM_NO_SUCH_TYPE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        // The marker 0xEEEE is not a result the test expects, so finding it again after a failure
        // proves that the structure was left alone.
        IMP_DEFINED_BY def = {0xEEEE, {nullptr}};
        EXPECT_EQ(_mp_get_defined_by(rec(o), c.attr, &def), c.rc);
        EXPECT_EQ(def.id_type, c.rc == OM_SUCCESS ? c.id_type : 0xEEEEu) << "filled only on success";
    }
    IMP_DEFINED_BY def;
    ASSERT_EQ(_mp_get_defined_by(rec(o), T_DEF_BY_INT, &def), OM_SUCCESS);
    // The integers 17 and 42 were put in different places, T_DEF_INT and the sub-object, so a
    // lookup that used the wrong definer would show here.
    EXPECT_EQ(def.id.id, 17u);
    ASSERT_EQ(_mp_get_defined_by(rec(o), T_DEF_BY_SUB, &def), OM_SUCCESS);
    EXPECT_EQ(def.id.id, 42u);
    ASSERT_EQ(_mp_get_defined_by(rec(o), T_DEF_BY_OID, &def), OM_SUCCESS);
    // The result is a pointer to an identifier, so it is compared by its octets and not by
    // address.
    EXPECT_TRUE(_mp_oid_match(def.id.poid, &by_enum.value.string));
    OM_private_object empty = make(classOid(kDefByOid));
    // The same attribute gave OM_SUCCESS above. The difference is that this object has no value in
    // the attribute that defines it.
    EXPECT_EQ(_mp_get_defined_by(rec(empty), T_DEF_BY_OID, &def), OM_NOT_PRESENT);
}

}  // namespace

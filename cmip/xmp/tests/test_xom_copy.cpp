// om_copy and om_copy_value.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

// Adds a source object with single, multiple and nested values, and a walk over the private
// records that reads the slots directly instead of going through om_get.
class CopyTest : public XomTest {
protected:
    // Other tests rely on this content: two sub-objects, so three records with the holder, exactly
    // three T_MSTR values, and no T_GTIME.
    OM_private_object filled() {
        OM_private_object o = mix();
        // One public array serves both T_OBJ and T_MOBJ. The put makes a private object from it
        // each time, so the holder ends up with two separate sub-objects.
        Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 4), strDesc(T_LEAF_STR, "leaf")};
        Source s{intDesc(T_INT, 3),        strDesc(T_STR, "single"),     strDesc(T_MSTR, "m0"),
                 strDesc(T_MSTR, "m1"),    strDesc(T_MSTR, "m2"),        objDesc(T_OBJ, sub.obj()),
                 objDesc(T_MOBJ, sub.obj()), strDesc(T_ANY, "any", OM_S_ENCODING_STRING)};
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a
        // function that returns a handle.
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        return o;
    }
    // Every private record the object holds, the object included.
    static void records(IMP_OBJECT* o, std::vector<IMP_OBJECT*>& out) {
        // The holder goes in before its sub-objects, so the first entry is the object the walk
        // began with.
        out.push_back(o);
        OM_uint32 i = 0, present = 1;
        void* slot;
        // The query itself moves i on to the next attribute and returns zero when none is left.
        // present is passed in and out, so it is set back to 1 for the next round.
        while (_mp_index_query(o, &i, &present, &slot)) {
            present = 1;
            const IMP_ATTRIBUTE* a = _mp_obj_attr(o, i);
            OM_uint32 s = a->attr_syntax & OM_S_SYNTAX;
            // The slot has one of three shapes. A multivalued attribute holds a list, a single
            // object holds the handle itself, and an attribute with syntax 0 holds a whole
            // descriptor, since each value there brings its own syntax.
            if (a->attr_syntax & IMP_MULTIVALUE) {
                // The slot is the list head and carries no value, so the walk begins at its next
                // element.
                for (LINK_element* e = static_cast<IMP_MVA*>(slot)->next; e; e = e->next) {
                    auto* v = reinterpret_cast<IMP_MVA_VALUE*>(e);
                    if ((v->element.syntax & OM_S_SYNTAX) == OM_S_OBJECT)
                        records(_mp_handle_obj(v->element.value.object.object), out);
                }
            } else if (s == OM_S_OBJECT) {
                records(_mp_handle_obj(*static_cast<OM_object*>(slot)), out);
            } else if (s == 0 && (static_cast<OM_descriptor*>(slot)->syntax & OM_S_SYNTAX) == OM_S_OBJECT) {
                records(_mp_handle_obj(static_cast<OM_descriptor*>(slot)->value.object.object), out);
            }
        }
    }
};

// The copy and every sub-object of it live in the workspace it was made in,
// and outlive the original.
TEST_F(CopyTest, CopyIntoAnotherWorkspaceTakesItsSubObjectsAlong) {
    OM_workspace other = mp_initialize();
    ASSERT_NE(other, nullptr);
    OM_private_object o = filled();
    // Validation sets the bit in the original, so finding it clear in the copy shows that it was
    // not carried over.
    ASSERT_TRUE(_mp_obj_validate(rec(o)));
    OM_private_object c = nullptr;
    ASSERT_EQ(om_copy(o, other, &c), OM_SUCCESS);
    std::vector<IMP_OBJECT*> recs;
    records(rec(c), recs);
    EXPECT_EQ(recs.size(), 3u) << "the copy, its sub-object and its listed sub-object";
    for (IMP_OBJECT* r : recs) EXPECT_EQ(_mp_obj_ws(r), reinterpret_cast<IMP_WS_TABLE*>(other));
    // The workspace counts sub-objects too, so 3 means that the copying left no further record
    // behind.
    EXPECT_EQ(reinterpret_cast<IMP_WS_TABLE*>(other)->pprivate_ll->count, 3u);
    EXPECT_EQ(_mp_ps_mask(rec(c)->pri.ps)[0] & IMP_VALIDATED_BIT, 0u) << "a copy starts unvalidated";

    std::vector<std::vector<std::string>> before;
    for (OM_type t : {T_INT, T_STR, T_MSTR, T_ANY}) before.push_back(values(o, t));
    // The original and its workspace go before the copy is read again. A copy that still shared
    // storage with them could not give the same values afterwards.
    ASSERT_EQ(om_delete(o), OM_SUCCESS);
    ASSERT_EQ(mp_shutdown(ws), MP_SUCCESS);
    ws = nullptr;
    std::vector<std::vector<std::string>> after;
    for (OM_type t : {T_INT, T_STR, T_MSTR, T_ANY}) after.push_back(values(c, t));
    EXPECT_EQ(after, before);
    EXPECT_EQ(values(c, T_MSTR), (std::vector<std::string>{"m0", "m1", "m2"}));
    OM_public_object pub = nullptr;
    OM_value_position n;
    ASSERT_EQ(om_get(c, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    om_delete(pub);
    EXPECT_EQ(mp_shutdown(other), MP_SUCCESS);
    // The test closed the fixture's workspace itself, so it leaves a live one in its place.
    ws = mp_initialize();
}

TEST_F(CopyTest, CopyRefusals) {
    struct Case {
        OM_object_identifier cls;
        OM_return_code rc;
    };
    const Case cases[] = {
        {classOid(kNoCopyOid), OM_FUNCTION_DECLINED},  // no OM_COPY in the mask
        {classOid(kEmptyOid), OM_FUNCTION_DECLINED},   // no attributes
        {classOid(kLeafOid), OM_SUCCESS},
    };
    for (const Case& c : cases) {
        OM_private_object o = make(c.cls);
        // A made-up handle that is never followed. If it is still there after a refusal, om_copy
        // did not write to its output.
        OM_private_object copy = reinterpret_cast<OM_private_object>(0x1);
        EXPECT_EQ(om_copy(o, ws, &copy), c.rc);
        if (c.rc != OM_SUCCESS) {
            EXPECT_EQ(copy, reinterpret_cast<OM_private_object>(0x1)) << "no handle";
        } else {
            om_delete(copy);
        }
    }
    OM_private_object o = leaf(1), copy = nullptr;
    EXPECT_EQ(om_copy(o, nullptr, &copy), OM_NO_SUCH_WORKSPACE);
}

// A copy that fails part way leaves nothing behind in the target workspace.
TEST_F(CopyTest, AFailedCopyLeavesNothing) {
    OM_workspace other = mp_initialize();
    OM_private_object o = filled();
    // Set only after filled(), which needs three records itself. Copying those three then fails at
    // the last one.
    mpP_max_objects = 2;  // the copy and one sub-object, not the second
    OM_private_object c = nullptr;
    EXPECT_EQ(om_copy(o, other, &c), OM_MEMORY_INSUFFICIENT);
    // The limit is a global setting and would otherwise hold for later tests too.
    mpP_max_objects = 0;
    EXPECT_EQ(c, nullptr);
    // The copy and its first sub-object had been made by the time of the failure, so a count of 0
    // shows that both were taken away again.
    EXPECT_EQ(reinterpret_cast<IMP_WS_TABLE*>(other)->pprivate_ll->count, 0u);
    mp_shutdown(other);
}

TEST_F(CopyTest, CopyValueOutcomes) {
    OM_private_object src = filled();
    struct Case {
        OM_type type;
        OM_value_position pos;
        OM_return_code rc;
        std::string copied;
    };
    // A position past the last value, such as 5 with three values, is answered like an attribute
    // that was never set. A type the class does not have at all gets OM_NO_SUCH_TYPE.
    const Case cases[] = {
        {T_INT, 0, OM_WRONG_VALUE_SYNTAX, ""},
        {T_GTIME, 0, OM_NOT_PRESENT, ""},
        {T_MSTR, 2, OM_SUCCESS, "m2"},
        {T_MSTR, 5, OM_NOT_PRESENT, ""},
        {T_STR, 0, OM_SUCCESS, "single"},
        {T_ANY, 0, OM_WRONG_VALUE_SYNTAX, ""},  // an encoding is no octet string
        {T_OBJ, 0, OM_WRONG_VALUE_SYNTAX, ""},
        {4242, 0, OM_NO_SUCH_TYPE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " position " << c.pos);
        // The destination starts empty, so a success leaves exactly the copied value and a refusal
        // leaves nothing.
        OM_private_object dst = mix();
        EXPECT_EQ(om_copy_value(src, c.type, c.pos, dst, T_MSTR, OM_ALL_VALUES), c.rc);
        EXPECT_EQ(values(dst, T_MSTR),
                  c.rc == OM_SUCCESS ? std::vector<std::string>{c.copied} : std::vector<std::string>{});
        om_delete(dst);
    }
    OM_private_object dst = mix();
    // The class can be read as a source value, here the nine octets of the identifier, but the
    // copy into OM_CLASS below is declined.
    EXPECT_EQ(om_copy_value(src, OM_CLASS, 0, dst, T_OID, 0), OM_SUCCESS);
    EXPECT_EQ(values(dst, T_OID), (std::vector<std::string>{std::string(reinterpret_cast<const char*>(kMixOid), 9)}));
    EXPECT_EQ(om_copy_value(src, T_STR, 0, dst, OM_CLASS, 0), OM_FUNCTION_DECLINED);
    // Into an ANY attribute the value keeps its own syntax.
    EXPECT_EQ(om_copy_value(src, T_ANY, 0, dst, T_ANY, 0), OM_SUCCESS);
    EXPECT_EQ(values(dst, T_ANY), (std::vector<std::string>{"any"}));
    OM_private_object noget = make(classOid(kNoGetOid));
    EXPECT_EQ(om_copy_value(noget, 300, 0, dst, T_STR, 0), OM_FUNCTION_DECLINED);
    // The value of an object into the same object.
    EXPECT_EQ(om_copy_value(src, T_STR, 0, src, T_STR, 0), OM_SUCCESS);
    EXPECT_EQ(values(src, T_STR), (std::vector<std::string>{"single"}));
}

TEST_F(CopyTest, PrivateStructureCopyReportsTheFirstFailure) {
    // A source attribute the destination class lacks, then ones it has.
    OM_private_object src = mix();
    Source s{intDesc(T_INT, 2), strDesc(T_STR, "kept")};
    ASSERT_EQ(om_put(src, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_private_object dst = make(classOid(kLeafOid));
    // Fields not set below stay zero. The internal routine is called directly, with pdobj as the
    // destination and psobj as the source.
    IMP_PUTSTRUCT put = {};
    put.pdobj = rec(dst);
    put.psobj = rec(src);
    put.mod = OM_REPLACE_ALL;
    EXPECT_EQ(_mp_private_structure_copy(&put), OM_NO_SUCH_TYPE);
}

}  // namespace

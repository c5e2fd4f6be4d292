// Workspaces, object records and the checks that tell what a handle is.
#include "xom_fixture.h"

namespace {

using namespace xomtest;

// The fixture supplies ws, and leaf() makes its objects there. Tests that shut a workspace down
// make their own with mp_initialize, so ws is never the one passed to mp_shutdown here.
class WorkspaceTest : public XomTest {};

TEST_F(WorkspaceTest, ObjectLimitCountsPublicAndPrivateObjects) {
    struct Case {
        OM_uint32 limit;
        int made;  // objects made before one is refused; 6 when none of the six is
    };
    // A limit of 0 refuses nothing: that case ends because the loop stops at six.
    const Case cases[] = {{3, 3}, {1, 1}, {0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        OM_workspace w = mp_initialize();
        ASSERT_NE(w, nullptr);
        // The limit is a global, not a field of w, so it is put back to 0 below before the next
        // case or test creates objects.
        mpP_max_objects = c.limit;
        int made = 0;
        OM_return_code rc = OM_SUCCESS;
        OM_private_object first = nullptr;
        // With limit 3 the calls are create, copy, create, and the fourth, a create, is refused,
        // leaving made at 3. With limit 1 it is the copy that is refused, so both kinds of call
        // meet the limit.
        while (made < 6 && rc == OM_SUCCESS) {
            if (made == 1) {
                // The second object is a public copy of the first: it counts as well.
                OM_public_object pub = nullptr;
                OM_value_position n;
                rc = om_get(first, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n);
            } else {
                OM_private_object o = nullptr;
                rc = om_create(classOid(kLeafOid), OM_FALSE, w, &o);
                if (!first) first = o;
            }
            if (rc == OM_SUCCESS) made++;
        }
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(rc, made == 6 ? OM_SUCCESS : OM_MEMORY_INSUFFICIENT);
        mpP_max_objects = 0;
        // None of the objects was deleted by the loop; shutdown has to succeed with them still in
        // the workspace.
        EXPECT_EQ(mp_shutdown(w), MP_SUCCESS);
    }
}

TEST_F(WorkspaceTest, ShutdownTwiceAnswersNoWorkspaceTheSecondTime) {
    OM_workspace w = mp_initialize();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(mp_shutdown(w), MP_SUCCESS);
    // The same handle value, now stale, has to be answered with a code, and null gets that same
    // code.
    EXPECT_EQ(mp_shutdown(w), MP_NO_WORKSPACE);
    EXPECT_EQ(mp_shutdown(nullptr), MP_NO_WORKSPACE);
}

TEST_F(WorkspaceTest, TwoWorkspacesShareTheTableAndOutliveEachOther) {
    OM_workspace w2 = mp_initialize();
    ASSERT_NE(w2, nullptr);
    EXPECT_NE(w2, ws);
    EXPECT_EQ(w2->functions, ws->functions);
    OM_private_object kept = leaf(5);
    OM_private_object gone = nullptr;
    ASSERT_EQ(om_create(classOid(kLeafOid), OM_FALSE, w2, &gone), OM_SUCCESS);
    // kept lives in ws and gone in w2, so only gone goes with this shutdown.
    EXPECT_EQ(mp_shutdown(w2), MP_SUCCESS);
    EXPECT_EQ(values(kept, T_LEAF_INT), (std::vector<std::string>{"5"}));
    OM_private_object o = nullptr;
    EXPECT_EQ(om_create(classOid(kLeafOid), OM_FALSE, w2, &o), OM_NO_SUCH_WORKSPACE);
}

// Shutting down deletes top-level objects with their sub-objects and the
// public copies; the sanitizer build's leak checker sees anything left.
TEST_F(WorkspaceTest, ShutdownDeletesObjectsSubObjectsAndCopies) {
    OM_workspace w = mp_initialize();
    ASSERT_NE(w, nullptr);
    OM_private_object holder = nullptr;
    ASSERT_EQ(om_create(classOid(kMixOid), OM_FALSE, w, &holder), OM_SUCCESS);
    Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 1), strDesc(T_LEAF_STR, "inner")};
    // The one client array is given three times, once under T_OBJ and twice under T_MOBJ, and
    // om_put makes a separate private sub-object for each use.
    Source src{objDesc(T_OBJ, sub.obj()), objDesc(T_MOBJ, sub.obj()), objDesc(T_MOBJ, sub.obj()),
               strDesc(T_STR, "outer")};
    ASSERT_EQ(om_put(holder, OM_REPLACE_ALL, src.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_public_object pub = nullptr;
    OM_value_position n;
    ASSERT_EQ(om_get(holder, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(w);
    EXPECT_EQ(pws->pprivate_ll->count, 4u) << "the holder and three sub-objects";
    // The copy counts once, although the holder it was made from has three sub-objects.
    EXPECT_EQ(pws->ppublic_ll->count, 1u);
    EXPECT_EQ(mp_shutdown(w), MP_SUCCESS);
    EXPECT_EQ(om_delete(holder), OM_POINTER_INVALID);
    EXPECT_EQ(om_delete(pub), OM_POINTER_INVALID);
}

TEST_F(WorkspaceTest, HandleChecksTellPrivatePublicAndClientObjects) {
    OM_private_object priv = leaf(1);
    OM_public_object pub = nullptr;
    OM_value_position n;
    ASSERT_EQ(om_get(priv, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    // The flag starts at the opposite of the expected answer, here and before the public check, so
    // a call that left it unwritten would fail.
    OM_boolean is_private = OM_FALSE;
    EXPECT_EQ(_mp_priv_obj_valid(rec(priv)), OM_SUCCESS);
    EXPECT_EQ(_mp_service_obj_valid(rec(priv), &is_private), OM_SUCCESS);
    EXPECT_TRUE(is_private);
    EXPECT_EQ(_mp_priv_obj_valid(rec(pub)), OM_NOT_PRIVATE);
    is_private = OM_TRUE;
    EXPECT_EQ(_mp_service_obj_valid(rec(pub), &is_private), OM_SUCCESS);
    EXPECT_FALSE(is_private);
    EXPECT_EQ(_mp_client_obj_valid(pub), OM_POINTER_INVALID);

    Source client{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 1)};
    EXPECT_EQ(_mp_client_obj_valid(client.obj()), OM_SUCCESS);
    EXPECT_EQ(_mp_handle_obj(client.obj()), nullptr);
    // Where a private object is required, a client's array is not one.
    OM_value_position total;
    EXPECT_EQ(om_get(client.obj(), OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &total), OM_NOT_PRIVATE);
    EXPECT_EQ(om_remove(client.obj(), T_LEAF_INT, 0, OM_ALL_VALUES), OM_NOT_PRIVATE);

    // Hidden descriptors: the private and public syntaxes, and the top-level mark.
    EXPECT_EQ(rec(priv)->int_desc.syntax, 0x187F);
    EXPECT_EQ(rec(priv)->ext_desc.syntax, 0x1806);
    EXPECT_EQ(rec(pub)->int_desc.syntax, 0x107F);
    EXPECT_EQ(rec(priv)->int_desc.value.object.padding, IMP_TOP_LEVEL_MARK);
    EXPECT_EQ(_mp_obj_ws(rec(priv)), reinterpret_cast<IMP_WS_TABLE*>(ws));
}

TEST_F(WorkspaceTest, AnObjectOfAWorkspaceBeingShutDownIsNoLongerValid) {
    OM_private_object o = leaf(1);
    IMP_OBJECT* r = rec(o);
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    // Taken off the root's list, the workspace is not live.
    _mp_saf_lock();
    _mp_link_remove(&pws->ll);
    _mp_saf_unlock();
    // The object itself was not touched. Its validity hangs on its workspace being in the root's
    // list. These checks are EXPECTs, so a failing one still goes on to the relinking below.
    EXPECT_EQ(_mp_priv_obj_valid(r), OM_NO_SUCH_WORKSPACE);
    EXPECT_EQ(om_get(o, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, nullptr, nullptr), OM_NO_SUCH_WORKSPACE);
    EXPECT_FALSE(_mp_ws_started(ws));
    _mp_saf_lock();
    _mp_link_insert_at_pos(&pws->ll, _mp_get_root_workspace()->pprivate_ll, 0);
    _mp_saf_unlock();
    EXPECT_EQ(_mp_priv_obj_valid(r), OM_SUCCESS);
}

TEST_F(WorkspaceTest, TheRootListsEveryLiveWorkspace) {
    IMP_WS_TABLE* root = _mp_get_root_workspace();
    EXPECT_EQ(root->pid, static_cast<OM_uint32>(getpid()));
    EXPECT_EQ(reinterpret_cast<IMP_WS_TABLE*>(ws)->pid, root->pid);
    // The count is taken as a starting point because ws is already in the list. The root keeps
    // workspaces in pprivate_ll, the field in which an ordinary workspace keeps its private
    // objects.
    OM_uint32 before = root->pprivate_ll->count;
    OM_workspace w = mp_initialize();
    EXPECT_EQ(root->pprivate_ll->count, before + 1);
    EXPECT_TRUE(_mp_ws_valid(w));
    mp_shutdown(w);
    EXPECT_EQ(root->pprivate_ll->count, before);
    EXPECT_FALSE(_mp_ws_valid(w));
    // With a null object the call answers for the workspace alone.
    EXPECT_EQ(_mp_find_obj(reinterpret_cast<IMP_WS_TABLE*>(ws), nullptr), OM_SUCCESS);
    EXPECT_EQ(_mp_find_obj(reinterpret_cast<IMP_WS_TABLE*>(w), nullptr), OM_NO_SUCH_WORKSPACE);
}

}  // namespace

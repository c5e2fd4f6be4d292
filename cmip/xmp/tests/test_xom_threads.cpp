// Several threads create, put, get and delete at once, in one shared
// workspace and in workspaces of their own; counts and values must agree at
// the end.
#include <atomic>
#include <thread>

#include "xom_fixture.h"

namespace {

using namespace xomtest;

// Object i of thread t holds t * 1000 + i, so values stay unique as long as kObjects is at most
// 1000. The expected counts also rely on kObjects being even, since exactly half of the objects
// are kept.
constexpr int kThreads = 8;
constexpr int kObjects = 150;

// One thread's work: objects made and filled, read back, half of them
// deleted. Returns the number of mismatches it saw.
int work(OM_workspace w, int id, std::vector<OM_private_object>& kept) {
    int bad = 0;
    // The position in this vector is later taken as the object's number i. That holds while no
    // create fails, and a failed create has already been counted as bad.
    std::vector<OM_private_object> mine;
    for (int i = 0; i < kObjects; i++) {
        OM_private_object o = nullptr;
        if (om_create(classOid(kMixOid), OM_FALSE, w, &o) != OM_SUCCESS) {
            bad++;
            continue;
        }
        std::string text = std::to_string(id) + ":" + std::to_string(i);
        Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, id * 1000 + i)};
        Source s{intDesc(T_OPEN, id * 1000 + i), lenDesc(T_STR, text, OM_S_OCTET_STRING), objDesc(T_OBJ, sub.obj()),
                 strDesc(T_MSTR, "a"), strDesc(T_MSTR, "b")};
        if (om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0) != OM_SUCCESS) bad++;
        // A second put on the same object adds "c" after "a" and "b", so the workspace sees
        // changes to existing objects as well as new ones.
        Source more{strDesc(T_MSTR, "c")};
        if (om_put(o, OM_INSERT_AT_END, more.obj(), nullptr, 0, 0) != OM_SUCCESS) bad++;
        mine.push_back(o);
    }
    for (size_t i = 0; i < mine.size(); i++) {
        OM_public_object pub = nullptr;
        OM_value_position n = 0;
        if (om_get(mine[i], OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &pub, &n) != OM_SUCCESS) {
            bad++;
            continue;
        }
        // Seven descriptors are expected: one each for the class, T_STR, T_OBJ and T_OPEN, and
        // three for T_MSTR. T_OBJ is therefore at 5 and T_OPEN at 6, and the test of n comes first
        // so that the fixed indexes are not used on a shorter list. Inside the sub-object, index 0
        // is its class and 1 its integer.
        std::string text = std::to_string(id) + ":" + std::to_string(i);
        // class, T_STR, T_MSTR x3, T_OBJ, T_OPEN in table order
        if (n != 7 || pub[1].type != T_STR || str(pub[1].value.string) != text || pub[5].type != T_OBJ ||
            pub[5].value.object.object[1].value.integer != id * 1000 + static_cast<int>(i) ||
            pub[6].value.integer != id * 1000 + static_cast<int>(i))
            bad++;
        if (om_delete(pub) != OM_SUCCESS) bad++;
        OM_private_object c = nullptr;
        // Every third object is copied and the copy deleted at once, which adds traffic without
        // changing the final count.
        if (i % 3 == 0) {
            if (om_copy(mine[i], w, &c) != OM_SUCCESS || om_delete(c) != OM_SUCCESS) bad++;
        }
    }
    for (size_t i = 0; i < mine.size(); i++) {
        // Even numbers are deleted and odd ones kept, so of 150 objects 75 remain: 1, 3, 5 and so
        // on.
        if (i % 2 == 0) {
            if (om_delete(mine[i]) != OM_SUCCESS) bad++;
        } else {
            kept.push_back(mine[i]);
        }
    }
    return bad;
}

class ThreadsTest : public XomTest {};

TEST_F(ThreadsTest, ManyThreadsInOneWorkspace) {
    // Sized before the threads start, and each thread fills just its own element, so the outer
    // vector needs no lock.
    std::vector<std::vector<OM_private_object>> kept(kThreads);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] { bad += work(ws, t, kept[t]); });
    // The kept lists and the workspace's counts are read after this point, when no thread changes
    // them any more.
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    // The expected private count is 8 threads * 75 objects * 2 = 1200, as sub-objects are counted
    // too. The public count must be 0 because each copy from om_get was deleted.
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    // Each kept object holds one sub-object.
    EXPECT_EQ(pws->pprivate_ll->count, static_cast<OM_uint32>(kThreads * (kObjects / 2) * 2));
    EXPECT_EQ(pws->ppublic_ll->count, 0u);
    for (int t = 0; t < kThreads; t++)
        for (size_t k = 0; k < kept[t].size(); k++) {
            // Entry k of a kept list was object 2k + 1, as the even ones were deleted.
            int i = static_cast<int>(2 * k + 1);
            EXPECT_EQ(values(kept[t][k], T_OPEN), (std::vector<std::string>{std::to_string(t * 1000 + i)}));
            EXPECT_EQ(values(kept[t][k], T_MSTR), (std::vector<std::string>{"a", "b", "c"}));
        }
}

// Each thread creates, fills and shuts down three workspaces in turn, so the root's list of
// workspaces changes while other threads work in theirs.
TEST_F(ThreadsTest, ThreadsInWorkspacesOfTheirOwn) {
    std::atomic<int> bad{0};
    std::vector<OM_uint32> counts(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            // Workspaces come and go while the others work.
            for (int round = 0; round < 3; round++) {
                OM_workspace w = mp_initialize();
                if (!w) {
                    bad++;
                    return;
                }
                std::vector<OM_private_object> kept;
                bad += work(w, t, kept);
                // Has to be read before the shutdown, which ends the workspace. Each round
                // overwrites it, so the last round's count is the one checked.
                counts[t] = reinterpret_cast<IMP_WS_TABLE*>(w)->pprivate_ll->count;
                // The workspace is shut down with the kept objects still in it, and their handles
                // are not used afterwards.
                if (mp_shutdown(w) != MP_SUCCESS) bad++;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    for (OM_uint32 c : counts) EXPECT_EQ(c, static_cast<OM_uint32>((kObjects / 2) * 2));
    EXPECT_EQ(_mp_get_root_workspace()->pprivate_ll->count, 1u) << "only the fixture's workspace is left";
}

}  // namespace

// Handles the library did not make, or no longer holds, given to every om_*
// call: each answers with a code, and none reads behind the address (the
// sanitizer build stops the test on any such read).
#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <memory>
#include <random>

#include "xom_fixture.h"

namespace {

using namespace xomtest;

class HandlesTest : public XomTest {};

enum Kind { kNull, kDeleted, kDeletedCopy, kShutDown, kClient, kForged, kRandom, kInterior };
const char* kindName(Kind k) {
    static const char* names[] = {"null",   "deleted object", "deleted public copy", "object of a shut-down workspace",
                                  "client array", "forged array", "random words", "interior of a public copy"};
    return names[k];
}

struct Call {
    const char* name;
    bool private_needed;  // else any object of the library
    std::function<OM_return_code(OM_object)> run;
};

TEST_F(HandlesTest, EveryCallRefusesHandlesItDoesNotHold) {
    // Live objects the calls may be given beside the bad handle.
    OM_private_object live = mix();
    Source s{intDesc(T_INT, 2), strDesc(T_STR, "live")};
    ASSERT_EQ(om_put(live, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);

    // The bad handles.
    std::map<Kind, OM_object> bad;
    bad[kNull] = nullptr;
    OM_private_object dead = leaf(1);
    ASSERT_EQ(om_delete(dead), OM_SUCCESS);
    bad[kDeleted] = dead;
    OM_public_object dead_copy = nullptr;
    OM_value_position n;
    ASSERT_EQ(om_get(live, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &dead_copy, &n), OM_SUCCESS);
    ASSERT_EQ(om_delete(dead_copy), OM_SUCCESS);
    bad[kDeletedCopy] = dead_copy;
    OM_workspace gone_ws = mp_initialize();
    OM_private_object orphan = nullptr;
    ASSERT_EQ(om_create(classOid(kLeafOid), OM_FALSE, gone_ws, &orphan), OM_SUCCESS);
    ASSERT_EQ(mp_shutdown(gone_ws), MP_SUCCESS);
    bad[kShutDown] = orphan;
    Source client{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 1)};
    bad[kClient] = client.obj();
    // A client's copy of a private object's record, marks and all.
    std::vector<OM_descriptor> forged(6);
    memcpy(forged.data(), rec(live), sizeof(IMP_OBJECT));
    forged[5] = endDesc();
    bad[kForged] = &forged[2];
    std::mt19937_64 rng(87);
    std::vector<uint64_t> words(64);
    for (auto& w : words) w = rng();
    // Arrays handed over are terminated: the last descriptor is zero.
    memset(&words[61], 0, 3 * sizeof(uint64_t));
    bad[kRandom] = reinterpret_cast<OM_object>(&words[6]);
    OM_public_object copy = nullptr;
    ASSERT_EQ(om_get(live, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &copy, &n), OM_SUCCESS);
    bad[kInterior] = copy + 1;

    char buf[16];
    const Call calls[] = {
        {"om_copy", true, [&](OM_object h) { OM_private_object c = nullptr; return om_copy(h, ws, &c); }},
        {"om_copy_value source", true, [&](OM_object h) { return om_copy_value(h, T_STR, 0, live, T_STR, 0); }},
        {"om_copy_value destination", true,
         [&](OM_object h) { return om_copy_value(live, T_STR, 0, h, T_STR, 0); }},
        {"om_decode", true, [&](OM_object h) { OM_private_object o = nullptr; return om_decode(h, &o); }},
        {"om_delete", false, [&](OM_object h) { return om_delete(h); }},
        {"om_encode", true,
         [&](OM_object h) {
             OM_private_object o = nullptr;
             return om_encode(h, oid(reinterpret_cast<const OM_uint8*>("\x51\x01"), 2), &o);
         }},
        {"om_get", true,
         [&](OM_object h) {
             OM_public_object p = nullptr;
             OM_value_position t = 0;
             return om_get(h, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &p, &t);
         }},
        {"om_instance", false,
         [&](OM_object h) {
             OM_boolean yes;
             return om_instance(h, classOid(kLeafOid), &yes);
         }},
        {"om_put destination", true, [&](OM_object h) { return om_put(h, OM_REPLACE_ALL, live, nullptr, 0, 0); }},
        {"om_read", true,
         [&](OM_object h) {
             OM_string out = {sizeof buf, buf};
             OM_string_length off = 0;
             return om_read(h, T_STR, 0, OM_FALSE, &off, &out);
         }},
        {"om_remove", true, [&](OM_object h) { return om_remove(h, T_STR, 0, OM_ALL_VALUES); }},
        {"om_write", true,
         [&](OM_object h) {
             OM_string_length off = 0;
             return om_write(h, T_STR, 0, OM_S_OCTET_STRING, &off, OM_string{1, buf});
         }},
    };
    for (const Call& call : calls) {
        for (auto& [kind, h] : bad) {
            SCOPED_TRACE(testing::Message() << call.name << " given a " << kindName(kind));
            OM_return_code rc = call.run(h);
            OM_return_code want;
            if (kind == kNull || kind == kDeleted || kind == kDeletedCopy || kind == kShutDown)
                want = OM_POINTER_INVALID;
            else
                want = call.private_needed ? OM_NOT_PRIVATE : OM_NOT_THE_SERVICES;
            EXPECT_EQ(rc, want);
        }
    }
    // The source of a put may be an application's array; one the library
    // never made, though marked as the library's, is refused.
    struct SourceCase {
        Kind kind;
        OM_return_code rc;
    };
    const SourceCase sources[] = {
        {kNull, OM_POINTER_INVALID},     {kDeleted, OM_POINTER_INVALID}, {kDeletedCopy, OM_POINTER_INVALID},
        {kShutDown, OM_POINTER_INVALID}, {kClient, OM_NO_SUCH_TYPE},     {kForged, OM_NOT_THE_SERVICES},
    };
    for (const SourceCase& c : sources) {
        SCOPED_TRACE(testing::Message() << "om_put source given a " << kindName(c.kind));
        EXPECT_EQ(om_put(live, OM_REPLACE_ALL, bad[c.kind], nullptr, 0, 0), c.rc);
    }
    OM_return_code rc = om_put(live, OM_REPLACE_ALL, bad[kRandom], nullptr, 0, 0);
    EXPECT_NE(rc, OM_SUCCESS) << "random words are no object of the mixed class";
    EXPECT_LE(rc, static_cast<OM_return_code>(OM_WRONG_VALUE_TYPE));
    EXPECT_EQ(values(live, T_STR), (std::vector<std::string>{"live"})) << "refused puts changed nothing";

    // Workspace arguments the library does not hold.
    OM_private_object o = nullptr;
    EXPECT_EQ(om_create(classOid(kLeafOid), OM_FALSE, reinterpret_cast<OM_workspace>(&words[0]), &o),
              OM_NO_SUCH_WORKSPACE);
    EXPECT_EQ(om_create(classOid(kLeafOid), OM_FALSE, gone_ws, &o), OM_NO_SUCH_WORKSPACE);
    EXPECT_EQ(om_copy(live, reinterpret_cast<OM_workspace>(&words[0]), &o), OM_NO_SUCH_WORKSPACE);
    EXPECT_EQ(mp_shutdown(reinterpret_cast<OM_workspace>(&words[0])), MP_NO_WORKSPACE);
    om_delete(copy);
}

// Another live workspace's objects are good handles: a put takes their
// values into the destination's workspace.
// The address of a deleted object is refused as such (OM_POINTER_INVALID)
// for as long as the library remembers it: no allocation of the client may
// land on it meanwhile, or the client's own descriptor array there would be
// refused. Without the sanitizer's quarantine the allocator hands the last
// freed block of a size out first.
TEST_F(HandlesTest, NoAllocationLandsOnADeletedObjectWhileItIsRemembered) {
    std::vector<const char*> dead;
    for (int i = 0; i < 8; ++i) {
        OM_private_object o = leaf(1 + i % 7);
        dead.push_back(reinterpret_cast<const char*>(o));
        ASSERT_EQ(om_delete(o), OM_SUCCESS);
    }
    std::vector<void*> blocks;
    for (size_t size = 16; size <= 4096; size += 8)
        for (int i = 0; i < 4; ++i) {
            char* p = static_cast<char*>(malloc(size));
            ASSERT_NE(p, nullptr);
            blocks.push_back(p);
            for (const char* h : dead)
                EXPECT_FALSE(h >= p && h < p + size) << "a block of " << size << " holds a deleted handle";
        }
    for (void* p : blocks) free(p);
    for (const char* h : dead) EXPECT_EQ(om_delete(reinterpret_cast<OM_object>(const_cast<char*>(h))), OM_POINTER_INVALID);
}

TEST_F(HandlesTest, ObjectsOfAnotherWorkspaceAreTakenIntoTheDestinations) {
    OM_workspace other = mp_initialize();
    OM_private_object src = nullptr;
    ASSERT_EQ(om_create(classOid(kMixOid), OM_FALSE, other, &src), OM_SUCCESS);
    Source sub{classDesc(classOid(kLeafOid)), intDesc(T_LEAF_INT, 6)};
    Source s{objDesc(T_OBJ, sub.obj()), strDesc(T_STR, "there")};
    ASSERT_EQ(om_put(src, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_private_object dst = mix();
    ASSERT_EQ(om_put(dst, OM_REPLACE_ALL, src, nullptr, 0, 0), OM_SUCCESS);
    OM_uint32 i, p;
    void* slot;
    ASSERT_EQ(_mp_type_query(rec(dst), T_OBJ, &i, &p, &slot), OM_SUCCESS);
    EXPECT_EQ(_mp_obj_ws(rec(*static_cast<OM_object*>(slot))), reinterpret_cast<IMP_WS_TABLE*>(ws));
    ASSERT_EQ(mp_shutdown(other), MP_SUCCESS);
    EXPECT_EQ(values(dst, T_STR), (std::vector<std::string>{"there"}));
    EXPECT_EQ(values(*static_cast<OM_object*>(slot), T_LEAF_INT), (std::vector<std::string>{"6"}));
}

// A thread checks a handle it found live again by its check word alone: a
// handle deleted since is refused, at once and once its record was released
// (more deletes than the library remembers); its check then reads nothing
// of the released record (the sanitizer build stops the test on such a
// read). A workspace found valid and shut down since is refused as well.
TEST_F(HandlesTest, AHandleFoundLiveAndDeletedSinceIsRefusedAndItsReleasedRecordIsNotRead) {
    OM_boolean yes = OM_FALSE;
    OM_private_object gone = leaf(3);
    ASSERT_EQ(om_instance(gone, classOid(kLeafOid), &yes), OM_SUCCESS);
    ASSERT_EQ(om_delete(gone), OM_SUCCESS);
    EXPECT_EQ(om_instance(gone, classOid(kLeafOid), &yes), OM_POINTER_INVALID);

    OM_private_object released = leaf(4);
    ASSERT_EQ(om_instance(released, classOid(kLeafOid), &yes), OM_SUCCESS);
    ASSERT_EQ(om_delete(released), OM_SUCCESS);
    // Deleted by another thread, so that this one still knows the handle.
    int churned = 0;
    std::thread([&] {
        for (; churned < 5000; ++churned)
            if (om_delete(leaf(churned % 7)) != OM_SUCCESS) break;
    }).join();
    ASSERT_EQ(churned, 5000);
    EXPECT_NE(om_instance(released, classOid(kLeafOid), &yes), OM_SUCCESS);

    OM_workspace other = mp_initialize();
    OM_private_object there = nullptr;
    ASSERT_EQ(om_create(classOid(kLeafOid), OM_FALSE, other, &there), OM_SUCCESS);
    ASSERT_EQ(om_instance(there, classOid(kLeafOid), &yes), OM_SUCCESS);
    ASSERT_EQ(mp_shutdown(other), MP_SUCCESS);
    OM_private_object more = nullptr;
    EXPECT_EQ(om_create(classOid(kLeafOid), OM_FALSE, other, &more), OM_NO_SUCH_WORKSPACE);
}

// Threads that each check a handle over and over while another thread
// deletes objects, more than the library remembers: once its delete
// returned the handle is refused, at the next check and after its record
// was released, and no check reads a released record. (Each checker leaves
// its handle alone around its delete, and the deleter lets every checker
// finish a call each 50 deletes: a call still inside a record when another
// thread deletes it is the caller's race.)
TEST_F(HandlesTest, HandlesDeletedByAnotherThreadAreRefusedOnceTheDeleteReturned) {
    constexpr int kObjects = 6000, kCheckers = 3;
    std::vector<OM_private_object> objects;
    for (int i = 0; i < kObjects; ++i) objects.push_back(leaf(i % 7));
    std::atomic<int> deletedUpTo{0};  // objects[0, n) deleted
    std::atomic<bool> done{false};
    std::atomic<int> refusedLive{0}, takenDead{0};
    std::atomic<long> calls[kCheckers];
    for (auto& c : calls) c = 0;
    auto check = [&](int i) {
        OM_boolean yes = OM_FALSE;
        return om_instance(objects[i], classOid(kLeafOid), &yes) == OM_SUCCESS;
    };
    std::vector<std::thread> checkers;
    for (int t = 0; t < kCheckers; ++t)
        checkers.emplace_back([&, t] {
            std::vector<int> mine;
            for (int j = 200 + 13 * t; j < kObjects && !done.load(); j += 331) {
                mine.push_back(j);
                while (deletedUpTo.load(std::memory_order_acquire) < j - 100 && !done.load()) {
                    if (!check(j)) refusedLive++;
                    calls[t]++;
                }
                while (deletedUpTo.load(std::memory_order_acquire) <= j && !done.load()) {
                    calls[t]++;
                    std::this_thread::yield();
                }
                if (!done.load() && check(j)) takenDead++;
                calls[t]++;
            }
            while (!done.load()) {
                calls[t]++;
                std::this_thread::yield();
            }
            for (int j : mine)
                if (j < deletedUpTo.load() && check(j)) takenDead++;
        });
    for (int i = 0; i < kObjects; ++i) {
        if (i % 50 == 0) {
            long seen[kCheckers];
            for (int t = 0; t < kCheckers; ++t) seen[t] = calls[t].load();
            for (int t = 0; t < kCheckers; ++t)
                while (calls[t].load() == seen[t]) std::this_thread::yield();
        }
        if (om_delete(objects[i]) != OM_SUCCESS) {
            ADD_FAILURE() << "om_delete of object " << i;
            break;
        }
        deletedUpTo.store(i + 1, std::memory_order_release);
    }
    done = true;
    for (std::thread& t : checkers) t.join();
    EXPECT_EQ(takenDead.load(), 0) << "checks took a deleted handle for live";
    EXPECT_EQ(refusedLive.load(), 0) << "checks refused a live handle";
}

}  // namespace

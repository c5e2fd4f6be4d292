// Searches of an object set by name and by address answer as a walk of the
// set in table order would: the first record whose field equals the key,
// through shared names and addresses, ids sharing a bucket, a record held
// under two ids, removals, re-adds and the table's growth.
#include "topo_handle.h"
#include "topo_lists.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Walk {
    const char* name;
    ipAddr_t addr;
    bool byName;
    Obj found;
};

// The reference answer: every record in table order, the first that matches.
Obj walkFirst(TopoObjList l, bool byName, const char* name, ipAddr_t addr) {
    Walk w{name, addr, byName, nullptr};
    objListForEachAll(l, [](Obj o, void* u) {
        Walk* w = static_cast<Walk*>(u);
        if (w->found != nullptr) return 1;
        bool match = w->byName ? (o->obj_name == nullptr || w->name == nullptr ? o->obj_name == w->name
                                                                                 : strcmp(o->obj_name, w->name) == 0)
                               : o->obj_addr == w->addr;
        if (match) w->found = o;
        return 1;
    }, &w);
    return w.found;
}

class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        topo_errstat = 0;
        db_th = nullptr;
    }
    void TearDown() override {
        for (Obj o : made) freeObject(o);
    }
    Obj node(const char* name, TopoObjectId id, ipAddr_t addr) {
        NodeInfo n = newNode(name != nullptr ? name : "x", 1, 0, 0);
        if (name == nullptr) {
            free(n->node_obj.obj_name);
            n->node_obj.obj_name = nullptr;
        }
        n->node_obj.obj_id = id;
        n->node_obj.obj_addr = addr;
        made.push_back(&n->node_obj);
        return &n->node_obj;
    }
    // Every key of the pools, searched both ways, against the walk.
    void agree(TopoObjList l, const std::vector<const char*>& names, const std::vector<ipAddr_t>& addrs,
               const std::string& step) {
        for (const char* name : names) {
            Obj want = walkFirst(l, true, name, 0);
            topo_errstat = 0;
            EXPECT_EQ(want, objListFindByName(l, name)) << step << " name " << (name ? name : "(null)");
            EXPECT_EQ(want == nullptr ? 4 : 0, topo_errstat) << step;
        }
        for (ipAddr_t a : addrs)
            EXPECT_EQ(walkFirst(l, false, nullptr, a), objListFindByAddr(l, a)) << step << " addr " << a;
    }
    std::vector<Obj> made;
};

TEST_F(Keys, SearchesAnswerAsTheWalkInTableOrder) {
    const std::vector<const char*> names = {"a", "b", "c", "", nullptr, "never"};
    const std::vector<ipAddr_t> addrs = {0, 1, 2, 3, 99};
    // Few buckets: ids share chains and the table grows while records come.
    struct Case {
        const char* what;
        int buckets;
        bool searchFirst;  // the keys exist before the records come
    } cases[] = {{"one bucket", 1, false}, {"seven buckets", 7, true}, {"default", 0, false}};
    for (const Case& c : cases) {
        TopoObjList l = c.buckets > 0 ? newObjListSized(nullptr, c.buckets) : newObjList(nullptr);
        if (c.searchFirst) agree(l, names, addrs, std::string(c.what) + " empty");
        std::mt19937 rng(7);
        std::vector<Obj> pool;
        for (int k = 0; k < 60; ++k)
            pool.push_back(node(names[rng() % 5], 1 + rng() % 40, addrs[rng() % 4]));
        for (int step = 0; step < 400; ++step) {
            Obj o = pool[rng() % pool.size()];
            switch (rng() % 4) {
            case 0:
            case 1:
                objListAdd(l, o);
                break;
            case 2:
                objListRemove(l, o);
                break;
            case 3: {
                // Renamed and readdressed while out of the set, then back.
                objListRemove(l, o);
                free(o->obj_name);
                const char* n = names[rng() % 5];
                o->obj_name = n != nullptr ? strdup(n) : nullptr;
                o->obj_addr = addrs[rng() % 4];
                objListAdd(l, o);
                break;
            }
            }
            if (step % 10 == 0) agree(l, names, addrs, std::string(c.what) + " step " + std::to_string(step));
        }
        // A record held under a second id (its id changed in place) is
        // found at the earlier of its two places, and still after one goes.
        Obj twice = pool[0];
        objListRemove(l, twice);
        twice->obj_id = 3;
        objListAdd(l, twice);
        twice->obj_id = 38;
        objListAdd(l, twice);
        agree(l, names, addrs, std::string(c.what) + " two ids");
        twice->obj_id = 3;
        objListRemove(l, twice);
        agree(l, names, addrs, std::string(c.what) + " one id left");
        freeObjList(l, 0);
    }
}

TEST_F(Keys, ARecordRenamedInPlaceIsFiledAnewOnceMet) {
    TopoObjList l = newObjList(nullptr);
    Obj a = node("old", 5, inet_addr("10.0.0.1"));
    objListAdd(l, a);
    EXPECT_EQ(a, objListFindByName(l, "old"));
    EXPECT_EQ(a, objListFindByAddr(l, inet_addr("10.0.0.1")));
    free(a->obj_name);
    a->obj_name = strdup("new");
    a->obj_addr = inet_addr("10.0.0.2");
    // Under its old key it no longer answers; met there, it moves to the new.
    EXPECT_EQ(nullptr, objListFindByName(l, "old"));
    EXPECT_EQ(nullptr, objListFindByAddr(l, inet_addr("10.0.0.1")));
    EXPECT_EQ(a, objListFindByName(l, "new"));
    EXPECT_EQ(a, objListFindByAddr(l, inet_addr("10.0.0.2")));
    EXPECT_EQ(1, objListRemove(l, a));
    EXPECT_EQ(nullptr, objListFindByName(l, "new"));
    freeObjList(l, 0);
}

}  // namespace

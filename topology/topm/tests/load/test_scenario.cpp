// Scripted scenarios over the private ndbm store: a topology is stored
// through the object API, loaded, edited (statuses propagate, a node changes
// role, a segment is deleted with its members) and printed; the printed
// listings are compared with golden files (LANG=C, TZ=UTC;
// TOPM_UPDATE_GOLDEN=1 rewrites them).
#include "fake_neighbours.h"
#include "golden_support.h"
#include "topo_graph.h"
#include "topo_print.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

ipAddr_t ip(const char* dotted) { return inet_addr(dotted); }

using topmtest::capture;

void expectGolden(const std::string& name, const std::string& got) {
    topmtest::expectGolden(TOPM_LOAD_GOLDEN_DIR, name, got);
}

void setTimes(Obj o, TimeStamp t) {
    o->obj_ctime = t;
    o->obj_mtime = t;
    o->obj_stime = t;
}

class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        topmfake::neighbours().reset();
        th = openTopologyDatabase(TOPO_DB_NDBM, "scenario", nullptr);
        ASSERT_NE(nullptr, th);
        th->gflags |= TOPO_GF_KEEP_TIMES;  // fixed times for the goldens
        storeAll();
    }
    void TearDown() override {
        unloadTopology(topo);
        closeTopologyHandle(th);
    }

    IfInfo addIf(NodeInfo n, TopoObjectId id, const char* name, const char* addr, TopoObjectId net,
                 TopoObjectId seg, TopoStatusType status, std::vector<Octet> lla) {
        IfInfo i = newInterface(name, 6, status, ip(addr), ip("255.255.255.0"), static_cast<int>(lla.size()),
                                lla.data(), 0);
        i->if_obj.obj_id = id;
        i->if_netid = net;
        i->if_segid = seg;
        i->if_ifnumber = static_cast<uint32_t>(id % 10);
        setTimes(&i->if_obj, 1000000100);
        i->if_segchangetime = 1000000100;
        attachInterface(n, i);
        return i;
    }

    // Two /24 networks joined by a router; a hub and three hosts.
    void storeAll() {
        TopoInfo ti = newTopoInfo();
        ti->topo_obj.obj_id = 1;
        setTimes(&ti->topo_obj, 1000000000);
        ASSERT_EQ(0, updateTopoInfo(th, ti));
        freeTopoInfo(ti);
        const struct {
            TopoObjectId id;
            const char* addr;
            const char* name;
        } nets[] = {{100, "10.1.1.0", "10.1.1"}, {110, "10.1.2.0", "10.1.2"}};
        for (auto& n : nets) {
            Network w = newNetworkByNumber(ip(n.addr), ip("255.255.255.0"), n.name);
            w->net_obj.obj_id = n.id;
            setTimes(&w->net_obj, 1000000010);
            ASSERT_EQ(0, updateNetwork(th, w));
            freeNetwork(w);
        }
        const struct {
            TopoObjectId id, net;
            flag_t kind;
            const char* name;
        } segs[] = {{200, 100, TOPO_STAR_SEG, "10.1.1.Segment1"}, {210, 110, TOPO_BUS_SEG, "10.1.2.Segment1"}};
        for (auto& s : segs) {
            Segment g = newSegment(s.name, s.kind);
            g->seg_obj.obj_id = s.id;
            g->seg_netid = s.net;
            g->seg_segid = 1;
            setTimes(&g->seg_obj, 1000000020);
            ASSERT_EQ(0, updateSegment(th, g));
            freeSegment(g);
        }
        NodeInfo hub = newNode("hub.example", 1, TOPO_STAR_HUB | TOPO_CONNECTOR, 1);
        hub->node_obj.obj_id = 300;
        setTimes(&hub->node_obj, 1000000030);
        IfInfo hi = addIf(hub, 301, "hub0", "10.1.1.2", 100, 200, 2, {0x08, 0, 0x5a, 0, 0, 1});
        hi->if_obj.obj_flags |= TOPO_SEGMENT_HUB | TOPO_STAR_SEG;
        store(hub);
        NodeInfo router = newNode("router.example", 1, TOPO_GATEWAY | TOPO_CONNECTOR, 1);
        router->node_obj.obj_id = 310;
        setTimes(&router->node_obj, 1000000030);
        addIf(router, 311, "r0", "10.1.1.1", 100, 200, 2, {0x08, 0, 0x5a, 0, 0, 2})->if_obj.obj_flags |= TOPO_STAR_SEG;
        addIf(router, 312, "r1", "10.1.2.1", 110, 210, 2, {0x08, 0, 0x5a, 0, 0, 3})->if_obj.obj_flags |= TOPO_BUS_SEG;
        store(router);
        const char* hosts[] = {"alpha.example", "beta.example", "gamma.example"};
        for (int k = 0; k < 3; k++) {
            NodeInfo h = newNode(hosts[k], 1, 0, 1);
            h->node_obj.obj_id = 320 + 10 * k;
            setTimes(&h->node_obj, 1000000040);
            std::string addr = k < 2 ? "10.1.1." + std::to_string(10 + k) : "10.1.2.10";
            addIf(h, 321 + 10 * k, "en0", addr.c_str(), k < 2 ? 100 : 110, k < 2 ? 200 : 210, 2,
                  {0x08, 0, 0x5a, 0, 1, static_cast<Octet>(k)})
                ->if_obj.obj_flags |= k < 2 ? TOPO_STAR_SEG : TOPO_BUS_SEG;
            store(h);
        }
    }
    void store(NodeInfo n) {
        n->node_obj.obj_mflags = TOPO_CHG_NEW | TOPO_CHG_NODE_IFLIST;
        for (IfInfo i = n->node_ifs; i != nullptr; i = i->if_next)
            i->if_obj.obj_mflags = TOPO_CHG_NEW;
        ASSERT_EQ(0, updateNodeInfo(th, n));
        freeNode(n);
    }
    void load() {
        th->lflags |= PROPAGATE_STATUS | TRACK_COUNTS | HASH_LLA | DELETE_NONEMPTY;
        topo = loadTopology(th, 0);
        ASSERT_NE(nullptr, topo);
    }

    TopoHandle th = nullptr;
    TopoInfo topo = nullptr;
};

TEST_F(Scenario, LoadPropagateAndPrint) {
    load();
    EXPECT_EQ(2u, topo->topo_netcnt);
    EXPECT_EQ(5u, topo->topo_nodecnt);
    EXPECT_EQ(6u, topo->topo_ifcnt);
    EXPECT_EQ(1u, topo->topo_gwcnt);
    Segment star = findSegByID(topo, 200);
    EXPECT_EQ(findIfByID(topo, 301), star->seg_hubif);
    EXPECT_EQ(2u, star->seg_obj.obj_status);  // derived at the end of the load
    expectGolden("scenario_loaded.txt", capture([&] { printObject(&topo->topo_obj, TOPO_PRINT_MEMBERS); }));

    // The poller reports alpha's interface down: alpha goes down, the star
    // segment marginal, and its network with it.
    ASSERT_EQ(1, setIfStatus(nullptr, findIfByID(topo, 321), 4, 1, 1));
    EXPECT_EQ(4u, findNodeByID(topo, 320)->node_obj.obj_status);
    EXPECT_EQ(3u, star->seg_obj.obj_status);
    EXPECT_EQ(3u, findNetByID(topo, 100)->net_obj.obj_status);
    // The router becomes a bridge as well; beta leaves with its segment
    // member deleted.
    ASSERT_EQ(1, setNodeBridge(findNodeByID(topo, 310), 1, 1));
    expectGolden("scenario_edited.txt",
                 capture([&] { printObject(&topo->topo_obj, TOPO_PRINT_MEMBERS | TOPO_PRINT_ONELINE); }));

    // What was written is what a new load sees.
    std::string before = capture([&] { printObject(&findNodeByID(topo, 310)->node_obj, 0); });
    unloadTopology(topo);
    topo = nullptr;
    load();
    EXPECT_EQ(4u, findNodeByID(topo, 320)->node_obj.obj_status);
    EXPECT_EQ(3u, findSegByID(topo, 200)->seg_obj.obj_status);
    EXPECT_EQ(before, capture([&] { printObject(&findNodeByID(topo, 310)->node_obj, 0); }));
    expectGolden("scenario_router.txt", before);
}

TEST_F(Scenario, DeletingASegmentWithMembers) {
    load();
    Segment bus = findSegByID(topo, 210);
    ASSERT_EQ(1, deleteSegObj(bus, 1));
    freeSegment(bus);
    EXPECT_EQ(nullptr, findNodeByID(topo, 340));  // gamma had no other interface
    IfInfo r1 = findIfByID(topo, 312);
    ASSERT_NE(nullptr, r1);  // the router keeps its interface, now without a segment
    EXPECT_EQ(nullptr, r1->if_seg);
    expectGolden("scenario_segment_deleted.txt",
                 capture([&] { printObject(&topo->topo_obj, TOPO_PRINT_MEMBERS | TOPO_PRINT_ONELINE); }));
    unloadTopology(topo);
    topo = nullptr;
    load();
    EXPECT_EQ(nullptr, findNodeByID(topo, 340));
    EXPECT_EQ(nullptr, findSegByID(topo, 210));
    EXPECT_EQ(4u, topo->topo_nodecnt);
}

TEST_F(Scenario, AStaleInterfaceEntryIsRepairedFromThePrivateStore) {
    load();
    IfInfo real = findIfByID(topo, 321);
    ASSERT_NE(nullptr, real);
    // An entry of that id that is no interface (the record it named was
    // replaced): the store tells which node holds the interface now.
    Network stale = newNetwork("stale", 0);
    stale->net_obj.obj_id = 321;
    ASSERT_EQ(1, objListRemove(topo->topo_ifs, &real->if_obj));
    objListAdd(topo->topo_ifs, &stale->net_obj);
    EXPECT_EQ(real, findIfByID(topo, 321));
    EXPECT_EQ(&real->if_obj, objListFindById(topo->topo_ifs, 321));
    EXPECT_EQ(1, objListSize(topo->topo_ifs) - 5);
    freeNetwork(stale);
}

}  // namespace

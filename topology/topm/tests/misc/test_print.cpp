// Printing of topology records: flag words, the one-line and detailed
// listings of a small topology, and the layer-2 report, against golden files
// (LANG=C, TZ=UTC). TOPM_UPDATE_GOLDEN=1 rewrites the goldens.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "golden_support.h"
#include "qztest.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_print.h"

namespace {

ipAddr_t ip(const char* s) {
    return inet_addr(s);
}

void setTimes(obj_struct& o, TimeStamp base) {
    o.obj_ctime = base;
    o.obj_mtime = base + 3600;
    o.obj_stime = 0;
}

// A small topology kept by the test; the handle's list slots hand out copies
// of its records, as a store does.
struct Scenario {
    TopoInfo topo;
    Network net, other;
    Segment seg;
    NodeInfo router, hub, host;
    topoHandle_struct handle{};
    TopoStoreSwitch sw{};

    static Scenario* current;

    Scenario() {
        current = this;
        topo = newTopoInfo();
        setTimes(topo->topo_obj, 1000000000);
        topo->topo_obj.obj_id = 1;
        topo->topo_obj.obj_flags = 0x40000 | 0x80000;
        topo->topo_netcnt = 2;
        topo->topo_segcnt = 1;
        topo->topo_nodecnt = 3;
        topo->topo_ifcnt = 5;
        topo->topo_gwcnt = 1;

        net = newNetworkByNumber(ip("10.1.0.0"), ip("255.255.0.0"), "labnet");
        net->net_obj.obj_id = 10;
        net->net_obj.obj_status = 2;
        net->net_segcnt = 1;
        net->net_ifcnt = 3;
        setTimes(net->net_obj, 1000000100);
        other = newNetworkByNumber(ip("192.168.7.0"), ip("255.255.255.0"), "backbone");
        other->net_obj.obj_id = 11;
        other->net_obj.obj_status = 4;
        other->net_obj.obj_flags |= 0x10;
        setTimes(other->net_obj, 1000000100);

        seg = newSegment("labnet.Segment1", 0x10);
        seg->seg_obj.obj_id = 20;
        seg->seg_obj.obj_status = 3;
        seg->seg_netid = 10;
        seg->seg_segid = 1;
        seg->seg_ifcnt = 3;
        setTimes(seg->seg_obj, 1000000200);

        router = newNode("router-a", 2, 0x20 | 0x10, 1);
        router->node_obj.obj_id = 30;
        setTimes(router->node_obj, 1000000300);
        router->node_sysdescr = strdup("Edge router\nsecond line");
        router->node_syslocation = strdup("Lab 2");
        const uint32_t rid[] = {1, 3, 6, 1, 4, 1, 9, 1, 122};
        memcpy(router->node_sysobjid, rid, sizeof rid);
        router->node_sysobjid_len = 9;
        router->node_snmpaddr = ip("10.1.2.1");
        router->node_snmptimeout = 90061;
        router->node_polls[4] = 1000000400;
        addIf(router, "eth0", 31, 6, "10.1.2.1", "255.255.0.0", 10, 20, 2);
        addIf(router, "serial0", 32, 22, "192.168.7.1", "255.255.255.0", 11, 0, 4);

        hub = newNode("hub-1", 2, 0x10, 1);
        hub->node_obj.obj_id = 40;
        setTimes(hub->node_obj, 1000000300);
        const uint32_t hid[] = {1, 3, 6, 1, 4, 1, 43};
        memcpy(hub->node_sysobjid, hid, sizeof hid);
        hub->node_sysobjid_len = 7;
        hub->node_snmpaddr = ip("10.1.2.3");
        hub->node_l2status = 2;
        addIf(hub, "port1", 41, 6, "10.1.2.3", "255.255.0.0", 10, 20, 2);

        host = newNode("pc-9", 4, 0, 0);
        host->node_obj.obj_id = 50;
        setTimes(host->node_obj, 1000000300);
        addIf(host, "le0", 51, 6, "10.1.2.9", "255.255.0.0", 10, 20, 4);
        IfInfo gone = addIf(host, "le1", 52, 6, "10.1.2.10", "255.255.0.0", 10, 20, 1);
        gone->if_obj.obj_flags |= 0x1;

        sw.listNetworks = [](TopoHandle) { return list({&current->net->net_obj, &current->other->net_obj}); };
        sw.listSegments = [](TopoHandle) { return list({&current->seg->seg_obj}); };
        sw.listNodes = [](TopoHandle) {
            return list({&current->router->node_obj, &current->hub->node_obj, &current->host->node_obj});
        };
        sw.listSegsInNet = [](TopoHandle, TopoObjectId id) {
            return id == 10 ? list({&current->seg->seg_obj}) : list({});
        };
        sw.listNodesInNet = [](TopoHandle, TopoObjectId id) {
            return id == 10 ? list({&current->router->node_obj, &current->hub->node_obj, &current->host->node_obj})
                            : list({&current->router->node_obj});
        };
        sw.listNodesInSeg = [](TopoHandle, TopoObjectId) {
            return list({&current->router->node_obj, &current->hub->node_obj, &current->host->node_obj});
        };
        handle.swtch = &sw;
        handle.dbname = const_cast<char*>("default");
        for (Obj o : {&topo->topo_obj, &net->net_obj, &other->net_obj, &seg->seg_obj, &router->node_obj,
                      &hub->node_obj, &host->node_obj})
            o->obj_th = &handle;
    }
    ~Scenario() {
        freeTopoInfo(topo);
        freeNetwork(net);
        freeNetwork(other);
        freeSegment(seg);
        freeNode(router);
        freeNode(hub);
        freeNode(host);
        current = nullptr;
    }

    static Wrapper list(std::initializer_list<Obj> objs) {
        Wrapper w = wrapperListNew();
        for (Obj o : objs) {
            Obj c = copyObject(o);
            c->obj_th = o->obj_th;
            wrapperListAdd(w, c, nullptr);
        }
        return w;
    }

    IfInfo addIf(NodeInfo node, const char* name, TopoObjectId id, uint32_t type, const char* addr, const char* mask,
                 TopoObjectId netid, TopoObjectId segid, TopoStatusType status) {
        const Octet lla[] = {0x08, 0x00, 0x5a, 0x01, 0x02, static_cast<Octet>(id)};
        IfInfo i = newInterface(name, type, status, ip(addr), ip(mask), 6, lla, 1);
        i->if_obj.obj_id = id;
        i->if_netid = netid;
        i->if_segid = segid;
        i->if_nodeid = node->node_obj.obj_id;
        i->if_ifnumber = id % 10;
        i->if_obj.obj_extra[0] = 10000000;
        i->if_timeout = 125;
        setTimes(i->if_obj, 1000000500);
        i->if_segchangetime = 1000000600;
        attachInterface(node, i);
        return i;
    }
};
Scenario* Scenario::current = nullptr;

using topmtest::capture;

void expectGolden(const std::string& name, const std::string& got) {
    topmtest::expectGolden(TOPM_GOLDEN_DIR, name, got);
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        mkdir("/usr/QZ/KSL2", 0755);
        mkdir("/usr/QZ/KSL2/conf", 0755);
        mkdir("/usr/QZ/KSL2/conf/files", 0755);
    }
};

TEST(FlagWords, InterfaceConnectionAndKindWords) {
    ifInfo_struct i{};
    struct Case {
        flag_t flags, boolfields;
        const char* words;
    } cases[] = {
        {0x000, 0, " CONNECTED"},
        {0x200, 0, " CONNECTED_TO_NET"},
        {0x400, 0, " CONNECTED_TO_SEG"},
        {0x600, 0, " NOT_CONNECTED"},
        {0x660, 0, " CONTAINER_SEG COMPOUNDPORTS"},
        {0x1 | 0x100 | 0x20 | 0x4000, 0x5, " REMOVED SEGMENT_HUB CONNECTED STAR_SEG ADMIN_DOWN HSRP ISDNBackup"},
        {0x70 | 0x800 | 0x1000 | 0x2000, 0, " CONNECTED INVISIBLE RIZERI_MADE DONT_PING"},
    };
    for (const Case& c : cases) {
        i.if_obj.obj_flags = c.flags;
        i.if_boolfields = c.boolfields;
        EXPECT_STREQ(c.words, ifFlagWords(&i)) << std::hex << c.flags;
    }
}

TEST(FlagWords, OtherKinds) {
    nodeinfo_struct n{};
    n.node_obj.obj_flags = 0xFFFF;
    n.node_flags2 = 0xC2;
    EXPECT_STREQ(" REMOVED USER_ADDED LAYOUT_OFF USE_XY CONNECTOR GATEWAY STAR_HUB IS_SMART_CONN IS_BRIDGE IS_MIDLMNG"
                 " IS_ZEV IS_SYSMON IS_ZR6000 IS_DAZ IS_SIATARN HAS_SERIAL IS_UNNUMBERED IS_SNMPSHARE IS_VESK",
                 nodeFlagWords(&n));
    segment_struct s{};
    s.seg_obj.obj_flags = 0x2 | 0x30;
    EXPECT_STREQ(" USER_ADDED TOKEN_RING", segFlagWords(&s));
    network_struct net{};
    net.net_obj.obj_flags = 0x10 | 0x40 | 0x80;
    EXPECT_STREQ(" SERIAL_NETWORK CONTAINER_NETWORK UNREACHABLE_NETWORK", netFlagWords(&net));
    topoInfo_struct t{};
    t.topo_obj.obj_flags = 0x1F0000 | 0x8;
    EXPECT_STREQ(" USE_XY READONLY LOAD_IN_PROGRESS TOPOLOGY_LOADED AUTO-CREATE_OBJS DELAY_FLUSH", topoFlagWords(&t));
    EXPECT_STREQ("", segKindWord(0x70));
    EXPECT_STREQ(" CONTAINER_SEG", segKindWord(0x60));
    EXPECT_STREQ("NODES", topoClassWord(4));
    EXPECT_STREQ("", topoClassWord(5));
}

TEST_F(Printing, DetailedTopologyWithMembers) {
    Scenario s;
    expectGolden("detailed.txt", capture([&] { printObject(&s.topo->topo_obj, TOPO_PRINT_MEMBERS); }));
}

TEST_F(Printing, OneLineTopologyWithMembers) {
    Scenario s;
    std::string out = capture([&] {
        int f = TOPO_PRINT_ONELINE | TOPO_PRINT_OID | TOPO_PRINT_LLA;
        printListHeader(f);
        printObject(&s.topo->topo_obj, f | TOPO_PRINT_MEMBERS);
        printListHeader(TOPO_PRINT_ONELINE);
        printObject(&s.topo->topo_obj, TOPO_PRINT_ONELINE | TOPO_PRINT_MEMBERS | TOPO_PRINT_REMOVED);
    });
    expectGolden("oneline.txt", out);
}

TEST_F(Printing, InMemorySetsComeBeforeTheHandle) {
    Scenario s;
    TopoObjList nets = newObjList(&s.handle);
    TopoObjList segs = newObjList(&s.handle);
    TopoObjList nodes = newObjList(&s.handle);
    objListAdd(nets, &s.other->net_obj);
    objListAdd(segs, &s.seg->seg_obj);
    objListAdd(nodes, &s.hub->node_obj);
    s.topo->topo_nets = nets;
    s.topo->topo_segs = segs;
    s.topo->topo_nodes = nodes;
    s.handle.swtch = nullptr;  // the handle is not asked
    std::string out = capture([&] { printObject(&s.topo->topo_obj, TOPO_PRINT_ONELINE | TOPO_PRINT_MEMBERS); });
    EXPECT_EQ(
        "              1         IP Internet                                   \n"
        "NETWORKS     11         backbone             Down      192.168.7.0    \n"
        "SEGMENTS     20         labnet.Segment1      Marginal                 \n"
        "NODES        40/41      hub-1                Up        10.1.2.3       \n",
        out);
    s.topo->topo_nets = s.topo->topo_segs = s.topo->topo_nodes = nullptr;
    freeObjList(nets, 0);
    freeObjList(segs, 0);
    freeObjList(nodes, 0);
}

TEST_F(Printing, NodeWithoutOidOptionPrintsOnlyItsInterfaces) {
    Scenario s;
    std::string out = capture([&] { printObject(&s.host->node_obj, TOPO_PRINT_ONELINE); });
    EXPECT_EQ("             50/51      pc-9                 Down      10.1.2.9       \n", out);
    out = capture([&] { printObject(&s.host->node_obj, TOPO_PRINT_ONELINE | TOPO_PRINT_REMOVED); });
    EXPECT_NE(std::string::npos, out.find("50/52     *pc-9")) << out;
}

TEST_F(Printing, NetworkShowsOnlyItsOwnInterfaces) {
    Scenario s;
    std::string out = capture([&] { printObject(&s.other->net_obj, TOPO_PRINT_ONELINE | TOPO_PRINT_MEMBERS); });
    EXPECT_NE(std::string::npos, out.find("30/32")) << out;
    EXPECT_EQ(std::string::npos, out.find("30/31")) << out;
    out = capture([&] { printObject(&s.net->net_obj, TOPO_PRINT_MEMBERS); });
    EXPECT_EQ(std::string::npos, out.find("serial0")) << out;
    EXPECT_NE(std::string::npos, out.find("\n SEGMENTS:\n\n")) << out;
}

TEST_F(Printing, SegmentPairListPrintsEachNodeOnce) {
    Scenario s;
    Wrapper pairs = wrapperListNew();
    IfInfo r0 = s.router->node_ifs;
    IfInfo r1 = r0->if_next;
    wrapperListAdd(pairs, s.router, r0);
    wrapperListAdd(pairs, s.router, r1);
    wrapperListAdd(pairs, s.hub, s.hub->node_ifs);
    wrapperListAdd(pairs, nullptr, nullptr);
    std::string once = capture([&] { printNodeListOnce(pairs, TOPO_PRINT_ONELINE); });
    std::string all = capture([&] { printObjectList(pairs, TOPO_PRINT_ONELINE); });
    std::string second = capture([&] { printNodeListOnce(pairs, TOPO_PRINT_ONELINE | TOPO_PRINT_SECOND); });
    auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(1u, count(once, "30/31")) << once;
    EXPECT_EQ(2u, count(all, "30/31")) << all;
    EXPECT_EQ(1u, count(second, "30/31")) << second;
    EXPECT_EQ(1u, count(second, "30/32")) << second;
    // The class word once, on the first line.
    EXPECT_EQ(0u, once.find("NODES   ")) << once;
    EXPECT_EQ(1u, count(once, "NODES"));
    wrapperListFree(pairs);

    EXPECT_EQ("\nEMPTY LIST\n", capture([] { printObjectList(nullptr, 0); }));
    EXPECT_EQ("", capture([] { printNodeListOnce(nullptr, TOPO_PRINT_ONELINE); }));
}

TEST_F(Printing, SegmentMembersFromItsPairs) {
    Scenario s;
    s.seg->seg_members = wrapperListNew();
    wrapperListAdd(s.seg->seg_members, s.host, s.host->node_ifs);
    std::string out = capture([&] { printObject(&s.seg->seg_obj, TOPO_PRINT_ONELINE | TOPO_PRINT_MEMBERS); });
    EXPECT_EQ(
        "             20         labnet.Segment1      Marginal                 \n"
        "NODES        50/51      pc-9                 Down      10.1.2.9       \n",
        out);
    wrapperListFree(s.seg->seg_members);
    s.seg->seg_members = nullptr;
}

TEST_F(Printing, MissingMemberListsWarn) {
    topoInfo_struct t{};
    t.topo_obj.obj_ttype = TOPO_TOPINFO;
    testing::internal::CaptureStderr();
    std::string out = capture([&] { printObject(&t.topo_obj, TOPO_PRINT_ONELINE | TOPO_PRINT_MEMBERS); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("              0         IP Internet                                   \n", out);
    EXPECT_EQ("WARNING: Could not get networks.\nWARNING: Could not get segments.\nWARNING: Could not get nodes.\n",
              err);
    segment_struct seg{};
    seg.seg_obj.obj_ttype = TOPO_SEGMENT;
    out = capture([&] { printObject(&seg.seg_obj, TOPO_PRINT_ONELINE | TOPO_PRINT_MEMBERS); });
    EXPECT_NE(std::string::npos, out.find("WARNING: Could not get nodes for segment.\n")) << out;
    obj_struct other{};
    other.obj_ttype = TOPO_ANY;
    EXPECT_EQ("", capture([&] { printObject(&other, 0); }));
}

TEST_F(Printing, Layer2Report) {
    qztest::writeFile(TOPO_L2_OIDS_FILE,
                      "# layer-2 devices\n"
                      "   # indented comment\n"
                      "\r\n"
                      "\n"
                      "Vendor|Hub|.1.3.6.1.4.1.43|10.1.*|Y|hubs on the lab network\n"
                      "Vendor|Bad|.1.3.6.1.4.1.43|*|Y\n"
                      "a|b|c|d|e|f|g\n" +
                          std::string(300, 'x') + "|a|b|c|d|e\n" +
                          "Vendor|Router|*|*|N|anything else\n");
    Scenario s;
    s.host->node_obj.obj_flags |= 0x10;  // a connector without an id
    testing::internal::CaptureStderr();
    std::string out = capture([&] {
        printObject(&s.topo->topo_obj, TOPO_PRINT_LAYER2);
        printObject(&s.topo->topo_obj, TOPO_PRINT_LAYER2 | TOPO_PRINT_ONELINE);
        printObject(&s.net->net_obj, TOPO_PRINT_LAYER2);
        printObject(&s.router->node_ifs->if_obj, TOPO_PRINT_LAYER2);
    });
    std::string err = testing::internal::GetCapturedStderr();
    expectGolden("layer2.txt", out);
    EXPECT_EQ(
        "Invalid entry in L2 OIDs configuration file; wrong number of fields:\n"
        "   Vendor|Bad|.1.3.6.1.4.1.43|*|Y\n"
        "Invalid entry in L2 OIDs configuration file; wrong number of fields:\n"
        "   a|b|c|d|e|f|g\n"
        "Invalid entry in L2 OIDs configuration file; wrong number of fields:\n"
        "   " + std::string(255, 'x') + "\n",
        err);

    // The same hub at another address: no entry names it a layer-2 device.
    s.hub->node_snmpaddr = ip("10.2.2.3");
    out = capture([&] { printObject(&s.hub->node_obj, TOPO_PRINT_LAYER2); });
    EXPECT_NE(std::string::npos, out.find("  No ")) << out;
    s.hub->node_snmpaddr = ip("10.1.2.3");
    out = capture([&] { printObject(&s.hub->node_obj, TOPO_PRINT_LAYER2); });
    EXPECT_NE(std::string::npos, out.find("  Yes")) << out;
}

TEST_F(Printing, Layer2WithoutItsFile) {
    Scenario s;
    testing::internal::CaptureStderr();
    std::string out = capture([&] { printObject(&s.hub->node_obj, TOPO_PRINT_LAYER2); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Cannot open KSL2 OID configuration file /usr/QZ/KSL2/conf/files/l2_oids.cfg\n", err);
    EXPECT_NE(std::string::npos, out.find("Node ID  Object")) << out;
    EXPECT_NE(std::string::npos, out.find("  No ")) << out;
}

TEST(Layer2Match, AddressPatterns) {
    struct Case {
        const char* addr;
        const char* pattern;
        int match;
    } cases[] = {
        {"10.1.2.3", "*", 1},      {"10.1.2.3", "10.1.*", 1}, {"10.2.2.3", "10.1.*", 0},
        {"10.1.2.3", "10.1.?.3", 1}, {"", "10.1.*", 1},      {"10.1.2.3", "10.1.2.3", 1},
        {"10.1.2.3", "10.1.2.4", 0}, {"10.1.2.3", "", 1},    {"10.1.2.3", "10.1.2.3.4.5.6.7*", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.match, matchAddressPattern(c.addr, c.pattern)) << c.addr << " " << c.pattern;
}

TEST_F(Printing, HeaderByOptions) {
    EXPECT_EQ("", capture([] { printListHeader(0); }));
    EXPECT_EQ("CLASS    OBJECT ID      OBJECT               STATUS    IP ADDRESS\n",
              capture([] { printListHeader(TOPO_PRINT_ONELINE); }));
    EXPECT_EQ("CLASS    OBJECT ID(S)   OBJECT               STATUS    IP ADDRESS      SNMP OID/LLA\n",
              capture([] { printListHeader(TOPO_PRINT_ONELINE | TOPO_PRINT_OID | TOPO_PRINT_LLA); }));
    EXPECT_EQ("CLASS    OBJECT ID(S)   OBJECT               STATUS    IP ADDRESS      LINK ADDRESS\n",
              capture([] { printListHeader(TOPO_PRINT_ONELINE | TOPO_PRINT_LLA); }));
}

}  // namespace

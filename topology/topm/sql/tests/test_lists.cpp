// The network, segment and node lists read from the tables, including rows
// that other programs or damage put there.
#include <arpa/inet.h>

#include <string>

#include "qztest.h"
#include "sql_fixture.h"
#include "topo_lists.h"
#include "require.h"

using sqltest::Engine;
using sqltest::Store;

namespace {

// Reads the network, segment and node tables into linked lists on both engines and checks how
// column values turn into record fields. The tests insert rows with plain SQL, call a list
// function, flatten the result with records and free the list at the end. The list functions
// return null both for an empty table and for a failed read, so only the error status separates
// the two. It must therefore be zero before a call whose status is checked.
class Lists : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        store = std::make_unique<Store>(GetParam());
        // Checked ahead of the error, because for a skipped store the error text is the reason
        // given for skipping.
        QZTEST_REQUIRE(!store->skipped(), "PostgreSQL", store->error());
        ASSERT_EQ(store->error(), "");
        th = store->open();
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
        // A failed read sets the global status and the handle's own, so both start from zero.
        topo_errstat = 0;
        th->errstat = 0;
    }
    template <class T>
    static std::vector<T> records(Wrapper list) {
        std::vector<T> out;
        if (list)
            for (Wrapper w = list->next; w != list; w = w->next) out.push_back(static_cast<T>(w->first));
        return out;
    }
    std::unique_ptr<Store> store;
    TopoHandle th = nullptr;
};

// Value rows must follow this order of 23 columns; the test reads them back by meaning, for
// example 5 as nextsegid and 12 as extra1.
const char kNetRow[] =
    "INSERT INTO networkclass (objid, ip_network_name, ctime, mtime, stime, ip_status, flags, ip_address, "
    "ip_subnet_mask, topm_interface_ct, topm_segment_ct, nextsegid, topm_default_segid, scale_x, scale_y, xkqtype, "
    "x, y, comments, label, rootdev, extra0, extra1) VALUES ";

TEST_P(Lists, Networks) {
    EXPECT_EQ(listNetworksSQL(th), nullptr);
    EXPECT_EQ(topo_errstat, 0);  // empty, not failed
    // SQLite keeps what it is given; PostgreSQL holds the column's width.
    const bool longKept = GetParam() == Engine::SQLite;
    // The record keeps 256 characters of a name. 300 letters are cut, with a notice; 254 fit the
    // PostgreSQL column and come back whole, without one.
    std::string longName(longKept ? 300 : 254, 'a');
    ASSERT_TRUE(store->exec(std::string(kNetRow) +
                            "('1','" + longName + "','2001-03-05 07:08:09',NULL,NULL,2,65538,NULL,'255.255.0.0',3,4,5,"
                            "'77',6,7,8,9,10,NULL,'lab','not an address',11,12),"
                            "('2','b',NULL,NULL,NULL,0,0,'10.1.0.0','',0,0,0,NULL,0,0,0,0,0,'c',NULL,'1.2.3.4',0,0);"));
    store->mark();
    Wrapper list = listNetworksSQL(th);
    ASSERT_NE(list, nullptr);
    std::vector<Network> nets = records<Network>(list);
    ASSERT_EQ(nets.size(), 2u);
    // The test does not rely on the order of the rows; the swap puts network 1 first.
    if (nets[0]->net_obj.obj_id != 1) std::swap(nets[0], nets[1]);
    Network a = nets[0];
    EXPECT_EQ(a->net_obj.obj_ttype, TOPO_NETWORK);
    EXPECT_EQ(strlen(a->net_obj.obj_name), longKept ? 256u : 254u);
    EXPECT_EQ(sqltest::countOf(store->trace(), "><VALUE TRUNCATED: " + longName), longKept ? 1 : 0);
    // The date is only checked to be non-zero, while a null date gives 0.
    EXPECT_NE(a->net_obj.obj_ctime, 0);
    EXPECT_EQ(a->net_obj.obj_mtime, 0);
    EXPECT_EQ(a->net_obj.obj_flags, 2u);  // 0x10002: the low 16 bits
    EXPECT_EQ(a->net_obj.obj_addr, 0xFFFFFFFFu);  // null address: all ones
    // Addresses and masks are held in network byte order, hence the htonl.
    EXPECT_EQ(a->net_mask, htonl(0xFFFF0000));
    // Text that is not an address gives the same all ones as a null column.
    EXPECT_EQ(a->net_rootdev, 0xFFFFFFFFu);
    EXPECT_EQ(a->net_defsegid, 77u);
    EXPECT_EQ(a->net_nextsegid, 5u);
    EXPECT_STREQ(a->net_obj.obj_comments, "");  // null gives the empty text
    EXPECT_STREQ(a->net_obj.obj_label, "lab");
    EXPECT_EQ(a->net_obj.obj_extra[1], 12u);
    EXPECT_EQ(nets[1]->net_mask, 0xFFFFFFFFu);  // empty text: all ones
    EXPECT_EQ(nets[1]->net_rootdev, htonl(0x01020304));
    wrapperListFreeAll(list);

    // A failed read is an error, not an empty table.
    ASSERT_TRUE(store->exec("DROP TABLE networkclass;"));
    EXPECT_EQ(listNetworksSQL(th), nullptr);
    EXPECT_EQ(th->errstat, TOPO_E_SQL);
    EXPECT_EQ(topo_errstat, TOPO_E_SQL);
}

TEST_P(Lists, Segments) {
    EXPECT_EQ(listSegmentsSQL(th), nullptr);
    // Segment 40 gets no memberof row, and the hub interface of segment 50 is a letter. A memberof
    // row names the container first, so ('9','30') puts segment 30 in network 9.
    ASSERT_TRUE(store->exec(
        "INSERT INTO segmentclass (objid, selection_name, flags, segid, topm_interface_ct, hubifid, x, y) VALUES "
        "('30','s30',65538,1,2,'31',5,6),('40','s40',0,2,0,NULL,7,8),('50','s50',16,3,0,'x',0,0);"
        "INSERT INTO memberof VALUES ('9','30'),('9','50');"));
    Wrapper list = listSegmentsSQL(th);
    std::vector<Segment> segs = records<Segment>(list);
    ASSERT_EQ(segs.size(), 3u);
    for (Segment s : segs) {
        EXPECT_EQ(s->seg_obj.obj_ttype, TOPO_SEGMENT);
        // Matched by id and not by position, since the order of the rows is not part of the check.
        switch (s->seg_obj.obj_id) {
        case 30:
            EXPECT_EQ(s->seg_netid, 9u);
            EXPECT_EQ(s->seg_hubifid, 31u);
            EXPECT_EQ(s->seg_obj.obj_flags, 2u);
            EXPECT_EQ(s->seg_obj.obj_x, 5);
            break;
        case 40:
            EXPECT_EQ(s->seg_netid, 0u);  // no memberof row
            EXPECT_EQ(s->seg_hubifid, 0u);
            EXPECT_EQ(s->seg_obj.obj_y, 8);
            break;
        case 50:
            EXPECT_EQ(s->seg_hubifid, 0u);  // letters: left 0
            break;
        default: ADD_FAILURE() << s->seg_obj.obj_id;
        }
    }
    wrapperListFreeAll(list);
}

TEST_P(Lists, NodesWithInterfaces) {
    EXPECT_EQ(listNodesSQL(th), nullptr);
    EXPECT_EQ(topo_errstat, 0);
    // Node 100 says 3 interfaces and has two, 10 and 9 (as texts 10 < 9);
    // node 200 has no sysobjid and one interface without couplings.
    ASSERT_TRUE(store->exec(
        "INSERT INTO objecttable VALUES ('5','2'),('6','1'),('100','3'),('200','3'),('9','4'),('10','4'),('11','4');"
        "INSERT INTO nodeclass (objid, ip_hostname, flags, topm_interface_ct, snmp_sysobjid, snmpaddr, nodepoll4) "
        "VALUES ('100','h100',1,3,'1.3.6.1.4.1.9','10.0.0.1',44),('200','h200',0,0,NULL,'bad',0);"
        "INSERT INTO interfaceclass (objid, snmp_ifdescr, ip_address, snmp_ifphysaddr, neighbornode, poll2, flags) "
        "VALUES ('9','if9','10.0.0.9','0x001020304050','100',22,65540),('10','if10','300.1.1.1','zz',NULL,0,0),"
        "('11','if11',NULL,'<none>',NULL,0,0);"
        "INSERT INTO memberof VALUES ('100','9'),('100','10'),('200','11');"
        "INSERT INTO coupledwith VALUES ('9','5'),('5','9'),('9','6'),('6','9'),('10','5'),('5','10');"));
    store->mark();
    Wrapper list = listNodesSQL(th);
    ASSERT_NE(list, nullptr) << store->dblog();
    std::vector<NodeInfo> nodes = records<NodeInfo>(list);
    ASSERT_EQ(nodes.size(), 2u);
    // Node 100 is moved to the front, so the checks below do not depend on the order of the nodes.
    if (nodes[0]->node_obj.obj_id != 100) std::swap(nodes[0], nodes[1]);
    NodeInfo n = nodes[0];
    EXPECT_EQ(n->node_obj.obj_ttype, TOPO_NODE);
    // The count is that of the interfaces really read, not the 3 stored in the row.
    EXPECT_EQ(n->node_ifcnt, 2u);
    // The identifier 1.3.6.1.4.1.9 has seven numbers, so index 6 holds the last one, 9.
    EXPECT_EQ(n->node_sysobjid_len, 7u);
    EXPECT_EQ(n->node_sysobjid[6], 9u);
    EXPECT_EQ(n->node_snmpaddr, htonl(0x0A000001));
    EXPECT_EQ(n->node_polls[4], 44u);
    ASSERT_NE(n->node_ifs, nullptr);
    IfInfo first = n->node_ifs;
    IfInfo second = first->if_next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->if_next, nullptr);
    EXPECT_EQ(second->if_prev, first);
    EXPECT_EQ(first->if_obj.obj_id, 10u);  // text order: "10" before "9"
    EXPECT_EQ(second->if_obj.obj_id, 9u);
    EXPECT_EQ(first->if_obj.obj_addr, 0xFFFFFFFFu);  // not an address
    EXPECT_EQ(first->if_physaddr_len, 0u);            // not parsable: left as it was
    EXPECT_EQ(first->if_segid, 5u);
    EXPECT_EQ(first->if_netid, 0u);
    EXPECT_EQ(second->if_segid, 5u);
    EXPECT_EQ(second->if_netid, 6u);
    // Twelve hex digits after the 0x make six bytes.
    EXPECT_EQ(second->if_physaddr_len, 6u);
    EXPECT_EQ(second->if_neighbornode, 100u);
    EXPECT_EQ(second->if_polls[2], 22u);
    // 65540 is 0x10004, and as with networks only the low 16 bits are kept.
    EXPECT_EQ(second->if_obj.obj_flags, 4u);
    EXPECT_EQ(second->if_node, n);
    EXPECT_EQ(second->if_nodeid, 100u);
    NodeInfo m = nodes[1];
    EXPECT_EQ(m->node_sysobjid_len, 0u);
    EXPECT_EQ(m->node_snmpaddr, 0xFFFFFFFFu);
    EXPECT_EQ(m->node_ifcnt, 1u);  // shown without couplings
    ASSERT_NE(m->node_ifs, nullptr);
    EXPECT_EQ(m->node_ifs->if_obj.obj_addr, 0xFFFFFFFFu);
    std::vector<std::string> trace = store->trace();
    // The trace counts rows of interface with coupling, not interfaces. Node 100 gives three, 9
    // with 5, 9 with 6 and 10 with 5, for its two interfaces; the uncoupled interface of node 200
    // still gives one.
    EXPECT_EQ(sqltest::countOf(trace, "retrieve 3 rows from interfaceclass : objid = 100"), 1);
    EXPECT_EQ(sqltest::countOf(trace, "retrieve 1 rows from interfaceclass : objid = 200"), 1);
    wrapperListFreeAll(list);
}

// Rows that do not parse: a letter in the object identifier fails the read
// (error 21, the message in both logs), never a crash.
TEST_P(Lists, BadNodeRows) {
    // Node 101 is well formed, yet the one bad row fails the whole list: there is no partial
    // result.
    ASSERT_TRUE(store->exec("INSERT INTO nodeclass (objid, snmp_sysobjid) VALUES ('100','1.3.6.x.4'),('101','1.2');"));
    store->mark();
    EXPECT_EQ(listNodesSQL(th), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_SQL);
    EXPECT_EQ(sqltest::countOf(sqltest::parseRecords(store->dblog()), "Couldn't parse registration ID."), 1);

    // Too many sub-identifiers fail alike.
    std::string oid = "1";
    for (int i = 0; i < 40; ++i) oid += ".1";
    ASSERT_TRUE(store->exec("UPDATE nodeclass SET snmp_sysobjid = '" + oid + "' WHERE objid = '100';"));
    topo_errstat = 0;
    EXPECT_EQ(listNodesSQL(th), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_SQL);

    // A stored date that is not one fails the read cleanly.
    ASSERT_TRUE(store->exec("UPDATE nodeclass SET snmp_sysobjid = NULL;"));
    // SQLite keeps the word as text. A PostgreSQL date or timestamp column takes 'yesterday' as a
    // special input and would store a real date, so the case cannot be set up there.
    if (GetParam() == Engine::SQLite) {
        ASSERT_TRUE(store->exec("UPDATE nodeclass SET ctime = 'yesterday' WHERE objid = '101';"));
        topo_errstat = 0;
        EXPECT_EQ(listNodesSQL(th), nullptr);
        EXPECT_EQ(topo_errstat, TOPO_E_SQL);
        ASSERT_TRUE(store->exec("UPDATE nodeclass SET ctime = NULL;"));
    }
    // Identifiers with letters read as far as they are numbers.
    ASSERT_TRUE(store->exec("UPDATE nodeclass SET objid = 'abc' WHERE objid = '101';"));
    topo_errstat = 0;
    Wrapper list = listNodesSQL(th);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(records<NodeInfo>(list).size(), 2u);
    wrapperListFreeAll(list);
}

// Runs each test of the suite once per engine, so an expectation that differs between them has to
// ask GetParam.
INSTANTIATE_TEST_SUITE_P(Engines, Lists, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), sqltest::engineName);

}  // namespace

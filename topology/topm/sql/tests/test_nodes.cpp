// Nodes with their interfaces: the insert's 2 + 7 per interface rows, the
// delete, the update's statements by mask, interfaces added, removed and
// moved, and failures part way that leave nothing of the call.
#include <arpa/inet.h>

#include <string>

#include "qztest.h"
#include "sql_fixture.h"
#include "topo_lists.h"
#include "require.h"

using sqltest::Engine;
using sqltest::Store;

namespace {

// Stores nodes with their interfaces through updateNodeSQLRows on both engines and checks the
// traced statements against golden lists and the rows left in the tables. The change masks on the
// node and on its interfaces select insert, update or delete, and the call leaves them as they
// are. A test therefore sets or clears the masks, marks the trace, makes the call and only then
// compares. Later steps in a test build on the rows of earlier ones, so their order matters. A
// call that fails returns -1 and must leave the tables as they were before it.
class Nodes : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        store = std::make_unique<Store>(GetParam());
        QZTEST_REQUIRE(!store->skipped(), "PostgreSQL", store->error());
        ASSERT_EQ(store->error(), "");
        th = store->open();
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
        // The segments and networks the interfaces are coupled with.
        ASSERT_TRUE(store->exec("INSERT INTO objecttable VALUES ('5','2'),('6','1'),('7','2'),('8','1');"));
    }
    void TearDown() override {
        // The fixture owns node, so it is freed even when a failed ASSERT leaves the test early.
        if (node) freeNode(node);
    }
    // Drops the lines that begin and end a transaction, so the golden lists and the statement
    // counts hold only the statements in between.
    std::vector<std::string> statements() const {
        std::vector<std::string> out;
        for (const std::string& l : store->trace())
            if (l.find("Transaction.") == std::string::npos && l.find("COMMIT WORK") == std::string::npos)
                out.push_back(l);
        return out;
    }
    // Adds up five tables. A node has 2 rows, in nodeclass and objecttable; a fully coupled
    // interface has 7: one each in interfaceclass, objecttable and memberof, and four in
    // coupledwith. The sum covers whatever nodes are stored, so it suits tests that keep a single
    // one.
    int rowsOfNode() const {
        return std::stoi(store->one(
            "SELECT (SELECT count(*) FROM nodeclass) + (SELECT count(*) FROM interfaceclass) + "
            "(SELECT count(*) FROM objecttable WHERE objid NOT IN ('5','6','7','8')) + "
            "(SELECT count(*) FROM coupledwith) + (SELECT count(*) FROM memberof);"));
    }
    std::unique_ptr<Store> store;
    TopoHandle th = nullptr;
    NodeInfo node = nullptr;
};

TEST_P(Nodes, InsertWritesTwoPlusSevenRowsPerInterface) {
    // Node 100 gets three interfaces numbered from 101, all in segment 5 and network 6.
    node = sqltest::makeNode(100, "host100", 3, 101, 5, 6);
    // An empty text is stored as null, which the IS NULL check below confirms.
    setString(&node->node_sysdescr, "");
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    // Two rows for the node and seven for each of three interfaces, 23 in all.
    EXPECT_EQ(rowsOfNode(), 2 + 3 * 7);
    sqltest::expectGolden("node_insert", statements());
    // The engines print a boolean differently, t on PostgreSQL and 1 on SQLite, hence the two
    // expected texts.
    EXPECT_EQ(store->one("SELECT ip_hostname, snmp_sysdescr IS NULL, label IS NULL, snmp_sysobjid, snmpaddr, "
                         "topm_interface_ct FROM nodeclass;"),
              GetParam() == Engine::PostgreSQL ? "host100|t|t|1.3.6.1.4.1.9|0.0.0.0|3"
                                               : "host100|1|1|1.3.6.1.4.1.9|0.0.0.0|3");
    EXPECT_EQ(store->one("SELECT snmp_ifphysaddr FROM interfaceclass WHERE objid = '101';"), "0x001020304000");
    // Each of the two couplings is stored in both directions, which gives four rows. The pairs are
    // sorted as text, so 101-5 comes before 5-101.
    EXPECT_EQ(store->rows("SELECT objid1 || '-' || objid2 FROM coupledwith WHERE objid1 = '101' OR objid2 = '101' "
                          "ORDER BY 1;"),
              (std::vector<std::string>{"101-5", "101-6", "5-101", "6-101"}));

    // Read back through the views.
    Wrapper list = listNodesSQL(th);
    ASSERT_NE(list, nullptr);
    // The list head carries no record; the first node hangs on the entry after it.
    NodeInfo back = static_cast<NodeInfo>(list->next->first);
    EXPECT_EQ(back->node_ifcnt, 3u);
    for (IfInfo ifp = back->node_ifs; ifp; ifp = ifp->if_next) {
        EXPECT_EQ(ifp->if_segid, 5u);
        EXPECT_EQ(ifp->if_netid, 6u);
        EXPECT_EQ(ifp->if_physaddr_len, 6u);
    }
    wrapperListFreeAll(list);

    // The delete: two statements and five per listed interface.
    node->node_obj.obj_mflags = TOPO_CHG_DELETED;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    // Three interfaces make 2 + 3 * 5 = 17 statements for 23 rows: fewer than the rows, since one
    // statement can remove several couplings.
    sqltest::expectGolden("node_delete", statements());
    EXPECT_EQ(rowsOfNode(), 0);
}

TEST_P(Nodes, InsertWinsOverDeleteAndTakesMarkedInterfaces) {
    node = sqltest::makeNode(100, "host100", 2, 101, 5, 6);
    node->node_obj.obj_mflags = TOPO_CHG_NEW | TOPO_CHG_DELETED;
    // An interface marked deleted is still written when its node is inserted, so the count below
    // is 2 + 2 * 7 = 16.
    node->node_ifs->if_obj.obj_mflags = TOPO_CHG_DELETED;
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    EXPECT_EQ(rowsOfNode(), 2 + 2 * 7);
}

// A failure on the last interface's memberof insert leaves nothing of the
// node; the error log holds the report.
TEST_P(Nodes, FailureMidwayKeepsNothing) {
    // The interfaces are 101 to 104, so the trigger fires on the last one, after the node and the
    // earlier interfaces have been written in the same transaction.
    ASSERT_TRUE(store->failWhen("memberof", "INSERT", "NEW.containedobjid = '104'"));
    node = sqltest::makeNode(100, "host100", 4, 101, 5, 6);
    store->mark();
    EXPECT_EQ(updateNodeSQLRows(th, node), -1);
    EXPECT_EQ(rowsOfNode(), 0);
    std::string log = store->dblog();
    EXPECT_NE(log.find("   RDBMS Call Failed"), std::string::npos) << log;
    EXPECT_NE(log.find("injected failure"), std::string::npos);
    // The index is back at -1, its empty value, so the failed call leaves nothing on the stack for
    // the next one.
    EXPECT_EQ(qdl_topo_top_of_stack, -1);
}

// Through the engine: a store that failed leaves the change masks for the
// next attempt.
TEST_P(Nodes, EngineKeepsMasksOfAFailedStore) {
    node = sqltest::makeNode(100, "host100", 1, 101, 5, 6);
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    // The trigger goes by the stored number, so it depends on TOPO_STATUS_DOWN being written as 4.
    ASSERT_TRUE(store->failWhen("nodeclass", "UPDATE", "NEW.ip_status = 4"));
    node->node_obj.obj_status = TOPO_STATUS_DOWN;
    node->node_obj.obj_mflags = TOPO_CHG_STATUS | TOPO_CHG_FLAGS;
    // Called through updateNodeInfo and not updateNodeSQLRows, since what happens to the masks
    // after a store is decided in that layer.
    EXPECT_LT(updateNodeInfo(th, node), 0);
    EXPECT_EQ(node->node_obj.obj_mflags & (TOPO_CHG_STATUS | TOPO_CHG_FLAGS), TOPO_CHG_STATUS | TOPO_CHG_FLAGS);
    // The status from the first store is still there, so the failed update changed nothing.
    EXPECT_EQ(store->one("SELECT ip_status FROM nodeclass;"), "2");
}

TEST_P(Nodes, UpdateStatementsByMask) {
    node = sqltest::makeNode(100, "host100", 2, 101, 5, 6);
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    // The name of the golden list, then the two mask words set on the node for that case.
    struct Case {
        const char* golden;
        flag_t mask;
        flag_t mask2;
    };
    // The "all" mask is computed: 0x3FFFFF8 sets bits 3 to 25, and bit 24 is then taken out, which
    // leaves 0x2FFFFF8. The second word, 0x1C, sets bits 2 to 4.
    const Case cases[] = {
        {"node_update_none", 0, 0},
        {"node_update_ctime", TOPO_CHG_CTIME, 0},
        {"node_update_all", 0x3FFFFF8u & ~0x1000000u, 0x1C},
        {"node_update_polls_after_interfaces", TOPO_CHG_NODE_IFLIST | TOPO_CHG_NODE_POLLS, 0},
    };
    // Empty texts write no statement, so these two need a value for the "all" case to show their
    // columns.
    setString(&node->node_obj.obj_comments, "note");
    setString(&node->node_zvqprocname, "proc");
    for (const Case& c : cases) {
        node->node_obj.obj_mflags = c.mask;
        node->node_obj.obj_mflags2 = c.mask2;
        // The interfaces carry a change in every case, so the golden lists show for which node
        // masks they are written.
        for (IfInfo ifp = node->node_ifs; ifp; ifp = ifp->if_next) ifp->if_obj.obj_mflags = TOPO_CHG_STATUS;
        store->mark();
        EXPECT_EQ(updateNodeSQLRows(th, node), 0) << c.golden;
        sqltest::expectGolden(c.golden, statements());
    }
    // Empty texts write nothing; a label made empty stays as stored.
    ASSERT_TRUE(store->exec("UPDATE nodeclass SET label = 'kept', snmp_sysdescr = 'kept';"));
    setString(&node->node_obj.obj_label, "");
    setString(&node->node_sysdescr, "");
    // A zero in the first place makes the identifier count as empty.
    node->node_sysobjid[0] = 0;
    node->node_obj.obj_mflags = TOPO_CHG_LABEL | TOPO_CHG_NODE_SYSDESCR | TOPO_CHG_NODE_SYSOBJID;
    store->mark();
    EXPECT_EQ(updateNodeSQLRows(th, node), 0);
    // Three columns are marked, but their values are empty, so the time stamp is the one statement
    // left.
    EXPECT_EQ(statements().size(), 1u);  // mtime only
    EXPECT_EQ(store->one("SELECT label, snmp_sysdescr FROM nodeclass;"), "kept|kept");
}

TEST_P(Nodes, InterfacesAddedRemovedAndMoved) {
    node = sqltest::makeNode(100, "host100", 3, 101, 5, 6);
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    // The marks from the insert are still set; without this the three stored interfaces would be
    // inserted again.
    for (IfInfo ifp = node->node_ifs; ifp; ifp = ifp->if_next) ifp->if_obj.obj_mflags = 0;

    // Two added: the stored count goes from 3 to 5, whatever the record says.
    for (int i = 0; i < 2; ++i) {
        IfInfo ifp = newInterface("new", 6, TOPO_STATUS_UP, 0, 0, 0, nullptr, 0);
        ifp->if_obj.obj_id = 110 + static_cast<TopoObjectId>(i);
        ifp->if_segid = 7;
        ifp->if_netid = 8;
        // The second one carries both marks, and as for nodes the insert wins: both are added.
        ifp->if_obj.obj_mflags = i == 0 ? TOPO_CHG_NEW : TOPO_CHG_NEW | TOPO_CHG_DELETED;
        attachInterface(node, ifp);
    }
    // Wrong on purpose. The new count is worked out from the stored 3 plus the two added, so this
    // number must not reach the table.
    node->node_ifcnt = 99;
    node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    sqltest::expectGolden("node_interfaces_added", statements());
    EXPECT_EQ(store->one("SELECT topm_interface_ct FROM nodeclass;"), "5");
    // 2 + 5 * 7 = 37 rows.
    EXPECT_EQ(rowsOfNode(), 2 + 5 * 7);

    // One removed, one moved to segment 7 and network 8, the others unchanged.
    IfInfo first = node->node_ifs;
    IfInfo second = first->if_next;
    // Clears the insert marks of the two just added, so this update sees only the removal and the
    // move.
    for (IfInfo ifp = node->node_ifs; ifp; ifp = ifp->if_next) ifp->if_obj.obj_mflags = 0;
    first->if_obj.obj_mflags = TOPO_CHG_DELETED;
    // The new ids alone change nothing in the tables; the two marks set below tell the store to
    // write them.
    second->if_segid = 7;
    second->if_netid = 8;
    second->if_obj.obj_mflags = TOPO_CHG_IF_SEGID | TOPO_CHG_IF_NETID;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    sqltest::expectGolden("node_interfaces_removed_moved", statements());
    // The stored 5 less the one removed; the move does not affect the count.
    EXPECT_EQ(store->one("SELECT topm_interface_ct FROM nodeclass;"), "4");
    // Looks at both columns, since the couplings of the removed interface have to go in both
    // directions.
    EXPECT_EQ(store->one("SELECT count(*) FROM coupledwith WHERE objid1 = '101' OR objid2 = '101';"), "0");
    // Still four rows after the move, now pointing at 7 and 8, with none left for 5 or 6.
    EXPECT_EQ(store->rows("SELECT objid1 || '-' || objid2 FROM coupledwith WHERE objid1 = '102' OR objid2 = '102' "
                          "ORDER BY 1;"),
              (std::vector<std::string>{"102-7", "102-8", "7-102", "8-102"}));

    // A failing re-point rolls back the whole update, the earlier interfaces'
    // statements too.
    ASSERT_TRUE(store->failWhen("coupledwith", "UPDATE", "NEW.objid2 = '5'"));
    std::string before = store->one("SELECT ip_status FROM interfaceclass WHERE objid = '103';");
    IfInfo third = second->if_next;
    // This interface comes before the failing one in the list, so its status is written first and
    // has to be undone by the rollback.
    third->if_obj.obj_status = TOPO_STATUS_DOWN;
    third->if_obj.obj_mflags = TOPO_CHG_STATUS;
    // One of the two added above; it was stored with segment 7, so setting 5 is a real move.
    IfInfo fourth = third->if_next;
    fourth->if_segid = 5;
    fourth->if_obj.obj_mflags = TOPO_CHG_IF_SEGID;
    store->mark();
    EXPECT_EQ(updateNodeSQLRows(th, node), -1);
    EXPECT_EQ(store->one("SELECT ip_status FROM interfaceclass WHERE objid = '103';"), before);
    EXPECT_NE(store->dblog().find("Couldn't update if_seg_id."), std::string::npos);
}

// An interface without a segment or network (id 0, e.g. unnumbered) has no
// coupling row for it: the node is stored, reads back with 0, and moving the
// interface to a segment and network and back to none adds and removes
// exactly its four coupling rows.
TEST_P(Nodes, InterfaceWithoutSegmentOrNetwork) {
    // Both ids are 0 for all three; the next lines give 102 a segment and 103 a network, so 101 is
    // the one with neither.
    node = sqltest::makeNode(100, "host100", 3, 101, 0, 0);
    IfInfo first = node->node_ifs;
    first->if_next->if_segid = 5;        // a segment only
    first->if_next->if_next->if_netid = 6;  // a network only
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    sqltest::expectGolden("node_insert_without_segment", statements());
    auto couplings = [&] {
        return store->rows("SELECT objid1 || '-' || objid2 FROM coupledwith ORDER BY 1;");
    };
    // In order: nodes, interfaces, objects without the fixture's four, couplings and memberships.
    // They are kept apart, unlike in rowsOfNode, so a mistake shows in which table it happened.
    auto tableCounts = [&] {
        return store->one(
            "SELECT (SELECT count(*) FROM nodeclass) || ' ' || (SELECT count(*) FROM interfaceclass) || ' ' || "
            "(SELECT count(*) FROM objecttable WHERE objid NOT IN ('5','6','7','8')) || ' ' || "
            "(SELECT count(*) FROM coupledwith) || ' ' || (SELECT count(*) FROM memberof);");
    };
    // One node, three interfaces, four objects, four couplings (102 with 5 and 103 with 6, in both
    // directions) and three memberships.
    EXPECT_EQ(tableCounts(), "1 3 4 4 3");
    EXPECT_EQ(couplings(), (std::vector<std::string>{"102-5", "103-6", "5-102", "6-103"}));
    struct Want {
        TopoObjectId id, seg, net;
    };
    // Compares the interfaces in list order with the wanted ones. The ASSERT inside the loop stops
    // a list that is too long from reading past the vector, and the check after it catches one
    // that is too short. An ASSERT here leaves only the lambda; the test goes on.
    auto readBack = [&](const std::vector<Want>& want) {
        Wrapper list = listNodesSQL(th);
        ASSERT_NE(list, nullptr) << store->dblog();
        NodeInfo back = static_cast<NodeInfo>(list->next->first);
        EXPECT_EQ(back->node_ifcnt, want.size());
        size_t i = 0;
        for (IfInfo ifp = back->node_ifs; ifp; ifp = ifp->if_next, ++i) {
            ASSERT_LT(i, want.size());
            EXPECT_EQ(ifp->if_obj.obj_id, want[i].id);
            EXPECT_EQ(ifp->if_segid, want[i].seg) << "interface " << want[i].id;
            EXPECT_EQ(ifp->if_netid, want[i].net) << "interface " << want[i].id;
        }
        EXPECT_EQ(i, want.size());
        wrapperListFreeAll(list);
    };
    readBack({{101, 0, 0}, {102, 5, 0}, {103, 0, 6}});

    // To segment 7 and network 8: the four rows are inserted.
    for (IfInfo ifp = node->node_ifs; ifp; ifp = ifp->if_next) ifp->if_obj.obj_mflags = 0;
    node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    // Going from 0 to an id has no coupling row to re-point, so rows must be inserted, unlike the
    // move in InterfacesAddedRemovedAndMoved.
    first->if_segid = 7;
    first->if_netid = 8;
    first->if_obj.obj_mflags = TOPO_CHG_IF_SEGID | TOPO_CHG_IF_NETID;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    sqltest::expectGolden("interface_placed", statements());
    // Couplings go from 4 to 8; the other tables stay as they were.
    EXPECT_EQ(tableCounts(), "1 3 4 8 3");
    EXPECT_EQ(couplings(), (std::vector<std::string>{"101-7", "101-8", "102-5", "103-6", "5-102", "6-103", "7-101",
                                                     "8-101"}));
    readBack({{101, 7, 8}, {102, 5, 0}, {103, 0, 6}});

    // Back to none, and the segment-only interface to a network as well: the
    // first's rows go, the others' stay.
    first->if_segid = 0;
    first->if_netid = 0;
    first->if_next->if_netid = 8;
    first->if_next->if_obj.obj_mflags = TOPO_CHG_IF_NETID;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    sqltest::expectGolden("interface_unplaced", statements());
    // Of the 8 couplings the first interface loses four and 102 gains two for network 8, which
    // leaves 6.
    EXPECT_EQ(tableCounts(), "1 3 4 6 3");
    EXPECT_EQ(couplings(), (std::vector<std::string>{"102-5", "102-8", "103-6", "5-102", "6-103", "8-102"}));
    readBack({{101, 0, 0}, {102, 5, 8}, {103, 0, 6}});

    // Removing none again changes nothing.
    first->if_next->if_obj.obj_mflags = 0;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    EXPECT_EQ(tableCounts(), "1 3 4 6 3");

    // The delete leaves nothing of the node.
    node->node_obj.obj_mflags = TOPO_CHG_DELETED;
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    // The coupling count covers the whole table, so no row is left in either direction.
    EXPECT_EQ(tableCounts(), "0 0 0 0 0");
}

// Only the interfaces the record lists are touched: one it no longer lists
// keeps every row through a node update and through the node's delete, and
// a node update over an empty list writes no interface statement.
TEST_P(Nodes, UnlistedInterfacesKeepTheirRows) {
    node = sqltest::makeNode(100, "host100", 3, 101, 5, 6);
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    IfInfo third = node->node_ifs->if_next->if_next;
    // Takes the interface out of the record only; the tables are not told. It has to come before
    // the free, or the node's list would still point at freed memory.
    detachInterface(third);
    freeInterface(third);
    // The seven rows of interface 103 table by table: one interface, one object, four couplings
    // and one membership.
    auto rowsOf103 = [&] {
        return store->one(
            "SELECT (SELECT count(*) FROM interfaceclass WHERE objid = '103') || ' ' || "
            "(SELECT count(*) FROM objecttable WHERE objid = '103') || ' ' || "
            "(SELECT count(*) FROM coupledwith WHERE objid1 = '103' OR objid2 = '103') || ' ' || "
            "(SELECT count(*) FROM memberof WHERE containedobjid = '103');");
    };
    ASSERT_EQ(rowsOf103(), "1 1 4 1");

    // With no interface marked, the list mark on the node alone leads to a single statement, the
    // node's time stamp.
    for (IfInfo ifp = node->node_ifs; ifp; ifp = ifp->if_next) ifp->if_obj.obj_mflags = 0;
    node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    EXPECT_EQ(statements(), std::vector<std::string>{"sql/nl_qdl_node: UPDATE mtime in nodeclass : objid = 100"});
    EXPECT_EQ(rowsOf103(), "1 1 4 1");
    // The stored count follows interfaces marked as added or removed, not the length of the list,
    // so it stays 3 with two listed.
    EXPECT_EQ(store->one("SELECT topm_interface_ct FROM nodeclass;"), "3");

    node->node_obj.obj_mflags = TOPO_CHG_DELETED;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0) << store->dblog();
    // Two for the node and five for each of the two listed interfaces, 12 in all; nothing is
    // written for 103.
    EXPECT_EQ(statements().size(), 2u + 2 * 5);
    EXPECT_EQ(store->one("SELECT count(*) FROM nodeclass;"), "0");
    EXPECT_EQ(rowsOf103(), "1 1 4 1");

    // Not the fixture's node, so TearDown does not free it and the test does so at the end.
    NodeInfo bare = sqltest::makeNode(200, "host200", 0, 0, 0, 0);
    ASSERT_EQ(updateNodeSQLRows(th, bare), 0);
    bare->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST;
    store->mark();
    EXPECT_EQ(updateNodeSQLRows(th, bare), 0);
    EXPECT_EQ(statements(), std::vector<std::string>{"sql/nl_qdl_node: UPDATE mtime in nodeclass : objid = 200"});
    freeNode(bare);
}

// A node whose row is gone: the update rolls back and fails, so the engine
// keeps its changes (instead of reporting them stored).
TEST_P(Nodes, MissingNodeRowFailsTheUpdate) {
    node = sqltest::makeNode(100, "host100", 1, 101, 5, 6);
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    // Only the node's own row goes; its object, interface, coupling and membership rows stay.
    ASSERT_TRUE(store->exec("DELETE FROM nodeclass;"));
    IfInfo ifp = newInterface("new", 6, TOPO_STATUS_UP, 0, 0, 0, nullptr, 0);
    ifp->if_obj.obj_id = 110;
    ifp->if_segid = 5;
    ifp->if_netid = 6;
    // Adding an interface makes the store read the count from the node's row, and that read is
    // what finds the row missing.
    ifp->if_obj.obj_mflags = TOPO_CHG_NEW;
    attachInterface(node, ifp);
    node->node_ifs->if_obj.obj_mflags = TOPO_CHG_STATUS;
    node->node_obj.obj_mflags = TOPO_CHG_NODE_IFLIST | TOPO_CHG_NODE_POLLS;
    store->mark();
    EXPECT_EQ(updateNodeSQLRows(th, node), -1);
    EXPECT_NE(store->dblog().find("Couldn't read topm_interface_ct from RDBMS."), std::string::npos);
    // The rollback takes the new interface with it, so no interface is stored for a node that has
    // no row.
    EXPECT_EQ(store->one("SELECT count(*) FROM interfaceclass WHERE objid = '110';"), "0");
    EXPECT_EQ(qdl_topo_top_of_stack, -1);
}

TEST_P(Nodes, StagingCutsAndTraces) {
    // One letter more than the 250 the host name column takes; the alias below likewise has 60 for
    // a limit of 59.
    node = sqltest::makeNode(100, std::string(251, 'h').c_str(), 1, 101, 5, 6);
    setString(&node->node_ifs->if_alias, std::string(60, 'a').c_str());
    node->node_ifs->if_physaddr_len = 0;
    store->mark();
    ASSERT_EQ(updateNodeSQLRows(th, node), 0);
    std::vector<std::string> trace = store->trace();
    // The notice holds the uncut text and appears once for one store, so the value is not staged
    // twice.
    EXPECT_EQ(sqltest::countOf(trace, "><VALUE TRUNCATED: " + std::string(251, 'h')), 1);
    EXPECT_EQ(sqltest::countOf(trace, "><VALUE TRUNCATED: " + std::string(60, 'a')), 1);
    EXPECT_EQ(store->one("SELECT length(ip_hostname) FROM nodeclass;"), "250");
    EXPECT_EQ(store->one("SELECT length(ifalias), snmp_ifphysaddr FROM interfaceclass;"), "59|<none>");
    // At the limits: no notice.
    stageNodeColumns(node);
    // Exactly at the limit of 250, so no notice may appear.
    setString(&node->node_obj.obj_name, std::string(250, 'h').c_str());
    store->mark();
    // The alias still has 60 letters, but this call stages the node's own columns and not those of
    // its interfaces, so it adds no notice.
    stageNodeColumns(node);
    EXPECT_EQ(sqltest::countOf(store->trace(), "TRUNCATED"), 0);
}

// The golden lists carry no engine name, so both engines have to give the same statements.
INSTANTIATE_TEST_SUITE_P(Engines, Nodes, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), sqltest::engineName);

}  // namespace

// The summary row, the relation updates, and the network and segment rows:
// the statements each mask runs, in order, and what the tables then hold.
#include <arpa/inet.h>

#include <string>

#include "qztest.h"
#include "sql_fixture.h"
#include "topo_lists.h"
#include "require.h"

using sqltest::Engine;
using sqltest::Store;

namespace {

// Gives each test its own Store for the engine under test and a handle opened on it. The tests
// call the row functions through th and look at the outcome through store, so a wrong write cannot
// be hidden by an equally wrong read.
class Rows : public ::testing::TestWithParam<Engine> {
protected:
    // The skip check has to precede the check for an empty error text, because error() also
    // supplies the reason for a skip. After a failed open there is no handle to ask, so
    // topoErrorText gets null and reports the global error state.
    void SetUp() override {
        store = std::make_unique<Store>(GetParam());
        QZTEST_REQUIRE(!store->skipped(), "PostgreSQL", store->error());
        ASSERT_EQ(store->error(), "");
        th = store->open();
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
    }
    // The statement lines of the trace (transaction lines left out).
    std::vector<std::string> statements() const {
        // Leaves out lines holding "Transaction." or "COMMIT WORK", so the golden texts fix the
        // data statements and their order but not the transaction handling around them.
        std::vector<std::string> out;
        for (const std::string& l : store->trace())
            if (l.find("Transaction.") == std::string::npos && l.find("COMMIT WORK") == std::string::npos)
                out.push_back(l);
        return out;
    }
    std::unique_ptr<Store> store;
    TopoHandle th = nullptr;
};

// Builds a summary marked as new, with a different value in nearly every field so that swapped
// columns show up in the comparisons. The caller releases it with freeTopoInfo.
TopoInfo makeSummary() {
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ti->topo_obj.obj_ctime = 1000000000;
    ti->topo_obj.obj_mtime = 1000000001;
    ti->topo_obj.obj_stime = 1000000002;
    ti->topo_obj.obj_flags = 0x12345;
    ti->topo_netcnt = 2;
    ti->topo_segcnt = 3;
    ti->topo_nodecnt = 4;
    ti->topo_ifcnt = 5;
    ti->topo_gwcnt = 6;
    ti->topo_scale_x = -7;
    ti->topo_scale_y = 8;
    ti->topo_obj.obj_mflags = TOPO_CHG_NEW | TOPO_CHG_FLAGS;
    return ti;
}

// Follows one summary row through insert, read back, updates by mask and a failed update. The
// steps build on each other: the updates need the row stored by the insert.
TEST_P(Rows, SummaryRow) {
    EXPECT_EQ(getTopoInfoSQL(th), nullptr);  // empty table
    TopoInfo ti = makeSummary();
    store->mark();
    ASSERT_EQ(updateTopoInfoSQL(th, ti), 0);
    sqltest::expectGolden("summary_insert", statements());
    // The column holds the whole flag word: 0x12345 is 74565 in decimal. The negative scale checks
    // that the sign survives.
    EXPECT_EQ(store->one("SELECT objid, flags, gwcnt, topm_network_ct, topm_interface_ct, scale_x FROM topoinfo;"),
              "1|74565|6|2|5|-7");
    TopoInfo back = getTopoInfoSQL(th);
    ASSERT_NE(back, nullptr);
    // Only the low 16 bits of the flags come back, so the stored 0x12345 is read as 0x2345.
    EXPECT_EQ(back->topo_obj.obj_flags, 0x2345u);
    EXPECT_EQ(back->topo_obj.obj_ctime, ti->topo_obj.obj_ctime);
    EXPECT_EQ(back->topo_obj.obj_stime, ti->topo_obj.obj_stime);
    EXPECT_EQ(back->topo_nodecnt, 4u);
    EXPECT_EQ(back->topo_scale_x, -7);
    freeTopoInfo(back);

    // Updates by mask: the statements in their order.
    struct Case {
        const char* golden;
        flag_t mask;
    };
    // The last mask joins six bits into 0x35024, so one call has to run the statements for all of
    // them in a fixed order. Mask 0 shows what an update runs when no field is marked.
    for (const Case& c : {Case{"summary_update_none", 0}, Case{"summary_update_ctime", TOPO_CHG_CTIME},
                          Case{"summary_update_all", 0x4 | 0x20 | 0x1000 | 0x4000 | 0x10000 | 0x20000}}) {
        ti->topo_obj.obj_mflags = c.mask;
        store->mark();
        EXPECT_EQ(updateTopoInfoSQL(th, ti), 0);
        sqltest::expectGolden(c.golden, statements());
    }

    // A failure in the counts update leaves the row as it was.
    std::string before = store->one("SELECT mtime, flags, gwcnt FROM topoinfo;");
    // The injected failure fires only when an update writes gwcnt 99, the value set next. The
    // flags and mtime change in the same call, so a statement that ran before the failing one and
    // was not undone would show in the comparison with the earlier row.
    ASSERT_TRUE(store->failWhen("topoinfo", "UPDATE", "NEW.gwcnt = 99"));
    ti->topo_gwcnt = 99;
    ti->topo_obj.obj_flags = 0x11;
    ti->topo_obj.obj_mtime += 3600;
    ti->topo_obj.obj_mflags = TOPO_CHG_FLAGS | TOPO_CHG_TOPO_COUNTS;
    store->mark();
    EXPECT_EQ(updateTopoInfoSQL(th, ti), -1);
    EXPECT_EQ(store->one("SELECT mtime, flags, gwcnt FROM topoinfo;"), before);
    EXPECT_NE(store->dblog().find("injected failure"), std::string::npos);
    freeTopoInfo(ti);
}

// Relations: couplings and containment move only for partners of the class.
TEST_P(Rows, RepointRelations) {
    // Objects are stored as id and class: 5 and 9 are of class 2, 3 is of class 1, 40 and 41 are
    // of class 3. A coupling takes two mirrored rows, while memberof has one row with the
    // container first.
    ASSERT_TRUE(store->exec(
        "INSERT INTO objecttable VALUES ('5','2'),('9','2'),('3','1'),('17','4'),('40','3'),('41','3');"
        "INSERT INTO coupledwith VALUES ('17','5'),('5','17'),('17','3'),('3','17');"
        "INSERT INTO memberof VALUES ('40','17');"));
    store->mark();
    // Object 17 is coupled with 5 (class 2) and 3 (class 1). Asking for partner 9 in class 2
    // replaces 5 in both mirrored rows and leaves 3 alone.
    EXPECT_EQ(repointCoupling(th, "17", "9", "2"), 0);
    sqltest::expectGolden("repoint_coupling", statements());
    // The ids are text, so '17' sorts before '3' and the expected order is not numeric.
    EXPECT_EQ(store->rows("SELECT objid1 || '-' || objid2 FROM coupledwith ORDER BY objid1, objid2;"),
              (std::vector<std::string>{"17-3", "17-9", "3-17", "9-17"}));
    // A class that names nothing, and a missing coupling: nothing changes.
    EXPECT_EQ(repointCoupling(th, "17", "99", "77"), 0);
    // Object 18 has no coupling yet and 99 is not in objecttable, so no pair is made. The call
    // still returns 0: having nothing to change is not an error.
    EXPECT_EQ(repointCoupling(th, "18", "99", "2"), 0);
    EXPECT_EQ(store->one("SELECT count(*) FROM coupledwith WHERE objid1 = '99' OR objid2 = '99';"), "0");
    // An object without a coupling of the class (id 0 before) gets one with
    // a stored partner of that class, in both directions; 0 removes it.
    store->mark();
    // Object 9 is stored with class 2, which is enough for the pair to be made; 18 itself has no
    // row in objecttable.
    EXPECT_EQ(repointCoupling(th, "18", "9", "2"), 0);
    sqltest::expectGolden("repoint_coupling_from_none", statements());
    EXPECT_EQ(store->rows("SELECT objid1 || '-' || objid2 FROM coupledwith WHERE objid1 = '18' OR objid2 = '18' "
                          "ORDER BY 1;"),
              (std::vector<std::string>{"18-9", "9-18"}));
    store->mark();
    EXPECT_EQ(repointCoupling(th, "18", "0", "2"), 0);
    sqltest::expectGolden("repoint_coupling_to_none", statements());
    EXPECT_EQ(store->one("SELECT count(*) FROM coupledwith WHERE objid1 = '18' OR objid2 = '18';"), "0");
    // Only that class's rows go.
    EXPECT_EQ(repointCoupling(th, "17", "0", "1"), 0);
    EXPECT_EQ(store->rows("SELECT objid1 || '-' || objid2 FROM coupledwith ORDER BY objid1, objid2;"),
              (std::vector<std::string>{"17-9", "9-17"}));
    // Brings back the pair with 3 that was just removed, again starting from no coupling of class
    // 1.
    EXPECT_EQ(repointCoupling(th, "17", "3", "1"), 0);
    // Containers 40 and 41 are both of class 3, so the membership row of 17 moves from one to the
    // other.
    EXPECT_EQ(repointContainer(th, "17", "41", "3"), 0);
    EXPECT_EQ(store->one("SELECT containerobjid FROM memberof WHERE containedobjid = '17';"), "41");
    // The present container 41 is of class 3 and 42 is not stored at all, so a call for class 1
    // finds nothing to move and returns 0.
    EXPECT_EQ(repointContainer(th, "17", "42", "1"), 0);
    EXPECT_EQ(store->one("SELECT containerobjid FROM memberof WHERE containedobjid = '17';"), "41");
    // A failure of the second update undoes the first.
    ASSERT_TRUE(store->failWhen("coupledwith", "UPDATE", "NEW.objid1 = '5'"));
    // Going from 9 back to 5 first turns row 17-9 into 17-5; the mirrored row would then become
    // 5-17, which sets off the injected failure.
    EXPECT_EQ(repointCoupling(th, "17", "5", "2"), -1);
    // The row counted here is 17-9, the one the first update had already changed, so a count of 1
    // proves that it was restored.
    EXPECT_EQ(store->one("SELECT count(*) FROM coupledwith WHERE objid2 = '9';"), "1");
}

// Covers insert, updates by mask, deletion, segment numbering and empty texts for one network
// record, which is reused throughout with its mask set anew before each later store.
TEST_P(Rows, NetworkRows) {
    std::string longName(300, 'n');
    Network net = sqltest::makeNetwork(10, longName.c_str());
    net->net_nextsegid = 5;
    net->net_defsegid = 12;
    // The address is held in network byte order; 0x0A000A01 is stored as the text 10.0.10.1.
    net->net_rootdev = htonl(0x0A000A01);
    store->mark();
    ASSERT_EQ(updateNetSQLRows(th, net), 0);
    std::vector<std::string> trace = statements();
    // The name of 300 characters is cut to 254 in the table, and the trace must report the full
    // text exactly once.
    EXPECT_EQ(sqltest::countOf(trace, "><VALUE TRUNCATED: " + longName), 1);
    // The two engines print a truth value differently, t against 1, hence the two expected texts.
    EXPECT_EQ(store->one("SELECT length(ip_network_name), ip_address, ip_subnet_mask, topm_default_segid, rootdev, "
                         "comments IS NULL, label IS NULL FROM networkclass;"),
              GetParam() == Engine::PostgreSQL ? "254|10.0.10.0|255.255.255.0|12|10.0.10.1|t|t"
                                               : "254|10.0.10.0|255.255.255.0|12|10.0.10.1|1|1");
    EXPECT_EQ(store->one("SELECT classid FROM objecttable WHERE objid = '10';"), "1");

    struct Case {
        const char* golden;
        flag_t mask;
    };
    // The third mask works out as 0x7EFFF8, that is bits 3 to 22 without bit 16. The case that is
    // both new and deleted must stay last, because the check after the loop expects an empty
    // table.
    const Case cases[] = {
        {"net_update_none", 0},
        {"net_update_ctime", TOPO_CHG_CTIME},
        {"net_update_all", 0x7FFFF8 & ~0x10000u},
        {"net_new_and_deleted", TOPO_CHG_NEW | TOPO_CHG_DELETED},
    };
    // One text is empty and the other null, so both ways of having no text go through the update
    // cases and the check for kept texts at the end.
    setString(&net->net_obj.obj_comments, "");
    setString(&net->net_obj.obj_label, nullptr);
    for (const Case& c : cases) {
        // Every case starts from a freshly inserted row, so its statements do not depend on what
        // the case before it changed or deleted.
        ASSERT_TRUE(store->exec("DELETE FROM networkclass; DELETE FROM objecttable;"));
        net->net_obj.obj_mflags = TOPO_CHG_NEW;
        ASSERT_EQ(updateNetSQLRows(th, net), 0);
        net->net_obj.obj_mflags = c.mask;
        store->mark();
        EXPECT_EQ(updateNetSQLRows(th, net), 0);
        sqltest::expectGolden(c.golden, statements());
    }
    EXPECT_EQ(store->one("SELECT count(*) FROM networkclass;"), "0");

    // Next segment numbers from the table.
    net->net_obj.obj_mflags = TOPO_CHG_NEW;
    ASSERT_EQ(updateNetSQLRows(th, net), 0);
    // The call returns the stored number and moves the column on by one: 5, then 6, which leaves 7
    // in the table.
    EXPECT_EQ(getNextSegIDSQL(th, net), 5);
    EXPECT_EQ(getNextSegIDSQL(th, net), 6);
    EXPECT_EQ(store->one("SELECT nextsegid FROM networkclass;"), "7");
    Network missing = sqltest::makeNetwork(11, "gone");
    store->mark();
    // Network 11 was never stored, so there is no number to read; 0 is the failure result and the
    // reason goes to the log.
    EXPECT_EQ(getNextSegIDSQL(th, missing), 0);
    EXPECT_NE(store->dblog().find("Couldn't read nextsegid from RDBMS."), std::string::npos);

    // Empty comments and label leave the stored ones.
    ASSERT_TRUE(store->exec("UPDATE networkclass SET comments = 'kept', label = 'kept';"));
    // The mask names both fields although the record has no text for either, so the update has to
    // pass over them instead of clearing the columns.
    net->net_obj.obj_mflags = TOPO_CHG_COMMENTS | TOPO_CHG_LABEL;
    EXPECT_EQ(updateNetSQLRows(th, net), 0);
    EXPECT_EQ(store->one("SELECT comments, label FROM networkclass;"), "kept|kept");
    freeNetwork(net);
    freeNetwork(missing);
}

// Takes a segment from insert through updates to deletion, then repeats the insert with a failure
// injected into its membership row.
TEST_P(Rows, SegmentRows) {
    Segment seg = sqltest::makeSegment(20, 10, "seg20");
    store->mark();
    ASSERT_EQ(updateSegSQLRows(th, seg), 0);
    sqltest::expectGolden("seg_insert", statements());
    // Network 10 has no row in objecttable here, yet the insert of a new segment writes the
    // membership with it.
    EXPECT_EQ(store->one("SELECT containerobjid FROM memberof WHERE containedobjid = '20';"), "10");
    struct Case {
        const char* golden;
        flag_t mask;
    };
    // The last mask works out as 0xEFF78: bits 3 to 19 without bits 7 and 16.
    for (const Case& c : {Case{"seg_update_none", 0}, Case{"seg_update_addr_only", TOPO_CHG_ADDR},
                          Case{"seg_update_all", 0xFFFF8 & ~(0x10000u | 0x80u)}}) {
        seg->seg_obj.obj_mflags = c.mask;
        store->mark();
        EXPECT_EQ(updateSegSQLRows(th, seg), 0);
        sqltest::expectGolden(c.golden, statements());
    }
    // Adds a row in which the segment is the container. Deleting the segment must remove only the
    // row where it is the contained object, so 20>77 stays.
    ASSERT_TRUE(store->exec("INSERT INTO memberof VALUES ('20','77');"));
    seg->seg_obj.obj_mflags = TOPO_CHG_NEW | TOPO_CHG_DELETED;
    store->mark();
    EXPECT_EQ(updateSegSQLRows(th, seg), 0);
    sqltest::expectGolden("seg_delete", statements());
    EXPECT_EQ(store->rows("SELECT containerobjid || '>' || containedobjid FROM memberof;"),
              (std::vector<std::string>{"20>77"}));
    EXPECT_EQ(store->one("SELECT count(*) FROM segmentclass;"), "0");
    // A failing membership insert takes the segment's other rows with it.
    ASSERT_TRUE(store->failWhen("memberof", "INSERT", "NEW.containedobjid = '20'"));
    seg->seg_obj.obj_mflags = TOPO_CHG_NEW;
    EXPECT_EQ(updateSegSQLRows(th, seg), -1);
    EXPECT_EQ(store->one("SELECT count(*) FROM segmentclass;"), "0");
    // Nothing but the segment was ever stored in this test, so any row left in objecttable would
    // be its own.
    EXPECT_EQ(store->one("SELECT count(*) FROM objecttable;"), "0");
    freeSegment(seg);
}

// A segment without a network (id 0) has no membership row and reads back
// with network 0; moving it to a network and back adds and removes the row.
TEST_P(Rows, SegmentWithoutNetwork) {
    // A network counts as stored once objecttable has its id with class 1; the move below needs no
    // networkclass row.
    ASSERT_TRUE(store->exec("INSERT INTO objecttable VALUES ('10','1');"));
    Segment seg = sqltest::makeSegment(20, 0, "seg20");
    ASSERT_EQ(updateSegSQLRows(th, seg), 0) << store->dblog();
    // Prints the contained id first, so 20>10 means segment 20 in network 10, the reverse of the
    // text built in SegmentRows.
    auto members = [&] { return store->rows("SELECT containedobjid || '>' || containerobjid FROM memberof;"); };
    // The list is a ring with a head that holds no record, so next->next being the head again
    // means exactly one segment. A failed assertion leaves only this lambda, and the test goes on.
    auto readBack = [&](TopoObjectId net) {
        Wrapper list = listSegmentsSQL(th);
        ASSERT_NE(list, nullptr) << store->dblog();
        ASSERT_EQ(list->next->next, list);
        EXPECT_EQ(static_cast<Segment>(list->next->first)->seg_netid, net);
        wrapperListFreeAll(list);
    };
    EXPECT_EQ(members(), std::vector<std::string>{});
    EXPECT_EQ(store->one("SELECT count(*) FROM segmentclass;"), "1");
    readBack(0);

    seg->seg_netid = 10;
    seg->seg_obj.obj_mflags = TOPO_CHG_SEG_NETID;
    store->mark();
    ASSERT_EQ(updateSegSQLRows(th, seg), 0) << store->dblog();
    sqltest::expectGolden("segment_placed", statements());
    EXPECT_EQ(members(), (std::vector<std::string>{"20>10"}));
    readBack(10);

    // The mask is not set again: this step and the next one rely on TOPO_CHG_SEG_NETID still being
    // set from the move above.
    seg->seg_netid = 0;
    store->mark();
    ASSERT_EQ(updateSegSQLRows(th, seg), 0) << store->dblog();
    sqltest::expectGolden("segment_unplaced", statements());
    EXPECT_EQ(members(), std::vector<std::string>{});
    readBack(0);

    // A network that is not stored gives no row that could not be read back.
    seg->seg_netid = 11;
    // Id 11 is missing from objecttable, so the call succeeds without writing a membership row.
    ASSERT_EQ(updateSegSQLRows(th, seg), 0) << store->dblog();
    EXPECT_EQ(members(), std::vector<std::string>{});
    freeSegment(seg);
}

// Both engines are held to the same golden names and, apart from the printed truth values, the
// same expected rows.
INSTANTIATE_TEST_SUITE_P(Engines, Rows, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), sqltest::engineName);

}  // namespace

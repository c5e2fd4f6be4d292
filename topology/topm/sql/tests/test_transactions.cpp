// Transaction levels, commits and rollbacks, the exception report and the
// date-time texts, on SQLite and on PostgreSQL.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qztest.h"
#include "sql_fixture.h"
#include "topo_lists.h"
#include "require.h"

using sqltest::Engine;
using sqltest::Store;

namespace {

class Transactions : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        store = std::make_unique<Store>(GetParam());
        QZTEST_REQUIRE(!store->skipped(), "PostgreSQL", store->error());
        ASSERT_EQ(store->error(), "");
        th = store->open();
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
    }
    std::unique_ptr<Store> store;
    TopoHandle th = nullptr;
};

// An operation that nests another (a segment moving to another network
// calls the container update) commits once, at its own end.
TEST_P(Transactions, NestedLevelsCommitOnce) {
    Network net = sqltest::makeNetwork(10, "net10");
    Network other = sqltest::makeNetwork(11, "net11");
    Segment seg = sqltest::makeSegment(20, 10, "seg20");
    ASSERT_EQ(updateNetSQLRows(th, net), 0);
    ASSERT_EQ(updateNetSQLRows(th, other), 0);
    ASSERT_EQ(updateSegSQLRows(th, seg), 0);
    seg->seg_netid = 11;
    seg->seg_obj.obj_mflags = TOPO_CHG_SEG_NETID | TOPO_CHG_SEG_SEGID;
    store->mark();
    ASSERT_EQ(updateSegSQLRows(th, seg), 0);
    std::vector<std::string> trace = store->trace();
    EXPECT_EQ(sqltest::countOf(trace, "COMMIT WORK"), 1);
    EXPECT_EQ(trace[trace.size() - 2], "sql/nl_qdl_trans: COMMIT WORK");
    sqltest::expectGolden("segment_repoint", trace);
    EXPECT_EQ(store->one("SELECT containerobjid FROM memberof WHERE containedobjid = '20';"), "11");
    EXPECT_EQ(qdl_topo_top_of_stack, -1);
    freeNetwork(net);
    freeNetwork(other);
    freeSegment(seg);
}

// A failure at the inner level undoes the outer operation's statements too.
TEST_P(Transactions, InnerRollbackUndoesTheOuter) {
    Network net = sqltest::makeNetwork(10, "net10");
    Network other = sqltest::makeNetwork(11, "net11");
    Segment seg = sqltest::makeSegment(20, 10, "seg20");
    ASSERT_EQ(updateNetSQLRows(th, net), 0);
    ASSERT_EQ(updateNetSQLRows(th, other), 0);
    ASSERT_EQ(updateSegSQLRows(th, seg), 0);
    std::string before = store->one("SELECT mtime FROM segmentclass WHERE objid = '20';");
    ASSERT_TRUE(store->failWhen("memberof", "UPDATE", "NEW.containerobjid = '11'"));
    seg->seg_netid = 11;
    seg->seg_obj.obj_mtime += 86400;
    seg->seg_obj.obj_mflags = TOPO_CHG_SEG_NETID | TOPO_CHG_NAME;
    store->mark();
    EXPECT_EQ(updateSegSQLRows(th, seg), -1);
    std::vector<std::string> trace = store->trace();
    // The outer level ends after its rollback: its commit finds nothing left.
    EXPECT_GE(sqltest::countOf(trace, "ROLLBACK WORK"), 2);
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[trace.size() - 3], "sql/nl_qdl_trans: ROLLBACK WORK");
    EXPECT_EQ(store->one("SELECT mtime FROM segmentclass WHERE objid = '20';"), before);
    EXPECT_EQ(store->one("SELECT containerobjid FROM memberof WHERE containedobjid = '20';"), "10");
    std::string log = store->dblog();
    EXPECT_NE(log.find("   RDBMS Call Failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Couldn't update seg_net_id."), std::string::npos);
    EXPECT_EQ(qdl_topo_top_of_stack, -1);
    freeNetwork(net);
    freeNetwork(other);
    freeSegment(seg);
}

TEST_P(Transactions, SixtyFifthLevelAborts) {
    int status = qztest::inChild([] {
        for (int i = 0; i < 64; ++i) pushTransactionLevel("test", i);
        pushTransactionLevel("test/overflow", 65);
        return 0;
    });
    EXPECT_EQ(status, -1);  // aborted
    EXPECT_NE(qztest::readFile("/usr/QZ/log/dblog").find("File test/overflow Msg Stack overflow, too many levels"),
              std::string::npos);
    // 64 levels are fine.
    status = qztest::inChild([] {
        for (int i = 0; i < 64; ++i) pushTransactionLevel("test", i);
        return qdl_topo_top_of_stack == 63 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// The engine keeps the change masks of a record whose store failed, also
// when the failure comes only at the commit; a reader whose commit fails
// gives null and error 21 rather than rows that were never committed.
TEST_P(Transactions, FailedCommitFailsTheOperation) {
    ASSERT_TRUE(store->failCommitsOn("networkclass"));
    th = store->handle();
    ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
    Network net = sqltest::makeNetwork(10, "net10");
    store->mark();
    EXPECT_EQ(updateNetwork(th, net), -1);
    EXPECT_EQ(net->net_obj.obj_mflags & TOPO_CHG_NEW, TOPO_CHG_NEW);
    EXPECT_EQ(qdl_topo_top_of_stack, -1);  // the level is dropped all the same
    std::string log = store->dblog();
    EXPECT_NE(log.find("SQL error while committing."), std::string::npos) << log;
    EXPECT_NE(log.find("   RDBMS Call Failed"), std::string::npos) << log;
    EXPECT_EQ(store->one("SELECT count(*) FROM networkclass;"), "0");
    EXPECT_EQ(store->one("SELECT count(*) FROM objecttable;"), "0");

    // The store goes on working afterwards, and the kept masks let the
    // engine store the record again.
    store->commitsSucceed();
    Segment seg = sqltest::makeSegment(20, 10, "seg20");
    EXPECT_EQ(updateSegSQLRows(th, seg), 0) << store->dblog();
    EXPECT_EQ(store->one("SELECT count(*) FROM segmentclass;"), "1");
    EXPECT_EQ(updateNetwork(th, net), 0) << store->dblog();
    EXPECT_EQ(store->one("SELECT count(*) FROM networkclass;"), "1");
    freeNetwork(net);
    freeSegment(seg);

    // A transaction that only reads cannot fail its commit on SQLite; on
    // PostgreSQL the network rows come through a function that writes to a
    // table checked at commit.
    if (GetParam() != Engine::PostgreSQL) return;
    ASSERT_TRUE(store->exec(
        "ALTER TABLE networkclass RENAME TO networkclass_rows;"
        "CREATE TABLE commit_probe (x INTEGER);"
        "CREATE FUNCTION probe_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'injected commit failure'; "
        "END $$ LANGUAGE plpgsql;"
        "CREATE CONSTRAINT TRIGGER probe_fail AFTER INSERT ON commit_probe DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION probe_fail();"
        "CREATE FUNCTION probe() RETURNS integer AS $$ INSERT INTO commit_probe VALUES (1); SELECT 1 $$ "
        "LANGUAGE sql VOLATILE;"
        "CREATE VIEW networkclass AS SELECT * FROM networkclass_rows WHERE probe() = 1;"));
    store->mark();
    th->errstat = 0;
    EXPECT_EQ(listNetworksSQL(th), nullptr);
    EXPECT_EQ(th->errstat, TOPO_E_SQL);
    EXPECT_NE(store->dblog().find("SQL error while committing."), std::string::npos);
    EXPECT_EQ(qdl_topo_top_of_stack, -1);
}

// The exception report: the detail lines by type.
TEST_P(Transactions, ExceptionReportLines) {
    ASSERT_TRUE(store->exec("DROP VIEW segmentclass2_view;"));
    store->mark();
    topo_errstat = 0;
    EXPECT_EQ(listSegmentsSQL(th), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_SQL);
    std::string log = store->dblog();
    for (const char* line : {"Exception: Exception:UserException:SysAdminException::ExException:QDL::ExQDLError:",
                             "Exception Name: ", "          Catalog: qdl", "          Key: ", "          Time Stamp: ",
                             "          retcode: "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    struct Case {
        const char* type;
        bool details;
    };
    const Case cases[] = {{"Exception:UserException", true}, {"Exception:SystemException:OBJ_ADAPTER", false}};
    for (const Case& c : cases) {
        store->mark();
        QDL_ExceptionRecord rec;
        memset(&rec, 0, sizeof rec);
        rec.name = c.type;
        rec.key = 7;
        reportQDLException(99, "test", &rec);
        std::string text = store->dblog();
        EXPECT_NE(text.find(std::string("Msg Exception: ") + c.type), std::string::npos);
        EXPECT_EQ(text.find("Key: 7") != std::string::npos, c.details) << c.type;
    }
}

TEST_P(Transactions, DateTextRoundTrip) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct tm t = {};
    t.tm_year = 101;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    TimeStamp stamp = static_cast<TimeStamp>(mktime(&t));
    char text[QDL_DATE_SIZE];
    formatDBtime(text, stamp);
    EXPECT_STREQ(text, "2001.03.05 07:08:09");
    TimeStamp back = 0;
    EXPECT_EQ(parseDBtime(text, &back), 0);
    EXPECT_EQ(back, stamp);
    // Through the tables and back.
    Network net = sqltest::makeNetwork(10, "net10");
    net->net_obj.obj_ctime = stamp;
    ASSERT_EQ(updateNetSQLRows(th, net), 0);
    Wrapper list = listNetworksSQL(th);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<Network>(list->next->first)->net_obj.obj_ctime, stamp);
    wrapperListFreeAll(list);
    freeNetwork(net);
    // Texts that are no date give 0.
    for (const char* bad : {"", "2001-03-05 07:08:09", "2001.13.05 07:08:09", "abcd.ef.gh 00:00:00",
                            "2001.03.05 07:08:09 trailing"}) {
        TimeStamp s = 5;
        EXPECT_EQ(parseDBtime(bad, &s), -1) << bad;
        EXPECT_EQ(s, 0) << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Transactions, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         sqltest::engineName);

}  // namespace

// qztopoconv between the private store and a real relational store, once on
// SQLite and once on a PostgreSQL server of the test's own: the round trip
// of the fixture topology, refusals, the exit statuses, failed reads, bad
// rows and two processes at once.
#include "conv_fixture.h"
#include "conv_store.h"
#include "qztest.h"
#include "topo_handle.h"
#include "topo_lists.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <map>
#include <set>
#include <vector>
#include <string>
#include "require.h"

namespace {

using convtest::Engine;
using convtest::SqlStore;
using convtest::qztopoconv;

// The rows the fixture makes in each data table.
const std::map<std::string, long> kFixtureRows = {
    {"topoinfo", 1},     {"objecttable", convtest::kNets + convtest::kSegs + convtest::kNodes + convtest::kIfs},
    {"memberof", 8},     {"coupledwith", 20},
    {"networkclass", 2}, {"segmentclass", 3},
    {"nodeclass", 4},    {"interfaceclass", 5},
};

struct Dumps {
    std::string printed, fields;
    bool operator==(const Dumps& o) const { return printed == o.printed && fields == o.fields; }
};

class Conversion : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        store_.reset(new SqlStore(GetParam()));
        if (!store_->setUp()) {
            QZTEST_REQUIRE(store_->skip().empty(), "PostgreSQL", store_->skip());
            FAIL() << store_->error();
        }
    }

    // Runs f on a handle of the private store of that name.
    template <typename F>
    auto withStore(const std::string& name, F f) {
        TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, name.c_str(), nullptr);
        EXPECT_NE(th, nullptr) << topoErrorText(nullptr);
        auto result = f(th);
        closeTopologyHandle(th);
        return result;
    }

    void storeFixture(const std::string& name) {
        ASSERT_EQ(withStore(name, [](TopoHandle th) { return convtest::storeFixture(th); }), "");
    }

    Dumps dumps(const std::string& name, bool keptOnly = true) {
        return withStore(name, [&](TopoHandle th) {
            return Dumps{convtest::printDump(th, keptOnly), convtest::fieldDump(th, keptOnly)};
        });
    }

    std::unique_ptr<SqlStore> store_;
};

TEST_P(Conversion, RoundTripKeepsIdsTimesAndEveryKeptField) {
    storeFixture("source");
    Dumps before = dumps("source", false);

    qztest::RunResult r = qztopoconv({"-R"}, "source");
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(store_->rowCounts(), kFixtureRows);
    EXPECT_EQ(dumps("source", false), before) << "the source store changed";

    r = qztopoconv({"-F"}, "copy");
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err, "");
    Dumps want = dumps("source"), got = dumps("copy");
    EXPECT_EQ(got.printed, want.printed);
    EXPECT_EQ(got.fields, want.fields);
    EXPECT_EQ(store_->rowCounts(), kFixtureRows) << "reading changed the tables";
}

// With -v every step and object is named on standard output; one word left
// over after the options is ignored.
TEST_P(Conversion, VerboseRunNamesEveryObject) {
    storeFixture("source");
    qztest::RunResult r = qztopoconv({"-R", "-v", "leftover"}, "source");
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_NE(r.out.find("Converting global topology information.\n"
                         "Converting 2 networks.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Converting 3 segments.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Counting Nodes. Please wait : This will take some time ...\nConverting 4 nodes.\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("/4\thub.example.\n"), std::string::npos) << r.out;
    const std::string tail = "Closing databases.\nDone.\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

TEST_P(Conversion, RefusesATargetThatHoldsATopology) {
    storeFixture("source");
    ASSERT_EQ(qztopoconv({"-R"}, "source").exitCode(), 0);
    auto rows = store_->rowCounts();
    const std::string refusal =
        "ERROR:  Topology data already exists in destination database.\n"
        "Clear it first and then run the conversion program.\n";

    // Again into the relational store: nothing written.
    qztest::RunResult r = qztopoconv({"-R"}, "source");
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err, refusal);
    EXPECT_EQ(store_->rowCounts(), rows);

    // Back into the private store that holds the source: nothing written.
    Dumps before = dumps("source", false);
    r = qztopoconv({"-F"}, "source");
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err, refusal);
    EXPECT_EQ(dumps("source", false), before);
}

// A refused object is reported by name, the rest still goes over, and the
// run ends with status 2 instead of claiming success.
TEST_P(Conversion, ObjectsTheTargetRefusesGiveStatus2) {
    storeFixture("source");
    ASSERT_EQ(store_->sql(store_->refuseInsertTrigger("nodeclass", "303")).exitCode(), 0);
    qztest::RunResult r = qztopoconv({"-R"}, "source");
    EXPECT_EQ(r.exitCode(), 2) << r.err;
    EXPECT_NE(r.err.find("WARNING:  Could not update object host.example: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WARNING:  1 objects could not be converted.\n"), std::string::npos) << r.err;
    auto rows = store_->rowCounts();
    EXPECT_EQ(rows["nodeclass"], 3);
    EXPECT_EQ(rows["interfaceclass"], 3) << "the refused node's interfaces stay out with it";
    EXPECT_EQ(rows["segmentclass"], 3);
}

// Empty tables are warnings and the run succeeds; a list the relational
// store could not read ends the run with status 1 and the store's error
// text, never as "No nodes to convert.".
TEST_P(Conversion, EmptyListsWarnButAFailedReadEndsWithStatus1) {
    withStore("summaryonly", [](TopoHandle th) {
        TopoInfo ti = newTopoInfo();
        ti->topo_obj.obj_id = 1;
        int rc = updateTopoInfo(th, ti);
        freeTopoInfo(ti);
        EXPECT_EQ(rc, 0);
        return rc;
    });
    qztest::RunResult r = qztopoconv({"-R"}, "summaryonly");
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err,
              "WARNING:  No networks to convert.\nWARNING:  No segments to convert.\n"
              "WARNING:  No nodes to convert.\n");

    r = qztopoconv({"-F"}, "emptycopy");
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.err,
              "WARNING:  No networks to convert.\nWARNING:  No segments to convert.\n"
              "WARNING:  No nodes to convert.\n");

    // The node table gone: a failed read, not an empty table.
    ASSERT_EQ(store_->sql("ALTER TABLE nodeclass RENAME TO nodeclass_gone;").exitCode(), 0);
    r = qztopoconv({"-F"}, "failedcopy");
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err.find("No nodes to convert."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ERROR:  Could not read the nodes of the source database: SQL Database Error"),
              std::string::npos)
        << r.err;
}

// A fresh station's private store holds no topology yet, not even its
// summary: the first copy into empty tables has nothing to do and
// succeeds, leaving the tables empty for a later copy; one absent store
// alike. A store with objects but no summary is still refused.
TEST_P(Conversion, AFreshStationsEmptyStoreCopiesAsNothingWithStatus0) {
    const auto before = store_->rowCounts();
    withStore("fresh", [](TopoHandle) { return 0; });
    for (const char* name : {"fresh", "neveropened"}) {
        qztest::RunResult r = qztopoconv({"-R"}, name);
        EXPECT_EQ(r.exitCode(), 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.out, "The source database holds no topology yet; nothing to convert.\n") << name;
        EXPECT_EQ(store_->rowCounts(), before) << name;
    }
    // The topology found later still goes over.
    storeFixture("fresh");
    qztest::RunResult r = qztopoconv({"-R"}, "fresh");
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(store_->rowCounts(), kFixtureRows);
}

// Rows the store cannot read back give a clean error; rows it reads by the
// rules of its columns (an id read as far as it is a number, an address
// that is none read as all ones) are converted so. Either way the source
// stays as it was.
TEST_P(Conversion, BadRowsGiveACleanErrorAndLeaveTheSourceAlone) {
    storeFixture("source");
    ASSERT_EQ(qztopoconv({"-R"}, "source").exitCode(), 0);
    struct Damage {
        std::string table, column, objid, value;
        int exit;
        std::string inCopy;  // a line of the copy's field dump (exit 0)
    };
    std::vector<Damage> damage = {
        {"nodeclass", "snmp_sysobjid", "302", "'1.3.6.1.4.x'", 1, ""},
        {"nodeclass", "objid", "304", "'4x4'", 0, "node 4 name=\"lone.example\"\n"},
        {"interfaceclass", "ip_address", "3021", "'999.1.1.1'", 0, "interface 3021 addr=255.255.255.255\n"},
    };
    if (GetParam() == Engine::kSqlite) damage.push_back({"nodeclass", "ctime", "303", "'yesterday'", 1, ""});
    int run = 0;
    for (const auto& d : damage) {
        SCOPED_TRACE(d.table + "." + d.column + " = " + d.value);
        std::string where = " WHERE objid = '" + d.objid + "';";
        qztest::RunResult original = store_->sql("SELECT quote(" + d.column + ") FROM " + d.table + where);
        if (GetParam() == Engine::kPostgres)
            original = store_->sql("SELECT quote_nullable(" + d.column + ") FROM " + d.table + where);
        ASSERT_EQ(original.exitCode(), 0) << original.err;
        ASSERT_EQ(store_->sql("UPDATE " + d.table + " SET " + d.column + " = " + d.value + where).exitCode(), 0);
        auto rows = store_->rowCounts();
        std::string copy = "badcopy" + std::to_string(++run);
        qztest::RunResult r = qztopoconv({"-F"}, copy);
        EXPECT_TRUE(WIFEXITED(r.status)) << "status " << r.status;
        EXPECT_EQ(r.exitCode(), d.exit) << r.err;
        if (d.exit != 0) {
            EXPECT_EQ(r.err.rfind("ERROR:  ", 0), 0u) << r.err;
        } else {
            std::string dump = withStore(copy, [](TopoHandle th) { return convtest::fieldDump(th, true); });
            EXPECT_NE(dump.find(d.inCopy), std::string::npos) << dump;
        }
        EXPECT_EQ(store_->rowCounts(), rows);
        std::string value = original.out.substr(0, original.out.find('\n'));
        if (d.column == "objid") where = " WHERE objid = " + d.value + ";";
        ASSERT_EQ(store_->sql("UPDATE " + d.table + " SET " + d.column + " = " + value + where).exitCode(), 0);
    }
}

// Two conversions into one empty database at once: one complete topology
// and one clean refusal, never a mix of both.
TEST_P(Conversion, TwoConversionsAtOnceLeaveOneTopology) {
    storeFixture("first");
    storeFixture("second");
    auto a = std::async(std::launch::async, [] { return qztopoconv({"-R"}, "first"); });
    auto b = std::async(std::launch::async, [] { return qztopoconv({"-R"}, "second"); });
    qztest::RunResult ra = a.get(), rb = b.get();
    std::multiset<int> codes{ra.exitCode(), rb.exitCode()};
    EXPECT_EQ(codes, (std::multiset<int>{0, 1})) << ra.err << "\n" << rb.err;
    const qztest::RunResult& loser = ra.exitCode() == 1 ? ra : rb;
    EXPECT_EQ(loser.err.rfind("ERROR:  ", 0), 0u) << loser.err;
    EXPECT_EQ(store_->rowCounts(), kFixtureRows);
}

// While a conversion runs, a reader sees whole nodes only: each node row
// comes with its three interface rows in one commit.
TEST_P(Conversion, AReaderSeesCommittedNodesOnly) {
    const int kNodes = 400;
    ASSERT_EQ(withStore("big", [&](TopoHandle th) { return convtest::storeUniform(th, kNodes); }), "");
    pid_t pid = qztest::startProgram({qztest::binPath("qztopoconv"), "-R"}, {"TOPM_DATABASE=big"});
    ASSERT_GT(pid, 0);
    const std::string query = "SELECT (SELECT count(*) FROM nodeclass) || '|' || (SELECT count(*) FROM interfaceclass);";
    auto sample = [&](long& nodes, long& ifs) {
        qztest::RunResult r = store_->sql(query);
        nodes = atol(r.out.c_str());
        size_t bar = r.out.find('|');
        ifs = bar == std::string::npos ? -1 : atol(r.out.c_str() + bar + 1);
        return r.exitCode() == 0;
    };
    bool midway = false;
    int samples = 0;
    int status = -1;
    while ((status = qztest::waitExit(pid, 0)) == -1 && samples < 10000) {
        long nodes = 0, ifs = 0;
        ASSERT_TRUE(sample(nodes, ifs));
        samples++;
        EXPECT_EQ(ifs, 3 * nodes) << "a node without all its interfaces was visible";
        if (nodes > 0 && nodes < kNodes && !midway) {
            // Hold the writer where it is, wherever in a node that may be,
            // and look again.
            kill(pid, SIGSTOP);
            ASSERT_TRUE(sample(nodes, ifs));
            EXPECT_EQ(ifs, 3 * nodes) << "a node without all its interfaces was visible";
            kill(pid, SIGCONT);
            midway = true;
        }
    }
    if (status == -1) status = qztest::waitExit(pid, 120000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(midway) << "the conversion ended before a reader saw it half done";
    EXPECT_EQ(store_->rowCounts()["nodeclass"], kNodes);
}

INSTANTIATE_TEST_SUITE_P(Engines, Conversion, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const ::testing::TestParamInfo<Engine>& info) { return convtest::engineName(info.param); });

// ---- the relational store's configuration ------------------------------------------------------

// Without a usable dbconf.dat, or with a damaged database file, the tool ends
// with its open message and status 1 in both directions, and the private
// store is as it was.
TEST(ConversionConfiguration, MissingShortOrDamagedConfigurationFailsCleanly) {
    {
        TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "source", nullptr);
        ASSERT_NE(th, nullptr);
        ASSERT_EQ(convtest::storeFixture(th), "");
        closeTopologyHandle(th);
    }
    auto sourceDump = [] {
        TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "source", nullptr);
        std::string d = convtest::fieldDump(th, false);
        closeTopologyHandle(th);
        return d;
    };
    const std::string before = sourceDump();

    struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"no dbconf.dat", [] {
             convtest::writeConfiguration("sqlite:/usr/QZ/databases/topotest.sqlite");
             unlink("/usr/QZ/conf/dbconf.dat");
         }},
        {"dbconf.dat of three lines", [] {
             convtest::writeConfiguration("sqlite:/usr/QZ/databases/topotest.sqlite");
             qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\n");
         }},
        {"an instance qdl.conf does not name", [] {
             convtest::writeConfiguration("sqlite:/usr/QZ/databases/topotest.sqlite");
             qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\nnosuchinstance\n\n\n0\n");
         }},
        {"a class table without the interface class", [] {
             convtest::writeConfiguration("sqlite:/usr/QZ/databases/topotest.sqlite");
             unlink("/usr/QZ/databases/topotest.sqlite");
             ASSERT_EQ(qztest::runProgram({qztest::binPath("qztoposchema"), "topotest"}).exitCode(), 0);
             ASSERT_EQ(qztest::runProgram({"/usr/bin/sqlite3", "/usr/QZ/databases/topotest.sqlite",
                                           "DELETE FROM classtable WHERE name = 'interface';"})
                           .exitCode(),
                       0);
         }},
        {"a damaged SQLite file", [] {
             convtest::writeConfiguration("sqlite:/usr/QZ/databases/topotest.sqlite");
             std::string junk;
             for (int i = 0; i < 8192; i++) junk += static_cast<char>((i * 7919) & 0xff);
             qztest::writeFile("/usr/QZ/databases/topotest.sqlite", "SQLite format 3" + junk);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // -F opens the relational store first, as its source: no private
        // store is made for it.
        for (const auto& run : {std::make_pair("-R", "source"), std::make_pair("-F", "emptytarget")}) {
            qztest::RunResult r = qztopoconv({run.first}, run.second);
            EXPECT_TRUE(WIFEXITED(r.status)) << "status " << r.status;
            EXPECT_EQ(r.exitCode(), 1) << run.first << ": " << r.err;
            EXPECT_EQ(r.err.rfind("ERROR:  Could not open SQL topology database: ", 0), 0u) << run.first << ": " << r.err;
        }
        EXPECT_EQ(sourceDump(), before);
        EXPECT_NE(access("/usr/QZ/databases/emptytarget", F_OK), 0);
    }
}

}  // namespace

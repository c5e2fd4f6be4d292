// The five IP-topology tools on each engine over the conversion tests'
// fixture topology, put into the relational store by qztopoconv -R: each
// tool by criteria and by parent against goldens shared by both engines, the
// layer's errors as the tools report them, the invalid-value texts, the
// output files, and the password that never reaches a file.
//
// SQLTOOLS_UPDATE_GOLDEN=1 writes the goldens from the SQLite run instead.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "conv_fixture.h"
#include "sqltools_fixture.h"
#include "topo_handle.h"
#include "zrdbapi.h"

namespace {

using sqltest::runTool;

// Every test starts from a store of its own kind of engine, filled with the same two-network
// topology. The helpers below look the objects up in that store with SQL, so no test has an object
// id or a name written into it.
class TopoTools : public sqltest::StoreTest {
protected:
    void SetUp() override {
        sqltest::StoreTest::SetUp();
        // An ASSERT or a skip inside the base SetUp ends only that function, not this one. Without
        // this check the topology would be converted into a store that was never set up.
        if (HasFatalFailure() || IsSkipped()) return;
        TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "source", nullptr);
        // There is no handle to ask when opening fails, so the error text is fetched with a null
        // one.
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
        // storeFixture answers with an empty string on success and with a message otherwise. The
        // message is kept and asserted only after the handle is closed, because a failing ASSERT
        // returns at once and would leave the handle open.
        std::string stored = convtest::storeFixture(th);
        closeTopologyHandle(th);
        ASSERT_EQ(stored, "");
        // The converter is given the same database name, "source", that was filled above. It runs
        // after the handle is closed, and both of its output streams are shown if it fails.
        qztest::RunResult conv = convtest::qztopoconv({"-R"}, "source");
        ASSERT_EQ(conv.exitCode(), 0) << conv.out << conv.err;
    }

    // The first value of a query's first row.
    std::string value(const std::string& query) const {
        // For "12\n15\n" this gives "12". With no row the output has no line end, find returns
        // npos, and the whole output is returned as it is, so an empty result gives an empty
        // string.
        std::string out = sql(query).out;
        return out.substr(0, out.find('\n'));
    }
    std::string network() const { return value("SELECT objid FROM networkclass ORDER BY objid;"); }
    // Ordered by objid as network() is, so both describe the same row. The cases that name a
    // parent by id and by name depend on that.
    std::string networkName() const {
        return value("SELECT ip_network_name FROM networkclass ORDER BY objid;");
    }
    // segment() and segmentName() are such a pair too: a change to the order of one has to be made
    // in the other.
    std::string segment() const { return value("SELECT objid FROM segmentclass ORDER BY objid;"); }
    std::string segmentName() const { return value("SELECT selection_name FROM segmentclass ORDER BY objid;"); }
    // The gateway: the node with the most interfaces.
    std::string node() const {
        // Ties on the interface count are broken by objid, so the choice does not depend on the
        // order in which an engine returns equal rows.
        return value("SELECT objid FROM nodeclass ORDER BY topm_interface_ct DESC, objid;");
    }
    // Needs the same two sort keys as node(), or the name could belong to another node than the
    // id.
    std::string nodeName() const {
        return value("SELECT ip_hostname FROM nodeclass ORDER BY topm_interface_ct DESC, objid;");
    }

    // The engines return rows in an order of their own (no selection asks
    // for one): the blocks, each ended by an empty line, are put in order
    // between the lines before and after them.
    static std::string blocksInOrder(const std::string& text) {
        // For "\nName: b\n\nName: a\n\nTotal = 2.\n" the first empty line goes to head, the two
        // blocks are collected and sorted, and the total goes to tail, which gives "\nName:
        // a\n\nName: b\n\nTotal = 2.\n". Text without any field line stays in head and comes back
        // unchanged.
        std::vector<std::string> blocks;
        std::string head, tail, block;
        size_t pos = 0;
        bool inBlocks = false;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            // The line keeps its line end, so that the pieces can be joined again without loss and
            // an empty line compares equal to "\n". A last line without a line end is taken up to
            // the end of the text.
            std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos + 1);
            pos = nl == std::string::npos ? text.size() : nl + 1;
            // A colon marks a field of a block. Lines with "Total" are kept out even if they hold
            // a colon, since they have to stay in their place around the blocks and not be sorted
            // with them.
            bool field = line.find(':') != std::string::npos && line.find("Total") == std::string::npos;
            if (field) inBlocks = true;
            // An empty line belongs to a block only while one is open. Further empty lines, and
            // other lines without a colon, go to tail once the first field has been seen, and to
            // head before that.
            if (inBlocks && (field || (line == "\n" && !block.empty()))) {
                block += line;
                if (line == "\n") {
                    blocks.push_back(block);
                    block.clear();
                }
            } else {
                (inBlocks ? tail : head) += line;
            }
        }
        // Whole blocks are compared as text, so the first field decides first. Blocks that are
        // equal may change places without any effect on the result.
        std::sort(blocks.begin(), blocks.end());
        std::string out = head;
        for (const auto& b : blocks) out += b;
        // A last block that no empty line has ended is still in block here. It is put after the
        // sorted ones, so no line of the output is dropped.
        return out + block + tail;
    }

    // The text is put in order before it is either written or compared, so the golden files hold
    // sorted blocks and one file serves both engines.
    void checkGolden(const std::string& name, const std::string& raw) {
        std::string text = blocksInOrder(raw);
        std::string path = std::string(SQLTOOLS_GOLDEN_DIR) + "/" + name + ".txt";
        const char* update = getenv("SQLTOOLS_UPDATE_GOLDEN");
        // Only the SQLite run writes. A PostgreSQL run with the variable set still compares, so a
        // difference between the engines shows up even while the goldens are being updated.
        if (update && *update == '1' && GetParam() == sqltest::Engine::kSqlite) {
            qztest::writeFile(path, text);
            return;
        }
        // EXPECT and not ASSERT, so one differing golden does not keep the later cases from being
        // checked.
        EXPECT_EQ(text, qztest::readFile(path)) << "golden " << name;
    }
};

// One run of a tool and the golden its standard output must match. The golden field is a file name
// without ".txt", so it has to be unique in the table: two cases sharing it would overwrite each
// other in an update.
struct GoldenCase {
    const char* golden;
    const char* tool;
    // Arguments; "@net", "@netname", "@seg", "@segname", "@node",
    // "@nodename" stand for the fixture's objects.
    std::vector<std::string> args;
};

// The -C option differs between the tools: sqlsegquery takes it without a value, while
// sqlnodequery and sqlifquery take a number for the kind of parent, 1 for a network, 2 for a
// segment and, for sqlifquery alone, 3 for a node. The parent itself follows with -I or -N.
const GoldenCase kGoldenCases[] = {
    {"netquery_all", "sqlnetquery", {"-v"}},
    {"netquery_by_name", "sqlnetquery", {"-v", "-N", "@netname"}},
    {"segquery_all", "sqlsegquery", {"-v"}},
    {"segquery_of_network_by_id", "sqlsegquery", {"-v", "-C", "-I", "@net"}},
    {"segquery_of_network_by_name", "sqlsegquery", {"-v", "-C", "-N", "@netname"}},
    {"nodequery_all", "sqlnodequery", {"-v"}},
    {"nodequery_status_2", "sqlnodequery", {"-v", "-s", "2"}},
    {"nodequery_of_network_by_id", "sqlnodequery", {"-v", "-C", "1", "-I", "@net"}},
    {"nodequery_of_segment_by_name", "sqlnodequery", {"-v", "-C", "2", "-N", "@segname"}},
    {"ifquery_all", "sqlifquery", {"-v"}},
    {"ifquery_of_network_by_name", "sqlifquery", {"-v", "-C", "1", "-N", "@netname"}},
    {"ifquery_of_segment_by_id", "sqlifquery", {"-v", "-C", "2", "-I", "@seg"}},
    {"ifquery_of_node_by_id", "sqlifquery", {"-v", "-C", "3", "-I", "@node"}},
    {"ifquery_of_node_by_name", "sqlifquery", {"-v", "-C", "3", "-N", "@nodename"}},
    {"topocount", "sqltopocount", {}},
};

TEST_P(TopoTools, PrintTheTopologyByCriteriaAndByParent) {
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.golden);
        // The placeholders are resolved here and not in the table, because the table is built
        // before any store exists. Only an argument that equals a placeholder as a whole is
        // replaced.
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            if (a == "@net") args.push_back(network());
            else if (a == "@netname") args.push_back(networkName());
            else if (a == "@seg") args.push_back(segment());
            else if (a == "@segname") args.push_back(segmentName());
            else if (a == "@node") args.push_back(node());
            else if (a == "@nodename") args.push_back(nodeName());
            else args.push_back(a);
        }
        qztest::RunResult r = runTool(c.tool, args);
        EXPECT_EQ(r.exitCode(), 0) << r.err;
        // A run without arguments announces its defaults on standard error, which in this table
        // applies to sqltopocount alone. The other cases must leave that stream empty.
        EXPECT_EQ(r.err, c.args.empty() ? "Using default options.\n" : "");
        checkGolden(c.golden, r.out);
    }
}

// The name only labels a failure. The err field is the complete standard error text, not a part of
// it.
struct ErrorCase {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    int status;
    std::string err;
};

// Has to stay above kErrorCases: objects of one source file are constructed in the order of their
// definition, and the table copies this string while it is being built. The leading space is part
// of the text.
const std::string kLength = " Invalid Parameter String Length. Maximum parameter length exceeded.\n";

// The tools do not word their texts alike: the message about a missing parent starts with a space
// in sqlifquery and without one in sqlnodequery, and some texts end without a full stop. As the
// comparison is exact, such details must be kept. The criterion cases probe both ends of the
// range: 0 and 3 are refused by sqlnodequery, 4 by sqlifquery.
const ErrorCase kErrorCases[] = {
    {"ObjidOverItsLimit28", "sqlnetquery", {"-I", std::string(37, '1')}, 1, kLength},
    {"NameOverItsLimit28", "sqlsegquery", {"-N", std::string(256, 'n')}, 1, kLength},
    {"TimeOverItsLimit28", "sqlifquery", {"-F", "01012026000000"}, 1, kLength},
    {"ParentNameUnknown65", "sqlsegquery", {"-C", "-N", "no such network"}, 1,
     " Selected objid does not exist in the database.\n"},
    {"NodeNameUnknown65", "sqlifquery", {"-C", "3", "-N", "no such node"}, 1,
     " Selected objid does not exist in the database.\n"},
    {"IpStatus67", "sqlnetquery", {"-s", "9"}, 1, " Selected ip status is invalid.\n"},
    {"NetworkFlags68", "sqlnetquery", {"-f", "64"}, 1, " Selected ip flags are invalid.\n"},
    {"InterfaceFlags68", "sqlifquery", {"-f", "60928"}, 1, " Selected ip flags are invalid.\n"},
    {"NoParentNamed70", "sqlnodequery", {"-C", "1"}, 1, "Object id or object name should be specified.\n"},
    {"NoParentNamedIf70", "sqlifquery", {"-C", "2"}, 1, " Object id or object name should be specified.\n"},
    {"InterfaceType71", "sqlifquery", {"-i", "29"}, 1, " Selected snmp interface type is invalid.\n"},
    {"IpForwarding72", "sqlnodequery", {"-g", "3"}, 1, "Select ip forwarding code is improper.\n"},
    {"CriteriaWithParentSeg", "sqlsegquery", {"-C", "-s", "2"}, 1,
     "Usage error: F, T, s, and f options are not valid with -C option.\n"},
    {"CriteriaWithParentNode", "sqlnodequery", {"-C", "1", "-g", "1"}, 1,
     "Usage error: F, T, s, f, g, and A options are not valid with -C option.\n"},
    {"CriteriaWithParentIf", "sqlifquery", {"-C", "3", "-p", "x"}, 1,
     "Usage error: F, T, s, f, A, M, i, and p options are not valid with -C option.\n"},
    {"NetStatusText", "sqlnetquery", {"-s", "x"}, 1, "x is not a valid value of the ip status.\n"},
    {"NetFlagsText", "sqlnetquery", {"-f", "x"}, 1, "x is not a valid value of the network flags.\n"},
    {"SegFlagsText", "sqlsegquery", {"-f", "x"}, 1, "x is not a valid value of the segment flags.\n"},
    {"NodeFlagsText", "sqlnodequery", {"-f", "x"}, 1, "x is not a valid value of the node flags.\n"},
    {"IfFlagsText", "sqlifquery", {"-f", "x"}, 1, "x is not a valid value of the interface flags.\n"},
    {"ForwardingText", "sqlnodequery", {"-g", "x"}, 1, "x is not a valid value for ip forwarding.\n"},
    {"IfTypeText", "sqlifquery", {"-i", "x"}, 1, "x is not a valid value of the snmp interface type.\n"},
    {"FromText", "sqlsegquery", {"-F", "1x"}, 1, "1x is not a valid value of the fromtime.\n"},
    {"ToText", "sqlnodequery", {"-T", "1x"}, 1, "1x is not a valid value of the totime.\n"},
    {"NodeCriterionText", "sqlnodequery", {"-C", "x"}, 1, "x is not a valid value of criterion\n"},
    {"NodeCriterionRange", "sqlnodequery", {"-C", "3"}, 1, "3 is not a valid value of criterion\n"},
    {"IfCriterionText", "sqlifquery", {"-C", "x"}, 1, "x is not a valid value of the criterion.\n"},
    {"IfCriterionRange", "sqlifquery", {"-C", "4"}, 1, "4 is not a valid value of criterion\n"},
    {"NodeCriterionZero", "sqlnodequery", {"-C", "0"}, 1, "0 is not a valid value of criterion\n"},
    {"MaskText", "sqltopocount", {"-m", "12x"}, 1, "12x is not a valid value of the mask.\n"},
};

TEST_P(TopoTools, ErrorsAndInvalidValuesAreReportedWithTheirTexts) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.name);
        qztest::RunResult r = runTool(c.tool, c.args);
        EXPECT_EQ(r.exitCode(), c.status);
        // Compared whole, so a usage text or a second message after the expected one would fail
        // the case.
        EXPECT_EQ(r.err, c.err);
    }
}

// The layer's own refusals that the tools' fixed order of calls never meets:
// a second selection over rows not yet fetched (10), a fetch of another
// selection's rows (25).
TEST_P(TopoTools, TheLayerRefusesASelectionOverUnfetchedRowsAndAFetchOfAnotherKind) {
    static zrDbHandle h;  // the layer keeps its state for the whole process
    zrDbSettings settings;
    // The calls build on each other: the handle is initialised, then opened, then a selection is
    // made. Each is an ASSERT, since the refusals below mean something only on a connected handle
    // with a selection pending.
    ASSERT_EQ(zrInitDb(&h, &settings, "SQLTOOLSTEST"), 0) << h.errorText;
    ASSERT_EQ(zrOpenDb(&h), 0) << h.errorText << h.serverMessage;
    zrNetFilter all;
    ASSERT_EQ(zrPreSelNetDb(&h, &all), 0) << h.errorText;
    // The fixture topology has two networks. Neither row is fetched, which leaves the selection
    // pending for both refusals.
    ASSERT_EQ(h.rowCount, 2);
    zrNodeRow node;
    // A node fetch while network rows are waiting: the kind of the fetch has to match the kind of
    // the selection.
    EXPECT_EQ(zrFetchNodeDb(&h, &node), -1);
    EXPECT_EQ(h.errorNumber, 25);
    EXPECT_EQ(h.errorText, "Invalid fetch API function is used.");
    ASSERT_EQ(zrOpenDb(&h), 0) << h.errorText;  // the refused fetch cleared the connected flag
    // The network rows have outlived both the refused fetch and the second opening, so a new
    // selection is turned away even though it is of the same kind.
    EXPECT_EQ(zrPreSelNetDb(&h, &all), -1);
    EXPECT_EQ(h.errorNumber, 10);
    EXPECT_EQ(h.errorText, "Link list buffer exists.");
    // Drops the unfetched rows before closing. As the layer's state lasts for the whole process,
    // they could otherwise meet the first selection of the next engine's run.
    zrCancelSelect(&h);
    zrCloseDb(&h);
}

TEST_P(TopoTools, OutputFilesHoldTheBlocksAndTheTotals) {
    qztest::RunResult ifs = runTool("sqlifquery", {"-C", "3", "-I", node(), "-O", "/tmp/ifs.txt"});
    ASSERT_EQ(ifs.exitCode(), 0) << ifs.err;
    // With -O the blocks go to the file and nothing is printed on the screen.
    EXPECT_EQ(ifs.out, "");
    std::string file = qztest::readFile("/tmp/ifs.txt");
    // The same selection without -O gives the text expected in the file. The two are compared as
    // they come, without blocksInOrder, so both runs have to return the rows in the same order.
    qztest::RunResult screen = runTool("sqlifquery", {"-C", "3", "-I", node()});
    // The expected total comes from the node's own interface count. An empty answer becomes 0
    // through atol and is stopped by the next check, which also makes sure that the file holds
    // more than one block.
    long count = atol(value("SELECT topm_interface_ct FROM nodeclass WHERE objid = '" + node() + "';").c_str());
    ASSERT_GT(count, 1);
    // The file ends with the total and no line end.
    EXPECT_EQ(file, screen.out + "\nTotal number of records fetched from the database = " + std::to_string(count) +
                        ".");

    qztest::RunResult nodes = runTool("sqlnodequery", {"-O", "/tmp/nodes.txt"});
    ASSERT_EQ(nodes.exitCode(), 0) << nodes.err;
    std::string nodeFile = qztest::readFile("/tmp/nodes.txt");
    // This field is written to the file although -v is not given, while the same run to the screen
    // leaves it out.
    EXPECT_NE(nodeFile.find("\nStatus Change time    :"), std::string::npos);
    EXPECT_EQ(runTool("sqlnodequery", {}).out.find("\nStatus Change time    :"), std::string::npos);

    // A usage error after the output file was made leaves it empty.
    qztest::RunResult refused = runTool("sqlsegquery", {"-C", "-s", "2", "-O", "/tmp/segs.txt"});
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_EQ(qztest::readFile("/tmp/segs.txt"), "");
    // Depends on the refused run above having left its empty file behind. An existing output file
    // is not overwritten, even when it is empty.
    qztest::RunResult exists = runTool("sqlsegquery", {"-O", "/tmp/segs.txt"});
    EXPECT_EQ(exists.exitCode(), 1);
    EXPECT_EQ(exists.err, "File exists.  Change file name or remove /tmp/segs.txt file\n");
}

// This layer uses no credentials: neither -P nor the password line of
// dbconf.dat reaches the log or the trace, whatever the mask.
TEST_P(TopoTools, ThePasswordReachesNoFile) {
    // The password in the file and the one on the command line are different words, so a failure
    // tells which of the two sources was written out.
    qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\nqz\nconfsecret\ntopotest\n\n\n127\n", 0640);
    qztest::RunResult r =
        runTool("sqlnetquery", {"-Z", "ORACLE", "-U", "qz", "-P", "optsecret", "-m", "127", "-N", networkName()});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    for (const char* file : {"/usr/QZ/log/dblog", "/usr/QZ/log/dbtrace"}) {
        std::string text = qztest::readFile(file);
        // An empty text would pass both searches below without proving anything, so each file must
        // have been written to first.
        EXPECT_FALSE(text.empty()) << file;
        EXPECT_EQ(text.find("optsecret"), std::string::npos) << file;
        EXPECT_EQ(text.find("confsecret"), std::string::npos) << file;
    }
}

// The usage text goes to each tool's own stream; option errors end before
// the store is looked at.
TEST(TopoToolOptions, UsageGoesToTheToolsStreamWithStatus1) {
    // outStart and errStart are only the beginnings of the two streams, so the rest of the usage
    // text is not compared. These cases need no store and therefore run once, not once per engine.
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        std::string outStart, errStart;
    } cases[] = {
        {"sqlsegquery", {"-h"}, "Usage: /usr/QZ/bin/sqlsegquery [-v][-h]", ""},
        {"sqlnodequery", {"-x"}, "Usage: /usr/QZ/bin/sqlnodequery [-v][-h]", "Not a valid option.\n"},
        {"sqlifquery", {"-b", "1"}, "", "Not a Valid option.\nUsage: /usr/QZ/bin/sqlifquery [-v][-h]"},
        {"sqltopocount", {"-l"}, "", "A flag requires a parameter: l\nUsage: /usr/QZ/bin/sqltopocount [-v][-h]"},
        {"sqltopocount", {"-m", "-1"}, "", "Usage: /usr/QZ/bin/sqltopocount [-v][-h]"},
        {"sqlnetquery", {"one", "two"}, "", "Usage: /usr/QZ/bin/sqlnetquery [-v][-h]"},
        {"sqlnetquery", {"-U", std::string(30, 'u')}, "", "Usage: /usr/QZ/bin/sqlnetquery [-v][-h]"},
    };
    for (const Case& c : cases) {
        // Reads the first argument for the label, so every case in the table needs at least one.
        SCOPED_TRACE(std::string(c.tool) + " " + c.args[0]);
        qztest::RunResult r = runTool(c.tool, c.args);
        EXPECT_EQ(r.exitCode(), 1);
        EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
        // An empty start matches any text, so this check adds that standard output is empty
        // exactly when no start is given for it. Standard error has no such check: an empty
        // errStart demands nothing of that stream.
        EXPECT_EQ(c.outStart.empty(), r.out.empty()) << r.out;
    }
}

// Runs each TEST_P of TopoTools once per engine, with engineCaseName supplying the suffix of the
// test's name. A further engine added here would be held to the same goldens.
INSTANTIATE_TEST_SUITE_P(Engines, TopoTools, ::testing::Values(sqltest::Engine::kSqlite, sqltest::Engine::kPostgres),
                         sqltest::engineCaseName);

}  // namespace

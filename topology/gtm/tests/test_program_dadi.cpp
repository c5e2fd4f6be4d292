// The generated program for real: compiled with the system compiler against
// "vado.h", linked with libzrot and run against a running dadi, it creates
// exactly the rows of its entries, names with quotes, backslashes, line
// ends and comment ends included; read back with TopoTables::queryEntry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "gtmentryconsole.h"
#include "gtmprogram.h"
#include "gtmtesttext.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrotsession.h"

using namespace gtmtest;

namespace {

// Four hand-built entries (two vertices, a graph and an arc) are turned into C++ source, which is
// compiled, linked and run as a separate process against a dadi that the fixture starts. The test
// then opens its own session and, for each entry, queries the row by its index columns and
// compares it with the entry attribute by attribute. Entries, masks and rows share one numbering:
// bit i of the valid attributes stands for slot i of the row. The entry builders, readBack and
// differences all rely on it.
const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kNet = "1.3.6.1.4.1.99.13.2";

// The length is passed explicitly, so the bytes are taken as they are, whatever control characters
// they hold.
OctetString* text(const std::string& s) { return new OctetString(s.data(), static_cast<unsigned int>(s.size())); }

Entry* vertexEntry(const std::string& name, long protocol, const std::string& label) {
    Entry* e = new Entry;
    e->setTableId(vertexTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(_VERTEX_NAME_BINDING);
    vertexEntryType& v = e->getRow().vertexEntry;
    v.vertexProtocol = protocol;
    v.vertexName = text(name);
    v.label = text(label);
    v.vertexMine = MINE_7603;
    v.operationalState = ENABLED_7603;
    v.managementExtension = text("1.3.6.1.4.1.9.\"x\"");
    // Sets bits 0, 1, 3, 4, 6 and 9, one for each field filled above. A field whose bit is missing
    // would not be compared by differences, so a new field needs its bit here too.
    e->setValidAttributes(0x1 | 0x2 | 0x8 | 0x10 | 0x40 | 0x200);
    return e;
}

Entry* graphEntry(const std::string& name, const std::string& label) {
    Entry* e = new Entry;
    e->setTableId(graphTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(_GRAPH_NAME_BINDING);
    graphEntryType& g = e->getRow().graphEntry;
    g.graphProtocol = text(kNet);
    g.graphName = text(name);
    g.type = GRAPH_7603;
    g.label = text(label);
    // No layout: dadi's model keeps none of a graph yet.
    e->setValidAttributes(0x1 | 0x2 | 0x4 | 0x800);
    return e;
}

Entry* arcEntry(const std::string& a, const std::string& z) {
    Entry* e = new Entry;
    e->setTableId(arcTableId);
    e->setNotifId(gtmCreate);
    // This binding says that both endpoints are vertices, which is why the vertex member of each
    // endpoint protocol is the one filled below.
    e->setNameBinding(_ARC_VERTEX_VERTEX_NAME_BINDING);
    arcEntryType& r = e->getRow().arcEntry;
    r.aEndpointProtocol.vertex = ETHERNET_CSMACD;
    r.zEndpointProtocol.vertex = ETHERNET_CSMACD;
    r.aEndpointName = text(a);
    r.zEndpointName = text(z);
    r.arcIndexId = 1;
    e->setValidAttributes(0x1 | 0x2 | 0x4 | 0x8 | 0x10);
    return e;
}

// The row dadi holds under the index of e; null when none.
std::unique_ptr<Entry> readBack(TopoTables& t, Entry& e) {
    unsigned int count = 0, index = 0;
    const dataType* mask = nullptr;
    getMask(e.getTableId(), count, index, mask);
    Entry query;
    query.setTableId(e.getTableId());
    query.setNameBinding(e.getNameBinding());
    query.setNotifId(gtmGet);
    // Keeps only the index columns in the query: with an index of 2 the mask is (1 << 2) - 1 =
    // 0x3, so bits 0 and 1 stay. The full row is still copied in, but its other columns are not
    // marked valid. The index count has to stay below the bit width of unsigned int.
    query.setValidAttributes(e.getValidAttributes() & ((1u << index) - 1));
    query.setRow(e.getRow());
    EntryLst result;
    // A failed query and more than one match give null as well, so the caller cannot tell these
    // from a missing row.
    if (t.queryEntry(query, result, gtmQueryTable) != 0 || result.length() != 1) return nullptr;
    result.reset();
    // The row is copied because the result list is local and ends with this call.
    std::unique_ptr<Entry> row(new Entry(*result()));
    return row;
}

// Whether the row carries every attribute of e with the same value.
std::string differences(Entry& e, Entry& row) {
    std::string out;
    unsigned int count = 0, index = 0;
    const dataType* mask = nullptr;
    getMask(e.getTableId(), count, index, mask);
    dataType kinds[ROW_SLOTS];
    // Whether a slot holds a string or a number depends on the table, the name binding and the row
    // itself, so the kinds are resolved from e and then used for both rows.
    gtmResolveSlots(e.getTableId(), e.getNameBinding(), e.getRow(), kinds);
    for (unsigned int i = 0; i < count; ++i) {
        // The comparison runs one way: attributes that only the row carries are skipped and not
        // reported.
        if (((e.getValidAttributes() >> i) & 1u) == 0) continue;
        if (((row.getValidAttributes() >> i) & 1u) == 0) {
            out += "attribute " + std::to_string(i) + " missing\n";
            continue;
        }
        // Strings are compared by content through their pointers, so a slot marked valid must hold
        // a string in both rows.
        bool same = gtmIsStringKind(kinds[i]) ? *e.getRow().slot[i].str == *row.getRow().slot[i].str
                                              : e.getRow().slot[i].num == row.getRow().slot[i].num;
        if (!same) out += "attribute " + std::to_string(i) + " differs\n";
    }
    return out;
}

// The configuration file and the database directory are put in place before dadi starts, and the
// test body runs only once its socket answers. TearDown also runs after a fatal failure in SetUp,
// so pid_ stays -1 until a start has been tried, and only a positive pid is stopped.
class GeneratedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        pid_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    pid_t pid_ = -1;
};

TEST_F(GeneratedProgram, CreatesExactlyTheRowsOfItsEntries) {
    const std::string hostile = "a\"b\\c\nd*/e";
    EntryLst list;
    list.append(vertexEntry(hostile, ETHERNET_CSMACD, "label \"with\" quotes */"));
    list.append(vertexEntry("plain", ETHERNET_CSMACD, "back\\slash"));
    list.append(graphEntry("net\"work */ x", "graph\nlabel"));
    // The endpoints repeat the names of the two vertices above byte for byte, so the hostile name
    // is also used as a reference from another row.
    list.append(arcEntry(hostile, "plain"));
    std::string program = captured([&](FILE* f) { ProgramGenerator::printApiProgram(list, f); });

    std::string dir = qztest::makeTempDir("generated");
    std::ofstream(dir + "/p.cpp") << program;
    // Compiler and linker output goes to cc.out, which the assertion below prints together with
    // the source. The rpath lets the program find the library at run time without help from the
    // environment.
    std::string cmd = compileCommand(std::string("-fpermissive -w ") + GTM_PROGRAM_FLAGS, GTM_VADO_INCLUDES,
                                     dir + "/p.cpp") +
                      " " + GTM_LIBZROT + " -Wl,-rpath," + GTM_LIBDIR + " -o " + dir + "/p > " + dir + "/cc.out 2>&1";
    ASSERT_EQ(0, system(cmd.c_str())) << qztest::readFile(dir + "/cc.out") << program;
    qztest::RunResult run = qztest::runProgram({dir + "/p"});
    ASSERT_EQ(0, run.exitCode()) << run.out << run.err << qztest::readFile("/usr/QZ/log/dadi.log");

    std::unique_ptr<TopoMgrSessionAppl> session(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
    // A constructor returns no status, so the gtm error tells whether the session was opened. The
    // session is declared before the tables that use its raw pointer and is therefore destroyed
    // after them.
    ASSERT_EQ(0, GtmGetError());
    TopoTables tables(session.get());
    ObjectLstIter it(list);
    for (it.reset(); !it.atEnd(); it++) {
        Entry* e = static_cast<Entry*>(it());
        std::string expected = captured([&](FILE* f) { EntryConsole::print(*e, f); });
        std::unique_ptr<Entry> row = readBack(tables, *e);
        ASSERT_NE(nullptr, row) << "no row for\n" << expected;
        EXPECT_EQ("", differences(*e, *row))
            << "entry:\n" << expected << "row:\n" << captured([&](FILE* f) { EntryConsole::print(*row, f); });
    }
}

}  // namespace

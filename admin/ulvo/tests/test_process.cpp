// Process mode of zrulvo on fixture objects of the object database: which
// interfaces and nodes are marked, their true addresses, the events read from
// the trap stream, and a refresh running beside a build.
#include <sys/wait.h>

#include <map>

#include "qzwdb.h"
#include "ulvo_fixture.h"

namespace {

using namespace ulvotest;

// Runs zrulvo -s against a real object database and a handwritten master store, then reads back
// the marks and addresses on the objects. Tests create nodes first and then interfaces that carry
// their node's id, write the store, run, and compare both the object states and the events drained
// from the trap stream. In most tests the store maps 10.1.x.y to 192.168.x.y, so an interface's
// address decides whether it is matched. An unusable store leaves the objects alone and still
// gives status 0, while a missing database gives 1.
const std::string Entry10 = "  10.1.0.0             192.168.0.0          255.255.0.0            10.0.0.1            \n";

// The count in the header stays at 1 even when no entries are passed. The case "empty" relies on
// the reader judging by the entry lines and not by this number.
std::string storeWith(const std::string& entries, const std::string& version = "1.0") {
    std::string h(81, '#');
    return h + "\n# Version " + version + " Master ULVO Store as of today (1 entries)\n# \n# heading\n" + h + "\n" +
           "# Entries from ULVO alias '10.0.0.1':\n" + entries;
}

struct Iface {
    const char* name;
    const char* address;
    int node;           // index into the nodes
    bool marked;        // isNormalized before the run
    const char* truth;  // TrueIpAddr before the run, null: none
};

// The test process is itself a client of the database that zrulvo changes, so it sets up objects
// and reads results through the same interface.
class Process : public UlvoTest {
protected:
    void SetUp() override {
        UlvoTest::SetUp();
        startTrapd();
        // The order matters: the directory must exist before the field definitions are loaded into
        // it, and these must be in place before the names are turned into ids below.
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                                  std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        ASSERT_EQ(0, QZwDbInit());
        for (const char* f : {"isInterface", "isIP", "isNormalized", "TrueIpAddr", "IP Address", "TopM Node ID"}) {
            f_[f] = QZwDbFieldNameToFieldId(f);
            // An id of 0 means the name is unknown. Stopping here keeps later calls from working
            // on a field that does not exist.
            ASSERT_NE(0u, f_[f]) << f;
        }
    }
    void TearDown() override {
        // The test's own connection is closed before the base fixture clears up.
        QZwDone();
        UlvoTest::TearDown();
    }

    QZwObjectId node(const char* name) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
        EXPECT_NE(0u, id);
        return id;
    }
    // The interface is tied to its node only by the id in "TopM Node ID", so the node has to be
    // created first. Without marked or truth those fields stay unset rather than becoming 0 or
    // empty, a difference that state() shows.
    QZwObjectId iface(const char* name, const char* address, QZwObjectId node, bool marked = false,
                      const char* truth = nullptr, bool ip = true) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
        EXPECT_EQ(0, QZwDbSetFieldBooleanValue(id, f_["isInterface"], 1));
        EXPECT_EQ(0, QZwDbSetFieldBooleanValue(id, f_["isIP"], ip ? 1 : 0));
        EXPECT_EQ(0, QZwDbSetFieldStringValue(id, f_["IP Address"], address));
        EXPECT_EQ(0, QZwDbSetFieldIntegerValue(id, f_["TopM Node ID"], static_cast<int>(node)));
        if (marked) {
            EXPECT_EQ(0, QZwDbSetFieldBooleanValue(id, f_["isNormalized"], 1));
        }
        if (truth) {
            EXPECT_EQ(0, QZwDbSetFieldStringValue(id, f_["TrueIpAddr"], truth));
        }
        return id;
    }
    void mark(QZwObjectId id) { EXPECT_EQ(0, QZwDbSetFieldBooleanValue(id, f_["isNormalized"], 1)); }

    // isNormalized (-1 when unset) and TrueIpAddr ("-" when unset) of an object.
    std::string state(QZwObjectId id) {
        QZwFieldValue* v = QZwDbGetFieldValue(id, f_["isNormalized"]);
        std::string s = v ? std::to_string(v->un.bool_val) : "-1";
        QZwDbFreeFieldValue(v);
        // The string belongs to the caller and is released with free below.
        char* t = QZwDbGetFieldStringValue(id, f_["TrueIpAddr"]);
        s += std::string(" ") + (t ? t : "-");
        free(t);
        return s;
    }

    qztest::RunResult zrulvo(std::vector<std::string> args) {
        qztest::RunResult r = run("zrulvo", args);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        return r;
    }

    // The events of a run as "name|text|data" with the time stamp masked.
    std::vector<std::string> events() {
        // Reading drains the stream, so a second call returns only what later runs sent. It ends
        // once the stream has stayed quiet for the given wait.
        std::vector<std::string> out;
        Event ev;
        while (!noEvent(300) && nextEvent(&ev)) {
            EXPECT_EQ(58982416, ev.id);
            EXPECT_EQ(4u, ev.texts.size());
            if (ev.texts.size() < 4) continue;
            EXPECT_EQ("qzentrix", ev.texts[3]);
            std::string data = ev.texts[2];
            size_t sp = data.find(' ');
            EXPECT_GT(atol(data.substr(0, sp).c_str()), 1000000000L) << data;
            out.push_back(ev.texts[0] + "|" + ev.texts[1] + "|T" + data.substr(sp));
        }
        return out;
    }

    // Field ids by name, filled in SetUp. A name missing from the list there would silently give 0
    // here, so new fields must be added to it.
    std::map<std::string, QZwFieldId> f_;
};

TEST_F(Process, NormalizesInterfaceAndNodeOnceWithTheirEvents) {
    qztest::writeFile(Store, storeWith(Entry10));
    QZwObjectId n = node("node1");
    QZwObjectId i = iface("if1", "10.1.2.7", n);
    QZwObjectId other = iface("if2", "10.2.2.7", n);
    // The address lies in the range, but isIP is false, so the interface must be left untouched.
    QZwObjectId notIp = iface("if3", "10.1.2.8", n, false, nullptr, false);
    zrulvo({"-s", "-l", "/tmp/trace"});
    EXPECT_EQ("1 192.168.2.7", state(i));
    EXPECT_EQ("1 -", state(n));
    EXPECT_EQ("-1 -", state(other));
    EXPECT_EQ("-1 -", state(notIp));
    const std::string io = std::to_string(i), no = std::to_string(n);
    // The interface is announced before its node, and the node's event carries no address, since a
    // node gets only the mark.
    EXPECT_EQ((std::vector<std::string>{"10.1.2.7|Normalized interface '10.1.2.7' detected|T " + io + " 192.168.2.7",
                                        "node1|Normalized node 'node1' detected|T " + no}),
              events());
    EXPECT_NE(std::string::npos, log().find("Starting update of qzwdb objects, version 1.0, at DATE:\n"));
    EXPECT_NE(std::string::npos, log().find("Completed update of qzwdb objects at DATE.\n\n"));

    // the same store again: nothing to say
    zrulvo({"-s"});
    EXPECT_EQ("1 192.168.2.7", state(i));
    EXPECT_TRUE(events().empty());
}

TEST_F(Process, MarkedInterfaceWithAnotherAddressGetsTheNewOne) {
    qztest::writeFile(Store, storeWith(Entry10));
    QZwObjectId n = node("node1");
    mark(n);
    // Marked, but with an address that no longer follows from the store; the next interface is
    // marked and has none at all. Both must be rewritten, and the log shows the missing one as ''.
    QZwObjectId i = iface("if1", "10.1.2.7", n, true, "192.168.9.9");
    QZwObjectId j = iface("if2", "10.1.3.3", n, true, nullptr);
    zrulvo({"-s"});
    EXPECT_EQ("1 192.168.2.7", state(i));
    EXPECT_EQ("1 192.168.3.3", state(j));
    std::string l = log();
    EXPECT_NE(std::string::npos, l.find("WARNING: Replacing TrueIpAddr value '192.168.9.9' in interface object " +
                                        std::to_string(i) + " with '192.168.2.7'\n"));
    EXPECT_NE(std::string::npos, l.find("WARNING: Replacing TrueIpAddr value '' in interface object " +
                                        std::to_string(j) + " with '192.168.3.3'\n"));
    EXPECT_EQ(2u, events().size()) << "two interface events, the node was marked already";
}

// One row of expectations for a run of zrulvo -s with the given flags; the states are written in
// the form that state() returns.
struct FlagCase {
    const char* label;
    std::vector<std::string> flags;
    // The word the log uses for the run in its starting line.
    const char* mode;
    // after the run: matched interface, unmatched interface, their node; the
    // other node keeps a marked interface of its own
    const char* matched;
    const char* unmatched;
    const char* node;
    const char* node2;
    // Total over interfaces and nodes, as each object that changes sends one event.
    size_t events;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.label; }

class ProcessFlags : public Process, public ::testing::WithParamInterface<FlagCase> {};

// Each node has one interface inside the range of the store and one outside it, all marked
// beforehand, so the flags alone decide which marks survive.
TEST_P(ProcessFlags, RefreshAndUnnormalize) {
    const FlagCase& c = GetParam();
    qztest::writeFile(Store, storeWith(Entry10));
    QZwObjectId n = node("node1");
    mark(n);
    QZwObjectId matched = iface("if1", "10.1.2.7", n, true, "192.168.2.7");
    QZwObjectId unmatched = iface("if2", "10.9.9.9", n, true, "1.2.3.4");
    QZwObjectId n2 = node("node2");
    mark(n2);
    QZwObjectId gone = iface("if3", "10.8.8.8", n2, true, "5.6.7.8");
    iface("if4", "10.1.8.9", n2, true, "192.168.8.9");
    std::vector<std::string> args = {"-s"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    zrulvo(args);
    EXPECT_EQ(c.matched, state(matched));
    EXPECT_EQ(c.unmatched, state(unmatched));
    EXPECT_EQ(c.node, state(n));
    // Not a column of the table: the unmatched interface of node2 keeps its values in the plain
    // update and loses them under every flag.
    EXPECT_EQ(std::string(c.label) == "update" ? "1 5.6.7.8" : "0 -", state(gone));
    EXPECT_EQ(c.node2, state(n2));
    EXPECT_EQ(c.events, events().size());
    EXPECT_NE(std::string::npos, log().find(std::string("Starting ") + c.mode + " of qzwdb objects"));
}

// A refresh clears if2 and if3, hence 2 events, and if1 and if4 keep their nodes marked. With -f
// four interfaces and two nodes are cleared, hence 6, and if1 is not marked again although the
// store covers it. Given both flags, -f wins. The labels serve as test names, so they must be
// single words.
INSTANTIATE_TEST_SUITE_P(
    Flags, ProcessFlags,
    ::testing::Values(
        // unmatched interfaces are left alone without a flag
        FlagCase{"update", {}, "update", "1 192.168.2.7", "1 1.2.3.4", "1 -", "1 -", 0},
        // -u: the unmatched interfaces lose the mark; their nodes keep theirs while
        // another of their interfaces is still marked
        FlagCase{"refresh", {"-u"}, "refresh", "1 192.168.2.7", "0 -", "1 -", "1 -", 2},
        // -f: every marked interface, and each node with its last one
        FlagCase{"unnormalize", {"-f"}, "UNnormalization", "0 -", "0 -", "0 -", "0 -", 6},
        FlagCase{"both", {"-f", "-u"}, "UNnormalization", "0 -", "0 -", "0 -", "0 -", 6}),
    [](const ::testing::TestParamInfo<FlagCase>& i) { return std::string(i.param.label); });

struct StoreCase {
    const char* label;
    std::string store;
    const char* logLine;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.label; }

class ProcessStores : public Process, public ::testing::WithParamInterface<StoreCase> {};

// The interface would match the usual entry, so in the cases that contain it an unset mark shows
// that the store was rejected and not just that nothing fitted. The run still ends with status 0,
// which the helper checks.
TEST_P(ProcessStores, StoreThatCannotBeUsedChangesNothing) {
    const StoreCase& c = GetParam();
    qztest::writeFile(Store, c.store);
    QZwObjectId n = node("node1");
    QZwObjectId i = iface("if1", "10.1.2.7", n);
    zrulvo({"-s"});
    EXPECT_EQ("-1 -", state(i));
    EXPECT_EQ("-1 -", state(n));
    EXPECT_NE(std::string::npos, log().find(c.logLine)) << log();
    EXPECT_TRUE(events().empty());
}

// Only the version text differs between the last two cases: 1.1 is readable but not supported,
// while x is no version at all and is reported as corruption.
INSTANTIATE_TEST_SUITE_P(
    Stores, ProcessStores,
    ::testing::Values(
        StoreCase{"empty", storeWith(""), "WARNING: File '/usr/QZ/databases/ULVO/Master.store' has no usable entries.\n"},
        StoreCase{"noversion", "# nothing\n" + Entry10,
                  "WARNING: File '/usr/QZ/databases/ULVO/Master.store' is missing the version information; exiting.\n"},
        StoreCase{"v11", storeWith(Entry10, "1.1"),
                  "WARNING: File '/usr/QZ/databases/ULVO/Master.store' has unsupported version '1.1'\n"},
        StoreCase{"corruptversion", storeWith(Entry10, "x"),
                  "ERROR: File '/usr/QZ/databases/ULVO/Master.store' is corrupt; missing or invalid ULVO version information.\n"}),
    [](const ::testing::TestParamInfo<StoreCase>& i) { return std::string(i.param.label); });

TEST_F(Process, MissingStoreChangesNothing) {
    QZwObjectId i = iface("if1", "10.1.2.7", node("node1"));
    // Even with -f, which needs no match in the store, a store that cannot be opened stops the
    // work. The mark stays unset and is not written as 0.
    zrulvo({"-s", "-f"});
    EXPECT_EQ("-1 -", state(i));
    EXPECT_NE(std::string::npos,
              log().find("Unable to load file '/usr/QZ/databases/ULVO/Master.store'; file not opened successfully.\n"));
}

// A refresh reads the store while a build rewrites it: it must always see a
// whole store, never an empty or half-written one.
TEST_F(Process, RefreshBesideABuildKeepsCoveredInterfaces) {
    for (int t = 0; t < 150; ++t) {
        char text[160];
        snprintf(text, sizeof text, "10.2.%d.%d\n1.0\n10.%d.0.0 192.%d.0.0 255.255.0.0\n", t / 200, t % 200, t + 10,
                 t % 250);
        qztest::writeFile(Dir + "n" + std::to_string(t) + ".xlate", text);
    }
    ASSERT_EQ(0, run("zrulvo", {"-b"}).exitCode());
    // The interface lies in the range of the store's last entry: the one a
    // half-written store would lack longest.
    std::string store = qztest::readFile(Store);
    // Entry lines begin with two blanks and comment lines with #, so the last newline followed by
    // two blanks stands just before the last entry.
    size_t last = store.rfind("\n  ", store.size() - 2);
    ASSERT_NE(std::string::npos, last);
    char norm[32], real[32];
    ASSERT_EQ(2, sscanf(store.c_str() + last, " %31s %31s", norm, real));
    std::string seen(norm), truth(real);
    seen = seen.substr(0, seen.size() - 3) + "2.7";
    truth = truth.substr(0, truth.size() - 3) + "2.7";
    QZwObjectId n = node("node1");
    QZwObjectId i = iface("if1", seen.c_str(), n);
    // Marks the interface and its node once with no build running. The events of this run are then
    // drained, so that the final check sees only those of the rounds.
    zrulvo({"-s"});
    ASSERT_EQ("1 " + truth, state(i));
    events();
    for (int round = 0; round < 25; ++round) {
        pid_t b = qztest::startProgram({qztest::binPath("zrulvo"), "-b"});
        // With -u a store that lacked the last entry would cost the interface its mark, so a torn
        // read becomes visible as a changed state.
        qztest::RunResult r = run("zrulvo", {"-s", "-u"});
        EXPECT_EQ(0, r.exitCode());
        // Waiting for the build here keeps the rounds apart: each has just one writer beside one
        // reader.
        int st = qztest::waitExit(b, 60000);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        // Checked in every round because a later refresh with a whole store would mark the
        // interface again and hide the loss.
        ASSERT_EQ("1 " + truth, state(i)) << "round " << round;
    }
    // Losing the mark and getting it back would both send events, so silence over all rounds
    // confirms that neither happened.
    EXPECT_TRUE(events().empty());
}

TEST_F(Process, NoDatabaseFailsTheRun) {
    // The test lets go of its own connection before the database is removed beneath it.
    QZwDone();
    system("rm -rf /usr/QZ/databases/default");
    // The store is valid, so the failure can only come from the database. Unlike an unusable
    // store, this ends the run with status 1.
    qztest::writeFile(Store, storeWith(Entry10));
    qztest::RunResult r = run("zrulvo", {"-s"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_NE(std::string::npos,
              log().find("Unable to connect to object database; the qzwdb daemon must be running. Exiting.\n"));
}

}  // namespace

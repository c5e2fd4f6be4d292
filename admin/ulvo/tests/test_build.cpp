// Build mode of zrulvo against node tables in the translation directory: the
// master store it writes, what the log and trace say, and the conflict event
// on the trap stream of a running trapd.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "small_disk.h"
#include "ulvo_fixture.h"

namespace {

using namespace ulvotest;

// Runs zrulvo over small node tables and compares the master store, log, trace and trap stream
// with expected text. The helpers ahead of the fixture rebuild the store from header, alias and
// entry lines, with DATE standing where a run writes its time. Tests on the Build fixture start
// trapd first, since a build that cannot connect to it ends with status 1; those on the bare base
// fixture leave it out to get that failure. Where the outcome hangs on the order in which the
// directory is listed, the test takes that order from the trace.
const std::string Hashes(81, '#');
const std::string Heading = "# \n# Normalized Address   Real Address         Translation Mask       ULVO Owner    \n";

// The count is of entries kept, not of lines read: the pair test reads four table lines and
// expects 2 here.
std::string header(int entries) {
    return Hashes + "\n# Version 1.0 Master ULVO Store as of DATE (" + std::to_string(entries) + " entries)\n" +
           Heading + Hashes + "\n";
}

std::string entry(const char* n, const char* r, const char* m, const char* o) {
    char buf[256];
    snprintf(buf, sizeof buf, "  %-21s%-21s%-21s  %-20s\n", n, r, m, o);
    return buf;
}

std::string alias(const char* o) { return std::string("# Entries from ULVO alias '") + o + "':\n"; }

// The node tables in the order the trace says they were listed.
std::vector<std::string> listed(const std::string& trace) {
    std::vector<std::string> out;
    const std::string tag = "Adding file '";
    // The search resumes one character past the last hit, so repeated tags are all found in trace
    // order. A trace without the tag gives an empty vector.
    for (size_t p = trace.find(tag); p != std::string::npos; p = trace.find(tag, p + 1)) {
        size_t b = p + tag.size();
        out.push_back(trace.substr(b, trace.find('\'', b) - b));
    }
    return out;
}

class Build : public UlvoTest {
protected:
    void SetUp() override {
        UlvoTest::SetUp();
        startTrapd();
        // The conflict event names a node by host name, so the two owners of the conflict test
        // must resolve to nodea and nodeb.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.0.0.1 nodea\n10.0.0.2 nodeb\n"));
    }
    // Called without arguments it still expects a build, as the test of bad tables does. The
    // status is checked with EXPECT, so a failed run goes on to show how its store and log differ.
    qztest::RunResult build(std::vector<std::string> extra = {}) {
        qztest::RunResult r = run("zrulvo", extra);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        return r;
    }
    std::string store() { return masked(qztest::readFile(Store)); }
};

TEST_F(Build, EmptyDirectoryGivesTheHeaderAlone) {
    // An empty directory is a normal build with status 0: the store is still written, and the log
    // holds just the start and completion lines.
    build({"-b"});
    EXPECT_EQ(header(0), store());
    EXPECT_EQ("Starting build of Master.store, version 1.0, at DATE:\nCompleted building Master.store at DATE.\n\n",
              log());
    EXPECT_TRUE(noEvent());
    struct stat st;
    ASSERT_EQ(0, stat(Store.c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777);
}

TEST_F(Build, ConflictKeepsTheEntryListedFirstAndAnnouncesTheOther) {
    qztest::writeFile(Dir + "a.xlate", "10.0.0.1 owner of a\n1.0\n10.1.0.0 192.168.0.0 255.255.0.0 extra\n");
    // Runs of blanks and a tab separate the columns as well as one blank does. The second entry
    // overlaps nothing, so it must be kept even when the first one is refused.
    qztest::writeFile(Dir + "b.xlate", "10.0.0.2\n1.0\n10.1.2.0   172.16.2.0\t255.255.255.0\n20.0.0.0 30.0.0.0 255.0.0.0\n");
    build({"-l", "/tmp/trace"});
    std::string trace = masked(qztest::readFile("/tmp/trace"));
    std::vector<std::string> order = listed(trace);
    ASSERT_EQ(2u, order.size()) << trace;
    bool aFirst = order[0] == Dir + "a.xlate";
    const char* loser = aFirst ? "nodeb" : "nodea";
    if (aFirst) {
        EXPECT_EQ(header(2) + alias("10.0.0.1") + entry("10.1.0.0", "192.168.0.0", "255.255.0.0", "10.0.0.1") +
                      alias("10.0.0.2") + entry("20.0.0.0", "30.0.0.0", "255.0.0.0", "10.0.0.2"),
                  store());
        EXPECT_NE(std::string::npos,
                  log().find("WARNING: ignoring entry for Normalized IP Address '10.1.2.0' from ULVO node 10.0.0.2;\n"
                             "         this entry conflicts with an entry from ULVO node 10.0.0.1\n"));
        EXPECT_NE(std::string::npos,
                  trace.find("Comparing ULVO entry '2010a'(masked to 10a) with Master entry '10a' (masked to 10a);\n"
                             "\tusing smaller mask value 'ffff' of ULVO's 'ffffff' and Master's 'ffff'\n"
                             "\tNOT adding entry for Normalized IP Address '10.1.2.0' from ULVO node 10.0.0.2;\n"
                             "\t    this entry conflicts with an entry from ULVO node 10.0.0.1\n"))
            << trace;
    } else {
        EXPECT_EQ(header(2) + alias("10.0.0.2") + entry("10.1.2.0", "172.16.2.0", "255.255.255.0", "10.0.0.2") +
                      entry("20.0.0.0", "30.0.0.0", "255.0.0.0", "10.0.0.2"),
                  store());
        EXPECT_NE(std::string::npos,
                  log().find("WARNING: ignoring entry for Normalized IP Address '10.1.0.0' from ULVO node 10.0.0.1;\n"));
    }
    Event ev;
    // One refused entry gives exactly one event, and its first text is the node whose entry was
    // dropped, not the one whose entry stayed.
    ASSERT_TRUE(nextEvent(&ev));
    EXPECT_EQ(58916871, ev.id);
    EXPECT_EQ((std::vector<std::string>{loser, "Conflicting entry detected in ULVO Table; status changed to:",
                                        "User2", "qzentrix"}),
              ev.texts);
    EXPECT_TRUE(noEvent());
}

TEST_F(Build, PairDuplicatesEnterOnceWithTheirTraceLines) {
    // Both files carry the same owner and the same entries, so the store comes out alike whichever
    // is listed first, and the order need not be looked up.
    const std::string table = "10.0.0.5\n1.0\n10.5.0.0 192.168.5.0 255.255.255.0\n10.6.0.0 192.168.6.0 255.255.255.0\n";
    qztest::writeFile(Dir + "p.xlate", table);
    qztest::writeFile(Dir + "r.xlate", table);
    build({"-l", "/tmp/trace"});
    EXPECT_EQ(header(2) + alias("10.0.0.5") + entry("10.5.0.0", "192.168.5.0", "255.255.255.0", "10.0.0.5") +
                  entry("10.6.0.0", "192.168.6.0", "255.255.255.0", "10.0.0.5"),
              store());
    std::string trace = qztest::readFile("/tmp/trace");
    // Each of the two entries must be reported as a duplicate, so a check that stopped after the
    // first match of a table would fail here.
    for (const char* n : {"10.5.0.0' + '192.168.5.0", "10.6.0.0' + '192.168.6.0"}) {
        std::string line = std::string("\tIgnoring duplicate entry '") + n +
                           "' + '255.255.255.0' from ULVO alias '10.0.0.5'.\n\t==> Duplicate entry is from a "
                           "ULVO-P/ULVO-R pair.\n";
        EXPECT_NE(std::string::npos, trace.find(line)) << trace;
    }
    EXPECT_TRUE(noEvent()) << "duplicates are no conflict";
}

TEST_F(Build, BadTablesAreSkippedAsTheirFaultsSay) {
    qztest::writeFile(Dir + "v2.xlate", "10.0.0.7\n2.0\n10.7.0.0 1.1.0.0 255.255.0.0\n");
    // The second entry lacks its third column. The entry before it is kept and the good one after
    // it is dropped, because reading ends at the bad line.
    qztest::writeFile(Dir + "corrupt.xlate", "10.0.0.8\n1.0\n10.8.0.0 1.8.0.0 255.255.0.0\n10.9.0.0 1.9.0.0\n10.10.0.0 1.10.0.0 255.255.0.0\n");
    qztest::writeFile(Dir + "noowner.xlate", "\n1.0\n");
    qztest::writeFile(Dir + "empty.xlate", "");
    qztest::writeFile(Dir + "nover.xlate", "10.0.0.9\nabc\n");
    qztest::writeFile(Dir + "blank.xlate", "10.0.0.11\n1.0\n\n10.11.0.0 1.11.0.0 255.255.0.0\n");
    // Neither this name, which is the bare suffix, nor the next one, with a shorter suffix, counts
    // as a table. Their contents are valid, so a wrongly accepted file would raise the entry
    // count.
    qztest::writeFile(Dir + ".xlate", "10.0.0.10\n1.0\n10.99.0.0 1.99.0.0 255.255.0.0\n");
    qztest::writeFile(Dir + "other.xlat", "10.0.0.10\n1.0\n10.98.0.0 1.98.0.0 255.255.0.0\n");
    // A link to nowhere has a proper table name but cannot be opened, which reaches the open error
    // without relying on file permissions.
    ASSERT_EQ(0, symlink("/nonexistent", (Dir + "gone.xlate").c_str()));
    const std::string before = qztest::readFile(Dir + "corrupt.xlate");
    build();
    // Of all these files only the first entry of corrupt.xlate survives, and the run still ends
    // with status 0.
    EXPECT_EQ(header(1) + alias("10.0.0.8") + entry("10.8.0.0", "1.8.0.0", "255.255.0.0", "10.0.0.8"), store());
    std::string l = log();
    for (const std::string& line : {
             "WARNING: File '" + Dir + "v2.xlate' has unsupported version '2.0'; skipping file.\n",
             "WARNING: Ignoring file '" + Dir + "v2.xlate' due to errors; ensure that the ULVO is configured and functioning properly.\n",
             "WARNING: Detected (possibly) corrupt entry in file '" + Dir + "corrupt.xlate'; skipping remaining entries.\n",
             "WARNING: File '" + Dir + "noowner.xlate' is missing the owner IP address; skipping file.\n",
             "WARNING: File '" + Dir + "empty.xlate' is missing the owner IP address; skipping file.\n",
             "WARNING: File '" + Dir + "nover.xlate' is missing the ULVO version information; skipping file.\n",
             "WARNING: File '" + Dir + "blank.xlate' has 0 entries\n",
             "ERROR: unable to open ULVO file '" + Dir + "gone.xlate'; skipping it.\n"})
        EXPECT_NE(std::string::npos, l.find(line)) << line << "\nin\n" << l;
    EXPECT_EQ(std::string::npos, l.find("/.xlate")) << "a file named .xlate is no table";
    EXPECT_EQ(before, qztest::readFile(Dir + "corrupt.xlate")) << "node tables are never changed";
}

TEST_F(Build, OnlyTheFirst256TablesAreUsed) {
    for (int i = 0; i < 257; ++i) {
        char name[64], text[128];
        snprintf(name, sizeof name, "n%03d.xlate", i);
        snprintf(text, sizeof text, "10.1.%d.%d\n1.0\n11.%d.%d.0 12.0.0.0 255.255.255.0\n", i / 200, i % 200,
                 i / 200, i % 200);
        qztest::writeFile(Dir + name, text);
    }
    build({"-l", "/tmp/trace"});
    std::vector<std::string> order = listed(qztest::readFile("/tmp/trace"));
    EXPECT_EQ(256u, order.size());
    std::string s = store();
    EXPECT_NE(std::string::npos, s.find("(256 entries)"));
    // the table that was not listed contributed nothing
    for (int i = 0; i < 257; ++i) {
        char name[64], n[32];
        snprintf(name, sizeof name, "n%03d.xlate", i);
        // The blanks on both sides tie the match to a complete address in the first column.
        snprintf(n, sizeof n, "  11.%d.%d.0 ", i / 200, i % 200);
        bool used = std::find(order.begin(), order.end(), Dir + name) != order.end();
        EXPECT_EQ(used, s.find(n) != std::string::npos) << name;
    }
}

TEST_F(Build, AliasLineAtEveryChangeOfOwner) {
    qztest::writeFile(Dir + "x.xlate", "10.0.0.1\n1.0\n10.1.0.0 1.1.0.0 255.255.0.0\n");
    build();
    qztest::writeFile(Dir + "y.xlate", "10.0.0.2\n1.0\n10.2.0.0 1.2.0.0 255.255.0.0\n");
    // The second build must replace the store. Had the alias line of the first build stayed, there
    // would be three such lines, not two.
    build({"-l", "/tmp/trace"});
    std::vector<std::string> order = listed(qztest::readFile("/tmp/trace"));
    std::string s = store();
    // Quotes occur only in alias lines, two in each, so half their number is the number of alias
    // lines.
    EXPECT_EQ(2, std::count(s.begin(), s.end(), '\'') / 2) << s;
}

// The log on a disk that fills: a line the disk takes only part of is cut
// off again, so the log holds each line whole or not at all.
TEST_F(UlvoTest, ALineIsInTheLogWholeOrNotAtAll) {
    for (const qztest::DiskState& c : qztest::kFullOrRoom) {
        SCOPED_TRACE(c.what);
        qztest::SmallDisk disk("/usr/QZ/log");
        ASSERT_TRUE(disk.mounted()) << disk.why();
        // The expected trapd message is longer than the 30 given here, so on the full disk the
        // room left at the end of the log could hold only part of it.
        const std::string before = qztest::endShortOfAPage(Log, 30, 0644);
        if (c.full) {
            ASSERT_TRUE(disk.fill());
        }
        // No trapd: it says so and ends.
        EXPECT_EQ(1, run("zrulvo", {"-b"}).exitCode());
        std::string fault;
        // The text from before the run is handed back in, so only what this run appended is
        // judged.
        const std::string said = qztest::linesAdded(Log, before, &fault);
        EXPECT_EQ("", fault);
        if (c.full) {
            EXPECT_EQ("", said);
        } else {
            EXPECT_NE(std::string::npos, said.find("Unable to connect to trapd daemon")) << said;
        }
    }
}

}  // namespace

// Runs that cannot do their work end with status 1 and say why in the log.
TEST_F(UlvoTest, MissingDirectoryOrTrapdFailsTheRun) {
    // No trapd runs here either, yet only the directory is reported, so its check comes before the
    // connection.
    rmdir(Dir.c_str());
    qztest::RunResult r = run("zrulvo", {});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Detected missing QZ ULVO file(s); re-install QZ ULVO components. Exiting.\n",
              log());
    mkdir(Dir.c_str(), 0755);
    // The log is removed so that the exact comparison below sees the second run alone.
    unlink(Log.c_str());
    r = run("zrulvo", {"-b"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("Unable to connect to trapd daemon (unable to send ULVO events). Exiting.\n", log());
    // The connection is tried before the store is written, so a run that fails there leaves no
    // store behind.
    EXPECT_NE(0, access(Store.c_str(), F_OK));
}

TEST_F(UlvoTest, UsageAndUnwritableLog) {
    qztest::RunResult r = run("zrulvo", {"-h"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ(0u, r.out.find("QZ ULVO Master Store Utility\n\nUsage: zrulvo {-b | -s} [-f] [-l traceFile] [-u] [-h|?]\n\n"));
    EXPECT_EQ(r.out, run("zrulvo", {"-?"}).out);
    // An unknown option and a stray operand print the same usage as -h, but with status 1 and a
    // message on standard error.
    for (const char* wrong : {"-x", "extra"}) {
        const qztest::RunResult refused = run("zrulvo", {wrong});
        EXPECT_EQ(1, refused.exitCode()) << wrong;
        EXPECT_EQ(r.out, refused.out) << wrong;
        EXPECT_NE("", refused.err) << wrong;
    }
    // a directory in place of the log: the log goes to standard error
    unlink(Log.c_str());
    // Opening a directory for writing fails even for root, whom permission bits would not stop.
    ASSERT_EQ(0, mkdir(Log.c_str(), 0755));
    r = run("zrulvo", {"-b"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(0u, r.err.find("Cannot open error log file '/usr/QZ/log/zrulvo.log'; errors will be logged to stderr at "));
    EXPECT_NE(std::string::npos, r.err.find("Unable to connect to trapd daemon"));
}

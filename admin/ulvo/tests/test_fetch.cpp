// ulvofetch against our ulvo-infod in a private network namespace: the table
// file it leaves, the log lines, and the exit status, for nodes that behave
// and nodes that do not.
#include <dirent.h>

#include "station.h"
#include "ulvo_fixture.h"
#include "require.h"

namespace {

using namespace ulvotest;

// Runs ulvofetch against a ulvo-infod on the loopback address and checks the table file, log and
// exit status it leaves. The fixture writes the served table, and a test then starts the daemon
// with options that shape or break the transfer, or leaves it out to have the connection refused.
// The table file is made early in a run, so several failures still leave one, empty or partly
// filled, and the tests pin down its content along with the log.
const std::string Usage =
    "QZ ULVO Client Utility\n\n"
    "Usage: ulvofetch -n {nodename | IP address} [-l traceFile] [-r] [-h|?]\n\n"
    "Details:\n"
    "   -n            : The IP name or IP address of the ULVO server node.\n"
    "   -r            : Use this option to retrieve the nat.xlate file.\n"
    "   -l traceFile  : Optionally specify a trace file to store progress messages.\n"
    "   -h or -?      : Causes this usage information to be displayed.\n\n";

// Trailing blanks, tabs and carriage returns must go, while blanks between columns stay. Thus
// "1.0", a tab and a newline arrive as "1.0" and a newline.
const std::string Table = "10.0.0.1  \r\n1.0\t\n10.1.0.0 192.168.0.0 255.255.0.0 \r\n10.2.0.0 172.16.0.0 255.255.0.0\n";
const std::string Stored = "10.0.0.1\n1.0\n10.1.0.0 192.168.0.0 255.255.0.0\n10.2.0.0 172.16.0.0 255.255.0.0\n";

class Fetch : public UlvoTest {
protected:
    void SetUp() override {
        std::string why;
        // This comes first because the daemon is awaited on the fixed port 40001; in a namespace
        // of its own the test meets no other listener there.
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        UlvoTest::SetUp();
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.0.1 ulvonode\n"));
        qztest::writeFile("/tmp/table", Table);
    }
    void TearDown() override {
        // Tests that never start the daemon leave infod_ at -1, and there is nothing to stop.
        if (infod_ > 0) qztest::stopProgram(infod_);
        UlvoTest::TearDown();
    }
    // The table must be in /tmp/table before this call. The wait for the port keeps a fetch from
    // being refused while the daemon is still starting. A failed ASSERT leaves only this helper,
    // not the calling test.
    void startInfod(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {qztest::binPath("ulvo-infod"), "-b", "127.0.0.1", "-f", "/tmp/table"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        infod_ = qztest::startProgram(argv);
        ASSERT_GT(infod_, 0);
        ASSERT_TRUE(qztest::waitForTcpAddress("127.0.0.1", 40001, 20000));
    }
    qztest::RunResult fetch(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), qztest::binPath("ulvofetch"));
        return qztest::runProgram(args, "", env);
    }
    // Names with a leading dot are passed over, which drops the directory's own "." and "..". A
    // directory that cannot be opened gives an empty list.
    std::vector<std::string> files() {
        std::vector<std::string> out;
        DIR* d = opendir(Dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        if (d) closedir(d);
        return out;
    }
    pid_t infod_ = -1;
};

// The node is both the argument of -n and the stem of the table file, so the cases with ulvonode
// also show that the file is named as typed, not by the resolved address.
struct ShapeCase {
    const char* label;
    std::vector<std::string> infod;
    const char* node;
};

// GoogleTest finds this by its name and prints the label in failures instead of the raw bytes of
// the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class FetchShapes : public Fetch, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(FetchShapes, TableArrivesWholeAndTrimmed) {
    startInfod(GetParam().infod);
    qztest::RunResult r = fetch({"-r", "-n", GetParam().node});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(Stored, qztest::readFile(Dir + GetParam().node + ".xlate"));
    EXPECT_EQ("", log());
}

// The labels contain blanks, which test names may not, so the index is used: case0 to case3. In
// the last case the connection closes without an end mark, and the table still counts as whole.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FetchShapes,
    ::testing::Values(ShapeCase{"several strings in one segment", {}, "127.0.0.1"},
                      ShapeCase{"strings split across segments", {"-c", "3"}, "ulvonode"},
                      ShapeCase{"one byte at a time", {"-c", "1"}, "ulvonode"},
                      ShapeCase{"close without end", {"-E"}, "127.0.0.1"}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return "case" + std::to_string(i.index); });

// In pieces of 700 the 5000 characters need at least eight, so the line must be joined across many
// reads. It also stands where the version belongs, and the fetch stores it without objecting.
TEST_F(Fetch, LongLinesAreKeptWhole) {
    std::string longLine(5000, 'x');
    qztest::writeFile("/tmp/table", "10.0.0.1\n" + longLine + "\n");
    startInfod({"-c", "700"});
    EXPECT_EQ(0, fetch({"-n", "127.0.0.1"}).exitCode());
    EXPECT_EQ("10.0.0.1\n" + longLine + "\n", qztest::readFile(Dir + "127.0.0.1.xlate"));
}

TEST_F(Fetch, ReceiveErrorKeepsTheLinesRead) {
    // Error 104 is a connection reset on Linux. The lines that came before it stay in the file,
    // although the run ends with status 1.
    startInfod({"-R"});
    qztest::RunResult r = fetch({"-n", "127.0.0.1"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(Stored, qztest::readFile(Dir + "127.0.0.1.xlate"));
    std::string l = log();
    EXPECT_NE(std::string::npos, l.find("ERROR: got socket error 104 while reading from remote host\n"
                                        "ERROR: unable to download nat.xlate file from ULVO node 127.0.0.1\n"))
        << l;
}

TEST_F(Fetch, RefusedConnectWritesItsLine) {
    // No daemon was started, so the connection is refused at once. The error line goes to the
    // table file as well as to the log.
    qztest::RunResult r = fetch({"-n", "127.0.0.1"});
    EXPECT_EQ(1, r.exitCode());
    const std::string line = "ERROR: unable to connect to ulvo-infod daemon on ULVO node 127.0.0.1\n";
    EXPECT_EQ(line, qztest::readFile(Dir + "127.0.0.1.xlate"));
    EXPECT_EQ(line, log());
}

TEST_F(Fetch, SilentNodeTimesOut) {
    startInfod({"-S"});
    // The short timeout keeps the test quick. Error 11 is EAGAIN, which a Linux socket read
    // returns when its time limit runs out. The file exists by then but is empty.
    qztest::RunResult r = fetch({"-n", "127.0.0.1"}, {"ULVO_TIMEOUT=1"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("", qztest::readFile(Dir + "127.0.0.1.xlate"));
    std::string l = log();
    EXPECT_NE(std::string::npos, l.find("ERROR: got socket error 11 while reading from remote host\n"
                                        "ERROR: unable to retrieve ULVO version number on socket connection to "
                                        "ULVO node 127.0.0.1; no file downloaded.\n"))
        << l;
    EXPECT_NE(std::string::npos, l.find("WARNING: unable to cleanly close connection to ULVO node 127.0.0.1\n")) << l;
}

TEST_F(Fetch, UnresolvableNode) {
    // The top-level name .invalid is reserved and never resolves. The empty file below shows that
    // it is created before the name is looked up.
    qztest::RunResult r = fetch({"-n", "nosuchnode.invalid"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("ERROR: unable to resolve ULVO node name nosuchnode.invalid into an IP Address\n", log());
    EXPECT_EQ("", qztest::readFile(Dir + "nosuchnode.invalid.xlate"));
}

TEST_F(Fetch, NodeNamesThatCannotNameAFileAreRefused) {
    for (const std::string& node : {std::string("../etc/x"), std::string("a/b"), std::string(".hidden"),
                                    std::string(".."), std::string(99, 'n')}) {
        // A fresh log for each name lets the comparison be exact.
        unlink(Log.c_str());
        qztest::RunResult r = fetch({"-n", node});
        EXPECT_EQ(1, r.exitCode()) << node;
        EXPECT_EQ("ERROR: refusing ULVO node name '" + node + "'; it cannot name a table file.\n", log());
    }
    EXPECT_TRUE(files().empty());
    // This name passes the check and fails only later, when it cannot be resolved. The table file
    // left behind is the proof, 98 characters being the limit.
    qztest::RunResult r = fetch({"-n", std::string(98, 'n')});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(std::vector<std::string>{std::string(98, 'n') + ".xlate"}, files()) << "98 characters still fit";
}

TEST_F(Fetch, UsageAndMissingNode) {
    qztest::RunResult r = fetch({});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(Usage, r.out);
    EXPECT_EQ("Must specify the ULVO's IP name or IP Address with -n.\n", log());
    EXPECT_TRUE(files().empty());
    r = fetch({"-h"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ(Usage, r.out);
    EXPECT_EQ(Usage, fetch({"-?"}).out);
    // A mistyped option or a stray operand fetches nothing.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-z", "-n", "x"},
                                                 std::vector<std::string>{"-n", "x", "y"}}) {
        r = fetch(args);
        EXPECT_EQ(1, r.exitCode()) << args[0];
        EXPECT_EQ(Usage, r.out);
        EXPECT_NE("", r.err);
    }
    EXPECT_TRUE(files().empty());
    // The directory can be removed because no run above left a table in it. A fetch without it
    // must fail.
    rmdir(Dir.c_str());
    EXPECT_EQ(1, fetch({"-n", "x"}).exitCode());
}

}  // namespace

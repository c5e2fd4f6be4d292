// qzaddobj and qzdelobj for real: against a master regsvcd behind pmd (the
// requests through the postmaster), and on the database file itself when no
// postmaster answers. What they leave in the start-up file is compared
// whole; their messages and exit statuses as tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "orslock.h"
#include "pmd_fixture.h"
#include "qztest.h"

namespace {

using orstest::liveEntries;

const char* kSuf = "/usr/QZ/conf/qzsuf";
const char* kDb = "/usr/QZ/conf/qzors";

// Live entries as "agent|class|instance|ops|stack|qos|password|target|host".
std::vector<std::string> entries() {
    std::vector<std::string> out;
    ORSf db(kDb);
    QZsOrsEntry e;
    db.Top();
    while (db.Get(&e) == 0) {
        if (e.objectClass == ORS_MASTER_CLASS || e.objectClass == ORS_SLAVE_CLASS) continue;
        out.push_back(e.agent + "|" + e.objectClass + "|" + e.objectInstance + "|" + e.operations + "|" + e.stack +
                      "|" + e.qos + "|" + e.password + "|" + e.targetHost + "|" + e.hostName);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string lrf(const std::string& name, const std::string& text) {
    const std::string path = "/tmp/" + name + ".lrf";
    qztest::writeFile(path, text);
    return path;
}

qztest::RunResult run(const std::string& prog, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {qztest::binPath(prog)};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {}, 120000);
}

const std::string kBanner = "qzaddobj - Static Registration Utility\n";
const std::string kDone = "Successful Completion\n";

class Qzaddobj : public orstest::MasterTest {
protected:
    void SetUp() override {
        MasterTest::SetUp();
        unlink(kSuf);
    }
};

TEST_F(Qzaddobj, RegistersReplacesAndRemovesThroughTheMaster) {
    startAll();
    if (HasFatalFailure()) return;
    addHosts("10.77.0.1 twin\n10.77.0.2 twin\n");
    const std::string feeder = lrf("OMfeed",
                                   "# a feeder\n"
                                   "OMfeed:/usr/QZ/bin/OMfeed:QZs_CMOT_UDP\n"
                                   "QZs_NO_START:dadi::QZs_WELL_BEHAVED:15:\n"
                                   "1.3.6.1.4.1.59413.9.1:feed=!,at=~:QZs_GETR/QZs_DELE\n"
                                   "1.3.6.1.4.1.59413.9.2:one=\\041:*:QZs_ASNMP:x=y/QZs_Pwd=s\\145cret\n");
    auto r = run("qzaddobj", {"-t", "twin", feeder});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << log();
    EXPECT_EQ(kBanner + kDone, r.out);
    EXPECT_EQ("", r.err);
    const std::string me = me_;
    const std::vector<std::string> want = {
        "OMfeed|1.3.6.1.4.1.59413.9.1|feed=twin,at=10.77.0.1|YNNNNNYNNNN|QZs_ACMOT|QZs_CMOT_UDP||twin|" + me,
        "OMfeed|1.3.6.1.4.1.59413.9.1|feed=twin,at=10.77.0.2|YNNNNNYNNNN|QZs_ACMOT|QZs_CMOT_UDP||twin|" + me,
        "OMfeed|1.3.6.1.4.1.59413.9.2|one=!|YYYYYYYYNNY|QZs_ASNMP|QZs_SNMP_UDP|secret|twin|" + me,
    };
    EXPECT_EQ(want, entries());
    EXPECT_EQ("0:OMfeed:/usr/QZ/bin/OMfeed:QZs_NO_START:dadi::QZs_WELL_BEHAVED:15:::\n", qztest::readFile(kSuf));

    // Again with another file of the same name: the old entries and line go.
    const std::string again = lrf("OMfeed2",
                                  "OMfeed:/opt/OMfeed\n"
                                  "QZs_YES_START\n"
                                  "1.3.6.1.4.1.59413.9.3:only\n");
    r = run("qzaddobj", {again});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    EXPECT_EQ(std::vector<std::string>(
                  {"OMfeed|1.3.6.1.4.1.59413.9.3|only|NNNNNNNNNNN|QZs_ACMOT|QZs_CMOT_TCP||" + me + "|" + me}),
              entries());
    EXPECT_EQ("1:OMfeed:/usr/QZ/bin/OMfeed:QZs_NO_START:dadi::QZs_WELL_BEHAVED:15:::\n"
              "0:OMfeed:/opt/OMfeed:QZs_YES_START:::::::\n",
              qztest::readFile(kSuf));

    // For another node: its entries only, the start-up file untouched.
    r = run("qzaddobj", {again, "faraway"});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    const std::vector<std::string> both = entries();
    EXPECT_EQ(2u, both.size());
    EXPECT_EQ(1, std::count(both.begin(), both.end(),
                            "OMfeed|1.3.6.1.4.1.59413.9.3|only|NNNNNNNNNNN|QZs_ACMOT|QZs_CMOT_TCP||faraway|faraway"));
    const std::string sufBefore = qztest::readFile(kSuf);

    // qzdelobj reads no further than record 2.
    const std::string del = lrf("OMfeedDel", "OMfeed:/x\nQZs_NO_START\nthis is no record at all::::::::\n");
    r = run("qzdelobj", {del});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    EXPECT_EQ("qzdelobj - Static Registration Utility\n" + kDone, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(std::vector<std::string>(
                  {"OMfeed|1.3.6.1.4.1.59413.9.3|only|NNNNNNNNNNN|QZs_ACMOT|QZs_CMOT_TCP||faraway|faraway"}),
              entries());
    EXPECT_EQ("1:OMfeed:/usr/QZ/bin/OMfeed:QZs_NO_START:dadi::QZs_WELL_BEHAVED:15:::\n"
              "1:OMfeed:/opt/OMfeed:QZs_YES_START:::::::\n",
              qztest::readFile(kSuf));
    EXPECT_EQ(sufBefore.size(), qztest::readFile(kSuf).size());
    r = run("qzdelobj", {del, "faraway"});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    EXPECT_TRUE(entries().empty());
}

// The registration service's own name: start-up lines only, on this node.
TEST_F(Qzaddobj, TheServicesOwnNameOnlyTouchesTheStartUpFile) {
    startAll();
    if (HasFatalFailure()) return;
    const std::string self = lrf("QZORS_M", "QZORS_M:/usr/QZ/bin/regsvcd\nQZs_YES_START\n1.2.3:x\n1.2.4:y\n");
    auto r = run("qzaddobj", {"-f", "/tmp/suf.other", self});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ(kBanner + kDone, r.out);
    EXPECT_EQ("WARNING: LRF record #3 not allowed when name is 'QZORS_M'--ignored.  (QZs 1-27)\n"
              "WARNING: LRF record #4 not allowed when name is 'QZORS_M'--ignored.  (QZs 1-27)\n",
              r.err);
    EXPECT_EQ("0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:::::::\n", qztest::readFile("/tmp/suf.other"));
    EXPECT_FALSE(qztest::readFile(kSuf).find("QZORS_M") != std::string::npos);
    EXPECT_TRUE(entries().empty());
    r = run("qzaddobj", {self, "faraway"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("ERROR:  Update of 'QZORS_M' may not be done for remote node.  (QZs 1-26)\n", r.err);
}

// Warnings of object records leave the tool running and its status 0.
TEST_F(Qzaddobj, ObjectRecordWarnings) {
    startAll();
    if (HasFatalFailure()) return;
    const std::string f = lrf("warn",
                              "W:/p\n"
                              "QZs_NO_START\n"
                              "1.2.3:same\n"
                              "1.2.3:same\n"
                              "1.2.3:bad:QZs_NOPE\n"
                              "1.2.3:x::QZs_FOO\n"
                              "1.2.3:addr=~\n"
                              "1.2.3:broken=\\9\n"
                              "1.2.3:" + std::string(2490, 'l') + "\n"
                              "1.2.3:after\n");
    auto r = run("qzaddobj", {"-t", "nosuchhost", f});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(kBanner + kDone, r.out);
    EXPECT_EQ("WARNING: LRF record #4 conflicts with existing entry--not added. (QZs 1-17)\n"
              "ERROR:  Syntax error on LRF record #5, Operation field. (QZs 1-6)\n"
              "ERROR:  Invalid value in LRF record #6, Stack field. (QZs 1-13)\n"
              "ERROR:  Target address unavailable for replacement of tilde(~). (QZs 1-21)\n"
              "ERROR:  Invalid value in LRF record #7, Object Instance field. (QZs 1-13)\n"
              "ERROR:  Invalid value in LRF record #8, Object Instance field. (QZs 1-13)\n"
              "ERROR:  Subfield in LRF file record 9 is too large to process. (QZs 1-7)\n",
              r.err);
    std::vector<std::string> got = entries();
    ASSERT_EQ(2u, got.size());
    EXPECT_NE(std::string::npos, got[0].find("|after|"));
    EXPECT_NE(std::string::npos, got[1].find("|same|"));
}

// Fatal messages: each with status 1 and nothing registered.
TEST_F(Qzaddobj, FatalMessagesAndStatuses) {
    startAll();
    if (HasFatalFailure()) return;
    const std::string good = lrf("good", "G:/p\nQZs_NO_START\n1.2.3:g\n");
    const std::string other = "/tmp/notqz";
    ASSERT_EQ(0, symlink(qztest::binPath("qzaddobj").c_str(), other.c_str()));
    struct Case {
        std::vector<std::string> argv;
        std::string err;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{other, good}, "ERROR:  Must be invoked as 'qzaddobj' or 'qzdelobj', not 'notqz'. (QZs 1-11)\n", ""},
        {{qztest::binPath("qzaddobj")},
         "Usage:  qzaddobj [-O] [-t <target hostname>]  <filename> [<remote hostname>] (QZs 1-3)\n", kBanner},
        {{qztest::binPath("qzaddobj"), good, "a", "b"},
         "Usage:  qzaddobj [-O] [-t <target hostname>]  <filename> [<remote hostname>] (QZs 1-3)\n", kBanner},
        {{qztest::binPath("qzaddobj"), "-x", good},
         "ERROR:  An unrecognized option was specified. (QZs 1-25)\n"
         "Usage:  qzaddobj [-O] [-t <target hostname>]  <filename> [<remote hostname>] (QZs 1-3)\n",
         kBanner},
        {{qztest::binPath("qzaddobj"), good, "-t"},
         "ERROR:  Option '-t' requires an argument. (QZs 1-24)\n"
         "Usage:  qzaddobj [-O] [-t <target hostname>]  <filename> [<remote hostname>] (QZs 1-3)\n",
         kBanner},
        {{qztest::binPath("qzaddobj"), "-O", good}, "ERROR:  No PSAPaddress specified as a parameter. (1-36)\n",
         kBanner},
        {{qztest::binPath("qzaddobj"), "-O", good, "49/1"},
         "ERROR:  Invalid Presentation address specified as parameter: Missing ':'. (1-33)\n", kBanner},
        {{qztest::binPath("qzaddobj"), "-O", good, ":49/1"},
         "ERROR:  Not able to compare specified PSAPaddress with local PSAPaddress. (1-34)\n", kBanner},
        {{qztest::binPath("qzdelobj"), "-O", good, ":49/1"},
         "ERROR:  Not able to compare specified PSAPaddress with local PSAPaddress. (1-34)\n",
         "qzdelobj - Static Registration Utility\n"},
        {{qztest::binPath("qzaddobj"), good, "host:with:colons"},
         "ERROR:  PSAPaddress was specified when registering CMOT entries: Inconsistency. (1-37)\n", kBanner},
        {{qztest::binPath("qzaddobj"), "/tmp/none.lrf"}, "ERROR:  Unable to open LRF file '/tmp/none.lrf'. (QZs 1-4)\n",
         kBanner},
        {{qztest::binPath("qzaddobj"), lrf("short", "# only\nS:/p\n")},
         "ERROR:  LRF file '/tmp/short.lrf' is too short, must contain at least 2 records. (QZs 1-5)\n", kBanner},
        {{qztest::binPath("qzaddobj"), lrf("badname", std::string(501, 'n') + ":/p\nQZs_NO_START\n1.2.3:g\n")},
         "ERROR:  Syntax error on LRF record #1, Name field. (QZs 1-6)\n", kBanner},
        {{qztest::binPath("qzaddobj"), lrf("badflag", "# x\nB:/p\nQZs_START\n1.2.3:g\n")},
         "ERROR:  Invalid value in LRF record #3, Initial Startup Flag field. (QZs 1-13)\n", kBanner},
        {{qztest::binPath("qzaddobj"), lrf("long2", "L:/p\n" + std::string(3122, 'f') + "\n1.2.3:g\n")},
         "ERROR:  Subfield in LRF file record 2 is too large to process. (QZs 1-7)\n", kBanner},
        {{qztest::binPath("qzaddobj"), "-f", "/tmp/no/such/dir/qzsuf", good},
         "ERROR:  Cannot open internal files (cmd must be run by superuser). (QZs 1-12)\n", kBanner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        auto r = qztest::runProgram(c.argv, "", {}, 120000);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.out, r.out);
    }
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ("", qztest::readFile(kSuf));

    // Not the superuser.
    auto r = qztest::runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 qztest::binPath("qzaddobj"), good});
    EXPECT_EQ(1, r.exitCode()) << r.err;
    EXPECT_EQ("ERROR:  This command must be run by the superuser. (QZs 1-14)\n", r.err);
}

// Two tools at once: both registrations land whole.
TEST_F(Qzaddobj, TwoAtOnceBothLand) {
    startAll();
    if (HasFatalFailure()) return;
    const std::string a = lrf("A", "A:/a\nQZs_NO_START\n1.2.3:a\n");
    const std::string b = lrf("B", "B:/b\nQZs_YES_START\n1.2.3:b\n");
    pid_t pa = qztest::startProgram({qztest::binPath("qzaddobj"), a});
    pid_t pb = qztest::startProgram({qztest::binPath("qzaddobj"), b});
    EXPECT_EQ(0, qztest::waitExit(pa, 120000));
    EXPECT_EQ(0, qztest::waitExit(pb, 120000));
    std::string suf = qztest::readFile(kSuf);
    EXPECT_NE(std::string::npos, suf.find("0:A:/a:QZs_NO_START:::::::\n")) << suf;
    EXPECT_NE(std::string::npos, suf.find("0:B:/b:QZs_YES_START:::::::\n")) << suf;
    EXPECT_EQ(2u, entries().size());
}

// A running daemon that the tool cannot reach (its postmaster socket is
// elsewhere) still holds the database: the tool does not edit it.
TEST_F(Qzaddobj, KeepsOffTheFileOfARunningDaemonItCannotReach) {
    startAll();
    if (HasFatalFailure()) return;
    const std::string f = lrf("Off", "Off:/p\nQZs_NO_START\n1.2.3:off\n");
    auto r = qztest::runProgram({qztest::binPath("qzaddobj"), f}, "", {"PSOCKPATH=/tmp/no-postmaster-here"}, 120000);
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(kBanner, r.out);
    EXPECT_EQ("ERROR:  Unable to connect to Zavarov_Oriroro_v (have you done qzstart?) (QZs 1-16)\n", r.err);
    EXPECT_TRUE(entries().empty());
    // The daemon itself goes on serving.
    r = run("qzaddobj", {f});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(1u, entries().size());
}

// Without a postmaster the tool edits the file itself, where it may.
class QzaddobjDirect : public Qzaddobj {};

TEST_F(QzaddobjDirect, EditsTheFileWhenThisNodeMayAndNoDaemonHoldsIt) {
    const std::string f = lrf("D", "D:/d\nQZs_NO_START\n1.2.3:d=~\n1.2.3:e\n1.2.3:e\n");
    addHosts("10.78.0.1 twin\n10.78.0.2 twin\n");
    auto r = run("qzaddobj", {"-t", "twin", f});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    EXPECT_EQ(kBanner + kDone, r.out);
    EXPECT_EQ("WARNING: LRF record #5 conflicts with existing entry--not added. (QZs 1-17)\n", r.err);
    std::vector<std::string> got = entries();
    ASSERT_EQ(3u, got.size());
    EXPECT_NE(std::string::npos, got[0].find("|d=10.78.0.1|"));
    EXPECT_NE(std::string::npos, got[1].find("|d=10.78.0.2|"));
    EXPECT_EQ("0:D:/d:QZs_NO_START:::::::\n", qztest::readFile(kSuf));
    {
        ORSf db(kDb);
        EXPECT_EQ(db.CsumFile().str(), [&] {
            std::string sum;
            db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr);
            return sum;
        }()) << "the header agrees with the lines";
    }
    r = run("qzdelobj", {f});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_TRUE(entries().empty());

    // A daemon holds the database: the tool keeps off it.
    {
        OrsLock daemon;
        ASSERT_TRUE(daemon.Open(std::string(kDb) + ".mode"));
        ASSERT_TRUE(daemon.TryExclusive());
        r = run("qzaddobj", {f});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("ERROR:  Unable to connect to Zavarov_Oriroro_v (have you done qzstart?) (QZs 1-16)\n", r.err);
        EXPECT_TRUE(entries().empty());
    }

    // Another node is the master: only it may change the file.
    {
        ORSfrw db(kDb);
        ASSERT_EQ(0, db.SetOwner("othermaster"));
        ASSERT_EQ("othermaster", db.MasterName().str());
    }
    r = run("qzaddobj", {f});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("ERROR:  Unable to connect to Zavarov_Oriroro_v (have you done qzstart?) (QZs 1-16)\n", r.err);
    EXPECT_TRUE(entries().empty());
}

pid_t runningPid(const std::string& name) {
    const std::string out = qztest::runProgram({qztest::binPath("qzstatus")}).out;
    const std::string mark = name + ": running, pid ";
    size_t at = out.find(mark);
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + at + mark.size()));
}

// What the tool registers, the process manager starts: the registration
// service itself from its own file (start-up line only), then a daemon
// registered through that service.
TEST(QzaddobjStartUp, QzstartStartsWhatWasRegistered) {
    unlink(kSuf);
    unlink(kDb);
    ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd 17694/tcp\n"));
    ASSERT_EQ(0, run("qzaddobj", {lrf("pmd", "pmd:/usr/QZ/bin/pmd\nQZs_YES_START\n")}).exitCode());
    auto r = run("qzaddobj", {lrf("QZORS_M", "QZORS_M:/usr/QZ/bin/regsvcd\nQZs_YES_START:pmd\n")});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("0:pmd:/usr/QZ/bin/pmd:QZs_YES_START:::::::\n0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:pmd::::::\n",
              qztest::readFile(kSuf));

    auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    ASSERT_TRUE(qztest::eventually([] { return runningPid("QZORS_M") > 0; }, 60000))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/regsvcd.log").find("INFO 32:") != std::string::npos; }, 60000));

    // Now through the running service; the master may take a moment to bind.
    const std::string f = lrf("Late", "Late:/usr/QZ/bin/late\nQZs_NO_START\n1.2.3:late\n");
    ASSERT_TRUE(qztest::eventually([&] { return run("qzaddobj", {f}).exitCode() == 0 && entries().size() == 1; },
                                   60000))
        << qztest::readFile("/usr/QZ/log/regsvcd.log");
    EXPECT_NE(std::string::npos, qztest::readFile(kSuf).find("0:Late:/usr/QZ/bin/late:QZs_NO_START:::::::\n"));
    auto stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_TRUE(qztest::eventually([] { return runningPid("QZORS_M") == 0; }, 60000));
}

}  // namespace

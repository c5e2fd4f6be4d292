// regsvcd as the station runs it: registered by its install step as
// depending on the postmaster, started by qzstart, restarted by the process
// manager after a SIGKILL with every entry it held, kept through the
// postmaster's restarts, and stopped by qzstop; a start it refuses told to
// the manager in its own words; and held stopped while pmd cannot start,
// brought back when the operator starts pmd again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "qztest.h"

namespace {

pid_t runningPid(const std::string& name) {
    const std::string out = qztest::runProgram({qztest::binPath("qzstatus")}).out;
    const std::string mark = name + ": running, pid ";
    size_t at = out.find(mark);
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + at + mark.size()));
}

TEST(RegsvcdManaged, StartedAfterPmdRestartedAfterKillAndStopped) {
    // The install step registers it once, after the postmaster's.
    const std::string steps = std::string(QZ_SOURCE_DIR) + "/tools/install.d/";
    for (const char* step : {"71-pmd.sh", "73-regsvcd.sh", "73-regsvcd.sh"}) {
        auto r = qztest::runProgram({"/bin/sh", steps + step}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << step << r.err;
    }
    const std::string suf = qztest::readFile("/usr/QZ/conf/qzsuf");
    const size_t pmd = suf.find("0:pmd:"), ors = suf.find("0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:pmd::::::\n");
    ASSERT_NE(std::string::npos, ors) << suf;
    EXPECT_LT(pmd, ors) << suf;
    EXPECT_EQ(ors, suf.rfind("0:QZORS_M:")) << "registered once: " << suf;

    auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    pid_t first = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (first = runningPid("QZORS_M")) > 0; }, 30000))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/regsvcd.log").find("INFO 32:") != std::string::npos; }, 30000));

    // An entry in the database it owns, then the daemon killed outright.
    {
        ORSfrw db("/usr/QZ/conf/qzors");
        QZsOrsEntry e;
        e.objectClass = "1.2.3";
        e.objectInstance = "kept=1";
        e.operations = "YYYYYYYYYYY";
        e.agent = "AGENT";
        e.hostName = "h";
        ASSERT_EQ(0, db.CreateEntry(e, nullptr));
    }
    ASSERT_EQ(0, kill(first, SIGKILL));
    pid_t second = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (second = runningPid("QZORS_M")) > 0 && second != first; }, 60000))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
    ASSERT_TRUE(qztest::eventually(
        [] {
            const std::string log = qztest::readFile("/usr/QZ/log/regsvcd.log");
            return log.find("INFO 32:") != log.rfind("INFO 32:");
        },
        30000))
        << qztest::readFile("/usr/QZ/log/regsvcd.log");
    {
        ORSf db("/usr/QZ/conf/qzors");
        QZsOrsEntry e;
        int found = 0;
        db.Top();
        while (db.Get(&e) == 0) found += e.objectInstance == "kept=1";
        EXPECT_EQ(1, found);
    }

    auto stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_TRUE(qztest::eventually([] { return runningPid("QZORS_M") == 0; }, 30000));
    const std::string manager = qztest::readFile("/usr/QZ/log/qzspmd.log");
    EXPECT_NE(std::string::npos, manager.find("ended, exit status 0")) << manager;
    // The manager's operator reads the daemon's own words at its start and end.
    EXPECT_NE(std::string::npos, manager.find("QZORS_M: running: regsvcd completed initialization\n")) << manager;
    EXPECT_NE(std::string::npos, manager.find("QZORS_M: reports its end: regsvcd terminating\n")) << manager;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

void install(const std::vector<const char*>& steps) {
    const std::string dir = std::string(QZ_SOURCE_DIR) + "/tools/install.d/";
    for (const char* step : steps) {
        auto r = qztest::runProgram({"/bin/sh", dir + step}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << step << r.err;
    }
}

// The start-up file names what each depends on; a station installed before
// that has its old line replaced.
TEST(RegsvcdManaged, StartUpLinesNameTheirDependencies) {
    qztest::writeFile("/usr/QZ/conf/qzsuf", "0:pmd:/usr/QZ/bin/pmd:QZs_YES_START:::::::\n"
                                            "0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:::::::\n");
    install({"73-regsvcd.sh", "73-regsvcd.sh", "55-trapd.sh", "79-qzevlogd.sh"});
    const std::string suf = qztest::readFile("/usr/QZ/conf/qzsuf");
    EXPECT_NE(std::string::npos, suf.find("\n1:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:::::::\n")) << suf;
    EXPECT_EQ(1, countOf(suf, "\n0:QZORS_M:")) << suf;
    EXPECT_NE(std::string::npos, suf.find("\n0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:pmd::::::\n")) << suf;
    EXPECT_NE(std::string::npos, suf.find("\n0:ems_sieve_agent:/usr/QZ/bin/qzevlogd:QZs_YES_START:pmd,trapd::::::\n"))
        << suf;
}

// Four postmaster crashes in a row: each time the manager brings pmd back
// and regsvcd with it, and none of them counts as a failure of regsvcd's.
TEST(RegsvcdManaged, KeptThroughFourPostmasterKills) {
    install({"71-pmd.sh", "73-regsvcd.sh"});
    auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const char* kManagerLog = "/usr/QZ/log/qzspmd.log";
    const char* kLog = "/usr/QZ/log/regsvcd.log";
    // Bound: pmd took its open (the bind's line in regsvcd's own log when
    // it binds again, the mode's line when it starts anew).
    auto bound = [&] {
        const std::string log = qztest::readFile(kLog);
        return countOf(log, "INFO 32:");
    };
    ASSERT_TRUE(qztest::eventually([&] { return runningPid("QZORS_M") > 0 && bound() >= 1; }, 60000))
        << qztest::readFile(kManagerLog);
    for (int kill_ = 1; kill_ <= 4; kill_++) {
        SCOPED_TRACE("kill " + std::to_string(kill_));
        const pid_t pmd = runningPid("pmd");
        ASSERT_GT(pmd, 0);
        const int before = bound();
        const int rebinds = countOf(qztest::readFile(kLog), "bound to the postmaster again");
        ASSERT_EQ(0, kill(pmd, SIGKILL));
        // pmd back under another pid, and regsvcd running and in its mode
        // again, by a bind of its own or by a start after pmd's.
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const pid_t now = runningPid("pmd");
                return now > 0 && now != pmd && runningPid("QZORS_M") > 0 &&
                       (bound() > before || countOf(qztest::readFile(kLog), "bound to the postmaster again") > rebinds);
            },
            180000))
            << qztest::readFile(kManagerLog) << qztest::readFile(kLog);
    }
    const std::string manager = qztest::readFile(kManagerLog);
    EXPECT_EQ(std::string::npos, manager.find("QZORS_M: exited with status")) << manager;
    EXPECT_EQ(std::string::npos, manager.find("left stopped")) << manager;
    EXPECT_GT(runningPid("QZORS_M"), 0) << manager;
    auto stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
}

// A start it refuses reaches the manager with the failure's own text, and
// the terminal of whoever ran qzstart sees it there: a bad option, and a
// start-up line that runs it as another user than root (whose link the
// manager takes as its child's all the same).
TEST(RegsvcdManaged, ARefusedStartIsToldToTheManagerInItsOwnWords) {
    struct Case {
        const char* what;
        const char* command;
        const char* told;
    };
    const Case cases[] = {
        {"a bad option", "exec /usr/QZ/bin/regsvcd -x", "QZORS_M: start-up failed: regsvcd failed to initialize\n"},
        {"not root", "exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /usr/QZ/bin/regsvcd",
         "QZORS_M: start-up failed: regsvcd failed: not superuser\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::writeFile("/usr/QZ/conf/qzsuf", "");
        install({"71-pmd.sh"});
        qztest::writeFile("/tmp/regsvcd-refused", std::string("#!/bin/sh\n") + c.command + "\n", 0755);
        auto reg = qztest::runProgram({qztest::binPath("qzsufreg"), "-f", "/usr/QZ/conf/qzsuf",
                                       "0:QZORS_M:/tmp/regsvcd-refused:QZs_YES_START:pmd::::::"});
        ASSERT_EQ(0, reg.exitCode()) << reg.err;
        auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
        EXPECT_NE(std::string::npos, (start.out + start.err).find(c.told))
            << start.out << start.err << qztest::readFile("/usr/QZ/log/qzspmd.log");
        auto stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    }
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/regsvcd.log").find("DISASTER 6:"));
}

// The postmaster crashes and cannot start again for a while, so regsvcd is
// held stopped for it; the operator stops pmd meanwhile and starts it again
// later: regsvcd comes back with it, and the stop said it would.
TEST(RegsvcdManaged, HeldStoppedForPmdItComesBackWhenPmdIsStartedAgain) {
    const std::string mark = "/tmp/pmd-cannot-start";
    qztest::writeFile("/tmp/pmd-marked", "#!/bin/sh\n[ -e " + mark + " ] && exit 3\nexec /usr/QZ/bin/pmd\n", 0755);
    qztest::writeFile("/usr/QZ/conf/qzsuf", "0:pmd:/tmp/pmd-marked:QZs_YES_START:::::::\n"
                                            "0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:pmd::::::\n");
    auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const char* kManagerLog = "/usr/QZ/log/qzspmd.log";
    const pid_t pmd = runningPid("pmd"), ors = runningPid("QZORS_M");
    ASSERT_GT(pmd, 0);
    ASSERT_GT(ors, 0);

    qztest::writeFile(mark, "");
    ASSERT_EQ(0, kill(pmd, SIGKILL));
    auto statusOf = [](const std::string& name) {
        const std::string out = "\n" + qztest::runProgram({qztest::binPath("qzstatus"), name}).out;
        const size_t at = out.find("\n" + name + ": ");
        return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    };
    ASSERT_TRUE(qztest::eventually(
        [&] { return statusOf("QZORS_M").find("QZORS_M: not running") == 0 && runningPid("pmd") == 0; }, 60000))
        << statusOf("QZORS_M") << "\n" << qztest::readFile(kManagerLog);

    // The manager's note on the dependant is a reply of the stop: shown with -v.
    auto stop = qztest::runProgram({qztest::binPath("qzstop"), "-v", "pmd"}, "", {}, 120000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_NE(std::string::npos,
              stop.out.find("QZORS_M: stopped while pmd restarted; it starts again once pmd is started\n"))
        << stop.out << stop.err;
    EXPECT_NE(std::string::npos, statusOf("QZORS_M").find(", held stopped until pmd is started again"))
        << statusOf("QZORS_M");

    unlink(mark.c_str());
    auto again = qztest::runProgram({qztest::binPath("qzstart"), "pmd"}, "", {}, 120000);
    EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            const pid_t now = runningPid("QZORS_M");
            return now > 0 && now != ors && runningPid("pmd") > 0;
        },
        60000))
        << statusOf("QZORS_M") << "\n" << qztest::readFile(kManagerLog);
    auto end = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
    EXPECT_EQ(0, end.exitCode()) << end.out << end.err;
}

}  // namespace

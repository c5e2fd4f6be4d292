// regsvcd as the station runs it: registered by its install step after the
// postmaster, started by qzstart, restarted by the process manager after a
// SIGKILL with every entry it held, and stopped by qzstop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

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
    const size_t pmd = suf.find("0:pmd:"), ors = suf.find("0:QZORS_M:/usr/QZ/bin/regsvcd:QZs_YES_START:::::::\n");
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
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log").find("ended, exit status 0"))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
}

}  // namespace

// zrcold as the station runs it: started by qzstart through the process
// manager from the start-up file, reported running, paused and resumed, and
// stopped by qzstop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qztest.h"
#include "qzwdb.h"
#include "zrcollection.h"

TEST(ZrcoldManaged, StartsReportsAndStopsUnderTheProcessManager) {
    const uint16_t port = qztest::freeLoopbackPort();
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcold " + std::to_string(port) + "/tcp\n"));
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    qztest::writeFile("/usr/QZ/conf/qzsuf", "0:zrcold:/usr/QZ/bin/zrcold:QZs_YES_START:::::::\n");

    auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    EXPECT_TRUE(qztest::waitForTcpPort(port, 20000));

    auto status = qztest::runProgram({qztest::binPath("qzstatus")});
    EXPECT_NE(std::string::npos, status.out.find("zrcold: running")) << status.out << status.err;

    auto pause = qztest::runProgram({qztest::binPath("zrpause")});
    EXPECT_EQ(0, pause.exitCode()) << pause.out << pause.err;
    auto resume = qztest::runProgram({qztest::binPath("zrresume")});
    EXPECT_EQ(0, resume.exitCode()) << resume.out << resume.err;

    // A client still connected when the daemon stops.
    setenv("ZRSERVER", "127.0.0.1", 1);
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("held", "open at the stop", "zrCollectionName ~ '^h'", 0));

    auto stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_TRUE(qztest::eventually(
        [&] { return qztest::runProgram({qztest::binPath("qzstatus")}).out.find("zrcold: running") ==
                     std::string::npos; },
        20000));
    zrCollectionDone();
    // It ended cleanly, and everything in the manager's log is its own dated
    // lines.
    const std::string log = qztest::readFile("/usr/QZ/log/qzspmd.log");
    EXPECT_NE(std::string::npos, log.find("ended, exit status 0")) << log << qztest::readFile("/usr/QZ/log/zrcold.log");
    size_t at = 0;
    while (at < log.size()) {
        size_t nl = log.find('\n', at);
        std::string line = log.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        EXPECT_TRUE(line.size() > 20 && line.compare(0, 2, "20") == 0 && line[4] == '-' && line[13] == ':')
            << "not a log line: " << line;
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
}

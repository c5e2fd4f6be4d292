// extmond as the install step registers it: after dadi in the start-up
// file, started with the station by qzstart, and started again by the
// process manager after a SIGKILL, listening on its port again with the
// configuration it was given left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "qztest.h"
#include "qzwdb.h"

namespace {

pid_t runningPid(const std::string& name) {
    const std::string out = qztest::runProgram({qztest::binPath("qzstatus")}).out;
    const std::string mark = name + ": running, pid ";
    size_t at = out.find(mark);
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(out.c_str() + at + mark.size()));
}

TEST(ExtmondManaged, RegisteredAfterDadiStartedAndRestartedAfterKill) {
    const uint16_t port = qztest::freeLoopbackPort();
    // The first entry of a name is the one looked up.
    ASSERT_TRUE(qztest::overlayFile("/etc/services",
                                    "extmond " + std::to_string(port) + "/tcp\n" + qztest::readFile("/etc/services")));
    ASSERT_TRUE(qztest::overlayGroup("qz", 4343));
    qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    qztest::RunResult fields = qztest::runProgram(
        {qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
         std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields",
         std::string(QZ_SOURCE_DIR) + "/topology/ipmap/conf/xxmap.fields"});
    ASSERT_EQ(0, fields.exitCode()) << fields.err;
    const std::string steps = std::string(QZ_SOURCE_DIR) + "/tools/install.d/";
    auto install = [&](const char* step) {
        auto r = qztest::runProgram({"/bin/sh", steps + step}, "", {"PREFIX=/usr/QZ"});
        EXPECT_EQ(0, r.exitCode()) << step << r.err;
    };
    // dadi first; the map side that gives dadi's objects their ids beside
    // it, as the station runs it; then the server's step, twice.
    install("62-dadi.sh");
    install("78-extmon.sh");
    auto first_start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, first_start.exitCode()) << first_start.out << first_start.err;
    const pid_t lockd = qztest::startProgram({qztest::binPath("zrlockd")});
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/zrlockd.socket", 20000));
    const pid_t xxmd = qztest::startProgram({qztest::binPath("xxmd")});
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/xxmd.socket", 20000))
        << qztest::readFile("/usr/QZ/log/xxmd.log");
    install("79-extmond.sh");
    install("79-extmond.sh");
    const std::string suf = qztest::readFile("/usr/QZ/conf/qzsuf");
    const size_t dadi = suf.find("0:dadi:");
    const size_t line = suf.find("0:extmond:/usr/QZ/bin/extmond:QZs_YES_START:dadi::::::\n");
    ASSERT_NE(std::string::npos, line) << suf;
    EXPECT_LT(dadi, line) << suf;
    EXPECT_EQ(line, suf.rfind("0:extmond:")) << "registered once: " << suf;
    // A feeder configuration the daemon must leave as it is.
    const std::string conf = "host  127.0.0.1\nport  9\ncommunity  marble\nupdateinterval  15\ntrace  n\n";
    qztest::writeFile("/usr/QZ/conf/extmon/lan1", conf, 0600);

    // The station's start, naming none: extmond is among the marked.
    auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err << qztest::readFile("/usr/QZ/log/qzspmd.log");
    pid_t first = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (first = runningPid("extmond")) > 0; }, 60000))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
    ASSERT_TRUE(qztest::waitForTcpPort(port, 30000)) << qztest::readFile("/usr/QZ/log/extmond.log");

    ASSERT_EQ(0, kill(first, SIGKILL));
    pid_t second = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (second = runningPid("extmond")) > 0 && second != first; }, 60000))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
    EXPECT_TRUE(qztest::waitForTcpPort(port, 30000)) << qztest::readFile("/usr/QZ/log/extmond.log");
    EXPECT_EQ(conf, qztest::readFile("/usr/QZ/conf/extmon/lan1"));

    auto stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_TRUE(qztest::eventually([] { return runningPid("extmond") == 0; }, 30000));
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log")
                                     .find("extmond: reports its end: Processing terminated: QZSTOP command received"))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
    qztest::stopProgram(xxmd);
    qztest::stopProgram(lockd);
}

}  // namespace

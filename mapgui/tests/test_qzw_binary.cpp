// The map program as linked today: real objects where their code has landed,
// generated fakes for the rest. It runs from a private installation, reads
// its command line before it needs a display, and refuses to run as the map
// daemon unless the process manager started it.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qztest.h"

namespace {

std::string installedCopy(const std::string& name) {
    std::string dir = qztest::makeTempDir("qzwbin");
    std::string copy = dir + "/" + name;
    qztest::writeFile(copy, qztest::readFile(QZW_BINARY_PATH), 0755);
    return copy;
}

TEST(QzwBinary, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
    std::string copy = installedCopy("qzw_binary");
    qztest::RunResult r = qztest::runProgram({copy, "-display", "127.0.0.1:97", "-te", "-map", "m"});
    EXPECT_EQ(1, r.exitCode()) << r.err;
    EXPECT_EQ("Couldn't open display\n", r.err);
}

TEST(QzwBinary, CommandLineProblemsAreReportedAndStartUpGoesOn) {
    std::string copy = installedCopy("qzw_binary");
    qztest::RunResult r = qztest::runProgram({copy, "-display", "127.0.0.1:97", "-copymap", "a b", "-rmmap", "c"},
                                             "", {"ZRPAUSECHECKINTERVAL=0", "ZRRESTARTINTERVAL=20"});
    EXPECT_EQ(1, r.exitCode()) << r.err;
    EXPECT_EQ("qzw: restart interval reset to 20\n"
              "qzw: bad value for pause interval: 4000\nresetting to default value\n"
              "Must not specify both copy maps (-copymap) and\n"
              "remove maps (-rmmap) options at the same time. None will \n"
              "be processed. If you really want to do either operation\n"
              "then restart command with appropriate option.\n"
              "Couldn't open display\n",
              r.err);
}

// A word the program does not take is refused before anything is opened,
// with the usage of the command the operator types (qzw), not of the
// program the launcher starts under its own file name.
// Another program that has the Java clients' port (another map's server)
// is nothing the refusal speaks of.
TEST(QzwBinary, AWrongWordIsRefusedWithTheUsageOfQzw) {
    std::string copy = installedCopy("qzw_binary");
    for (const bool portTaken : {false, true}) {
        SCOPED_TRACE(portTaken ? "port 7000 taken by another program" : "port 7000 free");
        int other = -1;
        if (portTaken) {
            other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(7000);
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(0, bind(other, reinterpret_cast<sockaddr*>(&sa), sizeof sa)) << strerror(errno);
            ASSERT_EQ(0, listen(other, 1));
        }
        for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{{"-bogus"}, {"stray"}}) {
            SCOPED_TRACE(words.front());
            std::vector<std::string> argv = {copy};
            argv.insert(argv.end(), words.begin(), words.end());
            qztest::RunResult r = qztest::runProgram(argv);
            EXPECT_EQ(2, r.exitCode()) << r.err;
            EXPECT_EQ(0u, r.err.find("usage: qzw [-map name [-newmap]]")) << r.err;
            EXPECT_NE(std::string::npos, r.err.find("qzw -h lists every option")) << r.err;
            EXPECT_EQ(std::string::npos, r.err.find("7000")) << r.err;
        }
        if (other >= 0) close(other);
    }
}

// Under the daemon's name without the process manager: status -1.
TEST(QzwBinary, TheDaemonNameWithoutTheProcessManagerExits) {
    std::string copy = installedCopy("zorvaned");
    qztest::RunResult r = qztest::runProgram({copy});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_EQ("zorvaned: not started by qzspmd. Exiting.\n", r.err);

    r = qztest::runProgram({copy, "-spmd", "4"});
    EXPECT_EQ(255, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("qzw daemon:  not started by qzspmd\n")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("zorvaned: not started by qzspmd. Exiting.\n")) << r.err;
}

TEST(QzwBinary, LinksItsOwnCodeAndNoFake) {
    qztest::RunResult r = qztest::runProgram({"/usr/bin/nm", "-C", "--defined-only", QZW_BINARY_PATH});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // Real: the window tree, the start-up, the last dialogs to land.
    EXPECT_NE(std::string::npos, r.out.find("Relative::addChild("));
    EXPECT_NE(std::string::npos, r.out.find("startupWorkProc("));
    EXPECT_NE(std::string::npos, r.out.find("AddConn::symbolClicked("));
    EXPECT_EQ(std::string::npos, r.out.find("qzfake::"));
}

}  // namespace

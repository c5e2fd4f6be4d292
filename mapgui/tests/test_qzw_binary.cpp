// The map program as linked today: real objects where their code has landed,
// generated fakes for the rest. It runs from a private installation, reads
// its command line before it needs a display, and refuses to run as the map
// daemon unless the process manager started it.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// The catalogue's line, then the display it tried (or that none was named)
// and, while make run's Xvfb runs, the display and authority file that
// reach it.
TEST(QzwBinary, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
    std::string copy = installedCopy("qzw_binary");
    const std::string xvfb = "/usr/QZ/pids/qzw_run.xvfb", xauth = "/usr/QZ/pids/qzw_run.xauth";
    const std::string reach = "qzw: the station's Xvfb runs on :5: DISPLAY=:5 XAUTHORITY=" + xauth + "\n";
    struct Case {
        const char* what;
        std::vector<std::string> words;
        std::vector<std::string> env;
        bool stationXvfb;  // its files there, its pid a live process
        std::string said;
    } cases[] = {
        {"-display named", {"-display", "127.0.0.1:97"}, {"DISPLAY=127.0.0.1:98"}, false,
         "Couldn't open display\nqzw: the display tried: 127.0.0.1:97\n"},
        {"DISPLAY set", {}, {"DISPLAY=127.0.0.1:98"}, false, "Couldn't open display\nqzw: the display tried: 127.0.0.1:98\n"},
        {"none named", {}, {"-DISPLAY"}, false,
         "Couldn't open display\nqzw: no display was named (DISPLAY is unset, no -display)\n"},
        {"the station's Xvfb runs", {}, {"-DISPLAY"}, true,
         "Couldn't open display\nqzw: no display was named (DISPLAY is unset, no -display)\n" + reach},
        {"the station's Xvfb runs, another display named", {"-display", "127.0.0.1:97"}, {}, true,
         "Couldn't open display\nqzw: the display tried: 127.0.0.1:97\n" + reach},
    };
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/pids"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(xvfb.c_str());
        unlink(xauth.c_str());
        if (c.stationXvfb) {
            qztest::writeFile(xvfb, "5 " + std::to_string(getpid()) + "\n");
            qztest::writeFile(xauth, "", 0600);
        }
        std::vector<std::string> argv = {copy};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        for (const char* w : {"-te", "-map", "m"}) argv.push_back(w);
        qztest::RunResult r = qztest::runProgram(argv, "", c.env);
        EXPECT_EQ(1, r.exitCode()) << r.err;
        EXPECT_EQ(c.said, r.err);
    }
    // A pid file left by an Xvfb that has ended names no display.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(gone, waitpid(gone, nullptr, 0));
    qztest::writeFile(xvfb, "5 " + std::to_string(gone) + "\n");
    qztest::writeFile(xauth, "", 0600);
    qztest::RunResult r = qztest::runProgram({copy, "-display", "127.0.0.1:97", "-te"});
    EXPECT_EQ("Couldn't open display\nqzw: the display tried: 127.0.0.1:97\n", r.err);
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
              "Couldn't open display\n"
              "qzw: the display tried: 127.0.0.1:97\n",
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

// trapd under the process manager, killed as a crash kills it: the manager
// holds its UDP port across the restart, so a trap sent while no trapd runs
// waits in the kernel and is logged once trapd is back; and when trapd is
// left stopped, what came for it meanwhile is counted and said lost.
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "trap_datagram.h"
#include "trapd_fixture.h"

namespace {

class TrapdRestart : public TrapdTest {
protected:
    void SetUp() override {
        TrapdTest::SetUp();
        dir_ = qztest::makeTempDir("trapd-restart");
        const std::string script = dir_ + "/trapd.sh";
        // A start with the crash mark present fails before its report, as a
        // trapd that cannot start would.
        qztest::writeFile(script,
                          "#!/bin/sh\n[ -e " + dir_ + "/crash ] && exit 3\nexec " + qztest::binPath("trapd") +
                              " -p " + std::to_string(udpPort_) + " -b 127.0.0.1 -t 0\n",
                          0755);
        held_ = "udp/127.0.0.1/" + std::to_string(udpPort_);
        qztest::writeFile("/usr/QZ/conf/qzsuf",
                          "0:trapd:" + script + ":QZs_YES_START:::QZs_WELL_BEHAVED::" + held_ + "::\n");
        const qztest::RunResult start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 60000);
        ASSERT_EQ(0, start.exitCode()) << start.out << start.err << managerLog();
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    }

    void TearDown() override {
        const pid_t manager = pidOf("/usr/QZ/pids/qzspmd.pid");
        if (manager > 0 && kill(manager, SIGTERM) == 0)
            qztest::eventually([&] { return !qztest::processAlive(manager); }, 30000);
        if (HasFailure()) std::fprintf(stderr, "--- qzspmd.log\n%s", managerLog().c_str());
    }

    static pid_t pidOf(const std::string& file) { return pid_t(std::atoi(qztest::readFile(file).c_str())); }
    static std::string managerLog() { return qztest::readFile("/usr/QZ/log/qzspmd.log"); }
    bool managerSaid(const std::string& text) { return managerLog().find(text) != std::string::npos; }

    void sendTrap(int specific) { sendDatagram(v1TrapDatagram(99999, specific, "restart")); }

    // The trap log's lines of the trap with this specific number.
    int logged(int specific) {
        int n = 0;
        for (const std::string& line : logLines())
            if (line.find(" specific " + std::to_string(specific) + " ") != std::string::npos) n++;
        return n;
    }

    // Kills trapd and waits until the manager has taken its end.
    void killTrapd() {
        const pid_t trapd = pidOf("/usr/QZ/pids/trapd.pid");
        ASSERT_GT(trapd, 0);
        ASSERT_EQ(0, kill(trapd, SIGKILL));
        ASSERT_TRUE(qztest::eventually([&] { return managerSaid("trapd: killed by signal 9; restart in 1 s"); }, 20000));
    }

    std::string dir_, held_;
};

TEST_F(TrapdRestart, ATrapSentWhileTrapdIsDownIsLoggedOnceItIsBack) {
    sendTrap(101);
    ASSERT_TRUE(qztest::eventually([&] { return logged(101) == 1; }, 20000));
    const pid_t before = pidOf("/usr/QZ/pids/trapd.pid");

    killTrapd();
    // Nothing runs trapd now: its restart is a second away.
    sendTrap(102);
    sendTrap(103);
    ASSERT_TRUE(qztest::eventually([&] { return logged(102) == 1 && logged(103) == 1; }, 30000))
        << "the traps sent while trapd was down never reached its log";
    EXPECT_NE(before, pidOf("/usr/QZ/pids/trapd.pid"));
    EXPECT_TRUE(managerSaid("trapd: restart 1 (killed by signal 9)"));
    EXPECT_EQ(1, logged(101));
}

TEST_F(TrapdRestart, WhatCameWhileItIsLeftStoppedIsCountedAsLostAndThePortIsFreed) {
    qztest::writeFile(dir_ + "/crash", "");
    killTrapd();
    for (int specific : {201, 202, 203}) sendTrap(specific);
    ASSERT_TRUE(qztest::eventually([&] { return managerSaid("it failed 5 times in 10 minutes and is left stopped"); },
                                   90000));
    EXPECT_TRUE(managerSaid("trapd: 3 datagrams that came for " + held_ + " while it was not running are lost"));
    // The port is given up with it: another trap receiver may take it.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(udpPort_);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa)) << strerror(errno);
    close(fd);
}

}  // namespace

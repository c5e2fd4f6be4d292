// trapd under the process manager, killed as a crash kills it: the manager
// holds its UDP port across the restart, so a trap sent while no trapd runs
// waits in the kernel and is logged once trapd is back; and when trapd is
// left stopped, what came for it meanwhile is counted and said lost. An
// inform its sender sends again meanwhile is answered each time and logged
// once, by the trapd that took it or by the next one.
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <map>
#include <set>
#include <string>

#include "inform_sender.h"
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

// Whether a process of ours runs the program as it was before something
// else was put at its name.
bool runsReplaced(const std::string& program) {
    return !qztest::processesRunning([&](const std::string& p) { return p == program + " (deleted)"; }).empty();
}

// A process of another user that reaches the holder's socket: what it
// receives, "nothing" when the holder gives it no descriptor.
std::string whatNobodyReceives(const std::string& path) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        const char* said = "nothing";
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
            said = "still root";
        } else {
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un sa{};
            sa.sun_family = AF_UNIX;
            std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
            if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
                said = "cannot connect";
            } else {
                char byte;
                iovec iov{&byte, 1};
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)] = {};
                msghdr msg{};
                msg.msg_iov = &iov;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                pollfd p{s, POLLIN, 0};
                if (poll(&p, 1, 20000) > 0 && recvmsg(s, &msg, 0) > 0 && CMSG_FIRSTHDR(&msg)) said = "a descriptor";
            }
        }
        (void)!write(pipefd[1], said, std::strlen(said));
        _exit(0);
    }
    close(pipefd[1]);
    std::string got;
    char buf[64];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got;
}

// An upgrade as make run does it: an installation puts another build's
// manager at its name, the station is stopped and started again. The
// manager stopping hands the held port to the next one, so a trap sent
// while neither runs waits and is logged once by the next trapd; nobody
// but root can take the port meanwhile, and nothing of the old program
// runs once the next manager is ready.
TEST_F(TrapdRestart, ATrapSentWhileAnUpgradeReplacesTheManagerIsLoggedOnceByTheNextTrapd) {
    sendTrap(301);
    ASSERT_TRUE(qztest::eventually([&] { return logged(301) == 1; }, 20000));
    const pid_t before = pidOf("/usr/QZ/pids/qzspmd.pid");
    ASSERT_GT(before, 0);
    const std::string program = qztest::binPath("qzspmd");
    ASSERT_EQ(0, system(("cp -p " + program + " " + program + ".new && mv " + program + ".new " + program).c_str()));
    ASSERT_TRUE(runsReplaced(program));

    const qztest::RunResult stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 60000);
    ASSERT_EQ(0, stop.exitCode()) << stop.out << stop.err << managerLog();
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(before); }, 30000));
    for (int specific : {302, 303, 304}) sendTrap(specific);
    // Were the holder's socket open to all, another user still gets nothing.
    const std::string path = "/usr/QZ/sockets/QZsPMD_HANDOVER";
    ASSERT_TRUE(qztest::eventually([&] { return access(path.c_str(), F_OK) == 0; }, 20000)) << managerLog();
    ASSERT_EQ(0, chmod(path.c_str(), 0666));
    EXPECT_EQ("nothing", whatNobodyReceives(path));

    const qztest::RunResult start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 60000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err << managerLog();
    EXPECT_TRUE(qztest::eventually([&] { return logged(302) == 1 && logged(303) == 1 && logged(304) == 1; }, 30000))
        << "the traps sent between the managers never reached the next trapd's log";
    EXPECT_TRUE(managerSaid("took over " + held_ + " from the manager before this one"));
    EXPECT_EQ(1, logged(301));
    EXPECT_FALSE(runsReplaced(program)) << "the holder of the old program still runs";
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

// A copy of an inform sent again, while trapd runs, while it is down (the
// copies wait in the held port) and after the inform was logged by the
// trapd killed since: every copy is answered, each inform logged once.
TEST_F(TrapdRestart, AnInformSentAgainIsAnsweredAndLoggedOnceAcrossACrash) {
    InformSender sender(udpPort_);
    sender.send(701, 71);
    ASSERT_EQ((std::map<int, int>{{701, 1}}), sender.answers(1));
    sender.send(701, 71);  // its answer was lost: the sender tries again
    ASSERT_EQ((std::map<int, int>{{701, 1}}), sender.answers(1));
    sendTrap(170);
    ASSERT_TRUE(qztest::eventually([&] { return logged(170) == 1; }, 20000));
    EXPECT_EQ(1, logged(71));

    killTrapd();
    // While no trapd runs: the first inform once more, and a new one twice,
    // its first copy unanswered by the trapd that is gone.
    sender.send(701, 71);
    sender.send(702, 72);
    sender.send(702, 72);
    sendTrap(171);
    EXPECT_EQ((std::map<int, int>{{701, 1}, {702, 2}}), sender.answers(3));
    ASSERT_TRUE(qztest::eventually([&] { return logged(171) == 1; }, 30000));
    EXPECT_EQ(1, logged(71));
    EXPECT_EQ(1, logged(72));
    // Another sender's inform of the same request id is another inform.
    InformSender other(udpPort_);
    other.send(702, 73);
    EXPECT_EQ((std::map<int, int>{{702, 1}}), other.answers(1));
    ASSERT_TRUE(qztest::eventually([&] { return logged(73) == 1; }, 20000));
}

// A copy is the same message. From one address and port, under one request
// id: the same inform again is answered and logged once; another trap, or
// the same trap under another community, is another inform and logged. So
// also for the next trapd after a kill, which knows what the killed one took.
TEST_F(TrapdRestart, AnInformIsTakenForACopyOnlyWhenItIsTheSameMessage) {
    InformSender sender(udpPort_);
    const struct Step {
        const char* what;
        int specific;
        const char* community;
        bool killFirst;
    } steps[] = {
        {"the inform", 91, "public", false},
        {"the same again", 91, "public", false},
        {"another trap under the same request id", 92, "public", false},
        {"the same trap under another community", 91, "private", false},
        {"the first again, to the next trapd", 91, "public", true},
        {"another trap again, to the next trapd", 93, "public", false},
    };
    std::map<int, int> want;  // specific number: lines
    std::set<std::string> taken;
    int sentinel = 190;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.killFirst) killTrapd();
        sender.send(801, s.specific, s.community);
        EXPECT_EQ((std::map<int, int>{{801, 1}}), sender.answers(1));
        if (taken.insert(std::to_string(s.specific) + "/" + s.community).second) ++want[s.specific];
        // What came before this trap has been read once it is logged.
        sendTrap(++sentinel);
        ASSERT_TRUE(qztest::eventually([&] { return logged(sentinel) == 1; }, 30000));
        for (const auto& [specific, lines] : want) EXPECT_EQ(lines, logged(specific)) << "trap " << specific;
    }
}

// A host that sends informs by the thousand from an address of its own
// (8,300 of them, more than trapd keeps keys of) does not push out an
// agent's key: the agent's copy sent again is answered and not logged again.
TEST_F(TrapdRestart, AFloodOfInformsFromOneHostKeepsAnotherSendersKey) {
    InformSender agent(udpPort_);
    agent.send(901, 94);
    ASSERT_EQ((std::map<int, int>{{901, 1}}), agent.answers(1));
    InformSender flood(udpPort_, "127.0.0.2");
    for (int id = 1; id <= 8300; ++id) {
        flood.send(id, 95);
        if (id % 500 == 0) {
            // Read before the next go: the port's buffer holds them all anyway.
            ASSERT_TRUE(qztest::eventually([&] { return logged(95) >= id; }, 30000)) << id;
        }
    }
    ASSERT_TRUE(qztest::eventually([&] { return logged(95) == 8300; }, 30000)) << logged(95);
    agent.send(901, 94);
    ASSERT_EQ((std::map<int, int>{{901, 1}}), agent.answers(1));
    sendTrap(199);
    ASSERT_TRUE(qztest::eventually([&] { return logged(199) == 1; }, 30000));
    EXPECT_EQ(1, logged(94));
}

// Four net-snmp senders whose informs find trapd stopped: each resends its
// inform after its 1 s time-out, both copies wait for the next trapd, which
// answers them and logs each inform once.
TEST_F(TrapdRestart, InformsOfNetSnmpSendersResentWhileTrapdIsDownAreLoggedOnce) {
    const pid_t trapd = pidOf("/usr/QZ/pids/trapd.pid");
    ASSERT_GT(trapd, 0);
    ASSERT_EQ(0, kill(trapd, SIGSTOP));
    std::vector<pid_t> senders;
    std::vector<std::string> errs;
    for (int i = 0; i < 4; ++i) {
        errs.push_back(dir_ + "/sender" + std::to_string(i) + ".err");
        const std::string oid = "1.3.6.1.4.1.99.0." + std::to_string(81 + i);
        senders.push_back(qztest::startProgram(
            {"/bin/sh", "-c",
             "exec snmpinform -d -v 2c -c public -t 1 -r 30 127.0.0.1:" + std::to_string(udpPort_) + " '' " + oid +
                 " 2>'" + errs.back() + "' >/dev/null"}));
        ASSERT_GT(senders.back(), 0);
    }
    auto sent = [](const std::string& file) {
        const std::string text = qztest::readFile(file);
        size_t n = 0;
        for (size_t p = text.find("Sending "); p != std::string::npos; p = text.find("Sending ", p + 1)) ++n;
        return n;
    };
    for (const std::string& e : errs)
        ASSERT_TRUE(qztest::eventually([&] { return sent(e) >= 2; }, 30000)) << qztest::readFile(e);
    ASSERT_EQ(0, kill(trapd, SIGKILL));
    for (size_t i = 0; i < senders.size(); ++i) {
        const int st = qztest::waitExit(senders[i], 60000);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "sender " << i << ": " << qztest::readFile(errs[i]);
    }
    // Every copy came before this trap: once it is logged, they all were read.
    sendTrap(180);
    ASSERT_TRUE(qztest::eventually([&] { return logged(180) == 1; }, 30000));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(1, logged(81 + i)) << "the inform of sender " << i;
}

}  // namespace

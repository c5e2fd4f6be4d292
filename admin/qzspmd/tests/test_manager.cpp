// The process manager against peers that are not what the commands are: a
// local user without privileges, a process that claims to be a daemon, and
// clients that connect and then send nothing or a byte at a time. The manager
// is the real qzspmd, started by qzstart; the object managers are test daemons.
#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/sem.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qzs.h"
#include "qzsproto.h"
#include "pmtest.h"
#include "fork_hold.h"
#include "qztest.h"
#include "squatter.h"

namespace {

using qztest::binPath;
using qztest::runProgram;
using qztest::RunResult;

using pmtest::helperPath;
using pmtest::kRecord;
using pmtest::kWork;
using pmtest::pidFromFile;

bool recorded(const std::string& line) {
    return ("\n" + qztest::readFile(kRecord)).find("\n" + line + "\n") != std::string::npos;
}

// The program run as the machine's nobody.
RunResult asNobody(std::vector<std::string> argv, int timeoutMs = 30000) {
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return runProgram(argv, "", {}, timeoutMs);
}

int connectTo(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string requestBytes(uint32_t code, const std::string& text) {
    char buf[kProtoMaxMessage];
    Request r;
    r.build(buf, code, text.c_str());
    return std::string(buf, r.totallen);
}

std::string reportBytes(int32_t code, int32_t pid, const std::string& text) {
    std::string body = text + std::string(1, '\0');
    int32_t words[3] = {static_cast<int32_t>(12 + body.size()), code, pid};
    return std::string(reinterpret_cast<const char*>(words), 12) + body;
}

// Everything the manager sends until it closes (or the time runs out).
std::string readToEnd(int fd, int timeoutMs, bool* ended) {
    std::string all;
    *ended = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return all;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            *ended = true;
            return all;
        }
        all.append(buf, static_cast<size_t>(n));
    }
}

// The responses in a byte stream of the manager: (code, text).
std::vector<std::pair<uint32_t, std::string>> responses(const std::string& bytes) {
    std::vector<std::pair<uint32_t, std::string>> out;
    size_t at = 0;
    while (bytes.size() - at >= 12) {
        uint32_t len, code;
        std::memcpy(&len, bytes.data() + at, 4);
        std::memcpy(&code, bytes.data() + at + 4, 4);
        if (len < 12 || bytes.size() - at < len) break;
        out.push_back({code, std::string(bytes.data() + at + 12, strnlen(bytes.data() + at + 12, len - 12))});
        at += len;
    }
    return out;
}

// A process that has ended and waits for its parent to take its end.
bool zombie(pid_t pid) {
    const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t at = stat.rfind(')');
    return at != std::string::npos && at + 2 < stat.size() && stat[at + 2] == 'Z';
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(kWork.c_str(), 0755);
        chmod(kWork.c_str(), 0755);
        qztest::writeFile(kRecord, "", 0666);
    }

    void TearDown() override {
        pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
        if (manager > 0) kill(manager, SIGCONT);  // left stopped by a test daemon that failed
        if (manager > 0 && kill(manager, SIGTERM) == 0)
            qztest::eventually([&] { return kill(manager, 0) < 0; }, 30000);
        for (const std::string& n : daemons_) {
            pid_t pid = pidFromFile(kRecord + "." + n + ".pid");
            if (pid > 0) kill(pid, SIGKILL);
        }
        for (int fd : fds_) close(fd);
        if (HasFailure())
            std::fprintf(stderr, "--- qzspmd.log\n%s--- record\n%s", qztest::readFile("/usr/QZ/log/qzspmd.log").c_str(),
                         qztest::readFile(kRecord).c_str());
    }

    std::string daemon(const std::string& name, const std::string& flag, const std::string& mode = "",
                       const char* program = "pmcmds_pmtestd") {
        std::string script = kWork + "/" + name + ".sh";
        qztest::writeFile(script,
                          "#!/bin/sh\nexec " + helperPath(program) + " " + name + " " + kRecord + " " + mode + "\n",
                          0755);
        daemons_.push_back(name);
        return "0:" + name + ":" + script + ":" + flag + ":::QZs_WELL_BEHAVED:::\n";
    }

    void startStation(const std::string& startupLines) {
        qztest::writeFile("/usr/QZ/conf/qzsuf", startupLines);
        RunResult r = runProgram({binPath("qzstart")}, "", {}, 60000);
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    }

    int hold(int fd) {
        if (fd >= 0) fds_.push_back(fd);
        return fd;
    }

    pid_t daemonPid(const std::string& name) { return pidFromFile(kRecord + "." + name + ".pid"); }

    std::vector<std::string> daemons_;
    std::vector<int> fds_;
};

TEST_F(Manager, NobodyMayAskForStatusButChangesNothing) {
    startStation(daemon("pma", "QZs_YES_START"));
    pid_t pma = daemonPid("pma");

    RunResult status = asNobody({binPath("qzstatus")});
    EXPECT_EQ(0, status.exitCode()) << status.err;
    EXPECT_NE(std::string::npos, status.out.find("pma: running, pid " + std::to_string(pma))) << status.out;

    // The commands refuse at once, with a clear word and a failing status.
    for (const char* cmd : {"qzstart", "qzstop", "zrpause", "zrresume"}) {
        SCOPED_TRACE(cmd);
        RunResult r = asNobody({binPath(cmd)});
        EXPECT_NE(0, r.exitCode());
        EXPECT_NE(std::string::npos, r.err.find("must be run as super-user")) << r.err;
    }

    // A nobody that speaks the protocol itself is refused by the manager.
    struct Case {
        const char* what;
        uint32_t code;
        const char* text;
    } cases[] = {{"stop", STOP, "pma"}, {"stop all", STOP, ""}, {"start", START, "pma"},
                 {"pause", PAUSE_REQUEST, ""}, {"resume", RESUME_REQUEST, ""}, {"abort", ABORT, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int pipeFds[2];
        ASSERT_EQ(0, pipe(pipeFds));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            int fd = connectTo(QZS_PMD_REQ_SOCKET);
            std::string req = requestBytes(c.code, c.text);
            if (fd < 0 || send(fd, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size())) _exit(3);
            bool ended = false;
            std::string got = readToEnd(fd, 10000, &ended);
            if (!ended) _exit(4);
            _exit(write(pipeFds[1], got.data(), got.size()) == ssize_t(got.size()) ? 0 : 5);
        }
        close(pipeFds[1]);
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        close(pipeFds[0]);
        int st = qztest::waitExit(child, 15000);
        ASSERT_TRUE(WIFEXITED(st));
        ASSERT_EQ(0, WEXITSTATUS(st));
        auto rs = responses(got);
        ASSERT_FALSE(rs.empty());
        EXPECT_EQ(uint32_t(ERROR), rs[0].first);
        EXPECT_NE(std::string::npos, rs[0].second.find("permission denied")) << rs[0].second;
    }
    EXPECT_EQ(pma, daemonPid("pma"));
    EXPECT_EQ(0, kill(pma, 0)) << "pma was stopped";
    EXPECT_FALSE(recorded("pause pma"));
    EXPECT_FALSE(recorded("exit pma"));
    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus"), "pma"}).out.find("pma: running"));
}

// Refused requests cost the log the first line and one count a kind in 10 s,
// and the count names who was refused: one user asking again and again
// hides no other.
TEST_F(Manager, RefusedRequestsAreCountedWithTheUsersRefused) {
    startStation(daemon("pma", "QZs_YES_START"));
    auto askAs = [](uid_t uid) {
        pid_t child = fork();
        if (child == 0) {
            if (setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
            int fd = connectTo(QZS_PMD_REQ_SOCKET);
            std::string req = requestBytes(STOP, "pma");
            if (fd < 0 || send(fd, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size())) _exit(3);
            bool ended = false;
            readToEnd(fd, 10000, &ended);
            _exit(ended ? 0 : 4);
        }
        const int st = qztest::waitExit(child, 15000);
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    };
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(askAs(65534));
    ASSERT_TRUE(askAs(1234));
    const std::string count = "30 more requests refused: only root may change the object managers in 10 s";
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile("/usr/QZ/log/qzspmd.log").find(count) != std::string::npos; }, 30000))
        << qztest::readFile("/usr/QZ/log/qzspmd.log");
    const std::string log = qztest::readFile("/usr/QZ/log/qzspmd.log");
    EXPECT_NE(std::string::npos, log.find(count + "; from uid 65534 (29) and uid 1234 (1)\n")) << log;
    EXPECT_NE(std::string::npos, log.find("refused STOP from uid 65534")) << log;
}

TEST_F(Manager, AForgedDaemonReportIsRefusedAndTheRealDaemonKeepsItsLink) {
    startStation(daemon("pma", "QZs_YES_START"));
    pid_t pma = daemonPid("pma");

    // Reports that claim pma's pid: from nobody, and from root's own process
    // that the manager did not start. Each connection is closed unheard.
    for (bool root : {false, true}) {
        SCOPED_TRACE(root ? "root" : "nobody");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            int fd = connectTo(QZS_PMD_MGMT_SOCKET);
            if (fd < 0) _exit(3);
            for (int32_t code : {int32_t(DONE), int32_t(FAILURE), int32_t(PAUSE_DONE)}) {
                std::string r = reportBytes(code, pma, "forged");
                send(fd, r.data(), r.size(), MSG_NOSIGNAL);
            }
            bool ended = false;
            readToEnd(fd, 10000, &ended);
            _exit(ended ? 0 : 4);
        }
        int st = qztest::waitExit(child, 15000);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(0, WEXITSTATUS(st)) << "the forged connection was kept";
    }

    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus"), "pma"}).out.find("pma: running, pid " +
                                                                                   std::to_string(pma)));
    // The manager still reaches pma over pma's own link.
    RunResult pause = runProgram({binPath("zrpause")});
    EXPECT_EQ(0, pause.exitCode()) << pause.out << pause.err;
    EXPECT_TRUE(recorded("pause pma"));
    RunResult resume = runProgram({binPath("zrresume")});
    EXPECT_EQ(0, resume.exitCode()) << resume.out << resume.err;
    EXPECT_TRUE(recorded("resume pma"));
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log").find("refused a management connection"));
}

TEST_F(Manager, SilentPartialAndSlowClientsOnEitherSocketDelayNoCommand) {
    startStation(daemon("pma", "QZs_YES_START") + daemon("pmb", "QZs_NO_START"));
    // On the request socket: silent, half a length word, a request that stops
    // half way; on the management socket: silent and half a length word.
    int silentReq = hold(connectTo(QZS_PMD_REQ_SOCKET));
    int partialWord = hold(connectTo(QZS_PMD_REQ_SOCKET));
    ASSERT_EQ(2, send(partialWord, "\x20\x00", 2, MSG_NOSIGNAL));
    int partialReq = hold(connectTo(QZS_PMD_REQ_SOCKET));
    std::string req = requestBytes(STATUS_REQUEST, "pma");
    ASSERT_EQ(6, send(partialReq, req.data(), 6, MSG_NOSIGNAL));
    int silentMgmt = hold(connectTo(QZS_PMD_MGMT_SOCKET));
    int partialMgmt = hold(connectTo(QZS_PMD_MGMT_SOCKET));
    send(partialMgmt, "\x20\x00", 2, MSG_NOSIGNAL);
    int slow = hold(connectTo(QZS_PMD_REQ_SOCKET));
    for (int fd : {silentReq, partialWord, partialReq, silentMgmt, partialMgmt, slow}) ASSERT_GE(fd, 0);

    // Well inside the deadlines those clients have: every command is served.
    RunResult status = runProgram({binPath("qzstatus")}, "", {}, 4000);
    EXPECT_EQ(0, status.exitCode()) << status.out << status.err;
    EXPECT_NE(std::string::npos, status.out.find("pma: running"));
    send(slow, req.data(), 1, MSG_NOSIGNAL);
    RunResult start = runProgram({binPath("qzstart"), "pmb"}, "", {}, 8000);
    EXPECT_EQ(0, start.exitCode()) << start.out << start.err;
    EXPECT_TRUE(recorded("ready pmb"));
    send(slow, req.data() + 1, 1, MSG_NOSIGNAL);
    status = asNobody({binPath("qzstatus"), "pmb"}, 4000);
    EXPECT_NE(std::string::npos, status.out.find("pmb: running")) << status.out << status.err;

    // And each of them is closed at its deadline (management ones at once).
    bool ended = false;
    for (int fd : {silentMgmt, partialMgmt}) {
        readToEnd(fd, 3000, &ended);
        EXPECT_TRUE(ended);
    }
    for (int fd : {silentReq, partialWord, partialReq, slow}) {
        readToEnd(fd, 15000, &ended);
        EXPECT_TRUE(ended);
    }
}

TEST_F(Manager, FurtherStatusTextsOfARunningDaemonAreLoggedEscaped) {
    startStation(daemon("skst", "QZs_YES_START", "status", "qzspmd_helper_skeletond"));
    EXPECT_TRUE(recorded("ready skst"));
    std::string log;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            log = qztest::readFile("/usr/QZ/log/qzspmd.log");
            return log.find("qzspmd[1]: forged status") != std::string::npos;
        },
        20000))
        << log;
    EXPECT_NE(std::string::npos, log.find("skst: status: Processing topology load data")) << log;
    EXPECT_NE(std::string::npos, log.find("skst: report FAILURE: lost\\n2026-01-01 00:00:00 qzspmd[1]: forged status\\x1b[2J"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("\nforged status")) << log;
    EXPECT_EQ(std::string::npos, log.find('\x1b')) << log;
    EXPECT_EQ(std::string::npos, log.find("never sent")) << log;
    // Still running: the texts change nothing of its state.
    pid_t pid = daemonPid("skst");
    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus"), "skst"}).out.find("skst: running, pid " +
                                                                                    std::to_string(pid)));
}

TEST_F(Manager, WhatADaemonSentJustBeforeItsEndIsLoggedInOrderBeforeTheEnd) {
    // Each daemon stops the manager, sends its texts and ends: the manager,
    // continued once the daemon is gone, finds its end beside the texts.
    struct Case {
        const char* name;
        const char* mode;
        bool byCommand;  // started by a start request, else running and told by SIGUSR2
    } cases[] = {
        {"skhurry", "hurried", true},    // its link not yet taken, its start-up report unread
        {"sklast", "lastwords", false},  // a further text on a link long made
    };
    std::string lines;
    for (const Case& c : cases)
        lines += daemon(c.name, c.byCommand ? "QZs_NO_START" : "QZs_YES_START", c.mode, "qzspmd_helper_skeletond");
    startStation(lines);
    const pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
    ASSERT_GT(manager, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        int fd = -1;
        if (c.byCommand) {
            fd = hold(connectTo(QZS_PMD_REQ_SOCKET));
            ASSERT_GE(fd, 0);
            const std::string req = requestBytes(START, name);
            ASSERT_EQ(ssize_t(req.size()), send(fd, req.data(), req.size(), MSG_NOSIGNAL));
            ASSERT_TRUE(qztest::eventually([&] { return recorded("exec " + name); }, 30000));
        } else {
            ASSERT_TRUE(recorded("ready " + name));
            ASSERT_EQ(0, kill(daemonPid(name), SIGUSR2));
        }
        pid_t pid = 0;
        ASSERT_TRUE(qztest::eventually([&] { return (pid = daemonPid(name)) > 0 && zombie(pid); }, 30000))
            << "the daemon has not ended";
        ASSERT_EQ(0, kill(manager, SIGCONT));
        const std::string ended = name + ": pid " + std::to_string(pid) + " ended, exit status 0";
        std::string log;
        ASSERT_TRUE(qztest::eventually(
            [&] { return (log = qztest::readFile("/usr/QZ/log/qzspmd.log")).find(ended) != std::string::npos; },
            30000))
            << log;
        size_t at = 0;
        for (const std::string& line : {name + ": running", name + ": status: Last words of " + name,
                                        name + ": reports its end: " + name + " done", ended}) {
            const size_t found = log.find(line, at);
            EXPECT_NE(std::string::npos, found) << "missing or out of order: " << line << "\n" << log;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(std::string::npos, log.find(name + ": ended before its start-up report")) << log;
        if (c.byCommand) {
            bool closed = false;
            auto got = responses(readToEnd(fd, 30000, &closed));
            EXPECT_TRUE(closed);
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(SUCCESS, got[0].first);
            EXPECT_EQ(name + ": started (pid " + std::to_string(pid) + ")\n", got[0].second);
        }
        // A clean end of its own: not brought back.
        EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus"), name}).out.find(name + ": not running"));
    }
}

TEST_F(Manager, TheEndOfADaemonWhoseLinkAnotherProcessHoldsOpenIsTakenAllTheSame) {
    startStation(daemon("skhold", "QZs_YES_START", "holder", "qzspmd_helper_skeletond"));
    daemons_.push_back("skhold-holder");
    pid_t holder = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (holder = daemonPid("skhold-holder")) > 0; }, 30000));
    pid_t pid = daemonPid("skhold");
    std::string log;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            log = qztest::readFile("/usr/QZ/log/qzspmd.log");
            return log.find("skhold: pid " + std::to_string(pid) + " ended, exit status 0") != std::string::npos;
        },
        30000))
        << log;
    EXPECT_EQ(0, kill(holder, 0)) << "the link's holder had gone: its close, not the wait, ended the wait";
    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus"), "skhold"}).out.find("skhold: not running"));
}

TEST_F(Manager, DaemonsOnTheSkeletonReportTheirStartPauseResumeAndEnd) {
    // A garbage line is named in the log and the station starts all the same.
    startStation(daemon("sk1", "QZs_YES_START", "", "qzspmd_helper_skeletond") + "garbage line\n" +
                 daemon("skbad", "QZs_NO_START", "fail", "qzspmd_helper_skeletond") +
                 daemon("skforge", "QZs_NO_START", "forge", "qzspmd_helper_skeletond"));
    pid_t sk1 = daemonPid("sk1");
    EXPECT_TRUE(recorded("ready sk1"));
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log").find("/usr/QZ/conf/qzsuf:2: not "));
    EXPECT_EQ(std::to_string(sk1) + "\n", qztest::readFile("/usr/QZ/pids/sk1.pid"));
    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus"), "sk1"}).out.find("sk1: running, pid " +
                                                                                   std::to_string(sk1)));

    RunResult bad = runProgram({binPath("qzstart"), "skbad"}, "", {}, 30000);
    EXPECT_EQ(1, bad.exitCode()) << bad.out << bad.err;
    EXPECT_NE(std::string::npos, bad.out.find("skbad: start-up failed: skbad: cannot start skbad")) << bad.out;
    // A daemon's text reaches the log with its control characters escaped.
    EXPECT_EQ(1, runProgram({binPath("qzstart"), "skforge"}, "", {}, 30000).exitCode());
    std::string log = qztest::readFile("/usr/QZ/log/qzspmd.log");
    EXPECT_NE(std::string::npos, log.find("skforge: no\\n2026-01-01 00:00:00 qzspmd[1]: forged line\\x1b[2J")) << log;
    EXPECT_EQ(std::string::npos, log.find("\nforged line")) << log;
    EXPECT_EQ(std::string::npos, log.find('\x1b')) << log;

    EXPECT_EQ(0, runProgram({binPath("zrpause")}).exitCode());
    EXPECT_TRUE(recorded("pause sk1"));
    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus"), "sk1"}).out.find("sk1: paused"));
    EXPECT_EQ(0, runProgram({binPath("zrresume")}).exitCode());
    EXPECT_TRUE(recorded("resume sk1"));

    RunResult stop = runProgram({binPath("qzstop"), "-v", "sk1"}, "", {}, 30000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_NE(std::string::npos, stop.out.find("sk1: stopped\n")) << stop.out << "(not by a signal)";
    EXPECT_TRUE(recorded("exit sk1"));
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/qzspmd.log").find("sk1: reports its end: sk1 done"));
    struct stat st;
    EXPECT_NE(0, lstat("/usr/QZ/pids/sk1.pid", &st)) << "the pid file stays behind";
}

TEST_F(Manager, ACommandThatComesDuringAnotherWaitsItsTurnAndIsCarriedOut) {
    // pmslow ignores EXIT and SIGTERM: stopping everything takes a while.
    startStation(daemon("pmslow", "QZs_YES_START", "noexit") + daemon("pma", "QZs_YES_START"));
    pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
    pid_t stopAll = qztest::startProgram({binPath("qzstop")});
    ASSERT_TRUE(qztest::eventually([] { return recorded("exit pmslow"); }, 20000));

    // Status is answered at once; a start waits for the stop, then runs, and
    // the manager stays for what it started.
    RunResult status = runProgram({binPath("qzstatus")}, "", {}, 5000);
    EXPECT_NE(std::string::npos, status.out.find("pmslow: stopping")) << status.out;
    RunResult start = runProgram({binPath("qzstart"), "pma"}, "", {}, 60000);
    EXPECT_EQ(0, start.exitCode()) << start.out << start.err;
    int st = qztest::waitExit(stopAll, 30000);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(0, WEXITSTATUS(st));
    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus")}).out.find("pma: running"));
    EXPECT_EQ(0, kill(manager, 0)) << "the manager ended with a daemon running";
}

TEST_F(Manager, PlantedLinksInTheLogAndPidPlacesAreNotFollowed) {
    mkdir("/usr/QZ/log", 0755);
    mkdir("/usr/QZ/pids", 0755);
    qztest::writeFile("/tmp/precious.log", "log target\n");
    qztest::writeFile("/tmp/precious.pid", "pid target\n");
    unlink("/usr/QZ/log/qzspmd.log");
    unlink("/usr/QZ/pids/qzspmd.pid");
    ASSERT_EQ(0, symlink("/tmp/precious.log", "/usr/QZ/log/qzspmd.log"));
    ASSERT_EQ(0, symlink("/tmp/precious.pid", "/usr/QZ/pids/qzspmd.pid"));

    startStation(daemon("pma", "QZs_YES_START"));
    EXPECT_NE(std::string::npos, runProgram({binPath("qzstatus")}).out.find("pma: running"));
    RunResult stop = runProgram({binPath("qzstop")}, "", {}, 60000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_EQ("log target\n", qztest::readFile("/tmp/precious.log"));
    EXPECT_EQ("pid target\n", qztest::readFile("/tmp/precious.pid"));
    struct stat st;
    ASSERT_EQ(0, lstat("/usr/QZ/log/qzspmd.log", &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Without a pid file, the clean-up finds the manager by its semaphore's end.
    EXPECT_TRUE(qztest::eventually([] { return semctl(qztest::recordedIpcId(QZS_PMD_SEM_RECORD), 0, GETVAL) < 0; }, 30000));
}

// The watch: daemons on the skeleton, each a link to the test daemon under
// its own name, so that the start-up file names the program that runs.
class Watch : public Manager {
protected:
    std::string linked(const std::string& name, const std::string& flag, const std::string& depends = "",
                       int startTimeout = 0) {
        const std::string path = kWork + "/" + name;
        unlink(path.c_str());
        EXPECT_EQ(0, symlink(helperPath("qzspmd_helper_skeletond").c_str(), path.c_str()));
        daemons_.push_back(name);
        return "0:" + name + ":" + path + ":" + flag + ":" + depends + "::QZs_WELL_BEHAVED:" +
               (startTimeout > 0 ? std::to_string(startTimeout) : "") + "::\n";
    }

    // The daemon's line of qzstatus, without its end.
    std::string statusOf(const std::string& name) {
        const std::string out = "\n" + runProgram({binPath("qzstatus"), name}).out;
        const size_t at = out.find("\n" + name + ": ");
        return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    }

    bool runsAnew(const std::string& name, pid_t before) {
        const std::string line = statusOf(name);
        return line.find(name + ": running, pid ") == 0 && daemonPid(name) != before &&
               line.find("pid " + std::to_string(daemonPid(name))) != std::string::npos;
    }

    int count(const std::string& line) {
        const std::string all = "\n" + qztest::readFile(kRecord);
        int n = 0;
        for (size_t at = all.find("\n" + line + "\n"); at != std::string::npos; at = all.find("\n" + line + "\n", at + 1))
            n++;
        return n;
    }

    std::string log() { return qztest::readFile("/usr/QZ/log/qzspmd.log"); }

    // Kills the manager with SIGKILL, as a crash would, and waits for its end.
    void killManager() {
        const pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
        ASSERT_GT(manager, 0);
        ASSERT_EQ(0, kill(manager, SIGKILL));
        ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(manager); }, 20000));
    }

    // A new manager that has adopted the daemons and taken the links they
    // make again, each reported in its state.
    void adoptAnew(const std::vector<std::pair<std::string, std::string>>& linkedAs) {
        const size_t from = log().size();
        RunResult start = runProgram({binPath("qzstart")}, "", {}, 60000);
        ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
        for (auto& [name, state] : linkedAs)
            ASSERT_TRUE(qztest::eventually(
                [&] { return log().find(name + ": linked (adopted), " + state, from) != std::string::npos; }, 60000))
                << name << " made no link to the new manager\n"
                << log().substr(from);
    }

    // What the daemon answers one of its own clients within timeoutMs ("" for
    // no answer).
    std::string ask(const std::string& name, int timeoutMs) {
        int fd = connectTo((kRecord + "." + name + ".sock").c_str());
        if (fd < 0) return "";
        std::string got;
        if (send(fd, "?", 1, MSG_NOSIGNAL) == 1) {
            pollfd p{fd, POLLIN, 0};
            char buf[256];
            ssize_t n = 0;
            if (poll(&p, 1, timeoutMs) > 0 && (n = recv(fd, buf, sizeof buf, 0)) > 0) got.assign(buf, size_t(n));
        }
        close(fd);
        return got;
    }
};

// Either socket path removed (or moved away) under the running manager is
// made anew at once: the commands reach it by the request socket, and a
// daemon started again reports on the management socket.
TEST_F(Watch, ASocketPathRemovedUnderTheManagerIsMadeAnew) {
    startStation(linked("wa", "QZs_YES_START"));
    const struct {
        const char* path;
        bool moved;  // renamed away rather than removed
    } cases[] = {
        {QZS_PMD_REQ_SOCKET, false},
        {QZS_PMD_MGMT_SOCKET, false},
        {QZS_PMD_REQ_SOCKET, true},
        {QZS_PMD_MGMT_SOCKET, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.moved ? ", moved away" : ", removed"));
        const size_t from = log().size();
        const std::string away = std::string(c.path) + ".away";
        ASSERT_EQ(0, c.moved ? rename(c.path, away.c_str()) : unlink(c.path));
        struct stat st {};
        ASSERT_TRUE(qztest::eventually([&] { return lstat(c.path, &st) == 0 && S_ISSOCK(st.st_mode); }, 20000))
            << log().substr(from);
        EXPECT_NE(std::string::npos,
                  log().find(std::string(c.path) + ": No such file or directory; listening on it anew", from))
            << log().substr(from);
        unlink(away.c_str());
        // The manager answers by the path it made anew...
        const RunResult status = runProgram({binPath("qzstatus"), "wa"});
        EXPECT_EQ(0, status.exitCode()) << status.out << status.err;
        EXPECT_EQ(0u, statusOf("wa").find("wa: running, pid ")) << status.out;
        // ...and a daemon that comes back links on it.
        const pid_t before = daemonPid("wa");
        ASSERT_GT(before, 0);
        ASSERT_EQ(0, kill(before, SIGKILL));
        EXPECT_TRUE(qztest::eventually([&] { return runsAnew("wa", before); }, 60000)) << log().substr(from);
    }
}

TEST_F(Watch, AnUnaskedEndBringsTheDaemonBackWithWhatDependsOnIt) {
    // wb depends on wa, wc on wb; wd stands alone.
    startStation(linked("wa", "QZs_YES_START") + linked("wb", "QZs_YES_START", "wa") +
                 linked("wc", "QZs_YES_START", "wb") + linked("wd", "QZs_YES_START"));
    const pid_t wa = daemonPid("wa"), wb = daemonPid("wb"), wc = daemonPid("wc"), wd = daemonPid("wd");

    ASSERT_EQ(0, kill(wa, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("wa", wa) && runsAnew("wb", wb) && runsAnew("wc", wc); },
                                   20000))
        << statusOf("wa") << "\n" << statusOf("wb") << "\n" << statusOf("wc");
    EXPECT_NE(std::string::npos, statusOf("wa").find(", 1 restart, last cause: killed by signal 9")) << statusOf("wa");
    EXPECT_NE(std::string::npos, statusOf("wc").find(", 1 restart, last cause: stopped while wa restarted"))
        << statusOf("wc");
    EXPECT_TRUE(recorded("exit wb")) << "wb was not asked to end";
    EXPECT_EQ(wd, daemonPid("wd"));
    EXPECT_EQ(0, statusOf("wd").find("wd: running, pid " + std::to_string(wd))) << statusOf("wd");
    EXPECT_NE(std::string::npos, log().find("wa: killed by signal 9; restart in 1 s"));
    EXPECT_NE(std::string::npos, log().find("wa: restart 1 (killed by signal 9)"));

    // A second end within ten minutes waits twice as long.
    const pid_t wa2 = daemonPid("wa");
    ASSERT_EQ(0, kill(wa2, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("wa", wa2); }, 20000)) << statusOf("wa");
    EXPECT_NE(std::string::npos, log().find("wa: killed by signal 9; restart in 2 s"));
    EXPECT_NE(std::string::npos, statusOf("wa").find(", 2 restarts, last cause: killed by signal 9"));

    // A non-zero exit of its own (after a clean DONE) is no stop either.
    ASSERT_EQ(0, kill(wd, SIGUSR1));
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("wd", wd); }, 20000)) << statusOf("wd");
    EXPECT_NE(std::string::npos, statusOf("wd").find("last cause: exited with status 3")) << statusOf("wd");

    // Paused daemons come back paused.
    ASSERT_EQ(0, runProgram({binPath("zrpause")}).exitCode());
    const pid_t wc2 = daemonPid("wc");
    ASSERT_EQ(0, kill(wc2, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return statusOf("wc").find("wc: paused, pid ") == 0 && daemonPid("wc") != wc2; },
                                   20000))
        << statusOf("wc");
    EXPECT_EQ(2, count("pause wc"));

    // What qzstop stopped stays stopped while others come and go.
    RunResult stop = runProgram({binPath("qzstop"), "wd"}, "", {}, 30000);
    ASSERT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    const int wdStarts = count("exec wd");
    const pid_t wb2 = daemonPid("wb");
    ASSERT_EQ(0, kill(wb2, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return statusOf("wb").find("wb: paused, pid ") == 0 && daemonPid("wb") != wb2; },
                                   20000))
        << statusOf("wb");
    EXPECT_EQ(wdStarts, count("exec wd"));
    EXPECT_EQ(0, statusOf("wd").find("wd: not running")) << statusOf("wd");
    EXPECT_EQ(std::string::npos, statusOf("wd").find("restart in")) << statusOf("wd");

    // The operator's own start, before the watch's, brings the held
    // dependants back all the same.
    const pid_t wa3 = daemonPid("wa"), wb3 = daemonPid("wb"), wc3 = daemonPid("wc");
    ASSERT_EQ(0, kill(wa3, SIGKILL));
    RunResult again = runProgram({binPath("qzstart"), "wa"}, "", {}, 30000);
    EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
    for (auto& [name, pid] : std::vector<std::pair<std::string, pid_t>>{{"wa", wa3}, {"wb", wb3}, {"wc", wc3}})
        EXPECT_TRUE(qztest::eventually(
            [&] { return statusOf(name).find(name + ": paused, pid ") == 0 && daemonPid(name) != pid; }, 20000))
            << statusOf(name) << "\n" << log();
}

TEST_F(Watch, ACrashLoopIsLeftStoppedAfterFiveFailuresAndReported) {
    startStation(linked("wl", "QZs_YES_START") + linked("wm", "QZs_YES_START", "wl"));
    const pid_t wm = daemonPid("wm");
    // From now on wl ends with status 3 before its start-up report.
    qztest::writeFile(kRecord + ".wl.crash", "");
    ASSERT_EQ(0, kill(daemonPid("wl"), SIGKILL));
    ASSERT_TRUE(qztest::eventually(
        [&] { return log().find("wl: exited with status 3; it failed 5 times in 10 minutes and is left stopped") !=
                     std::string::npos; },
        60000))
        << log();
    // The first end and four restarts, at 1, 2, 4 and 8 s.
    EXPECT_EQ(5, count("exec wl"));
    for (const char* wait : {"restart in 1 s", "restart in 2 s", "restart in 4 s", "restart in 8 s"})
        EXPECT_NE(std::string::npos, log().find(wait)) << wait;
    EXPECT_EQ("wl: not running (exit status 3), 4 restarts, last cause: exited with status 3, left stopped after 5 "
              "failures in 10 minutes",
              statusOf("wl"));
    EXPECT_FALSE(qztest::processAlive(wm));
    EXPECT_EQ("wm: not running (exit status 0), left stopped with wl", statusOf("wm"));
    EXPECT_NE(std::string::npos, log().find("wm: left stopped with wl"));

    // The operator's start after the mend brings both back.
    unlink((kRecord + ".wl.crash").c_str());
    RunResult start = runProgram({binPath("qzstart")}, "", {}, 60000);
    EXPECT_EQ(0, start.exitCode()) << start.out << start.err;
    EXPECT_EQ(0, statusOf("wl").find("wl: running, pid ")) << statusOf("wl");
    EXPECT_EQ(0, statusOf("wm").find("wm: running, pid ")) << statusOf("wm");
}

TEST_F(Watch, ANewManagerAdoptsWhatTheKilledOneLeftRunningAndNothingElse) {
    // asuser's program is one another user may run too.
    const std::string asUser = kWork + "/asuser";
    unlink(asUser.c_str());
    ASSERT_EQ(0, symlink("/bin/sleep", asUser.c_str()));
    startStation(linked("ta", "QZs_YES_START") + linked("tb", "QZs_YES_START", "ta") + linked("tc", "QZs_YES_START") +
                 linked("stale", "QZs_NO_START") + linked("other", "QZs_NO_START") +
                 linked("elsewhere", "QZs_NO_START") + "0:asuser:" + asUser + ":QZs_NO_START:::QZs_WELL_BEHAVED:::\n");
    const pid_t ta = daemonPid("ta"), tb = daemonPid("tb"), tc = daemonPid("tc");
    const pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
    ASSERT_GT(manager, 0);
    ASSERT_EQ(0, kill(manager, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(manager); }, 20000));

    // Pid files that name no daemon of this installation: a pid that has
    // gone, a live process of another program, and this very program in
    // another mount namespace.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    qztest::waitExit(gone, 10000);
    qztest::writeFile("/usr/QZ/pids/stale.pid", std::to_string(gone) + "\n");
    const pid_t sleeper = qztest::startProgram({"/bin/sleep", "300"});
    qztest::writeFile("/usr/QZ/pids/other.pid", std::to_string(sleeper) + "\n");
    const pid_t foreign = qztest::startProgram({"/usr/bin/unshare", "--mount", "--propagation", "private",
                                                helperPath("qzspmd_helper_skeletond"), "nsd", kRecord});
    daemons_.push_back("nsd");
    ASSERT_TRUE(qztest::eventually([] { return recorded("ready nsd"); }, 20000)) << "no daemon in another namespace";
    char mine[64] = {}, theirs[64] = {};
    ASSERT_GT(readlink("/proc/self/ns/mnt", mine, sizeof mine - 1), 0);
    ASSERT_GT(readlink(("/proc/" + std::to_string(foreign) + "/ns/mnt").c_str(), theirs, sizeof theirs - 1), 0);
    ASSERT_STRNE(mine, theirs);
    qztest::writeFile("/usr/QZ/pids/elsewhere.pid", std::to_string(foreign) + "\n");
    // And the entry's very program in this namespace, run by another user.
    const pid_t users = qztest::startProgram(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", asUser, "300"});
    ASSERT_TRUE(qztest::eventually(
        [&] {
            char exe[PATH_MAX] = {};
            return readlink(("/proc/" + std::to_string(users) + "/exe").c_str(), exe, sizeof exe - 1) > 0 &&
                   std::string(exe).find("sleep") != std::string::npos;
        },
        20000));
    qztest::writeFile("/usr/QZ/pids/asuser.pid", std::to_string(users) + "\n");

    RunResult start = runProgram({binPath("qzstart")}, "", {}, 60000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    for (auto& [name, pid] : std::vector<std::pair<std::string, pid_t>>{{"ta", ta}, {"tb", tb}, {"tc", tc}}) {
        EXPECT_EQ(name + ": running, pid " + std::to_string(pid) + ", adopted", statusOf(name));
        EXPECT_EQ(pid, daemonPid(name)) << name << " was started anew";
    }
    struct stat st;
    for (const char* name : {"stale", "other", "elsewhere", "asuser"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(0, statusOf(name).find(std::string(name) + ": not running")) << statusOf(name);
        EXPECT_NE(0, lstat(("/usr/QZ/pids/" + std::string(name) + ".pid").c_str(), &st)) << "the stale file stays";
    }
    EXPECT_TRUE(qztest::processAlive(sleeper));
    EXPECT_TRUE(qztest::processAlive(foreign));
    EXPECT_NE(std::string::npos, log().find("other: /usr/QZ/pids/other.pid names pid " + std::to_string(sleeper) +
                                            ": runs /usr/bin/sleep"))
        << log();
    EXPECT_NE(std::string::npos, log().find("runs in another mount namespace; the stale file is removed")) << log();
    EXPECT_TRUE(qztest::processAlive(users));
    EXPECT_NE(std::string::npos, log().find("asuser: /usr/QZ/pids/asuser.pid names pid " + std::to_string(users) +
                                            ": runs as another user (uid 65534)"))
        << log();

    // An adopted daemon's end is seen too: it comes back, with what depends on it.
    ASSERT_EQ(0, kill(ta, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("ta", ta) && runsAnew("tb", tb); }, 20000))
        << statusOf("ta") << "\n" << statusOf("tb");
    EXPECT_NE(std::string::npos, statusOf("ta").find("last cause: ended, not a child of this qzspmd")) << statusOf("ta");

    // And qzstop stops them all, the adopted tc among them.
    const pid_t ta2 = daemonPid("ta"), tb2 = daemonPid("tb");
    RunResult stop = runProgram({binPath("qzstop")}, "", {}, 60000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    for (pid_t pid : {ta2, tb2, tc})
        EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(pid); }, 20000)) << pid;
    EXPECT_TRUE(qztest::processAlive(foreign));
    EXPECT_TRUE(qztest::processAlive(users));
    kill(sleeper, SIGKILL);
    kill(foreign, SIGKILL);
    kill(users, SIGKILL);
    qztest::waitExit(sleeper, 10000);
    qztest::waitExit(foreign, 10000);
    qztest::waitExit(users, 10000);
}

TEST_F(Watch, AnAdoptedDaemonIsPausedResumedAndStoppedThroughTheLinkItMakesAgain) {
    // lb depends on la: both adopted, both linked again, both commanded.
    startStation(linked("la", "QZs_YES_START") + linked("lb", "QZs_YES_START", "la"));
    const std::vector<std::string> names = {"la", "lb"};
    std::map<std::string, pid_t> pids;
    for (const std::string& n : names) pids[n] = daemonPid(n);

    // A new manager comes twice, the second time while the daemons are
    // paused: it must find them paused, not running.
    struct Step {
        const char* what;
        std::vector<std::string> command;  // empty: the manager is killed and a new one adopts
        const char* record;                // what each daemon then records, or null
        const char* state;                 // qzstatus' word for each daemon afterwards; null: ended
    } steps[] = {
        {"a new manager", {}, nullptr, "running"},
        {"pause", {"zrpause"}, "pause", "paused"},
        {"resume", {"zrresume"}, "resume", "running"},
        {"pause again", {"zrpause"}, "pause", "paused"},
        {"a new manager while paused", {}, nullptr, "paused"},
        {"resume", {"zrresume"}, "resume", "running"},
        // Stopping them all, the manager goes with them.
        {"stop", {"qzstop", "-v"}, "exit", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::map<std::string, int> before;
        for (const std::string& n : names) before[n] = step.record ? count(std::string(step.record) + " " + n) : 0;
        if (step.command.empty()) {
            killManager();
            std::vector<std::pair<std::string, std::string>> linkedAs;
            for (const std::string& n : names) linkedAs.push_back({n, step.state ? step.state : ""});
            adoptAnew(linkedAs);
        } else {
            std::vector<std::string> argv = step.command;
            argv[0] = binPath(argv[0]);
            RunResult r = runProgram(argv, "", {}, 60000);
            EXPECT_EQ(0, r.exitCode()) << r.out << r.err << log();
            if (step.command[0] == "qzstop") {
                for (const std::string& n : names)  // through the link, not by a signal
                    EXPECT_NE(std::string::npos, r.out.find(n + ": stopped\n")) << r.out;
            }
        }
        for (const std::string& n : names) {
            SCOPED_TRACE(n);
            if (step.record) {
                EXPECT_EQ(before[n] + 1, count(std::string(step.record) + " " + n));
            }
            if (!step.state) {
                EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(pids[n]); }, 20000));
                EXPECT_NE(std::string::npos, log().find(n + ": reports its end: " + n + " done")) << log();
            } else {
                EXPECT_EQ(n + ": " + step.state + ", pid " + std::to_string(pids[n]) + ", adopted", statusOf(n));
                EXPECT_EQ(n + " " + step.state + "\n", ask(n, 10000));
            }
        }
    }
    // Neither was ever started again: the same processes throughout.
    for (const std::string& n : names) EXPECT_EQ(1, count("exec " + n)) << n;
}

TEST_F(Watch, UntilAnAdoptedDaemonHasLinkedPauseAndResumeOfItFailAsForADaemonWithoutALink) {
    startStation(linked("ua", "QZs_YES_START"));
    const pid_t ua = daemonPid("ua");
    // Held still, the daemon cannot make its link again yet.
    ASSERT_EQ(0, kill(ua, SIGSTOP));
    killManager();
    RunResult start = runProgram({binPath("qzstart")}, "", {}, 60000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const size_t from = log().size();
    for (const char* cmd : {"zrpause", "zrresume"}) {
        SCOPED_TRACE(cmd);
        RunResult r = runProgram({binPath(cmd)}, "", {}, 30000);
        EXPECT_NE(0, r.exitCode());
        EXPECT_NE(std::string::npos, r.out.find("ua: no management connection\n")) << r.out << r.err;
    }
    EXPECT_EQ("ua: running, pid " + std::to_string(ua) + ", adopted", statusOf("ua"));

    // Let go, it links and is paused as any other.
    ASSERT_EQ(0, kill(ua, SIGCONT));
    ASSERT_TRUE(qztest::eventually([&] { return log().find("ua: linked (adopted), running", from) != std::string::npos; },
                                   60000))
        << log().substr(from);
    RunResult pause = runProgram({binPath("zrpause")}, "", {}, 30000);
    EXPECT_EQ(0, pause.exitCode()) << pause.out << pause.err;
    EXPECT_TRUE(recorded("pause ua"));
    EXPECT_EQ("ua: paused, pid " + std::to_string(ua) + ", adopted", statusOf("ua"));
}

TEST_F(Watch, ADaemonWhoseManagerDoesNotComeBackRunsOnAndServesItsClients) {
    startStation(linked("na", "QZs_YES_START"));
    const pid_t na = daemonPid("na");
    const std::string mine = "na[" + std::to_string(na) + "]: ";
    killManager();

    // Where the manager's socket was, a listener that takes no connection and
    // whose queue is full: a connect that waited would wait for ever there.
    // It is filled first and then put in the place, so that the daemon never
    // finds room in it.
    const std::string aside = std::string(QZS_PMD_MGMT_SOCKET) + ".stuck";
    unlink(aside.c_str());
    int stuck = hold(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, aside.c_str());
    ASSERT_EQ(0, bind(stuck, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(stuck, 0));
    for (int queued = 0;; ++queued) {
        ASSERT_LT(queued, 16) << "the listener's queue never fills";
        int fd = hold(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ASSERT_GE(fd, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
            ASSERT_EQ(EAGAIN, errno) << strerror(errno);
            break;
        }
    }
    ASSERT_EQ(0, rename(aside.c_str(), QZS_PMD_MGMT_SOCKET)) << strerror(errno);

    // The daemon tries that socket, in vain, and goes on serving.
    ASSERT_TRUE(qztest::eventually(
        [&] { return log().find(mine + "no process manager to link to (" + strerror(EAGAIN) + ")") != std::string::npos; },
        60000))
        << log();
    for (int i = 0; i < 3; ++i) {
        // A loop held in a connect would not answer at all: the bound is only
        // a loaded machine's.
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ("na running\n", ask("na", 10000));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    }
    EXPECT_TRUE(qztest::processAlive(na));
    EXPECT_EQ(std::to_string(na), qztest::readFile("/usr/QZ/pids/na.pid").substr(0, std::to_string(na).size()));

    // A manager that comes back after all is still looked for, and adopts it.
    for (int fd : fds_) close(fd);
    fds_.clear();
    unlink(QZS_PMD_MGMT_SOCKET);
    adoptAnew({{"na", "running"}});
    RunResult pause = runProgram({binPath("zrpause")}, "", {}, 30000);
    EXPECT_EQ(0, pause.exitCode()) << pause.out << pause.err;
    EXPECT_TRUE(recorded("pause na"));
}

TEST_F(Watch, ADaemonHoldsNoDescriptorTheManagersCallerHad) {
    const std::string held = kWork + "/held-by-the-caller";
    qztest::writeFile(held, "");
    qztest::writeFile("/usr/QZ/conf/qzsuf", linked("fa", "QZs_YES_START"));
    RunResult start =
        runProgram({"/bin/sh", "-c", "exec 9>>" + held + "; exec " + binPath("qzstart")}, "", {}, 60000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid");
    for (pid_t pid : {daemonPid("fa"), manager}) {
        SCOPED_TRACE(pid);
        ASSERT_GT(pid, 0);
        const std::string fds = runProgram({"/usr/bin/find", "/proc/" + std::to_string(pid) + "/fd", "-lname", held}).out;
        EXPECT_EQ("", fds);
        EXPECT_NE(std::string::npos, runProgram({"/bin/ls", "/proc/" + std::to_string(pid) + "/fd"}).out.find("2"));
    }
}

// A free port of the loopback address for the kind of socket.
uint16_t freePort(int type) {
    const int probe = socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    uint16_t port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    close(probe);
    return port;
}

// A manager with few descriptors to spare (qzstart run under that limit)
// cannot give a daemon every socket of its F6 it holds: the daemon is not
// started on whatever descriptors it has in their places, and the log says
// why.
TEST_F(Watch, ADaemonThatCannotBePassedItsHeldSocketsIsNotStarted) {
    std::string sockets;
    for (int i = 0; i < 40; ++i) sockets += (sockets.empty() ? "" : ",") + ("udp/127.0.0.1/" + std::to_string(freePort(SOCK_DGRAM)));
    std::string line = linked("tf", "QZs_YES_START");
    line.replace(line.find("QZs_WELL_BEHAVED:::"), 19, "QZs_WELL_BEHAVED::" + sockets + "::");
    qztest::writeFile("/usr/QZ/conf/qzsuf", line);
    runProgram({"/usr/bin/prlimit", "--nofile=48", binPath("qzstart")}, "", {}, 60000);
    EXPECT_TRUE(qztest::eventually([&] { return log().find("tf: cannot pass it its ") != std::string::npos; }, 30000))
        << log();
    EXPECT_NE(std::string::npos, log().find(" held sockets: Too many open files; not started")) << log();
    EXPECT_FALSE(recorded("ready tf")) << "started with descriptors that are not its sockets";
}

// The holder that keeps the sockets for the next manager across an upgrade
// gives them to the first root's peer that takes them: a peer of root's
// that is gone (here: shut for reading) before it got them costs the holder
// nothing, however many come, and the next manager still takes them.
TEST_F(Watch, PeersThatGoBeforeTheHandoverCostTheHolderNothing) {
    const std::string held = "tcp/127.0.0.1/" + std::to_string(freePort(SOCK_STREAM));
    std::string line = linked("th", "QZs_YES_START");
    line.replace(line.find("QZs_WELL_BEHAVED:::"), 19, "QZs_WELL_BEHAVED::" + held + "::");
    qztest::writeFile("/usr/QZ/conf/qzsuf", line);
    // Few descriptors: a holder that kept what each such peer cost would
    // run out of them long before the peers end.
    RunResult start = runProgram({"/usr/bin/prlimit", "--nofile=48", binPath("qzstart")}, "", {}, 60000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    const std::string program = binPath("qzspmd");
    ASSERT_EQ(0, system(("cp -p " + program + " " + program + ".new && mv " + program + ".new " + program).c_str()));
    const RunResult stop = runProgram({binPath("qzstop")}, "", {}, 60000);
    ASSERT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    const std::string kept = held + " of th kept for the next manager for at most 120 s (pid ";
    ASSERT_TRUE(qztest::eventually([&] { return log().find(kept) != std::string::npos; }, 30000)) << log();
    const pid_t holder = std::atoi(log().c_str() + log().find(kept) + kept.size());
    ASSERT_GT(holder, 0);
    const char* path = "/usr/QZ/sockets/QZsPMD_HANDOVER";
    ASSERT_TRUE(qztest::eventually([&] { return access(path, F_OK) == 0; }, 20000)) << log();
    // Rounds of peers queued while the holder is stopped, each shut for
    // reading before the holder sees it, so that what the holder sends it fails.
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(0, kill(holder, SIGSTOP));
        std::vector<int> peers;
        for (int i = 0; i < 4; ++i) {
            const int fd = connectTo(path);
            ASSERT_GE(fd, 0) << "round " << round << ": " << strerror(errno);
            ASSERT_EQ(0, shutdown(fd, SHUT_RD));
            peers.push_back(fd);
        }
        ASSERT_EQ(0, kill(holder, SIGCONT));
        // Each is taken and closed by the holder: shut for reading here, the
        // connection hangs up once the holder's end is closed.
        for (int fd : peers) {
            pollfd p{fd, POLLHUP, 0};
            const bool hungUp = poll(&p, 1, 20000) == 1 && (p.revents & POLLHUP);
            close(fd);
            ASSERT_TRUE(hungUp) << "round " << round << ": the holder kept a peer's connection";
        }
    }
    start = runProgram({binPath("qzstart")}, "", {}, 60000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    EXPECT_TRUE(qztest::eventually(
        [&] { return log().find("took over " + held + " from the manager before this one") != std::string::npos; },
        30000))
        << log();
}

// Whether a process of the machine's nobody, forked from the test, can
// listen on 127.0.0.1:port (with every option that lets a bind share a port).
bool nobodyCanListenOn(uint16_t port) {
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(3);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(fd, 1) == 0) _exit(0);
        _exit(errno == EADDRINUSE ? 1 : 2);
    }
    int status = 0;
    EXPECT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "nobody's bind failed otherwise: " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A TCP port of F6: the manager listens on it from the daemon's start and
// holds it across the daemon's restart, so no other user can take it while
// no process of the daemon's runs; the daemon gets the listener as
// descriptor 3. A client that came meanwhile waits in its queue; stopped
// for good, the daemon gives the port up, and what waited is counted.
TEST_F(Watch, AListeningPortIsHeldAcrossRestartsSoNoOtherUserTakesIt) {
    uint16_t port = 0;
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        ASSERT_EQ(0, getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len));
        port = ntohs(sa.sin_port);
        close(probe);
    }
    const std::string held = "tcp/127.0.0.1/" + std::to_string(port);
    std::string line = linked("ta", "QZs_YES_START");
    line.replace(line.find("QZs_WELL_BEHAVED:::"), 19, "QZs_WELL_BEHAVED::" + held + "::");
    startStation(line);
    const pid_t first = daemonPid("ta");
    ASSERT_GT(first, 0);
    EXPECT_FALSE(nobodyCanListenOn(port));
    const std::string proc = "/proc/" + std::to_string(first);
    char target[64] = "";
    ASSERT_GT(readlink((proc + "/fd/3").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(0u, std::string(target).find("socket:")) << target;
    const std::string environ = qztest::readFile(proc + "/environ");
    EXPECT_NE(std::string::npos, (std::string(1, '\0') + environ).find(std::string("\0QZSPMD_SOCKETS=1\0", 18)))
        << environ;

    ASSERT_EQ(0, kill(first, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return log().find("ta: killed by signal 9; restart in") != std::string::npos; },
                                   20000))
        << log();
    // Between its processes: a client is queued, nobody is refused the port.
    const int client = hold(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to)) << strerror(errno);
    EXPECT_FALSE(nobodyCanListenOn(port));
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("ta", first); }, 20000)) << statusOf("ta");
    EXPECT_FALSE(nobodyCanListenOn(port));

    RunResult stop = runProgram({binPath("qzstop"), "ta"}, "", {}, 30000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    EXPECT_NE(std::string::npos, log().find("ta: 1 connections that came for " + held +
                                            " while it was not running are closed"))
        << log();
    EXPECT_TRUE(nobodyCanListenOn(port));
}

// A dependant started again after its daemon's restart is stopped by the
// manager (the daemon ended again) before its process has run a step of its
// own, held there at its birth. The SIGTERM is the dependant's alone: the
// manager and every other daemon run on, the manager does not wait for a
// report from what it stopped (its start-up time-out is far longer than the
// test), and the daemon and its dependant come back after the daemon's
// back-off.
TEST_F(Watch, ADependantStoppedBetweenItsForkAndItsProgramIsOnlyItsOwnEndAndNotAwaited) {
    startStation(linked("fa", "QZs_YES_START") + linked("fb", "QZs_YES_START", "fa", 300) +
                 linked("fd", "QZs_YES_START"));
    const pid_t manager = pidFromFile("/usr/QZ/pids/qzspmd.pid"), fa = daemonPid("fa"), fd = daemonPid("fd");
    ASSERT_GT(manager, 0);

    auto first = std::make_unique<qztest::ForkHold>(manager);
    ASSERT_TRUE(first->ok()) << first->why();
    ASSERT_EQ(0, kill(fa, SIGKILL));
    // fa's new process, then (after its report) fb's.
    ASSERT_GT(first->next(30000), 0) << first->why() << "\n" << log();
    qztest::ForkHold second(manager);
    ASSERT_TRUE(second.ok()) << second.why();
    first.reset();
    const pid_t fb = second.next(30000);
    ASSERT_GT(fb, 0) << second.why() << "\n" << log();
    ASSERT_TRUE(runsAnew("fa", fa)) << statusOf("fa");
    const pid_t fa2 = daemonPid("fa");
    ASSERT_EQ(0, kill(fa2, SIGKILL));
    const std::string stopping = "fb: stopping pid " + std::to_string(fb) + " while fa restarts";
    ASSERT_TRUE(qztest::eventually([&] { return log().find(stopping) != std::string::npos; }, 20000)) << log();
    second.release();

    ASSERT_TRUE(qztest::eventually(
        [&] { return log().find("fb: pid " + std::to_string(fb) + " ended, killed by signal 15") != std::string::npos; },
        20000))
        << log();
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("fa", fa2) && runsAnew("fb", fb); }, 120000))
        << statusOf("fa") << "\n" << statusOf("fb") << "\n" << log();
    EXPECT_EQ(0, kill(manager, 0)) << "the manager took its dependant's signal\n" << log();
    EXPECT_EQ(fd, daemonPid("fd"));
    EXPECT_EQ(0, statusOf("fd").find("fd: running, pid " + std::to_string(fd))) << statusOf("fd");
    for (const char* never : {"shutting down", "request STOP", "no start-up report"})
        EXPECT_EQ(std::string::npos, log().find(never)) << never << "\n" << log();
    EXPECT_NE(std::string::npos, log().find("fa: killed by signal 9; restart in 2 s")) << log();
}

// A dependant held stopped for two daemons the operator stopped while they
// restarted comes back only with the second of them started again, and the
// start that brings it back names it.
TEST_F(Watch, ADependantHeldForTwoDaemonsComesBackOnceBothAreStartedAgain) {
    startStation(linked("ga", "QZs_YES_START") + linked("gb", "QZs_YES_START") +
                 linked("gc", "QZs_YES_START", "ga,gb"));
    const pid_t gc = daemonPid("gc");
    // Each of ga and gb killed while it cannot start again, then stopped by
    // the operator before a restart brings it back.
    for (const std::string name : {"ga", "gb"}) {
        SCOPED_TRACE(name);
        qztest::writeFile(kRecord + "." + name + ".crash", "");
        ASSERT_EQ(0, kill(daemonPid(name), SIGKILL));
        ASSERT_TRUE(qztest::eventually(
            [&] { return log().find(name + ": killed by signal 9; restart in 1 s") != std::string::npos; }, 20000))
            << log();
        RunResult stop = runProgram({binPath("qzstop"), "-v", name}, "", {}, 30000);
        EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
        EXPECT_NE(std::string::npos, stop.out.find("gc: stopped while " + name + " restarted; it starts again once " +
                                                   (name == "ga" ? "ga is" : "ga and gb are") + " started\n"))
            << stop.out;
        unlink((kRecord + "." + name + ".crash").c_str());
    }
    EXPECT_FALSE(qztest::processAlive(gc));
    EXPECT_NE(std::string::npos, statusOf("gc").find(", held stopped until ga and gb are started again"))
        << statusOf("gc");

    RunResult one = runProgram({binPath("qzstart"), "ga"}, "", {}, 30000);
    EXPECT_EQ(0, one.exitCode()) << one.out << one.err;
    EXPECT_NE(std::string::npos, one.out.find("qzspmd: 1 object manager started (ga)\n")) << one.out;
    EXPECT_EQ(0, statusOf("gb").find("gb: not running")) << statusOf("gb");
    EXPECT_EQ(0, statusOf("gc").find("gc: not running")) << statusOf("gc");
    EXPECT_NE(std::string::npos, statusOf("gc").find(", held stopped until gb is started again")) << statusOf("gc");

    RunResult both = runProgram({binPath("qzstart"), "gb"}, "", {}, 30000);
    EXPECT_EQ(0, both.exitCode()) << both.out << both.err;
    EXPECT_NE(std::string::npos, both.out.find("qzspmd: 2 object managers started (gb, gc)\n")) << both.out;
    EXPECT_TRUE(runsAnew("gc", gc)) << statusOf("gc");
}

// A dependant that ends by itself as its daemon goes (its end taken by the
// manager before the daemon's own) is stopped for the daemon's restart, not
// failed: its count and its back-off stay as they were.
TEST_F(Watch, ADependantsEndThatComesWithItsDaemonsIsNoFailureOfItsOwn) {
    startStation(linked("ha", "QZs_YES_START") + linked("hb", "QZs_YES_START", "ha"));
    const pid_t ha = daemonPid("ha"), hb = daemonPid("hb");
    qztest::writeFile(kRecord + ".ha.outlived", "hb\n");
    ASSERT_EQ(0, kill(ha, SIGUSR2));
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("ha", ha) && runsAnew("hb", hb); }, 30000))
        << statusOf("ha") << "\n" << statusOf("hb") << "\n" << log();
    EXPECT_NE(std::string::npos, log().find("hb: pid " + std::to_string(hb) + " ended, exit status 3")) << log();
    EXPECT_EQ(std::string::npos, statusOf("hb").find("last cause: exited with status 3")) << statusOf("hb");
    unlink((kRecord + ".ha.outlived").c_str());

    // Its first failure of its own waits the first delay.
    const pid_t hb2 = daemonPid("hb");
    ASSERT_EQ(0, kill(hb2, SIGKILL));
    ASSERT_TRUE(qztest::eventually([&] { return runsAnew("hb", hb2); }, 30000)) << statusOf("hb");
    EXPECT_NE(std::string::npos, log().find("hb: killed by signal 9; restart in 1 s")) << log();
    EXPECT_EQ(std::string::npos, log().find("hb: killed by signal 9; restart in 2 s")) << log();
}

// Every daemon killed at once, more of them than the log writer's burst of
// a kind: the manager's line of each one's end and of each one's restart is
// written, naming it, each time.
TEST_F(Watch, EachDaemonsEndAndRestartAreLoggedWhenAllEndAtOnce) {
    constexpr int kDaemons = 45;
    std::string lines;
    for (int i = 0; i < kDaemons; ++i) lines += linked("w" + std::to_string(i), "QZs_YES_START");
    startStation(lines);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> pids;
        for (int i = 0; i < kDaemons; ++i) pids.push_back(daemonPid("w" + std::to_string(i)));
        for (pid_t p : pids) ASSERT_GT(p, 0);
        for (pid_t p : pids) ASSERT_EQ(0, kill(p, SIGKILL));
        for (int i = 0; i < kDaemons; ++i) {
            const std::string name = "w" + std::to_string(i);
            ASSERT_TRUE(qztest::eventually([&] { return runsAnew(name, pids[size_t(i)]); }, 60000))
                << statusOf(name) << "\n" << log();
        }
        const std::string all = log();
        for (int i = 0; i < kDaemons; ++i) {
            const std::string name = "w" + std::to_string(i);
            EXPECT_NE(std::string::npos, all.find(": " + name + ": pid " + std::to_string(pids[size_t(i)]) +
                                                  " ended, killed by signal 9\n"))
                << name;
            EXPECT_NE(std::string::npos, all.find(": " + name + ": restart " + std::to_string(round) + " (")) << name;
        }
        EXPECT_EQ(std::string::npos, all.find(" more lines like")) << all;
    }
}

// What qzstop and qzstatus say of one daemon, in words.
TEST_F(Watch, StopAndStatusOfOneDaemonSayWhatTheyDid) {
    startStation(linked("sa", "QZs_YES_START") + linked("sb", "QZs_NO_START"));
    struct Case {
        std::vector<std::string> command;
        std::string says;
    };
    const Case cases[] = {
        {{"qzstatus", "sb"}, "): 1 object manager, 0 running\n"},
        {{"qzstatus", "sa", "sb"}, "): 2 object managers, 1 running\n"},
        {{"qzstop", "-v", "sa"}, "qzspmd: 1 object manager stopped (sa)\n"},
        {{"qzstop", "-v", "sa", "sb"}, "qzspmd: 0 object managers stopped, 2 not running (sb, sa)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = c.command;
        std::string words;
        for (const std::string& w : argv) words += w + " ";
        SCOPED_TRACE(words);
        argv[0] = binPath(argv[0]);
        RunResult r = runProgram(argv, "", {}, 30000);
        EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
        const size_t at = r.out.rfind(c.says);
        EXPECT_TRUE(at != std::string::npos && at + c.says.size() == r.out.size()) << r.out;
    }
}

}  // namespace

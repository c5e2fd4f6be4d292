#include "nonipd_fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "require.h"

namespace noniptest {

namespace {

const char* const kRecorder =
    "#!/bin/sh\n"
    "line=$(basename \"$0\")\n"
    "for a in \"$@\"; do line=\"$line|$a\"; done\n"
    "printf '%s\\n' \"$line\" >> /tmp/rec/calls\n"
    "[ \"$(basename \"$0\")\" != fail ] || exit 3\n";

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

}  // namespace

void NonipdTest::SetUp() {
    QZTEST_REQUIRE(access("/usr/sbin/snmpd", X_OK) == 0, "Debian's snmpd", "/usr/sbin/snmpd is missing");
    for (const char* d : {"/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/pids", "/usr/QZ/log", "/tmp/rec", "/tmp/rec/bin"})
        mkdir(d, 0755);
    for (const char* name : {"add", "stop", "fail", "ssh"}) qztest::writeFile(std::string("/tmp/rec/bin/") + name, kRecorder, 0755);
    startTrapd();
    if (HasFatalFailure()) return;
    startAgent();
}

void NonipdTest::TearDown() {
    if (nonipd_ > 0) qztest::stopProgram(nonipd_);
    if (agent_ > 0) qztest::stopProgram(agent_);
    stopTrapd();
}

void NonipdTest::startTrapd() {
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF_FILE));
    if (udpPort_ == 0) {
        int fd = qztest::bindLoopback(SOCK_DGRAM, &udpPort_);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    trapd_ = qztest::startProgram(
        {qztest::binPath("trapd"), "-p", std::to_string(udpPort_), "-b", "127.0.0.1", "-t", "0"});
    ASSERT_GT(trapd_, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/trapd.socket", 30000));
}

void NonipdTest::stopTrapd() {
    if (trapd_ > 0) qztest::stopProgram(trapd_);
    trapd_ = -1;
}

void NonipdTest::startAgent() {
    mkdir("/tmp/snmpd", 0755);
    qztest::writeFile("/tmp/snmpd/snmpd.conf", "rocommunity tavern 127.0.0.0/8\nsysName agent-two\n");
    agent_ = qztest::startProgram({"/bin/sh", "-c",
                                   "exec /usr/sbin/snmpd -f -Lo -C -c /tmp/snmpd/snmpd.conf -p /tmp/snmpd/pid "
                                   "udp:127.0.0.2:161 >>/tmp/snmpd/log 2>&1"},
                                  {"SNMP_PERSISTENT_DIR=/tmp/snmpd/persist"});
    ASSERT_GT(agent_, 0);
    ASSERT_TRUE(qztest::eventually(
        [] {
            qztest::RunResult g = qztest::runProgram(
                {"/usr/bin/snmpget", "-v1", "-c", "tavern", "-r", "0", "-t", "0.5", "-On", "127.0.0.2", kSysName}, "",
                {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/snmpd/tool"});
            return g.exitCode() == 0;
        },
        30000))
        << qztest::readFile("/tmp/snmpd/log");
}

std::vector<std::string> NonipdTest::env() const { return {"PATH=/tmp/rec/bin:/usr/bin:/bin"}; }

void NonipdTest::startNonipd(const std::vector<std::string>& args) {
    std::vector<std::string> argv{qztest::binPath("nonipd")};
    argv.insert(argv.end(), args.begin(), args.end());
    nonipd_ = qztest::startProgram(argv, env());
    ASSERT_GT(nonipd_, 0);
    ASSERT_TRUE(waitForLog("nonipd ready")) << log();
}

int NonipdTest::stopNonipd() {
    kill(nonipd_, SIGTERM);
    int st = qztest::waitExit(nonipd_, 60000);
    if (st != -1) nonipd_ = -1;
    return st;
}

void NonipdTest::nodeAdded(const std::string& node) {
    qztest::RunResult r = qztest::runProgram(
        {"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(udpPort_), "1.3.6.1.4.1.8072.9.9",
         "127.0.0.1", "6", "58785794", "", "1.3.6.1.4.1.8072.9.9.1", "i", "3", "1.3.6.1.4.1.8072.9.9.2", "s", node},
        "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/snmpd/tool"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
}

std::vector<std::string> NonipdTest::calls() const {
    std::vector<std::string> out;
    std::istringstream in(qztest::readFile("/tmp/rec/calls"));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

bool NonipdTest::waitForCalls(size_t n, int timeoutMs) const {
    return qztest::eventually([&] { return calls().size() >= n; }, timeoutMs);
}

bool NonipdTest::waitForLog(const std::string& text, int count, int timeoutMs) const {
    return qztest::eventually([&] { return occurrences(log(), text) >= static_cast<size_t>(count); }, timeoutMs);
}

}  // namespace noniptest

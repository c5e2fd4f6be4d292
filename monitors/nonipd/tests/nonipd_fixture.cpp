#include "nonipd_fixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "qzwevent.h"
#include "require.h"

namespace noniptest {

namespace {

const char* const kRecorder =
    "#!/bin/sh\n"
    "line=$(basename \"$0\")\n"
    "for a in \"$@\"; do line=\"$line|$a\"; done\n"
    "printf '%s\\n' \"$line\" >> /tmp/rec/calls\n"
    "[ \"$(basename \"$0\")\" != fail ] || exit 3\n";

const std::vector<std::string> kNetSnmpEnv = {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/snmpd/tool"};

// The topology's node-added events are of its source number.
constexpr int kTopologySource = 18;

bool sendNodesAdded(const std::vector<std::string>& nodes, std::string* why) {
    event_infoEMS ei{};
    if (open_event(&ei, kTopologySource, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET) <= 0) {
        *why = "no event channel to trapd";
        return false;
    }
    bool ok = true;
    for (const std::string& node : nodes)
        if (send_event(&ei, kNodeAdded, node.c_str(), "Node Added.", "", "default") != 0) ok = false;
    if (ok && QZeWaitHandled(&ei) != 0) ok = false;
    close_event(&ei);
    if (!ok) *why = "trapd did not take every event";
    return ok;
}

}  // namespace

size_t occurrences(const std::string& s, const std::string& text) {
    size_t n = 0;
    for (size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + text.size())) ++n;
    return n;
}

std::string snmpConfLine(const std::string& name, const std::string& community, const std::string& timeout,
                         const std::string& retries) {
    return name + ":" + community + "::" + timeout + ":" + retries + "::::::::::\n";
}

int nodesAddedInChild(const std::vector<std::string>& nodes) {
    return qztest::inChild([&] {
        std::string why;
        return sendNodesAdded(nodes, &why) ? 0 : 1;
    });
}

void NonipdTest::SetUp() {
    QZTEST_REQUIRE(access("/usr/sbin/snmpd", X_OK) == 0, "Debian's snmpd", "/usr/sbin/snmpd is missing");
    for (const char* d : {"/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/pids", "/usr/QZ/log", "/tmp/rec", "/tmp/rec/bin"})
        mkdir(d, 0755);
    for (const char* name : {"add", "stop", "fail", "ssh"}) qztest::writeFile(std::string("/tmp/rec/bin/") + name, kRecorder, 0755);
    // The node's own community; every other node has the station's default
    // alone.
    configureSnmp(snmpConfLine("*.*.*.*", kDefaultCommunity) + snmpConfLine(nodeEntry_, kNodeCommunity));
    if (HasFatalFailure()) return;
    startTrapd();
    if (HasFatalFailure()) return;
    startAgent();
}

void NonipdTest::TearDown() {
    if (nonipd_ > 0) qztest::stopProgram(nonipd_);
    for (pid_t a : agents_) qztest::stopProgram(a);
    stopTrapd();
}

void NonipdTest::configureSnmp(const std::string& lines) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("xrdsnmpconf"), "-i"}, lines);
    ASSERT_EQ(r.exitCode(), 0) << r.err << lines;
}

void NonipdTest::startTrapd() {
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF_FILE));
    if (udpPort_ == 0) {
        int fd = qztest::bindLoopback(SOCK_DGRAM, &udpPort_);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    std::vector<std::string> argv{qztest::binPath("trapd"), "-p", std::to_string(udpPort_), "-t", "0"};
    if (!trapdBind_.empty()) argv.insert(argv.end(), {"-b", trapdBind_});
    trapd_ = qztest::startProgram(argv);
    ASSERT_GT(trapd_, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 30000));
}

void NonipdTest::stopTrapd() {
    if (trapd_ > 0) qztest::stopProgram(trapd_);
    trapd_ = -1;
}

void NonipdTest::startAgent(const std::string& address, const std::string& community) {
    mkdir("/tmp/snmpd", 0755);
    const std::string conf = "/tmp/snmpd/" + address + ".conf";
    qztest::writeFile(conf, "rocommunity " + community + " 127.0.0.0/8\nsysName agent-" + address + "\n");
    pid_t agent = qztest::startProgram({"/bin/sh", "-c",
                                        "exec /usr/sbin/snmpd -f -Lo -C -c " + conf + " -p /tmp/snmpd/" + address +
                                            ".pid udp:" + address + ":161 >>/tmp/snmpd/" + address + ".log 2>&1"},
                                       {"SNMP_PERSISTENT_DIR=/tmp/snmpd/persist-" + address});
    ASSERT_GT(agent, 0);
    agents_.push_back(agent);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            qztest::RunResult g = qztest::runProgram(
                {"/usr/bin/snmpget", "-v1", "-c", community, "-r", "0", "-t", "0.5", "-On", address, kSysName}, "",
                kNetSnmpEnv);
            return g.exitCode() == 0;
        },
        30000))
        << qztest::readFile("/tmp/snmpd/" + address + ".log");
}

std::vector<std::string> NonipdTest::env() const { return {"PATH=/tmp/rec/bin:/usr/bin:/bin"}; }

void NonipdTest::startNonipd(const std::vector<std::string>& args) {
    std::vector<std::string> argv{qztest::binPath("nonipd")};
    argv.insert(argv.end(), args.begin(), args.end());
    const int started = int(occurrences(log(), "nonipd ready"));
    nonipd_ = qztest::startProgram(argv, env());
    ASSERT_GT(nonipd_, 0);
    ASSERT_TRUE(waitForLog("nonipd ready", started + 1)) << log();
}

int NonipdTest::stopNonipd() {
    kill(nonipd_, SIGTERM);
    int st = qztest::waitExit(nonipd_, 60000);
    if (st != -1) nonipd_ = -1;
    return st;
}

void NonipdTest::nodesAdded(const std::vector<std::string>& nodes) {
    std::string why;
    ASSERT_TRUE(sendNodesAdded(nodes, &why)) << why;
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

/*
 * Runs a private snmpd for the tests and talks to it over loopback UDP. start() writes a
 * configuration into a fresh directory, picks a port, launches the program through a shell and
 * probes it with a small GetRequest until a datagram comes back or the process ends. exchange()
 * carries those probes as well as the tests' own requests, and tool() runs clients with the same
 * persistent directory. They rely on the port and directory that start() sets, so it has to come
 * first.
 */
#include "snmpd_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "qzsnmp.h"

namespace qzsnmptest {

namespace {

const char kAgentProgram[] = "/usr/sbin/snmpd";
const char kToolDir[] = "/usr/bin/";

sockaddr_in loopback(uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
}

// A GetRequest for sysUpTime.0: the cheapest question every agent answers.
std::vector<uint8_t> probeRequest() {
    static const ObjectID sysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    // The PDU and its binding live on the stack and borrow constant data, so they must not go to
    // QZsnmpFreePdu; snmp_build only has to read them.
    QZsnmpVarBind vb{};
    vb.oid = const_cast<ObjectID*>(sysUpTime);
    vb.oid_length = 9;
    vb.type = QZASN_NULL;
    QZsnmpPdu pdu{};
    pdu.command = QZSNMP_GET_REQ;
    pdu.request_id = 1;
    pdu.community = reinterpret_cast<uint8_t*>(const_cast<char*>(TestAgent::kReadCommunity));
    pdu.community_length = static_cast<uint32_t>(strlen(TestAgent::kReadCommunity));
    pdu.variables = &vb;
    std::vector<uint8_t> out(512);
    int len = static_cast<int>(out.size());
    if (snmp_build(nullptr, &pdu, out.data(), &len) != 0) return {};
    out.resize(static_cast<size_t>(len));
    return out;
}

}  // namespace

// The socket is closed before the number is returned, so the port is free but not reserved.
// start() takes 0 as a failed look and spends one attempt on it.
uint16_t freeLoopbackUdpPort() {
    uint16_t port = 0;
    int fd = qztest::bindLoopback(SOCK_DGRAM, &port);
    if (fd >= 0) close(fd);
    return port;
}

std::string TestAgent::peer() const { return "127.0.0.1:" + std::to_string(port_); }

std::string TestAgent::log() const { return dir_.empty() ? "" : qztest::readFile(dir_ + "/snmpd.log"); }

bool TestAgent::start(std::string* why) {
    // A second start first ends the agent of the previous one, whose pid_ would otherwise be
    // overwritten and lost.
    stop();
    if (access(kAgentProgram, X_OK) != 0) {
        *why = std::string(kAgentProgram) + " is missing: run tools/setup-deps.sh";
        return false;
    }
    dir_ = qztest::makeTempDir("snmpd");
    qztest::writeFile(dir_ + "/snmpd.conf",
                      std::string("rocommunity ") + kReadCommunity + " 127.0.0.1\n" +
                          "rwcommunity " + kWriteCommunity + " 127.0.0.1\n" + extraConfig_);
    // Another process may take a free port between our look and the agent's
    // bind; a few attempts make that harmless.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freeLoopbackUdpPort();
        if (port_ == 0) continue;
        // exec makes the agent take over the shell's process, so pid_ is the agent's own and both
        // stopping and waiting reach it. The log is appended to, so it keeps the output of earlier
        // attempts for the failure message.
        std::string cmd = std::string("exec ") + kAgentProgram + " -f -Lo -C -c " + dir_ +
                          "/snmpd.conf -p " + dir_ + "/snmpd.pid udp:" + peer() + alsoListen_ + " >>" + dir_ +
                          "/snmpd.log 2>&1";
        pid_ = qztest::startProgram({"/bin/sh", "-c", cmd}, {"SNMP_PERSISTENT_DIR=" + dir_ + "/persist"});
        if (pid_ < 0) break;
        bool exited = false;
        bool up = qztest::eventually(
            [&] {
                exited = qztest::waitExit(pid_, 0) != -1;  // reaps it when it has ended
                return exited || answers();
            },
            10000);
        if (up && !exited) return true;
        // An agent that has ended was already reaped by waitExit, and its pid may belong to
        // another process by now, so it is only forgotten. One that is still running but silent is
        // stopped before the next port is tried.
        if (exited)
            pid_ = -1;
        else
            stop();
    }
    *why = "snmpd did not answer on " + peer() + "; its log:\n" + log();
    pid_ = -1;
    return false;
}

void TestAgent::stop() {
    if (pid_ > 0) qztest::stopProgram(pid_);
    pid_ = -1;
}

bool TestAgent::rowMovesByItself(const std::string& oid) {
    // Each prefix ends in a dot, so that .1.3.6.1.2.1.25.4. covers the rows below that arc but not
    // those below .1.3.6.1.2.1.25.40.
    for (const char* p : {".1.3.6.1.2.1.7.5.", ".1.3.6.1.2.1.7.7.", ".1.3.6.1.2.1.25.4.", ".1.3.6.1.2.1.25.5.",
                          ".1.3.6.1.2.1.25.1.2.", ".1.3.6.1.2.1.25.1.6.",
                          // load averages, the clock, the engine's seconds
                          ".1.3.6.1.4.1.2021.10.", ".1.3.6.1.4.1.2021.100.4.", ".1.3.6.1.6.3.10.2.1.3.",
                          // the disks' counters and load averages, moving with any I/O
                          ".1.3.6.1.4.1.2021.13.15.",
                          ".1.3.6.1.4.1.8072.1.5.3."})
        if (oid.compare(0, strlen(p), p) == 0) return true;
    return false;
}

bool TestAgent::answers() const { return !exchange(probeRequest(), 200, 1).empty(); }

std::vector<uint8_t> TestAgent::exchange(const std::vector<uint8_t>& request, int waitMs,
                                         int tries) const {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return {};
    sockaddr_in agent = loopback(port_);
    std::vector<uint8_t> reply;
    for (int t = 0; t < tries && reply.empty(); ++t) {
        if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&agent),
                   sizeof agent) < 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // A datagram from another sender is dropped and the wait begins again with the full
        // waitMs. Silence ends the loop, and the outer one then sends the request again.
        while (poll(&p, 1, waitMs) > 0) {
            uint8_t buf[65536];
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) break;
            if (from.sin_addr.s_addr == agent.sin_addr.s_addr && from.sin_port == agent.sin_port) {
                reply.assign(buf, buf + n);
                break;
            }
        }
    }
    close(fd);
    return reply;
}

qztest::RunResult TestAgent::tool(const std::string& name, const std::vector<std::string>& args) const {
    std::vector<std::string> argv{kToolDir + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {"SNMP_PERSISTENT_DIR=" + dir_ + "/persist"}, 20000);
}

}  // namespace qzsnmptest

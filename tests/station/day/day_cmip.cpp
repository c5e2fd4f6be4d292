#include "day_cmip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_loop_storm.h"
#include "installed_station.h"
#include "qztest.h"
#include "require.h"
#include "station.h"

namespace operatorday {

namespace {

using installed::kRoot;
using installed::runningPid;

// The node's managed object and what it reports: a class of its own, an
// event type and the number its information carries.
const char kNodeClass[] = "1.3.6.1.4.1.59413.2.2.6.40";
const char kEventType[] = "1.3.6.1.4.1.59413.2.2.6.41";
const char kEventNumber[] = "41";
// That number as the report shows the event's information (BER INTEGER 41).
const char kEventInfo[] = "0x020129";
constexpr uint16_t kPmdPort = 1674;

// Lines of the daemon's log that say so.
size_t logSays(const std::string& daemon, const std::string& what) {
    return faultloop::countOf(qztest::readFile(kRoot + "/log/" + daemon + ".log"), what);
}

// evlogreport's report, run in a directory of its own (it writes ascii.log
// where it runs); empty when it made none.
std::string eventLogReport() {
    const std::string dir = qztest::makeTempDir("day-evlog");
    qztest::runProgram({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir, kRoot + "/bin/evlogreport"}, "", {}, 60000);
    const std::string report = qztest::readFile(dir + "/ascii.log");
    unlink((dir + "/ascii.log").c_str());
    rmdir(dir.c_str());
    return report;
}

// The report's entry of the node's event: its class, the node by its
// address, the event's type and information; empty when there is none.
std::string entryOf(const std::string& report, const std::string& node) {
    const std::string rule = "------------------------------------------------------------------------\n";
    for (size_t at = report.find(rule); at != std::string::npos;) {
        const size_t next = report.find(rule, at + rule.size());
        const size_t from = at + rule.size();
        const std::string entry = report.substr(from, next == std::string::npos ? next : next - from);
        if (entry.find(std::string("Object Class:           ") + kNodeClass + "\n") != std::string::npos &&
            entry.find("Object Instance:        1.3.6.1.2.1.1.5=" + node + "\n") != std::string::npos &&
            entry.find(std::string("Event Type:             ") + kEventType + "\n") != std::string::npos &&
            entry.find(std::string("Event Info:             ") + kEventInfo + "\n") != std::string::npos)
            return entry;
        at = next;
    }
    return "";
}

}  // namespace

void cmipEventReport(Transcript& day, const Daemons& daemons) {
    day.step("a CMIP agent's event report");
    SCOPED_TRACE("the CMIP agent");
    qztest::Station node(21, "cmipnode");
    QZTEST_REQUIRE(node.ok(), "a node of its own for the CMIP agent (namespaces, veth)", node.error());
    // Each postmaster lists the other.
    qztest::writeFile(kRoot + "/conf/pmd.clients", node.address() + "\n", 0644);
    node.writeFile("/usr/QZ/conf/pmd.clients", node.localAddress() + "\n", 0644);
    day.saw("the station's pmd.clients lists cmipnode (" + node.address() + "), cmipnode's the station (" +
            node.localAddress() + ")");

    SCOPED_TRACE("pmd killed");
    // The station's postmaster reads its stations as it starts: killed, it
    // is started again with the node among them, and the event log binds
    // to the new one.
    const size_t bound = logSays("qzevlogd", "Bound to the postmaster as ems_sieve_agent");
    const std::string registrar = "\"QZORS_M\" (QZCARPAANY, version 2) open";
    const size_t registered = logSays("pmd", registrar);
    day.fault("pmd killed with SIGKILL");
    const pid_t pmd = daemons.killed("pmd");
    ASSERT_GT(pmd, 0);
    ASSERT_GT(daemons.runningAgain("pmd", pmd), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
    ASSERT_TRUE(qztest::waitForTcpAddress(node.localAddress(), kPmdPort, 60000))
        << qztest::readFile(kRoot + "/log/pmd.log")
        << qztest::runProgram({"/bin/sh", "-c", "ss -ltn; ip -4 addr; ls -l /usr/QZ/conf/pmd.clients"}).out;
    day.saw("pmd running again, pid " + std::to_string(runningPid("pmd")) + ", taking stations on " +
            node.localAddress());
    ASSERT_TRUE(qztest::eventually(
        [&] { return logSays("qzevlogd", "Bound to the postmaster as ems_sieve_agent") > bound; }, 60000))
        << qztest::readFile(kRoot + "/log/qzevlogd.log");
    day.saw("qzevlogd bound to the new pmd");
    // The registration service ended with its postmaster: the process
    // manager starts it again, and it binds to the new one.
    ASSERT_TRUE(qztest::eventually([&] { return logSays("pmd", registrar) > registered; }, 60000))
        << qztest::readFile(kRoot + "/log/regsvcd.log") << qztest::readFile(kRoot + "/log/qzspmd.log");
    day.saw("regsvcd (QZORS_M) started again and bound to the new pmd");

    // The build's own pmd: the installed one's libraries are the station's,
    // under a /usr/QZ the node does not share.
    const pid_t nodePmd =
        node.start({std::string(QZ_BUILD_DIR) + "/bin/pmd", "-raw-request-port", "0", "-raw-trap-port", "0"});
    ASSERT_GT(nodePmd, 0);
    EXPECT_TRUE(qztest::waitForTcpAddress(node.address(), kPmdPort, 60000)) << node.readFile("/usr/QZ/log/pmd.log");
    day.saw("cmipnode's own pmd listens on " + node.address());

    SCOPED_TRACE("the event report");
    day.fault("cmipnode's agent reports a confirmed event (" + std::string(kEventType) + ") to the station");
    const qztest::RunResult sent =
        node.run({DAY_CMIP_AGENT, node.localAddress(), node.address(), kNodeClass, kEventType, kEventNumber}, "", {},
                 90000);
    EXPECT_EQ(0, sent.exitCode()) << sent.out << sent.err << node.readFile("/usr/QZ/log/pmd.log")
                                  << qztest::readFile(kRoot + "/log/pmd.log")
                                  << qztest::readFile(kRoot + "/log/qzevlogd.log");
    qztest::stopProgram(nodePmd);
    if (sent.exitCode() != 0) return;
    day.saw("the agent has its report confirmed by the event log, through cmipnode's pmd and the station's");
    std::string report;
    ASSERT_TRUE(qztest::eventually([&] { return !entryOf(report = eventLogReport(), node.address()).empty(); }, 60000))
        << report << qztest::readFile(kRoot + "/log/qzevlogd.log");
    day.saw("evlogreport's report shows it: Object Class " + std::string(kNodeClass) + ", Object Instance " +
            "1.3.6.1.2.1.1.5=" + node.address() + ", Event Info " + kEventInfo);

    // Confirmed once on disk: the event log killed keeps it.
    SCOPED_TRACE("qzevlogd killed");
    day.fault("qzevlogd (ems_sieve_agent) killed with SIGKILL");
    const pid_t evlog = daemons.killed("ems_sieve_agent");
    ASSERT_GT(evlog, 0);
    ASSERT_GT(daemons.runningAgain("ems_sieve_agent", evlog), 0) << qztest::readFile(kRoot + "/log/qzspmd.log");
    EXPECT_TRUE(qztest::eventually([&] { return !entryOf(report = eventLogReport(), node.address()).empty(); }, 60000))
        << report << qztest::readFile(kRoot + "/log/qzevlogd.log");
    EXPECT_EQ(1u, faultloop::countOf(report, std::string("Object Class:           ") + kNodeClass + "\n")) << report;
    day.saw("qzevlogd running again; evlogreport's report still shows cmipnode's event, once");
}

}  // namespace operatorday

#include "day_feeder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "installed_station.h"
#include "qztest.h"
#include "scripted_agent.h"
#include "station_topology.h"

namespace operatorday {

namespace {

using installed::kRoot;
using installed::runningPid;
using installed::tool;

// The feeder application "day", its agent's root graph and its devices.
const std::string kFeeder = "OMday";
const std::string kGraphLabel = "Outside net";
const std::vector<std::string> kDevices = {"ext1", "ext2", "ext3"};
const std::string kCommunity = "marble";

// The agent's load: a session, its root graph (an IP network, star
// layout), an ethernet vertex for each device, Normal (1), its update
// sequence identifier, and the end.
AgentScript loadScript() {
    AgentScript s;
    s.records = {"%S01%P0%P1%P1%E", "%S04%P5%E",
                 "%S10%P1.3.6.1.4.1.99.13.2%Pfeed1%P3%P0%P0%P" + kGraphLabel + "%P0%E"};
    for (const std::string& d : kDevices)
        s.records.push_back("%S16%P1.3.6.1.4.1.99.13.2%Pfeed1%P6%P" + d + "%P0%P" + d + "%P0%P1%E");
    s.records.push_back("%SSEQ=day1%E");
    s.records.push_back("%S02%E");
    return s;
}

// An update that changes nothing: a session and the end.
AgentScript updateScript() {
    AgentScript s;
    s.records = {"%S01%P0%P1%P1%E", "%S04%P5%E", "%S02%E"};
    return s;
}

// How many of the agent's devices the map API says XX Map shows Normal.
size_t devicesShown() {
    size_t n = 0;
    for (const std::string& d : kDevices)
        n += stationtopo::apiStatus("/" + kGraphLabel + "/" + d) == stationtopo::kNormal ? 1 : 0;
    return n;
}

std::string feederLogs() {
    std::string shown;
    for (const std::string& l : stationtopo::shownByXxMap()) shown += l + "\n";
    return "\n--- qzspmd.log\n" + qztest::readFile(kRoot + "/log/qzspmd.log") + "\n--- " + kFeeder + ".log\n" +
           qztest::readFile(kRoot + "/log/" + kFeeder + ".log") + "\n--- what XX Map shows\n" + shown;
}

}  // namespace

void feederLoadsTheOutsideAgent(Transcript& day, const Daemons& daemons, const qztest::TestNetwork& net,
                                const qztest::TestNetwork::Node& outside) {
    day.step("an outside agent's topology through its feeder");
    SCOPED_TRACE("the feeder");
    // The agent listens on its own node of the network: the feeder reaches
    // it through the node's router.
    uint16_t port = 0;
    const int listening = net.listenOn(outside, &port);
    ASSERT_GE(listening, 0) << outside.name << " " << outside.address;
    ScriptedAgent agent(listening);
    ASSERT_EQ(port, agent.port());
    agent.expectCommunity(kCommunity);
    agent.setScript("load", loadScript());
    agent.setScript("update", updateScript());
    // As the configuration window sets an application up: its file (0600,
    // it holds the community), its copy of extmon, its registration file
    // registered with qzaddobj; then qzstart.
    mkdir((kRoot + "/conf/extmon").c_str(), 0700);
    qztest::writeFile(kRoot + "/conf/extmon/day",
                      "host  " + outside.address + "\nport  " + std::to_string(agent.port()) + "\ncommunity  " + kCommunity +
                          "\nupdateinterval  15\ntrace  n\n",
                      0600);
    const qztest::RunResult copied =
        qztest::runProgram({"/bin/cp", kRoot + "/bin/extmon", kRoot + "/bin/" + kFeeder});
    ASSERT_EQ(0, copied.exitCode()) << copied.err;
    const std::string lrf = kRoot + "/lrf/" + kFeeder + ".lrf";
    qztest::writeFile(lrf, kFeeder + ":" + kRoot + "/bin/" + kFeeder + ":\nQZs_NO_START:dadi::QZs_WELL_BEHAVED:15:\n",
                      0644);
    const qztest::RunResult added = tool("qzaddobj", {"-f", kRoot + "/conf/qzsuf", lrf});
    ASSERT_EQ(0, added.exitCode()) << added.out << added.err;
    day.saw("the feeder " + kFeeder + " set up: conf/extmon/day, bin/" + kFeeder + ", lrf/" + kFeeder +
            ".lrf registered");

    day.fault("qzstart " + kFeeder + ": the feeder asks the outside agent on " + outside.name + " (" +
              outside.address + ":" + std::to_string(agent.port()) + ") for its topology");
    const qztest::RunResult started = tool("qzstart", {kFeeder});
    ASSERT_EQ(0, started.exitCode()) << started.out << started.err << feederLogs();
    ASSERT_TRUE(qztest::eventually([&] { return agent.finished() >= 1; }, 90000)) << feederLogs();
    ASSERT_FALSE(agent.requests().empty());
    EXPECT_EQ(0u, agent.requests()[0].find("%Stopology load%P")) << agent.requests()[0];
    std::string replies;
    for (const std::string& r : agent.replies()) replies += r + " ";
    day.saw("the agent answered the feeder's topology load; the feeder's replies: " + replies);
    EXPECT_TRUE(qztest::eventually([] { return devicesShown() == kDevices.size(); }, 30000))
        << devicesShown() << " of the agent's devices on the map" << feederLogs();
    day.saw("the map API: XX Map shows " + std::to_string(devicesShown()) + " of the agent's devices Normal under \"" +
            kGraphLabel + "\"");

    SCOPED_TRACE("the feeder killed");
    day.fault(kFeeder + " killed with SIGKILL");
    const pid_t feeder = daemons.killed(kFeeder);
    ASSERT_GT(feeder, 0);
    EXPECT_GT(daemons.runningAgain(kFeeder, feeder), 0) << feederLogs();
    // Every record the feeder answered was applied: the map keeps them.
    EXPECT_EQ(kDevices.size(), devicesShown());
    day.saw(kFeeder + " running again, pid " + std::to_string(runningPid(kFeeder)) + "; the map still shows " +
            std::to_string(devicesShown()) + " of the agent's devices");
    ASSERT_EQ(0, tool("qzstop", {kFeeder}).exitCode()) << feederLogs();
}

}  // namespace operatorday

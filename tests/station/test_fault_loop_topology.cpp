// The topology half of the fault loop: the station as "make run" brings it
// up, among the test network's agents. router1 and its hosts describe their
// LAN with topology traps sent from their own namespaces; dadi holds it,
// xxmd mirrors it, and XX Map draws it on the operator's map, where the
// operator opens it. Link flaps come with vertex state traps that colour
// router1's symbol; dadi killed with SIGKILL loses no confirmed update, and
// once started again the LAN is still drawn and grows. A screenshot of the
// operator's display per step.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "installed_station.h"
#include "lan_traps.h"
#include "qzguitest.h"
#include "qztest.h"
#include "require.h"
#include "station_topology.h"
#include "test_network.h"

namespace {

using namespace lantraps;
using namespace stationtopo;
using installed::kRoot;
using installed::kTools;
using installed::runningPid;
using installed::tool;
using qzwstation::OperatorInput;
using qzwstation::Point;

class FaultLoopTopology : public ::testing::Test {
protected:
    void shot(const std::string& step) {
        if (display_.empty()) return;
        const std::string file =
            qzgui::artifactDir() + "/FaultLoopTopology-" + std::to_string(++shots_) + "-" + step + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
    }
    void TearDown() override { installed::stopStation(); }
    std::string display_;
    int shots_ = 0;
};

TEST_F(FaultLoopTopology, TheLanTopologyFollowsItsDevicesAndOutlivesAKillOfDadi) {
    TestNetwork net;
    QZTEST_REQUIRE(net.ok(), "the test network (root, unshare, iproute2, snmpd)", net.error());
    const qztest::RunResult install = qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    listAgents(net);
    registerProbe();
    const qztest::RunResult start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    display_ = installed::operatorDisplay(start.out);
    ASSERT_FALSE(display_.empty()) << start.out;
    OperatorInput hands(display_);
    ASSERT_TRUE(hands.ok()) << display_;
    shot("started");

    const TestNetwork::Node& router1 = net.routers()[0];
    const std::vector<const TestNetwork::Node*> lanHosts = net.hostsOf(1);
    std::vector<const TestNetwork::Node*> lan{&router1};
    lan.insert(lan.end(), lanHosts.begin(), lanHosts.end());
    {
        SCOPED_TRACE("the LAN's topology reaches dadi, xxmd and the map");
        // dadi subscribes at trapd once both run: the graph's trap is sent
        // again until dadi holds it.
        ASSERT_TRUE(qztest::eventually([&] { return sendLan(net, router1).exitCode() == 0 && lanRowsOf(graphTableId) == 1; },
                                       60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        int index = 0;
        for (const TestNetwork::Node* n : lan) EXPECT_TRUE(sendVertexAndMember(net, *n, ++index)) << n->name;
        EXPECT_TRUE(qztest::eventually(
            [&] { return lanRowsOf(vertexTableId) == int(lan.size()) && lanRowsOf(membersTableId) == int(lan.size()); },
            60000))
            << lanRowsOf(vertexTableId) << " vertices, " << lanRowsOf(membersTableId) << " members";
        EXPECT_EQ(1, lanRowsOf(graphTableId));
        for (const TestNetwork::Node* n : lan)
            EXPECT_TRUE(qztest::eventually([&] { return mirrored(n->name); }, 30000)) << n->name;
        shot("lan-in-dadi");

        // XX Map draws the LAN on the root submap; the operator opens it.
        Point lanSymbol;
        ASSERT_TRUE(qztest::eventually([&] { return (lanSymbol = symbolOn(hands, "Root", "LAN 1", "green")).x >= 0; },
                                       60000))
            << patchesOn(hands, "Root", "green").size() << " green symbols on the root submap, "
            << patchesOn(hands, "Root", "SkyBlue").size() << " unknown";
        shot("lan-on-the-root-submap");
        hands.click(lanSymbol, 1, 2);
        std::vector<Point> members;
        EXPECT_TRUE(qztest::eventually([&] { return (members = patchesOn(hands, "LAN 1", "green")).size() == lan.size(); },
                                       60000))
            << members.size() << " green symbols on the LAN 1 submap";
        // The map API says the same: the LAN and its members Normal.
        EXPECT_EQ(kNormal, apiStatus("/LAN 1"));
        EXPECT_EQ(int(lan.size()), membersShowing(lan, kNormal));
        shot("lan-opened");
    }

    {
        SCOPED_TRACE("router1's links flap, its state follows on the map");
        const std::vector<Point> before = patchesOn(hands, "LAN 1", "green");
        Point router{};
        for (int flap = 0; flap < 6; ++flap) {
            const TestNetwork::Node& host = *lanHosts[size_t(flap) % lanHosts.size()];
            ASSERT_EQ(0, net.flap(host, false).exitCode());
            ASSERT_EQ(0, sendState(net, router1, false).exitCode());
            EXPECT_TRUE(qztest::eventually([&] { return dadiState(router1.name, 1); }, 30000)) << "flap " << flap;
            std::vector<Point> red;
            ASSERT_TRUE(qztest::eventually([&] { return (red = patchesOn(hands, "LAN 1", "red")).size() == 1; }, 30000))
                << "flap " << flap;
            router = red[0];
            EXPECT_TRUE(squareOf(hands.display(), router, 4, "red")) << "flap " << flap;
            EXPECT_EQ(kCritical, apiStatus("/LAN 1/router1")) << "flap " << flap;
            if (flap == 0) shot("router1-down");
            ASSERT_EQ(0, net.flap(host, true).exitCode());
            ASSERT_EQ(0, sendState(net, router1, true).exitCode());
            EXPECT_TRUE(qztest::eventually([&] { return dadiState(router1.name, 2); }, 30000)) << "flap " << flap;
            EXPECT_TRUE(qztest::eventually([&] { return squareOf(hands.display(), router, 4, "green"); }, 30000))
                << "flap " << flap;
        }
        EXPECT_EQ(before.size(), patchesOn(hands, "LAN 1", "green").size());
        EXPECT_TRUE(qztest::eventually([&] { return membersShowing(lan, kNormal) == int(lan.size()); }, 30000));
        shot("router1-up-again");
    }

    {
        SCOPED_TRACE("dadi killed in the middle of a stream of updates");
        const pid_t dadi = runningPid("dadi");
        const pid_t xxmd = runningPid("xxmd");
        ASSERT_GT(dadi, 0);
        const std::vector<std::string> confirmed = streamThroughKill(dadi, 40, 20);
        EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(dadi); }, 20000));
        EXPECT_GE(confirmed.size(), 1u);
        const qztest::RunResult again = tool("qzstart", {"dadi"});
        EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
        ASSERT_TRUE(qztest::eventually([] { return lanRowsOf(graphTableId) == 1; }, 60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        EXPECT_EQ(std::vector<std::string>{}, lostOf(confirmed));
        // xxmd, which depends on dadi, was started again with it.
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const pid_t now = runningPid("xxmd");
                return now > 0 && now != xxmd && qztest::readFile(kRoot + "/log/xxmd.log").find("xxmd[" +
                       std::to_string(now) + "]: caught up with dadi") != std::string::npos;
            },
            60000))
            << qztest::readFile(kRoot + "/log/xxmd.log") << qztest::readFile(kRoot + "/log/qzspmd.log");
        // XX Map lost its manager with xxmd: the map showed the LAN's
        // symbols unknown and started XX Map again, which draws them as
        // the restarted managers hold them.
        EXPECT_TRUE(qztest::eventually([&] { return patchesOn(hands, "LAN 1", "green").size() == lan.size(); }, 60000))
            << patchesOn(hands, "LAN 1", "green").size() << " green symbols on the LAN 1 submap";
        shot("dadi-started-again");

        // A vertex new to the LAN reaches the map through xxmd's new session.
        const TestNetwork::Node& newcomer = *net.hostsOf(2)[0];
        EXPECT_TRUE(sendVertexAndMember(net, newcomer, int(lan.size()) + 1));
        EXPECT_TRUE(qztest::eventually([&] { return patchesOn(hands, "LAN 1", "green").size() == lan.size() + 1; },
                                       60000))
            << patchesOn(hands, "LAN 1", "green").size() << " green symbols on the LAN 1 submap";
        EXPECT_TRUE(mirrored(newcomer.name));
        shot("newcomer");
    }
}

}  // namespace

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

#include "qzguitest.h"
#include "qztest.h"
#include "qzwdb.h"
#include "require.h"
#include "station/map_app.h"
#include "station/operator_input.h"
#include "lan_traps.h"
#include "test_network.h"
#include "zrotsession.h"

namespace {

using namespace lantraps;
using qzwstation::FoundWidget;
using qzwstation::OperatorInput;
using qzwstation::Point;

const std::string kRoot = "/usr/QZ";
const std::string kTools = std::string(QZ_SOURCE_DIR) + "/tools/";
const char* const kDadiSocket = "/usr/QZ/sockets/gtm.socket";
// The map's statuses.
constexpr int kNormal = 2, kCritical = 4;
qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {kRoot + "/bin/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {}, 60000);
}

pid_t runningPid(const std::string& name) {
    const qztest::RunResult status = tool("qzstatus");
    const std::string mark = name + ": running, pid ";
    const size_t at = status.out.find(mark);
    return at == std::string::npos ? 0 : pid_t(std::atoi(status.out.c_str() + at + mark.size()));
}

// dadi's rows of a table, each queried afresh on a session of its own; -1
// when dadi does not answer.
int rowsOf(tableIds table) {
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    if (GtmGetError() != 0) return -1;
    TopoTables t(&s);
    Entry q;
    q.setTableId(table);
    q.setNotifId(gtmGet);
    q.setValidAttributes(0);
    EntryLst result;
    int rc = t.queryEntry(q, result, gtmQueryTable);
    int n = result.length();
    result.freeUp();
    return rc != 0 ? -1 : n;
}

Entry vertexQuery(const std::string& name) {
    Entry e;
    e.setTableId(vertexTableId);
    e.setNameBinding(_VERTEX_NAME_BINDING);
    e.setNotifId(gtmGet);
    e.setValidAttributes(0x3);
    e.getRow().vertexEntry.vertexProtocol = kEthernet;
    e.getRow().vertexEntry.vertexName = new OctetString(name.c_str());
    return e;
}

// The vertex's row as dadi holds it, asked on the session; null for none.
std::unique_ptr<Entry> vertexRow(TopoMgrSessionAppl& s, const std::string& name) {
    TopoTables t(&s);
    Entry q = vertexQuery(name);
    EntryLst result;
    std::unique_ptr<Entry> row;
    if (t.queryEntry(q, result, gtmQueryTable) == 0 && result.length() == 1) {
        result.reset();
        row.reset(new Entry(*result()));
    }
    result.freeUp();
    return row;
}

// Whether the vertex's operational state in dadi is the one given.
bool dadiState(const std::string& name, int operational) {
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    if (GtmGetError() != 0) return false;
    std::unique_ptr<Entry> row = vertexRow(s, name);
    return row != nullptr && row->getRow().vertexEntry.operationalState == operational;
}

// Whether xxmd has mirrored the vertex into the object database, read in a
// process of its own.
bool mirrored(const std::string& name) {
    return qztest::inChild([&] {
               if (QZwDbInit() < 0) return 2;
               QZwFieldId f = QZwDbFieldNameToFieldId("ethernet-csmacd Address");
               return f != 0 && QZwDbNameToObjectId(f, name.c_str()) != 0 ? 1 : 0;
           }) == 1;
}

// What the map API says XX Map shows, as a map application of the map
// program lists it: "symbol PATH type=T status=S" and "submap PATH ...".
std::vector<std::string> shownByXxMap() {
    std::vector<std::string> out = mapapp::MapApp("probe", "/tmp/xxmap").step("shown XX Map");
    if (!out.empty()) out.pop_back();
    return out;
}

// The map API's status of the symbol at the path ("/LAN 1/router1"); -1
// when XX Map shows none there.
int apiStatus(const std::string& path) {
    const std::string mark = "symbol " + path + " type=";
    for (const std::string& l : shownByXxMap())
        if (l.compare(0, mark.size(), mark) == 0) return std::atoi(l.c_str() + l.rfind(" status=") + 8);
    return -1;
}

// The map API's statuses of the LAN's members: how many show the status.
int membersShowing(const std::vector<const qztest::TestNetwork::Node*>& lan, int status) {
    int n = 0;
    for (const qztest::TestNetwork::Node* node : lan) n += apiStatus("/LAN 1/" + node->name) == status ? 1 : 0;
    return n;
}

class FaultLoopTopology : public ::testing::Test {
protected:
    void shot(const std::string& step) {
        if (display_.empty()) return;
        const std::string file =
            qzgui::artifactDir() + "/FaultLoopTopology-" + std::to_string(++shots_) + "-" + step + ".png";
        EXPECT_TRUE(qzgui::screenshotDisplay(display_, file)) << file;
    }
    void TearDown() override {
        tool("qzstop");
        tool("tracectl", {"-sp"});
        for (pid_t pid :
             qztest::processesRunning([](const std::string& p) { return p.compare(0, 8, "/usr/QZ/") == 0; }))
            kill(pid, SIGTERM);
    }
    // The patches of that colour the submap's drawing shows, its window
    // raised first.
    std::vector<Point> patchesOn(OperatorInput& hands, const std::string& submap, const std::string& colour) {
        FoundWidget drawing;
        if (!hands.submapDrawing(submap, &drawing)) return {};
        XRaiseWindow(hands.display(), drawing.shell.window);
        XSync(hands.display(), False);
        return hands.patches(drawing.widget, colour);
    }
    std::string display_;
    int shots_ = 0;
};

TEST_F(FaultLoopTopology, TheLanTopologyFollowsItsDevicesAndOutlivesAKillOfDadi) {
    TestNetwork net;
    QZTEST_REQUIRE(net.ok(), "the test network (root, unshare, iproute2, snmpd)", net.error());
    const qztest::RunResult install = qztest::runScript(kTools + "install-station.sh", {QZ_BUILD_DIR, kRoot}, {}, 180000);
    ASSERT_EQ(0, install.exitCode()) << install.out;
    // A map application that lists, through the map API, what XX Map shows.
    qztest::writeFile(kRoot + "/registration/C/xxq_probe.reg",
                      "Application \"XXQ Probe\"\n{\n    Version \"1.0\";\n    Command -Initial -Shared \"" +
                          std::string(QZ_PROBE_PATH) + "\";\n}\n");
    const qztest::RunResult start = qztest::runScript(kTools + "run-station.sh", {kRoot}, {}, 180000);
    ASSERT_EQ(0, start.exitCode()) << start.out << qztest::readFile(kRoot + "/log/qzspmd.log");
    const size_t at = start.out.find("Xvfb :");
    ASSERT_NE(std::string::npos, at) << start.out;
    display_ = start.out.substr(at + 5, start.out.find(',', at) - at - 5);
    setenv("XAUTHORITY", (kRoot + "/pids/qzw_run.xauth").c_str(), 1);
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
        ASSERT_TRUE(qztest::eventually([&] { return sendLan(net, router1).exitCode() == 0 && rowsOf(graphTableId) == 1; },
                                       60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        int index = 0;
        for (const TestNetwork::Node* n : lan) EXPECT_TRUE(sendVertexAndMember(net, *n, ++index)) << n->name;
        EXPECT_TRUE(qztest::eventually(
            [&] { return rowsOf(vertexTableId) == int(lan.size()) && rowsOf(membersTableId) == int(lan.size()); },
            60000))
            << rowsOf(vertexTableId) << " vertices, " << rowsOf(membersTableId) << " members";
        EXPECT_EQ(1, rowsOf(graphTableId));
        for (const TestNetwork::Node* n : lan)
            EXPECT_TRUE(qztest::eventually([&] { return mirrored(n->name); }, 30000)) << n->name;
        shot("lan-in-dadi");

        // XX Map draws the LAN on the root submap; the operator opens it.
        std::vector<Point> lanSymbol;
        ASSERT_TRUE(qztest::eventually([&] { return (lanSymbol = patchesOn(hands, "Root", "green")).size() == 1; },
                                       60000))
            << lanSymbol.size() << " green symbols on the root submap, "
            << patchesOn(hands, "Root", "SkyBlue").size() << " unknown";
        shot("lan-on-the-root-submap");
        hands.click(lanSymbol[0], 1, 2);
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
        ASSERT_GT(dadi, 0);
        // Each label change is confirmed by a query on the same session;
        // dadi goes in the middle of the stream.
        std::vector<std::string> confirmed;
        {
            TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
            ASSERT_EQ(0, GtmGetError());
            for (int i = 0; i < 40; ++i) {
                if (i == 20) {
                    ASSERT_EQ(0, kill(dadi, SIGKILL));
                }
                const std::string name = "stream" + std::to_string(i);
                Entry v = vertexQuery(name);
                v.setNotifId(gtmCreate);
                if (s.send7603Trap(v) != 0) break;
                std::unique_ptr<Entry> row = vertexRow(s, name);
                if (row == nullptr) break;
                confirmed.push_back(name);
            }
        }
        EXPECT_TRUE(qztest::eventually([&] { return !qztest::processAlive(dadi); }, 20000));
        EXPECT_GE(confirmed.size(), 1u);
        const qztest::RunResult again = tool("qzstart", {"dadi"});
        EXPECT_EQ(0, again.exitCode()) << again.out << again.err;
        ASSERT_TRUE(qztest::eventually([] { return rowsOf(graphTableId) == 1; }, 60000))
            << qztest::readFile(kRoot + "/log/dadi.log");
        {
            TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
            ASSERT_EQ(0, GtmGetError());
            for (const std::string& name : confirmed) EXPECT_NE(nullptr, vertexRow(s, name)) << name << " was lost";
        }
        // xxmd opened its session again by itself.
        EXPECT_TRUE(qztest::eventually(
            [] { return qztest::readFile(kRoot + "/log/xxmd.log").find("open again") != std::string::npos; }, 60000))
            << qztest::readFile(kRoot + "/log/xxmd.log");
        EXPECT_GT(runningPid("xxmd"), 0);
        EXPECT_EQ(lan.size(), patchesOn(hands, "LAN 1", "green").size());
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

// The Topology Map and the topology daemon it listens to (qztopmd) going
// away under the real map program: the status area along the bottom of the
// main window says so at once, the symbols the Topology Map keeps show an
// unknown status, the map program starts the application again, and once
// it is back what it shows is in step with the topology again, a change
// made while it was away too. What the status area says is read from the
// screen (its two label windows) and from the map program's log, which
// records each notice; what the map shows is listed by the probe map
// application (xxmap_queue_probe) over the map API.
#include "station/qzw_station.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "station/map_app.h"
#include "station/open_map.h"
#include "station/operator_input.h"
#include "station/status_area.h"
#include "topm_clnt.h"
#include "topo_events.h"
#include "topo_handle.h"
#include "topo_records.h"

namespace {

using namespace qzwstation;

const std::string kHome = "Root";
const std::string kDir = "/tmp/topomap";
const std::string kHold = kDir + "/hold";
const std::string kProbeDir = "/tmp/xxmap";
const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
// "within 2 s" of the operator's view: the daemon's end reaches the
// application as a hang-up of its line at once, and the application's end
// the map program in a few milliseconds.
constexpr int kNoticeMs = 2000;

pid_t topomapPid() { return statusarea::runningProgram("topomap"); }

class TopoWatch : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        // The probe reads the map through the XX Map classes and their fields.
        for (const char* step : {"47-xxmap-fields.sh", "49-topomap.sh"}) {
            qztest::RunResult r = qztest::runProgram(
                {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + step}, "", {"PREFIX=/usr/QZ"}, 120000);
            ASSERT_EQ(0, r.exitCode()) << step << r.out << r.err;
        }
        ASSERT_EQ(0, mkdir(kDir.c_str(), 0755)) << strerror(errno);
        // The installed registration, its command run by a wrapper that is
        // held back while the hold file is there (the time an unknown status
        // is looked at) and ends as the program ended, so that the map
        // program sees the real status.
        qztest::writeFile(kDir + "/run-topomap",
                          "#!/bin/sh\nwhile [ -e " + kHold + " ]; do sleep 0.05; done\n/usr/QZ/bin/topomap 2>>" +
                              kDir + "/topomap.err\ns=$?\necho $s >>" + kDir + "/status\nexit $s\n",
                          0755);
        std::string reg = qztest::readFile("/usr/QZ/registration/C/topomap");
        const std::string command = "\"/usr/QZ/bin/topomap\"";
        ASSERT_NE(std::string::npos, reg.find(command));
        reg.replace(reg.find(command), command.size(), "\"" + kDir + "/run-topomap\"");
        qztest::writeFile("/usr/QZ/registration/C/topomap", reg);
        qztest::writeFile("/usr/QZ/registration/C/xxq_probe.reg",
                          qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/xxmap/xxq_probe.reg"));
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZW_TEST_MAPAPP_DIR) + ":" + savedPath_).c_str(), 1);
        unsetenv("ZRSERVER");
        unsetenv("TOPM_SERVER");
        unsetenv("TOPM_DATABASE");
        ASSERT_NO_FATAL_FAILURE(startDaemon());
        // A network and two nodes, one of them down.
        ASSERT_NO_FATAL_FAILURE(changeTopology([this](TopoHandle th) {
            Network net = newNetworkByNumber(inet_addr("10.1.0.0"), inet_addr("255.255.0.0"), "net-a");
            net->net_obj.obj_id = allocNetObjectId(th, net);
            net->net_obj.obj_status = TOPO_STATUS_MARGINAL;
            net->net_obj.obj_mflags |= TOPO_CHG_STATUS;
            ASSERT_NE(0u, net->net_obj.obj_id);
            ASSERT_EQ(0, th->swtch->updateNetwork(th, net)) << topoErrorText(th);
            freeNetwork(net);
            for (const auto& [name, status] : {std::pair<const char*, TopoStatusType>{"alpha", TOPO_STATUS_UP},
                                               {"beta", TOPO_STATUS_DOWN}}) {
                NodeInfo node = newNode(name, status, 0, 1);
                node->node_obj.obj_id = allocNodeObjectId(th, node);
                ASSERT_NE(0u, node->node_obj.obj_id);
                nodes_[name] = node->node_obj.obj_id;
                ASSERT_EQ(0, th->swtch->updateNodeInfo(th, node)) << topoErrorText(th);
                freeNode(node);
            }
        }));
    }
    void TearDown() override {
        unlink(kHold.c_str());
        const std::string err = qztest::readFile(kDir + "/topomap.err");
        EXPECT_EQ(std::string::npos, err.find("Sanitizer")) << err;
        EXPECT_EQ(std::string::npos, err.find("runtime error")) << err;
        if (HasFailure())
            std::fprintf(stderr, "--- probe\n%s--- qztopmd\n%s--- topomap (statuses %s)\n%s", probeReport().c_str(),
                         qztest::readFile("/usr/QZ/log/qztopmd.log").c_str(),
                         qztest::readFile(kDir + "/status").c_str(), err.c_str());
        status_.reset();
        hands_.reset();
        setenv("PATH", savedPath_.c_str(), 1);
        Operator::TearDown();
        if (topmd_ > 0) qztest::stopProgram(topmd_);
    }

    void startDaemon() {
        topmd_ = qztest::startProgram({qztest::binPath("qztopmd")});
        ASSERT_GT(topmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(topm_sockpath, 20000)) << qztest::readFile("/usr/QZ/log/qztopmd.log");
    }
    void killDaemon() {
        ASSERT_EQ(0, kill(topmd_, SIGKILL));
        qztest::waitExit(topmd_, 30000);
        topmd_ = -1;
    }

    // One batch of changes through a client handle of the running daemon.
    static void changeTopology(const std::function<void(TopoHandle)>& changes) {
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        ASSERT_NE(nullptr, th) << "qztopmd does not answer";
        changes(th);
        closeTopologyHandle(th);
    }
    // A node's status set in a handle's store (by its id: the private
    // store looks nothing up by name).
    void setStatus(TopoHandle th, const char* name, TopoStatusType status) {
        NodeInfo node = th->swtch->getNodeInfo(th, nodes_[name]);
        ASSERT_NE(nullptr, node) << name << ": " << topoErrorText(th);
        node->node_obj.obj_status = status;
        node->node_obj.obj_mflags = TOPO_CHG_STATUS;
        EXPECT_EQ(0, th->swtch->updateNodeInfo(th, node)) << topoErrorText(th);
        freeNode(node);
    }

    // The map program with both applications running on the map and the
    // topology drawn.
    void openMap(const std::vector<std::string>& args = {}, const std::string& report = kReport) {
        ASSERT_TRUE(startAndLogIn(args, "alice,ops", kPassword));
        ASSERT_TRUE(errEventually(report)) << err();
        ASSERT_TRUE(qztest::eventually([] { return probeReport().find("ready app=XXQ Probe") != std::string::npos; },
                                       60000))
            << probeReport();
        ASSERT_TRUE(showsEventually({"symbol /alpha type=Computer:Workstation status=2",
                                     "symbol /beta type=Computer:Workstation status=4",
                                     "symbol /net-a type=Network:IP Network status=3"}));
    }
    // The operator at the map program on the default map.
    void sitDown() {
        ASSERT_NO_FATAL_FAILURE(openMap());
        hands_.reset(new OperatorInput(xvfb_.display()));
        ASSERT_TRUE(hands_->ok());
        hands_->ignoreShell("COPYRIGHT INFORMATION");
        status_.reset(new statusarea::StatusArea(*hands_, kHome));
        idleRight_ = status_->line("status2");
        ASSERT_FALSE(idleRight_.empty());
        ASSERT_FALSE(statusarea::StatusArea::blank(idleRight_)) << "the map's mode";
    }

    static std::string probeReport() { return qztest::readFile(kProbeDir + "/probe.log"); }
    static bool logged(const std::string& part) { return qztest::readFile(kLogFile).find(part) != std::string::npos; }

    // What the Topology Map shows, sorted; the probe's "done" line left out.
    static std::vector<std::string> shown() {
        std::vector<std::string> out = mapapp::MapApp("probe", kProbeDir).step("shown Topology Map");
        if (!out.empty()) out.pop_back();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Waits until the Topology Map shows exactly these symbols; the last
    // listing on failure.
    static ::testing::AssertionResult showsEventually(std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> last;
        if (qztest::eventually([&] { return (last = shown()) == lines; }, 60000))
            return ::testing::AssertionSuccess();
        std::string all;
        for (const std::string& l : last) all += l + "\n";
        return ::testing::AssertionFailure() << "the map shows:\n" << all;
    }
    // Every symbol unknown: nobody keeps them.
    static ::testing::AssertionResult showsAllUnknown() {
        return showsEventually({"symbol /alpha type=Computer:Workstation status=1",
                                "symbol /beta type=Computer:Workstation status=1",
                                "symbol /net-a type=Network:IP Network status=1"});
    }

    // The notice: the right line no longer shows the map's mode, within
    // the bound the operator is promised.
    void noticeWithin2s() {
        long ms = 0;
        ASSERT_TRUE(status_->eventually("status2", idleRight_, true, 30000, &ms));
        EXPECT_LT(ms, kNoticeMs) << "the status area told it late";
    }
    void keep(const std::string& step) {
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/topo-watch-" + step + ".png"));
    }

    std::string savedPath_;
    pid_t topmd_ = -1;
    std::map<std::string, TopoObjectId> nodes_;  // by name
    std::unique_ptr<OperatorInput> hands_;
    std::unique_ptr<statusarea::StatusArea> status_;
    std::vector<unsigned long> idleRight_;
};

// qztopmd killed: the Topology Map hears its line hang up and ends saying
// its manager is gone; the status area tells it within 2 s and its symbols
// show unknown. Each start while the daemon is away ends the same way and
// is never counted as a failing application. A change made meanwhile in the
// daemon's store (as root's tools make them while it is stopped) is shown
// once the daemon is back and the application with it, the notice goes,
// and a change made through the daemon afterwards is followed again.
TEST_F(TopoWatch, AGoneTopologyDaemonIsToldItsSymbolsShowUnknownAndComeBackInStep) {
    ASSERT_NO_FATAL_FAILURE(sitDown());
    keep("idle");
    ASSERT_NO_FATAL_FAILURE(killDaemon());
    ASSERT_NO_FATAL_FAILURE(noticeWithin2s());
    EXPECT_TRUE(qztest::eventually([] { return logged("Topology Map went away (its manager is gone)"); }, 30000))
        << qztest::readFile(kLogFile);
    EXPECT_TRUE(showsAllUnknown());
    EXPECT_TRUE(qztest::eventually([] { return logged("restart scheduled for 4 seconds."); }, 60000))
        << qztest::readFile(kLogFile);
    // Two starts without the daemon so far: the wait is the map program's
    // to tell (once a minute), never a line of the application's each start.
    const std::string said = qztest::readFile(kDir + "/topomap.err");
    size_t starts = 0;
    for (size_t at = said.find("topomap: the topology daemon does not answer"); at != std::string::npos;
         at = said.find("topomap: the topology daemon does not answer", at + 1))
        ++starts;
    EXPECT_EQ(0u, starts) << said.substr(said.size() > 4000 ? said.size() - 4000 : 0);
    EXPECT_NE(std::string::npos, qztest::readFile(kDir + "/status").find("75\n"));
    EXPECT_TRUE(showsAllUnknown()) << "a start without the daemon drew nothing";
    keep("daemon-gone");

    TopoHandle store = openTopologyNdbmExisting("default", nullptr);
    ASSERT_NE(nullptr, store) << topoErrorText(nullptr);
    setStatus(store, "beta", TOPO_STATUS_UP);
    closeTopologyHandle(store);
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_TRUE(showsEventually({"symbol /alpha type=Computer:Workstation status=2",
                                 "symbol /beta type=Computer:Workstation status=2",
                                 "symbol /net-a type=Network:IP Network status=3"}));
    EXPECT_TRUE(status_->eventually("status2", idleRight_, false, 60000)) << "the map's mode is shown again";
    EXPECT_TRUE(logged("Topology Map is back.")) << qztest::readFile(kLogFile);
    EXPECT_FALSE(logged("not started again")) << qztest::readFile(kLogFile);
    keep("daemon-back");

    ASSERT_NO_FATAL_FAILURE(changeTopology([this](TopoHandle th) { setStatus(th, "alpha", TOPO_STATUS_DOWN); }));
    EXPECT_TRUE(showsEventually({"symbol /alpha type=Computer:Workstation status=4",
                                 "symbol /beta type=Computer:Workstation status=2",
                                 "symbol /net-a type=Network:IP Network status=3"}));
}

// Nodes drawn as what their records name: a router by its system object
// id, a gateway by its flags, and a node whose system object id is learned
// while the map is open changes its picture at the next reading; one that
// names nothing keeps the workstation's.
TEST_F(TopoWatch, NodesAreDrawnAsTheTypeTheirRecordsName) {
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/C"));
    qztest::writeFile("/usr/QZ/conf/C/oid_to_sym", "1.3.6.1.4.1.9.1:Connector:Router\n");
    const auto router = [](NodeInfo node) {
        const asnObjid_t id[] = {1, 3, 6, 1, 4, 1, 9, 1};
        std::copy(std::begin(id), std::end(id), node->node_sysobjid);
        node->node_sysobjid_len = sizeof id / sizeof id[0];
    };
    ASSERT_NO_FATAL_FAILURE(openMap());
    ASSERT_NO_FATAL_FAILURE(changeTopology([&](TopoHandle th) {
        for (const char* name : {"gw", "relay"}) {
            NodeInfo node = newNode(name, TOPO_STATUS_UP, 0, 1);
            node->node_obj.obj_id = allocNodeObjectId(th, node);
            ASSERT_NE(0u, node->node_obj.obj_id);
            nodes_[name] = node->node_obj.obj_id;
            if (std::string(name) == "gw") router(node);
            else node->node_obj.obj_flags |= 0x20;
            ASSERT_EQ(0, th->swtch->updateNodeInfo(th, node)) << topoErrorText(th);
            freeNode(node);
        }
        NodeInfo node = th->swtch->getNodeInfo(th, nodes_["alpha"]);
        ASSERT_NE(nullptr, node) << topoErrorText(th);
        router(node);
        node->node_obj.obj_mflags = TOPO_CHG_NODE_SYSOBJID;
        EXPECT_EQ(0, th->swtch->updateNodeInfo(th, node)) << topoErrorText(th);
        freeNode(node);
    }));
    EXPECT_TRUE(showsEventually({"symbol /alpha type=Connector:Router status=2",
                                 "symbol /beta type=Computer:Workstation status=4",
                                 "symbol /gw type=Connector:Router status=2",
                                 "symbol /relay type=Connector:Gateway status=2",
                                 "symbol /net-a type=Network:IP Network status=3"}));
    keep("node-types");
}

// The Topology Map itself killed: the status area tells it within 2 s, its
// symbols show unknown while it is away, and the map program starts it
// again, which brings them in step and takes the notice away.
TEST_F(TopoWatch, AKilledTopologyMapIsToldShownUnknownAndStartedAgain) {
    ASSERT_NO_FATAL_FAILURE(sitDown());
    const pid_t first = topomapPid();
    ASSERT_GT(first, 0);
    qztest::writeFile(kHold, "");
    ASSERT_EQ(0, kill(first, SIGKILL));
    ASSERT_NO_FATAL_FAILURE(noticeWithin2s());
    EXPECT_TRUE(qztest::eventually(
        [] { return logged("Topology Map went away (exit status 137): restart scheduled for 1 seconds."); }, 30000))
        << qztest::readFile(kLogFile);
    EXPECT_TRUE(showsAllUnknown());
    keep("topomap-gone");

    unlink(kHold.c_str());
    ASSERT_TRUE(qztest::eventually([&] { return topomapPid() > 0 && topomapPid() != first; }, 30000))
        << "the Topology Map was not started again\n"
        << qztest::readFile(kLogFile);
    EXPECT_TRUE(showsEventually({"symbol /alpha type=Computer:Workstation status=2",
                                 "symbol /beta type=Computer:Workstation status=4",
                                 "symbol /net-a type=Network:IP Network status=3"}));
    EXPECT_TRUE(status_->eventually("status2", idleRight_, false, 60000)) << "the map's mode is shown again";
    EXPECT_TRUE(logged("Topology Map is back.")) << qztest::readFile(kLogFile);
    keep("topomap-back");
}

// Open Map: the Topology Map goes with the operator to the other map and
// brings it in step there, a change it followed on the map before too, and
// the status area names the new map rather than going blank.
TEST_F(TopoWatch, AnOpenedMapIsBroughtInStepAndKeepsItsStatusArea) {
    // A second map, drawn by a run of its own while beta was down.
    ASSERT_NO_FATAL_FAILURE(openMap({"-map", "second", "-newmap"}, "opened map 'second' as Read-Write."));
    endRun();
    ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kDir + "/status") == "0\n"; }, 30000))
        << "the Topology Map ended with its map program: " << qztest::readFile(kDir + "/status");
    unlink((kProbeDir + "/probe.log").c_str());

    ASSERT_NO_FATAL_FAILURE(sitDown());
    const std::vector<unsigned long> idleLeft = status_->line("status1");
    ASSERT_FALSE(statusarea::StatusArea::blank(idleLeft)) << "the map's name";
    ASSERT_NO_FATAL_FAILURE(changeTopology([this](TopoHandle th) { setStatus(th, "beta", TOPO_STATUS_UP); }));
    ASSERT_TRUE(showsEventually({"symbol /alpha type=Computer:Workstation status=2",
                                 "symbol /beta type=Computer:Workstation status=2",
                                 "symbol /net-a type=Network:IP Network status=3"}));

    OperatorInput& h = *hands_;
    ASSERT_TRUE(openmap::openSecondMap(h, kHome));
    // Both nodes up (green), the network marginal (yellow), nothing down.
    size_t green = 0, yellow = 0, red = 0;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            FoundWidget drawing;
            if (!h.submapDrawing(kHome, &drawing)) return false;
            green = h.patches(drawing.widget, "green").size();
            yellow = h.patches(drawing.widget, "yellow").size();
            red = h.patches(drawing.widget, "red").size();
            return green == 2 && yellow == 1 && red == 0;
        },
        60000))
        << green << " green, " << yellow << " yellow, " << red << " red";
    keep("open-map");
    EXPECT_TRUE(status_->eventually("status1", idleLeft, true, 30000)) << "the left line names the new map";
    EXPECT_FALSE(statusarea::StatusArea::blank(status_->line("status1"))) << "the status area went blank";
    EXPECT_EQ(idleRight_, status_->line("status2")) << "the second map is read-write too";
}

}  // namespace
